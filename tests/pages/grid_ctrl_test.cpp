/*
 * Exercises the grid control in three settings: as a bare object for rows, columns, keys and
 * sorting; as a child window that receives mouse, key and scroll messages; and as a painter
 * drawing into a recording device context. The window tests read what the grid sends from a log in
 * the owner window, so posted messages must be pumped before the log is compared. The search tests
 * also need code tables behind global pointers, because a row's key leads to its record there.
 * Pixel positions rest on default cells 80 wide and 20 high.
 */
#include "pages/grid_ctrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/code_tables.h"
#include "core/messages.h"
#include "core/sys_control.h"
#include "pages/grid_ctrl_news.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/recording_dc.h"
#include "platform/ui/sys_colors.h"

namespace {

// A window that notes every notification, command and action the grid sends or posts to it.
class OwnerWnd : public CWnd {
 public:
  // Notifications end here with 0, while the other logged messages still go on to CWnd.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_NOTIFY) {
      // What was posted before this notification arrives first, so the log keeps the grid's order.
      PumpMessages();
      const auto* nm = reinterpret_cast<const NM_GRIDVIEW*>(lParam);
      log.push_back("notify " + std::to_string(static_cast<int>(nm->hdr.code)) + " " + std::to_string(nm->iRow) +
                    "," + std::to_string(nm->iColumn));
      return 0;
    }
    if (message == UM_ACTION) log.push_back("action " + std::to_string(wParam));
    // The low word of a WM_COMMAND is the sender's id, so the grid created with id 1277 shows up
    // as "command 1277".
    if (message == WM_COMMAND) log.push_back("command " + std::to_string(LOWORD(wParam)));
    if (message == WM_KEYDOWN) log.push_back("key " + std::to_string(wParam));
    if (message == UM_GRID_ENTER) log.push_back("enter");
    return CWnd::WindowProc(message, wParam, lParam);
  }
  std::vector<std::string> log;
};

class GridWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(owner_.CreateEx(0, nullptr, "owner", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300), nullptr, 0));
    // The grid is 200 pixels high and a row takes 20, so ten rows fill it and the larger fills
    // below have to scroll.
    ASSERT_TRUE(grid_.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &owner_, 1277));
  }
  // The grid goes first, so its owner still exists for whatever the grid sends while closing.
  void TearDown() override {
    grid_.DestroyWindow();
    owner_.DestroyWindow();
  }
  void Fill(int rows) {
    for (int i = 0; i < rows; ++i) {
      std::string a = "r" + std::to_string(i);
      // The array is sized from the grid because a test may change the column count first; there
      // must be at least one column, since texts[0] is overwritten with the row's name.
      std::vector<const char*> texts(static_cast<size_t>(grid_.GetColumnCount()), "x");
      texts[0] = a.c_str();
      grid_.AppendRow(static_cast<uint32_t>(100 + i), texts.data(), 0, 0);
    }
  }
  // The press and the release are sent directly, but part of what they cause is posted, so without
  // the pump the log would lack its last entries.
  void Click(CPoint p, UINT keys = 0) {
    LPARAM at = MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
    grid_.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | keys, at);
    grid_.SendMessage(WM_LBUTTONUP, keys, at);
    PumpMessages();
  }

  OwnerWnd owner_;
  // The arguments are rows, columns, fixed rows and fixed columns: this grid starts with no rows
  // and three columns.
  CGridCtrl grid_{0, 3, 0, 0};
};

// Starts below the fixed rows, so a header's key does not turn up in the expected lists.
std::vector<uint32_t> Keys(const CGridCtrl& g) {
  std::vector<uint32_t> keys;
  for (int r = g.GetFixedRowCount(); r < g.GetRowCount(); ++r) keys.push_back(g.GetRowKey(r));
  return keys;
}

}  // namespace

// Either flag alone brings the height to 0, so a row shows only when both are clear; being
// selected changes nothing. An index out of range gives -1: rows run from 0 to 2 here and columns
// from 0 to 1.
TEST(GridData, RowHeightIsZeroWhileHiddenOrUnmatched) {
  CGridCtrl g(3, 2, 1, 0);
  struct {
    uint8_t flags;
    int height;
  } cases[] = {{0, 20}, {GRF_NOMATCH, 0}, {GRF_HIDDEN, 0}, {GRF_NOMATCH | GRF_HIDDEN, 0}, {GRF_SELECTED, 20}};
  for (const auto& c : cases) {
    g.RowAttr(1).flags = c.flags;
    EXPECT_EQ(g.GetRowHeight(1), c.height) << int(c.flags);
  }
  EXPECT_EQ(g.GetRowHeight(3), -1);
  EXPECT_EQ(g.GetColumnWidth(2), -1);
}

TEST(GridData, ColumnCountResetsOrderAndGivesEmptyCellsOfWidth80) {
  // The bound layout outlives the grid, which writes it back as it goes.
  CUIntArray order, widths;
  // The order lists the logical column for each display position, while the widths are indexed by
  // logical column. Display position 0 shows logical column 2, so its width is 30.
  for (UINT c : {2u, 0u, 1u}) order.Add(c);
  for (UINT w : {10u, 20u, 30u}) widths.Add(w);
  BYTE modified = 0;
  CGridCtrl g(2, 3, 0, 0);
  g.SetItemText(1, 2, "c");
  g.BindColumnLayout(&modified, &order, &widths);
  EXPECT_EQ(g.GetLogicalColumn(0), 2);
  EXPECT_EQ(g.GetColumnWidth(0), 30) << "width of the logical column shown first";
  // Texts are addressed by logical column, so the new order does not move them.
  EXPECT_STREQ(g.GetCellText(1, 2), "c");

  // A new column count drops the bound order and goes back to the identity; the added column
  // starts empty and 80 wide.
  g.SetColumnCount(4);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(g.GetLogicalColumn(c), c);
  EXPECT_EQ(g.GetColumnWidth(3), 80);
  EXPECT_STREQ(g.GetCellText(1, 3), "");
  UINT format = g.GetColAttr(3).format;  // a packed field: read it out before comparing
  EXPECT_EQ(format, 0x824u);
}

TEST(GridData, LayoutIsWrittenBackOnlyWhenChangedAndForMoreThanTwoColumns) {
  CUIntArray order, widths;
  BYTE modified = 0;
  {
    // The block ends this grid before the next one binds the same arrays, so its write-back on
    // destruction cannot mix with the later checks.
    CGridCtrl two(1, 2, 0, 0);
    two.BindColumnLayout(&modified, &order, &widths);
    two.ResetContents();
    EXPECT_TRUE(order.IsEmpty());
    EXPECT_EQ(modified, 0);
  }
  CGridCtrl g(1, 3, 0, 0);
  g.BindColumnLayout(&modified, &order, &widths);
  g.SetColumnWidth(1, 55);
  g.ResetContents();
  ASSERT_EQ(order.GetSize(), 3);
  EXPECT_EQ(order[2], 2u);
  EXPECT_EQ(widths[1], 55u);
  EXPECT_EQ(modified, 1);

  // Cleared by hand so that a write by the next grid would show. That grid binds order 0, 1, 2 and
  // the widths with 55 in the middle, and changes none of it.
  modified = 0;
  CGridCtrl same(1, 3, 0, 0);
  same.BindColumnLayout(&modified, &order, &widths);
  same.ResetContents();
  EXPECT_EQ(modified, 0) << "nothing differed";

  // Binding compares the saved length with the column count: three entries against four columns
  // empties both arrays, and the widths stay at their default.
  CGridCtrl four(1, 4, 0, 0);
  four.BindColumnLayout(&modified, &order, &widths);
  EXPECT_TRUE(order.IsEmpty()) << "a layout saved for another column count is dropped";
  EXPECT_TRUE(widths.IsEmpty());
  EXPECT_EQ(four.GetColumnWidth(1), 80);
}

