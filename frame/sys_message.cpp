/*
 * Shows messages in modeless popups that rotate through three slots, and text files through the
 * same popups. The slots hold window handles, and g_nSysMsgNext names the slot used last until a
 * newer message moves it on.
 */
#include "frame/sys_message.h"

#include <cstdio>
#include <memory>

#include "core/message_windows.h"
#include "frame/main_frame.h"
#include "platform/ui/answerer.h"
#include "res/message_ids.h"

namespace {

constexpr int kSysMessageSlots = 3;

// A popup that goes with its window; the slot keeps only its handle.
class CSysMessageDlg : public CRichMsgDlg {
 public:
  using CRichMsgDlg::CRichMsgDlg;

 protected:
  // Runs as the last step of the window's destruction, so the object must come from new and nobody
  // else may delete it once its window exists.
  void PostNcDestroy() override { delete this; }
};

HWND g_sysMsgDlg[kSysMessageSlots] = {};
uint8_t g_nSysMsgNext = 0;

// The cast holds because only handles of CSysMessageDlg windows are put into the slots.
CSysMessageDlg* SlotDlg(int slot) { return static_cast<CSysMessageDlg*>(CWnd::FromHandle(g_sysMsgDlg[slot])); }

bool ShownWith(int slot, CString* text) {
  CSysMessageDlg* d = SlotDlg(slot);
  if (d == nullptr || !d->IsWindowVisible()) return false;
  if (text != nullptr) *text = d->m_strText;
  return true;
}

void DestroySlot(int slot) {
  if (CSysMessageDlg* d = SlotDlg(slot)) d->DestroyWindow();
  g_sysMsgDlg[slot] = 0;
}

}  // namespace

BOOL ShowSysMessage(const char* text, const char* title, int mode, CWnd* pOwner) {
  if (text == nullptr) return FALSE;
  CString shown;
  // If the current popup is no longer visible, its slot is used again without moving on. With A, B
  // and C visible in slots 0, 1 and 2, a fourth message steps to 0, finds A visible, steps once
  // more and replaces B.
  if (ShownWith(g_nSysMsgNext, &shown)) {
    if (shown == text) return FALSE;
    g_nSysMsgNext = static_cast<uint8_t>((g_nSysMsgNext + 1) % kSysMessageSlots);
    if (ShownWith(g_nSysMsgNext, nullptr)) g_nSysMsgNext = static_cast<uint8_t>((g_nSysMsgNext + 1) % kSysMessageSlots);
  }
  DestroySlot(g_nSysMsgNext);
  CWnd* owner = pOwner != nullptr ? pOwner : g_pMainFrame;
  auto* dlg = new CSysMessageDlg(text, title != nullptr ? title : "系统消息", static_cast<BYTE>(mode), owner);
  if (!dlg->Create(IDD_RICHMSG, owner)) {
    delete dlg;
    return FALSE;
  }
  dlg->ShowWindow(SW_SHOW);
  g_sysMsgDlg[g_nSysMsgNext] = dlg->GetSafeHwnd();
  return TRUE;
}

BOOL ShowTextFile(const char* title, const char* path, int maxLen, int mode, CWnd* pOwner) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(path != nullptr ? std::fopen(path, "rb") : nullptr, std::fclose);
  if (f == nullptr) {
    AfxMessageBox("打开文件失败!");
    return FALSE;
  }
  // Reading one byte past the limit tells a file that is too long without its size.
  std::string text(maxLen > 0 ? static_cast<size_t>(maxLen) + 1 : 1, '\0');
  const size_t n = std::fread(text.data(), 1, text.size(), f.get());
  // With a limit of 100, up to 101 bytes are read, and getting all 101 means too long. A limit of
  // 0 or less admits only an empty file.
  if (n > static_cast<size_t>(maxLen > 0 ? maxLen : 0)) {
    AfxMessageBox("文件太长!");
    return FALSE;
  }
  text.resize(n);
  ShowSysMessage(text.c_str(), title, mode, pOwner);
  // TRUE means the file was read, even when the same text was already showing and no new popup
  // came up.
  return TRUE;
}
