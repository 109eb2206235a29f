#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "chart/tech_analysis_obj.h"
#include "chart/tech_graph.h"
#include "chart/tech_tu.h"
#include "core/sys_control.h"
#include "platform/ui/recording_dc.h"
#include "res/resource.h"
#include "res/resource_table.h"
#include "stand_in_indicators.h"

namespace {

constexpr float X = TA_NO_VALUE;
// In most of these the blue part equals the setting's key, so an unexpected colour in a failure
// message names the setting that was used.
constexpr COLORREF kBack = RGB(0, 0, 1);
constexpr COLORREF kActive = RGB(0, 0, 4);
constexpr COLORREF kUp = RGB(0, 0, 16), kMiddle = RGB(0, 0, 17), kDown = RGB(0, 0, 18);
constexpr COLORREF kTag = RGB(0, 0, 21);
constexpr COLORREF kGrid = RGB(0, 0, 37);
constexpr COLORREF kLine = RGB(0, 0, 49);
constexpr COLORREF kRise = RGB(255, 0, 0), kFall = RGB(0, 255, 0);
constexpr COLORREF kPositive = RGB(0, 0, 57), kNegative = RGB(0, 0, 64);
constexpr COLORREF kOI = RGB(0, 0, 66);
constexpr COLORREF kLabel = RGB(0, 0, 80);
constexpr COLORREF kInactive = RGB(0, 0, 96);
constexpr COLORREF kRightLabel = RGB(0, 0, 144);

// The plot is 200 pixels high with its bottom at 220, so in a range of 0 to 100 a value v lies at
// y = 220 - 2v.
const CRect kPosition(0, 0, 602, 230);  // plot (50, 20) - (552, 220)
// The four numbers are margin widths for left, top, right and bottom, not a rectangle on the
// screen.
const CRect kMargins(50, 20, 50, 10);

// Closes climb from 100 to 149 and then start over. The open is one below the close, so every bar
// rises, with the high 2 above and the low 3 below. Bars are a day apart from 1 January 1970, so
// bar 2 is dated 19700103.
std::vector<ST_KLine> Bars(int n) {
  std::vector<ST_KLine> bars(n);
  for (int i = 0; i < n; ++i) {
    const int32_t c = 100 + i % 50;
    bars[i] = {86400 * i, c - 1, c + 2, c - 3, c, 1000 + i, 5000 + i};
  }
  return bars;
}

class PaneDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadResources();
    // The colour table is global, so it is emptied before the test's own colours go in and again
    // in TearDown.
    g_sysControl.m_colors.RemoveAll();
    const std::pair<uint32_t, COLORREF> colours[] = {
        {1, kBack},   {4, kActive},     {16, kUp},      {17, kMiddle},   {18, kDown},   {21, kTag},
        {37, kGrid},  {49, kLine},      {55, kRise},    {56, kFall},     {57, kPositive}, {64, kNegative},
        {66, kOI},    {80, kLabel},     {96, kInactive}, {144, kRightLabel}};
    for (const auto& [key, colour] : colours) g_sysControl.SetColor(key, colour, TRUE);
  }
  void TearDown() override { g_sysControl.m_colors.RemoveAll(); }

  // Adds the indicators first and hands over the bars last. The chart and the pane are given a
  // pointer into bars_, so a second call replaces the data under an earlier pane; do not draw that
  // one afterwards.
  std::unique_ptr<CTechGraph> PaneWith(int pane, std::vector<CTechAnalysisObj*> inds, int bars, int decimals = 0) {
    auto g = std::make_unique<CTechGraph>(nullptr, &chart_, pane, kPosition, kMargins, "none", 0, nullptr);
    for (auto* ind : inds) g->SetIndicator(ind, nullptr, 1, decimals, SET_IND_ADD);
    bars_ = Bars(bars);
    chart_.m_pBars = bars_.data();
    chart_.m_nBarCount = bars;
    g->SetBarWidth(5, nullptr);
    g->SetBars({bars, 0, bars_.data()}, nullptr, 0);
    return g;
  }

  // Matches every kind of record, texts as well as lines.
  std::vector<DrawRecord> InColour(COLORREF c) const {
    std::vector<DrawRecord> out;
    for (const auto& r : dc_.m_records) {
      if (r.color == c) out.push_back(r);
    }
    return out;
  }
  // The texts of the left label area.
  std::vector<CString> LeftLabels() const {
    std::vector<CString> out;
    for (const auto& r : dc_.Find(DrawOp::kText)) {
      if (r.rect.right <= 50) out.push_back(r.text);
    }
    return out;
  }

  CTechTu chart_;
  std::vector<ST_KLine> bars_;
  CRecordingDC dc_;
};

}  // namespace

