// The simulated CTP front: accounts, login, statement, queries, orders and the private and public flows.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ctp/ctp_wire.h"
#include "platform/net/scram.h"
#include "sim/client_limits.h"
#include "sim/ctp_options.h"
#include "sim/day_state.h"
#include "sim/order_matching.h"
#include "sim/password_lock.h"
#include "sim/tcp_listener.h"

namespace sim {

// One older and one today record of a position, as a front reports them.
struct CtpPositionSeed {
  std::string instrument;
  char direction;  // '2' long, '3' short
  int32_t older;
  int32_t today;
  double price;
};

// A registration of an account at a contract bank of the front.
struct CtpBankAccount {
  std::string bankId;  // "1" 模拟工商银行, "2" the suspended 模拟建设银行(停用)
  std::string bankAccount;
  std::string currency;  // "CNY" or "USD"
  std::string bankPassword;
  double balance;  // at the bank, at the start of the day
};

struct CtpAccount {
  std::string brokerId = "9999";
  std::string userId;
  std::string password;
  std::string authCode;  // empty: the account logs in without authentication
  std::string appId;
  std::string name;
  int32_t loginError = 0;  // 0, or 131, 140, 141: the login is refused after the password holds
  double balance = 1000000.0;
  std::vector<CtpPositionSeed> positions;
  std::string fundPassword = "888888";
  std::string usdFundPassword = "666666";
  std::vector<CtpBankAccount> bankAccounts = {{"1", "6222020000112233", "CNY", "135790", 200000.0},
                                              {"1", "6222020000445566", "USD", "135790", 30000.0},
                                              {"2", "6227000011112222", "CNY", "135790", 50000.0}};
  // Not empty: every login must carry one of these one-time passwords, and each is taken once.
  std::vector<std::string> oneTimeCodes = {};
};

// The demo account whose logins need a one-time password: 100004 / 444444, with the same eight
// codes in every run.
CtpAccount OneTimeCodeAccount();

struct CtpFrontOptions {
  int32_t frontId = 1;
  int32_t tradingDay = 20260105;
  std::vector<CtpAccount> accounts = {
      {"9999", "100001", "111111", "SH2026AUTHCODE01", "shuohe_terminal_1.0", "张三", 0, 1000000.0,
       {{"cu2601", '2', 3, 2, 72000}, {"m2605", '3', 1, 0, 2800}}},
      {"9999", "100002", "222222", "", "", "李四", 0, 500000.0, {}},
      {"9999", "100003", "333333", "", "", "王五", 0, 800000.0,
       {{"cu2601C72000", '2', 3, 2, 1180}, {"m2605-C-2800", '2', 4, 0, 58}, {"cu2601", '2', 2, 0, 72000}}},
      OneTimeCodeAccount()};
  // The option contracts besides the quotes: exercised, quoted and self-closed.
  std::vector<GatewayQuote> options = DefaultCtpOptions();
  std::vector<GatewayQuote> quotes = DefaultGatewayQuotes();
  size_t statementChunk = 45;  // bytes of Content per record, 1..501; 501 leaves no NUL
  int queriesPerSecond = 20;   // per connection; more are refused with ErrorID 90
  std::function<time_t()> clock = [] { return std::time(nullptr); };
  ClientLimits limits = {.idleTimeoutMs = 600000};
  // Where the day is kept: each account's orders, fills, positions and private flow outlive the
  // process, in one file per trading day written whole at most once a second. Empty: the day lives
  // as long as the front.
  std::string stateDir;
};

// Faults the front can be switched to, all off at first.
struct CtpFrontFaults {
  std::atomic<bool> dropOnInsert{false};  // an insert is taken, then the link is cut before any answer
  std::atomic<bool> withhold{false};      // queries get no answer at all
  std::atomic<bool> duplicate{false};     // every private push goes out twice
  std::atomic<bool> reorder{false};       // the pushes of one insert go out last first
  std::atomic<bool> withholdTransferPush{false};  // a bank transfer is answered and done, its push never sent
};

class SimCtpFront {
 public:
  explicit SimCtpFront(CtpFrontOptions options = {});
  ~SimCtpFront();
  SimCtpFront(const SimCtpFront&) = delete;
  SimCtpFront& operator=(const SimCtpFront&) = delete;

