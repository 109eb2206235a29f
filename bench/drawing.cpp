// Drawing a quote-table row and a price line on a window-sized memory DC.
#include "platform/ui/dc.h"
#include "platform/ui/message_pump.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

struct Canvas {
  Canvas() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    EnsureWidgetApplication();
    dc.CreateCompatibleDC(nullptr);
    bitmap.CreateCompatibleBitmap(&dc, 1024, 768);
    dc.SelectObject(&bitmap);
    LOGFONT lf{};
    lf.lfHeight = -12;
    font.CreateFontIndirect(&lf);
    dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
  }
  CDC dc;
  CBitmap bitmap;
  CFont font;
};

Canvas& Get() {
  static Canvas canvas;
  return canvas;
}

// One row of twelve right-aligned cells over a filled background.
void BM_TableRow(benchmark::State& state) {
  Canvas& c = Get();
  const CString cells[] = {"600000", "浦发银行", "10.25", "+0.12", "1.18%", "123456", "10.20", "10.30", "10.01", "10.13", "8.9亿", "0.52"};
  for (auto _ : state) {
    c.dc.FillSolidRect(0, 20, 1024, 20, RGB(0, 0, 0));
    for (int i = 0; i < 12; ++i) {
      CRect cell(i * 80, 20, i * 80 + 78, 40);
      c.dc.SetTextColor(i % 2 ? RGB(255, 0, 0) : RGB(0, 255, 0));
      c.dc.DrawText(cells[i], cell, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    }
  }
}
BENCHMARK(BM_TableRow);

// The same row with every cell's text new on each pass, as when every price of the row moves.
void BM_TableRowNewTexts(benchmark::State& state) {
  Canvas& c = Get();
  int n = 0;
  char text[32];
  for (auto _ : state) {
    c.dc.FillSolidRect(0, 20, 1024, 20, RGB(0, 0, 0));
    for (int i = 0; i < 12; ++i) {
      snprintf(text, sizeof text, "%d.%02d", 10 + n / 100 % 1000, n % 100);
      ++n;
      CRect cell(i * 80, 20, i * 80 + 78, 40);
      c.dc.DrawText(text, cell, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    }
  }
}
BENCHMARK(BM_TableRowNewTexts);

// A 240-point price line, as an intraday chart draws it.
void BM_PriceLine(benchmark::State& state) {
  Canvas& c = Get();
  CPen pen(PS_SOLID, 1, RGB(255, 255, 255));
  c.dc.SelectObject(&pen);
  for (auto _ : state) {
    c.dc.MoveTo(0, 400);
    for (int i = 1; i < 240; ++i) c.dc.LineTo(i * 4, 400 + ((i * 37) % 11) - 5);
  }
}
BENCHMARK(BM_PriceLine);

}  // namespace
