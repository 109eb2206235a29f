/*
 * Runs the exit confirmation: the two constructor flags decide which controls show, and each way
 * of closing stores its choice in m_nResult before ending the dialog, for the caller to read after
 * DoModal.
 */
#include "frame/exit_dlg.h"

BEGIN_MESSAGE_MAP(CExitDlg, CDialog)
  ON_BN_CLICKED(IDC_EXIT_SAVE, OnSaveAndQuit)
END_MESSAGE_MAP()

BOOL CExitDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (CWnd* warning = GetDlgItem(IDC_EXIT_DOWNLOAD_WARNING)) warning->ShowWindow(m_bDownloadRunning ? SW_SHOW : SW_HIDE);
  if (CWnd* save = GetDlgItem(IDC_EXIT_SAVE)) save->ShowWindow(m_bNoSave ? SW_HIDE : SW_SHOW);
  return TRUE;
}

void CExitDlg::OnOK() {
  m_nResult = EXIT_QUIT;
  EndDialog(IDOK);
}

void CExitDlg::OnCancel() {
  m_nResult = EXIT_CANCEL;
  EndDialog(IDCANCEL);
}

void CExitDlg::OnSaveAndQuit() {
  m_nResult = EXIT_SAVE_SCREEN;
  EndDialog(IDC_EXIT_SAVE);
}
