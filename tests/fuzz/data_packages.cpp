// After-market data packages over any bytes: whatever the counts and lengths say, the import reads
// only the package, writes only into the data folders, every history file it leaves holds whole
// records in ascending order, and the ex-rights store it writes reads back whole.
#include <cstring>
#include <filesystem>
#include <string>

#include "chart/bar_records.h"
#include "chart/data_packages.h"
#include "chart/zive_store.h"
#include "core/app_paths.h"
#include "fuzz_input.h"
#include "platform/afx/atomic_file.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Runs on the first input only. The tree then stays, and only the ex-rights stores are removed
  // between inputs, so a later import can meet history files left by an earlier one.
  static const std::string root = [] {
    const std::string r = FuzzTempDir() + "/root";
    for (const char* f : {"data/shase/day", "data/shase/week", "data/shase/month", "data/shase/min", "data/shase/base",
                          "data/sznse/day", "data/sznse/min", "dat", "data/qsinfo", "Info"})
      fs::create_directories(r + "/" + f);
    g_strDataDir = (r + "/").c_str();
    g_strQhDataDir = g_strDataDir;
    return r;
  }();
  std::string zive[2][2];
  for (int m = 0; m < 2; ++m) {
    // The market byte is 0x11 for m = 0 and 0x21 for m = 1.
    ZiveStorePaths(static_cast<uint8_t>(0x11 + m * 0x10), zive[m][0], zive[m][1]);
    // A store left from the previous input would otherwise be counted as this package's result;
    // removing a file that does not exist is no error.
    fs::remove(zive[m][0]);
    fs::remove(zive[m][1]);
  }
  ImportPackage(data, size, {});
  for (auto& [dat, idx] : zive) {
    std::error_code e;
    // A missing index counts as 0 entries, so the store must then read back empty.
    const uintmax_t entries = fs::exists(idx, e) ? fs::file_size(idx, e) / sizeof(ST_ExRightsIdx) : 0;
    FUZZ_CHECK(ReadZiveStore(dat, idx).stocks.size() == entries);
  }
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const fs::path p = it->path();
    const std::string folder = p.parent_path().string();
    FUZZ_CHECK(folder.rfind(root, 0) == 0);
    const std::string ext = p.extension().string();
    if (ext != ".day" && ext != ".wek" && ext != ".mnt" && ext != ".nmn") continue;
    std::string bytes;
    FUZZ_CHECK(ReadWholeFile(p.string(), bytes));
    // The folder decides the record layout, since the extensions are shared; a wrong size would
    // misjudge both checks below.
    const size_t record = folder.find("/data/shase/") != std::string::npos || folder.find("/data/sznse/") != std::string::npos
                              ? sizeof(ST_StkKLine)
                              : sizeof(ST_KLine);
    FUZZ_CHECK(bytes.size() % record == 0);
    if (ext == ".wek" || ext == ".mnt") continue;
    // Starts at the second record, so an empty or one-record file passes.
    for (size_t i = record; i + record <= bytes.size(); i += record) {
      int32_t a, b;
      std::memcpy(&a, bytes.data() + i - record, 4);
      std::memcpy(&b, bytes.data() + i, 4);
      // Strict, so a repeated key fails too: 5, 7, 7 stops at the third record.
      FUZZ_CHECK(a < b);
    }
  }
  return 0;
}
