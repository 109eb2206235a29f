/*
 * Turns the lettered lines that define a report page into rows of stocks or futures contracts,
 * with the keys the server can rank them by. BuildDefinedRows picks the source by the item's kind
 * and feeds lines to AddListEntries, which parses the argument, calls the matching helper and
 * appends to one shared ST_RowListBuild. The helpers for a market's contracts use a binary search
 * over a sorted index array to find where the market starts, then filter by month or pattern. All
 * of them read global tables, which must not change during a build.
 */
#include "market/report_lists.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include <cstdio>
#include <cstdlib>

#include "core/app_paths.h"
#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/frame_settings.h"
#include "core/ini_helpers.h"
#include "core/init_data.h"
#include "core/menu_items.h"
#include "core/trading_hours.h"
#include "market/block_files.h"
#include "market/report_wire.h"

namespace {

constexpr uint8_t kDomesticEnd = 0x36;     // markets below: the exchange futures part of the list
constexpr uint8_t kEqualFirst = 0x50;      // 0x50-0x53 compare as one market
constexpr uint8_t kEqualLast = 0x53;
constexpr int kLateSessionSeconds = 10800;  // a market record above this trades past midnight

// Giving 0x50-0x53 one rank makes their contracts a single run for the binary search, in whatever
// order the four are mixed.
uint8_t MarketRank(uint8_t m) { return m >= kEqualFirst && m <= kEqualLast ? kEqualFirst : m; }

// Finds the first equal position; cmp is positive when the key lies above the contract. An index
// outside the table counts as below the key, so the search moves right past it. With markets 0x30,
// 0x31, 0x31, 0x33 and key 0x31, hi drops to 2 and then 1, lo rises to 1, and 1 is returned. Key
// 0x32 ends at position 3, which is not equal, so the result is -1.
template <typename Compare>
int LowerBound(const ST_DisplayList& list, Compare cmp) {
  int lo = 0, hi = list.count;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    const int32_t index = list.items[mid];
    if (index < 0 || index >= g_nQhCodes || cmp(index) > 0) lo = mid + 1;
    else hi = mid;
  }
  return lo < list.count && list.items[lo] >= 0 && list.items[lo] < g_nQhCodes && cmp(list.items[lo]) == 0 ? lo : -1;
}

// The extra 120 for digits 0-4 keeps months rising across the turn of a decade: digit 9, month 12
// gives 108 + 12 + 120 = 240, and digit 0, month 1 gives 0 + 1 + 240 = 241.
int MonthNumber(int yearDigit, int month) { return 12 * yearDigit + month + 120 + (yearDigit <= 4 ? 120 : 0); }

}  // namespace

ST_DisplayList FuturesDisplayList(uint8_t market) {
  ST_DisplayList list;
  if (g_pQhCodes == nullptr || g_nQhCodes <= 0) return list;
  const int total = static_cast<int>(FixPzSortArray.size());
  if (market < kDomesticEnd) {
    // The first entries of the array are skipped for these markets. The clamp keeps the pointer
    // and count inside the array, and the list only borrows the storage, so it is valid until
    // FixPzSortArray is resized.
    const int others = std::clamp(g_nFixPzOthers, 0, total);
    list.items = FixPzSortArray.data() + others;
    list.count = total - others;
    list.validEnd = g_nQhCodes;
  } else {
    list.items = FixPzSortArray.data();
    list.count = total;
    list.validEnd = std::min(g_nQhOptionLikeFirst, g_nQhCodes);
  }
  return list;
}

bool InDisplayRange(const ST_DisplayList& list, int32_t index) { return index >= 0 && index < list.validEnd && index < g_nQhCodes; }

int CompareMarketByte(uint8_t market, int index) {
  return static_cast<int>(MarketRank(market)) - static_cast<int>(MarketRank(g_pQhCodes[index].market));
}

int CompareVarietyKey(const ST_BlkItem& key, int index) {
  // memcmp orders by unsigned bytes, so the display list has to be sorted that way, and both
  // records must begin with the market byte followed by the code.
  return std::memcmp(&key, &g_pQhCodes[index], 4);
}

int FindDisplayPosition(const ST_DisplayList& list, uint8_t market) {
  return LowerBound(list, [market](int index) { return CompareMarketByte(market, index); });
}

int FindVarietyPosition(const ST_DisplayList& list, const ST_BlkItem& key) {
  return LowerBound(list, [&key](int index) { return CompareVarietyKey(key, index); });
}

