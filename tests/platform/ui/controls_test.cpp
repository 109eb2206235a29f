/*
 * Drives the window controls through their Win32-style calls and checks the results on the Qt
 * widgets beneath, which WidgetOf reaches. The fixture loads the resources and creates a top-level
 * window that is the parent of most controls; tests about notifications create their own parent,
 * whose WindowProc or OnNotify records what arrives. Input is sent to a widget as a Qt event or
 * made by a call on the widget, and messages are pumped where a result depends on the event loop.
 * Many tests walk a table that pairs a style or input with its expected outcome.
 */
#include "platform/ui/controls.h"
#include "platform/ui/dc.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/wnd_p.h"
#include "res/resource_table.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QHeaderView>
#include <QTreeWidget>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadResources();
    ASSERT_TRUE(top_.CreateEx(0, nullptr, "顶层", WS_OVERLAPPEDWINDOW, CRect(10, 10, 310, 210), nullptr, 0));
  }
  // Pumps after the destruction so that work the window left in the queue runs before the next
  // test builds its own.
  void TearDown() override {
    top_.DestroyWindow();
    PumpMessages();
  }
  CWnd top_;
};

}  // namespace

TEST_F(ControlsTest, MultiLineEditsFollowTheirStyles) {
  // Wrapping is the default for a multi-line edit and ES_AUTOHSCROLL turns it off, while the
  // vertical bar appears only as needed and only with WS_VSCROLL.
  struct Case {
    DWORD style;
    bool readOnly;
    QPlainTextEdit::LineWrapMode wrap;
    Qt::ScrollBarPolicy vertical;
  } cases[] = {
      {ES_MULTILINE, false, QPlainTextEdit::WidgetWidth, Qt::ScrollBarAlwaysOff},
      {ES_MULTILINE | ES_READONLY | WS_VSCROLL, true, QPlainTextEdit::WidgetWidth, Qt::ScrollBarAsNeeded},
      {ES_MULTILINE | ES_AUTOHSCROLL, false, QPlainTextEdit::NoWrap, Qt::ScrollBarAlwaysOff},
  };
  UINT id = 100;
  for (const Case& c : cases) {
    CEdit edit;
    ASSERT_TRUE(edit.Create(c.style, CRect(0, 0, 200, 100), &top_, id++));
    // The cast gives null for a widget of another class, so it also proves which kind of widget
    // the style selected.
    auto* m = qobject_cast<QPlainTextEdit*>(WidgetOf(&edit));
    ASSERT_NE(m, nullptr) << c.style;
    EXPECT_EQ(m->isReadOnly(), c.readOnly) << c.style;
    EXPECT_EQ(m->lineWrapMode(), c.wrap) << c.style;
    EXPECT_EQ(m->verticalScrollBarPolicy(), c.vertical) << c.style;
    edit.DestroyWindow();
  }
  CEdit single;
  ASSERT_TRUE(single.Create(ES_AUTOHSCROLL, CRect(0, 0, 200, 20), &top_, id));
  EXPECT_EQ(qobject_cast<QPlainTextEdit*>(WidgetOf(&single)), nullptr) << "one line stays a line edit";
}

