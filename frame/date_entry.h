// CDateEntry: a year / month / day entry with a spin that steps the date by a day.
#pragma once

#include <ctime>

#include "platform/ui/dialog.h"

class CDateEntry : public CDialog {
 public:
  // The entry is placed at (x, y - 2) of the parent, 90 x 20 pixels, shown, and shows today.
  CDateEntry(int x, int y, CWnd* pParent);

  // 00:00 local time of the fields; a year outside 1970-2030 reads as 1970, a month or day out of
  // range as 1.
  std::time_t GetDate() const;
  void SetDate(std::time_t t);
  void Enable(bool enable);
  // One day on (days > 0) or back from the shown date; fields out of range are today's.
  void StepDays(int days);

 protected:
  BOOL OnInitDialog() override;
  void OnSpin(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

 private:
  int Field(UINT id) const;
};
