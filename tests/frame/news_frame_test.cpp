// The news store in the running frame against the simulated quote server: the catch-up after login,
// pushed titles, texts by locator and by id, stale and hostile packets, and a restart.
#include <algorithm>
#include <string>
#include <vector>

#include "core/frame_settings.h"
#include "core/quote_session.h"
#include "frame/main_frame.h"
#include "market/news_page_view.h"
#include "market/news_store.h"
#include "platform/afx/profile.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_pump.h"
#include "res/info_ids.h"
#include "terminal_fixture.h"

namespace {

class NewsFrame : public TerminalFixture {
 protected:
  void TearDown() override {
    CloseMainFrame();
    g_nNewsFont = 3;
    TerminalFixture::TearDown();
  }
  // The working folder, its profile holding the newest id a previous run knew.
  void WriteFolder(uint32_t newsNum) {
    WriteWorkingFolder();
    std::string profile = ReadFile(kTestProfile);
    profile.insert(profile.find("[System]\r\n") + 10, "NewsNum=" + std::to_string(newsNum) + "\r\n");
    WriteFile(kTestProfile, profile);
  }
  static uint32_t NewestId() { return g_nNewsTitles > 0 ? g_pNewsTitles[g_nNewsTitles - 1].newsId : 0; }
  static std::string TitleOf(uint32_t id) {
    const int i = FindNewsById(id);
    return i < 0 ? std::string("(absent)") : std::string(g_pNewsTitles[i].title, strnlen(g_pNewsTitles[i].title, 82));
  }
  static std::string TextOf(const SimNewsTitle& t) { return t.text.substr(0, CSimNews::kMaxText - 1); }
  bool ShowsText(CMainFrame* frame, const std::string& text) {
    return PumpMessagesUntil([&] { return std::string(frame->m_strNewsText) == text; }, kWaitMs);
  }
};

TEST_F(NewsFrame, CatchUpPushesTextsAndARestart) {
  std::vector<SimNewsTitle> sim = service_->NewsTitles();
  ASSERT_EQ(sim.size(), 8000u);
  const uint32_t known = sim[3999].id;
  WriteFolder(known);
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);

  // The popup Newsfl.cfg describes; the categories wait for the news page.
  ASSERT_NE(frame->m_pNewsMenu, nullptr);
  CString text;
  frame->m_pNewsMenu->GetMenuString(0, text, MF_BYPOSITION);
  EXPECT_EQ(text, "全部财经信息");
  frame->m_pNewsMenu->GetMenuString(1, text, MF_BYPOSITION);
  EXPECT_EQ(text, "公司公告");
  EXPECT_EQ(frame->m_pNewsMenu->GetSubMenu(1)->GetMenuItemID(1), 34001u);
  EXPECT_EQ(frame->m_pNewsMenu->GetMenuItemID(3), 34002u);
  EXPECT_EQ(frame->m_pNewsMenu->GetMenuItemID(4), NEWS_SUPPLEMENT_COMMAND);

  // The catch-up names the newest id of the last run and brings the titles after it.
  ASSERT_TRUE(PumpMessagesUntil([] { return g_nNewsTitles == 4000; }, kWaitMs))
      << g_nNewsTitles;
  EXPECT_EQ(service_->LastRequestTime(0x6A10), static_cast<int32_t>(known));
  EXPECT_EQ(+g_pNewsTitles[0].newsId, sim[4000].id);
  EXPECT_EQ(NewestId(), sim.back().id);
  EXPECT_EQ(TitleOf(sim[5000].id), sim[5000].title) << "titles arrive descrambled";

