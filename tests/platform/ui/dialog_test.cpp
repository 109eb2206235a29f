/*
 * Exercises dialogs through a sample whose handlers append to a shared log, so a test can compare
 * the exact sequence of notifications. Modal dialogs and message boxes are mostly answered by a
 * callback set with SetAnswerer, which may change controls and returns the id of the pressed
 * button; failed field checks come to the same callback as message boxes. Modeless tests act on
 * the Qt widgets behind the controls instead. The fixture loads the resources and empties the log
 * before a test, then drops the callback and pumps leftover messages after it.
 */
#include "platform/ui/dialog.h"
#include "platform/ui/frame.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/wnd_p.h"
#include "res/order_ids.h"
#include "res/resource.h"
#include "res/resource_table.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QLineEdit>
#include <QListWidget>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Shared by the SampleDialog instances of a test; SetUp empties it, and a test may clear it again
// to drop what creation logged.
std::vector<std::string> g_log;

class SampleDialog : public CDialog {
 public:
  explicit SampleDialog(CWnd* parent = nullptr) : CDialog(IDD_SAMPLE, parent) {}

  BOOL OnInitDialog() override {
    // The base call runs the data exchange, which ties m_kind and m_orders to their controls. It
    // has to come first, as the lines below already use both.
    CDialog::OnInitDialog();
    m_kind.AddString("期货");
    m_kind.AddString("期权");
    // The exchange in the base call set the index before these two strings were added, so the
    // selection is made again here.
    m_kind.SetCurSel(m_nKind);
    m_orders.InsertColumn(0, "合约", LVCFMT_LEFT, 60);
    m_orders.InsertColumn(1, "价格", LVCFMT_RIGHT, 60);
    m_orders.InsertItem(0, "IF2412");
    m_orders.SetItemText(0, 1, "3900.2");
    m_orders.InsertItem(1, "IC2412");
    g_log.push_back("init");
    return TRUE;
  }
  // Runs in both directions: members to controls when the dialog opens, controls to members on OK.
  // The DDX_Control lines come first to attach the member controls, and each DDV check directly
  // follows the DDX line of the value it checks.
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Control(pDX, IDC_SAMPLE_KIND, m_kind);
    DDX_Control(pDX, IDC_SAMPLE_ORDERS, m_orders);
    DDX_Text(pDX, IDC_SAMPLE_NAME, m_strName);
    DDV_MaxChars(pDX, m_strName, 8);
    DDX_Text(pDX, IDC_SAMPLE_COUNT, m_nCount);
    DDV_MinMaxInt(pDX, m_nCount, 1, 100);
    DDX_Text(pDX, IDC_SAMPLE_PRICE, m_dPrice);
    DDX_Check(pDX, IDC_SAMPLE_REMEMBER, m_bRemember);
    // The member holds the position within the radio group that starts at IDC_SAMPLE_BUY: 0 is
    // buy, 1 is sell.
    DDX_Radio(pDX, IDC_SAMPLE_BUY, m_nSide);
    DDX_CBIndex(pDX, IDC_SAMPLE_KIND, m_nKind);
  }
  void OnApply() { g_log.push_back("apply"); }
  void OnNameChange() { g_log.push_back("name changed"); }
  void OnKindChange() { g_log.push_back("kind " + std::to_string(m_kind.GetCurSel())); }
  void OnListChange() { g_log.push_back("list changed"); }
  void OnOrderClick(NMHDR* hdr, LRESULT* result) {
    // NMHDR is the first member of NMLISTVIEW, so the pointer can be widened to reach iItem. That
    // holds only for notifications that really carry an NMLISTVIEW.
    auto* nm = reinterpret_cast<NMLISTVIEW*>(hdr);
    g_log.push_back("order click " + std::to_string(nm->iItem) + " from " + std::to_string(hdr->idFrom));
    *result = 0;
  }
  void OnTabChange(NMHDR*, LRESULT*) { g_log.push_back("tab " + std::to_string(GetTabs()->GetCurSel())); }
  void OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
    // The cast serves only to compare addresses: a match shows that the sender passed in is the
    // dialog's own slider object.
    g_log.push_back("hscroll " + std::to_string(code) + " " + std::to_string(pos) + (bar == reinterpret_cast<CScrollBar*>(GetDlgItem(IDC_SAMPLE_SLIDER)) ? " slider" : ""));
  }
  CTabCtrl* GetTabs() { return static_cast<CTabCtrl*>(GetDlgItem(IDC_SAMPLE_TABS)); }

  // The defaults pass the checks in DoDataExchange (one character of at most 8, 5 within 1 to
  // 100), so a test that spoils one field gets a complaint about that field alone.
  CString m_strName = "甲";
  int m_nCount = 5;
  double m_dPrice = 1.5;
  int m_bRemember = 1;
  int m_nSide = 1;
  int m_nKind = 0;
  CComboBox m_kind;
  CListCtrl m_orders;

  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(SampleDialog, CDialog)
  ON_BN_CLICKED(IDC_SAMPLE_APPLY, OnApply)
  ON_EN_CHANGE(IDC_SAMPLE_NAME, OnNameChange)
  ON_CBN_SELCHANGE(IDC_SAMPLE_KIND, OnKindChange)
  ON_LBN_SELCHANGE(IDC_SAMPLE_LIST, OnListChange)
  ON_NOTIFY(NM_CLICK, IDC_SAMPLE_ORDERS, OnOrderClick)
  ON_NOTIFY(TCN_SELCHANGE, IDC_SAMPLE_TABS, OnTabChange)
  ON_WM_HSCROLL()
