// The dynamic menus the running frame builds from small configuration files, their commands and
// the keyboard-wizard rows they add.
#include <sys/stat.h>

#include <QMenu>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <utility>
#include <string>
#include <vector>

#include "core/code_search_rows.h"
#include "core/code_tables.h"
#include "core/frame_settings.h"
#include "core/market_records.h"
#include "core/menu_items.h"
#include "core/messages.h"
#include "frame/main_frame.h"
#include "pages/page_desc.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/shell.h"
#include "platform/ui/wnd_p.h"
#include "res/trade_bar_ids.h"
#include "platform/ui/wm.h"
#include "terminal_fixture.h"

namespace {

// An empty view that takes the place of the report page, so these tests see which page descriptor
// a command produces without the real report's tables.
class CStandInReport : public CBlankView {
  DECLARE_DYNCREATE(CStandInReport)
};
IMPLEMENT_DYNCREATE(CStandInReport, CBlankView)

struct MenuFiles {
  // Open writes the first two files even when they are empty, but skips the last two when empty,
  // so a copy already in the folder stays in use.
  std::string menu;
  std::string blkIdSys;
  std::string blkAttr;
  std::string menuTrade;
};

// Builds the frame from the texts a test hands to Open, then compares the menus as plain strings
// through PopupOf and Items. The same menu records are reached by id with FindMenuItemById and by
// key with FindMenuItemRec, and their wizard rows with WizardRow. The menus are read when the
// frame opens, so the files must be written first, and a test that opens twice closes the frame in
// between.
class DynamicMenus : public TerminalFixture {
 protected:
  void SetUp() override {
    TerminalFixture::SetUp();
    SetPageViewClass(PAGE_REPORT, RUNTIME_CLASS(CStandInReport));
    WriteWorkingFolder();
  }
  void TearDown() override {
    // A test's sink refers to its local variables, so it is removed before anything else runs.
    SetShellOpenSink(nullptr);
    CloseMainFrame();
    SetPageViewClass(PAGE_REPORT, nullptr);
    TerminalFixture::TearDown();
  }
  void Open(const MenuFiles& files, bool externalTrade = false) {
    WriteFile("Menu.Cfg", files.menu);
    WriteFile("BlkIdSys.cfg", files.blkIdSys);
    if (!files.blkAttr.empty()) WriteFile("BlkAttr.cfg", files.blkAttr);
    if (!files.menuTrade.empty()) WriteFile("MenuTrade.Cfg", files.menuTrade);
    if (externalTrade) {
      std::string profile = ReadFile(kTestProfile);
      // Inserts the switch right after the first line break, which makes it the profile's second
      // line.
      profile.insert(profile.find("\r\n") + 2, "外挂=1\r\n");
      WriteFile(kTestProfile, profile);
    }
    frame_ = OpenDocument();
    ASSERT_NE(frame_, nullptr);
  }
  CMenu* Bar() { return frame_->GetMenu(); }
  // A popup found by the texts of its menus from the bar down; NULL when there is none.
  CMenu* PopupOf(std::initializer_list<const char*> path) {
    // An empty path gives the bar itself. Texts must match in full, including a hot key after the
    // tab, and the first match wins; an item that is not a popup leads to null.
    CMenu* menu = Bar();
    for (const char* text : path) {
      CMenu* next = nullptr;
      for (int i = 0; menu != nullptr && i < menu->GetMenuItemCount() && next == nullptr; ++i) {
        CString item;
        menu->GetMenuString(static_cast<UINT>(i), item, MF_BYPOSITION);
        if (item == text) next = menu->GetSubMenu(i);
      }
      menu = next;
    }
    return menu;
  }
  // Each item as "text=id", "-" for a separator or "[text]" for a popup.
  static std::vector<std::string> Items(CMenu* menu) {
    // A null menu gives an empty list, so an empty result alone does not tell a missing popup from
    // an empty one.
    std::vector<std::string> items;
    for (int i = 0; menu != nullptr && i < menu->GetMenuItemCount(); ++i) {
      CString text;
      menu->GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
      const UINT id = menu->GetMenuItemID(i);
      // GetMenuItemID gives 0 for a separator and all ones for a popup, so both are sorted out
      // before the id is printed.
      if (id == 0) items.emplace_back("-");
      else if (id == 0xFFFFFFFF) items.push_back("[" + std::string(text) + "]");
      else items.push_back(std::string(text) + "=" + std::to_string(id));
    }
    return items;
  }
  // Compares whole texts, so the caller has to build the message exactly, name included.
  bool AskedAbout(const std::string& text) const {
    for (const Asked& a : asked_)
      if (a.text == text) return true;
    return false;
  }
  // The row of a wizard key as "code|abbreviation|name", empty when there is none.
  static std::string WizardRow(int32_t key) {
    const int row = g_codeSearchRows.FindKey(key);
    if (row < 0) return "";
    const ST_CodeSearchRow& r = g_codeSearchRows.Row(row);
    return std::string(r.text[0]) + "|" + r.text[1] + "|" + r.text[2];
  }

