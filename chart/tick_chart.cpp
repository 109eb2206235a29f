/*
 * Keeps the trades of one contract in a time-ordered array and draws them as a chart. History
 * arrives in server replies, passes OnCommData and TakeTickReply, and goes in front of the held
 * ticks through AddTicks; live trades are cut out of the quote by Refresh and MakeTickOf and go to
 * the back through AppendTick. Both paths end in SyncTicks, which has to follow a change of the
 * array because the bar pointers and the count are taken from it. They also share m_nDayVol, the
 * day's volume seen so far, by which a quote is judged to hold a new trade or not.
 */
#include "chart/tick_chart.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <type_traits>

#include "chart/bar_calendar.h"
#include "chart/chart_data_dlg.h"
#include "chart/chart_data_rows.h"
#include "chart/tech_graph.h"
#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/input_log.h"
#include "core/quote_session.h"
#include "core/sys_control.h"
#include "pages/base_page_view.h"
#include "pages/cursor_info_table.h"
#include "pages/dc_scope.h"
#include "pages/draw_title.h"
#include "platform/afx/bytes.h"
#include "platform/comm/comm.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"

IMPLEMENT_DYNAMIC(CQhTickTu, CTechTu)

namespace {

constexpr size_t kHead = sizeof(ST_ReqHead);
constexpr uint32_t kAxisText = 21;
constexpr uint32_t kAxisPen = 96;

// Bits 8 to 11 must be 9 and bits 4 to 7 the tick code; the low four bits are free for reply
// flags. 0x9D1 passes: 0x9D1 >> 8 is 9 and 0x9D1 & 0xF0 is 0xD0.
bool IsTickReplyType(uint16_t type) { return ((type & 0x0FFF) >> 8) == 9 && (type & 0xF0) == TICK_REPLY_CODE; }

// The result is at least 1, so the callers can divide by it.
int32_t VolumeUnit(const ST_CodeRec& rec, bool futures) { return rec.attr > 0 ? rec.attr : (futures ? 1 : 100); }

// Whether a is a trade before b: earlier, or in the same second with less of the day traded.
bool TradedBefore(const ST_TickRec& a, const ST_TickRec& b) {
  return a.time < b.time || (a.time == b.time && a.dayVolume < b.dayVolume);
}

struct tm LocalTm(int32_t t) {
  const time_t v = t;
  struct tm out {};
  localtime_r(&v, &out);
  return out;
}

}  // namespace

CQhTickTu::CQhTickTu(CBasePageView* view, const ST_ContractKey* key, BYTE chartFlags, int period) {
  m_byKind = CHART_KIND_TICK;
  m_nPriceDivisor = 1000;
  m_nDecimals = 2;
  m_byChartFlags = chartFlags;
  if (key != nullptr) m_key = *key;
  m_nPeriod = PERIOD_TICK;
  m_layout = SelectLayout(LayoutKey(), false);
  CreatePanes(view, kDefaultTickIndicators, static_cast<int>(std::size(kDefaultTickIndicators)));
  m_pTimeLabel = new CTitleStrip(CRect(0, 0, 90, 17), "", m_pAxisFont, DT_RIGHT);
  m_pValueLabel = new CTitleStrip(CRect(0, 0, 64, 17), "", m_pAxisFont, DT_RIGHT);
  CreateBoxes(view);
  SetPeriod(period, key, view, FALSE);
}

void CQhTickTu::UpdateDataBox(CBasePageView* view) {
  if (m_pDataBox == nullptr) return;
  // A cursor past the last tick hides the box as well, which covers the empty chart, where the
  // count is 0.
  if (m_nCursor < 0 || m_nCursor >= m_nBarCount) {
    m_pDataBox->SetVisible(FALSE, view);
    return;
  }
  const ST_TickRec& t = m_ticks[static_cast<size_t>(m_nCursor)];
  // The fields in the order the box's tick rows read them.
  ST_CursorBar b{};
  b.v[0] = CTimeToIntDate(CTime(t.time), true);
  b.v[2] = t.volume;
  b.v[4] = TickOiChange(t);
  b.v[5] = static_cast<unsigned char>(t.direction);
  b.v[6] = t.dayVolume;
  // Bid/ask ticks show the middle price, summed in 64 bits since two large prices can overflow an
  // int32. In the other branch t.bid and t.ask may hold open interest figures that MakeTickOf
  // stored there.
  if (m_byChartFlags & CHART_FLAG_BID_ASK_TICKS) {
    b.v[7] = t.bid;
    b.v[1] = static_cast<int32_t>((int64_t{t.bid} + t.ask) / 2);
    b.v[3] = t.ask;
  } else {
    b.v[1] = t.last;
    b.v[3] = t.bid;
    b.v[7] = t.ask;
  }
  m_pDataBox->SetVisible(TRUE, view);
  m_pDataBox->FillFromBar(b, view, nullptr);
}

