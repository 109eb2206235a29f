// CStyleDlg: the order of the tab sets and the window style, chosen once and asked again on demand.
#pragma once

#include "platform/ui/dialog.h"

// Each choice is the index of its checked radio; there is no cancel.
class CStyleDlg : public CDialog {
 public:
  explicit CStyleDlg(CWnd* pParent = nullptr);

  int m_nTabStyle = 0;     // 0 futures tabs first, 1 securities tabs first
  int m_nWindowStyle = 0;  // 0 one window, 1 a split screen of several windows

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};
