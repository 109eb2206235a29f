/*
 * Builds the virtual contract C out of two legs' bars and draws it like a normal chart. Replies
 * and local history fill each leg's own bars; BuildVirtual pairs them into m_bars, m_alignedA and
 * m_alignedB, three lists in which one index means the same bar. Live quotes change the last leg
 * bars first and C after them. Each leg's used count says how many of its bars, from the newest
 * back, have gone into C. After a change to the three lists PointLegBars must run before the panes
 * or indicators read them.
 */
#include "chart/comp_tech_tu.h"

#include <algorithm>
#include <cstring>

#include "chart/comp_layouts.h"
#include "chart/comp_page_view.h"
#include "chart/live_bar.h"
#include "chart/tech_analysis_obj.h"
#include "chart/tech_graph.h"
#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/messages.h"
#include "core/quote_session.h"
#include "pages/cursor_info_table.h"
#include "pages/draw_title.h"
#include "platform/afx/bytes.h"
#include "platform/comm/comm.h"
#include "platform/ui/answerer.h"

IMPLEMENT_DYNAMIC(CQhTechCompTu, CTechTu)

namespace {

constexpr size_t kHead = sizeof(ST_ReqHead);
// Two 32-bit values can follow the bars of a reply: the day's volume and the day's amount.
constexpr size_t kTail = 8;

bool IsVolumeName(const char* name) { return name != nullptr && std::strstr(name, "VOL") != nullptr; }

// A leg's title: the code and name, a relative leg as its variety and choice.
CString LegName(const ST_CompLeg& leg) {
  // The lookup gets a copy of the key, as it may fill in the index. The name buffer is one byte
  // longer than the record's field and zeroed, so a name that fills the field still ends in a
  // zero. Selector 3 adds "C3" to the name.
  ST_ContractKey k = leg.key;
  const ST_CodeRec* rec = FindCodeRec(&k, true);
  if (rec == nullptr) return CString();
  char name[sizeof rec->name + 1] = {};
  CopyTrimRight(name, rec->name, sizeof rec->name);
  if (leg.selector == 0) return CString(name);
  CString text(name);
  if (leg.selector == 7) {
    text += "主力";
  } else if (leg.selector == 8) {
    text += "指数";
  } else {
    text += 'C';
    text += static_cast<char>('0' + leg.selector);
  }
  return text;
}

}  // namespace

// The block is kept by pointer and written to later, so it must outlive the chart.
CQhTechCompTu::CQhTechCompTu(CBasePageView* view, ST_MultiContracts* block, const ST_ContractKey legs[2]) : m_pBlock(block) {
  m_byKind = CHART_KIND_COMPARISON;
  m_nPriceDivisor = 1000;
  m_nDecimals = 2;
  const ST_MultiContractHead& h = block->head;
  m_nPeriod = h.period < PERIOD_COUNT ? h.period : PERIOD_DAY;
  m_byChartFlags = std::max(h.flagsA, h.flagsB);
  m_layout = {};
  ST_ChartLayout layout{};
  std::memcpy(&layout, block->chartLayout, sizeof layout);
  // A null result means the check found nothing against the layout; otherwise hasLayout stays
  // false.
  if (layout.paneCount > 0 && CheckChartLayout(layout) == nullptr) {
    m_layout.hasLayout = true;
    m_layout.layout = layout;
  }
  CreatePanes(view, kDefaultCompIndicators, static_cast<int>(std::size(kDefaultCompIndicators)));
  if (m_panes.empty()) AfxMessageBox("DudCQhTechCompTu Error, Pos102!");
  m_pTimeLabel = new CTitleStrip(CRect(0, 0, 90, 17), "", m_pAxisFont, DT_RIGHT);
  m_pValueLabel = new CTitleStrip(CRect(0, 0, 64, 17), "", m_pAxisFont, DT_RIGHT);
  m_pDataBox = new CCursorInfoTable(CRect(0, 0, 40, 40));
  const uint8_t selectors[2] = {h.keyA.selector, h.keyB.selector};
  for (int i = 0; i < 2; ++i) {
    m_legs[i].key = legs[i];
    // The selector comes from the block, not from the resolved key, because titles and requests
    // need the relative choice; values above 8 count as 0.
    m_legs[i].selector = selectors[i] <= 8 ? selectors[i] : 0;
    m_legs[i].futures = IsQhMarket(legs[i].market);
  }
  m_key = legs[0];
  SetPeriod(m_nPeriod, nullptr, view, FALSE);
}

