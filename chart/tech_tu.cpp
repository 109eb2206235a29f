/*
 * Runs one chart: builds its panes from a saved layout or a default list, points them at a
 * contract and period, and keeps the bars they read. The constructor fixes key, period, session
 * and margins before it makes panes, then calls SetPeriod, which goes on to SetContract to empty
 * the bar state and format the axes. Bars rebuilt from the long history land in m_bars, with
 * m_pBars pointing into it. RegisterDrawObjs passes the drawn objects to the view, and from then
 * on the destructor leaves them alone.
 */
#include "chart/tech_tu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "chart/chart_data_dlg.h"
#include "chart/interval_stat_dlg.h"
#include "chart/tech_analysis_obj.h"
#include "chart/tech_graph.h"
#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/page_types.h"
#include "core/sys_control.h"
#include "core/trade_session.h"
#include "platform/ui/answerer.h"
#include "pages/base_page_view.h"
#include "pages/cursor_info_table.h"
#include "pages/draw_title.h"
#include "pages/header_tables.h"
#include "platform/afx/bytes.h"

IMPLEMENT_DYNAMIC(CTechTu, CDrawObj)

namespace {

// Matches "VOL" in capitals anywhere in the name, so a longer name containing it counts as volume
// too.
bool IsVolumeName(const char* name) { return name != nullptr && std::strstr(name, "VOL") != nullptr; }

// The variety part of a futures name, by its bytes: 4 when the fifth is ASCII, else 5 when the sixth
// is, else 7 when the seventh is not, else 6. A GBK trail byte may lie below 0x80, so a cut that
// falls inside a double-byte character takes the whole character.
CString VarietyPrefix(const char* name, size_t size) {
  // An index past the field reads as ASCII, so a short field is never read beyond its end.
  auto ascii = [&](size_t i) { return i >= size || static_cast<uint8_t>(name[i]) < 0x80; };
  const size_t cut = std::min(size, ascii(4) ? size_t{4} : ascii(5) ? size_t{5} : !ascii(6) ? size_t{7} : size_t{6});
  // Steps by whole characters and may pass the cut by one byte: with a cut of 5 and three
  // double-byte characters, n goes 2, 4, 6.
  size_t n = 0;
  while (n < cut && name[n] != '\0') n += static_cast<uint8_t>(name[n]) >= 0x81 && n + 1 < size && name[n + 1] != '\0' ? 2 : 1;
  while (n > 0 && name[n - 1] == ' ') --n;
  return CString(name, static_cast<int>(n));
}

}  // namespace

CTechTu::CTechTu() { InitMembers(); }

CTechTu::CTechTu(CBasePageView* view, const ST_ContractKey* key, int period, BYTE chartFlags, int selector, int days) {
  InitMembers();
  // The scale until a contract is installed.
  m_nPriceDivisor = 1000;
  m_nDecimals = 2;
  m_byChartFlags = chartFlags;
  // A selector outside 1 to 8 becomes 0, which gives the plain contract title.
  m_bySelector = static_cast<BYTE>(selector > 0 && selector <= 8 ? selector : 0);
  if (key != nullptr) m_key = *key;
  m_nPeriod = period;
  // From here on m_nDaysWanted > 0 marks a day chart; it needs one-minute bars and a contract. A
  // request for 9 days is held to 5.
  if (days > 0 && period == PERIOD_MIN1 && key != nullptr) {
    m_pSession = IsQhMarket(key->market) ? FindTradeSession(*key) : g_nJyTimes > 0 ? &g_pJyTimes[0] : nullptr;
    // A night contract shows one day, night part first.
    m_nDaysWanted = m_pSession != nullptr && m_pSession->kind == 'N' ? 1 : std::clamp(days, 1, 5);
    CalcMargins();
  }
  // LayoutKey reads the key, selector, flags and period, so all four must be set by now.
  m_layout = SelectLayout(LayoutKey(), m_nDaysWanted > 0);
  if (m_nDaysWanted > 0) {
    CreatePanes(view, kDefaultTrendIndicators, static_cast<int>(std::size(kDefaultTrendIndicators)));
  } else {
    CreatePanes(view, kDefaultKLineIndicators, static_cast<int>(std::size(kDefaultKLineIndicators)));
  }
  m_pTimeLabel = new CTitleStrip(CRect(0, 0, 90, 17), "", m_pAxisFont, DT_RIGHT);
  m_pValueLabel = new CTitleStrip(CRect(0, 0, 64, 17), "", m_pAxisFont, DT_RIGHT);
  CreateBoxes(view);
  // With relayout FALSE nothing is saved and the layout chosen above stays in force.
  SetPeriod(period, key, view, FALSE);
}

