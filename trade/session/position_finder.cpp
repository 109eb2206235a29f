/*
 * Turns one account's positions into a sorted list of contract-and-side keys that Find searches by
 * bisection. Build must run first, and again once the array changes, because Find returns plain
 * array indexes.
 */
#include "trade/session/position_finder.h"

#include <algorithm>
#include <cstring>

namespace {

// On a little-endian machine the seven bytes fill the low 56 bits, so the shift loses nothing and
// frees the lowest byte for the side.
uint64_t SlotKey(const void* key7, bool shortSide) {
  uint64_t k = 0;
  std::memcpy(&k, key7, 7);
  return k << 8 | (shortSide ? 1u : 0u);
}

}  // namespace

void CPositionFinder::Build(const ST_CcPosition* positions, int count, uint16_t accountId) {
  m_slots.clear();
  for (int i = 0; i < count; ++i) {
    const ST_CcPosition& p = positions[i];
    if (p.accountId != accountId) continue;
    // A position holding both sides gets two slots with the same index.
    if (p.longQty >= 1) m_slots.push_back({SlotKey(&p.key, false), i});
    if (p.shortQty >= 1) m_slots.push_back({SlotKey(&p.key, true), i});
  }
  // By key, then array order: the first of equal keys is the position the walk would meet first.
  std::sort(m_slots.begin(), m_slots.end(),
            [](const Slot& a, const Slot& b) { return a.key != b.key ? a.key < b.key : a.index < b.index; });
}

int CPositionFinder::Find(const uint8_t key[7], bool shortSide) const {
  const uint64_t k = SlotKey(key, shortSide);
  const auto at = std::lower_bound(m_slots.begin(), m_slots.end(), k, [](const Slot& s, uint64_t v) { return s.key < v; });
  return at != m_slots.end() && at->key == k ? at->index : -1;
}
