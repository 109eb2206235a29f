// CMarketBoxTable: the market box of the index pages: a few indices one under the other, each with
// its price and change, then the first one's day figures and its rising, flat and falling members.
#pragma once

#include "pages/draw_table.h"

constexpr int MARKET_BOX_MAX_KEYS = 4;

class CMarketBoxTable : public CDrawTable {
  DECLARE_DYNAMIC(CMarketBoxTable)

 public:
  explicit CMarketBoxTable(const RECT& position);
  // Rows for three contracts (kind 3) or four (other kinds).
  void Build(CBasePageView* view, int kind);
  // Each contract's name becomes the title of its price row; the box's width the side column's.
  void SetContracts(const ST_ContractKey* keys, int count, CBasePageView* view) override;
};

// The keys of a market box: the page's index, the market's main index and two more indices of the
// market (the Shanghai ones of page types 17 and 18, else the Shenzhen ones of 30 and 31), each
// once; the count, at most max.
int BuildIndexBoxKeys(const ST_ContractKey& own, int marketHigh, ST_ContractKey* out, int max);
