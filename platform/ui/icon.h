// Icons: the icon resources of res/ and icon files (a window shows them through CWnd::SetIcon).
#pragma once

#include "platform/afx/types.h"

struct IconData;
using HICON = IconData*;

// The icon resource nID, shared by every caller and never destroyed; NULL when there is none.
HICON LoadIconResource(UINT nID);
// An icon file (.ico) at cx x cy pixels, for the caller to destroy; NULL when it cannot be read.
HICON LoadIconFile(LPCSTR lpszPath, int cx, int cy);
// Frees an icon of LoadIconFile; shared resource icons are left alone.
BOOL DestroyIcon(HICON hIcon);
