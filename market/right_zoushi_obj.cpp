/*
 * Shows one contract's intraday trend in two panes that read the same series. SetContracts sets
 * units and the time axis and empties the panes; the chart's bar reply then fills the series, and
 * only after that does Refresh place pushed quotes on it. A requested day's trend replaces the
 * series, and its date holds live quotes off unless it is today's. Feed hands the panes raw
 * pointers into the series, so the data must be fed again whenever the series changes.
 */
#include "market/right_zoushi_obj.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/code_tables.h"
#include "core/quote_session.h"
#include "core/sys_control.h"
#include "core/trade_session.h"
#include "market/trend_panes.h"
#include "pages/base_page_view.h"
#include "pages/dc_scope.h"
#include "platform/afx/bytes.h"
#include "platform/comm/comm.h"
#include "platform/ui/dc.h"
#include "platform/ui/wm.h"

IMPLEMENT_DYNAMIC(CRightZoushiObj, CDrawObj)

namespace {

constexpr size_t kHead = 10;  // the echoed request head before a reply's own fields
constexpr size_t kBarSize = 28;
constexpr size_t kBlockCount = 8;     // after the bars: the chart's tail, then the minute count
constexpr size_t kBlockRecords = 208;  // the first minute record
constexpr size_t kBlockRecordSize = 8;
constexpr size_t kDayRecords = 20;
constexpr size_t kDayRecordSize = 20;
constexpr uint32_t kDateFont = 22;
constexpr uint32_t kDateColour = 20;
const CRect kPriceMargins(45, 16, 1, 10);
const CRect kVolumeMargins(45, 0, 1, 0);

// Tests bits 8 to 11 only and ignores the top four: 0x1903 masks to 0x903, which shifts down to 9
// and passes.
bool IsBarReply(uint16_t type) { return ((type & 0x0FFF) >> 8) == 9; }

// A market without a head gives 0, the value for which Draw writes no date.
int32_t TodayOf(uint8_t market) {
  const ST_MarketHead* head = GetMarketHead(market);
  return head != nullptr ? head->date : 0;
}

}  // namespace

// The panes start with empty rectangles, so they are laid out before SetContracts feeds them. No
// view exists for them yet, hence the null in the layout call.
CRightZoushiObj::CRightZoushiObj(const RECT& position, CBasePageView* view, const ST_ContractKey* key) : CDrawObj(position) {
  m_pPrice = new CStockPriceGraph(CRect(), kPriceMargins, FALSE);
  m_pVolume = new CVolumeGraph(CRect(), kVolumeMargins);
  LayoutPanes(nullptr);
  SetContracts(key, 1, view);
}

// The panes are deleted here only while AddToView has not handed them over; otherwise they would
// be freed twice.
CRightZoushiObj::~CRightZoushiObj() {
  if (!m_bOwnsPanes) return;
  delete m_pPrice;
  delete m_pVolume;
}

// A null view takes nothing, so ownership of the panes stays with this object.
void CRightZoushiObj::AddToView(CBasePageView* view) {
  if (view == nullptr) return;
  view->AddPane(m_pPrice);
  view->AddPane(m_pVolume);
  view->AddPane(this);
  m_bOwnsPanes = 0;
}

