/*
 * Draws split numbers and triangle marks onto a device context. The split draw measures both
 * parts, works out a top-left corner from the alignment flags, then draws the parts side by side
 * and puts the caller's font back after each switch.
 */
#include "core/text_marks.h"

#include <cstring>

int DrawTextSplitDecimal(CDC* pDC, const char* text, int len, RECT* rect, UINT format, CFont* fractionFont) {
  if (pDC == nullptr || text == nullptr || rect == nullptr) return 0;
  if (len < 0) len = static_cast<int>(strlen(text));
  const char* dot = static_cast<const char*>(memchr(text, '.', static_cast<size_t>(len)));
  if (dot == nullptr || fractionFont == nullptr || !(format & DT_SINGLELINE)) {
    int width = pDC->GetTextExtent(text, len).cx;
    pDC->DrawText(text, len, rect, format);
    return width;
  }
  int intLen = static_cast<int>(dot - text);
  const char* frac = dot + 1;
  int fracLen = len - intLen - 1;
  CSize intSize = pDC->GetTextExtent(text, intLen);
  CFont* old = pDC->SelectObject(fractionFont);
  int fracWidth = pDC->GetTextExtent(frac, fracLen).cx;
  pDC->SelectObject(old);
  int width = intSize.cx + fracWidth;

  CRect r(*rect);
  if (format & DT_BOTTOM) {
    r.top = rect->bottom - intSize.cy;
  } else if (format & DT_VCENTER) {
    r.top = rect->top + (rect->bottom - rect->top - intSize.cy) / 2;
  }
  if (r.top < rect->top) r.top = rect->top;
  if (format & DT_RIGHT) {
    // The left edge comes from the joint width: with right edge 100, 30 for the integer part and
    // 12 for the fraction, the text starts at 58 and the fraction at 88.
    r.left = rect->right - width;
  } else if (format & DT_CENTER) {
    r.left = rect->left + (rect->right - rect->left - width) / 2;
  }
  if (r.left < rect->left) r.left = rect->left;
  // r already holds the placement; left in, DT_RIGHT would push the integer part against the right
  // edge, where the fraction goes.
  format &= ~(DT_BOTTOM | DT_VCENTER | DT_RIGHT | DT_CENTER);

  pDC->DrawText(text, intLen, &r, format);
  r.left += intSize.cx;
  old = pDC->SelectObject(fractionFont);
  pDC->DrawText(frac, fracLen, &r, format);
  pDC->SelectObject(old);
  return width;
}

void DrawTriangleMark(CDC* pDC, int x, int y, int size, BOOL up) {
  if (pDC == nullptr) return;
  POINT pts[3];
  if (up) {
    // With y 100 and size 6 the apex is at 94 and the base at 101.
    int base = y + size / 2 - 2;
    pts[0] = {x, y - size};
    pts[1] = {x - size, base};
    pts[2] = {x + size, base};
  } else {
    int base = y + 2 - size / 2;
    pts[0] = {x, y + size};
    pts[1] = {x - size, base};
    pts[2] = {x + size, base};
  }
  pDC->Polygon(pts, 3);
}
