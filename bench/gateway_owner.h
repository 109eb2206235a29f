// What the trade benches set up around a panel: the window its lists and bars live in, the simulated
// gateway on loopback as its trade server, and the panel's side of gateway accounts.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/ui/wnd.h"
#include "trade/session/accounts.h"
#include "trade/session/gateway_connection.h"
#include "trade/session/gateway_session.h"
#include "trade/ui/trade_bar.h"

// The window the panel's child dialogs live in, as the panel holds them.
inline CWnd* BenchHostWindow() {
  static CWnd* host = [] {
    auto* w = new CWnd;
    w->CreateEx(0, nullptr, nullptr, WS_POPUP | WS_VISIBLE, CRect(0, 0, 1920, 1080), nullptr, 0);
    return w;
  }();
  return host;
}

// Names the simulated gateway listening on port of loopback as a trade server of the panel.
inline void AddLoopbackTradeServer(uint16_t port) {
  ST_TradeServer server{};
  std::strcpy(server.address, "127.0.0.1");
  server.port = port;
  g_arrTradeServer.Add(server);
}

// Each link's messages go to the session of the account they name, its answers into the panel's records.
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
