// What the frame gives the contract-input dialogs: its code-search popup to borrow and the trade
// setting that keeps an order window open after sending.
#include "frame/main_frame.h"
#include "pages/contract_input_dlg.h"
#include "trade/ui/ta_base_cfg.h"

void CMainFrame::LendCodeWizard() {
  g_pContractPopup = m_codeWizard.GetSafeHwnd() != 0 ? &m_codeWizard : nullptr;
  g_pfnKeepOrderDlgOpen = [] { return g_abTaBaseCfg[TA_BASE_CFG_KEEP_ORDER_DLG] != 0; };
}
