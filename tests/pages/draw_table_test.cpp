/*
 * Checks how CDrawTable lays out its cells, maps points and keys to them, formats and highlights
 * values, edits its contract rows and saves its header sets. Most cases build a table through
 * MakeTable or Grouped, set its public fields or descriptors directly, and then compare returned
 * values or what Draw produced. Drawing is judged in two ways: dc_ records the operations, so
 * text, colours and arrows can be looked up, while TablePictures paints memory bitmaps and
 * compares pixels. Scheme colours, hooks, title sets and the answerer are shared by the whole
 * process, so the tests that change them restore or clear them at their end.
 */
#include "pages/draw_table.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "core/code_tables.h"
#include "core/frame_clock.h"
#include "core/sys_control.h"
#include "pages/table_hooks.h"
#include "pages/title_sets.h"
#include "platform/ui/answerer.h"
#include "platform/ui/wm.h"
#include "quote_tables_fixture.h"

namespace {

class DrawTable : public QuoteTables {
 protected:
  // 2 columns, 1 row descriptor of 12 pixels, header row, selectable; groups of rowsPerGroup rows.
  CDrawTable* Grouped(int groups, int rowsPerGroup) {
    // Each group gets 200 pixels of width, and the height holds the header plus rowsPerGroup rows
    // of 12 pixels: Grouped(2, 5) is 400 by 72.
    auto* t = new CDrawTable(CRect(0, 0, 200 * groups, 12 * (rowsPerGroup + 1)));
    tables_.push_back(t);
    CTableLineArray cols, rows;
    for (int i = 0; i < 2; ++i) {
      auto* c = new ST_TableLine;
      c->InitField(i, 5, 0, "列", TLF_SHOWN, static_cast<int16_t>(DT_RIGHT), 33);
      cols.Add(c);
    }
    auto* r = new ST_TableLine;
    r->InitTitled(12, "", 0, 0, -1, 5);
    rows.Add(r);
    ST_TableSetup s{DOS_HEADER_ROW | DOS_CELL_CURSOR, 2, rowsPerGroup, groups, nullptr, PS_NULL, 0, 0, 6, &cols, &rows,
                    nullptr};
    // The setup and both arrays are locals that end with this function, so tests reach the
    // descriptors through the table's own m_cols and m_rows afterwards.
    t->Setup(&s, &dc_);
    return t;
  }
  // The result points at the table's own descriptor, so writing to it changes how the table
  // behaves from then on. The index is not checked here.
  static ST_TableLine* Col(CDrawTable* t, int i) { return static_cast<ST_TableLine*>(t->m_cols[i]); }
  // Binary mode keeps the \r\n pairs that the expected strings spell out. A file that cannot be
  // opened gives an empty string.
  std::string ReadSettings() {
    std::ifstream in(dir_.File("viDadevi.cfg"), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

// Two memory pictures of a table's area, painted as a page paints them: the part erased, then drawn.
struct TablePictures {
  // The area is copied here and sizes both bitmaps, so the table's position must be final before
  // the pictures are made. Bitmap and table share coordinates, which holds for areas starting at
  // (0, 0).
  explicit TablePictures(CDrawTable* t) : table(t), area(t->m_position) {
    for (auto [dc, bits] : {std::pair{&whole, &wholeBits}, std::pair{&part, &partBits}}) {
      dc->CreateCompatibleDC(nullptr);
      bits->CreateCompatibleBitmap(dc, area.Width(), area.Height());
      dc->SelectObject(bits);
    }
  }
  // Erasing and drawing both happen under the clip, so pixels outside it keep what an earlier
  // paint left. A null clip repaints the whole area.
  void Paint(CDC& dc, const CRect* clip) {
    if (clip != nullptr) dc.IntersectClipRect(clip);
    dc.FillSolidRect(clip != nullptr ? clip : &area, RGB(0, 0, 0));
    table->Draw(&dc, clip);
    // Without this reset the next paint would be cut by the old clip too, and GetPixel could not
    // read the points outside it.
    dc.SelectClipRgn(nullptr);
  }
  // Pixels are listed row by row from the top, so two equal vectors mean the two pictures agree at
  // every point of the area.
  std::vector<COLORREF> Pixels(CDC& dc) const {
    std::vector<COLORREF> p;
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x) p.push_back(dc.GetPixel(x, y));
    return p;
  }
  CDrawTable* table;
  CRect area;
  CDC whole, part;
  CBitmap wholeBits, partBits;
};

}  // namespace

TEST_F(DrawTable, OneRowDescriptorServesEveryRowAndTheHeightGivesTheRowsPerGroup) {
  CDrawTable* t = MakeTable({1, 8, 9}, 4);
  EXPECT_EQ(t->m_nRowsPerGroup, 4) << "48 pixels under the 12-pixel header";
  EXPECT_EQ(t->m_nHeaderHeight, 12);
  // 60 pixels of height divided by 12 gives 5 rows, times 3 columns makes 15 cells, one row more
  // than can be shown under the header.
  EXPECT_EQ(t->m_cells.GetSize(), 15) << "sized at set-up for the whole height, before the header was known";
  EXPECT_EQ(t->m_position, CRect(0, 0, 39, 60)) << "three columns of one title character and a pixel";
  CRect cell;
  ASSERT_TRUE(t->GetCellRect(2, 3, &cell));
  // Columns are 13 wide, so column 2 starts at 26; row 3 starts at 12 + 3 * 12 = 48. Columns run
  // to 2 and rows to 3, so the next of either is refused.
  EXPECT_EQ(cell, CRect(26, 48, 39, 60));
  EXPECT_FALSE(t->GetCellRect(3, 0, &cell));
  EXPECT_FALSE(t->GetCellRect(0, 4, &cell));
  // Rows keep their own numbers while scrolling: row 2 is now drawn first, and row 1 has no
  // rectangle because it lies above the visible part.
  t->m_nScrollRow = 2;
  ASSERT_TRUE(t->GetCellRect(0, 2, &cell));
  EXPECT_EQ(cell.top, 12) << "the first drawn row sits under the header";
  EXPECT_FALSE(t->GetCellRect(0, 1, &cell));
}

TEST_F(DrawTable, FrameAndContentRectanglesAreInverse) {
  CDrawTable t(CRect(0, 0, 100, 100));
  t.m_framePen = {PS_SOLID, 2, 3, 6};
  t.m_nHeaderHeight = 14;
  t.m_nTitleWidth = 20;
  // Both conversions read the style to decide which insets apply, so the round trip is tried
  // without insets, with two frame sides, and with the header and title column added.
  for (uint16_t style : {uint16_t(0), uint16_t(DOS_FRAME_LEFT | DOS_FRAME_TOP), uint16_t(0x0F00 | DOS_HEADER_ROW),
                         uint16_t(0x0F00 | DOS_HEADER_ROW | DOS_TITLE_COLUMN)}) {
    t.m_wStyle = style;
    CRect r(10, 20, 210, 120);
    t.FrameToContent(&r);
    t.ContentToFrame(&r);
    EXPECT_EQ(r, CRect(10, 20, 210, 120)) << style;
  }
  // The loop leaves its last style in force, so frame, header and title column all count here. The
  // outer rectangle is 200 by 100 and the content becomes (34, 40, 206, 117).
  CRect r(10, 20, 210, 120);
  t.FrameToContent(&r);
  EXPECT_EQ(r, CRect(10 + 2 + 2 + 20, 20 + 3 + 3 + 14, 10 + 2 + (200 - 4) - 2, 120 - 3));
}

// Each case gives the columns' minimum widths and flags, the width offered, the sizes expected and
// the total written back. With TLF_PERCENT the low bits of the flags hold the percentage: 25 of
// 200 gives 50. Widening adds to the minimum: 130 - 70 leaves 60, so two columns of 20 each gain
// 30. Under 330 the gain stops at four rows of 12, so 20 + 48 = 68. A rest of 5 over three columns
// is dealt out as 2, 2 and 1.
TEST_F(DrawTable, FitToSizeSharesTheWidthByTheColumnFlags) {
  constexpr uint16_t S = TLF_SHOWN, F = TLF_FILL, E = TLF_EVEN, G = TLF_WIDEN, P = TLF_PERCENT;
  const struct {
    const char* what;
    uint16_t style;
    std::vector<std::pair<int, uint16_t>> cols;  // minimum, flags
    int width;
    std::vector<int> sizes;
    int fitted;
  } cases[] = {
      {"the fill column takes the rest", 0, {{20, S}, {10, S | F}}, 200, {20, 180}, 200},
      {"a percentage of the width", 0, {{10, S | P | 25}, {10, S}}, 200, {50, 10}, 60},
      {"an even share", 0, {{10, S | E}, {10, S | E}}, 100, {50, 50}, 100},
      {"widening columns share the free space", 0, {{30, S}, {20, S | E | G}, {20, S | E | G}}, 130, {30, 50, 50}, 130},
      {"each share at most four rows high", 0, {{30, S}, {20, S | E | G}, {20, S | E | G}}, 330, {30, 68, 68}, 166},
      {"a small rest spreads over the columns", DOS_HEADER_ROW | DOS_SEPARATORS, {{10, S}, {10, S}, {10, S}}, 35,
       {12, 12, 11}, 35},
      {"a large rest is dropped", DOS_HEADER_ROW | DOS_SEPARATORS, {{10, S}, {10, S}, {10, S}}, 100, {10, 10, 10}, 30},
  };
  for (const auto& c : cases) {
    CDrawTable t(CRect(0, 0, 10, 10));
    t.m_wStyle = c.style;
    t.m_nRowsPerGroup = 5;
    auto* row = new ST_TableLine;
    // The row height matters to the widths, because the limit on a widening column is counted in
    // rows of this size.
    row->size = row->min = 12;
    t.m_rows.Add(row);
    for (const auto& [min, flags] : c.cols) {
      auto* col = new ST_TableLine;
      col->min = min;
      col->flags = flags;
      t.m_cols.Add(col);
    }
    t.m_nCols = static_cast<int>(c.cols.size());
    SIZE size{c.width, 60};
    // The size is passed in and out: afterwards cx holds the width the columns really take, which
    // may be less than was offered.
    t.FitToSize(&size);
    for (size_t i = 0; i < c.sizes.size(); ++i) EXPECT_EQ(Col(&t, static_cast<int>(i))->size, c.sizes[i]) << c.what << " " << i;
    EXPECT_EQ(size.cx, c.fitted) << c.what;
  }
}

TEST_F(DrawTable, CellToColRowRefusesTheIndexOneAfterTheLastCell) {
  CDrawTable* t = Grouped(1, 3);
  // Cells are numbered along the rows, column + row * 2. Eight cells are rows 0 to 3, one row
  // beyond the three per group, so index 7 is still valid as column 1, row 3.
  ASSERT_EQ(t->m_cells.GetSize(), 8);
  int col, row;
  t->CellToColRow(7, &col, &row);
  EXPECT_EQ(col, 1);
  EXPECT_EQ(row, 3);
  // Index 8 equals the cell count and is the first invalid one. Both outputs become -1, and
  // SelectCell below refuses it without touching the selection.
  t->CellToColRow(8, &col, &row);
  EXPECT_EQ(col, -1);
  EXPECT_EQ(row, -1);
  EXPECT_EQ(t->ColRowToCell(1, 3), 7);
  EXPECT_EQ(t->ColRowToCell(0, 4), -1);
  EXPECT_EQ(t->ColRowToCell(2, 0), -1);
  EXPECT_EQ(t->SelectCell(8, nullptr), -1);
  EXPECT_EQ(t->m_nSelRow, -1);
}

TEST_F(DrawTable, GetTableLineOfAnEmptyArrayIsNull) {
  CTableLineArray lines;
  EXPECT_EQ(GetTableLine(&lines, 0), nullptr);
  auto* only = new ST_TableLine;
  lines.Add(only);
  // With a single descriptor the index is ignored, even when negative or past the end; only an
  // empty array gives null.
  EXPECT_EQ(GetTableLine(&lines, 5), only) << "one descriptor serves every row";
  EXPECT_EQ(GetTableLine(&lines, -1), only);
}

TEST_F(DrawTable, ArrowKeysMoveBetweenGroupsAndWrap) {
  CDrawTable* t = Grouped(2, 5);
  ASSERT_EQ(t->m_nRowsPerGroup, 5);
  // Rows 0 to 4 stand in the first group and 5 to 9 in the second. Left and right move by five
  // rows, so 7 and 2 are neighbours.
  t->m_nRowsUsed = 10;
  // Right wraps from the last group to the first, but left in the first group stays put, as 2 to 2
  // shows. Up and down wrap over all used rows.
  const struct {
    int vk, from, to;
  } cases[] = {{VK_RIGHT, 7, 2}, {VK_RIGHT, 5, 0}, {VK_RIGHT, 2, 7}, {VK_LEFT, 7, 2}, {VK_LEFT, 2, 2},
               {VK_UP, 0, 9},    {VK_UP, 6, 5},    {VK_DOWN, 9, 0},  {VK_DOWN, 3, 4}};
  for (const auto& c : cases) {
    // The selection is set directly, so no case depends on where the one before ended. The key
    // counts as handled even if the row stays the same.
    t->m_nSelRow = c.from;
    EXPECT_TRUE(t->OnKeyDown(c.vk, 1, 0, nullptr));
    EXPECT_EQ(t->m_nSelRow, c.to) << c.vk << " from " << c.from;
  }
  CDrawTable* single = Grouped(1, 5);
  single->m_nRowsUsed = 5;
  single->m_nSelRow = 2;
  EXPECT_FALSE(single->OnKeyDown(VK_RIGHT, 1, 0, nullptr)) << "one group: left and right are the page's";
  single->m_nSelRow = -1;
  EXPECT_FALSE(single->OnKeyDown(VK_DOWN, 1, 0, nullptr)) << "no selection";
}

TEST_F(DrawTable, HitTestCodes) {
  CDrawTable* t = Grouped(1, 5);
  Col(t, 1)->fieldId = FIELD_BID_PRICE;
  t->m_nRowsUsed = 3;
  // The point lies in column 0 and, at (41 - 12) / 12, in row 2: index 2 * 2 + 0 = 4. Adding one
  // keeps 0 free to mean that nothing was hit.
  EXPECT_EQ(t->HitTest(5, 12 + 24 + 5, nullptr, 0), 5) << "cell (0, 2) is index 4, answered + 1";
  EXPECT_EQ(t->m_nSelRow, -1) << "flags without a low byte do not select";
  // Column 1 of row 0 is index 1 and would plainly answer 2, but a price column answers with
  // HIT_ORDER_PRICE and 1 instead. The non-zero low byte of the flags also selects the row.
  EXPECT_EQ(t->HitTest(13 + 5, 12 + 5, nullptr, 1), 1 | HIT_ORDER_PRICE);
  EXPECT_EQ(t->m_nSelRow, 0);
  EXPECT_EQ(t->HitTest(5, 12 + 36 + 5, nullptr, 1), 0) << "row 3 is not used";

  // A list table also accepts the row just after the last used one: row 3, column 0 is index 6,
  // answered as 7, and it becomes the selection.
  t->m_bListTable = 1;
  EXPECT_EQ(t->HitTest(5, 12 + 36 + 5, nullptr, 1), 6 + 1) << "below the last used row: the row after it";
  EXPECT_EQ(t->m_nSelRow, 3);
  EXPECT_EQ(t->HitTest(13 + 2, 5, nullptr, 0), HIT_HEADER | 1);
  // One hidden column moves the second drawn position from descriptor 1 to descriptor 2, so a
  // third descriptor has to exist first.
  t->m_nHiddenCols = 1;
  t->m_cols.Add(new ST_TableLine(*Col(t, 0)));
  EXPECT_EQ(t->HitTest(13 + 2, 5, nullptr, 0), HIT_HEADER | 2) << "hidden columns are skipped";

  t->m_wStyle &= ~DOS_CELL_CURSOR;
  EXPECT_EQ(t->HitTest(5, 12 + 5, nullptr, 1), 0) << "not selectable";
  t->m_byKind = PANE_KIND_QUOTE_STRIP;
  EXPECT_EQ(t->HitTest(5, 12 + 5, nullptr, 0x80), 1) << "the quote strip answers when asked";
}

TEST_F(DrawTable, OrderPriceColumnsHandTheirRowToTheOrderEntry) {
  // The hook is a plain function pointer, so its lambda cannot capture and the list must be
  // static. It is cleared because a static keeps its contents if the test runs again in the same
  // process.
  static std::vector<std::pair<int, int>> sent;  // key index, side
  sent.clear();
  static const ST_TableHooks hooks{nullptr, [](const ST_ContractKey* key, int side, CBasePageView*) {
                                     // The unary plus hands over a value; emplace_back would
                                     // otherwise bind a reference to the key's own member.
                                     sent.emplace_back(+key->index, side);
                                   }, nullptr};
  SetTableHooks(&hooks);
  CDrawTable* t = MakeTable({FIELD_NAME, FIELD_BID_PRICE, FIELD_ASK_PRICE}, 3);
  ST_ContractKey keys[2] = {ZqKey(ZQ_SH_STOCK), ZqKey(ZQ_SZ_STOCK)};
  t->SetContractKeys(keys, 2, &dc_);
  // At x 18 and y 29 the point is the bid column of row 1, the second key; the ask point below is
  // in row 0. The sides expected are 1 for bid and 0 for ask.
  int bid = t->HitTest(13 + 5, 12 + 12 + 5, nullptr, 0);
  int ask = t->HitTest(26 + 5, 12 + 5, nullptr, 0);
  t->OnRowAction(bid, nullptr);
  t->OnRowAction(ask, nullptr);
  // A click on the name column must not reach the hook, which is why only two calls are expected.
  t->OnRowAction(t->HitTest(5, 12 + 5, nullptr, 0), nullptr);
  // The hooks are removed before the checks, since a failing ASSERT leaves the test at once and
  // would keep them installed for later tests.
  SetTableHooks(nullptr);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], std::make_pair(int(ZQ_SZ_STOCK), 1));
  EXPECT_EQ(sent[1], std::make_pair(int(ZQ_SH_STOCK), 0));
}

