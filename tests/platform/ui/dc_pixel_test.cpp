#include "platform/ui/dc.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/ui/dc_p.h"
#include "platform/ui/gbk_p.h"
#include "platform/ui/icon.h"
#include "res/resource.h"
#include "res/resource_table.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A memory DC on a white 40 x 30 bitmap.
class PixelTest : public ::testing::Test {
 protected:
  void SetUp() override { MakeWhite(dc_, bitmap_); }
  // A second picture like the fixture's (or of another size), to compare with.
  static void MakeWhite(CDC& dc, CBitmap& bitmap, int width = 40, int height = 30) {
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, width, height));
    dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, width, height, kWhite);
  }
  CDC dc_;
  CBitmap bitmap_;
};

TEST_F(PixelTest, FillSolidRectAndRectangleLeaveRightAndBottomOut) {
  dc_.FillSolidRect(CRect(2, 3, 6, 8), kRed);
  EXPECT_EQ(dc_.GetPixel(2, 3), kRed);
  EXPECT_EQ(dc_.GetPixel(5, 7), kRed);
  EXPECT_EQ(dc_.GetPixel(6, 7), kWhite);
  EXPECT_EQ(dc_.GetPixel(5, 8), kWhite);
  EXPECT_EQ(dc_.GetBkColor(), kRed) << "FillSolidRect leaves the background colour set";

  CPen pen(PS_SOLID, 1, kBlue);
  CBrush brush(kRed);
  dc_.SelectObject(&pen);
  dc_.SelectObject(&brush);
  dc_.Rectangle(10, 10, 20, 16);
  struct { int x, y; COLORREF want; } cases[] = {
      {10, 10, kBlue}, {19, 10, kBlue}, {10, 15, kBlue}, {19, 15, kBlue},  // outline on the last pixels
      {20, 12, kWhite}, {15, 16, kWhite},                                  // right and bottom exclusive
      {11, 11, kRed}, {18, 14, kRed},                                       // brush inside
  };
  for (const auto& c : cases) EXPECT_EQ(dc_.GetPixel(c.x, c.y), c.want) << c.x << "," << c.y;
}

TEST_F(PixelTest, LineToLeavesTheEndPixelOut) {
  CPen pen(PS_SOLID, 1, kBlue);
  dc_.SelectObject(&pen);
  struct { POINT from, to; } lines[] = {{{2, 2}, {9, 2}}, {{9, 12}, {2, 12}}, {{30, 20}, {30, 5}}, {{12, 20}, {18, 26}}};
  for (const auto& l : lines) {
    dc_.MoveTo(l.from);
    dc_.LineTo(l.to);
    EXPECT_EQ(dc_.GetPixel(l.from.x, l.from.y), kBlue) << "start " << l.from.x << "," << l.from.y;
    EXPECT_EQ(dc_.GetPixel(l.to.x, l.to.y), kWhite) << "end " << l.to.x << "," << l.to.y;
    int sx = (l.to.x > l.from.x) - (l.to.x < l.from.x);
    int sy = (l.to.y > l.from.y) - (l.to.y < l.from.y);
    EXPECT_EQ(dc_.GetPixel(l.to.x - sx, l.to.y - sy), kBlue) << "pixel before the end";
    EXPECT_EQ(dc_.GetCurrentPosition(), CPoint(l.to));
  }
}

TEST_F(PixelTest, EllipsePolygonAndPolylineFillAndEndAsOnWindows) {
  CPen pen(PS_SOLID, 1, kBlue);
  CBrush brush(kRed);
  dc_.SelectObject(&pen);
  dc_.SelectObject(&brush);
  dc_.Ellipse(0, 0, 11, 11);
  POINT triangle[] = {{20, 2}, {36, 2}, {20, 18}};
  dc_.Polygon(triangle, 3);
  POINT zigzag[] = {{2, 25}, {10, 25}, {10, 29}};
  dc_.Polyline(zigzag, 3);
  struct { int x, y; COLORREF want; } cases[] = {
      {5, 5, kRed}, {0, 0, kWhite}, {5, 0, kBlue},  // ellipse inside, corner, top of the outline
      {23, 5, kRed}, {35, 16, kWhite},              // triangle inside and outside
      {2, 25, kBlue}, {10, 27, kBlue}, {10, 29, kWhite},  // the polyline leaves its last point out
  };
  for (const auto& c : cases) EXPECT_EQ(dc_.GetPixel(c.x, c.y), c.want) << c.x << "," << c.y;
}

// The batched calls paint what the single calls paint, pixel for pixel.
TEST_F(PixelTest, PolyPolylineAndFillSolidRectsPaintAsTheirSingleCalls) {
  CDC single;
  CBitmap singleBitmap;
  MakeWhite(single, singleBitmap);
  CPen pen(PS_SOLID, 1, kBlue);
  const POINT points[] = {{2, 2}, {12, 2}, {12, 9}, {20, 20}, {30, 25}};
  const DWORD runs[] = {3, 2};
  const RECT rects[] = {{1, 12, 5, 16}, {30, 1, 39, 4}, {6, 20, 7, 29}};
  dc_.SelectObject(&pen);
  EXPECT_TRUE(dc_.PolyPolyline(points, runs, 2));
  dc_.FillSolidRects(rects, 3, kRed);
  single.SelectObject(&pen);
  single.Polyline(points, 3);
  single.Polyline(points + 3, 2);
  for (const RECT& r : rects) single.FillSolidRect(&r, kRed);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(dc_.GetPixel(x, y), single.GetPixel(x, y)) << x << "," << y;
  EXPECT_EQ(dc_.GetPixel(12, 5), kBlue);
  EXPECT_EQ(dc_.GetPixel(3, 13), kRed);
  EXPECT_EQ(dc_.GetBkColor(), kRed);
  const DWORD shortRun[] = {1};
  EXPECT_FALSE(dc_.PolyPolyline(points, shortRun, 1));
}

