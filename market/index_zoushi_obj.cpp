/*
 * Shows one index's day from trend replies, keeps it current from live quotes and marks timed
 * items at the top of the price plot. OnCommData routes a packet to TakeInfoMine or, once checked,
 * to TakeTrend, which rebuilds the series; Refresh then follows live quotes, which reach
 * PlaceOwnSeries. Both paths run LeadStep, whose state LoadLeadState must seed before the minutes
 * are stepped in order. An empty m_line or m_lead means that the series is absent.
 */
#include "market/index_zoushi_obj.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/init_data.h"
#include "core/message_windows.h"
#include "core/quote_session.h"
#include "core/sys_control.h"
#include "market/index_panes.h"
#include "pages/base_page_view.h"
#include "pages/cursor_info_table.h"
#include "pages/dc_scope.h"
#include "pages/header_tables.h"
#include "platform/afx/bytes.h"
#include "platform/comm/comm.h"
#include "platform/ui/dc.h"

IMPLEMENT_DYNAMIC(CIndexZoushiObj, CIndexTrendObj)

namespace {

constexpr size_t kIndexRecord = 8;
constexpr size_t kLeadRecord = 14;
constexpr size_t kInfoMineKey = 10;
constexpr size_t kInfoMineCount = 17;
constexpr size_t kInfoMineItems = 72;
constexpr int kDayPoints = 241;
constexpr int kMorningPoints = 121;
constexpr int kFallbackDate = 19980101;
constexpr int kIconHeight = 10;

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2. The clamp keeps the result within
// int.
int Round(double v) { return static_cast<int>(std::floor(std::clamp(v, -2e9, 2e9) + 0.5)); }

// The index day: 09:30 with 121 morning points, 13:01 and 241 points in all.
ST_TrendAxis IndexAxis(const ST_ContractKey* key) {
  int date = kFallbackDate;
  if (key != nullptr)
    if (const ST_MarketHead* head = GetMarketHead(key->market & 0x30); head != nullptr && head->date > 0) date = head->date;
  const int64_t midnight = std::max<int64_t>(IntDateToCTime(date).GetTime(), 0);
  ST_TrendAxis a;
  a.tMorning = static_cast<int32_t>(midnight + (9 * 60 + 30) * 60);
  a.morningPoints = kMorningPoints;
  a.tAfternoon = static_cast<int32_t>(midnight + (13 * 60 + 1) * 60);
  a.points = kDayPoints;
  return a;
}

}  // namespace

CIndexZoushiObj::CIndexZoushiObj(const RECT& position, float volumeFraction, const ST_ContractKey* key, CBasePageView* view,
                                 BOOL leadBox)
    : CIndexTrendObj(position, key), m_fVolumeFraction(volumeFraction), m_bLeadBox(leadBox) {
  if (view != nullptr) {
    m_pQuoteStrip->BuildColumns(view, nullptr);
    m_pCursorBox->BuildRows(view, leadBox ? CURSOR_ROWS_LEAD : CURSOR_ROWS_INDEX);
  }
  // Comes before EmptyFeeds, which hands the previous close found here to the series. The result
  // is not tested: an unknown code still gives a laid-out, empty composite.
  TakeContract(key, view);
  SetTimeAxis(IndexAxis(key));
  LayoutPanes(view);
  EmptyFeeds(view);
}

void CIndexZoushiObj::SetVolumeFraction(float fraction, CBasePageView* view) {
  m_fVolumeFraction = fraction;
  LayoutPanes(view);
}

void CIndexZoushiObj::LayoutPanes(CBasePageView* view) {
  const CRect& p = m_position;
  const int h = p.Height();
  if (h <= 0) {
    m_rcPrice = m_rcVolume = CRect(p.left, p.top, p.right, p.top);
  } else {
    // With a height of 400 from top 0 and a fraction of 0.25, volumeTop is 300. The volume pane
    // takes 300 to 380, leaving 20 for the time labels, and the price pane 0 to 309, overlapping
    // by 9.
    const int volumeTop = p.bottom - Round(h * static_cast<double>(m_fVolumeFraction));
    m_rcVolume = CRect(p.left, volumeTop, p.right, p.bottom - 20);
    m_rcPrice = CRect(p.left, p.top, p.right, volumeTop + 9);
  }
  m_pPrice->MoveTo(&m_rcPrice, view);
  m_pVolume->MoveTo(&m_rcVolume, view);
}

