// The frame's page navigation: showing a page in the active pane with its type fixed to the
// contract, the pane's history of list pages, and the requests that concern every pane.
#include <cstring>

#include "core/code_tables.h"
#include "frame/main_frame.h"
#include "frame/page_doc.h"
#include "pages/list_page_state.h"
#include "pages/staged_load_page.h"
#include "platform/afx/bytes.h"

namespace {

// Compares the whole code array, so bytes after a terminator count too. key.index is ignored.
bool SameMarketAndCode(const ST_ContractKey& a, const ST_ContractKey& b) {
  return a.market == b.market && std::memcmp(a.code, b.code, sizeof a.code) == 0;
}

bool SameMarketAndCode(const ST_BlkItem& row, const ST_ContractKey& key) {
  return row.market == key.market && std::memcmp(row.code, key.code, sizeof row.code) == 0;
}

bool IsIndexPageType(uint16_t type) { return type >= 16 && type <= 39; }

bool IsSingleRanking(const ST_PageDesc& page) {
  return page.type == PAGE_RANKING && page.param != RANKING_NINE_PANELS;
}

// The page type that suits the contract: the K-line, trend and index pages each have a kind per
// family of contract.
void FixPageTypeToContract(ST_PageDesc* page) {
  const uint8_t market = page->key.market;
  const bool futures = IsQhMarket(market);
  // For markets that are not futures, a zero low half of the market byte marks an index.
  const bool index = !futures && (market & 0x0F) == 0;
  // The high byte is masked off, so a type that differs from PAGE_KLINE just there is also chosen
  // afresh for the contract.
  if ((page->type & 0xFF) == (PAGE_KLINE & 0xFF)) {
    page->type = futures ? PAGE_QH_KLINE : index ? PAGE_INDEX_KLINE : PAGE_KLINE;
  }
  // 33 lies in the 16 to 39 range, so the next test still sees it and turns it into 39 for an
  // index that is not a main one.
  if (page->type == PAGE_TREND && index) page->type = IsShMarket(market) ? PAGE_INDEX_TREND : 33;
  if (IsIndexPageType(page->type)) {
    if (futures) {
      page->type = PAGE_TREND;
      page->param = 48;
    } else if (!index) {
      page->type = PAGE_TREND;
    } else if (IsNotMainIndex(page->key)) {
      page->type = 39;
    }
  }
}

}  // namespace

ST_PageDesc* CMainFrame::GetActivePage() { return GetActivePageAndView(nullptr); }

ST_PageDesc* CMainFrame::GetActivePageAndView(CBasePageView** view) {
  auto* page = dynamic_cast<CBasePageView*>(GetActiveView());
  if (view != nullptr) *view = page;
  return page != nullptr ? &page->m_pageDesc : nullptr;
}

CView* CMainFrame::ReplacePaneView(CBasePageView* view, CRuntimeClass* viewClass, CDocument* doc) {
  if (view == nullptr) return nullptr;
  CNestSplitWnd* pane = view->m_pSplitPane;
  if (pane == nullptr) pane = dynamic_cast<CNestSplitWnd*>(view->GetParent());
  if (pane == nullptr) return nullptr;
  // Must come before ReplaceView, while the old list can still report its rows. While going back
  // it is skipped, or the page being left would be pushed in place of the one just popped.
  if (!m_bGoingBack) SetPvInfo(view);
  CCreateContext context;
  context.m_pNewViewClass = viewClass;
  context.m_pCurrentDoc = doc;
  context.m_pCurrentFrame = this;
  CView* created = pane->ReplaceView(view, 0, 0, &context);
  if (auto* page = dynamic_cast<CBasePageView*>(created)) page->m_pSplitPane = pane;
  return created;
}

