// A stock's company information and information lists in the running frame against the simulated
// quote server: F10 on a report row, the item menu, the files it leaves, and a list that pages.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "chart/f10_files.h"
#include "core/code_tables.h"
#include "core/quote_store.h"
#include "frame/main_frame.h"
#include "market/info_dlg.h"
#include "market/report_page_view.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/wm.h"
#include "res/info_ids.h"
#include "sim/info_service.h"
#include "terminal_fixture.h"

namespace {

// Drives the information window as a user would, by commands and keys sent to the frame's windows,
// and reads back its caption, text and menu states. A fatal failure in SetUp skips the test body,
// so the tests may use frame_ and info_ without checking them again.
class CompanyInfoFrame : public TerminalFixture {
 protected:
  void SetUp() override {
    TerminalFixture::SetUp();
    RegisterReportPage();
    WriteWorkingFolder();
    CopyShippedFiles({"TblCol.cfg", "Menu.Cfg", "BlkIdSys.cfg"});
    frame_ = OpenDocument();
    ASSERT_NE(frame_, nullptr);
    frame_->MoveWindow(CRect(0, 0, 1000, 700), TRUE);
    // The code tables fill while messages are pumped. Without this wait the FindCodeRec checks in
    // the tests could run against empty tables.
    ASSERT_TRUE(PumpMessagesUntil([] { return g_nZqCodes > 0 && g_nQhCodes > 0; }, kWaitMs));
    info_ = frame_->InfoDlg();
    ASSERT_NE(info_, nullptr);
  }
  // The frame closes first, so no report page is still open when its view class is withdrawn.
  void TearDown() override {
    CloseMainFrame();
    SetPageViewClass(PAGE_REPORT, nullptr);
    TerminalFixture::TearDown();
  }
  CString Caption() {
    CString text;
    info_->GetWindowText(text);
    return text;
  }
  CString Text() {
    CString text;
    info_->TextPane()->GetWindowText(text);
    return text;
  }
  UINT MenuState(UINT id) { return info_->GetMenu()->GetMenuState(id, MF_BYCOMMAND); }
  CMainFrame* frame_ = nullptr;
  CInfoDlg* info_ = nullptr;
};

// Walks one window through its states in order: empty, filled by the reply, another item chosen,
// asked again, hidden, reused for HTML and cleared. Each step starts from what the one before
// left, so the steps cannot be reordered.
TEST_F(CompanyInfoFrame, F10OnAStockRowShowsItsCompanyInformationWithTheItemMenu) {
  frame_->SendMessage(WM_COMMAND, MenuCommandOf(frame_, {"行情报价", "沪深分类股", "上证A股"}), 0);
  auto* page = dynamic_cast<CReportPageView*>(frame_->GetActiveView());
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(PumpMessagesUntil([&] { return !page->m_rows.empty(); }, kWaitMs));
  page->SetSelectedRow(0);
  const ST_BlkItem row = page->m_rows[static_cast<size_t>(page->m_nTopRow)];
  ST_ContractKey key{};
  // Relies on a report row and a contract key sharing their first seven bytes. The key's other
  // fields stay zero from the initialiser.
  std::memcpy(&key, &row, 7);
  const ST_CodeRec* rec = FindCodeRec(&key, false);
  ASSERT_NE(rec, nullptr);
  // Both lengths are given because a code of six bytes or a name of eight may fill its field with
  // no terminating zero.
  const std::string code(rec->code, 6), name(rec->name, strnlen(rec->name, 8));

  // No files yet: the window opens empty, the reply brings every item and both files.
  page->SendMessage(WM_KEYDOWN, VK_F10, 0);
  // Checked before any pumping, so the window must appear within the key message itself and not
  // with the reply.
  EXPECT_TRUE(info_->IsWindowVisible());
  ASSERT_TRUE(PumpMessagesUntil([&] { return info_->m_items.size() == kSimF10Items; }, kWaitMs));
  EXPECT_EQ(info_->m_byKind, INFO_KIND_COMPANY);
  CMenu* bar = info_->GetMenu();
  // Three entries belong to the bar itself and each item adds one. The same 3 is what remains
  // below once the items are gone.
  ASSERT_EQ(bar->GetMenuItemCount(), 3 + kSimF10Items);
  CString entry;
  // Item commands count from zero, so FIRST + 1 is the second item, and m_nCurItem is 1 after it
  // is chosen.
  bar->GetMenuString(ID_INFO_ITEM_FIRST + 1, entry, MF_BYCOMMAND);
  EXPECT_EQ(entry, "公司概况");
  EXPECT_TRUE(MenuState(ID_INFO_PREVIOUS) & MF_GRAYED);
  EXPECT_TRUE(MenuState(ID_INFO_NEXT) & MF_GRAYED);
  EXPECT_FALSE(info_->List()->IsWindowVisible());
  EXPECT_TRUE(info_->TextPane()->IsWindowVisible());
  EXPECT_EQ(info_->GetDlgItem(IDC_INFO_TEXT), &info_->m_edit) << "the text pane is the window's own edit";
  EXPECT_NE(std::string(Caption()).find("【公司资讯】" + code + " " + name + " - 最新提示"), std::string::npos) << Caption();
  EXPECT_NE(std::string(Text()).find("最新提示"), std::string::npos);
  // Both files share one stem made from the contract's wire key and differ only in their
  // extension.
  const std::string stem = F10PathStem(MakeWireKey(key));
  EXPECT_TRUE(std::filesystem::exists(stem + ".F10"));
  EXPECT_TRUE(std::filesystem::exists(stem + ".TXT"));

  // An item of the menu shows its own text.
  info_->SendMessage(WM_COMMAND, ID_INFO_ITEM_FIRST + 1, 0);
  EXPECT_NE(std::string(Caption()).find("公司概况"), std::string::npos);
  EXPECT_NE(std::string(Text()).find("公司名称"), std::string::npos);
  // The first item's heading must be gone, which shows that the pane's text was replaced and not
  // added to.
  EXPECT_EQ(std::string(Text()).find("最新提示"), std::string::npos);

  // F10 again asks after the newest item the files hold; the answer replaces that item only and
  // the shown item stays.
  page->SendMessage(WM_KEYDOWN, VK_F10, 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return service_->Requests(0x0B10) == 2; }, kWaitMs));
  // The count above tells only that the second question reached the service. This further pumping
  // lets the answer in before the window is checked, or the checks could pass on the old state.
  PumpMessages();
  EXPECT_EQ(info_->m_items.size(), static_cast<size_t>(kSimF10Items));
  EXPECT_EQ(info_->m_nCurItem, 1);
  EXPECT_NE(std::string(Text()).find("公司名称"), std::string::npos);

  // Enter hides it and keeps it; the next content shown replaces it, menu entries and all.
  info_->SendMessage(WM_COMMAND, IDOK, 0);
  EXPECT_FALSE(info_->IsWindowVisible());
  EXPECT_EQ(bar->GetMenuItemCount(), 3 + kSimF10Items);
  info_->ShowHtml("t", "<p>x</p>", frame_);
  EXPECT_EQ(bar->GetMenuItemCount(), 3);
  EXPECT_FALSE(info_->TextPane()->IsWindowVisible());
  page->SendMessage(WM_KEYDOWN, VK_F10, 0);
  // Nothing is pumped between the key and this check, so a reply cannot have supplied the entries.
  EXPECT_EQ(bar->GetMenuItemCount(), 3 + kSimF10Items) << "from the files the first reply wrote";

  // Esc clears it: the item entries go and the paging entries come back.
  info_->SendMessage(WM_COMMAND, IDCANCEL, 0);
  EXPECT_FALSE(info_->IsWindowVisible());
  EXPECT_EQ(bar->GetMenuItemCount(), 3);
  EXPECT_FALSE(MenuState(ID_INFO_NEXT) & MF_GRAYED);
}

