// Axis label text shared by the plot area and the chart pane: formats and the label font.
#pragma once

#include <cstddef>

#include "platform/ui/dc.h"

// "%.<n>lf" or "%+.<n>lf"; decimals are kept within 0..10.
void AxisFormat(char* out, size_t size, int decimals, bool isSigned);
// value / divisor (the value itself for divisor 0) in the format; a value that rounds to zero has no
// minus sign.
void AxisText(char* out, size_t size, const char* format, double value, int divisor);

// Selects scheme font key into the DC when the scheme has it; fraction is the underlined small
// copy for split labels, or null.
struct AxisFont {
  AxisFont(CDC* pDC, unsigned key, bool fractionDigits);
  CFont* fraction = nullptr;
  int height = 12;
};

// Draws a label single-line in box, the fraction in the small font when there is one.
void DrawAxisLabel(CDC* pDC, const char* text, RECT box, UINT align, CFont* fraction);
