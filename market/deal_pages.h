// The single-table pages of a security's day: the deal list (page 97) and the price table (page 98)
// of a stock and the minutes of an index (pages 48, 49), over one base that keeps the page's last reply, pages with Page Up/Down, End and Home
// and lays the table over the page.
#pragma once

#include <cstdint>
#include <vector>

#include "market/deal_tables.h"
#include "pages/base_page_view.h"

// The 8-byte name of a code record without its trailing blanks.
CString ShortName(const ST_CodeRec& rec);

class CDealTablePageView : public CBasePageView {
  DECLARE_DYNAMIC(CDealTablePageView)

 public:
  BOOL PreTranslateKey(UINT vk, UINT repeat, UINT flags) override;
  BOOL LayoutPanes() override;
  void RequestData() override;

  CDrawTable* m_pTable = nullptr;
  // The last complete reply of the page's type, given to the table again when the page re-opens.
  std::vector<uint8_t> m_pSavedReply;
  ST_ContractKey m_tableKey{};

 protected:
  // The page's request type and its title; the table the subclass makes.
  virtual uint16_t ReplyType() const = 0;
  virtual CString PageTitle(const ST_CodeRec& rec) const = 0;
  virtual CDrawTable* MakeTable(const RECT& rect) = 0;
  // Base first, then the key, title, table and the saved reply or a request.
  void OpenPage();
  LRESULT OnDealCommData(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};

class CStockDealTablePageView : public CDealTablePageView {
  DECLARE_DYNCREATE(CStockDealTablePageView)

 public:
  void OnInitialUpdate() override { OpenPage(); }

 protected:
  uint16_t ReplyType() const override { return DEALS_REQUEST; }
  CString PageTitle(const ST_CodeRec& rec) const override { return ShortName(rec) + " 成交明细"; }
  CDrawTable* MakeTable(const RECT& rect) override;
};

class CFenPriceTablePageView : public CDealTablePageView {
  DECLARE_DYNCREATE(CFenPriceTablePageView)

 public:
  void OnInitialUpdate() override { OpenPage(); }

 protected:
  uint16_t ReplyType() const override { return DEALS_REQUEST; }
  CString PageTitle(const ST_CodeRec& rec) const override { return ShortName(rec) + " 分价表"; }
  CDrawTable* MakeTable(const RECT& rect) override;
};

// An index's minutes: page 48 every minute, 49 every five minutes.
class CBigDealTablePageView : public CDealTablePageView {
  DECLARE_DYNCREATE(CBigDealTablePageView)

 public:
  void OnInitialUpdate() override { OpenPage(); }

 protected:
  uint16_t ReplyType() const override { return INDEX_MINUTES_REQUEST; }
  CString PageTitle(const ST_CodeRec& rec) const override;
  CDrawTable* MakeTable(const RECT& rect) override;
};

// Pages 48, 49, 97 and 98.
void RegisterDealPages();
