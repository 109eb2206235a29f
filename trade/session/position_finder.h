// The positions of one account found by contract and side in a sorted table, for walks that look
// up many records at once (a positions answer relinking its protective orders).
#pragma once

#include <cstdint>
#include <vector>

#include "trade/session/trade_records.h"

class CPositionFinder {
 public:
  // The table of the account's positions holding hands on a side, each (contract, side) naming
  // its first such position in array order. The table is kept between builds, so a build
  // allocates only when the positions outgrow it; it stays valid while the array does not change.
  void Build(const ST_CcPosition* positions, int count, uint16_t accountId);
  // The index of the first position with those 7 key bytes and hands on that side; -1 none.
  int Find(const uint8_t key[7], bool shortSide) const;

 private:
  struct Slot {
    uint64_t key;  // 7 key bytes, then the side
    int32_t index;
  };
  std::vector<Slot> m_slots;
};
