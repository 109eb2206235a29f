// CWnd: a window named by a 32-bit handle from the registry of live windows.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/afx/geometry.h"
#include "platform/ui/cursor.h"
#include "platform/ui/icon.h"
#include "platform/ui/message_map.h"
#include "platform/ui/wm.h"

class CDC;
class CFont;
class CFrameWnd;
struct CWndImpl;

// What WM_CREATE carries in lParam.
struct CREATESTRUCT {
  LPVOID lpCreateParams;
  HWND hwndParent;
  UINT nID;
  int cy;
  int cx;
  int y;
  int x;
  DWORD style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
};
using LPCREATESTRUCT = CREATESTRUCT*;

// A message on its way to a window, as PreTranslateMessage sees it.
struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
using LPMSG = MSG*;

// Stands for the scroll bar argument of OnHScroll and OnVScroll; sliders pass themselves.
class CScrollBar;

class CWnd : public CCmdTarget {
  DECLARE_DYNAMIC(CWnd)

 public:
  CWnd() = default;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;
  ~CWnd() override;

  // The live window of a handle; NULL for 0 or a handle whose window is destroyed. Main thread.
  static CWnd* FromHandle(HWND hWnd);

  // Creates a window that only receives messages (no widget); sends WM_CREATE, and a handler that
  // returns -1 makes creation fail. Main thread.
  BOOL CreateMessageOnly();

  // Sends WM_DESTROY, destroys the child windows, releases the widget (Qt deletes it once back in
  // the event loop), kills the window's timers, retires the handle, then calls PostNcDestroy.
  virtual BOOL DestroyWindow();

  HWND GetSafeHwnd() const { return m_hWnd; }

