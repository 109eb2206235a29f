/*
 * Builds number formats for axis labels, prints values through them and draws the text in a scheme
 * font.
 */
#include "pages/axis_text.h"

#include <algorithm>
#include <cstdio>

#include "core/sys_control.h"
#include "core/text_marks.h"

void AxisFormat(char* out, size_t size, int decimals, bool isSigned) {
  // The doubled percent survives this first formatting: 2 decimals, signed, give "%+.2lf" for
  // AxisText.
  snprintf(out, size, isSigned ? "%%+.%dlf" : "%%.%dlf", std::clamp(decimals, 0, 10));
}

void AxisText(char* out, size_t size, const char* format, double value, int divisor) {
  snprintf(out, size, format, divisor != 0 ? value / divisor : value);
  // A value that rounds to zero is written as zero: "-0.00" reads as a loss that is not there.
  if (size == 0 || out[0] != '-') return;
  // "-0.01" stops at the 1 and keeps its sign; "-0.00" passes the loop and is printed again from
  // 0.0.
  for (const char* p = out + 1; *p != '\0'; ++p)
    if (*p != '0' && *p != '.') return;
  snprintf(out, size, format, 0.0);
}

// The font stays selected after construction, so restoring the DC is the caller's part.
AxisFont::AxisFont(CDC* pDC, unsigned key, bool fractionDigits) {
  CFont* font = GetSchemeFont(key);
  if (font != nullptr) pDC->SelectObject(font);
  if (fractionDigits && font != nullptr) fraction = GetUnderlineFont(font);
  TEXTMETRIC tm{};
  if (pDC->GetTextMetrics(&tm) && tm.tmHeight > 0) height = tm.tmHeight;
}

void DrawAxisLabel(CDC* pDC, const char* text, RECT box, UINT align, CFont* fraction) {
  DrawTextSplitDecimal(pDC, text, -1, &box, align | DT_SINGLELINE | DT_VCENTER | DT_NOCLIP, fraction);
}