// Inserting or appending can move a vector's storage, so the raw pointers and counts are taken
// again after each change. An empty list gives a null pointer.
void CQhTechCompTu::PointLegBars() {
  m_pBars = m_bars.empty() ? nullptr : m_bars.data();
  m_nBarCount = static_cast<int>(m_bars.size());
  m_pLegBars[0] = m_alignedA.empty() ? nullptr : m_alignedA.data();
  m_pLegBars[1] = m_alignedB.empty() ? nullptr : m_alignedB.data();
  m_nLegBarCount[0] = static_cast<int>(m_alignedA.size());
  m_nLegBarCount[1] = static_cast<int>(m_alignedB.size());
}

void CQhTechCompTu::InstallScale() {
  const ST_MultiContractHead& h = m_pBlock->head;
  // In ratio mode the divisor can come out as 0, meaning the size of the ratio is not known yet.
  // The latest closes then settle it: k = 1 with closes 3000 and 1500 gives 2.
  m_scale = MakeCompScale(h.ratio != 0, m_legs[0].unit, m_legs[1].unit, h.k1, h.k2);
  // Without reference prices the first closes give the ratio's magnitude.
  if (m_scale.ratio && m_scale.divisor == 0 && !m_legs[0].bars.empty() && !m_legs[1].bars.empty() &&
      m_legs[1].bars.back().close > 0)
    SetRatioMagnitude(&m_scale, m_scale.k * m_legs[0].bars.back().close / m_legs[1].bars.back().close);
  // Kept at 1 or more while the scale has no divisor yet; BuildVirtual tests m_scale.divisor
  // itself and calls here again once bars are there.
  m_nPriceDivisor = std::max(m_scale.divisor, 1);
  m_nDecimals = m_scale.decimals;
  for (int i = 0; i < 2; ++i) {
    m_nLegDivisor[i] = m_legs[i].unit.unit;
    m_nLegDecimals[i] = m_legs[i].unit.decimals;
  }
  for (CTechGraph* pane : m_panes) {
    const CTechAnalysisObj* first = pane->FirstIndicator();
    // The first indicator decides for the whole pane: a volume name gets the volume divisor
    // without decimals, the others get C's price format.
    if (first != nullptr && IsVolumeName(first->m_szName)) {
      pane->SetAxisFormat(m_nVolDivisor, 0);
    } else {
      pane->SetAxisFormat(m_nPriceDivisor, m_nDecimals);
    }
  }
  if (m_pDataBox != nullptr) {
    m_pDataBox->m_nDivisors[0] = m_legs[0].unit.unit;
    m_pDataBox->m_nDecimalCodes[0] = m_legs[0].unit.decimals;
    m_pDataBox->m_nDivisors[1] = m_legs[1].unit.unit;
    m_pDataBox->m_nDecimalCodes[1] = m_legs[1].unit.decimals;
    m_pDataBox->m_nDivisors[2] = m_nPriceDivisor;
    m_pDataBox->m_nDecimalCodes[2] = m_nDecimals;
  }
}

void CQhTechCompTu::SetTitle() {
  m_strTitle = m_legs[0].name + "与" + m_legs[1].name + " 套利分析 虚拟合约C为" + (m_pBlock->head.ratio ? "比价" : "差价");
}

