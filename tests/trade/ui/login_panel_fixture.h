// The stand-in trade panel with the login side, for the login tests and the frame's exit test.
#pragma once

#include "tests/trade/ui/trade_host_fixture.h"
#include "trade/ui/trade_login.h"

// The stand-in panel with the login side: it owns the gateway links and hears their messages.
class LoginPanel : public StandInPanel, public TradeLoginHost {
 public:
  // AppendAccount hands out pointers into this vector. With room reserved for 100 accounts, adding
  // one does not move the others, so those pointers stay good up to that number.
  LoginPanel() { accounts.reserve(100); }

  CTradeLogin login{this, &ring};
  int focusRestored = 0;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case UM_GW_PACKET:
        StandInPanel::WindowProc(message, wParam, lParam);
        return login.OnGwPacket(wParam, lParam);
      case UM_GW_SENDPUMP:
        return login.OnGwSendPump(wParam, lParam);
      case UM_GW_CONNECTED:
        return login.OnGwConnected(wParam, lParam);
      case UM_GW_CLOSED:
        return login.OnGwClosed(wParam, lParam);
      default:
        return StandInPanel::WindowProc(message, wParam, lParam);
    }
  }

  HWND PanelWindow() const override { return StandInPanel::PanelWindow(); }
  HWND FrameWindow() const override { return StandInPanel::FrameWindow(); }
  bool PanelVisible() const override { return StandInPanel::PanelVisible(); }
  int AccountCount() const override { return StandInPanel::AccountCount(); }
  ST_TradeAccount* AccountAt(int index) override { return StandInPanel::AccountAt(index); }
  ST_TradeAccount* AppendAccount() override {
    accounts.emplace_back();
    // The slot is the account's index, so the first one appended to an empty list gets 0.
    accounts.back().slot = static_cast<uint16_t>(accounts.size() - 1);
    return &accounts.back();
  }
  void RestoreFocus() override { ++focusRestored; }
  ST_LoginWaitInfo LoginWait() const override { return login.LoginWait(); }
  void DestroyLoginWait() override { login.DestroyLoginWait(); }
  void OnAccountLoggedIn(ST_TradeAccount& a) override { login.OnAccountLoggedIn(a); }
  void OnAccountLoginFailed(ST_TradeAccount& a, int cancelled) override { login.OnAccountLoginFailed(a, cancelled != 0); }
};
