/*
 * Loads the followed contracts into g_carePz from two profile sections, first the initial lines
 * and then the user's own, and writes the user's section back when a slot has moved away from its
 * initial contract. LayoutCarePzSlot then ties a slot to a row of the code tables and fixes its
 * fields, divisors and decimals. CarePzFieldValue reads the quote at that row, after CarePzCodeRec
 * has confirmed that the row still holds the slot's contract. A byFieldCount of 0 marks a slot
 * with nothing to show.
 */
#include "core/care_pz.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/code_tables.h"
#include "core/ini_helpers.h"
#include "core/quote_store.h"
#include "platform/afx/cstring.h"

namespace {

constexpr char kInitSection[] = "InitCarePz";
constexpr char kUserSection[] = "CarePz";

// Lines of [InitCarePz] taken at the last load: [CarePz] is written with as many.
int g_nCarePzLines = 0;

// One profile line "market(hex) code [selector]"; false without market and code.
bool ParseCarePzLine(const char* value, ST_ContractKey* key) {
  unsigned market = 0;
  char code[64] = {};
  int selector = 0;
  int n = std::sscanf(value, "%x %63s %d", &market, code, &selector);
  // The selector may be missing, but market and code may not. Market 0 is refused because it marks
  // an empty slot.
  if (n < 2 || market == 0 || market > 0xFF) return false;
  *key = ST_ContractKey{};
  key->market = static_cast<uint8_t>(market);
  // A longer code is cut to the key's width; the field has no terminator of its own, so readers
  // must bound it.
  std::memcpy(key->code, code, std::min<size_t>(std::strlen(code), sizeof key->code));
  key->selector = n >= 3 && selector > 0 && selector <= 0xFF ? static_cast<uint8_t>(selector) : 0;
  return true;
}

void SetName(ST_CarePz* slot, const char* name) {
  size_t n = GbkSafeLength(name, CARE_PZ_NAME_LEN);
  std::memset(slot->szName, 0, sizeof slot->szName);
  std::memcpy(slot->szName, name, n);
}

int ReadLines(const char* section, CStringArray* keys, CStringArray* values, const char* file) {
  // Keys and values come from two separate reads, so the smaller count is taken and an index below
  // it is valid in both arrays.
  ReadIniSectionKeys(section, keys, file);
  ReadIniSectionValues(section, values, file);
  return static_cast<int>(std::min(keys->GetSize(), values->GetSize()));
}

bool SameKey(const ST_ContractKey& a, const ST_ContractKey& b) {
  // The key's table index is left out: it is a position in the present tables and says nothing
  // about which contract was chosen.
  return a.market == b.market && std::memcmp(a.code, b.code, sizeof a.code) == 0 && a.selector == b.selector;
}

// change x 10000 / base, rounded half away from zero; 0 without a base.
int32_t RoundedPercent(int64_t change, int64_t base) {
  if (base == 0) return 0;
  int64_t num = change * 10000;
  int64_t q = num / base;
  int64_t r = num % base;
  // The sign comes from num and base because q may be 0. For change -1 and base 16000, num is
  // -10000, q is 0 and r is -10000; twice 10000 reaches 16000, so the result is -1.
  if (2 * std::llabs(r) >= std::llabs(base)) q += (num < 0) != (base < 0) ? -1 : 1;
  return static_cast<int32_t>(q);
}

// What a kind of contract shows in its pane: count fields, each with a kind (see CarePzFieldValue)
// and a style, whose low nibble 8 marks a plain count.
struct Layout {
  uint8_t count;
  uint8_t kind[4];
  uint8_t style[4];
};

const Layout kStock = {4, {7, CARE_PZ_CHANGE, CARE_PZ_CHANGE_PERCENT, 8}, {0x12, 0x11, 0x11, 0x48}};
const Layout kIndex = {4, {7, CARE_PZ_CHANGE, CARE_PZ_CHANGE_PERCENT, 9}, {0x12, 0x11, 0x11, 0x48}};
const Layout kBidAsk = {4, {7, CARE_PZ_CHANGE, 10, 16}, {0x14, 0x11, 0x14, 0x14}};
const Layout kThree = {3, {7, CARE_PZ_CHANGE, CARE_PZ_CHANGE_PERCENT, 0}, {0x14, 0x11, 0x11, 0}};
const Layout kFutures = {4, {7, CARE_PZ_CHANGE, CARE_PZ_CHANGE_PERCENT, 8}, {0x14, 0x11, 0x11, 0x48}};

}  // namespace