// Only the first key is used; a null pointer or a count of 0 resets the trend but keeps the
// current contract. Clearing the tag drops a day's trend still on its way for the old contract,
// and clearing the data flag holds quotes back until the next bar reply.
void CRightZoushiObj::SetContracts(const ST_ContractKey* keys, int count, CBasePageView* view) {
  m_bHaveData = 0;
  m_nStamp = 0;
  m_nDayTrendTag = 0;
  if (keys != nullptr && count > 0) m_key = *keys;
  ST_ContractKey k = m_key;
  const ST_CodeRec* rec = FindCodeRec(&k, true);
  if (rec == nullptr) return;
  m_key.index = k.index;
  int16_t decimals = 0;
  uint8_t flag = 0;
  // Kept at 1 or more, because it becomes the divisor of the price pane.
  m_nPriceUnit = std::max<int32_t>(GetPriceUnit(&k, &decimals, &flag), 1);
  m_nLotUnit = rec->attr;
  m_nShownDate = TodayOf(m_key.market);
  m_pPrice->m_nDivisor = m_nPriceUnit;
  m_pPrice->m_nDecimals = decimals;
  m_pVolume->m_nDivisor = 1;
  m_pVolume->m_nDecimals = 0;
  ST_TrendAxis axis;
  m_pSession = nullptr;
  if (IsQhMarket(m_key.market)) {
    m_pSession = FindTradeSession(m_key);
    if (m_pSession != nullptr) axis = TrendAxisFromSession(*m_pSession);
  } else {
    TrendAxisFromMarketHead(m_key.market, &axis);
  }
  // The panes cap each feed at their point count, so they must follow a new axis; an axis without
  // points still gives them 1.
  if (m_series.SetTimeAxis(axis)) {
    m_pPrice->SetPointCount(std::max(axis.points, 1));
    m_pVolume->SetPointCount(std::max(axis.points, 1));
  }
  m_series.Clear();
  m_series.m_nPrevClose = GetPriceBase(&k);
  // The empty feed makes the panes drop their pointers into the series, so nothing of the previous
  // contract can be drawn.
  Feed(0, 0, m_series.m_nPrevClose, m_series.m_nPrevClose, m_series.m_nPrevClose, view);
  Invalidate(view);
}

// Takes the array addresses afresh on each call. The volume pane gets two series, so it has no
// third one to draw as a curve. Equal high and low ask the price pane to measure its scale from
// the series.
void CRightZoushiObj::Feed(int count, int first, int32_t ref, int32_t high, int32_t low, CBasePageView* view) {
  const int* priceSeries[] = {m_series.m_price.data(), m_series.m_average.data()};
  const int* volumeSeries[] = {m_series.m_volume.data(), m_series.m_price.data()};
  m_pPrice->Update(ST_TrendFeed{count, first, ref, high, low, 2, priceSeries}, view);
  m_pVolume->Update(ST_TrendFeed{count, first, ref, high, low, 2, volumeSeries}, view);
}

void CRightZoushiObj::OnCommData(const ST_CommEvent* e, CBasePageView* view) {
  if (e == nullptr || e->nKind != COMM_DATA || e->nState != COMM_STATE_COMPLETE || e->pData == nullptr) return;
  const size_t size = e->nTotal > 0 ? static_cast<size_t>(e->nTotal) : 0;
  if (size < sizeof(ST_ReqHead)) return;
  const uint16_t type = LoadLE<uint16_t>(e->pData);
  const int16_t tag = ReplyTag(e->pData);
  ST_ContractKey k = m_key;
  if (FindCodeRec(&k, true) == nullptr) return;
  // A day's trend keeps its own tag, so the chart's bar reply in flight is still the view's.
  if (type == DAY_TREND_REPLY) {
    // A tag of 0 means no request is waiting. The tag is cleared before the reply is read, so a
    // second reply with it is ignored.
    if (m_nDayTrendTag == 0 || tag != m_nDayTrendTag) return;
    m_nDayTrendTag = 0;
    TakeDayTrend(e->pData, size, view);
  } else if ((type & 3) == 3 && IsBarReply(type) && view != nullptr && tag == view->m_nReqTag) {
    TakeTrendBlock(e->pData, size, view);
  }
}