// One-pixel columns side by side, as a zoomed-out chart fills them, among empty and wider
// rectangles and ones leaving the picture, paint and report as each rectangle filled alone, under
// clips cutting rows and columns, a shifted origin and a scaled mapping.
TEST_F(PixelTest, FillSolidRectsPaintAndReportAsEachFilledAloneThroughAnyMapping) {
  constexpr int kW = 64, kH = 48;
  std::vector<RECT> rects;
  auto column = [&](int x, int top, int bottom) { rects.push_back(RECT{x, top, x + 1, bottom}); };
  for (int x = 0; x < 16; ++x) column(x, 4 + (x * 7) % 9, 30 + (x * 5) % 11);  // overlapping neighbours
  for (int x = 16; x < 24; ++x) column(x, x % 2 ? 2 : 25, x % 2 ? 8 : 40);     // disjoint neighbours
  for (int x = 24; x < 32; ++x) column(x, x == 27 ? 0 : 20, x == 27 ? kH : 22); // one tall among short ones
  for (int x = 32; x < 40; ++x) column(x, 10, 40);
  column(36, 1, 5);                     // a second one in a column
  rects.push_back(RECT{40, 5, 40, 9});  // empty
  for (int x = 41; x < 47; ++x) column(x, 3, 44);
  rects.push_back(RECT{47, 6, 50, 12});  // wider
  for (int x = 50; x < 70; ++x) column(x, -5, 60);  // past the right edge and both ends
  for (int x = -4; x < 4; ++x) column(x, 12, 16);   // past the left edge
  const CRect rows(0, 9, kW, 33), columns(5, 0, 45, kH);
  const struct {
    const char* what;
    const CRect* clip;
    CPoint viewport, window;
    bool scaled;
  } cases[] = {
      {"plain", nullptr, {0, 0}, {0, 0}, false},
      {"a clip cutting rows", &rows, {0, 0}, {0, 0}, false},
      {"a clip cutting columns", &columns, {0, 0}, {0, 0}, false},
      {"shifted origins", nullptr, {3, -2}, {-1, 4}, false},
      {"a scaled mapping", nullptr, {1, 0}, {0, 0}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CDC batched, single;
    CBitmap batchedBitmap, singleBitmap;
    MakeWhite(batched, batchedBitmap, kW, kH);
    MakeWhite(single, singleBitmap, kW, kH);
    for (CDC* dc : {&batched, &single}) {
      if (c.clip != nullptr) dc->IntersectClipRect(c.clip);
      dc->SetViewportOrg(c.viewport);
      dc->SetWindowOrg(c.window);
      if (c.scaled) {
        dc->SetMapMode(MM_ANISOTROPIC);
        dc->SetWindowExt(2, 2);
        dc->SetViewportExt(3, 2);
      }
    }
    batched.FillSolidRects(rects.data(), static_cast<int>(rects.size()), kRed);
    for (const RECT& r : rects) single.FillSolidRect(&r, kRed);
    EXPECT_EQ(batched.GetDrawnRect(), single.GetDrawnRect());
    for (CDC* dc : {&batched, &single}) {
      dc->SetMapMode(MM_TEXT);
      dc->SetViewportOrg(0, 0);
      dc->SetWindowOrg(0, 0);
    }
    int red = 0;
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        red += single.GetPixel(x, y) == kRed;
        ASSERT_EQ(batched.GetPixel(x, y), single.GetPixel(x, y)) << x << "," << y;
      }
    }
    EXPECT_GT(red, 500);
  }
}

// Rows wide enough are copied from the rectangle's first one; narrow, wide, clipped and
// off-picture fills all paint exactly the rectangle's pixels inside the picture and the clip.
TEST_F(PixelTest, FillSolidRectPaintsExactlyItsRectangleAtAnyWidth) {
  constexpr int kW = 300, kH = 20;
  const CRect clip(9, 5, 250, 15);
  const struct {
    CRect rect;
    bool clipped;
  } cases[] = {
      {{5, 2, 6, 12}, false},      {{3, 1, 34, 5}, false},  {{0, 0, 32, 20}, false},
      {{40, 0, 105, 20}, true},    {{-10, 4, 290, 9}, false}, {{17, 3, 320, 18}, false},
      {{2, 2, 298, 18}, true},     {{0, 0, kW, kH}, true},    {{100, 7, 101, 8}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rect.left << "," << c.rect.top << " - " << c.rect.right << "," << c.rect.bottom
                                    << (c.clipped ? " clipped" : ""));
    CDC dc;
    CBitmap bitmap;
    MakeWhite(dc, bitmap, kW, kH);
    if (c.clipped) dc.IntersectClipRect(&clip);
    dc.FillSolidRect(&c.rect, kRed);
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const bool in = c.rect.PtInRect(CPoint(x, y)) && (!c.clipped || clip.PtInRect(CPoint(x, y)));
        ASSERT_EQ(dc.GetPixel(x, y), in ? kRed : kWhite) << x << "," << y;
      }
    }
  }
}

// Through a shifted origin and a clip, with points off the picture: the pixels and the drawn
// rectangle of one SetPixels call are those of SetPixel at each point.
TEST_F(PixelTest, SetPixelsPaintsAsSetPixelAtEachPoint) {
  const POINT points[] = {{0, 0}, {5, 5}, {-7, 3}, {36, 2}, {37, 27}, {12, 40}, {20, -4}, {15, 15}, {15, 15}, {33, 9}};
  CDC batched, single;
  CBitmap batchedBitmap, singleBitmap;
  for (auto [dc, bitmap] : {std::pair{&batched, &batchedBitmap}, std::pair{&single, &singleBitmap}}) {
    ASSERT_TRUE(dc->CreateCompatibleDC(nullptr));
    ASSERT_TRUE(bitmap->CreateCompatibleBitmap(dc, 40, 30));
    dc->SelectObject(bitmap);
    dc->SetViewportOrg(2, -1);
    dc->IntersectClipRect(0, 0, 35, 30);
  }
  batched.SetPixels(points, 10, kRed);
  for (const POINT& p : points) single.SetPixel(p.x, p.y, kRed);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(batched.GetPixel(x - 2, y + 1), single.GetPixel(x - 2, y + 1)) << x << "," << y;
  EXPECT_EQ(batched.GetPixel(5, 5), kRed);
  EXPECT_NE(batched.GetPixel(36, 2), kRed) << "device x 38 lies outside the clip";
  EXPECT_FALSE(batched.GetDrawnRect().IsRectEmpty());
  EXPECT_EQ(batched.GetDrawnRect(), single.GetDrawnRect());
}