TEST_F(PaneDrawing, WhatThePipelineStopsAt) {
  struct Case {
    const char* what;
    std::vector<float> line;
    uint32_t flags;
    bool grid, line_drawn;
  } cases[] = {
      {"a normal pane", {0, 90}, 18, true, true},
      {"type flags 0xFFFF leave frame and titles", {0, 90}, TA_DRAW_NOTHING, false, false},
      {"an empty range ends after the titles", {X, X}, 18, false, false},
      {"flag 0x20 draws no grid but the lines", {0, 90}, 0x20, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto g = PaneWith(1, {new FixedLines("A", {c.line}, c.flags)}, 2);
    dc_.Clear();
    g->Draw(&dc_, nullptr);
    EXPECT_EQ(InColour(kInactive).size(), 3u);  // bottom, left and right of a pane not selected
    EXPECT_EQ(dc_.Find(DrawOp::kFillRect).size(), 1u);  // the title strip
    EXPECT_EQ(!InColour(kGrid).empty(), c.grid);
    EXPECT_EQ(!InColour(kLine).empty(), c.line_drawn);
  }
  // A pane without indicators draws its frame and nothing else that is checked here: no grid and
  // no text.
  auto empty = PaneWith(0, {}, 2);
  dc_.Clear();
  empty->Draw(&dc_, nullptr);
  EXPECT_EQ(InColour(kActive).size(), 4u);  // the selected price pane has its top line too
  EXPECT_TRUE(InColour(kGrid).empty());
  EXPECT_TRUE(dc_.Find(DrawOp::kText).empty());
}

// Takes a pane through its three kinds of grid: rounded steps, equal divisions, and lines at the
// indicator's reference values.
TEST_F(PaneDrawing, GridKindFollowsThePane) {
  // Range 0..90 over 4 divisions with one decimal.
  auto g = PaneWith(1, {new FixedLines("A", {{0, 90}})}, 2, 1);
  ASSERT_EQ(g->m_nDivisions, 4);
  ASSERT_TRUE(g->m_bAutoGrid);
  g->Draw(&dc_, nullptr);
  // The next multiple of the step, 100, lies above the range's top of 90, so a single label
  // remains.
  EXPECT_EQ(LeftLabels(), (std::vector<CString>{"50.0"}));  // rounded step 50, above the bottom

  g->m_bAutoGrid = 0;  // a pane of fixed divisions: the regular grid
  dc_.Clear();
  g->Draw(&dc_, nullptr);
  // Equal divisions are not rounded: 90 / 4 = 22.5 a step.
  EXPECT_EQ(LeftLabels(), (std::vector<CString>{"22.5", "45.0", "67.5", "90.0"}));  // flag 0x10 keeps the top

  g->m_bAutoGrid = 1;  // a second axis asks for the regular grid too
  g->SetIndicator(new FixedLines("R", {{10, 30}}), nullptr, 1, 1, SET_IND_SECOND_AXIS);
  dc_.Clear();
  g->Draw(&dc_, nullptr);
  const auto texts = dc_.Find(DrawOp::kText);
  std::vector<CString> right;
  for (const auto& t : texts) {
    if (t.rect.right <= 50) {
      // With two axes in the pane, the left labels take the colour of the line they belong to.
      EXPECT_EQ(t.color, kLine) << static_cast<const char*>(t.text);
    }
    // The plot ends at 552, so texts starting from 553 belong to the right axis.
    if (t.rect.left >= 553) {
      EXPECT_EQ(t.color, kRightLabel);
      right.push_back(t.text);
    }
  }
  // The second axis runs from 10 to 30 in four divisions, 5 apart.
  EXPECT_EQ(right, (std::vector<CString>{"15.0", "20.0", "25.0", "30.0"}));
  EXPECT_EQ(LeftLabels().size(), 4u);

  auto ref = PaneWith(1, {new FixedLines("B", {{0, 90}})}, 2, 1);
  ref->FirstIndicator()->m_refValues = {1, 20, 80, 95};  // 1 lies within 5 % of the bottom, 95 outside
  ref->m_byRefLineGrid = 2;
  dc_.Clear();
  ref->Draw(&dc_, nullptr);
  EXPECT_EQ(LeftLabels(), (std::vector<CString>{"20.0", "80.0"}));
}

TEST_F(PaneDrawing, CentredGridLabelsAroundThePriceBase) {
  static ST_JyTime session{};
  session.tradingMinutes = 240;
  chart_.m_nDaysWanted = 1;
  chart_.m_nDaysLaidOut = 1;
  chart_.m_pSession = &session;
  chart_.m_nPriceBase = 3000;
  auto g = PaneWith(1, {}, 2, 2);
  // Set before the indicator is added, because the range is checked straight after that call.
  g->m_bCentred = 1;
  g->SetIndicator(new FixedLines("A", {{2990, 3004}}), nullptr, 1, 2, SET_IND_ADD);
  ASSERT_EQ(g->m_nDivisions, 8);
  ASSERT_FLOAT_EQ(g->m_fMax, 3015);
  g->Draw(&dc_, nullptr);
  const auto texts = dc_.Find(DrawOp::kText);
  auto find = [&](const char* s) {
    for (const auto& t : texts) {
      if (t.text == s) return t;
    }
    // A missing label is reported as a failure, and the empty record lets the remaining checks
    // run.
    ADD_FAILURE() << s;
    return DrawRecord{};
  };
  EXPECT_EQ(find("2988.75").color, kDown);
  EXPECT_EQ(find("3000.00").color, kMiddle);
  EXPECT_EQ(find("3003.75").color, kUp);
  EXPECT_EQ(find("0.00").color, kMiddle);  // the middle per-cent label has no sign
  // 11.25 below 3000 is 0.375 per cent, shown as 0.38% without a sign, so the colour alone tells
  // the side. The same text can occur above the middle too; find returns the one drawn first.
  EXPECT_EQ(find("0.38%").color, kDown);
  EXPECT_EQ(find("0.50%").color, kUp);  // tick 8 is the top
}

TEST_F(PaneDrawing, OpenInterestLabelsOnAVolumePaneOfAFuturesChart) {
  chart_.m_byChartFlags = CHART_FLAGS_OPEN_INTEREST;
  auto g = PaneWith(1, {new VolumeStandIn}, 100);
  g->Draw(&dc_, nullptr);
  std::vector<CString> labels;
  for (const auto& t : dc_.Find(DrawOp::kText)) {
    if (t.color == kOI) labels.push_back(t.text);
  }
  // The labels are the lowest and highest open interest of the 100 bars, 5000 + 0 and 5000 + 99.
  EXPECT_EQ(labels, (std::vector<CString>{"5000", "5099"}));
  EXPECT_FALSE(InColour(kOI).empty());
  EXPECT_EQ(dc_.Find(DrawOp::kRectangle).size(), 100u);  // the volume bars

  // The same pane is drawn again, so the flag has to be read at drawing time.
  chart_.m_byChartFlags = 0;
  dc_.Clear();
  g->Draw(&dc_, nullptr);
  EXPECT_TRUE(InColour(kOI).empty());
}

TEST_F(PaneDrawing, CandlesAndTheirHighAndLowTags) {
  auto g = PaneWith(0, {new CloseAverage}, 50);
  ASSERT_EQ(g->m_byPriceStyle, 1);
  // The bars are changed after the pane was built. The pane was given a pointer to this array, so
  // the next Draw works from the new opens.
  bars_[3].open = bars_[3].close + 1;  // falling
  bars_[5].open = bars_[5].close;      // flat
  g->Draw(&dc_, nullptr);
  const auto bodies = dc_.Find(DrawOp::kRectangle);
  ASSERT_EQ(bodies.size(), 50u);
  auto body = [&](int bar) {
    for (const auto& r : bodies) {
      // A body is found by its left edge, half its width to the left of the bar's x.
      if (r.rect.left == g->GetBarX(bar) - g->m_nBodyWidth / 2) return r;
    }
    ADD_FAILURE() << bar;
    return DrawRecord{};
  };
  EXPECT_EQ(body(0).color, kRise);
  EXPECT_EQ(body(3).color, kFall);
  // A flat bar counts as rising and still gets a body one pixel high.
  EXPECT_EQ(body(5).color, kRise);
  EXPECT_EQ(body(5).rect.Height(), 1);
  EXPECT_EQ(body(0).rect.Width(), g->m_nBodyWidth);
  std::vector<CString> tags;
  for (const auto& t : dc_.Find(DrawOp::kText)) {
    if (t.color == kTag) tags.push_back(t.text);
  }
  // The highest high is on bar 49, 149 + 2, and the lowest low on bar 0, 100 - 3.
  EXPECT_EQ(tags, (std::vector<CString>{"←151", "←97"}));

  // A tag on the last bar near the right edge flips to the left with the arrow after it.
  bars_ = Bars(100);
  bars_[99].high = 500;
  // Assigning a longer vector may move the storage, so the pane is given the new pointer before it
  // draws.
  g->SetBars({100, 0, bars_.data()}, nullptr, 0);
  dc_.Clear();
  g->Draw(&dc_, nullptr);
  bool flipped = false;
  for (const auto& t : dc_.Find(DrawOp::kText)) {
    if (t.text == "500→") {
      flipped = true;
      EXPECT_EQ(t.rect.right, g->GetBarX(99) - 3);
    }
  }
  EXPECT_TRUE(flipped);
}

// Bars are dated one day apart from 19700101, so the events fall on bars 2, 4 and 6. The one
// flagged as after the close belongs to the following bar: drawing moves its date from 19700107 to
// 19700108 and clears that flag.
TEST_F(PaneDrawing, ExRightsAndInformationMarksOnDayBars) {
  // The store lists events newest first; a list in another order is drawn the same.
  for (const bool newestFirst : {true, false}) {
    SCOPED_TRACE(newestFirst ? "newest first" : "oldest first");
    // Drawing changes the events, so each round starts from a fresh list.
    chart_.m_exRights = {{EXRIGHTS_DIVIDEND, 19700103, 0, 0}, {EXRIGHTS_AFTER_CLOSE | EXRIGHTS_BONUS, 19700107, 0, 0}};
    if (newestFirst) std::swap(chart_.m_exRights[0], chart_.m_exRights[1]);
    const size_t moved = newestFirst ? 0 : 1;
    chart_.m_infoDates = {19700105};
    chart_.m_nPeriod = PERIOD_DAY;
    dc_.Clear();
    auto g = PaneWith(0, {new CloseAverage}, 20);
    g->Draw(&dc_, nullptr);
    std::vector<std::pair<UINT, CPoint>> icons;
    for (const auto& r : dc_.Find(DrawOp::kIcon)) icons.emplace_back(r.format, r.rect.TopLeft());
    // Ex-rights marks sit 10 pixels above the plot's bottom of 220, information marks just under
    // its top of 20.
    const std::vector<std::pair<UINT, CPoint>> expected = {
        {IDI_EXRIGHTS_MARK, CPoint(g->GetBarX(2) - 3, 210)},
        {IDI_INFO_MARK, CPoint(g->GetBarX(4) - 3, 21)},
        {IDI_EXRIGHTS_MARK, CPoint(g->GetBarX(7) - 3, 210)},  // moved on to the next bar
        {IDI_EXRIGHTS_MARK, CPoint(g->GetBarX(7) - 3, 210)},  // and found there, now dated with it
    };
    EXPECT_EQ(icons, expected);
    EXPECT_EQ(+chart_.m_exRights[moved].date, 19700108);
    EXPECT_EQ(chart_.m_exRights[moved].flags, EXRIGHTS_BONUS);

    // The same marks are left out on weekly bars.
    chart_.m_nPeriod = PERIOD_WEEK;
    dc_.Clear();
    g->Draw(&dc_, nullptr);
    EXPECT_TRUE(dc_.Find(DrawOp::kIcon).empty());
  }
}

// A step below the float spacing of the values once never ended: the next value rounded back to
// the same one.
TEST_F(PaneDrawing, AutoGridWithAStepBelowTheFloatSpacingEnds) {
  auto g = PaneWith(1, {new FixedLines("A", {{1e8f, 1e8f + 8}})}, 2);
  g->m_nDivisions = 8;  // a step of 1 where floats are 8 apart
  g->DrawAutoGrid(&dc_, nullptr, 0);
  const auto lines = InColour(kGrid);
  // Eight divisions have at most nine lines, both ends included.
  EXPECT_LE(lines.size(), 9u);
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_NE(lines[i].points[0].y, lines[i - 1].points[0].y);
}

TEST_F(PaneDrawing, SeriesRoutines) {
  auto g = PaneWith(1, {new FixedLines("A", {{0, 100}})}, 10);  // range 0..100 over 200 px
  const float gaps[] = {X, X, X, X};
  g->DrawLine(&dc_, nullptr, 1, 7, gaps, 4, 100, 0);
  EXPECT_TRUE(dc_.m_records.empty());
  // A single value between gaps has no neighbour to join, so it appears as one pixel.
  const float one[] = {X, 50, X};
  g->DrawLine(&dc_, nullptr, 1, 7, one, 3, 100, 0);
  EXPECT_EQ(dc_.Find(DrawOp::kPixel).size(), 1u);
  EXPECT_TRUE(dc_.Find(DrawOp::kLine).empty());

  // A clip over the first bars: the first point past it is still joined, then the line stops.
  dc_.Clear();
  const float line[] = {10, 20, X, 30, 40, 50, 60};
  // A rectangle's right edge is exclusive, so the extra 1 keeps bar 4 inside and makes bar 5 the
  // first one outside.
  const CRect clip(0, 0, g->GetBarX(4) + 1, 230);
  g->DrawLine(&dc_, &clip, 1, 7, line, 7, 100, 0);
  const auto runs = dc_.Find(DrawOp::kPolyline);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].points.size(), 2u);  // bars 0 and 1, then the gap
  EXPECT_EQ(runs[1].points.size(), 3u);  // bars 3, 4 and the first one outside
  EXPECT_EQ(runs[1].points.back().x, g->GetBarX(5));
  const auto ends = dc_.Find(DrawOp::kPixel);
  ASSERT_EQ(ends.size(), 1u);  // the end of the first run; the second ends outside the clip
  EXPECT_EQ(ends[0].rect.left, g->GetBarX(1));

  dc_.Clear();
  const float sticks[] = {10, 0, -10, X};
  g->DrawStick(&dc_, nullptr, g->FirstIndicator(), 1, 1, 2, sticks, 0, 4);
  auto lines = dc_.Find(DrawOp::kLine);
  ASSERT_EQ(lines.size(), 2u);  // the zero and the gap draw nothing
  EXPECT_EQ(lines[0].color, 1u);
  // A value of 10 in a range of 100 over 200 pixels lies 20 pixels above the bottom: 220 - 20 =
  // 200.
  EXPECT_EQ(lines[0].points[1].y, 200);
  EXPECT_EQ(lines[1].color, 2u);  // below the range: clamped to the bottom, one pixel past

  dc_.Clear();
  const float marks[] = {20, 40, 60};
  const BYTE cond[] = {1, 0, 1};
  // The condition picks the colour and does not hide anything: all three circles are drawn, the
  // one with 0 in the negative colour.
  g->DrawMarks(&dc_, nullptr, g->FirstIndicator(), 1, marks, 3, cond, 4, 9);
  const auto circles = dc_.Find(DrawOp::kEllipse);
  ASSERT_EQ(circles.size(), 3u);
  EXPECT_EQ(circles[0].color, kPositive);
  EXPECT_EQ(circles[1].color, kNegative);
  EXPECT_EQ(circles[0].rect.Width(), 2 * 2 + 1);  // half the spacing of 5 each side

  dc_.Clear();
  const float levels[] = {50};
  g->DrawLevelLines(&dc_, levels, 1, 3);
  // (550 - 52) / 3 + 1 = 167 pixels.
  EXPECT_EQ(dc_.Find(DrawOp::kPixel).size(), 167u);  // 52..550 every third pixel
  EXPECT_EQ(dc_.Find(DrawOp::kPixel)[0].rect.top, 120);
}

