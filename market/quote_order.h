// A futures quote handed to the order entry: what the order entry opens with, and what the trade
// panel and the quick-order bar lend for it (installed by the frame once they exist).
#pragma once

#include <cstdint>

#include "core/market_records.h"

struct ST_QuoteOrder {
  char instrument[QH_INSTRUMENT_LEN + 1];  // NUL-terminated
  ST_ContractKey key;
  int side;        // 0 buy, 1 sell
  int32_t price;   // a quote word, in the quote's units
  int quantity;    // 0 leaves it to the order entry
  int offset;      // 0 open, 1 close, 2 close today
  bool speculation;
};

struct ST_OrderEntryHooks {
  bool (*tradePanelExists)() = nullptr;
  // The quick-order bar's "最高/低价抢单", its open or close choice and its "保值".
  void (*quickOrderChoices)(bool* extremePrice, int* offset, bool* hedge) = nullptr;
  void (*openOrderDlg)(const ST_QuoteOrder& order) = nullptr;
  // An option without the opposite best price asks for a quote instead.
  void (*requestForQuote)(const ST_ContractKey& key) = nullptr;
};
extern ST_OrderEntryHooks g_orderEntryHooks;

// side 0 buy, nonzero sell. Nothing unless quotes trade from a double click, the key is a listed
// futures contract and the trade panel is there.
void SendQuoteToOrderEntry(int side, const ST_ContractKey* key, int quantity);
