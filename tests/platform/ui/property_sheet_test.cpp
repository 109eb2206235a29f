/*
 * Runs modal property sheets on dialog templates defined in memory, with an answerer acting as the
 * user. DoModal calls the answerer, which types into the first page, may switch tabs and returns
 * the button to press; the pages then exchange their data and record the calls they get. A refused
 * OK brings a message box and another call to the answerer, so each answerer must end the sheet at
 * some point. The resource table has to be installed before a sheet is run.
 */
#include "platform/ui/property_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/message_pump.h"
#include "platform/ui/wnd_p.h"

#include <QTabBar>
#include "res/resource_table.h"

namespace {

constexpr UINT kFirstPage = 9001;
constexpr UINT kSecondPage = 9002;
constexpr UINT kCount = 100;
constexpr UINT kName = 101;

const DlgItemTemplate kFirstItems[] = {{kCount, DlgClass::kEdit, "", WS_TABSTOP, 10, 10, 40, 12}};
const DlgItemTemplate kSecondItems[] = {{kName, DlgClass::kEdit, "", WS_TABSTOP, 10, 10, 80, 12}};
const DialogTemplate kFirst = {kFirstPage, "基本", WS_CHILD, 120, 60, kFirstItems, 1};
const DialogTemplate kSecond = {kSecondPage, "其它", WS_CHILD, 160, 40, kSecondItems, 1};
const DialogTemplate* const kDialogs[] = {&kFirst, &kSecond};
// The 2 must match the number of entries in kDialogs; the remaining pointer and count pairs are
// empty.
const ResourceTable kTable = {kDialogs, 2, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0};

// A count of 1-9 on the first page; each page says what it heard.
class CountPage : public CPropertyPage {
 public:
  CountPage() : CPropertyPage(kFirstPage) {}
  // DDX_Text stores the typed number before DDV_MinMaxInt checks it, so a refused 12 still ends up
  // in count. The check has to follow the exchange of its own field.
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, static_cast<int>(kCount), count);
    DDV_MinMaxInt(pDX, count, 1, 9);
  }
  void OnOK() override { heard.push_back("ok"); }
  void OnCancel() override { heard.push_back("cancel"); }
  int count = 5;
  std::vector<std::string> heard;
};

class NamePage : public CPropertyPage {
 public:
  NamePage() : CPropertyPage(kSecondPage) {}
  BOOL OnSetActive() override {
    heard.push_back("active");
    return TRUE;
  }
  void OnOK() override { heard.push_back("ok"); }
  std::vector<std::string> heard;
};

class PropertySheet : public ::testing::Test {
 protected:
  void SetUp() override { SetResourceTable(&kTable); }
  void TearDown() override {
    // The answerer captures locals of the test by reference, so it must not outlive the test.
    SetAnswerer(nullptr);
    LoadResources();
    PumpMessages();
  }
};

struct Case {
  const char* typed;       // into the first page's count before the sheet is answered
  int switchTo;            // page chosen first, -1 none
  int answer;              // the sheet's button
  INT_PTR result;
  int count;  // the member takes what was typed even when the range check refuses it
  std::vector<std::string> boxes;
  std::vector<std::string> firstHeard;
  std::vector<std::string> secondHeard;
};

// In the fourth case 12 is refused twice, once when the tab is switched and once on OK, hence two
// boxes; the second round then cancels, and the second page never becomes active. In the first
// case that page hears "ok" without "active", since it was never brought to the front.
TEST_F(PropertySheet, TabsShowTheirPagesAndOkTakesTheDataOnlyWithinRange) {
  const Case cases[] = {
      {"7", -1, IDOK, IDOK, 7, {}, {"ok"}, {"ok"}},
      {"7", -1, IDCANCEL, IDCANCEL, 5, {}, {"cancel"}, {}},
      {"12", -1, IDOK, IDCANCEL, 12, {"请输入一个介于 1 和 9 之间的整数。"}, {"cancel"}, {}},
      {"12", 1, IDOK, IDCANCEL, 12, {"请输入一个介于 1 和 9 之间的整数。", "请输入一个介于 1 和 9 之间的整数。"}, {"cancel"}, {}},
      {"3", 1, IDOK, IDOK, 3, {}, {"ok"}, {"active", "ok"}},
  };
  for (const Case& c : cases) {
    CountPage first;
    NamePage second;
    CPropertySheet sheet("选项", nullptr, 0);
    sheet.AddPage(&first);
    sheet.AddPage(&second);
    std::vector<std::string> boxes;
    int rounds = 0;
    SetAnswerer([&](const AnswerRequest& r) {
      // Message boxes are answered before rounds is touched, so only calls for the sheet itself
      // count as rounds.
      if (r.kind == AnswerKind::kMessageBox) {
        boxes.emplace_back(r.text);
        return IDOK;
      }
      if (rounds++ > 0) return IDCANCEL;  // a refused OK keeps the sheet open: give up
      CString caption;
      r.dialog->GetWindowText(caption);
      EXPECT_EQ(caption, CString("选项"));
      auto* tab = static_cast<CTabCtrl*>(r.dialog->GetDlgItem(static_cast<int>(IDC_PROPSHEET_TAB)));
      EXPECT_EQ(tab->GetItemCount(), 2);
      EXPECT_EQ(sheet.GetActiveIndex(), 0);
      // The member's initial 5 has already been written to the control when the sheet first asks.
      EXPECT_EQ(first.GetDlgItemInt(static_cast<int>(kCount)), 5u);
      first.SetDlgItemText(static_cast<int>(kCount), c.typed);
      if (c.switchTo >= 0) {
        qobject_cast<QTabBar*>(WidgetOf(tab))->setCurrentIndex(c.switchTo);  // as a click would
        PumpMessages();
        // Cases with a count of up to 9 may change page; 12 has to leave index 0 in front.
        EXPECT_EQ(sheet.GetActiveIndex(), c.count <= 9 ? c.switchTo : 0) << "a page out of range stays in front";
      }
      return c.answer;
    });
    EXPECT_EQ(sheet.DoModal(), c.result) << c.typed;
    EXPECT_EQ(first.count, c.count);
    EXPECT_EQ(boxes, c.boxes);
    EXPECT_EQ(first.heard, c.firstHeard);
    EXPECT_EQ(second.heard, c.secondHeard);
  }
}

// Enter in a page presses the sheet's OK, which takes the page's data.
TEST_F(PropertySheet, EnterInAPagePressesTheSheetsOk) {
  CountPage first;
  CPropertySheet sheet("选项");
  sheet.AddPage(&first);
  SetAnswerer([&](const AnswerRequest&) {
    first.SetDlgItemText(static_cast<int>(kCount), "8");
    // The command goes to the page, not the sheet, as Enter in its edit box would send it. The 0
    // returned names no button, so the IDOK result can come only from this message.
    first.SendMessage(WM_COMMAND, IDOK, 0);
    return 0;
  });
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(first.count, 8);
  EXPECT_EQ(first.heard, std::vector<std::string>{"ok"});
}

}  // namespace
