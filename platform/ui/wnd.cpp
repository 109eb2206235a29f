/*
 * Keeps the table that maps handles to live window objects, and carries a window from its handle's
 * registration through message dispatch to destruction. A message enters at WindowProc, is offered
 * to OnWndMsg, which routes commands, notifications and map entries, and falls to DefWindowProc
 * when none of them takes it. The table is shared under one mutex, while the record of the current
 * message has no lock. Destruction follows a fixed order: WM_DESTROY, children, widget, timers,
 * handle, then PostNcDestroy.
 */
#include "platform/ui/wnd.h"

#include "platform/ui/message_queue_p.h"
#include "platform/ui/window_registry_p.h"
#include "platform/ui/dc.h"
#include "platform/ui/owner_draw.h"
#include "platform/ui/wnd_p.h"

#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

// Guards the table and the handle counter. It is not recursive, so code holding it must not call
// LookupWindow or IsWindow.
std::mutex g_registryMutex;
// The function-local static is built on first use, so a window registered during static
// initialisation still finds a table. Callers hold g_registryMutex.
std::unordered_map<HWND, CWnd*>& Registry() {
  static std::unordered_map<HWND, CWnd*> windows;
  return windows;
}
HWND g_nextHandle = 0x00010000;

}  // namespace

HWND RegisterWindowHandle(CWnd* wnd) {
  std::lock_guard<std::mutex> lock(g_registryMutex);
  while (g_nextHandle == 0 || Registry().count(g_nextHandle)) ++g_nextHandle;
  // The counter moves past each handle it gives out, so a retired one is not handed out again
  // until the counter wraps: the first window gets 0x10000 and the next 0x10001, even if the first
  // is gone by then.
  HWND h = g_nextHandle++;
  Registry().emplace(h, wnd);
  return h;
}

void RetireWindowHandle(HWND hWnd) {
  std::lock_guard<std::mutex> lock(g_registryMutex);
  Registry().erase(hWnd);
}

CWnd* LookupWindow(HWND hWnd) {
  if (hWnd == 0) return nullptr;
  std::lock_guard<std::mutex> lock(g_registryMutex);
  auto it = Registry().find(hWnd);
  return it == Registry().end() ? nullptr : it->second;
}

BOOL IsWindow(HWND hWnd) { return LookupWindow(hWnd) != nullptr; }

namespace {

// Hides and unlinks a window's widget; Qt deletes it once control is back in the event loop, as
// the widget may be inside one of its own event handlers.
void ReleaseWidget(CWndImpl* impl) {
  if (impl == nullptr) return;
  if (QWidget* w = impl->widget.data()) {
    // Cleared before hide, so the events that hiding causes no longer lead to the window.
    SetWidgetHandle(w, 0);
    w->hide();
    w->deleteLater();
  }
  impl->widget = nullptr;
}

}  // namespace

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

CWnd::~CWnd() {
  // True only when the object is deleted without DestroyWindow. No WM_DESTROY is sent then, as
  // derived handlers can no longer run; after DestroyWindow only the CWndImpl is left to delete.
  if (m_hWnd != 0) {
    KillWindowTimers(m_hWnd);
    RetireWindowHandle(m_hWnd);
    m_hWnd = 0;
  }
  ReleaseWidget(m_pImpl);
  delete m_pImpl;
}

CWnd* CWnd::FromHandle(HWND hWnd) { return LookupWindow(hWnd); }

BOOL CWnd::AttachNewHandle() {
  if (m_hWnd != 0) return FALSE;
  m_hWnd = RegisterWindowHandle(this);
  return TRUE;
}

BOOL CWnd::CreateMessageOnly() {
  if (!AttachNewHandle()) return FALSE;
  // lParam is 0 here, so a WM_CREATE handler gets no CREATESTRUCT. On -1 the full destruction
  // runs, PostNcDestroy included, so an object that deletes itself there is gone when FALSE comes
  // back.
  if (WindowProc(WM_CREATE, 0, 0) == -1) {
    DestroyWindow();
    return FALSE;
  }
  return TRUE;
}

