// Watch lists in the running frame: the block pages of 自选板块 and the block tree of 行情报价 open
// with the rows of the files the simulator writes, and a damaged block file is refused and kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "core/code_tables.h"
#include "core/frame_settings.h"
#include "core/messages.h"
#include "frame/main_frame.h"
#include "market/block_files.h"
#include "market/block_name_dlg.h"
#include "market/block_set_dlg.h"
#include "market/report_page_view.h"
#include "market/ranking_pages.h"
#include "market/title_set_dlg.h"
#include "market/report_hooks.h"
#include "pages/title_sets.h"
#include "core/ini_helpers.h"
#include "core/quote_fields.h"
#include "pages/page_commands.h"
#include "res/title_ids.h"
#include "platform/ui/controls.h"
#include "pages/code_search_dlg.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_pump.h"
#include "res/block_ids.h"
#include "res/search_ids.h"
#include "res/settings_ids.h"
#include "sim/block_samples.h"
#include "sim/ranking_service.h"
#include "terminal_fixture.h"

namespace {

class BlockPagesInFrame : public TerminalFixture {
 protected:
  void SetUp() override {
    TerminalFixture::SetUp();
    RegisterReportPage();
    WriteWorkingFolder();
    CopyShippedFiles({"TblCol.cfg", "Menu.Cfg", "BlkIdSys.cfg", "BlkAttr.cfg"});
    ASSERT_EQ(WriteSimBlockFiles(service_->Market(), dir_), 6);
  }
  void Open() {
    frame_ = OpenDocument();
    ASSERT_NE(frame_, nullptr);
    frame_->MoveWindow(CRect(0, 0, 1000, 700), TRUE);
    ASSERT_TRUE(PumpMessagesUntil([] { return g_nZqCodes > 0 && g_nQhCodes > 0; }, kWaitMs));
  }
  void TearDown() override {
    CloseMainFrame();
    SetPageViewClass(PAGE_REPORT, nullptr);
    TerminalFixture::TearDown();
  }
  CReportPageView* Report() { return dynamic_cast<CReportPageView*>(frame_->GetActiveView()); }
  // The command of an item, found by the texts of its menus from the menu bar down (a hot key
  // after a tab ignored); 0 when none.
  UINT CommandOf(std::initializer_list<const char*> path) { return MenuCommandOf(frame_, path); }
  CReportPageView* OpenPage(std::initializer_list<const char*> path) {
    const UINT command = CommandOf(path);
    EXPECT_NE(command, 0u) << *(path.end() - 1);
    if (command == 0) return nullptr;
    frame_->SendMessage(WM_COMMAND, command, 0);
    return Report();
  }
  size_t Records(int id) const { return ReadFile("blk/" + std::to_string(id) + ".blk").size() / 10; }

  CMainFrame* frame_ = nullptr;
};

}  // namespace

TEST_F(BlockPagesInFrame, BlockPagesOpenWithTheRowsOfTheirFiles) {
  Open();
  struct Case {
    std::initializer_list<const char*> path;
    int block;
    bool userBlock;
  };
  const Case cases[] = {
      {{"行情报价", "自选板块", "我的自选"}, 5000, true},
      {{"行情报价", "自选板块", "关注股"}, 5001, true},
      {{"行情报价", "行业板块", "金融"}, 501, true},
      {{"行情报价", "行业板块", "制造业", "电子"}, 512, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(*(c.path.end() - 1));
    CReportPageView* page = OpenPage(c.path);
    ASSERT_NE(page, nullptr);
    std::vector<ST_BlkItem> rows;
    ReadBlockFile(&rows, BlockFilePath(c.block), FALSE);
    ASSERT_GE(rows.size(), Records(c.block));
    ASSERT_EQ(page->m_rows.size(), rows.size());
    EXPECT_EQ(std::memcmp(page->m_rows.data(), rows.data(), rows.size() * sizeof(ST_BlkItem)), 0);
    EXPECT_EQ(page->m_nBlockId, c.block);
    EXPECT_EQ(page->m_nRowsChanged, 0);
  }
  // 制造业 总汇: both blocks of the subtree, read-only.
  CReportPageView* tree = OpenPage({"行情报价", "行业板块", "制造业", "制造业 总汇"});
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->m_rows.size(), Records(511) + Records(512));
  EXPECT_EQ(tree->m_nRowsChanged, -1);
}

TEST_F(BlockPagesInFrame, ADamagedBlockFileIsToldOnceAndKeptByteForByte) {
  const std::string damaged = ReadFile("blk/5001.blk") + "xyz";
  WriteFile("blk/5001.blk", damaged);
  Open();
  asked_.clear();
  CReportPageView* page = OpenPage({"行情报价", "自选板块", "关注股"});
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->m_rows.empty());
  EXPECT_EQ(page->m_nRowsChanged, -1);
  int told = 0;
  for (const auto& a : asked_)
    if (a.kind == AnswerKind::kMessageBox && a.text.find("5001.blk") != std::string::npos) ++told;
  EXPECT_EQ(told, 1);
  CloseMainFrame();
  EXPECT_EQ(ReadFile("blk/5001.blk"), damaged);
}

