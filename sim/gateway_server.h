// The simulated trading gateway: accounts, a price table, order matching and the replies.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/client_limits.h"
#include "sim/day_state.h"
#include "sim/gateway_codec.h"
#include "sim/order_matching.h"
#include "sim/password_lock.h"
#include "sim/tcp_listener.h"

namespace sim {

// A position an account's day starts with, held at the contract's bid.
struct GatewayHolding {
  char exchange = 0;
  std::string instrument;
  bool shortSide = false;
  int32_t hands = 0;
  bool today = false;  // opened today, else held from before
};

struct GatewayAccount {
  std::string userId;
  std::string password;
  std::string name;  // up to 8 bytes on the wire
  double balance = 1000000.0;
  std::vector<GatewayHolding> holdings{};
};

struct GatewayOptions {
  std::string fixedKey = "Tq3#wLz8";
  bool encipherReplies = false;  // send every reply in an envelope
  int32_t tradingDay = 20260105;
  std::vector<GatewayAccount> accounts = {{"880001", "111111", "ZhangSan"}, {"880002", "222222", "LiSi"}};
  // The contracts orders trade on (the program passes the quote market's); SetQuote moves them.
  std::vector<GatewayQuote> quotes = DefaultGatewayQuotes();
  // The client sends no keep-alive, so a quiet terminal is given more than the default idle time.
  ClientLimits limits = {.idleTimeoutMs = 600000};
  // Every client hears a keep-alive this often, so that its watchdog sees a quiet link live.
  int keepAliveMs = 30000;
  // Faults: an order's report goes ahead of its insert answer; the link drops right after an
  // insert answer; insert answers and reports are withheld (the order still works in the book);
  // every report and fill is sent twice.
  bool reportBeforeAnswer = false;
  bool dropAfterInsert = false;
  bool withholdReports = false;
  bool duplicateReports = false;
  // Exchange state changes every client hears after its login: exchange index, EXCH_STATE.
  std::vector<std::pair<uint8_t, uint8_t>> exchangeStates;
  // Where the day's books are kept: each account's orders, fills and positions outlive its
  // connection and the process, in one file per trading day written whole at most once a second.
  // Empty: a book lives as long as its connection.
  std::string stateDir;
};

class SimGateway {
 public:
  explicit SimGateway(GatewayOptions options = {});
  ~SimGateway();
  SimGateway(const SimGateway&) = delete;
  SimGateway& operator=(const SimGateway&) = delete;

  bool Start(uint16_t port = 0);
  void Stop();
  uint16_t Port() const { return m_listener.Port(); }

  // A market step: the contracts' new quotes, and every book's working orders matched against them.
  void SetQuotes(const std::vector<GatewayQuote>& quotes);

  // Fault switches and traffic for tests: raw bytes to every client, a keep-alive, drop everyone.
  void SendRaw(const Bytes& bytes);
  void SendKeepAlive() { SendRaw({0xFB}); }
  void DropClients();
  // GW_STATUS_EXCHANGE to every client: the exchange (index 0-4) entered that state.
  void SendExchangeState(uint8_t exchange, uint8_t state);

  // What the gateway has seen, for tests.
  int Connections() const { return m_connections; }
  int Hellos() const { return m_hellos; }
  int Logins() const { return m_logins; }
  // The account's wrong passwords in a row; five lock it.
  int PasswordFailures(const std::string& user) const { return m_passwordLock.Failures(user); }
  int SettlementConfirms() const { return m_confirms; }
  int Logouts() const { return m_logouts; }
  // The sequence number of the last GW_LOGIN's head, -1 before any.
  int LastLoginSeq() const { return m_lastLoginSeq; }
  int PacketsIn() const { return m_packetsIn; }
  // The list queries taken: 0 funds, 1 positions, 2 orders, 3 trades.
  int Queries(int kind) const { return kind >= 0 && kind < 4 ? m_queries[kind].load() : 0; }
  int ActiveSessions() const;
  // The day state file of the trading day in the state folder.
  std::string StatePath() const;
  std::string LastHello() const;
  const DropCounts& Drops() const { return m_drops; }

 private:
  struct Session;
  struct Packet;
  void Accept(int fd);
  void Serve(std::shared_ptr<Session> session);
  void Handle(Session& s, const Bytes& packet);
  void Send(Session& s, const Bytes& packet);
  void Reply(Session& s, uint16_t code, uint16_t seq, uint16_t aux, int16_t count, const Bytes& body);
  // An order or trade report, withheld or doubled as the fault switches say.
  void SendReport(Session& s, uint16_t code, uint16_t seq, const Bytes& body);
  void Fail(Session& s, uint16_t code, uint16_t seq, const std::string& text);
  template <typename T>
  void SendList(Session& s, uint16_t code, uint16_t seq, const std::vector<T>& items);
  // The fills and order reports of what the book just did; m_engineMutex held.
  void Report(Session& s, const EngineEvents& events, uint16_t seq);
  void OnHello(Session& s, const Bytes& packet);
  void OnLogin(Session& s, const Packet& in);
  void OnOrderInsert(Session& s, const Packet& in);
  void OnOrderCancel(Session& s, const Packet& in);
  void OnMaxVolume(Session& s, const Packet& in);
  void OnFundsQuery(Session& s, const Packet& in);
  void OnPositionsQuery(Session& s, const Packet& in);
  void OnOrdersQuery(Session& s, const Packet& in);
  void OnTradesQuery(Session& s, const Packet& in);
  void OnSettlementConfirm(Session& s, const Packet& in);
  void OnLogout(Session& s, const Packet& in);
  // A client that takes nothing for the send stall time is cut off.
  void Write(Session& s, const Bytes& bytes);
  void Drop(Session& s, std::atomic<int>& count, const char* why);
  // The day of one account: its book and the wire images of its orders and fills.
  struct Day;
  void LoadDayState();
  // The state file's bytes: every kept day and every connected account's; m_engineMutex not held.
  std::vector<uint8_t> DayStateImage();
  void MarkChanged() {
    if (m_dayFile) m_dayFile->MarkChanged();
  }

  GatewayOptions m_options;
  TcpListener m_listener;
  std::mutex m_stopMutex;
  std::condition_variable m_stopSignal;
  bool m_stopping = false;
  std::thread m_keepAlives;
  mutable std::mutex m_mutex;
  std::vector<std::shared_ptr<Session>> m_sessions;
  ClientThreads m_threads;
  std::string m_lastHello;
  std::atomic<int> m_connections{0}, m_hellos{0}, m_logins{0}, m_confirms{0}, m_packetsIn{0}, m_logouts{0};
  std::atomic<int> m_lastLoginSeq{-1};
  std::atomic<int> m_queries[4] = {};
  // The quotes and every session's book; after m_mutex when both are taken.
  std::mutex m_engineMutex;
  PasswordLock m_passwordLock;
  QuoteTable m_quotes;
  int32_t m_nextOrderNo = 1000;
  int32_t m_nextTradeNo = 500;
  // The days of accounts not connected now, by user id (with a state folder only).
  std::map<std::string, std::shared_ptr<Day>> m_days;
  std::unique_ptr<DayStateFile> m_dayFile;  // with a state folder only
  DropCounts m_drops;
};

}  // namespace sim
