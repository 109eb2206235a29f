// The frame's status bar: its creation and the update handlers of its panes.
#include "core/trade_link_state.h"
#include "frame/main_frame.h"

BOOL CMainFrame::CreateStatusBar() {
  if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM | CBRS_BORDER_TOP, ID_STATUS_BAR)) return FALSE;
  return m_wndStatusBar.SetInfoPanes();
}

void CMainFrame::OnUpdateCommHq(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_session.m_bConnected ? 1 : 0); }

void CMainFrame::OnUpdateCommTrade(CCmdUI* pCmdUI) { pCmdUI->SetCheck(g_nTradeLinkState == 1 ? 1 : 0); }

void CMainFrame::OnUpdatePaneEnabled(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }
