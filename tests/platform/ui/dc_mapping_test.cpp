/*
 * Checks how CDC turns logical coordinates into device ones in MM_TEXT and MM_ANISOTROPIC, first
 * by numbers and then by pixels. The number tests use CRecordingDC and compare converted points,
 * restored states and recorded shapes with values worked out by hand. The pixel tests share a
 * fixture holding a small white bitmap, draw on it and read the colours back. GetPixel goes
 * through the mapping too, so a test that names device pixels has to undo its mapping between
 * drawing and reading.
 */
#include "platform/ui/dc.h"
#include "platform/ui/recording_dc.h"

#include <gtest/gtest.h>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// What a DC is set to before a test draws: origins, and extents in MM_ANISOTROPIC.
struct Mapping {
  int mode;
  POINT windowOrg, viewportOrg;
  // The scale on an axis is viewport extent over window extent, so 200 over 100 doubles and a
  // negative extent mirrors.
  SIZE windowExt, viewportExt;
};

// The mode has to come first, because extents are taken up only in MM_ANISOTROPIC. For an MM_TEXT
// mapping the last two calls change nothing.
void Apply(CDC& dc, const Mapping& m) {
  dc.SetMapMode(m.mode);
  dc.SetWindowOrg(m.windowOrg);
  dc.SetViewportOrg(m.viewportOrg);
  dc.SetWindowExt(m.windowExt);
  dc.SetViewportExt(m.viewportExt);
}

const Mapping kOffset{MM_TEXT, {0, 0}, {-10, -5}, {1, 1}, {1, 1}};
const Mapping kDouble{MM_ANISOTROPIC, {0, 0}, {0, 0}, {100, 100}, {200, 200}};

}  // namespace

