// CDlgKeypadOrder: the trade panel's command panel in keypad mode; its keys and buttons become the
// panel's UM_TRADE_KEY commands.
#pragma once

#include "platform/ui/dialog.h"

class CTradeBar;

class CDlgKeypadOrder : public CDialog {
 public:
  CDlgKeypadOrder(CTradeBar* bar, CWnd* pParent);
  // The child panel on template 1108 inside the trade panel.
  BOOL Create();
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnOK() override {}
  void OnCancel() override {}

  CTradeBar* m_pBar;

 protected:
  void OnQueryButton(UINT nID);
  void OnLogout();
  void OnLogin();
  void OnLButtonDown(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()
};
