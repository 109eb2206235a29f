/*
 * Puts a bar's window, filled with a template's controls, inside a QDockWidget of the frame's
 * QMainWindow and keeps the dock's place and size in step with the bar. Create makes the window,
 * wraps and connects the dock, then adds the controls and sends WM_INITDIALOG. Docking, floating,
 * showing and frame resizes lead to RecalcBarLayout, which asks the virtual CalcDynamicLayout for
 * a size and hands it to Qt. Qt callbacks keep the window handle and look the bar up again when
 * they run, while the dock and main window sit in QPointers that turn null once Qt deletes them.
 */
#include "platform/ui/dialog_bar.h"

#include <QDockWidget>
#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPointer>

#include "platform/ui/dialog.h"
#include "platform/ui/gbk_p.h"
#include "platform/ui/resource.h"
#include "platform/ui/wnd_p.h"

IMPLEMENT_DYNAMIC(CDialogBar, CControlBar)

struct CDialogBar::Dock {
  QPointer<QDockWidget> dock;
  QPointer<QMainWindow> main;
};

namespace {

// The top bit wins when both are set; without it, even for 0, the area is the bottom.
Qt::DockWidgetArea DockAreaOf(DWORD side) {
  return (side & CBRS_ALIGN_TOP) ? Qt::TopDockWidgetArea : Qt::BottomDockWidgetArea;
}

// A frame that changes size makes its docked bars ask for their size again.
class FrameResizeWatch : public QObject {
 public:
  FrameResizeWatch(QObject* parent, HWND bar) : QObject(parent), bar_(bar) {}

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Resize) {
      if (auto* bar = dynamic_cast<CDialogBar*>(CWnd::FromHandle(bar_))) bar->RecalcBarLayout();
    }
    // The base answers false, so the main window still gets its own resize event.
    return QObject::eventFilter(o, e);
  }

 private:
  HWND bar_;
};

}  // namespace

CDialogBar::CDialogBar() : m_pDock(std::make_unique<Dock>()) {}

CDialogBar::~CDialogBar() {
  // The window goes first because its widget lives inside the dock. If the main window already
  // deleted the dock, the pointer is null and the delete does nothing.
  if (m_hWnd != 0) DestroyWindow();
  delete m_pDock->dock.data();
}

BOOL CDialogBar::Create(CFrameWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID) {
  auto* main = qobject_cast<QMainWindow*>(WidgetOf(pParentWnd));
  const DialogTemplate* t = FindDialogTemplate(nIDTemplate);
  // A bar that already has a window is refused, as is a parent whose widget is no QMainWindow.
  if (main == nullptr || t == nullptr || m_hWnd != 0) return FALSE;
  m_dwStyle = nStyle & CBRS_ALL;
  if (!(m_dwStyle & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM))) m_dwStyle |= CBRS_ALIGN_BOTTOM;
  m_sizeDefault = DialogTemplateSize(*t);
  CRect rect(0, 0, m_sizeDefault.cx, m_sizeDefault.cy);
  if (!CreateEx(0, nullptr, t->caption, WS_CHILD, rect, pParentWnd, nID, nullptr)) return FALSE;
  QWidget* w = WidgetOf(this);
  auto* dock = new QDockWidget(main);
  dock->setObjectName(QStringLiteral("dialogbar%1").arg(nID));
  dock->setWindowTitle(GbkToQString(t->caption != nullptr ? t->caption : ""));
  dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  dock->setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
  // Docked, a dialog bar has no caption: it shows its gripper instead.
  dock->setTitleBarWidget(new QWidget(dock));
  dock->setWidget(w);
  w->show();
  main->addDockWidget(DockAreaOf(m_dwStyle), dock, Qt::Horizontal);
  // Tested on nStyle itself, since m_dwStyle kept just the CBRS_ALL bits.
  dock->setVisible((nStyle & WS_VISIBLE) != 0);
  m_pDock->dock = dock;
  m_pDock->main = main;
  HWND self = m_hWnd;
  auto relayout = [self] {
    if (auto* bar = dynamic_cast<CDialogBar*>(CWnd::FromHandle(self))) bar->RecalcBarLayout();
  };
  QObject::connect(dock, &QDockWidget::topLevelChanged, dock, [dock, relayout](bool floating) {
    // A floating bar is moved by its window's caption.
    QWidget* title = dock->titleBarWidget();
    // A null title widget brings back Qt's own caption; the empty one is detached before it is
    // deleted.
    if (floating && title != nullptr) {
      dock->setTitleBarWidget(nullptr);
      delete title;
    } else if (!floating && title == nullptr) {
      dock->setTitleBarWidget(new QWidget(dock));
    }
    relayout();
  });
  QObject::connect(dock, &QDockWidget::dockLocationChanged, dock, [self, relayout](Qt::DockWidgetArea area) {
    auto* bar = dynamic_cast<CDialogBar*>(CWnd::FromHandle(self));
    // While the bar floats there is no area, so m_dwStyle keeps the side it was last docked at.
    if (bar == nullptr || area == Qt::NoDockWidgetArea) return;
    bar->m_dwStyle &= ~(CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM);
    bar->m_dwStyle |= area == Qt::TopDockWidgetArea ? CBRS_ALIGN_TOP : CBRS_ALIGN_BOTTOM;
    relayout();
  });
  // Owned by the dock, so the filter disappears together with it.
  main->installEventFilter(new FrameResizeWatch(dock, self));
  CreateTemplateControls(*t, this, m_controls);
  SendMessage(WM_INITDIALOG, 0, 0);
  // Handling WM_INITDIALOG can destroy the window, so the local copy of the handle is tested
  // before the layout is touched.
  if (!IsWindow(self)) return FALSE;
  RecalcBarLayout();
  return TRUE;
}

