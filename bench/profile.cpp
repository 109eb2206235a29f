// Start-up reads hundreds of settings: 300 keys from a 400-line profile file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/afx/atomic_file.h"
#include "platform/afx/profile.h"

namespace {

void BM_Read300KeysFrom400Lines(benchmark::State& state) {
  std::string file =
      (std::filesystem::temp_directory_path() / ("shuohe_bench_profile_" + std::to_string(::getpid()) + ".cfg")).string();
  // 20 sections of a header and 19 keys each: 400 lines.
  std::string text;
  std::vector<std::pair<std::string, std::string>> keys;
  for (int s = 0; s < 20; ++s) {
    std::string section = "Section" + std::to_string(s);
    text += "[" + section + "]\r\n";
    for (int k = 0; k < 19; ++k) {
      std::string key = "Key" + std::to_string(k);
      text += key + " = value of " + section + " " + key + "\r\n";
      // Takes the first 15 keys of each section: 20 x 15 = 300, so the size check just meets its
      // limit at the end. The other four keys of a section are lines a lookup may have to pass.
      if (keys.size() < 300 && k < 15) keys.emplace_back(section, key);
    }
  }
  WriteFileAtomic(file, text.data(), text.size());
  char buf[128];
  for (auto _ : state) {
    for (const auto& [section, key] : keys) {
      benchmark::DoNotOptimize(
          GetPrivateProfileString(section.c_str(), key.c_str(), "", buf, sizeof buf, file.c_str()));
    }
  }
  // Counts single keys, so the report gives a rate per lookup while the time stays that of 300
  // lookups.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
  // The file is needed until the loop ends, since the lookups name it by path.
  std::filesystem::remove(file);
}
BENCHMARK(BM_Read300KeysFrom400Lines);

}  // namespace