// An insert, append or erase can move the vector's storage, so pointers taken before it must not
// be used after it.
void CQhTickTu::SyncTicks() {
  m_pTicks = m_ticks.empty() ? nullptr : m_ticks.data();
  // The panes read a tick through the bar record of the same size: the last price lies where the
  // close does and the trade's volume where the bar's volume does.
  m_pBars = reinterpret_cast<const ST_KLine*>(m_pTicks);
  m_nBarCount = static_cast<int>(m_ticks.size());
}

int CQhTickTu::SetContract(const ST_ContractKey* key, CBasePageView* view) {
  m_ticks.clear();
  const int bars = CTechTu::SetContract(key, view);
  // Runs after the base call, so that the bar pointer and the count describe the emptied array
  // whatever the base class left in them.
  SyncTicks();
  return bars;
}

void CQhTickTu::OnCommData(const ST_CommEvent* e, CBasePageView* view) {
  if (e == nullptr || e->nKind != COMM_DATA || e->nState != COMM_STATE_COMPLETE || e->pData == nullptr) return;
  const size_t size = e->nTotal > 0 ? static_cast<size_t>(e->nTotal) : 0;
  // The header must be complete before the type, tag and count are read from it.
  if (size < kHead) return;
  const uint16_t type = LoadLE<uint16_t>(e->pData) & 0x0FFF;
  if (!IsTickReplyType(type)) return;
  // Drops a reply to an earlier request, for instance one sent for another contract. Without a
  // view the tag is not compared.
  if (view != nullptr && ReplyTag(e->pData) != view->m_nReqTag) return;
  // A taken reply answers the page's request; a refused one leaves it out, to be asked again.
  if (const char* why = TakeTickReply(type, e->pData + kHead, size - kHead, ReplyCount(e->pData), view)) {
    LogBadInput("tick reply", why, size);
  } else {
    m_nTakenTag = ReplyTag(e->pData);
  }
}

// The sizes are checked before anything is stored, so a returned reason means the chart is
// unchanged.
const char* CQhTickTu::TakeTickReply(uint16_t type, const BYTE* body, size_t size, int n, CBasePageView* view) {
  if (n < 0) return "negative count";
  const size_t bytes = static_cast<size_t>(n) * sizeof(ST_TickRec);
  const bool dayVolume = type & TICK_REPLY_DAY_VOLUME;
  if (bytes + (dayVolume ? 4 : 0) > size) return "count beyond the packet";
  std::vector<ST_TickRec> ticks(static_cast<size_t>(n));
  if (n > 0) std::memcpy(ticks.data(), body, bytes);
  int used = n;
  // A last record that runs back in time is left out: times 100, 105, 90 give used = 2. Only the
  // final pair is compared.
  if (n >= 3 && ticks[static_cast<size_t>(n - 1)].time < ticks[static_cast<size_t>(n - 2)].time) --used;
  if (dayVolume) {
    const int32_t v = LoadLE<int32_t>(body + bytes);
    // With ticks held, live quotes may already be ahead of the reply, so the volume may only grow.
    // Lowering it from 500 to 480 would let a quote of 500 pass as a new trade again.
    m_nDayVol = m_ticks.empty() ? v : std::max(m_nDayVol, v);
  }
  m_bHaveReply = 1;
  // A late or repeated reply may reach ticks the chart already holds: only the older ones count.
  if (!m_ticks.empty()) {
    // Held stock ticks count in the volume unit, received ones in shares.
    ST_TickRec first = m_ticks.front();
    // Works on a copy, so the held tick keeps its unit. With a unit of 100, a held 12 compares as
    // 1200; the product is formed in 64 bits and capped, since 30000000 * 100 does not fit an
    // int32.
    if (!IsQhMarket(m_key.market)) first.dayVolume = static_cast<int32_t>(std::min<int64_t>(int64_t{first.dayVolume} * StockUnit(), INT32_MAX));
    // Counts the leading records older than the first held tick and stops at the first that is
    // not, so it relies on the reply being in time order. When none is older, used is 0 and
    // AddTicks does nothing.
    int older = 0;
    while (older < used && TradedBefore(ticks[static_cast<size_t>(older)], first)) ++older;
    used = older;
  }
  AddTicks(ticks.data(), used, view);
  m_nLastReplyCount = used;
  if ((type & BAR_REPLY_NO_OLDER) && m_pReqState != nullptr) *m_pReqState = REQ_STATE_DONE;
  return nullptr;
}