TEST_F(DrawTable, NamesAreWrittenWithTheRowNumberOnlyInASortedTable) {
  CDrawTable* t = MakeTable({FIELD_NAME, 1}, 3);
  ST_ContractKey unknown = ZqKey(ZQ_SH_STOCK);
  std::memcpy(unknown.code, "999999", 6);
  // The unknown contract still takes up its row: its name is left empty and the contracts after it
  // do not move up.
  unknown.index = -1;
  ST_ContractKey keys[4] = {ZqKey(ZQ_SH_STOCK), unknown, ZqKey(ZQ_SZ_STOCK), ZqKey(ZQ_SH_INDEX)};
  t->SetContractKeys(keys, 4, &dc_);
  EXPECT_EQ(t->m_nRowsUsed, 3) << "as many rows as the table shows";
  CString name;
  t->GetCellText(0, 0, &name);
  EXPECT_EQ(name, " 浦发银行");
  t->GetCellText(0, 1, &name);
  EXPECT_EQ(name, "") << "an unknown contract leaves its name empty";
  // Changing the sort field alone does not rewrite cells already filled, so the keys are set
  // again. The number is right-aligned in four characters and followed by a blank.
  t->m_bySortField = 1;
  t->SetContractKeys(keys, 4, &dc_);
  t->GetCellText(0, 2, &name);
  EXPECT_EQ(name, "   2 万科Ａ");
  // The sort field is still set here, yet without a header and with this option the name comes
  // with neither number nor leading blank.
  t->m_wStyle &= ~DOS_HEADER_ROW;
  t->m_byOptions = DTO_NAMES_WITHOUT_HEADER;
  t->SetContractKeys(keys, 4, &dc_);
  t->GetCellText(0, 0, &name);
  EXPECT_EQ(name, "浦发银行");
}

