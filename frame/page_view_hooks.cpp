#include "frame/page_view_hooks.h"

#include <cmath>

#include "chart/chart_request.h"
#include "chart/kline_page_view.h"

#include "core/messages.h"
#include "formula/composite_field_eval.h"
#include "formula/former_quotes.h"
#include "formula/tech_obj_former.h"
#include "frame/frame_session.h"
#include "frame/main_frame.h"
#include "frame/nest_split_wnd.h"
#include "frame/sys_message.h"
#include "market/block_files.h"
#include "market/index_pages.h"
#include "market/index_trend_obj.h"
#include "market/quote_order.h"
#include "market/report_hooks.h"
#include "pages/base_page_view.h"
#include "pages/table_hooks.h"

namespace {

uint16_t PaneNumber(const CNestSplitWnd* pane) { return pane->GetPaneId(); }

void RedrawPaneTree() {
  if (g_pMainFrame != nullptr && g_pMainFrame->m_pRootSplit != nullptr) g_pMainFrame->m_pRootSplit->RedrawSplitBarsTree();
}

CSize ScreenLogPixels() { return CSize(g_nLogPixelsX, g_nLogPixelsY); }

int32_t SendReportRequest(void* request, int32_t length, CWnd* view) {
  return g_pMainFrame != nullptr ? g_pMainFrame->Session().SendViewRequest(request, length, view) : 0;
}

int16_t NextRequestTag() { return ++g_nReqSeq; }

bool CodeBeingTyped() { return g_pMainFrame != nullptr && g_pMainFrame->m_nCodeLen > 0; }

// The index pages' information mines, else a K-line page's ex-rights and information marks.
BOOL PageHoverTip(CBasePageView* view, CPoint device) { return IndexPageHoverTip(view, device) || ChartHoverTip(view, device); }

// Made when a page first asks for it, not at start: most starts never hover over a mark.
CHintPopup* FrameHintPopup() {
  if (g_pMainFrame == nullptr) return nullptr;
  CHintPopup& popup = g_pMainFrame->m_hintPopup;
  if (popup.GetSafeHwnd() == 0 && IsWindow(g_pMainFrame->GetSafeHwnd())) popup.CreatePopup(g_pMainFrame);
  return &popup;
}

// Chart requests take even sequences, so their replies never share a tag with the odd ones.
int16_t NextEvenSequence() {
  uint16_t v = static_cast<uint16_t>(static_cast<uint16_t>(g_nReqSeq) + 1u);
  if (v & 1u) ++v;
  g_nReqSeq = static_cast<int16_t>(v);
  return g_nReqSeq;
}

BOOL UserBlockName(int i, CString* name) {
  CStringArray names;
  ReadUserBlocks(&names, nullptr);
  if (i < 0 || i >= names.GetSize()) return FALSE;
  *name = names[i];
  return TRUE;
}

void RebuildFrameBlockMenu() {
  if (g_pMainFrame != nullptr) g_pMainFrame->RebuildBlockMenu();
}

void PostBlockChanged(int blockId) {
  if (g_pMainFrame != nullptr) g_pMainFrame->PostMessage(UM_ACTION, ACT_BLOCK_CHANGED, blockId);
}

void SetFrameCodeInput(const char* text) {
  if (g_pMainFrame != nullptr) g_pMainFrame->SetCodeInputText(text);
}

void ShowFrameSysMessage(const char* text) { ShowSysMessage(text, nullptr, 0); }

void ResetFrameCodeInput() {
  if (g_pMainFrame != nullptr) g_pMainFrame->ResetCodeInput();
}

// The quantity is left to the order entry; the order entry itself (the trade panel) installs
// g_orderEntryHooks, and until it does a row handed to it goes nowhere.
void SendRowToOrderEntry(const ST_ContractKey* key, int side, CBasePageView*) { SendQuoteToOrderEntry(side, key, 0); }

// Tables run on the window thread only, so one evaluator serves them all.
double CalcCompositeField(const ST_CompositeField* field, int item, const ST_ContractKey* keys, double* values) {
  static CCompositeFieldEval eval(ReadFormerQuoteField);
  const CFormerStore* store = GetInstalledFormerStore();
  if (store == nullptr) return NAN;
  return eval.Calc(*store, CompositeCell{field, item, keys, values});
}

const ST_TableHooks kTableHooks{ResetFrameCodeInput, SendRowToOrderEntry, CalcCompositeField};

}  // namespace

void InstallPageViewHooks() {
  g_pageViewHooks.paneNumber = PaneNumber;
  g_pageViewHooks.redrawPaneTree = RedrawPaneTree;
  g_pageViewHooks.screenLogPixels = ScreenLogPixels;
  g_pageViewHooks.hintPopup = FrameHintPopup;
  g_pageViewHooks.userBlockName = UserBlockName;
  g_reportHooks.sendViewRequest = SendReportRequest;
  g_reportHooks.nextRequestTag = NextRequestTag;
  g_reportHooks.resetCodeInput = ResetFrameCodeInput;
  g_reportHooks.rebuildBlockMenu = RebuildFrameBlockMenu;
  g_reportHooks.blockChanged = PostBlockChanged;
  g_reportHooks.setCodeInput = SetFrameCodeInput;
  g_reportHooks.showSysMessage = ShowFrameSysMessage;
  g_chartPageHooks.sendViewRequest = SendReportRequest;
  g_chartPageHooks.nextEvenSequence = NextEvenSequence;
  g_chartPageHooks.nextRequestTag = NextRequestTag;
  g_chartPageHooks.codeBeingTyped = CodeBeingTyped;
  g_indexTrendHooks.codeBeingTyped = CodeBeingTyped;
  g_pagePaneHooks.hoverTip = PageHoverTip;
  g_pagePaneHooks.hintDoubleClick = ChartHintDoubleClick;
  g_pagePaneHooks.setPriceAdjust = SetChartPriceAdjust;
  g_pagePaneHooks.priceAdjustMode = ChartPriceAdjustMode;
  SetTableHooks(&kTableHooks);
}

int16_t CFrameSession::GetPaneNumber(CWnd* view) const {
  auto* page = dynamic_cast<CBasePageView*>(view);
  if (page == nullptr || page->m_pSplitPane == nullptr) return 0;
  return static_cast<int16_t>(page->m_pSplitPane->GetPaneId());
}

void CFrameSession::TickPageViews(int64_t now) {
  // Looked up again after every view: a page may go away while it ticks.
  for (int i = 0;; ++i) {
    CWnd* view = GetPageView(i);
    if (view == nullptr) return;
    if (auto* page = dynamic_cast<CBasePageView*>(view)) page->TickTables(static_cast<int>(now));
  }
}