TEST_F(ControlsTest, MultiLineTextSelectionAndWordWrap) {
  CEdit edit;
  ASSERT_TRUE(edit.Create(ES_MULTILINE | WS_VSCROLL, CRect(0, 0, 200, 100), &top_, 1206));
  auto* m = qobject_cast<QPlainTextEdit*>(WidgetOf(&edit));
  ASSERT_NE(m, nullptr);
  edit.SetWindowText("甲乙\r\nAB\r\n第三行");
  EXPECT_EQ(m->document()->blockCount(), 3);
  EXPECT_EQ(m->toPlainText(), QString::fromUtf16(u"甲乙\nAB\n第三行"));
  CString text;
  edit.GetWindowText(text);
  EXPECT_EQ(text, "甲乙\r\nAB\r\n第三行") << "lines come back separated by CR LF";

  // Byte positions count each GBK character as two bytes and CR LF as two.
  edit.SetSel(6, 7);
  // 甲乙 fills bytes 0 to 3 and CR LF bytes 4 and 5, so byte 6 is the A. In the Qt document, where a
  // character or a line break counts as one, the same A sits at position 3.
  EXPECT_EQ(m->textCursor().selectedText(), QString("A"));
  // Replaces the selected A with text that has a line break of its own, so B ends up behind the y
  // and the edit grows from three lines to four.
  edit.ReplaceSel("x\r\ny");
  edit.GetWindowText(text);
  EXPECT_EQ(text, "甲乙\r\nx\r\nyB\r\n第三行");
  edit.SetSel(0, -1);
  EXPECT_EQ(m->textCursor().selectionEnd(), m->toPlainText().size()) << "(0, -1) selects all";

  EXPECT_TRUE(edit.SetReadOnly(TRUE));
  EXPECT_TRUE(m->isReadOnly());
  // The second argument is a line width: 1 turns wrapping off and 0 wraps at the window's edge
  // again.
  EXPECT_TRUE(edit.SetTargetDevice(nullptr, 1));
  EXPECT_EQ(m->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_TRUE(edit.SetTargetDevice(nullptr, 0));
  EXPECT_EQ(m->lineWrapMode(), QPlainTextEdit::WidgetWidth);
}

TEST_F(ControlsTest, PopupsWithoutCaptionHaveNoFrame) {
  struct Case {
    DWORD style;
    bool frameless;
  } cases[] = {{WS_POPUP, true}, {WS_POPUP | WS_CAPTION | WS_SYSMENU, false}};
  for (const Case& c : cases) {
    CWnd w;
    ASSERT_TRUE(w.CreateEx(0, nullptr, "", c.style, CRect(0, 0, 80, 40), nullptr, 0));
    EXPECT_EQ(WidgetOf(&w)->windowFlags().testFlag(Qt::FramelessWindowHint), c.frameless) << c.style;
    w.DestroyWindow();
  }
}

TEST_F(ControlsTest, ScreenMetricsAndDeviceCapsComeFromThePrimaryScreen) {
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  CClientDC dc(&top_);
  CDC memory;
  ASSERT_TRUE(memory.CreateCompatibleDC(&dc));
  // Some capabilities are read from the window's DC and others from the memory DC, because a
  // compatible DC must report the same screen. A metric number that is not known yields 0.
  struct Case {
    const char* what;
    int value, expected;
  } cases[] = {
      {"SM_CXSCREEN", GetSystemMetrics(SM_CXSCREEN), screen->geometry().width()},
      {"SM_CYSCREEN", GetSystemMetrics(SM_CYSCREEN), screen->geometry().height()},
      {"SM_CXFULLSCREEN", GetSystemMetrics(SM_CXFULLSCREEN), screen->availableGeometry().width()},
      {"unknown metric", GetSystemMetrics(4242), 0},
      {"HORZRES", dc.GetDeviceCaps(HORZRES), screen->geometry().width()},
      {"VERTRES", memory.GetDeviceCaps(VERTRES), screen->geometry().height()},
      {"LOGPIXELSX", dc.GetDeviceCaps(LOGPIXELSX), qRound(screen->logicalDotsPerInchX())},
      {"LOGPIXELSY", memory.GetDeviceCaps(LOGPIXELSY), qRound(screen->logicalDotsPerInchY())},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value, c.expected) << c.what;
  EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
  EXPECT_GT(GetSystemMetrics(SM_CYFULLSCREEN), 0);
  EXPECT_LT(GetSystemMetrics(SM_CYFULLSCREEN), GetSystemMetrics(SM_CYSCREEN)) << "less a caption";
}

TEST_F(ControlsTest, PictureControlsShowTheirBitmapResource) {
  const BitmapTemplate* logo = FindBitmapTemplate(311);
  ASSERT_NE(logo, nullptr);
  // A caption of # and a number names a bitmap resource. "#4242" has the form but no resource, and
  // "311" lacks the #, so both leave the label without a picture; in none of the cases does the
  // caption show as text.
  struct Case {
    const char* caption;
    bool picture;
  } cases[] = {{"#311", true}, {"#4242", false}, {"311", false}};
  UINT id = 200;
  for (const Case& c : cases) {
    CStatic s;
    ASSERT_TRUE(s.Create(c.caption, SS_BITMAP, CRect(0, 0, 40, 40), &top_, id++));
    auto* label = qobject_cast<QLabel*>(WidgetOf(&s));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->text().isEmpty()) << c.caption;
    QImage image = label->pixmap().toImage();
    ASSERT_EQ(!image.isNull(), c.picture) << c.caption;
    if (!c.picture) continue;
    ASSERT_EQ(image.size(), QSize(logo->width, logo->height));
    for (int y = 0; y < logo->height; ++y) {
      for (int x = 0; x < logo->width; ++x) {
        // The template holds one digit character per pixel, row by row, and the digit is an index
        // into the palette: '3' stands for palette[3]. A COLORREF keeps red in its lowest byte, so
        // 0x0000FF becomes qRgb(255, 0, 0). The mask leaves alpha out of the comparison.
        COLORREF want = logo->palette[logo->pixels[y * logo->width + x] - '0'];
        ASSERT_EQ(image.pixel(x, y) & 0xFFFFFF, qRgb(want & 0xFF, (want >> 8) & 0xFF, (want >> 16) & 0xFF) & 0xFFFFFF)
            << x << "," << y;
      }
    }
  }
}

