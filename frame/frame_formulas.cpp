// The frame's formula commands: the formula manager over the frame's store, categories and special
// indicators, the charts' formula chooser, and the manager password.
#include <cstdlib>
#include <cstring>

#include "core/app_paths.h"
#include "core/common_utils.h"
#include "core/composite_fields.h"
#include "formula/former_manager_dlg.h"
#include "formula/tech_param_dlg.h"
#include "frame/main_frame.h"
#include "pages/base_page_view.h"
#include "platform/afx/cstring.h"
#include "platform/afx/path.h"
#include "platform/comm/enter_file.h"
#include "platform/comm/password_form.h"
#include "trade/ui/password_dialog.h"
#include "platform/afx/wipe.h"

namespace {

constexpr const char kVerifyTitle[] = "指标公式管理密码验证";
constexpr const char kChangeTitle[] = "指标公式管理密码设置";


}  // namespace

// The context points into the frame's own members and copies only the two paths, so it must not
// outlive the frame.
FormerManagerContext CMainFrame::FormerContext() {
  FormerManagerContext c;
  c.store = m_pFormerStore.get();
  c.categories = &m_formerCategories;
  c.specials = &m_specialFormers;
  c.help = &m_functionHelp;
  c.explainFile = ResolvePath(static_cast<const char*>(g_strAppDir + "FmFunExplain.Cfg"));
  c.appDir = ResolvePath(static_cast<const char*>(g_strAppDir));
  return c;
}

void CMainFrame::OnFormerManage() {
  if (!m_pFormerStore) return;
  CFormerManagerDlg dlg(0, FormerContext(), this);
  dlg.DoModal();
}

// Returns the chosen id, or -1 without a frame, without a store or when the dialog is cancelled.
int CMainFrame::ChooseFormerIndicator(uint8_t mode, CBasePageView* view) {
  CMainFrame* frame = g_pMainFrame;
  if (frame == nullptr || !frame->m_pFormerStore) return -1;
  CFormerManagerDlg dlg(mode, frame->FormerContext(), view);
  return dlg.DoModal() == IDOK ? dlg.m_nChosenId : -1;
}

namespace {

// Text into a fixed NUL-terminated field, cut on a whole character.
void CopyField(char* field, size_t size, const CString& text) {
  // The zero fill ends the text, as at most size - 1 bytes follow. With a 10-byte field and five
  // two-byte characters, 9 bytes would split the fifth, so 8 are copied.
  std::memset(field, 0, size);
  std::memcpy(field, static_cast<const char*>(text), GbkSafeLength(text, size - 1));
}

// The parameters the formula names, at most the item's six.
int ParamCount(const ST_FormerBody& header) {
  // Counting stops at the first parameter without a name: names A, B, none, D give 2.
  int n = 0;
  while (n < FORMER_MAX_PARAMS && n < COMPOSITE_PARAMS && header.aParams[n].szName[0] != 0) ++n;
  return n;
}

}  // namespace

bool CMainFrame::ChooseCompositeField(CWnd* parent, ST_CompositeFieldItem* item) {
  CMainFrame* frame = g_pMainFrame;
  if (frame == nullptr || !frame->m_pFormerStore) return false;
  CFormerManagerDlg dlg(FORMER_CHOOSE_COMPOSITE, frame->FormerContext(), parent);
  // The item is written only past this point, so a cancel or an empty name leaves it as it was.
  if (dlg.DoModal() != IDOK || dlg.m_strName.IsEmpty()) return false;
  CopyField(item->szFormula, sizeof item->szFormula, dlg.m_strName);
  CopyField(item->szField, sizeof item->szField, dlg.m_strFieldName);
  // Decimals as typed; empty or anything but a number takes the default.
  char* end = nullptr;
  const long decimals = std::strtol(dlg.m_strDecimals, &end, 10);
  // end must have left the start, or an empty text would count as 0, and must have reached the
  // terminator, which refuses "2x". A number from COMPOSITE_DEFAULT_DECIMALS up also ends as the
  // default.
  const bool typed = end != static_cast<const char*>(dlg.m_strDecimals) && *end == '\0' && decimals >= 0 &&
                     decimals < COMPOSITE_DEFAULT_DECIMALS;
  item->nDecimals = typed ? static_cast<uint8_t>(decimals) : COMPOSITE_DEFAULT_DECIMALS;
  // Cleared first, so that without a record or an image no parameters of the previous formula
  // remain.
  item->nParams = 0;
  std::memset(item->params, 0, sizeof item->params);
  if (std::shared_ptr<const FormerImage> image = dlg.m_nRecord >= 0 ? frame->m_pFormerStore->GetFormerImage(dlg.m_nRecord) : nullptr) {
    const ST_FormerBody header = image->Header();
    item->nParams = static_cast<uint8_t>(ParamCount(header));
    for (int k = 0; k < item->nParams; ++k) item->params[k] = header.aParams[k].fValue;
  }
  return true;
}

