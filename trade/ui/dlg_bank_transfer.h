// CDlgBankTransfer: the bank-futures transfer form of a CTP account. It checks what is typed and
// hands each action to the panel (TN_BANK_COMMAND), which sends it; the texts of the answers come
// back as the panel's pop-ups.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/afx/cstring.h"
#include "platform/ui/dialog.h"
#include "trade/session/sfit_bank.h"

// The panel's fields the dialog writes before posting an action.
struct BankTransferFields {
  int32_t bankIndex = -1;
  int32_t bankCount = 0;
  int32_t currency = 0;  // 0 人民币, 1 美元
  SfitBankRequest request;
};

// A typed transfer amount: a plain decimal number above 0 with at most two decimals, below 1e12.
bool ParseTransferAmount(const char* text, double* out);
// The bank account combo's item: the bank name, the number masked to its last six characters,
// the currency.
CString BankAccountItemText(const ST_BankRegistration& bank);

class CDlgBankTransfer : public CDialog {
 public:
  CDlgBankTransfer(const char* account, std::vector<ST_BankRegistration> banks, CWnd* panel, BankTransferFields* fields);
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  void OnBankChange();
  void OnAction(UINT nID);
  void OnKeypad(UINT nID);
  LRESULT OnKeypadKey(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void ShowCurrency();
  // Empties the passwords (and, after a transfer, the amount): nothing typed outlives its action.
  void EmptyEdits(bool amount);

  CString m_strAccount;
  std::vector<ST_BankRegistration> m_banks;
  CWnd* m_pPanel;
  BankTransferFields* m_pFields;
};