// A name column grows to what the DC measures: a name written again in the same font, one among
// more names than the table remembers, and the same name in a larger font.
TEST_F(DrawTable, ANameColumnGrowsToTheMeasuredWidthOfEachName) {
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CFont small, large;
  LOGFONT lf{};
  lf.lfHeight = -12;
  small.CreateFontIndirect(&lf);
  lf.lfHeight = -24;
  large.CreateFontIndirect(&lf);
  CDrawTable* t = Grouped(1, 4);
  std::vector<std::string> names;
  // The names are all different, and each is written twice per font, so the second pass meets
  // names that were already measured.
  for (int i = 0; i < 600; ++i) names.push_back("   " + std::to_string(i) + (i % 2 ? " 浦发银行" : " 万科Ａ"));
  for (CFont* font : {&small, &large}) {
    dc.SelectObject(font);
    for (int pass = 0; pass < 2; ++pass)
      for (const std::string& name : names) {
        // The minimum only grows, so without this reset a short name would be checked against the
        // width left by a longer one.
        Col(t, 0)->min = 0;
        t->SetCellText(0, 0, name.c_str(), &dc, 0);
        // The column needs the measured width and 2 pixels more. ASSERT stops at the first
        // mismatch, as there are 2400 checks.
        ASSERT_EQ(Col(t, 0)->min, dc.GetTextExtent(name.c_str(), static_cast<int>(name.size())).cx + 2)
            << name << " in " << -font->m_logFont.lfHeight << " px, pass " << pass;
      }
  }
}

