// The frame's side of the price-break alerts and of the stores it loads at creation and writes
// back when it goes away: the alert files, the composite fields and the trade lists' layouts.
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/app_paths.h"
#include "core/common_utils.h"
#include "core/composite_fields.h"
#include "core/frame_settings.h"
#include "core/grid_layouts.h"
#include "core/price_alerts.h"
#include "frame/main_frame.h"
#include "market/report_hooks.h"
#include "frame/price_alerts.h"
#include "pages/base_page_view.h"
#include "pages/formatters.h"
#include "platform/afx/cstring.h"
#include "platform/afx/path.h"
#include "platform/ui/beep.h"
#include "res/alert_ids.h"

namespace {

std::string AppFilePath(const char* name) { return ResolvePath(static_cast<const char*>(g_strAppDir + name)); }
std::string GridLayoutPath() { return ResolvePath(static_cast<const char*>(g_strTradeDir2 + "GridColInfo.dat")); }

}  // namespace

void CMainFrame::LoadStoreFiles() {
  LoadCompositeFields(AppFilePath("FmFld.dat"));
  g_compositeBlocks = LoadCompositeBlocks(AppFilePath("FmFldBlk.dat"));
  // Cleared after the load, so SaveStoreFiles writes the blocks only if something has set the flag
  // since.
  g_bCompositeBlocksChanged = false;
  LoadGridLayouts(GridLayoutPath());
  LoadPredictAlerts(AppFilePath("PredictAlert.dat"));
}

// Each store is written on its own: a failure is logged and the next one still gets its turn.
void CMainFrame::SaveStoreFiles() {
  if (!SaveCompositeFields(AppFilePath("FmFld.dat"))) WriteLog("FmFld.dat could not be written");
  if (g_bCompositeBlocksChanged && !SaveCompositeBlocks(AppFilePath("FmFldBlk.dat"), g_compositeBlocks))
    WriteLog("FmFldBlk.dat could not be written");
  if (!SaveGridLayouts(GridLayoutPath())) WriteLog("GridColInfo.dat could not be written");
  if (!SavePredictAlerts(AppFilePath("PredictAlert.dat"))) WriteLog("PredictAlert.dat could not be written");
}

// Most sessions never raise an alert, so the list is not made at start.
CPredictAlertListDlg* CMainFrame::AlertList() {
  // Without a frame window there is no parent to create the list under, so the result may be null
  // and callers must test it.
  if (m_pAlertList != nullptr || !IsWindow(GetSafeHwnd())) return m_pAlertList.get();
  auto list = std::make_unique<CPredictAlertListDlg>();
  // Kept only once its window exists; after a failure the pointer stays null and the next call
  // tries again.
  if (list->CreateHidden(this)) m_pAlertList = std::move(list);
  return m_pAlertList.get();
}

void CMainFrame::DestroyAlertList() {
  // The window goes first, while the object that handles its messages is still alive.
  if (m_pAlertList != nullptr && IsWindow(m_pAlertList->GetSafeHwnd())) m_pAlertList->DestroyWindow();
  m_pAlertList.reset();
}

void CMainFrame::OnAlertsQuotesApplied(void* frame) { static_cast<CMainFrame*>(frame)->CheckPriceAlerts(); }

void CMainFrame::CheckPriceAlerts() {
  // This runs with every quote refresh, so it leaves early when there is nothing to compare. The
  // list dialog is first needed in ReportAlert, on a hit.
  if (!g_bPredictAlertOn || g_predictAlerts.empty()) return;
  CheckAlertRecords(g_predictAlerts, [](void* frame, const ST_AlertHit& hit) {
    static_cast<CMainFrame*>(frame)->ReportAlert(hit);
  }, this);
}

void CMainFrame::ReportAlert(const ST_AlertHit& hit) {
  CPredictAlertListDlg* list = AlertList();
  if (list == nullptr) return;
  char texts[5][ALERT_TEXT_LEN] = {};
  // The name may fill its field without a zero, so the whole field is copied and then cut on a
  // whole GBK character. This needs ALERT_TEXT_LEN to be larger than the name field. texts[1]
  // stays empty here.
  std::memcpy(texts[0], hit.rec->name, sizeof hit.rec->name);
  texts[0][GbkSafeLength(texts[0], sizeof hit.rec->name)] = '\0';
  // Minutes past midnight wrap into the next day: 1505 gives 25 % 24 = 1 and 5, shown as 01:05.
  std::snprintf(texts[2], ALERT_TEXT_LEN, "%02d:%02d", hit.minuteOfDay / 60 % 24, hit.minuteOfDay % 60);
  FormatValue(hit.last, hit.divisor, hit.decimals, texts[3], ALERT_TEXT_LEN);
  FormatValue(hit.volume, 1, 0, texts[4], ALERT_TEXT_LEN);
  list->AddAlertRow(hit.codeId, texts, hit.kind);
}

LRESULT CMainFrame::OnBeep(WPARAM wParam, LPARAM lParam) {
  if (g_bSoundOff) return 0;
  Beep(static_cast<DWORD>(wParam), static_cast<DWORD>(lParam));
  return 0;
}

void CMainFrame::OnAlertSwitch() {
  g_bPredictAlertOn = g_bPredictAlertOn ? 0 : 1;
  if (!g_bPredictAlertOn && m_pAlertList != nullptr) m_pAlertList->ShowWindow(SW_HIDE);
  // Posted for both directions and after the flag has changed, so the resubscription works with
  // the new state.
  PostMessage(UM_ACTION, ACT_RESUBSCRIBE, 0);
}

void CMainFrame::OnUpdateAlertSwitch(CCmdUI* pCmdUI) { pCmdUI->SetCheck(g_bPredictAlertOn ? 1 : 0); }

// Shown as the user asked for it, the list takes the keyboard, so that its Esc closes it.
void CMainFrame::OnAlertList() {
  CPredictAlertListDlg* alerts = AlertList();
  if (alerts == nullptr) return;
  if (!alerts->IsWindowVisible()) alerts->ShowWindow(SW_SHOW);
  if (CListCtrl* list = alerts->List()) list->SetFocus();
}

void CMainFrame::OnAlertSettings() {
  CWnd*& slot = m_pModeless[MODELESS_ALERT];
  if (slot != nullptr) return;
  // Without an active view the contract stays null, and the settings dialog is still opened.
  CBasePageView* view = nullptr;
  GetActivePageAndView(&view);
  const ST_ContractKey* contract = view != nullptr ? view->GetCurrentContract() : nullptr;
  auto dlg = std::make_unique<CPredictAlertDlg>(contract, this);
  if (!dlg->CreateModeless()) return;
  dlg->ShowWindow(SW_SHOW);
  if (CWnd* list = dlg->GetDlgItem(IDC_ALERT_LIST)) list->SetFocus();
  // The slot takes ownership only now; every earlier return deletes the dialog and leaves the slot
  // free.
  slot = dlg.release();
}
