/*
 * Checks that the rich edit control keeps markup as literal text and colours it by byte position,
 * even when disabled, and that the date picker keeps the time of day. Each test creates its
 * control as a child of the fixture's top window, which is destroyed afterwards.
 */
#include "platform/ui/date_time_ctrl.h"
#include "platform/ui/dc.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/rich_edit.h"
#include "platform/ui/wnd_p.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class RichControls : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(top_.CreateEx(0, nullptr, "顶层", WS_OVERLAPPEDWINDOW, CRect(10, 10, 410, 210), nullptr, 0));
  }
  void TearDown() override {
    top_.DestroyWindow();
    PumpMessages();
  }
  CWnd top_;
};

// Leaves the coloured range selected, which a following ReplaceSel then replaces. A range of 0 to
// -1 is the whole text.
void Colour(CRichEditCtrl& edit, long from, long to, COLORREF color) {
  edit.SetSel(from, to);
  CHARFORMAT cf{};
  cf.dwMask = CFM_COLOR;
  cf.crTextColor = color;
  edit.SetSelectionCharFormat(cf);
}

TEST_F(RichControls, RichEditHoldsMarkupAsPlainTextAndColoursByBytePosition) {
  CRichEditCtrl edit;
  ASSERT_TRUE(edit.Create(ES_MULTILINE | ES_READONLY, CRect(0, 0, 380, 60), &top_, 1206));
  edit.SetWindowText("结算单<br>&nbsp;<b>x</b>\r\n第二行");
  CString text;
  edit.GetWindowText(text);
  EXPECT_EQ(text, CString("结算单<br>&nbsp;<b>x</b>\r\n第二行"));
  // "结算单" is six bytes: bytes 6-9 are "<br>".
  Colour(edit, 6, 10, RGB(255, 0, 0));
  struct Case {
    long byte;
    COLORREF color;
  } cases[] = {{0, RGB(0, 0, 0)}, {4, RGB(0, 0, 0)}, {6, RGB(255, 0, 0)}, {9, RGB(255, 0, 0)}, {10, RGB(0, 0, 0)}, {500, CLR_INVALID}};
  // The end of a range is exclusive: byte 9 is still red and byte 10 is not. Byte 500 lies past
  // the text and gives CLR_INVALID.
  for (const Case& c : cases) EXPECT_EQ(edit.GetCharColor(c.byte), c.color) << c.byte;
  // The message line: everything replaced by one text in one colour.
  edit.SetSel(0, -1);
  Colour(edit, 0, -1, RGB(0, 0, 255));
  edit.ReplaceSel(" 09:30:05 交易登录成功");
  edit.GetWindowText(text);
  EXPECT_EQ(text, CString(" 09:30:05 交易登录成功"));
  EXPECT_EQ(edit.GetCharColor(12), RGB(0, 0, 255));
}

TEST_F(RichControls, DisabledRichEditKeepsItsColours) {
  CRichEditCtrl edit;
  ASSERT_TRUE(edit.Create(ES_MULTILINE | ES_READONLY, CRect(0, 0, 380, 40), &top_, 1206));
  edit.SetWindowText("交易断线, 正在重连.....");
  Colour(edit, 0, -1, RGB(255, 0, 0));
  // An empty selection keeps the highlight from covering the red text that is counted below.
  edit.SetSel(0, 0);
  edit.EnableWindow(FALSE);
  top_.ShowWindow(SW_SHOW);
  PumpMessages();
  const QImage image = WidgetOf(&edit)->grab().toImage();
  int red = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // Loose limits, since smoothed glyph edges blend red with the background.
      red += c.red() > 180 && c.green() < 80 && c.blue() < 80;
    }
  EXPECT_GT(red, 20);
}

TEST_F(RichControls, DatePickerKeepsTheDayAndTheTimeOfDaySet) {
  CDateTimeCtrl picker;
  ASSERT_TRUE(picker.Create(WS_TABSTOP, CRect(0, 0, 120, 24), &top_, 1362));
  ASSERT_TRUE(picker.SetTime(CTime(2026, 3, 9, 15, 30, 0)));
  CTime back;
  EXPECT_EQ(picker.GetTime(back), GDT_VALID);
  EXPECT_EQ(back.GetTime(), CTime(2026, 3, 9, 15, 30, 0).GetTime());
  EXPECT_FALSE(picker.SetTime(CTime(-1)));
}

}  // namespace
