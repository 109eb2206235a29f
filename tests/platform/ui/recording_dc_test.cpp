/*
 * Checks the device context that records drawing calls instead of painting them. Each test draws
 * through the usual CDC calls and then reads the records, either in order from m_records or by
 * kind through Find. The expected rectangles rest on fixed text metrics, 6 pixels for an ASCII
 * character, 12 for a double-byte one and 12 for a line, so they do not depend on installed fonts.
 */
#include "platform/ui/recording_dc.h"

#include <gtest/gtest.h>

namespace {

// Drawing code under test sees only CDC*.
void DrawLabel(CDC* dc, const CRect& box, LPCSTR text, COLORREF colour) {
  dc->SetTextColor(colour);
  // The cast is sound because DrawText changes the rectangle only with DT_CALCRECT, which is not
  // among these flags.
  dc->DrawText(text, -1, const_cast<CRect*>(&box), DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
}

TEST(RecordingDCTest, RecordsTextWithFixedMetricsColourAndFont) {
  CRecordingDC dc;
  CFont font;
  // The size is in tenths of a point: 120 is 12 points, which at 96 dpi is 12 * 96 / 72 = 16
  // pixels, recorded below as height -16.
  font.CreatePointFont(120, "楷体");
  dc.SelectObject(&font);
  DrawLabel(&dc, CRect(0, 0, 100, 20), "浦发A", RGB(255, 0, 0));
  ASSERT_EQ(dc.m_records.size(), 1u);
  const DrawRecord& r = dc.m_records[0];
  EXPECT_EQ(r.op, DrawOp::kText);
  EXPECT_EQ(r.text, "浦发A");
  EXPECT_EQ(r.rect, CRect(70, 4, 100, 16)) << "two double-byte characters and one ASCII: 30 px, right aligned";
  EXPECT_EQ(r.color, RGB(255, 0, 0));
  EXPECT_EQ(r.fontFace, "楷体");
  EXPECT_EQ(r.fontHeight, -16);
  EXPECT_EQ(dc.GetTextExtent("ab中"), CSize(24, 12));
}

// Centred "abc" is 18 wide in a box of 50, so it starts at 10 + (50 - 18) / 2 = 26. With word
// break at 36, "aa bb" takes 30 and "cc" moves down; Chinese text breaks between characters, two
// of them filling 24 of 30.
TEST(RecordingDCTest, DrawTextLayout) {
  struct Case {
    const char* text;
    UINT format;
    CRect box;
    std::vector<CRect> rects;
  } cases[] = {
      {"abc", DT_LEFT | DT_SINGLELINE, CRect(10, 10, 60, 40), {CRect(10, 10, 28, 22)}},
      {"abc", DT_CENTER | DT_BOTTOM | DT_SINGLELINE, CRect(10, 10, 60, 40), {CRect(26, 28, 44, 40)}},
      {"ab\ncd", DT_LEFT, CRect(0, 0, 100, 100), {CRect(0, 0, 12, 12), CRect(0, 12, 12, 24)}},
      {"aa bb cc", DT_WORDBREAK, CRect(0, 0, 36, 100), {CRect(0, 0, 30, 12), CRect(0, 12, 12, 24)}},
      {"中文字", DT_WORDBREAK, CRect(0, 0, 30, 100), {CRect(0, 0, 24, 12), CRect(0, 12, 12, 24)}},
  };
  for (const Case& c : cases) {
    CRecordingDC dc;
    CRect box = c.box;
    dc.DrawText(c.text, -1, &box, c.format);
    auto texts = dc.Find(DrawOp::kText);
    ASSERT_EQ(texts.size(), c.rects.size()) << c.text;
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(texts[i].rect, c.rects[i]) << c.text << " line " << i;
    // The box starts with no height, so the result must come from the text. The same DC is used
    // again, so a measuring call that drew would raise the record count.
    CRect calc(c.box.left, c.box.top, c.box.right, c.box.top);
    int h = dc.DrawText(c.text, -1, &calc, c.format | DT_CALCRECT);
    EXPECT_EQ(h, static_cast<int>(c.rects.size()) * 12) << c.text;
    EXPECT_EQ(dc.Find(DrawOp::kText).size(), c.rects.size()) << "DT_CALCRECT draws nothing";
  }
}

TEST(RecordingDCTest, RecordsShapesWithTheSelectedObjects) {
  CRecordingDC dc;
  CPen pen(PS_DOT, 1, RGB(1, 2, 3));
  CBrush brush(RGB(4, 5, 6));
  dc.SelectObject(&pen);
  CBrush* old = dc.SelectObject(&brush);
  dc.MoveTo(1, 2);
  dc.LineTo(30, 2);
  dc.Rectangle(0, 0, 10, 10);
  dc.SelectObject(old);
  dc.FillSolidRect(CRect(5, 5, 6, 6), RGB(7, 8, 9));
  dc.SetBkMode(TRANSPARENT);
  dc.TextOut(3, 4, CString("x"));
  // MoveTo adds no record of its own; its point becomes the start of the line.
  ASSERT_EQ(dc.m_records.size(), 4u);
  EXPECT_EQ(dc.m_records[0].points, (std::vector<CPoint>{CPoint(1, 2), CPoint(30, 2)}));
  EXPECT_EQ(dc.m_records[0].color, RGB(1, 2, 3));
  EXPECT_EQ(dc.m_records[1].rect, CRect(0, 0, 10, 10));
  EXPECT_EQ(dc.m_records[2].color, RGB(7, 8, 9));
  // FillSolidRect leaves its colour behind as the background colour, and the later text record
  // carries it.
  EXPECT_EQ(dc.m_records[3].bkColor, RGB(7, 8, 9));
  EXPECT_EQ(dc.m_records[3].bkMode, TRANSPARENT);
  EXPECT_EQ(dc.m_records[3].rect, CRect(3, 4, 9, 16));
}

TEST(RecordingDCTest, BatchedCallsRecordEachRunAndRectangle) {
  CRecordingDC dc;
  CPen pen(PS_SOLID, 1, RGB(1, 2, 3));
  dc.SelectObject(&pen);
  const POINT points[] = {{0, 0}, {5, 0}, {5, 5}, {9, 9}, {12, 9}};
  // Run lengths, not offsets: points 0 to 2 form the first line, points 3 and 4 the second.
  const DWORD runs[] = {3, 2};
  EXPECT_TRUE(dc.PolyPolyline(points, runs, 2));
  const RECT rects[] = {{0, 0, 2, 2}, {4, 4, 8, 9}};
  dc.FillSolidRects(rects, 2, RGB(7, 8, 9));
  const auto lines = dc.Find(DrawOp::kPolyline);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].points, (std::vector<CPoint>{CPoint(9, 9), CPoint(12, 9)}));
  const auto fills = dc.Find(DrawOp::kFillRect);
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_EQ(fills[1].rect, CRect(4, 4, 8, 9));
  EXPECT_EQ(fills[1].color, RGB(7, 8, 9));
  dc.SetViewportOrg(1, 2);
  const POINT dots[] = {{3, 4}, {5, 4}, {7, 4}};
  dc.SetPixels(dots, 3, RGB(1, 2, 3));
  const auto pixels = dc.Find(DrawOp::kPixel);
  ASSERT_EQ(pixels.size(), 3u);
  // Records hold device positions: (7, 4) moved by the origin (1, 2) is (8, 6), one pixel in size.
  EXPECT_EQ(pixels[2].rect, CRect(8, 6, 9, 7));
  EXPECT_EQ(pixels[2].color, RGB(1, 2, 3));
}

}  // namespace
