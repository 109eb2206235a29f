// A three-pane futures chart drawn on a memory bitmap: candles with their tags over an average,
// volume with open interest, and bricks. With SHUOHE_SHOT_DIR set the picture is also kept there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "chart/tech_graph.h"
#include "chart/tech_tu.h"
#include "core/sys_control.h"
#include "platform/ui/dc.h"
#include "res/resource_table.h"
#include "sim/bar_generator.h"
#include "stand_in_indicators.h"
#include "tests/support/temp_dir.h"

namespace {

// The tests paint panes of a chart into a 1280 by 800 memory bitmap and then read its pixels. The
// fixture generates 500 day bars, hands them to a chart and its three panes, and selects the
// bitmap into dc_. A typical test paints one pane into dc_, paints the expected picture into a
// Picture with plain pen and brush calls, and counts the pixels that differ. The reference code
// must therefore repeat the pane's rounding, clamping and drawing order exactly. Tests of a dense
// view set the bar width and scroll to the first bar before they read the number of visible bars.
constexpr COLORREF kBack = RGB(0, 0, 0);
constexpr COLORREF kRise = RGB(255, 60, 60);
constexpr COLORREF kFall = RGB(0, 220, 220);

// The average scaled with the bars it lies over.
class PriceAverage : public CloseAverage {
 public:
  // The base class runs first because its maximum and minimum are the starting values passed to
  // KLinePriceRange. The maximum comes back as the return value and the minimum through the
  // pointer, so both members end up replaced.
  void ComputeRange(CTechGraph* pane, int from, int to, BOOL reset) override {
    CloseAverage::ComputeRange(pane, from, to, reset);
    float low = m_fMin;
    m_fMax = KLinePriceRange(pane, from, to, m_fMax, &low);
    m_fMin = low;
  }
};

// Members are destroyed in reverse order of declaration, so the panes go before the chart they
// point to, and both go before bars_, whose memory the chart uses.
class ChartPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadResources();
    g_sysControl.m_colors.RemoveAll();
    // Keys 55 and 56 have to hold kRise and kFall: the candle test compares painted pixels with
    // those constants, while the dense tests fetch the same keys through GetSchemeColor.
    const std::pair<uint32_t, COLORREF> colours[] = {
        {1, kBack}, {4, RGB(200, 0, 0)}, {21, RGB(255, 255, 0)}, {37, RGB(110, 0, 0)}, {49, RGB(255, 255, 255)},
        {50, RGB(255, 255, 0)}, {55, kRise}, {56, kFall}, {66, RGB(255, 160, 0)}, {80, RGB(190, 190, 190)},
        {96, RGB(90, 0, 0)}};
    for (const auto& [key, colour] : colours) g_sysControl.SetColor(key, colour, TRUE);
    for (uint32_t key : {20u, 21u, 22u}) g_sysControl.SetFont(key, CSysControl::NewFont("宋体", 12, 0, 0));

    CSimBarGenerator gen(13, 3500, 1, true);
    bars_ = gen.DayBars(20240102, 500);
    chart_.m_byChartFlags = CHART_FLAGS_OPEN_INTEREST;
    // The chart keeps the raw address of the vector's storage. A later change that makes bars_
    // reallocate would leave it dangling; editing a bar in place, as one test does with bar 7, is
    // fine.
    chart_.m_pBars = bars_.data();
    chart_.m_nBarCount = static_cast<int>(bars_.size());
    // Both marks take their dates from bars by index, so the bar pointer and count have to be set
    // before these calls.
    chart_.m_exRights = {{EXRIGHTS_DIVIDEND, chart_.BarDateCode(440), 0, 0}};
    chart_.m_infoDates = {chart_.BarDateCode(470)};