int ContractMonthNumber(const char code[6]) {
  const int y = code[3] - '0';
  const int mo = (code[4] - '0') * 10 + (code[5] - '0');
  return MonthNumber(y, mo);
}

int CurrentMonthThreshold(int index) {
  time_t now = CurrentTime();
  if (g_pQhContracts != nullptr && g_pQhMarkets != nullptr && index >= 0 && index < g_nQhCodes) {
    const int type = g_pQhContracts[index].type;
    if (type < g_nQhMarkets) {
      int32_t value;
      // The value sits at an odd offset in a byte array, so it is copied out instead of being read
      // through a cast pointer.
      std::memcpy(&value, g_pQhMarkets[type].data + 9, sizeof value);
      // On the last day of May in a year ending in 6 the added day moves the threshold from 72 + 5
      // + 120 = 197 to 198, so the May contract no longer qualifies.
      if (value > kLateSessionSeconds) now += 24 * 3600;
    }
  }
  struct tm tm {};
  localtime_r(&now, &tm);
  return MonthNumber((tm.tm_year + 1900) % 10, tm.tm_mon + 1);
}

bool QualifiesForMonthList(int index, uint8_t market, int threshold) {
  if (market < kDomesticEnd) {
    if (g_pQhContracts == nullptr) return false;
    const ST_QhContract& c = g_pQhContracts[index];
    if (c.kindFlags & QH_KIND_OPTION_LIKE) return true;
    // A contract without a valid series, or whose series entry has order 0, is left out. The range
    // test comes first because series is used as an array index.
    return c.series >= 0 && c.series < g_nOptSeries[0] && g_pOptSeries[0] != nullptr && g_pOptSeries[0][c.series].order != 0;
  }
  // With a threshold of 198, a code ending in 605 gives 197 and is dropped, while one ending in
  // 606 gives 198 and stays.
  return ContractMonthNumber(g_pQhCodes[index].code) >= threshold;
}

