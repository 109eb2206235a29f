// The upgrade: a 50 MB program fetched over loopback from the simulator with its signature and
// checked, and the check alone; the progress callbacks a fetch makes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "frame/upgrade_download.h"
#include "platform/afx/atomic_file.h"
#include "sim/upgrade_server.h"

namespace {

namespace fs = std::filesystem;

// 50 * 1,048,576 = 52,428,800 bytes. The served body has this size, and it is also the count per
// iteration behind both reported byte rates.
constexpr size_t kProgramBytes = size_t{50} << 20;

// Fills the body by arithmetic alone, so it is the same in each run. A byte is bits 24 to 31 of
// its index times the constant: index 1 gives 0x9E, index 2 gives 0x3C.
std::string Program() {
  std::string body(kProgramBytes, '\0');
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 2654435761u >> 24);
  return body;
}

void BM_FetchAndCheck50MB(benchmark::State& state) {
  sim::UpgradeServerOptions options;
  options.body = Program();
  sim::SimUpgradeServer server(options);
  if (!server.Start()) {
    state.SkipWithError("the upgrade server did not start");
    return;
  }
  const fs::path root = fs::temp_directory_path() / "shuohe_bench_upgrade";
  fs::create_directories(root);
  ST_UpgradeFetch f;
  f.url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/SHUO.exe";
  f.target = (root / "SHUO.exe").string();
  f.keyHex = sim::UpgradeTestKeyHex();
  // Stays at UPGRADE_RUNNING throughout, as nothing here stores another value to it.
  std::atomic<uint8_t> running{UPGRADE_RUNNING};
  int64_t posts = 0;
  for (auto _ : state) {
    // Clears the previous iteration's result before the next fetch. The timer is not paused, so
    // this counts towards the measured time.
    RemoveUpgrade(f.target);
    if (FetchUpgrade(f, [&](int64_t, int64_t) { ++posts; }, running) != UpgradeOutcome::kDone) {
      state.SkipWithError("the fetch failed");
      // Leaves the loop but not the function, so the temporary folder is still removed below.
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kProgramBytes));
  // kAvgIterations divides the total by the iterations: 300 callbacks over 3 fetches are reported
  // as 100.
  state.counters["progress_calls"] = benchmark::Counter(static_cast<double>(posts), benchmark::Counter::kAvgIterations);
  fs::remove_all(root);
}
BENCHMARK(BM_FetchAndCheck50MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Check50MB(benchmark::State& state) {
  const fs::path root = fs::temp_directory_path() / "shuohe_bench_upgrade_check";
  fs::create_directories(root);
  const std::string program = (root / "SHUO.exe").string(), body = Program();
  WriteFileAtomic(program, body.data(), body.size());
  const std::string sig = sim::SignWithUpgradeTestKey(body);
  // The signature lies beside the program under its name plus ".sig". Both files are written
  // before the loop, so the loop times UpgradeIsSigned alone.
  WriteFileAtomic(program + ".sig", sig.data(), sig.size());
  const std::string key = sim::UpgradeTestKeyHex();
  for (auto _ : state) benchmark::DoNotOptimize(UpgradeIsSigned(program, key));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kProgramBytes));
  fs::remove_all(root);
}
BENCHMARK(BM_Check50MB)->Unit(benchmark::kMillisecond);

}  // namespace