// 7 names no column of a three-column grid, so the whole layout is refused: a width of 80 and not
// the bound 2 shows that the widths are left out too. The modified flag may be null.
TEST(GridData, BoundOrderThatIsNoPermutationLeavesTheGridAlone) {
  CUIntArray order, widths;
  for (UINT c : {0u, 7u, 1u}) order.Add(c);
  for (UINT w : {1u, 2u, 3u}) widths.Add(w);
  CGridCtrl g(1, 3, 0, 0);
  g.BindColumnLayout(nullptr, &order, &widths);
  EXPECT_EQ(g.GetLogicalColumn(1), 1);
  EXPECT_EQ(g.GetColumnWidth(1), 80);
}

// The grid remembers where it last inserted, and the cases place the next key beside that spot or
// far from it. For 5, 9, 1 the rows become 5, then 9 5, then 9 5 1. A key that is already there
// adds no row. Row 0 is fixed, so each returned row must be at least 1.
TEST(GridData, InsertRowByKeyKeepsKeysDescending) {
  struct {
    const char* what;
    std::vector<uint32_t> keys;
    std::vector<uint32_t> rows;
  } cases[] = {
      {"descending keys append", {50, 40, 30}, {50, 40, 30}},
      {"a key above all goes on top", {50, 40, 60}, {60, 50, 40}},
      {"between the cursor and the row above", {50, 30, 40}, {50, 40, 30}},
      {"below the cursor's lower neighbour", {50, 40, 30, 45, 10, 35}, {50, 45, 40, 35, 30, 10}},
      {"keys in any order", {5, 9, 1, 7, 3, 8, 2}, {9, 8, 7, 5, 3, 2, 1}},
      {"repeats insert nothing", {50, 40, 50, 40, 30, 50}, {50, 40, 30}},
  };
  for (const auto& c : cases) {
    CGridCtrl g(1, 2, 1, 0);
    for (uint32_t k : c.keys) ASSERT_GE(g.InsertRowByKey(k), 1) << c.what;
    EXPECT_EQ(Keys(g), c.rows) << c.what;
  }
}

TEST(GridData, InsertRowByKeyFoundBySearchReturnsItsRow) {
  CGridCtrl g(0, 1, 0, 0);
  for (uint32_t k : {90u, 80u, 70u, 60u, 50u}) g.InsertRowByKey(k);
  g.InsertRowByKey(10);  // the cursor now sits at the bottom
  // 80 is neither the cursor's row nor its neighbour: the search finds it.
  EXPECT_EQ(g.InsertRowByKey(80), 1);
  EXPECT_EQ(g.InsertRowByKey(60), 3);
  EXPECT_EQ(Keys(g), (std::vector<uint32_t>{90, 80, 70, 60, 50, 10}));
  // Read as signed, 0xFFFFFFF0 would be -16 and land at the bottom; unsigned it is above 90 and
  // becomes row 0.
  EXPECT_EQ(g.InsertRowByKey(0xFFFFFFF0u), 0) << "keys compare unsigned";
}

TEST(GridData, GetItemTextTakesTheBufferSize) {
  CGridCtrl g(1, 1, 0, 0);
  g.SetItemText(0, 0, "浦发银行");
  char buf[8];
  std::memset(buf, 'Z', sizeof(buf));
  // The text is four two-byte characters, the size includes the terminator, and a character is not
  // split. Size 8 leaves room for 7 bytes, so three characters or 6 bytes are copied; the full 8
  // bytes need a size of 9.
  struct {
    int size;
    int copied;
  } cases[] = {{8, 6}, {5, 4}, {2, 0}, {1, 0}, {9, 8}};
  for (const auto& c : cases) {
    // One byte more than the size passed on, as a guard that must keep its Z.
    std::vector<char> b(static_cast<size_t>(c.size) + 1, 'Z');
    EXPECT_EQ(g.GetItemText(0, 0, b.data(), c.size), c.copied) << c.size;
    EXPECT_EQ(b[static_cast<size_t>(c.copied)], '\0');
    EXPECT_EQ(b[static_cast<size_t>(c.size)], 'Z') << "nothing past the buffer";
  }
  // Row 1 does not exist: nothing is copied, yet the buffer is still terminated, so a caller can
  // use it without checking the result.
  EXPECT_EQ(g.GetItemText(1, 0, buf, 8), 0);
  EXPECT_EQ(buf[0], '\0');
}

TEST(GridData, RowsByKeyAndDeletion) {
  CGridCtrl g(1, 2, 1, 0);
  const char* a[] = {"a", "1"};
  const char* b[] = {"b", "2"};
  // The keys land in rows 1 to 4 in this order, below the header, and only 0x20005 gets the texts
  // of b.
  for (uint32_t k : {0x10001u, 0x20005u, 0x10000003u, 0x20006u}) g.AppendRow(k, k == 0x20005u ? b : a, 1, 0);
  EXPECT_EQ(g.FindRowByKey(0x20005), 2);
  EXPECT_EQ(g.SetCellTextByKey(1, 0x20005, "z", 3, 4), 2);
  EXPECT_STREQ(g.GetCellText(2, 1), "z");
  EXPECT_EQ(g.GetRowAttr(2).textColor, 3);
  EXPECT_EQ(g.SetCellTextByKey(1, 0x777, "q", 0, 0), -1);
  EXPECT_EQ(g.GetRowKey(9), 0xFFFFFFFFu);
  // 0x20005, 0x10000003 and 0x20006 are all in the range, which leaves the header and one row.
  // That is why inserting at row 5 fails further down.
  EXPECT_EQ(g.DeleteRowsByKeyRange(0x20000, 0xFFFFFFFF), 3) << "futures, then commands";
  EXPECT_EQ(Keys(g), (std::vector<uint32_t>{0x10001}));
  EXPECT_EQ(g.InsertRow("h", 0), -1) << "not among the fixed rows";
  EXPECT_EQ(g.InsertRow("h", 5), -1);
}

// Deleting a run of rows at once leaves the rows, the fixed count, the selection and the focus
// as deleting each of them does.
TEST(GridData, DeleteRowsLeavesWhatDeletingEachRowLeaves) {
  // The grids have eight rows: the header at 0 and keys 1 to 7 in the rows of the same number.
  // Selection and focus lie below the run in the first case and inside it in the second; 0+2 takes
  // the header along. 6+3 would run past row 7, and it is refused just like a negative start or a
  // count of 0.
  const struct {
    int first, count, selected, focus;
    BOOL ok;
  } cases[] = {
      {1, 3, 6, 5, TRUE}, {1, 3, 2, 2, TRUE}, {2, 4, 2, 7, TRUE}, {0, 2, 4, 1, TRUE},
      {5, 3, 7, 7, TRUE}, {6, 3, 1, 1, FALSE}, {-1, 2, 1, 1, FALSE}, {2, 0, 1, 1, FALSE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << "+" << c.count);
    CGridCtrl each(1, 1, 1, 0), once(1, 1, 1, 0);
    for (CGridCtrl* g : {&each, &once}) {
      for (uint32_t k = 1; k <= 7; ++k) {
        const std::string text = std::to_string(k);
        const char* t[] = {text.c_str()};
        g->AppendRow(k, t, 0, 0);
      }
      g->SelectRow(c.selected, FALSE, TRUE);
      g->SetFocusCell(c.focus, 0);
    }
    EXPECT_EQ(once.DeleteRows(c.first, c.count), c.ok);
    // Each deletion moves the rows below up by one, so the same index is deleted count times. When
    // the run is refused neither grid is touched, and the two must still agree.
    if (c.ok)
      for (int k = 0; k < c.count; ++k) each.DeleteRow(c.first);
    EXPECT_EQ(Keys(once), Keys(each));
    EXPECT_EQ(once.GetFixedRowCount(), each.GetFixedRowCount());
    EXPECT_EQ(once.GetSelectedRow(), each.GetSelectedRow());
    EXPECT_EQ(once.GetFocusCell(), each.GetFocusCell());
  }
}