CSize CDialogBar::CalcDynamicLayout(int, DWORD dwMode) {
  // With a 300x80 template in a frame 1024 wide, a docked bar asks for 1024x80 and a floating one
  // for 300x80.
  if ((dwMode & (LM_HORZDOCK | LM_VERTDOCK)) && m_pDock->main) return CSize(m_pDock->main->width(), m_sizeDefault.cy);
  return m_sizeDefault;
}

CSize CDialogBar::CalcFixedLayout(BOOL, BOOL) { return m_sizeDefault; }

void CDialogBar::EnableDocking(DWORD dwDockStyle) {
  if (!m_pDock->dock) return;
  // Stays empty when neither bit is given, and the user can then drag the bar to no side.
  Qt::DockWidgetAreas areas;
  if (dwDockStyle & CBRS_ALIGN_TOP) areas |= Qt::TopDockWidgetArea;
  if (dwDockStyle & CBRS_ALIGN_BOTTOM) areas |= Qt::BottomDockWidgetArea;
  m_pDock->dock->setAllowedAreas(areas);
}

void CDialogBar::DockAt(DWORD side) {
  QDockWidget* dock = m_pDock->dock;
  QMainWindow* main = m_pDock->main;
  if (dock == nullptr || main == nullptr) return;
  // Put back after the move, so that docking a hidden bar does not show it.
  bool visible = !dock->isHidden();
  if (side & CBRS_FLOATING) {
    dock->setFloating(true);
  } else {
    m_dwStyle &= ~(CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM);
    m_dwStyle |= (side & CBRS_ALIGN_TOP) ? CBRS_ALIGN_TOP : CBRS_ALIGN_BOTTOM;
    if (dock->isFloating()) dock->setFloating(false);
    main->addDockWidget(DockAreaOf(side), dock, Qt::Horizontal);
  }
  dock->setVisible(visible);
  RecalcBarLayout();
}

DWORD CDialogBar::GetDockSide() const {
  QDockWidget* dock = m_pDock->dock;
  if (dock == nullptr || m_pDock->main == nullptr) return 0;
  if (dock->isFloating()) return CBRS_FLOATING;
  // Read from Qt's layout rather than from m_dwStyle, so it holds for a hidden bar too.
  return m_pDock->main->dockWidgetArea(dock) == Qt::TopDockWidgetArea ? CBRS_ALIGN_TOP : CBRS_ALIGN_BOTTOM;
}

BOOL CDialogBar::IsFloating() const { return m_pDock->dock && m_pDock->dock->isFloating(); }

void CDialogBar::ShowBar(BOOL bShow) {
  if (m_pDock->dock) m_pDock->dock->setVisible(bShow != FALSE);
  if (bShow) RecalcBarLayout();
}

// Asks whether the bar itself was hidden; one in a frame not yet shown still counts as visible.
BOOL CDialogBar::IsBarVisible() const { return m_pDock->dock && !m_pDock->dock->isHidden(); }

void CDialogBar::RecalcBarLayout() {
  QDockWidget* dock = m_pDock->dock;
  QMainWindow* main = m_pDock->main;
  if (dock == nullptr || main == nullptr) return;
  if (dock->isFloating()) {
    CSize size = CalcDynamicLayout(-1, LM_MRUWIDTH);
    dock->resize(size.cx, size.cy);
    return;
  }
  CSize size = CalcDynamicLayout(-1, LM_HORZ | LM_HORZDOCK);
  // Docked, just the height is passed on; an override that answers 0 leaves the dock's height
  // alone.
  if (size.cy > 0) main->resizeDocks({dock}, {size.cy}, Qt::Vertical);
}

void CDialogBar::OnBarResized(CSize, BOOL) {}

LRESULT CDialogBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) return OnInitDialog();
  // Only a size the user dragged is the bar's to keep; the dock site's own placing is not.
  if (message == WM_SIZE && m_pDock->dock && (QGuiApplication::mouseButtons() & Qt::LeftButton)) {
    // The width is in the low word: 0x00500140 means 320x80. The message still goes on to the
    // base.
    OnBarResized(CSize(LOWORD(lParam), HIWORD(lParam)), IsFloating());
  }
  return CControlBar::WindowProc(message, wParam, lParam);
}

void CFrameWnd::DockControlBar(CControlBar* pBar, DWORD side) {
  if (auto* bar = dynamic_cast<CDialogBar*>(pBar)) bar->DockAt(side);
  else if (auto* tools = dynamic_cast<CToolBar*>(pBar)) tools->DockAt(side);
}

// The last argument is ignored: the bar is shown or hidden at once.
void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL) {
  if (auto* bar = dynamic_cast<CDialogBar*>(pBar)) bar->ShowBar(bShow);
  else if (auto* tools = dynamic_cast<CToolBar*>(pBar)) tools->ShowBar(bShow);
}
