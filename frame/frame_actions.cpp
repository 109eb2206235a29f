// The frame's deferred actions beyond start-up: the followed-variety panes' clicks, the upgrade,
// the composite-field dialog, unknown codes, and the hooks the frame installs so that the
// libraries below reach it.
#include <string>

#include "chart/f10_reply.h"
#include "chart/tech_graph.h"
#include "chart/tech_tu.h"
#include "market/info_dlg.h"
#include "market/report_hooks.h"
#include "core/app_paths.h"
#include "core/common_utils.h"
#include "core/care_pz.h"
#include "core/code_tables.h"
#include "core/ini_helpers.h"
#include "core/push_subscription.h"
#include "core/quote_session.h"
#include "core/quote_store.h"
#include "formula/builtin_indicators.h"
#include "formula/former_notes.h"
#include "formula/former_quotes.h"
#include "formula/multi_indicator_dlg.h"
#include "formula/tech_obj_former.h"
#include "frame/main_frame.h"
#include "frame/page_view_hooks.h"
#include "frame/sys_message.h"
#include "pages/composite_field_dlg.h"
#include "platform/ui/answerer.h"
#include "platform/ui/menu.h"
#include "platform/ui/shell.h"
#include "res/session_ids.h"
#include "trade/ui/quote_refresh.h"
#include "trade/ui/sfit_window_panel.h"

namespace {


// Pane ids count up from ID_PANE_CARE_PZ_FIRST: that id plus 2 is slot 2. An id below it gives a
// negative slot, which IsCarePzSlot turns away.
int CarePzSlotOfPane(LPARAM pane) { return static_cast<int>(pane) - static_cast<int>(ID_PANE_CARE_PZ_FIRST); }

bool IsCarePzSlot(int slot) { return slot >= 0 && slot < CARE_PZ_SLOTS; }

CInfoDlg* FrameInfoDlg() { return g_pMainFrame != nullptr ? g_pMainFrame->InfoDlg() : nullptr; }

// Looks the frame up at each call and returns 0 when there is none to send through.
int32_t SendFrameWndRequest(void* request, int32_t length, CWnd* wnd) {
  return g_pMainFrame != nullptr ? g_pMainFrame->Session().SendWndRequest(request, length, wnd) : 0;
}

}  // namespace

// Gives the libraries their ways back to the frame. The helpers above find it through g_pMainFrame
// when called; the two quote observers instead get this as their context, so they hold the frame's
// own address.
void CMainFrame::InstallHooks() {
  InstallTradeQuoteHooks();
  InstallCtpConnect();
  InstallF10ReplyHandler({FrameInfoDlg, SendFrameWndRequest});
  g_pfnSendWndRequest = SendFrameWndRequest;
  InstallBuiltinIndicators();
  InstallFormerIndicators();
  InstallPaneIndicatorsEditor(EditPaneIndicators);
  InstallIndicatorChooser(ChooseFormerIndicator);
  InstallFormerPasswordHooks({VerifyFormerPassword, ChangeFormerPassword});
  InstallCompositeDlgHooks({ChooseCompositeField, EditCompositeParams});
  InstallFormerNotesShower([](const char* text, const char* title) { ShowSysMessage(text, title, 0); });
  InstallFormerQuoteSource(ReadFormerQuoteField);
  InstallFormerCapitalSource(ReadFormerCapital);
  InstallPageViewHooks();
  g_reportHooks.openCompanyInfo = LoadF10AndRequest;
  InstallTradeHooks();
  g_pagePaneHooks.setPrintPreviewMode = [](BOOL on) {
    if (g_pMainFrame != nullptr) g_pMainFrame->SetPrintPreviewMode(on);
  };
  AddQuoteRefreshObserver(OnQuotesApplied, this);
  AddQuoteRefreshObserver(OnAlertsQuotesApplied, this);
}

// The context is the frame that InstallHooks registered. Its own panes are refreshed first, then
// the page views are told.
void CMainFrame::OnQuotesApplied(void* frame) {
  static_cast<CMainFrame*>(frame)->RefreshCarePzPanes();
  static_cast<CMainFrame*>(frame)->SendToAllViews(UM_REFRESH_PANES, 0, 0);
}

void CMainFrame::OnFormulaSaved(const std::string& name) {
  for (int i = 0; CWnd* view = GetPageView(i); ++i) {
    if (auto* page = dynamic_cast<CBasePageView*>(view)) page->OnFormulaChanged(name.c_str());
  }
}

