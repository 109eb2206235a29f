/*
 * Asks for a confirmation and records which button gave it. The confirming buttons all close with
 * IDOK, so the caller tells them apart by m_nResult, which stays 0 if none was pressed. The fourth
 * button's caption is no constructor argument and must be set before the dialog opens.
 */
#include "trade/ui/dlg_confirm.h"

#include "platform/ui/sys_colors.h"
#include "platform/ui/window_macros.h"
#include "res/order_ids.h"

namespace {

constexpr COLORREF kRedFace = RGB(255, 0, 0);
constexpr COLORREF kWhiteText = RGB(255, 255, 255);

}  // namespace

BEGIN_MESSAGE_MAP(CDlgConfirm, CDialog)
ON_BN_CLICKED(IDC_CONFIRM_SECOND, OnSecond)
ON_BN_CLICKED(IDC_CONFIRM_THIRD, OnThird)
END_MESSAGE_MAP()

CDlgConfirm::CDlgConfirm(const char* caption, const char* text, const char* button1, const char* button3, bool highlight,
                         int initialFocus, CWnd* pParent)
    : CDialog(IDD_CONFIRM, pParent),
      m_strText(text != nullptr ? text : ""),
      m_strCaption(caption != nullptr ? caption : ""),
      m_strButton1(button1 != nullptr ? button1 : ""),
      m_strButton3(button3 != nullptr ? button3 : ""),
      m_bHighlight(highlight),
      m_nInitialFocus(initialFocus) {}

BOOL CDlgConfirm::OnInitDialog() {
  CDialog::OnInitDialog();
  m_btn1.SubclassDlgItem(IDOK, this);
  m_btn3.SubclassDlgItem(IDC_CONFIRM_SECOND, this);
  m_btn4.SubclassDlgItem(IDC_CONFIRM_THIRD, this);
  SetWindowText(m_strCaption);
  if (!m_strButton1.IsEmpty()) m_btn1.SetWindowText(m_strButton1);
  if (m_bHighlight) m_btn1.SetColors(kWhiteText, kRedFace);
  const struct {
    CColorButton* button;
    const CString* caption;
  } extra[] = {{&m_btn3, &m_strButton3}, {&m_btn4, &m_strButton4}};
  // The captions are read once here; a later change to them shows nothing.
  for (const auto& e : extra) {
    if (e.caption->IsEmpty()) {
      e.button->ShowWindow(SW_HIDE);
      continue;
    }
    e.button->SetWindowText(*e.caption);
    e.button->SetColors(kWhiteText, kRedFace);
    e.button->ShowWindow(SW_SHOW);
  }
  SetDlgItemText(IDC_CONFIRM_TEXT, m_strText);
  // Without a caption button 3 is hidden and cannot take the focus, so the choice falls back to
  // button 1.
  CWnd* focus = m_nInitialFocus == CONFIRM_FOCUS_SECOND && !m_strButton3.IsEmpty() ? GetDlgItem(IDC_CONFIRM_SECOND)
                : m_nInitialFocus == CONFIRM_FOCUS_BACK                            ? GetDlgItem(IDCANCEL)
                                                                                   : GetDlgItem(IDOK);
  if (focus != nullptr) focus->SetFocus();
  // FALSE keeps the focus set above.
  return FALSE;
}

void CDlgConfirm::OnOK() {
  m_nResult = 1;
  EndDialog(IDOK);
}

// The result is stored before EndDialog, ready when DoModal returns.
void CDlgConfirm::OnSecond() {
  m_nResult = 2;
  EndDialog(IDOK);
}

void CDlgConfirm::OnThird() {
  m_nResult = 4;
  EndDialog(IDOK);
}