// Step i of a line's n steps along its longer axis lies at the rounded d * i / n along the other,
// halves away from zero; long runs on one row or column, ends off the picture and a clip change
// none of those pixels.
TEST_F(PixelTest, LinesPaintTheRoundedPixelOfEachStep) {
  constexpr int kW = 60, kH = 40;
  const CRect clip(7, 4, 52, 33);
  auto rounded = [](int d, int i, int n) {
    const double v = static_cast<double>(d) * i / n;
    return static_cast<int>(v >= 0 ? std::floor(v + 0.5) : -std::floor(-v + 0.5));
  };
  const struct {
    POINT from, to;
  } lines[] = {
      {{30, 20}, {59, 21}}, {{30, 20}, {59, 35}}, {{30, 20}, {45, 39}}, {{30, 20}, {31, 39}}, {{30, 20}, {0, 39}},
      {{30, 20}, {0, 22}},  {{30, 20}, {2, 0}},   {{30, 20}, {29, 0}},  {{30, 20}, {50, 0}},  {{30, 20}, {40, 10}},
      {{30, 20}, {37, 27}}, {{30, 20}, {33, 39}}, {{30, 20}, {55, 29}}, {{30, 20}, {-20, 70}}, {{30, 20}, {90, -15}},
      {{30, 20}, {100, 25}}, {{-50, -30}, {110, 70}}, {{12, 38}, {13, 1}},
  };
  CPen pen(PS_SOLID, 1, kBlue);
  for (const auto& l : lines) {
    for (const bool clipped : {false, true}) {
      SCOPED_TRACE(testing::Message() << l.from.x << "," << l.from.y << " - " << l.to.x << "," << l.to.y
                                      << (clipped ? " clipped" : ""));
      CDC dc;
      CBitmap bitmap;
      MakeWhite(dc, bitmap, kW, kH);
      if (clipped) dc.IntersectClipRect(&clip);
      dc.SelectObject(&pen);
      dc.MoveTo(l.from);
      dc.LineTo(l.to);
      std::vector<bool> want(kW * kH, false);
      const int dx = l.to.x - l.from.x, dy = l.to.y - l.from.y, n = std::max(std::abs(dx), std::abs(dy));
      for (int i = 0; i < n; ++i) {
        const int x = l.from.x + rounded(dx, i, n), y = l.from.y + rounded(dy, i, n);
        if (x >= 0 && x < kW && y >= 0 && y < kH && (!clipped || clip.PtInRect(CPoint(x, y)))) want[y * kW + x] = true;
      }
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) ASSERT_EQ(dc.GetPixel(x, y), want[y * kW + x] ? kBlue : kWhite) << x << "," << y;
    }
  }
}

// Runs of a polyline that meet on one column are filled as one: the pixels are still those of its
// segments drawn one by one with LineTo, up and down columns, across them, off the picture and
// under a clip.
TEST_F(PixelTest, APolylinePaintsAsItsSegmentsDrawnOneByOne) {
  const POINT zigzag[] = {{3, 3},   {3, 20},  {3, 8},   {4, 25},  {4, 2},  {5, 14}, {5, 14}, {6, 29}, {7, 0},
                          {7, 12},  {9, 12},  {10, 5},  {10, 27}, {11, 3}, {30, 4}, {31, 28}, {31, 9}, {45, -6},
                          {38, 40}, {20, 15}, {20, 16}, {21, 15}, {-5, 22}};
  const int count = static_cast<int>(std::size(zigzag));
  CPen pen(PS_SOLID, 1, kBlue);
  for (const bool clipped : {false, true}) {
    SCOPED_TRACE(clipped ? "clipped" : "whole");
    CDC whole, segments;
    CBitmap wholeBitmap, segmentsBitmap;
    MakeWhite(whole, wholeBitmap);
    MakeWhite(segments, segmentsBitmap);
    for (CDC* dc : {&whole, &segments}) {
      if (clipped) dc->IntersectClipRect(4, 3, 31, 26);
      dc->SelectObject(&pen);
    }
    whole.Polyline(zigzag, count);
    segments.MoveTo(zigzag[0]);
    for (int i = 1; i < count; ++i) segments.LineTo(zigzag[i]);
    int lit = 0;
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 40; ++x) {
        ASSERT_EQ(whole.GetPixel(x, y), segments.GetPixel(x, y)) << x << "," << y;
        lit += whole.GetPixel(x, y) == kBlue;
      }
    }
    EXPECT_GT(lit, 100);
  }
}

TEST_F(PixelTest, XorTwiceRestoresThePicture) {
  dc_.FillSolidRect(CRect(0, 0, 20, 30), kRed);
  CPen pen(PS_SOLID, 1, RGB(255, 255, 255));
  dc_.SelectObject(&pen);
  dc_.SelectStockObject(NULL_BRUSH);
  dc_.SetROP2(R2_XORPEN);
  auto drawAll = [&] {
    dc_.MoveTo(0, 10);
    dc_.LineTo(39, 10);
    dc_.Rectangle(5, 5, 30, 25);
    dc_.DrawFocusRect(CRect(8, 8, 16, 16));
  };
  drawAll();
  EXPECT_EQ(dc_.GetPixel(3, 10), RGB(0, 255, 255)) << "white XOR red";
  EXPECT_EQ(dc_.GetPixel(25, 10), RGB(0, 0, 0)) << "white XOR white";
  drawAll();
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) ASSERT_EQ(dc_.GetPixel(x, y), x < 20 ? kRed : kWhite) << x << "," << y;
  }
  dc_.SetROP2(R2_NOT);
  dc_.MoveTo(0, 0);
  dc_.LineTo(5, 0);
  EXPECT_EQ(dc_.GetPixel(1, 0), RGB(0, 255, 255));
}