void LoadCarePz(const char* file) {
  for (ST_CarePz& s : g_carePz) {
    s = ST_CarePz{};
    // 0 would name the first record of a table, so an unplaced slot holds -1.
    s.nIndex = -1;
  }
  for (ST_ContractKey& k : g_initCarePzKeys) k = ST_ContractKey{};
  g_nCarePzLines = 0;
  CStringArray keys, values;
  int n = ReadLines(kInitSection, &keys, &values, file);
  if (n == 0) return;
  if (n > CARE_PZ_SLOTS) n = CARE_PZ_SLOTS;
  // Counts lines that fail to parse as well, since slots and lines are matched by position.
  g_nCarePzLines = n;
  for (int i = 0; i < n; ++i) {
    ST_ContractKey key{};
    if (!ParseCarePzLine(values[i], &key)) continue;
    SetName(&g_carePz[i], keys[i]);
    g_carePz[i].key = key;
    // The initial key stays here when a user line replaces the slot's key below; SaveCarePz
    // compares the two.
    g_initCarePzKeys[i] = key;
  }
  CStringArray userKeys, userValues;
  // User lines replace the initial ones by position, so a section with another number of lines is
  // ignored whole.
  if (ReadLines(kUserSection, &userKeys, &userValues, file) != n) return;
  for (int i = 0; i < n; ++i) {
    ST_ContractKey key{};
    if (!ParseCarePzLine(userValues[i], &key)) continue;
    SetName(&g_carePz[i], userKeys[i]);
    g_carePz[i].key = key;
  }
}

void SaveCarePz(const char* file) {
  bool changed = false;
  for (int i = 0; i < CARE_PZ_SLOTS; ++i) changed = changed || !SameKey(g_carePz[i].key, g_initCarePzKeys[i]);
  if (!changed || g_nCarePzLines == 0) return;
  CStringArray names, values;
  for (int i = 0; i < g_nCarePzLines; ++i) {
    const ST_CarePz& s = g_carePz[i];
    // One byte longer than the field, which may be filled without a terminator.
    char code[sizeof s.key.code + 1] = {};
    std::memcpy(code, s.key.code, sizeof s.key.code);
    // An emptied slot keeps its line, so that the section still has as many lines as the defaults.
    if (s.key.market == 0 || code[0] == '\0') std::strcpy(code, "-");
    char value[32];
    // The form ParseCarePzLine reads: market 0x11, code 600000 and selector 0 give "11 600000  0".
    std::snprintf(value, sizeof value, "%2x %s %2d", s.key.market, code, s.key.selector);
    char name[24] = {};
    std::memcpy(name, s.szName, strnlen(s.szName, CARE_PZ_NAME_LEN));
    // A line needs a key name, so the third slot without one is written as "CarePz3".
    if (name[0] == '\0') std::snprintf(name, sizeof name, "CarePz%d", i + 1);
    names.Add(CString(name));
    values.Add(CString(value));
  }
  WriteIniSection(kUserSection, names, values, file);
}

