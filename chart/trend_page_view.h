// The trend page (96): one contract's 1-minute bars of the last days on its session axis, asked
// for as the futures K-line page asks, with no local history.
#pragma once

#include "chart/kline_page_view.h"

// The day count new trend pages show, 1 to 5.
extern int g_nTrendDays;

class CTechZoushiView : public CQhTechAnalisysPageView {
  DECLARE_DYNCREATE(CTechZoushiView)

 public:
  CTechZoushiView();
  int GetStartPeriod() override;
  int ChartDays() const override;
  BOOL PreTranslateKey(UINT vk, UINT repeat, UINT flags) override;
  // 35342 + n - 1 shows n days here and on every trend opened after.
  void OnDaysCommand(UINT nID);
  void OnUpdateDays(CCmdUI* pCmdUI);

 protected:
  bool PrepareContract() override;

  DECLARE_MESSAGE_MAP()
};
