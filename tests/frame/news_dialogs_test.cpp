// The dialogs that lend the 财经信息 popup to their own menu bar, the title supplement and the
// followed category, run from the frame's commands against the simulator.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "frame/main_frame.h"
#include "market/info_dlg.h"
#include "market/news_store.h"
#include "market/news_supply_dlg.h"
#include "pages/grid_ctrl_news.h"
#include "platform/ui/date_time_ctrl.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_pump.h"
#include "res/info_ids.h"
#include "tests/support/temp_dir.h"
#include "res/settings_ids.h"
#include "terminal_fixture.h"

namespace {

constexpr UINT kThirdCategory = NEWS_ALL_COMMAND + 3;  // 34002, a category of its own in the shipped Newsfl.cfg

class NewsDialogs : public TerminalFixture {
 protected:
  void TearDown() override {
    CloseMainFrame();
    g_nNewsHighlightItem = 0;
    TerminalFixture::TearDown();
  }
  // The frame once the catch-up has brought the titles a previous run had not seen.
  CMainFrame* Open(uint32_t newsNum = 0) {
    WriteWorkingFolder();
    if (newsNum != 0) {
      std::string profile = ReadFile(kTestProfile);
      profile.insert(profile.find("[System]\r\n") + 10, "NewsNum=" + std::to_string(newsNum) + "\r\n");
      WriteFile(kTestProfile, profile);
    }
    CMainFrame* frame = OpenDocument();
    if (frame == nullptr || frame->m_pNewsMenu == nullptr) return nullptr;
    if (!PumpMessagesUntil([&] { return service_->Requests(PKT_NEWS_CATCHUP) == 1; }, kWaitMs)) return nullptr;
    return frame;
  }
  static std::string MenuText(CMenu* menu, UINT position) {
    CString text;
    if (menu != nullptr) menu->GetMenuString(position, text, MF_BYPOSITION);
    return static_cast<const char*>(text);
  }
  static std::string ItemText(CDialog* dlg, UINT id) {
    CString text;
    dlg->GetDlgItemText(static_cast<int>(id), text);
    return static_cast<const char*>(text);
  }
};

TEST_F(NewsDialogs, TheSupplementAsksForTheChosenCategoryAndGivesThePopupBack) {
  const std::vector<SimNewsTitle> sim = service_->NewsTitles();
  CMainFrame* frame = Open(sim.back().id);
  ASSERT_NE(frame, nullptr);
  CMenu* bar = frame->GetMenu();
  const HMENU news = frame->m_pNewsMenu->GetSafeHmenu();
  ASSERT_EQ(MenuText(bar, 1), "财经信息");

  int round = 0;
  bool lentWhileOpen = false, greyed = false;
  std::string category;
  SetAnswerer([&](const AnswerRequest& r) {
    if (r.kind == AnswerKind::kMessageBox) {
      asked_.push_back({r.kind, static_cast<const char*>(r.text), "", 0, {}});
      return IDOK;
    }
    if (r.kind != AnswerKind::kDialog || r.dialog->m_nIDTemplate != IDD_NEWS_SUPPLY) return IDCANCEL;
    CDialog* dlg = r.dialog;
    switch (round++) {
      case 0:
        // The popup is the dialog's now, not the frame's, with the entries it cannot take greyed.
        lentWhileOpen = MenuText(dlg->GetMenu(), 0) == "财经信息分类菜单" && dlg->GetMenu()->GetSubMenu(0)->GetSafeHmenu() == news &&
                        MenuText(bar, 1) != "财经信息";
        greyed = (dlg->GetMenu()->GetMenuState(NEWS_ALL_COMMAND, MF_BYCOMMAND) & MF_GRAYED) != 0 &&
                 (dlg->GetMenu()->GetMenuState(NEWS_SUPPLEMENT_COMMAND, MF_BYCOMMAND) & MF_GRAYED) != 0;
        return IDOK;  // no category yet
      case 1:
        dlg->SendMessage(WM_COMMAND, kThirdCategory, 0);
        category = ItemText(dlg, IDC_NEWS_CATEGORY);
        dlg->SetDlgItemText(static_cast<int>(IDC_NEWS_SUPPLY_END_HOUR), "24");
        return IDOK;  // an hour out of range
      default:
        // The simulator's titles end at its own clock: the span is its last three days.
        if (auto* start = dynamic_cast<CDateTimeCtrl*>(dlg->GetDlgItem(static_cast<int>(IDC_NEWS_SUPPLY_START_DATE))))
          start->SetTime(CTime(sim.back().time - 2 * 86400));
        if (auto* end = dynamic_cast<CDateTimeCtrl*>(dlg->GetDlgItem(static_cast<int>(IDC_NEWS_SUPPLY_END_DATE))))
          end->SetTime(CTime(sim.back().time));
        dlg->SetDlgItemText(static_cast<int>(IDC_NEWS_SUPPLY_END_HOUR), "23");
        return IDOK;
    }
  });
  const int before = g_nNewsTitles;
  frame->SendMessage(WM_COMMAND, NEWS_SUPPLEMENT_COMMAND, 0);
  EXPECT_TRUE(lentWhileOpen);
  EXPECT_TRUE(greyed);
  EXPECT_FALSE(category.empty());
  ASSERT_GE(asked_.size(), 2u);
  EXPECT_EQ(asked_[asked_.size() - 2].text, "您未先选择待补充的财经信息分类!");
  EXPECT_EQ(round, 3) << "the hour of 24 kept the dialog open";
  // The frame has its popup back where it was, and the server is asked for yesterday's titles.
  EXPECT_EQ(MenuText(bar, 1), "财经信息");
  EXPECT_EQ(bar->GetSubMenu(1)->GetSafeHmenu(), news);
  ASSERT_TRUE(PumpMessagesUntil([&] { return service_->Requests(PKT_NEWS_SUPPLEMENT) == 1; }, kWaitMs));
  EXPECT_TRUE(PumpMessagesUntil([&] { return g_nNewsTitles > before; }, kWaitMs)) << "the supplement brought no titles";
}

TEST(NewsSupplySpan, TheFramesTestOfTheSpan) {
  struct Case {
    int now, start, end;
    bool valid;
  } const cases[] = {
      {26122714, 26122600, 26122623, true},   // yesterday, the whole day
      {26122714, 26122714, 26122714, true},   // this hour
      {26122714, 26122716, 26122723, true},   // a start two hours ahead, an end later today
      {26122714, 26122717, 26122723, false},  // a start three hours ahead
      {26122714, 25122700, 25122723, false},  // a year back
      {26122714, 26112700, 26122623, true},   // a month back is 10000 in these numbers
      {26122714, 26122100, 26122623, true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsNewsSupplySpanValid(c.now, c.start, c.end), c.valid) << c.start << " " << c.end;
}

TEST_F(NewsDialogs, TheFollowedCategoryIsPickedFromTheLentPopupAndWrittenAtClose) {
  CMainFrame* frame = Open();
  ASSERT_NE(frame, nullptr);
  CMenu* bar = frame->GetMenu();
  std::string shown;
  bool lent = false;
  SetAnswerer([&](const AnswerRequest& r) {
    if (r.kind != AnswerKind::kDialog || r.dialog->m_nIDTemplate != IDD_NEWS_CARE) return IDCANCEL;
    lent = MenuText(r.dialog->GetMenu(), 0) == "财经信息分类菜单" && MenuText(bar, 1) != "财经信息";
    r.dialog->SendMessage(WM_COMMAND, kThirdCategory, 0);
    shown = ItemText(r.dialog, IDC_NEWS_CATEGORY);
    return IDOK;
  });
  frame->SendMessage(WM_COMMAND, ID_NEWS_CARE, 0);
  EXPECT_TRUE(lent);
  CString name;
  frame->m_pNewsMenu->GetMenuString(kThirdCategory, name, MF_BYCOMMAND);
  EXPECT_EQ(shown, static_cast<const char*>(name));
  EXPECT_EQ(g_nNewsHighlightItem, 3);
  EXPECT_EQ(MenuText(bar, 1), "财经信息");

  // Cancel keeps the category; the next start reads the one written at close.
  SetAnswerer([&](const AnswerRequest& r) {
    if (r.kind == AnswerKind::kDialog) r.dialog->SendMessage(WM_COMMAND, kThirdCategory - 1, 0);
    return IDCANCEL;
  });
  frame->SendMessage(WM_COMMAND, ID_NEWS_CARE, 0);
  EXPECT_EQ(g_nNewsHighlightItem, 3);
  CloseMainFrame();
  EXPECT_NE(ReadFile("viDadevi.cfg").find("NewsTypeCare=3"), std::string::npos);
  g_nNewsHighlightItem = 0;
  ASSERT_NE(OpenDocument(), nullptr);
  EXPECT_EQ(g_nNewsHighlightItem, 3);
}

// Keeps the messages that reach it, as a news page would get them.
class OwnerWindow : public CWnd {
 public:
  std::vector<std::pair<UINT, LPARAM>> got;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == UM_NEWS_GOTO) got.emplace_back(message, lParam);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

TEST_F(NewsDialogs, TheInformationWindowPrintsItsTextAndPagesThroughItsOwner) {
  CMainFrame* frame = Open();
  ASSERT_NE(frame, nullptr);
  CInfoDlg* info = frame->InfoDlg();
  ASSERT_NE(info, nullptr);
  ASSERT_NE(info->GetMenu(), nullptr);
  EXPECT_EQ(MenuText(info->GetMenu(), 0) + MenuText(info->GetMenu(), 1) + MenuText(info->GetMenu(), 2), "打印前条后条");
  OwnerWindow owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, "", WS_OVERLAPPEDWINDOW, CRect(0, 0, 100, 100), nullptr, 0));
  std::string text;
  for (int i = 0; i < 120; ++i) text += "第" + std::to_string(i) + "行 沪深两市今日成交放大, 板块轮动加快。\r\n";
  info->ShowNewsText("12-27 10:00沪深要闻: 今日综述", text.c_str(), 0, &owner);

