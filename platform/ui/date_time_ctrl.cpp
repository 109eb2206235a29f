/*
 * Backs a date picker with a QDateEdit, using only its date: SetTime keeps the time of day beside
 * it, and GetTime joins the two again.
 */
#include "platform/ui/date_time_ctrl.h"

#include "platform/ui/dialog.h"
#include "platform/ui/wnd_p.h"

#include <QDateEdit>
#include <QSignalBlocker>

namespace {

QDateEdit* PickerOf(const CWnd* wnd) { return qobject_cast<QDateEdit*>(WidgetOf(wnd)); }

}  // namespace

BOOL CDateTimeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateControl(this, DlgClass::kDateTime, nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CDateTimeCtrl::SetTime(const CTime& time) {
  QDateEdit* d = PickerOf(this);
  // A refused time leaves both the shown date and the kept seconds as they were.
  if (d == nullptr || time.GetTime() < 0) return FALSE;
  // As on Windows, a date set by the program is no choice of the user's.
  const QSignalBlocker quiet(d);
  d->setDate(QDate(time.GetYear(), time.GetMonth(), time.GetDay()));
  m_nSecondsOfDay = time.GetHour() * 3600 + time.GetMinute() * 60 + time.GetSecond();
  return TRUE;
}

DWORD CDateTimeCtrl::GetTime(CTime& time) const {
  QDateEdit* d = PickerOf(this);
  if (d == nullptr) return GDT_ERROR;
  const QDate date = d->date();
  // 14:30:05 is kept as 52205, which splits back into 52205 / 3600 = 14, 870 % 60 = 30 and 52205 %
  // 60 = 5.
  time = CTime(date.year(), date.month(), date.day(), m_nSecondsOfDay / 3600, m_nSecondsOfDay / 60 % 60,
               m_nSecondsOfDay % 60);
  return GDT_VALID;
}

void DDX_DateTimeCtrl(CDataExchange* pDX, int nIDC, CTime& value) {
  // Once the exchange has failed, neither the value nor the picker is touched.
  if (pDX->Failed()) return;
  auto* picker = dynamic_cast<CDateTimeCtrl*>(pDX->m_pDlgWnd->GetDlgItem(nIDC));
  if (picker == nullptr) return;
  pDX->m_idLastControl = nIDC;
  if (pDX->m_bSaveAndValidate) {
    picker->GetTime(value);
  } else {
    picker->SetTime(value);
  }
}
