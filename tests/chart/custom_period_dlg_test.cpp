/*
 * Runs the custom period dialog without a user: a callback given to SetAnswerer edits the controls
 * and returns the button pressed while DoModal is running. The dialog reads and writes the global
 * g_wPeriodFlex, whose slots hold minutes, days and seconds in that order, so the fixture seeds it
 * before each test.
 */
#include "chart/custom_period_dlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/frame_settings.h"
#include "platform/ui/message_pump.h"
#include "res/resource_table.h"

namespace {

class CustomPeriodDlg : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadResources();
    g_wPeriodFlex[0] = 10;
    g_wPeriodFlex[1] = 15;
    g_wPeriodFlex[2] = 30;
  }
  // The range test's callback captures locals of the test body by reference, and these are gone by
  // now, so it is dropped before any message is pumped.
  void TearDown() override {
    SetAnswerer(nullptr);
    PumpMessages();
  }
};

TEST_F(CustomPeriodDlg, ShowsTheCustomPeriodsAndStoresTheMinutesChosen) {
  SetAnswerer([](const AnswerRequest& r) {
    EXPECT_EQ(r.kind, AnswerKind::kDialog);
    CDialog* d = r.dialog;
    CString caption;
    d->GetWindowText(caption);
    EXPECT_EQ(caption, "自定义周期设置");
    EXPECT_EQ(d->GetDlgItemInt(IDC_PERIOD_MINUTES), 10u);
    EXPECT_EQ(d->GetDlgItemInt(IDC_PERIOD_DAYS), 15u);
    EXPECT_EQ(d->GetDlgItemInt(IDC_PERIOD_SECONDS), 30u);
    EXPECT_TRUE(d->GetDlgItem(IDC_PERIOD_MINUTES)->IsWindowEnabled());
    for (UINT id : {IDC_PERIOD_DAYS, IDC_PERIOD_SECONDS}) EXPECT_FALSE(d->GetDlgItem(id)->IsWindowEnabled()) << id;
    for (UINT id : {IDC_PERIOD_BY_MINUTES, IDC_PERIOD_BY_DAYS, IDC_PERIOD_BY_SECONDS, IDC_PERIOD_MINUTES_SPIN,
                    IDC_PERIOD_DAYS_SPIN, IDC_PERIOD_SECONDS_SPIN}) {
      EXPECT_FALSE(d->GetDlgItem(id)->IsWindowVisible()) << id;
    }
    // Only the minutes change; the disabled days and seconds must come back from OK as 15 and 30.
    d->SetDlgItemInt(IDC_PERIOD_MINUTES, 7);
    return IDOK;
  });
  CCustomPeriodDlg dlg;
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ((std::vector<int>{g_wPeriodFlex[0], g_wPeriodFlex[1], g_wPeriodFlex[2]}), (std::vector<int>{7, 15, 30}));
}

// OK stores the three values only when each is within its range; otherwise the range is named and
// the dialog stays open.
TEST_F(CustomPeriodDlg, OkNeedsEveryValueWithinItsRange) {
  struct Case {
    UINT control;
    const char* text;
    const char* message;  // nullptr: accepted
  };
  const Case cases[] = {
      {IDC_PERIOD_MINUTES, "2", nullptr},
      {IDC_PERIOD_MINUTES, "1439", nullptr},
      {IDC_PERIOD_MINUTES, "1", "请输入一个介于 2 和 1439 之间的整数。"},
      {IDC_PERIOD_MINUTES, "1440", "请输入一个介于 2 和 1439 之间的整数。"},
      {IDC_PERIOD_DAYS, "366", nullptr},
      {IDC_PERIOD_DAYS, "367", "请输入一个介于 2 和 366 之间的整数。"},
      {IDC_PERIOD_SECONDS, "120", nullptr},
      {IDC_PERIOD_SECONDS, "121", "请输入一个介于 2 和 120 之间的整数。"},
      {IDC_PERIOD_SECONDS, "1", "请输入一个介于 2 和 120 之间的整数。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // An accepted case overwrites the globals: after "1439" slot 0 holds 1439, and the refused "1"
    // that follows expects 10 there. Seeding again keeps the rows independent.
    SetUp();
    std::vector<std::string> messages;
    int dialogAsks = 0;
    SetAnswerer([&](const AnswerRequest& r) {
      if (r.kind == AnswerKind::kMessageBox) {
        messages.emplace_back(static_cast<LPCSTR>(r.text));
        return IDOK;
      }
      // A refused value brings the dialog back for a second ask. Cancelling there ends DoModal;
      // pressing OK with the same text would only be refused again.
      if (++dialogAsks > 1) return IDCANCEL;  // still open after the refusal
      r.dialog->SetDlgItemText(c.control, c.text);
      return IDOK;
    });
    CCustomPeriodDlg dlg;
    const INT_PTR result = dlg.DoModal();
    const int stored = c.control == IDC_PERIOD_MINUTES ? g_wPeriodFlex[0]
                       : c.control == IDC_PERIOD_DAYS  ? g_wPeriodFlex[1]
                                                       : g_wPeriodFlex[2];
    if (c.message == nullptr) {
      EXPECT_EQ(result, IDOK);
      EXPECT_TRUE(messages.empty());
      EXPECT_EQ(stored, std::stoi(c.text));
    } else {
      EXPECT_EQ(result, IDCANCEL);
      EXPECT_EQ(dialogAsks, 2);
      EXPECT_EQ(messages, std::vector<std::string>{c.message});
      // All three slots are compared, since a refusal must store nothing, not even the two values
      // that are in range.
      EXPECT_EQ((std::vector<int>{g_wPeriodFlex[0], g_wPeriodFlex[1], g_wPeriodFlex[2]}),
                (std::vector<int>{10, 15, 30}));
    }
  }
}

}  // namespace