    const CRect margins(64, 16, 64, 2);
    // The three places are stacked without a gap: 440 + 180 + 180 gives the bitmap's 800 rows.
    const CRect places[] = {{0, 0, 1280, 440}, {0, 440, 1280, 620}, {0, 620, 1280, 800}};
    // The order fixes the pane numbers the tests rely on: panes_[0] is the price pane and
    // panes_[1] the volume pane.
    CTechAnalysisObj* inds[] = {new PriceAverage, new VolumeStandIn, new BrickPane};
    for (int i = 0; i < 3; ++i) {
      panes_.push_back(std::make_unique<CTechGraph>(nullptr, &chart_, i, places[i], margins, "none", chart_.m_byChartFlags, nullptr));
      panes_[i]->SetIndicator(inds[i], nullptr, 1, 0, SET_IND_ADD);
      panes_[i]->SetBarWidth(8, nullptr);
      panes_[i]->SetBars({chart_.m_nBarCount, 0, bars_.data()}, nullptr, 0);
    }
    // A fatal failure in SetUp makes the test framework skip the test body, so no test draws
    // without a bitmap behind dc_.
    ASSERT_TRUE(dc_.CreateCompatibleDC(nullptr));
    ASSERT_TRUE(bitmap_.CreateCompatibleBitmap(&dc_, 1280, 800));
    dc_.SelectObject(&bitmap_);
  }
  // The colours live in a global object, so they are cleared here to keep them from reaching tests
  // that run later in the same process.
  void TearDown() override { g_sysControl.m_colors.RemoveAll(); }

  void DrawAll() {
    dc_.FillSolidRect(0, 0, 1280, 800, kBack);
    for (auto& p : panes_) p->Draw(&dc_, nullptr);
  }

  std::vector<ST_KLine> bars_;
  CTechTu chart_;
  std::vector<std::unique_ptr<CTechGraph>> panes_;
  CDC dc_;
  CBitmap bitmap_;
};

// A second picture of the chart's size in the background colour, for what a test expects to see.
struct Picture {
  // The assertions are of the EXPECT kind because the ASSERT kind returns from the function, which
  // a constructor does not allow. Size and background match dc_, so pixels neither side paints
  // compare as equal.
  Picture() {
    EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
    EXPECT_TRUE(bitmap.CreateCompatibleBitmap(&dc, 1280, 800));
    dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, 1280, 800, kBack);
  }
  CDC dc;
  CBitmap bitmap;
};

}  // namespace

TEST_F(ChartPicture, CandleBodiesAreFilledOnlyWhenFalling) {
  CTechGraph& price = *panes_[0];
  dc_.FillSolidRect(0, 0, 1280, 800, kBack);
  // Only the candles are drawn, without the rest of the pane, so no grid or average can cover the
  // sampled pixels.
  price.DrawCandles(&dc_, nullptr, price.m_nFirstBar, price.VisibleBars(), 0);
  // The sampled columns depend on this width. A body of 5 centred on x covers x - 2 to x + 2: the
  // outline is at x - 2 and the interior starts at x - 1, which also keeps clear of the wick's
  // column x.
  ASSERT_EQ(price.m_nBodyWidth, 5);
  int rising = 0, falling = 0;
  for (int i = 0; i < price.VisibleBars(); ++i) {
    const ST_KLine& b = bars_[price.m_nFirstBar + i];
    const int x = price.GetBarX(price.m_nFirstBar + i);
    const int yOpen = price.PriceToY(static_cast<float>(b.open), 1, 0), yClose = price.PriceToY(static_cast<float>(b.close), 1, 0);
    // In a very flat body the middle row can fall on the outline: rows 100 and 101 give 100, an
    // edge. From a distance of 4 on, as with 100 and 104, row 102 is inside.
    if (std::abs(yOpen - yClose) < 4) continue;
    const int mid = (yOpen + yClose) / 2;
    if (b.close < b.open) {
      EXPECT_EQ(dc_.GetPixel(x - 1, mid), kFall) << i;
      ++falling;
    } else {
      EXPECT_EQ(dc_.GetPixel(x - 1, mid), kBack) << i;
      EXPECT_EQ(dc_.GetPixel(x - 2, mid), kRise) << i;
      ++rising;
    }
  }
  // Without these two counts the test would pass when the loop had skipped the bars of one
  // direction.
  EXPECT_GT(rising, 5);
  EXPECT_GT(falling, 5);
}

