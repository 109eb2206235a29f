// Message-map entries for window, input and control-notification messages.
#pragma once

#include "platform/ui/message_map.h"
#include "platform/ui/wm.h"

// Control notification codes carried in HIWORD(wParam) of WM_COMMAND.
constexpr UINT BN_CLICKED = 0;
constexpr UINT BN_DOUBLECLICKED = 5;
constexpr UINT EN_SETFOCUS = 0x0100;
constexpr UINT EN_KILLFOCUS = 0x0200;
constexpr UINT EN_CHANGE = 0x0300;
constexpr UINT CBN_SELCHANGE = 1;
constexpr UINT CBN_DBLCLK = 2;
constexpr UINT CBN_SETFOCUS = 3;
constexpr UINT CBN_KILLFOCUS = 4;
constexpr UINT CBN_EDITCHANGE = 5;
// List and combo boxes share numbers (both SELCHANGE codes are 1, both DBLCLK codes 2), so a code
// alone does not tell which kind of control sent it; the id in the map entry has to.
constexpr UINT LBN_SELCHANGE = 1;
constexpr UINT LBN_DBLCLK = 2;

// Makes one map entry whose handler is a lambda without captures, so it can convert to a plain
// function pointer. ThisClass must be in scope where it is used, and as the static_cast is
// unchecked, the map must serve only objects of that class. The body has to return an LRESULT
// itself, and its commas must stand inside parentheses, or the preprocessor would take them as
// further macro arguments. The entry ends in a comma, so entries follow one another without
// separators. Code and ids are 0, as no control is named.
#define SHUOHE_WM_ENTRY(msg, body)                                                       \
  {msg, 0, 0, 0, nullptr, [](CCmdTarget* t, [[maybe_unused]] const AFX_MSGCALL& c) -> LRESULT {            \
     [[maybe_unused]] auto* self = static_cast<ThisClass*>(t);                            \
     body                                                                                \
   }},

// Both coordinates are read as signed, since a captured mouse can lie left of or above the window:
// lParam 0x0010FFFB gives the point (-5, 16). The flags in wParam are passed on whole, and the
// message is answered with 0 whatever the handler does.
#define SHUOHE_MOUSE_ENTRY(msg, fn) \
  SHUOHE_WM_ENTRY(msg, self->fn(static_cast<UINT>(c.wParam), CPoint(GET_X_LPARAM(c.lParam), GET_Y_LPARAM(c.lParam))); return 0;)

// The low word of lParam is the repeat count and the next 16 bits are the flags: 0x01500003 gives
// nRepCnt 3 and nFlags 0x0150. The handler's own result is dropped and the answer is 0.
#define SHUOHE_KEY_ENTRY(msg, fn)                                                                      \
  SHUOHE_WM_ENTRY(msg, self->fn(static_cast<UINT>(c.wParam), static_cast<UINT>(LOWORD(static_cast<uintptr_t>(c.lParam))), \
                                static_cast<UINT>(HIWORD(static_cast<uintptr_t>(c.lParam)))); return 0;)

// int OnCreate(LPCREATESTRUCT)
#define ON_WM_CREATE() SHUOHE_WM_ENTRY(WM_CREATE, return self->OnCreate(reinterpret_cast<LPCREATESTRUCT>(c.lParam));)
// void OnDestroy()
#define ON_WM_DESTROY() SHUOHE_WM_ENTRY(WM_DESTROY, self->OnDestroy(); return 0;)
// void OnClose()
#define ON_WM_CLOSE() SHUOHE_WM_ENTRY(WM_CLOSE, self->OnClose(); return 0;)
// void OnSize(UINT nType, int cx, int cy)
#define ON_WM_SIZE()                                                                               \
  SHUOHE_WM_ENTRY(WM_SIZE, self->OnSize(static_cast<UINT>(c.wParam), LOWORD(static_cast<uintptr_t>(c.lParam)), \
                                        HIWORD(static_cast<uintptr_t>(c.lParam))); return 0;)
