/*
 * Checks what CDrawTitle and CTitleStrip draw by reading the operations that a recording DC
 * collects. The fixture gives the DC a font, text colour and background mode unlike those the
 * titles use, so both the drawing and the restoring of that state can be checked. A title makes
 * one text record; a visible strip makes a fill, a frame and then its text.
 */
#include "pages/draw_title.h"

#include <gtest/gtest.h>

#include "core/sys_control.h"
#include "platform/ui/recording_dc.h"

namespace {

constexpr COLORREF kText = RGB(10, 20, 30);    // scheme colour 33
constexpr COLORREF kBack = RGB(1, 2, 3);       // scheme colour 1
constexpr COLORREF kFrame = RGB(200, 0, 100);  // scheme colour 36

class TitleDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    // The colour table is global, so each test starts from an empty one with just these three
    // entries, and TearDown empties it again.
    g_sysControl.m_colors.RemoveAll();
    g_sysControl.SetColor(33, kText, TRUE);
    g_sysControl.SetColor(1, kBack, TRUE);
    g_sysControl.SetColor(36, kFrame, TRUE);
    LOGFONT lf{};
    lf.lfHeight = -16;
    font_.CreateFontIndirect(&lf);
    LOGFONT other{};
    // The two font heights differ, so a record's fontHeight tells whether the title's own font or
    // the DC's was used.
    other.lfHeight = -9;
    dcFont_.CreateFontIndirect(&other);
    dc_.SelectObject(&dcFont_);
    dc_.SetTextColor(RGB(9, 9, 9));
    dc_.SetBkMode(OPAQUE);
  }
  void TearDown() override { g_sysControl.m_colors.RemoveAll(); }

  // What drawing leaves behind must be what was there before.
  void ExpectStateKept() {
    EXPECT_EQ(dc_.GetCurrentFont(), &dcFont_);
    EXPECT_EQ(dc_.GetTextColor(), RGB(9, 9, 9));
    EXPECT_EQ(dc_.GetBkMode(), OPAQUE);
  }

  CFont font_, dcFont_;
  CRecordingDC dc_;
};

}  // namespace

TEST_F(TitleDrawing, TitleTextInColour33OverTheBackground) {
  CDrawTitle title(CRect(100, 10, 300, 40), "上证指数 A", &font_, DT_RIGHT | DT_SINGLELINE);
  title.Draw(&dc_, nullptr);
  ASSERT_EQ(dc_.m_records.size(), 1u);
  const DrawRecord& t = dc_.m_records[0];
  EXPECT_EQ(t.op, DrawOp::kText);
  EXPECT_EQ(t.text, "上证指数 A");
  EXPECT_EQ(t.color, kText);
  EXPECT_EQ(t.bkMode, TRANSPARENT);
  EXPECT_EQ(t.fontHeight, -16);
  EXPECT_EQ(t.format, DT_RIGHT | DT_SINGLELINE);
  // The text is 10 bytes at 6 pixels each, 60 wide, and right alignment puts its left edge at 300
  // - 60 = 240.
  EXPECT_EQ(t.rect, CRect(300 - 60, 10, 300, 22));  // four double-byte characters, a blank, 'A'
  ExpectStateKept();

  CDrawTitle plain(CRect(0, 0, 50, 20), "x", nullptr, 0);
  dc_.Clear();
  plain.Draw(&dc_, nullptr);
  ASSERT_EQ(dc_.m_records.size(), 1u);
  EXPECT_EQ(dc_.m_records[0].fontHeight, -9) << "no font of its own: the DC's";
}

TEST_F(TitleDrawing, StripDrawsNothingUntilVisible) {
  CTitleStrip strip(CRect(0, 0, 200, 20), "提示", &font_, DT_CENTER);
  EXPECT_FALSE(strip.IsVisible());
  strip.Draw(&dc_, nullptr);
  EXPECT_TRUE(dc_.m_records.empty());

  strip.SetVisible(1, nullptr);
  EXPECT_TRUE(strip.IsVisible());
  strip.Draw(&dc_, nullptr);
  // The order matters: the fill would cover the frame and the text if it came later.
  ASSERT_EQ(dc_.m_records.size(), 3u);
  const DrawRecord& fill = dc_.m_records[0];
  EXPECT_EQ(fill.op, DrawOp::kFillRect);
  EXPECT_EQ(fill.rect, CRect(0, 0, 200, 20));
  EXPECT_EQ(fill.color, kBack);
  const DrawRecord& frame = dc_.m_records[1];
  EXPECT_EQ(frame.op, DrawOp::kRectangle);
  EXPECT_EQ(frame.rect, CRect(0, 0, 200, 20));  // right and bottom edges on pixels 199 and 19
  EXPECT_EQ(frame.color, kFrame);
  const DrawRecord& text = dc_.m_records[2];
  EXPECT_EQ(text.op, DrawOp::kText);
  EXPECT_EQ(text.text, "提示");
  EXPECT_EQ(text.color, kText);
  EXPECT_EQ(text.fontHeight, -16);
  // Inside the frame 198 pixels remain for 24 pixels of text, so it starts at 1 + 87 = 88 and ends
  // at 112.
  EXPECT_EQ(text.rect, CRect(1 + (198 - 24) / 2, 1, 1 + (198 - 24) / 2 + 24, 13));  // inside by 1
  ExpectStateKept();
}

TEST_F(TitleDrawing, SetTextReplacesTheTextAndMarksThePosition) {
  CDrawTitle title(CRect(5, 5, 80, 25), "旧", nullptr, 0);
  // The rectangle is emptied so that only the mark made by SetText is seen.
  title.m_rcInvalid = CRect();
  title.SetText("新的", nullptr);
  EXPECT_EQ(title.m_strText, "新的");
  EXPECT_EQ(title.m_rcInvalid, CRect(5, 5, 80, 25));
}

TEST_F(TitleDrawing, TitlesThePaintDoesNotReachDrawNothing) {
  CDrawTitle title(CRect(100, 100, 200, 120), "标题", &font_, DT_LEFT | DT_SINGLELINE);
  CTitleStrip strip(CRect(100, 100, 200, 120), "提示", &font_, DT_LEFT | DT_SINGLELINE);
  strip.SetVisible(1, nullptr);
  // With DT_NOCLIP the text may run out of its rectangle, so the clip cannot rule it out and it is
  // drawn every time.
  CDrawTitle unclipped(CRect(100, 100, 200, 120), "长标题", &font_, DT_LEFT | DT_SINGLELINE | DT_NOCLIP);
  struct Case {
    CRect clip;
    // All three together make 1 + 3 + 1 = 5 records. The first clip ends where the panes begin, at
    // (100, 100), and leaves only the unclipped one; the second overlaps them by a single pixel,
    // which is enough for all.
    size_t records;  // of the three panes together
  } cases[] = {{CRect(0, 0, 100, 100), 1}, {CRect(199, 119, 300, 300), 5}, {CRect(0, 0, 1000, 1000), 5}};
  for (const Case& c : cases) {
    dc_.Clear();
    title.Draw(&dc_, &c.clip);
    strip.Draw(&dc_, &c.clip);
    unclipped.Draw(&dc_, &c.clip);
    EXPECT_EQ(dc_.m_records.size(), c.records) << c.clip.left << "," << c.clip.top;
  }
  dc_.Clear();
  title.Draw(&dc_, nullptr);
  EXPECT_EQ(dc_.m_records.size(), 1u) << "no clip: drawn";
}