TEST_F(DrawTable, AChangedCellShowsTheHighlightUntilItExpires) {
  CDrawTable* t = MakeTable({1}, 2);
  t->m_nRowsUsed = 2;
  Col(t, 0)->valueColor = 33;
  // Clears the recording and draws again, so the colour belongs to the present state. The first
  // text is the header title and the second is row 0; with fewer than two texts the result is
  // black.
  auto drawnColour = [&] {
    dc_.Clear();
    t->Draw(&dc_, nullptr);
    auto texts = dc_.Find(DrawOp::kText);
    return texts.size() < 2 ? COLORREF(0) : texts[1].color;  // after the header title
  };
  t->m_rcLayout = t->m_position;
  t->SetCellText(0, 0, " 10.5", &dc_, 0);
  // A change time of 1 stands for no highlight, while a highlighted cell holds the clock value of
  // its change.
  EXPECT_EQ(t->m_changeTimes[0], 1u) << "the first write never highlights";
  EXPECT_EQ(drawnColour(), RGB(33, 33, 33));
  t->SetCellText(0, 0, " 10.6", &dc_, 0);
  EXPECT_EQ(t->m_changeTimes[0], static_cast<DWORD>(g_tNow));
  EXPECT_EQ(drawnColour(), RGB(40, 40, 40));
  // The last argument set to 1 stores the text without starting a highlight. In this one-column
  // table index 1 is row 1.
  t->SetCellText(0, 1, " 7", &dc_, 1);
  EXPECT_EQ(t->m_changeTimes[1], 1u) << "written without highlight";
  t->SetCellText(0, 1, " 8", &dc_, 1);
  EXPECT_EQ(t->m_changeTimes[1], 1u);
  t->SetCellText(0, 1, " 9", &dc_, 0);
  EXPECT_EQ(t->m_changeTimes[1], static_cast<DWORD>(g_tNow)) << "the next change after it shows";

  // Emptying the invalid rectangle first makes sure that only what ExpireHighlights adds is looked
  // at.
  t->m_rcInvalid = CRect();
  t->ExpireHighlights(g_tNow + 1, nullptr);
  EXPECT_TRUE(t->m_rcInvalid.IsRectEmpty()) << "not over yet";
  // Both cells changed at g_tNow and stay lit until two units later. They lie one under the other,
  // so their union runs from the first one's top left to the second one's bottom right.
  t->ExpireHighlights(g_tNow + 2, nullptr);
  CRect first, second;
  ASSERT_TRUE(t->GetCellRect(0, 0, &first) && t->GetCellRect(0, 1, &second));
  EXPECT_EQ(t->m_rcInvalid, CRect(first.left, first.top, second.right, second.bottom))
      << "over when the drawing stops showing it, in its cells";
  // Draw compares the change times with g_tNow itself, so the clock has to move on for the drawn
  // colour to fall back.
  g_tNow += 2;
  EXPECT_EQ(drawnColour(), RGB(33, 33, 33));
  EXPECT_EQ(t->m_changeTimes[0], 1u) << "an expired highlight is over";

  // A cell scrolled out of sight is never drawn, so its highlight ends where it expires and
  // nothing is repainted for it.
  t->SetCellText(0, 0, " 10.8", &dc_, 0);
  // The value is written first, then row 0 is scrolled away, so its highlight is running while the
  // cell has no place on screen.
  t->m_nScrollRow = 1;
  t->m_rcInvalid = CRect();
  t->ExpireHighlights(g_tNow + 2, nullptr);
  EXPECT_EQ(t->m_changeTimes[0], 1u);
  EXPECT_TRUE(t->m_rcInvalid.IsRectEmpty());
  // Row 0 must be visible again, because drawnColour reads the second text drawn.
  t->m_nScrollRow = 0;

  Col(t, 0)->colFlags = TCF_NO_HIGHLIGHT;
  t->SetCellText(0, 0, " 10.7", &dc_, 0);
  EXPECT_EQ(drawnColour(), RGB(33, 33, 33)) << "an exempt column";
}