TEST_F(ChartPicture, SavesAsPng) {
  DrawAll();
  TempDir dir;
  const std::string path = dir.File("chart.png");
  ASSERT_TRUE(bitmap_.SaveAsPng(path.c_str()));
  // Opening at the end makes tellg return the file size. If the open fails tellg gives -1, which
  // fails the check as well.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  EXPECT_GT(static_cast<long>(in.tellg()), 10000);
  if (const char* shots = std::getenv("SHUOHE_SHOT_DIR")) {
    EXPECT_TRUE(bitmap_.SaveAsPng((std::string(shots) + "/13-chart.png").c_str()));
  }
}

// Zoomed out, a line keeps a few points of each pixel column: the pixels are those of the line
// through every point.
TEST_F(ChartPicture, ADenseLinePaintsAsTheLineThroughEveryPoint) {
  CTechGraph& price = *panes_[0];
  // At 0.05 pixel a bar the 500 bars share about 25 pixel columns, some 20 points in each.
  price.SetBarWidth(0.05f, nullptr);
  price.ScrollTo(nullptr, 0);
  ASSERT_EQ(price.VisibleBars(), chart_.m_nBarCount);
  std::vector<float> series(bars_.size());
  // As 37 and 101 have no common factor, the values jump about and do not repeat within 101
  // points: 0, 37, 74, 10, 47 and so on. Each column then gets a tall zigzag.
  for (size_t i = 0; i < series.size(); ++i) series[i] = static_cast<float>((i * 37) % 101);
  const int first = price.m_nFirstBar, n = price.VisibleBars();
  dc_.FillSolidRect(0, 0, 1280, 800, kBack);
  price.DrawLine(&dc_, nullptr, 1, kRise, series.data() + first, n, 100, 0);

  Picture picture;
  CDC& reference = picture.dc;
  CPen pen(PS_SOLID, 1, kRise);
  reference.SelectObject(&pen);
  // The pane's own mapping of a value into its plot.
  const double height = price.m_rcPlot.Height();
  std::vector<POINT> all;
  for (int i = 0; i < n; ++i) {
    // Rows grow downwards, so the scaled value is subtracted from the bottom. The clamp keeps the
    // line one row inside: 0 maps to bottom and becomes bottom - 1, and 100 maps to top and
    // becomes top + 1.
    int y = price.m_rcPlot.bottom - static_cast<int>(std::lround(height * series[static_cast<size_t>(first + i)] / 100.0));
    y = std::clamp<int>(y, price.m_rcPlot.top + 1, price.m_rcPlot.bottom - 1);
    // m_x is indexed by position in the view, while the series is indexed by bar number, hence i
    // here and first + i above.
    all.push_back(POINT{static_cast<int>(price.m_x[static_cast<size_t>(i)]), y});
  }
  reference.Polyline(all.data(), static_cast<int>(all.size()));
  // Polyline leaves out the last point's pixel, so it is set separately to match the pane's line.
  reference.SetPixel(all.back().x, all.back().y, kRise);
  int differing = 0;
  for (int y = price.m_rcPlot.top; y < price.m_rcPlot.bottom; ++y)
    for (int x = price.m_rcPlot.left; x < price.m_rcPlot.right; ++x) differing += dc_.GetPixel(x, y) != reference.GetPixel(x, y);
  EXPECT_EQ(differing, 0);
}