// The bars, 28 bytes each, come before the minutes: with 100 bars the chart's tail starts 2,800
// bytes past the request head. The minute count lies 8 bytes into that tail and the first minute
// record 208 bytes into it.
void CRightZoushiObj::TakeTrendBlock(const BYTE* data, size_t size, CBasePageView* view) {
  const int bars = std::max<int>(LoadLE<int16_t>(data + kHead), 0);
  const size_t t = sizeof(ST_ReqHead) + kBarSize * static_cast<size_t>(bars);
  if (size < t + kBlockCount + 2) return;
  int m = LoadLE<int16_t>(data + t + kBlockCount);
  // The count in the reply is cut to the records really received: a count of 240 with only 800
  // bytes of records gives 100 minutes.
  const size_t held = size >= t + kBlockRecords ? (size - t - kBlockRecords) / kBlockRecordSize : 0;
  m = std::clamp<int>(m, 0, static_cast<int>(std::min<size_t>(held, INT16_MAX)));
  ST_ContractKey k = m_key;
  m_series.m_nPrevClose = GetPriceBase(&k);
  // A lot unit of 0 or less cannot divide the labels, so the divisor then stays as it was.
  if (m_nLotUnit > 0) {
    m_pVolume->m_nDivisor = m_nLotUnit;
    m_pVolume->m_nDecimals = 0;
  }
  m_series.TakeRecords(data + t + kBlockRecords, m, kBlockRecordSize, m_series.m_nPrevClose);
  m_nShownDate = TodayOf(m_key.market);
  // Both must be set before Refresh below: without the data flag it returns at once, and a zero
  // stamp lets it take the current quote even if that is not marked as changed.
  m_bHaveData = 1;
  m_nStamp = 0;
  const int32_t ref = m_series.m_nPrevClose;
  // Emptied first: the panes' scales start again from the new minutes.
  Feed(0, 0, ref, ref, ref, view);
  Feed(m_series.m_nCount, 0, ref, ref, ref, view);
  Refresh(view);
}

void CRightZoushiObj::TakeDayTrend(const BYTE* data, size_t size, CBasePageView* view) {
  if (size < kDayRecords) return;
  const int32_t date = LoadLE<int32_t>(data + 10);
  const int32_t prevClose = LoadLE<int32_t>(data + 14);
  const size_t held = (size - kDayRecords) / kDayRecordSize;
  const int n = std::clamp<int>(LoadLE<int16_t>(data + 18), 0, static_cast<int>(std::min<size_t>(held, INT16_MAX)));
  ST_ContractKey k = m_key;
  // A date other than today's makes Refresh return early, so live quotes cannot write into a past
  // day.
  m_nShownDate = date;
  m_series.TakeRecords(data + kDayRecords, n, kDayRecordSize, GetPriceBase(&k));
  // The scale is the named day's own: a past day may trade far from today's range.
  int32_t high = 0, low = 0;
  // The range is stretched to hold the previous close: prices from 98 to 105 with a close of 97
  // give 97 to 105.
  if (m_series.m_nCount > 0) {
    const auto [lo, hi] = std::minmax_element(m_series.m_price.begin(), m_series.m_price.begin() + m_series.m_nCount);
    high = std::max(*hi, prevClose);
    low = std::min(*lo, prevClose);
  }
  Feed(0, 0, prevClose, high, low, view);
  Feed(m_series.m_nCount, 0, prevClose, high, low, view);
  Invalidate(view);
}

// For other than futures markets the time word already is the point and goes back unchanged.
int CRightZoushiObj::PointOfQuote(int32_t timeWord) const {
  if (!IsQhMarket(m_key.market)) return timeWord;
  // A futures quote carries its time: its slot on the session's axis, the night part first.
  if (m_pSession == nullptr || timeWord <= 0) return -1;
  const time_t t = timeWord;
  struct tm local {};
  localtime_r(&t, &local);
  // Minutes since local midnight, so 21:05 becomes 1265; the result depends on the machine's time
  // zone.
  const int minute = local.tm_hour * 60 + local.tm_min;
  bool inBreak = false;
  if (m_pSession->kind == 'N') return NightSlotOf(*m_pSession, minute, &inBreak);
  return SessionMinuteToIndex(minute, *m_pSession, &inBreak);
}

