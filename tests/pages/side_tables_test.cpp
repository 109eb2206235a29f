// The side column's tables and the chart's value box: rows by kind, widths by market kind and
// their file, the trades of a reply and of pushes, and the quote strip's sets.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/frame_settings.h"
#include "core/quote_fields.h"
#include "pages/base_page_view.h"
#include "pages/cursor_info_table.h"
#include "pages/header_tables.h"
#include "pages/page_layout.h"
#include "pages/panel_widths.h"
#include "pages/quote_panel_table.h"
#include "pages/table_hooks.h"
#include "pages/tick_list_table.h"
#include "platform/afx/bytes.h"
#include "platform/comm/comm.h"
#include "quote_tables_fixture.h"

namespace {

// Fills the market byte and leaves the rest zero, which is enough for the width functions because
// they are tested on the market kind.
ST_ContractKey KeyOf(uint8_t market) {
  ST_ContractKey k{};
  k.market = market;
  return k;
}

// Gives the records as they lie in memory, so the file tests depend on the file having that same
// layout.
std::string Bytes(const std::vector<ST_PanelWidth>& recs) {
  return std::string(reinterpret_cast<const char*>(recs.data()), recs.size() * sizeof(ST_PanelWidth));
}

// The stream is a temporary, closed at the end of the statement, so the bytes are on disk when the
// function returns.
void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::vector<std::string> Column(CDrawTable* t, int col) {
  std::vector<std::string> out;
  for (int row = 0; row < t->m_nRowsUsed; ++row) {
    CString s;
    t->GetCellText(col, row, &s);
    out.emplace_back(static_cast<const char*>(s));
  }
  return out;
}

// Rows without a title hold values and are left out, so the indexes of the result are not row
// numbers.
std::vector<std::string> RowTitles(const CDrawTable* t) {
  std::vector<std::string> out;
  for (int i = 0; i < t->m_rows.GetSize(); ++i) {
    const char* title = static_cast<const ST_TableLine*>(t->m_rows[i])->title;
    if (title[0] != '\0') out.emplace_back(title);
  }
  return out;
}

}  // namespace

TEST(PanelWidths, MarketKindsFindOneEntryEach) {
  const struct {
    uint8_t a, b;
    // Zero is the answer for one kind and 1 for different kinds, the way strcmp reports equality:
    // 0x11 and 0x21 give 0, 0x11 and 0x12 give 1.
    int same;
  } cases[] = {{0x11, 0x21, 0}, {0x11, 0x12, 1}, {'0', '?', 0}, {'1', '5', 0}, {'P', 'S', 0},
               {'`', 'd', 0},   {'0', 'P', 1},  {'S', '`', 1}, {'x', 'x', 0}, {'x', 'y', 1}};
  for (const auto& c : cases) EXPECT_EQ(SameMarketKind(c.a, c.b), c.same) << int(c.a) << " " << int(c.b);
  g_panelWidths.clear();
  const ST_ContractKey copper = KeyOf('1'), index = KeyOf('5'), stock = KeyOf(0x11);
  // A width of -1 asks without storing, so an unknown kind gives null. A positive width stores it
  // for the whole kind.
  EXPECT_EQ(FindPanelWidth(&copper, -1), nullptr);
  FindPanelWidth(&copper, 300);
  EXPECT_EQ(int{FindPanelWidth(&index, -1)->width}, 300) << "every futures byte is one kind";
  // '5' is of the same kind as '1', so this overwrites 300 with 310 instead of adding a record;
  // with the stock that makes two.
  FindPanelWidth(&index, 310);
  FindPanelWidth(&stock, 220);
  ASSERT_EQ(g_panelWidths.size(), 2u);
  EXPECT_EQ(int{FindPanelWidth(&copper, -1)->width}, 310);
  g_panelWidths.clear();
}