TEST_F(DrawTable, ArrowBitsNeverReachTheText) {
  // The cell's first byte can carry a plus or minus mark with extra bits: 0x80 for up and 0x40 for
  // down, so 0xAB is '+' (0x2B) with the up bit and 0x6D is '-' (0x2D) with the down bit. Arrows
  // need TLF_ARROW, and these bits count only with TCF_ARROW_BITS. Without that flag a name keeps
  // its first byte, whose high bit is part of the character.
  const struct {
    const char* what;
    uint16_t flags;
    uint8_t colFlags;
    // The literals are split after the first byte because a hex escape takes in every hex digit
    // that follows, and the digits of the value would join it.
    const char* cell;
    const char* shown;
    int arrows;
    COLORREF arrowColour;
  } cases[] = {
      {"up bit, arrow column", TLF_SHOWN | TLF_ARROW, TCF_ARROW_BITS, "\xAB" "12.50", "12.50", 1, RGB(16, 16, 16)},
      {"down bit, arrow column", TLF_SHOWN | TLF_ARROW, TCF_ARROW_BITS, "\x6D" "12.50", "12.50", 1, RGB(18, 18, 18)},
      {"both bits: no arrow", TLF_SHOWN | TLF_ARROW, TCF_ARROW_BITS, "\xEB" "12.50", "12.50", 0, 0},
      {"a plain mark draws its arrow", TLF_SHOWN | TLF_ARROW, 0, "-12.50", "12.50", 1, RGB(18, 18, 18)},
      {"bits on a column without arrows", TLF_SHOWN, TCF_ARROW_BITS, "\xAB" "12.50", "12.50", 0, 0},
      {"bits on a kept mark", TLF_SHOWN | TLF_KEEP_MARK, TCF_ARROW_BITS, "\xED" "12.50", "-12.50", 0, 0},
      {"a kept plus dropped", TLF_SHOWN | TLF_KEEP_MARK, TCF_DROP_PLUS, "+3", "3", 0, 0},
      {"a name keeps its first character", TLF_SHOWN, 0, "浦发银行", "浦发银行", 0, 0},
  };
  for (const auto& c : cases) {
    CDrawTable* t = MakeTable({1}, 1);
    t->m_rcLayout = t->m_position;
    t->m_nRowsUsed = 1;
    Col(t, 0)->flags = c.flags;
    Col(t, 0)->colFlags = c.colFlags;
    // The text goes straight into the cell store, so Draw gets the bytes exactly as listed. The
    // header title is drawn earlier, hence the check on the last text.
    t->m_cells[0] = c.cell;
    dc_.Clear();
    t->Draw(&dc_, nullptr);
    auto texts = dc_.Texts();
    ASSERT_FALSE(texts.empty()) << c.what;
    EXPECT_EQ(texts.back(), c.shown) << c.what;
    auto polygons = dc_.Find(DrawOp::kPolygon);
    // The count is asserted rather than expected, as the colour check below reads the first
    // polygon.
    ASSERT_EQ(static_cast<int>(polygons.size()), c.arrows) << c.what;
    if (c.arrows) {
      EXPECT_EQ(polygons[0].color, c.arrowColour) << c.what;
    }
  }
}

