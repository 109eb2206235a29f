// CDrawTable::Refresh: the cells of a table's contract rows from the live quote store.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>

#include "core/code_tables.h"
#include "core/composite_fields.h"
#include "core/common_utils.h"
#include "core/display_names.h"
#include "core/init_data.h"
#include "core/quote_columns.h"
#include "pages/dc_scope.h"
#include "pages/draw_table.h"
#include "pages/formatters.h"
#include "pages/measure_dc_p.h"
#include "pages/table_hooks.h"

namespace {

constexpr uint8_t kLastFuturesMarket = '?';  // '0'..'?' : the exchange futures markets
constexpr uint8_t kKindNoRights = 0x80;      // no rights to the contract's quotes
constexpr uint8_t kKindMarkIsSign = 0x08;    // the contract's own mark shows the sign
constexpr uint8_t kSeriesPut = 0x40;
constexpr BYTE kRefreshComposite = 0x02;  // rows may carry composite fields

// The option series fields the table reads, by offset in the 46-byte record.
constexpr size_t kSeriesStrike = 4;
constexpr size_t kSeriesFlags = 12;
// The field starts at byte 14, which is not a multiple of four, so OptionText copies it out with
// memcpy instead of reading it through an int pointer.
constexpr size_t kSeriesExpiry = 14;
// Both bounds are exclusive: 20170228 itself is rejected and 20170301 passes.
constexpr int kExpiryAfter = 20170228;
constexpr int kExpiryBefore = 20280228;

// Word n of a quote record; word 0 is the stamp and the marks.
template <class Hq>
int32_t Word(const Hq* hq, int n) {
  // A null record, a negative n or a word that does not fit wholly inside the record gives 0, so
  // callers read without testing first. In a 40-byte record, words 0 to 9 can be read and word 10
  // gives 0.
  int32_t v = 0;
  if (hq != nullptr && n >= 0 && static_cast<size_t>(n) * 4 + 4 <= sizeof(Hq))
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(hq) + static_cast<size_t>(n) * 4, sizeof v);
  return v;
}

// Each half keeps its own sign: 0xFFFE0003 gives -2 from High16 and 3 from Low16.
int16_t High16(int32_t w) { return static_cast<int16_t>(static_cast<uint32_t>(w) >> 16); }
int16_t Low16(int32_t w) { return static_cast<int16_t>(w & 0xFFFF); }

// A 64-bit result inside the ints a cell prints; INT32_MIN stays free to mean "a double".
int32_t ClampInt(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN + 1, INT32_MAX)); }

// GetFieldValue returns this when the result is in its double argument. Callers must test for it
// before they format the int.
constexpr int kDoubleValue = INT32_MIN;

int Double(double* out, double v) {
  *out = v;
  return kDoubleValue;
}

// Cuts the text to fit and ends it with a zero, so size must count the terminator.
void Copy(char* out, size_t size, const char* text) { std::snprintf(out, size, "%s", text); }

}  // namespace

// ---- one row ----

bool CDrawTable::ResolveRow(int w) {
  // Clears the row state first, so no pointer of the previous row survives. On success exactly one
  // of qh and zq is set, and RowUnchanged, GetFieldValue and FinishMark rely on that. On false
  // neither is set, and the row must be skipped.
  ST_RefreshRow& r = m_row;
  r = ST_RefreshRow{};
  ResolveRelativeContract(&m_pKeys[w]);
  r.key = m_pKeys[w];
  ST_CodeRec* rec = FindCodeRec(&m_pKeys[w], false);
  if (rec == nullptr) return false;
  // FindCodeRec was given a pointer to the row's own key, so the key is copied again to pick up
  // any change made there, such as to the index.
  r.key = m_pKeys[w];
  r.code = rec;
  // From the row's own key, not the copy just written: reading part of a copy still on its way to
  // memory stalls, once for every row of every refresh.
  const int index = m_pKeys[w].index;
  if (IsQhMarket(m_pKeys[w].market)) {
    if (g_pQhHq == nullptr || g_pQhContracts == nullptr || index < 0 || index >= g_nQhCodes) return false;
    r.qh = &g_pQhHq[index];
    r.contract = &g_pQhContracts[index];
    r.decimals = r.contract->decimals;
    r.divisor = GetPriceDivisor(r.decimals);
    // The series stays null when its number is outside the bank's table, and OptionText then
    // prints a dash.
    if (r.key.market <= MKT_EXCHANGE_LAST && r.contract->series >= 0) {
      int bank = (r.contract->kindFlags & QH_KIND_OPTION_LIKE) ? 1 : 0;
      if (g_pOptSeries[bank] != nullptr && r.contract->series < g_nOptSeries[bank])
        r.series = &g_pOptSeries[bank][r.contract->series];
      // The link is an index into the same contract and quote arrays. The underlying and its quote
      // are set together, so testing one of them covers both.
      int link = r.contract->link;
      if ((r.contract->kindFlags & QH_KIND_OPTION) && link >= 0 && link < g_nQhCodes) {
        r.underlying = &g_pQhContracts[link];
        r.underlyingHq = &g_pQhHq[link];
      }
    }
    // The price that changes are measured from. With no settlement or base price the last price
    // stands in, so the change comes out as 0 instead of the whole price.
    r.reference = r.key.market <= kLastFuturesMarket ? Word(r.qh, QH_WORD_PREV_SETTLEMENT) : rec->priceBase;
    if (r.reference == 0) r.reference = Word(r.qh, HQ_WORD_LAST);
  } else {
    if (g_pZqHq == nullptr || index < 0 || index >= g_nZqCodes) return false;
    r.zq = &g_pZqHq[index];
    r.divisor = GetZqPriceUnit(r.key.market);
    r.decimals = static_cast<int16_t>(GetZqDecimals(&r.key));
    r.finance = FindZqFinance(rec);
    r.reference = rec->priceBase != 0 ? rec->priceBase : Word(r.zq, HQ_WORD_LAST);
  }
  return true;
}