// The expected points follow device = (logical - windowOrg) * viewportExt / windowExt +
// viewportOrg. For "origins and scale together", x is (14 - 10) * 3 / 2 + 5 = 11 and y is (12 -
// 10) * 3 / 2 + 7 = 10. In the lossy case -3 halves to -1.5 and rounds to -2, which maps back to
// -4.
TEST(DCMapping, LogicalToDevicePointsAsWindowsMapsThem) {
  struct Case {
    const char* what;
    Mapping m;
    POINT logical, device;
    bool lossy = false;  // scaling down: back to logical gives another point
  } cases[] = {
      {"MM_TEXT is the identity", {MM_TEXT, {0, 0}, {0, 0}, {1, 1}, {1, 1}}, {7, 9}, {7, 9}},
      {"viewport origin shifts", kOffset, {12, 8}, {2, 3}},
      {"window origin shifts back", {MM_TEXT, {5, -4}, {0, 0}, {1, 1}, {1, 1}}, {5, 0}, {0, 4}},
      {"extents ignored in MM_TEXT", {MM_TEXT, {0, 0}, {0, 0}, {10, 10}, {20, 30}}, {3, 3}, {3, 3}},
      {"anisotropic scales each axis", {MM_ANISOTROPIC, {0, 0}, {0, 0}, {100, 100}, {300, 50}}, {10, 10}, {30, 5}},
      {"origins and scale together", {MM_ANISOTROPIC, {10, 10}, {5, 7}, {2, 2}, {3, 3}}, {14, 12}, {11, 10}},
      {"rounded to nearest, halves away from zero", {MM_ANISOTROPIC, {0, 0}, {0, 0}, {2, 2}, {1, 1}}, {-3, 3}, {-2, 2}, true},
      {"negative extent flips an axis", {MM_ANISOTROPIC, {0, 0}, {0, 100}, {1, 1}, {1, -1}}, {4, 30}, {4, 70}},
      // The printing scale: a page at 1.5 x its screen size per inch on a 600 dpi printer.
      {"print scale", {MM_ANISOTROPIC, {0, 0}, {0, 0}, {1143, 1143}, {4800, 4800}}, {100, 200}, {420, 840}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new DC for each case keeps one mapping from leaking into the next.
    CRecordingDC dc;
    Apply(dc, c.m);
    POINT p = c.logical;
    dc.LPtoDP(&p);
    EXPECT_EQ(CPoint(p), CPoint(c.device));
    dc.DPtoLP(&p);
    if (!c.lossy) {
      EXPECT_EQ(CPoint(p), CPoint(c.logical)) << "device back to logical";
    }
  }
}

TEST(DCMapping, MapModeBackToTextResetsExtentsAndSaveDCKeepsTheMapping) {
  CRecordingDC dc;
  // The setter returns the extent in force before the call, here the (1, 1) of MM_TEXT, and drops
  // the 5 x 5.
  EXPECT_EQ(dc.SetWindowExt(5, 5), CSize(1, 1)) << "no extents outside MM_ANISOTROPIC";
  EXPECT_EQ(dc.GetWindowExt(), CSize(1, 1));
  dc.SetMapMode(MM_ANISOTROPIC);
  EXPECT_EQ(dc.SetViewportExt(0, 4), CSize(0, 0)) << "a zero extent is refused";
  dc.SetViewportExt(2, 2);
  int saved = dc.SaveDC();
  dc.SetMapMode(MM_TEXT);
  EXPECT_EQ(dc.GetViewportExt(), CSize(1, 1));
  dc.RestoreDC(saved);
  EXPECT_EQ(dc.GetMapMode(), MM_ANISOTROPIC);
  EXPECT_EQ(dc.GetViewportExt(), CSize(2, 2));
  // Offsets add up and count in device units: the doubling extents restored above do not turn -6
  // into -12.
  dc.OffsetViewportOrg(-3, 4);
  dc.OffsetViewportOrg(-3, 4);
  EXPECT_EQ(dc.GetViewportOrg(), CPoint(-6, 8));
}

// A DC gone with states still saved leaves its stack to the next DCs: each new DC counts its own
// levels from 1 and restores only what it saved itself.
TEST(DCMapping, ADcStartsItsSavedStatesAfreshWhereAnEarlierDcLeftSome) {
  {
    // Ends its scope with two levels still saved.
    CRecordingDC gone;
    gone.SetMapMode(MM_ANISOTROPIC);
    gone.SaveDC();
    gone.SetViewportOrg(7, 7);
    gone.SaveDC();
  }
  for (int round = 0; round < 3; ++round) {
    CRecordingDC dc;
    // The round number in the origin tells the saved states apart, so one left by another DC would
    // show up below.
    dc.SetViewportOrg(round, 1);
    EXPECT_EQ(dc.SaveDC(), 1) << round;
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetViewportOrg(9, 9);
    EXPECT_EQ(dc.SaveDC(), 2) << round;
    // Going back to level 1 discards level 2 as well, which is why a second RestoreDC(1) has to
    // fail.
    EXPECT_TRUE(dc.RestoreDC(1));
    EXPECT_EQ(dc.GetMapMode(), MM_TEXT) << round;
    EXPECT_EQ(dc.GetViewportOrg(), CPoint(round, 1)) << round;
    EXPECT_FALSE(dc.RestoreDC(1)) << "nothing saved is left of this DC or the one gone";
  }
}

// Records hold device coordinates, x * 2 - 4 and y * 2 here. The fill's left edge 2 becomes 0 and
// its right edge 10 becomes 16; the text's 12 x 12 box becomes 24 x 24 at (16, 40). MoveTo adds no
// record of its own.
TEST(DCMapping, RecordingDCRecordsWhereTheDrawingLands) {
  CRecordingDC dc;
  Apply(dc, kDouble);
  dc.OffsetViewportOrg(-4, 0);
  dc.FillSolidRect(CRect(2, 3, 10, 8), kRed);
  dc.MoveTo(1, 1);
  dc.LineTo(5, 1);
  dc.TextOut(10, 20, "ab");  // 12 x 12 logical
  ASSERT_EQ(dc.m_records.size(), 3u);
  EXPECT_EQ(dc.m_records[0].rect, CRect(0, 6, 16, 16));
  EXPECT_EQ(dc.m_records[1].points, (std::vector<CPoint>{CPoint(-2, 2), CPoint(6, 2)}));
  EXPECT_EQ(dc.m_records[2].rect, CRect(16, 40, 40, 64));
  EXPECT_EQ(dc.GetTextExtent("ab"), CSize(12, 12)) << "metrics stay logical";
}

class MappingPixelTest : public ::testing::Test {
 protected:
  // The bitmap must be selected before the fill, which gives the tests a known white ground. A
  // failed ASSERT here keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(dc_.CreateCompatibleDC(nullptr));
    ASSERT_TRUE(bitmap_.CreateCompatibleBitmap(&dc_, 60, 40));
    dc_.SelectObject(&bitmap_);
    dc_.FillSolidRect(0, 0, 60, 40, kWhite);
  }
  CDC dc_;
  CBitmap bitmap_;
};

TEST_F(MappingPixelTest, ShapesLandOnTheMappedPixels) {
  Apply(dc_, kDouble);
  dc_.FillSolidRect(CRect(1, 1, 3, 2), kRed);  // device (2, 2) - (6, 4)
  CPen pen(PS_SOLID, 0, kBlue);                 // width 0 stays one pixel at any scale
  dc_.SelectObject(&pen);
  dc_.MoveTo(10, 10);
  dc_.LineTo(15, 10);  // device (20, 20) up to, not including, (30, 20)
  // kDouble has both origins at zero, so changing the mode alone makes the reads below plain
  // device pixels.
  dc_.SetMapMode(MM_TEXT);
  struct { int x, y; COLORREF want; } cases[] = {
      {2, 2, kRed}, {5, 3, kRed}, {6, 3, kWhite}, {5, 4, kWhite}, {1, 2, kWhite},
      {20, 20, kBlue}, {29, 20, kBlue}, {30, 20, kWhite}, {25, 21, kWhite},
  };
  for (const auto& c : cases) EXPECT_EQ(dc_.GetPixel(c.x, c.y), c.want) << c.x << "," << c.y;
}

