// A flood of server notices on the running frame: what each notice costs the main thread while the
// notice window is open (a hostile server sent 39 000 in 44 s).
#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/app_paths.h"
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

// The frame logged in on the simulator.
class Terminal {
 public:
  Terminal() {
    static int argc = 1;
    static char name[] = "bench_notices";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) new QApplication(argc, argv);
    LoadResources();
    char pattern[] = "/tmp/bench-notices-XXXXXX";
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
    PumpMessagesUntil([] { return g_nZqCodes > 0 && g_nQhCodes > 0; }, 10000);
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

// One notice packet of `text`, as the communication library hands it over.
std::vector<uint8_t> NoticePacket(const std::string& text) {
  std::vector<uint8_t> p(14 + text.size(), 0);
  const uint16_t type = PKT_SERVER_NOTICE;
  const int32_t n = static_cast<int32_t>(text.size());
  std::memcpy(p.data(), &type, 2);
  std::memcpy(p.data() + 10, &n, 4);
  std::memcpy(p.data() + 14, text.data(), text.size());
  return p;
}

// Notices of 200 bytes one after the other, the frame's queue pumped every 64 of them.
void BM_ServerNoticeFlood(benchmark::State& state) {
  Terminal& t = GetTerminal();
  CFrameSession& session = t.Frame()->Session();
  const std::vector<uint8_t> packet = NoticePacket(std::string(200, 'n'));
  ST_CommEvent e{};
  e.nKind = COMM_DATA;
  e.nHandle = session.m_nHandle;
  e.nState = COMM_STATE_COMPLETE;
  e.nTotal = e.nReceived = static_cast<int32_t>(packet.size());
  e.pData = packet.data();
  int64_t n = 0;
  for (auto _ : state) {
    session.SendMessage(UM_COMM_EVENT, 0, reinterpret_cast<LPARAM>(&e));
    if (++n % 64 == 0) PumpMessages();
  }
  PumpMessages();
  state.SetItemsProcessed(n);
}
BENCHMARK(BM_ServerNoticeFlood)->Unit(benchmark::kMicrosecond);

}  // namespace
