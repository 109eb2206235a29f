/*
 * Exchanges the two spacings between the edit fields and the members and checks their ranges.
 */
#include "frame/spacing_dlg.h"

#include "res/settings_ids.h"

CSpacingDlg::CSpacingDlg(CWnd* pParent) : CDialog(IDD_SPACING, pParent) {}

// Each range check directly follows its field's exchange, so a failure returns to that field.
void CSpacingDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Text(pDX, IDC_SPACING_ROW, m_nRowSpacing);
  DDV_MinMaxInt(pDX, m_nRowSpacing, 0, 20);
  DDX_Text(pDX, IDC_SPACING_COLUMN, m_nColumnSpacing);
  DDV_MinMaxInt(pDX, m_nColumnSpacing, 0, 80);
}