// Every raster operation of a thin solid line combines the pen with each pixel a copied line paints,
// bit by bit as on Windows, and leaves every other pixel alone: over a picture of many colours, in
// every direction, whole and under a clip.
TEST_F(PixelTest, RasterOpLinesCombineThePenWithThePixelsOfACopiedLine) {
  constexpr int kW = 40, kH = 30;
  const CRect clip(5, 4, 33, 27);
  const struct {
    int rop2;
    uint32_t (*op)(uint32_t d, uint32_t p);
  } ops[] = {
      {R2_BLACK, [](uint32_t, uint32_t) { return 0u; }},
      {R2_NOTMERGEPEN, [](uint32_t d, uint32_t p) { return ~(d | p); }},
      {R2_MASKNOTPEN, [](uint32_t d, uint32_t p) { return d & ~p; }},
      {R2_NOTCOPYPEN, [](uint32_t, uint32_t p) { return ~p; }},
      {R2_MASKPENNOT, [](uint32_t d, uint32_t p) { return p & ~d; }},
      {R2_NOT, [](uint32_t d, uint32_t) { return ~d; }},
      {R2_XORPEN, [](uint32_t d, uint32_t p) { return d ^ p; }},
      {R2_NOTMASKPEN, [](uint32_t d, uint32_t p) { return ~(d & p); }},
      {R2_MASKPEN, [](uint32_t d, uint32_t p) { return d & p; }},
      {R2_NOTXORPEN, [](uint32_t d, uint32_t p) { return ~(d ^ p); }},
      {R2_NOP, [](uint32_t d, uint32_t) { return d; }},
      {R2_MERGENOTPEN, [](uint32_t d, uint32_t p) { return d | ~p; }},
      {R2_MERGEPENNOT, [](uint32_t d, uint32_t p) { return p | ~d; }},
      {R2_MERGEPEN, [](uint32_t d, uint32_t p) { return d | p; }},
      {R2_WHITE, [](uint32_t, uint32_t) { return 0xFFFFFFu; }},
  };
  const struct {
    POINT from, to;
  } lines[] = {
      {{20, 2}, {20, 28}}, {{20, 28}, {20, 2}}, {{1, 15}, {39, 15}}, {{39, 16}, {0, 16}}, {{3, 3}, {36, 27}},
      {{36, 2}, {4, 25}},  {{10, 29}, {13, 0}}, {{-10, 5}, {50, 22}}, {{7, 7}, {8, 8}},
  };
  const COLORREF pens[] = {RGB(255, 255, 255), RGB(0x5A, 0xC3, 0x17)};
  auto background = [](int x, int y) { return RGB(x * 6, y * 8, (x * 13 + y * 7) & 0xFF); };
  for (const auto& o : ops) {
    for (const COLORREF colour : pens) {
      for (const auto& l : lines) {
        for (const bool clipped : {false, true}) {
          SCOPED_TRACE(testing::Message() << "rop " << o.rop2 << " pen " << std::hex << colour << std::dec << " "
                                          << l.from.x << "," << l.from.y << " - " << l.to.x << "," << l.to.y
                                          << (clipped ? " clipped" : ""));
          CDC copied, combined;
          CBitmap copiedBitmap, combinedBitmap;
          MakeWhite(copied, copiedBitmap, kW, kH);
          MakeWhite(combined, combinedBitmap, kW, kH);
          for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) combined.SetPixel(x, y, background(x, y));
          CPen pen(PS_SOLID, 1, colour);
          CPen black(PS_SOLID, 1, RGB(0, 0, 0));
          copied.SelectObject(&black);
          combined.SelectObject(&pen);
          if (clipped) {
            copied.IntersectClipRect(&clip);
            combined.IntersectClipRect(&clip);
          }
          combined.SetROP2(o.rop2);
          for (CDC* dc : {&copied, &combined}) {
            dc->MoveTo(l.from);
            dc->LineTo(l.to);
          }
          for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
              const COLORREF d = background(x, y);
              const COLORREF want = copied.GetPixel(x, y) == RGB(0, 0, 0) ? o.op(d, colour) & 0xFFFFFFu : d;
              ASSERT_EQ(combined.GetPixel(x, y), want) << x << "," << y;
            }
          }
        }
      }
    }
  }
}

TEST_F(PixelTest, TextIsDrawnInItsColourInsideItsRectangle) {
  CRect box(4, 4, 36, 26);
  dc_.SetTextColor(kBlue);
  dc_.SetBkMode(TRANSPARENT);
  dc_.DrawText("行情8", box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  int inside = 0;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      COLORREF c = dc_.GetPixel(x, y);
      if (!box.PtInRect(CPoint(x, y))) {
        ASSERT_EQ(c, kWhite) << x << "," << y;
      }
      if (c == kBlue) ++inside;
    }
  }
  EXPECT_GT(inside, 20);

  CSize ext = dc_.GetTextExtent("AB");
  EXPECT_GT(ext.cx, 0);
  CRect calc(0, 0, 0, 0);
  int h = dc_.DrawText("AB", calc, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_EQ(calc.Width(), ext.cx);
  EXPECT_EQ(h, calc.Height());
}

// Widths of drawn texts are remembered per font: the same text in another font, or another text
// after it, is measured afresh.
TEST_F(PixelTest, RememberedTextWidthsBelongToTheirFont) {
  CFont small, large;
  LOGFONT lf{};
  lf.lfHeight = -12;
  small.CreateFontIndirect(&lf);
  lf.lfHeight = -24;
  large.CreateFontIndirect(&lf);
  for (const char* text : {"8888", "8888", "88", "行情8888"}) {
    SCOPED_TRACE(text);
    int widths[2];
    CFont* fonts[2] = {&small, &large};
    for (int f = 0; f < 2; ++f) {
      dc_.SelectObject(fonts[f]);
      CRect box(0, 0, 40, 30);
      dc_.DrawText(text, box, DT_RIGHT | DT_SINGLELINE);
      CRect calc(0, 0, 0, 0);
      dc_.DrawText(text, calc, DT_SINGLELINE | DT_CALCRECT);
      EXPECT_EQ(calc.Width(), dc_.GetTextExtent(text).cx);
      widths[f] = calc.Width();
    }
    EXPECT_GT(widths[1], widths[0]);
  }
}

