// The indicators computed in code drawn through a real chart pane on the recording DC.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "pages/support_resist_table.h"
#include "chart/tech_graph.h"
#include "chart/tech_tu.h"
#include "formula/builtin_indicators.h"
#include "platform/ui/recording_dc.h"
#include "sim/bar_generator.h"

namespace {

// A 502 x 200 plot: spacing 5 shows 100 bars.
const CRect kPosition(0, 0, 602, 230);
// Left, top, right and bottom margins: 602 - 50 - 50 leaves the width of 502, and 230 - 20 - 10
// the height of 200.
const CRect kMargins(50, 20, 50, 10);

class IndicatorPane : public ::testing::Test {
 protected:
  // A pane showing the last 100 of 150 seeded bars through the indicator.
  CTechGraph* PaneWith(CTechAnalysisObj* ind) {
    bars_ = CSimBarGenerator(9, 20000, 10, true).DayBars(20240102, 150);
    pane_ = std::make_unique<CTechGraph>(nullptr, &chart_, 1, kPosition, kMargins, "none", 0, nullptr);
    pane_->SetIndicator(ind, nullptr, 1, 0, SET_IND_REPLACE);
    pane_->SetBarWidth(5, nullptr);
    // The pane gets a bare pointer to the bars, so bars_ must not be resized while the pane is in
    // use. Afterwards the indicator is computed and has its range; a test that alters the lines
    // itself has to call UpdateRange again.
    pane_->SetBars({static_cast<int>(bars_.size()), 0, bars_.data()}, nullptr, 0);
    return pane_.get();
  }
  size_t Count(DrawOp op) const { return dc_.Find(op).size(); }
  // The points of every line drawn, joined runs and single segments alike.
  size_t LinePoints() const {
    size_t n = 0;
    for (const DrawRecord& r : dc_.m_records) {
      if (r.op == DrawOp::kPolyline) n += r.points.size();
      if (r.op == DrawOp::kLine) n += 2;
    }
    return n;
  }
  // The index of the first record of the kind, or the record count.
  size_t FirstOf(DrawOp op) const {
    // A kind that was not drawn sorts behind every record.
    for (size_t i = 0; i < dc_.m_records.size(); ++i) {
      if (dc_.m_records[i].op == op) return i;
    }
    return dc_.m_records.size();
  }

