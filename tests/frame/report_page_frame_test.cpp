// The quote report in the running frame against the simulated quote server.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/code_tables.h"
#include "core/frame_settings.h"
#include "core/composite_fields.h"
#include "core/quote_columns.h"
#include "core/quote_store.h"
#include "core/sys_control.h"
#include "frame/main_frame.h"
#include "frame/nest_split_wnd.h"
#include "market/quote_order.h"
#include "market/report_page_view.h"
#include "formula/former_manager_dlg.h"
#include "pages/code_search_dlg.h"
#include "pages/composite_field_dlg.h"
#include "pages/draw_table.h"
#include "pages/multi_contracts.h"
#include "pages/table_hooks.h"
#include "market/report_sort.h"
#include "market/report_table.h"
#include "pages/blank_view.h"
#include "platform/ui/dc.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/wm.h"
#include "res/composite_ids.h"
#include "res/former_ids.h"
#include "res/search_ids.h"
#include "res/settings_ids.h"
#include "sim/market_packets.h"
#include "terminal_fixture.h"

namespace {

// Shows a contract; the chart pages come later.
class CStandInContractPage : public CBlankView {
  // Goes with IMPLEMENT_DYNCREATE below: the pair gives the class the runtime information that
  // RUNTIME_CLASS needs, so the fixtures can register it by class and the frame can create it for
  // a page type.
  DECLARE_DYNCREATE(CStandInContractPage)
};
IMPLEMENT_DYNCREATE(CStandInContractPage, CBlankView)

constexpr uint16_t kContractTypes[] = {PAGE_QH_TICK, PAGE_TREND, PAGE_KLINE};

class ReportInFrame : public TerminalFixture {
 protected:
  // Page classes and working files are in place before OpenDocument, because the frame starts from
  // them. A fatal assertion in here keeps the test body from running, so tests may use frame_
  // without checking it again.
  void SetUp() override {
    TerminalFixture::SetUp();
    RegisterReportPage();
    for (uint16_t t : kContractTypes) SetPageViewClass(t, RUNTIME_CLASS(CStandInContractPage));
    WriteWorkingFolder();
    // TitleSets() is virtual and is called after construction, so a derived fixture's column sets
    // are the ones appended to the configuration.
    WriteFile("viDadevi.cfg", ReadFile("viDadevi.cfg") + TitleSets());
    CopyShippedFiles({"TblCol.cfg", "Menu.Cfg", "BlkIdSys.cfg"});
    frame_ = OpenDocument();
    ASSERT_NE(frame_, nullptr);
    frame_->MoveWindow(CRect(0, 0, 1000, 700), TRUE);
    // Both code tables must be filled before a test looks up a category or an index; the frame
    // alone does not mean they have arrived.
    ASSERT_TRUE(PumpMessagesUntil([] { return g_nZqCodes > 0 && g_nQhCodes > 0; }, kWaitMs));
  }
  // The frame closes while its page classes are still registered. Resetting the registrations to
  // nullptr afterwards keeps them from carrying over into a later test of the same process.
  void TearDown() override {
    CloseMainFrame();
    SetPageViewClass(PAGE_REPORT, nullptr);
    for (uint16_t t : kContractTypes) SetPageViewClass(t, nullptr);
    TerminalFixture::TearDown();
  }
  // The [抬头] section of the folder's viDadevi.cfg.
  virtual std::string TitleSets() const { return "[抬头]\n期货=7 42 3 8\n股票=7 42 3 8 43 9 41 49 4 5 6 10\n"; }
  // Gives nullptr while the active view is another page, which the tests use to wait for the way
  // back from a contract. Fetch the page again after each page change, because an earlier pointer
  // may belong to a view that is gone.
  CReportPageView* Report() { return dynamic_cast<CReportPageView*>(frame_->GetActiveView()); }
  // Looks the column up by its field, so a test does not depend on the order of the column set. A
  // field without a column gives an empty text; Find('.') on it returns -1, so the waits for a
  // quote simply go on.
  CString Cell(CReportPageView* page, int field, int row) {
    CString text;
    for (int c = 0; c < page->m_pTable->m_cols.GetSize(); ++c)
      if (page->m_pTable->GetColumnField(c) == field) page->m_pTable->GetCellText(c, row, &text);
    return text;
  }
  // Gives a point in the header of a field's column: one pixel right of the column's left edge and
  // two below the table's top. Row 0 only supplies the horizontal position. (-1, -1) means that
  // the field has no column or its cell has no rectangle.
  CPoint HeaderOf(CReportPageView* page, int field) {
    for (int c = 0; c < page->m_pTable->m_cols.GetSize(); ++c) {
      CRect cell;
      if (page->m_pTable->GetColumnField(c) == field && page->m_pTable->GetCellRect(c, 0, &cell))
        return CPoint(cell.left + 1, page->m_pTable->m_position.top + 2);
    }
    return CPoint(-1, -1);
  }

  // The command of an item, found by the texts of its menus from the menu bar down; 0 when none.
  UINT CommandOf(std::initializer_list<const char*> path) { return MenuCommandOf(frame_, path); }

  // Set by SetUp here and by Open() in the composite fixture, where it changes with each restart.
  // Closing goes through CloseMainFrame, never through this pointer.
  CMainFrame* frame_ = nullptr;
};

// The shipped column sets, so that every ranking opens the set its menu names.
class RankingMenusInFrame : public ReportInFrame {
 protected:
  // Cuts one section out of the shipped file, from its heading to the line break before the next
  // heading. With the heading at 100 and the next "\n[" at 250 the length is 250 - 100 + 1 = 151,
  // so the closing line break is kept.
  std::string TitleSets() const override {
    std::ifstream shipped(SHUOHE_SOURCE_DIR "/dist/viDadevi.cfg", std::ios::binary);
    const std::string cfg(std::istreambuf_iterator<char>(shipped), {});
    const std::string gbkTitleSets = "[\xCC\xA7\xCD\xB7]";  // [抬头] in the file's own bytes
    const size_t at = cfg.find(gbkTitleSets);
    // Also the way out when the file could not be opened: the text read is then empty and holds no
    // heading.
    if (at == std::string::npos) return "";
    return cfg.substr(at, cfg.find("\n[", at + 1) - at + 1);
  }
};

}  // namespace

