/*
 * Turns Qt's input, focus, resize and close events into window messages, and paints a window's
 * widget from its back store. A widget's event method offers each event to TranslateWindowEvent,
 * which finds the window, builds the parameters and calls WindowProc directly through Send; a
 * false result leaves the event to Qt as well. Since a handler may destroy its window at any
 * point, the code carries handles and looks them up again before each message. The last window to
 * lose the focus is remembered between two events, so the order of focus out and focus in matters.
 */
#include "platform/ui/cursor_p.h"
#include "platform/ui/gbk_p.h"
#include "platform/ui/wnd_p.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QWheelEvent>

namespace {

// The window that lost the focus last, for the wParam of the WM_SETFOCUS that follows.
HWND g_lastFocusLost = 0;

// Reports the buttons held once the event has happened, so the release of the left button arrives
// without MK_LBUTTON.
UINT MouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
  UINT k = 0;
  if (buttons & Qt::LeftButton) k |= MK_LBUTTON;
  if (buttons & Qt::RightButton) k |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) k |= MK_MBUTTON;
  if (mods & Qt::ShiftModifier) k |= MK_SHIFT;
  if (mods & Qt::ControlModifier) k |= MK_CONTROL;
  return k;
}

// Each coordinate goes through SHORT so that a negative one keeps its sign in 16 bits: the point
// (-5, 10) gives 0x000AFFFB. Receivers must read the halves back as signed.
LPARAM PointParam(QPoint p) {
  return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(p.x())), static_cast<WORD>(static_cast<SHORT>(p.y())));
}

}  // namespace

// Qt's codes for letters and digits equal the virtual-key codes, so they pass unchanged. For a
// result of 0 TranslateKey sends no key message, but still sends the text as WM_CHAR.
UINT VirtualKeyOf(const QKeyEvent* e) {
  int k = e->key();
  bool keypad = e->modifiers() & Qt::KeypadModifier;
  // Must come before the plain digit test, which would also match: 5 on the keypad is VK_NUMPAD0 +
  // 5, on the main row '5'.
  if (keypad && k >= Qt::Key_0 && k <= Qt::Key_9) return VK_NUMPAD0 + static_cast<UINT>(k - Qt::Key_0);
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return static_cast<UINT>(k);
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return static_cast<UINT>(k);
  if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return VK_F1 + static_cast<UINT>(k - Qt::Key_F1);
  switch (k) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    // Qt names the character, not the key, so an asterisk typed off the keypad is reported as the
    // 8 key that carries it on a US layout.
    case Qt::Key_Asterisk: return keypad ? VK_MULTIPLY : '8';
    case Qt::Key_Plus: return keypad ? VK_ADD : VK_OEM_PLUS;
    case Qt::Key_Minus: return keypad ? VK_SUBTRACT : VK_OEM_MINUS;
    case Qt::Key_Period: return keypad ? VK_DECIMAL : VK_OEM_PERIOD;
    case Qt::Key_Slash: return keypad ? VK_DIVIDE : VK_OEM_2;
    case Qt::Key_Comma: return VK_OEM_COMMA;
    case Qt::Key_Semicolon: return VK_OEM_1;
    case Qt::Key_Equal: return VK_OEM_PLUS;
    case Qt::Key_QuoteLeft: return VK_OEM_3;
    case Qt::Key_BracketLeft: return VK_OEM_4;
    case Qt::Key_Backslash: return VK_OEM_5;
    case Qt::Key_BracketRight: return VK_OEM_6;
    default: return 0;
  }
}

UINT KeyMessageOf(const QKeyEvent* e, UINT vk) {
  // VK_F1 + 9 is F10, which counts as a system key even without Alt.
  bool system = vk == VK_F1 + 9 || (e->modifiers() & Qt::AltModifier);
  if (e->type() == QEvent::KeyPress) return system ? WM_SYSKEYDOWN : WM_KEYDOWN;
  return system ? WM_SYSKEYUP : WM_KEYUP;
}

