// CMikeParamDlg and CVolParamDlg: the day counts of MIKE and of the two volume averages, kept in the
// settings under the indicator's name and period key.
#pragma once

#include <string>

#include "platform/ui/dialog.h"

class CMikeParamDlg : public CDialog {
 public:
  // Opens with 25, or the first value stored under the name and key.
  CMikeParamDlg(const char* name, const char* periodKey, CWnd* pParent);
  // Stores the day count (1..365; out of range keeps the dialog open).
  void OnOK() override;

  int m_nDays = 25;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;

 private:
  std::string m_name, m_key;
};

class CVolParamDlg : public CDialog {
 public:
  // Opens with 5 and 10, or the first two values stored under the name and key.
  CVolParamDlg(const char* name, const char* periodKey, CWnd* pParent);
  // Stores both day counts (0..365 each; 0 drops that average and the ones after it).
  void OnOK() override;

  int m_nDaysA = 5, m_nDaysB = 10;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;

 private:
  std::string m_name, m_key;
};
