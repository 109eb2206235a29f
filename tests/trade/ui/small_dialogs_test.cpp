/*
 * Drives the trade panel's small dialogs without a user. The modal ones take their input from an
 * answerer installed before DoModal, whose return value is the button that ends the dialog, while
 * the login wait is created modeless and is sent its cancel command directly. Results come back in
 * two ways: through members read after the dialog has ended, and through messages posted to the
 * owner, which keeps a log of them. Posted messages arrive only when the queue is pumped, so the
 * log is compared after PumpMessages.
 */
#include <gtest/gtest.h>

#include "core/messages.h"
#include "platform/ui/answerer.h"
#include "platform/ui/message_pump.h"
#include "res/resource_table.h"
#include "res/trade_ids.h"
#include "trade/ui/small_dialogs.h"

namespace {

// Records the messages the dialogs post to their owner.
class Owner : public CWnd {
 public:
  std::vector<std::pair<UINT, WPARAM>> heard;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Only these two messages are logged, as the window also receives creation and paint messages
    // that would spoil the comparison. The order of arrival is kept, and lParam is not recorded.
    if (message == UM_KEYPAD_KEY || message == UM_TRADE_NOTIFY) heard.push_back({message, wParam});
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class SmallDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadResources();
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_OVERLAPPEDWINDOW, CRect(50, 50, 450, 350), nullptr, 0));
  }
  // The answerer refers to locals of the finished test, so it is removed before destroying the
  // owner can send or pump anything.
  void TearDown() override {
    SetAnswerer(nullptr);
    owner.DestroyWindow();
    PumpMessages();
  }
  // The answerer sees the dialog before it is shown; shown, its hidden controls stay hidden.
  static bool Visible(CDialog* d, UINT id) {
    d->ShowWindow(SW_SHOW);
    return d->GetDlgItem(static_cast<int>(id))->IsWindowVisible() != FALSE;
  }
  Owner owner;
};

TEST_F(SmallDialogs, FourValuesWithTwoLabelsShowTwoRows) {
  CDlgFourValues dlg(&owner);
  dlg.m_strCaption = "止损设置";
  dlg.m_astrLabel[0] = "止损点数";
  dlg.m_astrLabel[1] = "止盈点数";
  dlg.m_anValue[0] = 5;
  dlg.m_anValue[1] = 8;
  SetAnswerer([&](const AnswerRequest& r) {
    CDialog* d = r.dialog;
    CString caption;
    d->GetWindowText(caption);
    EXPECT_EQ(caption, CString("止损设置"));
    // Labels 2 and 3 were left empty, and a row without a label hides both its label and its edit.
    for (UINT i = 0; i < 4; ++i) {
      EXPECT_EQ(Visible(d, IDC_TRADE_LABEL_FIRST + i), i < 2) << i;
      EXPECT_EQ(Visible(d, IDC_TRADE_VALUE_FIRST + i), i < 2) << i;
    }
    EXPECT_EQ(d->GetDlgItemInt(static_cast<int>(IDC_TRADE_VALUE_FIRST) + 1), 8u);
    d->SetDlgItemText(static_cast<int>(IDC_TRADE_VALUE_FIRST), "12");
    return IDOK;
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  // Only the first edit was changed, so 12 comes from the typed text and 8 is the preset value
  // read back unchanged.
  EXPECT_EQ(dlg.m_anValue[0], 12);
  EXPECT_EQ(dlg.m_anValue[1], 8);
}

TEST_F(SmallDialogs, InputValueEndedWithCancelOrderKeepsTheValueTyped) {
  struct Case {
    bool textMode;
    bool showCancelOrder;
    int button;
    bool cancelOrder;
    int result;
  } cases[] = {{false, true, static_cast<int>(IDC_TRADE_CANCEL_ORDER), true, IDOK},
               {false, false, IDOK, false, IDOK},
               {true, false, IDOK, false, IDOK}};
  for (const Case& c : cases) {
    CDlgInputValue dlg("改价", "价格", 3, &owner);
    dlg.m_bTextMode = c.textMode;
    dlg.m_strText = "旧";
    dlg.m_strSecondLine = "第二行";
    dlg.m_bShowCancelOrder = c.showCancelOrder;
    SetAnswerer([&](const AnswerRequest& r) {
      CDialog* d = r.dialog;
      EXPECT_EQ(Visible(d, IDC_TRADE_VALUE_FIRST), !c.textMode);
      EXPECT_EQ(Visible(d, IDC_TRADE_INPUT_TEXT), c.textMode);
      EXPECT_EQ(Visible(d, IDC_TRADE_CANCEL_ORDER), c.showCancelOrder);
      CString prompt, second;
      d->GetDlgItemText(static_cast<int>(IDC_TRADE_LABEL_FIRST), prompt);
      d->GetDlgItemText(static_cast<int>(IDC_TRADE_LABEL_FIRST) + 1, second);
      EXPECT_EQ(prompt, CString("价格"));
      EXPECT_EQ(second, CString("第二行"));
      // Both edits are filled although one of them is hidden, and the checks below expect both to
      // be read back in either mode.
      d->SetDlgItemText(static_cast<int>(IDC_TRADE_VALUE_FIRST), "7");
      d->SetDlgItemText(static_cast<int>(IDC_TRADE_INPUT_TEXT), "新");
      return c.button;
    });
    EXPECT_EQ(dlg.DoModal(), c.result);
    // The cancel-order button also ends the dialog with IDOK, so this flag is the only way for a
    // caller to tell it from OK.
    EXPECT_EQ(dlg.m_bCancelOrderPressed, c.cancelOrder);
    EXPECT_EQ(dlg.m_nValue, 7);
    EXPECT_EQ(dlg.m_strText, CString("新"));
  }
}

TEST_F(SmallDialogs, KeypadSendsEveryPressAndReturnsBelowItsOwner) {
  // The digits are shuffled: key 0 shows 3 and key 2 shows 1. Only the first ten entries are key
  // labels.
  const uint8_t layout[12] = {'3', '8', '1', '0', '9', '2', '7', '4', '6', '5', 0, 0};
  CDlgSoftKeypad keypad(CRect(120, 200, 220, 220), layout, &owner);
  SetAnswerer([&](const AnswerRequest& r) {
    CDialog* d = r.dialog;
    CRect place;
    d->GetWindowRect(&place);
    // The keypad's left edge is that of the given rectangle, and its top is 3 pixels below the
    // bottom edge: 220 + 3 = 223.
    EXPECT_EQ(place.TopLeft(), CPoint(120, 223));
    CString shown;
    for (int i = 0; i < 10; ++i) {
      d->GetDlgItemText(static_cast<int>(IDC_TRADE_KEY_FIRST) + i, shown);
      EXPECT_EQ(shown, CString(std::string(1, static_cast<char>(layout[i])).c_str())) << i;
    }
    // A double click on key 2 is two presses; then back and clear.
    for (UINT id : {IDC_TRADE_KEY_FIRST + 2, IDC_TRADE_KEY_FIRST + 2, IDC_TRADE_KEY_BACK, IDC_TRADE_KEY_CLEAR}) {
      d->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), static_cast<LPARAM>(d->GetDlgItem(static_cast<int>(id))->m_hWnd));
    }
    return IDOK;
  });
  EXPECT_EQ(keypad.DoModal(), IDOK);
  PumpMessages();
  // The messages carry the key's position and not its digit: key 2 shows 1 but sends 2. Back is 10
  // and clear is 11, and ending with OK adds the return key as the last message.
  const std::vector<std::pair<UINT, WPARAM>> want = {
      {UM_KEYPAD_KEY, 2}, {UM_KEYPAD_KEY, 2}, {UM_KEYPAD_KEY, 10}, {UM_KEYPAD_KEY, 11}, {UM_KEYPAD_KEY, KEYPAD_KEY_RETURN}};
  EXPECT_EQ(owner.heard, want);
}

