/*
 * One thread runs a poll loop over a wake descriptor, a TCP listener, a UDP socket on the next
 * port and the client sockets. Bytes from a client are cut into length-prefixed frames, which
 * drive a SCRAM login first and afterwards count as keep-alives or go to the packet handler.
 * Answers and pushes from any thread are appended to the client's outbox under mutex_, and the
 * loop thread alone writes them to the socket. A client that breaks a limit is only marked, and
 * the loop closes it. Start must come before any traffic, and Stop joins the thread before it
 * closes the shared descriptors.
 */
#include "sim/quote_server.h"

#include "platform/afx/bytes.h"
#include "platform/afx/random.h"
#include "sim/tcp_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

// The server side of the quote wire, its framing written apart from the client so the two check
// each other; only the SCRAM computations are shared. The frames are described in
// platform/comm/PROTOCOL.md.
namespace {

// Counts the type byte too, so the largest packet Push accepts is one byte shorter.
constexpr uint32_t kMaxFrameBody = 16u << 20;
constexpr size_t kReqHeadSize = 12;
constexpr size_t kSaltSize = 16;
constexpr uint16_t kProtocolVersion = 2;
constexpr int32_t kRefusedBadCredentials = 1;
// The client sends kLogin, kClientFinal and kKeepAlive, and kPacket travels both ways; the rest go
// out from here.
enum : uint8_t {
  kChallenge = 0x01,
  kLogin = 0x02,
  kLoginOk = 0x03,
  kLoginRefused = 0x04,
  kKeepAlive = 0x05,
  kKeepAliveAck = 0x06,
  kServerFirst = 0x07,
  kClientFinal = 0x08,
  kServerFinal = 0x09,
  kPacket = 0x10,
};

// The length counts the type byte but not its own four bytes: an empty payload gives length 1 and
// five bytes in all.
std::string Frame(uint8_t type, const void* payload, size_t size) {
  uint32_t length = static_cast<uint32_t>(size + 1);
  std::string out(reinterpret_cast<const char*>(&length), 4);
  out.push_back(static_cast<char>(type));
  out.append(static_cast<const char*>(payload), size);
  return out;
}

constexpr size_t kSpeedDatagram = 64;
// Delayed speed-test answers waiting at once; datagrams past it go unanswered.
constexpr size_t kMaxDelayedAnswers = 4096;
// Refuse sends the byte count of this text in a single byte, so it has to stay within 255 bytes.
const char kRefusalText[] = "用户名或密码错误";

// Leaves nothing open on failure, so Start can simply try another pair of ports.
int BindUdpLoopback(uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

// Used with mutex_ held. Destroying a Client does not close its fd, so the loop closes the
// descriptor before it erases the entry.
struct QuoteServer::Client {
  int id = 0;
  int fd = -1;
  std::string in;  // bytes of frames not yet complete
  // In kNone no challenge was sent, and HandleLogin closes a client that sends a frame in that
  // state.
  enum class Login { kNone, kChallenged, kServerFirstSent } login = Login::kNone;
  ScramServer scram;
  bool loggedIn = false;
  // Lets a refusal leave first: Flush reports the client as finished once the outbox is empty.
  bool closeAfterFlush = false;
  bool dropped = false;  // broke a limit: closed on the loop's next pass, nothing more queued
  std::string outbox;
  // The login deadline runs from here and does not move, so a client cannot stretch it by sending
  // a little at a time; lastIn moves with every read.
  sim::SimClock::time_point connectedAt;
  sim::SimClock::time_point lastIn;
};

QuoteServer::QuoteServer(QuoteServerOptions options)
    : options_(options), acceptBackoff_("quote server", options.limits.acceptPauseMs) {}

QuoteServer::~QuoteServer() { Stop(); }

bool QuoteServer::Start() {
  if (thread_.joinable()) return false;
  // With port 0 the neighbour of the chosen TCP port may be taken, so another pair is tried, up to
  // 50 times. A fixed port gets one attempt.
  for (int attempt = 0; attempt < 50 && listenFd_ < 0; ++attempt) {
    uint16_t p = 0;
    int tcp = sim::ListenLoopback(options_.port, &p, SOCK_NONBLOCK);
    if (tcp < 0) return false;
    // Port 65535 has no neighbour: the cast would wrap to 0, and binding to 0 would take some
    // unrelated free port.
    int udp = p == 65535 ? -1 : BindUdpLoopback(static_cast<uint16_t>(p + 1));
    if (udp < 0) {
      ::close(tcp);
      if (options_.port != 0) return false;
      continue;
    }
    listenFd_ = tcp;
    udpFd_ = udp;
    port_ = p;
  }
  wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // Also catches the case that all attempts failed. What was opened stays open until Stop, which
  // the destructor calls.
  if (listenFd_ < 0 || wakeFd_ < 0) return false;
  // Cleared before the thread starts, or a server started again after Stop would leave its loop at
  // once.
  stop_ = false;
  thread_ = std::thread([this] { Loop(); });
  return true;
}

// May be called repeatedly. The join comes first because the loop still polls these descriptors;
// the handler must not call this, since the server thread would be joining itself.
void QuoteServer::Stop() {
  if (thread_.joinable()) {
    stop_ = true;
    Wake();
    thread_.join();
  }
  for (int* fd : {&listenFd_, &udpFd_, &wakeFd_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

// Writes add up in the eventfd's counter and one read clears it, so many wakes between two polls
// cost a single pass.
void QuoteServer::Wake() {
  uint64_t one = 1;
  if (wakeFd_ >= 0) (void)!::write(wakeFd_, &one, sizeof one);
}

bool QuoteServer::AddAccount(const std::string& user, std::string_view password) {
  uint8_t salt[kSaltSize];
  if (!FillRandom(salt, sizeof salt)) return false;
  // The derivation runs before the lock is taken, so its iterations do not hold up the loop. An
  // account of the same name is replaced.
  ScramVerifier v = DeriveScramVerifier(password, std::string_view(reinterpret_cast<const char*>(salt), sizeof salt),
                                        options_.scramIterations);
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  accounts_[user] = v;
  return true;
}

void QuoteServer::SetLoginReply(int16_t serverDay, int32_t curVersion, int32_t minVersion) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  options_.serverDay = serverDay;
  options_.curVersion = curVersion;
  options_.minVersion = minVersion;
}

// The loop calls the handler under this same lock, so when another thread returns from here the
// old handler is neither running nor called again.
void QuoteServer::SetPacketHandler(PacketHandler handler) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  handler_ = std::move(handler);
}

// Marks and counts a client once, however many limits it breaks. The socket stays open here
// because callers still hold the reference and may be on other threads.
void QuoteServer::Drop(Client& c, std::atomic<int>& count, const char* why) {
  if (c.dropped) return;
  c.dropped = true;
  ++count;
  char line[120];
  std::snprintf(line, sizeof line, "client %d dropped: %s", c.id, why);
  sim::LogDrop("quote server", line);
}

bool QuoteServer::Queue(Client& c, const std::string& bytes) {
  if (c.dropped) return false;
  // Reports success although the bytes vanish, so to a caller of Push a black hole looks like a
  // working connection.
  if (blackHole_ && c.loggedIn) return true;
  // Taking the smaller value keeps the unsigned subtraction from wrapping. With a cap of 100 and
  // 90 bytes waiting, 10 more fit and 11 drop the client.
  if (bytes.size() > options_.limits.outboxCap - std::min(c.outbox.size(), options_.limits.outboxCap)) {
    Drop(c, drops_.slow, "it reads too slowly for what waits in its outbox");
    Wake();
    return false;
  }
  c.outbox += bytes;
  // The poll in progress may not be watching this socket for POLLOUT, so it has to be started
  // again or the bytes would wait for other traffic.
  Wake();
  return true;
}

// True means the packet was accepted for the client, not that it has left or arrived.
bool QuoteServer::Push(int client, const void* packet, size_t size) {
  if (packet == nullptr || size < kReqHeadSize || size >= kMaxFrameBody) return false;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto it = clients_.find(client);
  if (it == clients_.end() || !it->second->loggedIn) return false;
  return Queue(*it->second, Frame(kPacket, packet, size));
}

std::vector<int> QuoteServer::LoggedInClients() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  std::vector<int> ids;
  for (const auto& [id, c] : clients_) {
    if (c->loggedIn && !c->dropped) ids.push_back(id);
  }
  return ids;
}

std::string QuoteServer::ClientUser(int client) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto it = clients_.find(client);
  // The SCRAM state has a user name from the first login message on, before anything is proven, so
  // loggedIn decides.
  return it == clients_.end() || !it->second->loggedIn ? std::string() : it->second->scram.User();
}

std::vector<int> QuoteServer::ClientsOfUser(const std::string& user) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  std::vector<int> ids;
  for (const auto& [id, c] : clients_)
    if (c->loggedIn && !c->dropped && c->scram.User() == user) ids.push_back(id);
  return ids;
}

