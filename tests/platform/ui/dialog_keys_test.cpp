/*
 * Sends synthetic Qt key events to a dialog built from the IDD_SAMPLE template and checks the
 * route a key takes: first the dialog's PreTranslateMessage, then the focused widget if the
 * override did not take it. The fixture shows the dialog and waits for a focused widget, because
 * the key helper sends to whatever QApplication reports as focused. Other tests use the same
 * dialog for tab order, list box layout and multiple selection. The font dialog test needs no
 * window of its own: a callback set with SetAnswerer plays the person.
 */
#include "platform/ui/dialog.h"
#include "platform/ui/font_dialog.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/wnd_p.h"
#include "res/resource.h"
#include "res/resource_table.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Down moves the focus on, Up back, as the login dialog does; every key seen is logged.
class CArrowDialog : public CDialog {
 public:
  CArrowDialog() : CDialog(IDD_SAMPLE) {}
  BOOL PreTranslateMessage(MSG* pMsg) override {
    // Logged before anything is decided, so keys taken here and keys passed on both show up.
    seen.push_back(pMsg->message);
    windows.push_back(pMsg->hwnd);
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_DOWN || pMsg->wParam == VK_UP)) {
      // The comparison doubles as the "previous" flag: VK_UP gives TRUE and walks back, VK_DOWN
      // gives FALSE and walks on. TRUE is returned even when no next control is found, so an arrow
      // press does not reach the control.
      if (CWnd* next = GetNextDlgTabItem(CWnd::GetFocus(), pMsg->wParam == VK_UP)) next->SetFocus();
      return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
  }
  // Filled in step with windows: the same index in both describes one message.
  std::vector<UINT> seen;
  std::vector<HWND> windows;
};

// Plays one full key stroke, press then release, on the widget that has the focus.
void PressOnFocus(int key, const QString& text = QString()) {
  QWidget* target = QApplication::focusWidget();
  ASSERT_NE(target, nullptr);
  QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(target, &down);
  QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
  // The focus is looked up again because the press may have moved it; the release then belongs to
  // the new widget.
  QApplication::sendEvent(QApplication::focusWidget(), &up);
}

class DialogKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadResources();
    ASSERT_TRUE(dlg_.Create(IDD_SAMPLE));
    dlg_.ShowWindow(SW_SHOW);
    dlg_.GetDlgItem(IDC_SAMPLE_NAME)->SetFocus();
    // Focus may arrive only after messages are pumped, and PressOnFocus fails without a focused
    // widget.
    ASSERT_TRUE(PumpMessagesUntil([] { return QApplication::focusWidget() != nullptr; }, 2000));
  }
  void TearDown() override { dlg_.DestroyWindow(); }
  CArrowDialog dlg_;
};

}  // namespace

TEST_F(DialogKeysTest, TabOrderFollowsTabStopsSkipsDisabledAndWraps) {
  // A null result becomes -1, so a failed lookup shows as a mismatch instead of a crash.
  auto id = [](CWnd* w) { return w ? static_cast<int>(w->GetDlgCtrlID()) : -1; };
  CWnd* name = dlg_.GetDlgItem(IDC_SAMPLE_NAME);
  EXPECT_EQ(id(dlg_.GetNextDlgTabItem(name)), static_cast<int>(IDC_SAMPLE_COUNT));
  EXPECT_EQ(id(dlg_.GetNextDlgTabItem(dlg_.GetDlgItem(IDC_SAMPLE_COUNT))), static_cast<int>(IDC_SAMPLE_PRICE))
      << "the spin has no WS_TABSTOP";
  EXPECT_EQ(id(dlg_.GetNextDlgTabItem(name, TRUE)), IDCANCEL) << "backwards from the first wraps to the last";
  EXPECT_EQ(id(dlg_.GetNextDlgTabItem(dlg_.GetDlgItem(IDCANCEL))), static_cast<int>(IDC_SAMPLE_NAME));
  // With Price disabled, the step from Count that gave Price above now gives Remember.
  dlg_.GetDlgItem(IDC_SAMPLE_PRICE)->EnableWindow(FALSE);
  EXPECT_EQ(id(dlg_.GetNextDlgTabItem(dlg_.GetDlgItem(IDC_SAMPLE_COUNT))), static_cast<int>(IDC_SAMPLE_REMEMBER));
  EXPECT_EQ(id(dlg_.GetNextDlgTabItem(nullptr)), static_cast<int>(IDC_SAMPLE_NAME)) << "no control: the first";
}

