// CWnd: a window named by a 32-bit handle from the registry of live windows.
#pragma once

#include "platform/ui/message_map.h"

class CWnd : public CCmdTarget {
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

  // Sends WM_DESTROY, kills the window's timers, retires the handle, then calls PostNcDestroy.
  virtual BOOL DestroyWindow();

  HWND GetSafeHwnd() const { return m_hWnd; }

  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, MessageDeleter deleter = nullptr);
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, std::nullptr_t timerProc = nullptr);
  BOOL KillTimer(UINT_PTR nIDEvent);

  // Map entries first (commands through OnCommand), then DefWindowProc.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

  HWND m_hWnd = 0;

 protected:
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  // LOWORD(wParam) is the command id; a HIWORD of 0 is a plain command.
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  // WM_CLOSE destroys the window; everything else answers 0.
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Last call on a destroyed window; a window that owns itself deletes itself here.
  virtual void PostNcDestroy() {}

  // Gives this object a fresh live handle; the window layer builds its widgets around it.
  BOOL AttachNewHandle();
};