// The key passed in is ignored, since the legs are fixed when the chart is created. Both legs and
// C are emptied and units, names and scale set up anew; the result is 0 when a leg is not in the
// code tables, else the bar count from Zoom.
int CQhTechCompTu::SetContract(const ST_ContractKey*, CBasePageView* view) {
  m_bHaveReply = 0;
  m_bars.clear();
  m_alignedA.clear();
  m_alignedB.clear();
  m_nWanted = m_nBuilt = 0;
  for (ST_CompLeg& leg : m_legs) {
    ST_ContractKey k = leg.key;
    const ST_CodeRec* rec = FindCodeRec(&k, true);
    if (rec == nullptr) return 0;
    leg.key.index = k.index;
    int16_t decimals = 0;
    uint8_t flag = 0;
    // At least 1, so the unit can serve as a divisor.
    leg.unit.unit = std::max<int32_t>(GetPriceUnit(&k, &decimals, &flag), 1);
    leg.unit.decimals = decimals;
    leg.unit.priceBase = rec->priceBase;
    leg.exchOffset = leg.futures ? QhMarketOffset(leg.key.market) : 0;
    leg.bars.clear();
    leg.used = 0;
    leg.dayVol = leg.dayAmount = 0;
    leg.stamp = 0;
    leg.reqCount = 0;
    leg.name = LegName(leg);
  }
  m_bHaveKey = 1;
  m_key = m_legs[0].key;
  PointLegBars();
  // Needs the units of both legs, and SetTitle needs their names, so both follow the loop.
  InstallScale();
  SetTitle();
  // The panes let go of the old bar pointers before anything is drawn again.
  for (CTechGraph* pane : m_panes) {
    pane->SetPointCount(0);
    pane->m_nBarCount = 0;
    pane->m_pBars = nullptr;
    pane->m_nFirstBar = 0;
  }
  if (m_pDataBox != nullptr) {
    m_pDataBox->m_byFlags = 0;
    m_pDataBox->BuildRows(view, CURSOR_ROWS_COMPARISON);
    m_pDataBox->SetVisible(FALSE, view);
  }
  PlaceBoxes();
  SetCursor(-1, view, -1);
  m_fBarWidth = CHART_DEFAULT_BAR_WIDTH;
  Invalidate(view);
  return Zoom(0, view);
}

void CQhTechCompTu::OnCommData(const ST_CommEvent* e, CBasePageView* view) {
  if (e == nullptr || e->nKind != COMM_DATA || e->nState != COMM_STATE_COMPLETE || e->pData == nullptr) return;
  const size_t size = e->nTotal > 0 ? static_cast<size_t>(e->nTotal) : 0;
  if (size < kHead) return;
  const uint16_t type = LoadLE<uint16_t>(e->pData);
  // Only the third hex digit counts: 0xC938 & 0x0FFF is 0x938, shifted right by 8 it is 9, the
  // digit both request bases carry.
  if (((type & 0x0FFF) >> 8) != 9) return;
  const int16_t tag = ReplyTag(e->pData);
  const int leg = tag == m_legs[0].seq ? 0 : tag == m_legs[1].seq ? 1 : -1;
  if (leg < 0) return;
  if (!TakeLegReply(leg, type, e->pData + kHead, size - kHead, ReplyCount(e->pData))) return;
  m_nTakenTag = tag;
  // A negative reqCount means that leg's answer is still due. C is built only when neither leg is
  // waiting, as a bar of C needs both.
  if (m_legs[0].reqCount < 0 || m_legs[1].reqCount < 0) return;
  BuildVirtual(view);
  const bool doneA = m_legs[0].state == REQ_STATE_DONE, doneB = m_legs[1].state == REQ_STATE_DONE;
  // C cannot grow further back once both legs are at their end, or once one is and the other still
  // has bars left over that find no partner.
  if ((doneA && doneB) || (doneA && m_legs[1].Unused() > 0) || (doneB && m_legs[0].Unused() > 0))
    m_nCombinedState = REQ_STATE_DONE;
  if (m_nBuilt < m_nWanted && m_nCombinedState != REQ_STATE_DONE) {
    // Asks for the shortfall only and leaves m_nWanted alone: 300 wanted and 220 built asks for
    // 80.
    if (auto* page = dynamic_cast<CQhTechCompView*>(view)) page->ReRequest(m_nWanted - m_nBuilt, FALSE);
  }
}

