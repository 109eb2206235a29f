// The chart commands of the technical-analysis menus and the keys without a cursor, against the
// panes' indicators and styles; the value label beside the cursor.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "chart/tech_analysis_obj.h"
#include "chart/tech_graph.h"
#include "chart/tech_obj_factory.h"
#include "chart/tech_tu.h"
#include "core/code_tables.h"
#include "core/sys_control.h"
#include "pages/cursor_info_table.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"
#include "pages/draw_title.h"
#include "platform/ui/wm.h"
#include "stand_in_indicators.h"

namespace {

// As the formula store's indicators, each knows its number however it was made.
CTechAnalysisObj* Numbered(CTechAnalysisObj* ind, int id) {
  ind->m_nId = id;
  return ind;
}
CTechAnalysisObj* MakeMa(BYTE) { return Numbered(new CloseAverage("MA", 5), 1); }
CTechAnalysisObj* MakeVol(BYTE) { return Numbered(new CloseAverage("VOL", 1), 2); }
CTechAnalysisObj* MakeMacd(BYTE) { return Numbered(new CloseAverage("MACD", 12), 3); }
CTechAnalysisObj* MakeKdj(BYTE) { return Numbered(new CloseAverage("KDJ", 9), 4); }
// The tower carries its price style in m_byOverlay; the menu test expects that same value as the
// price pane's style override once the tower is chosen, and expects it gone when another style is
// picked.
CTechAnalysisObj* MakeTow(BYTE) {
  auto* tow = new CloseAverage("TOW", 1);
  tow->m_byOverlay = PRICE_STYLE_BY_INDICATOR;
  return tow;
}
const ST_TechObjMaker kMakers[] = {{"MA", 1, MakeMa},     {"VOL", 2, MakeVol}, {"MACD", 3, MakeMacd},
                                   {"KDJ", 4, MakeKdj},   {"TOW", TA_ID_TOW, MakeTow}};

// A day chart of one contract with two panes, MA over VOL, and 200 loaded bars. The code table and
// the makers are globals pointing at test data, so their setup and removal enclose the chart's
// life.
class ChartCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // The makers go in before CreatePanes, which is given its indicators by name only.
    InstallTechObjMakers(kMakers, 5);
    code_ = {};
    code_.market = 0x11;
    std::memcpy(code_.code, "600000", 6);
    g_pZqCodes = &code_;
    g_nZqCodes = 1;
    key_ = {0x11, {'6', '0', '0', '0', '0', '0'}, 0, 0};
    chart_ = std::make_unique<CTechTu>(nullptr, &key_, PERIOD_DAY, 0, 0);
    static const char* const kTwo[] = {"MA", "VOL"};
    chart_->CreatePanes(nullptr, kTwo, 2);
    const CRect r(0, 0, 900, 600);
    chart_->MoveTo(&r, nullptr);
    std::vector<ST_KLine> bars;
    // Each bar is one higher than the last, with highs 110 + i and lows 90 + i, so neighbouring
    // bars are drawn at different heights.
    for (int i = 0; i < 200; ++i) bars.push_back({1700000000 + i * 86400, 100 + i, 110 + i, 90 + i, 105 + i, 10, 0});
    chart_->AddBars(bars.data(), 200, nullptr);
  }
  void TearDown() override {
    // The chart goes first, while the code table and the makers it was built with are still in
    // place.
    chart_.reset();
    g_pZqCodes = nullptr;
    g_nZqCodes = 0;
    InstallTechObjMakers(nullptr, 0);
  }
  // The first indicator's name of each pane, top pane first, with an empty string for a pane that
  // has none. The length is the pane count, so one comparison checks both the panes and what they
  // show.
  std::vector<std::string> Firsts() const {
    std::vector<std::string> out;
    for (CTechGraph* pane : chart_->m_panes) out.emplace_back(pane->FirstIndicator() != nullptr ? pane->FirstIndicator()->m_szName : "");
    return out;
  }
  ST_CodeRec code_{};
  ST_ContractKey key_{};
  std::unique_ptr<CTechTu> chart_;
};