// Each ranking of 沪深排行 ranks by the quote value its menu names, and the column set it opens
// shows that column.
TEST_F(RankingMenusInFrame, EveryRankingRanksByTheColumnItsMenuNames) {
  // The menu loop below looks each item up by its exact text, so a ranking added to the menu needs
  // a row here, and a row without a menu item fails the count at the end.
  const struct {
    const char* menu;
    int16_t fieldCode;  // the value the ranked column shows
  } rankings[] = {{"涨跌幅排名", 253}, {"振幅排名", 242}, {"成交量排名", 9},
                  {"量比排名", 247},  {"资金排名", 10},  {"委比排名", 249}};
  CMenu* bar = frame_->GetMenu();
  CMenu* menu = nullptr;
  // The menu is found by its text, so its place in the bar may change.
  for (int i = 0; i < bar->GetMenuItemCount(); ++i) {
    CString text;
    bar->GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
    if (text == "沪深排行") menu = bar->GetSubMenu(i);
  }
  ASSERT_NE(menu, nullptr);
  int shown = 0;
  for (int i = 0; i < menu->GetMenuItemCount(); ++i) {
    CString text;
    menu->GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
    // Separators have no text. 综合排名 is left out because it has no single ranked column in the
    // table above.
    if (text.IsEmpty() || text == "综合排名") continue;
    ++shown;
    const auto* r = std::find_if(std::begin(rankings), std::end(rankings), [&](const auto& k) { return text == k.menu; });
    ASSERT_NE(r, std::end(rankings)) << text;
    const UINT command = CommandOf({"沪深排行", r->menu, "上证A股"});
    // CommandOf gives 0 for a path it cannot find, so a missing item stops here instead of sending
    // command 0 to the frame.
    ASSERT_GE(command, 34200u) << r->menu;
    frame_->SendMessage(WM_COMMAND, command, 0);
    CReportPageView* page = Report();
    ASSERT_NE(page, nullptr) << r->menu;
    const int field = page->m_bySortField;
    // The sort field is used as an index into g_colDefs on the next line, so its range is checked
    // first, and fatally.
    ASSERT_LT(field, g_colDefs.GetSize()) << r->menu;
    EXPECT_EQ(g_colDefs[field].nField, r->fieldCode) << r->menu << " ranks by column " << field;
    bool inSet = false;
    for (int c = 0; c < page->m_pTable->m_cols.GetSize(); ++c) inSet |= page->m_pTable->GetColumnField(c) == field;
    EXPECT_TRUE(inSet) << r->menu << ": its column set " << page->m_pTable->m_nTitleSet << " shows column " << field;
    // The request number carries the field: field 5 would be asked for as 0x7005. Without this
    // wait the rows compared below could still be in the order they had before the ranking.
    ASSERT_TRUE(PumpMessagesUntil([&] { return service_->Requests(0x7000 + field) >= 1 && page->m_tLastRequest != 0; }, kWaitMs))
        << r->menu;
    ASSERT_TRUE(PumpMessagesUntil([&] { return Cell(page, FIELD_LAST, 0).Find('.') >= 0; }, kWaitMs)) << r->menu;
    // Compares each visible row with the one above it, so the values must fall or stay equal from
    // top to bottom. Ties are allowed, and with fewer than two visible rows nothing is compared.
    for (int row = 1; row < page->GetVisibleCount(); ++row)
      EXPECT_GE(GetSortValue(&page->m_rows[static_cast<size_t>(row - 1)], static_cast<uint8_t>(field)),
                GetSortValue(&page->m_rows[static_cast<size_t>(row)], static_cast<uint8_t>(field)))
          << r->menu << " row " << row;
  }
  EXPECT_EQ(shown, static_cast<int>(std::size(rankings))) << "every ranking of the menu has its row here";
}

// 均价, 金额 and 量比 of a stock after trades the simulator made, worked out from those trades: the
// average price is the amount over the volume, the amount is in hundreds of the currency over the
// shares, and 量比 is the volume per minute over the stock's per-minute base.
TEST_F(ReportInFrame, AverageAmountAndVolumeRatioFollowTheSimulatorsTrades) {
  // The expected values are computed here from the trades, independently of the page, and then
  // compared with the text of its cells. The trades are made on the test's market object and reach
  // the terminal through one push.
  frame_->SendMessage(WM_COMMAND, CommandOf({"行情报价", "沪深分类股", "上证A股"}), 0);
  CReportPageView* page = Report();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(PumpMessagesUntil([&] { return Cell(page, FIELD_LAST, 0).Find('.') >= 0; }, kWaitMs));
  CSimMarket market = service_->Market();
  const int index = page->m_rows[0].index;
  // Held as a reference because it is read again after every step: words[8] must be the price of
  // the trade just made, and words[1] below must be the value after the last one.
  const SimStock& stock = market.Stocks()[static_cast<size_t>(index)];
  // The volume summed below starts at 0, so it equals the stock's total only if the stock had none
  // before.
  ASSERT_EQ(stock.words[9], 0) << "a stock that has not traded yet";
  // Divides the expected 量比 below, so it must not be 0.
  ASSERT_NE(stock.extra, 0);
  int64_t volume = 0, turnover = 0;  // shares, and price units x shares
  for (int i = 0; i < 40; ++i) {
    int32_t step = 0;
    uint8_t side = 0;
    market.StepStock(index, &step, &side);
    volume += step;
    // The price is widened to 64 bits before the multiplication, since price units times shares
    // can exceed 32 bits.
    turnover += int64_t{stock.words[8]} * step;
  }
  SimPacket push = EncodeEntriesPush(market, {index}, {});
  for (int client : server_->LoggedInClients()) server_->Push(client, push.data(), push.size());
  // The total volume tells when this push has arrived, as it must equal the sum of the 40 steps.
  // The PumpMessages after it handles what is still queued before the cells are read.
  ASSERT_TRUE(PumpMessagesUntil([&] { return g_pZqHq[index].Word(9) == volume; }, kWaitMs));
  PumpMessages();

  const int unit = GetZqPriceUnit(page->m_rows[0].market);
  ASSERT_EQ(unit, 100);
  // Rounds to the nearest hundred of the currency. With unit 100, a turnover of 12,345,678 gives
  // (12,345,678 + 5,000) / 10,000 = 1235, standing for 123,500.
  const int64_t amount = (turnover + 50 * unit) / (100 * unit);
  // Works from the rounded amount, not from the exact turnover, and cuts the result to whole price
  // units. An amount of 1235 over 10,000 shares gives trunc(100 * 1235 * 100 / 10,000) = 1235, so
  // 12.35, where the exact average is 12.345678. That is why the comparison with the traded prices
  // below allows 0.05.
  const double average = std::trunc(static_cast<double>(unit) * amount * 100 / volume) / unit;
  // The 1 added to words[1] keeps the divisor above 0 when that word is 0. A volume of 2000, a
  // base of 2410 and words[1] = 9 give 2000 * 241 / 2410 / 10 = 20.
  const double ratio = static_cast<double>(volume) * 241 / stock.extra / (stock.words[1] + 1);
  // Skips the first character of the cell, which is not part of the number in the average and
  // amount columns. The 量比 cell is parsed from its first character instead.
  auto number = [](const CString& text) { return std::atof(static_cast<const char*>(text) + 1); };
  EXPECT_NEAR(number(Cell(page, FIELD_AVERAGE, 0)), average, 0.005) << Cell(page, FIELD_AVERAGE, 0);
  EXPECT_NEAR(average, static_cast<double>(turnover) / volume / unit, 0.05) << "the average lies at the traded prices";
  EXPECT_NEAR(number(Cell(page, FIELD_AMOUNT, 0)), amount / 100.0, 0.005) << Cell(page, FIELD_AMOUNT, 0);
  // Checks the cell's unit against the exact turnover. An amount of 1235 shows as 12.35, which is
  // 123,500, while the turnover gives 123,456.78. Rounding to hundreds moves it by at most 50, so
  // 100 is enough room.
  EXPECT_NEAR(number(Cell(page, FIELD_AMOUNT, 0)) * 10000, static_cast<double>(turnover) / unit, 100) << "in ten thousands";
  EXPECT_NEAR(std::atof(Cell(page, FIELD_VOLUME_RATIO, 0)), ratio, 0.005) << Cell(page, FIELD_VOLUME_RATIO, 0);
}

