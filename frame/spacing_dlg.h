// CSpacingDlg: the row and column spacing of the quote tables and lists.
#pragma once

#include "platform/ui/dialog.h"

// The caller sets both spacings before DoModal and reads them after IDOK.
class CSpacingDlg : public CDialog {
 public:
  explicit CSpacingDlg(CWnd* pParent = nullptr);

  int m_nRowSpacing = 0;     // 0-20
  int m_nColumnSpacing = 0;  // 0-80

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};
