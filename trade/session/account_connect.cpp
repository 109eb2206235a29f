#include "trade/session/account_connect.h"

#include <cstring>

#include "trade/session/gateway_connection.h"

ConnectCtpAccountFn g_pfnConnectCtpAccount = nullptr;

namespace {

bool ConnectGatewayAccount(ST_TradeAccount& account, HWND panel) {
  const int server = account.server;
  if (server < 0 || server >= g_arrTradeServer.GetSize()) return false;
  const ST_TradeServer& s = g_arrTradeServer[server];
  // Made before the old one goes, so that the new link never takes the old one's address, which
  // messages still queued for the old one carry.
  auto* c = new CGatewayConnection(panel);
  delete account.connection;
  c->m_nServerIndex = static_cast<int16_t>(server);
  c->m_strS1 = CString(s.hello1, static_cast<int>(strnlen(s.hello1, sizeof s.hello1)));
  c->m_strS2 = CString(s.hello2, static_cast<int>(strnlen(s.hello2, sizeof s.hello2)));
  c->m_nBroker = account.broker;
  c->m_nSlotHint = static_cast<int16_t>(account.slot);
  c->m_nAccountId = static_cast<int16_t>(account.accountId);
  account.connection = c;
  const CString address(s.address, static_cast<int>(strnlen(s.address, sizeof s.address)));
  c->Connect(address, s.port);
  return true;
}

}  // namespace

bool ConnectAccount(ST_TradeAccount& account, HWND panel) {
  if (account.IsCtp()) return g_pfnConnectCtpAccount != nullptr && g_pfnConnectCtpAccount(account, panel);
  return ConnectGatewayAccount(account, panel);
}