namespace {

constexpr size_t kCodeLen = 6;
constexpr size_t kNameLen = 8;
constexpr int kArgMax = 63;           // characters a text argument is read to
constexpr int kNightListMax = 199;

ST_BlkItem RowOf(const ST_CodeRec* table, int index) {
  ST_BlkItem r{};
  // The seven bytes are the market and the six code characters, which both records hold at their
  // start; index is set separately and must fit 16 bits.
  std::memcpy(&r, &table[index], 7);
  r.index = static_cast<int16_t>(index);
  return r;
}

bool HasPrefix(const char* field, size_t fieldLen, const char* text) {
  const size_t n = std::strlen(text);
  // The code and name fields are compared by length, not by a terminator. Testing n first keeps
  // memcmp inside the field, and a longer text never matches.
  return n <= fieldLen && std::memcmp(field, text, n) == 0;
}

// Reads a market byte and an optional text; false when the market does not scan.
bool ScanMarket(const char* argument, unsigned* market, char* text = nullptr) {
  char buf[kArgMax + 1] = {};
  // %x takes every hex digit it meets, so "30 cu" gives 0x30 and "cu", but "30cu" reads as 0x30C
  // and is refused below. A separator is needed before a text that starts with a to f.
  const int n = std::sscanf(argument, "%x%63s", market, buf);
  if (n < 1 || *market > 0xFF) return false;
  if (text != nullptr) {
    if (n < 2) return false;
    std::memcpy(text, buf, sizeof buf);
  }
  return true;
}

bool ScanText(const char* argument, char* text) { return std::sscanf(argument, "%63s", text) == 1; }

uint32_t OpenInterest(int index) {
  // Without a quote table each contract counts as having no open interest, and AddMainContracts
  // then adds nothing.
  return g_pQhHq != nullptr ? static_cast<uint32_t>(g_pQhHq[index].Word(QH_WORD_OPEN_INTEREST)) : 0;
}

uint8_t SeriesOrder(int index) {
  const ST_QhContract& c = g_pQhContracts[index];
  return c.series >= 0 && c.series < g_nOptSeries[0] && g_pOptSeries[0] != nullptr ? g_pOptSeries[0][c.series].order : 0;
}

// Rows come out in table order. The callback is a plain function pointer, so its lambdas cannot
// capture and get their values through arg, which has to outlive the call.
void AddStocks(std::vector<ST_BlkItem>* out, bool (*match)(const ST_CodeRec&, const void*), const void* arg) {
  if (g_pZqCodes == nullptr) return;
  for (int i = 0; i < g_nZqCodes; ++i)
    if (match(g_pZqCodes[i], arg)) out->push_back(RowOf(g_pZqCodes, i));
}

// The leading number of a code, as atoi reads it: blanks, then digits.
int CodeNumber(const char code[6]) {
  size_t i = 0;
  while (i < kCodeLen && code[i] == ' ') ++i;
  int n = 0;
  // The field may have no terminator, so the length bounds the loop; six digits cannot overflow an
  // int. "000012" gives 12, and a code that starts with a letter gives 0.
  for (; i < kCodeLen && code[i] >= '0' && code[i] <= '9'; ++i) n = n * 10 + (code[i] - '0');
  return n;
}

// 'B', 'P' and 'J': the contracts of a market along its display list.
void AddMarketContracts(char kind, uint8_t m, const char* pattern, std::vector<ST_BlkItem>* out) {
  const ST_DisplayList list = FuturesDisplayList(m);
  const int pos = FindDisplayPosition(list, m);
  if (pos < 0 || g_pQhContracts == nullptr) return;
  const bool exchangeGroup = m >= 0x50 && m <= 0x53;
  // One threshold, taken from the first contract found, serves the whole run.
  const int threshold = CurrentMonthThreshold(list.items[pos]);
  for (int p = pos; p < list.count; ++p) {
    const int32_t index = list.items[p];
    if (index < 0 || index >= g_nQhCodes) continue;
    const ST_CodeRec& rec = g_pQhCodes[index];
    // The list is sorted by market, so the first contract above m ends the run. An index the list
    // may not show is only skipped, since more of the market can follow it.
    if (CompareMarketByte(m, index) < 0) break;
    if (!InDisplayRange(list, index)) continue;
    bool take;
    if (kind == 'J') {
      // The search treats 0x50-0x53 as one market, so the exact byte is needed here to leave out
      // the other three.
      if (exchangeGroup) take = rec.market == m;
      else take = (g_pQhContracts[index].varietyFlags & QH_VF_LISTED) == 0 || QualifiesForMonthList(index, m, threshold);
    } else {
      // 'P' drops the month test for markets from 0x36 up and so keeps expired months as well;
      // below 0x36 it filters like 'B'.
      take = MatchCodePattern(rec.code, pattern) == 0 &&
             ((kind == 'P' && m >= 0x36) || QualifiesForMonthList(index, m, threshold));
    }
    if (take) out->push_back(RowOf(g_pQhCodes, index));
  }
}

// 'A' and 'D': per variety of the market the contracts with the largest open interest.
void AddMainContracts(bool two, uint8_t m, std::vector<ST_BlkItem>* out) {
  if (g_pPzKeys == nullptr || g_nPzKeys <= 0 || g_pQhContracts == nullptr) return;
  struct Best {
    int first = -1, second = -1;
    uint32_t firstOi = 0, secondOi = 0;
  };
  // One slot per variety key, at the same position as in g_pPzKeys, so the pointer difference
  // below gives the slot directly.
  std::vector<Best> best(static_cast<size_t>(g_nPzKeys));
  const int proper = std::min(g_nQhOptionLikeFirst, g_nQhCodes);
  for (int i = 0; i < proper; ++i) {
    const ST_CodeRec& rec = g_pQhCodes[i];
    if (rec.market >= 0x40 || (g_pQhContracts[i].kindFlags & QH_KIND_OPTION_LIKE) || SeriesOrder(i) == 0) continue;
    const uint32_t oi = OpenInterest(i);
    if (oi == 0) continue;
    ST_ContractKey key{};
    std::memcpy(&key, &rec, 7);
    const ST_PzKey* pz = FindPzKey(&key);
    if (pz == nullptr) continue;
    Best& b = best[static_cast<size_t>(pz - g_pPzKeys)];
    // A new leader pushes the old one to second place: open interests 500, 900, 700 give 500
    // alone, then 900 and 500, then 900 and 700. On a tie the contract met earlier keeps its
    // place.
    if (b.first < 0 || oi > b.firstOi) {
      b.second = b.first;
      b.secondOi = b.firstOi;
      b.first = i;
      b.firstOi = oi;
    } else if (b.second < 0 || oi > b.secondOi) {
      b.second = i;
      b.secondOi = oi;
    }
  }
  for (int v = 0; v < g_nPzKeys; ++v) {
    const uint8_t vm = g_pPzKeys[v].market;
    // 0x3F is not matched as a market of its own here: it selects the varieties of all markets
    // below 0x40.
    if (m == 0x3F ? vm >= 0x40 : vm != m) continue;
    const Best& b = best[static_cast<size_t>(v)];
    if (b.first < 0) continue;
    out->push_back(RowOf(g_pQhCodes, b.first));
    if (two && b.second >= 0) out->push_back(RowOf(g_pQhCodes, b.second));
  }
}

// Splits ExtPzSortArray: AddOptionSeries reads the entries before this position and
// AddCombinations those from it on. The clamp keeps both loops inside the array.
int OptionsEnd() { return std::clamp(g_nExtPzOptions, 0, static_cast<int>(ExtPzSortArray.size())); }

bool InOptionRange(int32_t index) { return index >= g_nQhOptionLikeFirst && index < g_nQhCodes; }

// 'K' and 'M': the combinations of a market, all of them or those whose instrument id holds text.
void AddCombinations(uint8_t m, const char* text, std::vector<ST_BlkItem>* out) {
  if (g_pQhContracts == nullptr) return;
  for (size_t p = static_cast<size_t>(OptionsEnd()); p < ExtPzSortArray.size(); ++p) {
    const int32_t index = ExtPzSortArray[p];
    if (!InOptionRange(index) || g_pQhCodes[index].market != m) continue;
    if (text != nullptr) {
      // The extra zero byte ends the id for strstr even when the field is completely filled.
      char id[QH_INSTRUMENT_LEN + 1] = {};
      std::memcpy(id, g_pQhContracts[index].instrumentId, QH_INSTRUMENT_LEN);
      if (std::strstr(id, text) == nullptr) continue;
    }
    out->push_back(RowOf(g_pQhCodes, index));
  }
}

bool OptionLike(int index) { return (g_pQhContracts[index].kindFlags & QH_KIND_OPTION_LIKE) != 0; }

int32_t SeriesIdentity(int index) {
  const ST_QhContract& c = g_pQhContracts[index];
  if (c.series < 0 || c.series >= g_nOptSeries[1] || g_pOptSeries[1] == nullptr) return INT32_MIN;
  int32_t v;
  std::memcpy(&v, g_pOptSeries[1][c.series].reserved0, sizeof v);
  return v;
}

// 'L': an option series after its underlying contract; with the T arrangement, calls beside puts.
void AddOptionSeries(uint8_t m, const char* text, std::vector<ST_BlkItem>* out) {
  if (g_pQhContracts == nullptr) return;
  const size_t len = std::strlen(text);
  // An empty text would match every option of the market, and a longer one would make memcmp read
  // past the id field.
  if (len == 0 || len > QH_INSTRUMENT_LEN) return;
  std::vector<int> positions;
  const int end = OptionsEnd();
  for (int p = 0; p < end; ++p) {
    const int32_t index = ExtPzSortArray[static_cast<size_t>(p)];
    if (!InOptionRange(index) || g_pQhCodes[index].market != m) continue;
    if (std::memcmp(g_pQhContracts[index].instrumentId, text, len) == 0) positions.push_back(p);
  }
  if (positions.empty()) return;
  auto at = [](int p) { return ExtPzSortArray[static_cast<size_t>(p)]; };
  const int first = at(positions.front());
  const int underlying = g_pQhContracts[first].link;
  const bool withUnderlying = underlying >= 0 && underlying < g_nQhCodes;
  if (withUnderlying) out->push_back(RowOf(g_pQhCodes, underlying));
  const size_t n = positions.size();
  // Equal only when no position between the first and the last was left out: 10 to 15 with six
  // matches gives 15 - 10 + 1 = 6.
  const bool contiguous = positions.back() - positions.front() + 1 == static_cast<int>(n);
  const size_t half = n / 2;
  // Pairing relies on the list holding one side completely before the other. The tests require an
  // even, unbroken run whose two halves begin with option-like contracts of the same series
  // identity; otherwise the plain order below is used.
  if (g_bOptT && withUnderlying && text[len - 1] >= '0' && text[len - 1] <= '9' && OptionLike(first) && n % 2 == 0 &&
      contiguous && OptionLike(at(positions[half])) && SeriesIdentity(at(positions[half])) == SeriesIdentity(first)) {
    // Six options at positions 10 to 15 come out as 10, 13, 11, 14, 12, 15, so each pair takes two
    // neighbouring rows after the underlying.
    for (size_t i = 0; i < half; ++i) {
      out->push_back(RowOf(g_pQhCodes, at(positions[i])));
      out->push_back(RowOf(g_pQhCodes, at(positions[half + i])));
    }
    return;
  }
  for (int p : positions) out->push_back(RowOf(g_pQhCodes, at(p)));
}

void AddNightMainContracts(std::vector<ST_BlkItem>* out) {
  // A count above the limit adds nothing at all instead of being cut down; the loop is also bound
  // by the size of the map.
  if (g_nNightTrade < 1 || g_nNightTrade > kNightListMax) return;
  for (int i = 0; i < g_nNightTrade && i < kMaxNightTradeEntries; ++i) {
    ST_ContractKey key{};
    key.market = g_nightTradeMap[i].market;
    std::memcpy(key.code, g_nightTradeMap[i].prefix, 3);
    // The key names only a variety and asks for its main contract; ResolveRelativeContract has to
    // turn it into a real one before it is copied as a row, and entries it cannot resolve are
    // skipped.
    key.index = -1;
    key.selector = SEL_MAIN;
    if (!ResolveRelativeContract(&key)) continue;
    ST_BlkItem r;
    std::memcpy(&r, &key, sizeof r);
    out->push_back(r);
  }
}

// The definition lines of an INI section: the letter first, its argument from the third character.
void AddSectionLines(const char* section, const char* file, ST_RowListBuild* b) {
  CStringArray values;
  ReadIniSectionValues(section, &values, file);
  for (int i = 0; i < values.GetSize(); ++i) {
    const CString& v = values[i];
    if (v.IsEmpty()) continue;
    // The second character is a separator and is ignored. A line of one or two characters passes
    // an empty argument, which the letters that need one refuse.
    AddListEntries(v[0], v.GetLength() > 2 ? static_cast<const char*>(v) + 2 : "", true, b);
  }
}

}  // namespace