// Takes one page through its whole life: it opens and fills, changes with a push, is ranked by the
// server, gives way to a contract and comes back. Each stage builds on the state the one before it
// left.
TEST_F(ReportInFrame, TheShanghaiAReportOpensTakesPushesRanksAndComesBackFromAContract) {
  const UINT command = CommandOf({"行情报价", "沪深分类股", "上证A股"});
  ASSERT_GE(command, 34200u);
  frame_->SendMessage(WM_COMMAND, command, 0);
  CReportPageView* page = Report();
  ASSERT_NE(page, nullptr);
  EXPECT_STREQ(page->m_strTitle, "上证A股");
  EXPECT_EQ(page->m_pageDesc.param & 0xFFFF, 0x8100);
  ASSERT_NE(page->m_pTable, nullptr);
  // 0x11 is also the market value by which the highest price is searched further down, so both
  // checks speak of the same category.
  EXPECT_EQ(page->Rows(), GetZqCategoryCount(0x11));
  ASSERT_TRUE(PumpMessagesUntil([this] { return service_->Requests(0x300) >= 1; }, kWaitMs));
  // A decimal point in the last-price cell is the sign, here and in the other tests, that a quote
  // has been received and formatted.
  ASSERT_TRUE(PumpMessagesUntil([&] { return Cell(page, FIELD_LAST, 0).Find('.') >= 0; }, kWaitMs)) << "the rows' quotes came";

  // A pushed trade of the first row's stock changes its cell.
  const int index = page->m_rows[0].index;
  CSimMarket market = service_->Market();
  int s = index;
  int32_t volumeStep = 0;
  uint8_t side = 0;
  // Steps the stock until its words[4] differs from what the terminal holds, so that the push has
  // something new to bring. The limit of 50 keeps a stock that does not change from looping
  // forever; if the values differ already, no step is made.
  for (int i = 0; i < 50 && market.Stocks()[static_cast<size_t>(s)].words[4] == g_pZqHq[index].Word(4); ++i)
    market.StepStock(s, &volumeStep, &side);
  SimPacket push = EncodeEntriesPush(market, {s}, {});
  // Must be read before the push goes out, or the wait would compare the new text with itself.
  const CString before = Cell(page, FIELD_VOLUME, 0);
  for (int client : server_->LoggedInClients()) server_->Push(client, push.data(), push.size());
  EXPECT_TRUE(PumpMessagesUntil([&] { return Cell(page, FIELD_VOLUME, 0) != before; }, kWaitMs)) << "总量 after the push";

  // 最新 › 排序↓ is ranked by the server.
  page->m_ptMenu = HeaderOf(page, FIELD_LAST);
  // The command carries no column, so the menu point is put on the column's header first, as a
  // right click there would leave it.
  page->SendMessage(WM_COMMAND, ID_SORT_DESCENDING, 0);
  ASSERT_TRUE(PumpMessagesUntil([this] { return service_->Requests(0x7000 + FIELD_LAST) == 1; }, kWaitMs));
  ASSERT_TRUE(PumpMessagesUntil([&] { return page->m_tLastRequest != 0 && Cell(page, FIELD_LAST, 0).Find('.') >= 0; }, kWaitMs));
  // The market is fetched again for the ranking check, because the object above holds trades that
  // the test made itself.
  const CSimMarket ranked = service_->Market();
  int32_t top = 0;
  for (const SimStock& st : ranked.Stocks())
    if (st.market == 0x11) top = std::max(top, st.words[8]);
  // Waits rather than checks at once, as the ranked rows may arrive after the request has been
  // counted.
  ASSERT_TRUE(PumpMessagesUntil([&] { return g_pZqHq[page->m_rows[0].index].Word(8) == top; }, kWaitMs))
      << "the highest last price of the category is on top";
  for (int i = 1; i < page->GetVisibleCount(); ++i)
    EXPECT_GE(GetSortValue(&page->m_rows[static_cast<size_t>(i - 1)], FIELD_LAST), GetSortValue(&page->m_rows[static_cast<size_t>(i)], FIELD_LAST));

  // Enter opens the row's contract; Esc brings back the rows, the sort, the top and the selection.
  page->SendMessage(WM_KEYDOWN, VK_NEXT, 0);
  // One page down makes the top row differ from 0; otherwise a return that forgot the scroll
  // position would look the same as one that restored it.
  ASSERT_EQ(page->m_nTopRow, page->m_nVisRows);
  // The selection counts from the top row, not from the first row of the list: with 30 visible
  // rows, row 2 after one page down is m_rows[32].
  page->SetSelectedRow(2);
  // Copied, because the page object is replaced when the contract opens.
  const std::vector<ST_BlkItem> rows = page->m_rows;
  const BYTE sort = page->m_bySort;
  const int topRow = page->m_nTopRow;
  page->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_TRUE(PumpMessagesUntil([this] { return dynamic_cast<CStandInContractPage*>(frame_->GetActiveView()) != nullptr; }, kWaitMs));
  auto* contract = dynamic_cast<CBasePageView*>(frame_->GetActiveView());
  // Only the first 7 bytes are compared, the same part of a key that the order-entry test copies
  // from the code table before it sets the index by itself.
  EXPECT_EQ(std::memcmp(&contract->m_pageDesc.key, &rows[static_cast<size_t>(topRow + 2)], 7), 0);

  contract->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
  ASSERT_TRUE(PumpMessagesUntil([this] { return Report() != nullptr; }, kWaitMs));
  page = Report();
  ASSERT_EQ(page->m_rows.size(), rows.size());
  EXPECT_EQ(std::memcmp(page->m_rows.data(), rows.data(), rows.size() * sizeof(ST_BlkItem)), 0);
  // SORT_SENT is left out of the comparison, so the flag may differ after the return while the
  // sort itself must be the same.
  EXPECT_EQ(page->m_bySort & ~SORT_SENT, sort & ~SORT_SENT);
  EXPECT_EQ(page->m_nTopRow, topRow);
  EXPECT_EQ(page->GetSelectedRow(), 2);
}