// The routines share one record type but read its last field differently: DrawStickLine takes it
// as the bits of a second price, DrawPartLine as a colour. That is why bar 3's field is rewritten
// halfway through.
TEST_F(PaneDrawing, RecordRoutines) {
  auto g = PaneWith(1, {new FixedLines("A", {{0, 100}})}, 10);
  std::vector<ST_DrawRec9> recs(10);
  // Copies the float's bits unchanged into the integer field; a cast would convert the value
  // instead.
  auto bits = [](float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
  };
  recs[2] = {1, 50, bits(25)};
  recs[3] = {1, 60, bits(X)};
  // A mark number of 5 draws nothing at all, while 1 gives the rise mark for both flagged records.
  g->DrawIcons(&dc_, 0, 10, recs.data(), 5);
  EXPECT_TRUE(dc_.m_records.empty());
  g->DrawIcons(&dc_, 0, 10, recs.data(), 1);
  const auto icons = dc_.Find(DrawOp::kIcon);
  ASSERT_EQ(icons.size(), 2u);
  EXPECT_EQ(icons[0].format, IDI_RISE_MARK);
  EXPECT_EQ(icons[0].rect.TopLeft(), CPoint(g->GetBarX(2) - 4, 120));

  dc_.Clear();
  g->DrawStickLine(&dc_, 5, 0, 10, recs.data(), 4, -1);
  const auto boxes = dc_.Find(DrawOp::kRectangle);
  ASSERT_EQ(boxes.size(), 1u);  // the record without a second price draws nothing
  // Prices 50 and 25 lie at y 120 and 170. The bottom is 171 because a rectangle's lower edge is
  // exclusive.
  EXPECT_EQ(boxes[0].rect, CRect(g->GetBarX(2) - 2, 120, g->GetBarX(2) + 2, 171));

  dc_.Clear();
  recs[3].extra = 0x0000AA;
  g->DrawPartLine(&dc_, 0, 10, recs.data(), 1);
  const auto partLines = dc_.Find(DrawOp::kLine);
  ASSERT_EQ(partLines.size(), 1u);
  // The segment from bar 2 to bar 3 takes its colour from the later record, and ends at y 220 - 2
  // * 60 = 100.
  EXPECT_EQ(partLines[0].color, 0x0000AAu);
  EXPECT_EQ(partLines[0].points[1], CPoint(g->GetBarX(3), 100));

  dc_.Clear();
  // CLR_INVALID stands for no colour of its own, so the texts fall back to the tag colour.
  g->DrawTextAt(&dc_, 0, 10, recs.data(), "B", TRUE, CLR_INVALID);
  EXPECT_EQ(dc_.Texts(), (std::vector<CString>{"←B", "←B"}));
  EXPECT_EQ(dc_.Find(DrawOp::kText)[0].color, kTag);
}

