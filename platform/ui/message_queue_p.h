// Internals of the main thread's queue shared by the window layer.
#pragma once

#include "platform/afx/types.h"

// Stops every timer of a window that is being destroyed.
void KillWindowTimers(HWND hWnd);