// Takes one reply into a leg and returns false, with the leg unchanged, when the body is too short
// for the n bars or the tail it announces.
bool CQhTechCompTu::TakeLegReply(int i, uint16_t type, const BYTE* body, size_t size, int n) {
  ST_CompLeg& leg = m_legs[i];
  if (n < 0 || static_cast<size_t>(n) * sizeof(ST_KLine) > size) return false;
  const size_t barBytes = static_cast<size_t>(n) * sizeof(ST_KLine);
  const bool tail = type & BAR_REPLY_TAIL;
  if (tail && barBytes + kTail > size) return false;
  std::vector<ST_KLine> bars(static_cast<size_t>(n));
  if (n > 0) std::memcpy(bars.data(), body, barBytes);
  const size_t usable = static_cast<size_t>(UsableReplyBars(bars, !leg.futures));
  for (size_t k = 0; k < usable; ++k) {
    ST_KLine& b = bars[k];
    // Day, week and month bars of futures are moved by the exchange's offset. The sum is made in
    // 64 bits and clamped, so it cannot overflow the 32-bit time.
    if (leg.futures && !IsIntradayPeriod(m_nPeriod))
      b.time = static_cast<int32_t>(std::clamp<int64_t>(int64_t{b.time} + leg.exchOffset, 0, INT32_MAX));
    if (b.volume < 0) b.volume = 0;
  }
  bars.resize(usable);
  if (tail) {
    leg.dayVol = LoadLE<int32_t>(body + barBytes);
    leg.dayAmount = leg.futures ? 0 : LoadLE<int32_t>(body + barBytes + 4);
    // Refresh waits for this mark, so live quotes are not applied before leg B's day totals have
    // arrived.
    if (i == 1) m_bHaveReply = 1;
  }
  // A leg with its local history merges the days into it; the history is complete then.
  if (leg.HasLongHis(m_nPeriod)) {
    MergeLongHis(leg.longHis, bars.data(), static_cast<int>(bars.size()), leg.futures ? m_byChartFlags : 0);
    RebuildLegFromHistory(leg);
    // The leg's bars were replaced as a whole, so the old pairing no longer holds: C is emptied
    // and both used counts go back to 0, the other leg's included, and BuildVirtual starts again
    // from the newest bar.
    leg.used = 0;
    m_bars.clear();
    m_alignedA.clear();
    m_alignedB.clear();
    m_nBuilt = 0;
    m_legs[1 - i].used = 0;
    PointLegBars();
    leg.reqCount = 0;
    leg.state = REQ_STATE_DONE;
    m_nLastReplyCount = 0;
    return true;
  }
  // Older history goes in front of what the leg holds.
  if (leg.bars.empty()) {
    leg.bars = std::move(bars);
  } else {
    const int32_t first = leg.bars.front().time;
    // Only bars older than the first one held are taken, which drops overlaps: with bars held from
    // time 500, a reply of 300, 400, 500, 600 adds 300 and 400. The search relies on ascending
    // times.
    const auto end = std::lower_bound(bars.begin(), bars.end(), first, [](const ST_KLine& b, int32_t t) { return b.time < t; });
    leg.bars.insert(leg.bars.begin(), bars.begin(), end);
  }
  leg.reqCount = 0;
  m_nLastReplyCount = n;
  if (type & BAR_REPLY_NO_OLDER) leg.state = REQ_STATE_DONE;
  return true;
}

bool CQhTechCompTu::BuildVirtual(CBasePageView* view) {
  if (m_scale.divisor == 0) InstallScale();
  // The used counts run from the newest end, so older bars put in front of a leg leave them valid
  // and the pairing goes on where it stopped.
  const ST_CompLegBars a{m_legs[0].bars.data(), static_cast<int>(m_legs[0].bars.size()), m_legs[0].used};
  const ST_CompLegBars b{m_legs[1].bars.data(), static_cast<int>(m_legs[1].bars.size()), m_legs[1].used};
  ST_CompBuild built = BuildVirtualBars(a, b, m_bars.empty(), m_nPeriod, m_scale);
  // Stored even when no bar of C came out, so leg bars already passed over are not tried again.
  m_legs[0].used = built.usedA;
  m_legs[1].used = built.usedB;
  if (built.c.empty()) return false;
  const int added = static_cast<int>(built.c.size());
  const int before = static_cast<int>(m_bars.size());
  m_bars.insert(m_bars.begin(), built.c.begin(), built.c.end());
  m_alignedA.insert(m_alignedA.begin(), built.a.begin(), built.a.end());
  m_alignedB.insert(m_alignedB.begin(), built.b.begin(), built.b.end());
  m_nBuilt += added;
  PointLegBars();
  if (before > 0) {
    // Older bars push the existing ones back, and the cursor has to stay on its bar: cursor 10
    // with 50 bars added becomes 60.
    if (m_nCursor >= 0) m_nCursor += added;
    ComputeIndicators(view, 0, -added);
  } else {
    Recompute(view, TRUE, 0);
  }
  return true;
}

