// The pane tree of the running frame, 4 x 4 panes on a 1920 x 1080 frame: its layout, showing a
// page in one of its panes without painting it, and saving and loading it as a screen file; the
// check of a screen file of 15 x 15 panes.
#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/app_paths.h"
#include "core/code_tables.h"
#include "core/common_utils.h"
#include "frame/main_frame.h"
#include "frame/page_doc.h"
#include "frame/screen_file.h"
#include "platform/comm/enter_file.h"
#include "platform/comm/protected_store.h"
#include "platform/ui/answerer.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/win_app.h"
#include "res/resource_table.h"
#include "sim/quote_server.h"
#include "sim/quote_service.h"

namespace {

constexpr int kPanes = 4;

// A working folder naming the simulated quote server, and the frame opened on it with its
// client area split into kPanes columns of kPanes rows.
class Terminal {
 public:
  Terminal() {
    static int argc = 1;
    static char name[] = "bench_panes";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) new QApplication(argc, argv);
    LoadResources();
    char pattern[] = "/tmp/bench-panes-XXXXXX";
    dir_ = std::string(mkdtemp(pattern)) + "/";
    SetProtectedStoreFolder(dir_ + "config");
    server_.AddAccount("guest", "guest");
    server_.Start();
    service_ = std::make_unique<QuoteService>(server_, QuoteServiceOptions{});
    SetAnswerer([](const AnswerRequest&) { return IDOK; });
    Write("bench.INI", "[System]\r\nDataDir=.\\data\\\r\n[行情主站]\r\n可选站数=1\r\n当前站=0\r\nName0=sim\r\n"
                       "Address0=127.0.0.1\r\nPort0=" + std::to_string(server_.Port()) +
                           "\r\nUID=guest\r\nManualPwd=0\r\n");
    Write("viDadevi.cfg", "[Setup]\r\n");
    Write("DiDerav.ini", "[System]\r\nOnekeyHot=123479\r\n");
    Write("former.cfg", "[总类]\r\n");
    WriteEnterPassword(dir_ + "Enter.dat", kEnterQuoteSlot, "guest");
    BuildAppPaths(dir_.c_str(), "bench.INI");
    template_.OpenDocumentFile(nullptr);
    frame_ = g_pMainFrame;
    frame_->MoveWindow(CRect(0, 0, 1920, 1080), TRUE);
    PumpMessagesUntil([] { return g_nZqCodes > 0; }, 10000);
    Split();
    PumpMessages();
  }
  ~Terminal() {
    frame_->m_bCloseNoAsk = true;
    frame_->PostMessage(WM_CLOSE);
    PumpMessagesUntil([] { return g_pMainFrame == nullptr; }, 10000);
    service_.reset();
    server_.Stop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  CMainFrame* Frame() const { return frame_; }
  int CountPanes() const {
    CWordArray ids;
    frame_->m_pRootSplit->CollectPaneIds(&ids);
    return static_cast<int>(ids.GetSize());
  }

 private:
  void Write(const std::string& name, const std::string& bytes) { std::ofstream(dir_ + name, std::ios::binary) << bytes; }
  // Columns first, each a quarter of the area, then each column's leaf into rows.
  void Split() {
    CNestSplitWnd* root = frame_->m_pRootSplit;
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

  std::string dir_;
  QuoteServer server_;
  std::unique_ptr<QuoteService> service_;
  CSingleDocTemplate template_{IDR_MAINFRAME, RUNTIME_CLASS(CPageDoc), RUNTIME_CLASS(CMainFrame),
                               RUNTIME_CLASS(CBlankView)};
  CMainFrame* frame_ = nullptr;
};

Terminal& GetTerminal() {
  static Terminal terminal;
  return terminal;
}

void RecalcTree(CNestSplitWnd* split) {
  split->RecalcLayout();
  for (int i = 0; i < split->GetChildCount(); ++i) RecalcTree(split->GetChild(i));
}

// Every splitter of the tree lays out its lines at the size it already has.
void BM_RecalcLayoutPaneTree4x4(benchmark::State& state) {
  Terminal& t = GetTerminal();
  state.counters["panes"] = t.CountPanes();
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
  state.counters["panes"] = t.CountPanes();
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
