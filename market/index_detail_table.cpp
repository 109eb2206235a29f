/*
 * Builds and keeps current the minute rows of an index: a reply rewrites the rows in one pass, and
 * each later live quote touches only the row its minute falls in. Both paths share the last row
 * written and the last cumulative amount and volume, from which a row's own figures are taken as
 * differences. The columns must be set up first, since cells are written by column and the session
 * times are read there. In five-minute mode both paths must place a minute in the same row.
 */
#include "market/index_detail_table.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/sys_control.h"
#include "pages/base_page_view.h"
#include "pages/formatters.h"
#include "pages/measure_dc_p.h"
#include "platform/comm/comm.h"

IMPLEMENT_DYNAMIC(CIndexDetailTable, CDrawTable)

namespace {

constexpr uint16_t kStyle = 0x4430;
constexpr int kTitleColour = 5;
constexpr int kSeparatorColour = 35;
constexpr uint8_t kLastStockMarket = 0x2F;

}  // namespace

CIndexDetailTable::CIndexDetailTable(const RECT& position, bool fiveMinutes)
    : CDrawTable(position), m_bFiveMinutes(fiveMinutes) {
  m_wStyle |= kStyle;
}

// Fill writes cells by column number 0 to 9, while Refresh goes by each column's field id, so
// moving an entry in the list below means renumbering the put calls in Fill as well. Column 1 is
// headed with the index's own name.
void CIndexDetailTable::SetupColumns(CBasePageView* view) {
  const ST_CodeRec* rec = m_nKeys > 0 ? FindCodeRec(&m_pKeys[0], true) : nullptr;
  // One byte longer than the record's name and zeroed, so a name that fills its whole field still
  // ends in a null.
  char name[sizeof rec->name + 1] = {};
  if (rec != nullptr) std::memcpy(name, rec->name, sizeof rec->name);
  struct Column {
    int field;
    const char* title;
    uint16_t flags;
    int colour;
  };
  const Column columns[] = {
      {0, "时间", 0x8300, 20},         {7, name, 0x060B, -1},          {42, "涨跌值", 0x860B, -1},
      {43, "涨跌幅", 0x860A, -1},      {50, "涨数", 0x0606, 16},        {51, "跌数", 0x0606, 18},
      {9, "累计成交值", 0x060C, 19},   {FIELD_ROW_AMOUNT, "成交值", 0x060C, 7},
      {8, "累计成交量", 0x060C, 8},    {FIELD_ROW_VOLUME, "成交量", 0x060C, 9},
  };
  CTableLineArray cols, rows;
  for (const Column& c : columns) {
    auto* line = new ST_TableLine;
    line->InitField(c.field, kTitleColour, 0, c.title, c.flags, c.field == 0 ? 1 : 2, c.colour);
    line->pen = {PS_DOT, 1, 1, kSeparatorColour};
    cols.Add(line);
  }
  auto* row = new ST_TableLine;
  row->InitTitled(0, "", 0x0400, 2, -1, kTitleColour);
  row->pen = {PS_SOLID, 1, 1, kSeparatorColour};
  rows.Add(row);
  ST_TableSetup s{0, cols.GetSize(), 0, 1, GetSchemeFont(18), 6, 1, 1, 34, &cols, &rows, view};
  Setup(&s);
  m_session = SessionTimesOf(rec != nullptr ? rec->market : 0x10);
  m_nMorningLen = static_cast<int16_t>(m_session.morningLen);
}

void CIndexDetailTable::OnCommData(const ST_CommEvent* event, CBasePageView* view) {
  if (!IsPageReply(event, view, INDEX_MINUTES_REQUEST)) return;
  const int n = DealReplyCount(event->pData, static_cast<size_t>(event->nTotal), INDEX_MINUTES_REQUEST,
                               sizeof(ST_IndexMinuteRec));
  if (n < 0) {
    WriteLog("0x0202 reply refused: its count does not fit the packet");
    return;
  }
  if (n < 1) return;
  Fill(reinterpret_cast<const ST_IndexMinuteRec*>(event->pData + DEAL_REPLY_HEAD), n, view);
}

