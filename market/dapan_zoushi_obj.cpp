/*
 * Shows an index's day as stacked panes for price, volume and, for some page types, a third
 * indicator. The constructor turns the page type into a request type, and that value then decides
 * the third pane's class, the record length, the series decoded and the title. A reply is decoded
 * in OnCommData into the price and volume series and the object's own series, then fed to the
 * panes as a fresh start. Live quotes enter through Refresh, and PlaceOwnSeries writes their
 * values at the same point index as the other series.
 */
#include "market/dapan_zoushi_obj.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/code_tables.h"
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

IMPLEMENT_DYNAMIC(CDaPanZoushiObj, CIndexTrendObj)

namespace {

constexpr uint32_t kTitleFont = 3;
constexpr uint32_t kTitleColour = 21;
const CRect kThirdMargins(64, 0, 45, 0);

int Round(double v) { return static_cast<int>(std::floor(std::clamp(v, -2e9, 2e9) + 0.5)); }

// The subtraction is done in 64 bits and then clamped, so two words of opposite sign cannot wrap.
int LongShort(const ST_ZqHq& q) { return static_cast<int>(std::clamp<int64_t>(int64_t{q.Word(18)} - q.Word(19), INT32_MIN, INT32_MAX)); }

}  // namespace

// Two page types share each request. The result 0 also means no third pane, no title and 8-byte
// records.
uint16_t OverviewRequestType(int t) {
  switch (t) {
    case 21: case 34: return ADL_TREND_REQUEST;
    case 22: case 35: return DUOKONG_TREND_REQUEST;
    case 23: case 36: return BUYSELL_TREND_REQUEST;
    default: return 0;
  }
}

CDaPanZoushiObj::CDaPanZoushiObj(const RECT& position, CBasePageView* view, const ST_ContractKey* key, int pageType)
    : CIndexTrendObj(position, key), m_nPageType(pageType), m_nRequestType(OverviewRequestType(pageType)) {
  // The pane starts with an empty rectangle and gets its place from LayoutPanes. It must exist
  // before SetContract runs at the end of the constructor, which sets its divisor and moves it.
  if (m_nRequestType == ADL_TREND_REQUEST) m_pThird = new CAdlGraph(CRect(), kThirdMargins);
  if (m_nRequestType == DUOKONG_TREND_REQUEST) m_pThird = new CDuoKongGraph(CRect(), kThirdMargins);
  if (m_nRequestType == BUYSELL_TREND_REQUEST) m_pThird = new CBuySellGraph(CRect(), kThirdMargins);
  if (view != nullptr) {
    m_pQuoteStrip->BuildColumns(view, nullptr);
    m_pCursorBox->BuildRows(view, CURSOR_ROWS_INDEX);
  }
  SetContract(key, view);
}

void CDaPanZoushiObj::SetContract(const ST_ContractKey* key, CBasePageView* view) {
  if (!TakeContract(key, view)) return;
  if (m_pThird != nullptr) {
    m_pThird->m_nDivisor = m_nRequestType == BUYSELL_TREND_REQUEST ? 100 : 1;
    m_pThird->m_nDecimals = 0;
  }
  ST_TrendAxis axis;
  if (TrendAxisFromMarketHead(m_key.market, &axis)) SetTimeAxis(axis);
  LayoutPanes(view);
  EmptyFeeds(view);
}

void CDaPanZoushiObj::SetPaneFractions(float volume, float third, CBasePageView* view) {
  // The value -1 is exact in a float, so the plain comparison is reliable.
  if (volume != -1) m_fVolumeFraction = volume;
  if (third != -1) m_fThirdFraction = third;
  LayoutPanes(view);
}

void CDaPanZoushiObj::LayoutPanes(CBasePageView* view) {
  const CRect& p = m_position;
  const int h = p.Height();
  if (h <= 0) {
    m_rcPrice = m_rcVolume = m_rcThird = CRect(p.left, p.top, p.right, p.top);
  } else {
    // The panes are measured from the bottom up. For top 0, height 400 and fractions 0.2 and 0.33,
    // the third pane starts at 320 and ends at 380, the volume pane runs from 187 to 319, and the
    // price pane from 0 to 196, overlapping the volume pane by 9.
    const int thirdTop = p.bottom - Round(h * static_cast<double>(m_fThirdFraction));
    // The bottom 20 units stay free below the pane; the maximum keeps its height from going
    // negative when the pane is shorter than that.
    m_rcThird = CRect(p.left, thirdTop, p.right, std::max(p.bottom - 20, thirdTop));
    const int volumeTop = thirdTop - Round(h * static_cast<double>(m_fVolumeFraction)) - 1;
    m_rcVolume = CRect(p.left, volumeTop, p.right, thirdTop - 1);
    m_rcPrice = CRect(p.left, p.top, p.right, volumeTop + 9);
  }
  m_pPrice->MoveTo(&m_rcPrice, view);
  m_pVolume->MoveTo(&m_rcVolume, view);
  if (m_pThird != nullptr) m_pThird->MoveTo(&m_rcThird, view);
}

void CDaPanZoushiObj::ResizeSeries(size_t points) {
  // All four series get the full length whatever the page type, since PlaceOwnSeries writes to
  // each of them without a test. Old values are wiped.
  for (std::vector<int>* s : {&m_adl, &m_longShort, &m_buy, &m_sell}) s->assign(points, 0);
}

// The lengths must agree with the reads in OnCommData: two 32-bit values from offset 8 end at 16,
// and a 16-bit value at 12 ends at 14.
size_t CDaPanZoushiObj::RecordSize() const {
  switch (m_nRequestType) {
    case ADL_TREND_REQUEST: return 12;
    case DUOKONG_TREND_REQUEST: return 14;
    case BUYSELL_TREND_REQUEST: return 16;
    default: return 8;
  }
}

