// Pushed quotes end to end: from the simulated server's socket through the communication library and
// the session's dispatch into the live quote store, as throughput and as latency from send to applied.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "platform/ui/message_pump.h"
#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/quote_session.h"
#include "core/quote_store.h"
#include "sim/quote_service.h"

namespace {

using Clock = std::chrono::steady_clock;

// Narrows the session's subscription to the first stock of the code table, which must already be
// loaded with at least one entry. The request is 19 bytes: a 12-byte head with the type at offset
// 0 and the count 1 at offset 10, then a 7-byte key of market and six code bytes. The measured
// packets don't depend on it, since Run pushes them straight to the client.
class BenchSession : public CQuoteSession {
 protected:
  void SendPushSubscription(int) override {
    uint8_t request[12 + 7] = {};
    uint16_t type = 0x340;
    int16_t n = 1;
    std::memcpy(request, &type, 2);
    std::memcpy(request + 10, &n, 2);
    request[12] = g_pZqCodes[0].market;
    std::memcpy(request + 13, g_pZqCodes[0].code, 6);
    SendViewRequest(request, sizeof request, nullptr);
  }
};

// Server, service and session live in one process: call Start once, then Run as often as needed.
// appliedCount is a plain integer that Run's wait condition reads, so OnApplied has to run on the
// thread that pumps messages.
struct Rig {
  std::string dir;
  std::unique_ptr<QuoteServer> server;
  std::unique_ptr<QuoteService> service;
  BenchSession session;
  int client = 0;
  std::vector<Clock::time_point> applied;
  size_t appliedCount = 0;

  static void CountRefresh(void* n) { ++*static_cast<int*>(n); }
  // Refreshes are matched to packets by order alone: the first after Run's reset is stamped as
  // packet 0, the next as packet 1. Before the first Run applied is empty, so a refresh is counted
  // but nothing is stored.
  static void OnApplied(void* self) {
    Rig* r = static_cast<Rig*>(self);
    if (r->appliedCount < r->applied.size()) r->applied[r->appliedCount] = Clock::now();
    ++r->appliedCount;
  }

  bool Start() {
    EnsureApplication();
    char tmpl[] = "/tmp/bench_session_XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return false;
    dir = tmpl;
    SetAppDir(dir.c_str());
    server = std::make_unique<QuoteServer>();
    server->AddAccount("bench", "bench");
    if (!server->Start()) return false;
    service = std::make_unique<QuoteService>(*server, QuoteServiceOptions{});
    std::string profile = dir + "/shuohe.ini";
    // The port is known only once the server has started, and the stream closes with the
    // statement, so RvDllInit finds a complete profile.
    std::ofstream(profile) << "[行情主站]\n可选站数=1\n当前站=0\nAddress0=127.0.0.1\nPort0=" << server->Port() << "\n";
    if (!RvDllInit(profile.c_str()) || !session.CreateMessageOnly()) return false;
    session.m_strProfile = profile.c_str();
    session.m_strUser = "bench";
    session.m_strPassword = "bench";
    session.ConnectQuoteServer();
    int snapshot = 0;
    AddQuoteRefreshObserver(CountRefresh, &snapshot);
    // Ready means that the futures initialisation is no longer pending and at least one refresh
    // has come. The wait after it has a condition that is never true, so it pumps for its full
    // limit.
    bool ok = PumpMessagesUntil([&] { return !session.m_init.m_bQhInitPending && snapshot > 0; }, 20000);
    // Let the rest of the snapshot arrive before measuring.
    PumpMessagesUntil([] { return false; }, 300);
    // The observer holds the address of the local snapshot, so it must go before any return below.
    RemoveQuoteRefreshObserver(CountRefresh, &snapshot);
    std::vector<int> clients = server->LoggedInClients();
    if (!ok || clients.size() != 1) return false;
    client = clients[0];
    AddQuoteRefreshObserver(OnApplied, this);
    return true;
  }

  // The observer goes first because it points at this object. Connections are closed and the queue
  // drained while the session's window still exists, and the service is released before the server
  // it was built on.
  ~Rig() {
    RemoveQuoteRefreshObserver(OnApplied, this);
    RvCloseAll(session.GetSafeHwnd());
    PumpMessages();
    session.DestroyWindow();
    service.reset();
    if (server) server->Stop();
    FreeInitDataTables();
    std::filesystem::remove_all(dir);
  }