// Zoomed out over gaps (no value, NaN), flat runs and values off the pane, a line paints as each run
// of values drawn through every point with its end pixel; under a clip cutting a column it paints
// there what the whole line paints.
TEST_F(ChartPicture, ADenseLineOverGapsAndValuesOffThePanePaintsAsItsRunsThroughEveryPoint) {
  CTechGraph& price = *panes_[0];
  price.SetBarWidth(0.05f, nullptr);
  price.ScrollTo(nullptr, 0);
  ASSERT_EQ(price.VisibleBars(), chart_.m_nBarCount);
  const int n = price.VisibleBars();
  std::vector<float> series(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    // The base curve swings between 30 and 70. The lines below overwrite it in order and the last
    // match wins: at i = 5 the flat 40 is replaced by FLT_MAX, and at i = 310 the value is -40.
    float v = 50 + 20 * std::sin(static_cast<float>(i) / 15);  // a pane of 0 .. 100
    if ((i / 6) % 5 == 0) v = 40;
    if (i >= 300 && i < 340) v = i % 2 ? 150.0f : -40.0f;
    if (i % 23 == 5 || (i > 200 && i < 260)) v = FLT_MAX;
    if (i % 31 == 7) v = std::nanf("");
    series[static_cast<size_t>(i)] = v;
  }
  dc_.FillSolidRect(0, 0, 1280, 800, kBack);
  price.DrawLine(&dc_, nullptr, 1, kRise, series.data(), n, 100, 0);

  Picture picture;
  CDC& reference = picture.dc;
  CPen pen(PS_SOLID, 1, kRise);
  reference.SelectObject(&pen);
  const double height = price.m_rcPlot.Height();
  std::vector<POINT> run;
  // Closes one run of joined values. A single value makes no line and is painted as one pixel; an
  // empty run, as between two neighbouring gaps, paints nothing. Clearing the run keeps the next
  // one from being joined across the gap.
  auto endRun = [&]() {
    if (run.size() >= 2) reference.Polyline(run.data(), static_cast<int>(run.size()));
    if (!run.empty()) reference.SetPixel(run.back().x, run.back().y, kRise);
    run.clear();
  };
  for (int i = 0; i < n; ++i) {
    const float v = series[static_cast<size_t>(i)];
    // Written as a negated comparison so that NaN counts as a gap too: any comparison with NaN is
    // false. Testing v >= FLT_MAX instead would let NaN through to the rounding below.
    if (!(v < FLT_MAX)) {
      endRun();
      continue;
    }
    int y = price.m_rcPlot.bottom - static_cast<int>(std::lround(height * v / 100.0));
    y = std::clamp<int>(y, price.m_rcPlot.top + 1, price.m_rcPlot.bottom - 1);
    run.push_back(POINT{static_cast<int>(price.m_x[static_cast<size_t>(i)]), y});
  }
  // The last run has no gap after it to close it.
  endRun();
  int differing = 0, lit = 0;
  for (int y = price.m_rcPlot.top; y < price.m_rcPlot.bottom; ++y) {
    for (int x = price.m_rcPlot.left; x < price.m_rcPlot.right; ++x) {
      differing += dc_.GetPixel(x, y) != reference.GetPixel(x, y);
      lit += reference.GetPixel(x, y) == kRise;
    }
  }
  // Guards against two empty pictures comparing as equal.
  EXPECT_GT(lit, 1000);
  EXPECT_EQ(differing, 0);

  // With 500 bars this is bar 166, ahead of the long gap that starts at 201. The clip is three
  // pixels wide, and dc_ still holds the unclipped line to compare with.
  const int x = price.GetBarX(n / 3);
  const CRect column(x - 1, 0, x + 2, 800);
  Picture clippedPicture;
  CDC& clipped = clippedPicture.dc;
  clipped.IntersectClipRect(&column);
  price.DrawLine(&clipped, &column, 1, kRise, series.data(), n, 100, 0);
  int differingInside = 0;
  for (int y = 0; y < 800; ++y)
    for (int cx = column.left; cx < column.right; ++cx) differingInside += clipped.GetPixel(cx, y) != dc_.GetPixel(cx, y);
  EXPECT_EQ(differingInside, 0);
}

