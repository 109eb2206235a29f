// The panel's side of the bank transfers: opening the dialog on a CTP account and sending its
// actions through the account's session.
#include <ctime>
#include <string>

#include "res/bank_transfer_ids.h"
#include "res/trade_bar_ids.h"
#include "trade/session/sfit_session.h"
#include "trade/ui/trade_bar.h"

namespace {

// A session's first answers (the contract banks among them) get this long after its login.
constexpr int64_t kBankListWaitSeconds = 20;

// Gives null for a missing account, one that is not CTP, or one without a session, so callers need
// a single test.
CSfitTraderSpi* SpiOf(ST_TradeAccount* a) {
  return a != nullptr && a->IsCtp() && a->session != nullptr ? a->session->Spi() : nullptr;
}

}  // namespace

void CTradeBar::ApplyBankButton() {
  if (m_bKeypadMode || g_nTradeTab != TRADE_TAB_FUNDS) return;
  // A current account outside the list falls back to the first one; with no usable session there
  // the button is disabled.
  const int i = g_nCurAccount >= 0 && g_nCurAccount < AccountCount() ? g_nCurAccount : 0;
  if (CWnd* w = GetDlgItem(IDC_TB_THIRD_BUTTON)) w->EnableWindow(SpiOf(AccountAt(i)) != nullptr);
}

void CTradeBar::OpenBankTransfer(int index) {
  if (m_pDlgBankTransfer != nullptr) static_cast<CDialog*>(m_pDlgBankTransfer)->EndDialog(IDCANCEL);
  ST_TradeAccount* a = AccountAt(index);
  CSfitTraderSpi* spi = SpiOf(a);
  if (spi == nullptr) return;
  // OnBankCommand finds the account by this key, as its index may change while the dialog is open.
  m_keyBankAccount = {a->slot, a->accountId};
  const int64_t login = spi->LoginTime();
  // Holds back only while the bank list is missing and the login is unknown or under 20 seconds
  // old. After 15 seconds the user is asked to wait; from 20 on the dialog opens even without a
  // list.
  if (!spi->BankListReceived() && (login == 0 || static_cast<int64_t>(std::time(nullptr)) - login < kBankListWaitSeconds)) {
    MessageBox("朔禾vez还在传送初始化数据, 请在20秒后进行银期转帐!", nullptr, MB_OK);
    return;
  }
  CDlgBankTransfer dlg(a->userId, spi->BankRegistrations(), this, &m_bank);
  // Points at a local object, so it is valid only while DoModal runs and is cleared right after.
  m_pDlgBankTransfer = &dlg;
  dlg.DoModal();
  m_pDlgBankTransfer = nullptr;
  m_bank.request.Wipe();
  // With no bank chosen, a command that arrives late is turned away by the range check in
  // OnBankCommand.
  m_bank.bankIndex = -1;
  m_bank.bankCount = 0;
  SetFocus();
}

void CTradeBar::OnBankCommand(LPARAM button) {
  // Whatever happens, the passwords do not stay in the panel's fields.
  SfitBankRequest request = m_bank.request;
  m_bank.request.Wipe();
  ST_AccountKey key = m_keyBankAccount;
  const int i = FindAccount(m_arrAccount.GetData(), m_arrAccount.GetSize(), key);
  CSfitTraderSpi* spi = i >= 0 ? SpiOf(&m_arrAccount[i]) : nullptr;
  const int bank = m_bank.bankIndex;
  if (spi == nullptr || m_pDlgBankTransfer == nullptr || bank < 0 || bank >= m_bank.bankCount) {
    request.Wipe();
    return;
  }
  std::string why;
  // Stays 0 for an unknown button, which then ends without a message.
  int rc = 0;
  switch (button) {
    case IDC_BANK_QUERY_BALANCE: rc = spi->SendQueryBankAccountMoney(bank, request, &why); break;
    case IDC_BANK_QUERY_TRANSFERS: rc = spi->SendQryTransferSerial(bank, &why); break;
    case IDC_BANK_TO_BANK: rc = spi->SendFromFutureToBank(bank, request, &why); break;
    case IDC_BANK_TO_FUTURE: rc = spi->SendFromBankToFuture(bank, request, &why); break;
    default: break;
  }
  // The local copy holds the passwords too, so it is wiped before the result is looked at,
  // whichever way the call went.
  request.Wipe();
  if (rc == 0) return;
  m_ring.AddMessage(why.c_str(), 0, 1);
  m_pDlgBankTransfer->MessageBox(why.c_str(), "银期转帐", MB_OK | MB_ICONWARNING);
}
