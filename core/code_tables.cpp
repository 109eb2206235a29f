/*
 * Holds the stock and futures code tables with their contract and quote arrays, and answers
 * lookups over them. A market byte picks the table, and a contract is recognised by comparing its
 * first seven bytes, market and code, with those of a record. The index kept in a contract key is
 * a hint: FindCodeRec checks it, searches when it fails and stores the new one. Relative keys,
 * such as a main contract, are first turned into real ones by ResolveRelativeContract. The price,
 * minute and page functions build on these lookups and on the market heads.
 */
#include "core/code_tables.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "core/common_utils.h"
#include "core/period_codes.h"
#include "core/qh_code_index.h"
#include "platform/afx/bytes.h"

ST_CodeRec* g_pZqCodes = nullptr;
int32_t g_nZqCodes = 0;
ST_CodeRec* g_pQhCodes = nullptr;
int32_t g_nQhCodes = 0;
ST_MarketHead g_shMarketHead = {};
ST_MarketHead g_szMarketHead = {};
int32_t g_nShIndexPos = 0;
int32_t g_nSzIndexPos = 0;
std::vector<int16_t> g_zqNumberMaps[2];

ST_QhContract* g_pQhContracts = nullptr;
ST_PzKey* g_pPzKeys = nullptr;
int16_t g_nPzKeys = 0;
ST_PzSlots* g_pPzSlots = nullptr;
ST_OptSeries* g_pOptSeries[OPT_SERIES_BANKS] = {nullptr, nullptr};
int32_t g_nOptSeries[OPT_SERIES_BANKS] = {0, 0};
ST_QhMarket* g_pQhMarkets = nullptr;
int32_t g_nQhMarkets = 0;

ST_ZqHq* g_pZqHq = nullptr;
ST_QhHq* g_pQhHq = nullptr;

// A shortcut for FindCodeRecCached and FindZqCodeIndex, which use it once IndexIn has placed it
// inside the present table.
const ST_CodeRec* g_pSelectedCode = nullptr;
// A fresh start opens a contract on its day K-line.
int g_nKPeriod = PERIOD_TREND;
int g_nCodeInputMode = 0;
int g_nCodeInputSel = -1;
uint8_t g_bKeepPagePeriod = 0;
uint8_t g_bRestoringScreen = 0;
int16_t g_nPageKeyCount = 0;

