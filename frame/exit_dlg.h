// CExitDlg: the exit confirmation, with the save-as-start-screen choice and the download warning.
#pragma once

#include "platform/ui/dialog.h"
#include "res/resource.h"

// m_nResult after DoModal.
constexpr int EXIT_CANCEL = 0;
constexpr int EXIT_QUIT = 1;
constexpr int EXIT_SAVE_SCREEN = 2;

class CExitDlg : public CDialog {
 public:
  CExitDlg(bool downloadRunning, bool noSave, CWnd* pParent)
      : CDialog(IDD_EXIT, pParent), m_bDownloadRunning(downloadRunning), m_bNoSave(noSave) {}

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnSaveAndQuit();

  int m_nResult = EXIT_CANCEL;

 private:
  bool m_bDownloadRunning;
  bool m_bNoSave;

  DECLARE_MESSAGE_MAP()
};
