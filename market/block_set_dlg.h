// CBlockSetDlg: the modeless block settings dialog; lists the user's blocks, creates, renames and
// deletes them, and edits a block's contracts, typed through the code-search popup.
#pragma once

#include <vector>

#include "pages/contract_input_dlg.h"
#include "pages/list_page_state.h"
#include "platform/afx/cstring.h"

inline constexpr char kBlockChangedAsk[] = "板块已经改变。\n保存设定吗？";
inline constexpr char kNoBlockChosen[] = "当前还没有选定板块";
inline constexpr char kBlockNameExists[] = "本名字已存在，\n请换一个板块名。";
inline constexpr char kClearBlockAsk[] = "一定要删除本板块所有被选合约(或股票、品种)吗？";

class CBlockSetDlg : public CContractInputDlg {
 public:
  // mode is 1 for the user's command, 0 for the administrator's.
  CBlockSetDlg(BYTE mode, CWnd* pParent);

  BOOL OnInitDialog() override;
  void ReleaseCodeSearch() override;

  BYTE m_byMode;
  int m_nCurBlock = -1;       // index in the combo
  CString m_strCurBlockId;    // the current block's id text
  bool m_bChanged = false;
  std::vector<ST_BlkItem> m_rows;  // the list's entries, in list order

  void OnCodeChosen();
  void OnListDblClk();
  void OnComboChange();
  void OnCreate();
  void OnRename();
  void OnClear();
  void OnDelete();
  void OnSave();
  // The selector edit follows the list's selection; a new selector is checked and shown in the item.
  void OnListSelChange();
  void OnSelectorChange();
  void OnNameChange();

  DECLARE_MESSAGE_MAP()

 private:
  void FillCombo();
  void LoadBlock(int n);
  void ShowRows();
  CString ItemText(const ST_BlkItem& row) const;
  void MarkChanged();
  // Asks whether to save a changed block; false when the user cancels (with cancel offered).
  bool AskSave(UINT type);
  void Enable(UINT id, bool on);
  void Beep();
  // The selected entry's selector in the edit, which takes input only for relative months.
  void ShowSelector();
  bool m_bShowingSelector = false;  // the edit is being filled, not typed into
};