int MatchCodePattern(const char* code, const char* pattern) {
  for (size_t i = 0; pattern[i] != 0; ++i) {
    if (i >= kCodeLen) return 1;
    // Scanned patterns hold no blanks, so '?' is also the way to match a blank in a code: "CU?6"
    // fits "CU 606".
    if (pattern[i] != '?' && pattern[i] != code[i]) return 1;
  }
  return 0;
}

int AddServerKey(std::vector<ST_WireKey>* keys, uint8_t first, const char* text) {
  ST_WireKey k{};
  k.market = first;
  // Longer text is cut to six characters and shorter text leaves zeros behind it, since the key
  // starts zeroed.
  if (text != nullptr) std::memcpy(k.code, text, std::min(std::strlen(text), kCodeLen));
  keys->push_back(k);
  return static_cast<int>(keys->size());
}

void AddServerKeys(std::vector<ST_WireKey>* keys, const ST_BlkItem* rows, int n) {
  for (int i = 0; i < n; ++i) keys->push_back(WireKeyOfRow(rows[i]));
}

void AddListEntries(char kind, const char* argument, bool addServerKeys, ST_RowListBuild* b) {
  if (argument == nullptr) return;
  // Rows and keys are collected locally first, so a line that fails to parse returns without
  // having changed b.
  std::vector<ST_BlkItem> rows;
  std::vector<ST_WireKey> keys;
  bool keyed = true;
  unsigned m = 0;
  char text[kArgMax + 1] = {};
  switch (kind) {
    case 'b':
      if (!ScanMarket(argument, &m)) return;
      AddStocks(&rows, [](const ST_CodeRec& r, const void* a) { return r.market == *static_cast<const unsigned*>(a); }, &m);
      AddServerKey(&keys, static_cast<uint8_t>(m), nullptr);
      break;
    case 'c': {
      char lo[kArgMax + 1] = {}, hi[kArgMax + 1] = {};
      if (std::sscanf(argument, "%63s%63s", lo, hi) != 2) return;
      const int range[2] = {std::atoi(lo), std::atoi(hi)};
      AddStocks(&rows, [](const ST_CodeRec& r, const void* a) {
        const int* range = static_cast<const int*>(a);
        const int n = CodeNumber(r.code);
        return n >= range[0] && n <= range[1];
      }, range);
      // A number range has no form as a market and prefix key, so the rows are marked as not
      // described; the other letters that clear keyed do the same.
      keyed = false;
      break;
    }
    case 'd':
      if (!ScanText(argument, text)) return;
      AddStocks(&rows, [](const ST_CodeRec& r, const void* a) { return HasPrefix(r.code, kCodeLen, static_cast<const char*>(a)); }, text);
      AddServerKey(&keys, 0, text);
      break;
    case 'e':
      if (!ScanText(argument, text)) return;
      AddStocks(&rows, [](const ST_CodeRec& r, const void* a) { return HasPrefix(r.name, kNameLen, static_cast<const char*>(a)); }, text);
      keyed = false;
      break;
    case 'f': {
      struct Arg {
        char text[kArgMax + 1];
        int above, bound;
      } arg{};
      if (std::sscanf(argument, "%63s%d%d", arg.text, &arg.above, &arg.bound) != 3) return;
      AddStocks(&rows, [](const ST_CodeRec& r, const void* a) {
        const Arg& g = *static_cast<const Arg*>(a);
        // A zero second number selects prices below the bound, any other number those at or above
        // it.
        return HasPrefix(r.code, kCodeLen, g.text) && (g.above == 0 ? r.priceBase < g.bound : r.priceBase >= g.bound);
      }, &arg);
      keyed = false;
      break;
    }
    case 'B':
    case 'P':
      if (!ScanMarket(argument, &m, text)) return;
      AddMarketContracts(kind, static_cast<uint8_t>(m), text, &rows);
      AddServerKey(&keys, static_cast<uint8_t>(m), text);
      break;
    case 'J':
      if (!ScanMarket(argument, &m)) return;
      AddMarketContracts(kind, static_cast<uint8_t>(m), nullptr, &rows);
      AddServerKey(&keys, static_cast<uint8_t>(m), nullptr);
      break;
    case 'A':
    case 'D':
      if (!ScanMarket(argument, &m)) return;
      AddMainContracts(kind == 'D', static_cast<uint8_t>(m), &rows);
      keyed = false;
      break;
    case 'K':
      if (!ScanMarket(argument, &m)) return;
      AddCombinations(static_cast<uint8_t>(m), nullptr, &rows);
      keyed = false;
      break;
    case 'M':
      if (!ScanMarket(argument, &m, text)) return;
      AddCombinations(static_cast<uint8_t>(m), text, &rows);
      keyed = false;
      break;
    case 'L':
      if (!ScanMarket(argument, &m, text)) return;
      AddOptionSeries(static_cast<uint8_t>(m), text, &rows);
      keyed = false;
      break;
    case 'X':
    case 'Z': {
      int id = 0;
      if (!ScanText(argument, text) || !ParseBlockId(text, &id)) return;
      const CString path = BlockFilePath(id);
      BlockFileState state;
      ReadBlockFile(&rows, path, FALSE, &state);
      // Only the first refused file is remembered. It is recorded before the empty-rows return
      // below, so the page learns of it even when the line adds nothing.
      if (state == BlockFileState::kDamaged && b->damagedBlock.IsEmpty()) b->damagedBlock = path;
      AddServerKeys(&keys, rows.data(), static_cast<int>(rows.size()));
      break;
    }
    default:
      return;
  }
  // A line without rows adds no keys either, so the server is not asked to rank contracts the list
  // does not show.
  if (rows.empty()) return;
  b->rows.insert(b->rows.end(), rows.begin(), rows.end());
  // Callers that want no keys leave here, so unkeyedRows stays as it was for them.
  if (!addServerKeys) return;
  if (!keyed) b->unkeyedRows = true;
  b->keys.insert(b->keys.end(), keys.begin(), keys.end());
}

void BuildDefinedRows(const ST_MenuItemRec& item, ST_RowListBuild* b) {
  const char* text = item.parameter;
  switch (item.kind) {
    case 'F': AddSectionLines(text, g_strBlkAttrCfg, b); break;
    case 'G': AddSectionLines(text, g_strMenuCfg, b); break;
    case 'H': {
      CStringArray values;
      ReadIniSectionValues(text, &values, g_strBlkIdSysCfg);
      // Each value of the section is a block id, read as a 'Z' line. Sections do not nest, because
      // AddListEntries has no case for 'F', 'G', 'H' or 'N'.
      for (int i = 0; i < values.GetSize(); ++i) AddListEntries('Z', values[i], false, b);
      break;
    }
    case 'N': AddNightMainContracts(&b->rows); break;
    case 'Z':
    case 'X': AddListEntries(item.kind, text, false, b); break;
    default: AddListEntries(item.kind, text, true, b); break;
  }
  // Has to run after all lines are added: one undescribed line makes the keys of the others
  // useless, since the server would rank only part of the list.
  if (b->unkeyedRows) b->keys.clear();
}