LPARAM KeyFlagsOf(const QKeyEvent* e) {
  // The low word is a repeat count of 1, bit 30 says the key was already down, bit 31 that it is
  // being released, and bit 29 that Alt is held. A first press gives 0x00000001, an auto-repeat
  // 0x40000001 and a release 0xC0000001.
  DWORD flags = 1;
  if (e->type() == QEvent::KeyPress) {
    if (e->isAutoRepeat()) flags |= 1u << 30;
  } else {
    flags |= (1u << 30) | (1u << 31);
  }
  if (e->modifiers() & Qt::AltModifier) flags |= 1u << 29;
  return static_cast<LPARAM>(flags);
}

namespace {

// Takes a handle rather than a pointer, so a message for a window destroyed meanwhile is dropped
// with the answer 0.
LRESULT Send(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* wnd = CWnd::FromHandle(h);
  return wnd ? wnd->WindowProc(message, wParam, lParam) : 0;
}

// Key down, then WM_CHAR for each byte of the GBK text: a double-byte character arrives as two
// WM_CHAR messages, lead byte first, as a multibyte Windows program receives it.
bool TranslateKey(HWND h, QKeyEvent* e, bool down) {
  UINT vk = VirtualKeyOf(e);
  LPARAM flags = KeyFlagsOf(e);
  if (vk != 0) Send(h, KeyMessageOf(e, vk), vk, flags);
  // The key-down handler may have closed the window, and so may the handler of each character,
  // hence the check here and again in the loop.
  if (down && !e->text().isEmpty() && IsWindow(h)) {
    CString bytes = QStringToGbk(e->text());
    for (int i = 0; i < bytes.GetLength() && IsWindow(h); ++i) {
      // Through BYTE, because a lead byte such as 0xD6 would turn negative where char is signed;
      // it must arrive as 214.
      Send(h, WM_CHAR, static_cast<BYTE>(bytes[i]), flags);
    }
  }
  // Consumed even when no message was sent, so Qt's default handling, such as moving the focus on
  // Tab, does not run for a WndWidget.
  return true;
}

// The client point of a mouse event, held inside the ClipCursor rectangle.
QPoint ClampedPosition(QWidget* w, QMouseEvent* e) {
  QPoint global = e->globalPosition().toPoint();
  POINT clamped = ClampToCursorClip(POINT{global.x(), global.y()});
  if (clamped.x == global.x() && clamped.y == global.y()) return e->position().toPoint();
  // Moves the local point by as much as clamping moved the global one: if global x goes from 500
  // to 400, a local x of 120 becomes 20.
  return e->position().toPoint() + w->mapFromGlobal(QPoint(clamped.x, clamped.y)) - w->mapFromGlobal(global);
}

bool TranslateMouse(QWidget* w, HWND h, QMouseEvent* e) {
  UINT message = 0;
  bool left = e->button() == Qt::LeftButton;
  bool right = e->button() == Qt::RightButton;
  switch (e->type()) {
    case QEvent::MouseButtonPress: message = left ? WM_LBUTTONDOWN : right ? WM_RBUTTONDOWN : 0; break;
    case QEvent::MouseButtonRelease: message = left ? WM_LBUTTONUP : right ? WM_RBUTTONUP : 0; break;
    case QEvent::MouseButtonDblClick: message = left ? WM_LBUTTONDBLCLK : right ? WM_RBUTTONDBLCLK : 0; break;
    case QEvent::MouseMove: message = WM_MOUSEMOVE; break;
    default: break;
  }
  // Buttons other than left and right have no message here, so their presses and releases stay
  // with Qt.
  if (message == 0) return false;
  NoteMouseWindow(h);
  if (e->type() == QEvent::MouseButtonPress) {
    ActivateViewOnClick(h);
    // Activating the view can run handlers that destroy this window; the press is then used up
    // without a message.
    if (!IsWindow(h)) return true;
  }
  Send(h, message, MouseKeys(e->buttons(), e->modifiers()), PointParam(ClampedPosition(w, e)));
  return true;
}

}  // namespace

