/*
 * Checks the drawing helpers for prices and direction marks through a fake device context that
 * records calls instead of painting. Its font metrics are simple arithmetic, so each expected
 * position can be worked out by hand. The fonts come from PixelFont, and the recorder reads their
 * height back to tell which font was selected at each draw.
 */
#include "session/text_marks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Records text and polygons; a character is half its font's pixel height wide, a line as high.
class TextRecorder : public CDC {
 public:
  struct Text {
    std::string text;
    CRect rect;
    UINT format;
    LONG fontHeight;
  };
  int DrawText(LPCSTR s, int n, LPRECT r, UINT format) override {
    // A negative n means a null-terminated string, as in the Win32 call. The font height is taken
    // at the time of the draw, because the code under test switches fonts between draws.
    texts.push_back({std::string(s, static_cast<size_t>(n < 0 ? strlen(s) : n)), *r, format, Height()});
    return Height();
  }
  CSize GetTextExtent(LPCSTR, int n) const override { return CSize(n * Height() / 2, Height()); }
  BOOL Polygon(const POINT* p, int n) override {
    polygon.assign(p, p + n);
    return TRUE;
  }
  LONG Height() const { return -m_state.font.m_logFont.lfHeight; }
  std::vector<Text> texts;
  std::vector<POINT> polygon;
};

CFont PixelFont(int height) {
  LOGFONT lf{};
  // A negative lfHeight asks for a character height rather than a cell height; Height() turns the
  // sign back.
  lf.lfHeight = -height;
  CFont f;
  f.CreateFontIndirect(&lf);
  return f;
}

}  // namespace

TEST(DrawTextSplitDecimal, IntegerAndFractionSideBySide) {
  CFont big = PixelFont(20), small = PixelFont(12);
  // "12" takes 2 * 10 px and "5" takes 6, so the pair is 26 wide and is aligned as one block.
  // Centred in the 100 px rectangle it starts at 10 + 37 = 47.
  struct Case {
    UINT format;
    int intLeft, intTop;  // the fraction starts 20 px (2 digits x 10) right of intLeft, same top
  } cases[] = {
      {DT_SINGLELINE, 10, 5},
      {DT_SINGLELINE | DT_RIGHT | DT_BOTTOM, 110 - 26, 45 - 20},
      {DT_SINGLELINE | DT_CENTER | DT_VCENTER, 10 + (100 - 26) / 2, 5 + (40 - 20) / 2},
  };
  for (const Case& c : cases) {
    TextRecorder dc;
    dc.SelectObject(&big);
    RECT r{10, 5, 110, 45};
    EXPECT_EQ(DrawTextSplitDecimal(&dc, "12.5", -1, &r, c.format, &small), 2 * 10 + 6) << c.format;
    ASSERT_EQ(dc.texts.size(), 2u);
    EXPECT_EQ(dc.texts[0].text, "12");
    EXPECT_EQ(dc.texts[0].fontHeight, 20);
    EXPECT_EQ(dc.texts[0].rect.left, c.intLeft) << c.format;
    EXPECT_EQ(dc.texts[0].rect.top, c.intTop) << c.format;
    EXPECT_EQ(dc.texts[1].text, "5");  // no decimal point
    EXPECT_EQ(dc.texts[1].fontHeight, 12);
    EXPECT_EQ(dc.texts[1].rect.left, c.intLeft + 20);
    EXPECT_EQ(dc.texts[1].rect.top, c.intTop);
    // The fraction's place is already computed, so alignment flags left in its format would move
    // it away from the integer part.
    EXPECT_EQ(dc.texts[1].format & (DT_RIGHT | DT_CENTER | DT_BOTTOM | DT_VCENTER), 0u);
    EXPECT_EQ(dc.Height(), 20);  // the current font is back
  }
}

TEST(DrawTextSplitDecimal, NeverStartsOutsideTheRectangle) {
  CFont big = PixelFont(20), small = PixelFont(12);
  TextRecorder dc;
  dc.SelectObject(&big);
  RECT r{10, 5, 30, 15};  // narrower and lower than the text
  // The text is 5 * 10 + 2 * 6 = 62 wide, so right alignment alone would start it at 30 - 62 =
  // -32, and bottom alignment at 15 - 20 = -5. Both are held at the rectangle's left and top.
  DrawTextSplitDecimal(&dc, "12345.67", -1, &r, DT_SINGLELINE | DT_RIGHT | DT_BOTTOM, &small);
  ASSERT_EQ(dc.texts.size(), 2u);
  EXPECT_EQ(dc.texts[0].rect.left, 10);
  EXPECT_EQ(dc.texts[0].rect.top, 5);
}

TEST(DrawTextSplitDecimal, PlainTextIsOneDraw) {
  CFont big = PixelFont(20), small = PixelFont(12);
  // The split needs a decimal point within len, DT_SINGLELINE and a fraction font; each row lacks
  // one of them.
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
  };
  for (const Case& c : cases) {
    TextRecorder dc;
    dc.SelectObject(&big);
    RECT r{0, 0, 100, 20};
    // The result is the width drawn, unlike DrawText, which returns a height.
    EXPECT_EQ(DrawTextSplitDecimal(&dc, c.text, c.len, &r, c.format, c.fraction),
              static_cast<int>(strlen(c.drawn)) * 10);
    ASSERT_EQ(dc.texts.size(), 1u);
    EXPECT_EQ(dc.texts[0].text, c.drawn);
    EXPECT_EQ(dc.texts[0].format, c.format);
  }
}

TEST(DrawTriangleMark, ApexAndBaseCorners) {
  // The apex lies size px from y and the base reaches size px to either side. Integer division
  // counts: size 5 pointing up has its base at 20 + 2 - 2 = 20, size 8 at 20 + 4 - 2 = 22.
  struct Case {
    int size;
    BOOL up;
    POINT apex, left, right;
  } cases[] = {
      {5, TRUE, {50, 15}, {45, 20}, {55, 20}},  // base at y + 5/2 - 2
      {5, FALSE, {50, 25}, {45, 20}, {55, 20}},  // base at y + 2 - 5/2
      {8, TRUE, {50, 12}, {42, 22}, {58, 22}},
      {8, FALSE, {50, 28}, {42, 18}, {58, 18}},
  };
  for (const Case& c : cases) {
    TextRecorder dc;
    DrawTriangleMark(&dc, 50, 20, c.size, c.up);
    ASSERT_EQ(dc.polygon.size(), 3u);
    const POINT want[3] = {c.apex, c.left, c.right};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(dc.polygon[i].x, want[i].x) << c.size << c.up << i;
      EXPECT_EQ(dc.polygon[i].y, want[i].y) << c.size << c.up << i;
    }
  }
}
