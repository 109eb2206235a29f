// Mouse cursors: the standard IDC_ shapes and the program's cursor resources of res/.
#pragma once

#include "platform/afx/types.h"

struct CursorData;
using HCURSOR = CursorData*;
struct InstanceTag;
using HINSTANCE = InstanceTag*;

constexpr UINT IDC_ARROW = 32512;
constexpr UINT IDC_IBEAM = 32513;
constexpr UINT IDC_WAIT = 32514;
constexpr UINT IDC_CROSS = 32515;
constexpr UINT IDC_UPARROW = 32516;
constexpr UINT IDC_SIZENWSE = 32642;
constexpr UINT IDC_SIZENESW = 32643;
constexpr UINT IDC_SIZEWE = 32644;
constexpr UINT IDC_SIZENS = 32645;
constexpr UINT IDC_SIZEALL = 32646;
constexpr UINT IDC_NO = 32648;
constexpr UINT IDC_HAND = 32649;
constexpr UINT IDC_APPSTARTING = 32650;

// The program's own resources, as the hInstance of LoadCursor.
HINSTANCE AfxGetResourceHandle();

// hInstance NULL: the standard cursor nID (an IDC_ value); otherwise the program's cursor resource
// nID. Cursors are shared and live for the whole run; NULL when there is no such cursor.
HCURSOR LoadCursor(HINSTANCE hInstance, UINT nID);
// Shows hCursor (NULL hides the pointer) over the window holding the mouse capture, else over the
// window that received the last mouse message; returns the cursor set before. Main thread.
HCURSOR SetCursor(HCURSOR hCursor);
HCURSOR GetCursor();