// Only raises a flag; the loop thread closes the sockets, so connections may still be open when
// this returns.
void QuoteServer::DropAll() {
  dropAll_ = true;
  Wake();
}

void QuoteServer::SetWithholdReplies(bool on) { withhold_ = on; }

void QuoteServer::SetBlackHoleAfterLogin(bool on) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  blackHole_ = on;
  if (!on) return;
  for (auto& [id, c] : clients_) {
    // Throws away what already waits, even the rest of a frame that was partly sent.
    if (c->loggedIn) c->outbox.clear();
  }
}

// Works before login too. The result says only that the client exists, not that the outbox took
// the bytes.
bool QuoteServer::SendMalformed(int client, Malformed kind) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto it = clients_.find(client);
  if (it == clients_.end()) return false;
  std::string bytes;
  switch (kind) {
    case Malformed::kOversizedLength: {
      // One above the largest allowed length, followed by just 16 bytes of the claimed body.
      uint32_t n = kMaxFrameBody + 1;
      bytes.assign(reinterpret_cast<const char*>(&n), 4);
      bytes += std::string(16, '\x10');
      break;
    }
    case Malformed::kZeroLength:
      // A zero length leaves no room even for the type byte.
      bytes.assign(4, '\0');
      break;
    case Malformed::kShortPacket: {
      // The frame itself is correct, but five bytes are fewer than the 12 of a request head.
      const char shortPacket[5] = {0x00, 0x05, 0x00, 0x00, 0x00};
      bytes = Frame(kPacket, shortPacket, sizeof shortPacket);
      break;
    }
  }
  Queue(*it->second, bytes);
  return true;
}

