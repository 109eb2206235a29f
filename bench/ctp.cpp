// The CTP link from the simulated front to the callback: order returns pushed one frame each, timed
// from the front's send to the API thread's callback (the front stamps each return with its clock),
// in a burst and at a steady rate.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ctp/ctp_wire.h"
#include "platform/ctp/trader_api.h"
#include "sim/ctp_front.h"

namespace {

using Clock = std::chrono::steady_clock;

// Callbacks arrive on the API's thread while the benchmark thread waits on the flags. The flags
// change under the mutex; the counters are atomic.
class TimingSpi : public CThostFtdcTraderSpi {
 public:
  explicit TimingSpi(size_t capacity) { latencies.reserve(capacity); }
  void OnFrontConnected() override { Signal(connected); }
  // A missing info block counts as success. The error is stored before Signal takes the mutex, so
  // the thread woken by loggedIn sees it.
  void OnRspUserLogin(CThostFtdcRspUserLoginField*, CThostFtdcRspInfoField* info, int, bool) override {
    loginError = info ? info->ErrorID : 0;
    Signal(loggedIn);
  }
  void OnRtnOrder(CThostFtdcOrderField* o) override {
    const double now =
        static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count());
    // LimitPrice carries the front's send time in nanoseconds, comparable because both ends run in
    // one process. Samples beyond the reserved room are dropped, so the callback never pays for a
    // reallocation.
    if (latencies.size() < latencies.capacity()) latencies.push_back(now - o->LimitPrice);
    if (++returns >= target) Signal(reached);
  }
  // Waits up to 10 s for the flag.
  bool Wait(bool& flag) {
    // The flag is tested before sleeping, so a signal sent earlier is not lost; false means the
    // time ran out.
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(10), [&] { return flag; });
  }
  void Signal(bool& flag) {
    {
      std::lock_guard lock(mutex);
      flag = true;
    }
    changed.notify_all();
  }

  std::mutex mutex;
  std::condition_variable changed;
  bool connected = false, loggedIn = false, reached = false;
  int loginError = -1;
  std::atomic<int64_t> returns{0};
  std::atomic<int64_t> target{0};
  std::vector<double> latencies;
};

void BM_FrontToCallback(benchmark::State& state) {
  const int batch = static_cast<int>(state.range(0));
  sim::SimCtpFront front;
  if (!front.Start(0)) {
    state.SkipWithError("front did not start");
    return;
  }
  const std::string folder = std::filesystem::temp_directory_path() / ("shuohe_bench_ctp_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  CtpApiSettings settings;
  settings.queriesPerSecond = 1000;
  SetCtpApiSettings(settings);
  CThostFtdcTraderApi* api = CThostFtdcTraderApi::CreateFtdcTraderApi((folder + "/").c_str());
  TimingSpi spi(static_cast<size_t>(batch) * 64);
  // Callback object, topic and front address are all set before Init, after which connection
  // callbacks may come.
  api->RegisterSpi(&spi);
  api->SubscribePrivateTopic(THOST_TERT_RESUME);
  std::string address = "tcp://127.0.0.1:" + std::to_string(front.Port());
  api->RegisterFront(address.data());
  api->Init();
  CThostFtdcReqUserLoginField login{};
  ctp::PutField(login.BrokerID, "9999");
  ctp::PutField(login.UserID, "100002");
  ctp::PutField(login.Password, "222222");
  if (!spi.Wait(spi.connected) || api->ReqUserLogin(&login, 1) != 0 || !spi.Wait(spi.loggedIn) || spi.loginError != 0) {
    state.SkipWithError("no login");
    api->Release();
    return;
  }
  const int64_t rate = state.range(1);  // returns per second; 0: as fast as the front can
  for (auto _ : state) {
    {
      std::lock_guard lock(spi.mutex);
      // Cleared before the target moves and anything is pushed; clearing it later could wipe out
      // the signal of a fast batch.
      spi.reached = false;
    }
    spi.target = spi.returns + batch;
    if (rate == 0) {
      front.PushOrderReturns("100002", batch);
    } else {
      const auto start = Clock::now();
      for (int i = 0; i < batch; ++i) {
        // Return i is due i / rate seconds after the start, at 50,000 a second every 20 µs. Due
        // times count from the start, so one late send does not shift the rest. Spinning avoids
        // the coarse wake-up of a sleep.
        while (Clock::now() < start + std::chrono::nanoseconds(1000000000LL * i / rate)) {
        }
        front.PushOrderReturns("100002", 1);
      }
    }
    if (!spi.Wait(spi.reached)) {
      state.SkipWithError("returns did not arrive");
      break;
    }
  }
  // Released before the latencies are read and before spi, to which the API holds a pointer, goes
  // out of scope.
  api->Release();
  std::vector<double> l = spi.latencies;
  std::sort(l.begin(), l.end());
  state.SetItemsProcessed(state.iterations() * batch);
  if (!l.empty()) {
    // Taken by position in the sorted list: of 200,000 samples, numbers 100,000 and 198,000,
    // turned from nanoseconds into microseconds.
    state.counters["p50_us"] = l[l.size() / 2] / 1000.0;
    state.counters["p99_us"] = l[l.size() * 99 / 100] / 1000.0;
  }
  std::filesystem::remove_all(folder);
}
// A burst of 10,000 as fast as the front sends, and a steady 50,000 a second.
BENCHMARK(BM_FrontToCallback)
    ->Args({10000, 0})
    ->Args({10000, 50000})
    ->Iterations(20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
