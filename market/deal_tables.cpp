/*
 * Turns a day's trade records into two tables: one row a trade, or one row a price with the
 * volumes summed. Both accept the same reply, and IsPageReply and DealReplyCount must pass it
 * before a record is read. The records carry the day's running volume, so each trade's own volume
 * is the difference from m_nLastVolume, which Fill leaves at the last record. The price table's
 * Refresh carries on from that value with live quotes, and the stamp saved by Fill keeps a quote
 * from being taken twice.
 */
#include "market/deal_tables.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/quote_session.h"
#include "core/sys_control.h"
#include "pages/base_page_view.h"
#include "pages/formatters.h"
#include "pages/measure_dc_p.h"
#include "platform/afx/bytes.h"
#include "platform/comm/comm.h"

IMPLEMENT_DYNAMIC(CDealDetailTable, CDrawTable)
IMPLEMENT_DYNAMIC(CPriceVolumeTable, CDrawTable)

namespace {

constexpr uint16_t kDealStyle = 0x44B0;
constexpr uint16_t kLevelStyle = 0x4430;
constexpr int kTitleColour = 5;
constexpr int kSeparatorColour = 35;
constexpr int kFrameColour = 34;
constexpr int kFramePenStyle = 6;
constexpr uint32_t kTableFont = 18;
constexpr size_t kRequestSize = 19;

ST_LinePen DottedPen() { return {PS_DOT, 1, 1, kSeparatorColour}; }

void AddRowLine(CTableLineArray* rows) {
  auto* row = new ST_TableLine;
  row->InitTitled(0, "", 0x0400, 2, -1, kTitleColour);
  row->pen = {PS_SOLID, 1, 1, kSeparatorColour};
  rows->Add(row);
}

void SetupTable(CDrawTable* table, const CTableLineArray& cols, const CTableLineArray& rows, int groups,
                CBasePageView* view) {
  ST_TableSetup s{0, cols.GetSize(), 0, groups, GetSchemeFont(kTableFont), kFramePenStyle, 1, 1, kFrameColour,
                  &cols, &rows, view};
  table->Setup(&s);
}

// At least 1 even before the layout has given the table rows, because callers divide by it.
int RowsPerPage(const CDrawTable& t) { return std::max(1, t.m_nRowsPerGroup * t.m_nGroups); }

// The table holds at least n rows, grown by whole pages.
void EnsureRows(CDrawTable* t, int n) {
  const int have = t->m_cells.GetSize() / std::max(1, t->m_nCols);
  if (n <= have) return;
  const int page = RowsPerPage(*t);
  // The shortfall is rounded up to whole pages: with 40 rows held, 95 needed and 40 a page, 55 are
  // missing and 80 are added.
  t->AddRowGroups((n - have + page - 1) / page * page);
}

// Columns as wide as their longest texts: one measure a column, not one a cell.
void WidenToLongest(CDrawTable* t, CBasePageView* view) {
  std::optional<MeasureDC> dc;
  for (int c = 0; c < t->m_nCols; ++c) {
    int longest = -1, length = 0;
    for (int r = 0; r < t->m_nRowsUsed; ++r) {
      const int index = t->ColRowToCell(c, r);
      // Length in characters stands in for width here, so that only the longest cell of a column
      // has to be measured.
      if (index >= 0 && t->m_cells[index].GetLength() > length) {
        length = t->m_cells[index].GetLength();
        longest = r;
      }
    }
    if (longest < 0) continue;
    // The measuring context is made at the first column that has text and shared by the rest; an
    // empty table makes none.
    if (!dc) dc.emplace(view, t->m_hFont);
    CString text;
    t->GetCellText(c, longest, &text);
    // Writing the cell's own text back changes nothing in it, but gives SetCellText the chance to
    // widen the column.
    t->SetCellText(c, longest, text, dc->Get(), 1);
  }
}

void ShowLastPage(CDrawTable* t, CBasePageView* view) {
  const int page = RowsPerPage(*t);
  // Scrolls to the first row of the last page: 81 rows in pages of 40 give 80, and an empty table
  // gives 0.
  t->SetScrollPos(view, 0, t->m_nRowsUsed > 0 ? page * ((t->m_nRowsUsed - 1) / page) : 0);
  t->Resize(&t->m_rcLayout);
  t->Invalidate(view);
}

// The code record of the table's one key, its index repaired; null without one.
const ST_CodeRec* KeyRecord(CDrawTable* t) {
  if (t->m_nKeys < 1) return nullptr;
  return FindCodeRec(&t->m_pKeys[0], true);
}

// The table's stock quote, null when the quotes are not there.
const ST_ZqHq* KeyQuote(CDrawTable* t) {
  // KeyRecord runs first for its side effect too: it repairs the index in the key, which the next
  // lines use.
  if (KeyRecord(t) == nullptr || g_pZqHq == nullptr) return nullptr;
  const int index = t->m_pKeys[0].index;
  return index >= 0 && index < g_nZqCodes ? &g_pZqHq[index] : nullptr;
}

}  // namespace