void CIndexZoushiObj::ResizeSeries(size_t points) {
  // An empty series stays empty, because FeedPanes and FillCursorBar read emptiness as absence.
  if (!m_line.empty()) m_line.assign(points, 0);
  if (!m_lead.empty()) m_lead.assign(points, 0);
}

void CIndexZoushiObj::LoadLeadState() {
  ST_ContractKey k = m_key;
  const ST_CodeRec* rec = FindCodeRec(&k, true);
  const ST_ZqRefPrice* ref = FindZqRefPrice(rec);
  ST_LeadState s;
  if (ref != nullptr) s = ST_LeadState{ref->value[0], ref->value[1], ref->value[2]};
  // The negated test replaces a NaN by the previous close as well as a zero or negative average.
  if (!(s.a12 > 0)) s.a12 = m_nPrevClose;
  if (!(s.a26 > 0)) s.a26 = m_nPrevClose;
  if (ref == nullptr) s.s = 0;
  m_committed = m_working = s;
  m_nLastCommitted = 0;
}

// The first call for a later minute commits the working state; further calls for that minute start
// again from the committed one. Several quotes in a minute thus count once, with the last price:
// 3000 and then 3010 in minute 5 both step from the state left by minute 4.
int CIndexZoushiObj::LeadStep(int32_t price, int minute) {
  if (minute > m_nLastCommitted) {
    m_committed = m_working;
    m_nLastCommitted = minute;
  } else {
    m_working = m_committed;
  }
  ST_LeadState& w = m_working;
  // Minute 0 gives k = 34, so the averages are smoothed from the first minute on, which is why
  // they need seeds.
  const int k = minute + 34;
  if (k < 11) {
    w.a12 += price;
  } else if (k == 11) {
    w.a12 = (w.a12 + price) / 12;
  } else {
    w.a12 += (price - w.a12) * 2.0 / 13;
  }
  if (k < 25) {
    w.a26 += price;
  } else if (k == 25) {
    w.a26 = (w.a26 + price) / 26;
    w.s = w.a12 - w.a26;
  } else {
    w.a26 += (price - w.a26) * 2.0 / 27;
    const double d = w.a12 - w.a26;
    if (k < 33) {
      w.s += d;
    } else if (k == 33) {
      w.s = (w.s + d) / 9;
    } else {
      w.s += (d - w.s) * 0.2;
    }
  }
  if (m_nPrevClose <= 0) return 0;
  // With a12, a26 and the previous close at 3000, s at 0 and a price of 3013, a12 becomes 3002,
  // a26 about 3000.96 and s about 0.21. The remaining 0.83 gives 27 after truncation, and the
  // callers store 27 / 4 = 6.
  return static_cast<int>(std::clamp(std::trunc((w.a12 - w.a26 - w.s) * 100000 / m_nPrevClose), -2e9, 2e9));
}

// The change counts hundredths of a percent: 150 on a previous close of 300000 gives 304500.
int CIndexZoushiObj::LineValue(int32_t change) const { return Round((change * 0.0001 + 1) * m_nPrevClose); }

void CIndexZoushiObj::OnCommData(const ST_CommEvent* e, CBasePageView* view) {
  // Types 0x0B30 to 0x0B3F are taken out before ReplyRecords, which would test them against the
  // view's tag instead of their own.
  if (e != nullptr && e->nKind == COMM_DATA && e->pData != nullptr && e->nTotal >= 2 &&
      (LoadLE<uint16_t>(e->pData) & 0xFFF0) == 0x0B30) {
    TakeInfoMine(e, view);
    return;
  }
  uint16_t type = 0;
  const BYTE* records = nullptr;
  int n = 0;
  int32_t high = 0, low = 0;
  if (!ReplyRecords(e, view, &type, &records, &n, &high, &low)) return;
  if (type != INDEX_TREND_REQUEST && type != LEAD_TREND_REQUEST) return;
  ST_ContractKey k = m_key;
  const ST_CodeRec* rec = FindCodeRec(&k, true);
  if (rec == nullptr) return;
  // n counts only the records the packet holds.
  const size_t stride = type == LEAD_TREND_REQUEST ? kLeadRecord : kIndexRecord;
  // The subtraction cannot wrap, since ReplyRecords refuses anything shorter than the head. A lead
  // reply of 160 bytes holds (160 - 20) / 14 = 10 records.
  const size_t held = (static_cast<size_t>(e->nTotal) - INDEX_TREND_REPLY_HEAD) / stride;
  n = std::clamp<int>(n, 0, static_cast<int>(std::min<size_t>(held, kDayPoints)));
  m_nPrevClose = rec->priceBase;
  TakeTrend(type, records, n, high, low, view);
}