  // A push lands on top; a push whose count runs past its packet changes nothing, and one whose
  // ids come out of order is put in order.
  service_->SetNewsOptions({.countPastPacket = true});
  service_->PushNews(2);
  service_->SetNewsOptions({.idsOutOfOrder = true});
  service_->PushNews(3);
  ASSERT_TRUE(PumpMessagesUntil([&] { return g_nNewsTitles > 4000; }, kWaitMs));
  sim = service_->NewsTitles();
  ASSERT_EQ(sim.size(), 8005u);
  EXPECT_EQ(g_nNewsTitles, 4003);
  EXPECT_EQ(FindNewsById(sim[8000].id), -1);
  EXPECT_EQ(FindNewsById(sim[8001].id), -1);
  for (int i = 1; i < g_nNewsTitles; ++i) ASSERT_LT(+g_pNewsTitles[i - 1].newsId, +g_pNewsTitles[i].newsId);
  EXPECT_EQ(NewestId(), sim[8004].id);
  EXPECT_EQ(TitleOf(sim[8004].id), sim[8004].title);
  EXPECT_EQ(g_dwFirstPushedNewsId, sim[8002].id);
  EXPECT_EQ(g_dwLastPushedNewsId, sim[8004].id);

  // Today's title by its locators, an older day's by id and type.
  service_->SetNewsOptions({});
  EXPECT_EQ(frame->m_pInfoDlg, nullptr) << "the information window is made by its first text";
  ASSERT_TRUE(frame->RequestNewsText(sim[8003].id, nullptr));
  EXPECT_TRUE(ShowsText(frame, TextOf(sim[8003])));
  EXPECT_EQ(service_->Requests(0x0A04), 1);
  EXPECT_TRUE(frame->m_pInfoDlg->IsWindowVisible());
  const std::string page(frame->m_pInfoDlg->Browser()->GetPlainText());
  EXPECT_NE(page.find(sim[8003].title.substr(12)), std::string::npos) << "the heading";
  EXPECT_EQ(page.find("document.title"), std::string::npos) << "no script text";
  // An HTML article: its link stays a link, its script is left out.
  const auto html = std::find_if(sim.begin() + 4000, sim.end(), [](const SimNewsTitle& t) { return (t.flags & 0x10) != 0; });
  ASSERT_NE(html, sim.end());
  ASSERT_TRUE(frame->RequestNewsText(html->id, nullptr));
  EXPECT_TRUE(ShowsText(frame, TextOf(*html)));
  const std::string htmlPage(frame->m_pInfoDlg->Browser()->GetPlainText());
  EXPECT_NE(htmlPage.find("原文"), std::string::npos);
  EXPECT_EQ(htmlPage.find("document.title"), std::string::npos);
  g_pNewsTitles[FindNewsById(sim[4500].id)].serverDay = static_cast<int16_t>(g_serverVersions.nServerDay - 1);
  ASSERT_TRUE(frame->RequestNewsText(sim[4500].id, nullptr));
  EXPECT_TRUE(ShowsText(frame, TextOf(sim[4500])));
  EXPECT_EQ(service_->Requests(0x6A08), 1);
  CString caption;
  frame->m_pInfoDlg->GetWindowText(caption);
  EXPECT_NE(std::string(caption).find(sim[4500].title), std::string::npos);

  // A late reply of an older request is dropped, not shown under the newer caption.
  service_->SetNewsOptions({.lateText = true});
  ASSERT_TRUE(frame->RequestNewsText(sim[4600].id, nullptr));
  ASSERT_TRUE(frame->RequestNewsText(sim[4700].id, nullptr));
  EXPECT_TRUE(ShowsText(frame, TextOf(sim[4700])));
  ASSERT_TRUE(PumpMessagesUntil([&] { return service_->Requests(0x0A04) == 4; }, kWaitMs));
  PumpMessagesUntil([] { return false; }, 300);
  EXPECT_EQ(std::string(frame->m_strNewsText), TextOf(sim[4700]));
  EXPECT_FALSE(frame->RequestNewsText(12345, nullptr)) << "an id the store does not hold";