void CRightZoushiObj::Refresh(CBasePageView* view) {
  if (!m_bHaveData || m_nShownDate != TodayOf(m_key.market)) return;
  ST_ContractKey k = m_key;
  if (FindCodeRec(&k, true) == nullptr || k.index < 0) return;
  const bool futures = IsQhMarket(k.market);
  // The index is checked against the quote table of its own family before any record is read.
  if (futures ? (g_pQhHq == nullptr || k.index >= g_nQhCodes) : (g_pZqHq == nullptr || k.index >= g_nZqCodes)) return;
  const int16_t stamp = futures ? g_pQhHq[k.index].stamp : g_pZqHq[k.index].stamp;
  const uint16_t marks = futures ? g_pQhHq[k.index].marks : g_pZqHq[k.index].marks;
  const auto word = [&](int n) { return futures ? g_pQhHq[k.index].Word(n) : g_pZqHq[k.index].Word(n); };
  m_series.m_nPrevClose = GetPriceBase(&k);
  // Once a quote has been taken, the next needs both a new stamp and the changed mark; before
  // that, any stamp but 0 will do.
  if (m_nStamp != 0) {
    if (stamp == m_nStamp || !(marks & HQ_MARK_CHANGED)) return;
  } else if (stamp == 0) {
    return;
  }
  m_nStamp = stamp;
  const int32_t cum = word(HQ_WORD_VOLUME);
  int32_t average = -1;
  if (!futures) {
    // Unit times amount times 100 over volume, rounded: unit 100, amount 50 and volume 400 give
    // 1250. Without volume the previous close stands in, which also avoids a division by zero. The
    // clamp below keeps the result within an int32. Futures pass -1 instead.
    const double a = cum != 0 ? std::floor(static_cast<double>(m_nPriceUnit) * word(HQ_WORD_AMOUNT) * 100 / cum + 0.5) : m_series.m_nPrevClose;
    average = static_cast<int32_t>(std::clamp(a, 0.0, 2e9));
  }
  const int first = m_series.PlaceQuote(PointOfQuote(word(HQ_WORD_TIME)), word(HQ_WORD_LAST), cum, average);
  if (first < 0) return;
  // Starting at the first point touched lets the panes repaint only those columns while their
  // scale holds.
  Feed(m_series.m_nCount, first, m_series.m_nPrevClose, word(HQ_WORD_HIGH), word(HQ_WORD_LOW), view);
}

void CRightZoushiObj::Draw(CDC* pDC, const RECT* clip) {
  (void)clip;
  if (m_position.IsRectEmpty() || m_nShownDate == 0) return;
  DCScope scope(pDC);
  if (CFont* font = GetSchemeFont(kDateFont)) pDC->SelectObject(font);
  pDC->SetBkMode(TRANSPARENT);
  pDC->SetTextColor(GetSchemeColor(kDateColour));
  char text[16];
  std::snprintf(text, sizeof text, "%08ld", static_cast<long>(m_nShownDate));
  CRect box(m_position.left, m_position.top + 2, m_position.right - 5, m_position.bottom);
  pDC->DrawText(text, static_cast<int>(std::strlen(text)), &box, DT_RIGHT | DT_SINGLELINE);
}

// A height of 200 with a share of 0.4 gives the volume pane the lowest 80 pixels. The price pane
// reaches 9 pixels into it, less than its own bottom margin of 10.
void CRightZoushiObj::LayoutPanes(CBasePageView* view) {
  if (m_position.IsRectEmpty()) {
    m_pPrice->MoveTo(&m_position, view);
    m_pVolume->MoveTo(&m_position, view);
    return;
  }
  const int h = m_position.Height();
  const int volumeTop = m_position.bottom - static_cast<int>(h * m_fVolumeShare + 0.5f);
  const CRect volume(m_position.left, volumeTop, m_position.right, m_position.bottom - 1);
  const CRect price(m_position.left, m_position.top, m_position.right, volumeTop + 9);
  m_pPrice->MoveTo(&price, view);
  m_pVolume->MoveTo(&volume, view);
}

// The base must move first, since the layout reads the new m_position.
BOOL CRightZoushiObj::MoveTo(const RECT* rect, CBasePageView* view) {
  const BOOL moved = CDrawObj::MoveTo(rect, view);
  LayoutPanes(view);
  return moved;
}

// Returns 0 whatever happens. The command is posted rather than sent, so it runs after this call
// has returned to the view.
int CRightZoushiObj::HitTest(int, int, CBasePageView* view, int flags) {
  if ((flags & 0xFF) != 0 && view != nullptr) view->PostMessage(WM_COMMAND, ID_SWITCH_SMALL_PANE, 0);
  return 0;
}