// The first 12 bytes hold the type at 0, the tag at 8 and the value 1 at 10. The wire key starts
// at 12 and must fit the 7 bytes that are left.
std::vector<uint8_t> BuildDealRequest(uint16_t type, int16_t tag, const ST_ContractKey& key) {
  std::vector<uint8_t> r(kRequestSize, 0);
  StoreLE<uint16_t>(r.data(), type);
  StoreLE<int16_t>(r.data() + 8, tag);
  StoreLE<int16_t>(r.data() + 10, 1);
  const ST_WireKey wire = MakeWireKey(key);
  std::memcpy(r.data() + 12, &wire, sizeof wire);
  return r;
}

// Returns -1 for a packet that must not be read; 0 is a valid, empty reply. The size is tested
// before the type is loaded.
int DealReplyCount(const uint8_t* packet, size_t size, uint16_t type, size_t recordSize) {
  if (packet == nullptr || size < DEAL_REPLY_HEAD || LoadLE<uint16_t>(packet) != type) return -1;
  const int n = ReplyCount(packet);
  // Dividing the room avoids a product that could overflow: 100 bytes after the head and 16-byte
  // records allow a count of 6 at most.
  if (n < 0 || static_cast<size_t>(n) > (size - DEAL_REPLY_HEAD) / recordSize) return -1;
  return n;
}

// The tag must equal the view's newest one, so replies to its earlier requests are refused. The
// length test comes before the type and tag are read from the packet.
bool IsPageReply(const ST_CommEvent* event, const CBasePageView* view, uint16_t type) {
  return event != nullptr && view != nullptr && event->nKind == COMM_DATA && event->nState == COMM_STATE_COMPLETE &&
         event->pData != nullptr && event->nTotal >= static_cast<int32_t>(DEAL_REPLY_HEAD) &&
         LoadLE<uint16_t>(event->pData) == type && ReplyTag(event->pData) == view->m_nReqTag;
}

ST_SessionTimes SessionTimesOf(uint8_t market) {
  ST_SessionTimes s;
  const ST_MarketHead* head = GetMarketHead(market);
  if (head == nullptr) return s;
  // A category number beyond the table falls back to entry 0. Without a market head the method has
  // already returned the default times.
  const int category = (market & 0x0F) >= ZQ_CATEGORIES ? 0 : market & 0x0F;
  const ST_MarketCat& c = head->cat[category];
  s.morningOpen = c.open1;
  s.morningLen = c.close1 - c.open1;
  s.afternoonOpen = c.open2;
  return s;
}

void FormatSessionMinute(const ST_SessionTimes& s, int m, char* out, size_t size) {
  // Minutes count through both sessions. With a morning from 570 of length 120 and an afternoon
  // from 780, 0 is 09:30, 120 is 11:30, and 121 is 13:01, as the afternoon's opening minute itself
  // is skipped.
  const int minute = m <= s.morningLen ? s.morningOpen + m : s.afternoonOpen + 1 + (m - s.morningLen - 1);
  // A buffer too short for five characters and the terminator is left untouched.
  if (size < 6) return;
  // Written by hand: a reply of thousands of trades formats as many times.
  const int h = (minute / 60) % 24, m2 = ((minute % 60) + 60) % 60;
  out[0] = static_cast<char>('0' + h / 10);
  out[1] = static_cast<char>('0' + h % 10);
  out[2] = ':';
  out[3] = static_cast<char>('0' + m2 / 10);
  out[4] = static_cast<char>('0' + m2 % 10);
  out[5] = '\0';
}