  CMainFrame* frame_ = nullptr;
};

// 过大 and 无空格 are here for items that must be refused. 沪深分类股, 涨幅 and 量比 are base ids to which a
// category's position is added: the second category is 200+1 under the first and 310+1 under the
// last. 沪深Ａ股 is spelled with a full-width letter, and the menu texts have to match it.
const char kBlockIds[] = "[BlkId]\n自选股=88\n期货=89\n过大=20000\n无空格=90\n沪深Ａ股=1\n沪深分类股=200\n涨幅=300\n量比=310\n";

}  // namespace

// Page items take the next ids with their key, kind and parameter; what cannot be an item is
// skipped, and a name BlkIdSys.cfg lacks is still an item, keyed 10000, after a message.
TEST_F(DynamicMenus, PageItemsGetTheirIdsKeysKindsParametersAndHotKeys) {
  // Only three lines become commands. 无空格 lacks the space before its parameter, 短 has no
  // parameter, 过大 names an id out of range and 怪 has an unknown kind. None of them uses up an id,
  // so the commands run 34200 to 34202 without a gap.
  Open({"[报价菜单]\n自选股=Z 3\n期货=X 5\n无空格=Z3\n短=Z\n过大=Z 1\n未知=Z 1\n分隔=-\n怪=? 1\n",
        kBlockIds, "[HotKey]\n88=71 自选\n", ""});
  EXPECT_EQ(Items(PopupOf({"行情报价"})),
            (std::vector<std::string>{"自选股\t71=34200", "期货=34201", "未知=34202", "-", "[自选板块]", "-", "-",
                                      "[沪深分类股]"}));
  const ST_MenuItemRec* rec = FindMenuItemById(34200);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->key, 88);
  EXPECT_EQ(rec->kind, 'Z');
  EXPECT_STREQ(rec->parameter, "3");
  EXPECT_EQ(FindMenuItemById(34201)->kind, 'Z') << "X is stored as Z";
  EXPECT_EQ(FindMenuItemById(34202)->key, MENU_BLOCK_ID_NONE);
  EXPECT_TRUE(AskedAbout(std::string(kMenuBlockNameUnknown) + "未知"));
  EXPECT_FALSE(AskedAbout(std::string(kMenuBlockNameUnknown) + "无空格"));
  ST_ContractKey key{};
  const int32_t id = 88;
  // A block list has no contract code; its block id lies as a 32-bit integer in the first four
  // code bytes.
  std::memcpy(key.code, &id, sizeof id);
  EXPECT_STREQ(GetPageTitle(PAGE_REPORT, 0x8400, key), "自选股") << "the title has no hot key";
}

// An alias repeats its record's command and text; a section on its own path is refused, and a
// chain of sections stops at eight.
TEST_F(DynamicMenus, AliasesRepeatACommandAndSectionsNeitherCycleNorNestPastEight) {
  std::string menu = "[报价菜单]\n沪深Ａ股=m 1\n环=T 环\n缺=~\n深=T 深1\n[环]\n沪深Ａ股=~\n再环=T 环\n";
  // Writes the sections 深1 to 深9, each holding one popup that leads to the next, which is longer
  // than the builder may follow.
  for (int k = 1; k <= 9; ++k) menu += "[深" + std::to_string(k) + "]\n下=T 深" + std::to_string(k + 1) + "\n";
  Open({menu, kBlockIds, "[HotKey]\n1=61\n", ""});
  // The alias shows its record's text, hot key and id, so both places send command 34200.
  EXPECT_EQ(Items(PopupOf({"行情报价", "环"})), (std::vector<std::string>{"沪深Ａ股\t61=34200", "[再环]"}));
  // The section refused as a cycle still leaves its popup in the menu, but without items.
  EXPECT_TRUE(Items(PopupOf({"行情报价", "环", "再环"})).empty());
  EXPECT_TRUE(AskedAbout(kMenuAliasUnknown));
  CMenu* level = PopupOf({"行情报价", "深"});
  int filled = 0;
  // Counts the popups that hold an item. 深1 to 深7 do; the popup meant for 深8 is there but empty
  // and ends the loop.
  while (level != nullptr && level->GetMenuItemCount() > 0) {
    ++filled;
    level = level->GetSubMenu(0);
  }
  EXPECT_EQ(filled, 7) << "报价菜单 and seven sections below it";
}

