// The windows of the price-break alerts: the alert list the frame keeps from start to close, the
// settings dialog that edits a copy of the alert list, and the price edit of one alert.
#pragma once

#include <vector>

#include "core/price_alerts.h"
#include "platform/ui/controls.h"
#include "pages/contract_input_dlg.h"
#include "platform/ui/dialog.h"

constexpr int ALERT_TEXT_LEN = 60;

// Rows of reached bounds; Esc closes it, every other key goes to the owner so the frame's keys
// keep working over it.
class CPredictAlertListDlg : public CDialog {
 public:
  CPredictAlertListDlg();
  // Built hidden in the screen's bottom-right corner, owned by the frame.
  BOOL CreateHidden(CWnd* owner);
  // texts: name, (the kind's text is taken from kind), time, price, volume. Shows the window and
  // posts the frame its beep.
  void AddAlertRow(int itemValue, const char texts[5][ALERT_TEXT_LEN], int kind);
  CListCtrl* List() const;

 protected:
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

 private:
  void Close(CWnd* owner);
};

// Upper and lower price of one alert, in the contract's printed units.
class CAlertPriceDlg : public CDialog {
 public:
  CAlertPriceDlg(ST_PredictAlert* alert, CWnd* parent);
  // TRUE when the dialog ended with OK and changed a price.
  BOOL Edit();

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  ST_PredictAlert* m_pAlert;
  int32_t m_nDivisor = 1;
  int16_t m_nDecimals = 0;
  bool m_bChanged = false;
};

// The alert list as the user edits it; contracts come from the borrowed code-search popup; OK hands
// the list to the program.
class CPredictAlertDlg : public CContractInputDlg {
 public:
  // contract: the active page's contract, appended when it exists; may be NULL.
  CPredictAlertDlg(const ST_ContractKey* contract, CWnd* owner);
  BOOL CreateModeless();
  const std::vector<ST_PredictAlert>& Copy() const { return m_copy; }
  // The record shown in the selected row, -1 when none is selected.
  int SelectedRecord() const;
  void SelectRow(int row);
  void OnSetPrice();
  // A double click on a row edits its prices as 预警价格 does.
  void OnListDblClk(NMHDR* pNMHDR, LRESULT* pResult);
  void OnDelete();
  void OnClear();
  // "添加品种" shows or hides the popup; a contract chosen there is appended.
  void OnAdd();
  void OnCodeChosen();

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  CListCtrl* List() const;
  // Appends the record's row; false (no row) for an unknown contract.
  bool AddRow(int record);
  void WriteRow(int row, int record);
  // A zeroed record of the contract, its row added and selected; the list holds at most its cap.
  void AppendRecord(const ST_CodeRec* rec, int index);

  std::vector<ST_PredictAlert> m_copy;
  std::vector<int> m_rowRecords;  // record of each row: rows of unknown contracts are left out
  ST_ContractKey m_contract{};
  DECLARE_MESSAGE_MAP()
};
