// The index trend pages: the market overview with its third pane (21-23, 34-36), the index trend
// (16-18, 20, 29-31, 33, 39) and the leading indicator (19, 32), each with its 19-byte request.
#pragma once

#include "core/market_records.h"
#include "pages/base_page_view.h"

class CContractTitleTable;
class CDaPanZoushiObj;
class CIndexZoushiObj;
class CMarketBoxTable;

// The overview, index, leading and two-index pages and the big-order list by their page types.
void RegisterMarketPages();

// The side column of an overview or index page: the contract title over the market box.
struct ST_IndexSide {
  CContractTitleTable* title = nullptr;
  CMarketBoxTable* box = nullptr;
  int titleHeight = 0;
};

class CDaPanADMPageView : public CBasePageView {
  DECLARE_DYNCREATE(CDaPanADMPageView)

 public:
  void OnInitialUpdate() override;
  void RequestData() override;
  BOOL LayoutPanes() override;
  const ST_ContractKey* GetCurrentContract() override { return &m_key; }

  CDaPanZoushiObj* m_pTrend = nullptr;
  ST_IndexSide m_side;
  uint16_t m_nRequestType = 0;
  ST_ContractKey m_key{};
};

class CDaPanPageView : public CBasePageView {
  DECLARE_DYNCREATE(CDaPanPageView)

 public:
  void OnInitialUpdate() override;
  void RequestData() override;
  BOOL LayoutPanes() override;
  const ST_ContractKey* GetCurrentContract() override { return &m_key; }

  CIndexZoushiObj* m_pTrend = nullptr;
  ST_IndexSide m_side;
  ST_ContractKey m_key{};
};

class CLeadPageView : public CBasePageView {
  DECLARE_DYNCREATE(CLeadPageView)

 public:
  void OnInitialUpdate() override;
  void RequestData() override;
  BOOL LayoutPanes() override;
  const ST_ContractKey* GetCurrentContract() override { return &m_key; }

  CIndexZoushiObj* m_pTrend = nullptr;
  ST_ContractKey m_key{};
};

// The information-mine hint of an index or leading page under the device point; FALSE elsewhere.
BOOL IndexPageHoverTip(CBasePageView* view, CPoint device);
