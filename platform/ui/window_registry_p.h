// The registry of live windows behind HWND: handles are never reused within a run.
#pragma once

#include "platform/afx/types.h"

class CWnd;

HWND RegisterWindowHandle(CWnd* wnd);
void RetireWindowHandle(HWND hWnd);
// The window of a live handle, or null; safe from any thread, but only the main thread may use it.
CWnd* LookupWindow(HWND hWnd);