TEST_F(PaneDrawing, BricksAndArrows) {
  auto g = PaneWith(1, {new FixedLines("A", {std::vector<float>(10, 0.0f)})}, 10);
  // The range is set by hand to 0 to 200, one pixel per unit, so 150, 100 and 50 lie at y 70, 120
  // and 170.
  g->m_fMin = 0;
  g->m_fMax = 200;
  std::vector<ST_TowBrick> bricks(10);
  // A rising brick from 50 to 150 with its turn at 100 is drawn in two parts. The second brick has
  // no turn and stays in one piece, from 70 to 171, hence the height of 101.
  bricks[0] = {150, 50, 100, TOW_RISING | TOW_REF_PRICE};
  bricks[1] = {150, 50, 0, 0};
  g->DrawTowBricks(&dc_, nullptr, 0, 10, bricks.data());
  const auto parts = dc_.Find(DrawOp::kRectangle);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0].color, kFall);  // the turn down to the lower price, filled
  EXPECT_EQ(parts[0].rect.top, 120);
  EXPECT_EQ(parts[0].rect.bottom, 171);
  EXPECT_EQ(parts[1].color, kRise);  // the upper part, hollow
  EXPECT_EQ(parts[2].color, kFall);  // a falling brick without a turn
  EXPECT_EQ(parts[2].rect.Height(), 101);

  dc_.Clear();
  std::vector<BYTE> cond(10, 0);
  cond[1] = 1;
  g->DrawSignalArrows(&dc_, nullptr, cond.data(), 10, ARROW_DOWN, 0);
  const auto arrows = dc_.Find(DrawOp::kPolygon);
  ASSERT_EQ(arrows.size(), 1u);
  const int x = g->GetBarX(1), y = g->PriceToY(static_cast<float>(bars_[1].high), 1, 0);
  // The first point is the tip, 2 pixels above the bar's high. The next corner lies 4 pixels
  // further up, so the arrow points down at the bar.
  EXPECT_EQ(arrows[0].points[0], CPoint(x, y - 2));
  EXPECT_EQ(arrows[0].points[1], CPoint(x + 4, y - 6));
  EXPECT_EQ(arrows[0].color, kFall);
}