  bool Start(uint16_t port = 0);
  void Stop();
  // Before Start: the account's logins that prove the password are refused with code (131, 140 or
  // 141) until its password is changed on such a link.
  void DemandPasswordChange(const std::string& userId, int32_t code) {
    for (CtpAccount& a : m_options.accounts)
      if (a.userId == userId) a.loginError = code;
  }
  // A market step: the contracts' new quotes, and every account's working orders matched against them.
  void SetQuotes(const std::vector<GatewayQuote>& quotes);
  uint16_t Port() const { return m_listener.Port(); }

  CtpFrontFaults& Faults() { return m_faults; }
  void DropClients();
  // Raw bytes to every connection, for hostile-frame tests.
  void SendRaw(const ctp::Bytes& bytes);
  // Traffic for benchmarks: `count` order returns on the account's private flow, each carrying the
  // steady clock's nanoseconds at its sending in LimitPrice. Returns how many went out.
  int PushOrderReturns(const std::string& userId, int count);
  // Checks every exchange's status against the clock and pushes the ones that changed.
  void TickInstrumentStatus();
  // The day's end for the options: every waiting exercise or abandon request ends and is pushed.
  void SettleOptions();
  // The day state file of the trading day in the state folder; empty without one.
  std::string StatePath() const;

  // What the front has seen, for tests.
  int Connections() const { return m_connections; }
  int AuthAttempts() const { return m_authAttempts; }
  int LoginAttempts() const { return m_loginAttempts; }
  // The account's wrong passwords in a row; five lock it.
  int PasswordFailures(const std::string& user) const { return m_passwordLock.Failures(user); }
  int Logins() const { return m_logins; }
  int Confirms() const { return m_confirms; }
  int OrdersOf(const std::string& userId) const;
  int PrivateFlowLength(const std::string& userId) const;
  std::vector<CThostFtdcExecOrderField> ExecOrdersOf(const std::string& userId) const;
  // Every byte clients sent, up to 1 MiB, for tests that look for what must not cross the wire.
  std::string Received() const;
  // The statement the front serves an account, whole.
  std::string StatementOf(const std::string& userId) const;

