// The frame's status bar: its creation, the update handlers of its panes and the followed-varieties
// dialog its menu opens.
#include <memory>

#include "core/trade_link_state.h"
#include "frame/care_pz_dlg.h"
#include "frame/main_frame.h"
#include "pages/multi_contracts.h"
#include "res/resource.h"
#include "res/session_ids.h"

// Returns FALSE if either the bar or its panes cannot be made; the panes need the bar's window
// first.
BOOL CMainFrame::CreateStatusBar() {
  if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM | CBRS_BORDER_TOP, ID_STATUS_BAR)) return FALSE;
  return m_wndStatusBar.SetInfoPanes();
}

void CMainFrame::OnUpdateCommHq(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_session.m_bConnected ? 1 : 0); }

void CMainFrame::OnUpdateCommTrade(CCmdUI* pCmdUI) { pCmdUI->SetCheck(g_nTradeLinkState == 1 ? 1 : 0); }

void CMainFrame::OnUpdatePaneEnabled(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

void CMainFrame::OnCarePzSettings() {
  // A slot out of range, such as the -1 left after each use, opens the dialog on slot 0.
  const int slot = m_nCarePzMenuSlot >= 0 && m_nCarePzMenuSlot < CARE_PZ_SLOTS ? m_nCarePzMenuSlot : 0;
  m_nCarePzMenuSlot = -1;
  OpenCarePzDialog(slot);
}

void CMainFrame::OnCarePzAsContract(UINT nID) {
  if (m_nCarePzMenuSlot < 0 || m_nCarePzMenuSlot >= CARE_PZ_SLOTS) return;
  // Any id other than ID_CARE_PZ_AS_CONTRACT_A selects keyB.
  ST_ContractKey& target = nID == ID_CARE_PZ_AS_CONTRACT_A ? g_multiContracts.head.keyA : g_multiContracts.head.keyB;
  target = g_carePz[m_nCarePzMenuSlot].key;
  m_nCarePzMenuSlot = -1;
}

void CMainFrame::OpenCarePzDialog(int slot) {
  // The reference points into m_pModeless, so the assignment at the end fills the table itself. It
  // happens only after Create succeeds; a failed dialog is deleted by its unique_ptr. A dialog
  // already open is just shown, and the slot is not passed to it.
  CWnd*& open = m_pModeless[MODELESS_CARE_PZ];
  if (open != nullptr) {
    open->ShowWindow(SW_SHOW);
    return;
  }
  auto dlg = std::make_unique<CCarePzDlg>(slot, this);
  if (!dlg->Create(IDD_CARE_PZ, this)) return;
  dlg->ShowWindow(SW_SHOW);
  open = dlg.release();
}