bool CMainFrame::EditCompositeParams(CWnd* parent, ST_CompositeFieldItem* item) {
  CMainFrame* frame = g_pMainFrame;
  if (frame == nullptr || !frame->m_pFormerStore) return false;
  CFormerStore* store = frame->m_pFormerStore.get();
  // strnlen keeps the read inside the field even if no zero ends the name.
  const int index = store->FindFormer(std::string_view(item->szFormula, strnlen(item->szFormula, sizeof item->szFormula)));
  std::shared_ptr<const FormerImage> image = index >= 0 ? store->GetFormerImage(index) : nullptr;
  if (image == nullptr) return false;
  const ST_FormerBody header = image->Header();
  float values[FORMER_MAX_PARAMS];
  // The item's own values come first and the formula's fill the rest: with nParams 2, values 0 and
  // 1 are the item's and those from 2 on the formula's.
  for (int k = 0; k < FORMER_MAX_PARAMS; ++k)
    values[k] = k < item->nParams && k < COMPOSITE_PARAMS ? item->params[k] : header.aParams[k].fValue;
  CTechParamDlg dlg(store, index, values, nullptr, nullptr, 0, nullptr, parent);
  if (dlg.DoModal() != IDOK) return false;
  // Counted again from the formula, which may name more or fewer parameters now than when the item
  // was made.
  item->nParams = static_cast<uint8_t>(ParamCount(header));
  for (int k = 0; k < item->nParams; ++k) item->params[k] = dlg.m_fValues[k];
  return true;
}

// A password kept in the old inverted or sealed form is compared as it is until the next 口令设置.
bool CMainFrame::FormerPasswordMatches(const CString& typed) const {
  const std::string_view stored(static_cast<const char*>(m_strFormerPwd), size_t(m_strFormerPwd.GetLength()));
  if (IsPasswordForm(stored)) return VerifyPasswordForm(stored, static_cast<const char*>(typed));
  return stored == static_cast<const char*>(typed);
}

bool CMainFrame::VerifyFormerPassword(CWnd* parent) {
  CMainFrame* frame = g_pMainFrame;
  if (frame == nullptr) return false;
  // With no password set, or after one successful check, the caller passes without being asked.
  if (frame->m_strFormerPwd.IsEmpty() || frame->m_bFormerPwdVerified) return true;
  CString unused;
  CDlgPassword dlg(kVerifyTitle, &unused, PASSWORD_MODE_ENTER, parent);
  // In enter mode the typed text is read from m_strNew, not from the string handed to the
  // constructor. It is compared before the wipe below clears it.
  const bool ok = dlg.DoModal() == IDOK && frame->FormerPasswordMatches(dlg.m_strNew);
  WipeSecret(dlg.m_strNew);
  // Remembered on the frame, so the question is not repeated until ChangeFormerPassword resets the
  // flag.
  frame->m_bFormerPwdVerified = ok;
  return ok;
}

void CMainFrame::ChangeFormerPassword(CWnd* parent) {
  CMainFrame* frame = g_pMainFrame;
  if (frame == nullptr) return;
  CString typed;
  CDlgPassword dlg(kChangeTitle, &typed, PASSWORD_MODE_CHANGE, parent);
  const bool entered = dlg.DoModal() == IDOK && dlg.m_nResult == 1;
  // Where no password is stored there is no old one to match, so the new one is accepted directly.
  const bool oldRight = entered && (frame->m_strFormerPwd.IsEmpty() || frame->FormerPasswordMatches(dlg.m_strOld));
  if (oldRight) {
    // An empty new password removes the protection and is stored as an empty form. A typed
    // password whose form comes back empty could not be converted, and then nothing is changed.
    const std::string form = typed.IsEmpty() ? std::string() : MakePasswordForm(static_cast<const char*>(typed));
    if ((typed.IsEmpty() || !form.empty()) &&
        WriteEnterPasswordForm(static_cast<const char*>(g_strEnterDat), kEnterFormulaSlot, form)) {
      // Memory follows only after the file was written, so the two stay the same when writing
      // fails. Resetting the flag makes the next use ask for the new password.
      frame->m_strFormerPwd = form.c_str();
      frame->m_bFormerPwdVerified = false;
    }
  }
  WipeSecret(typed);
}
