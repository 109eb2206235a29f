/*
 * Turns a report row into a number, or into the bytes of its name or code, and orders rows by it.
 * GetSortValue finds the row's record, takes the futures or the stock quote by market, and lets
 * FuturesValue or StockValue compute the figure that the column's nField selects; price columns
 * are then divided by the contract's own scale. The records and quote arrays are globals read in
 * place, and a row without a record or quote slot counts as 0. CompareReportRows and
 * SortReportRows build on the same helpers and must keep the same order.
 */
#include "market/report_sort.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/init_data.h"
#include "core/market_records.h"
#include "core/quote_columns.h"
#include "core/quote_store.h"
#include "core/table_line.h"

namespace {

constexpr uint8_t kKindNoRights = 0x80;
constexpr uint8_t kFirstNonExchangeMarket = 0x40;

// Copying the bytes avoids reading one type through a pointer to another. The assertion compares
// sizes only, so a change of field order in one struct must be made in both.
ST_ContractKey KeyOf(const ST_BlkItem* row) {
  ST_ContractKey key;
  static_assert(sizeof key == sizeof *row);
  std::memcpy(&key, row, sizeof key);
  return key;
}

// Reads the n-th 32-bit word of a quote as a signed integer, which lets a column number serve as a
// word number. A negative n or a word ending past the record gives 0: in a 40-byte record, 9 is
// the last valid n.
template <class Hq>
long double Word(const Hq* hq, int n) {
  int32_t v = 0;
  if (n >= 0 && static_cast<size_t>(n) * 4 + 4 <= sizeof(Hq))
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(hq) + static_cast<size_t>(n) * 4, sizeof v);
  return v;
}

int16_t High16(int32_t w) { return static_cast<int16_t>(static_cast<uint32_t>(w) >> 16); }
int16_t Low16(int32_t w) { return static_cast<int16_t>(w & 0xFFFF); }

long double Ratio(long double a, long double b) { return b != 0 ? a / b : 0; }

long double FinanceValue(int c, const ST_CodeRec* rec, const ST_ZqHq* q, const ZqFinanceFields& f, int unit) {
  const long double a0 = q->sellBig.amount, a1 = q->sellBig.volume;
  const long double b0 = q->buyBig.amount, b1 = q->buyBig.volume;
  // Scales f2 to four quarters: 30 over 3 quarters becomes 30 * 4 / 3 = 40.
  const long double f2a = f.quarters != 0 ? static_cast<long double>(f.f2) * 4 / f.quarters : f.f2;
  long double factor = BShareFactor(rec->market);
  long double price = Word(q, HQ_WORD_LAST) != 0 ? Word(q, HQ_WORD_LAST) : rec->priceBase;
  switch (c) {
    case 187: return Ratio(a1 * 100, Word(q, HQ_WORD_VOLUME));
    case 188: return Ratio(b1 * 100, Word(q, HQ_WORD_VOLUME));
    case 189: return b1 - a1;
    case 190: return Ratio(a1 + b1, f.f1);
    case 191: return a0;
    case 192: return a1;
    case 193: return b0;
    case 194: return b1;
    case 195: return a1 + b1;
    case 196: return static_cast<long double>(q->buyBig.count) + q->sellBig.count;
    case 200: return f.f0;
    case 201: return f.f1;
    case 202: return f2a;
    case 203: return f.f3;
    case 204: return f.f4;
    case 205: return f.f5;
    case 206: return f.f2 != 0 && f.f3 != 0 ? f2a / f.f3 : 0;
    // With price 1250, unit 100, factor 1 and f2a 0.5 this is 1250 / (100 * 0.5) = 25. An f2 of 0
    // or less gives FLT_MAX, which puts the row after ordinary ratios in ascending order.
    case 207: return f.f2 > 0 && unit != 0 ? price * factor / (unit * f2a) : FLT_MAX;
    case 208: return f.f3 != 0 && unit != 0 ? price * factor / (unit * static_cast<long double>(f.f3)) : 0;
    case 209: return Ratio(Word(q, HQ_WORD_VOLUME), f.f1);
    default: return 0;
  }
}