namespace {

// Records, keys and variety entries are compared and copied as raw bytes, so market and code must
// stay at the front of their structures in this order.
constexpr size_t KEY_BYTES = 7;     // market byte + code
constexpr size_t PREFIX_BYTES = 4;  // market byte + variety prefix

bool HasZqTable() { return g_pZqCodes != nullptr && g_nZqCodes > 0; }
bool HasQhTable() { return g_pQhCodes != nullptr && g_nQhCodes > 0; }
bool HasQhContracts() { return HasQhTable() && g_pQhContracts != nullptr; }
bool IsZqMarket(uint8_t market) { return (market & 0xF0) == MKT_SH || (market & 0xF0) == MKT_SZ; }
const ST_MarketHead& HeadOf(uint8_t market) { return IsShMarket(market) ? g_shMarketHead : g_szMarketHead; }
// A low nibble that names no single category, such as that of 0x1F, falls back to category 0.
int CategoryOf(uint8_t market) { return (market & 0x0F) >= ZQ_CATEGORIES ? 0 : market & 0x0F; }
int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Index of a record inside a table, or -1 when the pointer is not one of its records.
int IndexIn(const ST_CodeRec* rec, const ST_CodeRec* table, int32_t count) {
  if (rec == nullptr || table == nullptr || count <= 0) return -1;
  // The comparison is made on integers because ordering pointers into different arrays is
  // undefined.
  uintptr_t p = reinterpret_cast<uintptr_t>(rec), base = reinterpret_cast<uintptr_t>(table);
  if (p < base) return -1;
  uintptr_t off = p - base;
  // An address in the middle of a record is refused along with one past the table.
  if (off % sizeof(ST_CodeRec) != 0 || off / sizeof(ST_CodeRec) >= static_cast<uintptr_t>(count)) return -1;
  return static_cast<int>(off / sizeof(ST_CodeRec));
}

// The stock-table rows a market byte names, clamped to the table: a category, a whole market
// (low nibble 6 or more) or, for other market bytes, the whole table.
struct Range {
  int first = 0;
  int count = 0;
};

Range CategoryRange(uint8_t market) {
  Range r;
  if (!HasZqTable()) return r;
  int first = 0, end = g_nZqCodes;
  if (IsZqMarket(market)) {
    const ST_MarketHead& head = HeadOf(market);
    int cat = market & 0x0F;
    if (cat >= ZQ_CATEGORIES) {
      // A whole market runs from its first category to the end of its last, so the categories must
      // lie one after another in the table.
      first = head.cat[0].first;
      end = head.cat[ZQ_CATEGORIES - 1].first + head.cat[ZQ_CATEGORIES - 1].count;
    } else {
      first = head.cat[cat].first;
      end = first + head.cat[cat].count;
    }
  }
  // Clamping turns a head that does not fit the table into a shorter or empty range, so loops over
  // the range stay inside the table.
  if (first < 0) first = 0;
  if (first > g_nZqCodes) first = g_nZqCodes;
  if (end > g_nZqCodes) end = g_nZqCodes;
  if (end < first) end = first;
  r.first = first;
  r.count = end - first;
  return r;
}

// A fixed-width field against a text: both end at a NUL, trailing blanks do not count, and only
// the field's width of the text is compared.
bool FieldEquals(const char* field, size_t width, const char* text) {
  // With a width of 6, the text "600000123" equals the field "600000", as the rest of the text is
  // not looked at.
  size_t fl = strnlen(field, width), tl = strnlen(text, width);
  while (fl > 0 && field[fl - 1] == ' ') --fl;
  while (tl > 0 && text[tl - 1] == ' ') --tl;
  return fl == tl && memcmp(field, text, fl) == 0;
}

const ST_OptSeries* SeriesOf(int index, int bank) {
  if (!HasQhContracts() || index < 0 || index >= g_nQhCodes) return nullptr;
  int s = g_pQhContracts[index].series;
  if (g_pOptSeries[bank] == nullptr || s < 0 || s >= g_nOptSeries[bank]) return nullptr;
  return &g_pOptSeries[bank][s];
}

// The contract's rank in its variety, read from the second bank for option-like contracts; 0 means
// that it has none.
int OwnSeriesOrder(int index) {
  int bank = (g_pQhContracts[index].kindFlags & QH_KIND_OPTION_LIKE) ? 1 : 0;
  const ST_OptSeries* s = SeriesOf(index, bank);
  return s ? s->order : 0;
}

uint32_t OpenInterest(int index) {
  // Read as unsigned, so a count above the signed range still compares as large. Without quotes it
  // is 0, and no main contract can be chosen.
  return g_pQhHq ? static_cast<uint32_t>(g_pQhHq[index].Word(QH_WORD_OPEN_INTEREST)) : 0;
}

bool ValidQh(int index) { return index >= 0 && index < g_nQhCodes; }

// Takes market, code and index from the table but leaves the selector, so the key still says how
// it was chosen.
void TakeContract(ST_ContractKey* key, int index) {
  memcpy(key, &g_pQhCodes[index], KEY_BYTES);
  key->index = static_cast<int16_t>(index);
}

struct Today {
  int year, month, day;
};

Today GetToday() {
  time_t now = CurrentTime();
  struct tm tm {};
  localtime_r(&now, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

// The number of slots a variety has filled; the zeroed slots after them would read as futures record 0.
int FilledSlots(const ST_PzSlots& slots) { return std::min<int>(slots.count, PZ_SLOTS); }

// The futures indexes of a variety's filled slots in order: the walk ends at a 0 slot other than
// slot 0, and negative or out-of-table slots are skipped.
int WalkSlots(const ST_PzSlots& slots, int out[PZ_SLOTS], bool* walkedAll) {
  int n = 0;
  const int filled = FilledSlots(slots);
  *walkedAll = filled == PZ_SLOTS;
  for (int i = 0; i < filled; ++i) {
    int v = slots.slot[i];
    // A 0 in slot 0 is the real record 0; in a later slot it ends the list.
    if (v == 0 && i > 0) {
      *walkedAll = false;
      break;
    }
    if (ValidQh(v)) out[n++] = v;
  }
  return n;
}

// Main contract of an exchange variety: the ranked contract with the strictly largest open interest.
int ResolveMainBySeries(ST_ContractKey* key, const ST_PzKey& pz, const ST_PzSlots& slots) {
  int list[PZ_SLOTS];
  bool walkedAll;
  int n = WalkSlots(slots, list, &walkedAll);
  uint32_t best = 0;
  int bestIndex = -1;
  auto consider = [&](int i) {
    if (OwnSeriesOrder(i) == 0) return;
    uint32_t oi = OpenInterest(i);
    // The strict comparison keeps the earlier contract on a tie and never picks one without open
    // interest: 500, 700, 700 gives the second.
    if (oi > best) {
      best = oi;
      bestIndex = i;
    }
  };
  for (int k = 0; k < n; ++k) consider(list[k]);
  // Contracts that overwrote the last slot lie between the last two filled slots in table order.
  if ((pz.flags & PZ_FLAG_OVERFLOW) && n >= 2) {
    // If the last two filled slots hold rows 40 and 46, rows 41 to 46 are tried. The prefix test
    // drops rows of other varieties, and trying row 46 twice changes nothing.
    for (int i = list[n - 2] + 1; i <= list[n - 1]; ++i)
      if (memcmp(&g_pQhCodes[i], key, PREFIX_BYTES) == 0) consider(i);
  }
  if (bestIndex < 0) return 0;
  TakeContract(key, bestIndex);
  return 1;
}

// Looks for the contract whose rank equals n exactly; a gap in the ranks is not filled by the next
// one. The key is changed only on success.
int ResolveNthBySeries(ST_ContractKey* key, const ST_PzKey& pz, const ST_PzSlots& slots, int n) {
  int found = -1;
  const int filled = FilledSlots(slots);
  for (int i = 0; i < filled && found < 0; ++i) {
    int v = slots.slot[i];
    // An empty slot means the list was not full, so there can be no overflowed contracts to search
    // either.
    if (v == 0 && i > 0) return 0;
    if (ValidQh(v) && OwnSeriesOrder(v) == n) found = v;
  }
  if (found < 0 && filled == PZ_SLOTS && (pz.flags & PZ_FLAG_OVERFLOW)) {
    int from = slots.slot[PZ_SLOTS - 2], to = slots.slot[PZ_SLOTS - 1];
    if (ValidQh(from) && ValidQh(to)) {
      for (int i = from + 1; i <= to && found < 0; ++i)
        if (memcmp(&g_pQhCodes[i], key, PREFIX_BYTES) == 0 && OwnSeriesOrder(i) == n) found = i;
    }
  }
  if (found < 0) return 0;
  TakeContract(key, found);
  // Stores the rank that was used, so a key that came with SEL_ALL leaves with 1.
  key->selector = static_cast<uint8_t>(n);
  return 1;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Month number (year x 12 + month) of a month-coded contract; the code's one year digit is read as
// the year of that digit nearest today.
int ContractMonthNumber(const ST_CodeRec& rec, int year) {
  // The last three code characters are one year digit and two month digits; anything else gives
  // -1, which the caller skips as past.
  const char* d = rec.code + 3;
  if (!IsDigit(d[0]) || !IsDigit(d[1]) || !IsDigit(d[2])) return -1;
  int y = year - year % 10 + (d[0] - '0');
  // The year is kept within year - 4 to year + 5. In 2028 the digits "103" first give 2021, which
  // is below 2024, so they become March 2031, month number 24375.
  if (y < year - 4)
    y += 10;
  else if (y > year + 5)
    y -= 10;
  return y * 12 + (d[1] - '0') * 10 + (d[2] - '0');
}

int ResolveMainByMonth(ST_ContractKey* key, const ST_PzSlots& slots, const Today& today) {
  int list[PZ_SLOTS];
  bool walkedAll;
  int n = WalkSlots(slots, list, &walkedAll);
  int current = today.year * 12 + today.month;
  uint32_t best = 0;
  int bestIndex = -1;
  for (int k = 0; k < n; ++k) {
    int i = list[k];
    // Months already past are left out, while the current month still competes.
    if (ContractMonthNumber(g_pQhCodes[i], today.year) < current) continue;
    uint32_t oi = OpenInterest(i);
    if (oi > best) {
      best = oi;
      bestIndex = i;
    }
  }
  if (bestIndex < 0) return 0;
  TakeContract(key, bestIndex);
  return 1;
}

int ResolveNthMonth(ST_ContractKey* key, const ST_PzKey& pz, int n, const Today& today) {
  // Months are counted from zero here, unlike in ContractMonthNumber, so that j % 12 and j / 12
  // give month and year directly.
  int e = today.year * 12 + (today.month - 1) - pz.monthOffset;
  int counted = 0;
  for (int j = e; j < e + PZ_SLOTS; ++j) {
    // Bit 0x4000 stands for January and each later month is one bit lower, down to 0x0008 for
    // December.
    if (!(pz.monthMask & (0x4000 >> (j % 12)))) continue;
    // The first month drops out once its last day has passed. On 20 May 2024, with offset 0, last
    // day 15 and all months traded, n = 1 gives June and the digits "406".
    if (j == e && today.day > pz.lastDay) continue;
    if (++counted < n) continue;
    // The search works on a copy, so the caller's key is untouched when the month has no record.
    ST_ContractKey probe = *key;
    int month = j % 12 + 1;
    probe.code[3] = static_cast<char>('0' + (j / 12) % 10);
    probe.code[4] = static_cast<char>('0' + month / 10);
    probe.code[5] = static_cast<char>('0' + month % 10);
    // The month is fixed by the calendar; if the table lacks it, the call fails and does not move
    // on to a later month.
    if (FindCodeRec(&probe, false) == nullptr) return 0;
    memcpy(key->code, probe.code, sizeof key->code);
    key->index = probe.index;
    return 1;
  }
  return 0;
}

// pos counts within category 0, the indexes, and must lie below that category's count.
ST_CodeRec* Category0Rec(const ST_MarketHead& head, int pos) {
  if (!HasZqTable() || pos < 0 || pos >= head.cat[0].count) return nullptr;
  int i = head.cat[0].first + pos;
  return i >= 0 && i < g_nZqCodes ? &g_pZqCodes[i] : nullptr;
}

}  // namespace

ST_CodeRec* GetCodeRecById(int32_t id) {
  if (id >= CODE_ID_ZQ && id < CODE_ID_QH) {
    int i = id - CODE_ID_ZQ;
    return HasZqTable() && i < g_nZqCodes ? &g_pZqCodes[i] : nullptr;
  }
  if (id >= CODE_ID_QH) {
    int64_t i = static_cast<int64_t>(id) - CODE_ID_QH;
    return HasQhTable() && i < g_nQhCodes ? &g_pQhCodes[i] : nullptr;
  }
  return nullptr;
}

ST_CodeRec* GetZqCodeRecByNumber(int16_t number) {
  if (number < 0 || !HasZqTable()) return nullptr;
  // Both markets share one number range: from ZQ_SZ_NUMBER_BASE on it is Shenzhen, and the base is
  // taken off to get the number within the market.
  int market = number >= ZQ_SZ_NUMBER_BASE ? 1 : 0;
  int inMarket = market ? number - ZQ_SZ_NUMBER_BASE : number;
  const std::vector<int16_t>& map = g_zqNumberMaps[market];
  if (inMarket >= static_cast<int>(map.size())) return nullptr;
  int i = map[inMarket];
  if (i < 0 || i >= g_nZqCodes) return nullptr;
  // Field 21 holds the number within its market, as the maps are built from it.
  return g_pZqCodes[i].number == inMarket ? &g_pZqCodes[i] : nullptr;
}

namespace {

// A stock-table index inside the category of a market of the two exchanges: CategoryRange's test
// without building the range (the index is inside the table, so its clamps change nothing).
bool InZqCategory(uint8_t market, int index) {
  // The low nibble is used unchecked, so the caller must already have refused values from
  // ZQ_CATEGORIES up, as SearchCodeRec does.
  const ST_MarketCat& cat = HeadOf(market).cat[market & 0x0F];
  return index >= cat.first && index < cat.first + cat.count;
}

// The stock key's table index where the hash gave none or one outside its category (`index`).
[[gnu::noinline]] int SearchZqCodes(const ST_ContractKey* key, int index) {
  Range r = CategoryRange(key->market);
  // A hash answer outside the category is thrown away, which makes the search below run.
  if (index >= 0 && IsZqMarket(key->market) && (index < r.first || index >= r.first + r.count)) index = -1;
  if (IsZqMarket(key->market)) {
    // Halving works because a category's rows are sorted by their seven key bytes; a row out of
    // order could be missed.
    int lo = r.first, hi = r.first + r.count - 1;
    while (lo <= hi && index < 0) {
      int mid = lo + (hi - lo) / 2;
      int c = memcmp(&g_pZqCodes[mid], key, KEY_BYTES);
      if (c == 0)
        index = mid;
      else if (c < 0)
        lo = mid + 1;
      else
        hi = mid - 1;
    }
  } else {
    // Other stock-table markets are not kept in sorted categories.
    for (int i = 0; i < g_nZqCodes && index < 0; ++i)
      if (memcmp(&g_pZqCodes[i], key, KEY_BYTES) == 0) index = i;
  }
  return index;
}

}  // namespace

// Finds a key's row without using or changing the index stored in it; found, when given, receives
// the record or null.
int SearchCodeRec(const ST_ContractKey* key, ST_CodeRec** found) {
  if (found) *found = nullptr;
  if (key == nullptr) return -1;
  int index = -1;
  if (IsQhMarket(key->market)) {
    if (!HasQhTable()) return -1;
    // For futures the hash index alone decides: a miss there is not followed by a search of the
    // table.
    index = FindIndexedQhCode(key);
    if (found && index >= 0) *found = &g_pQhCodes[index];
    return index;
  }
  if (!HasZqTable() || (key->market & 0x0F) >= ZQ_CATEGORIES) return -1;
  // A key the hash holds inside its category is the one the search finds, as a category holds each
  // key once; any other answer searches, so a table not yet indexed is answered right.
  index = FindIndexedZqCode(key);
  if (index < 0 || !IsZqMarket(key->market) || !InZqCategory(key->market, index)) index = SearchZqCodes(key, index);
  if (found && index >= 0) *found = &g_pZqCodes[index];
  return index;
}

// Returns the record of a key and refreshes the key's index. With trustIndex set, an index inside
// the table outranks the code: the key is overwritten with the record found there.
ST_CodeRec* FindCodeRec(ST_ContractKey* key, bool trustIndex) {
  if (key == nullptr || key->market == 0) return nullptr;
  bool qh = IsQhMarket(key->market);
  ST_CodeRec* table = qh ? g_pQhCodes : g_pZqCodes;
  int32_t count = qh ? g_nQhCodes : g_nZqCodes;
  if (table == nullptr || count <= 0) return nullptr;
  if (key->index >= 0 && key->index < count) {
    ST_CodeRec* rec = &table[key->index];
    // The stored index counts only while its record still has the same market and code, as a
    // reload can move rows.
    if (memcmp(rec, key, KEY_BYTES) == 0) return rec;
    if (trustIndex) {
      memcpy(key, rec, KEY_BYTES);
      return rec;
    }
  }
  ST_CodeRec* found = nullptr;
  int index = SearchCodeRec(key, &found);
  // The key's index has 16 bits, so a row beyond INT16_MAX is still returned but leaves -1 in the
  // key.
  key->index = static_cast<int16_t>(index >= 0 && index <= INT16_MAX ? index : -1);
  return found;
}

int GetCodeRecIndex(const ST_CodeRec* rec) {
  if (rec == nullptr) return -1;
  int i = IndexIn(rec, g_pZqCodes, g_nZqCodes);
  if (i >= 0) return i;
  i = IndexIn(rec, g_pQhCodes, g_nQhCodes);
  if (i >= 0) return i;
  // The record may be a copy held outside both tables, so it is looked up by its market and code.
  ST_ContractKey key{};
  memcpy(&key, rec, KEY_BYTES);
  return SearchCodeRec(&key);
}

ST_CodeRec* FindCodeRecCached(ST_ContractKey* key, int* index) {
  // When the key is the selected contract no search is needed. The position goes to index, and the
  // key's own index is left as it was.
  if (key != nullptr && g_pSelectedCode != nullptr && memcmp(g_pSelectedCode, key, KEY_BYTES) == 0) {
    bool qh = IsQhMarket(key->market);
    int i = IndexIn(g_pSelectedCode, qh ? g_pQhCodes : g_pZqCodes, qh ? g_nQhCodes : g_nZqCodes);
    if (i >= 0) {
      if (index) *index = i;
      return (qh ? g_pQhCodes : g_pZqCodes) + i;
    }
  }
  ST_CodeRec* rec = FindCodeRec(key, false);
  if (index) *index = rec ? key->index : -1;
  return rec;
}

// Tests the stored index without searching or repairing it; FindCodeRec does the repair.
int IsContractKeyStale(const ST_ContractKey* key) {
  if (key == nullptr || key->market == 0) return 1;
  bool qh = IsQhMarket(key->market);
  const ST_CodeRec* table = qh ? g_pQhCodes : g_pZqCodes;
  int32_t count = qh ? g_nQhCodes : g_nZqCodes;
  if (table == nullptr || key->index < 0 || key->index >= count) return 1;
  return memcmp(&table[key->index], key, KEY_BYTES) != 0 ? 1 : 0;
}

int32_t GetPriceBase(ST_ContractKey* key) {
  ST_CodeRec* rec = FindCodeRec(key, false);
  if (rec == nullptr) return 0;
  // These markets take their base from the live quote's previous settlement, so it is 0 until
  // quotes exist; the others use the base in the code record.
  if (key->market >= 0x30 && key->market <= 0x3F) {
    int i = IndexIn(rec, g_pQhCodes, g_nQhCodes);
    return g_pQhHq && i >= 0 ? g_pQhHq[i].Word(QH_WORD_PREV_SETTLEMENT) : 0;
  }
  return rec->priceBase;
}

ST_PzKey* FindPzKey(const ST_ContractKey* key) {
  if (key == nullptr || g_pPzKeys == nullptr || g_nPzKeys <= 0) return nullptr;
  // The table must be sorted by the four prefix bytes, the order ComparePzKeys gives.
  int lo = 0, hi = g_nPzKeys;  // first entry not below the key
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    if (memcmp(&g_pPzKeys[mid], key, PREFIX_BYTES) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo < g_nPzKeys && memcmp(&g_pPzKeys[lo], key, PREFIX_BYTES) == 0 ? &g_pPzKeys[lo] : nullptr;
}

// Turns a main or nth-contract key into the real contract it stands for now. A real key succeeds
// at once, unchecked; an unknown variety or a selector out of range returns 0 with the key
// unchanged.
int ResolveRelativeContract(ST_ContractKey* key) {
  if (key == nullptr) return 0;
  if (key->selector == SEL_REAL) return 1;
  const ST_PzKey* pz = FindPzKey(key);
  if (pz == nullptr || !HasQhContracts() || g_pPzSlots == nullptr) return 0;
  // A key for all contracts of a variety is represented by its first.
  int sel = key->selector == SEL_ALL ? 1 : key->selector;
  if (sel != SEL_MAIN && sel > SEL_NTH_LAST) return 0;
  // The slots run parallel to the variety keys, so the key's position picks them.
  const ST_PzSlots& slots = g_pPzSlots[pz - g_pPzKeys];
  // Month-coded markets are resolved by the calendar, the others by the ranks in the series table.
  if (!IsMonthCodedMarket(key->market)) {
    return sel == SEL_MAIN ? ResolveMainBySeries(key, *pz, slots) : ResolveNthBySeries(key, *pz, slots, sel);
  }
  Today today = GetToday();
  if (sel == SEL_MAIN) return ResolveMainByMonth(key, slots, today);
  if (!ResolveNthMonth(key, *pz, sel, today)) return 0;
  key->selector = static_cast<uint8_t>(sel);
  return 1;
}

int GetInstrumentCode(int index, char* buf) {
  if (buf == nullptr) return 0;
  buf[0] = 0;
  if (!HasQhContracts() || !ValidQh(index)) return 0;
  const char* id = g_pQhContracts[index].instrumentId;
  // An id may fill its field without a terminator, so its length is bounded by the field.
  CopyTrimRight(buf, id, static_cast<int>(strnlen(id, QH_INSTRUMENT_LEN)));
  return 1;
}

ST_CodeRec* FindContractByInstrumentCode(ST_ContractKey* key, const char* instrumentId) {
  if (key == nullptr || instrumentId == nullptr || !HasQhContracts()) return nullptr;
  // Looking one character past the field tells an id that just fits from one that is too long,
  // which is refused and not cut.
  size_t len = strnlen(instrumentId, QH_INSTRUMENT_LEN + 1);
  if (len == 0 || len > QH_INSTRUMENT_LEN) return nullptr;
  for (int i = 0; i < g_nQhCodes; ++i) {
    const char* id = g_pQhContracts[i].instrumentId;
    if (strnlen(id, QH_INSTRUMENT_LEN) == len && memcmp(id, instrumentId, len) == 0) {
      memcpy(key, &g_pQhCodes[i], KEY_BYTES);
      // The record's own number serves as the first guess; FindCodeRec checks it and corrects it
      // if needed.
      key->index = g_pQhCodes[i].number;
      key->selector = SEL_REAL;
      return FindCodeRec(key, false);
    }
  }
  return nullptr;
}

// Builds the six-character code from an instrument id: three characters for the variety, then the
// id's last three. For market '0', "cu2405" becomes "117405"; "rb2410" is not in the list and
// becomes "rb0410".
void MakeQhContractCode(ST_ContractKey* key, const char* instrumentId) {
  struct Prefix {
    uint8_t market;
    const char* letters;
    const char* code;
  };
  static const Prefix kPrefixes[] = {
      {'0', "cu", "117"}, {'0', "ru", "217"}, {'0', "al", "317"}, {'0', "fu", "517"},
      {'0', "zn", "ZN0"}, {'1', "a", "322"},  {'1', "m", "282"},  {'2', "CF", "771"},
  };
  if (key == nullptr || instrumentId == nullptr) return;
  size_t len = strlen(instrumentId);
  size_t letters = 0;
  while (letters < len && !IsDigit(instrumentId[letters])) ++letters;
  // An id that starts with a digit or has more than two leading letters leaves the key as it was.
  if (letters == 0 || letters > 2) return;
  // Zeros pad a short variety name to three characters, so "y" gives "y00".
  char prefix[3] = {'0', '0', '0'};
  memcpy(prefix, instrumentId, letters);
  for (const Prefix& p : kPrefixes) {
    if (p.market == key->market && strlen(p.letters) == letters && memcmp(p.letters, instrumentId, letters) == 0) {
      memcpy(prefix, p.code, 3);
      break;
    }
  }
  memcpy(key->code, prefix, 3);
  if (len >= 3) memcpy(key->code + 3, instrumentId + len - 3, 3);
}

int GetDefaultPageType(const ST_CodeRec* rec) {
  if (rec == nullptr) return 0;
  if (IsQhMarket(rec->market)) {
    if (g_nKPeriod > 1) return PAGE_QH_KLINE;
    if (g_nKPeriod == 0) return PAGE_QH_TICK;
    if (g_nKPeriod == 1) return PAGE_TREND;
    return 0xFFFF;
  }
  if (rec->market == MKT_SH || rec->market == MKT_SZ) {
    // An index's page depends on its position within category 0, not on its code, so the order of
    // the index rows matters.
    int p = GetCodeRecIndex(rec) - HeadOf(rec->market).cat[0].first;
    if (rec->market == MKT_SH) {
      static const int kSh[] = {20, 17, 18};
      if (p == 8) return 16;
      return p >= 0 && p < 3 ? kSh[p] : 17;
    }
    static const int kSz[] = {33, 30, 31};
    if (p == 9) return 29;
    return p >= 0 && p < 3 ? kSz[p] : 29;
  }
  if (g_nKPeriod == 0) return PAGE_QH_TICK;
  return g_nKPeriod <= 1 ? PAGE_TREND : PAGE_KLINE;
}

int GetPageTypeForCode(const char* code) {
  if (code == nullptr || !HasZqTable()) return 0;
  // The code alone is compared, so where both markets hold it the earlier row decides the page.
  for (int i = 0; i < g_nZqCodes; ++i)
    if (FieldEquals(g_pZqCodes[i].code, sizeof g_pZqCodes[i].code, code)) return GetDefaultPageType(&g_pZqCodes[i]);
  return 0;
}

// Gives the index record an index page shows. Two pages look for their index by name and use a
// fixed position if it is missing; the others go by position alone.
ST_CodeRec* GetIndexCodeRec(int pageType) {
  if (!HasZqTable()) return nullptr;
  switch (pageType) {
    case 16: {
      ST_CodeRec* rec = FindZqCodeRec("上证180", MKT_SH, ZQ_MATCH_NAME);
      return rec ? rec : Category0Rec(g_shMarketHead, 9);
    }
    case 17: return Category0Rec(g_shMarketHead, 1);
    case 18: return Category0Rec(g_shMarketHead, 2);
    case 19: case 20: case 21: case 22: case 23: return Category0Rec(g_shMarketHead, 0);
    case 29: {
      // A Shenzhen index page falls back to the first Shenzhen index, not to a Shanghai one.
      ST_CodeRec* rec = FindZqCodeRec("深证综指", MKT_SZ, ZQ_MATCH_NAME);
      return rec ? rec : Category0Rec(g_szMarketHead, 0);
    }
    case 30: return Category0Rec(g_szMarketHead, 1);
    case 31: return Category0Rec(g_szMarketHead, 2);
    case 32: case 33: case 34: case 35: case 36: return Category0Rec(g_szMarketHead, 0);
    case 47: return Category0Rec(g_shMarketHead, g_nShIndexPos);
    default: return nullptr;
  }
}

int FindZqCodeIndex(const char* text, uint8_t market, int kind) {
  if (!HasZqTable()) return -1;
  Range r = CategoryRange(market);
  // An empty text stands for the first row of the range. If the range is empty this can equal the
  // table's size, which FindZqCodeRec checks for.
  if (text == nullptr || text[0] == 0) return r.first;
  if (kind != ZQ_MATCH_CODE && kind != ZQ_MATCH_NAME) return -1;
  auto matches = [&](const ST_CodeRec& rec) {
    return kind == ZQ_MATCH_CODE ? FieldEquals(rec.code, sizeof rec.code, text)
                                 : FieldEquals(rec.name, sizeof rec.name, text);
  };
  // Several rows may match the text, so the selected contract is preferred when it is one of them.
  int sel = IndexIn(g_pSelectedCode, g_pZqCodes, g_nZqCodes);
  if (sel >= r.first && sel < r.first + r.count && matches(g_pZqCodes[sel])) return sel;
  for (int i = r.first; i < r.first + r.count; ++i)
    if (matches(g_pZqCodes[i])) return i;
  return -1;
}

ST_CodeRec* FindZqCodeRec(const char* text, uint8_t market, int kind) {
  int i = FindZqCodeIndex(text, market, kind);
  return i >= 0 && i < g_nZqCodes ? &g_pZqCodes[i] : nullptr;
}

int GetZqCategoryCount(uint8_t market) { return CategoryRange(market).count; }
int GetZqCategoryFirst(uint8_t market) { return CategoryRange(market).first; }

ST_CodeRec* GetMarketIndexRec(uint8_t market) {
  if (!HasZqTable()) return nullptr;
  // Any market byte that is not Shanghai's is answered with the Shenzhen index.
  int pos = IsShMarket(market) ? g_nShIndexPos : g_nSzIndexPos;
  int i = HeadOf(market).cat[0].first + pos;
  return pos >= 0 && i >= 0 && i < g_nZqCodes ? &g_pZqCodes[i] : nullptr;
}

const ST_MarketHead* GetMarketHead(uint8_t market) { return HasZqTable() ? &HeadOf(market) : nullptr; }

int GetZqPriceUnit(uint8_t market) {
  if (!HasZqTable()) return 1;
  int divisor = HeadOf(market).cat[CategoryOf(market)].priceDivisor;
  // A missing or negative divisor becomes 1, so the result can be divided by.
  return divisor > 0 ? divisor : 1;
}

int GetZqDecimalsByMarket(uint8_t market) { return market == 0x12 || (market & 0x0F) == 3 ? 3 : 2; }
int GetZqDecimals(const ST_ContractKey* key) { return key ? GetZqDecimalsByMarket(key->market) : 2; }

// Trading minutes elapsed at a clock minute. With sessions 570 to 690 and 780 to 900, minute 600
// gives 30, minute 720 in the break gives 120 and minute 781 gives 121; past the close it is the
// day's total.
int TimeToMinuteIndex(uint8_t market, int minute) {
  const ST_MarketHead* head = GetMarketHead(market);
  if (head == nullptr) return 0;
  const ST_MarketCat& c = head->cat[CategoryOf(market)];
  int16_t t = static_cast<int16_t>(minute);
  if (t <= c.open1) return 0;
  if (t <= c.close1) return t - c.open1;
  if (t <= c.open2) return c.close1 - c.open1;
  if (t <= c.close2) return t - c.open2 + c.close1 - c.open1;
  return c.totalMinutes;
}

// The reverse of TimeToMinuteIndex. With the same sessions, index 120 gives 690, the first close,
// while 121 passes it and has the break of 90 added, giving 781. A result past the second close is
// held there.
int MinuteIndexToTime(uint8_t market, int index) {
  const ST_MarketHead* head = GetMarketHead(market);
  if (head == nullptr) return 0;
  const ST_MarketCat& c = head->cat[CategoryOf(market)];
  int r = index + c.open1;
  if (r <= c.close1) return r;
  r += c.open2 - c.close1;
  return r > c.close2 ? c.close2 : r;
}

namespace {

// Shared by the three functions below, which differ in how they find rec. A null record yields
// unit 1 and zeros, so an index of 0 does not prove that the contract was found.
int32_t PriceUnitOf(ST_ContractKey* key, ST_CodeRec* rec, int16_t* decimals, uint8_t* flag, int* index) {
  int16_t dec = 0;
  uint8_t fl = 0;
  int idx = 0;
  int32_t unit = 1;
  if (rec != nullptr) {
    if (IsQhMarket(key->market)) {
      idx = IndexIn(rec, g_pQhCodes, g_nQhCodes);
      if (idx >= 0 && g_pQhContracts != nullptr) {
        dec = g_pQhContracts[idx].decimals;
        fl = g_pQhContracts[idx].varietyFlags;
        unit = GetPriceDivisor(dec);
      } else {
        // Without contract data the defaults stand, and the index must not leave as -1.
        idx = 0;
      }
    } else {
      idx = IndexIn(rec, g_pZqCodes, g_nZqCodes);
      if (idx < 0) idx = 0;
      dec = static_cast<int16_t>(GetZqDecimals(key));
      unit = GetZqPriceUnit(key->market);
    }
  }
  if (decimals) *decimals = dec;
  if (flag) *flag = fl;
  if (index) *index = idx;
  return unit;
}

}  // namespace

int32_t GetPriceUnitAndIndex(ST_ContractKey* key, int16_t* decimals, uint8_t* flag, int* index) {
  return PriceUnitOf(key, FindCodeRec(key, false), decimals, flag, index);
}

int32_t GetPriceUnitCached(ST_ContractKey* key, int16_t* decimals, uint8_t* flag) {
  return PriceUnitOf(key, FindCodeRecCached(key), decimals, flag, nullptr);
}

int32_t GetPriceUnit(ST_ContractKey* key, int16_t* decimals, uint8_t* flag) {
  return PriceUnitOf(key, FindCodeRec(key, false), decimals, flag, nullptr);
}

int32_t GetQhPriceUnit(int index, int16_t* decimals) {
  int16_t dec = HasQhContracts() && ValidQh(index) ? g_pQhContracts[index].decimals : 0;
  if (decimals) *decimals = dec;
  return GetPriceDivisor(dec);
}

int ComparePzKeys(const ST_PzKey* a, const ST_PzKey* b) { return Sign(memcmp(a, b, PREFIX_BYTES)); }

int CompareQhOtherCodes(int a, int b) {
  const ST_CodeRec& ra = g_pQhCodes[a];
  const ST_CodeRec& rb = g_pQhCodes[b];
  auto ps = [](uint8_t m) { return m >= MKT_PS_FIRST && m <= MKT_PS_LAST; };
  // Within this group of markets the market byte is ignored, so the same four code bytes compare
  // as equal across them.
  if (ps(ra.market) && ps(rb.market)) return Sign(memcmp(ra.code, rb.code, 4));
  return Sign(memcmp(&ra, &rb, KEY_BYTES));
}

int CompareQhFutureCodes(int a, int b) {
  const ST_CodeRec& ra = g_pQhCodes[a];
  const ST_CodeRec& rb = g_pQhCodes[b];
  // Contracts of one exchange variety are ordered by rank before code; those without a series
  // count as 0 and come first.
  if (memcmp(&ra, &rb, PREFIX_BYTES) == 0 && ra.market <= MKT_EXCHANGE_LAST) {
    const ST_OptSeries* sa = SeriesOf(a, 0);
    const ST_OptSeries* sb = SeriesOf(b, 0);
    int oa = sa ? sa->order : 0, ob = sb ? sb->order : 0;
    if (oa != ob) return oa < ob ? -1 : 1;
  }
  return Sign(memcmp(&ra, &rb, KEY_BYTES));
}

int CompareQhInstrumentIds(int a, int b) {
  const ST_QhContract& ca = g_pQhContracts[a];
  const ST_QhContract& cb = g_pQhContracts[b];
  // The type is compared as a signed byte, so values from 0x80 up sort before 0.
  int ta = static_cast<int8_t>(ca.type), tb = static_cast<int8_t>(cb.type);
  if (ta != tb) return ta < tb ? -1 : 1;
  size_t la = strnlen(ca.instrumentId, QH_INSTRUMENT_LEN), lb = strnlen(cb.instrumentId, QH_INSTRUMENT_LEN);
  int c = memcmp(ca.instrumentId, cb.instrumentId, la < lb ? la : lb);
  if (c != 0) return Sign(c);
  // When one id begins with the other, the shorter comes first: "cu240" before "cu2401".
  return la < lb ? -1 : (la > lb ? 1 : 0);
}

// For searching a sorted list by variety: 0 for a contract of the key's variety, otherwise the
// side on which the key lies. The index is not checked.
int MatchQhCodePrefix(const ST_ContractKey* key, int index) {
  const ST_CodeRec& rec = g_pQhCodes[index];
  if (memcmp(key, &rec, PREFIX_BYTES) == 0) return 0;
  return Sign(memcmp(key, &rec, KEY_BYTES));
}

int32_t QhMarketOffset(uint8_t market) {
  // The offset is a little-endian number starting at byte 9 of the market's entry, read with
  // LoadLE as it need not be aligned. An unknown market gives 0, just as a stored offset of 0
  // would.
  for (int32_t i = 0; g_pQhMarkets != nullptr && i < g_nQhMarkets; ++i)
    if (g_pQhMarkets[i].data[0] == market) return LoadLE<int32_t>(g_pQhMarkets[i].data + 9);
  return 0;
}
