/*
 * Keeps a rolling list of the latest trades of one contract, fed in two ways. OnCommData finds the
 * trades in a server reply and TakeTicks restarts the list with them; Refresh adds one trade when
 * the pushed quote has changed. Both build an ST_ListTick and give it to AppendTick, which formats
 * the cells, and then call ShowLast. SetContracts must come first: it sets the key, price divisor,
 * volume unit and quote kind that these paths read, and clears the last values Refresh compares
 * with.
 */
#include "pages/tick_list_table.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <ctime>

#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/quote_session.h"
#include "core/sys_control.h"
#include "pages/base_page_view.h"
#include "pages/formatters.h"
#include "pages/measure_dc_p.h"
#include "pages/quote_panel_table.h"
#include "platform/afx/bytes.h"
#include "platform/comm/comm.h"
#include "platform/ui/wm.h"

IMPLEMENT_DYNAMIC(CTickListTable, CDrawTable)

namespace {

constexpr uint16_t kListStyle = 0x4F00;
constexpr int kTitleColour = 33;
constexpr int kFramePenColour = 35;
constexpr int kFontKey = 3;
constexpr size_t kReplyHead = 12;
constexpr size_t kBarSize = 28;
constexpr size_t kAfterBars = 10;  // the day's volume and amount, then the minute count
constexpr int kTicksPerReply = 11;
// These three indexes must match the order in which Build adds the futures columns: four columns
// come before the label, and the two amounts follow it.
constexpr int kLabelColumn = 4;
constexpr int kOpenColumn = 5;
constexpr int kCloseColumn = 6;
constexpr int kDefaultVolumeUnit = 100;  // a code record without a unit
constexpr uint16_t kMinuteFlags = TICK_FLAG_SELL | TICK_FLAG_BUY;

bool IsTickReply(uint16_t type) { return type == 0x0401 || type == 0x0403; }
// Both bits of each mask must be set: 0x0903 passes, 0x0901 does not.
bool IsBarReplyWithTicks(uint16_t type) { return (type & 0x0900) == 0x0900 && (type & 0x0003) == 0x0003; }

}  // namespace

// Reads a trade from its volume and the change in open interest. For volume 10, a change of 10
// gives 双开, -10 gives 双平 and 0 gives 换手. In between the side decides: 4 with '+' is 多开, -4 with
// '+' is 空平, 4 with '-' is 空开. A change larger than the volume, or a partial change without a
// side, keeps the dashes. The 64-bit sums keep extreme values from overflowing.
void FormatOpenCloseLabel(char side, int volume, int change, char* out, size_t size, bool longForm) {
  const char* text = longForm ? "--------" : "----";
  // Equality is tested first, so volume 0 with change 0 reads as 双开 and not as 换手.
  if (volume == change) {
    text = longForm ? "双边开仓" : "双开";
  } else if (int64_t{volume} + change == 0) {
    text = longForm ? "双边平仓" : "双平";
  } else if (change == 0) {
    text = "换手";
  } else if (std::abs(int64_t{change}) < volume && side == '+') {
    text = change >= 0 ? (longForm ? "多头开仓" : "多开") : (longForm ? "空头平仓" : "空平");
  } else if (std::abs(int64_t{change}) < volume && side == '-') {
    text = change >= 1 ? (longForm ? "空头开仓" : "空开") : (longForm ? "多头平仓" : "多平");
  }
  std::snprintf(out, size, "%s", text);
}

CTickListTable::CTickListTable(const RECT& position) : CDrawTable(position) {
  m_wStyle = kListStyle;
  m_bShownOnly = 1;
}

