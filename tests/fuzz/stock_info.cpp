// A stock chart's outside files and replies: the pieces are an ex-rights index, its data file, an
// information index (.HID) and then information-index replies. A found stock's events never name
// details past its own, the records adjust bars without leaving them, the index holds at most its
// bound, and a refused reply leaves the index as it was.
#include <cstring>
#include <string>
#include <vector>

#include "chart/ex_rights_store.h"
#include "chart/info_index.h"
#include "chart/price_adjust.h"
#include "fuzz_input.h"
#include "platform/afx/atomic_file.h"

namespace {

const char* const kCodes[] = {"600000", "600004", "000001"};
const ST_WireKey kKey{0x11, {{'6', '0', '0', '0', '0', '4'}}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string folder = FuzzTempDir() + "/";
  FuzzPieces pieces(data, size);
  const uint8_t* piece = nullptr;
  size_t length = 0;
  const char* const files[] = {"ZiveSh.Idx", "ZiveSh.dat", "600004.HID"};
  for (const char* name : files) {
    if (!pieces.Next(&piece, &length)) piece = nullptr, length = 0;
    WriteFileAtomic(folder + name, piece, length);
  }
  for (const char* code : kCodes) {
    ExRightsStock stock;
    const ExRightsRead read = ReadStockExRights(folder, 0x11, code, &stock);
    if (read != ExRightsRead::kFound) FUZZ_CHECK(stock.events.empty());
    for (const ST_ExRightsEvent& e : stock.events)
      FUZZ_CHECK(e.firstDetail >= 0 && e.detailCount >= 0 && static_cast<size_t>(e.firstDetail + e.detailCount) <= stock.details.size());
    std::vector<int> eventOf;
    const std::vector<ST_ExRightsRec> recs = BuildExRightsRecs(stock, 100, &eventOf);
    FUZZ_CHECK(recs.size() == eventOf.size() && recs.size() <= 2 * stock.events.size());
    ST_KLine bars[4] = {{0, 1000, 1100, 900, 1000, 1, 1}, {0, 1000, 1100, 900, 1000, 1, 1}, {0, 1000, 1100, 900, 1000, 1, 1}, {0, 1000, 1100, 900, 1000, 1, 1}};
    const int32_t dates[4] = {19900101, 20000101, 20100101, 20200101};
    for (uint8_t mode : {PRICE_ADJUST_FORWARD, PRICE_ADJUST_BACKWARD, PRICE_ADJUST_FORWARD_FIXED})
      AdjustPrices(bars, dates, 4, 0, 3, recs.data(), static_cast<int>(recs.size()), PriceAdjustReference(mode));
    FUZZ_CHECK(bars[3].volume == 1 && bars[0].extra == 1);
  }
  std::vector<ExRightsStock> market;
  if (!ReadExRightsMarket(folder, 0x11, &market)) FUZZ_CHECK(market.empty());

  InfoIndexFile file;
  ReadInfoIndex(folder + "600004.HID", &file);
  FUZZ_CHECK(file.items.size() <= INFO_INDEX_MOST_ITEMS);
  while (pieces.Next(&piece, &length)) {
    const std::vector<ST_InfoItem> before = file.items;
    if (MergeInfoIndexReply(piece, length, kKey, &file) != nullptr) {
      FUZZ_CHECK(file.items.size() == before.size() &&
                 (before.empty() || std::memcmp(file.items.data(), before.data(), before.size() * sizeof(ST_InfoItem)) == 0));
    }
    FUZZ_CHECK(file.items.size() <= INFO_INDEX_MOST_ITEMS);
  }
  return 0;
}