  // A widget window: WS_CHILD makes a child of pParentWnd's client area, otherwise a top-level
  // window owned by pParentWnd. Sends WM_CREATE (a handler returning -1 fails it) and WM_SIZE, then
  // shows the window when WS_VISIBLE is set. rect is in the parent's client coordinates (screen
  // coordinates for a top-level window). Create adds WS_CHILD. Main thread.
  virtual BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                      CWnd* pParentWnd, UINT nID, LPVOID pContext = nullptr);
  virtual BOOL CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle,
                        const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr);
  // CreateEx asks first; the window may change the styles, FALSE stops the creation.
  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);

  // Returns whether the window was visible before.
  BOOL ShowWindow(int nCmdShow);
  BOOL IsWindowVisible() const;
  // Sends WM_SIZE at once when the size changes, visible or not.
  void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
  void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
  void GetClientRect(LPRECT lpRect) const;
  // In screen coordinates.
  void GetWindowRect(LPRECT lpRect) const;
  void ClientToScreen(LPPOINT lpPoint) const;
  void ClientToScreen(LPRECT lpRect) const;
  void ScreenToClient(LPPOINT lpPoint) const;
  void ScreenToClient(LPRECT lpRect) const;
  DWORD GetStyle() const;
  UINT GetDlgCtrlID() const;
  // Returns the id before.
  int SetDlgCtrlID(int nID);

  // GBK text: a top-level window's caption, a control's text.
  void SetWindowText(LPCSTR lpszString);
  void GetWindowText(CString& rString) const;
  int GetWindowText(LPSTR lpszStringBuf, int nMaxCount) const;
  int GetWindowTextLength() const;
  // Sets the widget's font, then sends WM_SETFONT (wParam the font) for windows that draw text.
  void SetFont(CFont* pFont, BOOL bRedraw = TRUE);
  // The big (caption, task list) or small icon; returns the one set before. The window keeps no
  // icon alive: whoever set it keeps it until the window is gone.
  HICON SetIcon(HICON hIcon, BOOL bBigIcon);
  HICON GetIcon(BOOL bBigIcon) const;

  // NULL makes the window top-level. Returns the old parent.
  CWnd* SetParent(CWnd* pWndNewParent);
  // The parent of a child, the owner of a top-level window.
  CWnd* GetParent() const;
  // The window that hears of this one's notifications: the one set with SetOwner, else the parent.
  CWnd* GetOwner() const;
  void SetOwner(CWnd* pOwnerWnd) { m_hWndOwner = pOwnerWnd ? pOwnerWnd->m_hWnd : 0; }
  // The nearest frame window above this one.
  CFrameWnd* GetParentFrame() const;

  // Marks the client area (or lpRect, client coordinates) for WM_PAINT; bErase asks for
  // WM_ERASEBKGND first.
  void Invalidate(BOOL bErase = TRUE);
  void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
  // Sends WM_PAINT now when part of the window is invalid.
  void UpdateWindow();
  // A CClientDC the caller gives back with ReleaseDC.
  CDC* GetDC();
  int ReleaseDC(CDC* pDC);

  // Returns the window that had the focus.
  CWnd* SetFocus();
  static CWnd* GetFocus();
  CWnd* SetCapture();
  static CWnd* GetCapture();
  BOOL EnableWindow(BOOL bEnable = TRUE);
  BOOL IsWindowEnabled() const;

  // The window's own scroll bars (SB_HORZ, SB_VERT). Showing or hiding one changes the client
  // area and sends WM_SIZE; setting a range with nothing to scroll hides the bar, unless
  // SIF_DISABLENOSCROLL keeps it shown. The bars send WM_HSCROLL / WM_VSCROLL with the SB_ codes and
  // move only when the window sets the new position, as on Windows.
  BOOL SetScrollInfo(int nBar, LPCSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE);
  BOOL GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL) const;
  int SetScrollPos(int nBar, int nPos, BOOL bRedraw = TRUE);
  int GetScrollPos(int nBar) const;
  void SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw = TRUE);
  void GetScrollRange(int nBar, int* lpMinPos, int* lpMaxPos) const;
  void ShowScrollBar(UINT nBar, BOOL bShow = TRUE);

  // Gives the child nIDLeftOver the client area. Control bars (ids nIDFirst..nIDLast) are the
  // frame's and never children of other windows here, so there are none to place first.
  void RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver);

  // Children by control id.
  CWnd* GetDlgItem(int nID) const;
  void SetDlgItemText(int nID, LPCSTR lpszString);
  int GetDlgItemText(int nID, CString& rString) const;
  int GetDlgItemText(int nID, LPSTR lpStr, int nMaxCount) const;
  void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE);
  // *lpTrans is FALSE when the text is not a number (the result is then 0).
  UINT GetDlgItemInt(int nID, BOOL* lpTrans = nullptr, BOOL bSigned = TRUE) const;
  void CheckDlgButton(int nIDButton, UINT nCheck);
  UINT IsDlgButtonChecked(int nIDButton) const;
  void CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
  // Makes this object the window of the parent's control nID (its handle and widget move here).
  BOOL SubclassDlgItem(UINT nID, CWnd* pParent);

  // Through the answerer when one is set (answerer.h).
  int MessageBox(LPCSTR lpszText, LPCSTR lpszCaption = nullptr, UINT nType = 0);

  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, MessageDeleter deleter = nullptr);
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, std::nullptr_t timerProc = nullptr);
  BOOL KillTimer(UINT_PTR nIDEvent);

  // Every key down and up (WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP) is offered first to
  // the window with the focus, then to each parent up to its top-level window; TRUE from one of
  // them drops the key. Works for the native controls of dialogs as well.
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  // The next (or previous) control after pWndCtl among the window's visible, enabled WS_TABSTOP
  // controls, in creation order and wrapping round; the first one when pWndCtl
  // is not among them; NULL when there is none.
  CWnd* GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const;

  // Map entries first (commands through OnCommand), then DefWindowProc.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // The message WindowProc is handling now (the innermost one while handlers nest); all zero
  // outside any. Main thread.
  static const MSG* GetCurrentMessage();

  HWND m_hWnd = 0;
  HWND m_hWndOwner = 0;         // see GetOwner
  CWndImpl* m_pImpl = nullptr;  // the widget side; null for message-only windows

 protected:
  // Default handlers, for derived handlers to call as their base.
  void OnClose();
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnSize(UINT, int, int) {}
  void OnSetFocus(CWnd*) {}
  void OnKillFocus(CWnd*) {}
  void OnKeyDown(UINT, UINT, UINT) {}
  void OnKeyUp(UINT, UINT, UINT) {}
  void OnSysKeyDown(UINT, UINT, UINT) {}
  void OnSysKeyUp(UINT, UINT, UINT) {}
  void OnChar(UINT, UINT, UINT) {}
  void OnMouseMove(UINT, CPoint) {}
  void OnLButtonDown(UINT, CPoint) {}
  void OnLButtonUp(UINT, CPoint) {}
  void OnLButtonDblClk(UINT, CPoint) {}
  void OnRButtonDown(UINT, CPoint) {}
  void OnRButtonUp(UINT, CPoint) {}
  void OnRButtonDblClk(UINT, CPoint) {}
  BOOL OnMouseWheel(UINT, short, CPoint) { return FALSE; }
  void OnHScroll(UINT, UINT, CScrollBar*) {}
  void OnVScroll(UINT, UINT, CScrollBar*) {}
  int OnCreate(LPCREATESTRUCT) { return 0; }
  void OnDestroy() {}

 protected:
  // Runs the ON_NOTIFY entry of the chain for the header's code and idFrom; false when none.
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  // LOWORD(wParam) is the command id; a HIWORD of 0 (menu) or 1 with no control (accelerator) is a
  // plain command, any other HIWORD a control's notification code.
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  // WM_CLOSE destroys the window, WM_ERASEBKGND fills with the background colour, WM_PAINT
  // validates, WM_DRAWITEM goes back to the control named in it; everything else answers 0.
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // A message the parent hands back to the control it came from (WM_DRAWITEM), so the control's
  // own class draws itself; FALSE leaves it unhandled.
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  // Last call on a destroyed window; a window that owns itself deletes itself here.
  virtual void PostNcDestroy() {}

  // Gives this object a fresh live handle; the window layer builds its widgets around it.
  BOOL AttachNewHandle();

 private:
  friend struct WndAccess;
};

constexpr UINT AFX_IDW_CONTROLBAR_FIRST = 0xE800;
constexpr UINT AFX_IDW_CONTROLBAR_LAST = 0xE8FF;

// Ends the mouse capture of whichever window holds it.
BOOL ReleaseCapture();
// The mouse position in screen coordinates, inside the ClipCursor rectangle when one is set.
BOOL GetCursorPos(LPPOINT lpPoint);
// Confines the mouse to a rectangle of the screen (right and bottom exclusive); NULL frees it. The
// pointer itself is not held back: every mouse message and GetCursorPos see its position clamped
// into the rectangle, which is what a window that clips the cursor relies on.
BOOL ClipCursor(LPCRECT lpRect);
// The point clamped into the ClipCursor rectangle; unchanged without one.
POINT ClampToCursorClip(POINT screenPoint);
// Bit 0x8000 set while the key is down; the shift keys are read from the keyboard's modifiers.
SHORT GetKeyState(int nVirtKey);

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;
// Sizes of the primary screen in pixels: the whole screen, or the client area of a maximised
// window (the work area less a caption); the scroll bars' thickness; 0 for other indexes or
// without a screen.
int GetSystemMetrics(int nIndex);

#include "platform/ui/window_macros.h"
