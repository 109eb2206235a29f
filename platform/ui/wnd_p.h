// The widget side of CWnd: the Qt widget behind a window, its back store and the event translation.
#pragma once

#include "platform/ui/dc_p.h"
#include "platform/ui/paint_region_p.h"
#include "platform/ui/wnd.h"

#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QRegion>
#include <QWidget>

#include <memory>

class QKeyEvent;
struct IconData;
class QKeyEvent;
class QMenuBar;
class QScrollBar;

// One scroll bar's state; the Qt bar shows it. A window's own bars are made when first shown.
struct ScrollState {
  int nMin = 0;
  int nMax = 100;
  UINT nPage = 0;
  int nPos = 0;
  int nTrackPos = 0;
  bool shown = false;
  QPointer<QScrollBar> bar;
};

struct CWndImpl {
  QPointer<QWidget> widget;        // the window
  std::shared_ptr<DrawSurface> surface;  // the back store of a window that paints itself
  PaintRegion invalid;             // client area waiting for WM_PAINT
  PaintRegion invalidBefore;       // the invalid region as the last WM_PAINT of UpdateWindow found it
  PaintRegion qtPending;           // given to the widget's update since Qt last painted it
  bool erase = false;
  QSize sentSize{-1, -1};          // the size the last WM_SIZE reported
  UINT id = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  COLORREF background = 0xFFFFFF;
  IconData* bigIcon = nullptr;     // not owned (icon.h)
  IconData* smallIcon = nullptr;
  IconData* classIcon = nullptr;   // a frame's resource icon, shown where no other was set
  ScrollState scroll[3];           // SB_HORZ, SB_VERT, and SB_CTL for a scroll-bar control
};

// The most pieces of an invalid region painted one by one; a region of more is painted whole. A
// cursor step on a chart of eight panes invalidates about 27 (each pane's title and cursor strip, cut
// where the labels and the value box cross them).
constexpr int kPaintPieces = 32;
// Has Qt show the widget's rectangle r of the back store when it next paints, unless it was given
// r since it last painted the widget. A widget's paint event clears what was given.
void ShowLater(CWndImpl* impl, QWidget* w, const QRect& r);
// The piece of the invalid region the next WM_PAINT paints: one of a few small scattered pieces,
// or the bounding rectangle.
QRect NextPaintPiece(const PaintRegion& invalid);

// Marks a widget's paint event while it runs, so painting inside it schedules no second one.
class PaintEventScope {
 public:
  PaintEventScope(QWidget* w, const QRect& rect);
  ~PaintEventScope();
  PaintEventScope(const PaintEventScope&) = delete;
  PaintEventScope& operator=(const PaintEventScope&) = delete;

 private:
  QWidget* previous_;
  QRect previousRect_;
};
bool IsBeingPainted(QWidget* w, const QRect& rect);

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
// Where a window's client coordinates live in its widget: all of it, except that a frame's or a
// dialog's menu bar and a frame's status bar lie outside, as the menu does on Windows.
QRect ClientAreaOf(QWidget* w);
// The menu bar a dialog shows at its top, if it has one.
QMenuBar* DialogMenuBar(QWidget* w);
// The nearest window at or above w.
CWnd* WndAtOrAbove(const QWidget* w);
void SetWidgetHandle(QWidget* w, HWND h);

// The thickness of scroll bars, as Windows draws them.
constexpr int kScrollBarSize = 17;
// Puts a window's own scroll bars along its right and bottom edges.
void PlaceScrollBars(CWnd* wnd);
// Connects a Qt scroll bar to the messages of bar nBar of wnd.
void ConnectScrollBar(QScrollBar* bar, CWnd* wnd, int nBar);

// Sends WM_SIZE when the widget's size differs from the last one reported.
void SyncWindowSize(CWnd* wnd);
// The back store of a painting window, sized to its client area (a resize waits for this); null
// for other windows.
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

// A BS_OWNERDRAW push button: Qt keeps its clicks and states; its paint asks the parent through
// WM_DRAWITEM to draw on the button's back store, and its mouse input also reaches the window as
// messages (a class that tracks hover reads them).
class OwnerDrawButton : public QPushButton {
 public:
  OwnerDrawButton(const QString& caption, QWidget* parent);
  // The ODS_ bits of the button as it stands.
  UINT ItemState() const;

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  UINT drawnState_ = 0;
  bool drawn_ = false;
};

// The frame window widget: QMainWindow whose close and resize become messages.
class FrameWidget : public QMainWindow {
 public:
  FrameWidget();

 protected:
  bool event(QEvent* e) override;
};

// The virtual-key code of a Qt key (0 for keys the program has no code for), the message it
// arrives as (system keys for F10 and with Alt held), and its lParam flags.
UINT VirtualKeyOf(const QKeyEvent* e);
UINT KeyMessageOf(const QKeyEvent* e, UINT vk);
LPARAM KeyFlagsOf(const QKeyEvent* e);
// Makes key events pass PreTranslateMessage before any widget sees them; once per program.
void EnsureKeyPreTranslation();

// A mouse press makes the view it lands in the active view of its frame, before the press arrives.
void ActivateViewOnClick(HWND hWnd);

// Message translation shared by the widget classes; true when the event was consumed.
bool TranslateWindowEvent(QWidget* w, QEvent* e);
