// What the account menu shows and reads: the USD funds text and the typed weight.
#pragma once

#include "platform/afx/cstring.h"
#include "trade/session/accounts.h"

// How long a logout's last packets may take before its link is closed anyway, in ms.
constexpr uint32_t LOGOUT_SEND_MS = 1000;
// The weight an account may be given.
constexpr double ACCOUNT_WEIGHT_MAX = 1e6;

// The USD funds of a CTP account as "美元帐户" shows them; empty when every figure is 0.
CString UsdAccountText(const ST_TradeAccountRec& account);

// A typed weight: a finite number in [0, ACCOUNT_WEIGHT_MAX], decimals allowed; false otherwise.
bool ParseAccountWeight(const char* text, float* out);