// The answerer plays the user: it reads the popup menu while it is open and returns the command to
// choose. Popups are answered within SendMessage, so the captured texts are filled in when that
// call returns.
TEST_F(ReportInFrame, ARightClickOnARowOpensTheReportMenuAndItsChoiceReachesThePageThroughTheFrame) {
  frame_->SendMessage(WM_COMMAND, CommandOf({"行情报价", "沪深分类股", "上证A股"}), 0);
  CReportPageView* page = Report();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->m_bActive);
  std::string first;
  UINT bigOrderState = 0;
  SetAnswerer([&](const AnswerRequest& r) {
    if (r.kind != AnswerKind::kPopupMenu) return IDOK;
    CString text;
    r.menu->GetMenuString(0, text, MF_BYPOSITION);
    first = std::string(text);
    bigOrderState = r.menu->GetMenuState(ID_BIG_ORDER_FIELDS, MF_BYCOMMAND);
    return static_cast<int>(ID_BIG_ORDER_FIELDS);
  });
  CRect cell;
  ASSERT_TRUE(page->m_pTable->GetCellRect(1, 1, &cell));
  const CPoint p = cell.CenterPoint();
  // The flag must be clear beforehand, or finding it set later would not prove that the menu's
  // command did it.
  ASSERT_EQ(page->m_pTable->m_byRefreshFlags & FIELD_FLAG_BIG_ORDER, 0);
  // The two request numbers are added up, so the check below holds whichever of them the page
  // sends.
  const int before = service_->Requests(0x20) + service_->Requests(0x21);
  page->SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
  EXPECT_EQ(first, "加入主自选板");
  EXPECT_EQ(bigOrderState & MF_GRAYED, 0u);
  // Delivers what the menu choice left in the queue; the flag is read only after that.
  PumpMessages();
  EXPECT_EQ(page->m_pTable->m_byRefreshFlags & FIELD_FLAG_BIG_ORDER, FIELD_FLAG_BIG_ORDER) << "the frame routed the command to the page";
  EXPECT_TRUE(PumpMessagesUntil([&] { return service_->Requests(0x20) + service_->Requests(0x21) > before; }, kWaitMs))
      << "大单字段显示 asks for the big orders";

  // The row under the right click is selected, and 选为合约A takes it as contract A.
  g_multiContracts = {};
  // Also replaces the answerer that refers to this test's local variables.
  SetAnswerer([](const AnswerRequest& r) { return r.kind == AnswerKind::kPopupMenu ? static_cast<int>(ID_SELECT_CONTRACT_A) : IDOK; });
  page->SetSelectedRow(1);
  page->SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
  PumpMessages();
  const ST_ContractKey* row = page->GetCurrentContract();
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(std::memcmp(&g_multiContracts.head.keyA, row, sizeof *row), 0);
  // A global of the program, emptied so that the contract chosen here does not reach a later test.
  g_multiContracts = {};
}

// A bid or ask cell's row reaches the order entry through the hook the frame installed.
TEST_F(ReportInFrame, ATablesQuoteCellHandsItsFuturesRowToTheOrderEntry) {
  const ST_TableHooks* hooks = TableHooks();
  ASSERT_NE(hooks, nullptr);
  ASSERT_NE(hooks->sendQuoteToOrderEntry, nullptr);
  // Static so that the hook's lambda can reach it without a capture. It therefore outlives a run
  // of the test and is cleared before use.
  static std::vector<ST_QuoteOrder> orders;
  orders.clear();
  g_orderEntryHooks = {[] { return true; }, nullptr, [](const ST_QuoteOrder& o) { orders.push_back(o); }, nullptr};
  int index = 0;
  while (index < g_nQhCodes && (g_pQhContracts[index].kindFlags & QH_KIND_OPTION)) ++index;
  // If the table held options only, the loop would end at g_nQhCodes, one past the last valid
  // index.
  ASSERT_LT(index, g_nQhCodes);
  ST_ContractKey key{};
  // The code table entry supplies the 7 bytes that name the contract; the index is set separately
  // from the position found.
  std::memcpy(&key, &g_pQhCodes[index], 7);
  key.index = static_cast<int16_t>(index);
  hooks->sendQuoteToOrderEntry(&key, 1, nullptr);
  // Removes the test's hooks before the assertions, so a failing one cannot leave them installed.
  g_orderEntryHooks = {};
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0].side, 1);
  EXPECT_EQ(orders[0].price, g_pQhHq[index].Word(11)) << "a sell at the best bid";
}

// The selected row is painted in the scheme's selection colour, and only it, through a click, a
// key, a push that repaints part of the row, paging, a sort and a column move; Enter opens it.
TEST_F(ReportInFrame, TheSelectedRowIsPaintedAndEnterOpensTheRowPainted) {
  // Selected rows are recognised by this exact colour at one pixel, so nothing else painted there
  // may have it. The check for an empty list before the first click confirms that.
  const COLORREF selection = RGB(1, 2, 128);
  g_sysControl.SetColor(TCLR_SELECTION_BACK, selection, TRUE);
  frame_->SendMessage(WM_COMMAND, CommandOf({"行情报价", "沪深分类股", "上证A股"}), 0);
  CReportPageView* page = Report();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(PumpMessagesUntil([&] { return Cell(page, FIELD_LAST, 0).Find('.') >= 0; }, kWaitMs));
  // The rows whose value cells show the selection colour at their left edge, as the page painted them.
  auto painted = [&] {
    // Carries out any pending repaint first; without it the pixels could still show the state
    // before the last message.
    page->UpdateWindow();
    CClientDC dc(page);
    std::vector<int> rows;
    // Collects every matching row instead of stopping at the first, so a row left in the selection
    // colour by mistake also fails the comparison.
    for (int r = 0; r < page->m_pTable->m_nRowsUsed; ++r) {
      CRect cell;
      if (page->m_pTable->GetCellRect(1, r, &cell) && dc.GetPixel(cell.left + 1, cell.top + 1) == selection) rows.push_back(r);
    }
    return rows;
  };
  EXPECT_TRUE(painted().empty());
  CRect cell;
  ASSERT_TRUE(page->m_pTable->GetCellRect(2, 3, &cell));
  const LPARAM at = MAKELPARAM(static_cast<WORD>(cell.left + 2), static_cast<WORD>(cell.top + 2));
  page->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
  page->SendMessage(WM_LBUTTONUP, 0, at);
  EXPECT_EQ(painted(), std::vector<int>{3}) << "clicked";
  page->SendMessage(WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(painted(), std::vector<int>{4}) << "Down";

  // A trade of the selected row's stock repaints only the cells it changed.
  const int index = page->m_rows[static_cast<size_t>(page->m_nTopRow + 4)].index;
  CSimMarket market = service_->Market();
  int s = index;
  int32_t volumeStep = 0;
  uint8_t side = 0;
  for (int i = 0; i < 50 && market.Stocks()[static_cast<size_t>(s)].words[4] == g_pZqHq[index].Word(4); ++i)
    market.StepStock(s, &volumeStep, &side);
  SimPacket push = EncodeEntriesPush(market, {s}, {});
  const CString before = Cell(page, FIELD_VOLUME, 4);
  for (int client : server_->LoggedInClients()) server_->Push(client, push.data(), push.size());
  ASSERT_TRUE(PumpMessagesUntil([&] { return Cell(page, FIELD_VOLUME, 4) != before; }, kWaitMs));
  EXPECT_EQ(painted(), std::vector<int>{4}) << "after the push";

  // The selection keeps its place on the screen: row 4 stays marked although another contract now
  // stands in it. The sort below behaves the same way.
  page->SendMessage(WM_KEYDOWN, VK_NEXT, 0);
  EXPECT_EQ(painted(), std::vector<int>{4}) << "PgDn";
  page->m_ptMenu = HeaderOf(page, FIELD_LAST);
  page->SendMessage(WM_COMMAND, ID_SORT_DESCENDING, 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return page->m_tLastRequest != 0 && Cell(page, FIELD_LAST, 0).Find('.') >= 0; }, kWaitMs));
  EXPECT_EQ(painted(), std::vector<int>{4}) << "sorted";
  page->m_pTable->MoveColumn(1, 3, page);
  EXPECT_EQ(painted(), std::vector<int>{4}) << "a column moved";

  // Taken just before Enter, because paging and sorting have changed which contract stands in
  // painted row 4. With the top row at 30 it is m_rows[34].
  const ST_BlkItem shown = page->m_rows[static_cast<size_t>(page->m_nTopRow + 4)];
  page->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_TRUE(PumpMessagesUntil([this] { return dynamic_cast<CStandInContractPage*>(frame_->GetActiveView()) != nullptr; }, kWaitMs));
  auto* contract = dynamic_cast<CBasePageView*>(frame_->GetActiveView());
  EXPECT_EQ(std::memcmp(&contract->m_pageDesc.key, &shown, 7), 0);
}