// The first character of the text, 0 or 1, is the state, and the rest survives a change: 0abc
// becomes 1abc. A state can be set just in a check-box column, below the header and in a cell that
// has text.
TEST(GridData, CheckBoxStateLivesInTheFirstCharacter) {
  CGridCtrl g(4, 2, 1, 0);
  g.SetColumnAttr(1, 0, GCT_CHECKBOX, "选");
  g.SetItemText(1, 1, "0abc");
  g.SetItemText(2, 0, "1");  // not a check-box column
  g.SetCheck(1, 1, TRUE);
  EXPECT_STREQ(g.GetCellText(1, 1), "1abc");
  EXPECT_TRUE(g.GetCheck(1, 1));
  g.SetCheck(3, 1, TRUE);
  EXPECT_STREQ(g.GetCellText(3, 1), "") << "an empty cell has no state";
  g.SetCheck(2, 0, FALSE);
  EXPECT_STREQ(g.GetCellText(2, 0), "1");
  EXPECT_FALSE(g.GetCheck(2, 0));
  EXPECT_FALSE(g.SetCheck(0, 1, TRUE)) << "header row";
  EXPECT_STREQ(g.GetCellText(0, 1), "选");
}

TEST(GridData, HideColumnAndShowAllAtOnce) {
  CGridCtrl g(1, 4, 0, 0);
  g.HideColumn(1, FALSE);
  g.HideColumn(3, FALSE);
  EXPECT_EQ(g.GetColumnWidth(1), 0);
  // With TRUE the column index does not limit the effect: naming column 0 brings back columns 1
  // and 3 as well, at the default width.
  g.HideColumn(0, TRUE);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(g.GetColumnWidth(c), 80);
}

TEST(GridData, SortingOrdersNonFixedRowsAndKeepsAttributesWithThem) {
  CGridCtrl g(1, 1, 1, 0);
  std::vector<std::string> texts = {"d", "a", "c", "b", "a", "e"};
  // The key is the index in texts, so after sorting it tells where a row came from: "e" was added
  // last and carries key 5.
  for (size_t i = 0; i < texts.size(); ++i) {
    const char* t[] = {texts[i].c_str()};
    g.AppendRow(static_cast<uint32_t>(i), t, 0, 0);
  }
  g.SortTextItems(0, TRUE);
  std::string order;
  for (int r = 1; r < g.GetRowCount(); ++r) order += g.GetCellText(r, 0);
  EXPECT_EQ(order, "aabcde");
  EXPECT_EQ(g.GetRowKey(g.GetRowCount() - 1), 5u) << "key follows its text";
  g.SortTextItems(0, FALSE);
  order.clear();
  for (int r = 1; r < g.GetRowCount(); ++r) order += g.GetCellText(r, 0);
  EXPECT_EQ(order, "edcbaa");
}

// --- the code search and the range filters over code tables ---

namespace {

// Copies no more than the code field holds and relies on the zeroed record: a shorter code is
// followed by zero bytes, while one that fills the field has no terminator.
ST_CodeRec Rec(uint8_t market, const char* code) {
  ST_CodeRec r{};
  r.market = market;
  std::memcpy(r.code, code, std::min(strlen(code), sizeof(r.code)));
  return r;
}

class GridSearch : public GridWindow {
 protected:
  void SetUp() override {
    GridWindow::SetUp();
    // A row's key is a base plus an index into these tables: 0x10000 + 4 leads to the fifth record
    // here, market P, and 0x20000 + 3 to the fourth of the futures table. Their order must
    // therefore stay in step with the keys of the rows below.
    zq_ = {Rec(0x10, "600000"), Rec(0x10, "600036"), Rec(0x20, "000600"), Rec(0x20, "000001"), Rec('P', "00700")};
    qh_ = {Rec('1', "ag2709"), Rec('1', "a2709"), Rec('2', "IF2709"), Rec('1', "a27C60"), Rec('A', "XX0900")};
    contracts_.resize(qh_.size());
    for (auto& c : contracts_) c.kindFlags = QH_KIND_FUTURES;
    std::memcpy(contracts_[0].instrumentId, "ag2709", 6);
    std::memcpy(contracts_[1].instrumentId, "a2709", 5);
    std::memcpy(contracts_[2].instrumentId, "IF2709", 6);
    std::memcpy(contracts_[3].instrumentId, "ag2709", 6);
    contracts_[3].kindFlags = QH_KIND_OPTION;
    // The globals point into the vectors, so nothing may be added to the vectors after this.
    g_pZqCodes = zq_.data();
    g_nZqCodes = static_cast<int32_t>(zq_.size());
    g_pQhCodes = qh_.data();
    g_nQhCodes = static_cast<int32_t>(qh_.size());
    g_pQhContracts = contracts_.data();

    grid_.m_byDisplayMode = GDM_SEARCH;
    struct Row {
      uint32_t key;
      const char* code;
      const char* abbr;
      const char* name;
      int extra;
    } rows[] = {
        {0x10000, "600000", "PFYH", "浦发银行", 0},
        {0x10001, "600036", "ZSYH", "招商银行", 0},
        {0x10002, "000600", "JTGF", "建投股份", 0},
        {0x10003, "000001", "PAYH", "平安银行", 0},
        {0x10004, "00700", "TXKG", "腾讯控股", 0},
        {0x20000, "ag2709", "BY", "白银2709", 0},
        {0x20001, "a2709", "DD", "豆一2709", 0},
        {0x20002, "IF2709", "", "沪深300", 0},
        {0x20003, "ag2709C6000", "", "ag2709-C-6000", GRS_USECOL2},
        {0x20004, "XX0900", "", "外盘", 0},
        {0x10000000u + 33204, "60", "", "中国期货", 0},
        {0x10001000u, "6DAYS", "", "六日均线", 0},
    };
    for (const Row& r : rows) {
      // AppendRow takes no search flags, so SetRow writes the same row again with them.
      const char* t[] = {r.code, r.abbr, r.name};
      int row = grid_.AppendRow(r.key, t, 0, 0);
      grid_.SetRow(row, r.key, t, 0, 0, r.extra);
    }
    // Row 8 is the option contract. Its code ag2709C6000 has no hyphen, so a typed AG2709-C can
    // match only its third column, which this flag opens to the search.
    grid_.RowAttr(8).searchFlags |= GRS_USECOL2;
  }
  // The pointers and counts are cleared before the vectors are destroyed, so that no later test
  // reads freed tables through them.
  void TearDown() override {
    g_pZqCodes = nullptr;
    g_nZqCodes = 0;
    g_pQhCodes = nullptr;
    g_nQhCodes = 0;
    g_pQhContracts = nullptr;
    GridWindow::TearDown();
  }
  // A height of 0 means hidden, whether a filter or a search hid the row.
  std::vector<uint32_t> Shown() const {
    std::vector<uint32_t> keys;
    for (int r = 0; r < grid_.GetRowCount(); ++r) {
      if (grid_.GetRowHeight(r) > 0) keys.push_back(grid_.GetRowKey(r));
    }
    return keys;
  }

