// The page-switching rules of the navigation keys, of the keyboard wizard's pick and of the page
// views' switch-kind message, window linkage, and the frame's routing of the keys no page used.
#include <cstring>
#include <vector>

#include "core/code_tables.h"
#include "core/frame_settings.h"
#include "core/menu_items.h"
#include "frame/main_frame.h"
#include "res/resource.h"

namespace {

bool IsStockIndex(uint8_t market) { return !IsQhMarket(market) && (market & 0x0F) == 0; }

// Every contract opens the trend page rather than the futures tick page.
bool UseTrendPage(const ST_ContractKey&) { return true; }

// The overview page of the index with the key's code; 0 when the code is unknown.
int OverviewPageOf(const ST_ContractKey& key) {
  // One byte longer than the key's code and zeroed, so a code that fills its array still ends in a
  // terminator.
  char code[sizeof key.code + 1] = {};
  std::memcpy(code, key.code, sizeof key.code);
  return GetPageTypeForCode(code);
}

// Replaces the low byte and keeps the other three: 0x8540 with 'A' (0x41) gives 0x8541. The
// arithmetic is unsigned so that a negative param keeps its bits.
int32_t WithLowByte(int32_t param, int low) { return static_cast<int32_t>((static_cast<uint32_t>(param) & ~0xFFu) | (low & 0xFF)); }

int ParamByte(int32_t param, int byte) { return static_cast<int>((static_cast<uint32_t>(param) >> (8 * byte)) & 0xFF); }

// The single rankings in the order End steps through them.
constexpr char kRankingFirst = '@';
constexpr char kRankingLast = 'J';

// The order is @, A, B, C, H, I, J and back to @; D to G are skipped. PrevRanking walks the same
// ring backwards, so a change to one needs the matching change in the other.
int NextRanking(int letter) {
  if (letter > 'I') return kRankingFirst;
  return letter == 'C' ? 'H' : letter + 1;
}

int PrevRanking(int letter) {
  if (letter < 'A') return kRankingLast;
  return letter == 'H' ? 'C' : letter - 1;
}

}  // namespace

int CMainFrame::GoToDealTable() { return GoToTable(true); }

int CMainFrame::GoToPriceTable() { return GoToTable(false); }

// Prepares m_curPage for the deal or price table and returns 1; the caller then shows it through
// GoToPage. 0 means that there is nothing to switch to.
int CMainFrame::GoToTable(bool deals) {
  const ST_PageDesc* active = GetActivePage();
  if (active == nullptr) return 0;
  const uint16_t t = active->type;
  uint8_t market = active->key.market;
  const char* code = active->key.code;
  uint16_t to = 0;
  if ((t >= 16 && t <= 23) || (t >= 29 && t <= 36) || t == 39) {
    to = deals ? 48 : 49;
  } else if (t == 48 || t == 49 || t == PAGE_INDEX_KLINE) {
    // 48 is the deal table and 49 the price table of an index. Asking for the table already on
    // show gives 0, so the key does nothing.
    to = deals ? (t == 48 ? 0 : 48) : (t == 48 ? 49 : 0);
  } else if (t == PAGE_TREND || t == PAGE_KLINE) {
    to = deals ? PAGE_DEALS : PAGE_PRICE_VOL;
  } else if (t == PAGE_DEALS || t == PAGE_PRICE_VOL) {
    to = deals ? (t == PAGE_DEALS ? 0 : PAGE_DEALS) : (t == PAGE_DEALS ? PAGE_PRICE_VOL : 0);
  } else if (t == PAGE_REPORT && g_pSelectedCode != nullptr && g_nCodeInputMode == 4) {
    // On the report page the contract comes from the wizard's selected record instead of the
    // active page. Clearing the mode below uses up that pick.
    market = g_pSelectedCode->market;
    code = g_pSelectedCode->code;
    const bool stock = (market & 0x0F) != 0;
    to = deals ? (stock ? PAGE_DEALS : 48) : (stock ? PAGE_PRICE_VOL : 49);
    g_nCodeInputMode = 0;
  }
  if (to == 0) return 0;
  m_curPage.type = to;
  m_curPage.key.market = market;
  std::memmove(m_curPage.key.code, code, sizeof m_curPage.key.code);
  return 1;
}