void CDaPanZoushiObj::OnCommData(const ST_CommEvent* e, CBasePageView* view) {
  uint16_t type = 0;
  const BYTE* records = nullptr;
  int n = 0;
  int32_t high = 0, low = 0;
  // The three overview types share the high byte 6, so 0x0602 passes and a type from another
  // family is ignored.
  if (!ReplyRecords(e, view, &type, &records, &n, &high, &low) || (type >> 8) != 6) return;
  ST_ContractKey k = m_key;
  const ST_CodeRec* rec = FindCodeRec(&k, true);
  if (rec == nullptr) return;
  const size_t stride = RecordSize();
  // Only whole records count: 100 bytes after the head at a stride of 12 hold 8. The announced
  // count is then cut to this and to the points of the axis, which bounds the reads from the
  // packet.
  const size_t held = (static_cast<size_t>(e->nTotal) - INDEX_TREND_REPLY_HEAD) / stride;
  n = std::clamp<int>(n, 0, static_cast<int>(std::min<size_t>(held, static_cast<size_t>(m_series.m_axis.points))));
  m_nPrevClose = rec->priceBase;
  m_series.TakeRecords(records, n, stride, m_nPrevClose);
  for (int i = 0; i < m_series.m_nCount; ++i) {
    const BYTE* r = records + static_cast<size_t>(i) * stride;
    const size_t k2 = static_cast<size_t>(i);
    if (m_nRequestType == ADL_TREND_REQUEST) m_adl[k2] = LoadLE<int32_t>(r + 8);
    if (m_nRequestType == DUOKONG_TREND_REQUEST) m_longShort[k2] = LoadLE<int16_t>(r + 10) - LoadLE<int16_t>(r + 12);
    if (m_nRequestType == BUYSELL_TREND_REQUEST) {
      m_buy[k2] = LoadLE<int32_t>(r + 8);
      m_sell[k2] = LoadLE<int32_t>(r + 12);
    }
  }
  // The first call hands the panes a count of 0, the second the whole series from point 0, so the
  // reply does not continue the old points.
  FeedPanes(-1, high, low, view);
  FeedPanes(0, high, low, view);
  // A cursor beyond the new last point is taken away.
  if (m_nCursor >= m_series.m_nCount) SetCursor(-1, view);
  Invalidate(view);
}

void CDaPanZoushiObj::PlaceOwnSeries(int from, int m, const ST_ZqHq& q) {
  // From is the first point not yet filled. With from 10 and m 12, points 10 and 11 are bridged
  // and 12 gets the quote; with m 7 the last filled point, 9, is overwritten instead.
  const int point = m < from ? from - 1 : m;
  for (int j = from; j < point; ++j) {
    const size_t k = static_cast<size_t>(j);
    // A bridged point repeats the previous value of this series, while the buy and sell values are
    // zero and the difference is the current quote's.
    m_adl[k] = j > 0 ? m_adl[k - 1] : 0;
    m_buy[k] = m_sell[k] = 0;
    m_longShort[k] = LongShort(q);
  }
  const size_t k = static_cast<size_t>(point);
  m_longShort[k] = LongShort(q);
  m_buy[k] = q.Word(14);
  m_sell[k] = q.Word(15);
  m_adl[k] = q.Word(16);
}

void CDaPanZoushiObj::Refresh(CBasePageView* view) { FollowQuote(view); }

void CDaPanZoushiObj::FeedPanes(int first, int32_t high, int32_t low, CBasePageView* view) {
  const int count = first < 0 ? 0 : m_series.m_nCount;
  const int from = std::max(first, 0);
  const int* price[] = {m_series.m_price.data()};
  m_pPrice->Update(ST_TrendFeed{count, from, m_nPrevClose, high, low, 1, price}, view);
  const int* volume[] = {m_series.m_volume.data(), m_series.m_price.data()};
  m_pVolume->Update(ST_TrendFeed{count, from, m_nPrevClose, high, low, 2, volume}, view);
  const int* third[2] = {m_adl.data(), nullptr};
  int series = 1;
  if (m_nRequestType == DUOKONG_TREND_REQUEST) third[0] = m_longShort.data();
  if (m_nRequestType == BUYSELL_TREND_REQUEST) {
    third[0] = m_buy.data();
    third[1] = m_sell.data();
    series = 2;
  }
  // The cast gives null both for a missing pane and for one of another class, so neither is fed.
  if (auto* pane = dynamic_cast<CIndicatorGraph*>(m_pThird))
    pane->Update(ST_TrendFeed{count, from, m_nPrevClose, high, low, series, third}, view);
}

void CDaPanZoushiObj::OnCursorMoved(int point, CDC* pDC, CBasePageView* view) {
  if (auto* pane = dynamic_cast<CIndicatorGraph*>(m_pThird)) pane->MoveLabel(point, pDC, view);
}

void CDaPanZoushiObj::DrawOwn(CDC* pDC, const RECT*) {
  const char* title = m_nRequestType == ADL_TREND_REQUEST       ? "ＡＤＬ"
                      : m_nRequestType == BUYSELL_TREND_REQUEST ? "买卖力道"
                      : m_nRequestType == DUOKONG_TREND_REQUEST ? "多空指标"
                                                                : nullptr;
  if (title == nullptr) return;
  DCScope scope(pDC);
  if (CFont* font = GetSchemeFont(kTitleFont)) pDC->SelectObject(font);
  pDC->SetBkMode(TRANSPARENT);
  pDC->SetTextColor(GetSchemeColor(kTitleColour));
  pDC->TextOut(m_position.left + 2, m_rcThird.top, title, static_cast<int>(std::strlen(title)));
}
