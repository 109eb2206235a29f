// CCarePzDlg: the modeless followed-varieties dialog: per slot a contract picked in the borrowed
// code-search popup, its relative month and its short name; OK hands the three slots to the frame.
#pragma once

#include "frame/care_pz_edits.h"
#include "pages/contract_input_dlg.h"

class CCarePzDlg : public CContractInputDlg, public CCarePzEditSource {
 public:
  // slot: the row a picked contract goes to first (0 outside 0-2); the frame hears of the close.
  CCarePzDlg(int slot, CWnd* pFrame);
  ST_CarePzEdit GetCarePzEdit(int slot) const override;

 protected:
  BOOL OnInitDialog() override;
  // The relative month counts where the combo is on.
  void OnOK() override;

 private:
  int CheckedSlot() const;
  void ShowSlot(int slot);
  // Command 33199: the contract chosen in the popup goes to the checked slot.
  void OnCodeChosen();
  // The popup's "空合约": the checked slot loses its contract.
  LRESULT OnContractClear(WPARAM, LPARAM);
  // A slot's radio: the popup searches for that slot's code.
  void OnSlotClicked(UINT id);

  int m_nSlot;
  ST_CarePzEdit m_edits[CARE_PZ_SLOTS] = {};
  DECLARE_MESSAGE_MAP()
};
