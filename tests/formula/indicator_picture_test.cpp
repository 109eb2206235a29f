// A four-pane chart of the indicators computed in code, drawn on a memory bitmap: candles with
// their tags, volume with its averages, MIKE with its table, and TOW bricks. With SHUOHE_SHOT_DIR
// set the picture is also kept there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "pages/support_resist_table.h"
#include "chart/tech_graph.h"
#include "chart/tech_tu.h"
#include "core/sys_control.h"
#include "formula/builtin_indicators.h"
#include "platform/ui/dc.h"
#include "res/resource_table.h"
#include "sim/bar_generator.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr COLORREF kBack = RGB(0, 0, 0);
constexpr COLORREF kRise = RGB(255, 60, 60);
constexpr COLORREF kFall = RGB(0, 220, 220);
constexpr COLORREF kAverage5 = RGB(255, 255, 0);
constexpr COLORREF kAverage10 = RGB(255, 0, 255);
constexpr COLORREF kTableText = RGB(255, 255, 255);

// The price pane's candles, which formulas ask for: no lines, the bars' price range.
class Candles : public CTechAnalysisObj {
 public:
  Candles() {
    Setup("K", 0, 0, 0);
    m_dwTypeFlags = 18;
    m_byOverlay = 1;
  }
  void ComputeRange(CTechGraph* pane, int from, int to, BOOL reset) override {
    // With reset the old range is dropped first. Without it the bounds already held go into
    // KLinePriceRange, and its results replace them.
    if (reset) ResetRange();
    m_fMax = KLinePriceRange(pane, from, to, m_fMax, &m_fMin);
  }
};

class IndicatorPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadResources();
    // The colour table is global, so it is emptied here and again in TearDown to keep one test's
    // colours out of the next.
    g_sysControl.m_colors.RemoveAll();
    // The colours that the tests count differ from one another and from the rest of this table, so
    // a match on the exact value tells which element was painted.
    const std::pair<uint32_t, COLORREF> colours[] = {
        {1, kBack},           {4, RGB(200, 0, 0)},  {21, kTableText},        {37, RGB(110, 0, 0)},
        {50, kAverage5},      {51, kAverage10},     {55, kRise},             {56, kFall},
        {65, RGB(0, 160, 0)}, {80, RGB(190, 190, 190)}, {96, RGB(90, 0, 0)}};
    for (const auto& [key, colour] : colours) g_sysControl.SetColor(key, colour, TRUE);
    for (uint32_t key : {20u, 21u, 22u}) g_sysControl.SetFont(key, CSysControl::NewFont("宋体", 12, 0, 0));

    bars_ = CSimBarGenerator(21, 3500, 1, true).DayBars(20240102, 400);
    // The chart and the panes get raw pointers into bars_, so the vector must not be resized or
    // reassigned after this.
    chart_.m_pBars = bars_.data();
    chart_.m_nBarCount = static_cast<int>(bars_.size());

    auto* vol = new CTechAnalysisVolume;
    vol->Init(0, 0);
    auto* mike = new CTechAnalysisMIKE;
    mike->m_nId = TA_ID_MIKE;
    // The order matters: indicator i goes into pane i and rectangle i, and the test looks for
    // candles in pane 0, volume in 1, MIKE in 2 and TOW in 3.
    CTechAnalysisObj* inds[] = {new Candles, vol, mike, new CTechAnalysisTow};
    const CRect margins(64, 16, 64, 2);
    for (int i = 0; i < 4; ++i) {
      panes_.push_back(std::make_unique<CTechGraph>(nullptr, &chart_, i, kPlaces[i], margins, "none", 0, nullptr));
      panes_[i]->SetIndicator(inds[i], nullptr, 1, 0, SET_IND_REPLACE);
      panes_[i]->SetBarWidth(8, nullptr);
      panes_[i]->SetBars({chart_.m_nBarCount, 0, bars_.data()}, nullptr, 0);
    }
    ASSERT_TRUE(dc_.CreateCompatibleDC(nullptr));
    ASSERT_TRUE(bitmap_.CreateCompatibleBitmap(&dc_, 1280, 800));
    // The bitmap must be selected before anything is painted, because a memory DC draws into the
    // bitmap it holds. The fill then gives every pixel a known background.
    dc_.SelectObject(&bitmap_);
    dc_.FillSolidRect(0, 0, 1280, 800, kBack);
    for (auto& p : panes_) p->Draw(&dc_, nullptr);
  }
  void TearDown() override { g_sysControl.m_colors.RemoveAll(); }

  // How many pixels of the rectangle have the colour.
  int Pixels(const CRect& r, COLORREF colour) const {
    int n = 0;
    // Right and bottom are outside the rectangle, and only an exact colour match counts, so a
    // pixel blended with its neighbour is left out.
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) n += dc_.GetPixel(x, y) == colour ? 1 : 0;
    }
    return n;
  }

  // The four rectangles are stacked without gaps: heights of 360, 150, 140 and 150 fill the 800
  // rows of the bitmap.
  const CRect kPlaces[4] = {{0, 0, 1280, 360}, {0, 360, 1280, 510}, {0, 510, 1280, 650}, {0, 650, 1280, 800}};
  // Members are destroyed in reverse order, so the panes go before the chart and the bars they
  // point to.
  std::vector<ST_KLine> bars_;
  CTechTu chart_;
  std::vector<std::unique_ptr<CTechGraph>> panes_;
  CDC dc_;
  CBitmap bitmap_;
};

}  // namespace

TEST_F(IndicatorPicture, EveryPaneShowsItsIndicator) {
  const CRect& price = panes_[0]->m_rcPlot;
  // The limits are loose lower bounds: they show that something was drawn in this colour, not that
  // the drawing has an exact shape.
  EXPECT_GT(Pixels(price, kRise), 200);
  EXPECT_GT(Pixels(price, kFall), 200);

  const CRect& volume = panes_[1]->m_rcPlot;
  EXPECT_GT(Pixels(volume, kAverage5), 100);
  EXPECT_GT(Pixels(volume, kAverage10), 100);

  CSupportResistTable* table = panes_[2]->m_pSupportTable.get();
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(table->m_bShow);
  EXPECT_GT(Pixels(table->m_position, kTableText), 50);

  const CRect& bricks = panes_[3]->m_rcPlot;
  EXPECT_GT(Pixels(bricks, kRise), 200);
  EXPECT_GT(Pixels(bricks, kFall), 200);
}

TEST_F(IndicatorPicture, SavesAsPng) {
  TempDir dir;
  const std::string path = dir.File("indicators.png");
  ASSERT_TRUE(bitmap_.SaveAsPng(path.c_str()));
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  // The stream was opened at its end, so tellg gives the file size. A file that could not be
  // opened gives -1 and fails here too.
  EXPECT_GT(static_cast<long>(in.tellg()), 10000);
  if (const char* shots = std::getenv("SHUOHE_SHOT_DIR")) {
    EXPECT_TRUE(bitmap_.SaveAsPng((std::string(shots) + "/13-indicators.png").c_str()));
  }
}