void CQhTickTu::AddTicks(const ST_TickRec* ticks, int count, CBasePageView* view) {
  if (count <= 0 || ticks == nullptr) return;
  // Near the bound the newest of the incoming ticks are kept, as they adjoin the held ones. With
  // 65436 held and 200 received, room is 100, so the first 100 are skipped and the last 100 go in.
  const int room = TICK_CHART_MAX - static_cast<int>(m_ticks.size());
  if (room <= 0) return;
  if (count > room) {
    ticks += count - room;
    count = room;
  }
  // The source must not point into m_ticks itself, which the insert may move.
  m_ticks.insert(m_ticks.begin(), ticks, ticks + count);
  if (!IsQhMarket(m_key.market)) {
    const int32_t unit = StockUnit();
    // Only the count ticks just put in front are converted; the ones behind them were divided when
    // they came in.
    for (int i = 0; i < count; ++i) {
      m_ticks[static_cast<size_t>(i)].dayVolume /= unit;
      m_ticks[static_cast<size_t>(i)].volume /= unit;
    }
  }
  SyncTicks();
  // Keeps the cursor on the same tick: 5 becomes 105 after 100 insertions. A cursor below 0 marks
  // none and stays.
  if (m_nCursor >= 0) m_nCursor += count;
  ComputeIndicators(view, 0, 0);
  if (m_pDataViewer != nullptr) m_pDataViewer->AppendTicks(m_pTicks, m_nBarCount, 0);
}

int32_t CQhTickTu::StockUnit() const {
  ST_ContractKey k = m_key;
  const ST_CodeRec* rec = FindCodeRec(&k, true);
  return rec != nullptr ? VolumeUnit(*rec, false) : 100;
}

// Builds a tick from a futures or stock quote, or returns false and leaves *tick alone. Only trade
// ticks advance m_nDayVol to the quote's volume; bid/ask ticks leave it as it was.
template <typename Hq>
bool CQhTickTu::MakeTickOf(ST_TickRec* tick, const Hq& q, const ST_CodeRec& rec, bool futures) {
  const int32_t unit = VolumeUnit(rec, futures);
  int64_t time = 0;
  if (futures) {
    // A futures quote carries its time ready for use, while a stock's is rebuilt from the market's
    // date and a minute index. Minute 570 of the day gives dayStart + 34200 seconds, so stock
    // ticks of the same minute share one time.
    time = std::max(q.Word(HQ_WORD_TIME), 0);
  } else {
    const ST_MarketHead* head = GetMarketHead(rec.market);
    if (head == nullptr) return false;
    const int64_t dayStart = LocalDateStart(head->date);
    if (dayStart < 0) return false;
    time = dayStart + static_cast<int64_t>(MinuteIndexToTime(rec.market, q.Word(HQ_WORD_TIME))) * 60;
  }
  const int32_t last = q.Word(HQ_WORD_LAST);
  const int32_t dayVol = q.Word(HQ_WORD_VOLUME);
  const bool bidAsk = m_byChartFlags & CHART_FLAG_BID_ASK_TICKS;
  if (bidAsk) {
    if (q.Word(HQ_WORD_BID) == 0 || q.Word(HQ_WORD_ASK) == 0) return false;
  } else if (last == 0) {
    // A quote with neither price nor volume sets the running volume back to 0, so that the smaller
    // volumes that follow can pass the check below.
    if (dayVol == 0) m_nDayVol = 0;
    return false;
  }
  // A trade shows as growth of the day's volume: 500 after 500 makes no tick, 501 does. Contracts
  // without volume get a tick when the price differs from the last held one.
  if (!(m_byChartFlags & CHART_FLAG_NO_VOLUME)) {
    if (dayVol != 0 && dayVol <= m_nDayVol) return false;
  } else if (!m_ticks.empty() && m_ticks.back().last == last) {
    return false;
  }
  ST_TickRec t{};
  t.time = static_cast<int32_t>(std::clamp<int64_t>(time, 0, INT32_MAX));
  t.dayVolume = dayVol / unit;
  t.last = last;
  t.direction = '-';
  if (bidAsk) {
    t.bid = q.Word(HQ_WORD_BID);
    t.ask = q.Word(HQ_WORD_ASK);
  } else {
    t.volume = q.Word(HQ_WORD_LAST_VOLUME) / unit;
    m_nDayVol = dayVol;
    if constexpr (std::is_same_v<Hq, ST_QhHq>) {
      // The bid and ask fields are reused here: ask takes the open interest and bid its change
      // from the previous figure.
      if (m_byChartFlags == CHART_FLAGS_OPEN_INTEREST) {
        const int32_t oi = q.Word(QH_WORD_OPEN_INTEREST);
        t.ask = oi;
        t.bid = oi - q.Word(QH_WORD_PREV_OPEN_INTEREST);
        const int32_t change = q.Word(QH_WORD_TRADE_OI_CHANGE);
        // The change is kept in 24 bits, the low 16 here and the next 8 in oiChangeHigh. 70000 is
        // stored as 4464 and 1, since 65536 + 4464 = 70000.
        t.oiChange = static_cast<int16_t>(change);
        t.oiChangeHigh = static_cast<uint8_t>(static_cast<uint32_t>(change) >> 16);
      }
    }
    if (q.marks & HQ_MARK_BUY) {
      t.direction = 'B';
    } else if (q.marks & HQ_MARK_SELL) {
      t.direction = 'S';
    }
  }
  *tick = t;
  return true;
}