BOOL CWnd::DestroyWindow() {
  if (m_hWnd == 0) return FALSE;
  HWND h = m_hWnd;
  WindowProc(WM_DESTROY, 0, 0);
  // Children go after their parent's WM_DESTROY, as on Windows.
  if (QWidget* w = WidgetOf(this)) {
    // Handles rather than pointers, because destroying one child may destroy another; its handle
    // then finds nothing and is skipped.
    std::vector<HWND> children;
    // findChildren returns descendants of every depth. Only those whose nearest window above is
    // this one are taken; deeper ones go when their own parent is destroyed.
    for (QWidget* child : w->findChildren<QWidget*>()) {
      CWnd* wnd = WndOfWidget(child);
      if (wnd && wnd != this && WndAtOrAbove(child->parentWidget()) == this) children.push_back(wnd->GetSafeHwnd());
    }
    // From here the widget's events (focus moving as children vanish) no longer reach this window.
    SetWidgetHandle(w, 0);
    for (HWND child : children) {
      if (CWnd* wnd = CWnd::FromHandle(child)) wnd->DestroyWindow();
    }
  }
  ReleaseWidget(m_pImpl);
  KillWindowTimers(h);
  RetireWindowHandle(h);
  m_hWnd = 0;
  // Must stay last: an override may delete this object, so no member is touched afterwards.
  PostNcDestroy();
  return TRUE;
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam, MessageDeleter deleter) {
  return ::PostMessage(m_hWnd, message, wParam, lParam, deleter);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessage(m_hWnd, message, wParam, lParam);
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, std::nullptr_t) { return ::SetTimer(m_hWnd, nIDEvent, nElapse); }

BOOL CWnd::KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }

namespace {
MSG g_currentMessage{};
}  // namespace

// Points at the one shared record, whose content changes whenever a nested message starts or ends;
// copy it to keep it.
const MSG* CWnd::GetCurrentMessage() { return &g_currentMessage; }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Saved on the stack, so when a handler sends another message the outer one is current again
  // afterwards. The time and point of the record stay zero.
  MSG outer = g_currentMessage;
  g_currentMessage = MSG{m_hWnd, message, wParam, lParam, 0, POINT{0, 0}};
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  g_currentMessage = outer;
  return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_COMMAND) {
    *pResult = 0;
    return OnCommand(wParam, lParam);
  }
  if (message == WM_NOTIFY) {
    *pResult = 0;
    return OnNotify(wParam, lParam, pResult);
  }
  return DispatchMapMessage(message, wParam, lParam, pResult) ? TRUE : FALSE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Menus send code 0 and accelerators code 1, both without a control: both are commands.
  UINT code = HIWORD(wParam);
  // For example, wParam 0x00010064 with lParam 0 is an accelerator for command 100. With a control
  // in lParam the same code 1 stays a notification code.
  if (code == 0 || (code == 1 && lParam == 0)) code = CN_COMMAND;
  return OnCmdMsg(LOWORD(wParam), code, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
  const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
  if (hdr == nullptr) return FALSE;
  // Goes from the most derived class's map to its bases, so a derived entry wins over a base one.
  // An entry without a function ends each table, and nID to nLastID is inclusive.
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
      if (e->nMessage != WM_NOTIFY || e->pRegMessage || e->nCode != hdr->code) continue;
      if (hdr->idFrom < e->nID || hdr->idFrom > e->nLastID) continue;
      *pResult = e->pfn(this, AFX_MSGCALL{WM_NOTIFY, 0, lParam, static_cast<UINT>(hdr->idFrom), nullptr});
      return TRUE;
    }
  }
  return FALSE;
}

BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*) { return FALSE; }

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DRAWITEM: {
      const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      CWnd* item = dis ? CWnd::FromHandle(dis->hwndItem) : nullptr;
      LRESULT result = 0;
      // The test against this keeps a window named in its own message from being asked to draw
      // itself as its own child.
      if (item && item != this && item->OnChildNotify(message, wParam, lParam, &result)) return TRUE;
      return 0;
    }
    case WM_CLOSE:
      DestroyWindow();
      return 0;
    case WM_PAINT: {
      CPaintDC dc(this);
      return 0;
    }
    case WM_ERASEBKGND: {
      // wParam holds a CDC pointer here, not a device context handle. Without one, or without a
      // CWndImpl, the answer 0 says nothing was erased.
      auto* dc = reinterpret_cast<CDC*>(wParam);
      if (dc == nullptr || m_pImpl == nullptr) return 0;
      CRect client;
      GetClientRect(&client);
      // Saved and put back around the fill, so painting code that uses the same DC afterwards
      // finds its own background colour.
      COLORREF bk = dc->GetBkColor();
      dc->FillSolidRect(&client, m_pImpl->background);
      dc->SetBkColor(bk);
      return 1;
    }
    default:
      return 0;
  }
}