// ---- the deal list ----

CDealDetailTable::CDealDetailTable(const RECT& position) : CDrawTable(position) { m_wStyle |= kDealStyle; }

void CDealDetailTable::SetupColumns(CBasePageView* view) {
  struct Column {
    int field;
    const char* title;
    uint16_t flags;
    int16_t align;
    int colour;
  };
  // The order here fixes the column numbers that Fill writes by: time 0, price 1, change 2, bid 3,
  // ask 4 and volume 5.
  static const Column kColumns[] = {
      {0, "时间", 0x8300, 1, 20},   {7, "成交价", 0x0611, 2, -1}, {42, "涨跌值", 0x8611, 2, -1},
      {10, "买入价", 0x0611, 2, -1}, {16, "卖出价", 0x0611, 2, -1}, {3, "现量", 0x0611, 2, -1},
  };
  CTableLineArray cols, rows;
  for (const Column& c : kColumns) {
    auto* line = new ST_TableLine;
    line->InitField(c.field, kTitleColour, 0, c.title, c.flags, c.align, c.colour);
    line->pen = DottedPen();
    cols.Add(line);
  }
  AddRowLine(&rows);
  SetupTable(this, cols, rows, 2, view);
  const ST_CodeRec* rec = KeyRecord(this);
  // The session times have to be set before Fill, which formats each trade's minute with them.
  // Without a code record the market 0x11 is used.
  m_session = SessionTimesOf(rec != nullptr ? rec->market : 0x11);
  m_nMorningLen = static_cast<int16_t>(m_session.morningLen);
}

void CDealDetailTable::OnCommData(const ST_CommEvent* event, CBasePageView* view) {
  if (!IsPageReply(event, view, DEALS_REQUEST)) return;
  // The count is checked against the packet's real length here, so Fill can read n records without
  // further tests.
  const int n = DealReplyCount(event->pData, static_cast<size_t>(event->nTotal), DEALS_REQUEST, sizeof(ST_DealRec));
  if (n < 0) {
    WriteLog("0x0201 reply refused: its count does not fit the packet");
    return;
  }
  Fill(reinterpret_cast<const ST_DealRec*>(event->pData + DEAL_REPLY_HEAD), n, view);
}

void CDealDetailTable::Fill(const ST_DealRec* records, int n, CBasePageView* view) {
  const ST_CodeRec* rec = KeyRecord(this);
  if (rec == nullptr) return;
  // The cells must exist before the loop writes to them.
  EnsureRows(this, n);
  m_nRowsUsed = n;
  m_nScrollRow = 0;
  const int32_t reference = rec->priceBase;
  const int divisor = GetZqPriceUnit(rec->market);
  const auto decimals = static_cast<short>(GetZqDecimals(&m_pKeys[0]));
  // In lots, as the live rows' quote column shows the last trade.
  const int lot = std::max<int>(1, rec->attr);
  m_nLastVolume = 0;
  // Starts at the price base, so a first record without a price takes that.
  int32_t last = reference;
  char text[FORMAT_TEXT_SIZE];
  auto put = [this, &text](int col, int row) {
    const int index = ColRowToCell(col, row);
    // Cells are written directly, without measuring, as there may be thousands; WidenToLongest
    // sets the widths afterwards.
    if (index >= 0) m_cells[index] = text;
  };
  for (int i = 0; i < n; ++i) {
    ST_DealRec r;
    // The records lie at a byte offset inside the packet and may be unaligned, so each is copied
    // out before its fields are read.
    std::memcpy(&r, records + i, sizeof r);
    const auto head = static_cast<uint16_t>(r.minute);
    // The side flags share the minute's word and are masked off to leave the minute.
    FormatSessionMinute(m_session, head & ~(DEAL_SELL | DEAL_BUY), text, sizeof text);
    put(0, i);
    // A price of 0 stands for the price of the trade before.
    if (r.price == 0) r.price = last;
    last = r.price;
    FormatPriceMark(r.price, reference, divisor, decimals, text, sizeof text);
    put(1, i);
    FormatPriceMark(r.price != 0 ? r.price - reference : 0, 0, divisor, decimals, text, sizeof text);
    put(2, i);
    FormatPriceMark(r.bid, reference, divisor, decimals, text, sizeof text);
    put(3, i);
    FormatPriceMark(r.ask, reference, divisor, decimals, text, sizeof text);
    put(4, i);
    // Running volumes of 1000 and then 1500 leave 500 for the second trade, which is 5 with a lot
    // of 100.
    FormatPriceMark(r.cumVolume - m_nLastVolume, 0, lot, 0, text, sizeof text);
    // The first character is overwritten with the side, the sell flag being tested first; an empty
    // text stays empty.
    if (text[0] != '\0') text[0] = (head & DEAL_SELL) ? '-' : (head & DEAL_BUY) ? '+' : ' ';
    put(5, i);
    m_nLastVolume = r.cumVolume;
  }
  // A longer earlier reply may have left text after the new last row.
  for (int i = n * m_nCols; i < m_cells.GetSize(); ++i) m_cells[i].Empty();
  ClearChangeTimes();
  // The quote as it stands is in the reply: the next push, not this one, appends a row.
  if (const ST_ZqHq* q = KeyQuote(this); q != nullptr && m_rowStamps.GetSize() > 0)
    m_rowStamps[0] = static_cast<uint16_t>(q->stamp);
  // The widths come first, because ShowLastPage lays the table out with them.
  WidenToLongest(this, view);
  ShowLastPage(this, view);
}

