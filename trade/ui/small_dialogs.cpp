/*
 * Runs the small trading dialogs by copying values between public members and controls: the caller
 * fills the members, OnInitDialog puts them into the controls, and OnOK reads them back before the
 * dialog ends. The login wait box and the keypad report by posted messages instead, to the panel
 * and to the owner window, so neither waits for the receiver to act.
 */
#include "trade/ui/small_dialogs.h"

#include <cstring>

#include "core/messages.h"
#include "res/trade_ids.h"

CDlgLoginWait::CDlgLoginWait(const char* userId, uint8_t brokerIndex, int16_t group, HWND panel)
    : CDialog(IDD_TRADE_LOGIN_WAIT), m_strUserId(userId), m_nBroker(brokerIndex), m_nGroup(group), m_hPanel(panel) {}

BOOL CDlgLoginWait::Create(CWnd* pParent) { return CDialog::Create(IDD_TRADE_LOGIN_WAIT, pParent); }

// m_nResult is set before the message goes out, so the handler of TN_CANCEL_LOGIN already finds
// the cancelled state. The box is only hidden here, not destroyed.
void CDlgLoginWait::OnCancel() {
  m_nResult = LOGIN_WAIT_CANCELLED;
  ::PostMessage(m_hPanel, UM_TRADE_NOTIFY, TN_CANCEL_LOGIN, 0);
  ShowWindow(SW_HIDE);
}

CDlgSettleDate::CDlgSettleDate(CWnd* pParent) : CDialog(IDD_TRADE_SETTLE_DATE, pParent) {}

void CDlgSettleDate::DoDataExchange(CDataExchange* pDX) { DDX_DateTimeCtrl(pDX, static_cast<int>(IDC_TRADE_SETTLE_DATE), m_time); }

BOOL CDlgSettleDate::OnInitDialog() {
  // Set before the base call, because that call runs DoDataExchange, which moves m_time into the
  // picker.
  m_time = CTime::GetCurrentTime();
  return CDialog::OnInitDialog();
}

BEGIN_MESSAGE_MAP(CDlgInputValue, CDialog)
ON_BN_CLICKED(IDC_TRADE_CANCEL_ORDER, OnCancelOrder)
END_MESSAGE_MAP()

CDlgInputValue::CDlgInputValue(const char* caption, const char* prompt, int value, CWnd* pParent)
    : CDialog(IDD_TRADE_INPUT_VALUE, pParent), m_nValue(value), m_strCaption(caption), m_strPrompt(prompt) {}

BOOL CDlgInputValue::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(m_strCaption);
  SetDlgItemText(IDC_TRADE_LABEL_FIRST, m_strPrompt);
  // The second line's control id follows directly on the first label's.
  if (!m_strSecondLine.IsEmpty()) SetDlgItemText(IDC_TRADE_LABEL_FIRST + 1, m_strSecondLine);
  GetDlgItem(IDC_TRADE_VALUE_FIRST)->ShowWindow(m_bTextMode ? SW_HIDE : SW_SHOW);
  GetDlgItem(IDC_TRADE_INPUT_TEXT)->ShowWindow(m_bTextMode ? SW_SHOW : SW_HIDE);
  GetDlgItem(IDC_TRADE_CANCEL_ORDER)->ShowWindow(m_bShowCancelOrder ? SW_SHOW : SW_HIDE);
  SetDlgItemInt(IDC_TRADE_VALUE_FIRST, static_cast<UINT>(m_nValue));
  SetDlgItemText(IDC_TRADE_INPUT_TEXT, m_strText);
  return TRUE;
}

void CDlgInputValue::OnOK() {
  m_nValue = static_cast<int>(GetDlgItemInt(IDC_TRADE_VALUE_FIRST));
  GetDlgItemText(IDC_TRADE_INPUT_TEXT, m_strText);
  EndDialog(IDOK);
}

// Ends through OnOK, so the caller gets IDOK and the typed values as well; only
// m_bCancelOrderPressed tells the two endings apart.
void CDlgInputValue::OnCancelOrder() {
  m_bCancelOrderPressed = true;
  OnOK();
}

CDlgFourValues::CDlgFourValues(CWnd* pParent) : CDialog(IDD_TRADE_FOUR_VALUES, pParent) {}

BOOL CDlgFourValues::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(m_strCaption);
  for (int i = 0; i < 4; ++i) {
    const int label = static_cast<int>(IDC_TRADE_LABEL_FIRST) + i;
    const int edit = static_cast<int>(IDC_TRADE_VALUE_FIRST) + i;
    // Only rows 2 and 3 can be hidden. A hidden edit still gets its value below, so OnOK reads it
    // back like the others.
    if (i >= 2 && m_astrLabel[i].IsEmpty()) {
      GetDlgItem(label)->ShowWindow(SW_HIDE);
      GetDlgItem(edit)->ShowWindow(SW_HIDE);
    } else {
      SetDlgItemText(label, m_astrLabel[i]);
    }
    SetDlgItemInt(edit, static_cast<UINT>(m_anValue[i]));
  }
  return TRUE;
}

void CDlgFourValues::OnOK() {
  for (int i = 0; i < 4; ++i) m_anValue[i] = static_cast<int>(GetDlgItemInt(static_cast<int>(IDC_TRADE_VALUE_FIRST) + i));
  EndDialog(IDOK);
}

BEGIN_MESSAGE_MAP(CDlgSoftKeypad, CDialog)
ON_COMMAND_RANGE(IDC_TRADE_KEY_FIRST, IDC_TRADE_KEY_CLEAR, OnKey)
END_MESSAGE_MAP()

CDlgSoftKeypad::CDlgSoftKeypad(const RECT& ownerRect, const uint8_t layout[12], CWnd* pOwner)
    : CDialog(IDD_TRADE_SOFT_KEYPAD, pOwner), m_rcOwner(ownerRect), m_pOwner(pOwner) {
  std::memcpy(m_abLayout, layout, sizeof m_abLayout);
}

void CDlgSoftKeypad::DoDataExchange(CDataExchange* pDX) {
  for (int i = 0; i < SOFT_KEYPAD_KEYS; ++i) DDX_Control(pDX, static_cast<int>(IDC_TRADE_KEY_FIRST) + i, m_akey[i]);
}

BOOL CDlgSoftKeypad::OnInitDialog() {
  CDialog::OnInitDialog();
  CRect r;
  GetWindowRect(&r);
  // Moves the keypad without resizing it: an owner top edge of 300 puts it at 323.
  MoveWindow(m_rcOwner.left, m_rcOwner.top + SOFT_KEYPAD_OFFSET_Y, r.Width(), r.Height());
  for (int i = 0; i < 10; ++i) {
    const char digit[2] = {static_cast<char>(m_abLayout[i]), '\0'};
    m_akey[i].SetWindowText(digit);
  }
  return TRUE;
}

// The posted index is the button's offset from the first key: 0 to 9 are layout digits, 10 and 11
// the keys after them.
void CDlgSoftKeypad::OnKey(UINT nID) {
  if (m_pOwner != nullptr) m_pOwner->PostMessage(UM_KEYPAD_KEY, nID - IDC_TRADE_KEY_FIRST, 0);
}

void CDlgSoftKeypad::OnOK() {
  if (m_pOwner != nullptr) m_pOwner->PostMessage(UM_KEYPAD_KEY, KEYPAD_KEY_RETURN, 0);
  EndDialog(IDOK);
}
