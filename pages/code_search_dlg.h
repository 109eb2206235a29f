// CCodeSearchDlg: the keyboard wizard, an edit line over a grid of every security, contract,
// command and formula, narrowed as one types; CCodeSearchEdit turns a few keys into range commands.
#pragma once

#include <cstdint>

#include "core/code_search_rows.h"
#include "core/market_records.h"
#include "pages/grid_ctrl.h"
#include "platform/afx/collections.h"
#include "platform/afx/cstring.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"

constexpr int32_t WIZKEY_COMMAND_BASE = 0x0FFF7FFD;
constexpr int32_t WIZKEY_FORMULA_BASE = 0x10001000;

extern CByteArray g_hkMarkets;

class CCodeSearchEdit : public CEdit {
 public:
  // ",", ".", "/", ";" and "`" post their range command to the popup instead of typing; any other
  // WM_CHAR types into the edit, a double-byte character from its two bytes, lead byte first.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The range command of a character, 0 for none.
  static UINT RangeCommandOf(UINT ch);

 private:
  BYTE m_lead = 0;
};

class CCodeSearchDlg;

// The popup's grid as the one place the code-search rows live.
class CCodeSearchGridRows : public ICodeSearchRows {
 public:
  explicit CCodeSearchGridRows(CCodeSearchDlg* dlg) : m_pDlg(dlg) {}
  bool Grow(size_t) override { return true; }
  void Append(const ST_CodeSearchRow& row) override;
  void SetRow(int i, const ST_CodeSearchRow& row) override;
  void RemoveKeys(int32_t first, int32_t last) override;
  int FindKey(int32_t key) const override;
  int Count() const override;
  ST_CodeSearchRow Row(int i) const override;
  void Select(int row) override;
  void Clear() override;

 private:
  CCodeSearchDlg* m_pDlg;
  mutable CCodeRowIndex m_index;
  mutable bool m_bIndexStale = true;
};

class CCodeSearchDlg : public CDialog {
 public:
  explicit CCodeSearchDlg(CWnd* pParent = nullptr) : CDialog(262, pParent) {}

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnCancel() override;

  void ShowPopup(int nCmdShow);
  void SetSearchText(const char* text);
  int AddCode(uint32_t key, const char* const* texts, int textColour, int backColour);
  int RemoveCodeRange(uint32_t lo, uint32_t hi);
  int RemoveCode(uint32_t key) { return RemoveCodeRange(key, key + 1); }
  int SelectRow(int row);
  void RemoveAllCodes();
  // Runs the choice for Enter, "=", "[", "\" or "]"; FALSE when the character was not handled.
  BOOL ChooseCode(UINT ch);
  // The range menu at the bottom-right corner of the range label.
  void OpenRangeMenu();
  // A range command 33203-33307 (33202 opens the menu).
  void OnRangeCommand(UINT nID);
  // The popup's, its edit's, its grid's or its labels' window.
  bool IsPartOfPopup(const CWnd* wnd) const;
  // While the popup belongs to the frame it hides when the focus goes to a window not its own.
  void HideOnFocusLoss(HWND next);

  CStatic m_stRangeButton;
  CStatic m_stRangeTitle;
  CCodeSearchEdit m_edit;
  CGridCtrl m_grid;
  int m_nChosenKey = -1;
  char m_szText[30] = {};
  CString m_strRangeTitle;
  int m_nRangeCmd = 0;
  BYTE m_bAutoHide = 1;
  BYTE m_bPostOnEsc = 0;
  ST_QhContract* m_pChosenContract = nullptr;
  ST_CodeRec* m_pChosenCodeRec = nullptr;
  // What the frame connects to g_codeSearchRows once the popup exists.
  CCodeSearchGridRows m_rows{this};

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnEditChange();
  void ReadText();
  bool OwnerIsMainFrame() const;
  // The futures contract of the chosen key for "=", FALSE when there is none.
  bool TakeChosenContract(int key, bool oneChar);

  bool m_bMenuOpen = false;  // the range menu has the focus while it is open
};