bool TranslateWindowEvent(QWidget* w, QEvent* e) {
  CWnd* wnd = WndOfWidget(w);
  if (wnd == nullptr) return false;
  HWND h = wnd->GetSafeHwnd();
  switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      return TranslateKey(h, static_cast<QKeyEvent*>(e), e->type() == QEvent::KeyPress);
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
      return TranslateMouse(w, h, static_cast<QMouseEvent*>(e));
    case QEvent::Wheel: {
      auto* we = static_cast<QWheelEvent*>(e);
      WORD keys = static_cast<WORD>(MouseKeys(we->buttons(), we->modifiers()));
      // The signed delta travels in the high word: -120 becomes 0xFF88. The point is in screen
      // coordinates, unlike the client point of the other mouse messages.
      auto delta = static_cast<WORD>(static_cast<SHORT>(we->angleDelta().y()));
      Send(h, WM_MOUSEWHEEL, MAKEWPARAM(keys, delta), PointParam(we->globalPosition().toPoint()));
      return true;
    }
    case QEvent::FocusIn:
      Send(h, WM_SETFOCUS, g_lastFocusLost, 0);
      // Focus and resize events are reported and still left to Qt, whose own bookkeeping and
      // layout depend on them.
      return false;
    case QEvent::FocusOut: {
      g_lastFocusLost = h;
      // Qt has already switched its focus widget when this event arrives, so this finds the window
      // gaining the focus; wParam is 0 when there is none.
      CWnd* next = WndAtOrAbove(QApplication::focusWidget());
      Send(h, WM_KILLFOCUS, next ? next->GetSafeHwnd() : 0, 0);
      return false;
    }
    case QEvent::Resize:
      SyncWindowSize(wnd);
      return false;
    case QEvent::Close:
      // The window decides through WM_CLOSE; by default it destroys itself.
      e->ignore();
      Send(h, WM_CLOSE, 0, 0);
      // Consumed, because the default close handler would accept the event again and undo the
      // ignore.
      return true;
    default:
      return false;
  }
}

WndWidget::WndWidget(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {
  // Without tracking, Qt reports moves only while a button is held, and WM_MOUSEMOVE would be
  // missing for plain hovering.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // Tells Qt not to clear the background first, since paintEvent covers the exposed part from the
  // back store.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

bool WndWidget::event(QEvent* e) {
  if (TranslateWindowEvent(this, e)) return true;
  return QWidget::event(e);
}

void WndWidget::paintEvent(QPaintEvent* event) {
  CWnd* wnd = WndOfWidget(this);
  if (wnd == nullptr || wnd->m_pImpl == nullptr) return;
  // Cleared before UpdateWindow, so areas handed to ShowLater during the painting count as new
  // requests.
  wnd->m_pImpl->qtPending.Clear();
  {
    // Covers only the WM_PAINT work; the copy to the screen below runs after the scope has ended.
    PaintEventScope scope(this, event->rect());
    wnd->UpdateWindow();
  }
  // UpdateWindow may have destroyed the window.
  wnd = WndOfWidget(this);
  const std::shared_ptr<DrawSurface> surface = WindowSurface(wnd);
  if (!surface) return;
  QPainter p(this);
  // Source mode replaces the pixels instead of blending them, whatever alpha the store holds.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  // Only the part the event asks for: copying the whole store costs more than a cell's paint.
  for (const QRect& r : event->region()) p.drawImage(r.topLeft(), surface->image, r);
}

FrameWidget::FrameWidget() : QMainWindow(nullptr) {}

// Only close and resize become messages here; everything else, keys and mouse included, goes
// straight to QMainWindow. A resize goes on to it too, as its layout needs it, while a translated
// close stops here.
bool FrameWidget::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::Close:
    case QEvent::Resize:
      if (TranslateWindowEvent(this, e)) return true;
      break;
    default:
      break;
  }
  return QMainWindow::event(e);
}