// Delete on 我的自选, 板块保存, and the next start shows the row gone; the file keeps every other
// entry, the relative ones still relative.
TEST_F(BlockPagesInFrame, ADeletedRowIsSavedAndStaysGoneAfterARestart) {
  Open();
  CReportPageView* page = OpenPage({"行情报价", "自选板块", "我的自选"});
  ASSERT_NE(page, nullptr);
  const size_t before = page->m_rows.size();
  const std::string removed(page->m_rows[1].code, 6);
  page->SetSelectedRow(1);
  page->SendMessage(WM_KEYDOWN, VK_DELETE, 0);
  ASSERT_EQ(page->m_rows.size(), before - 1);
  EXPECT_EQ(page->m_nRowsChanged, 1);
  frame_->SendMessage(WM_COMMAND, ID_BLOCK_SAVE, 0);
  EXPECT_EQ(page->m_nRowsChanged, 0);
  EXPECT_EQ(Records(5000), 13u);
  const std::string bytes = ReadFile("blk/5000.blk");
  int relative = 0;
  for (size_t i = 0; i < bytes.size(); i += 10) {
    EXPECT_NE(bytes.substr(i + 1, 6), removed);
    if (bytes[i + 9] != 0) ++relative;
  }
  EXPECT_EQ(relative, 3) << "C1, the main contract and all contracts of a variety";

  CloseMainFrame();
  Open();
  page = OpenPage({"行情报价", "自选板块", "我的自选"});
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->m_rows.size(), before - 1);
}

// 加入主自选板 from another block's page writes the entry once; an append to the main block while
// 我的自选 is open shows the new row there.
TEST_F(BlockPagesInFrame, AddingToTheMainBlockReloadsItsOpenPage) {
  Open();
  CReportPageView* other = OpenPage({"行情报价", "自选板块", "关注股"});
  ASSERT_NE(other, nullptr);
  other->SetSelectedRow(0);
  ASSERT_GE(other->m_rows.size(), 2u);
  const ST_BlkItem next = other->m_rows[1];
  frame_->SendMessage(WM_COMMAND, ID_ADD_TO_BLOCK, 0);
  frame_->SendMessage(WM_COMMAND, ID_ADD_TO_BLOCK, 0);
  EXPECT_EQ(Records(5000), 15u);

  CReportPageView* mine = OpenPage({"行情报价", "自选板块", "我的自选"});
  ASSERT_NE(mine, nullptr);
  const size_t shown = mine->m_rows.size();
  ASSERT_EQ(AppendToBlock(ID_ADD_TO_BLOCK, &next, MAIN_BLOCK_ID), BlockWriteResult::kWritten);
  ASSERT_TRUE(PumpMessagesUntil([&] { return Report() != nullptr && Report()->m_rows.size() == shown + 1; }, kWaitMs));
  const std::vector<ST_BlkItem>& rows = Report()->m_rows;
  EXPECT_NE(std::find_if(rows.begin(), rows.end(), [&](const ST_BlkItem& r) { return std::memcmp(&r, &next, 7) == 0; }), rows.end());
}

// 生成空白默认自选板 names a new block with an empty file and lists it in 自选板块; a name in use
// or one that cannot be a key is refused.
TEST_F(BlockPagesInFrame, ANewBlankBlockIsNamedListedAndItsIdSavedAtOnce) {
  Open();
  std::vector<std::string> names = {"a=b", " 新板 ", "新板"};
  size_t next = 0;
  SetAnswerer([&](const AnswerRequest& r) {
    asked_.push_back({r.kind, static_cast<const char*>(r.text), static_cast<const char*>(r.caption),
                      r.dialog != nullptr ? r.dialog->m_nIDTemplate : 0u, CRect()});
    if (r.kind != AnswerKind::kDialog) return IDOK;
    r.dialog->SetDlgItemText(static_cast<int>(IDC_BLOCK_NAME), next < names.size() ? names[next++].c_str() : "");
    return IDOK;
  });
  frame_->SendMessage(WM_COMMAND, ID_NEW_BLANK_BLOCK, 0);
  ASSERT_EQ(next, 2u);
  int refused = 0;
  for (const auto& a : asked_) refused += a.kind == AnswerKind::kMessageBox && a.text == kBlockNameRefused;
  EXPECT_EQ(refused, 1);
  EXPECT_NE(CommandOf({"行情报价", "自选板块", "新板"}), 0u);
  EXPECT_TRUE(Exists("blk/5002.blk"));
  EXPECT_EQ(Records(5002), 0u);
  EXPECT_NE(ReadFile("BlkAttr.cfg").find("NewBlkId=5003"), std::string::npos) << "saved before the exit";

  asked_.clear();
  frame_->SendMessage(WM_COMMAND, ID_NEW_BLANK_BLOCK, 0);
  ASSERT_FALSE(asked_.empty());
  EXPECT_EQ(asked_.back().text, kBlockNameTaken);
  EXPECT_FALSE(Exists("blk/5003.blk"));
}

// 期货期权: the Shanghai futures exchange's contracts, which the trading gateway takes orders for, the
// options of copper after their underlying, and the copper calendar spread.
TEST_F(BlockPagesInFrame, TheOptionAndSpreadListsOpenWithRows) {
  Open();
  CReportPageView* futures = OpenPage({"行情报价", "期货期权", "上期所期货"});
  ASSERT_NE(futures, nullptr);
  ASSERT_GE(futures->m_rows.size(), 6u);
  for (const ST_BlkItem& row : futures->m_rows) {
    EXPECT_EQ(g_pQhCodes[row.index].market, '0');
    EXPECT_EQ(g_pQhContracts[row.index].kindFlags & QH_KIND_OPTION_LIKE, 0) << g_pQhContracts[row.index].instrumentId;
  }
  CReportPageView* options = OpenPage({"行情报价", "期货期权", "期权T型报价"});
  ASSERT_NE(options, nullptr);
  ASSERT_EQ(options->m_rows.size(), 21u);
  EXPECT_EQ(g_pQhContracts[options->m_rows[0].index].kindFlags & QH_KIND_OPTION_LIKE, 0);
  for (size_t i = 1; i < options->m_rows.size(); ++i)
    EXPECT_EQ(std::strncmp(g_pQhContracts[options->m_rows[i].index].instrumentId, "cu", 2), 0) << i;
  CReportPageView* spreads = OpenPage({"行情报价", "期货期权", "期货品种合约"});
  ASSERT_NE(spreads, nullptr);
  ASSERT_EQ(spreads->m_rows.size(), 1u);
  EXPECT_EQ(std::strncmp(g_pQhContracts[spreads->m_rows[0].index].instrumentId, "SP cu", 5), 0);
}

