// A stock chart's extras: its ex-rights records and the price adjustment they drive, the tips of its
// ex-rights and information marks, and its information index with the server's replies.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "chart/f10_files.h"
#include "chart/f10_reply.h"
#include "chart/info_index.h"
#include "chart/price_adjust.h"
#include "chart/tech_graph.h"
#include "chart/tech_tu.h"
#include "core/common_utils.h"
#include "core/input_log.h"
#include "core/message_windows.h"
#include "market/info_dlg.h"
#include "pages/base_page_view.h"

namespace {

// Height in pixels of the two bands that answer the mouse: the plot's bottom one for ex-rights
// marks, its top one for information marks.
constexpr int kTipStrip = 10;
constexpr int kTipOffset = 5;
constexpr int kThinBarReach = 3;
// A mark's icon is 16 pixels wide, drawn from its bar's x - 3: its middle lies 5 pixels right of the bar.
constexpr int kMarkSize = 16;
constexpr int kMarkCentre = 5;

// The market's high four bits decide: 0x12 and 0x21 count as stock markets, 0x30 does not.
bool IsStockMarket(uint8_t market) { return (market >> 4) == 1 || (market >> 4) == 2; }

// Null while no hook is set, so callers must test the result.
CHintPopup* HintPopup() { return g_pageViewHooks.hintPopup != nullptr ? g_pageViewHooks.hintPopup() : nullptr; }

}  // namespace

// ---- ex-rights and price adjustment ----

int CTechTu::LoadExRights() {
  // All three are emptied before the first early return, so a chart switched to a contract without
  // records keeps none of the last one's.
  m_exRights.clear();
  m_exRightsEventOf.clear();
  m_exRightsStock = ExRightsStock{};
  if (!IsStockMarket(m_key.market) || m_byKind == CHART_KIND_TICK) return 0;
  const std::string folder = static_cast<const char*>(InfoFolder());
  if (ReadStockExRights(folder, m_key.market, m_key.code, &m_exRightsStock) != ExRightsRead::kFound) return 0;
  m_exRights = BuildExRightsRecs(m_exRightsStock, m_nPriceDivisor, &m_exRightsEventOf);
  // The two lists run in parallel, an event index for each record, so they are cut to the same
  // length; resize keeps the front.
  if (m_exRights.size() > static_cast<size_t>(PRICE_ADJUST_MOST_EVENTS)) {
    LogBadInput(ExRightsStoreName(m_key.market), "more events than a chart takes: the newest kept", m_exRights.size());
    m_exRights.resize(PRICE_ADJUST_MOST_EVENTS);
    m_exRightsEventOf.resize(PRICE_ADJUST_MOST_EVENTS);
  }
  return static_cast<int>(m_exRights.size());
}

// The chosen mode alone is not enough: adjustment needs records, a period that is not intraday, a
// K-line chart and no trend days.
bool CTechTu::PriceAdjustOn() const {
  return m_byAdjust != PRICE_ADJUST_NONE && !m_exRights.empty() && !IsIntradayPeriod(m_nPeriod) && m_byKind == CHART_KIND_KLINE &&
         m_nDaysWanted == 0;
}

// m_bars stays raw; the panes read m_pBars, which is pointed at an adjusted copy while adjustment
// is on. Pass fresh when bars before the last one, the records or the mode changed, since the
// short path redoes the last bar only.
void CTechTu::ApplyPriceAdjust(BOOL fresh) {
  if (!PriceAdjustOn() || m_bars.empty()) {
    // The raw bars go back to the panes only from the adjusted copy; other buffers stay as they are.
    if (!m_adjusted.empty() && m_pBars == m_adjusted.data()) {
      // The pointer must leave m_adjusted before the clear below, or the panes would read bars
      // that are gone.
      m_pBars = m_bars.empty() ? nullptr : m_bars.data();
      m_nBarCount = static_cast<int>(m_bars.size());
    }
    m_adjusted.clear();
    m_barDates.clear();
    return;
  }
  const int count = static_cast<int>(m_bars.size());
  const int32_t reference = PriceAdjustReference(m_byAdjust);
  // A size that differs means a bar was added or the copy is empty, so the whole range is adjusted
  // anew.
  if (fresh || m_adjusted.size() != m_bars.size()) {
    m_adjusted = m_bars;
    m_barDates.resize(m_bars.size());
    for (size_t i = 0; i < m_bars.size(); ++i) m_barDates[i] = CTimeToIntDate(CTime(m_bars[i].time), false);
    AdjustPrices(m_adjusted.data(), m_barDates.data(), count, 0, count - 1, m_exRights.data(), static_cast<int>(m_exRights.size()),
                 reference);
  } else {
    // A push moves the last bar within its day: its date is known unless its time moved.
    if (m_adjusted.back().time != m_bars.back().time) m_barDates.back() = CTimeToIntDate(CTime(m_bars.back().time), false);
    // The raw bar is copied in again first; adjusting the copy as it stands would apply the
    // adjustment twice.
    m_adjusted.back() = m_bars.back();
    AdjustPrices(m_adjusted.data(), m_barDates.data(), count, count - 1, count - 1, m_exRights.data(),
                 static_cast<int>(m_exRights.size()), reference);
  }
  m_pBars = m_adjusted.data();
  m_nBarCount = count;
}