// Category items carry the category code; a ranking of kind 'r' ends with the whole A-share market.
TEST_F(DynamicMenus, CategoriesAndRankingsFollowStock) {
  Open({"[Stock]\n上证A股=17\n深证A股=33\n上证B股=18\n[沪深可调]\n沪深Ａ股=m 1\n[沪深排行]\n涨幅=r\n分隔=-\n量比=s\n",
        kBlockIds, "", ""});
  EXPECT_EQ(Items(PopupOf({"行情报价", "沪深分类股"})),
            (std::vector<std::string>{"上证A股=34200", "深证A股=34201", "上证B股=34202", "-", "沪深Ａ股=34203"}));
  // The category's position is added to the base id: 沪深分类股 is 200 and 深证A股 is second, so 200+1.
  EXPECT_EQ(FindMenuItemById(34201)->key, 201);
  EXPECT_STREQ(FindMenuItemById(34201)->parameter, "33");
  EXPECT_EQ(Items(PopupOf({"沪深排行"})), (std::vector<std::string>{"[涨幅]", "-", "[量比]"}));
  EXPECT_EQ(Items(PopupOf({"沪深排行", "涨幅"})),
            (std::vector<std::string>{"上证A股=34204", "深证A股=34205", "上证B股=34206", "-", "沪深Ａ股=34207"}));
  const ST_MenuItemRec* all = FindMenuItemById(34207);
  // The whole market follows three categories and so takes offset 3: 300+3.
  EXPECT_EQ(all->key, 303);
  EXPECT_STREQ(all->parameter, "1");
  // Kind 's' lists the three categories only, without the separator and the whole market that 'r'
  // adds.
  EXPECT_EQ(Items(PopupOf({"沪深排行", "量比"})).size(), 3u);
}

// 忽略委托、成交刷新 toggles the switch the panel's order and fill queries obey, checked while on.
TEST_F(DynamicMenus, IgnoringOrderRefreshesTogglesAndShowsChecked) {
  Open({"[Stock]\n沪市=1\n", kBlockIds, "", ""});
  QMenu* trade = nullptr;
  // The Qt menu is needed besides the CMenu, because the test has to emit its signal.
  for (QMenu* m : WidgetOf(frame_)->findChildren<QMenu*>())
    if (m->title() == QString::fromUtf16(u"交易")) trade = m;
  ASSERT_NE(trade, nullptr);
  auto checked = [&] {
    // The check mark is brought up to date when the menu is about to show, so the signal stands in
    // for opening it.
    emit trade->aboutToShow();
    const UINT state = PopupOf({"交易"})->GetMenuState(ID_IGNORE_ORDER_REFRESH, MF_BYCOMMAND);
    // A missing item gives all ones, which would also have the checked bit set and pass for a
    // checked item.
    EXPECT_NE(state, 0xFFFFFFFFu);
    return (state & MF_CHECKED) != 0;
  };
  // The switch is a global, so the test sets its starting value and does not rely on what ran
  // before.
  g_bWtCjRefreshOff = 0;
  EXPECT_FALSE(checked());
  frame_->SendMessage(WM_COMMAND, ID_IGNORE_ORDER_REFRESH, 0);
  EXPECT_EQ(g_bWtCjRefreshOff, 1);
  EXPECT_TRUE(checked());
  frame_->SendMessage(WM_COMMAND, ID_IGNORE_ORDER_REFRESH, 0);
  EXPECT_EQ(g_bWtCjRefreshOff, 0);
  EXPECT_FALSE(checked());
}