TEST_F(CompanyInfoFrame, AnInformationListPagesAndShowsEachItemsText) {
  ST_ContractKey key{};
  key.market = 0x11;
  std::memcpy(key.code, "600000", 6);
  ASSERT_NE(FindCodeRec(&key, false), nullptr);
  ST_InfoItem items[3] = {};
  // Each item gets its own numbers so that a text can be traced to its line. Item 2 has time
  // 93200, shown as 09:32, offset 702 and length 0x10002, and the text awaited for it names 702
  // and 2.
  for (int i = 0; i < 3; ++i) {
    items[i].date = 20261216 + i;
    items[i].time = 93000 + i * 100;
    std::snprintf(items[i].title, sizeof items[i].title, "资讯%d", i);
    items[i].offset = 700 + i;
    items[i].length = 0x10000 + i;
  }
  const ST_WireKey wire = MakeWireKey(key);
  info_->ShowInfoMineList(wire, items, 3, &items[2], frame_, INFO_KIND_HISTORY_LIST);
  ASSERT_TRUE(info_->IsWindowVisible());
  EXPECT_NE(std::string(Caption()).find("【个股历史资讯】600000"), std::string::npos);
  CListBox* list = info_->List();
  EXPECT_TRUE(list->IsWindowVisible());
  ASSERT_EQ(list->GetCount(), 3);
  CString line;
  list->GetText(0, line);
  EXPECT_EQ(line, "26-12-18 09:32  资讯2") << "newest first";
  EXPECT_EQ(list->GetCurSel(), 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return std::string(Text()).find("第 702 条 (2)") != std::string::npos; }, kWaitMs)) << Text();

  info_->SendMessage(WM_COMMAND, ID_INFO_NEXT, 0);
  EXPECT_EQ(list->GetCurSel(), 1);
  ASSERT_TRUE(PumpMessagesUntil([&] { return std::string(Text()).find("第 701 条 (1)") != std::string::npos; }, kWaitMs)) << Text();
  info_->SendMessage(WM_COMMAND, ID_INFO_NEXT, 0);
  info_->SendMessage(WM_COMMAND, ID_INFO_NEXT, 0);
  EXPECT_EQ(list->GetCurSel(), 2) << "the last line stays";
  // Three requests: one for the opening line and one for each of the two moves that changed the
  // line.
  ASSERT_TRUE(PumpMessagesUntil([&] { return service_->Requests(0x0B40) == 3; }, kWaitMs));
  info_->SendMessage(WM_COMMAND, ID_INFO_PREVIOUS, 0);
  EXPECT_EQ(list->GetCurSel(), 1);
  ASSERT_TRUE(PumpMessagesUntil([&] { return service_->Requests(0x0B40) == 4; }, kWaitMs));

  // A real-time list asks by 0xB50; Esc empties the list and hides it.
  info_->ShowInfoMineList(wire, items, 3, &items[0], frame_, INFO_KIND_REALTIME_LIST);
  EXPECT_EQ(list->GetCurSel(), 2);
  ASSERT_TRUE(PumpMessagesUntil([&] { return std::string(Text()).find("【个股实时资讯】") != std::string::npos; }, kWaitMs));
  EXPECT_EQ(service_->Requests(0x0B50), 1);
  info_->SendMessage(WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(list->GetCount(), 0);
  EXPECT_FALSE(list->IsWindowVisible());
}

