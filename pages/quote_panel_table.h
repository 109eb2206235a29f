// CQuotePanelTable: the quote fields of a chart page's contract in the side column, two groups
// side by side; its width is remembered per market kind, and a double-click on 买①/卖① hands the
// contract to the order entry.
#pragma once

#include "pages/draw_table.h"

// m_byFlags: the contract's quote kind (0 or 1 stocks with five levels, 2 futures, bit 2 quotes with
// bid, ask and middle price, other values other markets).
constexpr BYTE PANEL_QUOTE_FUTURES = 2;
constexpr BYTE PANEL_QUOTE_BID_ASK = 0x04;
// The quote kind the side tables take for a contract: 0 stocks and indices, 2 exchange futures
// ('0'..'?'), 3 the other markets.
BYTE QuoteKindOf(const ST_ContractKey& key);

// g_bySidePanelMode: the compact panel.
constexpr int SIDE_PANEL_MODE_COMPACT = 2;

class CQuotePanelTable : public CDrawTable {
  DECLARE_DYNAMIC(CQuotePanelTable)

 public:
  explicit CQuotePanelTable(const RECT& position);

  void Build(CBasePageView* view);
  void SetContracts(const ST_ContractKey* keys, int count, CBasePageView* view) override;
  // The side column's width into the kind's entry, when the user changed it.
  void RememberWidth(CBasePageView* view);
  void OnViewDestroy(CBasePageView* view) override;
  // The row of a 买① or 卖① text under the point | HIT_ORDER_PRICE, else 0.
  int HitTest(int x, int y, CBasePageView* view, int flags) override;
  void OnRowAction(int hit, CBasePageView* view) override;

  int m_nPanelWidth = 0;
};