// A cheap test made before ResolveRow, using the key and the stored stamp alone. False means only
// that the row has to be resolved, not that it changed. A stored stamp of 0 marks a row not filled
// yet, and a key whose selector is not SEL_REAL must be resolved first.
bool CDrawTable::RowKeptItsStamp(int w) const {
  const ST_ContractKey& k = m_pKeys[w];
  const auto stored = static_cast<uint16_t>(m_rowStamps[w]);
  if (stored == 0 || k.selector != SEL_REAL || k.market == 0 || k.index < 0) return false;
  // The bytes FindCodeRec compares before it trusts a hint: the market and the code.
  constexpr size_t kKeyBytes = 1 + sizeof k.code;
  if (IsQhMarket(k.market)) {
    if (g_pQhCodes == nullptr || g_pQhHq == nullptr || g_pQhContracts == nullptr || k.index >= g_nQhCodes) return false;
    // Options take the long way because their cells also depend on the underlying's quote, which
    // this test does not look at. The compare runs over leading bytes, so market and code must
    // stay first and adjacent in both structures.
    if ((g_pQhContracts[k.index].kindFlags & QH_KIND_OPTION) || std::memcmp(&g_pQhCodes[k.index], &k, kKeyBytes) != 0)
      return false;
    return stored == static_cast<uint16_t>(g_pQhHq[k.index].stamp);
  }
  if (g_pZqCodes == nullptr || g_pZqHq == nullptr || k.index >= g_nZqCodes) return false;
  if (std::memcmp(&g_pZqCodes[k.index], &k, kKeyBytes) != 0) return false;
  return stored == static_cast<uint16_t>(g_pZqHq[k.index].stamp);
}

// Needs a successful ResolveRow, since it reads the quote pointers in m_row.
bool CDrawTable::RowUnchanged(int w) const {
  auto stored = static_cast<uint16_t>(m_rowStamps[w]);
  int16_t stamp = m_row.qh != nullptr ? m_row.qh->stamp : m_row.zq->stamp;
  if (stored == 0 || stored != static_cast<uint16_t>(stamp)) return false;
  // An option row is also filled again when its underlying moved. With a stored stamp of 7, an
  // option stamp of 7 and an underlying stamp of 9, equal times mean a refill, while an option
  // time later than the underlying's means the row is skipped.
  const ST_QhHq* u = m_row.underlyingHq;
  return u == nullptr || stored == static_cast<uint16_t>(u->stamp) ||
         Word(m_row.qh, HQ_WORD_TIME) > Word(u, HQ_WORD_TIME);
}

// Returns true when the stamp of a linked quote differs from the one kept for this row, and stores
// the new stamps on the way. It also fills the keys that CalcCompositeField passes on: the row's
// own contract at 0, linked contract i at i + 1.
bool CDrawTable::CheckCompareRows(int w) {
  m_bLinkedData = true;
  std::memset(m_compositeKeys, 0, sizeof m_compositeKeys);
  m_compositeKeys[0] = m_row.key;
  if (m_pComposite == nullptr || size_t(w) >= m_compositeRows.size()) return false;
  ST_CompositeRow& state = m_compositeRows[size_t(w)];
  bool changed = false;
  for (int i = 0; i < COMPOSITE_RELATED; ++i) {
    ST_ContractKey k = m_pComposite->related[i];
    // A zero market ends the list. When the first entry is already empty there is nothing to link,
    // so the composite is dropped for this row.
    if (k.market == 0) {
      if (i == 0) m_pComposite = nullptr;
      break;
    }
    ResolveRelativeContract(&k);
    const ST_CodeRec* rec = FindCodeRec(&k, false);
    const int index = k.index;
    int16_t stamp = 0;
    if (rec != nullptr && IsQhMarket(k.market) && g_pQhHq != nullptr && index >= 0 && index < g_nQhCodes) {
      stamp = g_pQhHq[index].stamp;
    } else if (rec != nullptr && !IsQhMarket(k.market) && g_pZqHq != nullptr && index >= 0 && index < g_nZqCodes) {
      stamp = g_pZqHq[index].stamp;
    } else {
      // One linked contract that cannot be found drops the composite for the whole row. FieldText
      // then returns false for composite fields and their cells keep their text.
      m_pComposite = nullptr;
      return false;
    }
    m_compositeKeys[i + 1] = k;
    // A linked quote without a stamp has no data yet, which holds back the row's composite fields.
    // Because a kept stamp of 0 never matches, such a quote also counts as changed on every pass.
    if (stamp == 0) m_bLinkedData = false;
    if (state.linkedStamps[i] != 0 && state.linkedStamps[i] == uint16_t(stamp)) continue;
    state.linkedStamps[i] = uint16_t(stamp);
    changed = true;
  }
  return changed;
}

