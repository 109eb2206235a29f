/*
 * Loads stored day counts into the members before the dialog opens, and on OK moves the controls
 * back through DoDataExchange, which checks the ranges, before storing and closing. A failed check
 * returns before anything is written.
 */
#include "formula/builtin_param_dlgs.h"

#include "chart/tech_analysis_obj.h"
#include "res/former_ids.h"

CMikeParamDlg::CMikeParamDlg(const char* name, const char* periodKey, CWnd* pParent)
    : CDialog(IDD_MIKE_PARAM, pParent), m_name(name), m_key(periodKey) {
  int stored[1];
  if (ReadParamList(m_name.c_str(), m_key.c_str(), stored, 1) >= 1) m_nDays = stored[0];
}

void CMikeParamDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Text(pDX, IDC_DAYS_FIRST, m_nDays);
  DDV_MinMaxInt(pDX, m_nDays, 1, 365);
}

void CMikeParamDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  WriteParamList(m_name.c_str(), m_key.c_str(), &m_nDays, 1);
  EndDialog(IDOK);
}

CVolParamDlg::CVolParamDlg(const char* name, const char* periodKey, CWnd* pParent)
    : CDialog(IDD_VOL_PARAM, pParent), m_name(name), m_key(periodKey) {
  int stored[2];
  const int n = ReadParamList(m_name.c_str(), m_key.c_str(), stored, 2);
  if (n >= 1) m_nDaysA = stored[0];
  // A stored list of one value leaves the second count at 10.
  if (n >= 2) m_nDaysB = stored[1];
}

void CVolParamDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Text(pDX, IDC_DAYS_FIRST, m_nDaysA);
  DDV_MinMaxInt(pDX, m_nDaysA, 0, 365);
  DDX_Text(pDX, IDC_DAYS_SECOND, m_nDaysB);
  DDV_MinMaxInt(pDX, m_nDaysB, 0, 365);
}

void CVolParamDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  const int values[2] = {m_nDaysA, m_nDaysB};
  // Both values are written even when one is 0; 5 and 0 are later read by
  // CTechAnalysisVolume::LoadParams as a single average.
  WriteParamList(m_name.c_str(), m_key.c_str(), values, 2);
  EndDialog(IDOK);
}
