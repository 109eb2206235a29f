// Starts an account's back end: a gateway connection, or the CTP session through its entry.
#pragma once

#include "platform/afx/types.h"
#include "trade/session/accounts.h"
#include "trade/session/gateway_session.h"

// Builds and starts the CTP session of a CTP account, owned by the panel window; false when none
// could be made. Null until the CTP side installs itself; a CTP account then cannot log in.
using ConnectCtpAccountFn = bool (*)(ST_TradeAccount& account, HWND panel);
extern ConnectCtpAccountFn g_pfnConnectCtpAccount;

// By the broker type: CTP accounts through g_pfnConnectCtpAccount, the others get a gateway
// session (told to `listener`) whose link to their server is kept in the account and connected at
// once. False when the account names no server or no back end could be made; a gateway connect
// that does not start at once is still true, as the panel's timer retries it.
bool ConnectAccount(ST_TradeAccount& account, HWND panel, GatewaySessionListener* listener);
