// The one-row tables above a chart and at the top of its side column: the contract's name and
// code (CContractTitleTable), and the quote strip whose columns come from a [标题行情] set and
// which stands in for the side column while that is hidden (CQuoteStripTable).
#pragma once

#include "pages/draw_table.h"
#include "platform/afx/collections.h"

// viDadevi.cfg [标题行情]: the strip sets' names and their column ids, parallel, in file order.
extern CStringArray g_arrStripSetNames;
extern CStringArray g_arrStripSetIds;
extern const char kStripSetSection[];  // "标题行情"
void LoadStripSets(const char* settingsFile);

// The code text of a contract as a header shows it: the stock code or the futures instrument,
// then the page's relative selector (" 主力", " 指数", " C1" ...).
CString ContractCodeText(const ST_ContractKey& key, BYTE relSelector);

class CContractTitleTable : public CDrawTable {
  DECLARE_DYNAMIC(CContractTitleTable)

 public:
  explicit CContractTitleTable(const RECT& position);
  // Built for the contract: the name, and the code column for contracts that are not option-like.
  void DrawHeader(CBasePageView* view, const ST_ContractKey* key);
  void SetContracts(const ST_ContractKey* keys, int count, CBasePageView* view) override;
};

// Modes: 0 a name column first, 2 the side column's compact form (font 7).
constexpr BYTE STRIP_MODE_NAMED = 0;
constexpr BYTE STRIP_MODE_PANEL = 2;

class CQuoteStripTable : public CDrawTable {
  DECLARE_DYNAMIC(CQuoteStripTable)

 public:
  CQuoteStripTable(const RECT& position, BYTE mode);
  BOOL IsShown() const { return m_bShown; }
  void SetShown(BOOL shown, CBasePageView* view);
  void Draw(CDC* pDC, const RECT* clip) override;
  // setName null takes the first set; an unknown name adds no set columns.
  void BuildColumns(CBasePageView* view, const char* setName);
  void SetContract(const ST_ContractKey* key, CBasePageView* view);

  BYTE m_bShown = 1;
  BYTE m_byMode = 0;
};