// The bar keeps its order with the inserted menus; the trade menu follows the external switch.
TEST_F(DynamicMenus, TheBarOrderAndTheTradeMenuFollowTheExternalSwitch) {
  struct Case {
    bool external;
    std::vector<std::string> trade;
  };
  // The external switch adds 外挂交易 and the program setup item, moves 禁用 from number 2 to 3 with its
  // id unchanged, and drops the separator before the programs.
  const Case cases[] = {
      {false,
       {"朔禾vez=35339", "-", "双击买卖价调:1.朔禾vez=33179", "             2.禁用=33181", "-", "启用闪电手=35337",
        "忽略委托、成交刷新=35336", "-", "下单=33900"}},
      {true,
       {"朔禾vez=35339", "-", "双击买卖价调:1.朔禾vez=33179", "             2.外挂交易=33180",
        "             3.禁用=33181", "-", "启用闪电手=35337", "忽略委托、成交刷新=35336", "外挂下单程序设置=35338",
        "下单=33900"}},
  };
  for (const Case& c : cases) {
    Open({"[Stock]\n沪市=1\n[颜色风格]\n经典=\n素雅=\n", kBlockIds, "", "[交易]\n下单=/opt/none\n"}, c.external);
    std::vector<std::string> bar;
    for (const std::string& item : Items(Bar())) bar.push_back(item);
    EXPECT_EQ(bar, (std::vector<std::string>{"[系统]", "[财经信息]", "[行情报价]", "[技术分析]", "[沪深排行]", "[沪深大盘]",
                                             "[设置]", "[交易]", "[大单]", "[屏幕]", "[帮助]"}));
    EXPECT_EQ(Items(PopupOf({"交易"})), c.trade) << c.external;
    EXPECT_EQ(Items(PopupOf({"设置", "颜色风格"})), (std::vector<std::string>{"经典=34900", "素雅=34901"}));
    EXPECT_EQ(frame_->m_nColorStyles, 2);
    CloseMainFrame();
    // Writes the folder afresh, since Open may have put the external switch into the profile.
    WriteWorkingFolder();
  }
}

// A command opens the page its record's kind names; a stale id changes nothing.
TEST_F(DynamicMenus, ACommandOpensThePageItsKindNames) {
  // The ids run on through the whole menu: 34200 is 自选股, 34201 and 34202 are the two categories,
  // and 34203 and 34204 the same two under 量比.
  Open({"[报价菜单]\n自选股=Z 3\n[Stock]\n上证A股=17\n深证A股=33\n[沪深排行]\n量比=s\n", kBlockIds, "", ""});
  frame_->SendMessage(WM_COMMAND, 34200, 0);
  ST_PageDesc* page = frame_->GetActivePage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->type, PAGE_REPORT);
  EXPECT_EQ(page->param, 0x8400);
  int32_t code = 0;
  std::memcpy(&code, page->key.code, sizeof code);
  EXPECT_EQ(code, 88);

  frame_->SendMessage(WM_COMMAND, 34204, 0);  // 量比 › 深证A股
  page = frame_->GetActivePage();
  EXPECT_EQ(page->param, 0x358121);
  EXPECT_EQ(page->key.market, 33);
  EXPECT_EQ(page->sidePanel, 9);
  std::memcpy(&code, page->key.code, sizeof code);
  // The base id of 量比 is 310, and 深证A股 is the second category: 310+1.
  EXPECT_EQ(code, 311);

  // A copy, because page points at the frame's own descriptor and would change along with it.
  const ST_PageDesc before = *page;
  // This id lies in the range for page items, 34200 to 34799, but no record was made for it.
  frame_->SendMessage(WM_COMMAND, 34700, 0);
  EXPECT_EQ(std::memcmp(frame_->GetActivePage(), &before, sizeof before), 0);
}

TEST_F(DynamicMenus, F6OpensTheDefaultWatchList) {
  // 甲 with block 5000 is listed second on purpose, so opening the first item of the list would not
  // pass.
  Open({"[报价菜单]\n沪深Ａ股=m 1\n", kBlockIds, "[System]\nNewBlkId=5002\n[UserBlock]\n乙=5001\n甲=5000\n", ""});
  const ST_PageDesc before = *frame_->GetActivePage();
  frame_->SendMessage(WM_KEYDOWN, VK_F6, static_cast<LPARAM>(0xFFFF0000u));
  ASSERT_TRUE(PumpMessagesUntil([&] { return std::memcmp(frame_->GetActivePage(), &before, sizeof before) != 0; }, kWaitMs));
  const ST_PageDesc shown = *frame_->GetActivePage();
  // 甲 is the second watch-list item and so has 34801. Its command must leave the page as F6 set
  // it, which shows that both lead to the same descriptor.
  frame_->SendMessage(WM_COMMAND, 34801, 0);  // 甲, the item of block 5000
  EXPECT_EQ(std::memcmp(frame_->GetActivePage(), &shown, sizeof shown), 0);
}

