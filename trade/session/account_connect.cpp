#include "trade/session/account_connect.h"

ConnectCtpAccountFn g_pfnConnectCtpAccount = nullptr;

namespace {

bool ConnectGatewayAccount(ST_TradeAccount& account, HWND panel, GatewaySessionListener* listener) {
  const int server = account.server;
  if (server < 0 || server >= g_arrTradeServer.GetSize()) return false;
  // Made before the old one goes, so that the new link never takes the old one's address, which
  // messages still queued for the old one carry.
  auto* session = new CGatewaySession(panel, listener);
  delete account.gateway;
  account.gateway = session;
  return session->Start(account);
}

}  // namespace

bool ConnectAccount(ST_TradeAccount& account, HWND panel, GatewaySessionListener* listener) {
  if (account.IsCtp()) return g_pfnConnectCtpAccount != nullptr && g_pfnConnectCtpAccount(account, panel);
  return ConnectGatewayAccount(account, panel, listener);
}
