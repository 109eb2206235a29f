// The callback object of a CTP account: login sequence, one query at a time, orders and answers.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ctp/trader_api.h"
#include "trade/session/sfit_bank.h"
#include "trade/session/sfit_options.h"
#include "trade/session/sfit_panel.h"
#include "trade/session/trade_records.h"

// SFIT_QUERY_BIT: the pending queries, served by RunRequestQueue in this order.
constexpr uint32_t SFIT_Q_SETTLEMENT = 0x1;
constexpr uint32_t SFIT_Q_INVESTOR = 0x2;
constexpr uint32_t SFIT_Q_TRADING_CODE = 0x4;
constexpr uint32_t SFIT_Q_FUNDS = 0x8;
constexpr uint32_t SFIT_Q_POSITIONS = 0x10;
constexpr uint32_t SFIT_Q_MARGIN = 0x40;
constexpr uint32_t SFIT_Q_ORDERS = 0x80;
constexpr uint32_t SFIT_Q_TRADES = 0x100;
constexpr uint32_t SFIT_Q_NOTICE = 0x200;
constexpr uint32_t SFIT_Q_CFMMC_TOKEN = 0x1000;
constexpr uint32_t SFIT_Q_CONTRACT_BANKS = 0x2000;
constexpr uint32_t SFIT_Q_TRANSFER_LIST = 0x8000;  // asked again after a drop hid a transfer's result
constexpr uint32_t SFIT_Q_ACCOUNT_REGISTER = 0x40000;
constexpr uint32_t SFIT_Q_TRADING_NOTICE = 0x80000;
// What a confirmed statement asks for: funds, positions, notices and the contract banks.
constexpr uint32_t SFIT_Q_AFTER_CONFIRM = 0x82218;

// Login bits: 0x20 in progress; 0x01, 0x02, 0x04 the front asks for a new password (131, 140,
// 141); 0x40 and 0x80 the result of a password change made during the login.
constexpr uint8_t SFIT_LOGIN_IN_PROGRESS = 0x20;
constexpr uint8_t SFIT_LOGIN_PASSWORD_WEAK = 0x01;
constexpr uint8_t SFIT_LOGIN_PASSWORD_FIRST = 0x02;
constexpr uint8_t SFIT_LOGIN_PASSWORD_EXPIRED = 0x04;
constexpr uint8_t SFIT_LOGIN_PASSWORD_CHANGE_FAILED = 0x40;
constexpr uint8_t SFIT_LOGIN_PASSWORD_CHANGED = 0x80;

// Trading day of the latest CTP login (YYYYMMDD) and its local midnight; each account's API thread
// writes them at its login.
extern std::atomic<int32_t> g_nCtpTradingDay;
extern std::atomic<int64_t> g_timeTradingDay;
// A group file was imported in this run: CTP logins ask for investor and trading codes again.
extern bool g_bGroupImported;

// The account block the callback object copies at construction.
struct SfitAccountBlock {
  std::string brokerId;
  std::string userId;  // also InvestorID and AccountID
  std::string password;
  std::string oneTimePassword;  // entered at login; wiped once sent
  uint8_t broker = 0;           // index into g_arrTradeBroker
  uint16_t accountId = 0;
  int16_t group = 0;
  int32_t rememberedTradingDay = 0;  // [AccountState]
  uint32_t rememberedOrderRef = 0;
  std::string front;  // the loggable form of the first front address
};

// The pacing of the queries and retries; the defaults are the program's.
struct SfitTimings {
  int64_t gapMs = 2000;         // between two queries
  int64_t forgetMs = 120000;    // an unanswered query is forgotten after this
  int64_t retryBoundMs = 10000;  // an order refused for rate keeps being retried this long, then fails
  int64_t tokenMs = 600000;     // a CFMMC token is taken this long after it was asked for
};

// The program's fixed product values sent with authentication and login.
extern const char* const SFIT_APP_ID;
extern const char* const SFIT_PRODUCT_INFO;

