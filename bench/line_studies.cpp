// Line studies on a 50,000-bar pane: painting 200 drawings, hit-testing them, a drag step, and a
// pane's drawings saved to and loaded from the drawing store.
#include "chart/draw_tools.h"
#include "chart/drawing_index.h"
#include "chart/tech_graph.h"
#include "chart/tech_tu.h"
#include "core/common_utils.h"
#include "pages/base_page_view.h"
#include "platform/ui/dc.h"
#include "platform/ui/message_pump.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

constexpr int kBars = 50000;
constexpr int kDrawings = 200;

struct Scene {
  Scene() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    EnsureWidgetApplication();
    bars.resize(kBars);
    for (int i = 0; i < kBars; ++i) bars[i] = {60 * (i + 1), 1000, 1040 + i % 30, 960 - i % 20, 1010, 100, 500};
    pane = std::make_unique<CTechGraph>(nullptr, &chart, 0, CRect(0, 0, 1100, 500), CRect(50, 16, 48, 2), "none", 0,
                                        nullptr);
    pane->SetBarWidth(0.5f, nullptr);
    pane->SetBars({kBars, 0, bars.data()}, nullptr, 0);
    pane->m_pView = &view;
    const int first = pane->m_nFirstBar;
    for (int i = 0; i < kDrawings; ++i) {
      DrawingBytes r = NewDrawRec(DRAW_TOOL_SEGMENT + i % 4, pane->m_fBarSpacing, 2);
      *RecPoint(r, 0) = {bars[first + i * 5].time, 980.0f + i % 50, 0};
      *RecPoint(r, 1) = {bars[first + i * 5 + 300].time, 1020.0f - i % 40, 0};
      pane->m_drawings.push_back(std::move(r));
    }
    dc.CreateCompatibleDC(nullptr);
    bitmap.CreateCompatibleBitmap(&dc, 1100, 500);
    dc.SelectObject(&bitmap);
  }
  CTechTu chart;
  std::vector<ST_KLine> bars;
  CBasePageView view;
  std::unique_ptr<CTechGraph> pane;
  CDC dc;
  CBitmap bitmap;
};

Scene& Get() {
  static Scene scene;
  return scene;
}

void BM_PaintDrawings(benchmark::State& state) {
  Scene& s = Get();
  if (s.pane->m_nVisible < 1000) state.SkipWithError("too few bars shown");
  for (auto _ : state) {
    s.pane->DrawDrawings(&s.dc);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kDrawings);
}
BENCHMARK(BM_PaintDrawings);

// A point that meets none of them: every drawing is tried.
void BM_HitTestDrawing(benchmark::State& state) {
  Scene& s = Get();
  int handle = 0;
  for (auto _ : state) benchmark::DoNotOptimize(s.pane->HitTestDrawing(s.pane->m_rcPlot.left + 3, s.pane->m_rcPlot.bottom - 3, &handle));
}
BENCHMARK(BM_HitTestDrawing);

// One mouse move of a grabbed segment: the points move and go back into bar time and value.
void BM_DragStep(benchmark::State& state) {
  Scene& s = Get();
  POINT p{};
  s.pane->DrawPointToPixel(&p, *RecPoint(s.pane->m_drawings[0], 0), s.pane->m_fBarSpacing);
  s.pane->SelectDrawing(p.x, p.y, 0, DRAW_HANDLE_WHOLE, nullptr);
  int dx = 1;
  for (auto _ : state) {
    p.x += dx;
    dx = -dx;
    s.pane->DragDrawing(p.x, p.y, nullptr);
  }
}
BENCHMARK(BM_DragStep);

// 200 segments (5.8 KB) written into a store of other panes' blocks and read back.
void BM_SaveLoadDrawings(benchmark::State& state) {
  Scene& s = Get();
  const auto dir = std::filesystem::temp_directory_path() / "bench_line_studies";
  std::filesystem::create_directories(dir);
  g_strAppDir = (dir.string() + "/").c_str();
  LoadDrawingIndex(g_strAppDir + "TechDraw.idx");
  s.chart.m_key.market = '1';
  std::memcpy(s.chart.m_key.code, "600000", sizeof s.chart.m_key.code);
  std::vector<DrawingBytes> drawings = s.pane->m_drawings;
  s.pane->LoadDrawings();
  s.pane->m_drawings = drawings;
  for (auto _ : state) {
    s.pane->SaveDrawings();
    s.pane->LoadDrawings();
  }
  if (s.pane->m_drawings.size() != drawings.size()) state.SkipWithError("the drawings did not come back");
  s.chart.m_key = {};
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveLoadDrawings);

}  // namespace