void CQhTechCompTu::ToggleRatioSpread(CBasePageView* view) {
  // The block belongs to the page, so the choice also goes into its screen block and the layouts
  // stored later.
  m_pBlock->head.ratio = m_pBlock->head.ratio ? 0 : 1;
  InstallScale();
  SetTitle();
  std::vector<ST_KLine> c;
  std::vector<ST_KLine> a, b;
  c.reserve(m_bars.size());
  for (size_t i = 0; i < m_alignedA.size() && i < m_alignedB.size(); ++i) {
    ST_KLine bar;
    // A pair that gives no bar in the new mode is left out of all three lists, so their indexes
    // keep matching. No new data is asked for.
    if (!CombineBar(m_alignedA[i], m_alignedB[i], m_scale, &bar)) continue;
    c.push_back(bar);
    a.push_back(m_alignedA[i]);
    b.push_back(m_alignedB[i]);
  }
  m_bars = std::move(c);
  m_alignedA = std::move(a);
  m_alignedB = std::move(b);
  PointLegBars();
  // Becomes -1, no cursor, when no bar is left.
  if (m_nCursor >= m_nBarCount) m_nCursor = m_nBarCount - 1;
  Recompute(view, TRUE, 0);
  UpdateDataBox(view);
}

bool CQhTechCompTu::UpdateLegLive(ST_CompLeg& leg, bool* opened) {
  ST_ContractKey k = leg.key;
  const ST_CodeRec* rec = FindCodeRec(&k, true);
  if (rec == nullptr || k.index < 0 || leg.bars.empty()) return false;
  if (leg.futures ? (g_pQhHq == nullptr || k.index >= g_nQhCodes) : (g_pZqHq == nullptr || k.index >= g_nZqCodes)) return false;
  const int16_t stamp = leg.futures ? g_pQhHq[k.index].stamp : g_pZqHq[k.index].stamp;
  // An unchanged stamp means no new quote for this leg. The new stamp is kept even if a word below
  // is not positive, so that quote is not looked at twice.
  if (stamp == leg.stamp) return false;
  leg.stamp = stamp;
  for (int w = 5; w <= 8; ++w) {
    const int32_t v = leg.futures ? g_pQhHq[k.index].Word(w) : g_pZqHq[k.index].Word(w);
    if (v <= 0) return false;
  }
  // The quote is applied to a copy of the last bar; opened then tells whether the copy is a new
  // bar to append or the last one to overwrite.
  ST_KLine bar = leg.bars.back();
  LiveBarContext ctx;
  ctx.period = m_nPeriod;
  ctx.chartFlags = leg.futures ? m_byChartFlags : 0;
  ctx.exchOffset = leg.exchOffset;
  ctx.dayVol = leg.dayVol;
  ctx.dayAmount = leg.dayAmount;
  *opened = leg.futures ? ApplyTickToBar(bar, g_pQhHq[k.index], *rec, ctx) : ApplyTickToBar(bar, g_pZqHq[k.index], *rec, ctx);
  leg.dayVol = ctx.dayVol;
  leg.dayAmount = ctx.dayAmount;
  if (leg.HasLongHis(m_nPeriod) && m_nPeriod == PERIOD_DAY) {
    if (*opened || leg.longHis.bars.empty()) {
      AppendLongHisBar(leg.longHis, bar);
    } else {
      leg.longHis.bars.back() = bar;
      // Moves the write position back to the changed last bar, never forward: with 500 bars, 500
      // becomes 499 while 420 stays.
      leg.longHis.writeFrom = std::min(leg.longHis.writeFrom, leg.longHis.Count() - 1);
    }
  }
  if (*opened) {
    leg.bars.push_back(bar);
    // Keeps the next bar to pair in place: of 300 bars with 200 used it is index 99, and with 301
    // and 201 it still is.
    ++leg.used;
  } else {
    leg.bars.back() = bar;
  }
  return true;
}

