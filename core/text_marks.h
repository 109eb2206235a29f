// Two small drawing helpers of the tables and charts: a number with a smaller fraction, and the
// filled up or down triangle mark.
#pragma once

#include "platform/ui/dc.h"

// Draws text (len bytes, -1 up to its NUL) in rect. A single-line text with a '.' and a fraction
// font is drawn as its integer part in the current font followed by the fraction digits in
// fractionFont, without the point, placed by the alignment flags. Returns the width drawn.
int DrawTextSplitDecimal(CDC* pDC, const char* text, int len, RECT* rect, UINT format, CFont* fractionFont);

// A filled triangle with its apex size pixels above (up) or below (down) the point (x, y).
void DrawTriangleMark(CDC* pDC, int x, int y, int size, BOOL up);
