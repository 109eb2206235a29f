// The store's internals shared by the push handler.
#pragma once

#include "core/quote_store.h"

const ST_TradeQuoteHooks* TradeQuoteHooks();
// The observers, the trade refresh and the generation step that follow every applied packet.
void NotifyQuoteRefresh();
