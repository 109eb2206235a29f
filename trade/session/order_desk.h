// COrderDesk: the one path every order of the program goes out by and the one path that cancels,
// for both back ends, over the orders of the trade store; parked orders and held cancels wait for
// their exchange to open.
#pragma once

#include <cstdint>
#include <string>

#include "trade/session/accounts.h"
#include "trade/session/trade_records.h"
#include "trade/session/trade_store.h"

// ExchangeCharToIndex of a character that names no exchange.
inline constexpr uint8_t NO_EXCHANGE = 255;
// The exchange index of an EXCH_CODE: '0' SHFE 0, '1' DCE 1, '2' CZCE 2, '5' CFFEX 3, '3' INE 4.
uint8_t ExchangeCharToIndex(char exchange);
// Exchange states that take no orders (初始化, 集合竞价报单结束, 节收盘) and the ones that release them.
constexpr bool IsClosedExchangeState(uint8_t state) { return state == 1 || state == 5 || state == 9; }
constexpr bool IsOpeningExchangeState(uint8_t state) { return state == 4 || state == 8; }

// The message text of an order or a fill: title, instrument, price, side, hands, fill, order
// number, offset, hedge and an optional extra text.
std::string FormatOrderLine(const ST_WtOrder& order, const char* title, int filledLots, const char* extra);

// Results of CheckLink.
inline constexpr int LINK_OK = 0;
inline constexpr int LINK_NONE = -1;           // neither a gateway link nor a CTP session
inline constexpr int LINK_CLIENT_DOWN = -2;    // 客户<==>朔禾网关
inline constexpr int LINK_GATEWAY_DOWN = -10;  // 朔禾网关<==>交易网关

// What sending and cancelling tell the panel. Defaults do nothing; a confirmation defaults to yes.
class OrderDeskListener {
 public:
  virtual ~OrderDeskListener() = default;
  // A message ring entry (type 0 normal, 128 red).
  virtual void AddOrderMessage(const std::string& /*text*/, uint8_t /*type*/) {}
  // A text box on the main window.
  virtual void PostFrameText(const std::string& /*text*/) {}
  // A list kind's refresh.
  virtual void PostRefresh(int /*kind*/) {}
  // The frame sends the subscription list again (UM_ACTION 266).
  virtual void PostResubscribe() {}
  // The confirmation box: caption, text and its one button; true when that button was pressed.
  virtual bool Confirm(const char* /*caption*/, const std::string& /*text*/, const char* /*button*/) { return true; }
  // The trade option byte n (cancel confirmation is option 2).
  virtual bool TradeOption(int /*n*/) const { return false; }
};

class COrderDesk {
 public:
  COrderDesk(CTradeStore* store, OrderDeskListener* listener);

  // Sends or parks one order of the store's order array (any other record is only marked). The
  // outcome is the order's status; a send the back end refused fails the order ("报单失败").
  void SendOrder(ST_WtOrder& order, ST_TradeAccount& account);
  // The exchange opened: its parked orders go, from the last to the first, and its held cancels.
  void SendParkedOrders(char exchange);
  // silent: no confirmation and no texts (automatic cancels).
  void CancelOrder(ST_WtOrder& order, bool silent);
  // An empty order (follow-up index -1) appended to the order array; the caller holds
  // m_mutexOrder, fills it and calls SendOrder.
  ST_WtOrder* AddPendingOrder();
  // Reports and removes the order at index ("报单失败", red with a beep).
  void OrderFailed(int index, const char* reason);
  // Hands the contracts that active records need to the quote subscriptions: kind 255 all, else 1
  // positions, 2 orders, 5 conditional, 6 parked, 7 arbitrage orders.
  void WatchActiveCodes(int kind);
  // The link test before anything is sent for an account: LINK_OK or a LINK_* failure, told.
  int CheckLink(const ST_TradeAccount* account);

  // Set after every send or cancel; the panel's timer writes the order file when it is set.
  bool OrdersDirty() const { return ordersDirty_; }
  void ClearOrdersDirty() { ordersDirty_ = false; }
  void MarkOrdersDirty() { ordersDirty_ = true; }
  // A list kind's refresh, through the listener.
  void PostRefresh(int kind) { listener_->PostRefresh(kind); }

 private:
  // The account of the order's id, or nullptr; the caller holds no record lock past it.
  ST_TradeAccount* AccountOf(const ST_WtOrder& order);
  int IndexOf(const ST_WtOrder& order) const;

  CTradeStore* store_;
  OrderDeskListener* listener_;
  bool ordersDirty_ = false;
};
