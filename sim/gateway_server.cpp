#include "sim/gateway_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "trade/session/gateway_wire.h"

namespace sim {

namespace {

constexpr uint8_t kTradingOpen = 8;
const char kSimSessionKey[] = "13572468";
const char kExchangeCodes[kGwExchangeCount] = {'0', '1', '2', '5', '3'};

int32_t Now() { return static_cast<int32_t>(std::time(nullptr)); }

}  // namespace

struct SimGateway::Session {
  int fd = -1;
  std::mutex writeMutex;
  std::atomic<bool> dropped{false};
  SimClock::time_point connectedAt = SimClock::now();
  bool loggedIn = false;
  uint16_t slot = 0;
  uint16_t accountId = 0;
  const GatewayAccount* account = nullptr;
  std::vector<ST_GwOrderReport> orders;
  std::vector<ST_GwTradeReport> trades;
  std::vector<ST_GwPositionSide> positions;
};

SimGateway::SimGateway(GatewayOptions options) : m_options(std::move(options)) {}

SimGateway::~SimGateway() { Stop(); }

bool SimGateway::Start(uint16_t port) {
  return m_listener.Start(port, [this](int fd) { Accept(fd); }, "gateway", m_options.limits.acceptPauseMs);
}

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
  if (!WriteAll(s.fd, bytes.data(), bytes.size()) && (errno == EAGAIN || errno == EWOULDBLOCK))
    Drop(s, m_drops.slow, "it took nothing within the send stall time");
}

void SimGateway::Stop() {
  if (!m_listener.Stop()) return;
  DropClients();
  m_threads.JoinAll();
}

void SimGateway::SendRaw(const Bytes& bytes) {
  std::lock_guard lock(m_mutex);
  for (auto& s : m_sessions) Write(*s, bytes);
}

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
    if (complement != static_cast<uint16_t>(~n) || n > (1u << 20)) break;
    if (!s.loggedIn && n > limits.preLoginFrameCap) {
      Drop(s, m_drops.oversized, "a frame larger than any hello or login before it logged in");
      break;
    }
    Bytes payload(n);
    if (n && !read(payload.data(), n)) break;
    ++m_packetsIn;
    if (n) Handle(*session, payload);
  }
  {
    std::lock_guard lock(m_mutex);
    m_sessions.erase(std::remove(m_sessions.begin(), m_sessions.end(), session), m_sessions.end());
  }
  ::close(session->fd);
}

