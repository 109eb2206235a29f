// CArbitrageAnalysisDlg: 多合约分析(套利分析), the modeless dialog that fills the multi-contract record
// with contracts A, B, D, E, ratio or spread, constants and period, or picks a stored analysis;
// OK hands it to the frame, which opens the comparison page.
#pragma once

#include "pages/contract_input_dlg.h"
#include "pages/multi_contracts.h"

class CListCtrl;

class CArbitrageAnalysisDlg : public CContractInputDlg {
 public:
  explicit CArbitrageAnalysisDlg(CWnd* pParent);

  BOOL OnInitDialog() override;
  void OnOK() override;

  // The stored analysis found or picked; -1 none.
  int m_nFound = -1;

  // The multi-contract record into the controls.
  void ShowRecord();

 private:
  void ShowEntry(int i);
  // The entry (0 A, 1 B, 2 D, 3 E) whose radio is checked.
  int CheckedEntry() const;
  void FillList();
  // The stored analysis of the row goes into the record and is shown.
  void TakeStored(int row);
  CListCtrl* List();
  void Beep();
  // Command 33199: the popup's contract goes to the checked entry, the next entry is checked.
  void OnCodeChosen();
  LRESULT OnContractClear(WPARAM, LPARAM);
  void OnListClick(NMHDR*, LRESULT* result);
  void OnListDblClk(NMHDR*, LRESULT* result);
  void OnDeleteStored();
  DECLARE_MESSAGE_MAP()
};
