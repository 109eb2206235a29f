// The trade panel's geometry and per-tab rules: layout, splitter hit test and release, the one-click
// strip, the initial height and the message summary.
#include <gtest/gtest.h>

#include <string>

#include "trade/ui/trade_bar.h"
#include "trade/ui/trade_bar_layout.h"
#include "trade_host_fixture.h"

namespace {

ST_TradeBarLayoutIn Input(int width, int height, bool docked, int tab) {
  ST_TradeBarLayoutIn in{};
  in.width = width;
  in.height = height;
  in.docked = docked;
  in.tab = tab;
  in.splitRatio = 0.5;
  in.messageHeight = 15;
  const int widths[TRADE_TOP_ROW] = {70, 45, 45, 51, 45, 45};
  for (int i = 0; i < TRADE_TOP_ROW; ++i) {
    in.topRowWidth[i] = widths[i];
    in.topRowShown[i] = true;
  }
  in.oneClickWidth = 45;
  for (int& w : in.filterWidth) w = 40;
  return in;
}

// Lays out one 800 x 250 panel per row. Docking moves the left edge of the tabs from 3 to 12 and
// their right edge from 801 to 802. The keypad row is on tab 2 like the orders row, yet expects
// the query list in place of the orders list.
TEST(TradeBarLayout, ListsTabsAndMessageLineFollowTheTabAndTheDocking) {
  struct Case {
    const char* name;
    bool docked;
    bool keypad;
    int tab;
    CRect tabs, message, query, orders;
    bool queryShown, ordersShown;
  };
  const Case cases[] = {
      {"funds, floating", false, false, 0, CRect(3, 11, 801, 231), CRect(5, 232, 798, 247), CRect(3, 26, 795, 218), CRect(),
       true, false},
      {"orders, docked", true, false, 2, CRect(12, 11, 802, 231), CRect(14, 232, 799, 247), CRect(), CRect(12, 26, 796, 218),
       false, true},
      // Docked: usable 790, split 395; the orders list starts after the gap and keeps 7 pixels free.
      {"two lists, docked", true, false, 4, CRect(12, 11, 802, 231), CRect(14, 232, 799, 247), CRect(12, 26, 407, 218),
       CRect(411, 26, 789, 218), true, true},
      {"keypad", false, true, 2, CRect(3, 11, 801, 231), CRect(5, 232, 798, 247), CRect(3, 26, 795, 218), CRect(), true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ST_TradeBarLayoutIn in = Input(800, 250, c.docked, c.tab);
    in.keypad = c.keypad;
    ST_TradeBarLayout out = LayoutTradeBar(in);
    ASSERT_TRUE(out.valid);
    EXPECT_EQ(out.client, CRect(3, 3, 800, 247));
    EXPECT_EQ(out.tabs, c.tabs);
    EXPECT_EQ(out.message, c.message);
    EXPECT_EQ(out.queryVisible, c.queryShown);
    EXPECT_EQ(out.orderVisible, c.ordersShown);
    // A hidden list has just an empty rectangle in the table, so its place is compared only when
    // it is shown.
    if (c.queryShown) {
      EXPECT_EQ(out.queryList, c.query);
    }
    if (c.ordersShown) {
      EXPECT_EQ(out.orderList, c.orders);
    }
  }
}

TEST(TradeBarLayout, TopRowStandsRightAlignedInItsFixedOrder) {
  // Each x is the one before it less the gap and the button's own width: 801 - 70 = 731, then 731
  // - 4 - 45 = 682, and for the 51 pixel button 633 - 4 - 51 = 578.
  ST_TradeBarLayout out = LayoutTradeBar(Input(800, 250, false, 0));
  // Label, 设置, 刷新, first, third, fourth from the right edge (801), 4 pixels apart, at y 8.
  const int x[TRADE_TOP_ROW] = {731, 682, 633, 578, 529, 480};
  for (int i = 0; i < TRADE_TOP_ROW; ++i) EXPECT_EQ(out.topRow[i], CPoint(x[i], 8)) << i;

  // On the orders tab "一键" joins the row left of 设置 and the filter follows the last button;
  // hidden buttons leave no gap.
  ST_TradeBarLayoutIn in = Input(800, 250, false, 2);
  in.oneClickShown = true;
  in.filtersShown = true;
  // With the last two buttons hidden the filters start from the button at 529: 529 - 4 - 40 = 485
  // for the last filter, and two steps of 44 further left the first one stands at 397.
  in.topRowShown[4] = in.topRowShown[5] = false;
  out = LayoutTradeBar(in);
  EXPECT_EQ(out.topRow[1], CPoint(682, 8));
  EXPECT_EQ(out.oneClick, CPoint(633, 11));
  EXPECT_EQ(out.topRow[2], CPoint(584, 8));
  EXPECT_EQ(out.topRow[3], CPoint(529, 8));
  EXPECT_EQ(out.filters[2], CPoint(485, 11));
  EXPECT_EQ(out.filters[0], CPoint(397, 11));
}

// One side at zero is enough to make the result invalid, whatever the tab or the docking.
TEST(TradeBarLayout, AnEmptyClientMovesNothing) {
  EXPECT_FALSE(LayoutTradeBar(Input(0, 250, false, 0)).valid);
  EXPECT_FALSE(LayoutTradeBar(Input(800, 0, true, 4)).valid);
}

// A hit of 1 is the splitter, 10 the top edge and 0 neither. The gap starts at the split plus the
// list's left edge: 395 + 3 = 398 floating, 395 + 12 = 407 docked. The top edge answers at y 2 but
// not at y 3, and not at all when floating.
TEST(TradeBarLayout, SplitterAndTopEdgeHitTest) {
  struct Case {
    int x, y;
    bool docked;
    int hit;
  };
  // Split 395: the gap lies at 398-401 floating, 407-410 docked.
  const Case cases[] = {
      {398, 30, false, 1}, {401, 30, false, 1}, {402, 30, false, 0}, {397, 30, false, 0}, {398, 24, false, 0},
      {407, 25, true, 1},  {410, 200, true, 1}, {398, 30, true, 0},  {200, 2, true, 10},  {407, 2, true, 10},
      {200, 3, true, 0},   {200, 2, false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HitTestTradeSplitter(c.x, c.y, 395, c.docked), c.hit) << c.x << "," << c.y << " docked " << c.docked;
  }
}

// The new split is the release point less the left margin: 61 - 3 = 58 floating, 100 - 12 = 88
// docked. A result of -1 keeps the old split and comes back up to 60 pixels from either side, so a
// panel 150 wide refuses 100, which lies beyond 150 - 60 = 90.
TEST(TradeBarLayout, ASplitterReleaseNearAnEdgeLeavesTheSplit) {
  struct Case {
    int x, width;
    bool docked;
    int split;
  };
  const Case cases[] = {
      {60, 800, false, -1}, {61, 800, false, 58}, {739, 800, false, 736}, {740, 800, false, -1},
      {100, 800, true, 88}, {100, 0, false, -1},  {100, 150, false, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitAfterRelease(c.x, c.width, c.docked), c.split) << c.x << " in " << c.width;
}

TEST(TradeBarLayout, OneClickStripByTabAndOptions) {
  struct Case {
    int tab;
    bool oneClick, keyboard;
    int priceMode;
    // Filled by position in the rows below, so the values must follow the order in which
    // ST_OneClickShown declares its fields; swapping two of them there would still compile.
    ST_OneClickShown shown;
  };
  const Case cases[] = {
      {2, true, false, 0, {true, true, true, true, false, false}},
      {4, true, false, 2, {true, true, true, false, false, false}},
      {2, true, true, 0, {true, true, false, false, true, false}},
      {4, false, false, 0, {true, false, false, false, true, false}},
      // Leaving the orders tabs with keyboard one-click on switches one-click off.
      {1, true, true, 0, {false, false, false, false, false, true}},
      {5, true, false, 0, {false, false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tab);
    ST_OneClickShown s = OneClickShown(c.tab, c.oneClick, c.keyboard, c.priceMode);
    EXPECT_EQ(s.box, c.shown.box);
    EXPECT_EQ(s.strip, c.shown.strip);
    EXPECT_EQ(s.orderButtons, c.shown.orderButtons);
    EXPECT_EQ(s.spins, c.shown.spins);
    EXPECT_EQ(s.filters, c.shown.filters);
    EXPECT_EQ(s.switchOff, c.shown.switchOff);
  }
}

// A stored height below 130 is replaced by 150, while 130 itself stands. One larger than the frame
// becomes 250, even in a frame that is 200 high.
TEST(TradeBarLayout, InitialHeightFromTheStoredOneAndTheFrame) {
  struct Case {
    int stored, frame, height;
  };
  const Case cases[] = {{250, 600, 250}, {100, 600, 150}, {129, 600, 150}, {130, 600, 130}, {400, 300, 250}, {250, 200, 250}};
  for (const Case& c : cases) EXPECT_EQ(TradeBarInitialHeight(c.stored, c.frame), c.height) << c.stored << " in " << c.frame;
}

// The ring gets its clock as a plain function, which can carry no state, so the time it returns
// lives in a global that the tests move by hand.
int64_t g_clock = 1773100000;
int64_t Clock() { return g_clock; }

TEST(TradeBarSummary, NewestFirstWithoutEntriesOlderThanSixteenHours) {
  EnsureWidgetApplication();
  StandInPanel panel;
  ASSERT_TRUE(panel.Create());
  panel.ring.SetClock(Clock);
  g_clock = 1773100000;
  panel.ring.AddMessage("old", 0, 0);
  // When the summary is built, "old" is 10 seconds past the age limit, "first" is 20 seconds old
  // and "second" is new. One entry thus lies just beyond the limit.
  g_clock += TRADE_SUMMARY_MAX_AGE - 10;
  panel.ring.AddMessage("first", 0, 0);
  g_clock += 20;
  panel.ring.AddMessage("second", 0, 0);
  const std::string text = static_cast<const char*>(BuildMessageSummary(panel.ring, g_clock));
  EXPECT_NE(text.find("second\r\n"), std::string::npos);
  EXPECT_LT(text.find("second"), text.find("first"));
  EXPECT_EQ(text.find("old"), std::string::npos);
  panel.DestroyWindow();
}

TEST(TradeBarSummary, AFullRingOfLongTextsStaysWithinItsLimit) {
  EnsureWidgetApplication();
  StandInPanel panel;
  ASSERT_TRUE(panel.Create());
  panel.ring.SetClock(Clock);
  // The clock stands still during the loop, so no entry drops out for its age and the length limit
  // alone decides how many lines fit.
  for (int i = 0; i < TRADE_MSG_RING_SIZE; ++i) {
    std::string line = std::to_string(i) + std::string(195, 'x');
    panel.ring.AddMessage(line.c_str(), 0, 0);
  }
  CString text = BuildMessageSummary(panel.ring, g_clock);
  EXPECT_LE(text.GetLength(), TRADE_SUMMARY_MAX);
  // The allowance of 250 is more than one of these lines takes, so the summary has to go on until
  // the next line would no longer fit.
  EXPECT_GT(text.GetLength(), TRADE_SUMMARY_MAX - 250);
  EXPECT_EQ(text.Find(std::to_string(TRADE_MSG_RING_SIZE - 1).c_str()), 10);  // after the time prefix
  panel.DestroyWindow();
}

}  // namespace
