/*
 * Builds two rows, each with a price graph, a volume graph and a quote strip, and keeps the graphs
 * fed from one minute series per row. OnInitialUpdate makes the panes and the layout and then
 * calls RequestData. A matching reply goes through TakeReply, and later pushed quotes through
 * FollowQuote; both change the series first and hand it to the graphs through Feed. Unless both
 * index records are found, m_bValid stays false and the graphs stand empty, with no strips and no
 * request.
 */
#include "market/big_main_index_page.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/code_tables.h"
#include "core/messages.h"
#include "market/index_panes.h"
#include "market/report_hooks.h"
#include "market/trend_panes.h"
#include "pages/header_tables.h"
#include "pages/page_layout.h"
#include "platform/afx/bytes.h"
#include "platform/comm/comm.h"

IMPLEMENT_DYNCREATE(CBigMainIndexPageView, CBasePageView)

BEGIN_MESSAGE_MAP(CBigMainIndexPageView, CBasePageView)
  ON_REGISTERED_MESSAGE(UM_COMM_EVENT, OnTwoIndexCommData)
  ON_MESSAGE(UM_REFRESH_PANES, OnTwoIndexRefresh)
END_MESSAGE_MAP()

namespace {

constexpr int kCellInset = 5;

ST_LayoutLine Line(int flags) { return ST_LayoutLine{flags, 0, 0, 0}; }
ST_LayoutCell Cell(int row) { return ST_LayoutCell{0, 3, 0, row, 1, 1}; }

}  // namespace

void CBigMainIndexPageView::OnInitialUpdate() {
  CBasePageView::OnInitialUpdate();
  for (ST_MainIndexSide& side : m_index) {
    side.price = new CIndexPriceGraph(CRect(), CRect(70, 10, 60, 10), TRUE);
    AddPane(side.price);
    side.volume = new CVolumeGraph(CRect(), CRect(70, 0, 60, 0));
    AddPane(side.volume);
  }
  const ST_CodeRec* sh = GetMarketIndexRec(0x10);
  const ST_CodeRec* sz = GetMarketIndexRec(0x20);
  m_bValid = sh != nullptr && sz != nullptr;
  if (m_bValid) {
    // This order fixes which side is which: 0 is market 0x10 and 1 is market 0x20, in the layout
    // rows and in the request alike.
    const ST_CodeRec* recs[] = {sh, sz};
    for (int i = 0; i < 2; ++i) {
      ST_MainIndexSide& side = m_index[i];
      side.rec = *recs[i];
      side.key = ST_ContractKey{};
      side.key.market = side.rec.market;
      std::memcpy(side.key.code, side.rec.code, sizeof side.key.code);
      // The index is the record's distance from the start of g_pZqCodes, so both pointers must
      // point into that table.
      side.key.index = static_cast<int16_t>(recs[i] - g_pZqCodes);
      side.strip = new CQuoteStripTable(CRect(190, 0, 400, 16), STRIP_MODE_NAMED);
      side.strip->BuildColumns(this, nullptr);
      side.strip->SetContract(&side.key, this);
      AddPane(side.strip);
    }
  }
  ST_LayoutLine cols[] = {Line(LAYOUT_FILL)};
  ST_LayoutLine rows[] = {Line(LAYOUT_PERCENT | 50), Line(LAYOUT_PERCENT | 50)};
  ST_LayoutCell cells[] = {Cell(0), Cell(1)};
  SetupLayout(1, 2, cols, rows, cells);
  if (m_bValid) {
    for (ST_MainIndexSide& side : m_index) {
      side.series.m_nPrevClose = side.rec.priceBase;
      // At least 1, so that the graph is not given a zero divisor.
      side.price->m_nDivisor = std::max(GetZqPriceUnit(side.key.market), 1);
      side.price->m_nDecimals = GetZqDecimalsByMarket(side.key.market);
      ST_TrendAxis axis;
      // The axis must be set before the point counts below are taken from it. If the market head
      // gives none, the series keeps the axis it has.
      if (TrendAxisFromMarketHead(side.key.market, &axis)) side.series.SetTimeAxis(axis);
      const int points = std::max(side.series.m_axis.points, 1);
      side.price->SetPointCount(points);
      side.volume->SetPointCount(points);
      side.series.Clear();
      // Hands the graphs the base price with no points, so they start out empty until a reply
      // comes.
      Feed(side, -1, 0, 0);
    }
    Invalidate();
  }
  m_strTitle = "上证深证走势";
  UpdateFrameTitle();
  RequestData();
}