bool CQhTickTu::MakeTick(ST_TickRec* tick, const ST_QhHq& quote, const ST_CodeRec& rec) {
  return MakeTickOf(tick, quote, rec, true);
}

bool CQhTickTu::MakeTick(ST_TickRec* tick, const ST_ZqHq& quote, const ST_CodeRec& rec) {
  return MakeTickOf(tick, quote, rec, false);
}

int CQhTickTu::AppendTick(const ST_TickRec& tick) {
  if (m_ticks.size() >= static_cast<size_t>(TICK_CHART_MAX)) {
    m_ticks.erase(m_ticks.begin());
    // The erase shifts the ticks down by one, so the cursor follows its tick; at 0 it stays and
    // marks the new oldest tick.
    if (m_nCursor > 0) --m_nCursor;
  }
  // Room for half as many again, so that a day of pushes rarely moves the ticks.
  if (m_ticks.size() == m_ticks.capacity()) m_ticks.reserve(m_ticks.size() + m_ticks.size() / 2 + 64);
  m_ticks.push_back(tick);
  SyncTicks();
  return m_nBarCount - 1;
}

void CQhTickTu::Refresh(CBasePageView* view) {
  ST_ContractKey k = m_key;
  const ST_CodeRec* rec = FindCodeRec(&k, true);
  if (rec == nullptr || k.index < 0) return;
  const bool futures = IsQhMarket(m_key.market);
  if (futures ? (g_pQhHq == nullptr || k.index >= g_nQhCodes) : (g_pZqHq == nullptr || k.index >= g_nZqCodes)) return;
  if (futures && (m_byChartFlags & CHART_FLAGS_OPEN_INTEREST) && m_pDataBox != nullptr)
    m_pDataBox->m_nBaseOI = g_pQhHq[k.index].Word(QH_WORD_PREV_OPEN_INTEREST);
  const int16_t stamp = futures ? g_pQhHq[k.index].stamp : g_pZqHq[k.index].stamp;
  const uint16_t marks = futures ? g_pQhHq[k.index].marks : g_pZqHq[k.index].marks;
  // The stamp is stored before the tests below, so a quote that makes no tick is not examined
  // again until its stamp changes.
  if (stamp == m_nStamp) return;
  m_nStamp = stamp;
  if (!(marks & HQ_MARK_CHANGED)) return;
  const int32_t dayVol = futures ? g_pQhHq[k.index].Word(HQ_WORD_VOLUME) : g_pZqHq[k.index].Word(HQ_WORD_VOLUME);
  // The first volume seen is only a baseline. Without this, a chart opened at a volume of 12000
  // would take the whole day so far for one trade; now the next quote, say 12005, makes the first
  // tick.
  if (m_nDayVol == 0 && dayVol != 0) {
    m_nDayVol = dayVol;
    return;
  }
  const int32_t last = futures ? g_pQhHq[k.index].Word(HQ_WORD_LAST) : g_pZqHq[k.index].Word(HQ_WORD_LAST);
  if (last < 1) return;
  ST_TickRec tick{};
  if (!(futures ? MakeTick(&tick, g_pQhHq[k.index], *rec) : MakeTick(&tick, g_pZqHq[k.index], *rec))) return;
  // Read before the append, because at the bound the erase and the append leave the size
  // unchanged. When full, the older ticks have all changed index, so the indicators are computed
  // anew instead of taking just the new tick.
  const bool full = m_ticks.size() >= static_cast<size_t>(TICK_CHART_MAX);
  const int index = AppendTick(tick);
  if (m_pDataViewer != nullptr) m_pDataViewer->AppendTicks(m_pTicks, m_nBarCount, full ? 0 : index);
  if (full) {
    ComputeIndicators(view, 0, 0);
    return;
  }
  const ST_BarSet set{m_nBarCount, index, m_pBars};
  for (CTechGraph* pane : m_panes) pane->SetBars(set, view, 0);
  if (m_nCursor == index) UpdateDataBox(view);
  Invalidate(view);
}

