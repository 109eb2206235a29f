/*
 * Checks the geometry helpers of the message windows as plain functions, then the windows
 * themselves on real Qt widgets. The geometry tests pass rectangles and text sizes by hand and
 * need no application; the MessageWindows tests share one widget application and the loaded
 * resources. A modal dialog is inspected from inside the answerer callback, while a modeless one
 * is created, measured and destroyed by the test itself. Expected layouts in the window tests come
 * from the same helpers that the geometry tests pin down with fixed numbers, so a wrong helper
 * shows up in those first.
 */
#include "core/message_windows.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>

#include <string>

#include "platform/ui/frame.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/wnd_p.h"
#include "res/message_ids.h"
#include "res/resource_table.h"
#include "core/code_tables.h"

// The width is (longest line + 1) * 8 + 5 and the height is lines * 14 + 30; the caption competes
// with the text lines for the longest. Lines of 3 and 6 characters give 7 * 8 + 5 = 61 by 2 * 14 +
// 30 = 58. The four Chinese characters count as eight columns. At x = 780 the box would end at 790
// + 45 = 835, past 800, so it ends 10 pixels left of the point instead. At y = 550 it would end at
// 594, past 570, so its bottom sits on the point.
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

// Each size moves opposite edges by the same amount, so the centre stays at (400, 300): the large
// mode adds 100 on each side, the wide ones 160 and 180, and the small one takes off 40 and 120.
// The value 0x0F selects no size and leaves the template as it is. A top of -30 is accepted
// because this helper is given no screen to fit into.
TEST(RichMsgLayout, SizeModesAndButtonStrip) {
  const CRect tmpl(200, 150, 600, 450);
  struct Case {
    BYTE mode;
    CRect want;
  } cases[] = {
      {RICHMSG_SIZE_TEMPLATE, tmpl},
      {RICHMSG_SIZE_SMALL, CRect(240, 270, 560, 330)},
      {RICHMSG_SIZE_LARGE | RICHMSG_BACK_BUTTON, CRect(100, 50, 700, 550)},
      {RICHMSG_SIZE_WIDE_NOWRAP, CRect(40, -30, 760, 630)},
      {RICHMSG_SIZE_WIDE, CRect(40, -30, 760, 630)},
      {0x0F, tmpl},
  };
  for (const Case& c : cases) EXPECT_EQ(RichMsgWindowRect(tmpl, c.mode), c.want) << int(c.mode);
  // The button strip takes the lowest 26 pixels, so a height of 200 leaves 174 for the text. The
  // button is centred at (300 - 60) / 2 = 120 and starts 2 pixels below the text.
  const CRect client(0, 0, 300, 200);
  EXPECT_EQ(RichMsgTextRect(client), CRect(0, 0, 300, 174));
  EXPECT_EQ(RichMsgButtonRect(client, CSize(60, 20)), CRect(120, 176, 180, 196));
  // A client area 10 pixels high is lower than the strip; the text height stops at 0 instead of
  // going to -16.
  EXPECT_EQ(RichMsgTextRect(CRect(0, 0, 50, 10)), CRect(0, 0, 50, 0));
}

namespace {

// Widgets need the one QApplication of the process; the other session tests run without it.
class MessageWindows : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    EnsureWidgetApplication();
    LoadResources();
  }
  // Runs after a failed test as well. The answerers hold references to locals of their test, so
  // they must not stay installed after it, and messages still queued are handled before the next
  // test starts.
  void TearDown() override {
    SetAnswerer(nullptr);
    PumpMessages();
  }
  static CRect TemplatePixels(CDialog& dlg, int cx, int cy) {
    CRect r(0, 0, cx, cy);
    dlg.MapDialogRect(&r);
    return r;
  }
};

struct Shown {
  CString caption, text, button;
  CRect window, client, textRect, buttonRect;
};

// Works only while the window exists, so a modal dialog has to be captured inside the answerer.
// GetWindowRect gives screen coordinates; both control rectangles are converted to client
// coordinates to be comparable with the layout helpers. A control the window lacks is skipped, and
// its rectangle then holds no measurement.
Shown Capture(CDialog* d, UINT textId) {
  Shown s;
  d->GetWindowText(s.caption);
  d->GetDlgItemText(textId, s.text);
  d->GetDlgItemText(IDOK, s.button);
  d->GetWindowRect(&s.window);
  d->GetClientRect(&s.client);
  if (CWnd* t = d->GetDlgItem(textId)) {
    t->GetWindowRect(&s.textRect);
    d->ScreenToClient(&s.textRect);
  }
  if (CWnd* b = d->GetDlgItem(IDOK)) {
    b->GetWindowRect(&s.buttonRect);
    d->ScreenToClient(&s.buttonRect);
  }
  return s;
}

}  // namespace