TEST(PanelWidths, FileRoundTripAndDamagedFiles) {
  TempDir dir("formwid_");
  const std::string path = dir.File("FormWid.dat");
  g_panelWidths = {{KeyOf('1'), 300}, {KeyOf(0x11), 180}};
  ASSERT_TRUE(SavePanelWidths(path));
  g_panelWidths.clear();
  ASSERT_TRUE(LoadPanelWidths(path));
  ASSERT_EQ(g_panelWidths.size(), 2u);
  EXPECT_EQ(g_panelWidths[0].key.market, '1');
  EXPECT_EQ(int{g_panelWidths[0].width}, 300);
  EXPECT_EQ(int{g_panelWidths[1].width}, 180);

  const std::vector<ST_PanelWidth> good{{KeyOf('1'), 300}};
  // A damaged file still loads, and records that break a rule are dropped. Widths must lie above
  // 50 and not above 2000, so 51 is the one kept in the third case. The first record of a kind
  // wins: '1', '5' and '2' are all futures, so 300 stays and the 2000 goes as a duplicate, not for
  // its size. The noise has all bits set, which makes its signed widths negative.
  const struct {
    const char* what;
    std::string bytes;
    std::vector<int> widths;
  } damaged[] = {
      {"empty", "", {}},
      {"a cut-short record", Bytes(good) + std::string(9, '\x01'), {300}},
      {"widths of 50 and below, and above 2000", Bytes({{KeyOf('1'), 50}, {KeyOf(0x11), -4}, {KeyOf('P'), 2001}, {KeyOf('`'), 51}}), {51}},
      {"a second record of a kind", Bytes({{KeyOf('1'), 300}, {KeyOf('5'), 400}, {KeyOf('2'), 2000}}), {300}},
      {"noise", std::string(14 * 3, '\xFF'), {}},
  };
  // The cases share one path and one global list, so the exact comparison also shows that a load
  // replaces what the list held before.
  for (const auto& d : damaged) {
    WriteFile(path, d.bytes);
    EXPECT_TRUE(LoadPanelWidths(path)) << d.what;
    std::vector<int> widths;
    for (const ST_PanelWidth& e : g_panelWidths) widths.push_back(int{e.width});
    EXPECT_EQ(widths, d.widths) << d.what;
  }
  // A file that cannot be found makes the load return false, whereas an empty or garbled one
  // counts as loaded.
  EXPECT_FALSE(LoadPanelWidths(dir.File("missing.dat")));
  EXPECT_TRUE(g_panelWidths.empty());
}

TEST(TickList, OpenCloseLabels) {
  // The label follows from the side and from the change of open interest against the volume. A
  // change equal to the volume means both sides opened, its negative that both closed, and zero
  // that the position changed hands. In between, the side decides: a buy of 10 with +4 opens a
  // long, with -4 it closes a short. A change of 12 on a volume of 10 is impossible and gives
  // dashes, as does a blank side.
  const struct {
    char side;
    int volume, change;
    const char* shortForm;
    const char* longForm;
  } cases[] = {{'+', 10, 10, "双开", "双边开仓"}, {'-', 10, -10, "双平", "双边平仓"}, {'+', 10, 0, "换手", "换手"},
               {'+', 10, 4, "多开", "多头开仓"},  {'+', 10, -4, "空平", "空头平仓"}, {'-', 10, 4, "空开", "空头开仓"},
               {'-', 10, -4, "多平", "多头平仓"}, {'-', 10, 0, "换手", "换手"},     {'+', 10, 12, "----", "--------"},
               {' ', 10, 4, "----", "--------"}};
  for (const auto& c : cases) {
    char out[16];
    FormatOpenCloseLabel(c.side, c.volume, c.change, out, sizeof out, false);
    EXPECT_STREQ(out, c.shortForm) << c.volume << " " << c.change;
    FormatOpenCloseLabel(c.side, c.volume, c.change, out, sizeof out, true);
    EXPECT_STREQ(out, c.longForm) << c.volume << " " << c.change;
  }
}