class CSfitTraderSpi : public CThostFtdcTraderSpi {
 public:
  CSfitTraderSpi(CThostFtdcTraderApi* api, const SfitAccountBlock& account, const char* authCode, SfitPanel* panel,
                 const SfitTimings& timings = {});
  ~CSfitTraderSpi() override;
  CSfitTraderSpi(const CSfitTraderSpi&) = delete;
  CSfitTraderSpi& operator=(const CSfitTraderSpi&) = delete;

  // The session is going: no disconnection is reported from now on.
  void SetDeleting() { deleting_ = true; }
  // The millisecond clock of the pacing; GetTickCount64 by default.
  void SetClock(uint64_t (*clock)()) { clock_ = clock; }

  // Called by the panel's 200 ms timer: forgets a stale query, then sends the first pending query
  // whose gate is open, and retries orders refused for rate.
  void RunRequestQueue();

  int SendUserLogin();
  void ConfirmOrQuerySettlement();
  // day "YYYYMMDD" for a past statement, nullptr or empty for the current one.
  void SendQrySettlementInfo(const char* day = nullptr);
  void SendSettlementInfoConfirm();
  void SendQryInvestor();
  void SendQryTradingCode();
  void SendQryTradingAccount();
  void SendQryInvestorPosition();
  void SendQryOrder();
  void SendQryTrade();
  void SendQryNotice();
  void SendQryTradingNotice();
  void SendQueryCFMMCToken();
  void SendQryInstrumentMarginRate();
  void QueueMarginRateQuery(const char* instrument);

  // Sends a new order: takes the next OrderRef and the login's FrontID and SessionID into the
  // record. Non-zero when it was refused before sending; *why then says so. An order the API
  // refuses for rate is retried by RunRequestQueue and fails after the bound.
  int SendOrderInsert(ST_WtOrder& order, std::string* why);
  int SendOrderAction(const ST_WtOrder& order, char actionFlag);
  int SendUserPasswordUpdate(const char* oldPassword, const char* newPassword);
  int SendTradingAccountPasswordUpdate(const char* oldPassword, const char* newPassword, bool usd);

  // Option commands; each returns the API's result, or -1 when not logged in, -5 when the hands
  // are not above 0. An exercise request takes the next reference and the login's FrontID and
  // SessionID into the record.
  int SendExecOrderInsert(ST_ExecOrder& order);
  int SendExecOrderAction(const ST_ExecOrder& order);
  int SendForQuoteInsert(const char* instrument);
  int SendOptionSelfCloseInsert(const ST_SelfCloseRequest& request);
  int SendOptionSelfCloseAction(const ST_SelfCloseRec& record);
  // Queued (SFIT_Q_SELF_CLOSE); its last answer posts TN_SELFCLOSE_LIST with the account id.
  void SendQryOptionSelfClose();

  // False with no error; else the message is kept and, unless silenced, shown by the panel.
  bool CheckRspInfo(const CThostFtdcRspInfoField* info, int operation);

  // For the panel and tests; any thread.
  uint32_t PendingBits() const;
  bool HasOutstanding() const;
  bool IsConfirmed() const;
  bool PositionsReceived() const;
  // Orders are taken: logged in, and the orders and trades of this login have their last answer.
  bool OrdersReady() const;
  uint8_t LoginBits() const;
  // The account's password as the last change left it, cut to size - 1 bytes and terminated.
  void CopyPassword(char* out, size_t size) const;
  int32_t TradingDay() const;
  int32_t FrontId() const;
  int32_t SessionId() const;
  uint32_t NextOrderRef() const;
  std::string LastError() const;
  // The text the login's failure shows, as a cancelled password change leaves it.
  void SetLastError(const char* text);
  int64_t LoginTime() const;