// The top line is missing only for a pane other than the price pane that is not selected and drawn
// in mode 0. The price pane has it even when another pane is selected. Mode 1 uses the background
// colour, and so does mode 2 on the selected pane.
TEST_F(PaneDrawing, FrameColourAndTopLineByModeAndSelection) {
  const struct {
    int pane, selected, mode;
    COLORREF colour;
    size_t lines;
  } cases[] = {
      {0, 0, 0, kActive, 4},   {1, 0, 0, kInactive, 3}, {1, 1, 0, kActive, 4}, {1, 1, 2, kBack, 4},
      {1, 0, 1, kBack, 4},     {1, 0, 2, kInactive, 4}, {0, 1, 0, kInactive, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pane << " " << c.selected << " " << c.mode);
    chart_.m_nSelectedPane = c.selected;
    CTechGraph g(nullptr, &chart_, c.pane, kPosition, kMargins, "none", 0, nullptr);
    dc_.Clear();
    g.DrawFrame(&dc_, nullptr, c.mode);
    const auto lines = dc_.Find(DrawOp::kLine);
    ASSERT_EQ(lines.size(), c.lines);
    for (const auto& l : lines) EXPECT_EQ(l.color, c.colour);
    EXPECT_EQ(lines.back().points[0], CPoint(552, 0));  // the right line, from the top of the position
  }
}