TEST_F(DrawTable, SortedColumnTitleAndGridLines) {
  CDrawTable* t = MakeTable({1, 8}, 2);
  t->m_rcLayout = t->m_position;
  // Only the title of the column whose field is being sorted by gets the arrow, here the second
  // one; the first stays as it was.
  t->m_bySortField = 8;
  t->m_bySortDir = 0x02;
  t->SetGridLines(2);
  EXPECT_EQ(Col(t, 0)->pen.style, PS_SOLID);
  EXPECT_EQ(Col(t, 0)->pen.colorKey, TCLR_GRID);
  EXPECT_EQ(static_cast<ST_TableLine*>(t->m_rows[0])->pen.style, PS_NULL) << "none between rows";
  dc_.Clear();
  t->Draw(&dc_, nullptr);
  auto texts = dc_.Texts();
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[0], "列");
  EXPECT_EQ(texts[1], "↑列");
  EXPECT_EQ(dc_.Find(DrawOp::kLine).size(), 1u) << "one separator, after the first column";
}

TEST_F(DrawTable, SaveHeaderSetAsksBeforeOverwriting) {
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // table reads or writes it. The globals below are filled with the same set.
  std::ofstream(dir_.File("viDadevi.cfg"), std::ios::binary) << "[抬头]\r\n基本=1 2\r\n";
  g_titleSetNames.RemoveAll();
  g_titleSetFields.RemoveAll();
  g_titleSetNames.Add("基本");
  g_titleSetFields.Add("1 2");
  CDrawTable* t = MakeTable({FIELD_NAME, 1, 8}, 1);
  int answer = IDCANCEL;
  std::vector<CString> asked;
  // The answer is captured by reference, so assigning IDOK later changes what the same answerer
  // returns.
  SetAnswerer([&](const AnswerRequest& r) {
    asked.push_back(r.text);
    return answer;
  });
  EXPECT_EQ(t->SaveHeaderSet(0, nullptr, TRUE), -1);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "您将覆盖抬头：基本");
  EXPECT_EQ(ReadSettings(), "[抬头]\r\n基本=1 2\r\n") << "Cancel writes nothing";
  answer = IDOK;
  EXPECT_EQ(t->SaveHeaderSet(0, nullptr, TRUE), 0);
  // The set holds the field numbers of the columns without the name column, so {FIELD_NAME, 1, 8}
  // is stored as "1 8".
  EXPECT_EQ(g_titleSetFields[0], "1 8");
  EXPECT_EQ(t->SaveHeaderSet(1, nullptr, TRUE), -1) << "no such set";
  // With FALSE a new set is added under the given name and its index, 1, is returned. Neither this
  // nor the refused calls ask anything, so the questions stay at two.
  EXPECT_EQ(t->SaveHeaderSet(0, "新", FALSE), 1);
  EXPECT_EQ(t->SaveHeaderSet(0, "", FALSE), -1);
  // The answerer refers to locals of this test and must be gone before they are.
  SetAnswerer(nullptr);
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(ReadSettings(), "[抬头]\r\n基本=1 8\r\n新=1 8\r\n");
  g_titleSetNames.RemoveAll();
  g_titleSetFields.RemoveAll();
}

TEST_F(DrawTable, FieldColumnsTakeTheQuoteColumnsFormat) {
  SetColumn(3, 8, 0x11, 0, TCF_ARROW_BITS);
  g_colDefs[3].byType = 3;
  g_colDefs[3].crValue = 0x22;
  // The last number of an entry is the link: 0x81 is row link 1 with bit 7 set, which gives the
  // column the pen, while 2 is a link without a pen. Field 99 has no definition and falls back to
  // the bare format and colour -1.
  const CDrawTable::ST_FieldEntry entries[] = {{3, "最新", 0x81}, {99, "无定义", 2}};
  const ST_LinePen pen{PS_SOLID, 1, 1, 97};
  CTableLineArray out;
  CDrawTable::AddFieldColumns(&out, 2, entries, &pen, 5);
  ASSERT_EQ(out.GetSize(), 2);
  const auto* a = static_cast<const ST_TableLine*>(out[0]);
  EXPECT_EQ(a->fieldId, 3);
  EXPECT_EQ(a->flags, 0x8000 | QUOTE_COLUMN_FORMAT);
  EXPECT_EQ(a->valueColor, 0x22);
  EXPECT_EQ(a->colFlags, TCF_ARROW_BITS);
  EXPECT_EQ(a->rowLink, 1);
  EXPECT_EQ(a->pen.style, PS_SOLID) << "link bit 7 takes the pen";
  EXPECT_EQ(a->align, static_cast<int16_t>(DT_RIGHT));
  const auto* b = static_cast<const ST_TableLine*>(out[1]);
  EXPECT_EQ(b->flags, QUOTE_COLUMN_FORMAT) << "a field without a definition";
  EXPECT_EQ(b->valueColor, -1);
  EXPECT_EQ(b->pen.style, PS_NULL);
  EXPECT_EQ(b->rowLink, 2);
}

