/*
 * Shows a date as year, month and day edits with a spin, and reads it back as a time_t. The edits
 * hold the only copy of the date: SetDate writes them, while GetDate and StepDays parse them
 * afresh at each call. The constructor creates and shows the window itself, so no separate call is
 * needed.
 */
#include "frame/date_entry.h"

#include <cstdlib>

#include "frame/download_request.h"
#include "platform/ui/controls.h"
#include "res/download_ids.h"

namespace {

constexpr int kWidth = 90;
constexpr int kHeight = 20;
// Half of the spin's range of 0 to 100, leaving room for a step either way.
constexpr int kSpinMiddle = 50;
const UINT kEdits[] = {IDC_DE_YEAR, IDC_DE_SEP_1, IDC_DE_MONTH, IDC_DE_SEP_2, IDC_DE_DAY};

}  // namespace

BEGIN_MESSAGE_MAP(CDateEntry, CDialog)
  ON_NOTIFY(UDN_DELTAPOS, IDC_DE_SPIN, OnSpin)
END_MESSAGE_MAP()

CDateEntry::CDateEntry(int x, int y, CWnd* pParent) : CDialog(IDD_DATE_ENTRY, pParent) {
  Create(IDD_DATE_ENTRY, pParent);
  MoveWindow(x, y - 2, kWidth, kHeight);
  ShowWindow(SW_SHOW);
}

BOOL CDateEntry::OnInitDialog() {
  CDialog::OnInitDialog();
  for (UINT id : kEdits) {
    CWnd* edit = GetDlgItem(static_cast<int>(id));
    if (edit == nullptr) continue;
    CRect r;
    edit->GetWindowRect(&r);
    ScreenToClient(&r);
    r.bottom -= 4;
    edit->MoveWindow(&r);
  }
  static_cast<CEdit*>(GetDlgItem(IDC_DE_YEAR))->SetLimitText(4);
  static_cast<CEdit*>(GetDlgItem(IDC_DE_MONTH))->SetLimitText(2);
  static_cast<CEdit*>(GetDlgItem(IDC_DE_DAY))->SetLimitText(2);
  if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_DE_SPIN))) {
    spin->SetRange32(0, 2 * kSpinMiddle);
    spin->SetPos(kSpinMiddle);
  }
  SetDate(std::time(nullptr));
  return TRUE;
}

// Empty or non-numeric text gives 0, which GetDate treats as out of range.
int CDateEntry::Field(UINT id) const {
  CString text;
  GetDlgItemText(static_cast<int>(id), text);
  return std::atoi(text);
}

std::time_t CDateEntry::GetDate() const {
  const int y = Field(IDC_DE_YEAR);
  const int m = Field(IDC_DE_MONTH);
  const int d = Field(IDC_DE_DAY);
  std::tm t{};
  // Each field is replaced on its own: 2031-13-05 is read as 1970-01-05. A day the month lacks
  // passes this check and is carried over by mktime, so 2023-02-31 becomes 3 March.
  t.tm_year = (y >= 1970 && y <= 2030 ? y : 1970) - 1900;
  t.tm_mon = (m >= 1 && m <= 12 ? m : 1) - 1;
  t.tm_mday = d >= 1 && d <= 31 ? d : 1;
  // A negative value makes mktime work out for itself whether daylight saving applies.
  t.tm_isdst = -1;
  return std::mktime(&t);
}

void CDateEntry::SetDate(std::time_t time) {
  std::tm t{};
  localtime_r(&time, &t);
  CString text;
  text.Format("%04d", t.tm_year + 1900);
  SetDlgItemText(IDC_DE_YEAR, text);
  text.Format("%02d", t.tm_mon + 1);
  SetDlgItemText(IDC_DE_MONTH, text);
  text.Format("%02d", t.tm_mday);
  SetDlgItemText(IDC_DE_DAY, text);
}

void CDateEntry::Enable(bool enable) {
  for (UINT id : {IDC_DE_YEAR, IDC_DE_MONTH, IDC_DE_DAY, IDC_DE_SPIN})
    if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->EnableWindow(enable);
  EnableWindow(enable);
}

// StepDateFields changes the three numbers in place; the trip through mktime and SetDate then
// writes them back zero-padded.
void CDateEntry::StepDays(int days) {
  int y = Field(IDC_DE_YEAR);
  int m = Field(IDC_DE_MONTH);
  int d = Field(IDC_DE_DAY);
  StepDateFields(&y, &m, &d, days);
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = m - 1;
  t.tm_mday = d;
  // Noon keeps a daylight-saving shift of an hour from moving the result to the neighbouring day,
  // as it could at midnight.
  t.tm_hour = 12;
  t.tm_isdst = -1;
  SetDate(std::mktime(&t));
}

void CDateEntry::OnSpin(NMHDR* pNMHDR, LRESULT* pResult) {
  const auto* nm = reinterpret_cast<const NMUPDOWN*>(pNMHDR);
  // Only the sign of the delta counts, so a delta of 5 still moves one day.
  if (nm->iDelta != 0) StepDays(nm->iDelta > 0 ? 1 : -1);
  // The spin stays in the middle of its range, so that it never runs out of steps either way.
  if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_DE_SPIN))) spin->SetPos(kSpinMiddle);
  *pResult = 0;
}