  void OnFrontConnected() override;
  void OnFrontDisconnected(int reason) override;
  void OnRspAuthenticate(CThostFtdcRspAuthenticateField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspUserLogin(CThostFtdcRspUserLoginField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspQrySettlementInfo(CThostFtdcSettlementInfoField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspQryInvestor(CThostFtdcInvestorField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspQryTradingCode(CThostFtdcTradingCodeField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspQryTradingAccount(CThostFtdcTradingAccountField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspQryInvestorPosition(CThostFtdcInvestorPositionField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspQryInstrumentMarginRate(CThostFtdcInstrumentMarginRateField*, CThostFtdcRspInfoField*, int,
                                    bool) override;
  void OnRspQryOrder(CThostFtdcOrderField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspQryTrade(CThostFtdcTradeField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspQryNotice(CThostFtdcNoticeField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspQryTradingNotice(CThostFtdcTradingNoticeInfoField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspQueryCFMMCTradingAccountToken(CThostFtdcQueryCFMMCTradingAccountTokenField*, CThostFtdcRspInfoField*, int,
                                          bool) override;
  void OnRspOrderInsert(CThostFtdcInputOrderField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspOrderAction(CThostFtdcInputOrderActionField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspExecOrderInsert(CThostFtdcInputExecOrderField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspExecOrderAction(CThostFtdcInputExecOrderActionField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspForQuoteInsert(CThostFtdcInputForQuoteField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspOptionSelfCloseAction(CThostFtdcInputOptionSelfCloseActionField*, CThostFtdcRspInfoField*, int,
                                  bool) override;
  void OnRspOptionSelfCloseInsert(CThostFtdcInputOptionSelfCloseField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspQryOptionSelfClose(CThostFtdcOptionSelfCloseField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRtnExecOrder(CThostFtdcExecOrderField*) override;
  void OnRtnOptionSelfClose(CThostFtdcOptionSelfCloseField*) override;
  void OnRspUserPasswordUpdate(CThostFtdcUserPasswordUpdateField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspTradingAccountPasswordUpdate(CThostFtdcTradingAccountPasswordUpdateField*, CThostFtdcRspInfoField*, int,
                                         bool) override;
  void OnRspError(CThostFtdcRspInfoField*, int, bool) override;
  void OnRtnOrder(CThostFtdcOrderField*) override;
  void OnRtnTrade(CThostFtdcTradeField*) override;
  void OnRtnInstrumentStatus(CThostFtdcInstrumentStatusField*) override;
  void OnRtnTradingNotice(CThostFtdcTradingNoticeInfoField*) override;
  void OnRtnCFMMCTradingAccountToken(CThostFtdcCFMMCTradingAccountTokenField*) override;

  // Bank transfers. The contract banks and registrations are asked after the statement's
  // confirmation; the dialog's four actions work on registration `index` of BankRegistrations().
  // Each returns 0 when the request went out; else nothing left, *why says so, and nothing is
  // ever sent again by itself (a transfer sent twice moves the money twice). The passwords of
  // `request` are wiped in every case.
  void SendQryContractBank();
  void SendQryAccountregister();
  int SendQueryBankAccountMoney(int index, SfitBankRequest& request, std::string* why);
  int SendQryTransferSerial(int index, std::string* why);
  int SendFromBankToFuture(int index, SfitBankRequest& request, std::string* why);
  int SendFromFutureToBank(int index, SfitBankRequest& request, std::string* why);
  std::vector<ST_BankRegistration> BankRegistrations() const;
  // Every contract bank has answered for its registrations.
  bool BankListReceived() const;
  void OnRspQryContractBank(CThostFtdcContractBankField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspQryAccountregister(CThostFtdcAccountregisterField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspQueryBankAccountMoneyByFuture(CThostFtdcReqQueryAccountField*, CThostFtdcRspInfoField*, int,
                                          bool) override;
  void OnRspQryTransferSerial(CThostFtdcTransferSerialField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspFromBankToFutureByFuture(CThostFtdcReqTransferField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspFromFutureToBankByFuture(CThostFtdcReqTransferField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRtnQueryBankBalanceByFuture(CThostFtdcNotifyQueryAccountField*) override;
  void OnRtnFromBankToFutureByFuture(CThostFtdcRspTransferField*) override;
  void OnRtnFromFutureToBankByFuture(CThostFtdcRspTransferField*) override;

 private:
  // An order the API refused for rate, retried on the timer with its OrderRef.
  struct HeldOrder {
    CThostFtdcInputOrderField request;
    uint64_t since;
  };
  using Request = int (CSfitTraderSpi::*)(int requestId);

  uint64_t Now() const { return clock_(); }
  // The queued sender scheme: sent at once when nothing is outstanding and the gap has passed,
  // else kept as a pending bit. Caller holds mutex_.
  void Query(uint32_t bit, Request request);
  // The answer with that request id and the last flag ends the outstanding query.
  void Answered(int requestId, bool last);
  bool GateOpen(uint32_t bit) const;
  void SendPending(uint32_t bit);
  int InsertHeld(HeldOrder& held);

  int ReqSettlement(int id);
  int ReqInvestor(int id);
  int ReqTradingCode(int id);
  int ReqFunds(int id);
  int ReqPositions(int id);
  int ReqMargin(int id);
  int ReqOrders(int id);
  int ReqTrades(int id);
  int ReqNotice(int id);
  int ReqTradingNotice(int id);
  int ReqToken(int id);
  int ReqContractBank(int id);
  int ReqAccountregister(int id);
  int ReqTransferList(int id);
  int SendTransfer(bool toFuture, int index, SfitBankRequest& request, std::string* why);
  // A transfer's answer or push came: its result is known. Caller holds no lock.
  void TransferAnswered();
  void BankMessage(const std::string& text);
  int ReqSelfClose(int id);

  CThostFtdcTraderApi* api_;
  SfitPanel* panel_;
  SfitAccountBlock account_;
  std::string authCode_;
  SfitTimings timings_;
  uint64_t (*clock_)();
  std::atomic<bool> deleting_{false};

  mutable std::recursive_mutex mutex_;  // everything below; the API thread and the window thread
  int requestId_ = 0;
  int32_t frontId_ = 0;
  int32_t sessionId_ = 0;
  uint32_t nextOrderRef_ = 0;
  uint32_t pending_ = 0;
  uint64_t lastSent_ = 0;
  bool outstanding_ = false;
  uint64_t outstandingAt_ = 0;
  int outstandingId_ = 0;
  uint64_t tokenAskedAt_ = 0;
  bool tokenAsked_ = false;
  uint8_t loginBits_ = 0;
  bool loginRefused_ = false;  // authentication or password refused: no login on later connects
  bool loggedIn_ = false;
  bool confirmed_ = false;
  bool confirmedEarlier_ = false;
  bool positionsReceived_ = false;
  uint32_t replayPending_ = 0;  // SFIT_Q_ORDERS | SFIT_Q_TRADES until both have their last answer
  int32_t tradingDay_ = 0;
  int64_t loginTime_ = 0;
  std::string settlementDay_;
  std::string statement_;
  std::string notice_;
  std::string tradingNotice_;
  std::string pendingPassword_;  // the new password until its change is answered
  std::string lastError_;
  int lastErrorId_ = 0;
  int positionCounter_ = 0;
  int orderCounter_ = 0;
  int tradeCounter_ = 0;
  int selfCloseCounter_ = 0;
  std::mutex marginMutex_;
  std::vector<std::string> marginQueue_;
  std::deque<HeldOrder> held_;
  std::vector<CThostFtdcContractBankField> contractBanks_;
  std::vector<ST_BankRegistration> registrations_;
  size_t registerIndex_ = 0;  // the contract bank whose registrations are asked next
  bool bankListReceived_ = false;
  int transferListIndex_ = -1;  // the registration of the transfer list asked last
  std::string transferList_;
  bool transferListCut_ = false;
  int transferSentIndex_ = -1;  // a transfer went out and its result has not come
  bool transferUnknown_ = false;  // the link dropped meanwhile: the list is asked after the next login
};
