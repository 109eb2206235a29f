// CDlgTradeLogin: the trading login box (broker, account, password, one-time password, server, group);
// its OK settles the account id and keeps the choices in DiDerav.ini as the remember mode says,
// never a password.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/ui/dialog.h"
#include "trade/session/accounts.h"

class CDlgTradeLogin : public CDialog {
 public:
  explicit CDlgTradeLogin(CWnd* pParent = nullptr);
  ~CDlgTradeLogin() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  // Enter in the broker or account box, or with the one-time password in the password edit, and
  // Down move on as Tab does; Up moves back.
  BOOL PreTranslateMessage(MSG* pMsg) override;

  // The panel's logged-in accounts, so that the preselected account is one not logged in yet.
  std::vector<std::pair<uint8_t, CString>> m_loggedIn;  // broker index, user id

  CString m_strAccount;
  CString m_strPassword;      // wiped when the dialog goes
  CString m_strOncePassword;  // the one-time (dynamic) password; wiped when the dialog goes
  uint8_t m_nRemember = 0;    // 0 全记住, 1 记一个, 2 不记住
  int m_nServer = -1;     // index into g_arrTradeServer, -1 none
  int m_nGroup = 0;       // 1-99: the accounts of that group's team file log in; 0 this account alone
  uint16_t m_nAccountId = 0;

 protected:
  void OnBrokerChange();
  // 键盘 (1114): the on-screen keypad types into the password edit.
  void OnKeypad();
  LRESULT OnKeypadKey(WPARAM wParam, LPARAM lParam);
  // 1132: the one-time password setting follows the box at once and enables its edit.
  void OnOncePassword();
  // 1191: the risk disclosure text.
  void OnRiskDisclosure();
  DECLARE_MESSAGE_MAP()

 private:
  void FillForBroker();
  bool IsLoggedIn(const CString& user) const;
};