// The watch-list items and the hot keys become wizard rows after the initial data; a rebuilt
// watch list replaces its items, records and rows; a changed block id is written back at the end.
TEST_F(DynamicMenus, WatchListAndHotKeysBecomeWizardRowsAndTheWatchListRebuilds) {
  Open({"[报价菜单]\n沪深Ａ股=m 1\n", kBlockIds,
        "[System]\nNewBlkId=5002\n[HotKey]\n5000=91\n1=61\n[UserBlock]\n甲=5000\n乙=5001\n", ""});
  EXPECT_EQ(Items(PopupOf({"行情报价", "自选板块"})), (std::vector<std::string>{"甲\t91=34800", "乙=34801"}));
  // The rows are added only after the initial data has come, so the menu can be complete while the
  // wizard still lacks them.
  ASSERT_TRUE(PumpMessagesUntil([] { return g_codeSearchRows.FindKey(WIZKEY_COMMAND_BASE + 34800) >= 0; }, kWaitMs));
  // A watch list keeps its name in the first column and its hot key in the second; a page item has
  // its hot key first and its name last.
  EXPECT_EQ(WizardRow(WIZKEY_COMMAND_BASE + 34800), "甲|91|自选板");
  EXPECT_EQ(WizardRow(WIZKEY_COMMAND_BASE + 34801), "乙||自选板");
  EXPECT_EQ(WizardRow(WIZKEY_COMMAND_BASE + 34200), "61||沪深Ａ股");
  EXPECT_EQ(WizardRow(0x10000000 + 1263 + 1), "01||成交明细");
  EXPECT_EQ(WizardRow(0x10000000 + 1263 + 10), "10||个股资料");

  // The hot-key text, then Enter, runs its command.
  frame_->ShowCodeWizard(TRUE);
  frame_->m_codeWizard.SetSearchText("61");
  const int row = frame_->m_codeWizard.m_grid.GetSelectedRow();
  ASSERT_GE(row, 0);
  // The selected row's key is the command id plus the base for commands, which is how Enter finds
  // the command to run.
  EXPECT_EQ(frame_->m_codeWizard.m_grid.GetRowKey(row), static_cast<uint32_t>(WIZKEY_COMMAND_BASE + 34200));
  frame_->m_codeWizard.ChooseCode(VK_RETURN);
  ASSERT_TRUE(PumpMessagesUntil([this] { return frame_->GetActivePage() && frame_->GetActivePage()->type == PAGE_REPORT; },
                                kWaitMs));
  EXPECT_EQ(frame_->GetActivePage()->param, 0x8100);
  EXPECT_EQ(frame_->GetActivePage()->key.market, 1);

  WriteFile("BlkAttr.cfg", "[System]\nNewBlkId=5002\n[UserBlock]\n丙=5002\n");
  frame_->RebuildBlockMenu();
  EXPECT_EQ(Items(PopupOf({"行情报价", "自选板块"})), (std::vector<std::string>{"丙=34800"}));
  // Ids are handed out again from the start: 34800 now means block 5002, and 34801 must be gone
  // from the records as well as from the menu.
  EXPECT_EQ(FindMenuItemById(34800)->key, 5002);
  EXPECT_EQ(FindMenuItemById(34801), nullptr);
  EXPECT_EQ(WizardRow(WIZKEY_COMMAND_BASE + 34800), "丙||自选板");
  EXPECT_EQ(WizardRow(WIZKEY_COMMAND_BASE + 34801), "");
  EXPECT_EQ(WizardRow(WIZKEY_COMMAND_BASE + 34200), "61||沪深Ａ股") << "the other rows stay";

  // Differs from the 5002 in the file, so closing has something to write back.
  g_nNewBlkId = 5003;
  CloseMainFrame();
  EXPECT_NE(ReadFile("BlkAttr.cfg").find("NewBlkId=5003"), std::string::npos);
}

// What a range of ids or the menu cannot hold is not created.
TEST_F(DynamicMenus, ItemsPastTheirIdRangeAreNotCreated) {
  struct Case {
    const char* what;
    int items;
    int created;
  };
  // Each case asks for one item more than fits. The quote items fill 34200 to 34799 and stop right
  // before the watch list at 34800, whose 100 ids end before the styles at 34900.
  const Case cases[] = {{"quote", 601, 600}, {"watch list", 101, 100}, {"programs", 12, 11}, {"styles", 12, 11}};
  for (const Case& c : cases) {
    // All the texts are built in every round, but Open gets only the one under test and a minimal
    // menu for the rest.
    std::string menu = "[报价菜单]\n", ids = "[BlkId]\n", attr = "[UserBlock]\n", trade = "[交易]\n", styles = "[颜色风格]\n";
    for (int i = 0; i < c.items; ++i) {
      const std::string n = std::to_string(i);
      menu += "项" + n + "=Z " + n + "\n";
      ids += "项" + n + "=" + n + "\n";
      attr += "块" + n + "=" + std::to_string(5000 + i) + "\n";
      trade += "程序" + n + "=/opt/p" + n + "\n";
      styles += "风格" + n + "=\n";
    }
    const std::string what = c.what;
    Open({what == "quote" ? menu : what == "styles" ? styles : std::string("[Stock]\n沪市=1\n"), ids,
          what == "watch list" ? attr : "", what == "programs" ? trade : ""});
    CMenu* menuOf = what == "quote"      ? PopupOf({"行情报价"})
                    : what == "watch list" ? PopupOf({"行情报价", "自选板块"})
                    : what == "programs"   ? PopupOf({"交易"})
                                           : PopupOf({"设置", "颜色风格"});
    // Only generated names are counted, so fixed items, separators and popups in the same menu do
    // not disturb the number.
    int created = 0;
    for (const std::string& item : Items(menuOf))
      if (item.find("项") == 0 || item.find("块") == 0 || item.find("程序") == 0 || item.find("风格") == 0) ++created;
    EXPECT_EQ(created, c.created) << c.what;
    CloseMainFrame();
    WriteWorkingFolder();
  }
}

