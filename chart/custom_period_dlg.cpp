/*
 * Edits copies of the three values in g_wPeriodFlex: the constructor loads them, DoDataExchange
 * moves them between members and controls, and OnOK writes them back once every range check has
 * passed. Cancelling leaves the settings as they were.
 */
#include "chart/custom_period_dlg.h"

#include "core/frame_settings.h"

CCustomPeriodDlg::CCustomPeriodDlg(CWnd* pParent)
    : CDialog(IDD_CUSTOM_PERIOD, pParent),
      m_nMinutes(g_wPeriodFlex[0]),
      m_nDays(g_wPeriodFlex[1]),
      m_nSeconds(g_wPeriodFlex[2]) {}

BOOL CCustomPeriodDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Only the minutes are chosen here; days and seconds are shown as they stand.
  for (UINT id : {IDC_PERIOD_BY_MINUTES, IDC_PERIOD_BY_DAYS, IDC_PERIOD_BY_SECONDS, IDC_PERIOD_MINUTES_SPIN,
                  IDC_PERIOD_DAYS_SPIN, IDC_PERIOD_SECONDS_SPIN}) {
    if (CWnd* w = GetDlgItem(id)) w->ShowWindow(SW_HIDE);
  }
  for (UINT id : {IDC_PERIOD_DAYS, IDC_PERIOD_SECONDS}) {
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(FALSE);
  }
  return TRUE;
}

// Each range check directly follows its own field's transfer, so a refusal belongs to the field
// just read.
void CCustomPeriodDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Text(pDX, IDC_PERIOD_MINUTES, m_nMinutes);
  DDV_MinMaxInt(pDX, m_nMinutes, CUSTOM_MINUTES_MIN, CUSTOM_MINUTES_MAX);
  DDX_Text(pDX, IDC_PERIOD_DAYS, m_nDays);
  DDV_MinMaxInt(pDX, m_nDays, CUSTOM_DAYS_MIN, CUSTOM_DAYS_MAX);
  DDX_Text(pDX, IDC_PERIOD_SECONDS, m_nSeconds);
  DDV_MinMaxInt(pDX, m_nSeconds, CUSTOM_SECONDS_MIN, CUSTOM_SECONDS_MAX);
}

// A failed check returns before the first store, so the settings never end up half changed. The
// ranges, at most 1439, fit uint16_t.
void CCustomPeriodDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  g_wPeriodFlex[0] = static_cast<uint16_t>(m_nMinutes);
  g_wPeriodFlex[1] = static_cast<uint16_t>(m_nDays);
  g_wPeriodFlex[2] = static_cast<uint16_t>(m_nSeconds);
  EndDialog(IDOK);
}