std::string QuoteServer::ReceivedBytes() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return received_;
}

// Takes waiting connections until accept4 fails, which on this non-blocking listener also happens
// when none is left.
void QuoteServer::Accept() {
  while (true) {
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      // The connection stays pending and the listener readable: rest instead of polling it at once.
      if (const int pause = acceptBackoff_.OnError(errno)) acceptPausedUntil_ = sim::After(pause);
      return;
    }
    acceptBackoff_.OnAccepted();
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto c = std::make_unique<Client>();
    c->id = nextClient_++;
    c->fd = fd;
    c->connectedAt = c->lastIn = sim::SimClock::now();
    // A client accepted while replies are withheld stays in kNone, so switching them on later does
    // not let it log in on this connection.
    if (!withhold_) {
      std::string p;
      AppendLE(p, kProtocolVersion);
      Queue(*c, Frame(kChallenge, p.data(), p.size()));
      c->login = Client::Login::kChallenged;
    }
    clients_[c->id] = std::move(c);
  }
}

// Echoes the client's datagram with this server's capacity and user count, at once or after the
// server's delay.
void QuoteServer::AnswerSpeedTest() {
  // One byte larger than a valid datagram, so a longer one is seen as 65 bytes and ignored instead
  // of being cut to 64 and answered.
  uint8_t d[kSpeedDatagram + 1];
  sockaddr_in from{};
  socklen_t len = sizeof from;
  ssize_t n;
  while ((n = ::recvfrom(udpFd_, d, sizeof d, 0, reinterpret_cast<sockaddr*>(&from), &len)) >= 0) {
    const socklen_t fromLen = len;
    // recvfrom overwrites the length, so it is reset before the checks below can skip to the next
    // datagram.
    len = sizeof from;
    if (n != static_cast<ssize_t>(kSpeedDatagram) || withhold_ || options_.withholdSpeedTest) continue;
    int32_t users = options_.reportedUsers;
    if (users < 0) {
      users = 0;
      for (const auto& [id, c] : clients_) users += c->loggedIn ? 1 : 0;
    }
    // Bytes 14 to 21 are replaced; the others go back as they came.
    StoreLE(d + 14, options_.capacity);
    StoreLE(d + 18, users);
    ++speedAnswers_;
    if (options_.speedTestDelayMs <= 0) {
      ::sendto(udpFd_, d, kSpeedDatagram, 0, reinterpret_cast<sockaddr*>(&from), fromLen);
    } else if (delayedAnswers_.size() < kMaxDelayedAnswers) {
      // Every answer gets the same delay, so appending keeps the queue in due order, which
      // SendDueSpeedAnswers relies on when it looks only at the front.
      delayedAnswers_.push_back({sim::After(options_.speedTestDelayMs),
                                 std::string(reinterpret_cast<const char*>(d), kSpeedDatagram),
                                 std::string(reinterpret_cast<const char*>(&from), fromLen)});
    }
  }
}