// Growth is measured against a window of mode 0 with the same text rather than in fixed pixels,
// because the pixel size of a dialog template depends on the font. growX and growY count one side,
// so the large mode must come out 200 wider and 200 higher.
TEST_F(MessageWindows, RichMessageTakesTitleTextButtonAndSize) {
  struct Case {
    BYTE mode;
    const char* button;
    int growX, growY;  // each side
  } cases[] = {
      {RICHMSG_SIZE_TEMPLATE, "确 认", 0, 0},
      {RICHMSG_SIZE_LARGE | RICHMSG_BACK_BUTTON, "返 回", 100, 100},
      {RICHMSG_SIZE_WIDE, "确 认", 160, 180},
  };
  // A text that fills every size: many lines, each wider than the widest mode.
  CString full;
  for (int i = 0; i < 60; ++i) full += CString(std::string(150, 'x').c_str()) + "\r\n";
  for (const Case& c : cases) {
    CRichMsgDlg dlg(full, "主站消息", c.mode);
    Shown s;
    // Stands in for the user: it gets the open dialog, records it and returns the id that DoModal
    // then yields.
    SetAnswerer([&](const AnswerRequest& r) {
      s = Capture(r.dialog, IDC_RICHMSG_TEXT);
      return IDOK;
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(s.caption, "主站消息");
    EXPECT_EQ(s.text, full);
    EXPECT_EQ(s.button, c.button);
    CRichMsgDlg plain(full, "", 0);
    CRect base;
    ASSERT_TRUE(plain.Create(IDD_RICHMSG));
    plain.GetWindowRect(&base);
    plain.DestroyWindow();
    EXPECT_EQ(s.window.Width(), base.Width() + 2 * c.growX) << int(c.mode);
    EXPECT_EQ(s.window.Height(), base.Height() + 2 * c.growY) << int(c.mode);
    EXPECT_EQ(s.textRect, RichMsgTextRect(s.client)) << int(c.mode);
    // The helper only places the button, so the measured button size is fed back into it.
    EXPECT_EQ(s.buttonRect, RichMsgButtonRect(s.client, s.buttonRect.Size())) << int(c.mode);
  }
}

// The back button flag is combined with the unwrapped size to show that it does not disturb the
// choice of wrapping. Three lines joined by CR LF must give three blocks; taking CR and LF as
// separate breaks would give more.
TEST_F(MessageWindows, RichMessageShowsItsLinesAndWrapsUnlessTheModeSaysNot) {
  struct Case {
    BYTE mode;
    QPlainTextEdit::LineWrapMode wrap;
  } cases[] = {
      {RICHMSG_SIZE_TEMPLATE, QPlainTextEdit::WidgetWidth},
      {RICHMSG_SIZE_WIDE_NOWRAP | RICHMSG_BACK_BUTTON, QPlainTextEdit::NoWrap},
      {RICHMSG_SIZE_WIDE, QPlainTextEdit::WidgetWidth},
  };
  for (const Case& c : cases) {
    CRichMsgDlg dlg("第一行\r\n第二行\r\n第三行", "", c.mode);
    ASSERT_TRUE(dlg.Create(IDD_RICHMSG));
    auto* text = qobject_cast<QPlainTextEdit*>(WidgetOf(dlg.GetDlgItem(IDC_RICHMSG_TEXT)));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->document()->blockCount(), 3) << int(c.mode);
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(text->lineWrapMode(), c.wrap) << int(c.mode);
    dlg.DestroyWindow();
  }
}

// The frame is window minus client area, 720 - 712 = 8 by 660 - 630 = 30. Text of 300 x 48 gets 28
// more in width and 38 in height, 26 of them for the button strip, which makes a window of 336 x
// 116. For 60 x 16 the sum would be 96 x 84, so the minimum of 248 x 110 applies. Width and height
// are limited separately: a text that is too wide still gets a low window.
TEST(RichMsgLayout, AWindowShrinksAboutItsCentreToItsText) {
  const CRect window(40, -30, 760, 630);  // the client area is 8 pixels narrower, 30 lower
  const CRect client(0, 0, 712, 630);
  struct Case {
    CSize text;
    CRect want;
  } cases[] = {
      {CSize(60, 16), CRect(276, 245, 524, 355)},    // the smallest window
      {CSize(300, 48), CRect(232, 242, 568, 358)},   // the text and the button strip
      {CSize(2000, 16), CRect(40, 245, 760, 355)},   // too wide: the window's width
      {CSize(300, 5000), CRect(232, -30, 568, 630)}, // too high: the window's height
  };
  for (const Case& c : cases) EXPECT_EQ(RichMsgFitWindow(window, client, c.text), c.want) << c.text.cx << "x" << c.text.cy;
}

// A notice of one line, wrapped or not, opens no larger than its text needs and shows all of it;
// a line wider than the mode's window keeps that width, many lines keep its height.
TEST_F(MessageWindows, AShortMessageOpensNoLargerThanItsText) {
  CString many;
  for (int i = 0; i < 60; ++i) many += "第几行\r\n";
  const CString wide(std::string(200, 'x').c_str());
  struct Case {
    // Points into the strings built above, which must therefore stay unchanged while the table is
    // in use.
    const char* text;
    BYTE mode;
    bool fullWidth, fullHeight;
  } cases[] = {
      {"委托已报, 请等候成交回报", RICHMSG_SIZE_WIDE_NOWRAP, false, false},
      {"委托已报, 请等候成交回报", RICHMSG_SIZE_WIDE | RICHMSG_BACK_BUTTON, false, false},
      {wide, RICHMSG_SIZE_WIDE_NOWRAP, true, false},
      {many, RICHMSG_SIZE_LARGE, false, true},
  };
  CString full;
  for (int i = 0; i < 60; ++i) full += wide + "\r\n";
  for (const Case& c : cases) {
    CRect r, most;
    // A text too large in both directions opens the biggest window of this mode, which serves as
    // the limit for the real message.
    CRichMsgDlg filled(full, "", c.mode);
    ASSERT_TRUE(filled.Create(IDD_RICHMSG));
    filled.ShowWindow(SW_SHOW);
    filled.GetWindowRect(&most);
    filled.DestroyWindow();
    CRichMsgDlg dlg(c.text, "通知", c.mode);
    ASSERT_TRUE(dlg.Create(IDD_RICHMSG));
    dlg.ShowWindow(SW_SHOW);
    PumpMessages();
    dlg.GetWindowRect(&r);
    // Compares two truth values, so the case fails both when a long text gets less than the full
    // width and when a short one gets all of it.
    EXPECT_EQ(r.Width() == most.Width(), c.fullWidth) << c.text;
    EXPECT_EQ(r.Height() == most.Height(), c.fullHeight) << c.text;
    EXPECT_LE(r.Width(), most.Width());
    EXPECT_LE(r.Height(), most.Height());
    auto* text = qobject_cast<QPlainTextEdit*>(WidgetOf(dlg.GetDlgItem(IDC_RICHMSG_TEXT)));
    ASSERT_NE(text, nullptr);
    // A scroll range of 0 means that nothing lies outside the view. The text of sixty lines is
    // exempt, since it has to scroll.
    if (!c.fullHeight) {
      EXPECT_EQ(text->verticalScrollBar()->maximum(), 0) << c.text << ": every line in sight";
    }
    if (!c.fullWidth) {
      EXPECT_EQ(text->horizontalScrollBar()->maximum(), 0) << c.text;
    }
    dlg.DestroyWindow();
  }
}

// Opened over an owner in the screen's corner, a message that grows as it opens still lies inside
// the screen's available area.
TEST_F(MessageWindows, AMessageThatGrowsAsItOpensStaysInsideTheScreen) {
  // Centred on this owner, at (700, 700), a window of 710 x 600 would reach to (1055, 1000),
  // beyond the edge of a small screen.
  auto* owner = new CFrameWnd;
  ASSERT_TRUE(owner->CreateEx(0, nullptr, "owner", WS_OVERLAPPEDWINDOW, CRect(500, 500, 900, 900), nullptr, 0));
  owner->ShowWindow(SW_SHOW);
  CString full;
  for (int i = 0; i < 60; ++i) full += CString(std::string(150, 'x').c_str()) + "\r\n";
  CRichMsgDlg dlg(full, "", RICHMSG_SIZE_WIDE, owner);
  ASSERT_TRUE(dlg.Create(IDD_RICHMSG, owner));
  CRect r;
  dlg.GetWindowRect(&r);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // The QRect is built from position and size because its right and bottom lie one less than left
  // + width and top + height, unlike those of a CRect.
  EXPECT_TRUE(area.contains(QRect(r.left, r.top, r.Width(), r.Height()))) << r.left << "," << r.top;
  // Keeps the check above from passing merely because the window opened smaller.
  EXPECT_EQ(r.Size(), CSize(710, 600));
  dlg.DestroyWindow();
  owner->DestroyWindow();
}

// The controls are read right after MoveWindow without pumping messages, so the new layout has to
// be in place when that call returns.
TEST_F(MessageWindows, ModelessRichMessageFollowsItsSize) {
  CRichMsgDlg dlg("text", "交易通知", RICHMSG_SIZE_LARGE);
  ASSERT_TRUE(dlg.Create(IDD_RICHMSG));
  dlg.ShowWindow(SW_SHOW);
  CRect r;
  dlg.GetWindowRect(&r);
  r.right += 50;
  r.bottom += 40;
  dlg.MoveWindow(&r);
  Shown s = Capture(&dlg, IDC_RICHMSG_TEXT);
  EXPECT_EQ(s.caption, "交易通知");
  EXPECT_EQ(s.textRect, RichMsgTextRect(s.client));
  EXPECT_EQ(s.buttonRect, RichMsgButtonRect(s.client, s.buttonRect.Size()));
  dlg.DestroyWindow();
}

TEST_F(MessageWindows, HintPopupShowsBesideThePointAndHides) {
  CHintPopup popup;
  ASSERT_TRUE(popup.CreatePopup(nullptr));
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  // The lowest 30 pixels of the screen are left free, like the 600 - 30 of the geometry test.
  const int screenBottom = GetSystemMetrics(SM_CYSCREEN) - 30;
  ASSERT_GT(screenWidth, 100);
  EXPECT_EQ(popup.m_nScreenWidth, screenWidth);
  EXPECT_EQ(popup.m_nScreenBottom, screenBottom);
  EXPECT_GT(popup.m_nCharWidth, 0);
  EXPECT_GT(popup.m_nLineHeight, 0);
  EXPECT_FALSE(popup.IsWindowVisible());
  EXPECT_EQ(popup.GetStyle() & WS_CAPTION, 0u);
  EXPECT_TRUE(WidgetOf(&popup)->windowFlags().testFlag(Qt::FramelessWindowHint)) << "the popup has no border";
  auto* hint = qobject_cast<QPlainTextEdit*>(WidgetOf(popup.GetDlgItem(IDC_HINT_TEXT)));
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->lineWrapMode(), QPlainTextEdit::NoWrap);

  // Serves only as an address that identifies the owner; its value is not looked at.
  int tag = 0;
  // The empty line ends the size calculation, yet the control must still receive the whole text,
  // including the line after it.
  const char* text = "开:10.5\r\n收:11.0\r\n\r\n不计入";
  // The box would start at x + 10 with only 10 pixels left on the screen, which forces it to the
  // left side.
  const int x = screenWidth - 20;
  popup.ShowAt(x, 100, "IF2606", text, &tag, 42);
  EXPECT_TRUE(popup.IsWindowVisible());
  EXPECT_EQ(popup.m_bShown, 1);
  EXPECT_EQ(popup.m_pOwnerTag, &tag);
  EXPECT_EQ(popup.m_nOwnerValue, 42);
  Shown s = Capture(&popup, IDC_HINT_TEXT);
  EXPECT_EQ(s.text, text);
  // Uses the character size that the popup measured itself, so the expectation holds for whatever
  // font is installed.
  CRect want = HintPopupRect(x, 100, "IF2606", text, popup.m_nCharWidth, popup.m_nLineHeight, screenWidth, screenBottom);
  CRect placed = s.client;  // the window layer puts the rectangle given to MoveWindow inside the frame
  popup.ClientToScreen(&placed);
  EXPECT_EQ(placed, want);
  EXPECT_LT(placed.right, x);  // opened on the left of the point
  EXPECT_EQ(s.textRect, s.client);

  // Hiding also has to drop the owner tag and value, so that a hidden popup belongs to nobody.
  popup.Hide();
  EXPECT_FALSE(popup.IsWindowVisible());
  EXPECT_EQ(popup.m_bShown, 0);
  EXPECT_EQ(popup.m_pOwnerTag, nullptr);
  EXPECT_EQ(popup.m_nOwnerValue, 0);
  popup.DestroyWindow();
  popup.Hide();  // after destruction: nothing to hide
}