void CTechTu::InitMembers() {
  m_byKind = CHART_KIND_KLINE;
  m_pAxisFont = GetSchemeFont(3);
  m_nTextHeight = 14 + 2;
  CalcMargins();
}

// The dialogs are told first, while the chart is still whole, and the long history is flushed
// before its members go.
CTechTu::~CTechTu() {
  if (m_pDataViewer != nullptr) m_pDataViewer->ChartGone();
  if (m_pIntervalDlg != nullptr) m_pIntervalDlg->ChartGone();
  FlushLongHis(m_longHis, m_nExchOffset);
  if (m_bOwnsObjects) {
    DeletePanes();
    delete m_pTimeLabel;
    delete m_pValueLabel;
    delete m_pDataBox;
    delete m_pTitleBox;
  }
}

// Deletes without looking at m_bOwnsObjects, so it may run only while the chart still owns its
// panes.
void CTechTu::DeletePanes() {
  for (CTechGraph* pane : m_panes) delete pane;
  m_panes.clear();
}

// ---- what the panes read ----

int32_t CTechTu::BarDateCode(int bar) const {
  // 0 stands for "no such bar"; both lookups below test for it, so a bad index finds nothing.
  if (m_pBars == nullptr || bar < 0 || bar >= m_nBarCount) return 0;
  return CTimeToIntDate(CTime(m_pBars[bar].time), false);
}

// The result points into m_exRights and holds only until that vector changes. The search is
// linear, so the records need no order.
ST_ExRightsRec* CTechTu::FindExRightsItem(int bar) {
  const int32_t date = BarDateCode(bar);
  if (date == 0) return nullptr;
  auto it = std::find_if(m_exRights.begin(), m_exRights.end(), [date](const ST_ExRightsRec& m) { return m.date == date; });
  return it == m_exRights.end() ? nullptr : &*it;
}

// The binary search needs m_infoDates in ascending order.
bool CTechTu::FindInfoItem(int bar) const {
  const int32_t date = BarDateCode(bar);
  return date != 0 && std::binary_search(m_infoDates.begin(), m_infoDates.end(), date);
}

// ---- panes ----

CTechGraph* CTechTu::MakePane(CBasePageView* view, int index, const char* name, const ST_ChartIndEntry* saved) {
  auto* pane = new CTechGraph(view, this, index, m_rcPaneArea, m_rcMargins, name, m_byChartFlags, saved);
  // A pane without a first indicator is useless and is dropped here; callers must expect nullptr.
  if (pane->FirstIndicator() == nullptr) {
    delete pane;
    return nullptr;
  }
  pane->SetBarWidth(m_fBarWidth, nullptr);
  return pane;
}

ST_LayoutKey CTechTu::LayoutKey() const {
  ST_LayoutKey k{};
  k.key = m_key;
  // The chart's own selector replaces the one inside the key, so layouts are told apart by what
  // the chart shows.
  k.key.selector = m_bySelector;
  k.chartFlags = m_byChartFlags;
  k.period = static_cast<uint8_t>(m_nPeriod);
  return k;
}