TEST_F(DialogKeysTest, KeysOfNativeControlsPassPreTranslateMessageFirst) {
  CWnd* name = dlg_.GetDlgItem(IDC_SAMPLE_NAME);
  ASSERT_EQ(CWnd::GetFocus(), name);
  PressOnFocus(Qt::Key_A, QStringLiteral("a"));
  // The log was not cleared after SetUp, so this also checks that creating and focusing the dialog
  // logged no messages.
  EXPECT_EQ(dlg_.seen, (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP}));
  EXPECT_EQ(dlg_.windows.front(), name->GetSafeHwnd()) << "the message names the focused control";
  auto* edit = qobject_cast<QLineEdit*>(WidgetOf(name));
  EXPECT_EQ(edit->text(), QStringLiteral("a")) << "a key not taken reaches the control";

  // The arrows walk Name to Count, Count to Price, then Up returns to Count.
  PressOnFocus(Qt::Key_Down);
  EXPECT_EQ(CWnd::GetFocus(), dlg_.GetDlgItem(IDC_SAMPLE_COUNT));
  PressOnFocus(Qt::Key_Down);
  PressOnFocus(Qt::Key_Up);
  EXPECT_EQ(CWnd::GetFocus(), dlg_.GetDlgItem(IDC_SAMPLE_COUNT));

  // In the list the arrows move the focus, not the selection.
  auto* list = static_cast<CListBox*>(dlg_.GetDlgItem(IDC_SAMPLE_LIST));
  // Two items with the first selected: had the list received the Down key, the selection would
  // have become 1.
  list->AddString("一");
  list->AddString("二");
  list->SetCurSel(0);
  list->SetFocus();
  PressOnFocus(Qt::Key_Down);
  EXPECT_EQ(list->GetCurSel(), 0);
  EXPECT_EQ(CWnd::GetFocus(), dlg_.GetDlgItem(IDC_SAMPLE_ORDERS));

  dlg_.seen.clear();
  PressOnFocus(Qt::Key_F10);
  EXPECT_EQ(dlg_.seen, (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYUP})) << "F10 is a system key";
}

TEST_F(DialogKeysTest, KeysOfQtsOwnDialogsOverAProgramWindowAreNotOffered) {
  // A font or print dialog is a Qt window over the program's: its keys are its own.
  QDialog qtDialog(WidgetOf(&dlg_));
  auto* edit = new QLineEdit(&qtDialog);
  qtDialog.show();
  edit->setFocus();
  // Waits for this very edit, as the dialog's own control may still hold the focus and would get
  // the key.
  ASSERT_TRUE(PumpMessagesUntil([edit] { return QApplication::focusWidget() == edit; }, 2000));
  dlg_.seen.clear();
  PressOnFocus(Qt::Key_Down);
  EXPECT_TRUE(dlg_.seen.empty());
}

TEST_F(DialogKeysTest, ListBoxItemHeightAndTabStops) {
  auto* list = static_cast<CListBox*>(dlg_.GetDlgItem(IDC_SAMPLE_LIST));
  int h = list->GetItemHeight(0);
  EXPECT_GT(h, 8);
  // A third more than the default is a visible change: a height of 18 becomes 24.
  ASSERT_EQ(list->SetItemHeight(0, static_cast<UINT>(h + h / 3)), 0);
  EXPECT_EQ(list->GetItemHeight(0), h + h / 3);
  // The refused height must leave the earlier one in force, since the row distance below is still
  // h + h / 3.
  EXPECT_EQ(list->SetItemHeight(0, 300), LB_ERR);
  list->AddString(" 1\t上海主站");
  list->AddString(" 2\t深圳主站");
  auto* q = qobject_cast<QListWidget*>(WidgetOf(list));
  ASSERT_NE(q, nullptr);
  // Qt lays items out lazily; this forces it, so the rectangles read next are current.
  q->doItemsLayout();
  EXPECT_EQ(q->visualItemRect(q->item(1)).top() - q->visualItemRect(q->item(0)).top(), h + h / 3);

  // The text after the tab starts at the stop: nothing is drawn between the number and it.
  const int stop = 40;  // dialog units: 60 pixels
  ASSERT_TRUE(list->SetTabStops(1, &stop));
  list->MoveWindow(0, 0, 200, 80);
  QImage image = q->viewport()->grab().toImage();
  QRect row = q->visualItemRect(q->item(0));
  // Tells whether any pixel of the first row differs from the background in columns x0 up to, not
  // including, x1. Column 1 of the same row supplies the background, so it has to be blank.
  auto inkIn = [&](int x0, int x1) {
    QRgb background = image.pixel(1, row.center().y());
    for (int x = x0; x < x1; ++x) {
      for (int y = row.top(); y <= row.bottom(); ++y) {
        if (image.pixel(x, y) != background) return true;
      }
    }
    return false;
  };
  // Starts at 30 to leave room for the number drawn at the left edge.
  EXPECT_FALSE(inkIn(30, 60)) << "the gap up to the stop";
  EXPECT_TRUE(inkIn(60, 100)) << "the name after it";
  CString text;
  list->GetText(0, text);
  EXPECT_EQ(text, CString(" 1\t上海主站")) << "the text keeps its tab";
}

