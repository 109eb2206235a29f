// The widest view of a long chart, fifty bars and more to a pixel column: candles and volume sticks
// painted through their columns have the pixels of every bar drawn alone, in order, over hostile
// bars (damaged, opening outside their range, gapping away, flat) and ranges that cut them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "chart/bar_blocks.h"
#include "chart/tech_graph.h"
#include "chart/tech_tu.h"
#include "core/sys_control.h"
#include "platform/ui/dc.h"
#include "res/resource_table.h"
#include "sim/bar_generator.h"
#include "stand_in_indicators.h"

namespace {

constexpr int kWidth = 1280, kHeight = 440;
constexpr int kBars = 60000;
constexpr COLORREF kBack = RGB(0, 0, 0);
constexpr COLORREF kRise = RGB(255, 60, 60);
constexpr COLORREF kFall = RGB(0, 220, 220);

class WideView : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadResources();
    g_sysControl.m_colors.RemoveAll();
    for (const auto& [key, colour] : {std::pair<uint32_t, COLORREF>{1, kBack}, {55, kRise}, {56, kFall}})
      g_sysControl.SetColor(key, colour, TRUE);
    bars_ = CSimBarGenerator(17, 3500, 1, true).DayBars(19000101, kBars);
    for (int i = 0; i < kBars; ++i) {
      ST_KLine& b = bars_[static_cast<size_t>(i)];
      if (i % 997 == 3) std::swap(b.low, b.high);  // damaged: the low above the high
      if (i % 1009 == 5) b.open = b.high + 25;     // opening above its high
      if (i % 1013 == 7) b.close = b.low - 25;     // closing below its low
      if (i % 389 == 11) {                         // gapping away from its neighbours
        for (int32_t* p : {&b.open, &b.high, &b.low, &b.close}) *p += 900;
      }
      if (i % 211 == 13) b.open = b.high = b.low = b.close;  // flat
    }
    bars_.reserve(kBars + BarBlocks::kBlock);  // new bars keep the array where it is
    chart_.m_pBars = bars_.data();
    chart_.m_nBarCount = kBars;
    pane_ = std::make_unique<CTechGraph>(nullptr, &chart_, 0, CRect(0, 0, kWidth, kHeight), CRect(64, 16, 64, 2), "none",
                                         chart_.m_byChartFlags, nullptr);
    pane_->SetIndicator(new CloseAverage, nullptr, 1, 0, SET_IND_ADD);
    pane_->SetBarWidth(static_cast<float>(kWidth - 130) / kBars, nullptr);
    pane_->SetBars({kBars, 0, bars_.data()}, nullptr, 0);
    pane_->ScrollTo(nullptr, 0);
  }
  void TearDown() override { g_sysControl.m_colors.RemoveAll(); }

  // A picture of the pane's size in the background colour, clipped to clip when given.
  struct Picture {
    explicit Picture(const RECT* clip = nullptr) {
      EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
      EXPECT_TRUE(bitmap.CreateCompatibleBitmap(&dc, kWidth, kHeight));
      dc.SelectObject(&bitmap);
      dc.FillSolidRect(0, 0, kWidth, kHeight, kBack);
      if (clip != nullptr) dc.IntersectClipRect(clip);
    }
    CDC dc;
    CBitmap bitmap;
  };

  // Pixels of the plot (inside the clip when given) where the pictures differ.
  int Differing(CDC& a, CDC& b, const RECT* clip = nullptr) const {
    CRect area = pane_->m_rcPlot;
    if (clip != nullptr) area.IntersectRect(&area, clip);
    int differing = 0;
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x) differing += a.GetPixel(x, y) != b.GetPixel(x, y);
    return differing;
  }

  // Every shown candle drawn alone, rising ones first, each with its wick's line and its body's
  // rectangle.
  void DrawEveryCandle(CDC& dc) const {
    const CTechGraph& pane = *pane_;
    for (const bool falling : {false, true}) {
      CPen pen(PS_SOLID, 1, falling ? kFall : kRise);
      CBrush brush(falling ? kFall : kBack);
      dc.SelectObject(&pen);
      dc.SelectObject(&brush);
      for (int i = pane.m_nFirstBar; i < pane.m_nFirstBar + pane.VisibleBars(); ++i) {
        const ST_KLine& b = bars_[static_cast<size_t>(i)];
        if ((b.close < b.open) != falling) continue;
        const int bx = pane.GetBarX(i);
        auto y = [&](int32_t v) { return pane.PriceToY(static_cast<float>(v), 1, 0); };
        dc.MoveTo(bx, y(b.high));
        dc.LineTo(bx, y(b.low) + 1);
        dc.Rectangle(bx, std::min(y(b.open), y(b.close)), bx + 1, std::max(y(b.open), y(b.close)) + 1);
      }
    }
  }

  std::vector<ST_KLine> bars_;
  CTechTu chart_;
  std::unique_ptr<CTechGraph> pane_;
};

}  // namespace

