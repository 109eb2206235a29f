// The small dialogs of the trading code: the login wait box, the statement day, a one-value and a
// four-value input box, and the soft numeric keypad for typing passwords without the keyboard.
#pragma once

#include <cstdint>

#include "platform/afx/ctime.h"
#include "platform/ui/date_time_ctrl.h"
#include "platform/ui/dialog.h"
#include "trade/ui/hover_button.h"

constexpr int LOGIN_WAIT_CANCELLED = 4;
constexpr int SOFT_KEYPAD_KEYS = 12;
constexpr int SOFT_KEYPAD_OFFSET_Y = 23;  // below the owner control's top edge

// Modeless, shown while CTP accounts log in; a cancel tells the panel (TN_CANCEL_LOGIN), which
// fails the waiting accounts and destroys the box.
class CDlgLoginWait : public CDialog {
 public:
  CDlgLoginWait(const char* userId, uint8_t brokerIndex, int16_t group, HWND panel);
  BOOL Create(CWnd* pParent);
  void OnCancel() override;

  int m_nResult = 0;
  CString m_strUserId;
  uint8_t m_nBroker;
  int16_t m_nGroup;
  HWND m_hPanel;
};

// A past settlement statement's day; the picker opens on today.
class CDlgSettleDate : public CDialog {
 public:
  explicit CDlgSettleDate(CWnd* pParent = nullptr);
  BOOL OnInitDialog() override;

  CTime m_time;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};

class CDlgInputValue : public CDialog {
 public:
  CDlgInputValue(const char* caption, const char* prompt, int value, CWnd* pParent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;

  int m_nValue;
  CString m_strSecondLine;
  CString m_strText;
  bool m_bTextMode = false;
  bool m_bCancelOrderPressed = false;  // ended with "撤单"
  bool m_bShowCancelOrder = false;
  CString m_strCaption;
  CString m_strPrompt;

 protected:
  void OnCancelOrder();
  DECLARE_MESSAGE_MAP()
};

class CDlgFourValues : public CDialog {
 public:
  explicit CDlgFourValues(CWnd* pParent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;

  int m_anValue[4] = {};
  CString m_astrLabel[4];
  CString m_strCaption;
};

// Every key posts UM_KEYPAD_KEY (key index 0-11) to the owner; "返回" posts KEYPAD_KEY_RETURN and
// closes the keypad.
class CDlgSoftKeypad : public CDialog {
 public:
  CDlgSoftKeypad(const RECT& ownerRect, const uint8_t layout[12], CWnd* pOwner);
  BOOL OnInitDialog() override;
  void OnOK() override;

  CHoverButton m_akey[SOFT_KEYPAD_KEYS];
  CRect m_rcOwner;
  CWnd* m_pOwner;
  uint8_t m_abLayout[12];

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnKey(UINT nID);
  DECLARE_MESSAGE_MAP()
};
