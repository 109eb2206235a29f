/*
 * Lists a pane's indicators by name in a modal dialog and edits the one double-clicked. Each row
 * carries its indicator's address as item data, which EditRow looks up in the pane before using
 * it, and the edit results gather in m_nResult until the dialog closes and EditPaneIndicators
 * returns them.
 */
#include "formula/multi_indicator_dlg.h"

#include "chart/tech_analysis_obj.h"
#include "chart/tech_graph.h"
#include "pages/base_page_view.h"
#include "platform/ui/window_macros.h"
#include "res/former_ids.h"

BEGIN_MESSAGE_MAP(CMultiIndicatorDlg, CDialog)
  ON_LBN_DBLCLK(IDC_MULTI_INDICATOR_LIST, OnListDblClk)
END_MESSAGE_MAP()

CMultiIndicatorDlg::CMultiIndicatorDlg(CTechGraph* pane, CWnd* pParent)
    : CDialog(IDD_MULTI_INDICATOR, pParent), m_pPane(pane) {}

BOOL CMultiIndicatorDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  auto* list = static_cast<CListBox*>(GetDlgItem(IDC_MULTI_INDICATOR_LIST));
  POSITION pos = m_pPane->m_indicators.GetHeadPosition();
  while (pos != nullptr) {
    auto* ind = static_cast<CTechAnalysisObj*>(m_pPane->m_indicators.GetNext(pos));
    const int row = list->AddString(ind->m_szName);
    // AddString returns the row where the name landed; a sorted list box need not put it last.
    list->SetItemData(row, reinterpret_cast<DWORD_PTR>(ind));
  }
  return TRUE;
}

void CMultiIndicatorDlg::EditRow(int row) {
  auto* list = static_cast<CListBox*>(GetDlgItem(IDC_MULTI_INDICATOR_LIST));
  // GetCurSel gives -1 with no row selected, which ends here.
  if (row < 0 || row >= list->GetCount()) return;
  auto* wanted = reinterpret_cast<CTechAnalysisObj*>(list->GetItemData(row));
  // The pane may have replaced its indicators meanwhile (a formula stored again): only one still
  // in the pane is edited.
  POSITION pos = m_pPane->m_indicators.GetHeadPosition();
  while (pos != nullptr) {
    // A stale address is compared here but not dereferenced.
    if (m_pPane->m_indicators.GetNext(pos) == wanted) {
      m_nResult |= wanted->EditParams();
      return;
    }
  }
}

void CMultiIndicatorDlg::OnListDblClk() {
  EditRow(static_cast<CListBox*>(GetDlgItem(IDC_MULTI_INDICATOR_LIST))->GetCurSel());
}

int EditPaneIndicators(CTechGraph* pane, CBasePageView* view) {
  CMultiIndicatorDlg dlg(pane, view);
  dlg.DoModal();
  return dlg.m_nResult;
}