namespace {

// An edit that notes the window each WM_KILLFOCUS names.
class CFocusEdit : public CEdit {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // For WM_KILLFOCUS, wParam carries the handle of the window that takes the focus. The message
    // still goes on to CEdit, so recording it changes nothing in the control.
    if (message == WM_KILLFOCUS) lostTo.push_back(static_cast<HWND>(wParam));
    return CEdit::WindowProc(message, wParam, lParam);
  }
  std::vector<HWND> lostTo;
};

}  // namespace

TEST_F(ControlsTest, AnUpperCaseEditUpperCasesWhatIsTypedAndAControlHearsWhoTookTheFocus) {
  CFocusEdit upper, other;
  ASSERT_TRUE(upper.Create(ES_UPPERCASE | ES_AUTOHSCROLL, CRect(0, 0, 100, 20), &top_, 1276));
  ASSERT_TRUE(other.Create(ES_AUTOHSCROLL, CRect(0, 30, 100, 50), &top_, 1277));
  // ReplaceSel stands in for typing here. Only the letters change; the digits and the GBK
  // character pass through as they are.
  upper.ReplaceSel("ag09甲");
  other.ReplaceSel("ag");
  CString text;
  upper.GetWindowText(text);
  EXPECT_EQ(text, "AG09甲");
  other.GetWindowText(text);
  EXPECT_EQ(text, "ag");

  top_.ShowWindow(SW_SHOW);
  upper.SetFocus();
  // The focus must really be on the first edit before it moves on, or there would be no loss to
  // record. Both waits pump messages because the change need not be complete when SetFocus
  // returns.
  ASSERT_TRUE(PumpMessagesUntil([&upper] { return CWnd::GetFocus() == &upper; }, 5000));
  other.SetFocus();
  ASSERT_TRUE(PumpMessagesUntil([&other] { return CWnd::GetFocus() == &other; }, 5000));
  // Checked with a fatal assertion because back() on an empty vector is undefined.
  ASSERT_FALSE(upper.lostTo.empty());
  EXPECT_EQ(upper.lostTo.back(), other.GetSafeHwnd());
}

namespace {

// A subclassed combo box that records the characters its window procedure hears.
class CharCombo : public CComboBox {
 public:
  std::vector<BYTE> chars;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Each WM_CHAR carries one byte, so a two-byte GBK character arrives as two messages, lead
    // byte first.
    if (message == WM_CHAR) chars.push_back(static_cast<BYTE>(wParam));
    return CComboBox::WindowProc(message, wParam, lParam);
  }
};