void CQhTechCompTu::Refresh(CBasePageView* view) {
  if (!m_bHaveReply || m_bars.empty()) return;
  bool opened[2] = {};
  // Both legs are updated before the test, so a change in A does not keep B from being read.
  const bool a = UpdateLegLive(m_legs[0], &opened[0]);
  const bool b = UpdateLegLive(m_legs[1], &opened[1]);
  if (!a && !b) return;
  // The newer leg decides; the other's last close stands flat where it has no bar of the period.
  ST_KLine x = m_legs[0].bars.back(), y = m_legs[1].bars.back();
  const int cmp = CompareTimes(x.time, y.time, m_nPeriod);
  if (cmp > 0) {
    const int32_t t = x.time;
    // The flat bar takes the newer bar's time, so that both sides of the pair stand for the same
    // period.
    y = FlatBar(y);
    y.time = t;
  } else if (cmp < 0) {
    const int32_t t = y.time;
    x = FlatBar(x);
    x.time = t;
  }
  ST_KLine c;
  if (!CombineBar(x, y, m_scale, &c)) return;
  const int before = m_nBarCount;
  // Same period replaces C's last bar, a later one is appended, and an earlier one is dropped
  // because C only grows at its end here.
  if (CompareTimes(c.time, m_bars.back().time, m_nPeriod) == 0) {
    m_bars.back() = c;
    m_alignedA.back() = x;
    m_alignedB.back() = y;
  } else if (c.time > m_bars.back().time) {
    m_bars.push_back(c);
    m_alignedA.push_back(x);
    m_alignedB.push_back(y);
    ++m_nBuilt;
  } else {
    return;
  }
  PointLegBars();
  const int index = m_nBarCount - 1;
  const ST_BarSet set{m_nBarCount, index, m_pBars};
  for (CTechGraph* pane : m_panes) pane->SetBars(set, view, 0);
  if (m_nCursor >= 0 && m_nCursor == index) UpdateDataBox(view);
  if (m_nBarCount != before) Invalidate(view);
}

void CQhTechCompTu::GetDrawingKey(ST_DrawingKey* out) const {
  // Zeroed first, so bytes not set below have a fixed value. Both legs, their selectors and the
  // period make up the key.
  std::memset(out, 0, sizeof *out);
  std::memcpy(out->key, &m_legs[0].key, sizeof out->key);
  std::memcpy(out->key2, &m_legs[1].key, sizeof out->key2);
  out->selector = m_legs[0].selector;
  out->selector2 = m_legs[1].selector;
  out->period = static_cast<uint8_t>(m_nPeriod);
}

// Besides answering, this marks each leg with a local history as done. The result is 0 only when
// both legs have one, and -1 otherwise, intraday periods included.
int CQhTechCompTu::NeedsServerHistory() {
  if (IsIntradayPeriod(m_nPeriod)) return -1;
  for (ST_CompLeg& leg : m_legs)
    if (leg.HasLongHis(m_nPeriod)) leg.state = REQ_STATE_DONE;
  if (m_legs[0].HasLongHis(m_nPeriod) && m_legs[1].HasLongHis(m_nPeriod)) {
    m_nCombinedState = REQ_STATE_DONE;
    return 0;
  }
  return -1;
}