// Pane numbers in the entries must count up from 0, with the entries of one pane together. For 0,
// 0, 1 the first makes a pane, the second adds to it and the third makes the next; a number that
// is neither current nor expected is skipped. False means no pane was made.
bool CTechTu::CreateLayoutPanes(CBasePageView* view, const char* const* names, int count) {
  if (!m_layout.hasLayout || m_layout.layout.paneCount == 0) return false;
  int current = -1, expect = 0;
  for (int i = 0; i < kLayoutMaxEntries; ++i) {
    const ST_ChartIndEntry& e = m_layout.layout.entries[i];
    if (e.name[0] == 0) break;
    if (i == 0 && e.pane != 0) break;
    // The extra byte keeps the name terminated even when it fills the whole saved field.
    char name[kLayoutNameSize + 1] = {};
    std::memcpy(name, e.name, kLayoutNameSize);
    // Only a comparison chart has a second axis: its pane's overlay comes back with the layout.
    if (e.pane & IND_ENTRY_SECOND_AXIS) {
      if (m_byKind != CHART_KIND_COMPARISON || m_panes.empty() || (e.pane & ~IND_ENTRY_SECOND_AXIS) != current) continue;
      CTechGraph* pane = m_panes.back();
      if (CTechAnalysisObj* ind = pane->CreateIndicatorByName(name)) {
        if (ind->IsFormula()) ind->ApplySavedParams(e);
        // A refused indicator still belongs to this method and is deleted; an accepted one belongs
        // to the pane.
        if (!pane->SetIndicator(ind, view, m_nPriceDivisor, m_nDecimals, SET_IND_SECOND_AXIS)) delete ind;
      }
      continue;
    }
    if (e.pane == current && !m_panes.empty()) {
      CTechGraph* pane = m_panes.back();
      if (CTechAnalysisObj* ind = pane->CreateIndicatorByName(name)) {
        if (ind->IsFormula()) ind->ApplySavedParams(e);
        pane->AddIndicator(ind, FALSE);
      }
    } else if (e.pane == expect) {
      ++expect;
      // expect has moved on but current has not: if pane 1 is skipped, its other entries match
      // neither 0 nor 2 and drop out, while pane 2 is still made.
      if ((m_byChartFlags & CHART_FLAG_NO_VOLUME) && IsVolumeName(name)) continue;
      const int index = static_cast<int>(m_panes.size());
      CTechGraph* pane = MakePane(view, index, name, &e);
      // A pane whose indicator is not known takes the default of its place.
      if (pane == nullptr && count > 0) pane = MakePane(view, index, names[index < count ? index : 0]);
      if (pane != nullptr) m_panes.push_back(pane);
      current = e.pane;
    }
  }
  return !m_panes.empty();
}

void CTechTu::CreatePanes(CBasePageView* view, const char* const* names, int count) {
  DeletePanes();
  if (CreateLayoutPanes(view, names, count)) {
    LayoutSubObjects(view);
    return;
  }
  DeletePanes();
  for (int i = 0; i < count; ++i) {
    // The index comes from the panes made so far, not from i, so skipping a volume pane leaves no
    // gap in the numbering.
    if ((m_byChartFlags & CHART_FLAG_NO_VOLUME) && IsVolumeName(names[i])) continue;
    if (CTechGraph* pane = MakePane(view, static_cast<int>(m_panes.size()), names[i])) m_panes.push_back(pane);
  }
  LayoutSubObjects(view);
}

void CTechTu::RegisterDrawObjs(CBasePageView* view) {
  // Returns before ownership is given up, so without a view the destructor still deletes the
  // objects.
  if (view == nullptr) return;
  for (CTechGraph* pane : m_panes) view->AddPane(pane);
  view->AddPane(this);
  if (m_pTitleBox != nullptr) view->AddPane(m_pTitleBox);
  if (m_pDataBox != nullptr) view->AddPane(m_pDataBox);
  if (m_pTimeLabel != nullptr) view->AddPane(m_pTimeLabel);
  if (m_pValueLabel != nullptr) view->AddPane(m_pValueLabel);
  m_bOwnsObjects = 0;
}

// ---- period and contract ----

ST_ChartLayout CTechTu::CurrentLayout(CBasePageView* view) {
  // A maximised pane is a passing look: the heights are the ones it gave back.
  const int maximised = m_nMaximisedPane;
  // The panes are laid out again without the maximised one so that real heights can be measured;
  // the state is put back before returning.
  if (maximised >= 0) {
    m_nMaximisedPane = -1;
    LayoutSubObjects(view);
  }
  std::vector<int> heights;
  ST_ChartIndEntry buf[kLayoutMaxEntries] = {};
  int count = 0;
  for (CTechGraph* pane : m_panes) {
    heights.push_back(pane->m_position.Height());
    pane->StoreEntries(buf, &count);
  }
  // Heights are stored with the height of the window's client area, or of the chart's own
  // rectangle when there is no window yet.
  CRect client = m_position;
  if (view != nullptr && view->GetSafeHwnd() != 0) view->GetClientRect(&client);
  ST_ChartLayout current{};
  StoreLayout(current, heights.data(), static_cast<int>(heights.size()), client.Height(),
              std::vector<ST_ChartIndEntry>(buf, buf + count));
  if (maximised >= 0) {
    m_nMaximisedPane = maximised;
    LayoutSubObjects(view);
  }
  return current;
}