TEST_F(PixelTest, OpaqueTextFillsItsBackground) {
  dc_.SetBkMode(OPAQUE);
  dc_.SetBkColor(kRed);
  dc_.SetTextColor(kBlue);
  dc_.TextOut(2, 2, CString("1"));
  EXPECT_EQ(dc_.GetPixel(2, 2), kRed);
  CRect r(20, 5, 30, 15);
  dc_.ExtTextOut(22, 6, ETO_OPAQUE, r, CString(""), nullptr);
  EXPECT_EQ(dc_.GetPixel(29, 14), kRed);
}

TEST_F(PixelTest, TransparentTextKeepsTheBackgroundAnOpaqueDottedLineLeftBehind) {
  CPen dotted(PS_DOT, 1, kBlue);
  dc_.SelectObject(&dotted);
  dc_.SetBkMode(OPAQUE);
  dc_.SetBkColor(kRed);
  dc_.MoveTo(0, 28);
  dc_.LineTo(39, 28);
  dc_.FillSolidRect(0, 0, 40, 20, kBlue);
  dc_.SetBkMode(TRANSPARENT);
  dc_.SetTextColor(kWhite);
  dc_.TextOut(2, 2, CString("1"));
  CRect box(2, 2, 12, 20);
  dc_.DrawText(CString("1"), &box, DT_SINGLELINE);
  for (const CPoint& corner : {CPoint(2, 2), CPoint(3, 3)}) EXPECT_EQ(dc_.GetPixel(corner.x, corner.y), kBlue);
}

// Thin solid lines in every direction, drawn whole and under a clip: the clip only cuts pixels away.
TEST_F(PixelTest, AClippedLinePaintsThePixelsOfTheWholeLineInsideTheClip) {
  CDC clipped;
  CBitmap clippedBitmap;
  MakeWhite(clipped, clippedBitmap);
  clipped.IntersectClipRect(11, 7, 27, 21);
  CPen pen(PS_SOLID, 1, kBlue);
  dc_.SelectObject(&pen);
  clipped.SelectObject(&pen);
  const POINT centre{19, 14};
  const POINT ends[] = {{39, 14}, {39, 20}, {35, 29}, {19, 29}, {3, 29}, {0, 17}, {0, 0}, {13, 0}, {37, 2}, {22, 15}};
  for (const POINT& end : ends) {
    for (CDC* dc : {&dc_, &clipped}) {
      dc->MoveTo(centre);
      dc->LineTo(end);
      dc->Polyline(std::vector<POINT>{end, {end.x / 2, 29 - end.y}, centre}.data(), 3);
    }
  }
  int inside = 0;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      const bool in = x >= 11 && x < 27 && y >= 7 && y < 21;
      ASSERT_EQ(clipped.GetPixel(x, y), in ? dc_.GetPixel(x, y) : kWhite) << x << "," << y;
      inside += in && dc_.GetPixel(x, y) == kBlue;
    }
  }
  EXPECT_GT(inside, 60);
}

// DCs taking turns on one picture each draw through the painter in their own clip and font,
// however often the painter's settings are spared.
TEST_F(PixelTest, DCsTakingTurnsOnOnePictureKeepTheirOwnClipAndFont) {
  CFont small, large;
  small.CreatePointFont(90, "");
  large.CreatePointFont(150, "");
  CDC left, right, alone;
  CBitmap aloneBitmap;
  ASSERT_TRUE(left.CreateCompatibleDC(nullptr));
  ASSERT_TRUE(right.CreateCompatibleDC(nullptr));
  left.SelectObject(&bitmap_);
  right.SelectObject(&bitmap_);
  MakeWhite(alone, aloneBitmap);
  left.IntersectClipRect(0, 0, 20, 30);
  right.IntersectClipRect(20, 0, 40, 30);
  left.SelectObject(&small);
  right.SelectObject(&large);
  alone.SelectObject(&large);
  CPen dotted(PS_DOT, 1, kBlue);
  for (CDC* dc : {&left, &right, &alone}) {
    dc->SelectObject(&dotted);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(kRed);
  }
  // Text never drawn before goes through the painter, as the dotted lines do.
  const char* const texts[] = {"浦", "发", "银"};
  for (int turn = 0; turn < 3; ++turn) {
    for (CDC* dc : {&left, &right}) {
      dc->MoveTo(0, 2 + 9 * turn);
      dc->LineTo(40, 2 + 9 * turn);
      dc->TextOut(22, 4 + 9 * turn, texts[turn], 2);
    }
    alone.TextOut(22, 4 + 9 * turn, texts[turn], 2);
  }
  for (int y = 0; y < 30; ++y) {
    const bool dottedRow = y == 2 || y == 11 || y == 20;
    int blueOnLeft = 0;
    for (int x = 0; x < 20; ++x) blueOnLeft += dc_.GetPixel(x, y) == kBlue;
    EXPECT_EQ(blueOnLeft > 0, dottedRow) << "row " << y;
    for (int x = 20; x < 40; ++x) {
      if (dottedRow && dc_.GetPixel(x, y) == kBlue) continue;
      ASSERT_EQ(dc_.GetPixel(x, y), alone.GetPixel(x, y)) << x << "," << y;
    }
  }
}