TEST(CFontDialog, AnswererChoosesTheFontStartingFromTheOneGiven) {
  LOGFONT initial{};
  initial.lfHeight = -14;
  initial.lfWeight = FW_NORMAL;
  std::strcpy(initial.lfFaceName, "宋体");
  LOGFONT offered{};
  SetAnswerer([&](const AnswerRequest& r) {
    if (r.kind != AnswerKind::kFont || r.logFont == nullptr) return IDCANCEL;
    // logFont carries the font in and the choice out, so the offered values are copied before
    // being overwritten.
    offered = *r.logFont;
    r.logFont->lfHeight = -20;
    r.logFont->lfWeight = FW_BOLD;
    return IDOK;
  });
  CFontDialog dlg(&initial, CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(offered.lfHeight, -14);
  EXPECT_EQ(dlg.GetFaceName(), CString("宋体"));
  LOGFONT got{};
  dlg.GetCurrentFont(&got);
  EXPECT_EQ(got.lfHeight, -20);
  EXPECT_TRUE(dlg.IsBold());
  // The size is in tenths of a point: 20 * 72 / 96 = 15 points, hence 150.
  EXPECT_EQ(dlg.GetSize(), 150) << "20 pixels are 15 points";

  SetAnswerer([](const AnswerRequest&) { return IDCANCEL; });
  CFontDialog cancelled(&initial);
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
  cancelled.GetCurrentFont(&got);
  // This also needs initial to be untouched by the first dialog, which was answered with -20.
  EXPECT_EQ(got.lfHeight, -14) << "cancel keeps the font given";
  SetAnswerer(nullptr);
}

// An extended-selection list holds several selected items, read back in list order.
TEST_F(DialogKeysTest, AnExtendedSelectionListGivesItsSelectedItemsInOrder) {
  CListBox list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_EXTENDEDSEL, CRect(0, 0, 120, 80), &dlg_, 4001));
  for (const char* text : {"甲", "乙", "丙", "丁"}) list.AddString(text);
  // Selected as 3 then 1, so the result 1, 3 below shows list order and not the order of
  // selection.
  EXPECT_EQ(list.SetSel(3), 0);
  EXPECT_EQ(list.SetSel(1), 0);
  EXPECT_EQ(list.GetSelCount(), 2);
  int picked[4] = {-1, -1, -1, -1};
  ASSERT_EQ(list.GetSelItems(4, picked), 2);
  EXPECT_EQ(picked[0], 1);
  EXPECT_EQ(picked[1], 3);
  EXPECT_EQ(list.GetSelItems(1, picked), 1) << "no more than asked for";
  EXPECT_EQ(list.SetSel(3, FALSE), 0);
  EXPECT_EQ(list.GetSelCount(), 1);
  // Index -1 addresses all items at once.
  EXPECT_EQ(list.SetSel(-1, FALSE), 0);
  EXPECT_EQ(list.GetSelCount(), 0);
  // Four items have indexes 0 to 3, so 4 is the first one out of range.
  EXPECT_EQ(list.SetSel(4), LB_ERR);
  EXPECT_EQ(list.GetSelItems(4, nullptr), LB_ERR);
  list.DestroyWindow();
}