END_MESSAGE_MAP()

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadResources();
    g_log.clear();
  }
  void TearDown() override {
    // Answerers often capture test locals by reference, so none may stay installed past its test.
    SetAnswerer(nullptr);
    PumpMessages();
  }
};

TEST_F(DialogTest, ModalDialogAnsweredOkReadsTheFieldsBack) {
  SampleDialog dlg;
  SetAnswerer([](const AnswerRequest& r) {
    EXPECT_EQ(r.kind, AnswerKind::kDialog);
    CDialog* d = r.dialog;
    CString name;
    d->GetDlgItemText(IDC_SAMPLE_NAME, name);
    EXPECT_EQ(name, "甲") << "OnInitDialog loaded the members";
    // m_nSide starts as 1, the second button of the group.
    EXPECT_EQ(d->IsDlgButtonChecked(IDC_SAMPLE_SELL), 1u);
    d->SetDlgItemText(IDC_SAMPLE_NAME, "浦发银行");
    d->SetDlgItemInt(IDC_SAMPLE_COUNT, 42);
    // The blanks are deliberate: a number with spaces around it must still read as 12.25.
    d->SetDlgItemText(IDC_SAMPLE_PRICE, " 12.25 ");
    d->CheckDlgButton(IDC_SAMPLE_REMEMBER, 0);
    d->CheckRadioButton(IDC_SAMPLE_BUY, IDC_SAMPLE_SELL, IDC_SAMPLE_BUY);
    static_cast<CComboBox*>(d->GetDlgItem(IDC_SAMPLE_KIND))->SetCurSel(1);
    return IDOK;
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_strName, "浦发银行");
  EXPECT_EQ(dlg.m_nCount, 42);
  EXPECT_DOUBLE_EQ(dlg.m_dPrice, 12.25);
  EXPECT_EQ(dlg.m_bRemember, 0);
  EXPECT_EQ(dlg.m_nSide, 0);
  EXPECT_EQ(dlg.m_nKind, 1);
  EXPECT_EQ(dlg.GetSafeHwnd(), 0u) << "DoModal destroys its window";
  // The first "name changed" comes from the base OnInitDialog loading m_strName, before "init" is
  // logged; the second comes from the answerer's SetDlgItemText. Choosing the combo entry from
  // code adds no line.
  EXPECT_EQ(g_log, (std::vector<std::string>{"name changed", "init", "name changed"}))
      << "loading and answering the name edit both notify, as setting an edit's text does on Windows";
}

TEST_F(DialogTest, FailedChecksKeepTheDialogOpenUntilTheAnswerIsValid) {
  // Each bad value misses by little: 101 is one above the range, "12a" begins like a number, and
  // the long name has nine characters where eight are allowed.
  struct Case {
    const char* field;
    int id;
    const char* value;
    const char* message;
  } cases[] = {
      {"count out of range", IDC_SAMPLE_COUNT, "101", "请输入一个介于 1 和 100 之间的整数。"},
      {"count not a number", IDC_SAMPLE_COUNT, "12a", "请输入一个整数。"},
      {"price not a number", IDC_SAMPLE_PRICE, "x", "请输入一个数字。"},
      {"name too long", IDC_SAMPLE_NAME, "123456789", "最多只能输入 8 个字符。"},
  };
  for (const Case& c : cases) {
    SampleDialog dlg;
    std::vector<CString> messages;
    // Counts only the times the dialog itself is asked, since message boxes return earlier. Round
    // 0 gives the bad value, the failed check shows its message and keeps the dialog open, and
    // round 1 gives a good value, hence 2 in all.
    int round = 0;
    SetAnswerer([&](const AnswerRequest& r) {
      if (r.kind == AnswerKind::kMessageBox) {
        messages.push_back(r.text);
        return IDOK;
      }
      if (round++ == 0) {
        // The edit's limit would stop a person; a program can still put more text in.
        if (auto* e = qobject_cast<QLineEdit*>(WidgetOf(r.dialog->GetDlgItem(c.id)))) e->setMaxLength(100);
        r.dialog->SetDlgItemText(c.id, c.value);
      } else {
        // "7" is valid for both the count and the price, so one repair value serves both fields.
        r.dialog->SetDlgItemText(c.id, c.id == IDC_SAMPLE_NAME ? "乙" : "7");
      }
      return IDOK;
    });
    EXPECT_EQ(dlg.DoModal(), IDOK) << c.field;
    EXPECT_EQ(round, 2) << c.field;
    ASSERT_EQ(messages.size(), 1u) << c.field;
    EXPECT_EQ(messages[0], c.message) << c.field;
  }
}

TEST_F(DialogTest, CancelAndAnswersThatNeverEnd) {
  SampleDialog dlg;
  SetAnswerer([](const AnswerRequest& r) {
    r.dialog->SetDlgItemText(IDC_SAMPLE_NAME, "丙");
    return IDCANCEL;
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.m_strName, "甲") << "cancel reads nothing back";

  int asked = 0;
  // Apply is a button that does not end the dialog, so the answerer is asked again and again.
  // DoModal gives up after 100 answers and returns -1, which keeps a bad answerer from hanging a
  // test.
  SetAnswerer([&](const AnswerRequest&) {
    ++asked;
    return IDC_SAMPLE_APPLY;
  });
  EXPECT_EQ(dlg.DoModal(), -1);
  EXPECT_EQ(asked, 100);

  // No template has this id, so there is nothing to open.
  CDialog missing(4242);
  EXPECT_EQ(missing.DoModal(), -1);
}

// Destroys the dialog from inside its modal loop, as the frame does when it goes away under it;
// a later timer ends the dialog, so a loop that missed the destruction still returns.
class DialogKiller : public CWnd {
 public:
  // Not owned; it has to be set before the posted WM_USER is handled.
  CDialog* dialog = nullptr;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_USER) dialog->DestroyWindow();
    if (message == WM_TIMER) {
      // Stops the repeating timer, so EndDialog is called once.
      KillTimer(1);
      dialog->EndDialog(IDOK);
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

TEST_F(DialogTest, ModalLoopEndsWhenTheDialogIsDestroyedUnderIt) {
  SampleDialog dlg;
  DialogKiller killer;
  ASSERT_TRUE(killer.CreateMessageOnly());
  killer.dialog = &dlg;
  // Posted rather than sent, so that it is handled inside DoModal's loop, when the dialog's window
  // exists. No answerer is set here, so that loop really runs.
  ASSERT_TRUE(killer.PostMessage(WM_USER));
  // The fallback would end the dialog with IDOK, which differs from the expected -1: a missed
  // destruction fails the test after ten seconds instead of hanging it.
  ASSERT_EQ(killer.SetTimer(1, 10000), 1u);
  EXPECT_EQ(dlg.DoModal(), -1);
  EXPECT_EQ(dlg.GetSafeHwnd(), 0u);
  killer.DestroyWindow();
}

// A dialog of 330 x 255 pixels opens centred on its owner's window, a child owner standing for
// the window it lies in, and is pushed back inside the screen's available area; without a shown
// owner it is centred on that area.
TEST_F(DialogTest, ADialogOpensCentredOnItsOwnersWindowInsideTheAvailableArea) {
  // The expected positions below are worked out for this screen only.
  ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 800, 800));
  enum class Owner { kFrame, kChildOfFrame, kHiddenFrame, kNone };
  struct Case {
    Owner owner;
    CRect frame;
    // The numbers fit centres taken between inclusive edges. A frame over 300..699 by 200..499 has
    // its centre at 499, 349, and subtracting half the dialog, 165 and 127, gives 334, 222. For
    // the frame at 600, 600 the same sum gives 584, 622, which would stick out of the screen, so
    // the corner is pushed back to 800 - 330 = 470 and 800 - 255 = 545.
    CPoint topLeft;
  } cases[] = {
      {Owner::kFrame, CRect(300, 200, 700, 500), CPoint(334, 222)},
      {Owner::kChildOfFrame, CRect(300, 200, 700, 500), CPoint(334, 222)},
      {Owner::kFrame, CRect(0, -250, 400, 150), CPoint(34, 0)},
      {Owner::kFrame, CRect(600, 600, 900, 900), CPoint(470, 545)},
      {Owner::kHiddenFrame, CRect(600, 600, 900, 900), CPoint(234, 272)},
      {Owner::kNone, CRect(), CPoint(234, 272)},
  };
  for (const Case& c : cases) {
    // An MFC frame deletes itself once its window is destroyed, hence new without delete; frame
    // must not be used after its DestroyWindow.
    auto* frame = new CFrameWnd;
    ASSERT_TRUE(frame->CreateEx(0, nullptr, "owner", WS_OVERLAPPEDWINDOW, c.frame, nullptr, 0));
    // A frame that is never shown does not count as an owner, so its case expects the same place
    // as no owner at all.
    if (c.owner != Owner::kHiddenFrame) frame->ShowWindow(SW_SHOW);
    CWnd child;
    ASSERT_TRUE(child.Create(nullptr, "child", WS_CHILD | WS_VISIBLE, CRect(0, 0, 20, 20), frame, 1));
    CWnd* owner = c.owner == Owner::kNone ? nullptr : c.owner == Owner::kChildOfFrame ? &child : frame;
    SampleDialog dlg(owner);
    ASSERT_TRUE(dlg.Create(IDD_SAMPLE, owner));
    CRect r;
    dlg.GetWindowRect(&r);
    EXPECT_EQ(r.Size(), CSize(330, 255));
    EXPECT_EQ(r.TopLeft(), c.topLeft) << c.frame.left << "," << c.frame.top;
    // Taken down from the inside out, so the frame goes last, after the windows that depend on it.
    dlg.DestroyWindow();
    child.DestroyWindow();
    frame->DestroyWindow();
  }
}

TEST_F(DialogTest, ModelessDialogSendsControlNotifications) {
  SampleDialog dlg;
  ASSERT_TRUE(dlg.Create(IDD_SAMPLE));
  dlg.ShowWindow(SW_SHOW);
  // Drops the lines that creating the dialog logged, leaving only what the actions below cause.
  g_log.clear();

  CRect r;
  dlg.GetDlgItem(IDOK)->GetWindowRect(&r);
  EXPECT_EQ(r.Width(), 75) << "50 dialog units";

  auto widget = [&](int id) { return WidgetOf(dlg.GetDlgItem(id)); };
  qobject_cast<QAbstractButton*>(widget(IDC_SAMPLE_APPLY))->click();
  qobject_cast<QLineEdit*>(widget(IDC_SAMPLE_NAME))->setText("x");
  dlg.m_kind.SetCurSel(0);  // programmatic: no notification, as on Windows
  auto* combo = qobject_cast<QComboBox*>(widget(IDC_SAMPLE_KIND));
  combo->setCurrentIndex(1);  // what a person's choice does, then Qt tells
  emit combo->activated(1);
  auto* list = static_cast<CListBox*>(dlg.GetDlgItem(IDC_SAMPLE_LIST));
  list->AddString("一");
  list->AddString("二");
  // Selecting from code is silent. It also puts the current row on 1, so that the move to row 0 on
  // the widget is a real change and gives exactly one "list changed".
  list->SetCurSel(1);
  qobject_cast<QListWidget*>(widget(IDC_SAMPLE_LIST))->setCurrentRow(0);
  auto* tree = qobject_cast<QTreeWidget*>(widget(IDC_SAMPLE_ORDERS));
  emit tree->itemClicked(tree->topLevelItem(1), 0);
  // Qt makes the first inserted tab current, yet the expected log holds only "tab 1": filling the
  // control must not notify.
  dlg.GetTabs()->InsertItem(0, "持仓");
  dlg.GetTabs()->InsertItem(1, "委托");
  qobject_cast<QTabBar*>(widget(IDC_SAMPLE_TABS))->setCurrentIndex(1);
  qobject_cast<QSlider*>(widget(IDC_SAMPLE_SLIDER))->setValue(30);
  // Moving the slider from code is silent too, so 40 does not appear in the log, while 30, set on
  // the widget, does.
  static_cast<CSliderCtrl*>(dlg.GetDlgItem(IDC_SAMPLE_SLIDER))->SetPos(40);
  std::vector<std::string> want = {
      "apply", "name changed", "kind 1", "list changed",
      "order click 1 from " + std::to_string(IDC_SAMPLE_ORDERS), "tab 1", "hscroll 4 30 slider",
  };
  EXPECT_EQ(g_log, want);

  EXPECT_EQ(dlg.m_orders.GetItemText(0, 1), "3900.2");
  EXPECT_EQ(dlg.m_orders.GetItemCount(), 2);
  EXPECT_EQ(dlg.GetDlgItem(IDC_SAMPLE_ORDERS), &dlg.m_orders) << "DDX_Control made the member the control";
  dlg.m_orders.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  // A start of -1 means the search begins with the first row.
  EXPECT_EQ(dlg.m_orders.GetNextItem(-1, LVNI_SELECTED), 1);

  auto* spin = static_cast<CSpinButtonCtrl*>(dlg.GetDlgItem(IDC_SAMPLE_SPIN));
  EXPECT_EQ(spin->GetBuddy(), dlg.GetDlgItem(IDC_SAMPLE_COUNT));
  spin->SetRange32(0, 50);
  spin->SetPos(9);
  EXPECT_EQ(dlg.GetDlgItemInt(IDC_SAMPLE_COUNT), 9u) << "the buddy shows the position";
  // Starts as TRUE, so that FALSE can only come from the call. "9x" must count as no number at
  // all, not as 9.
  BOOL ok = TRUE;
  dlg.SetDlgItemText(IDC_SAMPLE_COUNT, "9x");
  EXPECT_EQ(dlg.GetDlgItemInt(IDC_SAMPLE_COUNT, &ok), 0u);
  EXPECT_FALSE(ok);

  auto* progress = static_cast<CProgressCtrl*>(dlg.GetDlgItem(IDC_SAMPLE_PROGRESS));
  progress->SetRange32(0, 20);
  // Two steps of 15 reach 30 in a range that ends at 20; the excess of 10 is the new position.
  progress->SetStep(15);
  progress->StepIt();
  progress->StepIt();
  EXPECT_EQ(progress->GetPos(), 10) << "wraps past the end";

  // An id of 0 matches no button in the range, so the whole group ends up unchecked.
  dlg.CheckRadioButton(IDC_SAMPLE_BUY, IDC_SAMPLE_SELL, 0);
  EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_SAMPLE_BUY) + dlg.IsDlgButtonChecked(IDC_SAMPLE_SELL), 0u);

  // Replaces the "9x" left above, which would fail the field check and keep OK from closing the
  // dialog.
  dlg.SetDlgItemText(IDC_SAMPLE_COUNT, "9");
  dlg.SendMessage(WM_COMMAND, IDOK);
  EXPECT_EQ(dlg.m_nCount, 9);
  EXPECT_FALSE(dlg.IsWindowVisible()) << "a modeless dialog hides on OK";
  EXPECT_TRUE(dlg.DestroyWindow());
  EXPECT_EQ(dlg.GetDlgItem(IDC_SAMPLE_NAME), nullptr);
}