TEST_F(PixelTest, BitBltCopiesAndInverts) {
  CDC src;
  src.CreateCompatibleDC(&dc_);
  CBitmap bmp;
  bmp.CreateCompatibleBitmap(&dc_, 4, 4);
  src.SelectObject(&bmp);
  src.FillSolidRect(0, 0, 4, 4, kBlue);
  src.SetPixel(1, 1, kRed);
  ASSERT_TRUE(dc_.BitBlt(10, 10, 4, 4, &src, 0, 0, SRCCOPY));
  EXPECT_EQ(dc_.GetPixel(10, 10), kBlue);
  EXPECT_EQ(dc_.GetPixel(11, 11), kRed);
  EXPECT_EQ(dc_.GetPixel(14, 10), kWhite);
  ASSERT_TRUE(dc_.BitBlt(10, 10, 4, 4, &src, 0, 0, SRCINVERT));
  EXPECT_EQ(dc_.GetPixel(10, 10), RGB(0, 0, 0));
  // From inside the source: the source's own part, and nothing where the source ends.
  ASSERT_TRUE(dc_.BitBlt(20, 20, 2, 2, &src, 1, 1, SRCCOPY));
  EXPECT_EQ(dc_.GetPixel(20, 20), kRed);
  EXPECT_EQ(dc_.GetPixel(21, 21), kBlue);
  ASSERT_TRUE(dc_.BitBlt(30, 20, 4, 4, &src, 1, 1, SRCCOPY));
  EXPECT_EQ(dc_.GetPixel(30, 20), kRed);
  EXPECT_EQ(dc_.GetPixel(32, 22), kBlue);
  EXPECT_EQ(dc_.GetPixel(33, 23), kWhite);
}

// A copy from another picture, written straight into the pixels, against Qt's painter drawing the
// same part of the picture into the same clip.
TEST_F(PixelTest, ACopyFromAnotherPictureHasThePixelsThePaintersCopyHas) {
  CDC src;
  CBitmap bmp;
  MakeWhite(src, bmp, 12, 9);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 12; ++x) src.FillSolidRect(x, y, 1, 1, RGB(x * 20, y * 25, 7));
  const QImage source = src.Surface()->image.copy();
  const struct {
    const char* name;
    int x, y, w, h, xSrc, ySrc;
    CRect clip;  // none when empty
    CPoint viewport;
  } cases[] = {
      {"inside both", 3, 4, 6, 5, 2, 1, CRect(), CPoint()},
      {"from above and left of the source", 5, 5, 8, 8, -3, -2, CRect(), CPoint()},
      {"past the source's right and bottom", 30, 20, 10, 10, 6, 4, CRect(), CPoint()},
      {"through a clip", 0, 0, 12, 9, 0, 0, CRect(4, 3, 9, 7), CPoint()},
      {"a moved origin", 2, 2, 10, 7, 1, 1, CRect(), CPoint(-5, 3)},
      {"partly off the picture", 35, 25, 12, 9, 0, 0, CRect(), CPoint()},
      {"a clip it misses", 0, 0, 5, 5, 0, 0, CRect(20, 20, 30, 30), CPoint()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CDC dc;
    CBitmap bitmap;
    MakeWhite(dc, bitmap);
    QImage want = dc.Surface()->image.copy();
    {
      QPainter p(&want);
      p.setCompositionMode(QPainter::CompositionMode_Source);
      if (!c.clip.IsRectEmpty()) p.setClipRect(QRect(c.clip.left, c.clip.top, c.clip.Width(), c.clip.Height()));
      p.drawImage(QPoint(c.x + c.viewport.x, c.y + c.viewport.y), source, QRect(c.xSrc, c.ySrc, c.w, c.h));
    }
    if (!c.clip.IsRectEmpty()) dc.IntersectClipRect(&c.clip);
    dc.SetViewportOrg(c.viewport.x, c.viewport.y);
    ASSERT_TRUE(dc.BitBlt(c.x, c.y, c.w, c.h, &src, c.xSrc, c.ySrc, SRCCOPY));
    EXPECT_TRUE(dc.Surface()->image.copy() == want);
  }
}

