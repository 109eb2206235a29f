/*
 * Checks two drawing helpers on a device context that keeps its draw calls as records. The text
 * tests select a big font, pass a small one for the digits after the point, and read back the
 * text, font and rectangle of each draw; the triangle test reads the three corners of a single
 * polygon. With fixed character sizes, every expected position can be worked out by hand.
 */
#include "core/text_marks.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/ui/recording_dc.h"

namespace {

CFont PixelFont(int height) {
  LOGFONT lf{};
  // A negative lfHeight asks GDI for a character height instead of a cell height. The records
  // carry the same signed value, so the tests compare with -20 and -12.
  lf.lfHeight = -height;
  CFont f;
  f.CreateFontIndirect(&lf);
  return f;
}

}  // namespace

// The recording DC measures 6 pixels a character and 12 a line in every font.
TEST(DrawTextSplitDecimal, IntegerAndFractionSideBySide) {
  CFont big = PixelFont(20), small = PixelFont(12);
  struct Case {
    UINT format;
    int intLeft, intTop;  // the fraction starts 12 px (two digits) right of intLeft, same top
  } cases[] = {
      {DT_SINGLELINE, 10, 5},
      {DT_SINGLELINE | DT_RIGHT | DT_BOTTOM, 110 - 18, 45 - 12},
      {DT_SINGLELINE | DT_CENTER | DT_VCENTER, 10 + (100 - 18) / 2, 5 + (40 - 12) / 2},
  };
  for (const Case& c : cases) {
    CRecordingDC dc;
    dc.SelectObject(&big);
    RECT r{10, 5, 110, 45};
    // The returned width counts three drawn characters, 3 x 6 = 18, since the point takes no room.
    // Right and bottom alignment therefore start at 110 - 18 = 92 and 45 - 12 = 33.
    EXPECT_EQ(DrawTextSplitDecimal(&dc, "12.5", -1, &r, c.format, &small), 18) << c.format;
    std::vector<DrawRecord> texts = dc.Find(DrawOp::kText);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "12");
    EXPECT_EQ(texts[0].fontHeight, -20);
    EXPECT_EQ(texts[0].rect.left, c.intLeft) << c.format;
    EXPECT_EQ(texts[0].rect.top, c.intTop) << c.format;
    EXPECT_EQ(texts[1].text, "5");  // no decimal point
    EXPECT_EQ(texts[1].fontHeight, -12);
    EXPECT_EQ(texts[1].rect.left, c.intLeft + 12);
    EXPECT_EQ(texts[1].rect.top, c.intTop);
    EXPECT_EQ(dc.GetCurrentFont(), &big);
  }
}

TEST(DrawTextSplitDecimal, NeverStartsOutsideTheRectangle) {
  CFont big = PixelFont(20), small = PixelFont(12);
  CRecordingDC dc;
  dc.SelectObject(&big);
  RECT r{10, 5, 30, 12};  // narrower and lower than the text
  // Seven drawn digits need 42 pixels, so right alignment alone would start at 30 - 42 = -12 and
  // bottom alignment at 0. Both are held at the rectangle's left and top, and the fraction still
  // follows the five whole digits.
  DrawTextSplitDecimal(&dc, "12345.67", -1, &r, DT_SINGLELINE | DT_RIGHT | DT_BOTTOM, &small);
  std::vector<DrawRecord> texts = dc.Find(DrawOp::kText);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].rect.left, 10);
  EXPECT_EQ(texts[0].rect.top, 5);
  EXPECT_EQ(texts[1].rect.left, 10 + 30);
}

TEST(DrawTextSplitDecimal, PlainTextIsOneDraw) {
  CFont big = PixelFont(20), small = PixelFont(12);
  struct Case {
    const char* text;
    int len;
    UINT format;
    CFont* fraction;
    const char* drawn;
  } cases[] = {
      {"125", -1, DT_SINGLELINE, &small, "125"},
      {"12.5", -1, DT_WORDBREAK, &small, "12.5"},
      {"12.5", -1, DT_SINGLELINE, nullptr, "12.5"},
      {"12.5", 2, DT_SINGLELINE, &small, "12"},  // the point lies beyond len
      {".5", -1, DT_WORDBREAK, &small, ".5"},
  };
  for (const Case& c : cases) {
    CRecordingDC dc;
    dc.SelectObject(&big);
    RECT r{0, 0, 100, 20};
    EXPECT_EQ(DrawTextSplitDecimal(&dc, c.text, c.len, &r, c.format, c.fraction),
              static_cast<int>(strlen(c.drawn)) * 6);
    std::vector<CString> texts = dc.Texts();
    ASSERT_EQ(texts.size(), 1u) << c.text;
    EXPECT_EQ(texts[0], c.drawn);
  }
}

// The apex lies size pixels from y, and the base corners size pixels either side of x. The halving
// is integer division: 5/2 - 2 leaves the base on y, while 8/2 - 2 moves it two pixels away from
// the apex.
TEST(DrawTriangleMark, ApexAndBaseCorners) {
  struct Case {
    int size;
    BOOL up;
    CPoint apex, left, right;
  } cases[] = {
      {5, TRUE, {50, 15}, {45, 20}, {55, 20}},   // base at y + 5/2 - 2
      {5, FALSE, {50, 25}, {45, 20}, {55, 20}},  // base at y + 2 - 5/2
      {8, TRUE, {50, 12}, {42, 22}, {58, 22}},
      {8, FALSE, {50, 28}, {42, 18}, {58, 18}},
  };
  for (const Case& c : cases) {
    CRecordingDC dc;
    DrawTriangleMark(&dc, 50, 20, c.size, c.up);
    std::vector<DrawRecord> polys = dc.Find(DrawOp::kPolygon);
    ASSERT_EQ(polys.size(), 1u);
    ASSERT_EQ(polys[0].points.size(), 3u);
    EXPECT_EQ(polys[0].points[0], c.apex) << c.size << c.up;
    EXPECT_EQ(polys[0].points[1], c.left) << c.size << c.up;
    EXPECT_EQ(polys[0].points[2], c.right) << c.size << c.up;
  }
}