  std::vector<ST_CodeRec> zq_, qh_;
  std::vector<ST_QhContract> contracts_;
};

}  // namespace

TEST_F(GridSearch, PrefixSearchFindsCodesEndingsInitialsAndContracts) {
  // Typed text may match the start or end of a code, the start of the initials, or a future's
  // letters followed by its last digits. Among the matches the shortest code wins: 6 finds four
  // rows and picks "60", and A09 prefers a2709 to ag2709. Filter 2 compares the letters as a
  // whole, so A finds a2709 but not ag2709, and the option contract is left out.
  struct {
    const char* typed;
    int filter;
    std::vector<uint32_t> shown;
    uint32_t best;
  } cases[] = {
      {"600", 0, {0x10000, 0x10001, 0x10002}, 0x10000},
      {"PFYH", 0, {0x10000}, 0x10000},
      {"P", 0, {0x10000, 0x10003}, 0x10000},
      {"AG09", 0, {0x20000}, 0x20000},
      {"A09", 0, {0x20000, 0x20001}, 0x20001},
      {"AG2709", 0, {0x20000, 0x20003}, 0x20000},
      {"AG2709-C", 0, {0x20003}, 0x20003},
      {"IF09", 0, {0x20002}, 0x20002},
      {"6", 0, {0x10000, 0x10001, 0x10000000u + 33204, 0x10001000u}, 0x10000000u + 33204},
      {"XX00", 0, {}, 0xFFFFFFFF},
      {"A", 2, {0x20001}, 0x20001},
      {"AG", 2, {0x20000}, 0x20000},
      {"IF", 2, {0x20002}, 0x20002},
      {"AG2709-C", 2, {}, 0xFFFFFFFF},
  };
  for (const auto& c : cases) {
    int best = grid_.FindRowsByPrefix(c.typed, c.filter);
    // A filter leaves the rows it passes over as they were.
    std::vector<uint32_t> shown;
    for (uint32_t k : Shown())
      if (c.filter == 0 || std::find(c.shown.begin(), c.shown.end(), k) != c.shown.end()) shown.push_back(k);
    EXPECT_EQ(shown, c.shown) << c.typed;
    // Without a match best is not a valid row, for which GetRowKey gives 0xFFFFFFFF; the selection
    // is then not compared.
    EXPECT_EQ(grid_.GetRowKey(best), c.best) << c.typed;
    if (best >= 0) {
      EXPECT_EQ(grid_.GetSelectedRow(), best) << c.typed;
    }
    // Shows the rows again, so the next case does not start from the ones hidden here.
    grid_.FindRowsByPrefix("", 0);
  }
}

TEST_F(GridSearch, FuturesRuleComparesTheUpperCasedCell) {
  // Typed text is upper case, the exchange's ids are not: the variety letters match all the same.
  EXPECT_EQ(grid_.GetRowKey(grid_.FindRowsByPrefix("AG27", 0)), 0x20000u);
  EXPECT_EQ(grid_.GetRowKey(grid_.FindRowsByPrefix("AG09", 0)), 0x20000u);
  // 709 are the last three digits of a2709, so the digits after the letters need not be exactly
  // two.
  EXPECT_EQ(grid_.GetRowKey(grid_.FindRowsByPrefix("A709", 0)), 0x20001u);
  EXPECT_EQ(grid_.GetRowKey(grid_.FindRowsByPrefix("A808", 0)), 0xFFFFFFFFu) << "month digits are the code's last ones";
}

TEST_F(GridSearch, EqualLengthsPickTheUpperRowAndEmptyTextShowsAll) {
  // 600000, 600036 and 000600 all match with six characters, so length cannot decide and the upper
  // row wins.
  grid_.FindRowsByPrefix("600", 0);
  EXPECT_EQ(grid_.GetSelectedRow(), 0);
  grid_.SelectRow(3, FALSE, TRUE);
  EXPECT_EQ(grid_.FindRowsByPrefix("", 0), 0);
  EXPECT_EQ(Shown().size(), 12u);
  EXPECT_EQ(grid_.GetSelectedRow(), 3) << "an empty text selects nothing new";
}

TEST_F(GridSearch, RangeFiltersHideByKeyAndMarket) {
  struct {
    const char* what;
    BYTE codesOnly;
    int kind;  // 0 key range, 1 markets, 2 market range
    // For kind 0 a row shows when its key is below c, or at least a and below b, so 0, 0,
    // 0xFFFFFFFF shows every row here. Kinds 1 and 2 go by the market of the row's record. The two
    // rows with keys from 0x10000000 up have no record and pass the market filters unless
    // m_bCodesOnly is set.
    uint32_t a, b, c;
    // An empty list stands for all twelve rows.
    std::vector<uint32_t> shown;
    int first;
  } cases[] = {
      {"all", 0, 0, 0, 0, 0xFFFFFFFF, {}, 0},
      {"stocks", 0, 0, 0x10000, 0x20000, 0x10000, {0x10000, 0x10001, 0x10002, 0x10003, 0x10004}, 0},
      {"from the futures on", 0, 0, 0x20000, 0xFFFFFFFF, 0x10000,
       {0x20000, 0x20001, 0x20002, 0x20003, 0x20004, 0x10000000u + 33204, 0x10001000u}, 5},
      {"from the futures on, codes only", 1, 0, 0x20000, 0xFFFFFFFF, 0x10000,
       {0x20000, 0x20001, 0x20002, 0x20003, 0x20004}, 5},
      {"all, codes only", 1, 0, 0, 0, 0xFFFFFFFF,
       {0x10000, 0x10001, 0x10002, 0x10003, 0x10004, 0x20000, 0x20001, 0x20002, 0x20003, 0x20004}, 0},
      {"China futures", 0, 2, '0', '5', 0,
       {0x20000, 0x20001, 0x20002, 0x20003, 0x10000000u + 33204, 0x10001000u}, 5},
      {"China futures, codes only", 1, 2, '0', '5', 0, {0x20000, 0x20001, 0x20002, 0x20003}, 5},
      {"Hong Kong", 0, 1, 'P', 0, 0, {0x10004, 0x10000000u + 33204, 0x10001000u}, 4},
      {"Shanghai", 0, 1, 0x10, 0, 0, {0x10000, 0x10001, 0x10000000u + 33204, 0x10001000u}, 0},
  };
  for (const auto& c : cases) {
    // The full range has to be applied with codes-only off; otherwise the two rows from 0x10000000
    // up would stay hidden in the next case.
    grid_.m_bCodesOnly = 0;
    grid_.FilterRowsByKeyRange(0, 0, 0xFFFFFFFF);
    grid_.m_bCodesOnly = c.codesOnly;
    int first = -1;
    if (c.kind == 0) {
      first = grid_.FilterRowsByKeyRange(c.a, c.b, c.c);
    } else if (c.kind == 1) {
      CByteArray markets;
      markets.Add(static_cast<BYTE>(c.a));
      first = grid_.FilterRowsByMarkets(markets);
    } else {
      first = grid_.FilterRowsByMarketRange(static_cast<BYTE>(c.a), static_cast<BYTE>(c.b));
    }
    if (c.shown.empty()) EXPECT_EQ(Shown().size(), 12u) << c.what;
    else EXPECT_EQ(Shown(), c.shown) << c.what;
    EXPECT_EQ(first, c.first) << c.what;
  }
  // Filter and search hide rows separately. The empty search lifts just what a search hid, so the
  // five stock rows are still the only ones shown.
  grid_.m_bCodesOnly = 0;
  grid_.FilterRowsByKeyRange(0x10000, 0x20000, 0x10000);
  grid_.FindRowsByPrefix("", 0);
  EXPECT_EQ(Shown().size(), 5u) << "the search leaves filtered rows hidden";
}

