// CBlockNameDlg: asks for the name of a block (a watch list), which becomes a key of BlkAttr.cfg.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/ui/dialog.h"

// What the user is told when a name cannot be a block's name.
inline constexpr char kBlockNameRefused[] = "板块名称不能为空, 不能含有 = [ ], 也不能以 ; 开头!";

class CBlockNameDlg : public CDialog {
 public:
  CBlockNameDlg(const CString& name, CWnd* pParent);

  BOOL OnInitDialog() override;
  // Takes the name (leading and trailing blanks dropped); a name that cannot be a key keeps the
  // dialog open.
  void OnOK() override;

  CString m_strName;
};