int CMainFrame::ToggleTrendKLine() {
  const ST_PageDesc* active = GetActivePage();
  if (active == nullptr) return 0;
  // Changes are made to a copy, so a return of 0 leaves m_curPage as it was.
  ST_PageDesc page = *active;
  const bool futures = IsQhMarket(page.key.market);
  const uint16_t t = page.type;
  if (t >= 16 && t <= 39) {
    page.type = PAGE_INDEX_KLINE;
    // Keeps bytes 1 and 3 and puts 12 in the lowest: 0x00308530 becomes 0x0000850C.
    page.param = static_cast<int32_t>((static_cast<uint32_t>(page.param) & 0xFF00FF00u) | 12);
  } else if (t == PAGE_TREND && !futures) {
    page.type = PAGE_KLINE;
    page.param = 12;
  } else if (t == PAGE_TREND) {
    page.type = PAGE_QH_KLINE;
    page.param = static_cast<int32_t>((static_cast<uint32_t>(page.param) & 0xFFFF0000u) | 12);
  } else if (t == PAGE_INDEX_KLINE) {
    const int overview = OverviewPageOf(page.key);
    // An index whose code has no overview page stays on its K-line.
    if (overview == 0) return 0;
    page.type = static_cast<uint16_t>(overview);
    page.param = 48;
  } else if (t == PAGE_QH_TICK) {
    page.type = futures ? PAGE_QH_KLINE : PAGE_KLINE;
    page.param = 12;
  } else if (t == PAGE_QH_KLINE && ParamByte(page.param, 1) == 0) {
    // Reached while byte 1 of param is 0. ApplyWizardPick stores mode - 3 there for modes from 4
    // up, and a futures K-line with such a value has no trend page to toggle to.
    const bool trend = UseTrendPage(page.key);
    page.type = trend ? PAGE_TREND : PAGE_QH_TICK;
    page.param = trend ? 48 : 0;
  } else if (t == PAGE_KLINE) {
    page.type = PAGE_TREND;
    page.param = 48;
  } else {
    return 0;
  }
  m_curPage = page;
  return 1;
}

int CMainFrame::SwitchIndexMarket() {
  const ST_PageDesc* active = GetActivePage();
  if (active == nullptr) return 0;
  const uint16_t t = active->type;
  uint16_t to = 0;
  // The two markets' overview types lie 13 apart: 16 pairs with 29 and 23 with 36. Types 24 to 28
  // and 37 to 39 have no counterpart and give 0.
  if (t >= 16 && t <= 23) to = static_cast<uint16_t>(t + 13);
  if (t >= 29 && t <= 36) to = static_cast<uint16_t>(t - 13);
  if (to == 0) return 0;
  // The counterpart is another index, so market and code come from its own record rather than from
  // the active page.
  const ST_CodeRec* index = GetIndexCodeRec(to);
  if (index == nullptr) return 0;
  m_curPage.type = to;
  m_curPage.key.market = index->market;
  std::memcpy(m_curPage.key.code, index->code, sizeof m_curPage.key.code);
  return 1;
}

int CMainFrame::NextPageInGroup() { return StepPageInGroup(true); }

int CMainFrame::PrevPageInGroup() { return StepPageInGroup(false); }

int CMainFrame::StepPageInGroup(bool forward) {
  const ST_PageDesc* active = GetActivePage();
  if (active == nullptr) return 0;
  ST_PageDesc page = *active;
  if (page.type >= 16 && page.type <= 39) {
    // The group is four types wide, 20 to 23 or, for MKT_SZ, 33 to 36. Stepping forward wraps from
    // the last to the first, while stepping back stops at the first.
    const uint16_t first = (page.key.market & 0xF0) != MKT_SZ ? 20 : 33;
    const uint16_t last = static_cast<uint16_t>(first + 3);
    if (page.type < first || page.type > last) return 0;
    if (forward) {
      page.type = page.type == last ? first : static_cast<uint16_t>(page.type + 1);
    } else {
      if (page.type == first) return 0;
      --page.type;
    }
  } else if (page.type == PAGE_RANKING) {
    const int letter = ParamByte(page.param, 0);
    // Rankings wrap in both directions; the higher bytes of param are carried over.
    page.param = WithLowByte(page.param, forward ? NextRanking(letter) : PrevRanking(letter));
  } else {
    return 0;
  }
  m_curPage = page;
  return 1;
}