TEST_F(DrawTable, ARowTakesANewContractAndAnAppendedRowStartsEmpty) {
  SetColumn(0, 8, 0x11);
  CDrawTable* t = MakeTable({FIELD_NAME, 0}, 3);
  ST_ContractKey keys[2] = {ZqKey(ZQ_SH_STOCK), ZqKey(ZQ_SH_INDEX)};
  // The quote keeps the value in hundredths: 2100 is shown as +21.00 once the row has this
  // contract.
  zqHq_[ZQ_SZ_STOCK].SetWord(8, 2100);
  Touch(zqHq_[ZQ_SZ_STOCK]);
  t->SetContractKeys(keys, 2, &dc_);
  ST_ContractKey sz = ZqKey(ZQ_SZ_STOCK);
  // Success returns the row number. The refusals return -1: row 2 lies past the two keys although
  // the table shows three rows, a set flag protects the row, and an unknown contract is not taken.
  EXPECT_EQ(t->SetRowContract(&sz, 1, nullptr, 0), 1);
  CString text;
  t->GetCellText(0, 1, &text);
  EXPECT_EQ(text, " 万科Ａ");
  t->GetCellText(1, 1, &text);
  EXPECT_EQ(text, "+21.00") << "the row is refreshed";
  EXPECT_EQ(t->SetRowContract(&sz, 2, nullptr, 0), -1) << "no such row";
  EXPECT_EQ(t->SetRowContract(&sz, 0, nullptr, 1), -1) << "the flag keeps the row";
  ST_ContractKey unknown = sz;
  std::memcpy(unknown.code, "999999", 6);
  unknown.index = -1;
  EXPECT_EQ(t->SetRowContract(&unknown, 0, nullptr, 0), -1);

  // Appending adds a key and a used row and moves the selection from row 1 to the new row 2, whose
  // name is empty.
  t->m_nSelRow = 1;
  t->AppendContractRow(nullptr);
  EXPECT_EQ(t->m_nKeys, 3);
  EXPECT_EQ(t->m_nRowsUsed, 3);
  EXPECT_EQ(t->m_nSelRow, 2);
  t->GetCellText(0, 2, &text);
  EXPECT_EQ(text, "");
}

// A value that fills its column keeps its arrow inside the cell, right of it or, in a title-column
// table, left of it: nothing is drawn into the next cell.
TEST_F(DrawTable, AnArrowStaysInsideTheCellOfAValueThatFillsIt) {
  for (uint16_t style : {uint16_t{0}, DOS_TITLE_COLUMN}) {
    SCOPED_TRACE(style);
    CDrawTable* t = MakeTable({1, 2}, 1, style);
    t->m_rcLayout = t->m_position;
    t->m_nRowsUsed = 1;
    // In a title-column table the fields run down the rows, so the arrow flags belong to the row
    // descriptor instead of the column's.
    static_cast<ST_TableLine*>(style ? t->m_rows[0] : t->m_cols[0])->flags |= TLF_SHOWN | TLF_ARROW;
    t->SetCellText(0, 0, "+12345.67", &dc_, 1);
    t->SetCellText(1, 0, " 9", &dc_, 1);
    // Writing the long value can raise the column's minimum; the new layout must be made before
    // the cell is measured and drawn.
    t->Resize(&t->m_rcLayout);
    CRect cell;
    ASSERT_TRUE(t->GetCellRect(0, 0, &cell));
    dc_.Clear();
    t->Draw(&dc_, nullptr);
    auto arrows = dc_.Find(DrawOp::kPolygon);
    ASSERT_EQ(arrows.size(), 1u);
    // A rectangle's right edge is outside it, so a point exactly there would already belong to the
    // next cell.
    for (const CPoint& p : arrows[0].points) {
      EXPECT_GE(p.x, cell.left);
      EXPECT_LT(p.x, cell.right);
    }
  }
}

