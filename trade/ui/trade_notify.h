// The panel's handling of UM_TRADE_NOTIFY and UM_TRADE_REPLAY: list refreshes by sequence, the
// message ring's display, statements, login cancel, link loss, notices and kept gateway packets.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/afx/cstring.h"
#include "trade/session/accounts.h"
#include "trade/session/gateway_connection.h"
#include "trade/session/trade_store.h"
#include "trade/ui/trade_messages.h"

constexpr int TRADE_LIST_KINDS = 8;
constexpr int TRADE_TAB_TWO_LISTS = 4;  // the page with the positions and orders lists
constexpr int TRADE_KEPT_PACKET_SECONDS = 20;
constexpr int STATEMENT_USER_ID_SIZE = 13;
constexpr int TRADE_POPUP_STATEMENT_MODE = 19;
constexpr int TRADE_POPUP_NOTICE_MODE = 3;
constexpr int TRADE_POPUP_TRADING_NOTICE_MODE = 2;

extern uint8_t g_bTradeLoggedIn;  // some account is logged in
extern uint8_t g_nTradeState;     // ACC_STATE_LOGIN_FAILED once a login failed, else 0

// The heap block of TN_SETTLEMENT and TN_GW_SETTLEMENT; the poster gives DeleteLParam as deleter.
struct ST_TradeStatement {
  uint8_t broker;
  char userId[STATEMENT_USER_ID_SIZE];
  CString text;
};

// What a CTP account's session says about its statement.
struct ST_CtpStatementState {
  bool hasSession;
  bool viewRequested;    // the account menu asked for a past statement to read
  bool loginInProgress;  // no positions answer yet since the login
  int32_t tradingDay;    // YYYYMMDD
};

// The login wait dialog as the panel holds it.
struct ST_LoginWaitInfo {
  bool open;
  int16_t group;  // 0: a single login of broker and userId
  uint8_t broker;
  CString userId;
};

// A gateway packet kept until its order has a number.
struct ST_GwKeptPacket {
  ST_GwIncoming* block;  // owned, with its buffer
  int32_t keptAt;
  WPARAM wParam;  // account id in the high 16 bits
  uint8_t exchange;
  uint32_t orderNo;
};

// What the notifications need of the panel; the panel implements it.
class TradeNotifyHost : public TradeMsgHost {
 public:
  // The store whose account lock the CTP threads write an account's login fields under; none in a
  // host without one.
  virtual CTradeStore* Store() { return nullptr; }
  virtual int CurrentTab() const = 0;
  // Redraws the list of that kind on the shown tab (not forced).
  virtual void RefreshList(int kind) = 0;
  // The frame's rotating pop-up, and the information window for HTML.
  virtual void ShowPopup(const char* text, const char* title, int mode) = 0;
  virtual void ShowHtml(const char* title, const char* html) = 0;
  virtual int AccountCount() const = 0;
  virtual ST_TradeAccount* AccountAt(int index) = 0;
  // The modal "结算单确认" box over the statement; true for OK. The account's modal-open byte is
  // set meanwhile.
  virtual bool AskStatementConfirm(ST_TradeAccount& account, const char* text) = 0;
  virtual ST_CtpStatementState CtpStatement(const ST_TradeAccount& account) = 0;
  virtual void SendCtpStatementConfirm(ST_TradeAccount& account) = 0;
  // The statement of the login was handled: the removal clock of the account starts now.
  virtual void OnStatementHandled(ST_TradeAccount& account) = 0;
  virtual ST_LoginWaitInfo LoginWait() const = 0;
  virtual void DestroyLoginWait() = 0;
  virtual void OnAccountLoginFailed(ST_TradeAccount& account, int cancelled) = 0;
  virtual void OnAccountLoggedIn(ST_TradeAccount& account) = 0;
  virtual void OnPositionsChanged(ST_TradeAccount& account) = 0;
  // The account whose CTP session callback object lParam is; NULL when none.
  virtual ST_TradeAccount* AccountOfSession(LPARAM session) = 0;
  virtual void Relayout() = 0;
  virtual void RepaintFrame() = 0;
  virtual void RecomputeClosable() = 0;
};

// The panel's notification state. Posting runs on any thread; the handlers on the UI thread.
class CTradeNotify {
 public:
  CTradeNotify(TradeNotifyHost* host, CTradeMsgRing* ring) : host_(host), ring_(ring) {}
  ~CTradeNotify();
  CTradeNotify(const CTradeNotify&) = delete;
  CTradeNotify& operator=(const CTradeNotify&) = delete;

  // Asks for a redraw of list kind 0-7 with a fresh sequence; posts only when no request of that
  // kind is on its way. Any thread; false for a bad kind or no panel.
  bool PostRefresh(int kind);
  // OnTradeNotify: every code of UM_TRADE_NOTIFY; unknown codes do nothing.
  LRESULT OnTradeNotify(WPARAM wParam, LPARAM lParam);
  // OnTradeReplay: the kept packets of the order (account id << 16 | exchange, order number)
  // that are younger than 20 s go to the panel as UM_GW_PACKET, in list order; older ones are
  // dropped. The list is unlinked first, so a handler may keep new packets meanwhile.
  LRESULT OnTradeReplay(WPARAM wParam, LPARAM lParam);

  // Keeps a packet (taking its block) for a replay; any thread.
  void KeepPacket(const ST_GwKeptPacket& packet);
  int KeptCount() const;

  // The program clock of the kept packets (seconds); the system clock by default.
  void SetClock(int64_t (*clock)()) { clock_ = clock; }

 private:
  void RefreshByKind(int kind, LPARAM sequence);
  void OnStatement(const ST_TradeStatement* block);
  void OnGwStatement(const ST_TradeStatement* block);
  void OnCancelLogin();
  void OnDisconnected(uint16_t accountId);
  ST_TradeAccount* FindByUser(uint8_t broker, const char* userId);
  int64_t Now() const;

  TradeNotifyHost* host_;
  CTradeMsgRing* ring_;
  int64_t (*clock_)() = nullptr;
  std::atomic<int32_t> asked_[TRADE_LIST_KINDS] = {};
  std::atomic<bool> refreshPending_[TRADE_LIST_KINDS] = {};
  int32_t shown_[TRADE_LIST_KINDS] = {};
  mutable CRankedMutex pendingMutex_{TradeLockRank::kPending};
  std::vector<ST_GwKeptPacket> kept_;
};

// Frees a kept packet's block and buffer.
void FreeKeptPacket(ST_GwKeptPacket& packet);