TEST_F(ControlsTest, ComboBoxHearsTypedCharactersAsGbkBytes) {
  CharCombo combo;
  ASSERT_TRUE(combo.Create(CBS_DROPDOWNLIST, CRect(0, 0, 100, 80), &top_, 1200));
  combo.AddString("1.买");
  combo.AddString("3.卖");
  // U+4E70 is C2 F2 in GBK and so gives two entries. The control character that comes with Ctrl+C
  // and the empty text of the Down key give none.
  struct Case {
    Qt::Key key;
    QString text;
    Qt::KeyboardModifiers modifiers;
    std::vector<BYTE> bytes;
  } cases[] = {{Qt::Key_3, QStringLiteral("3"), Qt::NoModifier, {'3'}},
               {Qt::Key_unknown, QString(QChar(0x4E70)), Qt::NoModifier, {0xC2, 0xF2}},  // 买
               {Qt::Key_C, QStringLiteral("\x03"), Qt::ControlModifier, {}},
               {Qt::Key_Down, QString(), Qt::NoModifier, {}}};
  for (const Case& c : cases) {
    combo.chars.clear();
    QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, c.text);
    // sendEvent delivers before it returns, so the recorded bytes can be compared without pumping.
    QApplication::sendEvent(WidgetOf(&combo), &press);
    EXPECT_EQ(combo.chars, c.bytes) << c.text.toStdString();
  }
  combo.DestroyWindow();
}

}  // namespace

namespace {

// Records the control notifications its children send.
class CCommandHost : public CWnd {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The wParam of WM_COMMAND packs the control's id in the low word and the notification code in
    // the high word, so one value tells who sent it and why.
    if (message == WM_COMMAND) commands.push_back(wParam);
    return CWnd::WindowProc(message, wParam, lParam);
  }
  std::vector<WPARAM> commands;
};

}  // namespace

TEST_F(ControlsTest, ALabelWithNotifyTellsItsParentOfAClickAndAPlainOneDoesNot) {
  CCommandHost host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, "", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 100), nullptr, 0));
  CStatic notify, plain;
  ASSERT_TRUE(notify.Create("空合约", SS_LEFT | SS_NOTIFY, CRect(0, 0, 60, 20), &host, 1120));
  ASSERT_TRUE(plain.Create("名称", SS_LEFT, CRect(0, 30, 60, 50), &host, 1121));
  // Both labels get the same press and release at a point inside them, so the SS_NOTIFY style is
  // the only difference that matters.
  for (CStatic* s : {&notify, &plain}) {
    QWidget* w = WidgetOf(s);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
  }
  // Comparing the whole vector proves two things at once: the first label sent exactly one
  // notification, and the second sent none.
  EXPECT_EQ(host.commands, std::vector<WPARAM>{MAKEWPARAM(1120, STN_CLICKED)});
  host.DestroyWindow();
}

TEST_F(ControlsTest, ASingleSelectionListKeepsOneSelectedRowWhenTheProgramSelects) {
  CListCtrl list;
  ASSERT_TRUE(list.Create(LVS_REPORT | LVS_SINGLESEL, CRect(0, 0, 200, 100), &top_, 300));
  list.InsertColumn(0, "代码", LVCFMT_LEFT, 60);
  for (int i = 0; i < 3; ++i) list.InsertItem(i, "x");
  list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  // Selecting row 2 has to clear row 0 by itself, since the test never deselects it.
  list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
  // A start of -1 searches from the first row, so the answer 2 also means that neither row 0 nor
  // row 1 is selected.
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 2);
  EXPECT_EQ(list.GetItemState(0, LVIS_SELECTED), 0u);
}

// The parent of an owner-data list: every cell it is asked for, and the text "row.column".
class CellWriter : public CWnd {
 public:
  std::vector<std::pair<int, int>> asked;

 protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    auto* info = reinterpret_cast<NMLVDISPINFO*>(lParam);
    // The code in the header is checked before the item fields are used, because other
    // notifications carry other structures. Those go on to the base class.
    if (info->hdr.code != LVN_GETDISPINFO) return CWnd::OnNotify(wParam, lParam, pResult);
    asked.emplace_back(info->item.iItem, info->item.iSubItem);
    // The text goes into the buffer the list supplies, cut to cchTextMax with its terminating null
    // included. Returning TRUE marks the request as handled.
    std::snprintf(info->item.pszText, static_cast<size_t>(info->item.cchTextMax), "%d.%d", info->item.iItem, info->item.iSubItem);
    *pResult = 0;
    return TRUE;
  }
};