void CTickListTable::Build(CBasePageView* view) {
  CTableLineArray cols, rows;
  auto add = [&cols](const char* title, uint16_t flags, int16_t align, int colour) {
    auto* c = new ST_TableLine;
    c->InitTitled(0, title, flags, align, colour, kTitleColour);
    cols.Add(c);
  };
  add("时间", 0x8300, 0, 20);
  add("价", 0x4A80, static_cast<int16_t>(DT_RIGHT), -1);
  add("量", 0x1A80, static_cast<int16_t>(DT_RIGHT), 9);
  // Futures() looks at the current key, so the keys must be set before Build; without a key the
  // table gets the three stock columns.
  if (Futures()) {
    add("仓", 0x8A80, static_cast<int16_t>(DT_RIGHT), 9);
    add("", 0x8A80, static_cast<int16_t>(DT_RIGHT), 9);
    add("开", 0x8880, static_cast<int16_t>(DT_RIGHT), 9);
    add("平", 0x8880, static_cast<int16_t>(DT_RIGHT), 9);
  }
  auto* row = new ST_TableLine;
  row->InitTitled(0, "", 0, 0, -1, kTitleColour);
  rows.Add(row);
  ST_TableSetup s{0, cols.GetSize(), 1, 1, GetSchemeFont(kFontKey), PS_INSIDEFRAME, 1, 1, kFramePenColour, &cols, &rows, view};
  Setup(&s);
  m_bLabelShown = 1;
}

void CTickListTable::SetContracts(const ST_ContractKey* keys, int count, CBasePageView* view) {
  const bool wasFutures = Futures();
  SetContractKeys(keys, count, view);
  // The two market kinds have different columns. The first call above lets Build see the new
  // market, and the second gives the keys to the rebuilt table.
  if (Futures() != wasFutures) {
    Build(view);
    SetContractKeys(keys, count, view);
  }
  m_nRowsUsed = 0;
  m_nScrollRow = 0;
  m_nStamp = 0;
  m_nLastVolume = 0;
  // Zero means no earlier value, so the first futures quote shows a change of 0 instead of the
  // whole open interest.
  m_nLastOI = 0;
  if (m_nKeys < 1) return;
  ST_ContractKey k = m_pKeys[0];
  uint8_t flag = 0;
  // At least 1, so that a zero price unit is never used as a divisor.
  m_nPriceDivisor = std::max<int32_t>(GetPriceUnit(&k, &m_nDecimals, &flag), 1);
  m_byFlags = QuoteKindOf(k);
  const ST_CodeRec* rec = FindCodeRec(&k, true);
  m_nVolumeUnit = rec == nullptr ? 1 : rec->attr;
  Invalidate(view);
}

BOOL CTickListTable::MoveTo(const RECT* rect, CBasePageView* view) {
  if (!CDrawTable::MoveTo(rect, view)) return FALSE;
  // A new height changes how many rows fit, so the list is moved to its end again: 40 rows with 15
  // visible start at row 25.
  if (m_nRowsUsed > m_nRowsPerGroup) SetScrollPos(view, 0, m_nRowsUsed - m_nRowsPerGroup);
  return TRUE;
}

void CTickListTable::OnCommData(const ST_CommEvent* event, CBasePageView* view) {
  if (event == nullptr || view == nullptr || event->nKind != COMM_DATA || event->nState != COMM_STATE_COMPLETE) return;
  if (event->pData == nullptr || event->nTotal < static_cast<int>(kReplyHead) || m_nKeys < 1) return;
  const BYTE* packet = event->pData;
  const size_t size = static_cast<size_t>(event->nTotal);
  // The tag ties a reply to the view's current request; a reply to an earlier one is dropped here.
  if (ReplyTag(packet) != view->m_nReqTag) return;
  const uint16_t type = LoadLE<uint16_t>(packet);
  if ((type & 0x7F00) == 0x0500) return;
  size_t at = kReplyHead;
  if (IsBarReplyWithTicks(type)) {
    const int n = ReplyCount(packet);
    if (n < 0) return;
    // The trades follow the bars: with 3 bars they start at 12 + 3 * 28 + 10 = 106. The negative
    // count was refused first because the cast would turn it into a huge offset.
    at += static_cast<size_t>(n) * kBarSize + kAfterBars;
  } else if (!IsTickReply(type)) {
    ShowLast(view);
    return;
  }
  // A reply without a whole trade leaves the list as it was.
  if (at >= size || size - at < sizeof(ST_ReplyTick)) return;
  TakeTicks(packet + at, size - at, view);
}

