/*
 * Checks that a margin monitoring query handed to the panel reaches the frame window as exactly
 * one request with its text unchanged.
 */
#include <gtest/gtest.h>

#include "tests/trade/ui/trade_host_fixture.h"
#include "trade/ui/sfit_window_panel.h"

namespace {

TEST(SfitWindowPanel, TheMarginMonitoringQueryGoesToTheFrame) {
  EnsureApplication();
  StandInPanel panel;
  ASSERT_TRUE(panel.Create());
  {
    CTradeStore store;
    CSfitWindowPanel sfit(&store, &panel, &panel.ring, &panel.notify);
    ASSERT_TRUE(sfit.Create(panel.PanelWindow(), panel.FrameWindow()));
    static_cast<SfitPanel&>(sfit).OnSfitCfmmcQuery("companyID=0123&userid=100002&keyid=9");
    // Pumping happens while sfit and its store still exist, so a queued request is delivered
    // before they go.
    PumpMessages();
  }
  const std::vector<FrameRequest> requests = panel.frame.Of(UM_UI_REQUEST);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].wParam, UIR_MARGIN_TOKEN);
  EXPECT_EQ(requests[0].text, "companyID=0123&userid=100002&keyid=9");
  panel.DestroyWindow();
  panel.frame.DestroyWindow();
}

}  // namespace