TEST_F(ControlsTest, AnOwnerDataListAsksItsParentOnlyForTheCellsItShows) {
  CellWriter parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, "数据", WS_OVERLAPPEDWINDOW, CRect(10, 10, 310, 210), nullptr, 0));
  CListCtrl list;
  ASSERT_TRUE(list.Create(LVS_REPORT | LVS_OWNERDATA, CRect(0, 0, 300, 200), &parent, 302));
  list.InsertColumn(0, "日期", LVCFMT_LEFT, 90);
  list.InsertColumn(1, "收盘", LVCFMT_RIGHT, 70);
  // This sets only the number of rows. Their texts stay with the parent, so even 50000 rows cause
  // no request yet.
  ASSERT_TRUE(list.SetItemCountEx(50000));
  EXPECT_EQ(list.GetItemCount(), 50000);
  EXPECT_EQ(list.GetColumnCount(), 2);
  EXPECT_TRUE(parent.asked.empty()) << "no row is formatted before it is drawn";
  // Reading a cell asks the parent directly, without drawing. Rows count from 0, so 49999 is the
  // last valid one, and 50000 gives an empty string.
  EXPECT_EQ(std::string(list.GetItemText(49999, 1)), "49999.1");
  EXPECT_EQ(std::string(list.GetItemText(50000, 0)), "") << "past the rows";
  EXPECT_TRUE(list.EnsureVisible(49999, FALSE));
  parent.ShowWindow(SW_SHOW);
  // Drops the requests made by the GetItemText calls above, so that what follows counts only cells
  // asked for by drawing.
  parent.asked.clear();
  QWidget* view = WidgetOf(&list);
  ASSERT_NE(view, nullptr);
  PumpMessages();
  // Renders the widget into a pixmap, which forces the visible rows to be drawn even if the window
  // system has not painted them.
  view->grab();
  EXPECT_FALSE(parent.asked.empty()) << "the rows in sight are asked for";
  // The view is 200 pixels high and has two columns, so the cells in sight stay far below this
  // limit, while formatting all rows would ask for 100000.
  EXPECT_LT(parent.asked.size(), 200u) << "and only they";
  // EnsureVisible was called before the window was shown, so this also proves that the scroll
  // position survives showing it.
  for (const auto& [row, column] : parent.asked) EXPECT_GT(row, 49000) << "the list shows its end";
  ASSERT_TRUE(list.SetItemCountEx(3));
  EXPECT_EQ(list.GetItemCount(), 3);
  EXPECT_TRUE(list.DeleteAllItems());
  EXPECT_EQ(list.GetItemCount(), 0);
  list.DestroyWindow();
  parent.DestroyWindow();
}

