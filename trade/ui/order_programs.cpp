/*
 * Two modal dialogs keep the caller's list of external programs. The list dialog shows the names
 * and uses the selected row as the index into both arrays, so names and paths must be added,
 * replaced and removed together. Adding or changing opens the editor on copies, and the arrays
 * change only after it closes with IDOK and a name that is not empty.
 */
#include "trade/ui/order_programs.h"

#include <filesystem>

#include "platform/afx/path.h"
#include "platform/ui/file_dialog.h"
#include "res/trade_small_ids.h"

BEGIN_MESSAGE_MAP(CDlgOrderPrograms, CDialog)
ON_BN_CLICKED(IDC_PROGRAM_ADD, OnAdd)
ON_BN_CLICKED(IDC_PROGRAM_CHANGE, OnChange)
ON_BN_CLICKED(IDC_PROGRAM_DELETE, OnDelete)
END_MESSAGE_MAP()

CDlgOrderPrograms::CDlgOrderPrograms(CStringArray* names, CStringArray* paths, CWnd* pParent)
    : CDialog(IDD_ORDER_PROGRAMS, pParent), m_pNames(names), m_pPaths(paths) {}

// Binds m_list to its control; CDialog::OnInitDialog triggers this, so the base call has to come
// before m_list is used.
void CDlgOrderPrograms::DoDataExchange(CDataExchange* pDX) { DDX_Control(pDX, static_cast<int>(IDC_PROGRAM_LIST), m_list); }

BOOL CDlgOrderPrograms::OnInitDialog() {
  CDialog::OnInitDialog();
  // Rows become a third taller; multiplying before the integer division keeps the fraction, so 16
  // gives 21, not 16.
  m_list.SetItemHeight(0, static_cast<UINT>(m_list.GetItemHeight(0) * 4 / 3));
  for (int i = 0; i < m_pNames->GetSize(); ++i) m_list.AddString((*m_pNames)[i]);
  m_list.SetCurSel(0);
  return TRUE;
}

void CDlgOrderPrograms::OnAdd() {
  CDlgOrderProgramEdit edit(m_pNames->GetSize(), "", "", this);
  if (edit.DoModal() != IDOK || edit.m_strName.IsEmpty()) return;
  m_pNames->Add(edit.m_strName);
  m_pPaths->Add(edit.m_strPath);
  m_list.SetCurSel(m_list.AddString(edit.m_strName));
}

void CDlgOrderPrograms::OnChange() {
  const int sel = m_list.GetCurSel();
  // Without a selection GetCurSel returns a negative value; the size tests also cover arrays of
  // unequal length.
  if (sel < 0 || sel >= m_pNames->GetSize() || sel >= m_pPaths->GetSize()) return;
  CDlgOrderProgramEdit edit(m_pNames->GetSize(), (*m_pNames)[sel], (*m_pPaths)[sel], this);
  if (edit.DoModal() != IDOK || edit.m_strName.IsEmpty()) return;
  if (edit.m_strName != (*m_pNames)[sel]) {
    // A list box row cannot be renamed in place, so it is deleted and inserted again at the same
    // index, which also loses the selection.
    m_list.DeleteString(static_cast<UINT>(sel));
    m_list.InsertString(sel, edit.m_strName);
    m_list.SetCurSel(sel);
    m_pNames->SetAt(sel, edit.m_strName);
  }
  if (edit.m_strPath != (*m_pPaths)[sel]) m_pPaths->SetAt(sel, edit.m_strPath);
}

void CDlgOrderPrograms::OnDelete() {
  const int sel = m_list.GetCurSel();
  if (sel < 0 || sel >= m_pNames->GetSize() || sel >= m_pPaths->GetSize()) return;
  m_list.DeleteString(static_cast<UINT>(sel));
  m_pNames->RemoveAt(sel);
  m_pPaths->RemoveAt(sel);
  const int n = m_list.GetCount();
  // The row that moved up into the gap is selected; after deleting the last row, index 2 of 3, n
  // is 2 and the selection returns to row 0.
  if (n > 0) m_list.SetCurSel(sel < n ? sel : 0);
}

CString NewOrderProgramName(int count) {
  CString name = "网上交易程序1";
  // The last byte is the ASCII digit, so the multibyte text before it stays whole: count 2 ends
  // the name in 3.
  name.SetAt(name.GetLength() - 1, static_cast<char>('1' + count));
  return name;
}

BEGIN_MESSAGE_MAP(CDlgOrderProgramEdit, CDialog)
ON_BN_CLICKED(IDC_PROGRAM_BROWSE, OnBrowse)
END_MESSAGE_MAP()

CDlgOrderProgramEdit::CDlgOrderProgramEdit(int count, const char* name, const char* path, CWnd* pParent)
    : CDialog(IDD_ORDER_PROGRAM_EDIT, pParent), m_strName(name), m_strPath(path), m_nCount(count) {}

BOOL CDlgOrderProgramEdit::OnInitDialog() {
  CDialog::OnInitDialog();
  if (m_strName.IsEmpty()) m_strName = NewOrderProgramName(m_nCount);
  SetDlgItemText(static_cast<int>(IDC_PROGRAM_NAME), m_strName);
  SetDlgItemText(static_cast<int>(IDC_PROGRAM_PATH), m_strPath);
  return TRUE;
}

void CDlgOrderProgramEdit::OnBrowse() {
  CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, "Exe file(*.exe)|*.exe||", this);
  if (dlg.DoModal() != IDOK) return;
  const CString chosen = dlg.GetPathName();
  std::error_code ec;
  // The error_code overload reports a bad path as false instead of throwing. The resolved path
  // serves only this test; the box receives the path as chosen.
  if (chosen.IsEmpty() || !std::filesystem::is_regular_file(ResolvePath(static_cast<const char*>(chosen)), ec)) return;
  SetDlgItemText(static_cast<int>(IDC_PROGRAM_PATH), chosen);
}

void CDlgOrderProgramEdit::OnOK() {
  GetDlgItemText(static_cast<int>(IDC_PROGRAM_NAME), m_strName);
  GetDlgItemText(static_cast<int>(IDC_PROGRAM_PATH), m_strPath);
  m_strName.Trim();
  m_strPath.Trim();
  m_bPathGiven = !m_strPath.IsEmpty();
  EndDialog(IDOK);
}