// The steps run on one chart, each starting from what the step before left, so their order
// matters: the tower must be set before the bar style can bring MA back, and the inversion before
// it can be undone. The first step grows the chart from two panes to four, the last shrinks it to
// two, so pane 1 exists throughout.
TEST_F(ChartCommands, TheMenuCommandsChangeIndicatorsStylesPanesAndAxes) {
  struct Step {
    const char* what;
    int selected;
    UINT id;
    std::vector<std::string> firsts;
    BYTE style0;  // the price pane's K-line style
    BYTE inverted1;
  } steps[] = {
      {"4 幅图: the default list, then the indicator of the pane's number", 0, 33088, {"MA", "VOL", "MACD", "MACD"}, 0, 0},
      {"宝塔线", 0, 33029, {"TOW", "VOL", "MACD", "MACD"}, PRICE_STYLE_BY_INDICATOR, 0},
      {"美国线 leaves the tower: MA again", 0, 33079, {"MA", "VOL", "MACD", "MACD"}, PRICE_STYLE_OHLC_BARS, 0},
      {"蜡烛线", 0, 33078, {"MA", "VOL", "MACD", "MACD"}, PRICE_STYLE_CANDLES, 0},
      {"坐标反转", 1, 33099, {"MA", "VOL", "MACD", "MACD"}, PRICE_STYLE_CANDLES, 1},
      {"坐标反转恢复", 1, 33100, {"MA", "VOL", "MACD", "MACD"}, PRICE_STYLE_CANDLES, 0},
      {"a built-in indicator by number", 1, 33011, {"MA", "KDJ", "MACD", "MACD"}, PRICE_STYLE_CANDLES, 0},
      {"the formula of a store index", 1, 35006 + 2, {"MA", "VOL", "MACD", "MACD"}, PRICE_STYLE_CANDLES, 0},
      {"2 幅图: panes go from the end", 1, 33086, {"MA", "VOL"}, PRICE_STYLE_CANDLES, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // The selection is set directly, because the commands for an indicator or an axis act on the
    // selected pane; the inversion is checked on pane 1 for that reason.
    chart_->m_nSelectedPane = s.selected;
    chart_->OnChartCommand(s.id, nullptr);
    EXPECT_EQ(Firsts(), s.firsts);
    EXPECT_EQ(chart_->m_panes[0]->m_byPriceStyleOverride, s.style0);
    EXPECT_EQ(chart_->m_panes[1]->m_bInverted, s.inverted1);
    // Panes added by a command start after the bars were loaded, so they must be handed the 200
    // bars the chart already holds.
    for (CTechGraph* pane : chart_->m_panes) EXPECT_EQ(pane->m_nBarCount, 200) << "every pane has the bars";
  }
}

// End steps to the next higher indicator number and Home to the next lower: 2 to 3 is MACD, then
// two steps down, 3 to 2 to 1, end at MA. Once a cursor is shown the same key moves the cursor and
// must leave the indicator alone.
TEST_F(ChartCommands, EndAndHomeWithoutACursorStepTheSelectedPanesIndicator) {
  chart_->m_nSelectedPane = 1;
  EXPECT_TRUE(chart_->OnKeyDown(VK_END, 1, 0, nullptr));
  EXPECT_EQ(Firsts(), (std::vector<std::string>{"MA", "MACD"})) << "VOL is 2, one higher is 3";
  EXPECT_TRUE(chart_->OnKeyDown(VK_HOME, 1, 0, nullptr));
  EXPECT_TRUE(chart_->OnKeyDown(VK_HOME, 1, 0, nullptr));
  EXPECT_EQ(Firsts(), (std::vector<std::string>{"MA", "MA"}));
  chart_->SetCursor(50, nullptr, -1);
  EXPECT_TRUE(chart_->OnKeyDown(VK_END, 1, 0, nullptr));
  EXPECT_EQ(chart_->m_nCursor, chart_->LastVisibleBar()) << "with the cursor End moves it";
  EXPECT_EQ(Firsts(), (std::vector<std::string>{"MA", "MA"}));
}

TEST_F(ChartCommands, ClicksSelectPanesMoveTheCursorAndADoubleClickMaximisesALowerPane) {
  // Three panes put one above and one below the pane that is maximised, so both kinds of neighbour
  // are seen to collapse and return.
  chart_->SetPaneCount(3, nullptr);
  CTechGraph* price = chart_->m_panes[0];
  CTechGraph* volume = chart_->m_panes[1];
  // Copies of the rectangles from before the first double click, since the panes' own are
  // overwritten by it and must come back exactly.
  const CRect priceWas = price->m_position, volumeWas = volume->m_position, lastWas = chart_->m_panes[2]->m_position;
  const CRect axisWas = chart_->m_rcTimeAxis;
  const int x = (volume->m_rcPlot.left + volume->m_rcPlot.right) / 2;
  const int yVolume = (volume->m_rcPlot.top + volume->m_rcPlot.bottom) / 2;
  const int yPrice = (price->m_rcPlot.top + price->m_rcPlot.bottom) / 2;
  // Ten pixels left of the plot, at a height inside the price pane, is a point that belongs to no
  // bar.
  const int leftAxis = price->m_rcPlot.left - 10;

  // The last argument tells the clicks apart: 33 is a left click, 32 a right click and 0x81 a
  // double click.
  EXPECT_EQ(chart_->HitTest(x, yVolume, nullptr, 33), 1);
  EXPECT_EQ(chart_->m_nSelectedPane, 1);
  EXPECT_EQ(chart_->m_nCursor, chart_->BarAtX(x));

  chart_->HitTest(x, yVolume, nullptr, 0x81);
  EXPECT_EQ(volume->m_position, CRect(priceWas.left, priceWas.top, priceWas.right, lastWas.bottom)) << "the pane takes every pane's height";
  EXPECT_TRUE(price->m_position.IsRectEmpty());
  EXPECT_TRUE(chart_->m_panes[2]->m_position.IsRectEmpty());
  EXPECT_EQ(chart_->m_rcTimeAxis, axisWas) << "the time axis stays below the panes";
  EXPECT_GE(chart_->m_nCursor, 0) << "a lower pane keeps the cursor";
  // The height is worked out again from the plot as it is now, because maximising has moved and
  // stretched the pane.
  chart_->HitTest(x, (volume->m_rcPlot.top + volume->m_rcPlot.bottom) / 2, nullptr, 0x81);
  EXPECT_EQ(price->m_position, priceWas) << "a second double click gives the heights back";
  EXPECT_EQ(volume->m_position, volumeWas);
  EXPECT_EQ(chart_->m_panes[2]->m_position, lastWas);

  chart_->HitTest(x, yPrice, nullptr, 0x81);
  EXPECT_EQ(chart_->m_nSelectedPane, 0);
  EXPECT_EQ(chart_->m_nCursor, chart_->BarAtX(x)) << "the price pane keeps the cursor for the day trend";
  EXPECT_EQ(price->m_position, priceWas) << "the price pane is not maximised";

  chart_->SetCursor(20, nullptr, yPrice);
  chart_->HitTest(leftAxis, yPrice, nullptr, 33);
  EXPECT_EQ(chart_->m_nCursor, 20) << "a left click off the bars leaves the cursor";
  chart_->HitTest(leftAxis, yPrice, nullptr, 32);
  EXPECT_EQ(chart_->m_nCursor, -1) << "a right click off the bars hides it";

  // The drag starts with the price pane selected and the cursor hidden, so both the selection and
  // the cursor have to change here.
  chart_->MoveHandleTo(1, x - 40, yVolume, nullptr);
  EXPECT_EQ(chart_->m_nSelectedPane, 1) << "the drag re-selects the pane it comes into";
  EXPECT_EQ(chart_->m_nCursor, chart_->BarAtX(x - 40));
  chart_->MoveHandleTo(1, x, yPrice, nullptr);
  EXPECT_EQ(chart_->m_nSelectedPane, 0);
  EXPECT_EQ(chart_->m_nCursor, chart_->BarAtX(x));
}

// The page repaints only the pieces a cursor step names: what it shows then must be what a whole
// paint shows, with nothing left of the old line or labels.
TEST_F(ChartCommands, ACursorStepRepaintedByItsPiecesLooksLikeAWholePaint) {
  g_sysControl.SetColor(0, RGB(0, 0, 0), TRUE);
  g_sysControl.SetColor(39, RGB(255, 255, 255), TRUE);
  CDC whole, pieces;
  CBitmap wholeBitmap, piecesBitmap;
  ASSERT_TRUE(whole.CreateCompatibleDC(nullptr));
  ASSERT_TRUE(pieces.CreateCompatibleDC(nullptr));
  ASSERT_TRUE(wholeBitmap.CreateCompatibleBitmap(&whole, 900, 600));
  ASSERT_TRUE(piecesBitmap.CreateCompatibleBitmap(&pieces, 900, 600));
  whole.SelectObject(&wholeBitmap);
  pieces.SelectObject(&piecesBitmap);
  // The labels are drawn separately from the chart, so paint puts them on last, over the panes and
  // the cursor line. One that the chart does not have is null and is skipped.
  CDrawObj* const labels[] = {chart_->m_pTimeLabel, chart_->m_pValueLabel, chart_->m_pDataBox};
  // Draws one area from the ground up: clip to it, fill it with the background so that nothing old
  // remains, then draw the panes, the chart and the labels. IntersectClipRect can only narrow the
  // clip, so without the restore the next piece would be confined to its overlap with this one.
  const auto paint = [&](CDC& dc, const CRect& area) {
    const int saved = dc.SaveDC();
    dc.IntersectClipRect(&area);
    dc.FillSolidRect(&area, GetSchemeColor(0));
    for (CTechGraph* p : chart_->m_panes) p->Draw(&dc, &area);
    chart_->Draw(&dc, &area);
    for (CDrawObj* label : labels)
      if (label != nullptr) label->Draw(&dc, &area);
    dc.RestoreDC(saved);
  };
  const CRect all(0, 0, 900, 600);
  CTechGraph* price = chart_->m_panes[0];
  const int y = (price->m_rcPlot.top + price->m_rcPlot.bottom) / 2;
  chart_->SetCursor(chart_->FirstVisibleBar() + 10, nullptr, y);
  // The pieces bitmap gets a single whole paint, here. After it only pieces are painted, so a
  // remnant that one step leaves behind also shows in the comparisons of later steps.
  paint(pieces, all);
  const struct {
    const char* what;
    int step;  // bars from the cursor; 0 hides it
    int dy;
  } steps[] = {{"one bar on", 1, 0}, {"one bar back and lower", -1, 40}, {"a long way on", 40, 0},
               {"into the lower pane", 1, price->m_position.Height()}, {"hidden", 0, 0}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    // The old bar and the old places of the line and labels must be read before SetCursor moves
    // them, as CursorPieces needs them to name what has to be erased.
    const int old = chart_->m_nCursor;
    const CTechTu::ST_CursorPlaces places = chart_->CursorPlaces();
    const int first = chart_->FirstVisibleBar();
    chart_->SetCursor(s.step == 0 ? -1 : old + s.step, nullptr, s.step == 0 ? -1 : chart_->m_nCursorY + s.dy);
    // A scroll would shift the drawn bars, which the cursor's pieces do not cover. From ten bars
    // after the first the cursor goes to 11, 10, 50 and 51, so the view has to hold that many.
    ASSERT_EQ(chart_->FirstVisibleBar(), first) << "the step stays inside the shown bars";
    CRect list[CTechTu::kCursorPieces];
    const int n = chart_->CursorPieces(old, places, list);
    for (int i = 0; i < n; ++i) paint(pieces, list[i]);
    paint(whole, all);
    int differ = 0;
    // Starts inside out, so the first differing pixel sets all four sides and later ones widen it.
    // The right and bottom are exclusive: a lone pixel at 5,7 gives 5,7 6,8.
    CRect where(9999, 9999, -1, -1);
    for (int py = 0; py < 600; py += 1)
      for (int px = 0; px < 900; px += 1)
        if (whole.GetPixel(px, py) != pieces.GetPixel(px, py)) {
          ++differ;
          where = CRect(std::min<int>(where.left, px), std::min<int>(where.top, py), std::max<int>(where.right, px + 1), std::max<int>(where.bottom, py + 1));
        }
    EXPECT_EQ(differ, 0) << where.left << "," << where.top << " " << where.right << "," << where.bottom;
  }
  // The colours live in a global, so they are dropped to keep them from reaching other tests.
  g_sysControl.m_colors.RemoveAll();
}

// The label's box must span the cursor's height and hold some text, and hiding the cursor must
// hide the label with it.
TEST_F(ChartCommands, TheValueLabelShowsTheValueAtTheCursorsHeight) {
  CTechGraph* price = chart_->m_panes[0];
  const int y = (price->m_rcPlot.top + price->m_rcPlot.bottom) / 2;
  chart_->SetCursor(100, nullptr, y);
  ASSERT_NE(chart_->m_pValueLabel, nullptr);
  EXPECT_TRUE(chart_->m_pValueLabel->m_bVisible);
  EXPECT_FALSE(chart_->m_pValueLabel->m_strText.IsEmpty());
  EXPECT_LE(chart_->m_pValueLabel->m_position.top, y);
  EXPECT_GE(chart_->m_pValueLabel->m_position.bottom, y);
  chart_->SetCursor(-1, nullptr, -1);
  EXPECT_FALSE(chart_->m_pValueLabel->m_bVisible);
}

}  // namespace