void CTechTu::RememberCurrentLayout(CBasePageView* view) {
  // With no panes an empty layout would be stored over a useful one.
  if (m_panes.empty()) return;
  const ST_ChartLayout current = CurrentLayout(view);
  const int slot = RememberLayout(LayoutStoreFor(m_nDaysWanted > 0, m_nPeriod), LayoutKey(), m_layout, current, false, static_cast<int32_t>(CurrentTime()));
  // m_layout now names the slot just written, so the next save starts from it. A negative slot
  // leaves the earlier choice as it was.
  if (slot >= 0) {
    m_layout.hasLayout = true;
    m_layout.layout = current;
    m_layout.slot = slot;
    m_layout.match = LAYOUT_MATCH_EXACT;
  }
}

void CTechTu::OnViewDestroy(CBasePageView* view) { RememberCurrentLayout(view); }

int CTechTu::SetPeriod(int period, const ST_ContractKey* key, CBasePageView* view, BOOL relayout) {
  // Must come before m_nPeriod changes: both the store and the layout key are picked by the period
  // being left.
  if (relayout) RememberCurrentLayout(view);
  m_nVolDivisor = 1;
  m_nPeriod = period >= 0 && period < PERIOD_COUNT ? period : PERIOD_DAY;
  // The custom minutes sit in the upper 16 bits of the page parameter: 0x000F0000 gives 15.
  if (view != nullptr) m_nCustomMin = static_cast<uint16_t>((static_cast<uint32_t>(view->m_pageDesc.param) >> 16) & 0xFFFF);
  if (m_nDaysWanted > 0 && m_nPeriod == PERIOD_MIN1) {
    SetDaysTitle();
  } else {
    char title[32] = {};
    std::snprintf(title, sizeof title, kPeriods[m_nPeriod].title, m_nCustomMin > 0 ? m_nCustomMin : 1);
    m_strPeriodTitle = title;
  }
  // The divisors multiply: a weekly chart without flags on the index page gets 10 * 100 = 1000.
  // They must be final before SetContract hands them to the volume panes.
  if ((m_nPeriod == PERIOD_WEEK || m_nPeriod == PERIOD_MONTH) && m_byChartFlags == 0) m_nVolDivisor = 10;
  // An index trades the whole market's volume: the large index page shows it in hundreds.
  if (view != nullptr && view->m_pageDesc.type == PAGE_INDEX_KLINE) m_nVolDivisor *= 100;
  // The panes are kept and only take the saved entries; they are not built anew.
  if (relayout) {
    m_layout = SelectLayout(LayoutKey(), m_nDaysWanted > 0);
    if (m_layout.hasLayout) {
      for (CTechGraph* pane : m_panes) pane->ApplySavedEntries(m_layout.layout.entries);
    }
  }
  const int bars = SetContract(key, view);
  // SetContract keeps the long history when only the period changes, so a switch from day to week
  // can be filled from bars already held.
  if (bars == 0 && !IsIntradayPeriod(m_nPeriod)) ApplyLongHis(view, TRUE);
  return bars;
}