TEST_F(ControlsTest, AListWithoutColumnHeadersShowsNoHeaderAndKeepsItsColumns) {
  const struct {
    DWORD style;
    bool hidden;
  } cases[] = {{LVS_REPORT, false}, {LVS_REPORT | LVS_NOCOLUMNHEADER, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    CListCtrl list;
    ASSERT_TRUE(list.Create(c.style, CRect(0, 0, 200, 100), &top_, 301));
    list.InsertColumn(0, "名称", LVCFMT_LEFT, 60);
    list.InsertColumn(1, "最新", LVCFMT_RIGHT, 70);
    auto* tree = qobject_cast<QTreeWidget*>(WidgetOf(&list));
    ASSERT_NE(tree, nullptr);
    // Only the header's visibility differs between the cases; the column count and widths are the
    // same with and without it.
    EXPECT_EQ(tree->isHeaderHidden(), c.hidden);
    EXPECT_EQ(list.GetColumnCount(), 2);
    EXPECT_EQ(list.GetColumnWidth(0), 60);
    list.DestroyWindow();
  }
}

TEST_F(ControlsTest, AListWithHeaderDragLetsItsColumnsMoveAndKeepsTheirTexts) {
  CListCtrl list;
  ASSERT_TRUE(list.Create(LVS_REPORT, CRect(0, 0, 200, 100), &top_, 301));
  list.InsertColumn(0, "合约A", LVCFMT_LEFT, 60);
  list.InsertColumn(1, "相对", LVCFMT_LEFT, 40);
  list.InsertItem(0, "沪铜");
  list.SetItemText(0, 1, "C1");
  auto* tree = qobject_cast<QTreeWidget*>(WidgetOf(&list));
  ASSERT_NE(tree, nullptr);
  // Columns are fixed until the extended style asks for dragging, so this guards against a widget
  // default that allows it.
  EXPECT_FALSE(tree->header()->sectionsMovable());
  list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
  ASSERT_TRUE(tree->header()->sectionsMovable());
  // Does what a drag of the second column to the front would do. Only the visual order changes:
  // column 1 is now shown at position 0, but its logical number, which GetItemText uses, stays 1.
  tree->header()->moveSection(1, 0);
  EXPECT_EQ(tree->header()->visualIndex(1), 0);
  EXPECT_EQ(list.GetItemText(0, 1), CString("C1")) << "a column keeps its number where it is shown";
  list.DestroyWindow();
}

namespace {

// Records the check-box changes its list reports.
class CheckWatcher : public CWnd {
 public:
  std::vector<std::pair<int, UINT>> changes;  // row, new state image

 protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    const auto* nm = reinterpret_cast<const NMLISTVIEW*>(lParam);
    // LVN_ITEMCHANGED also reports other changes, such as selection, so only those with a state
    // image in the new state are kept.
    if (nm->hdr.code == LVN_ITEMCHANGED && (nm->uNewState & LVIS_STATEIMAGEMASK))
      changes.emplace_back(nm->iItem, nm->uNewState & LVIS_STATEIMAGEMASK);
    return CWnd::OnNotify(wParam, lParam, pResult);
  }
};

}  // namespace

TEST_F(ControlsTest, ACheckBoxListTogglesItsRowsTellsEachChangeOnceAndKeepsThemThroughTextChanges) {
  CheckWatcher parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, "帐户", WS_OVERLAPPEDWINDOW, CRect(10, 10, 310, 210), nullptr, 0));
  CListCtrl list;
  ASSERT_TRUE(list.Create(LVS_REPORT, CRect(0, 0, 300, 200), &parent, 1006));
  list.InsertColumn(0, "", LVCFMT_CENTER, 17);
  list.InsertColumn(1, "帐号", LVCFMT_RIGHT, 88);
  list.InsertItem(0, "");
  EXPECT_FALSE(list.SetCheck(0, TRUE)) << "a list without the style has no check boxes";
  // Row 0 exists before the style is set and rows 1 and 2 are added after it, so both ways of
  // getting a box are covered.
  list.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
  for (int i = 1; i < 3; ++i) list.InsertItem(i, "");
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(list.GetCheck(i)) << "rows, old and new, start unchecked";
  EXPECT_TRUE(parent.changes.empty()) << "making the rows is no change";
  ASSERT_TRUE(list.SetCheck(1, TRUE));
  // Column 0 holds the box as well as a text, so writing texts, even an empty one there, must
  // leave the check alone.
  list.SetItemText(1, 1, "880001");
  list.SetItemText(1, 0, "");
  EXPECT_TRUE(list.GetCheck(1));
  // A click on the box, as the user toggles it.
  auto* tree = qobject_cast<QTreeWidget*>(WidgetOf(&list));
  ASSERT_NE(tree, nullptr);
  // Goes through the Qt item and not through SetCheck, so the list has to notice the change and
  // tell the parent by itself.
  tree->topLevelItem(2)->setCheckState(0, Qt::Checked);
  list.SetCheck(1, FALSE);
  // State image 1 is an unchecked box and 2 a checked one; the macro shifts the index left by 12
  // bits, so 2 becomes 0x2000. The order is row 1 on, row 2 on, row 1 off, with no entries from
  // the text changes.
  const std::vector<std::pair<int, UINT>> expected = {
      {1, INDEXTOSTATEIMAGEMASK(2)}, {2, INDEXTOSTATEIMAGEMASK(2)}, {1, INDEXTOSTATEIMAGEMASK(1)}};
  EXPECT_EQ(parent.changes, expected);
  EXPECT_FALSE(list.GetCheck(5)) << "a row out of range is unchecked";
  EXPECT_FALSE(list.SetCheck(-1, TRUE));
  list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  // Row 2 was checked until now, so this shows that its check disappears with the style.
  EXPECT_FALSE(list.GetCheck(2)) << "without the style the boxes go";
  parent.DestroyWindow();
}

