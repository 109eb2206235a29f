/*
 * A quote row becomes an order here: the guards drop what cannot be traded, a price is picked from
 * the quote words, and the filled order goes out through g_orderEntryHooks. Hooks may be null and
 * are tested before use.
 */
#include "market/quote_order.h"

#include <cstring>

#include "core/code_tables.h"
#include "core/frame_settings.h"

ST_OrderEntryHooks g_orderEntryHooks;

namespace {

constexpr int kQuickOrderOff = 3;
constexpr int kWordHigh = 6, kWordLow = 7, kWordBestBid = 11, kWordBestAsk = 17;

}  // namespace

void SendQuoteToOrderEntry(int side, const ST_ContractKey* key, int quantity) {
  const ST_OrderEntryHooks& h = g_orderEntryHooks;
  if (g_byQuickOrderMode >= kQuickOrderOff || key == nullptr || key->market < 0x30 || key->market > 0x3F) return;
  if (key->index < 0 || key->index >= g_nQhCodes || g_pQhHq == nullptr || g_pQhContracts == nullptr) return;
  if (h.tradePanelExists == nullptr || !h.tradePanelExists() || h.openOrderDlg == nullptr) return;
  const bool buy = side == 0;
  bool extreme = false, hedge = false;
  int offset = 0;
  if (h.quickOrderChoices != nullptr) h.quickOrderChoices(&extreme, &offset, &hedge);
  const ST_QhHq& q = g_pQhHq[key->index];
  // A buy meets the best ask, a sell the best bid.
  const int32_t opposite = q.Word(buy ? kWordBestAsk : kWordBestBid);
  int32_t price = extreme ? q.Word(buy ? kWordHigh : kWordLow) : 0;
  // With the extreme choice on, a high of 3500 and an ask of 3480, a buy takes 3500; a high of 0
  // falls back to 3480.
  if (price == 0) price = opposite;
  const ST_QhContract& contract = g_pQhContracts[key->index];
  // The test is on the opposite price, so an option lacking it asks for a quote even when an
  // extreme price was found.
  if (opposite == 0 && (contract.kindFlags & QH_KIND_OPTION)) {
    if (h.requestForQuote != nullptr) h.requestForQuote(*key);
    return;
  }
  ST_QuoteOrder order{};
  std::memcpy(order.instrument, contract.instrumentId, QH_INSTRUMENT_LEN);
  order.key = *key;
  order.side = buy ? 0 : 1;
  order.price = price;
  order.quantity = quantity;
  order.offset = offset;
  order.speculation = !hedge;
  h.openOrderDlg(order);
}