TEST_F(DialogTest, MessageBoxesAskTheAnswerer) {
  std::vector<UINT> types;
  SetAnswerer([&](const AnswerRequest& r) {
    // The flags are recorded as they arrive, to show that AfxMessageBox and CWnd::MessageBox both
    // hand them over unchanged, icon bits included.
    types.push_back(r.type);
    EXPECT_EQ(r.text, "确定退出吗?");
    return IDYES;
  });
  EXPECT_EQ(AfxMessageBox("确定退出吗?", MB_YESNO | MB_ICONQUESTION), IDYES);
  CWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, nullptr, WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  EXPECT_EQ(wnd.MessageBox("确定退出吗?", "标题", MB_YESNOCANCEL), IDYES);
  EXPECT_EQ(types, (std::vector<UINT>{MB_YESNO | MB_ICONQUESTION, MB_YESNOCANCEL}));
  wnd.DestroyWindow();
}

// Without an answerer the box is a real widget: its buttons read in Chinese, whatever Qt's own
// translation says, and the one pressed gives its answer.
TEST(MessageBoxWidget, ButtonsCarryTheProgramsWordsAndAnswerTheirIds) {
  // This test does not use the fixture, so it makes sure itself that no answerer would step in for
  // the widget.
  SetAnswerer(nullptr);
  struct Case {
    UINT type;
    std::vector<QString> texts;
    int press;  // index of the button to press
    int answer;
  } cases[] = {
      {MB_OK, {QString::fromUtf16(u"确定")}, 0, IDOK},
      {MB_OKCANCEL, {QString::fromUtf16(u"确定"), QString::fromUtf16(u"取消")}, 1, IDCANCEL},
      {MB_YESNO, {QString::fromUtf16(u"是"), QString::fromUtf16(u"否")}, 1, IDNO},
      {MB_YESNOCANCEL, {QString::fromUtf16(u"是"), QString::fromUtf16(u"否"), QString::fromUtf16(u"取消")}, 0, IDYES},
  };
  for (const Case& c : cases) {
    std::vector<QString> seen;
    // Runs inside the box's own loop, once the box is on the screen.
    QTimer::singleShot(0, [&] {
      // The timer is set before AfxMessageBox blocks, and the box is then found as the active
      // modal widget.
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      // All texts are gathered before any click, because the click closes the box and leaves this
      // function.
      for (QAbstractButton* b : box->buttons()) seen.push_back(b->text());
      for (QAbstractButton* b : box->buttons()) {
        if (b->text() == c.texts[static_cast<size_t>(c.press)]) return b->click();
      }
      box->reject();  // no such button: the box must not wait for a person
    });
    EXPECT_EQ(AfxMessageBox("确定退出吗?", c.type), c.answer) << c.type;
    // Button order depends on the platform style, so both sides are sorted before comparing. The
    // sorting is done on a copy, as press is an index into the unsorted texts.
    std::vector<QString> want = c.texts;
    std::sort(want.begin(), want.end());
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, want) << c.type;
  }
}

}  // namespace