// Adds to the small market the column definitions and column lines that the side tables look up,
// and a view to hold the panes. The view gets no window, so the tests call the panes or the view's
// methods directly.
class SideTables : public QuoteTables {
 protected:
  void SetUp() override {
    QuoteTables::SetUp();
    // The index and field pairs set here are what the strip sets refer to: 7 leads to FIELD_LAST,
    // 42 to FIELD_CHANGE and 16 to FIELD_ASK_PRICE.
    SetColumn(7, FIELD_LAST, 0);
    SetColumn(10, FIELD_BID_PRICE, 0);
    SetColumn(16, FIELD_ASK_PRICE, 0);
    SetColumn(40, FIELD_NAME, 0);
    SetColumn(42, FIELD_CHANGE, 0);
    // Lines go in by ascending id, so with an empty list to start from the position of a line
    // equals its field id.
    for (int id = 0; id <= FIELD_NAME + 10; ++id) {
      auto* line = new ST_TableLine;
      line->InitField(id, 5, 0, "列", TLF_SHOWN, static_cast<int16_t>(DT_RIGHT), -1);
      g_quoteColumns.Add(line);
    }
    savedMode_ = g_bySidePanelMode;
    g_bySidePanelMode = 1;
    g_panelWidths.clear();
  }
  void TearDown() override {
    g_bySidePanelMode = savedMode_;
    g_panelWidths.clear();
    g_arrStripSetNames.RemoveAll();
    g_arrStripSetIds.RemoveAll();
    // Deletes the lines made in SetUp before the base class frees the quote columns.
    DeleteTableLines(&g_quoteColumns);
    QuoteTables::TearDown();
  }
  // A reply of the page's tag: type, 11 trades after the 12-byte head (and the bars, for a bar reply).
  std::vector<BYTE> Reply(uint16_t type, const std::vector<ST_ReplyTick>& ticks, int bars = 0) {
    // Ten more bytes follow the head and bars when there are bars or the type has both bits of
    // 0x0900. Type 0x0403 without bars takes 12 bytes before the trades, 0x0913 takes 22. The
    // buffer starts zeroed, so the tag at byte 8 is 0 until a test writes it.
    std::vector<BYTE> p(12 + static_cast<size_t>(bars) * 28 + (bars > 0 || (type & 0x0900) == 0x0900 ? 10 : 0));
    StoreLE<uint16_t>(p.data(), type);
    StoreLE<int16_t>(p.data() + 10, static_cast<int16_t>(bars));
    for (const ST_ReplyTick& t : ticks) {
      const auto* b = reinterpret_cast<const BYTE*>(&t);
      p.insert(p.end(), b, b + sizeof t);
    }
    return p;
  }
  // The event is a local and borrows the caller's packet, so both are valid just for the length of
  // the call.
  void Deliver(CDrawTable* t, const std::vector<BYTE>& packet) {
    ST_CommEvent e{};
    e.nKind = COMM_DATA;
    e.nState = COMM_STATE_COMPLETE;
    e.nTotal = static_cast<int32_t>(packet.size());
    e.pData = const_cast<BYTE*>(packet.data());
    t->OnCommData(&e, &view_);
  }
  // The volume is the running total up to this trade, not the trade's own size, and the minute
  // word may carry a buy or sell flag.
  static ST_ReplyTick StockTick(uint16_t minute, int32_t price, int32_t cumulative) {
    ST_ReplyTick t{};
    StoreLE<uint16_t>(t.head, minute);
    t.price = price;
    t.volume = cumulative;
    return t;
  }

  CBasePageView view_;
  int savedMode_ = 0;
};