// The template pages: an article is written into the body of the loaded one; a page whose head was
// changed closes the terminal at start-up.
class InfoTemplateFrame : public TerminalFixture {
 protected:
  void TearDown() override {
    CloseMainFrame();
    TerminalFixture::TearDown();
  }
  // Puts the three shipped pages into the working folder, damaged or as they are. Call it before
  // OpenDocument, since the pages are looked at when the terminal starts.
  void WriteTemplates(bool damaged) {
    WriteWorkingFolder();
    for (const char* name : {"tesu1.htm", "tesu2.htm", "tesu3.htm"}) {
      std::ifstream shipped(std::string(SHUOHE_SOURCE_DIR "/dist/") + name, std::ios::binary);
      std::string page(std::istreambuf_iterator<char>(shipped), {});
      // The new word is as long as the old, so nothing after it shifts. A page without "info", or
      // one that could not be read, makes replace throw std::out_of_range and fails the test.
      if (damaged) page.replace(page.find("info"), 4, "INFO");
      WriteFile(name, page);
    }
  }
};

TEST_F(InfoTemplateFrame, AnArticleIsWrittenIntoTheTemplatePageOfItsSize) {
  WriteTemplates(false);
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  CInfoDlg* info = frame->InfoDlg();
  ASSERT_NE(info, nullptr);
  EXPECT_NE(info->TemplatePage().Find("leftmargin=12"), -1) << "size 3 loads tesu3.htm";
  // Font commands count from size 1, so FIRST + 4 is size 5. Sizes 3 and 5 both give the page with
  // leftmargin=12.
  frame->SendMessage(WM_COMMAND, ID_NEWS_FONT_FIRST + 4, 0);
  EXPECT_NE(info->TemplatePage().Find("leftmargin=12"), -1) << "size 5 keeps the third page";
  frame->SendMessage(WM_COMMAND, ID_NEWS_FONT_FIRST, 0);
  EXPECT_NE(info->TemplatePage().Find("leftmargin=4"), -1) << "size 1 loads tesu1.htm";
  info->ShowHtml("t", "<p>正文</p>", frame);
  EXPECT_NE(std::string(info->Browser()->GetPlainText()).find("正文"), std::string::npos);
  EXPECT_TRUE(asked_.empty());
  // FIRST + 2 is size 3, the size in force when the test began.
  frame->SendMessage(WM_COMMAND, ID_NEWS_FONT_FIRST + 2, 0);
}

TEST_F(InfoTemplateFrame, ADamagedTemplateHeadClosesTheTerminal) {
  WriteTemplates(true);
  ASSERT_NE(OpenDocument(), nullptr);
  // OpenDocument still returns a frame; the closing happens only as messages are pumped. TearDown
  // then calls CloseMainFrame with the frame already gone.
  EXPECT_TRUE(PumpMessagesUntil([] { return g_pMainFrame == nullptr; }, kWaitMs));
  ASSERT_FALSE(asked_.empty());
  EXPECT_EQ(asked_[0].text, "系统文件损坏, 退出");
}

}  // namespace