// '\' after a copper contract in the wizard lists its options after it; with 设置 › 期权报价类T排列 turned
// on ([Setup] Opt_T, kept at once) each call stands beside the put of its strike.
TEST_F(BlockPagesInFrame, TheWizardsOptionKeyListsCallsBesidePutsWithTheTArrangement) {
  WriteFile("viDadevi.cfg", "[Setup]\r\nOpt_T=0\r\n");
  Open();
  const UINT command = CommandOf({"设置", "期权报价类T排列"});
  ASSERT_EQ(command, ID_OPTION_T_LAYOUT);
  frame_->SendMessage(WM_COMMAND, command, 0);
  EXPECT_EQ(g_bOptT, 1);
  EXPECT_NE(ReadFile("viDadevi.cfg").find("Opt_T=1"), std::string::npos) << "kept at once";
  int cu = -1;
  for (int i = 0; i < g_nQhCodes && cu < 0; ++i)
    if (std::strncmp(g_pQhContracts[i].instrumentId, "cu2612", 7) == 0) cu = i;
  ASSERT_GE(cu, 0);
  frame_->m_codeWizard.m_nChosenKey = CODE_ID_QH + cu;
  frame_->SendMessage(UM_UI_REQUEST, UIR_OPTION_KEY, '\\');
  ASSERT_TRUE(PumpMessagesUntil([&] { return Report() != nullptr && Report()->m_rows.size() == 11; }, kWaitMs));
  const std::vector<ST_BlkItem>& rows = Report()->m_rows;
  EXPECT_EQ(int{rows[0].index}, cu);
  for (size_t i = 1; i < rows.size(); ++i) {
    const char* id = g_pQhContracts[rows[i].index].instrumentId;
    EXPECT_EQ(id[6], i % 2 == 1 ? 'C' : 'P') << id;
    if (i % 2 == 0) {
      EXPECT_STREQ(id + 7, g_pQhContracts[rows[i - 1].index].instrumentId + 7) << "the strike of the call before";
    }
  }
}

// 自选板块设定: a block is created, given two contracts typed in the wizard, loses one, is renamed
// and deleted; each step leaves the block file and BlkAttr.cfg as the dialog shows them.
TEST_F(BlockPagesInFrame, TheBlockSettingsDialogCreatesEditsRenamesAndDeletesABlock) {
  Open();
  std::string rename = "改名板";
  SetAnswerer([&](const AnswerRequest& r) {
    asked_.push_back({r.kind, static_cast<const char*>(r.text), static_cast<const char*>(r.caption),
                      r.dialog != nullptr ? r.dialog->m_nIDTemplate : 0u, CRect()});
    if (r.kind == AnswerKind::kDialog) r.dialog->SetDlgItemText(static_cast<int>(IDC_BLOCK_NAME), rename.c_str());
    return (r.type & 0xF) == MB_YESNO || (r.type & 0xF) == MB_YESNOCANCEL ? IDYES : IDOK;
  });
  const UINT command = CommandOf({"设置", "自选板块设定"});
  ASSERT_EQ(command, ID_BLOCK_SET_USER);
  frame_->SendMessage(WM_COMMAND, command, 0);
  auto* dlg = dynamic_cast<CBlockSetDlg*>(frame_->m_pModeless[MODELESS_BLOCK]);
  ASSERT_NE(dlg, nullptr);
  ASSERT_NE(dlg->m_pPopup, nullptr);
  auto* combo = dynamic_cast<CComboBox*>(dlg->GetDlgItem(static_cast<int>(IDC_BLOCK_SET_COMBO)));
  auto* list = dynamic_cast<CListBox*>(dlg->GetDlgItem(static_cast<int>(IDC_BLOCK_SET_LIST)));
  ASSERT_NE(combo, nullptr);
  ASSERT_NE(list, nullptr);
  const int blocks = combo->GetCount();
  auto click = [&](UINT id) { dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); };
  auto attr = [&] { return ReadFile("BlkAttr.cfg"); };

  dlg->SetDlgItemText(static_cast<int>(IDC_BLOCK_NAME), "新板");
  click(IDC_BLOCK_SET_CREATE);
  ASSERT_EQ(combo->GetCount(), blocks + 1);
  const int id = std::atoi(dlg->m_strCurBlockId);
  ASSERT_GE(id, 5002);
  EXPECT_EQ(attr().find("新板="), std::string::npos) << "written only when saved";

  for (int key : {CODE_ID_ZQ + 0, CODE_ID_QH + 0}) {
    dlg->m_pPopup->m_nChosenKey = key;
    dlg->SendMessage(WM_COMMAND, ID_CODE_CHOSEN, 0);
  }
  ASSERT_EQ(list->GetCount(), 2);
  click(IDC_BLOCK_SET_SAVE);
  EXPECT_FALSE(dlg->m_bChanged);
  const std::string file = "blk/" + std::to_string(id) + ".blk";
  ASSERT_EQ(ReadFile(file).size(), 20u);
  EXPECT_EQ(ReadFile(file).substr(11, 6), std::string(g_pQhCodes[0].code, 6));
  EXPECT_NE(attr().find("新板=" + std::to_string(id)), std::string::npos);
  EXPECT_NE(CommandOf({"行情报价", "自选板块", "新板"}), 0u);

  list->SetCurSel(0);
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BLOCK_SET_LIST, LBN_DBLCLK), 0);
  ASSERT_EQ(list->GetCount(), 1);
  click(IDC_BLOCK_SET_SAVE);
  ASSERT_EQ(ReadFile(file).size(), 10u);
  EXPECT_EQ(ReadFile(file).substr(1, 6), std::string(g_pQhCodes[0].code, 6));

  click(IDC_BLOCK_SET_RENAME);
  CString shown;
  combo->GetLBText(combo->GetCurSel(), shown);
  EXPECT_EQ(std::string(shown), rename);
  EXPECT_EQ(attr().find("新板="), std::string::npos);
  EXPECT_NE(attr().find(rename + "=" + std::to_string(id)), std::string::npos);
  EXPECT_EQ(CommandOf({"行情报价", "自选板块", "新板"}), 0u);
  EXPECT_NE(CommandOf({"行情报价", "自选板块", rename.c_str()}), 0u);

  click(IDC_BLOCK_SET_DELETE);
  EXPECT_EQ(combo->GetCount(), blocks);
  EXPECT_EQ(attr().find(rename + "="), std::string::npos);
  EXPECT_TRUE(Exists(file)) << "a deleted block keeps its file";
  EXPECT_EQ(CommandOf({"行情报价", "自选板块", rename.c_str()}), 0u);

  // 返回 with a new block unsaved: the answer Yes saves it, and the frame lets the dialog go.
  dlg->SetDlgItemText(static_cast<int>(IDC_BLOCK_NAME), "末板");
  click(IDC_BLOCK_SET_CREATE);
  click(static_cast<UINT>(IDCANCEL));
  EXPECT_NE(attr().find("末板=" + std::string(dlg->m_strCurBlockId)), std::string::npos);
  ASSERT_TRUE(PumpMessagesUntil([&] { return frame_->m_pModeless[MODELESS_BLOCK] == nullptr; }, kWaitMs));
}