// void OnPaint()
#define ON_WM_PAINT() SHUOHE_WM_ENTRY(WM_PAINT, self->OnPaint(); return 0;)
// BOOL OnEraseBkgnd(CDC* pDC)
#define ON_WM_ERASEBKGND() SHUOHE_WM_ENTRY(WM_ERASEBKGND, return self->OnEraseBkgnd(reinterpret_cast<CDC*>(c.wParam));)
// void OnSetFocus(CWnd* pOldWnd) / OnKillFocus(CWnd* pNewWnd)
#define ON_WM_SETFOCUS() SHUOHE_WM_ENTRY(WM_SETFOCUS, self->OnSetFocus(CWnd::FromHandle(static_cast<HWND>(c.wParam))); return 0;)
// wParam names the window gaining the focus, where that of WM_SETFOCUS names the one losing it.
#define ON_WM_KILLFOCUS() SHUOHE_WM_ENTRY(WM_KILLFOCUS, self->OnKillFocus(CWnd::FromHandle(static_cast<HWND>(c.wParam))); return 0;)
// void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags), likewise OnKeyUp and OnChar
#define ON_WM_KEYDOWN() SHUOHE_KEY_ENTRY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() SHUOHE_KEY_ENTRY(WM_KEYUP, OnKeyUp)
// Here wParam is a character code, not a virtual key: typing a lower-case a gives 0x41 to
// OnKeyDown but 0x61 to OnChar.
#define ON_WM_CHAR() SHUOHE_KEY_ENTRY(WM_CHAR, OnChar)
// void OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags), likewise OnSysKeyUp
#define ON_WM_SYSKEYDOWN() SHUOHE_KEY_ENTRY(WM_SYSKEYDOWN, OnSysKeyDown)
// ON_WM_KEYUP matches WM_KEYUP alone, so a class that follows F10 or keys released under Alt needs
// this entry as well.
#define ON_WM_SYSKEYUP() SHUOHE_KEY_ENTRY(WM_SYSKEYUP, OnSysKeyUp)
// void OnXxx(UINT nFlags, CPoint point), point in client coordinates
#define ON_WM_MOUSEMOVE() SHUOHE_MOUSE_ENTRY(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() SHUOHE_MOUSE_ENTRY(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() SHUOHE_MOUSE_ENTRY(WM_LBUTTONUP, OnLButtonUp)
// A double click has its own message number, which an ON_WM_LBUTTONDOWN entry does not match; a
// class that wants a fast second press to count as a press needs both entries.
#define ON_WM_LBUTTONDBLCLK() SHUOHE_MOUSE_ENTRY(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() SHUOHE_MOUSE_ENTRY(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() SHUOHE_MOUSE_ENTRY(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() SHUOHE_MOUSE_ENTRY(WM_RBUTTONDBLCLK, OnRButtonDblClk)
// BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt), pt in screen coordinates
#define ON_WM_MOUSEWHEEL()                                                                          \
  SHUOHE_WM_ENTRY(WM_MOUSEWHEEL, return self->OnMouseWheel(LOWORD(c.wParam), static_cast<short>(HIWORD(c.wParam)), \
                                                           CPoint(GET_X_LPARAM(c.lParam), GET_Y_LPARAM(c.lParam)));)
// void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar), likewise OnVScroll
#define ON_WM_HSCROLL()                                                                             \
  SHUOHE_WM_ENTRY(WM_HSCROLL, self->OnHScroll(LOWORD(c.wParam), HIWORD(c.wParam),                 \
                  reinterpret_cast<CScrollBar*>(CWnd::FromHandle(static_cast<HWND>(c.lParam)))); return 0;)
// The position travels in the high word of wParam, so nPos is at most 65535 and a longer range
// needs it read from elsewhere. The reinterpret_cast compiles even where CScrollBar is only
// declared, but checks nothing: a window handle in lParam has to be that of a scroll bar.
#define ON_WM_VSCROLL()                                                                             \
  SHUOHE_WM_ENTRY(WM_VSCROLL, self->OnVScroll(LOWORD(c.wParam), HIWORD(c.wParam),                 \
                  reinterpret_cast<CScrollBar*>(CWnd::FromHandle(static_cast<HWND>(c.lParam)))); return 0;)

// void memberFxn() for a control notification; ON_BN_CLICKED is ON_COMMAND, as clicks are commands.
#define ON_CONTROL(code, id, memberFxn)                                                          \
  {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), nullptr,   \
   [](CCmdTarget* t, const AFX_MSGCALL&) -> LRESULT {                                            \
     static_cast<ThisClass*>(t)->memberFxn();                                                    \
     return 0;                                                                                   \
   }},
// void memberFxn(UINT nID) for a notification of any control of the range.
#define ON_CONTROL_RANGE(code, id, idLast, memberFxn)                                            \
  {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(idLast), nullptr, \
   [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT {                                          \
     static_cast<ThisClass*>(t)->memberFxn(c.nID);                                               \
     return 0;                                                                                   \
   }},
// ON_CONTROL puts the id at both ends of the entry's range, so the entry serves that one control,
// and the member is called without arguments.
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
// Expands to the same entry as ON_LBN_SELCHANGE, since both codes are 1; the two names only tell
// the reader what kind of control has the id.
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)

// void memberFxn(NMHDR* pNMHDR, LRESULT* pResult)
#define ON_NOTIFY(code, id, memberFxn)                                                           \
  {WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), nullptr,    \
   [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT {                                          \
     LRESULT result = 0;                                                                         \
     static_cast<ThisClass*>(t)->memberFxn(reinterpret_cast<NMHDR*>(c.lParam), &result);         \
     return result;                                                                              \
   }},
// void memberFxn(UINT id, NMHDR* pNMHDR, LRESULT* pResult) for any control of the range.
#define ON_NOTIFY_RANGE(code, id, idLast, memberFxn)                                             \
  {WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(idLast), nullptr, \
   [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT {                                          \
     LRESULT result = 0;                                                                         \
     static_cast<ThisClass*>(t)->memberFxn(c.nID, reinterpret_cast<NMHDR*>(c.lParam), &result);  \
     return result;                                                                              \
   }},
