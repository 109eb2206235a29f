// CCarePzDlg: the modeless followed-varieties dialog: per slot a contract typed as its code, its
// relative month and its short name; OK hands the three slots to the frame.
#pragma once

#include "frame/care_pz_edits.h"
#include "platform/ui/dialog.h"

class CCarePzDlg : public CDialog, public CCarePzEditSource {
 public:
  // slot: the row a typed contract goes to first (0 outside 0-2); the frame hears of the close.
  CCarePzDlg(int slot, CWnd* pFrame);
  ST_CarePzEdit GetCarePzEdit(int slot) const override;

 protected:
  BOOL OnInitDialog() override;
  // Each code typed becomes its slot's contract; the relative month counts where the combo is on.
  void OnOK() override;
  void OnCancel() override;

 private:
  void ShowSlot(int slot);

  int m_nSlot;
  HWND m_hFrame;
  ST_CarePzEdit m_edits[CARE_PZ_SLOTS] = {};
};
