// CNewsSupplyDlg: a news category and a span of dates and hours whose titles are asked again.
#pragma once

#include "platform/afx/ctime.h"
#include "platform/ui/dialog.h"

class CMenu;

class CNewsSupplyDlg : public CDialog {
 public:
  // newsMenu is the frame's category popup, lent to the dialog's menu bar while it runs.
  CNewsSupplyDlg(CMenu* newsMenu, CWnd* pParent = nullptr);
  ~CNewsSupplyDlg() override;

  int m_nNow = 0;       // when the dialog opened, as yymmddHH
  int m_nCategory = -1;  // the category chosen (its command - 33999), -1 none
  CString m_strCategory;
  CTime m_timeStart;
  CTime m_timeEnd;
  int m_nEndHour = 0;
  int m_nStartHour = 0;
  int m_nStart = 0;  // after IDOK: the span as yymmddHH
  int m_nEnd = 0;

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

// Whether a span the dialog gave lies where the server keeps titles: no more than about 60 days
// back and no later than the coming hours (the differences of the yymmddHH numbers).
bool IsNewsSupplySpanValid(int now, int start, int end);