void CIndexZoushiObj::TakeTrend(uint16_t type, const BYTE* records, int n, int32_t high, int32_t low, CBasePageView* view) {
  // Rewinds the averages to their seeds, because the loop below steps through the day from minute
  // 0 again.
  LoadLeadState();
  const size_t points = static_cast<size_t>(m_series.m_axis.points);
  m_series.TakeRecords(records, n, type == LEAD_TREND_REQUEST ? kLeadRecord : kIndexRecord, m_nPrevClose);
  if (type == LEAD_TREND_REQUEST) {
    if (m_lead.empty() && m_committed.a12 > 0 && m_nPrevClose > 0) m_lead.assign(points, 0);
    if (m_line.empty()) m_line.assign(points, 0);
    int32_t change = 0;
    for (int i = 0; i < m_series.m_nCount; ++i) {
      const size_t k = static_cast<size_t>(i);
      const int16_t c = LoadLE<int16_t>(records + k * kLeadRecord + 8);
      // After the first minute a zero change repeats the last value: 0, 12, 0, 15 becomes 0, 12,
      // 12, 15.
      if (c != 0 || i == 0) change = c;
      m_line[k] = LineValue(change);
      if (!m_lead.empty()) m_lead[k] = LeadStep(m_series.m_price[k], i) / 4;
    }
  }
  FeedPanes(-1, high, low, view);
  FeedPanes(0, high, low, view);
  // A shorter reply can leave the cross-hair past the last filled point.
  if (m_nCursor >= m_series.m_nCount) SetCursor(-1, view);
  Invalidate(view);
}

void CIndexZoushiObj::PlaceOwnSeries(int from, int m, const ST_ZqHq& q) {
  // A quote for an earlier minute goes to the last point: with 50 points filled, minute 48 lands
  // on 49. Minute 53 first fills 50 to 52, repeating the line and setting the lead to 0.
  const int point = m < from ? from - 1 : m;
  for (int j = from; j < point; ++j) {
    const size_t k = static_cast<size_t>(j);
    if (!m_line.empty()) m_line[k] = j > 0 ? m_line[k - 1] : m_nPrevClose;
    if (!m_lead.empty()) m_lead[k] = 0;
  }
  const size_t k = static_cast<size_t>(point);
  if (!m_lead.empty()) m_lead[k] = LeadStep(m_series.m_price[k], point) / 4;
  if (!m_line.empty()) m_line[k] = LineValue(q.Word(17));
}

void CIndexZoushiObj::Refresh(CBasePageView* view) {
  ST_ContractKey k = m_key;
  // Reloaded first, because FollowQuote computes the line values and feeds the panes with it.
  if (FindCodeRec(&k, true) != nullptr) m_nPrevClose = GetPriceBase(&k);
  FollowQuote(view);
}

void CIndexZoushiObj::FeedPanes(int first, int32_t high, int32_t low, CBasePageView* view) {
  // first -1 empties the panes, so a fresh reply's scale starts again.
  const int count = first < 0 ? 0 : m_series.m_nCount;
  const int from = std::max(first, 0);
  const int* price[] = {m_series.m_price.data(), m_line.data(), m_lead.data()};
  const int priceSeries = m_line.empty() ? 1 : m_lead.empty() ? 2 : 3;
  m_pPrice->Update(ST_TrendFeed{count, from, m_nPrevClose, high, low, priceSeries, price}, view);
  const int* volume[] = {m_series.m_volume.data(), m_series.m_price.data()};
  m_pVolume->Update(ST_TrendFeed{count, from, m_nPrevClose, high, low, 2, volume}, view);
}

void CIndexZoushiObj::FillCursorBar(int p, ST_CursorBar* bar) {
  if (m_bLeadBox && !m_line.empty()) bar->v[3] = m_line[static_cast<size_t>(p)];
}