// The caller must have checked m_pComposite. False leaves the cell's old text in place, while true
// means out holds the new text, which may be the empty-value text.
bool CDrawTable::CalcCompositeField(int fieldId, char* out, size_t size) {
  const ST_TableHooks* hooks = TableHooks();
  const ST_CompositeField* field = m_pComposite;
  const int count = field->ItemCount();
  int item = -1;
  for (int i = 0; i < count && i < COMPOSITE_ITEMS && item < 0; ++i)
    if (field->Item(i).fieldId == fieldId) item = i;
  if (item < 0) {
    Copy(out, size, kEmptyValueText);
    return true;
  }
  if (hooks == nullptr || hooks->calcCompositeField == nullptr) return false;
  // The row's values are found through m_nRefreshRow, so Refresh has to set that before it fills
  // any cell.
  const double v = hooks->calcCompositeField(field, item, m_compositeKeys, m_compositeRows[size_t(m_nRefreshRow)].values);
  // The two special results differ: NaN keeps what the cell shows, FLT_MAX replaces it with the
  // empty-value text.
  if (std::isnan(v)) return false;
  if (v == FLT_MAX) {
    Copy(out, size, kEmptyValueText);
    return true;
  }
  // 255: contract A's price decimals.
  const uint8_t decimals = field->Item(item).nDecimals;
  FormatAmount(v, decimals == COMPOSITE_DEFAULT_DECIMALS ? m_row.decimals : short(decimals), out, size, FALSE);
  return true;
}

// ---- values ----