// Zoomed out, candles and bars of a pixel column are painted as joined spans: the pixels are those
// of every bar drawn with its own wick, body and ticks, rising bars first.
TEST_F(ChartPicture, DenseBarsPaintAsEachBarDrawnAlone) {
  CTechGraph& price = *panes_[0];
  bars_[7].low = bars_[7].high + 40;  // a damaged bar whose low lies above its high
  price.SetBarWidth(0.3f, nullptr);
  price.ScrollTo(nullptr, 0);
  ASSERT_EQ(price.m_nBodyWidth, 1);
  const COLORREF rise = GetSchemeColor(55), fall = GetSchemeColor(56);
  for (const bool candles : {true, false}) {
    dc_.FillSolidRect(0, 0, 1280, 800, kBack);
    if (candles) price.DrawCandles(&dc_, nullptr, 0, price.VisibleBars(), 0);
    else price.DrawOHLCBars(&dc_, nullptr, 0, price.VisibleBars(), 0);

    Picture picture;
    CDC& reference = picture.dc;
    // Falling bars go second and so overwrite rising ones that share their column. A bar that
    // closes where it opened counts as rising.
    for (const bool falling : {false, true}) {
      CPen pen(PS_SOLID, 1, falling ? fall : rise);
      CBrush brush(falling ? fall : kBack);
      reference.SelectObject(&pen);
      reference.SelectObject(&brush);
      for (int i = 0; i < price.VisibleBars(); ++i) {
        // The loop index serves as the bar number because the view was scrolled to bar 0.
        const ST_KLine& b = bars_[static_cast<size_t>(i)];
        if ((b.close < b.open) != falling) continue;
        const int x = price.GetBarX(i);
        auto y = [&](int32_t v) { return price.PriceToY(static_cast<float>(v), 1, 0); };
        reference.MoveTo(x, y(b.high));
        // LineTo leaves out its end pixel, so the extra row makes the wick reach the low. For the
        // damaged bar the stroke runs upwards instead, and the same extra row makes it stop short
        // of the low.
        reference.LineTo(x, y(b.low) + 1);
        if (candles) {
          // Rectangle leaves out its right and bottom edges, so this covers one column and, when
          // open and close share a row, one pixel.
          reference.Rectangle(x, std::min(y(b.open), y(b.close)), x + 1, std::max(y(b.open), y(b.close)) + 1);
        } else {
          // With a body one pixel wide the open tick has no length and paints nothing. The close
          // tick is one diagonal step whose end is left out, so it paints just the pixel at x on
          // the close's row.
          reference.MoveTo(x, y(b.open));
          reference.LineTo(x, y(b.open));
          reference.MoveTo(x, y(b.close));
          reference.LineTo(x + 1, y(b.close) + 1);
        }
      }
    }
    int differing = 0;
    for (int yy = 0; yy < 440; ++yy)
      for (int xx = 0; xx < 1280; ++xx) differing += dc_.GetPixel(xx, yy) != reference.GetPixel(xx, yy);
    EXPECT_EQ(differing, 0) << (candles ? "candles" : "bars");
  }
}

// Zoomed out, volume sticks and value sticks of a column are painted back to front as spans: the
// pixels are those of every stick drawn in order.
TEST_F(ChartPicture, DenseSticksPaintAsEachStickDrawnInOrder) {
  CTechGraph& pane = *panes_[1];
  pane.SetBarWidth(0.3f, nullptr);
  pane.ScrollTo(nullptr, 0);
  ASSERT_EQ(pane.m_nBodyWidth, 1);
  const int n = pane.VisibleBars();
  std::vector<float> values(static_cast<size_t>(n));
  // The values run from -100 to 99 and mix signs among neighbours: -100, -47, 6, 59, -88. A column
  // of about three bars then often holds sticks of both colours.
  for (int i = 0; i < n; ++i) values[static_cast<size_t>(i)] = static_cast<float>((i * 53) % 200) - 100;
  const COLORREF rise = GetSchemeColor(55), fall = GetSchemeColor(56);
  for (const bool volume : {true, false}) {
    std::vector<float> series = values;
    if (volume) {
      for (float& v : series) v = std::abs(v);
      // The range is set by hand after zoom and scroll, so that the pane's scale equals the one
      // the reference uses below.
      pane.m_fMax = 100;
      pane.m_fMin = 0;
    }
    dc_.FillSolidRect(0, 0, 1280, 800, kBack);
    float max = 100, min = -100;
    if (volume) {
      pane.DrawVolStick(&dc_, nullptr, series.data(), 0, n);
      max = 100;
      min = 0;
    } else {
      pane.m_fOIMax = 100;  // the range of a series without its indicator
      pane.m_fOIMin = -100;
      pane.DrawStick(&dc_, nullptr, nullptr, 1, rise, fall, series.data(), 0, n);
    }
    Picture picture;
    CDC& reference = picture.dc;
    const double height = pane.m_rcPlot.Height();
    // Maps a value between min and max onto the plot's rows with the same clamp as the lines. In
    // the value case 0 lands half the plot's height above the bottom, in the volume case on the
    // row above it.
    auto y = [&](float v) {
      const int r = pane.m_rcPlot.bottom - static_cast<int>(std::lround(height * (v - min) / (max - min)));
      return std::clamp<int>(r, pane.m_rcPlot.top + 1, pane.m_rcPlot.bottom - 1);
    };
    CPen risePen(PS_SOLID, 1, rise), fallPen(PS_SOLID, 1, fall);
    CBrush fallBrush(fall);
    // Bar order matters: where sticks share a column, the later one paints over the earlier.
    for (int i = 0; i < n; ++i) {
      const int x = pane.GetBarX(i);
      const float v = series[static_cast<size_t>(i)];
      if (volume) {
        // A volume stick takes its colour from the direction of its bar, a value stick from its
        // own sign.
        const bool falling = bars_[static_cast<size_t>(i)].close < bars_[static_cast<size_t>(i)].open;
        reference.SelectObject(falling ? &fallPen : &risePen);
        reference.SelectObject(&fallBrush);
        reference.Rectangle(x, std::min(y(v), y(0)), x + 1, std::max(y(v), y(0)) + 1);
      } else if (v != 0) {
        reference.SelectObject(v > 0 ? &risePen : &fallPen);
        reference.MoveTo(x, y(0));
        // The end pixel is left out, so a rising stick stops one row before its value, while the
        // added row makes a falling one reach its value.
        reference.LineTo(x, v > 0 ? y(v) : y(v) + 1);
      }
    }
    int differing = 0;
    for (int yy = pane.m_rcPlot.top; yy < pane.m_rcPlot.bottom; ++yy)
      for (int xx = pane.m_rcPlot.left; xx < pane.m_rcPlot.right; ++xx) differing += dc_.GetPixel(xx, yy) != reference.GetPixel(xx, yy);
    EXPECT_EQ(differing, 0) << (volume ? "volume sticks" : "value sticks");
  }
}