// A current row that was kept while a shorter list came in lies past its end: it wraps too.
int CMainFrame::StepListRow(UINT vk) {
  CBasePageView* view = nullptr;
  const ST_PageDesc* active = GetActivePageAndView(&view);
  if (active == nullptr || !IsContractPage(active) || view->m_pSplitPane == nullptr) return 0;
  ST_PvInfo* info = view->m_pSplitPane->GetPvInfo();
  if (info == nullptr || info->saved.rows.empty() || (vk != VK_PRIOR && vk != VK_NEXT)) return 0;
  const int count = static_cast<int>(info->saved.rows.size());
  int row = info->curRow + (vk == VK_NEXT ? 1 : -1);
  // With 5 rows, PgDn on row 4 goes to 0 and PgUp on row 0 goes to 4. A kept row of 9 steps up to
  // 8, which is still past the end, and so becomes 4.
  if (row < 0 || row >= count) row = vk == VK_NEXT ? 0 : count - 1;
  m_curPage = *active;
  // Stored in the pane's record, which outlives the view, so the next key press continues from
  // here.
  info->curRow = row;
  const ST_BlkItem& item = info->saved.rows[static_cast<size_t>(row)];
  m_curPage.key.market = item.market;
  std::memcpy(m_curPage.key.code, item.code, sizeof m_curPage.key.code);
  m_curPage.key.index = item.index;
  g_bKeepPagePeriod = 1;
  return 1;
}

// Turns the wizard's selected record into m_curPage and returns 1 when that page is to be shown.
// What it becomes depends on the active page, g_nCodeInputMode and, for modes 1 and 2, the K-line
// period.
int CMainFrame::ApplyWizardPick() {
  const ST_PageDesc* active = GetActivePage();
  const ST_CodeRec* rec = g_pSelectedCode;
  if (active == nullptr || rec == nullptr) return 0;
  int index = -1;
  // The record must lie inside one of the two code tables, because its distance from the table's
  // start becomes key.index; the eighth record gives 7. A pointer into neither table is refused.
  if (g_pZqCodes != nullptr && rec >= g_pZqCodes && rec < g_pZqCodes + g_nZqCodes) {
    index = static_cast<int>(rec - g_pZqCodes);
  } else if (g_pQhCodes != nullptr && rec >= g_pQhCodes && rec < g_pQhCodes + g_nQhCodes) {
    index = static_cast<int>(rec - g_pQhCodes);
  }
  if (index < 0) return 0;
  m_curPage = *active;
  m_curPage.key.market = rec->market;
  std::memcpy(m_curPage.key.code, rec->code, sizeof m_curPage.key.code);
  m_curPage.key.index = static_cast<int16_t>(index);
  // Each return from here on goes through finish, which ends the code input even when no page is
  // shown. The earlier returns leave the typed code in place.
  auto finish = [this](int shown) {
    g_nCodeInputMode = 0;
    ResetCodeInput();
    return shown;
  };

  int mode = g_nCodeInputMode;
  // Modes above 100 are the plain mode plus 100, so 102 acts as 2. They also bypass the blank-page
  // case, which would open a report instead.
  if (mode > 100) {
    mode -= 100;
  } else if (active->type == PAGE_BLANK) {
    m_curPage.type = PAGE_REPORT;
    m_curPage.param = 0x8500;
    // Mode 3 gives selector 1 and mode 14 gives 12; other modes leave the selector copied from the
    // active page.
    if (mode >= 3 && mode <= 14) m_curPage.key.selector = static_cast<uint8_t>(mode - 2);
    return finish(1);
  }
  // A contract page keeps its type and just changes contract; GoToPage then fits the type to the
  // new market. Modes 1 and 2 below are therefore reached from pages that are not contract pages.
  if (IsContractPage(active) && mode >= 0 && mode <= 3) return finish(1);

  const int period = g_nKPeriod;
  if (mode == 1) {
    m_curPage.param = 0;
    if ((rec->market & 0x0F) != 0) {
      m_curPage.type = period == 0 ? PAGE_QH_TICK : period == 1 ? PAGE_TREND : PAGE_KLINE;
    } else if (period < 2) {
      // 21 and 34 are the same overview in the two markets, 13 apart as in SwitchIndexMarket.
      m_curPage.type = IsShMarket(rec->market) ? 21 : 34;
    } else {
      m_curPage.type = PAGE_INDEX_KLINE;
      m_curPage.param = WithLowByte(0, period);
    }
    if (m_curPage.type == PAGE_TREND) m_curPage.param = WithLowByte(m_curPage.param, 0x30);
  } else if (mode == 2) {
    m_curPage.param = 0;
    if (period <= 1) {
      m_curPage.type = period == 1 && UseTrendPage(m_curPage.key) ? PAGE_TREND : PAGE_QH_TICK;
      m_curPage.param = 48;
    } else {
      m_curPage.type = PAGE_QH_KLINE;
    }
  } else if (mode >= 4) {
    m_curPage.type = PAGE_QH_KLINE;
    // The upper half of param stays, byte 1 takes mode - 3 and the low byte 12: mode 6 gives
    // 0x030C in the lower half.
    m_curPage.param = static_cast<int32_t>((static_cast<uint32_t>(m_curPage.param) & 0xFFFF0000u) |
                                           (static_cast<uint32_t>(mode - 3) & 0xFF) << 8 | 12);
  } else {
    return finish(0);
  }
  return finish(1);
}