// A block named after a reserved section loses its key, never the section.
TEST_F(BlockPagesInFrame, DeletingABlockNamedLikeAReservedSectionKeepsTheSection) {
  std::string attr = ReadFile("BlkAttr.cfg");
  const size_t section = attr.find('\n', attr.find("[UserBlock]"));
  ASSERT_NE(section, std::string::npos);
  WriteFile("BlkAttr.cfg", attr.insert(section + 1, "System=5007\r\n"));
  WriteFile("blk/5007.blk", "");
  Open();
  SetAnswerer([&](const AnswerRequest&) { return IDYES; });
  frame_->SendMessage(WM_COMMAND, ID_BLOCK_SET_ADMIN, 0);
  auto* dlg = dynamic_cast<CBlockSetDlg*>(frame_->m_pModeless[MODELESS_BLOCK]);
  ASSERT_NE(dlg, nullptr);
  auto* combo = dynamic_cast<CComboBox*>(dlg->GetDlgItem(static_cast<int>(IDC_BLOCK_SET_COMBO)));
  const int at = combo->FindStringExact(-1, "System");
  ASSERT_GE(at, 0);
  combo->SetCurSel(at);
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BLOCK_SET_COMBO, CBN_SELCHANGE), 0);
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BLOCK_SET_DELETE, BN_CLICKED), 0);
  EXPECT_EQ(combo->FindStringExact(-1, "System"), -1);
  EXPECT_TRUE(Exists("blk/5007.blk"));
  EXPECT_NE(ReadFile("BlkAttr.cfg").find("[System]"), std::string::npos);
}

namespace {

class RankingPagesInFrame : public BlockPagesInFrame {
 protected:
  void SetUp() override {
    BlockPagesInFrame::SetUp();
    RegisterRankingPages();
  }
  void TearDown() override {
    BlockPagesInFrame::TearDown();
    SetPageViewClass(PAGE_RANKING, nullptr);
    SetPageViewClass(PAGE_RANKING, nullptr, RANKING_NINE_PANELS);
  }
  // The simulator's names of a category's stocks in the order of a ranking, trailing blanks cut.
  std::vector<std::string> RankedNames(uint8_t category, uint16_t type, int kind) {
    const CSimMarket market = service_->Market();
    std::vector<std::string> names;
    for (int s : RankCategory(market, CSimMinutePrices(), category, type, kind)) {
      std::string name(market.Stocks()[static_cast<size_t>(s)].name, 8);
      name.erase(name.find_last_not_of(' ') + 1);
      names.push_back(name);
    }
    return names;
  }
  static std::string Cell(const CDrawTable* table, int col, int row) {
    CString text;
    table->GetCellText(col, row, &text);
    return static_cast<const char*>(text);
  }
};

}  // namespace

