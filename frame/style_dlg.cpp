/*
 * Asks for the tab order and the window style through two radio groups, greying the second when it
 * is no longer open to choice.
 */
#include "frame/style_dlg.h"

#include "res/tab_bar_ids.h"

CStyleDlg::CStyleDlg(CWnd* pParent) : CDialog(IDD_STYLE, pParent) {}

BOOL CStyleDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  for (UINT id : {IDC_STYLE_ONE_WINDOW, IDC_STYLE_SPLIT_WINDOWS}) {
    if (CWnd* radio = GetDlgItem(static_cast<int>(id))) radio->EnableWindow(m_bWindowStyleOpen);
  }
  return TRUE;
}

void CStyleDlg::DoDataExchange(CDataExchange* pDX) {
  // DDX_Radio takes the first button of a group and exchanges the index within it.
  DDX_Radio(pDX, IDC_STYLE_FUTURES_TABS, m_nTabStyle);
  DDX_Radio(pDX, IDC_STYLE_ONE_WINDOW, m_nWindowStyle);
}