void CIndexDetailTable::Fill(const ST_IndexMinuteRec* records, int n, CBasePageView* view) {
  ST_CodeRec* rec = m_nKeys > 0 ? FindCodeRec(&m_pKeys[0], true) : nullptr;
  if (rec == nullptr || n < 1) return;
  // In five-minute mode the rows are minute 0, each minute divisible by 5, and the last minute
  // even when it is not. Seven records give (7 - 2) / 5 + 2 = 3 rows, for minutes 0, 5 and 6; a
  // single record gives one row.
  const int rows = m_bFiveMinutes && n > 1 ? (n - 2) / 5 + 2 : n;
  const int have = m_cells.GetSize() / std::max(1, m_nCols);
  if (rows > have) AddRowGroups(rows - have);
  m_nRowsUsed = rows;
  m_nLastAmount = m_nLastVolume = 0;
  const int32_t reference = rec->priceBase;
  const int divisor = GetZqPriceUnit(rec->market);
  const auto decimals = static_cast<short>(GetZqDecimalsByMarket(rec->market));
  int32_t value = reference;
  int row = 0;
  char text[FORMAT_TEXT_SIZE];
  auto put = [this, &text](int col, int r) {
    const int index = ColRowToCell(col, r);
    if (index >= 0) m_cells[index] = text;
  };
  for (int i = 0; i < n; ++i) {
    ST_IndexMinuteRec m;
    std::memcpy(&m, records + i, sizeof m);
    // The carry runs before the five-minute skip below, so a zero takes the value of the minute
    // just before it even when that minute has no row. Leading zeros take the reference.
    if (m.value == 0) m.value = value;
    value = m.value;
    if (m_bFiveMinutes && i % 5 != 0 && i != n - 1) continue;
    FormatSessionMinute(m_session, i, text, sizeof text);
    put(0, row);
    FormatPriceMark(m.value, reference, divisor, decimals, text, sizeof text);
    put(1, row);
    FormatPriceMark(m.value != 0 ? m.value - reference : 0, 0, divisor, decimals, text, sizeof text);
    put(2, row);
    if (m.value != 0 && reference != 0) {
      // Scaling by 100 and dividing by the reference gives percent: 3030 against 3000 is 30 * 100
      // / 3000, or 1.
      FormatPriceMark(static_cast<int>((int64_t{m.value} - reference) * 100), 0, reference, decimals, text, sizeof text);
    } else {
      FormatPriceMark(0, 0, divisor, decimals, text, sizeof text);
    }
    put(3, row);
    FormatPriceMark(m.rising, 0, 1, 0, text, sizeof text);
    put(4, row);
    FormatPriceMark(m.falling, 0, 1, 0, text, sizeof text);
    put(5, row);
    FormatPriceMark(m.cumAmount, 0, 1, 0, text, sizeof text);
    put(6, row);
    // The difference is from the last row written, not the last record, so a full five-minute row
    // sums its five minutes; the first row shows the whole cumulative figure.
    FormatPriceMark(m.cumAmount - m_nLastAmount, 0, 1, 0, text, sizeof text);
    put(7, row);
    FormatPriceMark(m.cumVolume, 0, 100, 0, text, sizeof text);
    put(8, row);
    FormatPriceMark(m.cumVolume - m_nLastVolume, 0, 100, 0, text, sizeof text);
    put(9, row);
    m_nLastAmount = m.cumAmount;
    m_nLastVolume = m.cumVolume;
    m_nLastRow = row++;
  }
  // Clears what a longer earlier reply left below the new rows.
  for (int i = rows * m_nCols; i < m_cells.GetSize(); ++i) m_cells[i].Empty();
  ClearChangeTimes();
  {
    MeasureDC dc(view, m_hFont);
    Remeasure(dc.Get());
  }
  const int page = std::max(1, m_nRowsPerGroup * m_nGroups);
  // Shows the page that holds the last row: with 50 rows and 20 to a page, 20 * (49 / 20) starts
  // it at row 40.
  SetScrollPos(view, 0, page * ((m_nRowsUsed - 1) / page));
  Resize(&m_rcLayout);
  Invalidate(view);
}

void CIndexDetailTable::Refresh(CBasePageView* view) {
  if (m_nKeys < 1 || m_pKeys[0].market > kLastStockMarket) return;
  if (!ResolveRow(0) || m_row.zq == nullptr) return;
  const ST_ZqHq& q = *m_row.zq;
  if (m_nStamp != 0 && m_nStamp == q.stamp) return;
  m_nStamp = q.stamp;
  // The volume decides whether anything traded; an unchanged one leaves the row alone even if the
  // quote's other fields moved.
  if (!(q.marks & HQ_MARK_CHANGED) || q.Word(HQ_WORD_VOLUME) == m_nLastVolume) return;
  const int m = std::max(0, q.Word(HQ_WORD_TIME));
  // One more than RowOfMinute gives: minute 6 needs (6 - 1) / 5 + 2 = 3 rows and lands in row 2.
  const int needed = m_bFiveMinutes && m > 0 ? (m - 1) / 5 + 2 : m + 1;
  const int have = m_cells.GetSize() / std::max(1, m_nCols);
  if (needed > have) AddRowGroups(needed - have);
  m_nRowsUsed = std::max(m_nRowsUsed, needed);
  const int row = RowOfMinute(m);
  const int amount = q.Word(HQ_WORD_AMOUNT), volume = q.Word(HQ_WORD_VOLUME);
  if (row != m_nLastRow) {
    m_nRowAmount = amount - m_nLastAmount;
    m_nRowVolume = volume - m_nLastVolume;
  } else {
    m_nRowAmount += amount - m_nLastAmount;
    m_nRowVolume += volume - m_nLastVolume;
  }
  m_nLastAmount = amount;
  m_nLastVolume = volume;
  m_nLastRow = row;
  std::optional<MeasureDC> dc;
  bool changed = false;
  char text[FORMAT_TEXT_SIZE + CELL_NAME_CHARS];
  for (int col = 0; col < m_nCols && col < m_cols.GetSize(); ++col) {
    const auto* line = static_cast<const ST_TableLine*>(m_cols[col]);
    text[0] = '\0';
    if (line->fieldId == FIELD_ROW_AMOUNT) {
      FormatPriceMark(m_nRowAmount, 0, 1, 0, text, sizeof text);
    } else if (line->fieldId == FIELD_ROW_VOLUME) {
      FormatPriceMark(m_nRowVolume, 0, 100, 0, text, sizeof text);
    } else if (line->fieldId == 0) {
      FormatSessionMinute(m_session, m, text, sizeof text);
    } else if (!FieldText(line, text, sizeof text)) {
      continue;
    }
    const int index = ColRowToCell(col, row);
    if (index < 0 || m_cells[index] == text) continue;
    if (!dc) dc.emplace(view, m_hFont);
    SetCellText(col, row, text, dc->Get(), 1);
    changed = true;
  }
  if (!changed) return;
  const int page = std::max(1, m_nRowsPerGroup * m_nGroups);
  const int lastPage = page * ((m_nRowsUsed - 1) / page);
  // Turns the page only when the last row lies on the page right after the one on view; a reader
  // further back in the day is not moved.
  if (lastPage == m_nScrollRow + page) {
    SetScrollPos(view, 0, lastPage);
  } else {
    Invalidate(view);
  }
}