// Case 253 is a fraction, not a percentage: last 1100 on base 1000 gives 0.1, where the plain
// difference is 100. A last price of 0 gives 0, not a fall by the whole base.
long double ChangeValue(int c, long double last, long double base) {
  if (c == 253) return last != 0 && base != 0 ? (last - base) / base : 0;
  return last != 0 ? last - base : 0;
}

long double StockValue(int c, const ST_ColumnDef& def, const ST_CodeRec* rec, const ST_ZqHq* q, int unit) {
  if ((c >= 187 && c <= 196) || (c >= 200 && c <= 209)) {
    const ST_ZqFinance* finance = FindZqFinance(rec);
    return finance != nullptr ? FinanceValue(c, rec, q, DecodeZqFinance(*finance), unit) : 0;
  }
  if (def.byMarket >= 1 && def.byMarket <= 127) return 0;
  const long double base = rec->priceBase, last = Word(q, HQ_WORD_LAST);
  if (c == 32) return base;
  if (c == 253 || c == 254) return ChangeValue(c, last, base);
  // Markets with a low nibble of 0 carry indices, whose quote words past 10 mean something else,
  // so they must not reach the stock formulas below.
  if ((rec->market & 0x0F) == 0) {
    if (c >= 0 && c <= 10) return Word(q, c);
    const int32_t w11 = static_cast<int32_t>(Word(q, HQ_WORD_INDEX_UP_DOWN)),
                  w12 = static_cast<int32_t>(Word(q, HQ_WORD_INDEX_MEMBERS));
    switch (c) {
      case 12: return Word(q, HQ_WORD_INDEX_BID_VOLUME);
      case 18: return Word(q, HQ_WORD_INDEX_ASK_VOLUME);
      // Members left over from the two counts packed in w11: 50 members with 30 and 15 give 5. The
      // member count is the upper half of w12, or the lower half when the upper is 0.
      case 243: return static_cast<long double>(High16(w12) != 0 ? High16(w12) : Low16(w12)) - High16(w11) - Low16(w11);
      case 244: return High16(w11);
      case 245: return Low16(w11);
      case 249:
        return Ratio(Word(q, HQ_WORD_INDEX_BID_VOLUME) - Word(q, HQ_WORD_INDEX_ASK_VOLUME),
                     Word(q, HQ_WORD_INDEX_BID_VOLUME) + Word(q, HQ_WORD_INDEX_ASK_VOLUME));
      default: return 0;
    }
  }
  if (c >= 0 && c <= 30) return Word(q, c);
  switch (c) {
    case 242: return Ratio(Word(q, HQ_WORD_HIGH) - Word(q, HQ_WORD_LOW), base);
    case 246:
      return Word(q, HQ_WORD_VOLUME) != 0 ? std::trunc(unit * Word(q, HQ_WORD_AMOUNT) * 100 / Word(q, HQ_WORD_VOLUME)) : 0;
    case 247: {
      // The time word counts from 0, hence the 1. The volume so far is scaled to 241 minutes and
      // divided by extra: 1000 at time 119 with extra 10 gives 1000 * 241 / 10 / 120, about 200.8.
      long double minutes = Word(q, HQ_WORD_TIME) + 1;
      return rec->extra != 0 && minutes > 0 ? Word(q, HQ_WORD_VOLUME) * 241 / rec->extra / minutes : 0;
    }
    case 248:
    case 249: {
      long double bid = 0, ask = 0;
      for (int n : {HQ_WORD_BID5_VOLUME, HQ_WORD_BID4_VOLUME, HQ_WORD_BID3_VOLUME, HQ_WORD_BID2_VOLUME, HQ_WORD_BID_VOLUME})
        bid += Word(q, n);
      for (int n : {HQ_WORD_ASK5_VOLUME, HQ_WORD_ASK4_VOLUME, HQ_WORD_ASK3_VOLUME, HQ_WORD_ASK2_VOLUME, HQ_WORD_ASK_VOLUME})
        ask += Word(q, n);
      return c == 248 ? bid - ask : Ratio(bid - ask, bid + ask);
    }
    default: return 0;
  }
}