// 综合排名 › 上证A股 fills the nine panels from one request; End steps to the single ranking of the
// change, whose pages, Tab and 加入主自选板 work on the server's windows.
TEST_F(RankingPagesInFrame, TheNinePanelsFillAndEndReachesTheChangeRanking) {
  Open();
  frame_->SendMessage(WM_COMMAND, CommandOf({"沪深排行", "综合排名", "上证A股"}), 0);
  auto* nine = dynamic_cast<CSpecialReportPageView11*>(frame_->GetActiveView());
  ASSERT_NE(nine, nullptr);
  EXPECT_EQ(nine->m_strTitle, "上证A股综合指标排名");
  ASSERT_TRUE(PumpMessagesUntil([&] {
    return std::all_of(std::begin(nine->m_panels), std::end(nine->m_panels), [](const CRankTable* p) { return p->m_nRowsUsed == 6; });
  }, kWaitMs));
  for (int i = 0; i < PANEL_KINDS; ++i) {
    const CRankTable* panel = nine->m_panels[i];
    SCOPED_TRACE(g_rankPanels[i].title);
    EXPECT_EQ(panel->m_nKind, g_rankPanels[i].kind);
    EXPECT_FALSE(Cell(panel, 1, 0).empty()) << "the last price from the live quotes";
    if (panel->m_nKind == 4 || panel->m_nKind == 8) continue;
    const std::vector<std::string> names = RankedNames(0x11, REQ_RANK_PANELS, panel->m_nKind);
    for (int row = 0; row < 6; ++row) EXPECT_EQ(Cell(panel, 0, row), names[static_cast<size_t>(row)]) << row;
  }
  // Right from the last panel comes round to the first, the line kept.
  for (int i = 0; i < PANEL_KINDS - 1; ++i) nine->SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(nine->m_nFocus, 8);
  nine->SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(nine->m_nFocus, 0);
  ASSERT_NE(nine->GetCurrentContract(), nullptr);
  EXPECT_EQ(nine->m_panels[8]->m_nSelRow, -1);

  nine->SendMessage(WM_KEYDOWN, VK_END, 0);
  auto* single = dynamic_cast<CSpecialReportPageView*>(frame_->GetActiveView());
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(single->m_pageDesc.param, 320);
  EXPECT_EQ(single->m_strTitle, "上证A股涨跌幅排名");
  ASSERT_TRUE(PumpMessagesUntil([&] { return single->m_nRows > 0; }, kWaitMs));
  const int v = single->m_nVisRows, total = GetZqCategoryCount(0x11);
  ASSERT_EQ(single->m_nRows, v);
  const std::vector<std::string> change = RankedNames(0x11, 0x0801, 0);
  for (int row = 0; row < v; ++row) ASSERT_NE(Cell(single->m_pTable, 0, row).find(change[static_cast<size_t>(row)]), std::string::npos) << row;

  // Back from rank 0 to the last full page, which the server answers with the rest.
  single->SendMessage(WM_KEYDOWN, VK_PRIOR, 0);
  EXPECT_EQ(single->m_nTopRow, v * ((total - 1) / v));
  ASSERT_TRUE(PumpMessagesUntil([&] { return single->m_nRows == total - single->m_nTopRow; }, kWaitMs));
  single->SendMessage(WM_KEYDOWN, VK_NEXT, 0);
  EXPECT_EQ(single->m_nTopRow, 0) << "paging past the last rank returns to the first";
  ASSERT_TRUE(PumpMessagesUntil([&] { return single->m_nRows == v; }, kWaitMs));

  // 加入主自选板: the selected rank's stock goes into 我的自选.
  std::vector<ST_BlkItem> mine;
  ReadBlockFile(&mine, BlockFilePath(MAIN_BLOCK_ID), FALSE);
  const auto inMine = [&](const ST_ContractKey& k) {
    return std::any_of(mine.begin(), mine.end(), [&](const ST_BlkItem& r) { return std::memcmp(&r, &k, 7) == 0; });
  };
  int row = 0;
  while (row < single->m_nRows && inMine(single->m_pRows[static_cast<size_t>(row)])) ++row;
  ASSERT_LT(row, single->m_nRows);
  const size_t before = Records(MAIN_BLOCK_ID);
  single->SetSelectedRow(row);
  const ST_ContractKey added = single->m_pRows[static_cast<size_t>(row)];
  single->SendMessage(WM_COMMAND, ID_ADD_TO_BLOCK, 0);
  ASSERT_EQ(Records(MAIN_BLOCK_ID), before + 1);
  ReadBlockFile(&mine, BlockFilePath(MAIN_BLOCK_ID), FALSE);
  EXPECT_TRUE(inMine(added));

  // Tab: the next category, the title kept.
  single->SendMessage(WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(single->m_pageDesc.key.market, 0x12);
  EXPECT_EQ(single->m_strTitle, "上证A股涨跌幅排名");
  ASSERT_TRUE(PumpMessagesUntil([&] { return single->m_nRows > 0 && single->m_pRows[0].market == 0x12; }, kWaitMs));
}

namespace {

// The header commands of a block page with every dialog and question answered from a script.
class HeaderSetsInFrame : public BlockPagesInFrame {
 protected:
  void SetUp() override {
    BlockPagesInFrame::SetUp();
    // The shipped column sets beside the test's own settings.
    std::ifstream shipped(SHUOHE_SOURCE_DIR "/dist/viDadevi.cfg", std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(shipped), {});
    const size_t from = text.find("[\xCC\xA7\xCD\xB7]");
    ASSERT_NE(from, std::string::npos);
    const size_t to = text.find("\n[", from);
    WriteFile("viDadevi.cfg", ReadFile("viDadevi.cfg") + "\r\n" + text.substr(from, to == std::string::npos ? to : to + 1 - from));
    SetAnswerer([this](const AnswerRequest& r) { return Answer(r); });
  }
  void OpenMine() {
    Open();
    ASSERT_NE(g_reportHooks.showSysMessage, nullptr) << "installed by the frame";
    g_reportHooks.showSysMessage = [](const char* text) { s_popups.push_back(text); };
    page_ = OpenPage({"行情报价", "自选板块", "我的自选"});
    ASSERT_NE(page_, nullptr);
  }
  int Answer(const AnswerRequest& r) {
    const UINT id = r.dialog != nullptr ? r.dialog->m_nIDTemplate : 0u;
    asked_.push_back({r.kind, static_cast<const char*>(r.text), static_cast<const char*>(r.caption), id, CRect()});
    if (r.kind == AnswerKind::kDialog && id == IDD_TITLE_SAVE_AS) {
      if (names_.empty()) return IDCANCEL;
      r.dialog->SetDlgItemText(static_cast<int>(IDC_TITLE_SAVE_AS_NAME), names_.front().c_str());
      names_.erase(names_.begin());
      return IDOK;
    }
    if (r.kind == AnswerKind::kDialog && id == IDD_TITLE_SET) {
      if (editor_) editor_(dynamic_cast<CTitleSetDlg*>(r.dialog));
      return IDOK;
    }
    return (r.type & 0xF) == MB_YESNO || (r.type & 0xF) == MB_YESNOCANCEL ? IDYES : IDOK;
  }
  // The questions and messages asked since the last call, in order.
  std::vector<std::string> Told() {
    std::vector<std::string> told;
    for (const Asked& a : asked_)
      if (a.kind == AnswerKind::kMessageBox) told.push_back(a.text);
    for (const std::string& p : s_popups) told.push_back("popup: " + p);
    asked_.clear();
    s_popups.clear();
    return told;
  }
  std::string Setting(const char* file, const char* section, const char* key) {
    CString value;
    ReadIniString(section, key, &value, (dir_ + file).c_str());
    return static_cast<const char*>(value);
  }
  // Selects the items of the fields, alone.
  static void Pick(CTitleSetDlg* dlg, UINT list, std::initializer_list<int> fields) {
    auto* box = dynamic_cast<CListBox*>(dlg->GetDlgItem(static_cast<int>(list)));
    ASSERT_NE(box, nullptr);
    if (list == IDC_TITLE_AVAILABLE) box->SetSel(-1, FALSE);
    for (int i = 0; i < box->GetCount(); ++i) {
      if (std::find(fields.begin(), fields.end(), static_cast<int>(box->GetItemData(i))) == fields.end()) continue;
      if (list == IDC_TITLE_AVAILABLE) box->SetSel(i);
      else box->SetCurSel(i);
    }
  }
  static void ChooseSet(CTitleSetDlg* dlg, int index) {
    dynamic_cast<CComboBox*>(dlg->GetDlgItem(static_cast<int>(IDC_TITLE_SETS)))->SetCurSel(index);
    dlg->OnSetChange();
  }

  static std::vector<std::string> s_popups;
  CReportPageView* page_ = nullptr;
  std::vector<std::string> names_;
  std::function<void(CTitleSetDlg*)> editor_;
};

std::vector<std::string> HeaderSetsInFrame::s_popups;

}  // namespace

// 保存抬头 on a system set, 另存抬头 under a name in use and a new one, 抬头设置 adding a field to the
// new set, a restart that gives 我的自选 its set back, 保存抬头 over it, 恢复缺省抬头, and the big-order
// columns that lock every header command: the files and what the user is told at each step.
TEST_F(HeaderSetsInFrame, AColumnSetIsSavedAsEditedRememberedAndRestored) {
  OpenMine();
  const int16_t stocks = page_->GetDefaultTitleSet();
  ASSERT_EQ(page_->m_pTable->m_nTitleSet, stocks);
  const int sets = g_titleSetNames.GetSize();
  page_->SendMessage(WM_COMMAND, ID_SAVE_HEADER, 0);
  EXPECT_EQ(Told(), std::vector<std::string>{"popup: 用户不能修改系统抬头,请另存抬头。"});

  names_ = {"股票", "a=b", "我的列"};
  page_->SendMessage(WM_COMMAND, ID_SAVE_HEADER_AS, 0);
  EXPECT_EQ(Told(), (std::vector<std::string>{kTitleSaveAsTaken, kTitleSetNameRefused}));
  ASSERT_EQ(g_titleSetNames.GetSize(), sets + 1);
  EXPECT_EQ(Setting("viDadevi.cfg", "抬头", "我的列"), static_cast<const char*>(g_titleSetFields[stocks]));
  EXPECT_EQ(Setting("BlkAttr.cfg", "BlkTitle", "5000"), std::to_string(sets));
  EXPECT_EQ(page_->m_pTable->m_nTitleSet, stocks) << "the table keeps the set it had";

  editor_ = [&](CTitleSetDlg* dlg) {
    ASSERT_NE(dlg, nullptr);
    ChooseSet(dlg, sets);
    Pick(dlg, IDC_TITLE_AVAILABLE, {FIELD_LAST, FIELD_LIMIT_DOWN});
    dlg->OnChoose();
    EXPECT_FALSE(dlg->m_bChanged) << "the first picked is in the set already: none is added";
    Pick(dlg, IDC_TITLE_AVAILABLE, {FIELD_LIMIT_UP});
    dlg->OnChoose();
    dlg->OnChoose();
    Pick(dlg, IDC_TITLE_CHOSEN, {FIELD_LIMIT_UP});
    dlg->OnUp();
  };
  page_->SendMessage(WM_COMMAND, ID_EDIT_HEADER, 0);
  EXPECT_EQ(Told(), std::vector<std::string>{kTitleSetChangedOnOk}) << "the field added once, kept on OK";
  const std::string edited = Setting("viDadevi.cfg", "抬头", "我的列");
  const std::string stockIds = static_cast<const char*>(g_titleSetFields[stocks]);
  const size_t lastBlank = stockIds.rfind(' ');
  EXPECT_EQ(edited, stockIds.substr(0, lastBlank) + " 45" + stockIds.substr(lastBlank));
  EXPECT_EQ(page_->m_pTable->m_nTitleSet, sets);
  EXPECT_TRUE(HasColumnField(&page_->m_pTable->m_cols, FIELD_LIMIT_UP));

  CloseMainFrame();
  OpenMine();
  EXPECT_EQ(page_->m_pTable->m_nTitleSet, sets) << "remembered for 我的自选 across a restart";
  page_->SendMessage(WM_COMMAND, ID_SAVE_HEADER, 0);
  EXPECT_EQ(Told(), std::vector<std::string>{"您将覆盖抬头：我的列"});

  page_->SendMessage(WM_COMMAND, ID_RESTORE_DEFAULT_TITLE, 0);
  EXPECT_EQ(page_->m_pTable->m_nTitleSet, stocks);
  EXPECT_EQ(Setting("BlkAttr.cfg", "BlkTitle", "5000"), "");
  EXPECT_EQ(FindBlkTitle(MAIN_BLOCK_ID), -1);
  page_ = OpenPage({"行情报价", "自选板块", "我的自选"});
  EXPECT_EQ(page_->m_pTable->m_nTitleSet, stocks) << "the default again in the same run";

  page_->SendMessage(WM_COMMAND, ID_BIG_ORDER_FIELDS, 0);
  Told();
  for (UINT command : {ID_SAVE_HEADER, ID_SAVE_HEADER_AS, ID_EDIT_HEADER})
    page_->SendMessage(WM_COMMAND, command, 0);
  EXPECT_EQ(Told(), std::vector<std::string>(3, "用户不能改变大单抬头!"));
}

// 设置 › 抬头设置: a new set is added empty, a system set cannot be deleted, and deleting a user set
// renumbers the pages that remembered the sets after it.
TEST_F(HeaderSetsInFrame, TheEditorAddsAndDeletesSetsAndRenumbersTheRememberedOnes) {
  OpenMine();
  const int sets = g_titleSetNames.GetSize();
  names_ = {"甲"};
  page_->SendMessage(WM_COMMAND, ID_SAVE_HEADER_AS, 0);
  names_ = {"乙"};
  OpenPage({"行情报价", "自选板块", "关注股"})->SendMessage(WM_COMMAND, ID_SAVE_HEADER_AS, 0);
  ASSERT_EQ(Setting("BlkAttr.cfg", "BlkTitle", "5001"), std::to_string(sets + 1));
  Told();

  editor_ = [&](CTitleSetDlg* dlg) {
    dlg->SetDlgItemText(static_cast<int>(IDC_TITLE_NEW_NAME), "甲");
    dlg->OnAdd();
    dlg->SetDlgItemText(static_cast<int>(IDC_TITLE_NEW_NAME), "丙");
    dlg->OnAdd();
    ChooseSet(dlg, 2);
    dlg->OnDelete();
    ChooseSet(dlg, sets);
    dlg->OnDelete();
  };
  frame_->SendMessage(WM_COMMAND, CommandOf({"设置", "抬头设置"}), 0);
  EXPECT_EQ(Told(), (std::vector<std::string>{kTitleSetNameTaken, kTitleSetAddQuestion, kTitleSetSystem, "甲将被删除!"}));
  EXPECT_EQ(Setting("viDadevi.cfg", "抬头", "丙"), "") << "written as one blank";
  EXPECT_NE(ReadFile("viDadevi.cfg").find("丙= "), std::string::npos);
  EXPECT_EQ(ReadFile("viDadevi.cfg").find("甲="), std::string::npos);
  EXPECT_EQ(Setting("BlkAttr.cfg", "BlkTitle", "5000"), "") << "its set is gone";
  EXPECT_EQ(Setting("BlkAttr.cfg", "BlkTitle", "5001"), std::to_string(sets)) << "乙 moved up";
  EXPECT_EQ(g_titleSetNames[sets], "乙");
}

// 自选板块设定: 新建确认 is grey while the name is empty; the selector edit takes a relative month,
// 240 or 25 (completed to 255) only for an entry of a variety with relative months, refuses other
// texts, and the saved file carries what the list shows.
TEST_F(BlockPagesInFrame, TheSelectorEditGivesAFuturesEntryItsRelativeMonth) {
  Open();
  SetAnswerer([&](const AnswerRequest& r) {
    asked_.push_back({r.kind, static_cast<const char*>(r.text), static_cast<const char*>(r.caption), 0u, CRect()});
    return (r.type & 0xF) == MB_YESNO || (r.type & 0xF) == MB_YESNOCANCEL ? IDYES : IDOK;
  });
  frame_->SendMessage(WM_COMMAND, ID_BLOCK_SET_USER, 0);
  auto* dlg = dynamic_cast<CBlockSetDlg*>(frame_->m_pModeless[MODELESS_BLOCK]);
  ASSERT_NE(dlg, nullptr);
  auto* list = dynamic_cast<CListBox*>(dlg->GetDlgItem(static_cast<int>(IDC_BLOCK_SET_LIST)));
  CWnd* create = dlg->GetDlgItem(static_cast<int>(IDC_BLOCK_SET_CREATE));
  CWnd* selector = dlg->GetDlgItem(static_cast<int>(IDC_BLOCK_SET_SELECTOR));
  ASSERT_NE(list, nullptr);
  ASSERT_NE(selector, nullptr);
  EXPECT_FALSE(create->IsWindowEnabled());
  dlg->SetDlgItemText(static_cast<int>(IDC_BLOCK_NAME), "新");
  EXPECT_TRUE(create->IsWindowEnabled());
  dlg->SetDlgItemText(static_cast<int>(IDC_BLOCK_NAME), "");
  EXPECT_FALSE(create->IsWindowEnabled());

  // 我的自选, the first block: a stock and a futures entry of a listed variety.
  int stock = -1, futures = -1;
  for (size_t i = 0; i < dlg->m_rows.size(); ++i) {
    const ST_BlkItem& r = dlg->m_rows[i];
    if (stock < 0 && !IsQhMarket(r.market)) stock = static_cast<int>(i);
    if (futures < 0 && IsQhMarket(r.market) && r.index >= 0 && (g_pQhContracts[r.index].varietyFlags & QH_VF_LISTED))
      futures = static_cast<int>(i);
  }
  ASSERT_GE(stock, 0);
  ASSERT_GE(futures, 0);
  list->SetCurSel(stock);
  dlg->OnListSelChange();
  EXPECT_FALSE(selector->IsWindowEnabled()) << "a stock has no relative months";
  list->SetCurSel(futures);
  dlg->OnListSelChange();
  EXPECT_TRUE(selector->IsWindowEnabled());
  const struct {
    const char* typed;
    const char* shown;
    uint8_t stored;
  } cases[] = {{"3", "3", 3}, {"24", "24", 24}, {"240", "240", 240}, {"25", "255", 255}, {"26", "", 0},
               {"7", "7", 7},  {"0", "", 0},    {"abc", "", 0},      {"", "", 0},       {"12", "12", 12}};
  for (const auto& c : cases) {
    dlg->SetDlgItemText(static_cast<int>(IDC_BLOCK_SET_SELECTOR), c.typed);
    CString shown, item;
    dlg->GetDlgItemText(static_cast<int>(IDC_BLOCK_SET_SELECTOR), shown);
    EXPECT_EQ(std::string(shown), c.shown) << c.typed;
    EXPECT_EQ(dlg->m_rows[static_cast<size_t>(futures)].selector, c.stored) << c.typed;
    list->GetText(futures, item);
    const std::string text(item);
    if (c.stored != 0) EXPECT_EQ(text.substr(text.size() - std::strlen(c.shown) - 2), std::string("  ") + c.shown) << c.typed;
    else EXPECT_EQ(text.find("  "), std::string::npos) << c.typed;
  }
  EXPECT_EQ(list->GetCurSel(), futures) << "the item keeps its place";
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BLOCK_SET_SAVE, BN_CLICKED), 0);
  const std::string saved = ReadFile("blk/5000.blk");
  // One record an entry, in list order: entries for all contracts stay single in the dialog.
  const size_t record = static_cast<size_t>(futures);
  ASSERT_EQ(saved.size(), dlg->m_rows.size() * 10);
  EXPECT_EQ(static_cast<uint8_t>(saved[record * 10 + 9]), 12) << "the selector byte of the entry";
}

