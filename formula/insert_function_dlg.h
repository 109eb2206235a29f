// CInsertFunctionDlg: picks a built-in function by type and name for the formula editor, with its
// explanation from FmFunExplain.Cfg.
#pragma once

#include <string>
#include <string_view>

#include "formula/function_help.h"
#include "platform/ui/dialog.h"

constexpr size_t FUNCTION_EXPLAIN_MAX = 399;  // bytes of an explanation shown

// The explanation of function id in the text of FmFunExplain.Cfg: what lies between the line of its
// opening marker and its closing marker, at most 399 bytes cut before a split character; empty when
// either marker is missing or the closing one comes first.
std::string FindFunctionExplanation(std::string_view text, int id);

class CInsertFunctionDlg : public CDialog {
 public:
  // explainFile: FmFunExplain.Cfg; without it the explanations are empty.
  CInsertFunctionDlg(const FunctionHelp* help, std::string explainFile, CWnd* pParent);

  int m_nFunctionId = -1;  // the chosen function after OK, -1 for none

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnTypeChanged();
  void OnFunctionChanged();

 private:
  void FillFunctions(int filter);
  void ShowExplanation();

  const FunctionHelp* m_pHelp;
  std::string m_explainFile;
  std::string m_explain;
  int m_nFilter = -1;
  DECLARE_MESSAGE_MAP()
};