// Enter on a report without a selection opens the top row and marks it.
TEST_F(ReportInFrame, EnterWithoutASelectionOpensTheTopRow) {
  frame_->SendMessage(WM_COMMAND, CommandOf({"行情报价", "沪深分类股", "上证A股"}), 0);
  CReportPageView* page = Report();
  ASSERT_NE(page, nullptr);
  // Scrolls first so that the top row is not the first row of the list; opening m_rows[0] by
  // mistake would then be noticed.
  page->SendMessage(WM_KEYDOWN, VK_NEXT, 0);
  ASSERT_EQ(page->GetSelectedRow(), -1);
  const ST_BlkItem top = page->m_rows[static_cast<size_t>(page->m_nTopRow)];
  page->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_TRUE(PumpMessagesUntil([this] { return dynamic_cast<CStandInContractPage*>(frame_->GetActiveView()) != nullptr; }, kWaitMs));
  auto* contract = dynamic_cast<CBasePageView*>(frame_->GetActiveView());
  EXPECT_EQ(std::memcmp(&contract->m_pageDesc.key, &top, 7), 0);
}

// The code chosen in the keyboard wizard is opened, not the report's selected row, and the pick is
// used up.
TEST_F(ReportInFrame, TheWizardsPickOpensOverTheSelectedRow) {
  frame_->SendMessage(WM_COMMAND, CommandOf({"行情报价", "沪深分类股", "上证A股"}), 0);
  CReportPageView* page = Report();
  ASSERT_NE(page, nullptr);
  page->SetSelectedRow(0);
  const ST_BlkItem picked = page->m_rows[5];
  // Puts the pick where the wizard would leave it, as the code's index on top of the base
  // CODE_ID_ZQ, and then sends the command that announces it. Row 5 is used because it differs
  // from the selected row 0.
  frame_->m_codeWizard.m_nChosenKey = CODE_ID_ZQ + picked.index;
  frame_->SendMessage(WM_COMMAND, ID_CODE_CHOSEN, 0);
  ASSERT_TRUE(PumpMessagesUntil([this] { return dynamic_cast<CStandInContractPage*>(frame_->GetActiveView()) != nullptr; }, kWaitMs));
  auto* contract = dynamic_cast<CBasePageView*>(frame_->GetActiveView());
  EXPECT_EQ(std::memcmp(&contract->m_pageDesc.key, &picked, 7), 0);
  EXPECT_EQ(g_nCodeInputSel, -1);
  EXPECT_EQ(frame_->m_nCodeLen, 0);
}

// Every value, as the page's font draws it, fits its cell with its arrow's room and a digit's width
// to spare before the next value, also after a push widened a column, in a pane too
// narrow to give the columns more than they need.
TEST_F(ReportInFrame, EveryValueFitsItsCellWithRoomBeforeTheNext) {
  frame_->MoveWindow(CRect(0, 0, 400, 500), TRUE);
  frame_->SendMessage(WM_COMMAND, CommandOf({"行情报价", "沪深分类股", "上证A股"}), 0);
  CReportPageView* page = Report();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(PumpMessagesUntil([&] { return Cell(page, FIELD_LAST, 0).Find('.') >= 0; }, kWaitMs));
  const int index = page->m_rows[0].index;
  CSimMarket market = service_->Market();
  int s = index;
  int32_t volumeStep = 0;
  uint8_t side = 0;
  for (int i = 0; i < 50 && market.Stocks()[static_cast<size_t>(s)].words[4] == g_pZqHq[index].Word(4); ++i)
    market.StepStock(s, &volumeStep, &side);
  SimPacket push = EncodeEntriesPush(market, {s}, {});
  const CString before = Cell(page, FIELD_VOLUME, 0);
  for (int client : server_->LoggedInClients()) server_->Push(client, push.data(), push.size());
  ASSERT_TRUE(PumpMessagesUntil([&] { return Cell(page, FIELD_VOLUME, 0) != before; }, kWaitMs));

  CReportTable* table = page->m_pTable;
  CClientDC dc(page);
  // The widths must be measured in the table's own font; with the default font of the device
  // context they would say nothing about the cells.
  dc.SelectObject(table->m_hFont);
  const int digit = dc.GetTextExtent("0", 1).cx;
  int checked = 0;
  for (int r = 0; r < table->m_nRowsUsed; ++r) {
    for (int c = 1; c < table->m_cols.GetSize(); ++c) {
      const auto* line = static_cast<const ST_TableLine*>(table->m_cols[c]);
      CString text;
      table->GetCellText(c, r, &text);
      CRect cell;
      // Cells without text or without a visible area have nothing to fit and are passed over.
      if (text.IsEmpty() || !table->GetCellRect(c, r, &cell) || cell.IsRectEmpty()) continue;
      const char* shown = text;
      int n = text.GetLength();
      // A leading trend mark is not part of the drawn value unless the column keeps it, so it is
      // taken off before measuring. The mask with 0x3F drops the upper two bits, which may be set
      // on the mark.
      if (!(line->flags & TLF_KEEP_MARK) && IsTrendMark(static_cast<char>(shown[0] & 0x3F))) {
        ++shown;
        --n;
      }
      const int room = (line->flags & TLF_ARROW) ? TABLE_ARROW_ROOM : 0;
      // For example, a text of 40 pixels in a column with 8 pixels of arrow room and a digit of 7
      // needs a cell of at least 55.
      EXPECT_LE(dc.GetTextExtent(shown, n).cx + room + digit, cell.Width())
          << line->title << " row " << r << " '" << shown << "'";
      ++checked;
    }
  }
  // Guards against a run in which nearly all cells were passed over and the loop proved nothing.
  EXPECT_GT(checked, 100);
}