// A push repaints only its row's cells; the rows, bands and separator lines passed over outside the
// clip must leave the picture as a whole repaint leaves it, in both groups.
// A paint through a clip looks only at the rows and column lines about it; rows of several heights
// whose lines, like the columns', are wider than a pixel must still come out as a whole repaint
// draws them, for clips on, beside and across the rows' and cells' edges.
TEST_F(DrawTable, AClipAnywhereOverRowsOfSeveralHeightsAndWideLinesHasThePixelsOfAWholeRepaint) {
  CDrawTable* t = Grouped(1, 6);
  t->m_bListTable = 1;
  for (int i = 0; i < 2; ++i) Col(t, i)->pen = {PS_SOLID, 3, 3, 6};
  const int heights[] = {12, 14, 16, 12, 13, 15};
  const int penWidths[] = {1, 3, 1, 4, 2, 1};
  // The single shared descriptor is replaced by six, one for each row, so that heights and line
  // widths can differ.
  DeleteTableLines(&t->m_rows);
  for (int j = 0; j < 6; ++j) {
    auto* r = new ST_TableLine;
    r->InitTitled(heights[j], "", 0, 0, -1, 5);
    r->pen = {PS_SOLID, penWidths[j], penWidths[j], 5};
    t->m_rows.Add(r);
  }
  // The heights add up to 82 against 72 for six rows of 12, which makes the 10 extra pixels. The
  // pictures copy the area, so this has to come before them.
  t->m_position.bottom += 10;  // room for the taller rows
  t->m_rcLayout = t->m_position;
  t->m_nRowsUsed = 6;
  const COLORREF rowLine = GetSchemeColor(5), colLine = GetSchemeColor(6);
  // Row and column lines get colours of their own, so a line missing, misplaced or drawn in the
  // wrong order shows up as a different pixel.
  g_sysControl.SetColor(5, RGB(200, 0, 0), TRUE);
  g_sysControl.SetColor(6, RGB(0, 200, 0), TRUE);
  for (int row = 0; row < 6; ++row)
    for (int col = 0; col < 2; ++col) t->SetCellText(col, row, (" " + std::to_string(row * 10 + col)).c_str(), &dc_, 1);
  TablePictures pictures(t);
  const CRect area = pictures.area;
  CDC &whole = pictures.whole, &part = pictures.part;
  int value = 0;
  for (int row = 0; row < 6; ++row) {
    pictures.Paint(whole, nullptr);
    const std::vector<COLORREF> wholePixels = pictures.Pixels(whole);
    CRect cell;
    ASSERT_TRUE(t->GetCellRect(1, row, &cell));
    const struct {
      const char* what;
      CRect clip;
    } clips[] = {
        {"the row", CRect(area.left, cell.top, area.right, cell.bottom)},
        {"its top pixel", CRect(area.left, cell.top, area.right, cell.top + 1)},
        {"its bottom pixel", CRect(area.left, cell.bottom - 1, area.right, cell.bottom)},
        {"the pixel above it", CRect(area.left, cell.top - 1, area.right, cell.top)},
        {"the pixel below it", CRect(area.left, cell.bottom, area.right, cell.bottom + 1)},
        {"across its lower edge", CRect(cell.left, cell.bottom - 3, cell.right, cell.bottom + 3)},
        {"the cell", cell},
        {"beside the cell's left edge", CRect(cell.left - 3, cell.top, cell.left, cell.bottom)},
        {"a column left of the cell", CRect(cell.left - 2, cell.top, cell.left - 1, cell.bottom)},
    };
    for (const auto& c : clips) {
      SCOPED_TRACE(std::string(c.what) + " of row " + std::to_string(row));
      // A stale picture under the clip, then the clip's paint.
      pictures.Paint(part, nullptr);
      // The grey appears nowhere else in the picture, so any pixel the clipped paint fails to
      // renew stays visible in the comparison.
      part.FillSolidRect(&c.clip, RGB(90, 90, 90));
      pictures.Paint(part, &c.clip);
      EXPECT_EQ(pictures.Pixels(part), wholePixels);
    }
    // A new value repainted through its cell alone.
    t->SetCellText(1, row, (" " + std::to_string(90000 + ++value)).c_str(), &dc_, 1);
    pictures.Paint(part, nullptr);
    pictures.Paint(whole, nullptr);
    // Both pictures hold the 90000 value by now. Only the cell is repainted in one and everything
    // in the other, so they agree only if the cell's clip covers all that the new value changes.
    t->SetCellText(1, row, (" " + std::to_string(80000 + value)).c_str(), &dc_, 1);
    pictures.Paint(part, &cell);
    pictures.Paint(whole, nullptr);
    EXPECT_EQ(pictures.Pixels(part), pictures.Pixels(whole)) << "row " << row;
  }
  g_sysControl.SetColor(5, rowLine, TRUE);
  g_sysControl.SetColor(6, colLine, TRUE);
}

TEST_F(DrawTable, ARowRepaintedThroughItsClipHasThePixelsOfAWholeRepaint) {
  CDrawTable* t = Grouped(2, 4);
  t->m_bListTable = 1;
  for (int i = 0; i < 2; ++i) Col(t, i)->pen = {PS_SOLID, 1, 1, 6};
  static_cast<ST_TableLine*>(t->m_rows[0])->pen = {PS_SOLID, 1, 2, 5};
  t->m_rcLayout = t->m_position;
  t->m_nRowsUsed = 8;
  const BYTE oddEven = g_bOddEvenBack;
  const COLORREF band = GetSchemeColor(TCLR_BAND), rowLine = GetSchemeColor(5), colLine = GetSchemeColor(6);
  g_bOddEvenBack = 1;
  g_sysControl.SetColor(TCLR_BAND, RGB(20, 40, 60), TRUE);
  g_sysControl.SetColor(5, RGB(200, 0, 0), TRUE);
  g_sysControl.SetColor(6, RGB(0, 200, 0), TRUE);
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 2; ++col) t->SetCellText(col, row, (" " + std::to_string(row * 10 + col)).c_str(), &dc_, 1);
  TablePictures pictures(t);
  CDC &whole = pictures.whole, &part = pictures.part;
  // With four rows in a group, row 1 lies in the first group and row 6 in the second.
  for (int row : {1, 6}) {
    pictures.Paint(part, nullptr);
    // Kept to prove that the value really changed the picture; two equal pictures could otherwise
    // both be stale.
    const std::vector<COLORREF> before = pictures.Pixels(part);
    t->SetCellText(1, row, " 12345", &dc_, 1);
    CRect cell;
    ASSERT_TRUE(t->GetCellRect(1, row, &cell));
    pictures.Paint(part, &cell);
    pictures.Paint(whole, nullptr);
    const std::vector<COLORREF> repainted = pictures.Pixels(part);
    EXPECT_EQ(repainted, pictures.Pixels(whole)) << "row " << row;
    EXPECT_NE(repainted, before) << "row " << row << ": the new value is drawn";
  }
  g_bOddEvenBack = oddEven;
  g_sysControl.SetColor(TCLR_BAND, band, TRUE);
  g_sysControl.SetColor(5, rowLine, TRUE);
  g_sysControl.SetColor(6, colLine, TRUE);
}