// Every candle drawn alone, rising ones first, each with its wick's line and its body's rectangle:
// over the pane's own range, a range cutting the highs and lows, and a clip cutting two columns.
TEST_F(WideView, CandlesPaintAsEveryBarDrawnAlone) {
  CTechGraph& pane = *pane_;
  ASSERT_EQ(pane.m_nBodyWidth, 1);
  ASSERT_EQ(pane.VisibleBars(), kBars);
  ASSERT_GE(kBars / (pane.m_rcPlot.Width() - 2), 50);
  const float ownMax = pane.m_fMax, ownMin = pane.m_fMin;
  const int x = pane.GetBarX(kBars / 3);
  const CRect columns(x, 0, x + 2, kHeight);
  const struct {
    const char* what;
    float max, min;
    const RECT* clip;
  } cases[] = {
      {"the pane's range", ownMax, ownMin, nullptr},
      {"a range cutting the highs and lows", ownMin + (ownMax - ownMin) * 0.7f, ownMin + (ownMax - ownMin) * 0.3f, nullptr},
      {"a clip cutting two columns", ownMax, ownMin, &columns},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pane.m_fMax = c.max;
    pane.m_fMin = c.min;
    Picture drawn(c.clip), reference(c.clip);
    pane.DrawCandles(&drawn.dc, c.clip, 0, kBars, 0);
    for (const bool falling : {false, true}) {
      CPen pen(PS_SOLID, 1, falling ? kFall : kRise);
      CBrush brush(falling ? kFall : kBack);
      reference.dc.SelectObject(&pen);
      reference.dc.SelectObject(&brush);
      for (int i = 0; i < kBars; ++i) {
        const ST_KLine& b = bars_[static_cast<size_t>(i)];
        if ((b.close < b.open) != falling) continue;
        const int bx = pane.GetBarX(i);
        auto y = [&](int32_t v) { return pane.PriceToY(static_cast<float>(v), 1, 0); };
        reference.dc.MoveTo(bx, y(b.high));
        reference.dc.LineTo(bx, y(b.low) + 1);
        reference.dc.Rectangle(bx, std::min(y(b.open), y(b.close)), bx + 1, std::max(y(b.open), y(b.close)) + 1);
      }
    }
    EXPECT_EQ(Differing(drawn.dc, reference.dc, c.clip), 0);
  }
}