// A trade-menu program starts from its resolved folder; one that cannot start is reported.
TEST_F(DynamicMenus, TradeProgramsResolveTheirFoldersAndAMissingOneIsReported) {
  Open({"[Stock]\n沪市=1\n", kBlockIds, "", "[交易]\n桌面=%DeskTop%\\tool\n开始=%Programs%\\sub\\tool\n缺=/opt/none/x.exe\n"});
  // The personal programs folder stays empty while the common one gets sub/tool, so 开始 can be
  // found only by going on to the common folder.
  const std::string desk = dir_ + "desk", mine = dir_ + "mine", common = dir_ + "common";
  for (const std::string& d : {desk, mine, common + "/sub"}) std::filesystem::create_directories(d);
  for (const std::string& f : {desk + "/tool", common + "/sub/tool"}) {
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // mode is changed.
    std::ofstream(f) << "#!/bin/sh\n";
    ::chmod(f.c_str(), 0755);
  }
  // Replaces the frame's folders with ones in the test's own directory, so the result does not
  // depend on the machine.
  frame_->m_strDesktopFolder = desk.c_str();
  frame_->m_strProgramsFolder = mine.c_str();
  frame_->m_strCommonProgramsFolder = common.c_str();
  std::vector<std::string> started;
  // Records the target and reports success without starting a process.
  SetShellOpenSink([&started](ShellOpenKind kind, const std::string& target) {
    if (kind == ShellOpenKind::kProgram) started.push_back(target);
    return true;
  });
  for (UINT id = 33900; id <= 33902; ++id) frame_->SendMessage(WM_COMMAND, id, 0);
  // Two entries for three commands: 缺 never reaches the sink and is reported by a message.
  EXPECT_EQ(started, (std::vector<std::string>{desk + "/tool", common + "/sub/tool"}));
  EXPECT_TRUE(AskedAbout("缺 未安装!"));
}

