/*
 * Keeps the comparison records as raw bytes in the slots of one shared layout store and copies a
 * whole record in or out each time. Callers hold only slot numbers. Changes set the store's dirty
 * mark, and the stamp that decides which record gives way sits in the record's own reserved bytes.
 */
#include "chart/comp_layouts.h"

#include <cstring>

#include "chart/layout_files.h"
#include "core/code_tables.h"

namespace {

static_assert(sizeof(ST_MultiContracts) == COMP_LAYOUT_SLOT_SIZE);

ST_ChartLayoutStore& Store() { return g_chartLayouts[LAYOUT_COMPARE]; }

// The table index is left out of the match, since LoadCompLayout looks it up afresh.
bool SameKey(const ST_ContractKey& a, const ST_ContractKey& b) {
  return a.market == b.market && std::memcmp(a.code, b.code, sizeof a.code) == 0 && a.selector == b.selector;
}

ST_MultiContracts Record(size_t i) {
  ST_MultiContracts r;
  std::memcpy(&r, Store().Slot(i), sizeof r);
  return r;
}

int32_t LastUse(const ST_MultiContracts& r) {
  int32_t t;
  std::memcpy(&t, r.head.reserved, sizeof t);
  return t;
}

}  // namespace

int CompLayoutCount() { return static_cast<int>(Store().SlotCount()); }

int FindCompLayout(const ST_MultiContracts& block) {
  for (size_t i = 0; i < Store().SlotCount(); ++i) {
    const ST_MultiContracts r = Record(i);
    if (SameKey(r.head.keyA, block.head.keyA) && SameKey(r.head.keyB, block.head.keyB)) return static_cast<int>(i);
  }
  return -1;
}

int StoreCompLayout(ST_MultiContracts& block, int32_t now) {
  ST_ChartLayoutStore& s = Store();
  int index = FindCompLayout(block);
  if (index >= 0) {
    const ST_MultiContracts r = Record(static_cast<size_t>(index));
    const bool sameLayout = std::memcmp(r.chartLayout, block.chartLayout, sizeof r.chartLayout) == 0;
    const bool sameLegs = SameKey(r.head.keyD, block.head.keyD) && SameKey(r.head.keyE, block.head.keyE);
    if (sameLayout && (sameLegs || static_cast<int>(s.SlotCount()) >= kCompLayoutCapacity)) return -1;
  } else if (static_cast<int>(s.SlotCount()) < kCompLayoutCapacity) {
    index = static_cast<int>(s.SlotCount());
    s.slots.resize(s.slots.size() + s.slotSize, 0);
  } else {
    // The strict comparison lets the lowest index win a tie: stamps 50, 20, 20 give slot 1.
    index = 0;
    for (size_t i = 1; i < s.SlotCount(); ++i)
      if (LastUse(Record(i)) < LastUse(Record(static_cast<size_t>(index)))) index = static_cast<int>(i);
  }
  // Stamped before the copy, so the caller's block and the slot end up with the same bytes.
  std::memcpy(block.head.reserved, &now, sizeof now);
  std::memcpy(s.Slot(static_cast<size_t>(index)), &block, sizeof block);
  s.dirty = true;
  return index;
}

bool LoadCompLayout(int index, ST_MultiContracts* out) {
  if (index < 0 || index >= CompLayoutCount()) return false;
  *out = Record(static_cast<size_t>(index));
  for (ST_ContractKey* k : {&out->head.keyA, &out->head.keyB, &out->head.keyD, &out->head.keyE}) {
    if (k->market == 0) continue;
    // Looked up on a copy, of which only the index is taken over; a contract not found keeps its
    // stored index.
    ST_ContractKey found = *k;
    if (FindCodeRec(&found, true) != nullptr) k->index = found.index;
  }
  return true;
}

void DeleteCompLayout(int index) {
  ST_ChartLayoutStore& s = Store();
  if (index < 0 || index >= CompLayoutCount()) return;
  // Slots lie back to back: slot 3 starts at byte 3 * slotSize. Indexes above the erased one drop
  // by one.
  const auto from = s.slots.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(index) * s.slotSize);
  s.slots.erase(from, from + static_cast<std::ptrdiff_t>(s.slotSize));
  s.dirty = true;
}
