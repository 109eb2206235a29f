// CNewsCareDlg: the news category whose titles the lists draw in the highlight colour.
#pragma once

#include "platform/ui/dialog.h"

class CMenu;

class CNewsCareDlg : public CDialog {
 public:
  // newsMenu is the frame's category popup, lent to the dialog's menu bar while it runs;
  // categories counts the categories with 全部信息 as the first.
  CNewsCareDlg(CMenu* newsMenu, int categories, CWnd* pParent = nullptr);
  ~CNewsCareDlg() override;

  UINT m_nCommand = 0;  // the category command picked, 0 none
  int m_nCount;
  CString m_strCategory;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnCategory(UINT id);

 private:
  CMenu* m_pNewsMenu;

  DECLARE_MESSAGE_MAP()
};
