#include "platform/ui/dialog.h"
#include "platform/ui/dialog_keys_p.h"
#include "platform/ui/wnd_p.h"

#include <QKeyEvent>
#include <QObject>

namespace {

// Lives as a child of the dialog's widget, so it goes with the dialog.
class DialogKeyFilter : public QObject {
 public:
  DialogKeyFilter(CDialog* dialog, QObject* parent) : QObject(parent), dialog_(dialog), handle_(dialog->GetSafeHwnd()) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return false;
    // The dialog may be gone while one of its controls still finishes an event.
    if (CWnd::FromHandle(handle_) != dialog_) return false;
    auto* ke = static_cast<QKeyEvent*>(e);
    const UINT vk = VirtualKeyOf(ke);
    CWnd* control = WndAtOrAbove(qobject_cast<QWidget*>(watched));
    if (vk == 0 || control == nullptr) return false;
    MSG msg{control->GetSafeHwnd(), e->type() == QEvent::KeyPress ? WM_KEYDOWN : WM_KEYUP, vk, KeyFlagsOf(ke)};
    return dialog_->PreTranslateMessage(&msg) != FALSE;
  }

 private:
  CDialog* dialog_;
  HWND handle_;
};

}  // namespace

void InstallDialogKeyFilter(CDialog* dialog) {
  QWidget* client = ClientWidgetOf(dialog);
  if (client == nullptr) return;
  auto* filter = new DialogKeyFilter(dialog, client);
  for (QWidget* child : client->findChildren<QWidget*>()) {
    if (child->isWindow()) continue;
    child->installEventFilter(filter);
  }
}

BOOL CDialog::PreTranslateMessage(MSG*) { return FALSE; }

CWnd* CDialog::GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious) const {
  QWidget* client = ClientWidgetOf(this);
  if (client == nullptr) return nullptr;
  // The controls in template order: the order their widgets were made in.
  std::vector<CWnd*> stops;
  int at = -1;
  for (QObject* o : client->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    CWnd* wnd = w != nullptr && !w->isWindow() ? WndOfWidget(w) : nullptr;
    if (wnd == nullptr) continue;
    if (wnd == pWndCtl) at = static_cast<int>(stops.size());
    if ((wnd->GetStyle() & WS_TABSTOP) && w->isVisibleTo(client) && wnd->IsWindowEnabled()) {
      stops.push_back(wnd);
    } else if (wnd == pWndCtl) {
      // A control that is no stop itself still has a place in the order.
      stops.push_back(nullptr);
    }
  }
  const int n = static_cast<int>(stops.size());
  for (int step = 1; step <= n; ++step) {
    int i = at < 0 ? (bPrevious ? n - step : step - 1) : ((at + (bPrevious ? -step : step)) % n + n) % n;
    if (stops[static_cast<size_t>(i)] != nullptr && stops[static_cast<size_t>(i)] != pWndCtl) return stops[static_cast<size_t>(i)];
  }
  return nullptr;
}