// Runs the spacing dialog twice and compares the table's sizes between the two runs, so the font's
// own height and the width of the contents cancel out.
TEST_F(ReportInFrame, SpacingWidensTheRowsAndIsWritten) {
  frame_->SendMessage(WM_COMMAND, CommandOf({"行情报价", "沪深分类股", "上证A股"}), 0);
  CReportPageView* page = Report();
  ASSERT_NE(page, nullptr);
  CDrawTable* table = page->m_pTable;
  ASSERT_TRUE(table != nullptr && table->m_bListTable && table->m_rows.GetSize() >= 1);
  // Reads the line anew on each call, so the value after the second dialog is the current one even
  // if the table has rebuilt its lines.
  auto rowHeight = [table] { return static_cast<ST_TableLine*>(table->m_rows[0])->size; };
  auto columnWidth = [table] { return static_cast<ST_TableLine*>(table->m_cols[0])->min; };
  g_nExtraRowSpacing = 0;
  g_nColSpacing = 0;
  std::vector<std::pair<const char*, const char*>> typed;  // row and column spacing, each OK
  SetAnswerer([&](const AnswerRequest& r) {
    if (r.kind == AnswerKind::kMessageBox) {
      asked_.push_back({r.kind, static_cast<const char*>(r.text), "", 0, {}});
      return IDOK;
    }
    // An empty list answers Cancel. This ends a dialog that stays open longer than the test
    // expects, instead of answering it forever.
    if (r.kind != AnswerKind::kDialog || r.dialog->m_nIDTemplate != IDD_SPACING || typed.empty()) return IDCANCEL;
    r.dialog->SetDlgItemText(static_cast<int>(IDC_SPACING_ROW), typed.front().first);
    r.dialog->SetDlgItemText(static_cast<int>(IDC_SPACING_COLUMN), typed.front().second);
    // One pair is used up per showing of the dialog. A refused OK shows it again and takes the
    // next pair, so an empty list proves that both were asked for.
    typed.erase(typed.begin());
    return IDOK;
  });
  typed = {{"2", "3"}};
  frame_->SendMessage(WM_COMMAND, ID_SPACING, 0);
  const int row = rowHeight(), column = columnWidth();
  // A column spacing of 81 keeps the dialog open with the range's message; 80 is taken.
  asked_.clear();
  typed = {{"8", "81"}, {"8", "80"}};
  frame_->SendMessage(WM_COMMAND, ID_SPACING, 0);
  EXPECT_TRUE(typed.empty());
  EXPECT_EQ(asked_.size(), 1u);
  EXPECT_EQ(g_nExtraRowSpacing, 8);
  EXPECT_EQ(g_nColSpacing, 80);
  EXPECT_EQ(g_nRowSpacingDelta, 0);
  EXPECT_EQ(g_nColSpacingDelta, 0);
  // The row spacing goes from 2 to 8, so the height grows by exactly 6. The column spacing goes
  // from 3 to 80, and a column may be wider than its spacing asks for, hence at least 77.
  EXPECT_EQ(rowHeight(), row + 6);
  EXPECT_GE(columnWidth(), column + 77);
  const std::string cfg = ReadFile("viDadevi.cfg");
  EXPECT_NE(cfg.find("ColSpace=80"), std::string::npos);
  EXPECT_NE(cfg.find("行间隔=8"), std::string::npos);
  // Both spacings are globals that outlive the frame, so they are put back for the tests that
  // follow.
  g_nExtraRowSpacing = 0;
  g_nColSpacing = 0;
}

namespace {

// The shipped formula store's spread of two contracts' last prices, as a composite column.
class CompositeInFrame : public ReportInFrame {
 protected:
  // Calls TerminalFixture::SetUp directly and repeats the steps of ReportInFrame::SetUp, but does
  // not open the frame: the tests do that with Open(), some of them twice. A change to the
  // preparation there is needed here too. TearDown is inherited.
  void SetUp() override {
    TerminalFixture::SetUp();
    RegisterReportPage();
    for (uint16_t t : kContractTypes) SetPageViewClass(t, RUNTIME_CLASS(CStandInContractPage));
    WriteWorkingFolder();
    WriteFile("viDadevi.cfg", ReadFile("viDadevi.cfg") + TitleSets());
    CopyShippedFiles({"TblCol.cfg", "Menu.Cfg", "BlkIdSys.cfg"});
    CopyBuiltFiles({"former.idx", "former.con", "former.cfg"});
  }
  // The cell of the column whose field id (a composite one among them) is given.
  CString Cell(CReportPageView* page, int field, int row) {
    // Hides the base fixture's Cell and compares the line's own fieldId, by which a composite
    // column is found. As there, a missing column gives an empty text.
    CString text;
    for (int c = 0; c < page->m_pTable->m_cols.GetSize(); ++c)
      if (static_cast<const ST_TableLine*>(page->m_pTable->m_cols[c])->fieldId == field) page->m_pTable->GetCellText(c, row, &text);
    return text;
  }
  // Called again after CloseMainFrame to play a restart in the same working folder. A failed
  // assertion leaves only this function, not the test that called it.
  void Open() {
    frame_ = OpenDocument();
    ASSERT_NE(frame_, nullptr);
    frame_->MoveWindow(CRect(0, 0, 1000, 700), TRUE);
    ASSERT_TRUE(PumpMessagesUntil([] { return g_nZqCodes > 0 && g_nQhCodes > 0; }, kWaitMs));
  }
};

}  // namespace

// 复合字段显示/取消 on a report whose first row carries an association with the second: the spread
// column follows the simulator's pushes of the linked contract, and the page shows it after a restart.
TEST_F(CompositeInFrame, ASpreadColumnFollowsThePushesOfItsLinkedContract) {
  Open();
  const UINT command = CommandOf({"行情报价", "沪深分类股", "上证A股"});
  frame_->SendMessage(WM_COMMAND, command, 0);
  CReportPageView* page = Report();
  ASSERT_NE(page, nullptr);
  ASSERT_GE(page->Rows(), 2);
  ST_CompositeField field{};
  // The rows are copied into keys with the size of a key, so a row must not be smaller than one.
  static_assert(sizeof(ST_BlkItem) == sizeof(ST_ContractKey));
  std::memcpy(&field.keyA, &page->m_rows[0], sizeof field.keyA);
  std::memcpy(&field.related[0], &page->m_rows[1], sizeof field.related[0]);
  ST_CompositeFieldItem item{};
  std::strcpy(item.szFormula, "LASTSPRD");
  std::strcpy(item.szField, "价差");
  item.nDecimals = COMPOSITE_DEFAULT_DECIMALS;
  field.SetItem(0, item);
  g_compositeFields = {field};
  AssignCompositeFieldIds(0);
  g_bCompositeDirty = 1;
  // The id is read from the table, because AssignCompositeFieldIds works on the table entry and
  // not on the local item.
  const int id = g_compositeFields[0].Item(0).fieldId;
  ASSERT_GE(id, COMPOSITE_FIELD_ID_FIRST);

  page->SendMessage(WM_COMMAND, 35318, 0);  // 复合字段显示/取消
  page = Report();
  ASSERT_TRUE(PumpMessagesUntil([&] { return Cell(page, id, 0).Find('.') >= 0; }, kWaitMs)) << "the spread column";
  auto value = [](const CString& s) { return std::atof(static_cast<const char*>(s)); };
  // Raw prices in units: with a = 1234, b = 1200 and 100 units to the price the column must show
  // 0.34. a is used again after the push, when only the linked contract has moved.
  const double a = g_pZqHq[page->m_rows[0].index].Word(HQ_WORD_LAST), b = g_pZqHq[page->m_rows[1].index].Word(HQ_WORD_LAST);
  EXPECT_NEAR(value(Cell(page, id, 0)), (a - b) / GetZqPriceUnit(page->m_rows[0].market), 0.005);
  EXPECT_LT(Cell(page, id, 1).Find('.'), 0) << "the second row has no association";

  CSimMarket market = service_->Market();
  const int linked = page->m_rows[1].index;
  int32_t step = 0;
  uint8_t side = 0;
  for (int i = 0; i < 50 && market.Stocks()[size_t(linked)].words[HQ_WORD_LAST - 1] == g_pZqHq[linked].Word(HQ_WORD_LAST); ++i)
    market.StepStock(linked, &step, &side);
  const CString before = Cell(page, id, 0);
  // The push holds the linked contract alone, so a change in row 0 can only come through the
  // association.
  SimPacket push = EncodeEntriesPush(market, {linked}, {});
  for (int client : server_->LoggedInClients()) server_->Push(client, push.data(), push.size());
  EXPECT_TRUE(PumpMessagesUntil([&] { return Cell(page, id, 0) != before; }, kWaitMs)) << "the linked push moves it";
  const double b2 = g_pZqHq[linked].Word(HQ_WORD_LAST);
  EXPECT_NEAR(value(Cell(page, id, 0)), (a - b2) / GetZqPriceUnit(page->m_rows[0].market), 0.005);

  // Page pointers from before this line are no longer valid, so the report is opened and fetched
  // again.
  CloseMainFrame();
  Open();
  frame_->SendMessage(WM_COMMAND, command, 0);
  page = Report();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(PumpMessagesUntil([&] { return Cell(page, id, 0).Find('.') >= 0; }, kWaitMs))
      << "FmFld.dat and FmFldBlk.dat bring the column back";
}

