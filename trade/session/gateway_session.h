// CGatewaySession: one gateway account's protocol over the link it owns: hello, the exchange
// states, the login (again after every reconnect), the funds query, and the answers, told to the
// panel through a listener.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/afx/types.h"
#include "trade/session/accounts.h"
#include "trade/session/gateway_connection.h"

inline constexpr int32_t GW_FUNDS_QUERY_SECONDS = 600;
inline constexpr int32_t GW_EARLIEST_TRADING_DAY = 20170308;
inline constexpr int32_t GW_CLOCK_AHEAD_MAX = 300;

// What a session tells the panel, and the accounts it reads. Defaults do nothing.
class GatewaySessionListener {
 public:
  virtual ~GatewaySessionListener() = default;
  // The accounts, looked up afresh each time: a login names every account of the link's id.
  virtual int GwAccountCount() const = 0;
  virtual ST_TradeAccount* GwAccountAt(int index) = 0;
  // A login answer made the account logged in (its name and trading day are set).
  virtual void OnGwLoggedIn(ST_TradeAccount& /*account*/) {}
  // The gateway refused the login; text is the user id, "登录失败:" and the gateway's reason.
  virtual void OnGwLoginRefused(ST_TradeAccount& /*account*/, const char* /*text*/) {}
  // The gateway cannot reach its trading side (GW_STATUS_LINK_DOWN).
  virtual void OnGwLinkDown(ST_TradeAccount& /*account*/) {}
  // A login step the user must see: the gateway's configuration error.
  virtual void ShowGwLoginText(ST_TradeAccount& /*account*/, const char* /*text*/) {}
  // The statement of the trading day, to show and confirm.
  virtual void OnGwStatement(ST_TradeAccount& /*account*/, std::string /*text*/) {}
};

class CGatewaySession {
 public:
  // owner: the window that hears the link's UM_GW_* messages.
  CGatewaySession(HWND owner, GatewaySessionListener* listener);
  ~CGatewaySession();
  CGatewaySession(const CGatewaySession&) = delete;
  CGatewaySession& operator=(const CGatewaySession&) = delete;

  // The link set up for the account's server and connected; false when the account names none.
  // A connect that does not start at once still counts: the panel's timer retries it.
  bool Start(const ST_TradeAccount& account);
  // The link while the session holds one.
  CGatewayConnection* Connection() const { return connection_.get(); }
  // Gives the link up, closed as at exit: its owner keeps it until its UM_GW_CLOSED.
  CGatewayConnection* DetachConnection();

  // UM_GW_PACKET of the account; 0 (the link frees the payload).
  LRESULT OnPacket(ST_TradeAccount& account, const uint8_t* packet, size_t length);
  // GW_LOGIN for every account of the link's account id, enciphered.
  void SendLogin();
  // GW_ORDER_INSERT of the order (its packet sequence in orderRef); 0 when the link refused it.
  int SendOrderInsert(const ST_WtOrder& order);
  // GW_ORDER_CANCEL of the order's open hands; the order keeps the cancel's sequence. 0 when the
  // link refused it.
  int SendOrderCancel(ST_WtOrder& order);
  // The user confirmed the account's statement.
  void SendStatementConfirm(const ST_TradeAccount& account);

 private:
  void OnStatus(ST_TradeAccount& account, const uint8_t* packet, size_t length);
  void OnLoginAnswer(ST_TradeAccount& account, uint16_t code, const uint8_t* packet, size_t length);
  // The funds query after a login, at most once per GW_FUNDS_QUERY_SECONDS.
  void QueryFundsAfterLogin(ST_TradeAccount& account);

  GatewaySessionListener* listener_;
  std::unique_ptr<CGatewayConnection> connection_;
};

// Gateway clock minus local clock per exchange, from the latest GW_STATUS_STATES of any link.
int32_t GwClockOffset(int exchange);