TEST_F(GridSearch, KeyRangeKeepsRowsBelowTheLimitVisible) {
  const char* t[] = {"x", "", ""};
  grid_.AppendRow(5, t, 0, 0);
  // Key 5 is below the limit 0x10000 and stays visible. Key 0x10000 is neither below the limit nor
  // in the range that starts at 0x20000, so it is hidden.
  grid_.FilterRowsByKeyRange(0x20000, 0xFFFFFFFF, 0x10000);
  EXPECT_GT(grid_.GetRowHeight(grid_.FindRowByKey(5)), 0);
  EXPECT_EQ(grid_.GetRowHeight(grid_.FindRowByKey(0x10000)), 0);
}

// --- mouse and keys on a live grid ---

TEST_F(GridWindow, ClickOnARowNotifiesInOrderAndEndsWithTheCommand) {
  // Row 2 spans y 40 to 59, so this click lands in row 2, column 0.
  Fill(5);
  Click(CPoint(10, 45));
  // -2 is the common controls' NM_CLICK. The -100 and -174 ahead of it go with the change of cell,
  // which is why the second click on the same cell lacks both.
  std::vector<std::string> expected = {"action 301", "notify -100 2,0", "notify -174 2,0",
                                       "notify -101 2,0", "notify -2 2,0", "command 1277"};
  EXPECT_EQ(owner_.log, expected);
  EXPECT_EQ(grid_.GetSelectedRow(), 2);

  owner_.log.clear();
  Click(CPoint(10, 45));
  expected = {"action 301", "notify -101 2,0", "notify -2 2,0", "command 1277"};
  EXPECT_EQ(owner_.log, expected) << "a second click on the focus cell is only a click";

  owner_.log.clear();
  // Five rows end at y 100, so this point hits no cell; the action still goes out, but no
  // notification and no command.
  Click(CPoint(10, 190));
  expected = {"action 301"};
  EXPECT_EQ(owner_.log, expected) << "off the cells";
}

TEST_F(GridWindow, RightAndDoubleClicksAndCheckBoxClicks) {
  grid_.SetColumnAttr(1, 0, GCT_CHECKBOX, nullptr);
  Fill(3);
  // Fill wrote "x" into this cell; it needs a 0 in front for the first click to turn into a 1.
  grid_.SetItemText(1, 1, "0");
  // Column 1 starts at x 80, so x 90 is inside it. -5 and -3 are the common controls' NM_RCLICK
  // and NM_DBLCLK. A right click off the cells still notifies, with -1 for both row and column.
  struct {
    UINT message;
    CPoint at;
    std::vector<std::string> log;
  } cases[] = {
      {WM_RBUTTONUP, CPoint(10, 25), {"notify -174 1,0", "notify -5 1,0"}},
      {WM_RBUTTONUP, CPoint(10, 190), {"notify -5 -1,-1"}},
      {WM_LBUTTONDBLCLK, CPoint(90, 45), {"notify -3 2,1"}},
  };
  for (const auto& c : cases) {
    owner_.log.clear();
    grid_.SendMessage(c.message, 0, MAKELPARAM(static_cast<WORD>(c.at.x), static_cast<WORD>(c.at.y)));
    PumpMessages();
    EXPECT_EQ(owner_.log, c.log) << c.message << " at " << c.at.y;
  }
  Click(CPoint(90, 25));
  EXPECT_STREQ(grid_.GetCellText(1, 1), "1") << "a click ticks the box";
  Click(CPoint(90, 25));
  EXPECT_STREQ(grid_.GetCellText(1, 1), "0");
}

TEST_F(GridWindow, KeepsItsOwnCopyOfAFontItIsGiven) {
  {
    // This font is destroyed at the end of the block, so the checks after it hold only if the grid
    // made a font of its own.
    CFont font;
    font.CreatePointFont(150, "楷体");
    grid_.SetFont(&font);
  }
  EXPECT_TRUE(grid_.m_font.IsCreated());
  EXPECT_STREQ(grid_.m_font.m_logFont.lfFaceName, "楷体");
  // These flags make a dialog leave the arrows, characters and Tab to the grid instead of using
  // them to move between controls.
  EXPECT_EQ(grid_.SendMessage(WM_GETDLGCODE, 0, 0), static_cast<LRESULT>(DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB));
}

TEST_F(GridWindow, WheelScrollsByLinesAndLastColumnTakesTheRest) {
  Fill(40);
  // The delta is the signed high word. One notch down moves three lines of 20 pixels, and with
  // m_nWheelLines at -1 a notch is a page, so going up from 60 stops at 0.
  grid_.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
  PumpMessages();
  EXPECT_EQ(grid_.GetScrollPosition(SB_VERT), 3 * 20);
  grid_.m_nWheelLines = -1;
  grid_.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(WHEEL_DELTA)), 0);
  PumpMessages();
  EXPECT_EQ(grid_.GetScrollPosition(SB_VERT), 0) << "a page up";

  // Column 2 has no width, so column 1 takes what column 0 leaves of the client area; stretching
  // column 2 would bring a hidden column back.
  grid_.SetColumnWidth(2, 0);
  grid_.StretchLastColumn();
  CRect client;
  grid_.GetClientRect(&client);
  EXPECT_EQ(grid_.GetColumnWidth(0) + grid_.GetColumnWidth(1), client.Width()) << "the last column with a width";
  EXPECT_EQ(grid_.GetColumnWidth(2), 0);
}

TEST_F(GridWindow, PaintingAPartCopiesItsBitmapToThatPart) {
  grid_.m_byDisplayMode = GDM_SEARCH;
  grid_.SetGridLines(0);
  // The first full paint is red. The colour then changes without a repaint, so just the part
  // invalidated next may turn green, and a bitmap copied to the wrong place would show.
  grid_.m_crBack = RGB(200, 0, 0);
  grid_.Invalidate();
  grid_.UpdateWindow();
  grid_.m_crBack = RGB(0, 200, 0);
  CRect part(100, 100, 200, 150);
  grid_.InvalidateRect(&part, FALSE);
  grid_.UpdateWindow();
  CClientDC dc(&grid_);
  // The right and bottom edges of a CRect lie outside it: (100, 100) is its first pixel, while y
  // 150 is already the line below.
  EXPECT_EQ(dc.GetPixel(150, 120), RGB(0, 200, 0));
  EXPECT_EQ(dc.GetPixel(100, 100), RGB(0, 200, 0));
  EXPECT_EQ(dc.GetPixel(99, 120), RGB(200, 0, 0)) << "outside the part nothing changed";
  EXPECT_EQ(dc.GetPixel(150, 150), RGB(200, 0, 0));
}

TEST_F(GridWindow, HeaderClicksSortUpThenDownThenHandTheOrderBack) {
  // The grid has no rows yet, so this creates the header and the appended rows become 1 to 3.
  grid_.SetFixedRowCount(1);
  grid_.m_bSortOnClick = TRUE;
  for (const char* t : {"b", "c", "a"}) {
    const char* texts[] = {t, "", ""};
    grid_.AppendRow(0, texts, 0, 0);
  }
  auto column = [&] {
    std::string out;
    for (int r = 1; r < grid_.GetRowCount(); ++r) out += grid_.GetCellText(r, 0);
    return out;
  };
  Click(CPoint(10, 5));
  EXPECT_EQ(column(), "abc");
  Click(CPoint(10, 5));
  EXPECT_EQ(column(), "cba");
  owner_.log.clear();
  // The third click on the same header ends the cycle of up, down and unsorted. A sort column of
  // -1 means no sort, and action 300 tells the owner, which has the original order.
  Click(CPoint(10, 5));
  EXPECT_EQ(grid_.m_nSortColumn, -1);
  std::vector<std::string> expected = {"action 301", "notify -100 0,0", "action 300"};
  EXPECT_EQ(owner_.log, expected) << "the owner reloads; no click command";
}

