// CDlgPassword: a password typed once and compared with the caller's (enter mode), or a new password
// typed twice (change mode), with the on-screen keypad beside each edit.
#pragma once

#include <cstdint>

#include "platform/ui/dialog.h"

constexpr int PASSWORD_MAX_CHARS = 19;
constexpr uint8_t PASSWORD_MODE_CHANGE = 0;
constexpr uint8_t PASSWORD_MODE_ENTER = 1;

class CDlgPassword : public CDialog {
 public:
  // Change mode writes the new password into *value on OK and leaves the old one typed in m_strOld
  // for the caller to compare; enter mode compares what is typed with *value.
  CDlgPassword(const char* caption, CString* value, uint8_t mode, CWnd* pParent = nullptr);
  ~CDlgPassword() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  CString m_strNew;
  CString m_strConfirm;
  CString m_strOld;
  CString m_strCaption;
  CString* m_pValue;
  uint8_t m_nMode;
  uint8_t m_nResult = 0;  // 1 accepted
  HWND m_hOld = 0;
  HWND m_hNew = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnKeypad(UINT nID);
  LRESULT OnKeypadKey(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};