// Shows desc, or m_curPage when null, in the active pane. The descriptor's type may be rewritten
// to suit its contract. Returns 0 when no new view was put up, and 1 once the old view has been
// replaced, even if the new page then failed.
int CMainFrame::GoToPage(ST_PageDesc* desc) {
  ST_PageDesc* page = desc != nullptr ? desc : &m_curPage;
  CBasePageView* active = nullptr;
  const ST_PageDesc* activePage = GetActivePageAndView(&active);
  ST_PvInfo* info = active != nullptr && active->m_pSplitPane != nullptr ? active->m_pSplitPane->GetPvInfo() : nullptr;

  const bool contractPage = IsContractPage(page) != 0;
  if (contractPage) {
    if (activePage == nullptr || !IsContractPage(activePage) || !SameMarketAndCode(activePage->key, page->key)) {
      g_nPageKeyCount = 0;
    }
    FixPageTypeToContract(page);
  }
  // Known before anything moves, so that a page nothing can show leaves the list page its rows.
  CRuntimeClass* viewClass = GetPageViewClass(page);
  if (viewClass == nullptr || active == nullptr) return 0;

  if (contractPage) {
    auto* list = dynamic_cast<CListPageState*>(active);
    if (activePage != nullptr && IsListPage(activePage) && list != nullptr && list->KeepsRowList() && info != nullptr) {
      // The list's rows move to the pane before its view goes; StepListRow later walks them from
      // curRow. If the contract is not among the rows, curRow keeps its former value.
      info->FreeSavedRows();
      list->TakeRowList(&info->saved);
      const std::vector<ST_BlkItem>& rows = info->saved.rows;
      for (size_t i = 0; i < rows.size(); ++i) {
        if (SameMarketAndCode(rows[i], page->key)) {
          info->curRow = static_cast<int32_t>(i);
          break;
        }
      }
    }
  } else if (!m_bGoingBack && activePage != nullptr && IsContractPage(activePage) && info != nullptr) {
    // Going forward from a contract page to another kind of page ends the walk through the saved
    // list, so its rows are dropped.
    info->FreeSavedRows();
  }

  // The descriptor may live in the view about to go.
  const ST_PageDesc shown = *page;
  auto* view = dynamic_cast<CBasePageView*>(ReplacePaneView(active, viewClass, active->GetDocument()));
  if (view == nullptr) return 0;
  SetActiveView(view);
  view->SetPageDesc(&shown);

  auto* list = dynamic_cast<CListPageState*>(view);
  // Position and rows are handed over before OnInitialUpdate, so the page already holds them when
  // it initialises. The sort byte and selected row follow after it.
  if (m_bGoingBack && info != nullptr && list != nullptr) {
    if (shown.type == PAGE_REPORT) {
      list->SetTopRow(info->topRow);
      if (!info->saved.rows.empty()) {
        list->GiveRows(std::move(info->saved.rows));
        // A moved-from vector has no guaranteed content, so it is cleared explicitly; the empty()
        // tests on saved rows depend on that.
        info->saved.rows.clear();
      } else {
        info->saved.sortByte = 255;
      }
      if (!info->saved.secondList.empty()) {
        list->GiveSecondList(std::move(info->saved.secondList));
        info->saved.secondList.clear();
      }
    } else if (IsSingleRanking(shown)) {
      list->SetTopRow(info->topRow);
    }
  }

  // The view may be destroyed during OnInitialUpdate, so it is looked up again by handle instead
  // of using the old pointer.
  HWND handle = view->GetSafeHwnd();
  view->OnInitialUpdate();
  view = dynamic_cast<CBasePageView*>(CWnd::FromHandle(handle));
  if (view == nullptr) return 1;
  if (view->m_bPageFailed && view->GetDocument() != nullptr) {
    // A page that reports failure gives way to a blank one. m_curPage is reset as well, so it no
    // longer describes the failed page.
    m_curPage = FreshPageDesc();
    m_curPage.type = PAGE_BLANK;
    auto* blank = dynamic_cast<CBasePageView*>(ReplacePaneView(view, RUNTIME_CLASS(CBlankView), view->GetDocument()));
    if (blank != nullptr) {
      SetActiveView(blank);
      blank->SetPageDesc(&m_curPage);
      blank->OnInitialUpdate();
    }
    return 1;
  }
  if (m_bGoingBack && info != nullptr && list != nullptr) {
    if (info->saved.sortByte > 0) list->GiveSortByte(info->saved.sortByte);
    // The row count is known only now, and the table may be shorter than when the row was saved;
    // an index past its end is dropped.
    if ((shown.type == PAGE_REPORT || IsSingleRanking(shown)) && info->selectedRow >= 0 &&
        info->selectedRow < list->GetTableRowCount()) {
      list->SetSelectedRow(info->selectedRow);
    }
  }
  view->ApplyGridLines(FALSE);
  view->PostMessage(UM_REFRESH_PANES, 0, 1);
  return 1;
}

// Moves the newest entry into m_curPage and clears its slot: with a count of 3 it takes history[2]
// and leaves 2. The result points at m_curPage, so the next navigation overwrites it.
ST_PageDesc* CMainFrame::PopPageHistory(ST_PvInfo* info) {
  if (info == nullptr || info->m_nCntPvInfo < 1) return nullptr;
  if (info->m_nCntPvInfo > MAX_CNT_PV_INFO) info->m_nCntPvInfo = MAX_CNT_PV_INFO;
  m_curPage = info->history[--info->m_nCntPvInfo];
  info->history[info->m_nCntPvInfo] = ST_PageDesc{};
  return &m_curPage;
}

// While a code is being typed, the first call just discards the input; going back takes another
// call.
void CMainFrame::GoBack() {
  if (m_nCodeLen > 0) {
    ResetCodeInput();
    return;
  }
  CBasePageView* active = nullptr;
  GetActivePageAndView(&active);
  if (active == nullptr || active->m_pSplitPane == nullptr) return;
  if (PopPageHistory(active->m_pSplitPane->GetPvInfo()) == nullptr) return;
  // The flag has to span the whole of GoToPage, which reads it to skip recording and to restore
  // the list's state.
  m_bGoingBack = 1;
  GoToPage(nullptr);
  m_bGoingBack = 0;
}

void CMainFrame::ResetCodeInput() {
  g_nCodeInputSel = -1;
  m_nCodeLen = 0;
  std::memset(m_szCodeInput, 0, sizeof m_szCodeInput);
  ShowCodeWizard(FALSE);
}

void CMainFrame::SendReleaseAllPanes() {
  // Zeroed first, so the bytes outside the two little-endian fields at offsets 0 and 8 go out as
  // 0.
  uint8_t packet[RELEASE_PANES_HEAD] = {};
  StoreLE<uint16_t>(packet, PKT_RELEASE_PANES);
  StoreLE<uint16_t>(packet + 8, RELEASE_ALL_PANES);
  m_session.SendRawRequest(packet, sizeof packet);
}

// Views are looked up again by position after each request: a page may go while it asks.
void CMainFrame::RequeryAllPages() {
  SendPushSubscription(0);
  for (int i = 0;; ++i) {
    auto* page = dynamic_cast<CBasePageView*>(GetPageView(i));
    // The walk ends at the first position without a page view.
    if (page == nullptr) return;
    // The staged load is reset before the request, so that RequestData starts from its beginning.
    if (auto* staged = dynamic_cast<CStagedLoadPage*>(page)) staged->RestartLoad();
    page->RequestData();
  }
}