void CQhTechCompTu::UpdateDataBox(CBasePageView* view) {
  if (m_pDataBox == nullptr) return;
  if (m_nCursor < 0 || m_nCursor >= m_nBarCount || m_nCursor >= static_cast<int>(m_alignedA.size())) {
    m_pDataBox->SetVisible(FALSE, view);
    return;
  }
  const size_t i = static_cast<size_t>(m_nCursor);
  const ST_KLine* bars[3] = {&m_alignedA[i], &m_alignedB[i], &m_bars[i]};
  ST_CursorBar b{};
  b.v[0] = CTimeToIntDate(CTime(m_bars[i].time), IsIntradayPeriod(m_nPeriod));
  // Values are grouped by price, each group in the order A, B, C: opens in 1 to 3, highs in 4 to
  // 6, lows in 7 to 9, closes in 10 to 12. C's close is thus v[12].
  for (int s = 0; s < 3; ++s) {
    b.v[1 + s] = bars[s]->open;
    b.v[4 + s] = bars[s]->high;
    b.v[7 + s] = bars[s]->low;
    b.v[10 + s] = bars[s]->close;
  }
  b.v[13] = bars[0]->volume;
  b.v[14] = bars[1]->volume;
  m_pDataBox->SetVisible(TRUE, view);
  m_pDataBox->FillFromBar(b, view, nullptr);
}

void CQhTechCompTu::RememberCurrentLayout(CBasePageView* view) {
  if (m_panes.empty()) return;
  // A pane without height has not been laid out yet, and its sizes would spoil the stored layout.
  for (CTechGraph* pane : m_panes)
    if (pane->m_position.Height() <= 0) return;
  const ST_ChartLayout current = CurrentLayout(view);
  std::memcpy(m_pBlock->chartLayout, &current, sizeof current);
  const ST_ChartLayoutStore& store = g_chartLayouts[LAYOUT_COMPARE];
  if (!store.hasDefault || store.defaultLayout[0] == 0) SaveLayoutAsDefault(LAYOUT_COMPARE, current);
  StoreCompLayout(*m_pBlock, static_cast<int32_t>(CurrentTime()));
  m_layout.hasLayout = true;
  m_layout.layout = current;
}

CQhTechCompTu::~CQhTechCompTu() {
  // Each history is handed over with the same offset it was loaded with.
  for (const ST_CompLeg& leg : m_legs) FlushLongHis(leg.longHis, leg.exchOffset);
}

void CQhTechCompTu::RebuildLegFromHistory(ST_CompLeg& leg) {
  std::vector<ST_KLine> folded;
  int count = 0;
  const ST_KLine* bars = ::RebuildFromLongHis(leg.longHis, m_nPeriod, folded, &count);
  if (bars == nullptr || count <= 0) return;
  // The result points either into folded, which can be moved away, or into the history's own bars,
  // which must be copied because the history goes on using them. Without any bars the leg keeps
  // what it has.
  if (bars == folded.data()) {
    leg.bars = std::move(folded);
  } else {
    leg.bars.assign(bars, bars + count);
  }
}

void CQhTechCompTu::RebuildC(CBasePageView* view) {
  m_bars.clear();
  m_alignedA.clear();
  m_alignedB.clear();
  m_nBuilt = 0;
  for (ST_CompLeg& leg : m_legs) leg.used = 0;
  PointLegBars();
  BuildVirtual(view);
}

int32_t CQhTechCompTu::LoadLegHistory(int i, CBasePageView* view) {
  ST_CompLeg& leg = m_legs[i];
  const int32_t local = ::LoadLocalHistory(leg.longHis, leg.key, m_nPeriod, leg.selector, leg.futures ? m_byChartFlags : 0,
                                           leg.exchOffset, CurrentTime());
  if (local == HIST_ALREADY_LOADED || local > 0) {
    RebuildLegFromHistory(leg);
    // While the other leg still waits for its answer, C is left to OnCommData, which builds it
    // when that answer is in.
    if (m_legs[1 - i].reqCount >= 0) RebuildC(view);
  }
  return local;
}

void CQhTechCompTu::ApplyLongHis(CBasePageView* view, BOOL notify) {
  // C needs both sides, so nothing is rebuilt until each leg has its local history.
  if (!m_legs[0].HasLongHis(m_nPeriod) || !m_legs[1].HasLongHis(m_nPeriod)) return;
  for (ST_CompLeg& leg : m_legs) RebuildLegFromHistory(leg);
  RebuildC(view);
  if (notify && view != nullptr && view->GetSafeHwnd() != 0) view->PostMessage(UM_REFRESH_PANES, 0, 0);
}