void CTickListTable::TakeTicks(const BYTE* data, size_t size, CBasePageView* view) {
  ST_ContractKey k = m_pKeys[0];
  m_tDayStart = 0;
  if (Futures()) {
    // Without a quote time there is no day start to filter by. These returns come before the list
    // is emptied, so the old rows stay.
    if (FindCodeRec(&k, true) == nullptr || g_pQhHq == nullptr || k.index < 0 || k.index >= g_nQhCodes) return;
    const int32_t quoteTime = g_pQhHq[k.index].Word(HQ_WORD_TIME);
    if (quoteTime <= 0) return;
    m_tDayStart = static_cast<int32_t>(GetDayStart(quoteTime));
  }
  m_nRowsUsed = 0;
  m_nScrollRow = 0;
  const int count = static_cast<int>(std::min<size_t>(size / sizeof(ST_ReplyTick), kTicksPerReply));
  const bool stocks = !IsQhMarket(k.market);
  MeasureDC dc(view, m_hFont);
  int first = 0;
  int32_t base = 0;
  int32_t previousTime = 0;
  for (int i = 0; i < count; ++i) {
    ST_ReplyTick r;
    std::memcpy(&r, data + static_cast<size_t>(i) * sizeof r, sizeof r);
    // Stock records carry the day's running volume, so the first one serves only as the base and
    // is not listed. Records of 1000, 1200 and 1500 give two trades, of 200 and 300.
    if (i == 0 && stocks && r.volume != 0) {
      base = r.volume;
      first = 1;
      continue;
    }
    if (r.time < m_tDayStart || r.price == 0) continue;
    ST_ListTick t{};
    t.price = r.price;
    if (stocks) {
      const uint16_t minute = LoadLE<uint16_t>(r.head);
      t.time = minute;
      // The flags also stay in t.time, because AppendTick takes the side of a stock trade from
      // there and not from t.side.
      t.side = (minute & TICK_FLAG_SELL) ? '-' : (minute & TICK_FLAG_BUY) ? '+' : ' ';
      // Cumulative volumes from the server: a step beyond the int range is no trade.
      const int64_t step = int64_t{r.volume} - base;
      if (step > INT32_MAX || step < INT32_MIN) continue;
      t.volume = static_cast<int32_t>(step);
      if (first == 1) {
        // The base moves on before the test, so a record without a gain in volume is skipped but
        // still counts as the start of the next step.
        base = r.volume;
        if (t.volume <= 0) continue;
      }
    } else {
      // The eleventh record is taken only if it is not older than the last futures trade listed
      // before it.
      if (i == kTicksPerReply - 1 && r.time < previousTime) continue;
      t.time = r.time;
      t.volume = r.volume;
      t.oiChange = r.oiChange;
      // Futures records may mark the side as '+' and '-' or as 'B' and 'S'; both end up as the
      // signs, and other bytes as a blank.
      t.side = r.head[0] == '+' || r.head[0] == '-' ? static_cast<char>(r.head[0]) : r.head[0] == 'B' ? '+' : r.head[0] == 'S' ? '-' : ' ';
      previousTime = r.time;
    }
    if (m_byFlags & 0x04) t.volume = 0;
    AppendTick(t, dc.Get());
  }
  ShowLast(view);
}