// Two days of 240 slots fill the 480 on the screen. The second day starts at slot 240, and the
// afternoon break at slot 120 repeats there at 240 + 120 = 360.
TEST_F(PaneDrawing, SessionLinesOfAMultiDayTrend) {
  static ST_JyTime session{};
  session.tradingMinutes = 240;
  session.breaks[0] = {690, 90, 119};  // the afternoon starts at slot 120
  session.impCount = 1;
  session.impIndexes[0] = 60;
  chart_.m_nDaysWanted = 2;
  chart_.m_pSession = &session;
  chart_.m_nSlotsPerScreen = 480;
  const struct {
    int days;
    std::vector<int> solid, dotted;
  } cases[] = {
      {2, {240}, {120, 360}},  // breaks dotted, the second day's start solid
      {1, {120}, {60}},        // one day: every part solid, the time marks dotted
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.days);
    chart_.m_nDaysLaidOut = c.days;
    auto g = PaneWith(1, {}, 480);
    // With all 480 slots visible, a slot number can be used directly as an index into m_x below.
    ASSERT_EQ(g->m_nVisible, 480);
    dc_.Clear();
    g->DrawSessionLines(&dc_, 5);
    std::vector<int> solid, dotted;
    for (const auto& l : dc_.Find(DrawOp::kLine)) solid.push_back(l.points[0].x);
    for (const auto& p : dc_.Find(DrawOp::kPixel)) {
      // A dotted line is recorded as many pixels with the same x, so repeats are folded into one
      // entry.
      if (dotted.empty() || dotted.back() != p.rect.left) dotted.push_back(p.rect.left);
    }
    std::vector<int> wantSolid, wantDotted;
    for (int slot : c.solid) wantSolid.push_back(static_cast<int>(g->m_x[slot]));
    for (int slot : c.dotted) wantDotted.push_back(static_cast<int>(g->m_x[slot]));
    EXPECT_EQ(solid, wantSolid);
    EXPECT_EQ(dotted, wantDotted);
  }
}

