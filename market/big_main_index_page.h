// 上证深证走势 (page 47): the two markets' main indices one above the other, each with its price
// and volume panes and quote strip, filled by one 0x0D00 request and following their pushed quotes.
#pragma once

#include <cstdint>

#include "core/market_records.h"
#include "core/quote_session.h"
#include "market/trend_series.h"
#include "market/two_index_reply.h"
#include "pages/base_page_view.h"

class CIndexPriceGraph;
class CQuoteStripTable;
class CVolumeGraph;

// One index of the page: its panes (owned by the view), its minutes and where it stands.
struct ST_MainIndexSide {
  ST_ContractKey key{};
  ST_CodeRec rec{};
  CIndexPriceGraph* price = nullptr;
  CVolumeGraph* volume = nullptr;
  CQuoteStripTable* strip = nullptr;
  CTrendSeries series;
  int16_t lastGen = 0;
  CRect area;
};

class CBigMainIndexPageView : public CBasePageView {
  DECLARE_DYNCREATE(CBigMainIndexPageView)

 public:
  void OnInitialUpdate() override;
  void RequestData() override;
  BOOL LayoutPanes() override;
  const ST_ContractKey* GetCurrentContract() override { return m_bValid ? &m_index[0].key : nullptr; }

  BOOL m_bValid = FALSE;
  ST_MainIndexSide m_index[2];
  int m_nTitleBand = 30;
  int m_nLeftMargin = 70;

 protected:
  LRESULT OnTwoIndexCommData(WPARAM wParam, LPARAM lParam);
  LRESULT OnTwoIndexRefresh(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void TakeReply(const uint8_t* packet, size_t size);
  void FollowQuote(ST_MainIndexSide& side);
  void Feed(ST_MainIndexSide& side, int first, int32_t high, int32_t low);
  void InvalidateTitleBands();
};
