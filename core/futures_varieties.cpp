/*
 * Keeps the table of futures varieties, loads and saves it as raw records, and links contracts to
 * entries by index. A variety and a code record match when their first four bytes are equal.
 * Loading leaves the contract links alone, so UpdateFutVarities must follow it. That pass links,
 * adds missing varieties to a table that is not empty, and if it added any, links again and saves.
 */
#include "core/futures_varieties.h"

#include <cmath>
#include <cstring>
#include <string>

#include "platform/afx/atomic_file.h"
#include "platform/afx/path.h"
#include "core/code_tables.h"
#include "core/common_utils.h"

std::vector<ST_FutVarity> g_futVarities;

namespace {

// Both structs must begin with the same four key bytes: FindVarity compares them and MakeVarity
// copies them.
constexpr size_t PREFIX_BYTES = 4;

std::string VarityPath() { return ResolvePath(std::string(g_strAppDir) + FUT_VARITY_FILE); }

bool InDefaultRange(int32_t v) { return v >= 0 && v <= FUT_VARITY_MAX_DEFAULT; }

bool IsSound(const ST_FutVarity& v) {
  return std::isfinite(v.priceTick) && v.priceTick >= 0 && InDefaultRange(v.defaultLots) &&
         InDefaultRange(v.stopLossPoints) && InDefaultRange(v.trailingPoints) && InDefaultRange(v.takeProfitPoints);
}

int FindVarity(const ST_CodeRec& rec) {
  for (size_t i = 0; i < g_futVarities.size(); ++i)
    if (memcmp(&g_futVarities[i], &rec, PREFIX_BYTES) == 0) return static_cast<int>(i);
  return -1;
}

void LinkAll() {
  for (int i = 0; i < g_nQhCodes; ++i) {
    ST_QhContract& c = g_pQhContracts[i];
    c.varity = -1;
    if (c.varietyFlags & QH_VF_LISTED) {
      int v = FindVarity(g_pQhCodes[i]);
      // The link is stored in 16 bits; an index above 32767 becomes -1, the same as no match.
      c.varity = static_cast<int16_t>(v <= INT16_MAX ? v : -1);
    }
  }
}

const ST_OptSeries* Bank1Series(const ST_QhContract& c) {
  if (g_pOptSeries[0] == nullptr || c.series < 0 || c.series >= g_nOptSeries[0]) return nullptr;
  return &g_pOptSeries[0][c.series];
}

ST_FutVarity MakeVarity(const ST_CodeRec& rec, const ST_QhContract& c, const ST_OptSeries& s) {
  ST_FutVarity v{};
  memcpy(&v, &rec, PREFIX_BYTES);
  v.letters[0] = c.instrumentId[0];
  // A character above '9' is taken as a second letter: "cu2405" gives c and u, while "m2405" gives
  // m and leaves the second place zero.
  if (c.instrumentId[1] > '9') v.letters[1] = c.instrumentId[1];
  // A tick of 5 with divisor 10 gives 0.5; without a positive divisor the tick is used as it
  // stands.
  v.priceTick = s.tickDivisor > 0 ? static_cast<double>(s.priceTick) / s.tickDivisor : s.priceTick;
  v.lotSize = s.lotSize;
  v.defaultLots = 1;
  return v;
}

// The entry goes behind the last one of the same market, or to the end when the market is new.
// Entries after that point move up one index, so existing links are stale until LinkAll runs
// again.
void InsertVarity(const ST_FutVarity& v) {
  size_t at = g_futVarities.size();
  for (size_t i = g_futVarities.size(); i-- > 0;) {
    if (g_futVarities[i].market == v.market) {
      at = i + 1;
      break;
    }
  }
  g_futVarities.insert(g_futVarities.begin() + static_cast<ptrdiff_t>(at), v);
}

}  // namespace

VarityLoad LoadFutVarities() {
  std::string path = VarityPath();
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) return VarityLoad::Missing;
  bool damaged = bytes.size() % sizeof(ST_FutVarity) != 0;
  std::vector<ST_FutVarity> table(damaged ? 0 : bytes.size() / sizeof(ST_FutVarity));
  for (size_t i = 0; i < table.size() && !damaged; ++i) {
    memcpy(&table[i], bytes.data() + i * sizeof(ST_FutVarity), sizeof(ST_FutVarity));
    damaged = !IsSound(table[i]);
  }
  if (damaged) {
    CString line;
    line.Format("%s damaged (%zu bytes), not loaded", FUT_VARITY_FILE, bytes.size());
    WriteLog(line);
    return VarityLoad::Damaged;
  }
  // Swapped in after every record has passed, so a damaged file cannot replace part of the table.
  g_futVarities.swap(table);
  return VarityLoad::Loaded;
}

bool SaveFutVarities() {
  return WriteFileAtomic(VarityPath(), g_futVarities.data(), g_futVarities.size() * sizeof(ST_FutVarity));
}

void UpdateFutVarities() {
  if (g_futVarities.empty() || g_pQhCodes == nullptr || g_pQhContracts == nullptr || g_nQhCodes <= 0) return;
  LinkAll();
  bool added = false;
  for (int i = 0; i < g_nQhCodes; ++i) {
    const ST_QhContract& c = g_pQhContracts[i];
    const ST_CodeRec& rec = g_pQhCodes[i];
    if (c.varity >= 0 || (c.kindFlags & QH_KIND_OPTION_LIKE) || rec.market > MKT_EXCHANGE_LAST) continue;
    const ST_OptSeries* s = Bank1Series(c);
    // One variety per key, even when several of its contracts carry no listed-variety flag.
    if (s == nullptr || s->order == 0 || FindVarity(rec) >= 0) continue;
    InsertVarity(MakeVarity(rec, c, *s));
    added = true;
  }
  if (!added) return;
  LinkAll();
  SaveFutVarities();
}