int CTechTu::SetContract(const ST_ContractKey* key, CBasePageView* view) {
  if (key == nullptr && !m_bHaveKey) return 0;
  m_bHaveReply = 0;
  m_nStamp = 0;
  m_nLastReplyCount = 0;
  bool newKey = false;
  if (key != nullptr) {
    // A chart without a contract counts as changed even though the constructor has already copied
    // the same key into m_key.
    if (!m_bHaveKey || std::memcmp(&m_key, key, 7) != 0 || m_key.selector != key->selector) {
      // Flushing needs the old contract's exchange offset, so it comes before the reset and before
      // the offset is zeroed below.
      FlushLongHis(m_longHis, m_nExchOffset);
      m_longHis.Reset();
      newKey = true;
    }
    m_key = *key;
    m_bHaveKey = 1;
  }
  m_nExchOffset = 0;
  m_nLastDataTime = 0;
  m_bars.clear();
  m_adjusted.clear();
  m_minutes.clear();
  // The vectors above were just emptied, so a pointer into them must not stay behind.
  m_pBars = nullptr;
  m_nBarCount = 0;
  m_firstTicks.clear();

  m_strTitle.Empty();
  // The lookups get a copy they may alter; only the index is taken back into m_key.
  ST_ContractKey k = m_key;
  if (const ST_CodeRec* rec = FindCodeRec(&k, true)) {
    m_key.index = k.index;
    // Continuous series are titled by variety: selector 3 appends "C3", while 7 and 8 append a
    // word instead of a number.
    if (IsQhMarket(m_key.market) && (m_byChartFlags & CHART_FLAGS_OPEN_INTEREST) && m_bySelector != 0) {
      m_strTitle = VarietyPrefix(rec->name, sizeof rec->name);
      if (m_bySelector == 7) {
        m_strTitle += "主力";
      } else if (m_bySelector == 8) {
        m_strTitle += "指数";
      } else {
        m_strTitle += 'C';
        m_strTitle += static_cast<char>('0' + m_bySelector);
      }
    } else {
      char code[QH_INSTRUMENT_LEN + 8] = {};
      if (IsQhMarket(m_key.market) && m_key.market <= 0x3F) {
        GetInstrumentCode(m_key.index, code);
      } else {
        CopyTrimRight(code, rec->code, sizeof rec->code);
      }
      char name[sizeof rec->name + 1] = {};
      CopyTrimRight(name, rec->name, sizeof rec->name);
      m_strTitle = code;
      m_strTitle += ' ';
      m_strTitle += name;
    }
    int16_t decimals = 0;
    uint8_t flag = 0;
    // At least 1, so that prices can be divided by it whatever the lookup returns.
    m_nPriceDivisor = std::max<int32_t>(GetPriceUnit(&k, &decimals, &flag), 1);
    m_nDecimals = decimals;
    m_nPriceBase = rec->priceBase;
    if (IsQhMarket(m_key.market)) m_nExchOffset = QhMarketOffset(m_key.market);
  }
  // Ex-rights and information items belong to the contract, so a change of period alone keeps
  // them.
  if (newKey) {
    LoadExRights();
    SetInfoItems({});
  }
  if (m_infoItems.empty() && m_nPeriod == PERIOD_DAY && m_byKind == CHART_KIND_KLINE && m_nDaysWanted == 0 && !IsQhMarket(m_key.market))
    LoadInfoIndex();

  for (CTechGraph* pane : m_panes) {
    const CTechAnalysisObj* first = pane->FirstIndicator();
    // The first indicator decides the axis of the whole pane: volume uses its own divisor and no
    // decimals, anything else the price scale.
    if (first != nullptr && IsVolumeName(first->m_szName)) {
      pane->SetAxisFormat(m_nVolDivisor, 0);
    } else {
      pane->SetAxisFormat(m_nPriceDivisor, m_nDecimals);
    }
    pane->SetPointCount(0);
    pane->m_nBarCount = 0;
    // The panes keep their own copy of the bar pointer, which would otherwise still point at the
    // cleared bars.
    pane->m_pBars = nullptr;
    pane->m_nFirstBar = 0;
  }
  SetBoxesContract(view);
  m_bFirstLoad = 0;
  SetCursor(-1, view, -1);
  m_nDayVol = m_nDayAmount = 0;
  m_fBarWidth = CHART_DEFAULT_BAR_WIDTH;
  Invalidate(view);
  return Zoom(0, view);
}

void CTechTu::GetDrawingKey(ST_DrawingKey* out) const {
  // Clearing first leaves zeros in the bytes that are not filled below.
  std::memset(out, 0, sizeof *out);
  std::memcpy(out->key, &m_key, sizeof out->key);
  out->selector = m_bySelector;
  out->period = static_cast<uint8_t>(m_nPeriod);
}

int CTechTu::NeedsServerHistory() {
  // -1 means no long history is held; otherwise a pending request is marked done and the answer is
  // 0.
  if (!HasLongHis()) return -1;
  if (m_pReqState != nullptr) *m_pReqState = REQ_STATE_DONE;
  return 0;
}

int32_t CTechTu::LoadLocalHistory(CBasePageView*) {
  // The leading :: picks the free function; without it the name would find this member.
  return ::LoadLocalHistory(m_longHis, m_key, m_nPeriod, m_bySelector, m_byChartFlags, m_nExchOffset, CurrentTime());
}

