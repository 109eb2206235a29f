// The panel's login side: the login command for one account, the gateway links and their window
// messages, the packets that complete a gateway login, and the links closed at exit.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/afx/types.h"
#include "trade/session/accounts.h"
#include "trade/session/gateway_connection.h"
#include "trade/session/gateway_session.h"
#include "trade/session/order_desk.h"
#include "trade/session/team_file.h"
#include "trade/session/trade_store.h"
#include "trade/ui/trade_messages.h"
#include "trade/ui/trade_notify.h"

class CDlgLoginWait;

constexpr UINT GW_CLOSED_BEEP_HZ = 330;
constexpr UINT GW_CLOSED_BEEP_MS = 200;
constexpr UINT LOGIN_FAILED_BEEP_MS = 100;

// Results of OnAccountLoginFailed.
constexpr int LOGIN_FAILED_ONE = 4;
constexpr int LOGIN_FAILED_ONLY = 7;  // the panel's only account: the panel hides
constexpr int LOGIN_FAILED_HIDE_BIT = 0x02;
constexpr int LOGIN_FAILED_GROUP_ALL = 5;     // every account of the group failed
constexpr int LOGIN_FAILED_GROUP_BIT = 0x08;  // a group member; alone while the group waits for results

// What the login needs of the panel; the panel implements it beside TradeNotifyHost, whose
// methods of the same names it shares.
class TradeLoginHost {
 public:
  virtual ~TradeLoginHost() = default;
  virtual HWND PanelWindow() const = 0;
  virtual HWND FrameWindow() const = 0;
  virtual bool PanelVisible() const = 0;
  virtual int AccountCount() const = 0;
  virtual ST_TradeAccount* AccountAt(int index) = 0;
  // Appends a zeroed record whose slot is its index; NULL when the array cannot grow.
  virtual ST_TradeAccount* AppendAccount() = 0;
  virtual void RestoreFocus() = 0;
  // Deletes the account's CTP session, if it holds one, before its record is taken over.
  virtual void ReleaseSession(ST_TradeAccount& /*account*/) {}
  // The records the gateway answers go into, and the desk that sends what they bring about;
  // without a store only the login runs.
  virtual CTradeStore* Store() { return nullptr; }
  virtual COrderDesk* Desk() { return nullptr; }
  // A list kind's refresh.
  virtual void PostRefresh(int /*kind*/) {}
  // A logged-in account's trading day is known: the day's records come from its files.
  virtual void OnAccountTradingDay(ST_TradeAccount& /*account*/) {}
  // A gateway account logged in, first or again after its link came back: its lists are asked.
  virtual void OnGwAccountReady(ST_TradeAccount& /*account*/) {}
  // A gateway answer filled a quick slot's openable hands; the account's funds moved.
  virtual void OnMaxVolume(ST_TradeAccount& /*account*/, int16_t /*codeIndex*/) {}
  virtual void OnFundsMoved(ST_TradeAccount& /*account*/) {}
};

// The gateway sessions' listener: it shows what they tell and owns the links they give up.
class CTradeLogin : public GatewaySessionListener {
 public:
  CTradeLogin(TradeLoginHost* host, CTradeMsgRing* ring);
  // Deletes the links still detached and the wait box.
  ~CTradeLogin() override;
  CTradeLogin(const CTradeLogin&) = delete;
  CTradeLogin& operator=(const CTradeLogin&) = delete;

  // The login command: the dialog, then one account appended (or the failed record of that user
  // taken over) and its back end started. False when the dialog was cancelled or the login
  // refused: another record of that user whose login did not fail.
  bool Login();
  // UM_GW_PACKET: the account's gateway session handles it. Returns 0 (the connection frees the
  // payload).
  LRESULT OnGwPacket(WPARAM wParam, LPARAM lParam);
  // UM_GW_SENDPUMP, UM_GW_CONNECTED, UM_GW_CLOSED. lParam is touched only once it is found among
  // the live accounts' or the detached links: a posted message may outlive its connection.
  LRESULT OnGwSendPump(WPARAM wParam, LPARAM lParam);
  LRESULT OnGwConnected(WPARAM wParam, LPARAM lParam);
  LRESULT OnGwClosed(WPARAM wParam, LPARAM lParam);
  // Exit: every gateway link is marked closing, detached from its account and closed; its
  // UM_GW_CLOSED deletes it. Non-zero while detached links remain.
  int CloseAllGateways();
  int DetachedCount() const { return static_cast<int>(detached_.size()); }
  // Ends the account's gateway session; its link is closed and kept until its UM_GW_CLOSED
  // deletes it.
  void DetachConnection(ST_TradeAccount& account, uint32_t closeBy = 0);
  // Detached links still sending their last packets close at their deadline (the panel's timer).
  void CloseOverdueLinks(uint32_t now);

