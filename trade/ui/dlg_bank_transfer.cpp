/*
 * Collects a request for a bank-futures transfer or query and hands it to the trade panel. The
 * dialog performs no transfer itself: OnAction checks the amount, fills the shared
 * BankTransferFields and posts the pressed button's id to the panel. Because that message is
 * posted, the fields must be complete before it goes out and must still exist when the panel
 * handles it. The chosen bank sets the currency, and the passwords leave their edits as soon as
 * they are taken.
 */
#include "trade/ui/dlg_bank_transfer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/messages.h"
#include "platform/ctp/ctp_wire.h"
#include "platform/ui/controls.h"
#include "res/bank_transfer_ids.h"
#include "trade/ui/soft_keypad.h"
#include "trade/ui/trade_login_dlg.h"
#include "platform/afx/wipe.h"

namespace {

constexpr int kAmountDigitsMax = 12;

// The text of an edit, moved into a password field and wiped from the text.
void TakePassword(CWnd* dlg, UINT id, char* field, size_t size) {
  CString text;
  dlg->GetDlgItemText(static_cast<int>(id), text);
  ctp::PutField(field, size, text);
  WipeSecret(text);
}

}  // namespace

// Accepts 1 to 12 whole digits with an optional point and one or two decimals: "100" and "0.5"
// pass, while ".5", "5.", "1.234", "0.00" and anything with a sign or blank fail. The characters
// are checked before strtod because it would also take forms like "1e5". On failure *out is left
// untouched.
bool ParseTransferAmount(const char* text, double* out) {
  if (text == nullptr) return false;
  int whole = 0, decimals = -1;
  const char* p = text;
  for (; *p; ++p) {
    if (*p == '.') {
      if (decimals >= 0) return false;
      decimals = 0;
    } else if (*p >= '0' && *p <= '9') {
      if (decimals >= 0) ++decimals;
      else ++whole;
    } else {
      return false;
    }
  }
  if (whole == 0 || whole > kAmountDigitsMax || decimals == 0 || decimals > 2) return false;
  const double v = std::strtod(text, nullptr);
  if (!(v > 0) || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

CString BankAccountItemText(const ST_BankRegistration& bank) {
  CString text = ctp::FieldText(bank.bank.BankName).c_str();
  const std::string number = ctp::FieldText(bank.bankAccount);
  if (!number.empty()) {
    text += " ";
    // Seven characters or more show just the last six, so 6222001234567 becomes ***234567; a
    // shorter number is shown whole.
    text += number.size() < 7 ? number.c_str() : ("***" + number.substr(number.size() - 6)).c_str();
  }
  text += bank.usd ? " 美元" : " 人民币";
  return text;
}

// The ranges rely on consecutive ids: each command id from the first to the last of a range
// reaches the same handler.
BEGIN_MESSAGE_MAP(CDlgBankTransfer, CDialog)
ON_CBN_SELCHANGE(IDC_BANK_ACCOUNT, OnBankChange)
ON_COMMAND_RANGE(IDC_BANK_QUERY_BALANCE, IDC_BANK_TO_FUTURE, OnAction)
ON_COMMAND_RANGE(IDC_BANK_KEYPAD_FUND, IDC_BANK_KEYPAD_BANK, OnKeypad)
ON_MESSAGE(UM_KEYPAD_KEY, OnKeypadKey)
END_MESSAGE_MAP()

CDlgBankTransfer::CDlgBankTransfer(const char* account, std::vector<ST_BankRegistration> banks, CWnd* panel,
                                   BankTransferFields* fields)
    : CDialog(IDD_BANK_TRANSFER, panel), m_strAccount(account), m_banks(std::move(banks)), m_pPanel(panel),
      m_pFields(fields) {}

BOOL CDlgBankTransfer::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText("银期转帐  期货帐户:" + m_strAccount);
  m_pFields->bankCount = static_cast<int32_t>(m_banks.size());
  auto* banks = static_cast<CComboBox*>(GetDlgItem(static_cast<int>(IDC_BANK_ACCOUNT)));
  // The combo's index is used directly as an index into m_banks, so the items must stay in this
  // order; a sorted combo would pick the wrong bank.
  for (const ST_BankRegistration& b : m_banks) banks->AddString(BankAccountItemText(b));
  auto* currency = static_cast<CComboBox*>(GetDlgItem(static_cast<int>(IDC_BANK_CURRENCY)));
  currency->AddString("人民币");
  currency->AddString("美元");
  if (!m_banks.empty()) banks->SetCurSel(0);
  m_pFields->bankIndex = m_banks.empty() ? -1 : 0;
  ShowCurrency();
  return TRUE;
}

// The currency follows the bank's usd flag, with 0 and 1 matching the order in which the combo was
// filled. No valid bank gives 0.
void CDlgBankTransfer::ShowCurrency() {
  const int i = m_pFields->bankIndex;
  m_pFields->currency = i >= 0 && i < static_cast<int>(m_banks.size()) && m_banks[i].usd ? 1 : 0;
  static_cast<CComboBox*>(GetDlgItem(static_cast<int>(IDC_BANK_CURRENCY)))->SetCurSel(m_pFields->currency);
}

void CDlgBankTransfer::OnBankChange() {
  m_pFields->bankIndex = static_cast<CComboBox*>(GetDlgItem(static_cast<int>(IDC_BANK_ACCOUNT)))->GetCurSel();
  ShowCurrency();
}

void CDlgBankTransfer::OnAction(UINT nID) {
  const bool transfer = nID == IDC_BANK_TO_BANK || nID == IDC_BANK_TO_FUTURE;
  double amount = 0;
  if (transfer) {
    CString text;
    GetDlgItemText(static_cast<int>(IDC_BANK_AMOUNT), text);
    // Refused before any password is taken from its edit.
    text.TrimLeft();
    text.TrimRight();
    if (!ParseTransferAmount(text, &amount)) {
      MessageBox("转帐金额输入有误! 请输入大于0、至多两位小数的金额", "银期转帐", MB_OK | MB_ICONWARNING);
      GetDlgItem(static_cast<int>(IDC_BANK_AMOUNT))->SetFocus();
      return;
    }
  }
  // Read again here, so the bank index and currency in the fields match the combo at the moment of
  // the press, whatever the currency box shows.
  OnBankChange();
  // Wiped first so that no password from an earlier request remains, above all for the transfer
  // query, which takes none.
  m_pFields->request.Wipe();
  if (nID != IDC_BANK_QUERY_TRANSFERS) {
    TakePassword(this, IDC_BANK_FUND_PASSWORD, m_pFields->request.fundPassword, sizeof m_pFields->request.fundPassword);
    TakePassword(this, IDC_BANK_BANK_PASSWORD, m_pFields->request.bankPassword, sizeof m_pFields->request.bankPassword);
  }
  m_pFields->request.amount = amount;
  // The passwords are cleared after each action, the amount only after a transfer, so a balance
  // query keeps a typed amount.
  EmptyEdits(transfer);
  if (m_pPanel != nullptr) m_pPanel->PostMessage(UM_TRADE_NOTIFY, TN_BANK_COMMAND, static_cast<LPARAM>(nID));
}

void CDlgBankTransfer::EmptyEdits(bool amount) {
  SetDlgItemText(static_cast<int>(IDC_BANK_FUND_PASSWORD), "");
  SetDlgItemText(static_cast<int>(IDC_BANK_BANK_PASSWORD), "");
  if (amount) SetDlgItemText(static_cast<int>(IDC_BANK_AMOUNT), "");
}

void CDlgBankTransfer::OnKeypad(UINT nID) {
  const UINT target = nID == IDC_BANK_KEYPAD_FUND ? IDC_BANK_FUND_PASSWORD : IDC_BANK_BANK_PASSWORD;
  ShowSoftKeypad(this, GetDlgItem(static_cast<int>(target)));
}

LRESULT CDlgBankTransfer::OnKeypadKey(WPARAM wParam, LPARAM) {
  OnSoftKeypadKey(wParam);
  return 0;
}

// Enter and the down arrow move on like Tab, and the up arrow moves back, so the arrows do not
// change the choice in a focused combo. Enter on an action button runs it, and on Cancel it keeps
// its usual effect. Key releases are swallowed too, but act on nothing.
BOOL CDlgBankTransfer::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message != WM_KEYDOWN && pMsg->message != WM_KEYUP) return CDialog::PreTranslateMessage(pMsg);
  const CWnd* from = CWnd::FromHandle(pMsg->hwnd);
  const int id = from != nullptr ? static_cast<int>(from->GetDlgCtrlID()) : 0;
  bool back = false;
  switch (pMsg->wParam) {
    case VK_RETURN:
      if (id >= static_cast<int>(IDC_BANK_QUERY_BALANCE) && id <= static_cast<int>(IDC_BANK_TO_FUTURE)) {
        if (pMsg->message == WM_KEYDOWN) OnAction(static_cast<UINT>(id));
        return TRUE;
      }
      if (id == IDCANCEL) return CDialog::PreTranslateMessage(pMsg);
      break;
    case VK_DOWN:
      break;
    case VK_UP:
      back = true;
      break;
    default:
      return CDialog::PreTranslateMessage(pMsg);
  }
  if (pMsg->message == WM_KEYDOWN) {
    if (CWnd* next = GetNextDlgTabItem(CWnd::FromHandle(pMsg->hwnd), back ? TRUE : FALSE)) next->SetFocus();
  }
  return TRUE;
}