TEST_F(SideTables, ValueBoxRowsFollowTheKindAndTheContract) {
  CCursorInfoTable stock(CRect(0, 0, 150, 1));
  stock.BuildRows(nullptr, CURSOR_ROWS_KLINE);
  const std::vector<std::string> stockRows = RowTitles(&stock);
  EXPECT_EQ(stockRows.size(), 10u);
  EXPECT_EQ(stockRows[6], "成交金额");
  EXPECT_EQ(stockRows[7], "换 手 ％");
  CCursorInfoTable futures(CRect(0, 0, 150, 1));
  futures.m_byFlags = CURSOR_QUOTE_OPEN_INTEREST;
  futures.BuildRows(nullptr, CURSOR_ROWS_KLINE);
  const std::vector<std::string> futuresRows = RowTitles(&futures);
  EXPECT_EQ(futuresRows.size(), 9u);
  EXPECT_EQ(futuresRows[6], "持 仓 量");
  // Nine titles with a value row each make 18, and the second value under the open interest makes
  // 19.
  EXPECT_EQ(futures.m_rows.GetSize(), 9 * 2 + 1) << "the change of the open interest in a value row of its own";

  // A stock bar: values into the value rows in order, the turnover absent.
  const ST_ContractKey key = ZqKey(ZQ_SH_STOCK);
  // The contract supplies the price scale: its category divides by 100, so 1000 shows as 10.00.
  // Against the reference of 1000, the last price of 1050 is a change of 5.00 percent, and the
  // range from 950 to 1100 an amplitude of 15.00.
  stock.SetContract(&key);
  stock.SetVisible(TRUE, nullptr);
  ST_CursorBar bar{};
  const int32_t v[] = {20261225, 1000, 1100, 950, 1050, 123456, 700, 0, 1000, -1};
  std::copy(std::begin(v), std::end(v), bar.v);
  stock.FillFromBar(bar, nullptr, nullptr);
  std::vector<std::string> values;
  for (int i = 0; i < stock.m_rows.GetSize(); ++i) {
    if (static_cast<const ST_TableLine*>(stock.m_rows[i])->title[0] != '\0') continue;
    CString s;
    stock.GetCellText(0, i, &s);
    values.emplace_back(static_cast<const char*>(s));
  }
  ASSERT_EQ(values.size(), 10u);
  EXPECT_EQ(values[0], "20261225");
  // The first character is a mark such as '+' or '-', so the comparison skips it.
  EXPECT_EQ(values[1].substr(1), "10.00");
  EXPECT_EQ(values[2][0], '+') << "the high above the reference";
  EXPECT_EQ(values[3][0], '-') << "the low below it";
  EXPECT_EQ(values[7], " －") << "no turnover";
  EXPECT_EQ(values[8], "5.00") << "the change percentage";
  EXPECT_EQ(values[9], "15.00") << "the amplitude";
}