void SimGateway::Handle(Session& s, const Bytes& raw) {
  const bool enciphered = raw.size() >= 2 && raw[0] == 0xFF && raw[1] == 0xFF;
  Bytes packet;
  if (enciphered) {
    if (!GatewayOpen(raw, m_options.fixedKey, &packet)) return;
  } else {
    packet = raw;
  }

  auto send = [&](const Bytes& p) {
    Write(s, GatewayFrame(m_options.encipherReplies ? GatewaySeal(p, kSimSessionKey, m_options.fixedKey) : p));
  };
  auto reply = [&](uint16_t code, uint16_t seq, uint16_t aux, int16_t count, const Bytes& body) {
    ST_GwReplyHead h{code, static_cast<uint32_t>(sizeof h + body.size()), seq, aux, count, 0, s.slot, s.accountId};
    Bytes p = BytesOfLE(h);
    p.insert(p.end(), body.begin(), body.end());
    send(p);
  };
  auto fail = [&](uint16_t code, uint16_t seq, const std::string& text) {
    ST_GwReplyHead h{code, static_cast<uint32_t>(sizeof h + text.size()), seq, 0, 0,
                     static_cast<int16_t>(text.size()), s.slot, s.accountId};
    Bytes p = BytesOfLE(h);
    p.insert(p.end(), text.begin(), text.end());
    send(p);
  };

  if (packet[0] == GW_HELLO && !enciphered) {
    const auto l1 = Peek<uint16_t>(packet, 1);
    const auto l2 = Peek<uint16_t>(packet, 3 + l1);
    const size_t tail = 5u + l1 + l2 + 6;
    if (packet.size() < tail) return;
    {
      std::lock_guard lock(m_mutex);
      m_lastHello.assign(packet.begin() + tail, packet.end());
      while (!m_lastHello.empty() && m_lastHello.back() == '\0') m_lastHello.pop_back();
    }
    ++m_hellos;
    Bytes status(6 + kGwExchangeCount + 4 * kGwExchangeCount, 0);
    Poke<uint16_t>(status, 0, static_cast<uint16_t>(static_cast<uint16_t>(GW_STATUS) | GW_STATUS_STATES));
    Poke<uint32_t>(status, 2, static_cast<uint32_t>(status.size()));
    for (int i = 0; i < kGwExchangeCount; ++i) {
      status[6 + i] = kTradingOpen;
      Poke<uint32_t>(status, 11 + 4 * i, static_cast<uint32_t>(Now()));
    }
    send(status);
    return;
  }

  if (packet.size() < sizeof(ST_GwPacketHead)) return;
  const auto code = Peek<uint16_t>(packet, 0);
  const auto own = Peek<uint32_t>(packet, 2);
  const auto seq = Peek<uint16_t>(packet, 6);
  if (own < sizeof(ST_GwPacketHead) || own > packet.size()) return;
  packet.resize(own);

  if (code == GW_LOGIN) {
    m_lastLoginSeq = seq;
    const uint16_t count = Peek<uint16_t>(packet, 10);
    if (!enciphered || count == 0 || packet.size() < 12 + size_t{count} * sizeof(ST_GwLoginEntry)) {
      fail(GW_RSP_LOGIN, seq, "登录请求无效");
      return;
    }
    ST_GwLoginEntry e;
    std::memcpy(&e, packet.data() + 12, sizeof e);
    s.slot = e.slot;
    s.accountId = e.accountId;
    e.userId[sizeof e.userId - 1] = e.password[sizeof e.password - 1] = 0;
    const GatewayAccount* found = nullptr;
    for (const auto& a : m_options.accounts)
      if (a.userId == e.userId) found = &a;
    if (found == nullptr || found->password != e.password) {
      fail(GW_RSP_LOGIN, seq, "资金帐号或密码错误");
      return;
    }
    s.loggedIn = true;
    s.account = found;
    ++m_logins;
    Bytes body(25, 0);
    std::memcpy(body.data(), found->name.data(), std::min<size_t>(found->name.size(), 8));
    Poke<int32_t>(body, 21, m_options.tradingDay);
    reply(GW_RSP_LOGIN | GW_SUCCESS_BIT, seq, 0, 1, body);
    for (int i = 0; i < kGwExchangeCount; ++i)
      reply(GW_TRADING_CODE | GW_SUCCESS_BIT, 0, static_cast<uint16_t>(kExchangeCodes[i] | (i << 8)), 1, {});
    const std::string statement = "结算单 " + std::to_string(m_options.tradingDay) + "\r\n期初结存 " +
                                  std::to_string(static_cast<long>(found->balance));
    reply(GW_SETTLEMENT | GW_SUCCESS_BIT, 0, 0, 1, Bytes(statement.begin(), statement.end()));
    const std::string title = "通知", text = "模拟网关运行正常";
    Bytes notice(13, 0);
    Poke<int16_t>(notice, 9, static_cast<int16_t>(title.size()));
    Poke<int16_t>(notice, 11, static_cast<int16_t>(text.size()));
    notice.insert(notice.end(), title.begin(), title.end());
    notice.insert(notice.end(), text.begin(), text.end());
    reply(GW_NOTICE | GW_SUCCESS_BIT, 0, 0, 1, notice);
    return;
  }

  if (!s.loggedIn || own < sizeof(ST_GwAccountReq) || Peek<uint16_t>(packet, 14) != s.accountId) {
    fail(static_cast<uint16_t>(code | 0x8000), seq, "未登录");
    return;
  }

  auto findQuote = [&](char exchange, const char* instrument) -> const GatewayQuote* {
    for (const auto& q : m_options.quotes)
      if (q.exchange == exchange && q.instrument == instrument) return &q;
    return nullptr;
  };
  auto applyFill = [&](ST_GwOrderReport& o, double price) {
    const bool sell = o.flags & 0x01, close = o.flags & 0x0A;
    const bool shortSide = close ? !sell : sell;
    ST_GwPositionSide* pos = nullptr;
    for (auto& p : s.positions)
      if (std::strcmp(p.instrument, o.instrument) == 0 && ((p.flags & 1) != 0) == shortSide) pos = &p;
    if (pos == nullptr) {
      s.positions.push_back({});
      pos = &s.positions.back();
      pos->exchange = o.exchange;
      std::memcpy(pos->instrument, o.instrument, sizeof pos->instrument);
      pos->flags = shortSide ? 1 : 0;
    }
    const int32_t delta = close ? -o.quantity : o.quantity;
    if (!close) pos->openPrice = (pos->openPrice * pos->position + price * o.quantity) / (pos->position + o.quantity);
    pos->position = std::max(0, pos->position + delta);
    pos->closable = pos->position;
    if (!close) pos->today += o.quantity;
    pos->lastPrice = price;

    ST_GwTradeReport t{};
    t.exchange = o.exchange;
    std::memcpy(t.instrument, o.instrument, sizeof t.instrument);
    t.flags = o.flags;
    t.price = price;
    t.quantity = o.quantity;
    t.time = Now();
    t.tradeNo = m_nextTradeNo++;
    t.exchangeOrderNo = o.exchangeOrderNo;
    t.orderNo = o.orderNo;
    t.openQuantity = 0;
    t.status = 'c';
    s.trades.push_back(t);
    reply(GW_RTN_TRADE | GW_SUCCESS_BIT, 0, 0, 1, BytesOfLE(t));
    o.status = 'c';
    o.fillPrice = price;
    o.filledQuantity = o.quantity;
    o.openQuantity = 0;
    o.statusTime = t.time;
  };
  auto sendList = [&](uint16_t rsp, const auto& items) {
    if (items.empty()) {
      reply(rsp | GW_SUCCESS_BIT, seq, 0xFFFF, -1, {});
      return;
    }
    for (size_t i = 0; i < items.size(); ++i)
      reply(rsp | GW_SUCCESS_BIT, seq, static_cast<uint16_t>(i), static_cast<int16_t>(items.size()), BytesOfLE(items[i]));
  };

  switch (code) {
    case GW_ORDER_INSERT: {
      if (own < sizeof(ST_GwOrderReq)) return;
      ST_GwOrderFields f;
      std::memcpy(&f, packet.data() + sizeof(ST_GwPacketHead), sizeof f);
      f.instrument[sizeof f.instrument - 1] = 0;
      const GatewayQuote* q = findQuote(f.exchange, f.instrument);
      if (q == nullptr || f.quantity <= 0) {
        fail(GW_RSP_ORDER_INSERT, seq, q == nullptr ? "合约代码错误" : "委托数量错误");
        return;
      }
      ST_GwOrderReport o{};
      o.exchange = f.exchange;
      std::memcpy(o.instrument, f.instrument, sizeof o.instrument);
      o.flags = f.flags;
      o.price = f.price;
      o.quantity = f.quantity;
      o.orderNo = m_nextOrderNo++;
      o.status = 'a';
      o.statusTime = o.insertTime = Now();
      o.openQuantity = f.quantity;
      o.exchangeOrderNo = 900000 + o.orderNo;
      Bytes ack(9, 0);
      Poke<int32_t>(ack, 0, o.orderNo);
      ack[4] = static_cast<uint8_t>(o.status);
      Poke<int32_t>(ack, 5, o.statusTime);
      reply(GW_RSP_ORDER_INSERT | GW_SUCCESS_BIT, seq, f.flags, 1, ack);
      reply(GW_RTN_ORDER | GW_SUCCESS_BIT, seq, 0, 1, BytesOfLE(o));
      if (const auto fill = MatchAt(*q, f.flags & 0x01, f.price)) {
        applyFill(o, *fill);
        reply(GW_RTN_ORDER | GW_SUCCESS_BIT, seq, 0, 1, BytesOfLE(o));
      }
      s.orders.push_back(o);
      return;
    }
    case GW_ORDER_CANCEL: {
      if (own < sizeof(ST_GwCancelReq)) return;
      const auto orderNo = Peek<int32_t>(packet, 65);
      for (auto& o : s.orders) {
        if (o.orderNo != orderNo || o.status != 'a') continue;
        o.status = 'd';
        o.cancelTime = o.statusTime = Now();
        o.openQuantity = 0;
        reply(GW_RSP_ORDER_CANCEL | GW_SUCCESS_BIT, seq, static_cast<uint16_t>(orderNo & 0xFFFF), 1, {});
        reply(GW_RTN_ORDER_CANCELLED | GW_SUCCESS_BIT, 0, 0, 1, BytesOfLE(o));
        return;
      }
      fail(GW_RSP_ORDER_CANCEL, seq, "撤单失败: 委托不可撤");
      return;
    }
    case GW_QRY_MAX_VOLUME: {
      if (own < sizeof(ST_GwMaxVolReq)) return;
      ST_GwMaxVolReq r;
      std::memcpy(&r, packet.data(), sizeof r);
      Bytes body(15, 0);
      body[0] = static_cast<uint8_t>(r.market);
      Poke<int16_t>(body, 1, r.codeIndex);
      Poke<double>(body, 3, r.price);
      Poke<int32_t>(body, 11, r.price > 0 ? static_cast<int32_t>(s.account->balance / (r.price * 10 * 0.1)) : 0);
      reply(GW_RSP_MAX_VOLUME | GW_SUCCESS_BIT, seq, r.head.aux, 1, body);
      return;
    }
    case GW_QRY_FUNDS: {
      ST_GwFundsRec f{};
      double margin = 0;
      for (const auto& p : s.positions) margin += p.position * p.openPrice * 10 * 0.1;
      f.previousBalance = s.account->balance;
      f.margin = margin;
      f.available = s.account->balance - margin;
      f.equity = s.account->balance;
      f.riskRatio = static_cast<float>(margin / s.account->balance);
      reply(GW_RSP_QRY_FUNDS | GW_SUCCESS_BIT, seq, 0, 1, BytesOfLE(f));
      return;
    }
    case GW_QRY_POSITIONS: sendList(GW_RSP_QRY_POSITIONS | GW_POSITION_SIDE_BIT, s.positions); return;
    case GW_QRY_ORDERS: sendList(GW_RSP_QRY_ORDERS, s.orders); return;
    case GW_QRY_TRADES: sendList(GW_RSP_QRY_TRADES, s.trades); return;
    case GW_SETTLEMENT_CONFIRM: ++m_confirms; return;
    case GW_LOGOUT: ::shutdown(s.fd, SHUT_RDWR); return;
    default: return;
  }
}

}  // namespace sim
