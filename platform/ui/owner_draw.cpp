#include "platform/ui/owner_draw.h"

#include "platform/ui/dc.h"
#include "platform/ui/wnd_p.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

OwnerDrawButton::OwnerDrawButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

UINT OwnerDrawButton::ItemState() const {
  UINT state = 0;
  if (isDown()) state |= ODS_SELECTED;
  if (hasFocus()) state |= ODS_FOCUS;
  if (!isEnabled()) state |= ODS_DISABLED;
  return state;
}

bool OwnerDrawButton::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      // The window procedure hears of it first, as on Windows; Qt still makes the click. A
      // disabled window hears no mouse, as there.
      if (isEnabled()) TranslateWindowEvent(this, e);
      break;
    case QEvent::Enter:
    case QEvent::Leave:
      update();
      break;
    default:
      break;
  }
  return QPushButton::event(e);
}

void OwnerDrawButton::paintEvent(QPaintEvent*) {
  CWnd* wnd = WndOfWidget(this);
  if (wnd == nullptr || wnd->m_pImpl == nullptr || !wnd->m_pImpl->surface) return;
  wnd->m_pImpl->qtPending.Clear();
  const HWND h = wnd->GetSafeHwnd();
  const UINT state = ItemState();
  // Only the press or only the focus changed since the last drawing: the owner may draw just that.
  const UINT changed = drawn_ ? state ^ drawnState_ : ~0u;
  const UINT action = changed == ODS_SELECTED ? ODA_SELECT : changed == ODS_FOCUS ? ODA_FOCUS : ODA_DRAWENTIRE;
  {
    PaintEventScope scope(this, rect());
    wnd->m_pImpl->invalid.Set(rect());
    // Only a whole drawing starts from an erased face; a press or focus change draws over what is there.
    wnd->m_pImpl->erase = action == ODA_DRAWENTIRE;
    CPaintDC dc(wnd);
    CRect client;
    wnd->GetClientRect(&client);
    DRAWITEMSTRUCT dis{ODT_BUTTON, wnd->GetDlgCtrlID(), 0, action, state, h, &dc, client, 0};
    if (IsWindow(h)) {
      if (CWnd* parent = wnd->GetParent()) ::SendMessage(parent->GetSafeHwnd(), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    }
  }
  // The owner may have destroyed the button.
  wnd = WndOfWidget(this);
  const std::shared_ptr<DrawSurface> surface = WindowSurface(wnd);
  if (!surface) return;
  drawn_ = true;
  drawnState_ = state;
  QPainter p(this);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(QPoint(0, 0), surface->image);
}