void CIndexZoushiObj::TakeInfoMine(const ST_CommEvent* e, CBasePageView* view) {
  if (e->nState != COMM_STATE_COMPLETE || ReplyTag(e->pData) != INFO_MINE_TAG || IsQhMarket(m_key.market)) return;
  const size_t size = static_cast<size_t>(std::max(e->nTotal, 0));
  if (size < kInfoMineItems) return;
  const BYTE* d = e->pData;
  if (d[kInfoMineKey] != m_key.market || std::memcmp(d + kInfoMineKey + 1, m_key.code, 6) != 0) return;
  // n must fit the packet; the list never grows past its bound.
  const uint32_t n = LoadLE<uint32_t>(d + kInfoMineCount);
  // Dividing the space instead of multiplying n avoids an overflow when n is huge.
  if (n > (size - kInfoMineItems) / sizeof(ST_InfoItem)) return;
  // An odd type starts the list afresh and an even one appends: 0x0B31 replaces, 0x0B30 adds.
  if (LoadLE<uint16_t>(d) & 1) m_infoMine.clear();
  for (uint32_t i = 0; i < n && m_infoMine.size() < INFO_MINE_MAX_ITEMS; ++i) {
    ST_InfoItem item;
    std::memcpy(&item, d + kInfoMineItems + i * sizeof(ST_InfoItem), sizeof item);
    m_infoMine.push_back(item);
  }
  // The list may have changed, so a remembered index could name another item and OnInfoMineHover
  // would leave the old hint up.
  m_nHintItem = -1;
  if (!m_infoMine.empty() && m_series.m_nCount > 0) Invalidate(view);
}

void CIndexZoushiObj::DrawOwn(CDC* pDC, const RECT*) {
  if (m_infoMine.empty() || IsQhMarket(m_key.market)) return;
  DCScope scope(pDC);
  CPen pen(PS_SOLID, 1, GetSchemeColor(SCHEME_RISE));
  pDC->SelectObject(&pen);
  const int top = m_pPrice->m_rcPlot.top;
  for (const ST_InfoItem& item : m_infoMine) {
    // Drops the last two digits of the time: 93015 becomes 930, then 9 * 60 + 30 = 570 minutes of
    // the day.
    const int hhmm = item.time / 100;
    const int p = TimeToMinuteIndex(m_key.market, hhmm / 100 * 60 + hhmm % 100);
    if (p < 0 || p >= static_cast<int>(m_pPrice->m_x.size())) continue;
    // Starting 3 to the left centres the box, 7 wide, on the point.
    const int x = m_pPrice->GetPointX(p) - 3;
    pDC->Rectangle(x, top, x + 7, top + kIconHeight);
  }
}

BOOL CIndexZoushiObj::OnInfoMineHover(int x, int y, CBasePageView* view) {
  if (m_infoMine.empty() || IsQhMarket(m_key.market) || view == nullptr) return FALSE;
  const CRect& plot = m_pPrice->m_rcPlot;
  if (x < plot.left || x >= plot.right || y < plot.top || y > plot.top + kIconHeight) return FALSE;
  // Asks the price pane directly, so hovering does not move the cross-hair. The result counts from
  // 1, hence the + 1 in the comparison below.
  const int hit = m_pPrice->HitTest(x, y, view, 1);
  if (hit <= 0) return FALSE;
  for (size_t i = 0; i < m_infoMine.size(); ++i) {
    const ST_InfoItem& item = m_infoMine[i];
    const int hhmm = item.time / 100;
    if (TimeToMinuteIndex(m_key.market, hhmm / 100 * 60 + hhmm % 100) + 1 != hit) continue;
    CHintPopup* popup = g_pageViewHooks.hintPopup != nullptr ? g_pageViewHooks.hintPopup() : nullptr;
    if (popup == nullptr) return FALSE;
    if (popup->m_bShown && popup->m_pOwnerTag == this && m_nHintItem == static_cast<int>(i)) return TRUE;
    char caption[8];
    std::snprintf(caption, sizeof caption, "%4d", std::clamp(hhmm, 0, 9999));
    // 930 is padded to four places with a space, which becomes 0, so the hint reads 09:30.
    if (caption[0] == ' ') caption[0] = '0';
    const char time[] = {caption[0], caption[1], ':', caption[2], caption[3], 0};
    // One byte longer than the field and zeroed, so a title that fills its field still ends.
    char title[sizeof item.title + 1] = {};
    std::memcpy(title, item.title, sizeof item.title);
    CPoint at(x + 5, y);
    view->LogicalToDevicePoint(&at);
    view->ClientToScreen(&at);
    popup->ShowAt(at.x, at.y, time, title, this, HINT_OWNER_INFO_MINE);
    m_nHintItem = static_cast<int>(i);
    return TRUE;
  }
  return FALSE;
}