// Leg prices are ten times the main ones and come with a divisor of 10, so a leg bar mapped
// without its divisor would fall far outside the pane's range of 0 to 200.
TEST_F(PaneDrawing, ComparisonLegsDrawAndScaleTheirOwnBars) {
  auto g = PaneWith(1, {new FixedLines("A", {std::vector<float>(10, 0.0f), std::vector<float>(10, 200.0f)})}, 10);
  std::vector<ST_KLine> leg = Bars(10);
  for (auto& b : leg) {
    b.open *= 10;
    b.high *= 10;
    b.low *= 10;
    b.close *= 10;
  }
  // The arrays count legs from 0 while the drawing style counts them from 1, so slot 0 holds leg
  // 1.
  chart_.m_pLegBars[0] = leg.data();
  chart_.m_nLegBarCount[0] = 10;
  chart_.m_nLegDivisor[0] = 10;
  g->m_bFormulaPane = 1;  // prices divided when mapped
  const struct {
    BYTE kind, style;
    int32_t high;
    int divisor;
  } cases[] = {
      {CHART_KIND_COMPARISON, 1, leg[0].high, 10},  // leg 1: its bars over its divisor
      {CHART_KIND_COMPARISON, 0, bars_[0].high, 1},
      {CHART_KIND_KLINE, 1, bars_[0].high, 1},      // no legs outside a comparison chart
  };
  for (const auto& c : cases) {
    chart_.m_byKind = c.kind;
    dc_.Clear();
    g->DrawCandles(&dc_, nullptr, 0, 10, c.style);
    const auto wicks = dc_.Find(DrawOp::kLine);
    ASSERT_FALSE(wicks.empty());
    EXPECT_EQ(wicks[0].points[0].y, g->PriceToY(static_cast<float>(c.high), static_cast<short>(c.divisor), 0));
  }
  chart_.m_byKind = CHART_KIND_COMPARISON;
  chart_.m_nLegBarCount[0] = 5;  // fewer leg bars than asked for: nothing
  dc_.Clear();
  g->DrawCandles(&dc_, nullptr, 0, 10, 1);
  EXPECT_TRUE(dc_.m_records.empty());

  float min = FLT_MAX;
  // Bars 0 to 2 are read, the end being excluded: the highest leg high is 1040 and the lowest low
  // 970, each divided by 10.
  EXPECT_FLOAT_EQ(KLinePriceRangeLeg(g.get(), 0, 3, -FLT_MAX, &min, 1), 104.0f);
  EXPECT_FLOAT_EQ(min, 97.0f);
  min = FLT_MAX;
  EXPECT_FLOAT_EQ(KLinePriceRangeLeg(g.get(), 0, 3, -FLT_MAX, &min, 3), 104.0f);  // the main bars
  EXPECT_EQ(KLinePriceRangeLeg(g.get(), 0, 3, -FLT_MAX, &min, 2), -FLT_MAX);      // leg 2 has no bars
}

