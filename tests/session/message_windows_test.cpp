/*
 * Checks the pure geometry of the hint popup and the rich message window with hand-computed
 * rectangles, so no window has to be created.
 */
#include "session/message_windows.h"

#include <gtest/gtest.h>

TEST(HintPopupRect, SizeFromTheLinesAndPlacementInsideTheScreen) {
  // 8 px a character, 14 a line, screen 800 x (600 - 30).
  struct Case {
    const char* name;
    int x, y;
    const char* caption;
    const char* text;
    CRect want;
  } cases[] = {
      {"right of and below the point", 100, 100, "", "abc\r\nabcdef", CRect(110, 100, 110 + 8 * 7 + 5, 100 + 28 + 30)},
      {"empty line ends the count", 100, 100, "", "ab\r\n\r\nabcdefghijkl", CRect(110, 100, 110 + 8 * 3 + 5, 100 + 14 + 30)},
      {"caption wider than the text", 100, 100, "标题标题", "ab", CRect(110, 100, 110 + 8 * 9 + 5, 100 + 14 + 30)},
      {"left of the point near the right edge", 780, 100, "", "abcd", CRect(780 - 10 - 45, 100, 780 - 10, 144)},
      {"above the point near the bottom", 100, 550, "", "abcd", CRect(110, 550 - 44, 155, 550)},
      {"no lines", 100, 100, nullptr, "", CRect(110, 100, 110 + 8 + 5, 130)},
      {"last line without CR LF", 100, 100, "", "a\r\nb\r\nc", CRect(110, 100, 110 + 16 + 5, 100 + 42 + 30)},
  };
  for (const Case& c : cases) EXPECT_EQ(HintPopupRect(c.x, c.y, c.caption, c.text, 8, 14, 800, 570), c.want) << c.name;
}

TEST(RichMsgLayout, SizeModesAndButtonStrip) {
  // The template is centred on (400, 300), and the other sizes keep that centre. The wide one is
  // 660 high, so its top goes to -30 and is not clamped.
  const CRect tmpl(200, 150, 600, 450);
  struct Case {
    BYTE mode;
    CRect want;
    bool wrap;
  } cases[] = {
      {RICHMSG_SIZE_TEMPLATE, tmpl, true},
      {RICHMSG_SIZE_SMALL, CRect(240, 270, 560, 330), true},
      {RICHMSG_SIZE_LARGE | RICHMSG_BACK_BUTTON, CRect(100, 50, 700, 550), true},
      {RICHMSG_SIZE_WIDE_NOWRAP, CRect(40, -30, 760, 630), false},
      {RICHMSG_SIZE_WIDE, CRect(40, -30, 760, 630), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RichMsgWindowRect(tmpl, c.mode), c.want) << int(c.mode);
    EXPECT_EQ(RichMsgWordWrap(c.mode), c.wrap) << int(c.mode);
  }
  const CRect client(0, 0, 300, 200);
  EXPECT_EQ(RichMsgTextRect(client), CRect(0, 0, 300, 174));
  EXPECT_EQ(RichMsgButtonRect(client, CSize(60, 20)), CRect(120, 176, 180, 196));
  // The text area gives up 26 px at the bottom; a client only 10 high yields an empty area, not a
  // negative bottom.
  EXPECT_EQ(RichMsgTextRect(CRect(0, 0, 50, 10)), CRect(0, 0, 50, 0));
}
