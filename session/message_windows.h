// The resizable rich-text message window, the borderless hint popup of the charts and the about box.
#pragma once

#include "platform/afx/geometry.h"
#include "platform/afx/types.h"

// Mode byte of the message window: the low four bits pick the size, RICHMSG_BACK_BUTTON labels the
// button "返 回".
constexpr BYTE RICHMSG_SIZE_TEMPLATE = 0;
constexpr BYTE RICHMSG_SIZE_SMALL = 1;
constexpr BYTE RICHMSG_SIZE_LARGE = 2;
constexpr BYTE RICHMSG_SIZE_WIDE_NOWRAP = 3;
constexpr BYTE RICHMSG_SIZE_WIDE = 4;
constexpr BYTE RICHMSG_BACK_BUTTON = 0x10;

// The window rectangle of a message window opened with the template's rectangle.
CRect RichMsgWindowRect(const CRect& templateRect, BYTE mode);
bool RichMsgWordWrap(BYTE mode);
// The text fills the client area above the button strip; the button keeps its size, centred.
CRect RichMsgTextRect(const CRect& client);
CRect RichMsgButtonRect(const CRect& client, CSize button);

// The hint popup's rectangle for a text of CR LF separated lines shown beside (x, y): lines up to
// the first empty one, as wide as the longest of them or the caption, kept inside the screen.
CRect HintPopupRect(int x, int y, const char* caption, const char* text, int charWidth, int lineHeight,
                    int screenWidth, int screenBottom);
