/*
 * Places a control bar in the status bar strip of its frame's QMainWindow and keeps the bar's
 * command state fresh. CreateBottomBar makes the window, sizes it from CalcFixedLayout and hooks
 * the event dispatcher, which calls UpdateCmdUINow each time the event loop is about to wait.
 */
#include "platform/ui/control_bar.h"

#include <QAbstractEventDispatcher>
#include <QLayout>
#include <QMainWindow>
#include <QStatusBar>

#include "platform/ui/idle_p.h"
#include "platform/ui/wnd_p.h"

IMPLEMENT_DYNAMIC(CControlBar, CWnd)

CSize CControlBar::CalcFixedLayout(BOOL, BOOL) { return CSize(32767, 20); }

void CControlBar::UpdateCmdUINow() {
  if (auto* frame = dynamic_cast<CFrameWnd*>(GetParent())) OnUpdateCmdUI(frame, FALSE);
}

BOOL CControlBar::CreateBottomBar(CFrameWnd* pParent, DWORD dwStyle, UINT nID) {
  auto* main = qobject_cast<QMainWindow*>(WidgetOf(pParent));
  if (main == nullptr) return FALSE;
  m_dwStyle = dwStyle & CBRS_ALL;
  DWORD windowStyle = (dwStyle & ~CBRS_ALL) | WS_CHILD;
  // The window is made hidden and shown only once it sits in the strip at its final height.
  if (!CreateEx(0, nullptr, nullptr, windowStyle & ~WS_VISIBLE, CRect(0, 0, 100, 20), pParent, nID, nullptr)) return FALSE;
  QWidget* w = WidgetOf(this);
  QStatusBar* strip = main->statusBar();
  strip->setSizeGripEnabled(false);
  strip->setContentsMargins(0, 0, 0, 0);
  strip->layout()->setContentsMargins(0, 0, 0, 0);
  strip->setStyleSheet(QStringLiteral("QStatusBar::item { border: none; }"));
  strip->addWidget(w, 1);
  UpdateBarHeight();
  if (dwStyle & WS_VISIBLE) {
    w->show();
    strip->show();
  }
  // The panes follow their update handlers whenever the queue has nothing else to do.
  HWND self = m_hWnd;
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, w, [self] {
    // One flag for all bars: it stops a second round from starting if an update handler runs an
    // event loop of its own.
    static bool running = false;
    if (running) return;
    // The bar is looked up by handle each time, so a destroyed window is skipped rather than used.
    auto* bar = dynamic_cast<CControlBar*>(CWnd::FromHandle(self));
    if (bar == nullptr) return;
    running = true;
    PaintPendingWindows();
    bar->UpdateCmdUINow();
    running = false;
  });
  return TRUE;
}

void CControlBar::UpdateBarHeight() {
  QWidget* w = WidgetOf(this);
  if (w == nullptr) return;
  CSize size = CalcFixedLayout(TRUE, TRUE);
  w->setFixedHeight(size.cy);
  if (QWidget* strip = w->parentWidget()) strip->setFixedHeight(size.cy);
}
