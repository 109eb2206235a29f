// What a cursor handle holds, and the window the cursor is shown over.
#pragma once

#include "platform/afx/types.h"

#include <QCursor>

struct CursorData {
  QCursor cursor;
  UINT id = 0;
  bool standard = false;
};

// The window that received the last mouse message (the one SetCursor shows its cursor over).
void NoteMouseWindow(HWND hWnd);
