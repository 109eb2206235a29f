// CMultiIndicatorDlg: the indicators of a chart pane by name; a double-click edits one.
#pragma once

#include "platform/ui/dialog.h"

class CTechGraph;
class CBasePageView;

class CMultiIndicatorDlg : public CDialog {
 public:
  CMultiIndicatorDlg(CTechGraph* pane, CWnd* pParent);

  BOOL OnInitDialog() override;
  // Runs the edit slot of the indicator at the list's row and ORs its result into m_nResult.
  void EditRow(int row);

  int m_nResult = 0;

 protected:
  void OnListDblClk();

 private:
  CTechGraph* m_pPane;
  DECLARE_MESSAGE_MAP()
};

// The pane's double-click with two or more indicators: the dialog over the pane; the OR of the
// edit results.
int EditPaneIndicators(CTechGraph* pane, CBasePageView* view);