// Value sticks over gaps, zeros, flat runs, values off the pane and ones too small to leave the
// base row, on a zero base and on another, under a clip cutting a column: the pixels are those of
// every stick drawn in order.
TEST_F(ChartPicture, DenseValueSticksOfHostileSeriesPaintAsEachStickDrawnInOrder) {
  CTechGraph& pane = *panes_[1];
  pane.SetBarWidth(0.3f, nullptr);
  pane.ScrollTo(nullptr, 0);
  ASSERT_EQ(pane.m_nBodyWidth, 1);
  const int n = pane.VisibleBars();
  pane.m_fOIMax = 100;
  pane.m_fOIMin = -100;
  static const float kGap = FLT_MAX, kNaN = std::nanf("");
  // Builds a series of n values from a function of the index, so that each case below is written
  // as one rule.
  auto series = [&](auto value) {
    std::vector<float> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) out[static_cast<size_t>(i)] = value(i);
    return out;
  };
  const int x0 = pane.GetBarX(n / 3);
  const CRect narrow(x0 - 1, 0, x0 + 1, 800);
  const struct {
    const char* what;
    std::vector<float> values;
    float base;
    bool clipped;
  } cases[] = {
      {"gaps between the sticks", series([](int i) { return i % 7 == 3 ? kGap : i % 11 == 5 ? kNaN : static_cast<float>((i * 53) % 200) - 100; }), 0, false},
      {"zeros and flat runs", series([](int i) { return (i / 9) % 3 == 0 ? 0.0f : (i / 9) % 3 == 1 ? 40.0f : -25.0f; }), 0, false},
      {"values off the pane", series([](int i) { return static_cast<float>((i * 71) % 900) - 450; }), 0, false},
      {"values on the base row", series([](int i) {
         // On a scale of 200 the tiny values round to the base row. A stick of 0.01 then has no
         // length and paints nothing, but one of -0.01 still paints the base pixel in the falling
         // colour, over what earlier sticks left there.
         static const float kRun[] = {60, -0.01f, 0.01f, 0.02f, -40, 0.01f, 0, -0.02f};
         return kRun[i % 8];
       }), 0, false},
      {"one sign a column", series([](int i) { return (i / 20) % 2 ? static_cast<float>(i % 37) : -static_cast<float>(i % 29); }), 0, false},
      {"a base off zero", series([](int i) { return static_cast<float>((i * 53) % 200) - 100; }), 30, false},
      {"a clip cutting a column", series([](int i) { return static_cast<float>((i * 53) % 200) - 100; }), 0, true},
  };
  const COLORREF rise = GetSchemeColor(55), fall = GetSchemeColor(56);
  const double height = pane.m_rcPlot.Height();
  auto y = [&](float v) {
    const int r = pane.m_rcPlot.bottom - static_cast<int>(std::lround(height * (static_cast<double>(v) + 100) / 200));
    return std::clamp<int>(r, pane.m_rcPlot.top + 1, pane.m_rcPlot.bottom - 1);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Picture picture;
    CDC& reference = picture.dc;
    for (CDC* dc : {&dc_, &reference}) {
      // dc_ is used again for each case, so an earlier clip has to be lifted before the fill, or
      // the fill would clear just the part inside it.
      dc->SelectClipRgn(nullptr);
      dc->FillSolidRect(0, 0, 1280, 800, kBack);
      if (c.clipped) dc->IntersectClipRect(&narrow);
    }
    pane.DrawStick(&dc_, c.clipped ? &narrow : nullptr, nullptr, 1, rise, fall, c.values.data(), c.base, n);
    CPen risePen(PS_SOLID, 1, rise), fallPen(PS_SOLID, 1, fall);
    int painted = 0;
    for (int i = 0; i < n; ++i) {
      const float v = c.values[static_cast<size_t>(i)];
      if (!(v < FLT_MAX) || v == 0) continue;
      reference.SelectObject(v > 0 ? &risePen : &fallPen);
      // The sign of the value, not its side of the base, picks the pen and the end row: with a
      // base of 30 a value of 10 is drawn downwards in the rising colour.
      reference.MoveTo(pane.GetBarX(i), y(c.base));
      reference.LineTo(pane.GetBarX(i), v > 0 ? y(v) : y(v) + 1);
    }
    int differing = 0;
    for (int yy = pane.m_rcPlot.top; yy < pane.m_rcPlot.bottom; ++yy) {
      for (int xx = pane.m_rcPlot.left; xx < pane.m_rcPlot.right; ++xx) {
        differing += dc_.GetPixel(xx, yy) != reference.GetPixel(xx, yy);
        painted += reference.GetPixel(xx, yy) != kBack;
      }
    }
    EXPECT_GT(painted, 0);
    EXPECT_EQ(differing, 0);
  }
  dc_.SelectClipRgn(nullptr);
}