  // 设置 › 文字资讯字体设置 sets the articles' size and hides the window until the next article.
  frame->SendMessage(WM_COMMAND, ID_NEWS_FONT_FIRST + 4, 0);
  EXPECT_EQ(g_nNewsFont, 5);
  EXPECT_FALSE(frame->m_pInfoDlg->IsWindowVisible());
  EXPECT_NE(frame->GetMenu()->GetMenuState(ID_NEWS_FONT_FIRST + 4, MF_BYCOMMAND), 0xFFFFFFFFu) << "the item is in the menu";

  // A restart keeps the titles (the newest 3,000 are loaded) and asks for those after the last push.
  CloseMainFrame();
  EXPECT_EQ(GetPrivateProfileInt("System", "NewsNum", 0, (dir_ + kTestProfile).c_str()), sim[8004].id);
  frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(g_nNewsTitles, NEWS_LOAD_RECORDS);
  EXPECT_EQ(NewestId(), sim[8004].id);
  EXPECT_EQ(TitleOf(sim[8004].id), sim[8004].title);
  ASSERT_TRUE(PumpMessagesUntil([&] { return service_->Requests(0x6A10) == 2; }, kWaitMs));
  EXPECT_EQ(service_->LastRequestTime(0x6A10), static_cast<int32_t>(sim[8004].id));
}

TEST_F(NewsFrame, NewsPagesListTheirCategoryNewestFirstAndOpenTheArticle) {
  RegisterNewsPage();
  std::vector<SimNewsTitle> sim = service_->NewsTitles();
  WriteFolder(sim[5000].id);
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(PumpMessagesUntil([] { return g_nNewsTitles == 2999; }, kWaitMs));
  auto page = [&] { return dynamic_cast<CNewsPageView*>(frame->GetActiveView()); };

  frame->SendMessage(WM_COMMAND, NEWS_ALL_COMMAND, 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return page() != nullptr; }, kWaitMs));
  CNewsPageView* all = page();
  EXPECT_EQ(all->m_grid.GetRowCount(), NEWS_PAGE_ROWS);
  EXPECT_EQ(all->m_grid.GetRowKey(0), sim.back().id) << "newest first";
  EXPECT_EQ(all->m_strTitle, "全部财经信息");

  service_->PushNews(2);
  ASSERT_TRUE(PumpMessagesUntil([&] { return all->m_grid.GetRowCount() == NEWS_PAGE_ROWS + 2; }, kWaitMs));
  sim = service_->NewsTitles();
  EXPECT_EQ(all->m_grid.GetRowKey(0), sim.back().id) << "a push lands on top";

  // Enter opens the selected row's article; 后条 the next one down.
  all->m_grid.SelectRow(1, FALSE, TRUE);
  all->SendMessage(UM_GRID_ENTER, 0, 0);
  EXPECT_TRUE(ShowsText(frame, TextOf(sim[sim.size() - 2])));
  all->SendMessage(UM_NEWS_GOTO, 0, NEWS_GOTO_NEXT);
  const uint32_t next = all->m_grid.GetRowKey(2);
  EXPECT_EQ(all->m_grid.GetSelectedRow(), 2);
  const auto shown = std::find_if(sim.begin(), sim.end(), [&](const SimNewsTitle& t) { return t.id == next; });
  ASSERT_NE(shown, sim.end());
  EXPECT_TRUE(ShowsText(frame, TextOf(*shown)));

  // A category lists only its types, under the group's name.
  frame->SendMessage(WM_COMMAND, NEWS_ALL_COMMAND + 1, 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return page() != nullptr && page()->Category() == 1; }, kWaitMs))
      << (void*)page() << " " << (void*)all << " " << (page() ? page()->Category() : -1);
  CNewsPageView* first = page();
  EXPECT_EQ(first->m_strTitle, "公司公告-沪市公告");
  ASSERT_GT(first->m_grid.GetRowCount(), 0);
  for (int r = 0; r < first->m_grid.GetRowCount(); ++r)
    ASSERT_EQ(+g_pNewsTitles[FindNewsById(first->m_grid.GetRowKey(r))].type, 1);
}

}  // namespace
