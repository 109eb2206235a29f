// CGatewaySession: one gateway account's protocol over the link it owns: hello, the exchange
// states, the login (again after every reconnect), the funds query, and the answers, told to the
// panel through a listener.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/afx/types.h"
#include "trade/session/accounts.h"
#include "trade/session/gateway_connection.h"
#include "trade/session/sfit_convert.h"
#include "trade/session/trade_store.h"

inline constexpr int32_t GW_FUNDS_QUERY_SECONDS = 600;
inline constexpr int32_t GW_EARLIEST_TRADING_DAY = 20170308;
inline constexpr int32_t GW_CLOCK_AHEAD_MAX = 300;
// Reports that came before their order's number wait this long, at most this many.
inline constexpr int32_t GW_KEPT_SECONDS = 20;
inline constexpr size_t GW_KEPT_MAX = 256;

class COrderDesk;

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
  // The store the answers go into; without one only the login is run.
  virtual CTradeStore* GwStore() { return nullptr; }
  // A message ring entry (type 0 normal, 1 blue, 128 red).
  virtual void AddGwMessage(const std::string& /*text*/, uint8_t /*type*/) {}
  // A list kind's refresh (0 funds, 1 positions, 2 orders, 3 trades).
  virtual void PostGwRefresh(int /*kind*/) {}
  // A notice of the gateway, for the main window's pop-up.
  virtual void ShowGwNotice(const std::string& /*text*/) {}
  // A position brought a contract the quotes were not subscribed to.
  virtual void PostGwResubscribe() {}
  // Trade option 15: risk as equity over margin instead of margin over equity x 100.
  virtual bool GwRiskAsEquityOverMargin() const { return false; }
  // The available funds moved by more than 10 (the order windows show them).
  virtual void OnGwFundsMoved(ST_TradeAccount& /*account*/) {}
  // A quick slot's openable hands came for that futures code index.
  virtual void OnGwMaxVolume(ST_TradeAccount& /*account*/, int16_t /*codeIndex*/) {}
  // The desk that sends the orders a report brings about (reissued, reverse); none: not sent.
  virtual COrderDesk* GwOrderDesk() { return nullptr; }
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
  // Gives the link up, closed as at exit: its owner keeps it until its UM_GW_CLOSED. With a
  // deadline (GetTickCount) what is queued goes out first, at the latest then.
  CGatewayConnection* DetachConnection(uint32_t closeBy = 0);

  // UM_GW_PACKET of the account; 0 (the link frees the payload: a report kept for later is copied).
  LRESULT OnPacket(ST_TradeAccount& account, const uint8_t* packet, size_t length);
  // How the answers find a contract by its instrument code (the code tables by default).
  void SetContractLookup(SfitContractLookup lookup) { lookup_ = lookup; }
  size_t KeptReports() const { return kept_.size(); }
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

  // The answers and reports, each with the store's records (gateway_answers.cpp).
  struct Answer {
    const uint8_t* packet;
    size_t length;
    uint16_t code;  // as received, success bit included
    uint16_t base;  // GwBaseCode
    ST_GwReplyHead head;
    bool Success() const { return GwIsSuccess(code); }
    // The last record of a list answer.
    bool LastOfList() const { return head.count == static_cast<int16_t>(head.aux + 1); }
  };
  void OnAnswer(ST_TradeAccount& account, CTradeStore& store, const Answer& in);
  void OnTradingCode(ST_TradeAccount& account, CTradeStore& store, const Answer& in);
  void OnInsertAnswer(ST_TradeAccount& account, CTradeStore& store, const Answer& in);
  void OnCancelAnswer(ST_TradeAccount& account, CTradeStore& store, const Answer& in);
  void OnOrderReport(ST_TradeAccount& account, CTradeStore& store, const Answer& in);
  void OnTradeReport(ST_TradeAccount& account, CTradeStore& store, const Answer& in);
  void OnPositionsAnswer(ST_TradeAccount& account, CTradeStore& store, const Answer& in);
  void OnFundsAnswer(ST_TradeAccount& account, CTradeStore& store, const Answer& in);
  void OnMaxVolumeAnswer(ST_TradeAccount& account, CTradeStore& store, const Answer& in);
  void OnNotice(ST_TradeAccount& account, CTradeStore& store, const Answer& in);
  // An error answer's text in the ring.
  void ShowError(const Answer& in);
  // A report for an order still without its number waits for the insert answer.
  bool KeepIfEarly(const ST_TradeAccount& account, CTradeStore& store, const Answer& in, int32_t orderNo);
  // The kept reports of that order number, replayed once it is known; the expired ones go.
  void ReplayKept(ST_TradeAccount& account, int32_t orderNo);

  struct Kept {
    int32_t time;
    int32_t orderNo;
    std::vector<uint8_t> packet;
  };
  GatewaySessionListener* listener_;
  std::unique_ptr<CGatewayConnection> connection_;
  SfitContractLookup lookup_ = &FindSfitContract;
  std::deque<Kept> kept_;
  bool replaying_ = false;
};

// Gateway clock minus local clock per exchange, from the latest GW_STATUS_STATES of any link.
int32_t GwClockOffset(int exchange);