// Versions are passed in hundredths: 421 is shown as 4.21 and 430 as 4.30. The contract count is
// set by hand, as the box only prints it.
TEST_F(MessageWindows, AboutBoxShowsTheVersions) {
  g_nQhCodes = 1234;
  CAboutDlg dlg(421, 430);
  CString version, requirement;
  QImage logo;
  SetAnswerer([&](const AnswerRequest& r) {
    r.dialog->GetDlgItemText(IDC_ABOUT_VERSION, version);
    r.dialog->GetDlgItemText(IDC_ABOUT_REQUIREMENT, requirement);
    // The picture has to be taken out while the dialog is open, because the label is part of it.
    if (auto* picture = qobject_cast<QLabel*>(WidgetOf(r.dialog->GetDlgItem(IDC_ABOUT_LOGO))))
      logo = picture->pixmap().toImage();
    return IDOK;
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  // Put back before the checks, since a failing ASSERT leaves the test at once and later tests
  // would see a count with no table behind it.
  g_nQhCodes = 0;
  EXPECT_EQ(version, "4.21 (看穿)");
  EXPECT_EQ(requirement, "最低版本要求:4.30, QhCnt=1234");
  const BitmapTemplate* bitmap = FindBitmapTemplate(IDB_ABOUT_LOGO);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(logo.size(), QSize(bitmap->width, bitmap->height)) << "the about box shows bitmap 311";
}
