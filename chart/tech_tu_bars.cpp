// The chart's bars: replies checked and merged, the live last bar, and the recompute of the panes.
#include <algorithm>
#include <cstring>

#include "chart/live_bar.h"
#include "chart/tech_graph.h"
#include "chart/tech_tu.h"
#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/quote_session.h"
#include "pages/base_page_view.h"
#include "platform/afx/bytes.h"
#include "platform/comm/comm.h"

namespace {

constexpr size_t kHead = sizeof(ST_ReqHead);
constexpr size_t kTail = 8;

bool IsBarReplyType(uint16_t type) { return ((type & 0x0FFF) >> 8) == 9; }

}  // namespace

int UsableReplyBars(std::vector<ST_KLine>& bars, bool stockDates) {
  const int n = static_cast<int>(bars.size());
  // Stock bars carry date codes; a code that names no time ends the usable bars.
  int usable = n;
  if (stockDates) {
    for (int i = 0; i < n; ++i) {
      const time_t t = IntDateToCTime(bars[static_cast<size_t>(i)].time).GetTime();
      if (t <= 0 || t > INT32_MAX) {
        usable = i;
        break;
      }
      bars[static_cast<size_t>(i)].time = static_cast<int32_t>(t);
    }
  }
  // Bars must ascend in time: what follows the first step back is not used.
  for (int i = 0; i < usable; ++i) {
    if (bars[static_cast<size_t>(i)].time <= 0 || (i > 0 && bars[static_cast<size_t>(i)].time <= bars[static_cast<size_t>(i - 1)].time)) {
      usable = i;
      break;
    }
  }
  return usable;
}

void CTechTu::OnCommData(const ST_CommEvent* e, CBasePageView* view) {
  if (e == nullptr || e->nKind != COMM_DATA || e->nState != COMM_STATE_COMPLETE || e->pData == nullptr) return;
  const size_t size = e->nTotal > 0 ? static_cast<size_t>(e->nTotal) : 0;
  if (size < kHead) return;
  const uint16_t type = LoadLE<uint16_t>(e->pData);
  // Information-index replies belong to the stock information; their own tag, never a bar reply.
  if (type >= 0x0B20 && type <= 0x0B2F) {
    OnInfoIndexReply(e->pData, size, view);
    return;
  }
  if (type >= 0x0B30 && type <= 0x0B3F) return;
  if (!IsBarReplyType(type)) return;
  // Only the reply to the view's current request: a late one of an older period or contract would
  // merge bars of another kind.
  if (view != nullptr && ReplyTag(e->pData) != view->m_nReqTag) return;
  const int n = ReplyCount(e->pData);
  if (TakeBarReply(type, e->pData + kHead, size - kHead, n, view)) m_nTakenTag = ReplyTag(e->pData);
}

bool CTechTu::TakeBarReply(uint16_t type, const BYTE* body, size_t size, int n, CBasePageView* view) {
  if (n < 0 || static_cast<size_t>(n) * sizeof(ST_KLine) > size) return false;
  const size_t barBytes = static_cast<size_t>(n) * sizeof(ST_KLine);
  const bool tail = type & BAR_REPLY_TAIL;
  if (tail && barBytes + kTail > size) return false;
  std::vector<ST_KLine> bars(static_cast<size_t>(n));
  if (n > 0) std::memcpy(bars.data(), body, barBytes);
  const int usable = UsableReplyBars(bars, !IsQhMarket(m_key.market));
  if (tail) {
    m_nDayVol = LoadLE<int32_t>(body + barBytes);
    m_nDayAmount = IsQhMarket(m_key.market) ? 0 : LoadLE<int32_t>(body + barBytes + 4);
    m_bHaveReply = 1;
    if (m_firstTicks.empty() && size > barBytes + kTail) m_firstTicks.assign(body + barBytes + kTail, body + size);
  }
  if (tail && m_nDaysWanted > 0 && usable > 0) NoteDataTime(bars[static_cast<size_t>(usable - 1)].time);
  AddBars(bars.data(), usable, view);
  if (HasLongHis()) {
    m_nLastReplyCount = 0;
    if (m_pReqState != nullptr) *m_pReqState = REQ_STATE_DONE;
    return true;
  }
  m_nLastReplyCount = n;
  if ((type & BAR_REPLY_NO_OLDER) && m_pReqState != nullptr) *m_pReqState = REQ_STATE_DONE;
  return true;
}