void CTechTu::RebuildFromLongHis() {
  std::vector<ST_KLine> folded;
  int count = 0;
  const ST_KLine* bars = ::RebuildFromLongHis(m_longHis, m_nPeriod, folded, &count);
  if (bars == nullptr || count <= 0) return;
  // The free function returns either folded, which can be moved, or bars held elsewhere, which
  // must be copied. Both ways m_bars owns the result, and m_pBars is set again because the storage
  // has changed.
  if (bars == folded.data()) {
    m_bars = std::move(folded);
  } else {
    m_bars.assign(bars, bars + count);
  }
  m_pBars = m_bars.data();
  m_nBarCount = static_cast<int>(m_bars.size());
}

void CTechTu::ApplyLongHis(CBasePageView* view, BOOL notify) {
  if (!HasLongHis()) return;
  RebuildFromLongHis();
  // Runs only after the rebuild, since it works on the new bars.
  if (m_nBarCount > 0) Recompute(view, TRUE, 0);
  if (notify) {
    m_nStamp = 0;
    Refresh(view);
  }
}

int CTechTu::TakeLastReplyCount() {
  // Reads and clears, so the same reply is not counted twice.
  const int n = m_nLastReplyCount;
  m_nLastReplyCount = 0;
  return n;
}

namespace {

IndicatorChooser g_indicatorChooser = nullptr;

}  // namespace

void InstallIndicatorChooser(IndicatorChooser chooser) { g_indicatorChooser = chooser; }

// Makes the chosen indicator and gives it to the pane. Until SetIndicator accepts it, the object
// belongs to this method, so each refusal after its creation deletes it.
void CTechTu::ChooseIndicator(UINT id, CTechGraph* pane, CBasePageView* view) {
  const bool secondAxis = id == 33084;
  if (secondAxis && m_byKind != CHART_KIND_COMPARISON) {
    AfxMessageBox("错误:仅套利分析有第二坐标!");
    return;
  }
  // Without an installed chooser the command does nothing.
  if (g_indicatorChooser == nullptr) return;
  const uint8_t mode = m_byKind == CHART_KIND_COMPARISON ? 2 : m_byKind == CHART_KIND_TICK ? 0x11 : 1;
  const int chosen = g_indicatorChooser(mode, view);
  if (chosen < 0) return;
  if (!secondAxis && pane == m_panes.front() && m_nDaysWanted > 0) {
    AfxMessageBox("分时走势主图不能更换指标!");
    return;
  }
  CTechAnalysisObj* ind = pane->CreateIndicatorById(chosen, m_byChartFlags);
  if (ind == nullptr) return;
  // Expert and arbitrage formulas work on the pane's K-lines, arbitrage ones on comparison charts only.
  const BYTE kind = ind->FormulaKind();
  const bool kLines = pane->m_byPriceStyle != PRICE_STYLE_NONE, comparison = m_byKind == CHART_KIND_COMPARISON;
  // Kinds 1, 2 and 6 need K-lines in the pane, and 5 and 6 need a comparison chart; kind 6 fails
  // either test without a message.
  if ((kind == 1 || kind == 2 || kind == 6) && !kLines) {
    if (kind != 6) AfxMessageBox("错误:当前图区无K线!");
    delete ind;
    return;
  }
  if ((kind == 5 || kind == 6) && !comparison) {
    delete ind;
    return;
  }
  // The second axis comes first, then expert kinds and overlay mode add to the pane; otherwise the
  // pane's indicator is replaced.
  const int how = secondAxis ? SET_IND_SECOND_AXIS
                             : IsExpertKind(ind->FormulaKind()) || s_bOverlay ? SET_IND_ADD : SET_IND_REPLACE;
  if (!pane->SetIndicator(ind, view, m_nPriceDivisor, m_nDecimals, how)) {
    delete ind;
    return;
  }
  // The new indicator has seen no data, so the pane gets all the bars again, from bar 0.
  if (m_nBarCount > 0) pane->SetBars({m_nBarCount, 0, m_pBars}, view, 0);
  Invalidate(view);
}

void CTechTu::OnFormulaChanged(const char* name, CBasePageView* view) {
  bool changed = false;
  // The call stands left of ||, so each pane is told even after an earlier one has reported a
  // change.
  for (CTechGraph* pane : m_panes) changed = pane->OnFormulaChanged(name, view) || changed;
  if (changed) Invalidate(view);
}