// Each call takes a new tag where the hook supplies one, and a reply to an earlier request then
// fails the tag test in OnTwoIndexCommData.
void CBigMainIndexPageView::RequestData() {
  if (!m_bValid) return;
  ST_TwoIndexRequest r{};
  r.head.type = TWO_INDEX_REQUEST;
  r.head.tag = g_reportHooks.nextRequestTag != nullptr ? g_reportHooks.nextRequestTag() : 0;
  r.head.count = 2;
  r.market0 = m_index[0].key.market;
  std::memcpy(r.code0, m_index[0].key.code, sizeof r.code0);
  r.market1 = m_index[1].key.market;
  std::memcpy(r.code1, m_index[1].key.code, sizeof r.code1);
  // Stored before the send, so a reply is matched however soon it comes.
  m_nReqTag = r.head.tag;
  if (g_reportHooks.sendViewRequest != nullptr) g_reportHooks.sendViewRequest(&r, sizeof r, this);
}

BOOL CBigMainIndexPageView::LayoutPanes() {
  // A call may come before SetupLayout has made the two cells; there is nothing to place then.
  if (m_layoutCells.GetSize() < 2) return TRUE;
  for (int i = 0; i < 2; ++i) {
    ST_MainIndexSide& side = m_index[i];
    CRect cell;
    GetLayoutCellRect(0, i, &cell);
    side.area = CRect(cell.left, cell.top + m_nTitleBand, cell.right - kCellInset, cell.bottom - kCellInset);
    CRect price, volume;
    const int h = side.area.Height();
    // The graphs overlap by 10 pixels. With a height of 310 the split lies at 180: price takes 0
    // to 200 and volume 190 to 310, counted from the top of the area. At a height of 9 or less
    // both get empty rectangles.
    if (h > 9) {
      const int split = side.area.top + static_cast<int>(std::lround((h - 10) * 0.6));
      price = CRect(side.area.left, side.area.top, side.area.right, split + 20);
      volume = CRect(side.area.left, split + 10, side.area.right, side.area.bottom);
    }
    if (side.price != nullptr) side.price->MoveTo(&price, this);
    if (side.volume != nullptr) side.volume->MoveTo(&volume, this);
    if (side.strip != nullptr) {
      // Spans 5 to 29 pixels below the cell's top, so it fits the title band of 30 above the
      // graphs.
      CRect strip(cell.left + m_nLeftMargin, cell.top + 5, side.area.right - m_nLeftMargin, cell.top + 29);
      side.strip->MoveTo(&strip, this);
    }
  }
  Invalidate();
  return TRUE;
}

LRESULT CBigMainIndexPageView::OnTwoIndexCommData(WPARAM wParam, LPARAM lParam) {
  CBasePageView::OnCommData(wParam, lParam);
  const auto* e = reinterpret_cast<const ST_CommEvent*>(lParam);
  // The size test must come before ReplyTag and LoadLE, which read the head of the packet. Only a
  // complete reply to the latest request passes.
  if (m_bValid && e != nullptr && e->nKind == COMM_DATA && e->nState == COMM_STATE_COMPLETE && e->pData != nullptr &&
      e->nTotal >= static_cast<int32_t>(TWO_INDEX_REPLY_HEAD) && ReplyTag(e->pData) == m_nReqTag &&
      LoadLE<uint16_t>(e->pData) == TWO_INDEX_REQUEST)
    TakeReply(e->pData, static_cast<size_t>(e->nTotal));
  // Done for other events too, not just for a reply that was taken.
  InvalidateTitleBands();
  return 0;
}

