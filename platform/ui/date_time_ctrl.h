// CDateTimeCtrl: a date picker, and its dialog data exchange with a CTime.
#pragma once

#include "platform/afx/ctime.h"
#include "platform/ui/controls.h"

constexpr DWORD GDT_VALID = 0;
constexpr DWORD GDT_ERROR = static_cast<DWORD>(-1);

class CDataExchange;

class CDateTimeCtrl : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  // The date of the local time given; the time of day set is kept for GetTime.
  BOOL SetTime(const CTime& time);
  // The chosen date at the time of day last set (midnight when none was); GDT_VALID.
  DWORD GetTime(CTime& time) const;

 private:
  int m_nSecondsOfDay = 0;
};

void DDX_DateTimeCtrl(CDataExchange* pDX, int nIDC, CTime& value);