// A thin inside-frame pen (the tables' frame lines), its rows, columns and rectangles written
// straight into the pixels, against Qt's painter stroking the same cosmetic lines into the same clip.
TEST_F(PixelTest, ThinInsideFrameLinesHaveThePixelsThePaintersStrokeHas) {
  enum Shape { kLine, kPolyline, kRectangle };
  const struct {
    const char* name;
    Shape shape;
    CPoint a, b, c;  // a line from a to b (and on to c), or the rectangle a..b
    CPoint qtEnd;    // the last pixel of the line the painter strokes (b itself is left out)
    bool brush;
    CRect clip;  // none when empty
    CPoint viewport;
  } cases[] = {
      {"across", kLine, {2, 5}, {30, 5}, {}, {29, 5}, false, CRect(), CPoint()},
      {"down", kLine, {7, 2}, {7, 25}, {}, {7, 24}, false, CRect(), CPoint()},
      {"back and up", kLine, {33, 20}, {4, 20}, {}, {5, 20}, false, CRect(), CPoint()},
      {"a shallow slope", kLine, {1, 3}, {37, 11}, {}, {36, 11}, false, CRect(), CPoint()},
      {"a steep slope", kLine, {20, 28}, {14, 1}, {}, {14, 2}, false, CRect(), CPoint()},
      {"through a clip", kLine, {0, 10}, {40, 10}, {}, {39, 10}, false, CRect(5, 8, 22, 12), CPoint()},
      {"a moved origin", kLine, {2, 2}, {2, 20}, {}, {2, 19}, false, CRect(), CPoint(6, -1)},
      {"off the picture", kLine, {35, 4}, {60, 4}, {}, {59, 4}, false, CRect(), CPoint()},
      {"a frame's corner", kPolyline, {3, 3}, {30, 3}, {30, 25}, {30, 24}, false, CRect(), CPoint()},
      {"a rectangle", kRectangle, {4, 6}, {25, 20}, {}, {}, false, CRect(), CPoint()},
      {"a filled rectangle", kRectangle, {4, 6}, {25, 20}, {}, {}, true, CRect(), CPoint()},
      {"a clipped filled rectangle", kRectangle, {10, 2}, {38, 28}, {}, {}, true, CRect(0, 0, 20, 15), CPoint()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CDC dc;
    CBitmap bitmap;
    MakeWhite(dc, bitmap);
    QImage want = dc.Surface()->image.copy();
    {
      QPainter p(&want);
      QPen pen(ToQColor(kBlue));
      pen.setWidth(0);
      pen.setCapStyle(Qt::SquareCap);
      pen.setJoinStyle(Qt::MiterJoin);
      p.setPen(pen);
      if (!c.clip.IsRectEmpty()) p.setClipRect(QRect(c.clip.left, c.clip.top, c.clip.Width(), c.clip.Height()));
      p.translate(c.viewport.x, c.viewport.y);
      if (c.shape == kRectangle) {
        p.setBrush(c.brush ? QBrush(ToQColor(kRed)) : QBrush(Qt::NoBrush));
        p.drawRect(QRect(c.a.x, c.a.y, c.b.x - c.a.x - 1, c.b.y - c.a.y - 1));
      } else if (c.shape == kPolyline) {
        p.drawLine(QPoint(c.a.x, c.a.y), QPoint(c.b.x - 1, c.b.y));
        p.drawLine(QPoint(c.b.x, c.b.y), QPoint(c.qtEnd.x, c.qtEnd.y));
      } else {
        p.drawLine(QPoint(c.a.x, c.a.y), QPoint(c.qtEnd.x, c.qtEnd.y));
      }
    }
    CPen pen(PS_INSIDEFRAME, 1, kBlue);
    CBrush brush(kRed);
    dc.SelectObject(&pen);
    if (c.brush) dc.SelectObject(&brush);
    else dc.SelectStockObject(NULL_BRUSH);
    if (!c.clip.IsRectEmpty()) dc.IntersectClipRect(&c.clip);
    dc.SetViewportOrg(c.viewport.x, c.viewport.y);
    if (c.shape == kRectangle) {
      dc.Rectangle(c.a.x, c.a.y, c.b.x, c.b.y);
    } else if (c.shape == kPolyline) {
      const POINT points[] = {c.a, c.b, c.c};
      dc.Polyline(points, 3);
    } else {
      dc.MoveTo(c.a);
      dc.LineTo(c.b);
    }
    EXPECT_TRUE(dc.Surface()->image.copy() == want);
  }
}

TEST_F(PixelTest, ClipAndSavedStates) {
  int saved = dc_.SaveDC();
  dc_.IntersectClipRect(0, 0, 10, 10);
  dc_.SetTextColor(kRed);
  dc_.FillSolidRect(0, 0, 40, 30, kBlue);
  EXPECT_EQ(dc_.GetPixel(9, 9), kBlue);
  EXPECT_EQ(dc_.GetPixel(10, 9), kWhite);
  ASSERT_TRUE(dc_.RestoreDC(saved));
  EXPECT_EQ(dc_.GetTextColor(), RGB(0, 0, 0));
  CRgn rgn;
  rgn.CreateRectRgn(20, 0, 40, 30);
  dc_.SelectClipRgn(&rgn);
  dc_.SetPixel(5, 5, kRed);
  dc_.SetPixel(25, 5, kRed);
  EXPECT_EQ(dc_.GetPixel(5, 5), kBlue);
  EXPECT_EQ(dc_.GetPixel(25, 5), kRed);
  EXPECT_FALSE(dc_.RestoreDC(-1));
}

}  // namespace

TEST_F(PixelTest, DrawIconLeavesItsTransparentPixelsAndSaveAsPngWritesThePicture) {
  LoadResources();
  HICON rise = LoadIconResource(IDI_RISE_MARK);
  ASSERT_NE(rise, nullptr);
  dc_.FillSolidRect(0, 0, 40, 30, kBlue);
  ASSERT_TRUE(dc_.DrawIcon(10, 5, rise));
  EXPECT_EQ(dc_.GetPixel(10, 5), kBlue);                // a transparent corner
  EXPECT_EQ(dc_.GetPixel(17, 6), RGB(0, 0, 0));         // the arrow's outline
  EXPECT_EQ(dc_.GetPixel(17, 8), RGB(230, 40, 40));     // and its inside
  EXPECT_FALSE(dc_.DrawIcon(0, 0, nullptr));

  TempDir dir;
  const std::string path = dir.File("picture.png");
  ASSERT_TRUE(bitmap_.SaveAsPng(path.c_str()));
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> head(24);
  in.read(reinterpret_cast<char*>(head.data()), 24);
  ASSERT_EQ(in.gcount(), 24);
  EXPECT_EQ(std::string(head.begin() + 1, head.begin() + 4), "PNG");
  EXPECT_EQ((head[16] << 24) | (head[17] << 16) | (head[18] << 8) | head[19], 40);  // width
  EXPECT_EQ((head[20] << 24) | (head[21] << 16) | (head[22] << 8) | head[23], 30);  // height
  // Drawing goes on after the picture was saved.
  dc_.SetPixel(1, 1, kRed);
  EXPECT_EQ(dc_.GetPixel(1, 1), kRed);
  EXPECT_FALSE(bitmap_.SaveAsPng((dir.File("no/such/folder.png")).c_str()));
  CBitmap none;
  EXPECT_FALSE(none.SaveAsPng(path.c_str()));
}

