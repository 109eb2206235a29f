// CContractInputDlg: the base of the modeless dialogs that ask for contracts; while open it borrows
// the frame's code-search popup, parks it at its left edge and takes the codes chosen there.
#pragma once

#include <cstdint>

#include "core/market_records.h"
#include "platform/ui/dialog.h"

class CCodeSearchDlg;

// Contract entries of the derived templates.
constexpr UINT IDC_CONTRACT_ENTRY_FIRST = 1295;
constexpr UINT IDC_CONTRACT_ENTRY_LAST = 1298;

// Where a dialog of a remembered kind was last released, screen coordinates; for this run only.
struct ST_ContractDlgPos {
  int templateId;
  int left;
  int top;
};
constexpr int CONTRACT_DLG_POS_SLOTS = 3;
constexpr uint16_t CONTRACT_DLG_NO_SLOT = 0xFFFF;
constexpr BYTE CONTRACT_DLG_KEEP_OPEN = 0x01;  // flags bit: OK may leave the dialog open
extern ST_ContractDlgPos g_contractDlgPos[CONTRACT_DLG_POS_SLOTS];

// The popup every contract-input dialog borrows; the frame sets it when it has made it.
extern CCodeSearchDlg* g_pContractPopup;
// The trade setting that keeps an order window open after sending; null reads as off.
extern bool (*g_pfnKeepOrderDlgOpen)();

// The code record of a key the popup chose; null for commands, formulas or stale keys. index gets
// the record's place in its code table.
const ST_CodeRec* CodeRecOfChosenKey(int key, int* index);

class CContractInputDlg : public CDialog {
 public:
  CContractInputDlg(int modeWord, int templateId, CWnd* pParent);
  ~CContractInputDlg() override;

  // Gives the popup's range back and remembers where the dialog was.
  virtual void ReleaseCodeSearch();
  // TRUE while the focus is on one of the contract entries 1295-1298.
  virtual BOOL IsFocusInContractEdit();

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  CCodeSearchDlg* m_pPopup = nullptr;
  BYTE m_bShowEmptyContract = 0;
  BYTE m_bShowPopup = 1;
  CWnd* m_pOwner;
  int m_nSavedRange = 0;
  int m_nInitialRange = 0;
  int m_nTemplateId;
  uint16_t m_wPosSlot = CONTRACT_DLG_NO_SLOT;
  BYTE m_byFlags = 0;
  CWnd* m_pPopupParent = nullptr;
  int m_nModeWord;

 protected:
  // The code record the popup chose last (for command 33199 of the derived dialogs).
  const ST_CodeRec* ChosenCodeRec(int* index) const;
  // Shows or hides the popup, as the dialogs' "add" buttons do.
  void TogglePopup();

 private:
  void PostEnd(bool ok);
  // Whether a dialog other than this one still holds the popup.
  bool OthersBorrow() const;
  void PlaceBesidePopup();
  bool m_bReleased = false;
  HWND m_hBorrower = 0;
};