void CTechTu::SetPriceAdjust(int mode, CBasePageView* view) {
  // A mode with no reference is refused, and the current one stays.
  if (mode != PRICE_ADJUST_NONE && PriceAdjustReference(static_cast<uint8_t>(mode)) == 0) return;
  if (mode == m_byAdjust) return;
  // Kept even when there is nothing to recompute now, because PriceAdjustOn reads it again once
  // records or bars arrive.
  m_byAdjust = static_cast<BYTE>(mode);
  if (m_exRights.empty() || IsIntradayPeriod(m_nPeriod) || m_bars.empty()) return;
  Recompute(view, TRUE, 0);
}

void CTechTu::FormatExRights(const ST_ExRightsRec& rec, CString* caption, CString* text) const {
  const ST_ExRightsDetail* details = nullptr;
  int count = 0;
  // The record's index comes from its address, so rec must be an element of m_exRights itself, not
  // a copy. An index out of range gives a text without details.
  const ptrdiff_t i = &rec - m_exRights.data();
  if (i >= 0 && static_cast<size_t>(i) < m_exRightsEventOf.size()) {
    const ST_ExRightsEvent& ev = m_exRightsStock.events[static_cast<size_t>(m_exRightsEventOf[static_cast<size_t>(i)])];
    details = m_exRightsStock.details.data() + ev.firstDetail;
    count = ev.detailCount;
  }
  ::FormatExRights(rec, details, count, caption, text);
}

// ---- tips and the information list ----

BOOL CTechTu::ShowExRightsTip(CPoint logical, CPoint screen, CBasePageView* view) {
  (void)view;
  // Marks answer only on the daily K-line chart of a stock.
  if (m_panes.empty() || m_nPeriod != PERIOD_DAY || m_byKind != CHART_KIND_KLINE || !IsStockMarket(m_key.market)) return FALSE;
  if (m_exRights.empty() && m_infoItems.empty()) return FALSE;
  const CTechGraph* pane = m_panes[0];
  const CRect& plot = pane->m_rcPlot;
  if (logical.x < plot.left || logical.x >= plot.right) return FALSE;
  const bool bottom = logical.y >= plot.bottom - kTipStrip && logical.y < plot.bottom;
  const bool top = logical.y >= plot.top && logical.y < plot.top + kTipStrip;
  if (!bottom && !top) return FALSE;
  CHintPopup* popup = HintPopup();
  if (popup == nullptr) return FALSE;
  // The bars whose mark (drawn from x - 3, kMarkSize wide) lies under the mouse, the nearest mark's
  // first; bars of a pixel or less also answer within three pixels of their column.
  const float spacing = std::max(pane->m_fBarSpacing, 1e-6f);
  const int reach = std::max(kMarkSize / 2, spacing <= 1 ? kThinBarReach : 0);
  // An estimate of the bar under the mouse from the bar spacing; the loop then checks its
  // neighbours by their real positions.
  const int centre = pane->m_nFirstBar + static_cast<int>(std::floor((logical.x - kMarkCentre - plot.left - 2) / spacing));
  // With a reach of 8 and bars 3 pixels apart this is 3 + 1 = 4 bars to each side.
  const int span = static_cast<int>(std::ceil(reach / spacing)) + 1;
  const void* found = nullptr;
  int bestDistance = 0;
  for (int bar = std::max(centre - span, pane->m_nFirstBar); bar <= centre + span; ++bar) {
    const int x = pane->GetBarX(bar);
    if (x < 0) continue;
    // The nearer of the icon's middle and the bar's column counts: for a bar at 100 and the mouse
    // at 103, the smaller of 2 and 3.
    const int distance = std::min(std::abs(x + kMarkCentre - logical.x), std::abs(x - logical.x));
    // At equal distances the earlier bar keeps the tip.
    if (distance > reach || (found != nullptr && distance >= bestDistance)) continue;
    const void* entry = bottom ? static_cast<const void*>(FindExRightsItem(bar)) : static_cast<const void*>(FindInfoItemOf(bar));
    if (entry == nullptr) continue;
    found = entry;
    bestDistance = distance;
  }
  if (found == nullptr) return FALSE;
  const int ownerValue = bottom ? CHART_TIP_EXRIGHTS : CHART_TIP_INFO_ITEM;
  // The same tip is already up, so it is left where it is and the call still reports a hit.
  if (popup->m_bShown && popup->m_pOwnerTag == found && popup->m_nOwnerValue == ownerValue) return TRUE;
  CString caption, text;
  if (bottom) {
    FormatExRights(*static_cast<const ST_ExRightsRec*>(found), &caption, &text);
  } else {
    const auto* item = static_cast<const ST_InfoItem*>(found);
    // 20240315 splits into 2024, 03 and 15.
    caption.Format("%04d-%02d-%02d ", item->date / 10000, item->date / 100 % 100, item->date % 100);
    // The title may fill its array without a closing zero, so its length is bounded by the array.
    text = CString(item->title, static_cast<int>(strnlen(item->title, sizeof item->title)));
  }
  // The entry's address goes along as the tag, by which the next mouse move and ShowStockInfoList
  // recognise it.
  popup->ShowAt(screen.x + kTipOffset, screen.y, caption, text, const_cast<void*>(found), ownerValue);
  return TRUE;
}