TEST_F(SideTables, EveryRowSetFillsEachOfItsValueRows) {
  // Titles and value rows are counted apart because one title can stand over several values: the
  // comparison set has 6 titles for 15 values.
  const struct {
    int kind;
    BYTE flags;
    int titles, valueRows;
  } sets[] = {{CURSOR_ROWS_INDEX, 0, 4, 4},
              {CURSOR_ROWS_TREND, 0, 5, 5},
              {CURSOR_ROWS_TREND, CURSOR_QUOTE_OPEN_INTEREST, 6, 7},
              {CURSOR_ROWS_KLINE, 0, 10, 10},
              {CURSOR_ROWS_KLINE, CURSOR_QUOTE_OPEN_INTEREST, 9, 10},
              {CURSOR_ROWS_TICK, 0, 4, 4},
              {CURSOR_ROWS_TICK, CURSOR_QUOTE_OPEN_INTEREST, 7, 7},
              {CURSOR_ROWS_TICK, CURSOR_QUOTE_BID_ASK, 4, 4},
              {CURSOR_ROWS_COMPARISON, 0, 6, 15},
              {CURSOR_ROWS_LEAD, 0, 5, 5},
              {CURSOR_ROWS_INDEX_TREND, 0, 4, 6},
              {CURSOR_ROWS_INDEX_TREND, CURSOR_QUOTE_OPEN_INTEREST, 5, 8}};
  const ST_ContractKey key = ZqKey(ZQ_SH_STOCK);
  for (const auto& set : sets) {
    CCursorInfoTable box(CRect(0, 0, 150, 1));
    box.m_byFlags = set.flags;
    box.SetContract(&key);
    box.BuildRows(nullptr, set.kind);
    EXPECT_EQ(static_cast<int>(RowTitles(&box).size()), set.titles) << set.kind << " " << int(set.flags);
    EXPECT_EQ(box.m_rows.GetSize() - set.titles, set.valueRows) << set.kind << " " << int(set.flags);
    // The index trend set is filled from a cursor point; the other sets take a bar.
    if (set.kind == CURSOR_ROWS_INDEX_TREND) {
      box.FillFromTick(ST_CursorPoint{12271000, 1010, 1005, 1000, 40, 900}, nullptr, nullptr, TRUE);
    } else {
      ST_CursorBar bar{};
      // All 15 slots get a nonzero value, so an empty cell below means that the row set left that
      // row unfilled.
      for (int i = 0; i < 15; ++i) bar.v[i] = 1000 + 10 * i;
      bar.v[5] = 'S';
      box.FillFromBar(bar, nullptr, nullptr);
    }
    for (int i = 0; i < box.m_rows.GetSize(); ++i) {
      if (static_cast<const ST_TableLine*>(box.m_rows[i])->title[0] != '\0') continue;
      CString text;
      box.GetCellText(0, i, &text);
      EXPECT_FALSE(text.IsEmpty()) << "set " << set.kind << " " << int(set.flags) << " value row " << i;
    }
  }
}

TEST_F(SideTables, AQuoteStripTakesItsNamedSet) {
  g_arrStripSetNames.Add("行情");
  // Names and id strings are paired by position in the two arrays. Both spaces and commas separate
  // ids; 999 has no column and x is no number, so those two are skipped and 16 is still read.
  g_arrStripSetIds.Add("7 42 999 x 16");
  g_arrStripSetNames.Add("RightHq");
  g_arrStripSetIds.Add("7,42");
  // A named strip puts the name column in front and takes the first set when given no name. With
  // an unknown set it keeps the name alone, while a panel strip ends up without columns.
  const struct {
    BYTE mode;
    const char* set;
    std::vector<int> fields;
  } cases[] = {{STRIP_MODE_NAMED, nullptr, {FIELD_NAME, FIELD_LAST, FIELD_CHANGE, FIELD_ASK_PRICE}},
               {STRIP_MODE_PANEL, "RightHq", {FIELD_LAST, FIELD_CHANGE}},
               {STRIP_MODE_NAMED, "unknown", {FIELD_NAME}},
               {STRIP_MODE_PANEL, "unknown", {}}};
  for (const auto& c : cases) {
    CQuoteStripTable strip(CRect(0, 0, 400, 16), c.mode);
    strip.BuildColumns(nullptr, c.set);
    std::vector<int> fields;
    for (int i = 0; i < strip.m_cols.GetSize(); ++i) fields.push_back(static_cast<const ST_TableLine*>(strip.m_cols[i])->fieldId);
    EXPECT_EQ(fields, c.fields) << int(c.mode) << " " << (c.set != nullptr ? c.set : "first");
  }
  // Shown exactly while the side column is hidden.
  CQuoteStripTable* strip = new CQuoteStripTable(CRect(0, 0, 400, 16), STRIP_MODE_NAMED);
  view_.AddPane(strip);
  // The state is set by hand, so the notification is what tells the strip about it.
  view_.m_nSidePanelState = SIDE_PANEL_SHOWN;
  view_.NotifySidePanelPane();
  EXPECT_FALSE(strip->IsShown());
  view_.m_nSidePanelState = SIDE_PANEL_HIDDEN;
  view_.NotifySidePanelPane();
  EXPECT_TRUE(strip->IsShown());
}