long double FuturesValue(int c, const ST_ColumnDef& def, const ST_CodeRec* rec, const ST_QhHq* q,
                         const ST_QhContract& info) {
  if (info.kindFlags & kKindNoRights) return 0;
  if (!ColumnTakesContract(def.byMarket, rec->market, info.kindFlags)) return 0;
  long double base = rec->market >= kFirstNonExchangeMarket ? rec->priceBase : Word(q, QH_WORD_PREV_SETTLEMENT);
  // Without a base the last price stands in, so the change columns give 0 instead of the whole
  // price.
  if (base == 0) base = Word(q, HQ_WORD_LAST);
  if (c >= 0 && c <= 31) return Word(q, c);
  switch (c) {
    case 32: return rec->priceBase;
    case 197: return Word(q, HQ_WORD_ASK3);
    case 198: return Word(q, HQ_WORD_ASK2);
    case 242: return Ratio(Word(q, HQ_WORD_HIGH) - Word(q, HQ_WORD_LOW), base);
    case 246: return Word(q, QH_WORD_AVERAGE_PRICE);
    case 248:
    case 249: {
      long double bid = Word(q, HQ_WORD_BID_VOLUME), ask = Word(q, HQ_WORD_ASK_VOLUME);
      if (rec->market >= MKT_PS_FIRST && rec->market <= MKT_PS_LAST) {
        bid += Word(q, HQ_WORD_BID3_VOLUME) + Word(q, HQ_WORD_BID2_VOLUME);
        ask += Word(q, HQ_WORD_ASK3_VOLUME) + Word(q, HQ_WORD_ASK2_VOLUME);
      }
      return c == 248 ? bid - ask : Ratio(bid - ask, bid + ask);
    }
    case 250:
    case 251:
    case 252: {
      // k is the change in open interest. With v 100 and k 20, case 250 gives 40 and case 251
      // gives 60, which add up to v; a volume below the size of k would turn one of them negative,
      // so both give 0.
      const long double k = Word(q, QH_WORD_OPEN_INTEREST) - Word(q, QH_WORD_PREV_OPEN_INTEREST),
                        v = Word(q, HQ_WORD_VOLUME);
      if (c == 252) return k;
      if (v < std::fabs(k)) return 0;
      return std::trunc(c == 250 ? (v - k) / 2 : (v + k) / 2);
    }
    case 253:
    case 254: return ChangeValue(c, Word(q, HQ_WORD_LAST), base);
    default: return 0;
  }
}

// The 8-byte name without its trailing blanks.
size_t TrimmedName(const ST_CodeRec* rec, const char** name) {
  if (rec == nullptr) {
    *name = "";
    return 0;
  }
  // The name has no terminator when all 8 bytes are used, so its length is counted back from the
  // end and returned beside a pointer into the record itself.
  size_t n = sizeof rec->name;
  while (n > 0 && (rec->name[n - 1] == ' ' || rec->name[n - 1] == '\0')) --n;
  *name = rec->name;
  return n;
}

// memcmp orders as unsigned bytes; a prefix sorts first.
int CompareBytes(const char* a, size_t na, const char* b, size_t nb) {
  int c = std::memcmp(a, b, std::min(na, nb));
  if (c != 0) return c < 0 ? -1 : 1;
  return na == nb ? 0 : (na < nb ? -1 : 1);
}

const ST_CodeRec* RecordOf(const ST_BlkItem* row) {
  ST_ContractKey key = KeyOf(row);
  return FindCodeRec(&key, true);
}

}  // namespace

FieldSortClass GetFieldSortClass(uint8_t field) {
  switch (field) {
    case FIELD_TIME:
    case FIELD_LAST_VOLUME:
    case FIELD_EXPIRY: return FieldSortClass::kNotSortable;
    case FIELD_PREV_CLOSE:
    case FIELD_PREV_SETTLEMENT:
    case FIELD_NAME:
    case FIELD_CODE: return FieldSortClass::kLocal;
    default:
      // A field not listed above goes to the server unless it lies in this range, both ends
      // included.
      return field >= FIELD_TOTAL_SHARES && field <= FIELD_RETURN_ON_EQUITY ? FieldSortClass::kLocal : FieldSortClass::kServer;
  }
}