// The charts are found by the classes that show their page types, so linkage follows whatever
// class each library registered.
BOOL CMainFrame::LinkPages() {
  // Gives the contract in m_curPage to the open charts and then returns to the report. TRUE means
  // at least one chart was found, and OnKeyDown then leaves the report's own page alone.
  if (!g_bLinkPages || g_bPaneMaximized) return FALSE;
  ST_PageDesc kind = FreshPageDesc();
  kind.param = ANY_PAGE_PARAM;
  kind.type = PAGE_REPORT;
  CRuntimeClass* reportClass = GetPageViewClass(&kind);
  CView* report = GetActiveView();
  if (report == nullptr || reportClass == nullptr || !report->IsKindOf(reportClass)) return FALSE;
  std::vector<CRuntimeClass*> linked;
  for (uint16_t type : {PAGE_KLINE, PAGE_QH_KLINE, PAGE_QH_TICK}) {
    kind.type = type;
    if (CRuntimeClass* c = GetPageViewClass(&kind)) linked.push_back(c);
  }
  const HWND reportHandle = report->GetSafeHwnd();
  // Handles are gathered before any page changes, since GoToPage replaces views while the loop
  // below runs and would upset a walk by position or by pointer.
  std::vector<HWND> charts;
  for (int i = 0; CWnd* view = GetPageView(i); ++i) {
    if (view == report) continue;
    for (CRuntimeClass* c : linked) {
      if (view->IsKindOf(c)) {
        charts.push_back(view->GetSafeHwnd());
        break;
      }
    }
  }
  // Copied because the loop overwrites m_curPage with each chart's own page.
  const ST_ContractKey picked = m_curPage.key;
  bool visited = false;
  for (HWND handle : charts) {
    auto* chart = dynamic_cast<CBasePageView*>(CWnd::FromHandle(handle));
    if (chart == nullptr) continue;
    visited = true;
    // GoToPage works on the active view, so the chart has to be activated first.
    SetActiveView(chart);
    // A chart with flag bit 0 set keeps its contract, yet it still counts as visited.
    if (chart->m_pageDesc.flags & 1) continue;
    m_curPage = chart->m_pageDesc;
    m_curPage.key = picked;
    g_bKeepPagePeriod = 1;
    GoToPage(nullptr);
  }
  if (!visited) return FALSE;
  // The last chart is active at this point; the report gets the focus back if its window still
  // exists.
  if (auto* again = dynamic_cast<CView*>(CWnd::FromHandle(reportHandle))) SetActiveView(again);
  if (m_pRootSplit != nullptr) m_pRootSplit->RedrawSplitBarsTree();
  return TRUE;
}