// '[', '\', ']' after a contract and '=' after a variety fill the parameter of the list item with
// key 88 or 94 with the market and the name, and run its command.
TEST_F(DynamicMenus, TheWizardsListKeysNameTheContractInTheirItemsParameter) {
  // Both list items start with parameter 0, so the texts compared below can only come from the
  // wizard's keys.
  Open({"[报价菜单]\n期权=Z 0\n品种=Z 0\n", "[BlkId]\n期权=88\n品种=94\n沪深分类股=200\n", "", ""});
  ASSERT_TRUE(PumpMessagesUntil([] { return g_nQhCodes > 0; }, kWaitMs));
  // The first contract of a kind whose id begins with letters.
  auto find = [](const char* letters, uint8_t kind) {
    // A digit must follow the letters, so "m" does not pick a longer variety name that begins with
    // the same letter. The kind flag then separates futures from options on the same variety.
    for (int i = 0; i < g_nQhCodes; ++i) {
      const ST_QhContract& c = g_pQhContracts[i];
      if (std::strncmp(c.instrumentId, letters, std::strlen(letters)) == 0 && (c.kindFlags & kind) &&
          std::isdigit(static_cast<unsigned char>(c.instrumentId[std::strlen(letters)])))
        return i;
    }
    return -1;
  };
  struct Case {
    WPARAM request;
    const char* letters;
    uint8_t kind;
    char key;          // the key character, or the typed text's length for '='
    const char* typed;
    int nameLength;    // of the instrument id, 0 for all of it
    const char* suffix;
    int32_t listKey;
  };
  // '[' adds C, ']' adds P and '\' adds nothing. For an option the name is cut before its own C or
  // P mark, so SR709C5800 with length 5 gives SR709. With '=', the typed text shortens the id only
  // when it is exactly the variety's letters, in either case; "C" and "CU27" leave the whole id.
  const Case cases[] = {
      {UIR_OPTION_KEY, "cu", QH_KIND_FUTURES, '[', "", 0, "C", 88},
      {UIR_OPTION_KEY, "m", QH_KIND_OPTION, ']', "", 5, "P", 88},   // m2709-C-3100: up to the '-'
      {UIR_OPTION_KEY, "SR", QH_KIND_OPTION, '\\', "", 5, "", 88},  // SR709C5800: up to the C
      {UIR_OPTION_KEY, "cu", QH_KIND_OPTION, '[', "", 6, "C", 88},  // cu2709C72000
      {UIR_FUTURES_EQUALS, "cu", QH_KIND_FUTURES, '=', "CU", 2, "", 94},
      {UIR_FUTURES_EQUALS, "m", QH_KIND_FUTURES, '=', "M", 1, "", 94},
      {UIR_FUTURES_EQUALS, "cu", QH_KIND_FUTURES, '=', "C", 0, "", 94},    // no digit after "c"
      {UIR_FUTURES_EQUALS, "cu", QH_KIND_FUTURES, '=', "CU27", 0, "", 94},
  };
  for (const Case& c : cases) {
    const int i = find(c.letters, c.kind);
    ASSERT_GE(i, 0) << c.letters;
    CCodeSearchDlg& wizard = frame_->m_codeWizard;
    // Fills in what choosing a row would leave behind. The contract and the code record share one
    // index, so key and pointers must all come from the same i.
    wizard.m_nChosenKey = CODE_ID_QH + i;
    wizard.m_pChosenContract = &g_pQhContracts[i];
    wizard.m_pChosenCodeRec = &g_pQhCodes[i];
    std::snprintf(wizard.m_szText, sizeof wizard.m_szText, "%s", c.typed);
    frame_->SendMessage(UM_UI_REQUEST, c.request, static_cast<LPARAM>(c.key));
    // The length is bounded by the field's size, since an id that fills it may have no terminator.
    const std::string id(g_pQhContracts[i].instrumentId, strnlen(g_pQhContracts[i].instrumentId, QH_INSTRUMENT_LEN));
    char expected[64];
    // The parameter is the market in hex, a space, the name and the suffix; cu2709 with '[' ends
    // in "cu2709C".
    std::snprintf(expected, sizeof expected, "%x %s%s", g_pQhCodes[i].market,
                  (c.nameLength ? id.substr(0, static_cast<size_t>(c.nameLength)) : id).c_str(), c.suffix);
    ASSERT_NE(FindMenuItemRec(c.listKey), nullptr);
    EXPECT_STREQ(FindMenuItemRec(c.listKey)->parameter, expected) << id << " " << c.key;
    const int command = MenuKeyToCommand(c.listKey);
    EXPECT_TRUE(PumpMessagesUntil(
        [&] {
          const ST_PageDesc* page = frame_->GetActivePage();
          int32_t code = 0;
          if (page != nullptr) std::memcpy(&code, page->key.code, sizeof code);
          return page != nullptr && page->type == PAGE_REPORT && code == c.listKey;
        },
        kWaitMs))
        << command;
    // Goes back to a blank page, since several cases open the same list and the next wait would
    // otherwise succeed on the page left by this one.
    frame_->m_curPage = FreshPageDesc();
    frame_->m_curPage.type = PAGE_BLANK;
    frame_->GoToPage(nullptr);
  }
}

// The shipped files name every item's block id, so the menus build without a message.
TEST_F(DynamicMenus, TheShippedFilesBuildEveryMenuWithoutAMessage) {
  MenuFiles files;
  for (auto [name, bytes] : {std::pair{"Menu.Cfg", &files.menu}, std::pair{"BlkIdSys.cfg", &files.blkIdSys},
                             std::pair{"BlkAttr.cfg", &files.blkAttr}, std::pair{"MenuTrade.Cfg", &files.menuTrade}}) {
    std::ifstream shipped(std::string(SHUOHE_SOURCE_DIR "/dist/") + name, std::ios::binary);
    bytes->assign(std::istreambuf_iterator<char>(shipped), {});
    // Open skips an empty BlkAttr or MenuTrade text, so a file that could not be read would go
    // unnoticed later.
    ASSERT_FALSE(bytes->empty()) << name;
  }
  Open(files);
  // Other questions may be asked during the start; only messages that mention Menu.Cfg count here.
  for (const Asked& a : asked_) EXPECT_EQ(a.text.find("Menu.Cfg"), std::string::npos) << a.text;
  const std::vector<std::string> quote = Items(PopupOf({"行情报价"}));
  ASSERT_FALSE(quote.empty());
  EXPECT_EQ(quote[0], "沪深Ａ股\t61=34200");
  EXPECT_NE(FindMenuItemRec(88), nullptr) << "the options list";
  EXPECT_NE(FindMenuItemRec(94), nullptr) << "the variety list";
  EXPECT_EQ(Items(PopupOf({"行情报价", "自选板块"})).size(), 2u);
  EXPECT_FALSE(Items(PopupOf({"沪深排行", "涨跌幅排名"})).empty());
  EXPECT_FALSE(Items(PopupOf({"行情报价", "行业板块", "制造业"})).empty());
}

