/*
 * Runs two modal dialogs over a page view. The tool settings dialog reads g_bDrawToolBar into
 * check boxes and writes it back on OK. The text note dialog works on its own members, which
 * EditDrawingText seeds from the caller's values and copies back only after OK, so cancelling
 * changes nothing for the caller.
 */
#include "chart/draw_tool_dlgs.h"

#include <algorithm>

#include "core/frame_settings.h"
#include "pages/base_page_view.h"
#include "platform/ui/color_dialog.h"
#include "platform/ui/window_macros.h"
#include "res/draw_tool_ids.h"

CDrawToolSetDlg::CDrawToolSetDlg(CWnd* pParent) : CDialog(IDD_DRAW_TOOL_SET, pParent) {}

BOOL CDrawToolSetDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  for (UINT id = IDC_DRAW_STAY_FIRST; id <= IDC_DRAW_STAY_LAST; ++id)
    CheckDlgButton(static_cast<int>(id), (g_bDrawToolBar >> (id - IDC_DRAW_STAY_FIRST)) & 1);
  return TRUE;
}

// The flags are built from zero, so only bits that have a box survive: with the first and third
// ticked the value is 1 | 4 = 5.
void CDrawToolSetDlg::OnOK() {
  int flags = 0;
  for (UINT id = IDC_DRAW_STAY_FIRST; id <= IDC_DRAW_STAY_LAST; ++id)
    if (IsDlgButtonChecked(static_cast<int>(id))) flags |= 1 << (id - IDC_DRAW_STAY_FIRST);
  g_bDrawToolBar = flags;
  EndDialog(IDOK);
}

BEGIN_MESSAGE_MAP(CDrawTextDlg, CDialog)
  ON_BN_CLICKED(IDC_DRAW_TEXT_COLOUR, OnColour)
  ON_NOTIFY(UDN_DELTAPOS, IDC_DRAW_TEXT_SPIN, OnSpin)
END_MESSAGE_MAP()

CDrawTextDlg::CDrawTextDlg(const char* text, int size, COLORREF colour, CWnd* pParent)
    : CDialog(IDD_DRAW_TEXT, pParent), m_strText(text), m_nSize(size), m_colour(colour) {}

BOOL CDrawTextDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetDlgItemText(IDC_DRAW_TEXT, m_strText);
  SetDlgItemInt(IDC_DRAW_TEXT_SIZE, static_cast<UINT>(m_nSize));
  return TRUE;
}

void CDrawTextDlg::OnColour() {
  CColorDialog dlg(m_colour, CC_RGBINIT | CC_FULLOPEN, this);
  if (dlg.DoModal() == IDOK) m_colour = dlg.GetColor();
}

// An unreadable field falls back to m_nSize before the step, and the result is held in range: 100
// stays 100 on a step up. The nonzero result stops the spin control from making its own change as
// well.
void CDrawTextDlg::OnSpin(NMHDR* pNMHDR, LRESULT* pResult) {
  const int delta = reinterpret_cast<const NMUPDOWN*>(pNMHDR)->iDelta;
  BOOL ok = FALSE;
  int size = static_cast<int>(GetDlgItemInt(IDC_DRAW_TEXT_SIZE, &ok));
  if (!ok) size = m_nSize;
  size = std::clamp(size + (delta < 0 ? 1 : delta > 0 ? -1 : 0), DRAW_TEXT_SIZE_MIN, DRAW_TEXT_SIZE_MAX);
  SetDlgItemInt(IDC_DRAW_TEXT_SIZE, static_cast<UINT>(size));
  *pResult = 1;
}

void CDrawTextDlg::OnOK() {
  BOOL ok = FALSE;
  const int size = static_cast<int>(GetDlgItemInt(IDC_DRAW_TEXT_SIZE, &ok));
  // Tested before the size and text members are written, so a refusal leaves both as they were.
  if (!ok || size < DRAW_TEXT_SIZE_MIN || size > DRAW_TEXT_SIZE_MAX) {
    MessageBox("字体大小必须在1到100之间", nullptr, MB_OK);
    return;
  }
  m_nSize = size;
  GetDlgItemText(IDC_DRAW_TEXT, m_strText);
  EndDialog(IDOK);
}

BOOL EditDrawingText(CBasePageView* view, CString* text, COLORREF* colour, int* size) {
  CDrawTextDlg dlg(*text, *size, *colour, view);
  if (dlg.DoModal() != IDOK) return FALSE;
  *text = dlg.m_strText;
  *colour = dlg.m_colour;
  *size = dlg.m_nSize;
  return TRUE;
}

void ShowDrawToolSettings(CBasePageView* view) {
  CDrawToolSetDlg dlg(view);
  dlg.DoModal();
}