TEST_F(SideTables, AQuotePanelTakesTheWidthOfItsMarketKind) {
  const struct {
    BYTE kind;
    int rows;
  } tables[] = {{0, 38}, {1, 38}, {PANEL_QUOTE_FUTURES, 22}, {PANEL_QUOTE_BID_ASK, 8}, {3, 16}};
  for (const auto& t : tables) {
    CQuotePanelTable panel(CRect(0, 0, 200, 400));
    panel.m_byFlags = t.kind;
    panel.Build(nullptr);
    EXPECT_EQ(panel.m_nRowsUsed, t.rows) << int(t.kind);
    // The rows split evenly into two groups, so 38 rows give 19 to a group.
    EXPECT_EQ(panel.m_nRowsPerGroup, t.rows / 2);
  }
  auto* panel = new CQuotePanelTable(CRect(0, 0, 200, 400));
  view_.AddPane(panel);
  panel->m_byFlags = PANEL_QUOTE_FUTURES;
  panel->Build(&view_);
  const ST_ContractKey cu = QhKey(QH_CU), index = QhKey(QH_IF), stock = ZqKey(ZQ_SH_STOCK);
  // No width is remembered yet, so the default applies. It depends on the market byte, not on the
  // kind: copper's '0' gives 240 and the '5' below gives 245, although both are futures.
  panel->SetContracts(&cu, 1, &view_);
  EXPECT_EQ(view_.m_nSavedPanelWidth, 240);
  panel->SetContracts(&index, 1, &view_);
  EXPECT_EQ(view_.m_nSavedPanelWidth, 245) << "market '5' without a remembered width";
  // The user widens the column to 300: the next futures contract of any byte opens at 300.
  view_.m_nSavedPanelWidth = 300;
  // Stores under the kind of the contract now in the panel, the index future, which is why copper
  // gets 300 next.
  panel->RememberWidth(&view_);
  EXPECT_TRUE(g_bPanelWidthsChanged);
  panel->SetContracts(&cu, 1, &view_);
  EXPECT_EQ(view_.m_nSavedPanelWidth, 300);
  view_.m_nSavedPanelWidth = 40;
  panel->RememberWidth(&view_);
  EXPECT_EQ(int{FindPanelWidth(&cu, -1)->width}, 300) << "50 pixels or less are not remembered";
  // Showing a stock without a remembered width must not create a record for its kind.
  panel->SetContracts(&stock, 1, &view_);
  EXPECT_EQ(FindPanelWidth(&stock, -1), nullptr);
}

TEST_F(SideTables, TheQuotePanelHandsItsBidAndAskToTheOrderEntry) {
  std::vector<int> sides;
  // The hook is a lambda without captures, so it reaches the local vector through this static
  // pointer, which is set before the hook can run.
  static std::vector<int>* seen;
  seen = &sides;
  ST_TableHooks hooks{};
  hooks.sendQuoteToOrderEntry = [](const ST_ContractKey*, int side, CBasePageView*) { seen->push_back(side); };
  SetTableHooks(&hooks);
  auto* panel = new CQuotePanelTable(CRect(0, 0, 240, 600));
  view_.AddPane(panel);
  panel->m_byFlags = PANEL_QUOTE_FUTURES;
  panel->Build(&view_);
  const ST_ContractKey cu = QhKey(QH_CU);
  // The quote is stamped and filled before the panel receives its contract.
  Touch(qhHq_[QH_CU]);
  qhHq_[QH_CU].SetWord(HQ_WORD_LAST, 70100);
  qhHq_[QH_CU].SetWord(HQ_WORD_ASK, 70110);
  qhHq_[QH_CU].SetWord(HQ_WORD_BID, 70090);
  panel->SetContracts(&cu, 1, &view_);
  // Aims two pixels inside the right edge of the cell in column 0, at half its height. The cell is
  // looked up on each call, so it follows the current layout.
  auto hitRow = [&](int row) {
    CRect cell;
    panel->GetCellRect(0, row, &cell);
    return panel->HitTest(cell.right - 2, cell.CenterPoint().y, &view_, 0x81);
  };
  // The hit code joins the side, 0 for ask and 1 for bid, with HIT_ORDER_PRICE. That flag is what
  // tells a hit on the ask from the plain 0 that means no action.
  const int ask = hitRow(0);
  const int bid = hitRow(1);
  const int last = hitRow(3);
  EXPECT_EQ(ask, 0 | HIT_ORDER_PRICE);
  EXPECT_EQ(bid, 1 | HIT_ORDER_PRICE);
  EXPECT_EQ(last, 0) << "最新 has no action";
  panel->OnRowAction(ask, &view_);
  panel->OnRowAction(bid, &view_);
  EXPECT_EQ(sides, (std::vector<int>{0, 1}));
  // Takes the hooks out of global state before the test ends, and sets up the last check, where
  // the same row no longer answers.
  SetTableHooks(nullptr);
  EXPECT_EQ(hitRow(0), 0) << "no hit without an order entry";
}

