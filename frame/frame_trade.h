// What the frame's side of the trade panel offers beyond the frame's own members.
#pragma once

#include "platform/afx/cstring.h"

// HTML from the trading side (statements, notices) as the plain text the frame shows: line breaks
// kept, tags and entities other than spaces and the three escapes dropped; text that is not
// markup stays as it is.
CString HtmlToPlainText(const char* html);
