/*
 * Runs the password dialog modally without a user: the answerer installed before DoModal is called
 * for the dialog, and for message boxes or dialogs opened from it, fills in the controls and
 * returns the id of the button that ends it. After DoModal the tests read the dialog's result
 * fields and the caller's string, which the dialog received by pointer. The fixture supplies the
 * owner window and loads the resources the dialog is built from.
 */
#include <gtest/gtest.h>

#include "core/messages.h"
#include "platform/ui/answerer.h"
#include "platform/ui/message_pump.h"
#include "res/resource_table.h"
#include "res/trade_small_ids.h"
#include "trade/ui/password_dialog.h"
#include "trade/ui/soft_keypad.h"

namespace {

class PasswordDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadResources();
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_OVERLAPPEDWINDOW, CRect(50, 50, 450, 350), nullptr, 0));
  }
  // The answerer captured locals of the test body by reference, and these are gone by now, so it
  // is cleared before the window is destroyed and the remaining messages are pumped.
  void TearDown() override {
    SetAnswerer(nullptr);
    owner.DestroyWindow();
    PumpMessages();
  }
  // IsWindowVisible is true only if the parent is visible too, so the dialog has to be shown
  // before a control can be asked.
  static bool Visible(CDialog* d, UINT id) {
    d->ShowWindow(SW_SHOW);
    return d->GetDlgItem(static_cast<int>(id))->IsWindowVisible() != FALSE;
  }
  CWnd owner;
};

// What is typed, and what the dialog and the caller's string hold afterwards.
TEST_F(PasswordDialog, ChangeModeTakesTheNewPasswordOnlyWhenTypedTwiceAlike) {
  struct Case {
    const char* typedNew;
    const char* typedConfirm;
    bool accepted;
  } cases[] = {{"4321", "4321", true}, {"4321", "4322", false}, {"", "", true}};
  // Two empty boxes count as alike, so the third case replaces 1234 with an empty password.
  for (const Case& c : cases) {
    CString value = "1234";
    CDlgPassword dlg("修改交易密码", &value, PASSWORD_MODE_CHANGE, &owner);
    std::vector<CString> boxes;
    int round = 0;
    SetAnswerer([&](const AnswerRequest& r) {
      // The mismatch box goes through the same answerer. It is closed with OK and does not count
      // as a round, so the next call for the dialog is round 1 and cancels it.
      if (r.kind == AnswerKind::kMessageBox) {
        boxes.push_back(r.text);
        return IDOK;
      }
      if (round++ > 0) return IDCANCEL;  // the dialog stayed open after the mismatch
      CDialog* d = r.dialog;
      CString caption;
      d->GetWindowText(caption);
      EXPECT_EQ(caption, CString("修改交易密码"));
      EXPECT_TRUE(Visible(d, IDC_PWD_OLD));
      EXPECT_TRUE(Visible(d, IDC_PWD_CONFIRM));
      d->SetDlgItemText(static_cast<int>(IDC_PWD_OLD), "1234");
      d->SetDlgItemText(static_cast<int>(IDC_PWD_NEW), c.typedNew);
      d->SetDlgItemText(static_cast<int>(IDC_PWD_CONFIRM), c.typedConfirm);
      return IDOK;
    });
    const INT_PTR result = dlg.DoModal();
    EXPECT_EQ(result, c.accepted ? IDOK : IDCANCEL) << c.typedConfirm;
    EXPECT_EQ(dlg.m_nResult, c.accepted ? 1 : 0);
    EXPECT_EQ(value, CString(c.accepted ? c.typedNew : "1234"));
    EXPECT_EQ(dlg.m_strOld, CString("1234")) << "the caller compares the old password";
    EXPECT_EQ(boxes, c.accepted ? std::vector<CString>{} : std::vector<CString>{"两次密码输入不一致!"});
  }
}

TEST_F(PasswordDialog, EnterModeShowsOneRowAndComparesWithTheCallersPassword) {
  for (const char* typed : {"888888", "888889"}) {
    CString value = "888888";
    CDlgPassword dlg("输入管理密码", &value, PASSWORD_MODE_ENTER, &owner);
    SetAnswerer([&](const AnswerRequest& r) {
      CDialog* d = r.dialog;
      for (UINT id : {IDC_PWD_OLD_LABEL, IDC_PWD_OLD, IDC_PWD_CONFIRM_LABEL, IDC_PWD_CONFIRM}) EXPECT_FALSE(Visible(d, id)) << id;
      EXPECT_TRUE(Visible(d, IDC_PWD_NEW));
      d->SetDlgItemText(static_cast<int>(IDC_PWD_NEW), typed);
      return IDOK;
    });
    EXPECT_EQ(dlg.DoModal(), IDOK) << "enter mode closes either way";
    // DoModal returns IDOK for a wrong password as well, so a caller has to look at m_nResult to
    // tell the two apart.
    EXPECT_EQ(dlg.m_nResult, CString(typed) == value ? 1 : 0) << typed;
    EXPECT_EQ(value, CString("888888")) << "enter mode never changes the caller's password";
  }
}

TEST_F(PasswordDialog, APasswordTakesNineteenCharactersAtMost) {
  CString value;
  CDlgPassword dlg("修改", &value, PASSWORD_MODE_CHANGE, &owner);
  SetAnswerer([&](const AnswerRequest& r) {
    CDialog* d = r.dialog;
    for (UINT id : {IDC_PWD_NEW, IDC_PWD_CONFIRM}) {
      CEdit* edit = static_cast<CEdit*>(d->GetDlgItem(static_cast<int>(id)));
      edit->SetFocus();
      edit->SetWindowText("");
      // The text is inserted with ReplaceSel because an edit's length limit does not apply to
      // SetWindowText. Of the 20 characters the final 0 is dropped.
      edit->ReplaceSel("12345678901234567890");
    }
    return IDOK;
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(value, CString("1234567890123456789"));
}

// The keypad types the digit its key shows into the edit of the button pressed.
TEST_F(PasswordDialog, TheKeypadButtonTypesIntoItsEdit) {
  CString value;
  CDlgPassword dlg("修改", &value, PASSWORD_MODE_CHANGE, &owner);
  CString typed;
  SetAnswerer([&](const AnswerRequest& r) {
    CDialog* d = r.dialog;
    // Pressing the keypad button opens a second dialog, so the answerer is entered again while its
    // call for dlg is still running. This branch serves the keypad and presses its key 3.
    if (d != &dlg) {
      CString digit;
      // The label is read rather than assumed to be 3, since the edit must receive the digit shown
      // and not the key's position.
      d->GetDlgItem(1408 + 3)->GetWindowText(digit);
      typed = digit;
      d->SendMessage(WM_COMMAND, 1408 + 3, 0);
      return IDOK;
    }
    d->SendMessage(WM_COMMAND, IDC_PWD_KEYPAD_CONFIRM, 0);
    // Messages still queued from the keypad have to reach the dialog before the edits are read.
    PumpMessages();
    CString confirm;
    d->GetDlgItemText(static_cast<int>(IDC_PWD_CONFIRM), confirm);
    EXPECT_EQ(confirm, typed);
    CString other;
    d->GetDlgItemText(static_cast<int>(IDC_PWD_NEW), other);
    EXPECT_TRUE(other.IsEmpty());
    return IDCANCEL;
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(typed.GetLength(), 1);
}

}  // namespace