void CBigMainIndexPageView::TakeReply(const uint8_t* packet, size_t size) {
  ST_TwoIndexReply reply;
  if (!ReadTwoIndexReply(packet, size, &reply)) return;
  // A reply carries one index, and its number, which must be 0 or 1, picks the side; the two rows
  // therefore fill independently.
  ST_MainIndexSide& side = m_index[reply.number];
  if (side.rec.attr > 0) {
    side.volume->m_nDivisor = side.rec.attr;
    side.volume->m_nDecimals = 0;
  }
  side.series.TakeRecords(reply.records, reply.count, TWO_INDEX_RECORD_SIZE, side.rec.priceBase);
  // Two calls on purpose: the first empties the graphs, the second fills them from point 0.
  Feed(side, -1, 0, 0);
  Feed(side, 0, 0, 0);
}

LRESULT CBigMainIndexPageView::OnTwoIndexRefresh(WPARAM wParam, LPARAM lParam) {
  CBasePageView::OnRefreshPanes(wParam, lParam);
  if (m_bValid)
    for (ST_MainIndexSide& side : m_index) FollowQuote(side);
  return 0;
}

// Adds a pushed quote to the minutes already held. It waits for a first reply, since a series
// without points has nothing to follow.
void CBigMainIndexPageView::FollowQuote(ST_MainIndexSide& side) {
  if (IsQhMarket(side.key.market) || side.series.m_nCount <= 0) return;
  ST_ContractKey k = side.key;
  // The lookup gets a copy, so side.key stays as it was set; the copy's index is checked against
  // the table size before it is used.
  if (FindCodeRec(&k, true) == nullptr || k.index < 0 || g_pZqHq == nullptr || k.index >= g_nZqCodes) return;
  const ST_ZqHq& q = g_pZqHq[k.index];
  // An equal stamp means this quote was already handled. A lastGen of 0 means none was seen yet,
  // so the first quote passes whatever its stamp.
  if (side.lastGen != 0 && side.lastGen == q.stamp) return;
  side.lastGen = q.stamp;
  if (!(q.marks & HQ_MARK_CHANGED)) return;
  const int m = q.Word(HQ_WORD_TIME);
  // A minute at or past the axis has no point to go to.
  if (m < 0 || m >= side.series.m_axis.points) return;
  const int oldCount = side.series.m_nCount;
  if (side.series.PlaceQuote(m, q.Word(HQ_WORD_LAST), q.Word(HQ_WORD_VOLUME), 0) < 0) return;
  // Starts at the last point held before: with 31 points that is 30, which covers both a change to
  // that minute and points added after it.
  Feed(side, std::max(oldCount - 1, 0), q.Word(HQ_WORD_HIGH), q.Word(HQ_WORD_LOW));
}

void CBigMainIndexPageView::Feed(ST_MainIndexSide& side, int first, int32_t high, int32_t low) {
  // first -1 empties the panes, so a fresh reply's scale starts again.
  const int count = first < 0 ? 0 : side.series.m_nCount;
  const int from = std::max(first, 0);
  const int* price[] = {side.series.m_price.data()};
  side.price->Update(ST_TrendFeed{count, from, side.rec.priceBase, high, low, 1, price}, this);
  // Volumes come first and prices second; the 2 in the feed below must match the length of this
  // array.
  const int* volume[] = {side.series.m_volume.data(), side.series.m_price.data()};
  side.volume->Update(ST_TrendFeed{count, from, side.rec.priceBase, high, low, 2, volume}, this);
}

void CBigMainIndexPageView::InvalidateTitleBands() {
  if (m_layoutCells.GetSize() < 2) return;
  for (int i = 0; i < 2; ++i) {
    CRect cell;
    GetLayoutCellRect(0, i, &cell);
    // With a band of 30 this runs from 1 pixel above the cell to 29 below its top, so the graphs,
    // which start at 30, are not redrawn.
    InvalidateLogical(CRect(cell.left, cell.top - 1, cell.right - kCellInset, cell.top + m_nTitleBand - 1));
  }
}
