// CRankTable: one panel of the combined ranking page, a small table of the names of a top list
// with their last price and the list's own figure, its rows named by the server.
#pragma once

#include <cstdint>

#include "pages/draw_table.h"

// The rows of each panel.
constexpr int RANK_PANEL_ROWS = 6;

class CRankTable : public CDrawTable {
 public:
  CRankTable(int kind, const RECT& position);

  // Takes the 0x080A reply for its kind to the page's latest request: its stocks become the rows.
  void OnCommData(const ST_CommEvent* event, CBasePageView* view) override;

  using CDrawTable::Setup;
  // Three columns (name, last price, the panel's figure) over rows lines in the scheme's font 18.
  void Setup(CBasePageView* view, int rows);
  // The key of the selected line while it holds a stock, else NULL.
  const ST_ContractKey* GetSelectedKey() const;

  int m_nKind;
};

// The panel's third column: the field it shows for its kind bit, 0 for a kind no panel has.
int RankPanelField(int kind);
