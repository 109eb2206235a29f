// The information window's text on paper: the title on the first page, then the text in lines.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/afx/geometry.h"

class CDC;

// The line of text that starts at *pos: with wrap, cut to width (device units of dc's font) without
// splitting a double-byte character and broken at CR; without, broken only at CR LF. *pos moves past
// the line and its break. False when nothing is left.
bool NextPrintLine(CDC* dc, const CString& text, int* pos, int width, bool wrap, CString* line);
// Draws page page (from 1) of the job on dc, whose printable area is area in device units, from
// *pos of text on; TRUE while text is left for another page.
int PrintInfoPage(CDC* dc, const CRect& area, int page, const CString& title, const CString& text, bool wrap, int* pos);