int CDrawTable::GetFieldValue(double* out) {
  // Reads the column from m_row.def, which FieldText sets just before the call. The result is a
  // plain int still to be scaled by the column's divisor, or kDoubleValue with the number in *out.
  // A column that does not apply to the contract gives 0.
  const ST_RefreshRow& r = m_row;
  const int c = r.def->nField;
  const uint8_t restriction = r.def->byMarket;
  *out = 0;
  if (r.zq != nullptr) {
    const ST_ZqHq* q = r.zq;
    if (restriction >= 1 && restriction <= 127) return 0;
    const int32_t base = r.code->priceBase;
    const int32_t last = Word(q, HQ_WORD_LAST);
    switch (c) {
      case 32: return base;
      case 253: return Double(out, last != 0 && base != 0 ? (last - static_cast<double>(base)) * 100 / base : 0);
      case 254: return last != 0 ? ClampInt(int64_t{last} - base) : 0;
      default: break;
    }
    // These markets lay out the later words of the record differently, so they are handled here
    // and must not fall through to the general cases below.
    if ((r.key.market & 0x0F) == 0) {
      if (c < 11) return Word(q, c);
      switch (c) {
        case 12: return Word(q, HQ_WORD_INDEX_BID_VOLUME);
        case 18: return Word(q, HQ_WORD_INDEX_ASK_VOLUME);
        case 243: {
          const int32_t members = Word(q, HQ_WORD_INDEX_MEMBERS);
          // What is left of the total after the risers and fallers: with 50 members, 30 up and 15
          // down, the result is 5. The low half serves as the total when the high half is 0.
          int32_t total = High16(members) != 0 ? High16(members) : Low16(members);
          return total - High16(Word(q, HQ_WORD_INDEX_UP_DOWN)) - Low16(Word(q, HQ_WORD_INDEX_UP_DOWN));
        }
        case 244: return High16(Word(q, HQ_WORD_INDEX_UP_DOWN));
        case 245: return Low16(Word(q, HQ_WORD_INDEX_UP_DOWN));
        case 249: {
          int64_t up = Word(q, HQ_WORD_INDEX_BID_VOLUME), down = Word(q, HQ_WORD_INDEX_ASK_VOLUME);
          return Double(out, up + down != 0 ? static_cast<double>(up - down) * 100 / static_cast<double>(up + down) : 0);
        }
        default: return 0;
      }
    }
    // Up to here the column number is also the word number in the record, so the word is returned
    // as it stands.
    if (c <= 30) return Word(q, c);
    switch (c) {
      case 242:
        // The day's range as a percentage of the base: high 1100, low 1000 and base 1000 give 10.
        // The subtraction is done in 64 bits so that it cannot overflow.
        return Double(out, base != 0 ? (int64_t{Word(q, HQ_WORD_HIGH)} - Word(q, HQ_WORD_LOW)) * 100.0 / base : 0);
      case 246: {
        int64_t volume = Word(q, HQ_WORD_VOLUME);
        // Multiplying in 64 bits before dividing keeps the digits that an early integer division
        // would drop. Divisor 100, amount 5000 and volume 200 give 250000.
        return volume != 0 ? ClampInt(int64_t{r.divisor} * Word(q, HQ_WORD_AMOUNT) * 100 / volume) : 0;
      }
      case 247: {
        // Adding one makes a time word of 0 count as one minute, so the first minute does not
        // divide by zero. Volume 1000, extra 24100 and 10 minutes give 1000 * 241 / 24100 / 10 =
        // 1.
        int64_t perMinute = r.code->extra, minutes = int64_t{Word(q, HQ_WORD_TIME)} + 1;
        return Double(out, perMinute != 0 && minutes > 0
                               ? static_cast<double>(Word(q, HQ_WORD_VOLUME)) * 241 / static_cast<double>(perMinute) / static_cast<double>(minutes)
                               : 0);
      }
      case 248:
      case 249: {
        // Summed in 64 bits over five levels a side. Bids of 600 against asks of 200 give 400 for
        // column 248 and 400 * 100 / 800 = 50 for column 249.
        int64_t bid = 0, ask = 0;
        for (int n : {HQ_WORD_BID_VOLUME, HQ_WORD_BID2_VOLUME, HQ_WORD_BID3_VOLUME, HQ_WORD_BID4_VOLUME, HQ_WORD_BID5_VOLUME})
          bid += Word(q, n);
        for (int n : {HQ_WORD_ASK_VOLUME, HQ_WORD_ASK2_VOLUME, HQ_WORD_ASK3_VOLUME, HQ_WORD_ASK4_VOLUME, HQ_WORD_ASK5_VOLUME})
          ask += Word(q, n);
        if (c == 248) return ClampInt(bid - ask);
        return Double(out, bid + ask != 0 ? static_cast<double>(bid - ask) * 100 / static_cast<double>(bid + ask) : 0);
      }
      default: return 0;
    }
  }

  const ST_QhHq* q = r.qh;
  if (!ColumnTakesContract(restriction, r.key.market, r.contract->kindFlags)) return 0;
  const int32_t ref = r.reference;
  const int32_t last = Word(q, HQ_WORD_LAST);
  if (c < 32) return Word(q, c);
  switch (c) {
    case 32: return r.code->priceBase;
    case 197: return Word(q, HQ_WORD_ASK3);
    case 198: return Word(q, HQ_WORD_ASK2);
    case 242: return Double(out, ref != 0 ? (int64_t{Word(q, HQ_WORD_HIGH)} - Word(q, HQ_WORD_LOW)) * 100.0 / ref : 0);
    case 246: return Word(q, QH_WORD_AVERAGE_PRICE);
    case 248:
    case 249: {
      int64_t bid = Word(q, HQ_WORD_BID_VOLUME), ask = Word(q, HQ_WORD_ASK_VOLUME);
      // Only this range of markets adds levels two and three; the others compare the first level
      // alone.
      if (r.key.market >= MKT_PS_FIRST && r.key.market <= MKT_PS_LAST) {
        bid += int64_t{Word(q, HQ_WORD_BID2_VOLUME)} + Word(q, HQ_WORD_BID3_VOLUME);
        ask += int64_t{Word(q, HQ_WORD_ASK2_VOLUME)} + Word(q, HQ_WORD_ASK3_VOLUME);
      }
      if (c == 248) return ClampInt(bid - ask);
      return Double(out, bid + ask != 0 ? static_cast<double>(bid - ask) * 100 / static_cast<double>(bid + ask) : 0);
    }
    case 250:
    case 251: {
      int64_t v = Word(q, HQ_WORD_VOLUME),
              d = int64_t{Word(q, QH_WORD_OPEN_INTEREST)} - Word(q, QH_WORD_PREV_OPEN_INTEREST);
      // Splits the volume into two parts whose difference is the change in open interest. Volume
      // 100 and a change of 20 give 40 for column 250 and 60 for 251. A change larger than the
      // volume would make one part negative, so both columns give 0.
      if (d > v || -d > v) return 0;
      return ClampInt(c == 250 ? (v - d) / 2 : (v + d) / 2);
    }
    case 252: return ClampInt(int64_t{Word(q, QH_WORD_OPEN_INTEREST)} - Word(q, QH_WORD_PREV_OPEN_INTEREST));
    case 253: return Double(out, last != 0 && ref != 0 ? (last - static_cast<double>(ref)) * 100 / ref : 0);
    // Without a last price the change is 0; subtracting anyway would show the whole reference as a
    // fall.
    case 254: return last != 0 ? ClampInt(int64_t{last} - ref) : 0;
    default: return 0;
  }
}

