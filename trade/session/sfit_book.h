// What the CTP sessions' answers do to the trade store: orders matched or appended, stale reports
// refused, fills counted once, positions merged per contract.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "trade/session/accounts.h"
#include "trade/session/sfit_convert.h"
#include "trade/session/sfit_panel.h"
#include "trade/session/sfit_spi.h"
#include "trade/session/trade_store.h"

class COrderDesk;

// Results of UpdateOrderFromSfit.
constexpr int SFIT_BOOK_CLAMPED = 0x01;    // a count had to stop at zero: the next position query corrects it
constexpr int SFIT_BOOK_ASK_FUNDS = 0x02;  // the front's funds are asked again

// AddMessage types of the message ring.
constexpr int SFIT_MSG_PLAIN = 0;   // black, with a beep
constexpr int SFIT_MSG_ALERT = 128;  // red, with a beep

class SfitBook : public SfitPanel {
 public:
  // The records go into store, which outlives the book.
  explicit SfitBook(CTradeStore* store, SfitContractLookup lookup = &FindSfitContract);
  ~SfitBook() override = default;
  SfitBook(const SfitBook&) = delete;
  SfitBook& operator=(const SfitBook&) = delete;

  // What the panel installs; each may run on the API thread and must only post. Unset ones do nothing.
  std::function<void(const std::string& text, int type)> addMessage;
  std::function<void(WPARAM code, LPARAM lParam)> post;
  // An exchange's state from an instrument status report (exchange index, EXCH_STATE).
  std::function<void(uint8_t index, uint8_t state)> postExchangeStatus;
  // A position brought a contract the quotes were not subscribed to.
  std::function<void()> postResubscribe;

  // Accounts are added to the store before their sessions start.
  int AddAccount(const ST_TradeAccount& account);
  // A session of the account starts: a new account is added; one the store holds (same broker and
  // user id) starts its login afresh, so that an earlier failure does not refuse this login. Its index.
  int StartAccount(const ST_TradeAccount& account);
  int AccountCount() const;
  // A copy of the account, read under the lock that its writers hold.
  ST_TradeAccount AccountAt(int index) const;
  std::vector<ST_MarginRatio> MarginRatiosOf(int index) const;

  int AppendOrder(const ST_WtOrder& order);
  // Window thread (the request timer): every failure told since the last call removes its order
  // ("报单失败").
  void ApplyOrderFailures();

  std::vector<ST_WtOrder> Orders() const;
  std::vector<ST_CjTrade> Trades() const;
  std::vector<ST_CcPosition> Positions() const;
  // How often the order list was marked changed.
  int OrderChanges() const;

  void Notify(WPARAM code, LPARAM lParam) override;
  bool OnCtpLogin(uint8_t broker, const char* userId, int32_t tradingDay, bool relogin, const char* front) override;
  void ShowSfitError(uint8_t broker, const char* userId, int operation, int errorId, const char* errorMsg) override;
  void SetTradingCodes(uint8_t broker, const char* userId, const CThostFtdcTradingCodeField& code) override;
  void SetSfitMarginRate(uint8_t broker, const char* userId, const CThostFtdcInstrumentMarginRateField& rate) override;
  void SfitRspQryInvestorPosition(uint8_t broker, const char* userId, const CThostFtdcInvestorPositionField* record,
                                  int counter) override;
  void SfitRtnOrder(uint8_t broker, const char* userId, const CThostFtdcOrderField& order, int index) override;
  void SfitRtnTrade(uint8_t broker, const char* userId, const CThostFtdcTradeField& trade, int index) override;
  void OnSfitInstrumentStatus(const CThostFtdcInstrumentStatusField& status, int64_t loginTime,
                              int32_t tradingDay) override;
  void OnSfitSendFailed(uint8_t broker, const char* userId, int32_t orderRef, int32_t frontId, int32_t sessionId,
                        const char* reason) override;
  void OnSfitBankMessage(uint8_t broker, const char* userId, const char* text) override;
  // Option commands: an exercise return updates the record with its reference, FrontID and
  // SessionID or is appended, and tells a new result once; each self-close answer replaces the
  // account's list.
  bool SfitRtnExecOrder(uint8_t broker, const char* userId, const CThostFtdcExecOrderField& in) override;
  void SfitRspQryOptionSelfClose(uint8_t broker, const char* userId, const CThostFtdcOptionSelfCloseField* record,
                                 int counter) override;
  void OnSfitOptionMessage(uint8_t broker, const char* userId, const std::string& text, bool alert) override;
  // A copy of the account's self-close list as the last answer left it.
  std::vector<ST_SelfCloseRec> SelfCloses(uint16_t accountId) const;

  // The account's own positions and funds after a return of the order at that index: hands < 1
  // for a report without a new fill (hands frozen or released, margin frozen or given back), else
  // the hands of a new fill. SFIT_BOOK_* bits. Takes the account, position and order locks, so the
  // caller holds none of the record locks.
  int UpdateOrderFromSfit(uint16_t accountId, int orderIndex, int hands);

  // The program clock (seconds); the system clock by default.
  void SetClock(int64_t (*clock)()) { clock_ = clock; }
  // The desk that sends what the returns bring about (reissued and reverse orders); none: kept only.
  void SetOrderDesk(COrderDesk* desk) { desk_ = desk; }

 protected:
  // The lock under which the API threads write an account's login fields; the window thread takes
  // it too when it writes them.
  CRankedMutex* AccountLock() const { return &store_->m_mutexAccount; }

 private:
  struct Failure {
    uint16_t accountId;
    int32_t orderRef, frontId, sessionId;
    std::string reason;
  };
  // The account of that broker and user; the caller holds the account lock.
  ST_TradeAccount* AccountOf(uint8_t broker, const char* userId);
  // The panel slot and id of the account, false without one.
  bool AccountKeyOf(uint8_t broker, const char* userId, ST_AccountKey* key) const;
  // Maps an instrument; a miss says so in the ring unless the code is a combination.
  bool MapContract(const char (&exchangeId)[9], const char* instrument, const char* what, SfitContract* out,
                   char* exchange);
  void Message(const std::string& text, int type);
  int64_t Now() const;

  CTradeStore* store_;
  COrderDesk* desk_ = nullptr;
  SfitContractLookup lookup_;
  int64_t (*clock_)() = nullptr;
  std::mutex failureMutex_;
  std::deque<Failure> failures_;
  int orderChanges_ = 0;
  mutable std::mutex selfCloseMutex_;  // the self-close lists
  std::map<uint16_t, std::vector<ST_SelfCloseRec>> selfCloses_;
  bool execFullTold_ = false;  // under the store's m_mutexExec
};