// Text drawn again from the pictures of lines drawn before, or drawn first from its characters'
// pictures, gives exactly the pixels Qt draws for it: in every colour and font, where the glyphs
// reach past the line's box, where a font joins or kerns letters, clipped by a cell, and for texts
// and fonts that are never pictured (too long, smoothed, underlined); and it measures as wide.
TEST(TextPictureTest, RedrawnTextHasThePixelsOfDrawnText) {
  struct Case {
    const char* text;
    int height;
    bool underline;
    const char* face = "";
    int weight = FW_NORMAL;
  };
  const Case cases[] = {
      {"10.25", 12, false}, {"浦发银行", 12, false}, {"-1.5%", 14, false}, {"jy(Qg)", 12, false},
      {"8.9亿", 16, false}, {"上证A股 123456789012345678901234567890123456789012345678", 12, false},
      {"10.25", 24, false}, {"10.25", 12, true},
      // Numbers never drawn before, put together from their glyphs' pictures.
      {"+1,234,567.89", 12, false}, {"-0.07%", 13, false}, {" 09:31/(2) ", 16, false}, {"11.11", 19, false},
      {"3456.78", 12, false, "Arial"}, {"-98.76%", 14, false, "Times New Roman", FW_BOLD},
      {"20261228", 12, false, "楷体_GB2312"}, {"7777777.7", 15, false, "", FW_BOLD},
      // Titles and labels with letters, where some fonts join or kern a pair of them.
      {"MA5:3456.78", 12, false}, {"DIF:-0.07 DEA:12", 12, false}, {"RSI1:55.2,Wj%", 14, false, "", FW_BOLD},
      {"office fly AV To", 12, false, "Arial"}, {"ffi Wave LT:1.5", 14, false, "Times New Roman"},
      {"KDJ K:12.3 J:-4", 16, false, "楷体_GB2312"},
      // A chart's price tags, measured before they are drawn.
      {"←3192.00", 12, false}, {"3192.00→", 12, false}, {"←10.5", 14, false, "", FW_BOLD},
  };
  const COLORREF colours[] = {kRed, kBlue, kRed};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + c.face);
    LOGFONT lf{};
    lf.lfHeight = -c.height;
    lf.lfWeight = c.weight;
    lf.lfUnderline = c.underline ? 1 : 0;
    std::strncpy(lf.lfFaceName, c.face, sizeof lf.lfFaceName - 1);
    CFont font;
    font.CreateFontIndirect(&lf);
    CDC dc;
    CBitmap bitmap;
    dc.CreateCompatibleDC(nullptr);
    bitmap.CreateCompatibleBitmap(&dc, 400, 40);
    dc.SelectObject(&bitmap);
    dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    const CachedFont& cached = FontFor(lf);
    QImage want(400, 40, QImage::Format_RGB32);
    // A line is remembered when first drawn and pictured when drawn again: the later passes draw
    // from pictures.
    for (int pass = 0; pass < 3; ++pass) {
      dc.FillSolidRect(0, 0, 400, 40, kWhite);
      want.fill(Qt::white);
      QPainter p(&want);
      p.setFont(cached.font);
      int x = 1;
      for (COLORREF colour : colours) {
        dc.SetTextColor(colour);
        dc.TextOut(x, 2, c.text, static_cast<int>(std::strlen(c.text)));
        CRect cell(x, 20, x + 30, 36);
        dc.DrawText(c.text, -1, &cell, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
        p.setPen(ToQColor(colour));
        const QString text = GbkToQString(c.text);
        p.drawText(QPoint(x, 2 + cached.metrics.ascent()), text);
        const int w = cached.metrics.horizontalAdvance(text);
        p.save();
        p.setClipRect(QRect(x, 20, 30, 16));
        p.drawText(QPoint(x + 30 - w, 20 + (16 - cached.metrics.height()) / 2 + cached.metrics.ascent()), text);
        p.restore();
        x += 130;
      }
      p.end();
      dc.SelectClipRgn(nullptr);
      ASSERT_TRUE(dc.Surface()->image == want) << "pass " << pass;
      EXPECT_EQ(dc.GetTextExtent(c.text).cx, cached.metrics.horizontalAdvance(GbkToQString(c.text))) << "pass " << pass;
    }
  }
}

// Text on its own background, written straight into the pixels once pictured or put together from
// its glyphs, fills the same box as Qt's drawing, cut by the cell and by the DC's clip; an empty
// line (a table's blank title) fills none.
TEST(TextPictureTest, OpaqueTextFillsTheBoxQtFillsInsideItsCellAndClip) {
  const char* const texts[] = {"MA5:12.34", "浦发银行", "-0.5%", ""};
  const CRect dcClip(0, 0, 200, 17);
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    LOGFONT lf{};
    lf.lfHeight = -12;
    CFont font;
    font.CreateFontIndirect(&lf);
    CDC dc;
    CBitmap bitmap;
    dc.CreateCompatibleDC(nullptr);
    bitmap.CreateCompatibleBitmap(&dc, 200, 40);
    dc.SelectObject(&bitmap);
    dc.SelectObject(&font);
    dc.SetBkMode(OPAQUE);
    dc.SetTextColor(kBlue);
    const CachedFont& cached = FontFor(lf);
    const QString line = GbkToQString(text);
    const int w = cached.metrics.horizontalAdvance(line), h = cached.metrics.height();
    QImage want(200, 40, QImage::Format_RGB32);
    for (int pass = 0; pass < 3; ++pass) {
      dc.SelectClipRgn(nullptr);
      dc.FillSolidRect(0, 0, 200, 40, kWhite);
      dc.SetBkColor(kRed);
      dc.IntersectClipRect(&dcClip);
      CRect cell(4, 2, 34, 26);
      dc.DrawText(text, -1, &cell, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
      CRect box(60, 4, 100, 12);
      dc.ExtTextOut(70, 8, ETO_CLIPPED, &box, text, static_cast<UINT>(std::strlen(text)), nullptr);
      want.fill(Qt::white);
      QPainter p(&want);
      p.setFont(cached.font);
      p.setPen(ToQColor(kBlue));
      const QRect drawn(34 - w, 2 + (24 - h) / 2, w, h), shown(4, 2, 30, 15);
      p.fillRect(drawn & shown, ToQColor(kRed));
      p.setClipRect(shown);
      p.drawText(QPoint(drawn.left(), drawn.top() + cached.metrics.ascent()), line);
      const QRect written(70, 8, w, h), cut(60, 4, 40, 8);
      p.setClipping(false);
      p.fillRect(written & cut, ToQColor(kRed));
      p.setClipRect(cut);
      p.drawText(QPoint(70, 8 + cached.metrics.ascent()), line);
      p.end();
      dc.SelectClipRgn(nullptr);
      ASSERT_TRUE(dc.Surface()->image == want) << "pass " << pass;
    }
  }
}
