// The followed-variety panes of the running frame's status bar: building the three pane texts
// after a push, when every price moved and when none did (then no pane is repainted).
#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/app_paths.h"
#include "core/care_pz.h"
#include "core/code_tables.h"
#include "frame/main_frame.h"
#include "frame/page_doc.h"
#include "platform/comm/enter_file.h"
#include "platform/comm/protected_store.h"
#include "platform/ui/answerer.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/win_app.h"
#include "res/resource_table.h"
#include "sim/quote_server.h"
#include "sim/quote_service.h"

namespace {

// A working folder with three followed varieties and the frame logged in on the simulator.
class Terminal {
 public:
  Terminal() {
    static int argc = 1;
    static char name[] = "bench_status_bar";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) new QApplication(argc, argv);
    LoadResources();
    char pattern[] = "/tmp/bench-status-XXXXXX";
    dir_ = std::string(mkdtemp(pattern)) + "/";
    SetProtectedStoreFolder(dir_ + "config");
    server_.AddAccount("guest", "guest");
    server_.Start();
    service_ = std::make_unique<QuoteService>(server_, QuoteServiceOptions{});
    SetAnswerer([](const AnswerRequest&) { return IDOK; });
    Write("bench.INI", "[System]\r\nDataDir=.\\data\\\r\n[行情主站]\r\n可选站数=1\r\n当前站=0\r\nName0=sim\r\n"
                       "Address0=127.0.0.1\r\nPort0=" + std::to_string(server_.Port()) +
                           "\r\nUID=guest\r\nManualPwd=0\r\n");
    Write("viDadevi.cfg", "[Setup]\r\n[InitCarePz]\r\n上证=10 0A0001 0\r\n沪A=11 600000 0\r\n沪铜=30 117 1\r\n");
    Write("DiDerav.ini", "[System]\r\nOnekeyHot=123479\r\n");
    Write("former.cfg", "[总类]\r\n");
    WriteEnterPassword(dir_ + "Enter.dat", kEnterQuoteSlot, "guest");
    BuildAppPaths(dir_.c_str(), "bench.INI");
    template_.OpenDocumentFile(nullptr);
    frame_ = g_pMainFrame;
    frame_->MoveWindow(CRect(0, 0, 1920, 1080), TRUE);
    PumpMessagesUntil([] { return g_nQhCodes > 0 && CarePzCodeRec(g_carePz[2]) != nullptr; }, 10000);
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

 private:
  void Write(const std::string& file, const std::string& bytes) { std::ofstream(dir_ + file, std::ios::binary) << bytes; }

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

// Moves every followed price by a tick, or by nothing.
void MovePrices(int step) {
  for (const ST_CarePz& s : g_carePz) {
    if (CarePzCodeRec(s) == nullptr) continue;
    if (IsQhMarket(s.key.market)) {
      g_pQhHq[s.nIndex].SetWord(8, g_pQhHq[s.nIndex].Word(8) + step);
    } else {
      g_pZqHq[s.nIndex].SetWord(8, g_pZqHq[s.nIndex].Word(8) + step);
    }
  }
}

// Each run every price moved: three texts built and three panes invalidated.
void BM_CarePzPaneTextsAllChanged(benchmark::State& state) {
  Terminal& t = GetTerminal();
  int step = 1;
  for (auto _ : state) {
    step = -step;
    MovePrices(step);
    t.Frame()->RefreshCarePzPanes();
  }
  PumpMessages();
}
BENCHMARK(BM_CarePzPaneTextsAllChanged)->Unit(benchmark::kMicrosecond);

// No price moved: the texts are built again, compare equal and no pane is repainted.
void BM_CarePzPaneTextsUnchanged(benchmark::State& state) {
  Terminal& t = GetTerminal();
  t.Frame()->RefreshCarePzPanes();
  PumpMessages();
  for (auto _ : state) t.Frame()->RefreshCarePzPanes();
}
BENCHMARK(BM_CarePzPaneTextsUnchanged)->Unit(benchmark::kMicrosecond);

}  // namespace
