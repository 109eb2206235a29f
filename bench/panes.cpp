// The pane tree of the running frame, 4 x 4 panes on a 1920 x 1080 frame: its layout, showing a
// page in one of its panes without painting it, and saving and loading it as a screen file; the
// check of a screen file of 15 x 15 panes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/terminal.h"
#include "core/code_tables.h"
#include "core/common_utils.h"
#include "frame/main_frame.h"
#include "frame/screen_file.h"
#include "platform/ui/message_pump.h"

namespace {

constexpr int kPanes = 4;

// Splits the frame's client area into kPanes columns of kPanes rows: columns first, each a quarter
// of the area, then each column's leaf into rows.
void Split(CMainFrame* frame) {
  CNestSplitWnd* root = frame->m_pRootSplit;
  CRect area;
  root->GetClientRect(&area);
  for (int c = 1; c < kPanes; ++c) root->SplitColumn(area.Width() * c / kPanes);
  for (int c = 0; c < root->GetChildCount(); ++c) {
    CNestSplitWnd* split = root->GetChild(c);
    for (int r = 1; r < kPanes; ++r) {
      CNestSplitWnd* last = split->IsLeaf() ? split : split->GetChild(split->GetChildCount() - 1);
      CRect cell;
      last->GetClientRect(&cell);
      last->SplitRow(cell.Height() - area.Height() / kPanes);
      split = root->GetChild(c);
    }
  }
}

int CountPanes(const CMainFrame* frame) {
  CWordArray ids;
  frame->m_pRootSplit->CollectPaneIds(&ids);
  return static_cast<int>(ids.GetSize());
}

Terminal& GetTerminal() {
  static Terminal terminal("bench_panes", "[Setup]\r\n", [] { return g_nZqCodes > 0; }, Split);
  return terminal;
}

void RecalcTree(CNestSplitWnd* split) {
  split->RecalcLayout();
  for (int i = 0; i < split->GetChildCount(); ++i) RecalcTree(split->GetChild(i));
}

// Every splitter of the tree lays out its lines at the size it already has.
void BM_RecalcLayoutPaneTree4x4(benchmark::State& state) {
  Terminal& t = GetTerminal();
  state.counters["panes"] = CountPanes(t.Frame());
  for (auto _ : state) RecalcTree(t.Frame()->m_pRootSplit);
}
BENCHMARK(BM_RecalcLayoutPaneTree4x4)->Unit(benchmark::kMicrosecond);

// The frame changes its width by a pixel, so that every splitter and view of the tree is resized.
void BM_ResizePaneTree4x4(benchmark::State& state) {
  Terminal& t = GetTerminal();
  int width = 1920;
  for (auto _ : state) {
    width = width == 1920 ? 1919 : 1920;
    t.Frame()->MoveWindow(CRect(0, 0, width, 1080), TRUE);
  }
}
BENCHMARK(BM_ResizePaneTree4x4)->Unit(benchmark::kMicrosecond);

// A blank page replaces the active pane's view; the refresh it posts is handled between runs,
// outside the time, so nothing is painted.
void BM_GoToPageIn4x4(benchmark::State& state) {
  Terminal& t = GetTerminal();
  ST_PageDesc page = FreshPageDesc();
  page.type = PAGE_BLANK;
  for (auto _ : state) {
    benchmark::DoNotOptimize(t.Frame()->GoToPage(&page));
    state.PauseTiming();
    PumpMessages();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_GoToPageIn4x4)->Unit(benchmark::kMicrosecond);

// The whole tree written to a screen file and read back, which destroys and makes every pane.
void BM_SaveScreenFile4x4(benchmark::State& state) {
  Terminal& t = GetTerminal();
  const CString path = g_strAppDir + "bench.scr";
  for (auto _ : state) benchmark::DoNotOptimize(t.Frame()->SaveScreenFile(path));
}
BENCHMARK(BM_SaveScreenFile4x4)->Unit(benchmark::kMicrosecond);

void BM_LoadScreenFile4x4(benchmark::State& state) {
  Terminal& t = GetTerminal();
  const CString path = g_strAppDir + "bench.scr";
  t.Frame()->SaveScreenFile(path);
  for (auto _ : state) {
    benchmark::DoNotOptimize(t.Frame()->LoadScreenFile(path));
    state.PauseTiming();
    PumpMessages();
    state.ResumeTiming();
  }
  state.counters["panes"] = CountPanes(t.Frame());
}
BENCHMARK(BM_LoadScreenFile4x4)->Unit(benchmark::kMicrosecond);

// A column of 15 rows of 15 panes, each with its font: the largest tree a file may hold.
void BM_CheckScreenFile15x15(benchmark::State& state) {
  std::vector<uint8_t> file;
  AppendScrHeader(&file, 1920, 1080);
  std::vector<int32_t> sizes(15, 70);
  AppendScrSplit(&file, false, sizes.data(), 15);
  const uint8_t font[SCR_FONT_SIZE] = {};
  for (int r = 0; r < 15; ++r) {
    AppendScrSplit(&file, true, sizes.data(), 15);
    for (int c = 0; c < 15; ++c) AppendScrPane(&file, static_cast<int16_t>(16 + 15 * r + c), FreshPageDesc(), nullptr, font);
  }
  for (auto _ : state) benchmark::DoNotOptimize(CheckScreenFile(file.data(), file.size()));
  state.counters["bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_CheckScreenFile15x15)->Unit(benchmark::kMicrosecond);

}  // namespace