TEST_F(MappingPixelTest, ScaledPenAndTextGrowWithTheExtents) {
  Apply(dc_, kDouble);
  CPen pen(PS_SOLID, 1, kBlue);  // one logical unit: two pixels here
  dc_.SelectObject(&pen);
  dc_.MoveTo(2, 10);
  dc_.LineTo(25, 10);
  dc_.SetMapMode(MM_TEXT);
  int blueRows = 0;
  // The line's logical y of 10 is device row 20, and the scan leaves room on both sides of it.
  // Column 20 is well inside the line, which runs from device x 4 to 50, so its ends do not affect
  // the count.
  for (int y = 15; y < 25; ++y) blueRows += dc_.GetPixel(20, y) == kBlue;
  EXPECT_EQ(blueRows, 2);

  CDC plain;
  plain.CreateCompatibleDC(nullptr);
  CSize unscaled = plain.GetTextExtent("Hello");
  // The mode went back to MM_TEXT for the pixel reads, which reset the extents, so the whole
  // mapping is applied again.
  Apply(dc_, kDouble);
  CSize scaled = dc_.GetTextExtent("Hello");
  // A font twice as high measured back in logical units is about as wide as the plain one.
  EXPECT_NEAR(scaled.cx, unscaled.cx, 2);
  EXPECT_NEAR(scaled.cy, unscaled.cy, 1);
}

TEST_F(MappingPixelTest, ClipIsTakenInLogicalUnitsAndGivenBackInThem) {
  dc_.SetViewportOrg(-10, -5);
  dc_.IntersectClipRect(12, 7, 20, 15);  // device (2, 2) - (10, 10)
  CRect box;
  dc_.GetClipBox(&box);
  EXPECT_EQ(box, CRect(12, 7, 20, 15));
  // Far larger than the clip, so the clip alone decides where the red ends.
  dc_.FillSolidRect(CRect(0, 0, 100, 100), kRed);
  dc_.SetViewportOrg(0, 0);
  dc_.SelectClipRgn(nullptr);
  EXPECT_EQ(dc_.GetPixel(2, 2), kRed);
  EXPECT_EQ(dc_.GetPixel(9, 9), kRed);
  EXPECT_EQ(dc_.GetPixel(10, 9), kWhite);
  EXPECT_EQ(dc_.GetPixel(1, 2), kWhite);
}

// The page view's paint: draw the clip box into a memory DC whose viewport is moved by minus the
// box's corner, then copy it to the box on the window.
TEST_F(MappingPixelTest, ClipBoxDoubleBufferCopiesBackToTheSamePlace) {
  CRect clip(20, 10, 50, 30);
  CDC mem;
  ASSERT_TRUE(mem.CreateCompatibleDC(&dc_));
  CBitmap bmp;
  ASSERT_TRUE(bmp.CreateCompatibleBitmap(&dc_, clip.Width(), clip.Height()));
  mem.SelectObject(&bmp);
  // Page point (25, 12) now falls on pixel (5, 2) of the 30 x 20 bitmap, so the painting code can
  // keep using page coordinates.
  mem.OffsetViewportOrg(-clip.left, -clip.top);
  mem.FillSolidRect(&clip, kWhite);
  mem.FillSolidRect(CRect(25, 12, 27, 14), kRed);  // page coordinates
  EXPECT_EQ(mem.GetPixel(25, 12), kRed);
  // The source corner goes through mem's mapping as well: (20, 10) reads from the bitmap's pixel
  // (0, 0), whereas passing (0, 0) would start outside it.
  ASSERT_TRUE(dc_.BitBlt(clip.left, clip.top, clip.Width(), clip.Height(), &mem, clip.left, clip.top, SRCCOPY));
  EXPECT_EQ(dc_.GetPixel(25, 12), kRed);
  EXPECT_EQ(dc_.GetPixel(26, 13), kRed);
  EXPECT_EQ(dc_.GetPixel(27, 13), kWhite);
  EXPECT_EQ(dc_.GetPixel(24, 12), kWhite);
}

TEST_F(MappingPixelTest, BrushOriginShiftsTheHatchPattern) {
  CBrush hatch(HS_VERTICAL, kBlue);
  CRect r(0, 0, 24, 8);
  dc_.FillRect(&r, &hatch);
  std::vector<COLORREF> row0;
  for (int x = 0; x < 24; ++x) row0.push_back(dc_.GetPixel(x, 4));
  // Wipes the first pattern so that its stripes cannot be taken for the shifted ones.
  dc_.FillSolidRect(0, 0, 60, 40, kWhite);
  dc_.SetBrushOrg(3, 0);
  EXPECT_EQ(dc_.GetBrushOrg(), CPoint(3, 0));
  dc_.FillRect(&r, &hatch);
  // Starts at 3 because pixel x is compared with the unshifted row at x - 3, which has no entry
  // below 0.
  for (int x = 3; x < 24; ++x) EXPECT_EQ(dc_.GetPixel(x, 4), row0[static_cast<size_t>(x - 3)]) << x;
}