// 外挂下单程序设置: a renamed program keeps its item, a changed count rebuilds the items after the
// fixed ones, and MenuTrade.Cfg holds the list the next start reads; an unchanged list writes nothing.
TEST_F(DynamicMenus, TheOrderProgramListRebuildsItsItemsAndRewritesMenuTradeCfg) {
  Open({"[Stock]\n沪市=1\n", kBlockIds, "", "[交易]\n下单=/opt/a\n行情=/opt/b\n"}, true);
  const std::vector<std::string> fixed = {"朔禾vez=35339", "-", "双击买卖价调:1.朔禾vez=33179", "             2.外挂交易=33180",
                                          "             3.禁用=33181", "-", "启用闪电手=35337", "忽略委托、成交刷新=35336",
                                          "外挂下单程序设置=35338"};
  // Appends the expected programs to the nine fixed items, which must stay the same through every
  // edit.
  auto with = [&](std::vector<std::string> programs) {
    std::vector<std::string> items = fixed;
    items.insert(items.end(), programs.begin(), programs.end());
    return items;
  };
  struct Case {
    // Works on the list dialog while it is open; the other two fields are the menu and the file
    // expected after it closes with OK.
    std::function<void(CDialog*)> edit;
    std::vector<std::string> items;
    std::string file;
  } cases[] = {
      {[](CDialog* d) {
         // The command sent next opens a second dialog from inside the first, so its answer has to
         // be in place before that.
         SetAnswerer([](const AnswerRequest& e) {
           e.dialog->SetDlgItemText(1002, "下单二");
           return IDOK;
         });
         d->SendMessage(WM_COMMAND, 1074, 0);
       },
       with({"下单二=33900", "行情=33901"}), "[交易]\r\n下单二=/opt/a\r\n行情=/opt/b\r\n"},
      {[](CDialog* d) {
         SetAnswerer([](const AnswerRequest& e) {
           // Only the path is set; the name stays as the dialog offers it, and the expected
           // 网上交易程序3 carries the new entry's number.
           e.dialog->SetDlgItemText(1003, "/opt/c");
           return IDOK;
         });
         d->SendMessage(WM_COMMAND, 1071, 0);
       },
       with({"下单二=33900", "行情=33901", "网上交易程序3=33902"}),
       "[交易]\r\n下单二=/opt/a\r\n行情=/opt/b\r\n网上交易程序3=/opt/c\r\n"},
      {[](CDialog* d) {
         // Removing the first program moves the others down: 行情 goes from 33901 to 33900.
         static_cast<CListBox*>(d->GetDlgItem(1006))->SetCurSel(0);
         d->SendMessage(WM_COMMAND, 1073, 0);
       },
       with({"行情=33900", "网上交易程序3=33901"}), "[交易]\r\n行情=/opt/b\r\n网上交易程序3=/opt/c\r\n"},
      {[](CDialog*) {}, with({"行情=33900", "网上交易程序3=33901"}), "[交易]\r\n行情=/opt/b\r\n网上交易程序3=/opt/c\r\n"},
  };
  // Each case starts from the list the one before it left, so their order matters.
  for (const Case& c : cases) {
    // Set again for each case, because an edit may have put its own answerer in this place.
    SetAnswerer([&](const AnswerRequest& r) {
      if (r.kind != AnswerKind::kDialog) return IDOK;
      c.edit(r.dialog);
      return IDOK;
    });
    frame_->SendMessage(WM_COMMAND, ID_EXTERNAL_PROGRAM_SETUP, 0);
    EXPECT_EQ(Items(PopupOf({"交易"})), c.items);
    EXPECT_EQ(ReadFile("MenuTrade.Cfg"), c.file);
  }
  // The last answerer still refers to the loop's variable, so it is taken away before the frame
  // closes and opens again.
  SetAnswerer(nullptr);
  CloseMainFrame();
  // The empty last text keeps Open from writing MenuTrade.Cfg, so the frame reads the file the
  // dialog left.
  Open({"[Stock]\n沪市=1\n", kBlockIds, "", ""}, true);
  EXPECT_EQ(Items(PopupOf({"交易"})), with({"行情=33900", "网上交易程序3=33901"})) << "the next start reads the list back";
}