// A line painted under a narrow clip, as a paint of one column does, sets inside it the pixels
// the whole line sets there, segments crossing the clip's edges included.
TEST_F(ChartPicture, ALineUnderANarrowClipPaintsTheSegmentsThatCrossIt) {
  CTechGraph& price = *panes_[0];
  std::vector<float> series(bars_.size());
  for (size_t i = 0; i < series.size(); ++i) series[i] = static_cast<float>((i * 37) % 101);
  const int first = price.m_nFirstBar, n = price.VisibleBars();
  dc_.FillSolidRect(0, 0, 1280, 800, kBack);
  price.DrawLine(&dc_, nullptr, 1, kRise, series.data() + first, n, 100, 0);
  // A column ending on a point, and one between two points.
  const int x = price.GetBarX(first + n / 2);
  // The right edge of a rectangle is outside it. The first column covers x - 2 to x and ends on
  // the point; the second covers x + 2 to x + 4, between points 8 pixels apart, so it holds
  // nothing but segments that start and end outside.
  for (const CRect column : {CRect(x - 2, 0, x + 1, 800), CRect(x + 2, 0, x + 5, 800)}) {
    Picture picture;
    CDC& clipped = picture.dc;
    clipped.IntersectClipRect(&column);
    price.DrawLine(&clipped, &column, 1, kRise, series.data() + first, n, 100, 0);
    int differing = 0, lit = 0;
    for (int y = 0; y < 800; ++y) {
      for (int cx = column.left; cx < column.right; ++cx) {
        differing += clipped.GetPixel(cx, y) != dc_.GetPixel(cx, y);
        lit += dc_.GetPixel(cx, y) == kRise;
      }
    }
    // The count is taken from the unclipped line, so it proves there was something to paint within
    // the column.
    EXPECT_GT(lit, 0) << column.left;
    EXPECT_EQ(differing, 0) << column.left;
  }
}