namespace {

// Records each WM_COMMAND before the base class handles it, so notifications are caught without
// message map entries. The low word of wParam is the control id, the high word the notification
// code.
class FocusLog : public CDialog {
 public:
  FocusLog() : CDialog(IDD_SAMPLE) {}
  std::vector<std::pair<UINT, UINT>> heard;  // control, code
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND) heard.push_back({LOWORD(wParam), HIWORD(wParam)});
    return CDialog::WindowProc(message, wParam, lParam);
  }
};

}  // namespace

// A child template opens inside the window it is made in, not as a window of its own; its edits and
// combo boxes tell the dialog when they take and lose the focus.
TEST_F(DialogTest, AChildTemplateLivesInItsParentAndFieldsTellTheirFocus) {
  FocusLog owner;
  ASSERT_TRUE(owner.Create(IDD_SAMPLE, nullptr));
  owner.ShowWindow(SW_SHOW);
  CDialog child(IDD_ORDER_LIST);
  ASSERT_TRUE(child.Create(IDD_ORDER_LIST, &owner));
  EXPECT_FALSE(WidgetOf(&child)->isWindow());
  EXPECT_EQ(WidgetOf(&child)->parentWidget(), WidgetOf(&owner));
  // The child is destroyed before the focus checks and before the owner that contains it.
  child.DestroyWindow();

  // Qt gives keyboard focus only to widgets of the active window, so the owner is activated first.
  QApplication::setActiveWindow(WidgetOf(&owner));
  owner.GetDlgItem(IDC_SAMPLE_NAME)->SetFocus();
  // Lets the first focus change be delivered before the next one starts.
  PumpMessages();
  owner.GetDlgItem(IDC_SAMPLE_KIND)->SetFocus();
  PumpMessages();
  // Searches instead of comparing the whole list, because heard may also hold other commands of
  // the dialog.
  auto heard = [&](UINT id, UINT code) {
    return std::find(owner.heard.begin(), owner.heard.end(), std::make_pair(id, code)) != owner.heard.end();
  };
  EXPECT_TRUE(heard(IDC_SAMPLE_NAME, EN_SETFOCUS));
  EXPECT_TRUE(heard(IDC_SAMPLE_NAME, EN_KILLFOCUS));
  EXPECT_TRUE(heard(IDC_SAMPLE_KIND, CBN_SETFOCUS));
  owner.DestroyWindow();
}