int QuoteServer::SendDueSpeedAnswers() {
  const auto now = sim::SimClock::now();
  while (!delayedAnswers_.empty() && delayedAnswers_.front().due <= now) {
    const DelayedAnswer& a = delayedAnswers_.front();
    ::sendto(udpFd_, a.datagram.data(), a.datagram.size(), 0, reinterpret_cast<const sockaddr*>(a.to.data()),
             static_cast<socklen_t>(a.to.size()));
    delayedAnswers_.pop_front();
  }
  if (delayedAnswers_.empty()) return -1;
  // The cast cuts off fractions, so one is added: 2.7 ms left gives 3. Waiting only 2 would wake
  // the loop before the answer is due.
  return static_cast<int>(
             std::chrono::duration_cast<std::chrono::milliseconds>(delayedAnswers_.front().due - now).count()) + 1;
}

// An unknown user, a failed nonce and a wrong proof all end here with the same code and text.
void QuoteServer::Refuse(Client& c) {
  ++refused_;
  std::string p;
  AppendLE(p, kRefusedBadCredentials);
  AppendLE(p, static_cast<uint8_t>(std::strlen(kRefusalText)));
  p += kRefusalText;
  Queue(c, Frame(kLoginRefused, p.data(), p.size()));
  c.closeAfterFlush = true;
}