// The buffer must hold at least FORMAT_TEXT_SIZE bytes, as no size is passed in.
void CDrawTable::FormatDoubleCell(double value, short decimals, char* out) const {
  double magnitude = std::fabs(value);
  // The range test is written as a negation so that NaN, which fails both comparisons, also ends
  // up as the empty-value text.
  if (value == 0 || decimals < 0 || !(magnitude >= 1e-7 && magnitude <= 3.4028234663852884e25)) {
    Copy(out, FORMAT_TEXT_SIZE, kEmptyValueText);
    return;
  }
  int n = std::min<int>(decimals, FORMAT_MAX_DECIMALS);
  int code = m_row.def != nullptr ? m_row.def->nField : 0;
  if (n != 0 && (m_wStyle & DOS_TITLE_COLUMN) && (code == 200 || code == 201)) {
    // In title-column tables large values are shown in units of 10000: with two decimals 250000
    // prints as 25.00Y, while 100000 and below print as whole numbers.
    if (value > 100000) {
      std::snprintf(out, FORMAT_TEXT_SIZE, "%.*lfY", n, value * 0.0001);
    } else {
      std::snprintf(out, FORMAT_TEXT_SIZE, "%.0lf", value);
    }
    return;
  }
  std::snprintf(out, FORMAT_TEXT_SIZE, "%.*lf", n, value);
}

// ---- texts ----

bool CDrawTable::StatisticsText(int code, char* out, size_t size) {
  // Futures rows have no zq quote, so they get the empty-value text here. Every path returns true,
  // which means the cell is always rewritten.
  const ST_RefreshRow& r = m_row;
  if (r.zq == nullptr || r.finance == nullptr) {
    Copy(out, size, kEmptyValueText);
    return true;
  }
  const ZqFinanceFields f = DecodeZqFinance(*r.finance);
  const double sv = r.zq->sellBig.volume, sa = r.zq->sellBig.amount;
  const double bv = r.zq->buyBig.volume, ba = r.zq->buyBig.amount;
  const double volume = Word(r.zq, HQ_WORD_VOLUME);
  // Scales the figure to four quarters: 0.3 over 3 quarters becomes 0.4. With quarters at 0 it is
  // used unscaled, which avoids the division.
  const double f2a = f.quarters != 0 ? static_cast<double>(f.f2) * 4 / f.quarters : f.f2;
  double price = Word(r.zq, HQ_WORD_LAST) != 0 ? Word(r.zq, HQ_WORD_LAST) : r.reference;
  // Cases 207 and 208 divide this scaled price by the divisor as well. A price of 1000, a factor
  // of 1, a divisor of 100 and an f2a of 0.4 give 25 in case 207.
  price *= BShareFactor(r.key.market);
  double v = 0;
  short decimals = 2;
  switch (code) {
    case 187: v = volume != 0 ? sv * 100 / volume : 0; break;
    case 188: v = volume != 0 ? bv * 100 / volume : 0; break;
    case 189: v = bv - sv; decimals = 0; break;
    case 190: v = f.f1 != 0 ? (bv + sv) / f.f1 : 0; break;
    case 191: v = sa; decimals = 0; break;
    case 192: v = sv; decimals = 0; break;
    case 193: v = ba; decimals = 0; break;
    case 194: v = bv; decimals = 0; break;
    case 195: v = bv + sv; decimals = 0; break;
    case 196:
      std::snprintf(out, size, "%d/%d:%3d", r.zq->buyBig.count, r.zq->sellBig.count,
                    r.zq->buyBig.count + r.zq->sellBig.count);
      return true;
    case 200: FormatDoubleCell(f.f0, 2, out); return true;
    case 201: FormatDoubleCell(f.f1, 2, out); return true;
    case 202: {
      FormatAmount(f.f2, 3, out, size, FALSE);
      static const char* const kQuarter[] = {"㈠", "㈡", "㈢"};
      // The mark is several bytes long and is added whole or not at all. The three marks have the
      // same length, so the first one serves for the size test.
      if (f.quarters >= 1 && f.quarters <= 3 && std::strlen(out) + std::strlen(kQuarter[0]) < size)
        std::strcat(out, kQuarter[f.quarters - 1]);
      return true;
    }
    case 203: v = f.f3; break;
    case 204: v = f.f4; break;
    case 205: v = f.f5; break;
    case 206: v = f.f2 != 0 && f.f3 != 0 ? f2a * 100 / f.f3 : 0; break;
    case 207: v = f.f2 > 0 && r.divisor != 0 ? price / (f2a * r.divisor) : 0; break;
    case 208: v = f.f3 != 0 && r.divisor != 0 ? price / (r.divisor * static_cast<double>(f.f3)) : 0; break;
    case 209: v = f.f1 != 0 ? volume / f.f1 : 0; break;
    default: break;
  }
  FormatAmount(v, decimals, out, size, FALSE);
  return true;
}

