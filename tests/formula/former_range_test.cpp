// A formula pane's value range over the shown bars of a long chart, read through its lines' kept
// extremes, is the plain walk's over every value: for windows anywhere, after pushes that move the
// last bar past every value and back, a new bar, and a recompute with another parameter.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <memory>
#include <vector>

#include "chart/tech_graph.h"
#include "chart/tech_obj_factory.h"
#include "chart/tech_tu.h"
#include "formula/analysis.h"
#include "formula/store.h"
#include "formula/tech_obj_former.h"
#include "pages/draw_graph.h"
#include "sim/bar_generator.h"
#include "tests/support/temp_dir.h"

namespace {

class FormerRange : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = std::make_unique<CFormerStore>(temp_.Path().string());
    store_->LoadFormerStore();
    InstallFormerStore(store_.get());
    InstallFormerIndicators();
    FormerEdit e;
    e.kind = 14;
    e.name = "WIDE";
    ResetFormerBody(&e.header);
    std::strcpy(e.header.aParams[0].szName, "N");
    e.header.aParams[0].fMin = 1;
    e.header.aParams[0].fMax = 100;
    e.header.aParams[0].fDefault = e.header.aParams[0].fValue = 5;
    // A line of the highs, one with gaps, one through zero.
    e.source = "A:H;B:IF(C>O,DRAWNULL,MA(L,N));D:C-REF(C,1);";
    ASSERT_EQ(store_->SaveFormer(e, FORMER_SOURCE_CHANGED), 0) << e.compiled.text;
    bars_ = CSimBarGenerator(23, 3500, 1, true).DayBars(19000101, kBars);
    bars_.reserve(kBars + 1);
    chart_.m_pBars = bars_.data();
    chart_.m_nBarCount = kBars;
    pane_ = std::make_unique<CTechGraph>(nullptr, &chart_, 1, CRect(0, 0, 1280, 300), CRect(64, 16, 64, 2), "WIDE", 0, nullptr);
    pane_->SetBarWidth(1.0f / 16, nullptr);
    pane_->SetBars({kBars, 0, bars_.data()}, nullptr, 0);
    obj_ = dynamic_cast<CTechObjFormer*>(pane_->FirstIndicator());
  }
  void TearDown() override {
    pane_.reset();
    InstallFormerStore(nullptr);
    InstallTechObjFallback(nullptr);
  }

  // The indicator's range over its pane's shown bars, taken again as a scroll or zoom takes it,
  // against the plain walk over every value.
  void ExpectThePlainWalks(const char* when) {
    SCOPED_TRACE(when);
    ASSERT_NE(obj_, nullptr);
    pane_->UpdateRange(FALSE, nullptr, -1);
    const int from = pane_->m_nFirstBar, to = from + pane_->VisibleBars();
    ASSERT_GT(to - from, 10000);
    float hi = -FLT_MAX, lo = FLT_MAX;
    for (int l = 0; l < obj_->m_nLineCount; ++l) hi = FloatSeriesMax(obj_->m_lines[size_t(l)].data(), from, to, hi, &lo);
    float gotLo, gotHi;
    obj_->GetMinMax(&gotLo, &gotHi);
    EXPECT_EQ(std::memcmp(&gotHi, &hi, sizeof hi), 0) << gotHi << " " << hi;
    EXPECT_EQ(std::memcmp(&gotLo, &lo, sizeof lo), 0) << gotLo << " " << lo;
  }

  // The last bar's prices moved to high and low, as a push moves them.
  void Push(int32_t high, int32_t low) {
    ST_KLine& last = bars_.back();
    last.high = high;
    last.low = low;
    last.open = last.close = low;
    const int n = static_cast<int>(bars_.size());
    pane_->SetBars({n, n - 1, bars_.data()}, nullptr, 0);
  }

  static constexpr int kBars = 469 * LineExtremes::kBlock;  // the last bar ends a block
  TempDir temp_{"shuohe_former_range_"};
  std::unique_ptr<CFormerStore> store_;
  std::vector<ST_KLine> bars_;
  CTechTu chart_;
  std::unique_ptr<CTechGraph> pane_;
  CTechObjFormer* obj_ = nullptr;
};

}  // namespace

TEST_F(FormerRange, TheShownBarsRangeIsThePlainWalksAfterScrollsPushesANewBarAndARecompute) {
  ExpectThePlainWalks("the last bars shown");
  pane_->ScrollTo(nullptr, 37);
  ExpectThePlainWalks("scrolled into the middle");
  pane_->ScrollTo(nullptr, kBars - pane_->m_nVisible);
  const int32_t high = bars_.back().high, low = bars_.back().low;
  Push(high + 100000, low);
  ExpectThePlainWalks("a push above every value");
  EXPECT_EQ(obj_->m_fMax, obj_->m_lines[0].back());
  Push(high, low - 100000);
  ExpectThePlainWalks("a push below every value");
  Push(high, low);
  ExpectThePlainWalks("a push back inside");
  bars_.push_back(bars_.back());
  bars_.back().time += 86400;
  chart_.m_pBars = bars_.data();
  chart_.m_nBarCount = kBars + 1;
  pane_->SetBars({kBars + 1, kBars, bars_.data()}, nullptr, 0);
  ExpectThePlainWalks("a new bar");
  Push(high + 5000, low);
  ExpectThePlainWalks("a push onto the new bar");
  obj_->m_fParams[0] = 40;
  pane_->UpdateRange(TRUE, nullptr, -1);
  ExpectThePlainWalks("another parameter");
}