TEST(GridData, BlockRowsTakeFiftyByteSlots) {
  CGridCtrl g(0, 3, 0, 0);
  // Three slots of 50 bytes, one for each column, zeroed so that a shorter text ends by itself.
  // The full middle slot has to stop at 50 bytes, or its text would run on into the third.
  char block[150] = {};
  std::memcpy(block, "600000", 6);
  std::memset(block + 50, 'x', 50);  // a full slot has no terminator
  std::memcpy(block + 100, "浦发银行", 8);
  // A row of -1 appends, which in this empty grid gives row 0.
  int row = g.InsertRowFromBlock(-1, 0x10000, block, 2, 0);
  ASSERT_EQ(row, 0);
  EXPECT_STREQ(g.GetCellText(0, 0), "600000");
  EXPECT_EQ(std::string(g.GetCellText(0, 1)), std::string(50, 'x'));
  EXPECT_STREQ(g.GetCellText(0, 2), "浦发银行");
  EXPECT_EQ(g.GetRowKey(0), 0x10000u);
  EXPECT_EQ(g.SetRowFromBlock(3, 1, block, 0, 0), -1);
}

TEST_F(GridWindow, HeaderClickSelectsNothingAndDragMovesTheColumn) {
  grid_.SetColumnCount(5);
  grid_.SetFixedRowCount(1);
  grid_.SetFixedColumnCount(1);
  // At 50 pixels each, x 75 is in the middle of display column 1 and x 175 in the middle of column
  // 3, away from the dividers, where a press would size a column instead.
  for (int c = 0; c < 5; ++c) grid_.SetColumnWidth(c, 50);
  Fill(3);
  Click(CPoint(75, 5));
  EXPECT_EQ(grid_.GetSelectedRow(), -1);

  auto drag = [&](CPoint from, CPoint to) {
    grid_.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(from.x), static_cast<WORD>(from.y)));
    grid_.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(to.x), static_cast<WORD>(to.y)));
    grid_.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(to.x), static_cast<WORD>(to.y)));
  };
  drag(CPoint(175, 5), CPoint(70, 5));  // display 3 onto display 1
  std::vector<int> order;
  for (int c = 0; c < 5; ++c) order.push_back(grid_.GetLogicalColumn(c));
  EXPECT_EQ(order, (std::vector<int>{0, 3, 1, 2, 4}));
  // Display column 3 now holds logical column 2. x 20 lies in the fixed column, which takes no
  // drop, so the order stays as it was.
  drag(CPoint(175, 5), CPoint(20, 5));  // onto the fixed column: no drop
  order.clear();
  for (int c = 0; c < 5; ++c) order.push_back(grid_.GetLogicalColumn(c));
  EXPECT_EQ(order, (std::vector<int>{0, 3, 1, 2, 4}));
}

TEST_F(GridWindow, DividerDragSizesTheColumn) {
  grid_.SetFixedRowCount(1);
  Fill(2);
  // x 80 is the line between columns 0 and 1. The final width follows the release at 30 and not
  // the last move at 40, and column 1 keeps its own width.
  grid_.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(80, 5));
  grid_.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(40, 5));
  grid_.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(30, 5));
  EXPECT_EQ(grid_.GetColumnWidth(0), 30);
  EXPECT_EQ(grid_.GetColumnWidth(1), 80);
}