// 复合字段关联设置 on a report row: the dialog opens on that contract as A, takes B from the popup,
// adds the spread field through the formula chooser, asks before it saves; the report shows the
// column, a restart keeps the association, and opening on the same row again loads it.
TEST_F(CompositeInFrame, TheDialogMakesAnAssociationThatTheReportShowsAndARestartKeeps) {
  Open();
  const UINT command = CommandOf({"行情报价", "沪深分类股", "上证A股"});
  frame_->SendMessage(WM_COMMAND, command, 0);
  CReportPageView* page = Report();
  ASSERT_NE(page, nullptr);
  ASSERT_GE(page->Rows(), 2);
  g_compositeFields.clear();
  // Copies, since they are compared again after the restart, when the page they came from is gone.
  const ST_BlkItem a = page->m_rows[0], b = page->m_rows[1];
  std::vector<std::string> asked;
  int params = 0;
  SetAnswerer([&](const AnswerRequest& r) {
    if (r.kind == AnswerKind::kMessageBox) {
      asked.push_back(static_cast<const char*>(r.text));
      // Questions with the MB_YESNO bits are answered Yes, plain messages OK. The texts are kept
      // so that the test can check exactly what was asked.
      return (r.type & MB_YESNO) == MB_YESNO ? IDYES : IDOK;
    }
    if (r.kind != AnswerKind::kDialog) return IDOK;
    if (r.dialog->m_nIDTemplate == IDD_TECH_PARAM) {
      ++params;
      return IDOK;
    }
    auto* manager = dynamic_cast<CFormerManagerDlg*>(r.dialog);
    if (manager == nullptr) return IDCANCEL;
    // Plays the user in the formula chooser: it picks the category first, as the row is looked up
    // in the list shown, then fills in the field's name and decimals.
    EXPECT_TRUE(manager->SelectCategory(FORMER_KIND_COMPOSITE));
    manager->SelectRow(manager->FindRow("LASTSPRD"));
    manager->SetDlgItemText(IDC_MANAGER_FIELD, "价差");
    manager->SetDlgItemText(IDC_MANAGER_DECIMALS, "3");
    return IDOK;
  });
  // Captures page by reference, so the same lambda serves after the restart, once page points to
  // the new report. The dialog is modeless: the command does not wait for it, and the frame's slot
  // tells when it exists.
  auto open = [&]() -> CCompositeFieldDlg* {
    page->m_pTable->m_nSelRow = 0;
    page->SendMessage(WM_COMMAND, ID_COMPOSITE_LINK, 0);
    EXPECT_TRUE(PumpMessagesUntil([&] { return frame_->m_pModeless[MODELESS_COMPOSITE] != nullptr; }, kWaitMs));
    return dynamic_cast<CCompositeFieldDlg*>(frame_->m_pModeless[MODELESS_COMPOSITE]);
  };
  auto text = [](CWnd* dlg, UINT id) {
    CString s;
    dlg->GetDlgItemText(static_cast<int>(id), s);
    return std::string(static_cast<const char*>(s));
  };
  auto fields = [](CCompositeFieldDlg* dlg) { return static_cast<CListCtrl*>(dlg->GetDlgItem(IDC_COMPOSITE_FIELDS)); };

  CCompositeFieldDlg* dlg = open();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(text(dlg, IDC_COMPOSITE_STATUS), "新产生关联");
  // The length of 6 is given because the code is taken as a fixed field and not as a terminated
  // string.
  EXPECT_EQ(text(dlg, IDC_COMPOSITE_CODE_FIRST), std::string(a.code, 6));
  EXPECT_TRUE(dlg->IsDlgButtonChecked(IDC_CONTRACT_ENTRY_FIRST + 1)) << "合约B waits for the popup";
  ASSERT_NE(dlg->m_pPopup, nullptr);
  // Stands in for a choice in the code popup: the key is set on it and the dialog gets the same
  // command that the frame gets from its wizard.
  dlg->m_pPopup->m_nChosenKey = CODE_ID_ZQ + b.index;
  dlg->SendMessage(WM_COMMAND, ID_CODE_CHOSEN, 0);
  EXPECT_EQ(text(dlg, IDC_COMPOSITE_CODE_FIRST + 1), std::string(b.code, 6));
  EXPECT_TRUE(dlg->IsDlgButtonChecked(IDC_CONTRACT_ENTRY_FIRST + 2)) << "then 合约C";
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_COMPOSITE_ADD_FIELD, BN_CLICKED), 0);
  ASSERT_EQ(fields(dlg)->GetItemCount(), 1);
  EXPECT_EQ(fields(dlg)->GetItemText(0, 0), "LASTSPRD");
  EXPECT_EQ(fields(dlg)->GetItemText(0, 1), "价差");
  EXPECT_EQ(fields(dlg)->GetItemText(0, 2), "3");
  dlg->EditField(0);
  // The count of 1 also shows that adding the field did not open the parameters by itself.
  EXPECT_EQ(params, 1) << "a double click opens the formula's parameters";
  dlg->SendMessage(WM_COMMAND, IDOK, 0);
  EXPECT_EQ(asked, std::vector<std::string>{"复合字段关联设置已经改变。\n保存设定吗?"});
  // The slot becomes empty when the dialog is gone; the table is examined only after that.
  ASSERT_TRUE(PumpMessagesUntil([&] { return frame_->m_pModeless[MODELESS_COMPOSITE] == nullptr; }, kWaitMs));
  ASSERT_EQ(g_compositeFields.size(), 1u);
  EXPECT_EQ(std::memcmp(&g_compositeFields[0].keyA, &a, 7), 0);
  EXPECT_EQ(std::memcmp(&g_compositeFields[0].related[0], &b, 7), 0);
  const ST_CompositeFieldItem item = g_compositeFields[0].Item(0);
  EXPECT_STREQ(item.szFormula, "LASTSPRD");
  EXPECT_EQ(item.nDecimals, 3);
  EXPECT_GE(item.fieldId, COMPOSITE_FIELD_ID_FIRST);
  EXPECT_EQ(g_bCompositeDirty, 1);

  page->SendMessage(WM_COMMAND, 35318, 0);  // 复合字段显示/取消
  page = Report();
  EXPECT_TRUE(PumpMessagesUntil([&] { return Cell(page, item.fieldId, 0).Find('.') >= 0; }, kWaitMs)) << "the column";

  CloseMainFrame();
  // Emptied between closing and reopening, so the record found afterwards must have been read from
  // the file and cannot be left over in memory.
  g_compositeFields.clear();
  Open();
  frame_->SendMessage(WM_COMMAND, command, 0);
  page = Report();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(g_compositeFields.size(), 1u) << "FmFld.dat";
  asked.clear();
  dlg = open();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(text(dlg, IDC_COMPOSITE_STATUS), "修改关联");
  EXPECT_EQ(dlg->m_nCurRecord, 0);
  EXPECT_EQ(text(dlg, IDC_COMPOSITE_CODE_FIRST + 1), std::string(b.code, 6));
  ASSERT_EQ(fields(dlg)->GetItemCount(), 1);
  // The dialog already holds one field, so four of the five additions fit and the last one is
  // refused with the message checked below.
  for (int i = 0; i < 5; ++i) dlg->OnAddField();
  EXPECT_EQ(fields(dlg)->GetItemCount(), 5);
  EXPECT_EQ(asked, std::vector<std::string>{"一个合约的复合字段不超过5个"}) << "a sixth field";
  // Deletes from the end, because removing a lower field would shift the indexes of those after
  // it. The first field stays.
  dlg->DeleteField(4);
  dlg->DeleteField(3);
  dlg->DeleteField(2);
  dlg->DeleteField(1);
  asked.clear();
  dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(asked.empty()) << "cancel saves nothing";
  ASSERT_TRUE(PumpMessagesUntil([&] { return frame_->m_pModeless[MODELESS_COMPOSITE] == nullptr; }, kWaitMs));
  // The answerer refers to local variables of this test, so it is removed before they go out of
  // scope; closing the frame in TearDown could still call it.
  SetAnswerer(nullptr);
}

