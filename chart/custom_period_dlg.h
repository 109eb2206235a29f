// CCustomPeriodDlg: sets the custom periods (minutes, days, seconds) of the charts.
#pragma once

#include "platform/ui/dialog.h"
#include "res/resource.h"

// Ranges of the custom periods.
constexpr int CUSTOM_MINUTES_MIN = 2;
constexpr int CUSTOM_MINUTES_MAX = 1439;
constexpr int CUSTOM_DAYS_MIN = 2;
constexpr int CUSTOM_DAYS_MAX = 366;
constexpr int CUSTOM_SECONDS_MIN = 2;
constexpr int CUSTOM_SECONDS_MAX = 120;

// Shows the custom periods of the settings; OK stores all three into them only when every value is
// within its range, else names the range and stays open. Charts already open keep their period
// until they are opened again.
class CCustomPeriodDlg : public CDialog {
 public:
  explicit CCustomPeriodDlg(CWnd* pParent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;

  int m_nMinutes = 0;
  int m_nDays = 0;
  int m_nSeconds = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};
