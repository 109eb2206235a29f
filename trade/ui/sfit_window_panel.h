// The CTP sessions' side of a panel window: their records, ring texts, posted notifications, and
// the CTP branch of ConnectAccount. The sessions' request queues and the order failures they tell
// are served by the panel's own once-a-second pass.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/wnd.h"
#include "trade/session/accounts.h"
#include "trade/session/sfit_book.h"
#include "trade/session/sfit_session.h"
#include "trade/ui/trade_messages.h"
#include "trade/ui/trade_notify.h"

class CSfitWindowPanel : public CWnd, public SfitBook {
 public:
  // store: the trade records the sessions write; host: the panel, whose records are looked up
  // afresh each time (its array moves as it grows); ring: its message ring; notify: its
  // notifications, through which list refreshes go so that a burst of returns asks for one redraw.
  CSfitWindowPanel(CTradeStore* store, TradeNotifyHost* host, CTradeMsgRing* ring, CTradeNotify* notify);
  // Every session still held is released first.
  ~CSfitWindowPanel() override;

  // The window its updates are posted to; registers this side for ConnectCtpAccount of the panel
  // window, which hears UM_TRADE_NOTIFY. The frame hears UM_ACTION when a position brings a new
  // contract to quote. Called again, it only takes the new windows.
  BOOL Create(HWND panel, HWND frame);
  // Starts the account's CTP session: its remembered state, the fronts of its server's section,
  // a session made afresh. False when broker or server are missing or no front is listed.
  bool Connect(ST_TradeAccount& account);
  // Writes the session's [AccountState] and deletes the session; the panel calls it before the
  // record goes.
  void Release(ST_TradeAccount& account);
  // Every account's session, as at exit.
  void ReleaseAll();
  int SessionCount() const;
  HWND PanelWindow() const { return panel_; }

  // The pacing the next sessions get.
  SfitTimings timings;
  // The login wait box's step text for an account; runs on the window thread. Unset: no steps.
  std::function<void(const ST_TradeAccount& account, const char* text)> showLoginStep;
  // A session logged in again after its link came back, on the window thread: the panel's part of
  // a login (the day's files, the margin ratios). Unset: nothing more.
  std::function<void(ST_TradeAccount& account)> reloggedIn;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Both keep the book's copy for the API thread's checks and post the change to the panel's record.
  bool OnCtpLogin(uint8_t broker, const char* userId, int32_t tradingDay, bool relogin, const char* front) override;
  void ShowSfitError(uint8_t broker, const char* userId, int operation, int errorId, const char* errorMsg) override;
  void OnSfitStatement(uint8_t broker, const char* userId, std::string text) override;
  void OnSfitNotice(WPARAM code, std::string text) override;
  // The margin-monitoring form body goes to the frame as UM_UI_REQUEST UIR_MARGIN_TOKEN, a heap
  // CString its deleter frees.
  void OnSfitCfmmcQuery(std::string query) override;
  void SetAccountName(uint8_t broker, const char* userId, const CThostFtdcInvestorField& investor) override;
  void ShowLoginStep(uint8_t broker, const char* userId, const char* text) override;
  void SetAccountFunds(uint8_t broker, const char* userId, const CThostFtdcTradingAccountField& funds) override;
  // A command of the panel's menus, as the session asks for 修改交易密码 after its login.
  void PostCommand(UINT id) override;

 private:
  struct AccountUpdate;
  // Posts an update of the panel's record of the account to this side's window, which applies it.
  void PostAccountUpdate(AccountUpdate* update);
  void OnAccountUpdate(const AccountUpdate& update);
  // Writes the update into the account's record; false when a login it tells was refused meanwhile.
  bool ApplyAccountUpdate(const AccountUpdate& update, ST_TradeAccount* account);

  HWND panel_ = 0;
  HWND frame_ = 0;
  TradeNotifyHost* host_;
  CTradeMsgRing* ring_;
  CTradeNotify* notify_;
};

// The CTP branch of ConnectAccount: the registered side of that panel window starts the session.
bool ConnectCtpAccount(ST_TradeAccount& account, HWND panel);
// Releases the CTP sessions of every registered side (the frame's exit).
void ReleaseAllCtpSessions();
// Makes ConnectAccount start CTP accounts; called by the composition root.
void InstallCtpConnect();