TEST_F(GridWindow, KeysSkipHiddenRowsAndScrollPastThem) {
  Fill(30);
  // The flags are set without the grid's knowledge, so ResetScrollBars has to count the row
  // heights again before anything scrolls.
  for (int r : {3, 4, 5}) grid_.RowAttr(r).flags |= GRF_HIDDEN;
  grid_.ResetScrollBars();
  grid_.SelectRow(2, FALSE, TRUE);
  grid_.SetFocusCell(2, 0);
  grid_.SendMessage(WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(grid_.GetFocusCell().row, 6);
  EXPECT_EQ(grid_.GetSelectedRow(), 6);
  grid_.SendMessage(WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(grid_.GetSelectedRow(), 2);

  grid_.SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
  grid_.SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
  grid_.SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
  // The position counts only shown rows: 0, 1 and 2 take 60 pixels, so row 6 is at the top. One
  // line up gives 40, where row 2 begins.
  EXPECT_EQ(grid_.GetScrollPosition(SB_VERT), 60);
  EXPECT_EQ(grid_.GetCellFromPt(CPoint(5, 5)).row, 6) << "hidden rows take no line";
  grid_.SendMessage(WM_VSCROLL, SB_LINEUP, 0);
  EXPECT_EQ(grid_.GetCellFromPt(CPoint(5, 5)).row, 2);
  grid_.SendMessage(WM_KEYDOWN, VK_END, 0);
  grid_.SendMessage(WM_KEYDOWN, VK_NEXT, 0);
  EXPECT_GT(grid_.GetSelectedRow(), 6);
}

TEST_F(GridWindow, NewsAndQuoteModesHandTheirKeysToTheOwner) {
  grid_.m_byDisplayMode = GDM_NEWS;
  Fill(3);
  grid_.SelectRow(0, FALSE, TRUE);
  grid_.SetFocusCell(0, 0);
  owner_.log.clear();
  // Follows the path of a message loop: PreTranslateMessage comes first, and WM_KEYDOWN is sent
  // only for a key it did not take.
  auto press = [&](UINT vk) {
    MSG msg{grid_.GetSafeHwnd(), WM_KEYDOWN, vk, 0, 0, POINT{0, 0}};
    if (!grid_.PreTranslateMessage(&msg)) grid_.SendMessage(WM_KEYDOWN, vk, 0);
    PumpMessages();
  };
  press('A');
  press(VK_DOWN);
  press(VK_RETURN);
  // The letter goes on to the owner, Down changes the row without a click code or a command, and
  // Return arrives as UM_GRID_ENTER.
  std::vector<std::string> expected = {"key 65", "notify -100 1,0", "notify -174 1,0", "notify -101 1,0", "enter"};
  EXPECT_EQ(owner_.log, expected);
  EXPECT_EQ(grid_.GetSelectedRow(), 1);
}

// --- painting ---

namespace {

class GridPaint : public ::testing::Test {
 protected:
  void SetUp() override {
    g_sysControl.m_colors.RemoveAll();
    // The colour spells out its key: 273 is 0x111 and becomes RGB(17, 1, 7). A recorded colour
    // thus tells which key was looked up, as long as Scheme uses the same formula.
    for (uint32_t k : {1u, 5u, 16u, 17u, 18u, 22u, 256u, 273u, 274u, 275u, 288u, 543u})
      g_sysControl.SetColor(k, RGB(k & 0xFF, k >> 8, 7), TRUE);
    // The grids painted here have no window, so the device context itself carries the area to
    // draw, 300 by 200.
    dc_.IntersectClipRect(0, 0, 300, 200);
  }
  void TearDown() override { g_sysControl.m_colors.RemoveAll(); }
  // The colour each text was drawn in.
  std::vector<std::pair<std::string, COLORREF>> TextColours() const {
    // The texts stay in drawing order, which lets a test pick out one cell by its position.
    std::vector<std::pair<std::string, COLORREF>> out;
    for (const DrawRecord& r : dc_.Find(DrawOp::kText)) out.emplace_back(std::string(r.text), r.color);
    return out;
  }
  static COLORREF Scheme(uint32_t k) { return RGB(k & 0xFF, k >> 8, 7); }
  CRecordingDC dc_;
};

}  // namespace

TEST_F(GridPaint, ModesColourTheirTexts) {
  {
    CGridCtrl g(2, 2, 1, 0);
    g.m_byDisplayMode = GDM_COLORCODE;
    g.SetColumnAttr(0, 0, GCT_COLORCODE, "\x02" "hd");
    // The literal is split because a hex escape takes every hex digit after it: written in one
    // piece, the b of blue would become part of the number.
    g.SetItemText(1, 0, "\x02" "blue");
    g.SetItemText(1, 1, "plain");
    g.OnDraw(&dc_);
    // In a data row the first byte selects the colour and is not drawn, while the header is drawn
    // whole, byte included, in the plain text colour.
    std::vector<std::pair<std::string, COLORREF>> expected = {
        {"\x02" "hd", g.m_crText}, {"blue", RGB(0, 0, 255)}, {"plain", g.m_crText}};
    EXPECT_EQ(TextColours(), expected);
    // 9 selects no colour of its own: the byte is still dropped, but the text falls back to
    // m_crText.
    g.SetItemText(1, 0, "\x09" "nine");
    dc_.Clear();
    g.OnDraw(&dc_);
    EXPECT_EQ(TextColours()[1], std::make_pair(std::string("nine"), g.m_crText));
  }
  {
    // The recorder keeps what was drawn before, so it is emptied ahead of the next grid.
    dc_.Clear();
    CGridCtrl g(2, 2, 1, 0);
    g.m_byDisplayMode = GDM_QUOTE;
    g.SetColumnAttr(0, 0, GCT_SIGNED, "-涨跌");
    // A data cell in a signed column drops its leading mark and shows it through the colour, so
    // -1.5 is drawn as 1.5. The header keeps its mark.
    g.SetItemText(1, 0, "-1.5");
    g.SetItemText(1, 1, "name");
    g.OnDraw(&dc_);
    std::vector<std::pair<std::string, COLORREF>> expected = {
        {"-涨跌", Scheme(5)}, {"1.5", Scheme(18)}, {"name", Scheme(22)}};
    EXPECT_EQ(TextColours(), expected);
  }
}

TEST_F(GridPaint, SelectionColoursStartAtTheHighlightColumn) {
  CGridCtrl g(1, 3, 0, 0);
  g.m_byDisplayMode = GDM_SEARCH;
  // In the selected row, column 0 keeps its own colour and the highlight begins at column 1.
  g.m_nHighlightFromCol = 1;
  g.SetGridLines(0);
  const char* t[] = {"600000", "PFYH", "浦发"};
  g.SetRow(0, 0x10000, t, 1, 0);
  g.SelectRow(0, FALSE, TRUE);
  g.OnDraw(&dc_);
  std::vector<std::pair<std::string, COLORREF>> expected = {
      {"600000", Scheme(288)}, {"PFYH", GetSysColor(COLOR_HIGHLIGHTTEXT)}, {"浦发", GetSysColor(COLOR_HIGHLIGHTTEXT)}};
  EXPECT_EQ(TextColours(), expected);
  EXPECT_TRUE(dc_.Find(DrawOp::kLine).empty()) << "no grid lines";
}

TEST_F(GridPaint, FixedStripsSortMarkAndCheckBoxes) {
  CGridCtrl g(3, 3, 1, 1);
  g.SetColumnAttr(2, 0, GCT_CHECKBOX, "选");
  g.SetItemText(1, 2, "1");
  g.SetItemText(2, 2, "0");
  // The cells of column 1 are empty and compare equal; the sort is here to bring up the mark in
  // the header.
  g.SortTextItems(1, TRUE);
  g.OnDraw(&dc_);
  std::vector<std::pair<CRect, COLORREF>> strips;
  for (const DrawRecord& r : dc_.Find(DrawOp::kFillRect)) {
    if (r.color == Scheme(273) || r.color == Scheme(274) || r.color == Scheme(275)) strips.emplace_back(r.rect, r.color);
  }
  // Three columns of 80 and three rows of 20 make 240 by 60. The fixed row starts at x 79, one
  // pixel over the corner, and is filled after it.
  std::vector<std::pair<CRect, COLORREF>> expected = {{CRect(0, 0, 80, 20), Scheme(275)},
                                                      {CRect(0, 20, 80, 60), Scheme(273)},
                                                      {CRect(79, 0, 240, 20), Scheme(274)}};
  EXPECT_EQ(strips, expected) << "corner, fixed column, fixed row";
  // A line counts only when all its points lie strictly inside the header of column 1, which
  // leaves out grid lines at x 80 and 160 or at y 20.
  int marks = 0;
  for (const DrawRecord& r : dc_.Find(DrawOp::kLine)) {
    bool inHeader = true;
    for (const CPoint& p : r.points) inHeader = inHeader && p.x > 80 && p.x < 160 && p.y < 20;
    marks += inHeader;
  }
  EXPECT_EQ(marks, 3) << "the sort triangle in the sorted column's header";
  EXPECT_EQ(dc_.Find(DrawOp::kPolyline).size(), 1u) << "one ticked box";
  for (const CString& t : dc_.Texts()) EXPECT_NE(t, "1") << "a check-box cell shows no text";
}

TEST_F(GridPaint, GridLinesOffTurnsOffTheRaisedFrames) {
  CGridCtrl g(2, 1, 1, 0);
  g.SetColumnAttr(0, 0, 0, "头");
  g.OnDraw(&dc_);
  // The raised frames are recorded as fills in the system's dark shadow colour, so counting those
  // fills tells whether frames were drawn.
  auto fillsIn = [&](COLORREF c) {
    int n = 0;
    for (const DrawRecord& r : dc_.Find(DrawOp::kFillRect)) n += r.color == c;
    return n;
  };
  EXPECT_GT(fillsIn(GetSysColor(COLOR_3DDKSHADOW)), 0);
  dc_.Clear();
  g.SetGridLines(0);
  g.OnDraw(&dc_);
  EXPECT_EQ(fillsIn(GetSysColor(COLOR_3DDKSHADOW)), 0);
}

TEST_F(GridPaint, NewsRowsDrawFromTheTableAndNeverVanishWhilePainting) {
  CGridCtrl g(0, 2, 0, 0);
  g.m_byDisplayMode = GDM_NEWS;
  g.m_crNews[0] = RGB(1, 1, 1);
  g.m_crNews[2] = RGB(2, 2, 2);
  for (uint32_t id : {30u, 20u, 10u, 5u}) g.InsertRowByKey(id);
  g.OnDraw(&dc_);
  EXPECT_TRUE(dc_.Find(DrawOp::kText).empty()) << "no table: nothing drawn";
  EXPECT_EQ(g.GetRowCount(), 4) << "and every row stays";

  // The table runs up by id and the rows run down, so the titles come out as 2, 1, 0. Id 5 has no
  // entry: its row draws no title, but painting must not remove it.
  std::vector<ST_NewsTitle> table(3);
  uint32_t ids[] = {10, 20, 30};
  for (int i = 0; i < 3; ++i) {
    table[i].newsId = ids[i];
    std::snprintf(table[i].title, sizeof(table[i].title), "新闻%d", i);
    table[i].time = 1700000000;
  }
  table[1].flags = 0x02;
  g_pNewsTitles = table.data();
  g_nNewsTitles = 3;
  dc_.Clear();
  g.OnDraw(&dc_);
  // Reset before the checks, since the globals point into a local vector.
  g_pNewsTitles = nullptr;
  g_nNewsTitles = 0;
  std::vector<std::string> titles;
  for (const DrawRecord& r : dc_.Find(DrawOp::kText)) {
    // Keeps just the titles among a row's texts. The star marks those drawn in m_crNews[2], the
    // colour that goes with flags 0x02.
    if (r.text.Find("新闻") == 0) titles.push_back(std::string(r.text) + (r.color == RGB(2, 2, 2) ? "*" : ""));
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"新闻2", "新闻1*", "新闻0"})) << "id 5 has left the table";
  EXPECT_EQ(g.GetRowCount(), 4);
}

