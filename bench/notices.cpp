// A flood of server notices on the running frame: what each notice costs the main thread while the
// notice window is open (a hostile server sent 39 000 in 44 s).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/terminal.h"
#include "core/code_tables.h"

namespace {

bool CodeTablesLoaded() { return g_nZqCodes > 0 && g_nQhCodes > 0; }

Terminal& GetTerminal() {
  static Terminal terminal("bench_notices", "[Setup]\r\n", CodeTablesLoaded);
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