// login -> int32 client version, client-first; then client-final. False closes the client.
bool QuoteServer::HandleLogin(Client& c, uint8_t type, const std::vector<uint8_t>& payload) {
  const auto* text = reinterpret_cast<const char*>(payload.data());
  const size_t n = payload.size();
  if (c.login == Client::Login::kChallenged) {
    // Testing n <= 4 first keeps n - 4 from wrapping. The four version bytes are skipped without
    // being checked.
    if (type != kLogin || n <= 4 || n - 4 > kScramMaxMessage) return false;
    if (c.scram.TakeClientFirst(std::string_view(text + 4, n - 4)) != nullptr) return false;
    if (withhold_) return true;
    auto account = accounts_.find(c.scram.User());
    std::string nonce;
    if (account == accounts_.end() || !MakeScramNonce(nonce)) {
      Refuse(c);
      return true;
    }
    // The login faults change this copy, so the stored account stays intact. Flipping a bit of the
    // server key spoils only the server's signature; the client's proof is checked against the
    // stored key.
    ScramVerifier v = account->second;
    if (badSignature_) v.serverKey[0] ^= 1;
    if (announcedIterations_ != 0) v.iterations = announcedIterations_;
    std::string first = c.scram.ServerFirst(v, nonce);
    Queue(c, Frame(kServerFirst, first.data(), first.size()));
    c.login = Client::Login::kServerFirstSent;
    return true;
  }
  if (c.login != Client::Login::kServerFirstSent || type != kClientFinal || n == 0 || n > kScramMaxMessage) {
    return false;
  }
  if (withhold_) return true;
  std::string final;
  // A malformed message closes the connection without a word, while a wrong proof is answered with
  // a refusal first.
  switch (c.scram.TakeClientFinal(std::string_view(text, n), final)) {
    case ScramServer::Check::kMalformed:
      return false;
    case ScramServer::Check::kWrongProof:
      Refuse(c);
      return true;
    case ScramServer::Check::kProven:
      break;
  }
  Queue(c, Frame(kServerFinal, final.data(), final.size()));
  std::string p;
  AppendLE(p, options_.serverDay);
  AppendLE(p, options_.curVersion);
  AppendLE(p, options_.minVersion);
  Queue(c, Frame(kLoginOk, p.data(), p.size()));
  // Set only after both answers are queued: with the black hole on, Queue discards bytes for a
  // logged-in client, and the login would go unanswered.
  c.loggedIn = true;
  return true;
}

// False closes the client: it broke the protocol or failed to log in.
bool QuoteServer::HandleFrame(Client& c, uint8_t type, const std::vector<uint8_t>& payload) {
  // Until login every frame type lands here, so an early keep-alive or packet closes the client.
  if (!c.loggedIn) return HandleLogin(c, type, payload);
  if (type == kKeepAlive) {
    ++keepAlives_;
    if (!withhold_) Queue(c, Frame(kKeepAliveAck, nullptr, 0));
    return true;
  }
  // Other types, including late login frames, are ignored.
  if (type != kPacket) return true;
  if (payload.size() < kReqHeadSize) return false;
  // Runs with mutex_ held, and the packet bytes are valid only during the call.
  if (!withhold_ && handler_) handler_(c.id, payload.data(), payload.size());
  return true;
}

// frame -> uint32 length (type and payload), uint8 type, payload
bool QuoteServer::ReadClient(Client& c) {
  uint8_t buf[65536];
  while (true) {
    ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
    if (n == 0) return false;
    // An empty socket is the normal end of reading; after an interruption poll reports the socket
    // again.
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    c.lastIn = sim::SimClock::now();
    if (options_.captureReceived) received_.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
    c.in.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
    // Walks over the complete frames; the bytes used are erased once after the loop, and a partial
    // frame stays for the next read.
    size_t pos = 0;
    while (c.in.size() - pos >= 4) {
      uint32_t length = LoadLE<uint32_t>(c.in.data() + pos);
      // Before login only the login frames are plausible; a larger claim is not buffered.
      if (!c.loggedIn && length > options_.limits.preLoginFrameCap) {
        Drop(c, drops_.oversized, "a frame larger than any login before it logged in");
        return false;
      }
      if (length == 0 || length > kMaxFrameBody) return false;
      if (c.in.size() - pos - 4 < length) break;
      uint8_t type = static_cast<uint8_t>(c.in[pos + 4]);
      // For length 3 the type is at pos + 4, the payload takes the two bytes from pos + 5, and the
      // next frame begins 7 bytes after this one.
      std::vector<uint8_t> payload(c.in.begin() + static_cast<std::ptrdiff_t>(pos + 5),
                                   c.in.begin() + static_cast<std::ptrdiff_t>(pos + 4 + length));
      pos += 4 + length;
      if (!HandleFrame(c, type, payload)) return false;
    }
    c.in.erase(0, pos);
  }
}

bool QuoteServer::Flush(Client& c) {
  while (!c.outbox.empty()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE would end
    // the process. A partial send leaves the rest in the outbox.
    ssize_t n = ::send(c.fd, c.outbox.data(), c.outbox.size(), MSG_NOSIGNAL);
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    lastSent_ = sim::SimClock::now().time_since_epoch().count();
    c.outbox.erase(0, static_cast<size_t>(n));
  }
  return !c.closeAfterFlush;
}