 private:
  struct Session;
  struct Book;
  void Accept(int fd);
  void Serve(std::shared_ptr<Session> s);
  bool Handle(Session& s, const ctp::Frame& f, size_t items, size_t at);
  // A frame a session sent, as its handler reads it: the request id and the record after it.
  struct Incoming {
    Session& s;
    const ctp::Frame& f;
    int32_t id;
    const uint8_t* record;
  };
  bool OnHeartbeat(const Incoming& r);
  bool OnAuthenticate(const Incoming& r);
  bool OnLoginFirst(const Incoming& r);
  bool OnClientFinal(const Incoming& r);
  bool OnPasswordFirst(const Incoming& r);
  bool OnPasswordVerifier(const Incoming& r);
  bool OnTradingAccountPasswordUpdate(const Incoming& r);
  bool OnSubscribe(const Incoming& r);
  bool OnOrderRequest(const Incoming& r);
  void Write(Session& s, const ctp::Bytes& bytes);
  void Answer(Session& s, uint16_t type, int32_t id, int32_t error, const char* text, const void* records,
              size_t count, size_t size);
  // Appends to the account's private flow and sends to its subscribed sessions; caller holds m_mutex.
  void PushPrivate(Book& book, uint16_t type, const void* record, size_t size, std::vector<ctp::Bytes>* out);
  // Sends pushes to the account's subscribed sessions, as the faults say; caller holds m_mutex.
  void SendPrivate(Book& book, std::vector<ctp::Bytes>& pushes);
  // The fills and order returns of what the account's engine just did; caller holds m_mutex.
  void ReportEngine(Book& book, const EngineEvents& events, std::vector<ctp::Bytes>* pushes);
  std::vector<CThostFtdcInvestorPositionField> PositionsOf(const Book& book) const;
  void Login(Session& s, int32_t id, const CThostFtdcReqUserLoginField& req, const std::string& clientFirst);
  // The login's one-time password checked and, when right, taken: 0, or the error the login gets.
  int32_t TakeOneTimeCode(const CtpAccount& a, const CThostFtdcReqUserLoginField& req);
  void Insert(Session& s, int32_t id, const CThostFtdcInputOrderField& in);
  void Cancel(Session& s, int32_t id, const CThostFtdcInputOrderActionField& in);
  // A logged-in account's request as its handler reads it.
  struct Request {
    Session& s;
    uint16_t type, rsp;
    int32_t id;
    const uint8_t* record;
    const CtpAccount& a;
    Book& book;
  };
  void Query(Session& s, uint16_t type, int32_t id, const uint8_t* record);
  void TakePrivate(const Request& q, uint16_t push, const void* record, size_t size);
  void Acknowledge(const Request& q);
  void OnQrySettlementInfo(const Request& q);
  void OnSettlementInfoConfirm(const Request& q);
  void OnQryInvestor(const Request& q);
  void OnQryTradingCode(const Request& q);
  void OnQryTradingAccount(const Request& q);
  void OnQryInvestorPosition(const Request& q);
  void OnQryInstrumentMarginRate(const Request& q);
  void OnQryOrder(const Request& q);
  void OnQryTrade(const Request& q);
  void OnQryNotice(const Request& q);
  void OnQryTradingNotice(const Request& q);
  void OnQueryCFMMCTradingAccountToken(const Request& q);
  void OnExecOrderInsert(const Request& q);
  void OnExecOrderAction(const Request& q);
  void OnForQuoteInsert(const Request& q);
  void OnOptionSelfCloseInsert(const Request& q);
  void OnOptionSelfCloseAction(const Request& q);
  void OnQryOptionSelfClose(const Request& q);
  // An account's option records for one request; caller holds m_mutex.
  CtpOptionBook OptionBookOf(Book& book, int32_t sessionId);
  void ReplyOption(const Request& q, const CtpOptionReply& reply, const void* echo, size_t size);
  void OnQryContractBank(const Request& q);
  void OnQryAccountregister(const Request& q);
  void OnQueryBankAccountMoneyByFuture(const Request& q);
  void OnQryTransferSerial(const Request& q);
  void OnTransfer(const Request& q);
  // The bank side (ctp_bank.cpp): a registration's balance and the day's net cash of its transfers;
  // the day's deposits and withdrawals into the funds answer and the engine's funds (caller holds
  // m_mutex); a frame's payload as the record of received bytes keeps it, bank passwords blanked.
  double BankBalance(Book& book, const CtpBankAccount& bank) const;
  void SyncBankFunds(Book& book, CThostFtdcTradingAccountField* r);
  static std::string ReceivedPayload(const ctp::Frame& f);
  static std::vector<CThostFtdcTransferSerialField>& TransfersOf(Book& book);
  static OrderBook& EngineOf(Book& book);
  std::string Now(const char* format) const;
  // The state file's bytes, and back: a damaged file, or one of another day, leaves the day as it
  // was at the start.
  std::vector<uint8_t> DayStateImage() const;
  void LoadDayState();
  void MarkChanged() {
    if (m_dayFile) m_dayFile->MarkChanged();
  }

  CtpFrontOptions m_options;
  CtpFrontFaults m_faults;
  TcpListener m_listener;
  ClientThreads m_threads;
  mutable std::mutex m_mutex;  // books, flows, sessions
  PasswordLock m_passwordLock;
  std::vector<std::shared_ptr<Session>> m_sessions;
  std::map<std::string, std::unique_ptr<Book>> m_books;  // by user id
  std::map<std::string, ScramVerifier> m_verifiers;
  std::set<std::string> m_passwordChanged;  // users whose demanded change was made
  std::set<std::string> m_usedCodes;        // "user code" of every one-time password taken
  std::map<std::string, std::string> m_fundPasswords;
  std::vector<std::pair<uint16_t, ctp::Bytes>> m_publicFlow;
  std::string m_received;
  char m_exchangeStatus[5] = {};
  std::atomic<int32_t> m_nextSession{1};
  std::atomic<int> m_connections{0}, m_authAttempts{0}, m_loginAttempts{0}, m_logins{0}, m_confirms{0};
  std::thread m_ticker;
  std::mutex m_tickMutex;
  std::condition_variable m_tickWake;
  bool m_tickStop = false;
  int32_t m_nextOrderSys = 700000;
  int32_t m_nextTrade = 300000;
  int32_t m_nextEngineOrder = 1;
  QuoteTable m_quotes;  // under m_mutex
  std::unique_ptr<DayStateFile> m_dayFile;  // with a state folder only
};

}  // namespace sim
