// The list of external order programs of the trade menu (MenuTrade.Cfg) and the editor of one.
#pragma once

#include "platform/afx/collections.h"
#include "platform/ui/dialog.h"

// Edits the caller's two parallel arrays, program names and program paths, in place.
class CDlgOrderPrograms : public CDialog {
 public:
  CDlgOrderPrograms(CStringArray* names, CStringArray* paths, CWnd* pParent = nullptr);
  BOOL OnInitDialog() override;

  CStringArray* m_pNames;
  CStringArray* m_pPaths;
  CListBox m_list;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnAdd();
  void OnChange();
  void OnDelete();
  DECLARE_MESSAGE_MAP()
};

// One program: its name (a new one is named after the count already listed) and its path.
class CDlgOrderProgramEdit : public CDialog {
 public:
  CDlgOrderProgramEdit(int count, const char* name, const char* path, CWnd* pParent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;

  CString m_strName;
  CString m_strPath;
  bool m_bPathGiven = false;
  int m_nCount;

 protected:
  void OnBrowse();
  DECLARE_MESSAGE_MAP()
};

// The name a new program gets when count programs are listed: "网上交易程序1" onwards.
CString NewOrderProgramName(int count);