  void OnAccountLoggedIn(ST_TradeAccount& account);
  // LOGIN_FAILED_ONE or LOGIN_FAILED_ONLY; for a group member LOGIN_FAILED_GROUP_BIT, alone while
  // the group waits for results, else added to 4, LOGIN_FAILED_GROUP_ALL, or LOGIN_FAILED_ONLY when
  // the panel holds only that group. quiet shows no text.
  int OnAccountLoginFailed(ST_TradeAccount& account, bool quiet);

  // The login wait box as TradeNotifyHost reports it.
  ST_LoginWaitInfo LoginWait() const;
  // What the wait box tells now; empty without one.
  CString LoginWaitText() const;
  void DestroyLoginWait();
  // A login step of the account, shown by the wait box when it waits for that account alone.
  void ShowLoginStep(const ST_TradeAccount& account, const char* text);

  // Set once a login got past the dialog; the panel's timer hides an emptied panel only then.
  bool LoginStarted() const { return loginStarted_; }
  // Gateway clock minus local clock per exchange, from GW_STATUS_STATES.
  int32_t ClockOffset(int exchange) const { return GwClockOffset(exchange); }

  // GatewaySessionListener.
  int GwAccountCount() const override { return host_->AccountCount(); }
  ST_TradeAccount* GwAccountAt(int index) override { return host_->AccountAt(index); }
  void OnGwLoggedIn(ST_TradeAccount& account) override;
  void OnGwLoginRefused(ST_TradeAccount& account, const char* text) override;
  void OnGwLinkDown(ST_TradeAccount& account) override;
  void ShowGwLoginText(ST_TradeAccount& account, const char* text) override;
  void OnGwStatement(ST_TradeAccount& account, std::string text) override;
  CTradeStore* GwStore() override { return host_->Store(); }
  COrderDesk* GwOrderDesk() override { return host_->Desk(); }
  void AddGwMessage(const std::string& text, uint8_t type) override { ring_->AddMessage(text.c_str(), type, 1); }
  void PostGwRefresh(int kind) override { host_->PostRefresh(kind); }
  void ShowGwNotice(const std::string& text) override { ring_->PostFrameText(text.c_str()); }
  void PostGwResubscribe() override;
  bool GwRiskAsEquityOverMargin() const override;
  void OnGwMaxVolume(ST_TradeAccount& account, int16_t codeIndex) override { host_->OnMaxVolume(account, codeIndex); }
  void OnGwFundsMoved(ST_TradeAccount& account) override { host_->OnFundsMoved(account); }

 private:
  int FindAccountOf(WPARAM wParam) const;
  int FindConnection(const CGatewayConnection* connection) const;
  bool IsDetached(const CGatewayConnection* connection) const;
  // A failed record made new for the next login: its session released, its link detached and
  // closed; the slot and the margin table stay.
  void ResetFailedAccount(ST_TradeAccount& account);
  // A login text: in the wait box while the panel is hidden and the box shown, else in the ring
  // in red; a beep either way.
  void ShowLoginText(const char* text);
  void OpenLoginWait(const ST_TradeAccount& account);
  // The record at index, filled from the dialog, heads group `group`: the group's team file adds
  // its other accounts and every one connects; "组登录失败!" and the record dropped when the file
  // is unusable or does not start with the typed account.
  void LoginGroup(int index, int group);
  // A member's record from its line: false (and said) when the account is in the panel already.
  bool AddGroupMember(const ST_TeamLine& line, int group, std::vector<int>& members);
  // An id no other record of the panel answers to: wanted when free, else a fresh one.
  uint16_t FreeAccountId(uint16_t wanted, int self, uint8_t broker, const char* userId) const;
  struct GroupResults {
    int members = 0, pending = 0, loggedIn = 0, failed = 0;
  };
  GroupResults ResultsOfGroup(int16_t group) const;
  void PostFrameAction(WPARAM action, LPARAM argument);

  TradeLoginHost* host_;
  CTradeMsgRing* ring_;
  std::mutex gwSendMutex_;
  std::vector<CGatewayConnection*> detached_;
  CDlgLoginWait* wait_ = nullptr;
  bool loginStarted_ = false;
};

// The frame's exit: the gateways of the panel's login side, closed once, and the packet sequence
// saved; non-zero while detached links remain. 0 when no panel exists.
int CloseAllTradeGateways();
// Non-zero while links closed by CloseAllTradeGateways wait for their UM_GW_CLOSED.
int TradeGatewaysClosing();
