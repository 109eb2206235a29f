// The widget side of CWnd: the Qt widget behind a window, its back store and the event translation.
#pragma once

#include "platform/ui/dc_p.h"
#include "platform/ui/wnd.h"

#include <QMainWindow>
#include <QPointer>
#include <QWidget>

#include <memory>

class QKeyEvent;
struct IconData;

struct CWndImpl {
  QPointer<QWidget> widget;        // the window
  std::shared_ptr<DrawSurface> surface;  // the back store of a window that paints itself
  QRect invalid;                   // client area waiting for WM_PAINT
  bool erase = false;
  QSize sentSize{-1, -1};          // the size the last WM_SIZE reported
  UINT id = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  COLORREF background = 0xFFFFFF;
  IconData* bigIcon = nullptr;     // not owned (icon.h)
  IconData* smallIcon = nullptr;
  IconData* classIcon = nullptr;   // a frame's resource icon, shown where no other was set
};

// Reaches CWnd's private parts from the window layer's own files.
struct WndAccess {
  // Gives wnd a handle and the widget w, sends WM_CREATE and WM_SIZE, shows it for WS_VISIBLE.
  static bool Attach(CWnd* wnd, QWidget* w, DWORD exStyle, DWORD style, const RECT& rect, UINT id,
                     LPCSTR text, LPVOID createParams);
  // Moves the handle and widget of from to to (SubclassDlgItem).
  static void Transfer(CWnd* from, CWnd* to);
  static BOOL AttachNewHandle(CWnd* wnd) { return wnd->AttachNewHandle(); }
};

// The widget of a window, its client widget (where children go: the widget itself) and the
// window of a widget.
QWidget* WidgetOf(const CWnd* wnd);
QWidget* ClientWidgetOf(const CWnd* wnd);
CWnd* WndOfWidget(const QWidget* w);
// Where a window's client coordinates live in its widget: all of it, except that a frame's menu
// bar and status bar lie outside, as the menu does on Windows.
QRect ClientAreaOf(QWidget* w);
// The nearest window at or above w.
CWnd* WndAtOrAbove(const QWidget* w);
void SetWidgetHandle(QWidget* w, HWND h);

// Sends WM_SIZE when the widget's size differs from the last one reported.
void SyncWindowSize(CWnd* wnd);
// The back store of a painting window, sized to its client area; null for other windows.
std::shared_ptr<DrawSurface> WindowSurface(CWnd* wnd);

// Text of any widget kind (caption, button, label, edit, combo box, group box).
void SetWidgetText(QWidget* w, const QString& text);
QString WidgetText(const QWidget* w);

// The plain window widget: paints from the back store and turns Qt input into messages.
class WndWidget : public QWidget {
 public:
  explicit WndWidget(QWidget* parent, Qt::WindowFlags flags = {});

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
};

// The frame window widget: QMainWindow whose close and resize become messages.
class FrameWidget : public QMainWindow {
 public:
  FrameWidget();

 protected:
  bool event(QEvent* e) override;
};

// The VK_ code of a Qt key event, 0 for a key without one.
UINT VirtualKeyOf(const QKeyEvent* e);
// The lParam of a key message: repeat count 1, the previous-state and transition bits.
LPARAM KeyFlagsOf(const QKeyEvent* e);

// Message translation shared by the widget classes; true when the event was consumed.
bool TranslateWindowEvent(QWidget* w, QEvent* e);
