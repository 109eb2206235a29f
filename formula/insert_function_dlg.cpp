/*
 * Lets the user pick a built-in function from a list narrowed by type, and shows the explanation
 * cut out of a marked-up text. OnInitDialog fills the types and loads that text once; a type
 * change refills the names, and a refill or a name change looks the explanation up again. Each
 * name row carries its function id as item data, which both the lookup and OnOK read.
 */
#include "formula/insert_function_dlg.h"

#include <algorithm>

#include "formula/function_table.h"
#include "platform/afx/atomic_file.h"
#include "platform/ui/rich_edit.h"
#include "platform/ui/window_macros.h"
#include "res/former_ids.h"

std::string FindFunctionExplanation(std::string_view text, int id) {
  const size_t open = text.find(FunctionExplainMarker(id, false));
  if (open == std::string_view::npos) return {};
  // The closing marker belongs to this block only after its opening line.
  const size_t from = std::min(open + 12, text.size());
  const size_t close = text.find(FunctionExplainMarker(id, true), from);
  if (close == std::string_view::npos) return {};
  size_t length = std::min(close - from, FUNCTION_EXPLAIN_MAX);
  // A double-byte character is never split: the cut goes before its lead byte.
  size_t i = 0, whole = 0;
  // With 399 bytes of two-byte characters, i reaches 398, the next step would need 400, and the
  // cut stays at 398.
  while (i < length) {
    const size_t n = IsGbkLeadByte(BYTE(text[from + i])) ? 2 : 1;
    if (i + n > length) break;
    i += n;
    whole = i;
  }
  length = whole;
  return std::string(text.substr(from, length));
}

BEGIN_MESSAGE_MAP(CInsertFunctionDlg, CDialog)
  ON_LBN_SELCHANGE(IDC_FUNCTION_TYPES, OnTypeChanged)
  ON_LBN_SELCHANGE(IDC_FUNCTION_NAMES, OnFunctionChanged)
END_MESSAGE_MAP()

CInsertFunctionDlg::CInsertFunctionDlg(const FunctionHelp* help, std::string explainFile, CWnd* pParent)
    : CDialog(IDD_INSERT_FUNCTION, pParent), m_pHelp(help), m_explainFile(std::move(explainFile)) {}

BOOL CInsertFunctionDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  for (int id : {IDOK, IDCANCEL})
    if (CWnd* w = GetDlgItem(id)) w->ShowWindow(SW_HIDE);
  auto* types = static_cast<CListBox*>(GetDlgItem(IDC_FUNCTION_TYPES));
  auto* names = static_cast<CListBox*>(GetDlgItem(IDC_FUNCTION_NAMES));
  for (CListBox* list : {types, names}) list->SetItemHeight(0, UINT(list->GetItemHeight(0) * 4 / 3));
  types->SetItemData(types->AddString("全部"), 0);
  if (m_pHelp != nullptr)
    for (size_t i = 0; i < m_pHelp->types.size(); ++i) types->SetItemData(types->AddString(m_pHelp->types[i].c_str()), i + 1);
  types->SetCurSel(0);
  if (!ReadWholeFile(m_explainFile, m_explain)) m_explain.clear();
  // Must follow the reading of m_explain, because filling the list shows the first function's
  // explanation at once. m_nFilter starts at -1, so filter 0 is not taken for a repeat.
  FillFunctions(0);
  return TRUE;
}

void CInsertFunctionDlg::FillFunctions(int filter) {
  if (filter == m_nFilter) return;
  m_nFilter = filter;
  auto* names = static_cast<CListBox*>(GetDlgItem(IDC_FUNCTION_NAMES));
  names->ResetContent();
  if (m_pHelp != nullptr) {
    for (const FormerFunction& f : m_pHelp->functions) {
      if (filter != 0 && f.type != filter) continue;
      std::string item = f.name;
      // Pads short names so the descriptions start at the same character; the max keeps a longer
      // name from being cut.
      item.resize(std::max(item.size(), FUNCTION_NAME_MAX), ' ');
      names->SetItemData(names->AddString((item + f.description).c_str()), f.id);
    }
  }
  names->SetCurSel(0);
  // SetCurSel sends no LBN_SELCHANGE, so the explanation is refreshed here.
  ShowExplanation();
}

void CInsertFunctionDlg::ShowExplanation() {
  auto* names = static_cast<CListBox*>(GetDlgItem(IDC_FUNCTION_NAMES));
  const int selected = names->GetCurSel();
  const std::string text = selected < 0 ? std::string() : FindFunctionExplanation(m_explain, int(names->GetItemData(selected)));
  SetDlgItemText(IDC_FUNCTION_EXPLAIN, text.c_str());
}

void CInsertFunctionDlg::OnTypeChanged() {
  // The row position serves as the filter, so rows must keep the order OnInitDialog adds them: 0
  // for all, i + 1 for types[i].
  FillFunctions(static_cast<CListBox*>(GetDlgItem(IDC_FUNCTION_TYPES))->GetCurSel());
}

void CInsertFunctionDlg::OnFunctionChanged() { ShowExplanation(); }

void CInsertFunctionDlg::OnOK() {
  auto* names = static_cast<CListBox*>(GetDlgItem(IDC_FUNCTION_NAMES));
  const int selected = names->GetCurSel();
  // An empty list still closes with IDOK, so callers must check for -1.
  m_nFunctionId = selected < 0 ? -1 : int(names->GetItemData(selected));
  EndDialog(IDOK);
}