// A window shorter than asked shortens the known ranking; empty windows send the page to its last
// window and ask again, which ends once the ranking is known to be empty, the top row never below 0.
TEST_F(RankingPagesInFrame, ShortAndEmptyWindowsShortenTheRankingAndEnd) {
  Open();
  frame_->SendMessage(WM_COMMAND, CommandOf({"沪深排行", "综合排名", "上证A股"}), 0);
  service_->SetRankFault(SimRankFault::kShortWindow);
  frame_->GetActiveView()->SendMessage(WM_KEYDOWN, VK_END, 0);
  auto* single = dynamic_cast<CSpecialReportPageView*>(frame_->GetActiveView());
  ASSERT_NE(single, nullptr);
  const int v = single->m_nVisRows, total = GetZqCategoryCount(0x11);
  ASSERT_TRUE(PumpMessagesUntil([&] { return single->m_nRows > 0; }, kWaitMs));
  EXPECT_EQ(single->m_nRows, v / 2);
  EXPECT_EQ(single->m_nTotal, total - (v - v / 2));

  service_->SetRankFault(SimRankFault::kEmptyWindow);
  const int before = service_->Requests(0x0801);
  single->SendMessage(WM_KEYDOWN, VK_NEXT, 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return single->m_nTotal == 0; }, kWaitMs));
  PumpMessages();
  EXPECT_EQ(single->m_nTopRow, 0);
  const int asked = service_->Requests(0x0801) - before;
  EXPECT_GT(asked, 1) << "the last window asked again";
  EXPECT_LE(asked, total / std::max(v, 1) + 2) << "one request a window at most";
  single->SendMessage(WM_KEYDOWN, VK_NEXT, 0);
  PumpMessages();
  EXPECT_EQ(service_->Requests(0x0801) - before, asked) << "nothing is asked of an empty ranking";
}