TEST_F(SideTables, TheTickListKeepsTheLatestFortyTrades) {
  auto* list = new CTickListTable(CRect(0, 0, 200, 300));
  view_.AddPane(list);
  list->Build(&view_);
  const ST_ContractKey key = ZqKey(ZQ_SH_STOCK);
  list->SetContracts(&key, 1, &view_);
  // A reply is accepted if the tag at its byte 8 equals this one; the reply below is given 6 as
  // well.
  view_.m_nReqTag = 6;
  // Stocks: the first trade's cumulative volume is the base; steps that are not positive go.
  std::vector<ST_ReplyTick> ticks;
  int32_t cumulative = 5000;
  // The first trade stands at 5100 and gives the base. The second reaches 5300, a step of 200
  // shares shown as 2 lots, and the third 5600, shown as 3. At i = 4 the total does not move, so
  // that trade goes and 11 become 9. The first row shown is minute 11, which is 09:41 counted from
  // 09:30.
  for (int i = 0; i < 11; ++i) {
    if (i != 4) cumulative += 100 * (i + 1);
    ticks.push_back(StockTick(static_cast<uint16_t>(10 + i) | (i % 2 ? TICK_FLAG_BUY : TICK_FLAG_SELL), 1000 + i, cumulative));
  }
  std::vector<BYTE> reply = Reply(0x0403, ticks);
  StoreLE<int16_t>(reply.data() + 8, 6);
  Deliver(list, reply);
  const std::vector<std::string> volumes = Column(list, 2);
  ASSERT_EQ(volumes.size(), 9u) << "ten after the base, the one without volume dropped";
  EXPECT_EQ(volumes[0], "+2") << "200 shares bought";
  EXPECT_EQ(volumes[1], "-3");
  EXPECT_EQ(Column(list, 0)[0], "09:41") << "the minute index on the category's axis";
  // Another tag, a push type, and hostile replies change nothing.
  std::vector<BYTE> other = reply;
  StoreLE<int16_t>(other.data() + 8, 8);
  Deliver(list, other);
  std::vector<BYTE> push = reply;
  StoreLE<uint16_t>(push.data(), 0x0501);
  Deliver(list, push);
  std::vector<BYTE> bars = Reply(0x0913, {}, 0);
  StoreLE<int16_t>(bars.data() + 8, 6);
  // Claims 30000 bars, or 840000 bytes at 28 each, in a packet of 22 bytes; the count must be
  // checked against the packet's length before the trades are looked for.
  StoreLE<int16_t>(bars.data() + 10, 30000);
  Deliver(list, bars);
  // Twenty bytes hold the head and just 8 bytes of the first trade.
  std::vector<BYTE> cut(reply.begin(), reply.begin() + 20);
  Deliver(list, cut);
  EXPECT_EQ(Column(list, 2).size(), 9u);

  // The 9 rows already there and these 41 make 50. Keeping 40 drops the nine and the first new
  // one, so the prices left run from 10.01 to 10.40.
  for (int i = 0; i < 41; ++i) list->AppendTick(ST_ListTick{10, 1000 + i, 100 * (i + 1), 0, '+'}, nullptr);
  const std::vector<std::string> prices = Column(list, 1);
  ASSERT_EQ(prices.size(), 40u) << "the 41st trade drops the oldest row";
  EXPECT_EQ(prices.back().substr(1), "10.40");
  EXPECT_EQ(prices.front().substr(1), "10.01");
}

