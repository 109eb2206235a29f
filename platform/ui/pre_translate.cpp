#include "platform/ui/wnd.h"

#include "platform/ui/wnd_p.h"

#include <QApplication>
#include <QKeyEvent>

namespace {

// The window a key typed into w is for; none when w lies in a window of Qt's own (a font or
// print dialog over a program window), whose keys are no program window's business.
CWnd* WindowOfKey(QWidget* w) {
  for (; w; w = w->parentWidget()) {
    if (CWnd* wnd = WndOfWidget(w)) return wnd;
    if (w->isWindow()) return nullptr;
  }
  return nullptr;
}

// Offers every key event to PreTranslateMessage of the focused window and its parents before
// Qt delivers it, as a Windows message loop does before DispatchMessage.
class KeyPreTranslator : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    // Keys go to the focus widget first and then up its parents; only that first delivery counts.
    if (watched != QApplication::focusWidget()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    UINT vk = VirtualKeyOf(key);
    CWnd* target = WindowOfKey(static_cast<QWidget*>(watched));
    if (vk == 0 || target == nullptr) return false;
    MSG msg{target->GetSafeHwnd(), KeyMessageOf(key, vk), vk, KeyFlagsOf(key), static_cast<DWORD>(key->timestamp()), POINT{0, 0}};
    for (HWND h = msg.hwnd; h != 0;) {
      CWnd* wnd = CWnd::FromHandle(h);
      if (wnd == nullptr) return true;  // a handler destroyed the window the key was for
      if (wnd->PreTranslateMessage(&msg)) return true;
      wnd = CWnd::FromHandle(h);
      if (wnd == nullptr) return true;
      if (!(wnd->GetStyle() & WS_CHILD)) break;
      CWnd* parent = wnd->GetParent();
      h = parent ? parent->GetSafeHwnd() : 0;
    }
    return false;
  }
};

}  // namespace

void EnsureKeyPreTranslation() {
  static bool installed = false;
  if (installed || qApp == nullptr) return;
  installed = true;
  qApp->installEventFilter(new KeyPreTranslator(qApp));
  // A control (a Qt widget of its own) hears WM_KILLFOCUS naming the window that takes the focus,
  // none when the focus leaves the program; the program's own windows send theirs on FocusOut.
  QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget* old, QWidget* now) {
    if (old == nullptr || dynamic_cast<WndWidget*>(old) != nullptr) return;
    CWnd* lost = WndOfWidget(old);
    if (lost == nullptr) return;
    CWnd* next = now ? WndAtOrAbove(now) : nullptr;
    lost->SendMessage(WM_KILLFOCUS, static_cast<WPARAM>(next ? next->GetSafeHwnd() : 0), 0);
  });
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

CWnd* CWnd::GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious) const {
  QWidget* client = ClientWidgetOf(this);
  if (client == nullptr) return nullptr;
  std::vector<CWnd*> items;
  for (QWidget* child : client->findChildren<QWidget*>()) {
    CWnd* wnd = WndOfWidget(child);
    if (wnd == nullptr || wnd == this || child->isHidden() || !child->isEnabled()) continue;
    if (!(wnd->GetStyle() & WS_TABSTOP)) continue;
    items.push_back(wnd);
  }
  if (items.empty()) return nullptr;
  auto n = static_cast<std::ptrdiff_t>(items.size());
  std::ptrdiff_t at = -1;
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    if (items[static_cast<size_t>(i)] == pWndCtl) at = i;
  }
  if (at < 0) return items.front();
  std::ptrdiff_t next = bPrevious ? (at + n - 1) % n : (at + 1) % n;
  return items[static_cast<size_t>(next)];
}