TEST_F(SmallDialogs, SettleDateOpensOnTodayAndGivesTheDayChosen) {
  CDlgSettleDate dlg(&owner);
  SetAnswerer([&](const AnswerRequest& r) {
    auto* picker = dynamic_cast<CDateTimeCtrl*>(r.dialog->GetDlgItem(static_cast<int>(IDC_TRADE_SETTLE_DATE)));
    EXPECT_NE(picker, nullptr);
    // An ASSERT cannot be used in a lambda that returns a value, so a missing picker cancels the
    // dialog by hand instead of being dereferenced.
    if (picker == nullptr) return IDCANCEL;
    CTime shown;
    picker->GetTime(shown);
    const CTime today = CTime::GetCurrentTime();
    // Year, month and day are packed into one number, such as 20260227, so the time of day does
    // not enter the comparison.
    EXPECT_EQ(shown.GetYear() * 10000 + shown.GetMonth() * 100 + shown.GetDay(),
              today.GetYear() * 10000 + today.GetMonth() * 100 + today.GetDay());
    picker->SetTime(CTime(2026, 2, 27, 0, 0, 0));
    return IDOK;
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_time.GetTime(), CTime(2026, 2, 27, 0, 0, 0).GetTime());
}

TEST_F(SmallDialogs, CancelledLoginWaitTellsThePanel) {
  CDlgLoginWait wait("8001", 2, 0, owner.m_hWnd);
  ASSERT_TRUE(wait.Create(&owner));
  wait.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  PumpMessages();
  EXPECT_EQ(wait.m_nResult, LOGIN_WAIT_CANCELLED);
  EXPECT_EQ(owner.heard, (std::vector<std::pair<UINT, WPARAM>>{{UM_TRADE_NOTIFY, TN_CANCEL_LOGIN}}));
  // Cancelling hides the window but does not destroy it, so the test has to destroy it itself.
  EXPECT_FALSE(wait.IsWindowVisible());
  wait.DestroyWindow();
}

}  // namespace
