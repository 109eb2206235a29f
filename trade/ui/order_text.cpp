/*
 * Turns an order record into the Chinese text the user confirms. The parts are formatted first:
 * direction, action, price, exits and order number. They are then joined in one of two layouts,
 * for a single account with its hands or for a batch with a line per account taking part. Exits
 * appear in one form only: offsets from the fill price first, then a trailing distance, then fixed
 * prices.
 */
#include "trade/ui/order_text.h"

#include <cstring>

namespace {

// The record's text fields have a fixed size and may fill it without a terminating zero, so the
// length is bounded.
CString Field(const char* bytes, int size) { return CString(bytes, static_cast<int>(strnlen(bytes, static_cast<size_t>(size)))); }

// Puts a plus before a positive offset so it reads as an addition to the fill price: 2 at one
// decimal gives "+2.0". A negative value already has its minus.
CString SignedPrice(double value, int decimals) {
  CString text = FormatOrderPrice(value, decimals);
  return value > 0 ? "+" + text : text;
}

}  // namespace

CString FormatOrderPrice(double price, int decimals) {
  CString text;
  if (decimals > 0) text.Format("%.*f", decimals, price);
  else text.Format("%d", static_cast<int>(price < 0 ? price - 0.5 : price + 0.5));
  return text;
}

void FormatOrderText(CString& out, const ST_WtOrder& order, const ST_TradeAccount* account, bool reverse,
                     const ST_TradeAccount* accounts, int count) {
  const int decimals = order.decimals;
  const bool sell = (order.flags & WT_SELL) != 0;
  // The close-today flag is tested first, so it wins when the general close flag is set as well.
  const char* action = (order.flags & WT_CLOSE_TODAY) ? "平今仓" : (order.flags & WT_CLOSE) ? "平仓" : "开仓";
  const char* direction = sell ? "卖" : "买";
  const char* hedge = (order.flags & WT_HEDGE) ? "保值" : "投机";
  const CString price = FormatOrderPrice(order.price, decimals);
  const CString instrument = Field(order.instrument, TRADE_INSTRUMENT_LEN);
  CString stop, profit;
  if (order.conditions & TRIG_OFFSETS) {
    // A sell opens a short position, which loses as the price rises, so its stop fires at or above
    // the offset price and its profit at or below; a buy is the reverse.
    if (order.conditions & TRIG_STOP_LOSS)
      stop.Format(sell ? "\r\n当卖价>=成交价%s时, 止损" : "\r\n当买价<=成交价%s时, 止损",
                  static_cast<const char*>(SignedPrice(order.stopLossOffset, decimals)));
    if (order.conditions & TRIG_TAKE_PROFIT)
      profit.Format(sell ? "\r\n当卖价<=成交价%s时, 止盈" : "\r\n当买价>=成交价%s时, 止盈",
                    static_cast<const char*>(SignedPrice(order.takeProfitOffset, decimals)));
  } else if (order.conditions & TRIG_TRAILING) {
    stop.Format("\r\n追踪止损: %s", static_cast<const char*>(FormatOrderPrice(order.trailDistance, decimals)));
  } else {
    if (order.conditions & TRIG_STOP_LOSS)
      stop.Format("\r\n止损价: %s", static_cast<const char*>(FormatOrderPrice(order.stopLoss, decimals)));
    // The take-profit shares the stop's line after four spaces, or starts its own line when there
    // is no stop.
    if (order.conditions & TRIG_TAKE_PROFIT)
      profit.Format("%s止盈价: %s", stop.IsEmpty() ? "\r\n" : "    ",
                    static_cast<const char*>(FormatOrderPrice(order.takeProfit, decimals)));
  }
  CString number;
  if (order.orderNo != 0) number.Format(" 委托号:%d", order.orderNo);
  // The reversal note needs a closing order; for an opening one the reverse flag has no effect on
  // the text.
  const char* reverseText = reverse && !IsOpenFlags(order.flags) ? "      并且相同手数反手开仓" : "";
  if (account != nullptr) {
    out.Format("客户: %s %s\r\n合约: %s\r\n操作: %s、%s、%s\r\n价格: %s\r\n手数: %d%s%s%s%s",
               static_cast<const char*>(Field(account->userId, ACC_USER_ID_LEN)),
               static_cast<const char*>(Field(account->name, ACC_NAME_LEN)), static_cast<const char*>(instrument),
               direction, action, hedge, static_cast<const char*>(price), order.qty, reverseText,
               static_cast<const char*>(stop), static_cast<const char*>(profit), static_cast<const char*>(number));
    return;
  }
  CString lines;
  for (int i = 0; i < count && accounts != nullptr; ++i) {
    const ST_TradeAccount& a = accounts[i];
    // Accounts left out or without batch hands get no line, so the text lists just those taking
    // part.
    if (a.excluded != 0 || a.batchHands <= 0) continue;
    CString line;
    line.Format("\r\n帐户: %s  手数: %d", static_cast<const char*>(Field(a.userId, ACC_USER_ID_LEN)), a.batchHands);
    lines += line;
  }
  // The batch layout gives no overall quantity; the hands stand in the account lines.
  out.Format("合约: %s   操作: %s、%s、%s\r\n价格: %s%s%s%s%s%s", static_cast<const char*>(instrument), direction,
             action, hedge, static_cast<const char*>(price), reverseText, static_cast<const char*>(stop),
             static_cast<const char*>(profit), static_cast<const char*>(lines), static_cast<const char*>(number));
}