void CMainFrame::SendToAllViews(UINT message, WPARAM wParam, LPARAM lParam) {
  // Looked up again after every handler: a view may go away while it handles the message.
  for (int i = 0;; ++i) {
    CWnd* view = GetPageView(i);
    if (view == nullptr) return;
    // SendMessage returns only after the view has handled the message, so the next lookup already
    // sees what the handler did to the views.
    view->SendMessage(message, wParam, lParam);
  }
}

// The slot's contract becomes the keyboard wizard's pick, which the active pane then shows; the
// mode above 100 keeps the pick off the empty pane's report.
void CMainFrame::ActionCarePzClick(LPARAM pane) {
  int slot = CarePzSlotOfPane(pane);
  if (!IsCarePzSlot(slot)) return;
  const ST_CodeRec* rec = CarePzCodeRec(g_carePz[slot]);
  // Without a code record the click is dropped here, before the wizard's globals are touched.
  if (rec == nullptr) return;
  g_pSelectedCode = rec;
  // Pick and mode must both be set before ApplyWizardPick, which gets no arguments.
  g_nCodeInputMode = IsQhMarket(g_carePz[slot].key.market) ? 102 : 101;
  if (ApplyWizardPick()) {
    GoToPage(nullptr);
    return;
  }
  // Without an active page the pick is not taken: the mode must not reach the next Enter.
  g_nCodeInputMode = 0;
}

void CMainFrame::ActionCarePzMenu() {
  if (!IsCarePzSlot(m_nCarePzMenuSlot)) return;
  CMenu menu;
  if (!menu.LoadMenu(IDR_CARE_PZ_MENU)) return;
  CMenu* popup = menu.GetSubMenu(0);
  if (popup == nullptr) return;
  // The action runs deferred, so the menu opens where the cursor is by now, with its right edge
  // there.
  POINT at{};
  GetCursorPos(&at);
  popup->TrackPopupMenu(TPM_RIGHTALIGN, at.x, at.y, this);
}

void CMainFrame::ActionUpgradeDone() {
  CloseUpgradeWindow();
  // Tested again just before the program is started, because the message box in between can stay
  // open for any length of time.
  if (!UpgradeStillSigned()) return;
  // A server minimum above this client's version leaves no choice: the user is told, not asked,
  // and install stays true. A minimum equal to the client's version does not force it.
  bool forced = g_serverVersions.nMinVersion > CLIENT_VERSION;
  bool install = true;
  if (forced) {
    MessageBox("升级文件下载完毕, 现在安装", nullptr, MB_OK);
  } else {
    install = MessageBox("升级文件下载完毕, 现在安装吗?", nullptr, MB_YESNO | MB_ICONQUESTION) == IDYES;
  }
  if (!install) {
    // The refusal is kept twice: in the settings file, which outlasts this run, and in
    // m_bUpgradeDeferred for the run itself.
    WriteIniString("Setup", "Update", "1", g_strCfgFile);
    m_bUpgradeDeferred = true;
    return;
  }
  m_bUpgradeDeferred = false;
  WriteIniString("Setup", "Update", "0", g_strCfgFile);
  m_bCloseNoAsk = true;
  // Posted, not sent, so the code below still runs before the frame handles the close.
  PostMessage(WM_CLOSE);
  if (!UpgradeStillSigned()) return;
  // ShellExecute reports failure with a value of 32 or less.
  if (ShellExecute(GetSafeHwnd(), "open", g_strUpgradeExe, nullptr, nullptr, SW_SHOWNORMAL) <= 32)
    WriteLog(CString("The upgrade program could not be started: ") + g_strUpgradeExe);
}

// The composite-field dialog lives in slot 3 until its close code.
void CMainFrame::ActionCompositeDlg() {
  CWnd*& slot = m_pModeless[MODELESS_COMPOSITE];
  if (slot != nullptr) return;
  // Owned here until the window exists: a failed creation deletes the dialog and leaves the slot
  // null, so the action can be tried again.
  auto dlg = std::make_unique<CCompositeFieldDlg>(this);
  if (!dlg->CreateModeless()) {
    LogActionOnce(ACT_COMPOSITE_DLG, "the composite-field dialog (template 1092) could not be created");
    return;
  }
  dlg->ShowWindow(SW_SHOW);
  slot = dlg.release();
}

void CMainFrame::LogActionOnce(WPARAM code, const char* text) {
  // insert reports false for a code already in the set, so an action that keeps failing logs one
  // line. Only the code counts: another text under the same code is dropped too.
  if (!m_loggedActions.insert(code).second) return;
  WriteLog(("UM_ACTION code " + std::to_string(code) + ": " + text).c_str());
}
