/*
 * Lets the user edit a block's name: the dialog opens with the name it was given, and OnOK puts
 * the trimmed text into m_strName only once IsAcceptableIniName takes it, so until then the old
 * name stands.
 */
#include "market/block_name_dlg.h"

#include "market/block_files.h"
#include "platform/ui/answerer.h"
#include "res/block_ids.h"

CBlockNameDlg::CBlockNameDlg(const CString& name, CWnd* pParent) : CDialog(IDD_BLOCK_NAME, pParent), m_strName(name) {}

BOOL CBlockNameDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  for (UINT id : {IDC_BLOCK_HOT_KEY, IDC_BLOCK_HOT_KEY_LABEL})
    if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->ShowWindow(SW_HIDE);
  SetDlgItemText(static_cast<int>(IDC_BLOCK_NAME), m_strName);
  return TRUE;
}

void CBlockNameDlg::OnOK() {
  CString name;
  GetDlgItemText(static_cast<int>(IDC_BLOCK_NAME), name);
  name.Trim();
  if (!IsAcceptableIniName(name)) {
    AfxMessageBox(kBlockNameRefused);
    return;
  }
  m_strName = name;
  CDialog::OnOK();
}
