#include "formula/former_quotes.h"

#include "core/code_tables.h"
#include "core/quote_store.h"

namespace {

// Quote words of both live records.
constexpr int kWordLastVolume = 4;
constexpr int kWordOpen = 5;
constexpr int kWordHigh = 6;
constexpr int kWordLow = 7;
constexpr int kWordLast = 8;
constexpr int kWordVolume = 9;
constexpr int kWordAmount = 10;
constexpr int kWordBid = 11;
constexpr int kWordBidVolume = 12;
constexpr int kWordAsk = 17;
constexpr int kWordAskVolume = 18;

}  // namespace

double ReadFormerQuoteField(const ST_ContractKey& key, int code) {
  ST_ContractKey k = key;
  const ST_CodeRec* rec = FindCodeRec(&k, false);
  if (rec == nullptr) return 0;
  const int index = GetCodeRecIndex(rec);
  const int32_t* words = nullptr;
  if (IsQhMarket(k.market)) {
    if (g_pQhHq != nullptr && index >= 0 && index < g_nQhCodes) words = g_pQhHq[index].w;
  } else if (g_pZqHq != nullptr && index >= 0 && index < g_nZqHqSh + g_nZqHqSz) {
    words = g_pZqHq[index].w;
  }
  if (words == nullptr) return 0;
  int16_t decimals = 0;
  uint8_t flag = 0;
  const int32_t unit = GetPriceUnit(&k, &decimals, &flag);
  const double d = unit != 0 ? unit : 1;
  auto word = [&](int n) { return double(words[n - 1]); };
  switch (code) {
    case 3: return rec->priceBase / d;
    case 4: return word(kWordOpen) / d;
    case 5: return word(kWordHigh) / d;
    case 6: return word(kWordLow) / d;
    case 7: return word(kWordLast) / d;
    case 8: return word(kWordVolume);
    case 9: return word(kWordLastVolume);
    case 10: return word(kWordAmount) * 10000;
    case 12: return word(kWordBid) / d;
    case 13: return word(kWordAsk) / d;
    case 14: return word(kWordBidVolume);
    case 15: return word(kWordAskVolume);
    default: return 0;
  }
}
