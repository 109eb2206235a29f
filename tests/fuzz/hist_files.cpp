// The charts' local files and the bars of a reply as the history takes them: the input is a futures
// day file, a stock day file, a K-line layout file and a bar reply. Each day file gives the longest
// valid prefix in ascending order, the reply's bars merge without breaking that order, what is
// written back reads back, and a layout file yields only layouts that can build panes.
#include <cstring>
#include <string>
#include <vector>

#include "chart/hist_files.h"
#include "chart/layout_files.h"
#include "core/common_utils.h"
#include "fuzz_input.h"
#include "platform/afx/atomic_file.h"

namespace {

constexpr int64_t kNow = 1797556200;  // 2026-12-18 09:10 in Shanghai

bool Ascending(const ST_LongHistory& h) {
  for (size_t i = 1; i < h.bars.size(); ++i)
    if (h.bars[i - 1].time >= h.bars[i].time) return false;
  return true;
}

void DayFile(const uint8_t* file, size_t length, uint8_t market, const uint8_t* reply, size_t replyLength) {
  const std::string path = FuzzTempDir() + "/fuzz.day";
  FUZZ_CHECK(WriteFileAtomic(path, file, length));
  ST_CodeRec rec{};
  rec.priceBase = 1000;
  ST_LongHistory h;
  const int32_t n = ReadHistFile(path.c_str(), market, 3 * 3600, &rec, kNow, h);
  FUZZ_CHECK(n == -1 || (n >= 10 && n <= kHistMaxToRequest));
  FUZZ_CHECK(Ascending(h));
  const size_t size = market < '0' ? sizeof(ST_StkKLine) : sizeof(ST_KLine);
  FUZZ_CHECK(h.bars.size() <= length / size);
  if (n < 0) return;

  // A bar reply: the count at +10, the bars from +12, cut to what the packet holds.
  std::vector<ST_KLine> bars;
  if (replyLength >= 12) {
    int16_t count;
    std::memcpy(&count, reply + 10, sizeof count);
    const size_t fit = std::min<size_t>(count < 0 ? 0 : static_cast<size_t>(count), (replyLength - 12) / sizeof(ST_KLine));
    bars.resize(fit);
    if (fit > 0) std::memcpy(bars.data(), reply + 12, fit * sizeof(ST_KLine));
  }
  const size_t held = h.bars.size();
  MergeLongHis(h, bars.data(), static_cast<int>(bars.size()), market < '0' ? 0 : 2);
  FUZZ_CHECK(Ascending(h));
  FUZZ_CHECK(h.writeFrom >= 0 && h.writeFrom <= h.Count());
  FUZZ_CHECK(h.bars.size() <= held + bars.size());

  FUZZ_CHECK(WriteHistFile(path.c_str(), market, 3 * 3600, h.bars.data(), h.writeFrom, h.Count()));
  ST_LongHistory again;
  ReadHistFile(path.c_str(), market, 3 * 3600, &rec, kNow, again);
  FUZZ_CHECK(again.Count() <= h.Count());
}

void LayoutFile(const uint8_t* file, size_t length) {
  const std::string folder = FuzzTempDir() + "/";
  FUZZ_CHECK(WriteFileAtomic(folder + "DudPanhou.dat", file, length));
  LoadChartLayouts(folder.c_str());
  ST_LayoutKey keys[3] = {};
  keys[0].key.market = 0x11;
  keys[0].period = 12;
  keys[1].key.market = '0';
  keys[1].chartFlags = 2;
  keys[1].period = 7;
  keys[2].chartFlags = 4;
  for (const ST_LayoutKey& k : keys) {
    const ST_LayoutChoice c = SelectLayout(k, false);
    if (c.hasLayout) FUZZ_CHECK(CheckChartLayout(c.layout) == nullptr && c.layout.paneCount > 0);
    if (k.period != 0) RememberLayout(LAYOUT_KLINE, k, c, DefaultKLineLayout(), false, 7);
  }
  const std::vector<uint8_t> slots = g_chartLayouts[LAYOUT_KLINE].slots;
  g_chartLayouts[LAYOUT_KLINE].dirty = true;
  FUZZ_CHECK(SaveChartLayouts(folder.c_str()));
  LoadChartLayouts(folder.c_str());
  FUZZ_CHECK(g_chartLayouts[LAYOUT_KLINE].slots == slots);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetAppDir((FuzzTempDir() + "/").c_str());
  g_pfnHistMessage = [](const char*) {};
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzPieces pieces(data, size);
  const uint8_t* futures = nullptr;
  const uint8_t* stock = nullptr;
  const uint8_t* layout = nullptr;
  const uint8_t* reply = nullptr;
  size_t futuresLength = 0, stockLength = 0, layoutLength = 0, replyLength = 0;
  pieces.Next(&futures, &futuresLength);
  pieces.Next(&stock, &stockLength);
  pieces.Next(&layout, &layoutLength);
  pieces.Next(&reply, &replyLength);
  DayFile(futures, futuresLength, '0', reply, replyLength);
  DayFile(stock, stockLength, 0x11, reply, replyLength);
  LayoutFile(layout, layoutLength);
  return 0;
}