LRESULT CMainFrame::OnSwitchPageKind(WPARAM, LPARAM lParam) {
  const ST_PageDesc* active = GetActivePage();
  if (active == nullptr) return 0;
  m_curPage = *active;
  const bool index = IsStockIndex(m_curPage.key.market);
  // Keeps bytes 1 and 3 and sets the low byte to 0x30: 0x0012850C becomes 0x00008530.
  const int32_t base =
      static_cast<int32_t>((static_cast<uint32_t>(m_curPage.param) & 0xFF00FF00u) | 0x30);
  if (lParam == ID_PAGE_KIND_TREND) {
    if (index) {
      const int overview = OverviewPageOf(m_curPage.key);
      if (overview == 0) return 0;
      m_curPage.type = static_cast<uint16_t>(overview);
      m_curPage.param = 48;
    } else {
      m_curPage.type = PAGE_TREND;
      m_curPage.param = base;
    }
  } else if (lParam == ID_PAGE_KIND_TICK) {
    if (index) return 0;
    m_curPage.type = PAGE_QH_TICK;
    m_curPage.param = base;
  } else {
    m_curPage.type = index ? PAGE_INDEX_KLINE : IsQhMarket(m_curPage.key.market) ? PAGE_QH_KLINE : PAGE_KLINE;
    // Other commands carry the period in their number: WithLowByte keeps the low eight bits of
    // lParam + 47, so consecutive commands give consecutive values.
    m_curPage.param = WithLowByte(m_curPage.param, static_cast<int>(lParam + 47));
  }
  GoToPage(nullptr);
  return 0;
}

void CMainFrame::OnBigOrderDetail() {
  // The key is not touched, so the page opens for the contract m_curPage already holds.
  m_curPage.type = PAGE_DADAN;
  m_curPage.param = 0;
  GoToPage(nullptr);
}

// The command F12 posts; 0 leaves the key without effect.
UINT g_nF12Command = 0;

// The helpers called here fill m_curPage and answer nonzero when it should be shown, and the
// single GoToPage at the end shows it. A helper that answers 0 leaves the present page up.
void CMainFrame::OnKeyDown(UINT nChar, UINT, UINT) {
  int show = 0;
  switch (nChar) {
    case VK_ESCAPE: GoBack(); return;
    case VK_RETURN: {
      if (!ApplyWizardPick()) return;
      const ST_PageDesc* active = GetActivePage();
      // On a report page the pick goes to the linked charts; the report itself changes contract
      // just when LinkPages found none to serve.
      if (active != nullptr && active->type == PAGE_REPORT && LinkPages()) return;
      show = 1;
      break;
    }
    case VK_PRIOR:
    case VK_NEXT: show = StepListRow(nChar); break;
    case VK_END: show = NextPageInGroup(); break;
    case VK_HOME: show = PrevPageInGroup(); break;
    case VK_F1: show = GoToDealTable(); break;
    case VK_F2: show = GoToPriceTable(); break;
    case VK_F5: show = ToggleTrendKLine(); break;
    case VK_F6:
      // The default watch list, when the menus hold it.
      if (const ST_MenuItemRec* item = FindMenuItemRec(USER_BLOCK_ID_FIRST)) PostMessage(WM_COMMAND, static_cast<WPARAM>(item->id), 0);
      return;
    case VK_F7: show = SwitchIndexMarket(); break;
    case VK_F12:
      if (g_nF12Command != 0) PostMessage(WM_COMMAND, g_nF12Command, 0);
      return;
    default: break;
  }
  if (show) GoToPage(nullptr);
}