bool LayoutCarePzSlot(ST_CarePz* s) {
  // Cleared before the checks, so that each early return leaves a slot CarePzCodeRec rejects.
  s->nIndex = -1;
  s->byFieldCount = 0;
  s->szPaneText[0] = '\0';
  if (s->key.market == 0) return false;
  bool futures = IsQhMarket(s->key.market);
  // Puts the concrete contract into the key before the table search. A main-contract selector
  // stays in the key, so a later layout resolves it again.
  if (futures) ResolveRelativeContract(&s->key);
  const ST_CodeRec* rec = FindCodeRec(&s->key, false);
  if (rec == nullptr) return false;
  // Quotes are read at the same position as the code record, so this index serves both arrays.
  int index = futures ? static_cast<int>(rec - g_pQhCodes) : static_cast<int>(rec - g_pZqCodes);
  const Layout* layout;
  int16_t divisor = 1, decimals = 0;
  if (futures) {
    if (g_pQhHq == nullptr || index < 0 || index >= g_nQhCodes) return false;
    divisor = static_cast<int16_t>(GetQhPriceUnit(index, &decimals));
    s->byContractFlags = g_pQhContracts != nullptr ? g_pQhContracts[index].varietyFlags : 0;
    // The pane-layout flag is tested first and wins when both flags are set.
    layout = (s->byContractFlags & QH_VF_PANE_LAYOUT) != 0    ? &kBidAsk
             : (s->byContractFlags & QH_VF_PRICE_CHANGE) != 0 ? &kThree
                                                               : &kFutures;
  } else {
    if (g_pZqHq == nullptr || index < 0 || index >= g_nZqHqSh + g_nZqHqSz) return false;
    divisor = static_cast<int16_t>(GetZqPriceUnit(s->key.market));
    decimals = static_cast<int16_t>(GetZqDecimalsByMarket(s->key.market));
    s->byContractFlags = 0;
    layout = (s->key.market & 0x0F) == 0 ? &kIndex : &kStock;
  }
  s->nIndex = index;
  s->nDivisor = divisor;
  s->nDecimals = decimals;
  s->byFieldCount = layout->count;
  for (int f = 0; f < 4; ++f) {
    s->byKind[f] = layout->kind[f];
    s->byStyle[f] = layout->style[f];
    bool percent = layout->kind[f] == CARE_PZ_CHANGE_PERCENT;
    bool count = (layout->style[f] & 0x0F) == 8;
    // A percentage is held in hundredths, so 123 with divisor 100 and 2 decimals reads 1.23. A
    // count is shown undivided, and other fields take the contract's own price unit.
    s->nFieldDivisor[f] = percent ? 100 : count ? 1 : divisor;
    s->nFieldDecimals[f] = percent ? 2 : count ? 0 : decimals;
  }
  return true;
}

const ST_CodeRec* CarePzCodeRec(const ST_CarePz& s) {
  if (s.byFieldCount == 0 || s.nIndex < 0) return nullptr;
  const ST_CodeRec* rec = nullptr;
  if (IsQhMarket(s.key.market)) {
    if (g_pQhCodes != nullptr && g_pQhHq != nullptr && s.nIndex < g_nQhCodes) rec = &g_pQhCodes[s.nIndex];
  } else if (g_pZqCodes != nullptr && g_pZqHq != nullptr && s.nIndex < g_nZqCodes &&
             s.nIndex < g_nZqHqSh + g_nZqHqSz) {
    rec = &g_pZqCodes[s.nIndex];
  }
  // The tables may have changed since the layout, so the row's market and code are compared again
  // before its quote is used.
  if (rec == nullptr || rec->market != s.key.market || std::memcmp(rec->code, s.key.code, sizeof rec->code) != 0)
    return nullptr;
  return rec;
}

int32_t CarePzFieldValue(const ST_CarePz& s, int f, int32_t* base) {
  *base = 0;
  const ST_CodeRec* rec = CarePzCodeRec(s);
  if (rec == nullptr || f < 0 || f >= s.byFieldCount) return 0;
  bool futures = IsQhMarket(s.key.market);
  auto word = [&](int n) -> int32_t {
    if (futures) return n >= 1 && n <= 31 ? g_pQhHq[s.nIndex].Word(n) : 0;
    return n >= 1 && n <= 30 ? g_pZqHq[s.nIndex].Word(n) : 0;
  };
  // Futures of the exchanges compare with the previous settlement, everything else with the price base.
  *base = futures && s.key.market < 0x40 ? word(QH_WORD_PREV_SETTLEMENT) : rec->priceBase;
  uint8_t kind = s.byKind[f];
  // Kind 7 gives word 8, the same word the change below is computed from.
  if (kind < 32) return word(kind + 1);
  int32_t last = word(8);
  // Without a last price the change is 0; subtracting would show the whole base as a fall.
  int64_t change = last == 0 ? 0 : static_cast<int64_t>(last) - *base;
  if (kind == CARE_PZ_CHANGE) return static_cast<int32_t>(change);
  if (kind == CARE_PZ_CHANGE_PERCENT) return RoundedPercent(change, *base);
  return 0;
}