void CTickListTable::Refresh(CBasePageView* view) {
  if (m_nKeys < 1) return;
  ST_ContractKey k = m_pKeys[0];
  if (FindCodeRec(&k, true) == nullptr || k.index < 0) return;
  const bool futures = IsQhMarket(k.market);
  if (futures ? (g_pQhHq == nullptr || k.index >= g_nQhCodes) : (g_pZqHq == nullptr || k.index >= g_nZqCodes)) return;
  const int16_t stamp = futures ? g_pQhHq[k.index].stamp : g_pZqHq[k.index].stamp;
  const uint16_t marks = futures ? g_pQhHq[k.index].marks : g_pZqHq[k.index].marks;
  if (stamp == m_nStamp) return;
  // Stored before the marks are looked at, so a quote without a trade is handled once and not
  // again at each call.
  m_nStamp = stamp;
  ST_ListTick t{};
  if (futures) {
    const ST_QhHq& q = g_pQhHq[k.index];
    const int32_t oi = q.Word(QH_WORD_OPEN_INTEREST);
    const int32_t change = m_nLastOI != 0 ? ClampedDifference(oi, m_nLastOI) : 0;
    // Updated even when no trade is listed, so the next change is measured from the latest quote:
    // 5000 followed by 5030 gives 30.
    m_nLastOI = oi;
    if (!(marks & HQ_MARK_CHANGED)) return;
    t = {q.Word(HQ_WORD_TIME), q.Word(HQ_WORD_LAST), q.Word(HQ_WORD_LAST_VOLUME), change,
         (marks & HQ_MARK_SELL) ? '-' : (marks & HQ_MARK_BUY) ? '+' : ' '};
  } else {
    const ST_ZqHq& q = g_pZqHq[k.index];
    // An unchanged day's volume means there was no new trade, even if the quote is marked as
    // changed.
    if (!(marks & HQ_MARK_CHANGED) || q.Word(HQ_WORD_VOLUME) == m_nLastVolume) return;
    m_nLastVolume = q.Word(HQ_WORD_VOLUME);
    const uint16_t side = (marks & HQ_MARK_BUY) ? TICK_FLAG_BUY : (marks & HQ_MARK_SELL) ? TICK_FLAG_SELL : 0;
    // The side is packed into the time as in the server's stock records, so AppendTick can treat
    // both sources alike.
    t = {q.Word(HQ_WORD_TIME) | side, q.Word(HQ_WORD_LAST), q.Word(HQ_WORD_LAST_VOLUME), 0, ' '};
  }
  MeasureDC dc(view, m_hFont);
  AppendTick(t, dc.Get());
  ShowLast(view);
}

