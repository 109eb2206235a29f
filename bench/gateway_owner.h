// The panel's side of gateway accounts in the trade benches: each link's messages go to the
// session of the account they name, its answers into the panel's records.
#pragma once

#include "platform/ui/wnd.h"
#include "trade/session/gateway_connection.h"
#include "trade/session/gateway_session.h"
#include "trade/ui/trade_bar.h"

class BenchGatewayOwner : public CWnd, public GatewaySessionListener {
 public:
  CTradeBar* bar = nullptr;
  int loggedIn = 0;
  int GwAccountCount() const override { return bar->m_arrAccount.GetSize(); }
  ST_TradeAccount* GwAccountAt(int i) override { return &bar->m_arrAccount[i]; }
  CTradeStore* GwStore() override { return bar; }
  void OnGwLoggedIn(ST_TradeAccount&) override { ++loggedIn; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    ST_TradeAccount* a = nullptr;
    for (int i = 0; i < bar->m_arrAccount.GetSize() && a == nullptr; ++i)
      if (bar->m_arrAccount[i].accountId == HIWORD(wParam)) a = &bar->m_arrAccount[i];
    CGatewaySession* s = a != nullptr ? a->gateway : nullptr;
    if (message == UM_GW_PACKET && s != nullptr) {
      const auto* in = reinterpret_cast<const ST_GwIncoming*>(lParam);
      return s->OnPacket(*a, in->pBuffer, static_cast<size_t>(in->nLength));
    }
    if (message == UM_GW_SENDPUMP && s != nullptr && s->Connection() != nullptr) {
      s->Connection()->PumpSend();
      --s->Connection()->m_nPumpPosts;
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};