// Browsing the stored associations: an unchanged one is left without a question, one without a
// field is not saved, No keeps the table, Yes stores it with the id its field name has elsewhere;
// deleting the loaded association and then all of them leaves the table empty and marked for saving.
TEST_F(CompositeInFrame, BrowsingSavesOnlyWhatChangedAndDeletingEmptiesTheTable) {
  Open();
  frame_->SendMessage(WM_COMMAND, CommandOf({"行情报价", "沪深分类股", "上证A股"}), 0);
  CReportPageView* page = Report();
  ASSERT_NE(page, nullptr);
  ASSERT_GE(page->Rows(), 3);
  // Builds a record with one field from rows of the report. A negative other leaves the record
  // without a linked contract.
  auto field = [&](int row, int other, const char* formula, const char* name) {
    ST_CompositeField f{};
    std::memcpy(&f.keyA, &page->m_rows[size_t(row)], sizeof f.keyA);
    if (other >= 0) std::memcpy(&f.related[0], &page->m_rows[size_t(other)], sizeof f.related[0]);
    ST_CompositeFieldItem item{};
    std::strcpy(item.szFormula, formula);
    std::strcpy(item.szField, name);
    item.nDecimals = COMPOSITE_DEFAULT_DECIMALS;
    f.SetItem(0, item);
    return f;
  };
  g_compositeFields = {field(0, 1, "LASTSPRD", "甲"), field(2, -1, "LASTSPRD", "乙")};
  AssignCompositeFieldIds(0);
  AssignCompositeFieldIds(1);
  // Copied after the ids were assigned, so the byte comparisons below cover the ids as well.
  const std::vector<ST_CompositeField> stored = g_compositeFields;
  auto same = [](const ST_CompositeField& x, const ST_CompositeField& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  // Starts clean, so the mark found at the end must come from this dialog.
  g_bCompositeDirty = 0;
  std::vector<std::string> asked;
  int answer = IDNO;
  SetAnswerer([&](const AnswerRequest& r) {
    if (r.kind == AnswerKind::kMessageBox) {
      asked.push_back(static_cast<const char*>(r.text));
      return answer;
    }
    auto* manager = r.kind == AnswerKind::kDialog ? dynamic_cast<CFormerManagerDlg*>(r.dialog) : nullptr;
    if (manager == nullptr) return IDCANCEL;
    manager->SelectCategory(FORMER_KIND_COMPOSITE);
    manager->SelectRow(manager->FindRow("LASTSPRD"));
    manager->SetDlgItemText(IDC_MANAGER_FIELD, "乙");
    return IDOK;
  });
  page->m_pTable->m_nSelRow = 0;
  page->SendMessage(WM_COMMAND, ID_COMPOSITE_LINK, 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return frame_->m_pModeless[MODELESS_COMPOSITE] != nullptr; }, kWaitMs));
  auto* dlg = dynamic_cast<CCompositeFieldDlg*>(frame_->m_pModeless[MODELESS_COMPOSITE]);
  ASSERT_NE(dlg, nullptr);
  auto* records = static_cast<CListCtrl*>(dlg->GetDlgItem(IDC_COMPOSITE_RECORDS));
  ASSERT_EQ(records->GetItemCount(), 2);
  EXPECT_EQ(records->GetItemText(1, 2), CString(page->m_rows[2].code, 6));
  EXPECT_EQ(dlg->m_nCurRecord, 0);

  dlg->ClickRecord(1);
  EXPECT_TRUE(asked.empty()) << "unchanged";
  EXPECT_EQ(dlg->m_nCurRecord, 1);
  // Takes away the only field of record 1 and then leaves it. The record in the table must stay as
  // it was, since an association without a field is not stored.
  dlg->DeleteField(0);
  dlg->ClickRecord(0);
  EXPECT_TRUE(asked.empty()) << "without a field nothing is saved";
  EXPECT_TRUE(same(g_compositeFields[1], stored[1]));

  // Replaces 甲 by 乙 in record 0, so leaving the record now raises the question, which is answered
  // No.
  dlg->DeleteField(0);
  dlg->OnAddField();
  dlg->ClickRecord(1);
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_TRUE(same(g_compositeFields[0], stored[0])) << "answered No";
  EXPECT_EQ(dlg->m_nCurRecord, 1);

  answer = IDYES;
  // Loads record 0 from the table again, where it still has 甲, and makes the same change once
  // more. Leaving the unchanged record 1 asks nothing, so the total below is 2 and not 3.
  dlg->ClickRecord(0);
  dlg->DeleteField(0);
  dlg->OnAddField();
  dlg->ClickRecord(1);
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(g_compositeFields[0].Item(0).fieldId, stored[1].Item(0).fieldId) << "乙 keeps its id";
  EXPECT_EQ(g_bCompositeDirty, 0) << "marked when the dialog closes";

  // Record 1 is the loaded one here. Its removal leaves one record in the table and no current
  // one, which is what -1 stands for, and it empties the field list.
  dlg->OnDeleteCurrent();
  ASSERT_EQ(g_compositeFields.size(), 1u);
  EXPECT_EQ(records->GetItemCount(), 1);
  EXPECT_EQ(dlg->m_nCurRecord, -1);
  EXPECT_EQ(static_cast<CListCtrl*>(dlg->GetDlgItem(IDC_COMPOSITE_FIELDS))->GetItemCount(), 0);
  dlg->OnDeleteAll();
  EXPECT_TRUE(g_compositeFields.empty());
  EXPECT_EQ(records->GetItemCount(), 0);
  // Cancel does not bring the deleted records back: they were removed from the table at once, and
  // closing marks the table as changed.
  dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return frame_->m_pModeless[MODELESS_COMPOSITE] == nullptr; }, kWaitMs));
  EXPECT_EQ(g_bCompositeDirty, 1);
  SetAnswerer(nullptr);
}