// Column 128 prints the expiry; the other one prints what the option would be worth against its
// strike at the underlying's price.
bool CDrawTable::OptionText(int code, char* out, size_t size) {
  const ST_RefreshRow& r = m_row;
  if (r.series == nullptr) {
    Copy(out, size, "-");
    return true;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(r.series);
  if (code == 128) {
    int32_t expiry = 0;
    std::memcpy(&expiry, bytes + kSeriesExpiry, sizeof expiry);
    if (expiry > kExpiryAfter && expiry < kExpiryBefore) {
      std::snprintf(out, size, "%d", expiry);
    } else {
      Copy(out, size, kEmptyValueText);
    }
    return true;
  }
  // Written first, so that each early return below leaves a valid text.
  Copy(out, size, kEmptyValueText);
  if (r.underlying == nullptr) return true;
  int64_t price = Word(r.underlyingHq, HQ_WORD_LAST);
  if (price == 0) price = Word(r.underlyingHq, QH_WORD_PREV_SETTLEMENT);
  // The strike is on the option's price scale, so the underlying's price is raised to it by the
  // difference in decimals. With 2 and 4 decimals, 1250 becomes 125000; against a strike of 120000
  // a call gives 5000 and a put -5000. Differences outside 0 to 3 have no entry in the scale
  // table.
  int more = r.contract->decimals - r.underlying->decimals;
  if (price == 0 || more < 0 || more > 3) return true;
  static constexpr int kScale[] = {1, 10, 100, 1000};
  price *= kScale[more];
  int32_t strike = 0;
  std::memcpy(&strike, bytes + kSeriesStrike, sizeof strike);
  int64_t value = (bytes[kSeriesFlags] & kSeriesPut) ? strike - price : price - strike;
  FormatPriceMark(ClampInt(value), 0, r.divisor, r.underlying->decimals, out, size);
  return true;
}

// True means out holds the cell's new text; false tells Refresh to leave the cell alone.
bool CDrawTable::FieldText(const ST_TableLine* line, char* out, size_t size) {
  const int f = line->fieldId;
  // Composite ids carry a flag bit and are not indexes into g_colDefs, so they must be taken out
  // before the range check.
  if (f >= 0 && (f & FIELD_COMPOSITE))
    return m_pComposite != nullptr && m_bLinkedData && CalcCompositeField(f, out, size);
  if (f < 0 || f >= g_colDefs.GetSize()) return false;
  ST_RefreshRow& r = m_row;
  // Has to be set before the formatting below, since GetFieldValue and FormatDoubleCell read the
  // column from m_row.def.
  r.def = &g_colDefs[f];
  const int c = r.def->nField;
  const bool futures = r.qh != nullptr;
  if ((c >= 187 && c <= 196) || (c >= 200 && c <= 209)) return StatisticsText(c, out, size);
  if (futures && (r.contract->kindFlags & kKindNoRights)) {
    // The leading space fills the mark position, which FinishMark may overwrite, so the words stay
    // whole.
    Copy(out, size, c == 8 ? " 无权限" : kEmptyValueText);
    return true;
  }
  switch (c) {
    case 1: {
      int minute;
      if (futures) {
        // Going through uint32_t keeps a time with the top bit set from turning negative when it
        // is widened.
        time_t t = static_cast<time_t>(static_cast<uint32_t>(Word(r.qh, HQ_WORD_TIME)));
        struct tm local{};
        localtime_r(&t, &local);
        minute = local.tm_hour * 60 + local.tm_min;
      } else {
        // Here the time word is a minute index, which the market's own hours turn into a minute of
        // the day: 545 prints as 09:05. A negative result prints the empty-value text.
        minute = MinuteIndexToTime(r.key.market, Word(r.zq, HQ_WORD_TIME));
      }
      if (minute < 0) {
        Copy(out, size, kEmptyValueText);
      } else {
        std::snprintf(out, size, "%02d:%02d", minute / 60, minute % 60);
      }
      return true;
    }
    case 128:
    case 129:
      return OptionText(c, out, size);
    case 199: {
      char code[QH_INSTRUMENT_LEN + 1] = {};
      if (futures) {
        GetInstrumentCode(r.key.index, code);
      } else {
        std::memcpy(code, r.code->code, sizeof r.code->code);
      }
      // Cuts the code to six characters and also ends the copied bytes, which carry no terminator
      // of their own.
      code[6] = '\0';
      Copy(out, size, code);
      return true;
    }
    case 255: {
      // The name arrives in the shared buffer g_szSecName, so it is copied out at once, before
      // another lookup can replace it.
      GetSecurityDisplayName(r.code);
      char name[CELL_NAME_CHARS + 1];
      CopyTrimRight(name, g_szSecName, CELL_NAME_CHARS);
      Copy(out, size, name);
      return true;
    }
    default: break;
  }

  int divisor = 1;
  short decimals = 0;
  switch (r.def->byScale & COLUMN_SCALE_DIVISOR) {
    case COLUMN_SCALE_PRICE: divisor = r.divisor; decimals = r.decimals; break;
    case COLUMN_SCALE_HUNDREDTHS: divisor = 100; decimals = 2; break;
    case COLUMN_SCALE_VOLUME_UNIT:
      // A zero attr would become a zero divisor, so the smallest unit is 1. Futures volumes stay
      // undivided.
      if (!futures) divisor = std::max<int>(1, r.code->attr);
      break;
    default: break;
  }
  double d = 0;
  int v = GetFieldValue(&d);
  if (r.def->byScale & COLUMN_SCALE_MARKED) {
    if (futures && (r.contract->kindFlags & kKindMarkIsSign)) {
      char text[FORMAT_TEXT_SIZE];
      FormatPriceMark(v, 0, divisor, decimals, text, sizeof text);
      std::snprintf(out, size, "%c%s", text[0], text);
    } else if (v == kDoubleValue) {
      FormatAmount(d, decimals, out, size, FALSE);
    } else {
      FormatPriceMark(v, r.reference, divisor, decimals, out, size);
    }
  } else if (v == kDoubleValue) {
    FormatAmount(d, decimals, out, size, FALSE);
  } else {
    FormatPriceMark(v, 0, divisor, decimals, out, size);
  }
  return true;
}

// Runs on the finished text and changes only its first character, the mark, so the text must
// already have its mark position.
void CDrawTable::FinishMark(const ST_TableLine* line, char* text) const {
  if (text[0] == '\0') return;
  uint16_t marks = m_row.qh != nullptr ? m_row.qh->marks : m_row.zq->marks;
  // Arrow bits go only where an arrow is drawn; anywhere else they would make the mark a lead byte.
  if ((line->colFlags & TCF_ARROW_BITS) && (line->flags & TLF_ARROW) && IsTrendMark(text[0])) {
    // With neither mark set both arrow bits are given, which keeps that case distinct from up and
    // from down. The cast to BYTE stops a negative char from spreading its sign into the OR.
    BYTE bits = (marks & HQ_MARK_UP) ? CELL_ARROW_UP : (marks & HQ_MARK_DOWN) ? CELL_ARROW_DOWN : CELL_ARROW_UP | CELL_ARROW_DOWN;
    text[0] = static_cast<char>(static_cast<BYTE>(text[0]) | bits);
  }
  // Done after the arrow, so a line with both flags shows the trade side.
  if (line->colFlags & TCF_TRADE_SIDE) text[0] = (marks & HQ_MARK_SELL) ? '-' : (marks & HQ_MARK_BUY) ? '+' : ' ';
}

// ---- the refresh ----

void CDrawTable::Refresh(CBasePageView* view) { Refresh(view, nullptr); }

// Walks the rows, skips those whose stamps show no change, writes the texts that differ and then
// repaints as little as it can: nothing, the changed cells, or the whole table when a column grew.
void CDrawTable::Refresh(CBasePageView* view, CDC* given) {
  // The column test also protects the divisions by m_nCols below.
  if (m_bNoRefresh || m_nKeys == 0 || m_nCols <= 0) return;
  // The DC is made, or given the table font, only when a text changed.
  std::optional<MeasureDC> own;
  // At most one of the two is filled, and both live to the end of the pass because later cells use
  // the same DC.
  std::optional<DCScope> scope;
  auto dc = [&]() -> CDC* {
    if (given == nullptr) {
      if (!own) own.emplace(view, m_hFont);
      return own->Get();
    }
    if (!scope && m_hFont != nullptr) {
      scope.emplace(given);
      given->SelectObject(m_hFont);
    }
    return given;
  };
  // In a titled table the lines are rows, each tied to a key by rowLink, with one column of cells.
  // Otherwise the lines are columns and each key has a row.
  const bool titled = (m_wStyle & DOS_TITLE_COLUMN) != 0;
  const bool appending = !titled && (m_wStyle & DOS_APPEND_ROWS);
  const CTableLineArray& lines = titled ? m_rows : m_cols;
  const int cellRows = CellCount() / m_nCols;
  int changes = 0;
  bool widened = false;
  char text[FORMAT_TEXT_SIZE + CELL_NAME_CHARS];
  // Changed cells side by side make one rectangle to repaint; the unchanged cells between runs are left.
  ChangedCells changed(this, view);
  // A wider text only raises its column's minimum, applied after the pass, so no line changes its
  // size while the rows fill: the changed cells are placed from running sums, kept from the first
  // change on. Appended rows add lines, so that pass walks them.
  bool keptOffsets = false;

  // A plain table fills only the keys that have a cell row: 50 keys in 20 rows fill 20. Appending
  // tables may grow, so they go through every key.
  const int rowsToFill = titled || appending ? m_nKeys : std::min(m_nKeys, cellRows);
  const bool composite = (m_byRefreshFlags & kRefreshComposite) != 0;
  // A push changes a few rows of many: the others are known unchanged from their key and stamp
  // alone. The last row is still resolved, so the row state left behind is the last row's either way.
  bool lastKept = false;
  for (int w = 0; w < rowsToFill; ++w) {
    if (!composite && RowKeptItsStamp(w)) {
      m_pComposite = nullptr;
      lastKept = w == rowsToFill - 1;
      continue;
    }
    if (!ResolveRow(w)) continue;
    m_pComposite = nullptr;
    bool linkedChanged = false;
    if (composite) {
      // A change in the number of keys clears all linked stamps, so rows with linked contracts
      // count as changed once more.
      if (m_compositeRows.size() != size_t(m_nKeys)) m_compositeRows.assign(size_t(m_nKeys), ST_CompositeRow{});
      m_pComposite = FindCompositeField(m_row.key);
      linkedChanged = CheckCompareRows(w);
    }
    // A row whose own quote is unchanged still fills when a linked quote changed.
    if (!linkedChanged && RowUnchanged(w)) continue;
    m_nRefreshRow = w;
    // The old stamp is kept because 0 marks the row's first fill, which SetCellText is told about.
    const uint16_t oldStamp = m_rowStamps[w];
    int16_t stamp = m_row.qh != nullptr ? m_row.qh->stamp : m_row.zq->stamp;
    m_rowStamps[w] = static_cast<uint16_t>(stamp);
    int row = w;
    if (appending) {
      uint16_t marks = m_row.qh != nullptr ? m_row.qh->marks : m_row.zq->marks;
      // The stamp is already stored at this point, so a quote without the changed mark adds no row
      // and is not looked at again until its stamp moves.
      if (!(marks & HQ_MARK_CHANGED)) continue;
      if (m_nRowsUsed >= CellCount() / m_nCols) AddRowGroups(1);
      row = m_nRowsUsed++;
    }
    for (int i = std::max<int>(0, m_nFirstField); i < lines.GetSize(); ++i) {
      const auto* line = static_cast<const ST_TableLine*>(lines[i]);
      if (titled && line->rowLink != w) continue;
      const int col = titled ? 0 : i;
      const int cellRow = titled ? i : row;
      const int index = ColRowToCell(col, cellRow);
      if (index < 0) continue;
      text[0] = '\0';
      if (!FieldText(line, text, sizeof text)) continue;
      if (text[0] == '\0') Copy(text, sizeof text, kEmptyValueText);
      FinishMark(line, text);
      // Compared after FinishMark, so a change in the arrow or trade side alone still updates the
      // cell.
      if (m_cells[index] == text) continue;
      if (!appending && !m_offsets.valid) {
        KeepLineOffsets();
        // Remembers that this pass built the offsets, so that only then are they dropped after the
        // loop; offsets that were valid before stay valid.
        keptOffsets = m_offsets.valid;
      }
      if (SetCellText(col, cellRow, text, dc(), oldStamp == 0 ? 1 : 0)) widened = true;
      changed.Add(col, cellRow);
      ++changes;
    }
  }
  if (keptOffsets) m_offsets.valid = false;
  // Resolved only now, as the last row was skipped on its stamp and m_row still describes an
  // earlier one.
  if (lastKept) ResolveRow(rowsToFill - 1);
  if (changes == 0) return;
  const int page = m_nRowsPerGroup * m_nGroups;
  if (appending && m_nRowsUsed >= m_nRowsPerGroup) {
    // Scrolls to the page that holds the last used row. With 40 rows a page and 95 used, 94 / 40
    // is 2, so the position is 80; exactly 80 used rows stay at 40.
    SetScrollPos(view, 0, page * ((m_nRowsUsed - 1) / page));
    return;
  }
  if (widened) {
    // Wider columns move every cell to their right.
    Resize(&m_rcLayout);
    m_rcInvalid = m_position;
    if (view != nullptr) view->InvalObj(this);
    return;
  }
  changed.Flush();
  m_rcInvalid = changed.All();
}