// ---- the price table ----

CPriceVolumeTable::CPriceVolumeTable(const RECT& position) : CDrawTable(position) {
  m_wStyle |= kLevelStyle;
  m_levels.reserve(100);
}

void CPriceVolumeTable::SetupColumns(CBasePageView* view) {
  CTableLineArray cols, rows;
  auto* price = new ST_TableLine;
  price->InitTitled(0, "成交价", 0x0632, 2, -1, kTitleColour);
  price->pen = DottedPen();
  cols.Add(price);
  auto* volume = new ST_TableLine;
  volume->InitTitled(0, "分手", 0x0632, 2, 9, kTitleColour);
  volume->pen = DottedPen();
  cols.Add(volume);
  AddRowLine(&rows);
  SetupTable(this, cols, rows, 4, view);
}

int CPriceVolumeTable::AddVolume(int32_t price, int32_t volume, bool* inserted) {
  // The levels are kept from the highest price down, hence the reversed comparison. With 1050,
  // 1040 and 1020 held, 1030 goes in at position 2, and 1040 adds to the volume at position 1. The
  // caller uses the position and the inserted flag to decide which rows to write again.
  auto at = std::lower_bound(m_levels.begin(), m_levels.end(), price,
                             [](const ST_Level& l, int32_t p) { return l.price > p; });
  *inserted = at == m_levels.end() || at->price != price;
  if (*inserted) {
    at = m_levels.insert(at, ST_Level{price, volume});
  } else {
    at->volume += volume;
  }
  return static_cast<int>(at - m_levels.begin());
}

void CPriceVolumeTable::OnCommData(const ST_CommEvent* event, CBasePageView* view) {
  if (!IsPageReply(event, view, DEALS_REQUEST)) return;
  const int n = DealReplyCount(event->pData, static_cast<size_t>(event->nTotal), DEALS_REQUEST, sizeof(ST_DealRec));
  if (n < 0) {
    WriteLog("0x0201 reply refused: its count does not fit the packet");
    return;
  }
  Fill(reinterpret_cast<const ST_DealRec*>(event->pData + DEAL_REPLY_HEAD), n, view);
}