void CTechTu::ShowStockInfoList(CBasePageView* view) {
  CHintPopup* popup = HintPopup();
  if (popup == nullptr || !popup->m_bShown || popup->m_nOwnerValue != CHART_TIP_INFO_ITEM || m_infoItems.empty()) return;
  CInfoDlg* dlg = F10InfoDlg();
  if (dlg == nullptr) return;
  const ST_InfoItem* current = nullptr;
  // The tag is only compared, not read through, so one left from a replaced list matches no item
  // and current stays null.
  for (const ST_InfoItem& item : m_infoItems)
    if (&item == popup->m_pOwnerTag) current = &item;
  dlg->ShowInfoMineList(MakeWireKey(m_key), m_infoItems.data(), static_cast<int>(m_infoItems.size()), current, view,
                        m_nDaysWanted > 0 ? INFO_KIND_REALTIME_LIST : INFO_KIND_HISTORY_LIST);
}

// ---- the information index ----

void CTechTu::SetInfoItems(std::vector<ST_InfoItem> items) {
  // The items keep their order; the dates are held apart, sorted and without duplicates, as the
  // binary search in FindInfoItemOf requires.
  m_infoItems = std::move(items);
  m_infoDates.clear();
  for (const ST_InfoItem& item : m_infoItems) m_infoDates.push_back(item.date);
  std::sort(m_infoDates.begin(), m_infoDates.end());
  m_infoDates.erase(std::unique(m_infoDates.begin(), m_infoDates.end()), m_infoDates.end());
  LatestInfoItem(m_infoItems.data(), m_infoItems.size(), &m_nInfoLatestDate, &m_nInfoLatestTime);
}

// Most bars are answered by the date search alone; with several items on one date the first in the
// list is returned.
const ST_InfoItem* CTechTu::FindInfoItemOf(int bar) const {
  const int32_t date = BarDateCode(bar);
  if (date == 0 || !std::binary_search(m_infoDates.begin(), m_infoDates.end(), date)) return nullptr;
  for (const ST_InfoItem& item : m_infoItems)
    if (item.date == date) return &item;
  return nullptr;
}

void CTechTu::LoadInfoIndex() {
  InfoIndexFile file;
  ReadInfoIndex(InfoIndexPath(MakeWireKey(m_key)), &file);
  SetInfoItems(std::move(file.items));
}

void CTechTu::OnInfoIndexReply(const uint8_t* packet, size_t size, CBasePageView* view) {
  if (!IsStockMarket(m_key.market) || m_byKind != CHART_KIND_KLINE) return;
  const ST_WireKey key = MakeWireKey(m_key);
  // Another chart's reply reaches every chart of the view: only a refusal of one for this stock counts.
  if (size >= INFO_INDEX_REPLY_KEY + sizeof key && std::memcmp(packet + INFO_INDEX_REPLY_KEY, &key, sizeof key) != 0) return;
  const std::string path = InfoIndexPath(key);
  InfoIndexFile file;
  ReadInfoIndex(path, &file);
  // With nothing read from the file, the items already held are the base of the merge, so they are
  // not lost.
  if (file.items.empty()) file.items = m_infoItems;
  // A non-null result is the reason for refusal: file and chart then stay as they were.
  if (const char* why = MergeInfoIndexReply(packet, size, key, &file)) {
    LogBadInput("information-index reply", why, size);
    return;
  }
  // A failed write is only logged; the merged items are still shown.
  if (!WriteInfoIndex(path, file)) LogBadInput("information-index reply", "the index could not be written", size);
  SetInfoItems(std::move(file.items));
  Invalidate(view);
}
