#include "core/qh_code_index.h"

#include <bit>
#include <cstring>
#include <vector>

#include "core/code_tables.h"

namespace {

// Open addressing with linear probing at a load of at most one half. A slot keeps the upper hash
// bits beside the record index, so a probe reads the table only when they agree.
struct Slot {
  uint32_t tag;
  int32_t index;  // -1: empty
};

struct Index {
  const ST_CodeRec* table = nullptr;
  int32_t count = 0;
  std::vector<Slot> slots;
  size_t mask = 0;
};

// Built before first use, so a lookup reads them without a guard.
constinit Index g_qhIndex;
constinit Index g_zqIndex;

// The 7 key bytes as a number, read in two overlapping words: a 7-byte copy into a 64-bit value
// would wait on the store of its pieces.
uint64_t KeyBits(const void* p) {
  uint32_t lo, hi;
  std::memcpy(&lo, p, 4);
  std::memcpy(&hi, static_cast<const uint8_t*>(p) + 3, 4);
  return lo | static_cast<uint64_t>(hi >> 8) << 32;
}

uint64_t Mix(uint64_t k) {
  k ^= k >> 29;
  k *= 0xBF58476D1CE4E5B9ull;
  k ^= k >> 32;
  return k;
}

void Build(Index& x, const ST_CodeRec* table, int32_t count) {
  x.table = table;
  x.count = table ? count : 0;
  if (x.count <= 0) {
    x.slots.clear();
    x.mask = 0;
    return;
  }
  size_t size = std::bit_ceil(static_cast<size_t>(x.count) * 2);
  x.slots.assign(size, Slot{0, -1});
  x.mask = size - 1;
  for (int32_t i = 0; i < x.count; ++i) {
    uint64_t k = KeyBits(&table[i]);
    uint64_t h = Mix(k);
    uint32_t tag = static_cast<uint32_t>(h >> 32);
    size_t at = static_cast<size_t>(h) & x.mask;
    bool seen = false;
    for (; x.slots[at].index >= 0 && !seen; at = (at + 1) & x.mask)
      seen = x.slots[at].tag == tag && KeyBits(&table[x.slots[at].index]) == k;
    // A later record with the key of an earlier one is never the answer: the first in table order is.
    if (!seen) x.slots[at] = Slot{tag, i};
  }
}

// The first record of the key in the indexed table, -1 when the index holds none.
inline int Probe(const Index& x, const ST_ContractKey* key) {
  uint64_t k = KeyBits(key);
  uint64_t h = Mix(k);
  uint32_t tag = static_cast<uint32_t>(h >> 32);
  for (size_t at = static_cast<size_t>(h) & x.mask; x.slots[at].index >= 0; at = (at + 1) & x.mask) {
    const Slot& s = x.slots[at];
    if (s.tag == tag && KeyBits(&x.table[s.index]) == k) return s.index;
  }
  return -1;
}

bool Current(const Index& x, const ST_CodeRec* table, int32_t count) {
  return table != nullptr && count > 0 && x.table == table && x.count == count && !x.slots.empty();
}

}  // namespace

void IndexQhCodes() { Build(g_qhIndex, g_pQhCodes, g_nQhCodes); }

int FindIndexedQhCode(const ST_ContractKey* key) {
  if (g_pQhCodes == nullptr || g_nQhCodes <= 0) return -1;
  if (Current(g_qhIndex, g_pQhCodes, g_nQhCodes)) return Probe(g_qhIndex, key);
  for (int i = 0; i < g_nQhCodes; ++i)
    if (std::memcmp(&g_pQhCodes[i], key, 7) == 0) return i;
  return -1;
}

void IndexZqCodes() { Build(g_zqIndex, g_pZqCodes, g_nZqCodes); }

int FindIndexedZqCode(const ST_ContractKey* key) {
  return Current(g_zqIndex, g_pZqCodes, g_nZqCodes) ? Probe(g_zqIndex, key) : -1;
}

void PrefetchIndexedZqCode(const void* keyBytes) {
  if (g_zqIndex.slots.empty()) return;
  __builtin_prefetch(&g_zqIndex.slots[static_cast<size_t>(Mix(KeyBits(keyBytes))) & g_zqIndex.mask]);
}