// A keystroke looks only at the rows that can match and at those the last one showed, so each
// search after another, after a filter or a changed row, must show what a search from scratch shows.
TEST_F(GridSearch, EachKeystrokeShowsWhatASearchFromScratchShows) {
  struct Step {
    char op;  // 's' search, 'h' hide the futures rows, 'u' show every row, 'r' rewrite row 1, 'k' rekey row 5
    const char* text;
    int filter;
  };
  const Step steps[] = {
      {'s', "6", 0},   {'s', "60", 0},   {'s', "600", 0},  {'s', "6000", 0},   {'s', "600", 0},      {'s', "P", 0},
      {'s', "PF", 0},  {'s', "A", 0},    {'h', "", 0},     {'s', "6", 0},      {'s', "AG", 0},       {'u', "", 0},
      {'s', "AG09", 0},
      {'s', "AG", 2},  {'s', "A", 2},    {'s', "AG2709-C", 0}, {'r', "", 0},   {'s', "6", 0},        {'s', "601", 0},
      {'s', "00", 0},  {'s', "000600", 0}, {'s', "A", 0},  {'k', "", 0},   {'s', "2709", 0}, {'s', "AG09", 0},
  };
  // Collects the steps so far, so a failure names the whole sequence that led to it.
  std::string path;
  for (const Step& s : steps) {
    // An empty range with the limit 0x20000 keeps the stock rows alone; the two rows from
    // 0x10000000 up are hidden along with the futures.
    if (s.op == 'h') grid_.FilterRowsByKeyRange(0, 0, 0x20000);
    if (s.op == 'u') grid_.FilterRowsByKeyRange(0, 0, 0xFFFFFFFF);
    // Row 1 changes from 600036 to 601318, so the later search for 601 has to find a row that an
    // earlier result knew by another code.
    if (s.op == 'r') {
      const char* t[] = {"601318", "ZGPA", "中国平安"};
      grid_.SetRow(1, 0x10001, t, 0, 0);
    }
    // The stock table ends at index 4, so the new key has no record behind it, and what the search
    // kept about this row as a future no longer holds.
    if (s.op == 'k') grid_.SetRowKey(5, 0x10005);  // the silver contract's row now keys a stock
    path += std::string(1, s.op) + s.text + " ";
    if (s.op != 's') continue;
    const int best = grid_.FindRowsByPrefix(s.text, s.filter);
    const std::vector<uint32_t> shown = Shown();
    // The same rows anew, which drops whatever the search kept, then every row shown.
    grid_.SetRowCount(grid_.GetRowCount());
    grid_.FindRowsByPrefix("", 0);
    EXPECT_EQ(grid_.FindRowsByPrefix(s.text, s.filter), best) << path;
    // A filter leaves the rows it passes over as they were, which differs between the two.
    if (s.filter == 0) {
      EXPECT_EQ(Shown(), shown) << path;
    }
    // Searches the same text on top of its own result, so the next step continues from a repeated
    // search.
    grid_.FindRowsByPrefix(s.text, s.filter);
  }
}

// A search sets the scroll bar from the rows it changed and the rows it passed over; its range and
// position must be what counting every row gives, after filters, rows hidden behind its back, a
// filtered search that carries shown rows along, and the best row far below the matches.
TEST_F(GridSearch, ScrollBarAfterASearchAgreesWithACountOfEveryRow) {
  // Thirty 70 codes with "70" amid them, then forty 9 codes with "90" amid them: the best rows of
  // "7", "70" and "9" lie halfway down their matches.
  char code[8];
  auto append = [this](const char* text, uint32_t key) {
    const char* t[] = {text, "", ""};
    return grid_.AppendRow(key, t, 0, 0);
  };
  // Ends up as the row index of the last 9 code, from which one step below reaches a row by
  // position.
  int last = -1;
  for (int i = 0; i < 30; ++i) {
    if (i == 15) append("70", 0x10300);
    std::snprintf(code, sizeof code, "70%04d", i);
    append(code, 0x10200u + static_cast<uint32_t>(i));
  }
  for (int i = 0; i < 40; ++i) {
    if (i == 20) append("90", 0x10301);
    std::snprintf(code, sizeof code, "9%05d", i);
    last = append(code, 0x10100u + static_cast<uint32_t>(i));
  }
  struct Step {
    char op;  // 's' search, 'h' hide ten 9 rows above "90", 'u' show every row, 'x' hide a row directly
    const char* text;
    int filter;
  };
  const Step steps[] = {
      {'s', "9", 0},  {'s', "90", 0}, {'s', "7", 0},  {'s', "70", 0},   {'s', "", 0},   {'s', "9", 0},  {'s', "A", 2},
      {'s', "AG", 2}, {'s', "", 2},   {'s', "", 0},   {'h', "", 0},     {'s', "70", 0}, {'s', "6", 0},  {'s', "9", 0},
      {'s', "", 0},   {'u', "", 0},   {'x', "", 0},   {'s', "7000", 0}, {'s', "70", 0}, {'s', "", 0},
  };
  std::string path;
  for (const Step& s : steps) {
    // Keys from 0x1010A up to 0x10113 are neither below the limit nor in the range, so the ten 9
    // codes right above "90" disappear.
    if (s.op == 'h') grid_.FilterRowsByKeyRange(0x10114, 0xFFFFFFFF, 0x1010A);
    if (s.op == 'u') grid_.FilterRowsByKeyRange(0, 0, 0xFFFFFFFF);
    // Hides a 9 code near the end by its flag alone, so the grid is not told that its height has
    // changed.
    if (s.op == 'x') grid_.RowAttr(last - 3).flags |= GRF_HIDDEN;
    path += std::string(1, s.op) + s.text + " ";
    if (s.op != 's') continue;
    const int best = grid_.FindRowsByPrefix(s.text, s.filter);
    const bool shown = grid_.m_byScrollStyle & GSS_VERT_SHOWN;
    if (shown) {
      SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, 0, 0, 0, 0, 0};
      ASSERT_TRUE(grid_.GetScrollInfo(SB_VERT, &si)) << path;
      // nMax is the last position, not a count, so the range covers nMax + 1 pixels.
      EXPECT_EQ(si.nMax + 1, grid_.GetVirtualHeight()) << path;
    }
    const int pos = grid_.GetScrollPosition(SB_VERT);
    // Counts every row again and repeats the scroll to the best row, which an empty text does not
    // make. The bar's visibility and position must come out as the search left them.
    grid_.ResetScrollBars();
    if (s.text[0] != '\0' && best >= 0) grid_.ScrollToRow(best, FALSE);
    EXPECT_EQ(static_cast<bool>(grid_.m_byScrollStyle & GSS_VERT_SHOWN), shown) << path;
    EXPECT_EQ(grid_.GetScrollPosition(SB_VERT), pos) << path;
  }
  // Makes sure the steps above really scroll: fifteen 70 codes lie above "70", 300 pixels in a
  // window of 200, so the position cannot be 0 here.
  EXPECT_GT(grid_.FindRowsByPrefix("70", 0), 0);
  EXPECT_GT(grid_.GetScrollPosition(SB_VERT), 0) << "the best row lies below the page";
}
