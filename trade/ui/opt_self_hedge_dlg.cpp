/*
 * Prompts for an option self-hedge request: the account and contract given to the constructor are
 * shown when the window opens, and OK leaves the quantity and both radio choices in public members
 * for the caller to read after DoModal.
 */
#include "trade/ui/opt_self_hedge_dlg.h"

#include "res/self_hedge_ids.h"

CDlgOptSelfHedge::CDlgOptSelfHedge(const char* account, const char* contract, CWnd* pParent)
    : CDialog(IDD_OPT_SELF_HEDGE, pParent), m_strAccount(account), m_strContract(contract) {}

BOOL CDlgOptSelfHedge::OnInitDialog() {
  CDialog::OnInitDialog();
  if (!m_strAccount.IsEmpty()) SetDlgItemText(IDC_SELF_HEDGE_ACCOUNT, m_strAccount);
  if (!m_strContract.IsEmpty()) SetDlgItemText(IDC_SELF_HEDGE_CONTRACT, m_strContract);
  CheckRadioButton(IDC_SELF_HEDGE_HEDGE_FIRST, IDC_SELF_HEDGE_HEDGE_LAST, IDC_SELF_HEDGE_HEDGE_FIRST);
  CheckRadioButton(IDC_SELF_HEDGE_TYPE_FIRST, IDC_SELF_HEDGE_TYPE_LAST, IDC_SELF_HEDGE_TYPE_FIRST);
  return TRUE;
}

void CDlgOptSelfHedge::DoDataExchange(CDataExchange* pDX) {
  DDX_Text(pDX, IDC_SELF_HEDGE_QTY, m_nQuantity);
  // A quantity outside 0 to 5000 makes UpdateData fail, so OnOK returns early and the window stays
  // open.
  DDV_MinMaxInt(pDX, m_nQuantity, 0, 5000);
}

void CDlgOptSelfHedge::OnOK() {
  if (!UpdateData(TRUE)) return;
  // Each choice is stored as its distance from the group's first id, so a group's ids must stay
  // consecutive.
  for (UINT id = IDC_SELF_HEDGE_HEDGE_FIRST; id <= IDC_SELF_HEDGE_HEDGE_LAST; ++id)
    if (IsDlgButtonChecked(static_cast<int>(id))) m_nHedge = static_cast<uint8_t>(id - IDC_SELF_HEDGE_HEDGE_FIRST);
  for (UINT id = IDC_SELF_HEDGE_TYPE_FIRST; id <= IDC_SELF_HEDGE_TYPE_LAST; ++id)
    if (IsDlgButtonChecked(static_cast<int>(id))) m_nType = static_cast<uint8_t>(id - IDC_SELF_HEDGE_TYPE_FIRST);
  EndDialog(IDOK);
}
