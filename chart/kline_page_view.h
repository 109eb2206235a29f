// The K-line pages: the stock page (99) and the futures page (32867) host one chart beside a
// column of side panels, keep the chart request and turn keys and period commands into requests.
#pragma once

#include <cstdint>
#include <vector>

#include "chart/chart_request.h"
#include "pages/base_page_view.h"

class CDrawObj;
class CTechTu;

// Which small pane the K-line pages show: the tick list, else the small trend.
extern bool g_bSmallPaneTicks;
// A bar request unanswered this long is sent again on the page's next tick.
constexpr int CHART_REASK_SECONDS = 10;

class CTechAnalisysPageView : public CBasePageView {
  DECLARE_DYNCREATE(CTechAnalisysPageView)

 public:
  CTechAnalisysPageView();

  void OnInitialUpdate() override;
  const ST_ContractKey* GetCurrentContract() override { return &m_key; }
  void OnFormulaChanged(const char* name) override;
  BOOL PreTranslateKey(UINT vk, UINT repeat, UINT flags) override;
  void OnPeriodChanged(int period) override;
  void RequestData() override;
  BOOL LayoutPanes() override;

  virtual int GetStartPeriod();
  // The days of a trend chart; 0 for a K-line chart.
  virtual int ChartDays() const { return 0; }
  void SetRequestType(int period);
  virtual void CreateSidePanes();
  virtual void SetSidePanesContract();
  // The side column: the header and the quote panel at their own heights, the small pane below.
  void LayoutSidePanes();
  // 35004: the small trend and the tick list exchange places (K-line pages).
  void OnSwitchSmallPane();
  // The small pane shown: the small trend or the tick list.
  CDrawObj* SmallPane() const;
  void ResetRequestState();
  void SetContract(const ST_ContractKey* key);
  // Asks for bars when the view may: onlyIfFull needs a last reply as full as the request was.
  void ReRequest(int bars, BOOL onlyIfFull, int newState);
  // The period F8 moves to from the current one.
  virtual int NextPeriod(int period) const;

  CTechTu* m_pChart = nullptr;
  int32_t m_nReqState = REQ_STATE_FIRST;
  int32_t m_bPending = 0;
  std::vector<CDrawObj*> m_sidePanes;
  ST_ChartReq m_req{};
  int32_t m_nTypeChanged = 0, m_nTypeFirst = 0, m_nTypePlain = 0;
  ST_ContractKey m_key{};
  int32_t m_nReqBase = CHART_REQ_STOCK;
  BYTE m_byContractFlags = 0;
  // A request is out whose reply has not come: asking again would drop that reply.
  BYTE m_bAwaiting = 0;
  // Requests sent, the information-index one included.
  int m_nRequestsSent = 0;
  // When the request out was sent: unanswered for CHART_REASK_SECONDS it goes again.
  int64_t m_nAskedAt = 0;

 protected:
  // What the page shows for its contract when it can: false stops the page.
  virtual bool PrepareContract();
  // The page's chart for its contract in the period.
  virtual CTechTu* CreateChart(int period);
  LRESULT OnChartCommData(WPARAM wParam, LPARAM lParam);
  // The page's one-second tick: a bar request lost on the way is asked again.
  void OnTimer(UINT_PTR id);
  // 查看图表数据 (35322) goes to the chart.
  void OnDataViewer();
  void OnUpdateNotBuilt(CCmdUI* pCmdUI);
  // 宝塔线, 蜡烛线 and 美国线 draw bars: a tick chart's records have no open, high and low for them.
  void OnUpdateBarStyle(CCmdUI* pCmdUI);
  void Send(void* request, int32_t length);
  int Period() const;
  DECLARE_MESSAGE_MAP()
};

// The futures K-line page: futures wire keys, relative contracts and the contract's flags.
class CQhTechAnalisysPageView : public CTechAnalisysPageView {
  DECLARE_DYNCREATE(CQhTechAnalisysPageView)

 public:
  CQhTechAnalisysPageView();
  BOOL HasRelativeContracts() override;
  int NextPeriod(int period) const override;

 protected:
  bool PrepareContract() override;
};

// The variety's main contract into key: the month not before the current one with the largest
// open interest (the largest volume when none has any). false when the variety has none.
bool FindMainContract(ST_ContractKey* key);

// 价格复权 of a stock chart, and its mode (-1 for a chart that adjusts no prices).
void SetChartPriceAdjust(CDrawObj* chart, int mode, CBasePageView* view);
int ChartPriceAdjustMode(const CDrawObj* chart);
// The ex-rights and information tips of a K-line page under the device point; TRUE when shown.
BOOL ChartHoverTip(CBasePageView* view, CPoint device);
// A double click on the shown information tip lists the stock's information items.
void ChartHintDoubleClick(CBasePageView* view);

// 大盘技术分析 (page 611): an index's K-line chart with its contract header and the market box of
// its market's main indices beside it; a minute period opens as the day chart.
class CBigTechAnalisysPageView : public CTechAnalisysPageView {
  DECLARE_DYNCREATE(CBigTechAnalisysPageView)

 public:
  void OnInitialUpdate() override;
  int GetStartPeriod() override;
  void CreateSidePanes() override;
  void SetSidePanesContract() override;
};

// Pages 99, 611 and 32867 and the chart commands of the base page view.
void RegisterChartPages();
