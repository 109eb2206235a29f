// CStyleDlg: the order of the tab sets and the window style, chosen once and asked again on demand.
#pragma once

#include "platform/ui/dialog.h"

// Each choice is the index of its checked radio; there is no cancel.
class CStyleDlg : public CDialog {
 public:
  explicit CStyleDlg(CWnd* pParent = nullptr);

  int m_nTabStyle = 0;     // 0 futures tabs first, 1 securities tabs first
  int m_nWindowStyle = 0;  // 0 one window, 1 a split screen of several windows
  // The window style only chooses the start screen of a first start: asked again later, it is shown
  // as it stands and greyed.
  BOOL m_bWindowStyleOpen = TRUE;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
};