// In a pane too low and narrow for everything, the reference labels do not write over each other
// and the title pieces that do not fit its line are left out instead of running over the neighbour.
TEST_F(PaneDrawing, ASmallPanesLabelsAndTitlesNeverOverlap) {
  auto g = PaneWith(1, {new FixedLines("KDJ", {{0, 90}, {10, 50}, {20, 100}})}, 2, 2);
  std::snprintf(g->FirstIndicator()->m_szLineNames, sizeof g->FirstIndicator()->m_szLineNames, "K;D;J");
  g->FirstIndicator()->m_refValues = {20, 80};
  // This leaves a plot only 14 pixels high, where the reference values 20 and 80 lie about 8
  // pixels apart, too close for two labels.
  const CRect small(0, 0, 240, kMargins.top + kMargins.bottom + 14);
  g->MoveTo(&small, nullptr);
  g->m_byRefLineGrid = 2;
  g->Draw(&dc_, nullptr);
  const std::vector<DrawRecord> texts = dc_.Find(DrawOp::kText);
  int grid = 0;
  // The comparison adds 1 for each text that ends inside the left margin.
  for (const DrawRecord& t : texts) grid += t.rect.right <= kMargins.left;
  const CRect title = g->m_rcTitle;
  EXPECT_EQ(grid, 1) << "one of the two reference labels fits";
  EXPECT_GT(texts.size(), 1u) << "the title's first pieces are there";
  for (size_t i = 0; i < texts.size(); ++i) {
    if (texts[i].rect.left >= title.left) {
      EXPECT_LE(texts[i].rect.right, title.right) << static_cast<const char*>(texts[i].text);
    }
    for (size_t j = i + 1; j < texts.size(); ++j) {
      CRect both;
      // IntersectRect reports only a shared area, so texts whose edges merely touch are accepted.
      EXPECT_FALSE(both.IntersectRect(&texts[i].rect, &texts[j].rect))
          << static_cast<const char*>(texts[i].text) << " and " << static_cast<const char*>(texts[j].text);
    }
  }
}