  // 后条 and 前条 go to the owner as the news page's paging.
  info->SendMessage(WM_COMMAND, ID_INFO_NEXT, 0);
  info->SendMessage(WM_COMMAND, ID_INFO_PREVIOUS, 0);
  PumpMessagesUntil([&] { return owner.got.size() == 2; }, kWaitMs);
  const std::vector<std::pair<UINT, LPARAM>> paged{{UM_NEWS_GOTO, ID_INFO_NEXT}, {UM_NEWS_GOTO, ID_INFO_PREVIOUS}};
  EXPECT_EQ(owner.got, paged);

  // 打印 puts the title and every line on pages of the printer the answerer names.
  TempDir out("info-print-");
  const std::string pdf = out.File("info.pdf");
  SetAnswerer([&](const AnswerRequest& r) {
    if (r.kind == AnswerKind::kPrint) *r.fileName = pdf.c_str();
    return IDOK;
  });
  info->SendMessage(WM_COMMAND, ID_INFO_PRINT, 0);
  std::ifstream file(pdf, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), {});
  size_t pages = 0;
  for (size_t at = bytes.find("/Type /Page\n"); at != std::string::npos; at = bytes.find("/Type /Page\n", at + 1)) ++pages;
  EXPECT_GE(pages, 2u) << "120 lines do not fit one page";
  owner.DestroyWindow();
}

}  // namespace