int QuoteServer::ExpireClients() {
  const auto now = sim::SimClock::now();
  const sim::ClientLimits& l = options_.limits;
  auto next = sim::SimClock::time_point::max();
  for (auto& [id, c] : clients_) {
    if (c->dropped) {
      next = now;  // closed on this pass
      continue;
    }
    // Only received bytes extend the idle deadline; pushes to a silent client do not.
    const auto deadline = c->loggedIn ? c->lastIn + std::chrono::milliseconds(l.idleTimeoutMs)
                                      : c->connectedAt + std::chrono::milliseconds(l.loginTimeoutMs);
    if (deadline <= now) {
      if (c->loggedIn)
        Drop(*c, drops_.idle, "sent nothing within the idle timeout");
      else
        Drop(*c, drops_.loginTimeouts, "did not log in within the login deadline");
      next = now;
    } else {
      next = std::min(next, deadline);
    }
  }
  // The listener is left out of the poll during a pause, so the timeout has to end when the pause
  // does.
  if (acceptPausedUntil_ > now) next = std::min(next, acceptPausedUntil_);
  if (next == sim::SimClock::time_point::max()) return -1;
  // A client already marked as dropped sets next to now, which gives a timeout of 1 ms.
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count()) + 1;
}

void QuoteServer::Loop() {
  while (!stop_) {
    int timeout;
    bool accepting;
    // The first three entries are fixed, and client i sits at index 3 + i with its id in ids[i];
    // the code after the poll depends on this layout.
    std::vector<pollfd> fds = {{wakeFd_, POLLIN, 0}, {listenFd_, POLLIN, 0}, {udpFd_, POLLIN, 0}};
    std::vector<int> ids;
    {
      std::lock_guard<std::recursive_mutex> lock(mutex_);
      timeout = ExpireClients();
      const int answerDue = SendDueSpeedAnswers();
      if (answerDue >= 0 && (timeout < 0 || answerDue < timeout)) timeout = answerDue;
      accepting = acceptPausedUntil_ <= sim::SimClock::now();
      for (const auto& [id, c] : clients_) {
        fds.push_back({c->fd, static_cast<short>(POLLIN | (c->outbox.empty() ? 0 : POLLOUT)), 0});
        ids.push_back(id);
      }
    }
    // poll skips negative descriptors, so the later indexes stay the same.
    if (!accepting) fds[1].fd = -1;
    if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
    uint64_t drained;
    if (fds[0].revents & POLLIN) (void)!::read(wakeFd_, &drained, sizeof drained);
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (dropAll_.exchange(false)) {
      for (auto& [id, c] : clients_) ::close(c->fd);
      clients_.clear();
      // The ids gathered before the poll name closed clients now, so the pass starts over.
      continue;
    }
    if (accepting && (fds[1].revents & POLLIN)) Accept();
    if (fds[2].revents & POLLIN) AnswerSpeedTest();
    for (size_t i = 0; i < ids.size(); ++i) {
      auto it = clients_.find(ids[i]);
      if (it == clients_.end()) continue;
      Client& c = *it->second;
      bool alive = !c.dropped;
      // A hang-up or error also goes to ReadClient, where recv reports it after any bytes still
      // waiting.
      if (alive && (fds[3 + i].revents & (POLLIN | POLLHUP | POLLERR))) alive = ReadClient(c);
      if (alive) alive = Flush(c);
      if (!alive || c.dropped) {
        ::close(c.fd);
        clients_.erase(it);
      }
    }
    // Pushes queued by the handler or other threads go out at once.
    for (auto it = clients_.begin(); it != clients_.end();) {
      if (it->second->dropped || (!it->second->outbox.empty() && !Flush(*it->second))) {
        ::close(it->second->fd);
        it = clients_.erase(it);
      } else {
        ++it;
      }
    }
  }
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  for (auto& [id, c] : clients_) ::close(c->fd);
  clients_.clear();
}