void CTechTu::RepairPrices(ST_KLine* bars, int count, const ST_KLine* previous) const {
  const bool futures = IsQhMarket(m_key.market);
  for (int i = 0; i < count; ++i) {
    ST_KLine& b = bars[i];
    if (futures && !IsIntradayPeriod(m_nPeriod)) b.time = static_cast<int32_t>(std::max<int64_t>(int64_t{b.time} + m_nExchOffset, 0));
    if (!(m_byChartFlags & CHART_FLAG_KEEP_PRICES)) {
      if (b.open < 1) b.open = previous != nullptr ? previous->close : b.high;
      if (b.high < 1) b.high = b.open;
      if (b.low < 1) b.low = b.high;
      if (b.close < 1) b.close = b.open;
    }
    if (b.volume < 0) b.volume = 0;
    if (!futures && b.extra < 0) b.extra = 0;
    previous = &b;
  }
}

void CTechTu::MergeBars(const ST_KLine* bars, int count) {
  if (count <= 0) return;
  // The bars keep room for half as many again, so that older bars put in front of a long chart move
  // them in place instead of copying them into fresh memory.
  std::vector<ST_KLine> fresh;
  fresh.reserve(m_bars.empty() && !HasLongHis() ? size_t(count) + size_t(count) / 2 : size_t(count));
  fresh.assign(bars, bars + count);
  RepairPrices(fresh.data(), count, nullptr);
  if (m_nDaysWanted > 0 && m_pSession != nullptr) {
    // A trend keeps the minutes as they came: older ones go in front, the slots are laid again.
    if (m_minutes.empty()) {
      m_minutes = std::move(fresh);
      return;
    }
    const int32_t oldest = m_minutes.front().time;
    const auto end = std::lower_bound(fresh.begin(), fresh.end(), oldest, [](const ST_KLine& b, int32_t t) { return b.time < t; });
    m_minutes.insert(m_minutes.begin(), fresh.begin(), end);
    return;
  }
  if (HasLongHis()) {
    MergeLongHis(m_longHis, fresh.data(), count, m_byChartFlags);
    RebuildFromLongHis();
    return;
  }
  if (m_bars.empty()) {
    m_bars = std::move(fresh);
  } else {
    // Older history: only what lies before the first held bar goes in front.
    const int32_t first = m_bars.front().time;
    const auto end = std::lower_bound(fresh.begin(), fresh.end(), first, [](const ST_KLine& b, int32_t t) { return b.time < t; });
    const size_t n = m_bars.size() + size_t(end - fresh.begin());
    if (m_bars.capacity() < n) m_bars.reserve(n + n / 2);
    m_bars.insert(m_bars.begin(), fresh.begin(), end);
  }
  m_pBars = m_bars.data();
  m_nBarCount = static_cast<int>(m_bars.size());
}

void CTechTu::AddBars(const ST_KLine* bars, int count, CBasePageView* view) {
  if (count <= 0) return;
  const int before = m_nBarCount;
  MergeBars(bars, count);
  if (m_nDaysWanted > 0 && m_pSession != nullptr) {
    const int slots = m_nSlotsPerScreen;
    BuildDaySlots();
    // More days came than were laid out: the panes spread their columns over the wider screen.
    if (m_nSlotsPerScreen != slots) SetPaneBarWidths(view);
    Recompute(view, TRUE, 0);
    return;
  }
  if (HasLongHis()) {
    Recompute(view, TRUE, 0);
    return;
  }
  const int added = m_nBarCount - before;
  if (added <= 0) return;
  if (before > 0) {
    if (m_nCursor >= 0) m_nCursor += added;
    ApplyPriceAdjust(TRUE);
    ComputeIndicators(view, 0, -added);
    return;
  }
  Recompute(view, TRUE, 0);
}

int CTechTu::FindBarByTime(int32_t t, int mode) const {
  if (m_nBarCount <= 0 || m_pBars == nullptr) return -1;
  auto minute = [](int64_t v) { return v - ((v % 60) + 60) % 60; };
  const int64_t tm = minute(t);
  const int64_t firstMin = minute(m_pBars[0].time);
  const int last = m_nBarCount - 1;
  const int64_t lastMin = minute(m_pBars[last].time);
  if (t <= m_pBars[0].time || tm == firstMin) {
    if (tm != firstMin && t < m_pBars[0].time && !(mode & 1)) return -2;
    return 0;
  }
  if (t >= m_pBars[last].time || tm == lastMin) {
    if (tm != lastMin && t > m_pBars[last].time && !(mode & 2)) return -3;
    return last;
  }
  int i = 1;
  while (i < last && m_pBars[i].time < t) ++i;
  if (mode & 1) return tm == minute(m_pBars[i - 1].time) ? i - 1 : i;
  if (mode & 2) return tm == minute(m_pBars[i].time) ? i : i - 1;
  return -1;
}

