/*
 * Edits a colour scheme on copies and applies the result in one step. OnInitDialog loads the
 * settings and two copies of the colour rows, one kept as opened and one changed by double clicks
 * in the grid. OnOK passes both to ApplyColorSchemeEdit along with the old and new settings, so
 * cancelling applies nothing. The frame repaints its page views only if the dialog reports a
 * change.
 */
#include "frame/color_scheme_dlg.h"

#include "core/frame_settings.h"
#include "frame/main_frame.h"
#include "platform/ui/color_dialog.h"
#include "platform/ui/controls.h"
#include "res/color_ids.h"

CColorSchemeDlg::CColorSchemeDlg(const CString& schemeFile, CWnd* pParent)
    : CDialog(IDD_COLOR_SCHEME, pParent), m_strSchemeFile(schemeFile) {}

BOOL CColorSchemeDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(CString("颜色设置, 当前颜色文件:") + m_strSchemeFile);
  m_settings = GetSchemeSettings();
  CheckDlgButton(static_cast<int>(IDC_REPORT_PLAIN), m_settings.reportPlain ? 1 : 0);
  CheckDlgButton(static_cast<int>(IDC_ODD_EVEN_BACK), m_settings.oddEvenBack ? 1 : 0);
  CheckRadioButton(static_cast<int>(IDC_REFRESH_WAY_FIRST), static_cast<int>(IDC_REFRESH_WAY_LAST),
                   static_cast<int>(IDC_REFRESH_WAY_FIRST) + m_settings.refreshWay);
  CheckRadioButton(static_cast<int>(IDC_GRID_STYLE_FIRST), static_cast<int>(IDC_GRID_STYLE_LAST),
                   static_cast<int>(IDC_GRID_STYLE_FIRST) + m_settings.gridStyle);
  GetColorSchemeRows(&m_opened);
  m_rows.RemoveAll();
  for (int i = 0; i < m_opened.GetSize(); ++i) m_rows.Add(m_opened[i]);

  // The rectangle is in dialog units, which MapDialogRect turns into pixels, so the grid scales
  // with the dialog's font.
  CRect r(7, 7, 177, 197);
  MapDialogRect(&r);
  m_grid.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER, r, this, IDC_COLOR_GRID);
  m_grid.SetColumnCount(2);
  m_grid.m_byDisplayMode = GDM_COLORLIST;
  m_grid.SetColumnWidth(0, 40);
  m_grid.SetColumnWidth(1, 120);
  m_grid.StretchLastColumn();
  // Each row's key is its colour, which column 0 shows as its background.
  for (int i = 0; i < m_rows.GetSize(); ++i) {
    CString number;
    number.Format("%d", i + 1);
    const char* texts[2] = {number, m_rows[i].label};
    m_grid.AppendRow(m_rows[i].shown, texts, 0, 0);
  }
  return TRUE;
}

BOOL CColorSchemeDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* nm = reinterpret_cast<NM_GRIDVIEW*>(lParam);
  // Only a double click in the grid is handled here; other notifications go on to the base class.
  if (wParam == IDC_COLOR_GRID && nm != nullptr && nm->hdr.code == NM_DBLCLK) {
    ChooseRowColor(nm->iRow);
    return TRUE;
  }
  return CDialog::OnNotify(wParam, lParam, pResult);
}

void CColorSchemeDlg::ChooseRowColor(int row) {
  if (row < 0 || row >= m_rows.GetSize()) return;
  CColorDialog chooser(m_rows[row].shown, CC_FULLOPEN, this);
  // Cancelling the chooser or picking the same colour again leaves the row untouched.
  if (chooser.DoModal() != IDOK || chooser.GetColor() == m_rows[row].shown) return;
  m_rows[row].shown = chooser.GetColor();
  // The grid paints column 0 from the row key, so the key has to follow the new colour.
  m_grid.SetRowKey(row, m_rows[row].shown);
  m_grid.Invalidate();
}

void CColorSchemeDlg::OnOK() {
  // Starting from the old settings means that a radio group with nothing checked keeps its former
  // value.
  ST_SchemeSettings chosen = m_settings;
  chosen.reportPlain = IsDlgButtonChecked(static_cast<int>(IDC_REPORT_PLAIN)) ? 1 : 0;
  chosen.oddEvenBack = IsDlgButtonChecked(static_cast<int>(IDC_ODD_EVEN_BACK)) ? 1 : 0;
  for (UINT id = IDC_REFRESH_WAY_FIRST; id <= IDC_REFRESH_WAY_LAST; ++id)
    if (IsDlgButtonChecked(static_cast<int>(id))) chosen.refreshWay = static_cast<int>(id - IDC_REFRESH_WAY_FIRST);
  for (UINT id = IDC_GRID_STYLE_FIRST; id <= IDC_GRID_STYLE_LAST; ++id)
    if (IsDlgButtonChecked(static_cast<int>(id))) chosen.gridStyle = static_cast<int>(id - IDC_GRID_STYLE_FIRST);
  m_nChanged = ApplyColorSchemeEdit(m_strSchemeFile, m_opened, m_rows, m_settings, chosen);
  CDialog::OnOK();
}

void CMainFrame::OnColorSettings() {
  CColorSchemeDlg dlg(g_strColorFile, this);
  if (dlg.DoModal() != IDOK || !dlg.Changed()) return;
  // The loop ends at the first index that has no view.
  for (int i = 0; CWnd* view = GetPageView(i); ++i) view->Invalidate();
}