  // Members are destroyed in reverse order, so the pane goes before the chart and the bars it was
  // given.
  CTechTu chart_;
  std::vector<ST_KLine> bars_;
  std::unique_ptr<CTechGraph> pane_;
  CRecordingDC dc_;
};

TEST_F(IndicatorPane, VolumeDrawsItsBarsThenItsAverages) {
  auto* vol = new CTechAnalysisVolume;
  vol->Init(0, 0);
  CTechGraph* pane = PaneWith(vol);
  ASSERT_EQ(pane->m_nFirstBar, 50);
  EXPECT_EQ(vol->m_fMin, 0);
  int32_t most = 0;
  // Only the visible bars count towards the maximum, not the 50 before them.
  for (int i = 50; i < 150; ++i) most = std::max(most, bars_[i].volume);
  EXPECT_EQ(vol->m_fMax, static_cast<float>(most));

  vol->Draw(&dc_, kPosition, pane, 50, 100);
  EXPECT_EQ(Count(DrawOp::kRectangle), 100u);
  // Both averages are drawn after the bars, through all 100 visible bars.
  size_t lastBar = 0;
  for (size_t i = 0; i < dc_.m_records.size(); ++i) {
    if (dc_.m_records[i].op == DrawOp::kRectangle) lastBar = i;
  }
  EXPECT_LT(lastBar, FirstOf(DrawOp::kPolyline));
  EXPECT_EQ(LinePoints(), 200u);

  dc_.Clear();
  // An empty range, a negative first bar, and one that ends at 100 + 51 = 151 with only 150 bars:
  // each draws no line.
  for (auto [first, count] : {std::pair{50, 0}, {-1, 10}, {100, 51}}) vol->Draw(&dc_, kPosition, pane, first, count);
  EXPECT_EQ(LinePoints(), 0u);
}

TEST_F(IndicatorPane, VolumeOfABidAskPaneDrawsNothingButAnswersItsRange) {
  auto* vol = new CTechAnalysisVolume;
  vol->Init(TA_PANE_BID_ASK_TICKS, 0);
  CTechGraph* pane = PaneWith(vol);
  vol->Draw(&dc_, kPosition, pane, 50, 100);
  EXPECT_TRUE(dc_.m_records.empty());
  vol->ComputeRange(pane, 0, 1, 1);
  EXPECT_EQ(vol->m_fMin, 0);
  EXPECT_EQ(vol->m_fMax, static_cast<float>(bars_[0].volume));
  vol->ComputeRange(pane, 1, 2, 0);
  EXPECT_EQ(vol->m_fMax, static_cast<float>(std::max(bars_[0].volume, bars_[1].volume)));
  // With its storage resized to nothing, the indicator reports a maximum of -FLT_MAX, which is
  // below every volume, and still a minimum of 0.
  vol->Resize(0);
  vol->ComputeRange(pane, 0, 1, 0);
  EXPECT_EQ(vol->m_fMax, -FLT_MAX);
  EXPECT_EQ(vol->m_fMin, 0);
}

TEST_F(IndicatorPane, ReferenceLevelsComeBeforeTheLines) {
  auto* obj = new CTechAnalysisObj;
  obj->Setup("T", 0, 1, 1);
  CTechGraph* pane = PaneWith(obj);
  // Values from 0 to 9 put the level 5 inside the range, so its dots fall on the plot. The range
  // must be updated after both are set.
  for (int i = 0; i < 150; ++i) obj->m_lines[0][i] = static_cast<float>(i % 10);
  obj->m_refValues[0] = 5;
  pane->UpdateRange(FALSE, nullptr, -1);
  obj->Draw(&dc_, kPosition, pane, 50, 100);
  ASSERT_FALSE(dc_.m_records.empty());
  EXPECT_EQ(dc_.m_records.front().op, DrawOp::kPixel);
  const int row = dc_.m_records.front().rect.top;
  // The dotted level runs across the plot at one row; then the line begins.
  size_t dots = 0;
  while (dots < dc_.m_records.size() && dc_.m_records[dots].op == DrawOp::kPixel && dc_.m_records[dots].rect.top == row) {
    ++dots;
  }
  EXPECT_GT(dots, 100u);
  // The dots fill the records 0 to dots - 1, so the first polyline can stand no earlier than right
  // behind them.
  EXPECT_GT(FirstOf(DrawOp::kPolyline), dots - 1);
  EXPECT_EQ(LinePoints(), 100u);
}

TEST_F(IndicatorPane, MikeShowsTheLevelsOfTheTitleBarInThePanesTable) {
  auto* mike = new CTechAnalysisMIKE;
  mike->m_nId = TA_ID_MIKE;
  CTechGraph* pane = PaneWith(mike);
  ASSERT_NE(pane->m_pSupportTable, nullptr);
  EXPECT_EQ(mike->DrawTitle(&dc_, kPosition, 149, 1, 0), 1);
  // The pane owns the table and the indicator only points to it.
  EXPECT_EQ(mike->m_pTable, pane->m_pSupportTable.get());
  CString strong;
  strong.Format("%d", static_cast<int>(mike->m_lines[2][149]));
  EXPECT_EQ(mike->m_pTable->m_texts[2], strong);
  // 2 x HH - LL may leave the integers the table holds.
  mike->m_lines[2][149] = 5e9f;
  mike->DrawTitle(&dc_, kPosition, 149, 1, 0);
  EXPECT_EQ(mike->m_pTable->m_texts[2], "2147483647");
  // The bars end at 149; for the bar after them no title is drawn and the result is 0.
  EXPECT_EQ(mike->DrawTitle(&dc_, kPosition, 150, 1, 0), 0);

  dc_.Clear();
  pane->Draw(&dc_, nullptr);
  std::vector<CString> texts = dc_.Texts();
  for (const char* cell : {"压力", "支撑", "初 级"}) {
    EXPECT_EQ(std::count(texts.begin(), texts.end(), CString(cell)), 1) << cell;
  }
}

TEST_F(IndicatorPane, TowDrawsABrickPerBar) {
  auto* tow = new CTechAnalysisTow;
  CTechGraph* pane = PaneWith(tow);
  pane->UpdateRange(FALSE, nullptr, -1);
  tow->Draw(&dc_, kPosition, pane, 50, 100);
  // A brick flagged TOW_REF_PRICE adds one more rectangle, so the total depends on the flags of
  // the visible bars.
  size_t turns = 0;
  for (int i = 50; i < 150; ++i) turns += (tow->m_bricks[i].flags & TOW_REF_PRICE) ? 1 : 0;
  EXPECT_EQ(Count(DrawOp::kRectangle), 100u + turns);
  dc_.Clear();
  // Bars 100 to 150 would reach one past the last, and the whole draw is dropped, not just that
  // bar.
  tow->Draw(&dc_, kPosition, pane, 100, 51);
  EXPECT_TRUE(dc_.m_records.empty());
}

}  // namespace