void CTechTu::Recompute(CBasePageView* view, BOOL keepAdjust, int firstChanged) {
  (void)keepAdjust;
  ApplyPriceAdjust(TRUE);
  ComputeIndicators(view, firstChanged);
}

void CTechTu::ComputeIndicators(CBasePageView* view, int firstChanged, int shift) {
  const ST_BarSet set{m_nBarCount, std::max(firstChanged, 0), m_pBars};
  for (CTechGraph* pane : m_panes) {
    pane->SetBars(set, view, shift);
    if (m_nCursor < 0 && shift == 0) pane->ScrollTo(view, m_nBarCount - pane->m_nVisible);
  }
  Invalidate(view);
}

void CTechTu::Refresh(CBasePageView* view) {
  if (m_bySelector == 8 || !m_bHaveReply) return;
  int index = -1;
  const int before = m_nBarCount;
  if (!UpdateLiveBar(&index, view)) return;
  if (PriceAdjustOn()) {
    // A new bar makes the one before it adjustable: forward adjustment leaves only the newest as it came.
    const bool opened = m_nBarCount != before;
    ApplyPriceAdjust(opened);
    if (opened) index = std::max(index - 1, 0);
  }
  const ST_BarSet set{m_nBarCount, index, m_pBars};
  for (CTechGraph* pane : m_panes) pane->SetBars(set, view, 0);
  if (m_nCursor >= 0 && m_nCursor == index) UpdateDataBox(view);
  // The panes invalidate what the change touched; a new bar or a new day moves the time axis too.
  if (m_nBarCount != before || index == 0) Invalidate(view);
}

bool CTechTu::UpdateLiveBar(int* index, CBasePageView* view) {
  (void)view;
  ST_ContractKey k = m_key;
  const ST_CodeRec* rec = FindCodeRec(&k, true);
  if (rec == nullptr || k.index < 0) return false;
  const bool futures = IsQhMarket(m_key.market);
  if (futures ? (g_pQhHq == nullptr || k.index >= g_nQhCodes) : (g_pZqHq == nullptr || k.index >= g_nZqCodes)) return false;
  const int16_t stamp = futures ? g_pQhHq[k.index].stamp : g_pZqHq[k.index].stamp;
  if (stamp == m_nStamp) return false;
  m_nStamp = stamp;
  for (int w = 5; w <= 8; ++w) {
    const int32_t v = futures ? g_pQhHq[k.index].Word(w) : g_pZqHq[k.index].Word(w);
    if (v <= 0) return false;
  }
  ST_KLine bar = m_nBarCount > 0 ? m_bars.back() : ST_KLine{};
  LiveBarContext ctx;
  ctx.period = m_nPeriod;
  ctx.customMinutes = m_nCustomMin;
  ctx.chartFlags = m_byChartFlags;
  ctx.exchOffset = m_nExchOffset;
  ctx.dayVol = m_nDayVol;
  ctx.dayAmount = m_nDayAmount;
  const bool opened = futures ? ApplyTickToBar(bar, g_pQhHq[k.index], *rec, ctx) : ApplyTickToBar(bar, g_pZqHq[k.index], *rec, ctx);
  m_nDayVol = ctx.dayVol;
  m_nDayAmount = ctx.dayAmount;
  if (HasLongHis() && m_nPeriod == PERIOD_DAY) {
    if (opened || m_longHis.bars.empty()) {
      AppendLongHisBar(m_longHis, bar);
    } else {
      m_longHis.bars.back() = bar;
      m_longHis.writeFrom = std::min(m_longHis.writeFrom, m_longHis.Count() - 1);
    }
  }
  if (m_nDaysWanted > 0 && m_pSession != nullptr) {
    NoteDataTime(bar.time);
    if (!m_bars.empty()) return PlaceLiveMinute(bar, opened, index);
    // The first minute of a trend that had none.
    KeepLiveMinute(bar, true);
    BuildDaySlots();
    *index = m_nBarCount - 1;
    return m_nBarCount > 0;
  }
  if (opened || m_bars.empty()) {
    m_bars.push_back(bar);
    m_pBars = m_bars.data();
    m_nBarCount = static_cast<int>(m_bars.size());
  } else {
    m_bars.back() = bar;
  }
  *index = m_nBarCount - 1;
  return true;
}
