/*
 * A password dialog with two uses. In change mode it shows three fields and writes the new
 * password to the caller's string once both entries agree. In the other mode it shows one field
 * and compares the entry with that string. IDOK does not mean a match there: the caller has to
 * read m_nResult, 1 for a match and 0 otherwise.
 */
#include "trade/ui/password_dialog.h"

#include "core/messages.h"
#include "res/trade_small_ids.h"
#include "trade/ui/soft_keypad.h"
#include "trade/ui/trade_login_dlg.h"
#include "platform/afx/wipe.h"

BEGIN_MESSAGE_MAP(CDlgPassword, CDialog)
ON_COMMAND_RANGE(IDC_PWD_KEYPAD_NEW, IDC_PWD_KEYPAD_OLD, OnKeypad)
ON_MESSAGE(UM_KEYPAD_KEY, OnKeypadKey)
END_MESSAGE_MAP()

CDlgPassword::CDlgPassword(const char* caption, CString* value, uint8_t mode, CWnd* pParent)
    : CDialog(IDD_TRADE_PASSWORD, pParent), m_strCaption(caption), m_pValue(value), m_nMode(mode) {}

CDlgPassword::~CDlgPassword() {
  // Only the dialog's own copies are wiped; the string behind m_pValue belongs to the caller.
  WipeSecret(m_strNew);
  WipeSecret(m_strConfirm);
  WipeSecret(m_strOld);
}

void CDlgPassword::DoDataExchange(CDataExchange* pDX) {
  DDX_Text(pDX, static_cast<int>(IDC_PWD_NEW), m_strNew);
  // Each length check directly follows its own exchange, because a failed DDV check returns the
  // focus to the control exchanged last.
  DDV_MaxChars(pDX, m_strNew, PASSWORD_MAX_CHARS);
  DDX_Text(pDX, static_cast<int>(IDC_PWD_CONFIRM), m_strConfirm);
  DDV_MaxChars(pDX, m_strConfirm, PASSWORD_MAX_CHARS);
  DDX_Text(pDX, static_cast<int>(IDC_PWD_OLD), m_strOld);
  DDV_MaxChars(pDX, m_strOld, PASSWORD_MAX_CHARS);
}

BOOL CDlgPassword::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(m_strCaption);
  m_hOld = GetDlgItem(static_cast<int>(IDC_PWD_OLD))->GetSafeHwnd();
  m_hNew = GetDlgItem(static_cast<int>(IDC_PWD_NEW))->GetSafeHwnd();
  if (m_nMode == PASSWORD_MODE_CHANGE) return TRUE;
  // The keypad buttons of the hidden rows go with them.
  for (UINT id : {IDC_PWD_OLD_LABEL, IDC_PWD_OLD, IDC_PWD_KEYPAD_OLD, IDC_PWD_CONFIRM_LABEL, IDC_PWD_CONFIRM,
                  IDC_PWD_KEYPAD_CONFIRM})
    GetDlgItem(static_cast<int>(id))->ShowWindow(SW_HIDE);
  GetDlgItem(static_cast<int>(IDC_PWD_NEW))->SetFocus();
  // FALSE tells the dialog manager that the focus is already set; TRUE would let it move the focus
  // to its default control.
  return FALSE;
}

void CDlgPassword::OnOK() {
  // A failed length check has already told the user, so the dialog just stays open.
  if (!UpdateData(TRUE)) return;
  if (m_nMode != PASSWORD_MODE_CHANGE) {
    m_nResult = m_pValue != nullptr && m_strNew == *m_pValue ? 1 : 0;
    EndDialog(IDOK);
    return;
  }
  // On a mismatch the dialog stays open and the caller's string is untouched.
  if (m_strNew != m_strConfirm) {
    MessageBox("两次密码输入不一致!", nullptr, MB_OK);
    return;
  }
  if (m_pValue != nullptr) *m_pValue = m_strNew;
  m_nResult = 1;
  EndDialog(IDOK);
}

void CDlgPassword::OnKeypad(UINT nID) {
  const UINT target = nID == IDC_PWD_KEYPAD_NEW ? IDC_PWD_NEW : nID == IDC_PWD_KEYPAD_CONFIRM ? IDC_PWD_CONFIRM : IDC_PWD_OLD;
  ShowSoftKeypad(this, GetDlgItem(static_cast<int>(target)));
}

LRESULT CDlgPassword::OnKeypadKey(WPARAM wParam, LPARAM) {
  OnSoftKeypadKey(wParam);
  return 0;
}

// Makes Up and Down move between controls, and Return act like Tab in the old and new fields.
// Return elsewhere, as in the confirm field, keeps its normal dialog handling.
BOOL CDlgPassword::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message != WM_KEYDOWN && pMsg->message != WM_KEYUP) return CDialog::PreTranslateMessage(pMsg);
  bool back = false;
  switch (pMsg->wParam) {
    case VK_RETURN:
      if (pMsg->hwnd != m_hOld && pMsg->hwnd != m_hNew) return CDialog::PreTranslateMessage(pMsg);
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
    // Only the key press moves the focus; the release is swallowed too, but moving on both would
    // skip a control.
    if (CWnd* next = GetNextDlgTabItem(CWnd::FromHandle(pMsg->hwnd), back ? TRUE : FALSE)) next->SetFocus();
  }
  return TRUE;
}