long double GetSortValue(const ST_BlkItem* row, uint8_t field) {
  if (field >= g_colDefs.GetSize()) return 0;
  ST_ContractKey key = KeyOf(row);
  const ST_CodeRec* rec = FindCodeRec(&key, true);
  if (rec == nullptr) return 0;
  const ST_ColumnDef& def = g_colDefs[field];
  const int c = def.nField;
  long double v = 0;
  if (IsQhMarket(key.market)) {
    const int i = key.index;
    if (g_pQhHq == nullptr || g_pQhContracts == nullptr || i < 0 || i >= g_nQhCodes) return 0;
    v = FuturesValue(c, def, rec, &g_pQhHq[i], g_pQhContracts[i]);
    int32_t divisor = GetPriceDivisor(g_pQhContracts[i].decimals);
    // Contracts differ in decimals, so their raw prices can't be compared: 12345 with divisor 100
    // becomes 123.45. Columns of another scale stay as they are.
    if ((def.byScale & COLUMN_SCALE_DIVISOR) == COLUMN_SCALE_PRICE && divisor != 0) v /= divisor;
  } else {
    const int i = key.index;
    if (g_pZqHq == nullptr || i < 0 || i >= g_nZqCodes) return 0;
    const int unit = GetZqPriceUnit(key.market);
    v = StockValue(c, def, rec, &g_pZqHq[i], unit);
    if ((def.byScale & COLUMN_SCALE_DIVISOR) == COLUMN_SCALE_PRICE && unit != 0) v /= unit;
  }
  return std::isnan(v) ? 0 : v;
}

int CompareReportRows(const ST_BlkItem* a, const ST_BlkItem* b, uint8_t field, uint8_t sort) {
  int result;
  if (field == FIELD_NAME) {
    const char *na, *nb;
    size_t la = TrimmedName(RecordOf(a), &na), lb = TrimmedName(RecordOf(b), &nb);
    result = CompareBytes(na, la, nb, lb);
  } else if (field == FIELD_CODE) {
    result = CompareBytes(reinterpret_cast<const char*>(a), 7, reinterpret_cast<const char*>(b), 7);
  } else {
    long double va = GetSortValue(a, field), vb = GetSortValue(b, field);
    result = va == vb ? 0 : (va < vb ? -1 : 1);
  }
  // Only the descending bit counts; without it the order is ascending. The result is -1, 0 or 1,
  // so negating it can't overflow.
  return (sort & SORT_DESCENDING) ? -result : result;
}

void SortReportRows(ST_BlkItem* rows, int n, uint8_t field, uint8_t sort) {
  if (rows == nullptr || n < 2) return;
  // Each row's value is worked out once, not at every comparison.
  struct Keyed {
    long double value;
    // Points into the code record, so the records must stay put until the sort is done.
    const char* name;
    size_t nameLength;
    ST_BlkItem row;
  };
  std::vector<Keyed> keyed(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    Keyed& k = keyed[static_cast<size_t>(i)];
    k.row = rows[i];
    k.value = 0;
    k.name = "";
    k.nameLength = 0;
    if (field == FIELD_NAME) k.nameLength = TrimmedName(RecordOf(&rows[i]), &k.name);
    else if (field != FIELD_CODE) k.value = GetSortValue(&rows[i], field);
  }
  const bool descending = (sort & SORT_DESCENDING) != 0;
  auto ascending = [field](const Keyed& a, const Keyed& b) {
    if (field == FIELD_NAME) return CompareBytes(a.name, a.nameLength, b.name, b.nameLength) < 0;
    if (field == FIELD_CODE)
      return CompareBytes(reinterpret_cast<const char*>(&a.row), 7, reinterpret_cast<const char*>(&b.row), 7) < 0;
    return a.value < b.value;
  };
  // Descending swaps the arguments; negating the result would make equal rows each precede the
  // other, which std::sort forbids.
  if (descending) std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) { return ascending(b, a); });
  else std::sort(keyed.begin(), keyed.end(), ascending);
  for (int i = 0; i < n; ++i) rows[i] = keyed[static_cast<size_t>(i)].row;
}