TEST_F(SideTables, FuturesTradesKeepTheirDayAndAClickSwitchesTheLabelForTheOpenAndCloseColumns) {
  auto* list = new CTickListTable(CRect(0, 0, 240, 300));
  view_.AddPane(list);
  list->Build(&view_);
  const ST_ContractKey cu = QhKey(QH_CU);
  list->SetContracts(&cu, 1, &view_);
  ASSERT_EQ(list->m_nCols, 7) << "futures add 仓, the label, 开 and 平";
  const int32_t now = 1767578400;  // 2026-01-05 10:00 in Shanghai
  // Gives the quote the same clock as the trades below; the first of them lies 86400 seconds, one
  // day, before it.
  qhHq_[QH_CU].SetWord(HQ_WORD_TIME, now);
  view_.m_nReqTag = 2;
  // A futures trade has its side as a character in the first head byte, its own volume instead of
  // a running total, and a time in seconds.
  auto tick = [](char side, int32_t price, int32_t volume, int32_t time, int32_t change) {
    ST_ReplyTick t{};
    t.head[0] = static_cast<uint8_t>(side);
    t.price = price;
    t.volume = volume;
    t.time = time;
    t.oiChange = change;
    return t;
  };
  std::vector<ST_ReplyTick> ticks{tick('B', 70000, 5, now - 86400, 5), tick('B', 0, 5, now - 60, 5)};
  // Eight trades one minute apart, from now - 600 to now - 180. Buys of 10 with a change of 10
  // open on both sides; sells of 10 with a change of -4 close longs.
  for (int i = 0; i < 8; ++i) ticks.push_back(tick(i % 2 ? 'S' : 'B', 70010 + i, 10, now - 600 + 60 * i, i % 2 ? -4 : 10));
  ticks.push_back(tick('B', 70100, 3, now - 3000, 0));  // the eleventh, earlier than the tenth
  std::vector<BYTE> reply = Reply(0x0401, ticks);
  StoreLE<int16_t>(reply.data() + 8, 2);
  Deliver(list, reply);
  EXPECT_EQ(list->m_nRowsUsed, 8) << "yesterday's trade, the one without price and the late eleventh dropped";
  const std::vector<std::string> labels = Column(list, 4);
  ASSERT_EQ(labels.size(), 8u);
  EXPECT_EQ(labels[0], "双开");
  EXPECT_EQ(labels[1], "多平") << "a sell of 10 closing 4";
  // Three opened and seven closed add up to the volume of 10 and leave the change of -4.
  EXPECT_EQ(Column(list, 5)[1], "3") << "(10 - 4) / 2 opened";
  auto shown = [list](int col) { return (static_cast<const ST_TableLine*>(list->m_cols[col])->flags & TLF_SHOWN) != 0; };
  EXPECT_TRUE(shown(4));
  EXPECT_FALSE(shown(5));
  const CPoint inside = list->m_position.CenterPoint();
  // The click does its work inside HitTest and returns 0, so no row action follows. It hides
  // column 4, the label, and shows columns 5 and 6 in its place.
  EXPECT_EQ(list->HitTest(inside.x, inside.y, &view_, 1), 0);
  EXPECT_FALSE(list->m_bLabelShown);
  EXPECT_FALSE(shown(4));
  EXPECT_TRUE(shown(5));
  EXPECT_TRUE(shown(6));
}