// Candles read through the blocks kept beside the bars paint as every bar drawn alone, after each
// change in turn, each painted twice so that the second paint reads the blocks the first took: bars
// shown from inside a block, a block whose rising bars make three ranges apart, a push rewriting
// the last bar's high above its column, new bars opening and filling a block, columns of one bar,
// a range cutting the highs and lows, a clip cutting two columns, and bars a price apart whose rows
// are not.
TEST_F(WideView, CandlesThroughKeptBlocksPaintAsEveryBarDrawnAlone) {
  CTechGraph& pane = *pane_;
  const float wide = static_cast<float>(kWidth - 130) / kBars;
  const int kBlock = BarBlocks::kBlock;
  auto setBars = [&](int firstChanged) {
    chart_.m_pBars = bars_.data();
    chart_.m_nBarCount = static_cast<int>(bars_.size());
    pane.SetBars({chart_.m_nBarCount, firstChanged, bars_.data()}, nullptr, 0);
  };
  auto show = [&](float spacing, int first) {
    pane.SetBarWidth(spacing, nullptr);
    pane.ScrollTo(nullptr, first);
  };
  const int x = pane.GetBarX(kBars / 3);
  const CRect columns(x, 0, x + 2, kHeight);
  const struct {
    const char* what;
    std::function<void()> change;
    const RECT* clip = nullptr;
  } cases[] = {
      {"bars shown from inside a block", [&] { show(wide, 5); }},
      {"rising bars three ranges apart in a block", [&] {
         for (int i = 0; i < kBlock; ++i) {
           ST_KLine& b = bars_[static_cast<size_t>(30 * kBlock + i)];
           b = ST_KLine{b.time, 3000 + 400 * (i % 3), 3100 + 400 * (i % 3), 3000 + 400 * (i % 3), 3050 + 400 * (i % 3), 1, 0};
         }
         setBars(30 * kBlock);
         show(wide, 0);
       }},
      {"a push rewriting the last bar's high", [&] {
         ST_KLine& last = bars_.back();
         last.high = static_cast<int32_t>(pane.m_fMax) - 1;
         last.open = std::min(last.open, last.close);
         last.close = last.high - 1;
         setBars(static_cast<int>(bars_.size()) - 1);
       }},
      {"a new bar opening a block", [&] {
         ST_KLine next = bars_.back();
         next.low -= 300;
         bars_.push_back(next);
         setBars(static_cast<int>(bars_.size()) - 1);
       }},
      {"new bars filling the block", [&] {
         for (int i = 1; i < kBlock; ++i) {
           ST_KLine next = bars_.back();
           next.high += 40;
           next.low += 40;
           next.open = next.low;
           next.close = next.high;
           bars_.push_back(next);
           setBars(static_cast<int>(bars_.size()) - 1);
         }
         ASSERT_EQ(bars_.size() % static_cast<size_t>(kBlock), 0u);
       }},
      {"columns of one bar", [&] { show(1, kBars - 1100); }},
      {"a range cutting the highs and lows", [&] {
         show(wide, 0);
         const float max = pane.m_fMax, min = pane.m_fMin;
         pane.m_fMax = min + (max - min) * 0.7f;
         pane.m_fMin = min + (max - min) * 0.3f;
       }},
      {"a clip cutting two columns", [&] { pane.UpdateRange(FALSE, nullptr, -1); }, &columns},
      {"rising bars a price apart under a narrow range", [&] {
         for (int i = 0; i < 3 * kBlock; ++i) {
           ST_KLine& b = bars_[static_cast<size_t>(40 * kBlock + i)];
           const int32_t low = i % 2 ? 3011 : 3000;
           b = ST_KLine{b.time, low, low + 10, low, low + 5, 1, 0};
         }
         setBars(40 * kBlock);
         show(wide, 0);
         pane.m_fMax = 3030;
         pane.m_fMin = 2990;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    ASSERT_EQ(pane.m_nBodyWidth, 1);
    for (int paint = 0; paint < 2; ++paint) {
      Picture drawn(c.clip), reference(c.clip);
      pane.DrawCandles(&drawn.dc, c.clip, pane.m_nFirstBar, pane.VisibleBars(), 0);
      DrawEveryCandle(reference.dc);
      EXPECT_EQ(Differing(drawn.dc, reference.dc, c.clip), 0);
    }
  }
}

// Every volume stick drawn alone in order, each its rectangle from the zero row in its bar's colour,
// over values with gaps, zeros of both signs, negative values, values off the pane and runs where
// each stick reaches past every later one of its column.
TEST_F(WideView, VolumeSticksPaintAsEveryStickDrawnInOrder) {
  CTechGraph& pane = *pane_;
  const float kGap = FLT_MAX, kNaN = std::nanf("");
  std::vector<float> series(static_cast<size_t>(kBars));
  for (int i = 0; i < kBars; ++i) {
    float v = static_cast<float>(bars_[static_cast<size_t>(i)].volume % 1000);
    if ((i / 5000) % 3 == 1) v = static_cast<float>(999 - i % 1000);  // each stick past the later ones
    if (i % 53 == 1) v = kGap;
    if (i % 59 == 2) v = kNaN;
    if (i % 61 == 3) v = i % 2 ? 0.0f : -0.0f;
    if (i % 67 == 4) v = -v / 3;
    if (i % 71 == 5) v = 1500;
    series[static_cast<size_t>(i)] = v;
  }
  pane.m_fMax = 1000;
  pane.m_fMin = -200;
  Picture drawn, reference;
  pane.DrawVolStick(&drawn.dc, nullptr, series.data(), 0, kBars);
  const double height = pane.m_rcPlot.Height();
  auto y = [&](float v) {
    const int r = pane.m_rcPlot.bottom - static_cast<int>(std::lround(height * (static_cast<double>(v) + 200) / 1200));
    return std::clamp<int>(r, pane.m_rcPlot.top + 1, pane.m_rcPlot.bottom - 1);
  };
  CPen risePen(PS_SOLID, 1, kRise), fallPen(PS_SOLID, 1, kFall);
  CBrush fallBrush(kFall);
  reference.dc.SelectObject(&fallBrush);
  int painted = 0;
  for (int i = 0; i < kBars; ++i) {
    const float v = series[static_cast<size_t>(i)];
    if (!(v < FLT_MAX)) continue;
    const ST_KLine& b = bars_[static_cast<size_t>(i)];
    reference.dc.SelectObject(b.close < b.open ? &fallPen : &risePen);
    const int bx = pane.GetBarX(i);
    reference.dc.Rectangle(bx, std::min(y(v), y(0)), bx + 1, std::max(y(v), y(0)) + 1);
  }
  for (int yy = pane.m_rcPlot.top; yy < pane.m_rcPlot.bottom; ++yy)
    for (int xx = pane.m_rcPlot.left; xx < pane.m_rcPlot.right; ++xx) painted += reference.dc.GetPixel(xx, yy) != kBack;
  EXPECT_GT(painted, 10000);
  EXPECT_EQ(Differing(drawn.dc, reference.dc), 0);
}

// Every line drawn through each of its points, a run ending at each gap with its last pixel: a slow
// line whose columns mostly keep one row, a jittering one, one with gaps and NaN, one leaving the
// pane, flat runs, steps between neighbouring columns, under the whole pane, a range cutting it, a
// clip cutting two columns or the rows, and with columns of one or two bars or one.
TEST_F(WideView, LinesPaintAsTheirRunsThroughEveryPoint) {
  CTechGraph& pane = *pane_;
  auto series = [&](auto value) {
    std::vector<float> out(static_cast<size_t>(kBars));
    for (int i = 0; i < kBars; ++i) out[static_cast<size_t>(i)] = value(i);
    return out;
  };
  const float kNaN = std::nanf("");
  const float kWide = static_cast<float>(kWidth - 130) / kBars;
  const int x = pane.GetBarX(kBars / 2);
  const CRect columns(x, 0, x + 2, kHeight);
  const CRect rows(0, kHeight / 3, kWidth, kHeight / 2);
  auto jitter = [](int i) { return static_cast<float>((i * 37) % 101); };
  const struct {
    const char* what;
    std::vector<float> values;
    const RECT* clip;
    float spacing = 0, max = 100, min = 0;
  } cases[] = {
      {"a slow line", series([](int i) { return 50 + 30 * std::sin(static_cast<float>(i) / 4000); }), nullptr},
      {"a jittering line", series(jitter), nullptr},
      {"gaps and NaN", series([&](int i) {
         return i % 97 == 5 || (i > 20000 && i < 20400) ? FLT_MAX : i % 89 == 7 ? kNaN : 50 + 20 * std::sin(static_cast<float>(i) / 300);
       }), nullptr},
      {"values off the pane", series([](int i) { return static_cast<float>((i * 71) % 900) - 400; }), nullptr},
      {"a clip cutting two columns", series(jitter), &columns},
      {"flat runs", series([](int i) { return (i / 3000) % 3 == 0 ? 40.0f : (i / 3000) % 3 == 1 ? 40.5f : 75.0f; }), nullptr},
      {"steps between neighbouring columns", series([](int i) { return static_cast<float>(((i / 47) * 53) % 101); }), nullptr},
      {"a range cutting the line", series(jitter), nullptr, 0, 70, 30},
      {"a clip cutting the rows", series(jitter), &rows},
      {"columns of one or two bars", series(jitter), nullptr, 0.9f},
      {"columns of one or two bars stepping", series([](int i) { return static_cast<float>((i * 53) % 101); }), nullptr, 0.6f},
      {"a bar a column", series([](int i) { return static_cast<float>((i * 53) % 101); }), nullptr, 1},
  };
  const double height = pane.m_rcPlot.Height();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pane.SetBarWidth(c.spacing > 0 ? c.spacing : kWide, nullptr);
    pane.ScrollTo(nullptr, 0);
    const int shown = std::min(pane.VisibleBars(), kBars);
    Picture drawn(c.clip), reference(c.clip);
    pane.DrawLine(&drawn.dc, c.clip, 1, kRise, c.values.data(), shown, c.max, c.min);
    CPen pen(PS_SOLID, 1, kRise);
    reference.dc.SelectObject(&pen);
    std::vector<POINT> run;
    auto endRun = [&]() {
      if (run.size() >= 2) reference.dc.Polyline(run.data(), static_cast<int>(run.size()));
      if (!run.empty()) reference.dc.SetPixel(run.back().x, run.back().y, kRise);
      run.clear();
    };
    int lit = 0;
    for (int i = 0; i < shown; ++i) {
      const float v = c.values[static_cast<size_t>(i)];
      if (!(v < FLT_MAX)) {
        endRun();
        continue;
      }
      const double scaled = height * (static_cast<double>(v) - c.min) / (static_cast<double>(c.max) - c.min);
      const int y = pane.m_rcPlot.bottom - static_cast<int>(std::lround(scaled));
      run.push_back(POINT{pane.GetBarX(i), std::clamp<int>(y, pane.m_rcPlot.top + 1, pane.m_rcPlot.bottom - 1)});
    }
    endRun();
    for (int yy = pane.m_rcPlot.top; yy < pane.m_rcPlot.bottom; ++yy)
      for (int xx = pane.m_rcPlot.left; xx < pane.m_rcPlot.right; ++xx) lit += reference.dc.GetPixel(xx, yy) == kRise;
    EXPECT_GT(lit, 0);
    EXPECT_EQ(Differing(drawn.dc, reference.dc, c.clip), 0);
  }
}