TEST_F(ControlsTest, MovingAWindowToItsOwnRectangleLeavesItWhereItIs) {
  top_.ShowWindow(SW_SHOW);
  PumpMessages();
  CRect before;
  top_.GetWindowRect(&before);
  // GetWindowRect and MoveWindow must agree on whether the frame counts. If one left it out, the
  // window would shift or change size each time its own rectangle was handed back.
  top_.MoveWindow(&before, FALSE);
  PumpMessages();
  CRect after;
  top_.GetWindowRect(&after);
  EXPECT_EQ(after, before);
  // This overload takes a width and a height, so 40 + 300 gives the right edge 340 and 50 + 200
  // the bottom 250.
  top_.MoveWindow(40, 50, 300, 200, FALSE);
  PumpMessages();
  top_.GetWindowRect(&after);
  EXPECT_EQ(after, CRect(40, 50, 340, 250)) << "the rectangle includes the frame";
}

TEST_F(ControlsTest, AComboBoxIsOneLineHighWhateverHeightItsListIsGiven) {
  CComboBox combo;
  ASSERT_TRUE(combo.Create(CBS_DROPDOWNLIST, CRect(0, 0, 80, 160), &top_, 301));
  CRect r;
  combo.GetWindowRect(&r);
  EXPECT_EQ(r.Width(), 80);
  EXPECT_LT(r.Height(), 40);
  // The 160 given to Create is not used as the height of the closed box; that comes from the
  // widget's size hint, while the width is taken as given.
  EXPECT_EQ(r.Height(), WidgetOf(&combo)->sizeHint().height());
}

TEST_F(ControlsTest, ASortedListBoxPlacesEachEntryAfterTheLastNotAboveItWhateverTheCase) {
  CListBox list;
  ASSERT_TRUE(list.Create(LBS_SORT | WS_VSCROLL, CRect(0, 0, 200, 100), &top_, 310));
  // Equal entries apart from case keep the order they came in; GBK names sort by their bytes.
  const char* added[] = {"600000\t浦发银行", "000002\t万科A", "pfyh", "000001\t平安银行", "PFYH", "000002\t万科A",
                         "",  "600000\t浦发", "a", "平安", "万科", "Z"};
  // Each entry is placed as it comes, so the order of the array matters for equal ones: pfyh comes
  // before PFYH and therefore stays ahead of it.
  for (const char* s : added) list.AddString(s);
  std::vector<std::string> got;
  for (int i = 0; i < list.GetCount(); ++i) {
    CString s;
    list.GetText(i, s);
    got.push_back(std::string(s));
  }
  // A text that is the start of another comes first, so 浦发 precedes 浦发银行 and the empty string
  // leads. Letters compare without case, which puts Z after pfyh. 平 starts with byte C6 and 万 with
  // CD, so both follow the letters in that order.
  const std::vector<std::string> want = {"",     "000001\t平安银行", "000002\t万科A", "000002\t万科A", "600000\t浦发",
                                         "600000\t浦发银行", "a", "pfyh", "PFYH", "Z", "平安", "万科"};
  EXPECT_EQ(got, want);
  // An entry placed by index stays where it is put, as in a list that sorts only what it adds.
  EXPECT_EQ(list.InsertString(0, "zz"), 0);
  // Bytes that are no GBK text come back as they were given, and sort by them.
  const int last = list.AddString("\xff\xfe");
  // FF is above the first byte of every other entry, so the new one goes to the end. The zz at
  // index 0 is out of order but does not disturb this.
  EXPECT_EQ(last, list.GetCount() - 1);
  CString odd;
  list.GetText(last, odd);
  EXPECT_EQ(std::string(odd), "\xff\xfe");
  list.DestroyWindow();
}
