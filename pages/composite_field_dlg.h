// CCompositeFieldDlg: edits the composite-field associations: contract A and its related contracts
// B-D from the borrowed code-search popup, up to five formula fields, and the stored associations.
#pragma once

#include <cstdint>

#include "core/composite_fields.h"
#include "pages/contract_input_dlg.h"

// The formula side of the dialog, installed by the frame (the formulas live above this folder).
struct CompositeDlgHooks {
  // The formula chooser for a field: fills the item's formula, field name, decimals (255 when none
  // was typed), parameter count and current values; false when nothing was chosen.
  bool (*chooseField)(CWnd* parent, ST_CompositeFieldItem* item) = nullptr;
  // The formula's parameter dialog over the item's values; true when OK changed them in the item;
  // false for a formula that is missing or has no compiled body, or a cancel.
  bool (*editParams)(CWnd* parent, ST_CompositeFieldItem* item) = nullptr;
};
// Without a chooser 增加字段 is grey; without the parameter dialog a double click does nothing.
void InstallCompositeDlgHooks(const CompositeDlgHooks& hooks);

class CCompositeFieldDlg : public CContractInputDlg {
 public:
  // Takes contracts A and B from the shared multi-contract record, which it clears.
  explicit CCompositeFieldDlg(CWnd* pParent);
  ~CCompositeFieldDlg() override;
  BOOL CreateModeless();

  BOOL OnInitDialog() override;
  void OnOK() override;
  // When this dialog changed the table: marks it for saving and asks the owner to resubscribe.
  void ReleaseCodeSearch() override;

  // Saves the working copy into the table, asking first when a loaded association changed; the
  // association's index, or -1 when nothing is to be saved or the user declined for a new one.
  int SaveCompositeField();
  // Association r becomes the working copy.
  void LoadRecord(int r);
  // As a click on row r of the associations' list does.
  void ClickRecord(int r);
  void OnAddField();
  // A double click on field row n: its parameters; a right double click: it goes.
  void EditField(int n);
  void DeleteField(int n);
  void OnDeleteCurrent();
  void OnDeleteAll();

  ST_ContractKey m_keys[4]{};
  ST_CompositeFieldItem m_items[COMPOSITE_ITEMS]{};
  uint16_t m_wReserved = 0;
  int m_nCurRecord = -1;
  BYTE m_bTableChanged = 0;

 protected:
  void OnCodeChosen();
  LRESULT OnContractClear(WPARAM, LPARAM);
  void OnFieldsDblClk(NMHDR* pNMHDR, LRESULT* pResult);
  void OnFieldsRDblClk(NMHDR* pNMHDR, LRESULT* pResult);
  void OnRecordsClick(NMHDR* pNMHDR, LRESULT* pResult);

 private:
  CListCtrl* Fields() const;
  CListCtrl* Records() const;
  int CheckedContract() const;
  void ShowContract(int i);
  void ClearWorkingCopy();
  void FillFields();
  void WriteRecordRow(int row, int r);
  int FieldCount() const;
  DECLARE_MESSAGE_MAP()
};
