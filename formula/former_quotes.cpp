/*
 * Looks up a contract's live quote fields and share capital for formulas. The code record comes
 * first: its index picks the row in the futures or the stock quote array, and it also leads to the
 * finance record.
 */
#include "formula/former_quotes.h"


#include "core/code_tables.h"
#include "core/init_data.h"
#include "core/quote_store.h"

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
  // This comes before the switch, so even code 3, which reads only the code record, gives 0
  // without a quote row.
  if (words == nullptr) return 0;
  int16_t decimals = 0;
  uint8_t flag = 0;
  const int32_t unit = GetPriceUnit(&k, &decimals, &flag);
  // A zero unit divides by 1. Being a double, the divisor keeps fractions: 12345 at unit 100 gives
  // 123.45.
  const double d = unit != 0 ? unit : 1;
  // The HQ_WORD numbers count from 1, the array from 0.
  auto word = [&](int n) { return double(words[n - 1]); };
  switch (code) {
    case 3: return rec->priceBase / d;
    case 4: return word(HQ_WORD_OPEN) / d;
    case 5: return word(HQ_WORD_HIGH) / d;
    case 6: return word(HQ_WORD_LOW) / d;
    case 7: return word(HQ_WORD_LAST) / d;
    case 8: return word(HQ_WORD_VOLUME);
    case 9: return word(HQ_WORD_LAST_VOLUME);
    case 10: return word(HQ_WORD_AMOUNT) * 10000;
    case 12: return word(HQ_WORD_BID) / d;
    case 13: return word(HQ_WORD_ASK) / d;
    case 14: return word(HQ_WORD_BID_VOLUME);
    case 15: return word(HQ_WORD_ASK_VOLUME);
    default: return 0;
  }
}

double ReadFormerCapital(const ST_ContractKey& key) {
  ST_ContractKey k = key;
  if (IsQhMarket(k.market)) return 0;
  const ST_ZqFinance* finance = FindZqFinance(FindCodeRec(&k, false));
  if (finance == nullptr) return 0;
  return DecodeZqFinance(*finance).f1 * 10000;
}
