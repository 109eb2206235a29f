// The tick page (32864): one contract's tick chart beside the side panels, asked for with the
// tick request and never from local history.
#pragma once

#include "chart/kline_page_view.h"

class CQhTickTu;

class CQhTickPageView : public CTechAnalisysPageView {
  DECLARE_DYNCREATE(CQhTickPageView)

 public:
  CQhTickPageView();
  int GetStartPeriod() override;
  void RequestData() override;
  void OnPeriodChanged(int) override {}
  BOOL PreTranslateKey(UINT vk, UINT repeat, UINT flags) override;
  BOOL HasRelativeContracts() override;
  CQhTickTu* TickChart() const;

 protected:
  bool PrepareContract() override;
  CTechTu* CreateChart(int period) override;
};
