/*
 * Runs a simulated trading gateway in which each connection has its own thread, reading frames,
 * opening envelopes and passing requests to a handler by code. Login binds the connection to an
 * account and an order book; order requests and new quotes change the books, and the resulting
 * events go back as trade and order reports. m_mutex guards the session list and m_engineMutex the
 * books, quotes and kept days; where both are held, m_mutex is taken first. With a state folder,
 * an account's day outlives its connection and is saved to a file that Start reads back.
 */
#include "sim/gateway_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "sim/day_state.h"
#include "trade/session/gateway_wire.h"

namespace sim {

namespace {

constexpr uint8_t kTradingOpen = 8;
const char kSimSessionKey[] = "13572468";
// The position counts as well as the character: OnLogin sends the index in the high byte, so '5'
// at index 3 goes out as 0x0335.
const char kExchangeCodes[kGwExchangeCount] = {'0', '1', '2', '5', '3'};

int32_t Now() { return static_cast<int32_t>(std::time(nullptr)); }

}  // namespace

// Shared by m_sessions and the connection's thread, so it stays alive until Serve has finished
// with it, even after it has left the list.
struct SimGateway::Session {
  int fd = -1;
  // Several threads write to one client: its own, and those that send to the whole list. The lock
  // keeps their frames from mixing.
  std::mutex writeMutex;
  std::atomic<bool> dropped{false};
  SimClock::time_point connectedAt = SimClock::now();
  bool loggedIn = false;
  uint16_t slot = 0;
  uint16_t accountId = 0;
  // Points into m_options.accounts, so that list must not be changed while sessions exist.
  const GatewayAccount* account = nullptr;
  // The account's book lives as long as the connection; all under m_engineMutex.
  std::unique_ptr<OrderBook> book;
  std::vector<ST_GwOrderReport> reports;  // the wire image of each order, in book order
  std::vector<ST_GwTradeReport> trades;
};

// What remains of an account's day while it has no connection. Login moves the three parts into
// the session and the end of Serve moves them back, so a book has one owner at a time.
struct SimGateway::Day {
  std::unique_ptr<OrderBook> book;
  std::vector<ST_GwOrderReport> reports;
  std::vector<ST_GwTradeReport> trades;
};

namespace {

constexpr uint64_t kDayStateMagic = 0x3159414457474853ull;  // "SHGWDAY1"
// Bounds for counts read from the state file; a count of accounts above this rejects the file
// before its records are read.
constexpr uint32_t kDayStateAccounts = 1000;
constexpr uint32_t kDayStateRecords = 100000;

}  // namespace

// One received packet as the handlers see it.
struct SimGateway::Packet {
  // Refers to a local of Handle, so a Packet must not be kept after the handler returns.
  const Bytes& bytes;
  uint16_t code;
  uint16_t seq;
  bool enciphered;
};

// m_quotes is built from m_options, so m_options has to be declared first in the class: members
// are initialised in declaration order. The file name holds the trading day, so another day uses
// another file.
SimGateway::SimGateway(GatewayOptions options) : m_options(std::move(options)), m_quotes(m_options.quotes) {
  if (!m_options.stateDir.empty())
    m_dayFile = std::make_unique<DayStateFile>(m_options.stateDir, "gateway-" + std::to_string(m_options.tradingDay) + ".state",
                                               [this] { return DayStateImage(); });
}

SimGateway::~SimGateway() { Stop(); }

bool SimGateway::Start(uint16_t port) {
  if (!m_listener.Start(port, [this](int fd) { Accept(fd); }, "gateway", m_options.limits.acceptPauseMs)) return false;
  m_stopping = false;
  if (m_dayFile) {
    LoadDayState();
    m_dayFile->StartWriter();
  }
  m_keepAlives = std::thread([this] {
    std::unique_lock lock(m_stopMutex);
    // The wait gives false at each timeout, which sends a keep-alive, and true once m_stopping is
    // set. The predicate also covers a stop signalled before the wait begins.
    while (!m_stopSignal.wait_for(lock, std::chrono::milliseconds(m_options.keepAliveMs), [this] { return m_stopping; }))
      SendKeepAlive();
  });
  return true;
}

// The exchange lets one caller through, so a client is counted and logged once even if two threads
// drop it together. The socket is shut down but not closed: that wakes the reading thread, which
// closes it itself, and the descriptor number cannot be reused while that thread still reads from
// it.
void SimGateway::Drop(Session& s, std::atomic<int>& count, const char* why) {
  if (s.dropped.exchange(true)) return;
  ++count;
  char line[120];
  std::snprintf(line, sizeof line, "client on socket %d dropped: %s", s.fd, why);
  LogDrop("gateway", line);
  ::shutdown(s.fd, SHUT_RDWR);
}

void SimGateway::Write(Session& s, const Bytes& bytes) {
  std::lock_guard lock(s.writeMutex);
  if (s.dropped) return;
  // With the send timeout set in Accept, a stalled client shows up as EAGAIN. Other errors are not
  // counted here. Drop runs with writeMutex held, so it must not take that lock.
  if (!WriteAll(s.fd, bytes.data(), bytes.size()) && (errno == EAGAIN || errno == EWOULDBLOCK))
    Drop(s, m_drops.slow, "it took nothing within the send stall time");
}

// The order matters. The keep-alive thread and the state writer end first, then the listener, so
// no new client arrives while the present ones are shut down. Joining the client threads lets each
// hand its day back before the last flush; flushing earlier would miss those days. m_mutex must be
// free during the join, because Serve takes it on its way out.
void SimGateway::Stop() {
  {
    std::lock_guard lock(m_stopMutex);
    m_stopping = true;
  }
  m_stopSignal.notify_all();
  if (m_keepAlives.joinable()) m_keepAlives.join();
  if (m_dayFile) m_dayFile->StopWriter();
  if (!m_listener.Stop()) return;
  DropClients();
  m_threads.JoinAll();
  // Every connection's day is back in the kept days now.
  if (m_dayFile) m_dayFile->Flush();
}

std::string SimGateway::StatePath() const { return m_dayFile ? m_dayFile->Path() : std::string(); }

// Saves the kept days and the books of connected accounts alike, so a file written in the middle
// of a session is complete. Both locks are held throughout, which keeps a day from being missed or
// written twice while it moves between a session and m_days.
std::vector<uint8_t> SimGateway::DayStateImage() {
  StateWriter out;
  {
    std::lock_guard sessions(m_mutex);
    std::lock_guard lock(m_engineMutex);
    std::vector<std::pair<std::string, const Day*>> days;
    for (auto& [user, day] : m_days) days.emplace_back(user, day.get());
    out.Put(kDayStateMagic);
    out.Put(m_options.tradingDay);
    out.Put(m_nextOrderNo);
    out.Put(m_nextTradeNo);
    uint32_t count = static_cast<uint32_t>(days.size());
    // Must use the same condition as the loop that writes the sessions below. Two kept days and
    // three sessions, one of them not logged in, give 4; a wrong count would make LoadDayState
    // reject the file.
    for (const auto& s : m_sessions) count += s->book != nullptr && s->account != nullptr;
    out.Put(count);
    auto put = [&](const std::string& user, const OrderBook& book, const std::vector<ST_GwOrderReport>& reports,
                   const std::vector<ST_GwTradeReport>& trades) {
      out.PutString(user);
      book.Save(out);
      out.PutRecords(reports);
      out.PutRecords(trades);
    };
    for (const auto& [user, day] : days) put(user, *day->book, day->reports, day->trades);
    for (const auto& s : m_sessions)
      if (s->book != nullptr && s->account != nullptr) put(s->account->userId, *s->book, s->reports, s->trades);
  }
  return std::move(out.bytes);
}

// Reads everything into a local map and takes it over only after the last byte has been checked. A
// file that is short, damaged or of another day therefore leaves the kept days and the counters as
// they were.
void SimGateway::LoadDayState() {
  const std::vector<uint8_t> bytes = m_dayFile->Read();
  StateReader in(bytes.data(), bytes.size());
  uint64_t magic = 0;
  int32_t day = 0, nextOrderNo = 0, nextTradeNo = 0;
  uint32_t count = 0;
  if (!in.Get(&magic) || magic != kDayStateMagic || !in.Get(&day) || day != m_options.tradingDay ||
      !in.Get(&nextOrderNo) || !in.Get(&nextTradeNo) || !in.Get(&count) || count > kDayStateAccounts)
    return;
  std::map<std::string, std::shared_ptr<Day>> days;
  for (uint32_t i = 0; i < count; ++i) {
    std::string user;
    auto d = std::make_shared<Day>();
    const GatewayAccount* account = nullptr;
    if (!in.GetString(&user, 64)) return;
    // An account that is no longer configured is still parsed, since the next record starts where
    // this one ends; it is then left out of the map.
    for (const auto& a : m_options.accounts)
      if (a.userId == user) account = &a;
    d->book = std::make_unique<OrderBook>(&m_quotes, account ? account->balance : 0, &m_nextOrderNo, &m_nextTradeNo);
    if (!d->book->Load(in) || !in.GetRecords(&d->reports, kDayStateRecords) || !in.GetRecords(&d->trades, kDayStateRecords))
      return;
    // The wire images stand beside the book's orders, one each.
    if (d->reports.size() != d->book->Orders().size()) return;
    if (account != nullptr) days[user] = std::move(d);
  }
  if (!in.AtEnd()) return;
  std::lock_guard lock(m_engineMutex);
  m_days = std::move(days);
  // The larger value wins so that numbers already given out do not come round again: with 1 in
  // memory and 58 in the file, counting goes on from 58.
  m_nextOrderNo = std::max(m_nextOrderNo, nextOrderNo);
  m_nextTradeNo = std::max(m_nextTradeNo, nextTradeNo);
}

// Sends the bytes as they are, without frame or cipher, unlike Send.
void SimGateway::SendRaw(const Bytes& bytes) {
  std::lock_guard lock(m_mutex);
  for (auto& s : m_sessions) Write(*s, bytes);
}

// Leaves the list alone: each Serve thread wakes, removes its own session and closes its socket.
// These clients are not added to the drop counters.
void SimGateway::DropClients() {
  std::lock_guard lock(m_mutex);
  for (auto& s : m_sessions) ::shutdown(s->fd, SHUT_RDWR);
}

int SimGateway::ActiveSessions() const {
  std::lock_guard lock(m_mutex);
  return static_cast<int>(m_sessions.size());
}

std::string SimGateway::LastHello() const {
  std::lock_guard lock(m_mutex);
  return m_lastHello;
}

void SimGateway::Accept(int fd) {
  auto session = std::make_shared<Session>();
  session->fd = fd;
  SetSendTimeout(fd, m_options.limits.sendStallMs);
  ++m_connections;
  std::lock_guard lock(m_mutex);
  // Listed before its thread starts, so the erase at the end of Serve finds it even if the client
  // leaves at once.
  m_sessions.push_back(session);
  m_threads.Start([this, session] { Serve(session); });
}

void SimGateway::Serve(std::shared_ptr<Session> session) {
  const ClientLimits& limits = m_options.limits;
  Session& s = *session;
  for (;;) {
    // Until the login the whole connection has one deadline; after it, each frame has its own.
    const auto deadline = s.loggedIn ? After(limits.idleTimeoutMs)
                                     : s.connectedAt + std::chrono::milliseconds(limits.loginTimeoutMs);
    // Head and payload share the one deadline, so a client that trickles single bytes gains no
    // time by it. A closed or broken connection also gives false, but is not counted as a drop.
    auto read = [&](uint8_t* out, size_t n) {
      const ReadResult r = ReadExactlyBy(s.fd, out, n, deadline);
      if (r == ReadResult::kTimedOut && s.loggedIn) Drop(s, m_drops.idle, "sent nothing within the idle timeout");
      if (r == ReadResult::kTimedOut && !s.loggedIn)
        Drop(s, m_drops.loginTimeouts, "did not log in within the login deadline");
      return r == ReadResult::kOk;
    };
    uint8_t head[7];
    if (!read(head, 1)) break;
    if (head[0] != 0xFD || !read(head + 1, 6)) break;  // the client never resyncs
    const uint16_t complement = LoadLE<uint16_t>(head + 1);
    const uint32_t n = LoadLE<uint32_t>(head + 3);
    // Checked before the payload is allocated. A length of 5 needs the complement 0xFFFA, and
    // anything over 1 MB ends the connection.
    if (complement != static_cast<uint16_t>(~n) || n > (1u << 20)) break;
    if (!s.loggedIn && n > limits.preLoginFrameCap) {
      Drop(s, m_drops.oversized, "a frame larger than any hello or login before it logged in");
      break;
    }
    Bytes payload(n);
    if (n && !read(payload.data(), n)) break;
    ++m_packetsIn;
    // A frame without payload counts as received but has nothing to handle.
    if (n) Handle(*session, payload);
  }
  {
    std::lock_guard lock(m_mutex);
    m_sessions.erase(std::remove(m_sessions.begin(), m_sessions.end(), session), m_sessions.end());
    std::lock_guard engine(m_engineMutex);
    // If two connections used the same account, the first to end keeps its day and the later one's
    // book is discarded, unless a login has taken the kept day in between. Without a state folder
    // the book goes with the session.
    if (m_dayFile && s.book != nullptr && s.account != nullptr && !m_days.count(s.account->userId)) {
      auto day = std::make_shared<Day>();
      day->book = std::move(s.book);
      day->reports = std::move(s.reports);
      day->trades = std::move(s.trades);
      m_days[s.account->userId] = std::move(day);
    }
  }
  ::close(session->fd);
}

void SimGateway::Send(Session& s, const Bytes& packet) {
  Write(s, GatewayFrame(m_options.encipherReplies ? GatewaySeal(packet, kSimSessionKey, m_options.fixedKey) : packet));
}

void SimGateway::Reply(Session& s, uint16_t code, uint16_t seq, uint16_t aux, int16_t count, const Bytes& body) {
  // The length field counts the head as well as the body. Slot and account are those of the latest
  // login attempt, zero before it.
  ST_GwReplyHead h{code, static_cast<uint32_t>(sizeof h + body.size()), seq, aux, count, 0, s.slot, s.accountId};
  Bytes p = BytesOfLE(h);
  p.insert(p.end(), body.begin(), body.end());
  Send(s, p);
}

void SimGateway::Fail(Session& s, uint16_t code, uint16_t seq, const std::string& text) {
  // The text length goes into the field that Reply leaves at 0.
  ST_GwReplyHead h{code, static_cast<uint32_t>(sizeof h + text.size()), seq, 0, 0, static_cast<int16_t>(text.size()),
                   s.slot, s.accountId};
  Bytes p = BytesOfLE(h);
  p.insert(p.end(), text.begin(), text.end());
  Send(s, p);
}

void SimGateway::Handle(Session& s, const Bytes& raw) {
  // Two 0xFF bytes mark an envelope. One that does not open is ignored without an answer, and the
  // connection stays up.
  const bool enciphered = raw.size() >= 2 && raw[0] == 0xFF && raw[1] == 0xFF;
  Bytes packet;
  if (enciphered) {
    if (!GatewayOpen(raw, m_options.fixedKey, &packet)) return;
  } else {
    packet = raw;
  }
  if (packet[0] == GW_HELLO && !enciphered) {
    OnHello(s, packet);
    return;
  }
  if (packet.size() < sizeof(ST_GwPacketHead)) return;
  // The packet's own length decides, not the size received: deciphering leaves the zero padding
  // on, so a packet of 45 bytes arrives as 48 and is cut back to 45. The minimum lengths checked
  // below rely on this cut.
  const auto own = Peek<uint32_t>(packet, 2);
  if (own < sizeof(ST_GwPacketHead) || own > packet.size()) return;
  packet.resize(own);
  const Packet in{packet, Peek<uint16_t>(packet, 0), Peek<uint16_t>(packet, 6), enciphered};
  if (in.code == GW_LOGIN) {
    OnLogin(s, in);
    return;
  }
  // A request must name the account this connection logged in with. The refusal uses the request's
  // code with the top bit set, so 0x4001 is answered as 0xC001.
  if (!s.loggedIn || own < sizeof(ST_GwAccountReq) || Peek<uint16_t>(packet, 14) != s.accountId) {
    Fail(s, static_cast<uint16_t>(in.code | 0x8000), in.seq, "未登录");
    return;
  }
  // The requests of a logged-in account, each with the least its packet must hold.
  static const struct {
    uint16_t code;
    size_t minLength;
    void (SimGateway::*handler)(Session&, const Packet&);
  } kHandlers[] = {
      {GW_ORDER_INSERT, sizeof(ST_GwOrderReq), &SimGateway::OnOrderInsert},
      {GW_ORDER_CANCEL, sizeof(ST_GwCancelReq), &SimGateway::OnOrderCancel},
      {GW_QRY_MAX_VOLUME, sizeof(ST_GwMaxVolReq), &SimGateway::OnMaxVolume},
      {GW_QRY_FUNDS, sizeof(ST_GwAccountReq), &SimGateway::OnFundsQuery},
      {GW_QRY_POSITIONS, sizeof(ST_GwAccountReq), &SimGateway::OnPositionsQuery},
      {GW_QRY_ORDERS, sizeof(ST_GwAccountReq), &SimGateway::OnOrdersQuery},
      {GW_QRY_TRADES, sizeof(ST_GwAccountReq), &SimGateway::OnTradesQuery},
      {GW_SETTLEMENT_CONFIRM, sizeof(ST_GwAccountReq), &SimGateway::OnSettlementConfirm},
      {GW_LOGOUT, sizeof(ST_GwAccountReq), &SimGateway::OnLogout},
  };
  for (const auto& h : kHandlers) {
    if (h.code != in.code) continue;
    // A known request that is too short gets no answer, and neither does an unknown code. The
    // check lets the handlers copy their structures without testing the size again.
    if (own >= h.minLength) {
      // Codes 0x4000 to 0x43FF count as queries, and bits 8 and 9 pick the counter: 0x4200 adds to
      // m_queries[2].
      if ((in.code & 0xFC00) == 0x4000) ++m_queries[(in.code >> 8) & 0x3];
      (this->*h.handler)(s, in);
    }
    return;
  }
}

void SimGateway::OnHello(Session& s, const Bytes& packet) {
  if (packet.size() < 5) return;
  const auto l1 = Peek<uint16_t>(packet, 1);
  if (packet.size() < 5u + l1) return;
  const auto l2 = Peek<uint16_t>(packet, 3 + l1);
  // Two variable fields, each with a 16-bit length before it, and 6 more bytes come ahead of the
  // text. With lengths 4 and 10 the text starts at 25. Each length is read only after the packet
  // is known to reach that far.
  const size_t tail = 5u + l1 + l2 + 6;
  if (packet.size() < tail) return;
  {
    std::lock_guard lock(m_mutex);
    m_lastHello.assign(packet.begin() + static_cast<long>(tail), packet.end());
    while (!m_lastHello.empty() && m_lastHello.back() == '\0') m_lastHello.pop_back();
  }
  ++m_hellos;
  Bytes status(6 + kGwExchangeCount + 4 * kGwExchangeCount, 0);
  Poke<uint16_t>(status, 0, static_cast<uint16_t>(static_cast<uint16_t>(GW_STATUS) | GW_STATUS_STATES));
  Poke<uint32_t>(status, 2, static_cast<uint32_t>(status.size()));
  for (int i = 0; i < kGwExchangeCount; ++i) {
    status[6 + i] = kTradingOpen;
    // The times follow the 6-byte head and one state byte per exchange; the fixed 11 therefore
    // fits exactly five exchanges.
    Poke<uint32_t>(status, 11 + 4 * i, static_cast<uint32_t>(Now()));
  }
  Send(s, status);
}

// Refuses or accepts the login, gives the session its book, then sends the answer and the messages
// that follow it: trading codes, settlement, notice and the configured exchange states.
void SimGateway::OnLogin(Session& s, const Packet& in) {
  m_lastLoginSeq = in.seq;
  const uint16_t count = Peek<uint16_t>(in.bytes, 10);
  // The size must cover every entry announced, though only the first one is used. A login sent in
  // the clear is refused.
  if (!in.enciphered || count == 0 || in.bytes.size() < 12 + size_t{count} * sizeof(ST_GwLoginEntry)) {
    Fail(s, GW_RSP_LOGIN, in.seq, "登录请求无效");
    return;
  }
  ST_GwLoginEntry e;
  std::memcpy(&e, in.bytes.data() + 12, sizeof e);
  // Stored before the password is checked, so that a refusal already carries the client's slot and
  // account in its head.
  s.slot = e.slot;
  s.accountId = e.accountId;
  // The fields may arrive filled to the last byte; the terminators make them valid C strings for
  // the comparisons below.
  e.userId[sizeof e.userId - 1] = e.password[sizeof e.password - 1] = 0;
  const GatewayAccount* found = nullptr;
  for (const auto& a : m_options.accounts)
    if (a.userId == e.userId) found = &a;
  // Tested before the password, so a locked account is refused even with the right one.
  if (found != nullptr && m_passwordLock.Locked(found->userId)) {
    Fail(s, GW_RSP_LOGIN, in.seq, kAccountLockedText);
    return;
  }
  if (found == nullptr || found->password != e.password) {
    const bool locked = found != nullptr && m_passwordLock.Count(found->userId, false);
    Fail(s, GW_RSP_LOGIN, in.seq, locked ? kAccountLockedText : "资金帐号或密码错误");
    return;
  }
  m_passwordLock.Count(found->userId, true);
  {
    std::lock_guard lock(m_engineMutex);
    // A login again on the same link keeps its book; with a state folder the account's day comes
    // back whatever link it left on.
    if (s.book == nullptr || s.account != found) {
      const auto kept = m_days.find(found->userId);
      if (kept != m_days.end() && s.book == nullptr) {
        // The day is moved out and its entry erased; left in m_days, it would be an empty shell
        // that blocks the return of the day when this connection ends.
        s.book = std::move(kept->second->book);
        s.reports = std::move(kept->second->reports);
        s.trades = std::move(kept->second->trades);
        m_days.erase(kept);
      } else {
        // The books share the two counters, so order and trade numbers do not repeat between
        // accounts. This is also the path for a login to a different account on the same link,
        // which replaces the earlier book.
        s.book = std::make_unique<OrderBook>(&m_quotes, found->balance, &m_nextOrderNo, &m_nextTradeNo);
        // A holding without a quote or without hands is skipped, since seeding needs the quote for
        // its price.
        for (const GatewayHolding& h : found->holdings)
          if (const GatewayQuote* q = m_quotes.Find(h.exchange, h.instrument); q != nullptr && h.hands > 0)
            s.book->Seed(*q, h.shortSide, h.hands, h.today, q->bid);
        s.reports.clear();
        s.trades.clear();
      }
    }
  }
  // From here Serve applies the idle timeout to each frame and no longer the smaller frame limit.
  s.loggedIn = true;
  s.account = found;
  ++m_logins;
  ST_GwRspLoginBody body{};
  std::memcpy(body.accountName, found->name.data(), std::min(found->name.size(), sizeof body.accountName));
  body.tradingDay = m_options.tradingDay;
  Reply(s, GW_RSP_LOGIN | GW_SUCCESS_BIT, in.seq, 0, 1, BytesOfLE(body));
  for (int i = 0; i < kGwExchangeCount; ++i)
    Reply(s, GW_TRADING_CODE | GW_SUCCESS_BIT, 0, static_cast<uint16_t>(kExchangeCodes[i] | (i << 8)), 1, {});
  const std::string statement = "结算单 " + std::to_string(m_options.tradingDay) + "\r\n期初结存 " +
                                std::to_string(static_cast<long>(found->balance));
  Reply(s, GW_SETTLEMENT | GW_SUCCESS_BIT, 0, 0, 1, Bytes(statement.begin(), statement.end()));
  const std::string title = "通知", text = "模拟网关运行正常";
  ST_GwNoticeBody notice{};
  notice.titleLength = static_cast<int16_t>(title.size());
  notice.textLength = static_cast<int16_t>(text.size());
  Bytes body2 = BytesOfLE(notice);
  body2.insert(body2.end(), title.begin(), title.end());
  body2.insert(body2.end(), text.begin(), text.end());
  Reply(s, GW_NOTICE | GW_SUCCESS_BIT, 0, 0, 1, body2);
  for (const auto& [exchange, state] : m_options.exchangeStates) {
    Bytes change(8, 0);
    Poke<uint16_t>(change, 0, static_cast<uint16_t>(static_cast<uint16_t>(GW_STATUS) | GW_STATUS_EXCHANGE));
    Poke<uint32_t>(change, 2, static_cast<uint32_t>(change.size()));
    change[6] = exchange;
    change[7] = state;
    Send(s, change);
  }
}

namespace {

OrderRequest RequestOf(const ST_GwOrderFields& f) {
  OrderRequest r;
  r.exchange = f.exchange;
  // The instrument may fill its field without a terminator, so the length is bounded by the field.
  r.instrument.assign(f.instrument, strnlen(f.instrument, sizeof f.instrument));
  r.sell = (f.flags & 0x01) != 0;
  // The close-today bit outranks the close bit: flags 0x0B mean sell and close today, 0x03 sell
  // and close, 0x01 sell and open.
  r.offset = (f.flags & 0x08) ? Offset::CloseToday : (f.flags & 0x02) ? Offset::Close : Offset::Open;
  r.hedge = (f.flags & 0x04) != 0;
  r.price = f.price;
  r.quantity = f.quantity;
  return r;
}

}  // namespace

void SimGateway::Report(Session& s, const EngineEvents& events, uint16_t seq) {
  if (!events.changed.empty()) MarkChanged();
  // Each fill, then the order as it stands after it.
  size_t next = 0;
  // One cursor runs through the fills, so they must be grouped in the order of events.changed.
  // With changed 7, 8 and fills for 7, 7, 8, order 7 sends two trades and its state, then order 8
  // one trade and its state. A fill out of this order would hold up those behind it.
  for (const int32_t orderNo : events.changed) {
    const EngineOrder* o = s.book->Order(orderNo);
    if (o == nullptr) continue;
    // The place in the book's order list is also the place in s.reports, which is why each
    // accepted order must add exactly one report, in the same sequence.
    const size_t index = static_cast<size_t>(o - s.book->Orders().data());
    ST_GwOrderReport& r = s.reports[index];
    for (; next < events.fills.size() && events.fills[next].orderNo == orderNo; ++next) {
      const EngineFill& f = events.fills[next];
      ST_GwTradeReport t{};
      t.exchange = r.exchange;
      std::memcpy(t.instrument, r.instrument, sizeof t.instrument);
      t.flags = r.flags;
      t.price = f.price;
      t.quantity = f.quantity;
      t.time = Now();
      t.tradeNo = f.tradeNo;
      t.exchangeOrderNo = r.exchangeOrderNo;
      t.orderNo = r.orderNo;
      // Read after the engine has finished, so several fills of one order in a batch carry the
      // same open quantity and state.
      t.openQuantity = o->Open();
      t.status = o->state;
      s.trades.push_back(t);
      SendReport(s, GW_RTN_TRADE | GW_SUCCESS_BIT, 0, BytesOfLE(t));
    }
    r.status = o->state;
    r.statusTime = Now();
    r.fillPrice = o->lastFillPrice;
    r.filledQuantity = o->filled;
    // An order that no longer works shows nothing open, even if it was cancelled with part of it
    // unfilled; filledQuantity still tells how much was done.
    r.openQuantity = o->IsWorking() ? o->Open() : 0;
    const bool cancelled = o->state == kCancelled || o->state == kPartCancelled;
    if (cancelled) r.cancelTime = r.statusTime;
    SendReport(s, (cancelled ? GW_RTN_ORDER_CANCELLED : GW_RTN_ORDER) | GW_SUCCESS_BIT, seq, BytesOfLE(r));
  }
}

// Trade and order reports pass through here, so the switches to withhold or double them leave the
// direct answers from Reply alone.
void SimGateway::SendReport(Session& s, uint16_t code, uint16_t seq, const Bytes& body) {
  if (m_options.withholdReports) return;
  for (int n = m_options.duplicateReports ? 2 : 1; n > 0; --n) Reply(s, code, seq, 0, 1, body);
}

void SimGateway::SendExchangeState(uint8_t exchange, uint8_t state) {
  Bytes status(8, 0);
  Poke<uint16_t>(status, 0, static_cast<uint16_t>(static_cast<uint16_t>(GW_STATUS) | GW_STATUS_EXCHANGE));
  Poke<uint32_t>(status, 2, static_cast<uint32_t>(status.size()));
  status[6] = exchange;
  status[7] = state;
  std::lock_guard lock(m_mutex);
  for (auto& s : m_sessions) Send(*s, status);
}

void SimGateway::OnOrderInsert(Session& s, const Packet& in) {
  ST_GwOrderFields f;
  std::memcpy(&f, in.bytes.data() + sizeof(ST_GwPacketHead), sizeof f);
  // Held until the answer and reports are sent; otherwise SetQuotes on another thread could report
  // a fill before the client has learned its order number.
  std::lock_guard lock(m_engineMutex);
  int32_t orderNo = 0;
  EngineEvents events;
  if (const auto why = s.book->Insert(RequestOf(f), &orderNo, &events)) {
    Fail(s, GW_RSP_ORDER_INSERT, in.seq, *why);
    return;
  }
  ST_GwOrderReport o{};
  o.exchange = f.exchange;
  std::memcpy(o.instrument, f.instrument, sizeof o.instrument);
  o.instrument[sizeof o.instrument - 1] = 0;
  o.flags = f.flags;
  o.price = f.price;
  o.quantity = f.quantity;
  o.orderNo = orderNo;
  // The first report shows the order as accepted, with its whole quantity open, even when the
  // insert filled it at once; the fills follow through Report.
  o.status = kWorking;
  o.statusTime = o.insertTime = Now();
  o.openQuantity = f.quantity;
  o.exchangeOrderNo = 900000 + orderNo;
  // Must come before Report, which looks up this entry by the order's place in the book.
  s.reports.push_back(o);
  MarkChanged();
  ST_GwRspOrderInsertBody ack{orderNo, kWorking, o.statusTime};
  if (m_options.withholdReports) return;
  if (m_options.reportBeforeAnswer) SendReport(s, GW_RTN_ORDER | GW_SUCCESS_BIT, in.seq, BytesOfLE(o));
  Reply(s, GW_RSP_ORDER_INSERT | GW_SUCCESS_BIT, in.seq, f.flags, 1, BytesOfLE(ack));
  if (m_options.dropAfterInsert) {
    LogDrop("gateway", "client dropped after an insert answer (fault switch)");
    // Set directly instead of through Drop, so this deliberate cut stays out of the drop counters.
    // The order remains in the book.
    s.dropped = true;
    ::shutdown(s.fd, SHUT_RDWR);
    return;
  }
  if (!m_options.reportBeforeAnswer) SendReport(s, GW_RTN_ORDER | GW_SUCCESS_BIT, in.seq, BytesOfLE(o));
  Report(s, events, in.seq);
}

void SimGateway::OnOrderCancel(Session& s, const Packet& in) {
  const auto orderNo = Peek<int32_t>(in.bytes, offsetof(ST_GwCancelReq, orderNo));
  std::lock_guard lock(m_engineMutex);
  EngineEvents events;
  if (const auto why = s.book->Cancel(orderNo, &events)) {
    Fail(s, GW_RSP_ORDER_CANCEL, in.seq, *why);
    return;
  }
  // The answer goes ahead of the cancel report. Its aux field has room for the low 16 bits of the
  // order number only: 70000 appears as 4464.
  Reply(s, GW_RSP_ORDER_CANCEL | GW_SUCCESS_BIT, in.seq, static_cast<uint16_t>(orderNo & 0xFFFF), 1, {});
  Report(s, events, 0);
}

void SimGateway::OnMaxVolume(Session& s, const Packet& in) {
  ST_GwMaxVolReq r;
  std::memcpy(&r, in.bytes.data(), sizeof r);
  r.instrument[sizeof r.instrument - 1] = 0;
  std::lock_guard lock(m_engineMutex);
  const GatewayQuote* q = m_quotes.Find(r.market, r.instrument);
  // An unknown instrument or a price that is not positive gets a successful answer of 0 hands, not
  // an error.
  ST_GwRspMaxVolumeBody body{r.market, r.codeIndex, r.price, q && r.price > 0 ? s.book->MaxOpenHands(*q, r.price) : 0};
  Reply(s, GW_RSP_MAX_VOLUME | GW_SUCCESS_BIT, in.seq, r.head.aux, 1, BytesOfLE(body));
}

void SimGateway::OnFundsQuery(Session& s, const Packet& in) {
  std::lock_guard lock(m_engineMutex);
  const EngineFunds e = s.book->Funds();
  ST_GwFundsRec f{};
  f.previousBalance = e.balance;
  f.available = e.available;
  f.closeProfit = e.closeProfit;
  f.positionProfit = e.positionProfit;
  f.margin = e.margin;
  f.frozenMargin = e.frozenMargin;
  f.equity = e.equity;
  // Margin as a share of equity: 25000 of 100000 gives 0.25. Zero equity gives 0 to avoid the
  // division.
  f.riskRatio = static_cast<float>(e.equity != 0 ? e.margin / e.equity : 0);
  Reply(s, GW_RSP_QRY_FUNDS | GW_SUCCESS_BIT, in.seq, 0, 1, BytesOfLE(f));
}

template <typename T>
void SimGateway::SendList(Session& s, uint16_t code, uint16_t seq, const std::vector<T>& items) {
  // An empty list still gets one packet, with aux 0xFFFF and count -1, so the client does not wait
  // for records.
  if (items.empty()) {
    Reply(s, code | GW_SUCCESS_BIT, seq, 0xFFFF, -1, {});
    return;
  }
  // The count travels as a signed 16-bit number, so the list is cut at 32767 entries. Each record
  // is a packet of its own with its index and the total.
  const auto n = static_cast<int16_t>(std::min<size_t>(items.size(), 0x7FFF));
  for (int16_t i = 0; i < n; ++i) Reply(s, code | GW_SUCCESS_BIT, seq, static_cast<uint16_t>(i), n, BytesOfLE(items[static_cast<size_t>(i)]));
}

void SimGateway::OnPositionsQuery(Session& s, const Packet& in) {
  std::vector<ST_GwPositionSide> sides;
  {
    // Covers the gathering only. The replies go out after it is released, so a slow client does
    // not hold up the engine; the order and trade queries copy their lists for the same reason.
    std::lock_guard lock(m_engineMutex);
    for (const EnginePosition& p : s.book->Positions()) {
      if (p.position == 0) continue;
      const GatewayQuote* q = m_quotes.Find(p.exchange, p.instrument);
      ST_GwPositionSide side{};
      side.exchange = p.exchange;
      std::memcpy(side.instrument, p.instrument.data(), std::min(p.instrument.size(), sizeof side.instrument - 1));
      side.position = p.position;
      side.today = p.today;
      OrderRequest close;
      close.exchange = p.exchange;
      close.instrument = p.instrument;
      // A long side is closed by selling and a short side by buying.
      close.sell = !p.shortSide;
      close.offset = Offset::Close;
      side.closable = s.book->Closable(close);
      close.offset = Offset::CloseToday;
      side.todayClosable = KnowsCloseToday(p.exchange) ? s.book->Closable(close) : 0;
      // On exchanges that tell today's hands apart, the two answers are added: 3 by plain close
      // and 2 by close today give 5.
      if (KnowsCloseToday(p.exchange)) side.closable += side.todayClosable;
      side.openPrice = p.OpenPrice();
      // The price at which the side could be closed now: the bid for a long, the ask for a short.
      side.lastPrice = q ? (p.shortSide ? q->ask : q->bid) : 0;
      const double mult = q ? q->multiplier : 0;
      // openCost is price times hands before the multiplier. A long of 2 hands with cost 7000, bid
      // 3510 and multiplier 10 gives (7020 - 7000) * 10 = 200. Without a quote the multiplier is
      // 0, and so is the profit.
      side.floatProfit = (p.shortSide ? p.openCost - side.lastPrice * p.position : side.lastPrice * p.position - p.openCost) * mult;
      side.markProfit = side.floatProfit;
      side.flags = p.shortSide ? 0x01 : 0;
      sides.push_back(side);
    }
  }
  const uint16_t code = GW_RSP_QRY_POSITIONS | GW_POSITION_SIDE_BIT;
  const auto n = static_cast<int16_t>(std::min<size_t>(sides.size(), 0x7FFE));
  for (int16_t i = 0; i < n; ++i)
    Reply(s, code | GW_SUCCESS_BIT, in.seq, static_cast<uint16_t>(i), n, BytesOfLE(sides[static_cast<size_t>(i)]));
  // The side form always ends with its own record, aux 0xFFFF and no instrument.
  Reply(s, code | GW_SUCCESS_BIT, in.seq, 0xFFFF, n, BytesOfLE(ST_GwPositionSide{}));
}

void SimGateway::OnOrdersQuery(Session& s, const Packet& in) {
  std::vector<ST_GwOrderReport> reports;
  {
    std::lock_guard lock(m_engineMutex);
    reports = s.reports;
  }
  SendList(s, GW_RSP_QRY_ORDERS, in.seq, reports);
}

void SimGateway::OnTradesQuery(Session& s, const Packet& in) {
  std::vector<ST_GwTradeReport> trades;
  {
    std::lock_guard lock(m_engineMutex);
    trades = s.trades;
  }
  SendList(s, GW_RSP_QRY_TRADES, in.seq, trades);
}

// The confirmation is counted and gets no answer.
void SimGateway::OnSettlementConfirm(Session&, const Packet&) { ++m_confirms; }

// The shutdown makes the next read in Serve fail, so a logout ends on the same path as a lost
// connection and the day is kept there.
void SimGateway::OnLogout(Session& s, const Packet&) {
  ++m_logouts;
  ::shutdown(s.fd, SHUT_RDWR);
}

void SimGateway::SetQuotes(const std::vector<GatewayQuote>& quotes) {
  std::lock_guard sessions(m_mutex);
  std::lock_guard lock(m_engineMutex);
  // The whole batch is set before a book is stepped, so orders are matched against the new quotes
  // together. Only books of connected sessions are stepped; days waiting in m_days stay as they
  // are.
  for (const GatewayQuote& q : quotes) m_quotes.Set(q);
  for (auto& s : m_sessions) {
    if (s->book == nullptr) continue;
    EngineEvents events;
    s->book->Step(&events);
    Report(*s, events, 0);
  }
}

}  // namespace sim