void CPriceVolumeTable::Fill(const ST_DealRec* records, int n, CBasePageView* view) {
  const ST_CodeRec* rec = KeyRecord(this);
  if (rec == nullptr) return;
  // A reply is the whole day: a second one (after a reconnect) replaces the levels.
  m_levels.clear();
  m_nLastVolume = 0;
  int32_t last = rec->priceBase;
  for (int i = 0; i < n; ++i) {
    ST_DealRec r;
    std::memcpy(&r, records + i, sizeof r);
    // A record without a price counts towards the level of the trade before it.
    if (r.price == 0) r.price = last;
    last = r.price;
    bool inserted;
    AddVolume(r.price, r.cumVolume - m_nLastVolume, &inserted);
    m_nLastVolume = r.cumVolume;
  }
  // The quote as it stands is taken to be part of the reply, so Refresh skips it and waits for a
  // newer stamp.
  if (const ST_ZqHq* q = KeyQuote(this); q != nullptr) m_nStamp = q->stamp;
  WriteRows(rec->priceBase, view);
}

void CPriceVolumeTable::Refresh(CBasePageView* view) {
  const ST_ZqHq* q = KeyQuote(this);
  if (q == nullptr) return;
  // A stamp of 0 means that no quote has been noted yet, so it is not compared.
  if (m_nStamp != 0 && m_nStamp == q->stamp) return;
  // Noted before the tests below, so a quote that they turn away is not examined again.
  m_nStamp = q->stamp;
  if (!(q->marks & HQ_MARK_CHANGED)) return;
  const int32_t volume = q->Word(HQ_WORD_VOLUME);
  if (volume == m_nLastVolume) return;
  bool inserted;
  // The whole difference goes to the last price: from 5000 to 5300, 300 is added there.
  const int at = AddVolume(q->Word(HQ_WORD_LAST), volume - m_nLastVolume, &inserted);
  m_nLastVolume = volume;
  const int32_t reference = GetPriceBase(&m_pKeys[0]);
  // Only the level's volume changed, or the rows from a new level on moved down.
  if (reference != m_nReference) {
    WriteRows(reference, view);
  } else {
    WriteRows(reference, view, at, !inserted);
  }
}

void CPriceVolumeTable::WriteRows(int32_t reference, CBasePageView* view, int from, bool volumeOnly) {
  m_nReference = reference;
  const int n = static_cast<int>(m_levels.size());
  // The old row count is kept for two later uses: blanking rows no longer needed and noticing a
  // change of size.
  const int before = m_nRowsUsed;
  EnsureRows(this, n);
  m_nRowsUsed = n;
  const ST_CodeRec* rec = KeyRecord(this);
  const int divisor = rec != nullptr ? GetZqPriceUnit(rec->market) : 1;
  const auto decimals = static_cast<short>(GetZqDecimals(&m_pKeys[0]));
  char text[FORMAT_TEXT_SIZE];
  ChangedCells changed(this, view);
  bool widened = false;
  std::optional<MeasureDC> dc;
  auto put = [&](int col, int row) {
    const int index = ColRowToCell(col, row);
    // A cell whose text is the same is neither measured nor repainted, so an update that changes
    // nothing makes no measuring context.
    if (index < 0 || m_cells[index] == text) return;
    if (!dc) dc.emplace(view, m_hFont);
    if (SetCellText(col, row, text, dc->Get(), 1)) widened = true;
    changed.Add(col, row);
  };
  // With 10 levels and from at 3, a change of volume writes row 3 alone, while a new level writes
  // rows 3 to 9.
  const int to = volumeOnly ? std::min(from + 1, n) : n;
  for (int i = from; i < to; ++i) {
    if (!volumeOnly) {
      FormatPriceMark(m_levels[static_cast<size_t>(i)].price, reference, divisor, decimals, text, sizeof text);
      put(0, i);
    }
    FormatPriceMark(m_levels[static_cast<size_t>(i)].volume, 0, 1, 0, text, sizeof text);
    put(1, i);
  }
  text[0] = '\0';
  // Rows left over from a longer table are blanked with the empty text.
  for (int i = n; i < before; ++i) {
    put(0, i);
    put(1, i);
  }
  // A new row count or a wider column moves other cells, so the table is laid out again and shown
  // at its last page; otherwise only the changed cells are repainted and the scroll position
  // stays.
  if (n != before || widened) {
    ShowLastPage(this, view);
    return;
  }
  changed.Flush();
  m_rcInvalid = changed.All();
  if (!m_rcInvalid.IsRectEmpty() && view != nullptr) view->InvalObj(this);
}