// Needs at least one key, since it reads m_pKeys[0]; its callers here check that. Rows are added
// until the list is full, and then the oldest one makes room.
void CTickListTable::AppendTick(const ST_ListTick& tick, CDC* dc) {
  if (m_nCols <= 0) return;
  if (m_nRowsUsed < TICK_LIST_ROWS) {
    if ((m_nRowsUsed + 1) * m_nCols > CellCount()) AddRowGroups(1);
    ++m_nRowsUsed;
  } else {
    // Every cell takes the one a row further on. With 40 rows of 7 columns, cells 7 to 279 move to
    // 0 to 272, and the last row is then overwritten below.
    for (int i = 0; i + m_nCols < CellCount() && i + m_nCols < m_nRowsUsed * m_nCols; ++i) m_cells[i] = m_cells[i + m_nCols];
  }
  const int row = m_nRowsUsed - 1;
  ST_ContractKey k = m_pKeys[0];
  const int reference = GetPriceBase(&k);
  const int unit = m_nVolumeUnit < 1 ? kDefaultVolumeUnit : m_nVolumeUnit;
  char text[FORMAT_TEXT_SIZE];
  bool widened = false;
  // Notes whether a text asked for more room, so that the table is resized once at the end and not
  // for each cell.
  auto put = [&](int col, const char* s) {
    if (col < m_nCols && SetCellText(col, row, s, dc, 1)) widened = true;
  };
  char side = tick.side;
  if (IsQhMarket(k.market)) {
    time_t when = tick.time;
    tm local{};
    localtime_r(&when, &local);
    std::snprintf(text, sizeof text, "%02d:%02d", local.tm_hour, local.tm_min);
    put(0, text);
  } else {
    // The side flags must be masked off before the lookup: 0x4005 is minute index 5 with the buy
    // flag. A resulting minute of 570 prints as 09:30.
    const int minute = MinuteIndexToTime(k.market, tick.time & ~kMinuteFlags);
    std::snprintf(text, sizeof text, "%02d:%02d", minute / 60 % 24, minute % 60);
    put(0, text);
    side = (tick.time & TICK_FLAG_SELL) ? '-' : (tick.time & TICK_FLAG_BUY) ? '+' : ' ';
  }
  if (m_byFlags & 0x08) {
    FormatChangeMark(tick.price, reference, m_nPriceDivisor, m_nDecimals, text, sizeof text);
  } else {
    FormatPriceMark(tick.price, reference, m_nPriceDivisor, m_nDecimals, text, sizeof text);
  }
  put(1, text);
  FormatPriceMark(tick.volume, 0, unit, 0, text, sizeof text);
  // The side replaces the leading mark. An empty text is left alone, since writing there would
  // overwrite its terminator.
  if (text[0] != '\0') text[0] = side;
  put(2, text);
  // Volume and change are split into opened and closed amounts: volume 10 with change 4 gives (10
  // + 4) / 2 = 7 opened and (10 - 4) / 2 = 3 closed. The sums are 64-bit, and a negative result
  // becomes 0.
  if (Futures()) {
    // The mark is the change's sign, shown as the column keeps it.
    FormatPriceMark(tick.oiChange, 0, 1, 0, text, sizeof text);
    put(3, text);
    FormatOpenCloseLabel(side, tick.volume, tick.oiChange, text, sizeof text, false);
    put(kLabelColumn, text);
    ::FormatValue(static_cast<int>(std::max<int64_t>((int64_t{tick.volume} + tick.oiChange) / 2, 0)), 1, 0, text, sizeof text);
    put(kOpenColumn, text);
    ::FormatValue(static_cast<int>(std::max<int64_t>((int64_t{tick.volume} - tick.oiChange) / 2, 0)), 1, 0, text, sizeof text);
    put(kCloseColumn, text);
  }
  if (widened) Resize(&m_rcLayout);
}

void CTickListTable::ShowLast(CBasePageView* view) {
  if (m_nRowsUsed > m_nRowsPerGroup) {
    SetScrollPos(view, 0, m_nRowsUsed - m_nRowsPerGroup);
    return;
  }
  Invalidate(view);
}

// The label and the 开/平 pair exclude each other. A stock table has only three columns, so the
// bound check leaves it unchanged.
void CTickListTable::ShowLabelColumns() {
  auto shown = [this](int col, bool on) {
    if (col >= m_cols.GetSize()) return;
    auto* line = static_cast<ST_TableLine*>(m_cols[col]);
    line->flags = on ? (line->flags | TLF_SHOWN) : (line->flags & ~TLF_SHOWN);
  };
  shown(kLabelColumn, m_bLabelShown);
  shown(kOpenColumn, !m_bLabelShown);
  shown(kCloseColumn, !m_bLabelShown);
}

// Carries out the click itself and returns 0 on every path, so no row is reported as hit.
int CTickListTable::HitTest(int x, int y, CBasePageView* view, int flags) {
  if (!(flags & 0xFF) || (flags & 0xFF) == 32 || !m_position.PtInRect(CPoint(x, y)) || m_nKeys < 1) return 0;
  m_nSelRow = m_nSelCol = -1;
  if (!Futures()) {
    // Posted, not sent, so the command runs after this call has returned.
    if (view != nullptr) view->PostMessage(WM_COMMAND, ID_SWITCH_SMALL_PANE, 0);
    return 0;
  }
  m_bLabelShown = !m_bLabelShown;
  ShowLabelColumns();
  CRect layout(m_rcLayout);
  // MoveTo is handed the old rectangle again, so the stored ones are emptied to make it differ
  // from them. The copy above is needed because m_rcLayout itself is cleared.
  m_rcLayout.SetRectEmpty();
  m_position.SetRectEmpty();
  MoveTo(&layout, view);
  Invalidate(view);
  return 0;
}