// ---- drawing ----

int CQhTickTu::NextTickDay(int from, int last) const {
  if (m_ticks.empty() || from < 0 || from >= m_nBarCount) return -1;
  last = std::min(last, m_nBarCount - 1);
  struct tm t = LocalTm(m_ticks[static_cast<size_t>(from)].time);
  t.tm_hour = t.tm_min = t.tm_sec = 0;
  // mktime normalizes the date, so March 32 becomes April 1, and tm_isdst = -1 lets it work out
  // daylight saving time for that day.
  ++t.tm_mday;
  t.tm_isdst = -1;
  const int64_t boundary = mktime(&t);
  const auto begin = m_ticks.begin() + from + 1, end = m_ticks.begin() + last + 1;
  const auto it = std::lower_bound(begin, end, boundary, [](const ST_TickRec& r, int64_t v) { return int64_t{r.time} < v; });
  return it == end ? -1 : static_cast<int>(it - m_ticks.begin());
}

void CQhTickTu::DrawTimeAxis(CDC* pDC) { DrawTickAxis(pDC); }

void CQhTickTu::DrawTickAxis(CDC* pDC) {
  if (m_panes.empty() || m_rcTimeAxis.IsRectEmpty()) return;
  CTechGraph* pane = m_panes.back();
  if (m_pAxisFont != nullptr) pDC->SelectObject(m_pAxisFont);
  pDC->SetBkMode(TRANSPARENT);
  pDC->SetTextColor(GetSchemeColor(kAxisText));
  CPen pen(PS_SOLID, 1, GetSchemeColor(kAxisPen));
  pDC->SelectObject(&pen);
  pDC->MoveTo(m_rcTimeAxis.left + m_rcMargins.left, m_rcTimeAxis.top);
  pDC->LineTo(m_rcTimeAxis.right - m_rcMargins.right, m_rcTimeAxis.top);
  const int first = FirstVisibleBar(), last = std::min(LastVisibleBar(), m_nBarCount - 1);
  if (m_ticks.empty() || first < 0 || last < first) return;
  const int spacing = pDC->GetTextExtent("12345", 5).cx;
  const int y = m_rcTimeAxis.top + 3;
  char text[32];
  // free is the leftmost x at which the next label may start; its first value lets the first label
  // through.
  int labels = 0, free = INT32_MIN;
  for (int b = first; b >= 0; b = NextTickDay(b, last)) {
    const int x = pane->GetBarX(b);
    if (x < 0 || x < free) continue;
    const struct tm t = LocalTm(m_ticks[static_cast<size_t>(b)].time);
    // labels counts labels drawn, so if the first day's does not fit, the next one drawn carries
    // the full date.
    if (labels == 0) {
      std::snprintf(text, sizeof text, "%04d/%02d/%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    } else {
      std::snprintf(text, sizeof text, "%02d", t.tm_mday);
    }
    const int length = static_cast<int>(std::strlen(text));
    if (x + pDC->GetTextExtent(text, length).cx > m_rcTimeAxis.right) continue;
    pDC->MoveTo(x, m_rcTimeAxis.top);
    pDC->LineTo(x, m_rcTimeAxis.top + 5);
    pDC->TextOut(x + 2, y, text, length);
    // At x = 100 with a spacing of 30, a text 12 wide frees 130 and one 60 wide frees 164.
    free = x + std::max<int>(spacing, pDC->GetTextExtent(text, length).cx + 4);
    ++labels;
  }
  // When no label found room, the date of the first visible tick still goes to the left margin.
  if (labels == 0) {
    const struct tm t = LocalTm(m_ticks[static_cast<size_t>(first)].time);
    std::snprintf(text, sizeof text, "%04d/%02d/%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    pDC->TextOut(m_rcTimeAxis.left + m_rcMargins.left, y, text, static_cast<int>(std::strlen(text)));
  }
}