  // Sends the packets, one every gap (none: as fast as the server takes them), and pumps until
  // all are applied; fills sent[i] and applied[i].
  bool Run(const std::vector<SimPacket>& packets, std::chrono::microseconds gap, std::vector<Clock::time_point>& sent) {
    // Both vectors get their full size before the thread starts, so neither reallocates while in
    // use. The sender alone writes sent, and callers read it after the join.
    sent.assign(packets.size(), {});
    applied.assign(packets.size(), {});
    appliedCount = 0;
    std::thread sender([&] {
      auto next = Clock::now();
      for (size_t i = 0; i < packets.size(); ++i) {
        // Deadlines advance by a fixed gap, not from the moment of sending, so a delay is caught
        // up. With a 500 us gap, if packet 1's push returns at 1700 us, packets 2 and 3 (due at
        // 1000 and 1500) leave at once and packet 4 waits for 2000.
        if (gap.count() > 0) {
          while (Clock::now() < next) {
          }
          next += gap;
        }
        sent[i] = Clock::now();
        server->Push(client, packets[i].data(), packets[i].size());
      }
    });
    bool ok = PumpMessagesUntil([&] { return appliedCount >= packets.size(); }, 60000);
    // Joined even after a timeout: the lambda refers to this call's locals and arguments, and
    // destroying a joinable thread would terminate the process.
    sender.join();
    return ok;
  }
};

// Needs a started rig. Packets are encoded in advance from a local market object, which keeps the
// encoding out of the measured time.
std::vector<SimPacket> MakePackets(const Rig& rig, size_t count, int stocks, int futures) {
  CSimMarket market = rig.service->Market();
  std::vector<SimPacket> packets;
  for (size_t i = 0; i < count; ++i) packets.push_back(EncodeRandomPush(market, stocks, futures, 8));
  return packets;
}

// Packets of 60 stock and 40 futures entries sent back to back.
void BM_PushThroughput(benchmark::State& state) {
  Rig rig;
  if (!rig.Start()) {
    state.SkipWithError("no session");
    return;
  }
  const int stocks = 60, futures = 40;
  std::vector<SimPacket> packets = MakePackets(rig, 2000, stocks, futures);
  std::vector<Clock::time_point> sent;
  for (auto _ : state) {
    if (!rig.Run(packets, std::chrono::microseconds(0), sent)) state.SkipWithError("pushes were not applied");
  }
  // Items are quote entries, not packets: 2000 packets of 100 entries make 200,000 per iteration.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(packets.size()) * (stocks + futures));
  state.counters["packets/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * packets.size()), benchmark::Counter::kIsRate);
}
// Wall time is used because the work is split between the sender, the server and the pumping
// thread.
BENCHMARK(BM_PushThroughput)->Unit(benchmark::kMillisecond)->UseRealTime();

// One packet every 500 us; the time from the server's send to the store's refresh.
void BM_PushLatency(benchmark::State& state) {
  Rig rig;
  if (!rig.Start()) {
    state.SkipWithError("no session");
    return;
  }
  std::vector<SimPacket> packets = MakePackets(rig, 2000, 60, 40);
  std::vector<Clock::time_point> sent;
  std::vector<double> us;
  for (auto _ : state) {
    if (!rig.Run(packets, std::chrono::microseconds(500), sent)) state.SkipWithError("pushes were not applied");
    for (size_t i = 0; i < packets.size(); ++i)
      us.push_back(std::chrono::duration<double, std::micro>(rig.applied[i] - sent[i]).count());
  }
  // The samples of all iterations are pooled: 3 runs of 2000 packets give 6000, so the median is
  // at index 3000 and p99 at 5940.
  std::sort(us.begin(), us.end());
  if (!us.empty()) {
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
  }
}
// Pacing alone makes an iteration last about a second (1999 gaps of 500 us), so the counters hold
// the result, not the reported time, and three iterations are fixed.
BENCHMARK(BM_PushLatency)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
