#include "platform/comm/connection_p.h"

#include "platform/comm/comm.h"
#include "platform/comm/wire.h"
#include "platform/afx/kept_blocks.h"
#include "platform/ui/message.h"

#include <fcntl.h>
#include <netdb.h>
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
#include <memory>
#include <vector>

std::atomic<int64_t> g_commQueuedBytes{0};

// The event as posted: the record the program reads, plus what its pointers point into. Freeing it
// (after the handler, or when the message is dropped) gives its place in the backlog back. One is
// made for every packet on the I/O thread and freed on the main thread: freed ones are kept.
struct CommEventHolder : ST_CommEvent {
  std::string text;
  CommPacket data;
  std::shared_ptr<CommBacklog> backlog;
  size_t bytes = 0;

  CommEventHolder() : ST_CommEvent{} {}
  ~CommEventHolder() {
    if (backlog) backlog->Release(bytes, std::move(data));
  }
  CommEventHolder(const CommEventHolder&) = delete;
  CommEventHolder& operator=(const CommEventHolder&) = delete;
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size) noexcept;
};

using KeptCommEvents = KeptBlocks<sizeof(CommEventHolder), kCommSparePackets * 4>;
void* CommEventHolder::operator new(size_t size) { return KeptCommEvents::Take(size); }
void CommEventHolder::operator delete(void* p, size_t size) noexcept { KeptCommEvents::Give(p, size); }

namespace {

constexpr size_t kMaxOutbox = 64u << 20;
constexpr int kProgressSteps = 10;

const char kLoggingInText[] = "正在登录主站...";
const char kServerUnprovenText[] = "主站身份验证失败";

void DeleteEvent(WPARAM, LPARAM lParam) {
  delete static_cast<CommEventHolder*>(reinterpret_cast<ST_CommEvent*>(lParam));
}

std::atomic<bool> g_loggedUnknownType{false};
std::atomic<bool> g_loggedBrokenStream{false};

void LogOnce(std::atomic<bool>& logged, const char* what) {
  if (!logged.exchange(true)) std::fprintf(stderr, "comm: %s\n", what);
}

void WakeFd(int fd) {
  uint64_t one = 1;
  if (fd >= 0) (void)!::write(fd, &one, sizeof one);
}

}  // namespace

void CommBacklog::Release(size_t size, CommPacket data) {
  g_commQueuedBytes -= static_cast<int64_t>(size);
  // A buffer the reader or a later event still holds is theirs; whoever holds it last frees it.
  const bool keep = data && data.use_count() == 1 && data->capacity() <= kCommSparePacketBytes;
  std::lock_guard<std::mutex> lock(mutex);
  --events;
  bytes -= size;
  if (keep && spare.size() < kCommSparePackets) spare.push_back(std::move(data));
  if (readingPaused && !Full()) {
    readingPaused = false;
    WakeFd(wakeFd);
  }
}

CommPacket CommBacklog::TakeBuffer(size_t size) {
  CommPacket buffer;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (!spare.empty()) {
      buffer = std::move(spare.back());
      spare.pop_back();
    }
  }
  if (!buffer) return std::make_shared<std::vector<uint8_t>>(size);
  buffer->resize(size);
  return buffer;
}

CommConnection::CommConnection(Params params) : p_(std::move(params)) {
  wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  backlog_->wakeFd = wakeFd_;
}

CommConnection::~CommConnection() {
  if (fd_ >= 0) ::close(fd_);
  {
    std::lock_guard<std::mutex> lock(backlog_->mutex);
    backlog_->wakeFd = -1;
  }
  if (wakeFd_ >= 0) ::close(wakeFd_);
  std::fill(p_.password.begin(), p_.password.end(), '\0');
}

void CommConnection::Wake() { WakeFd(wakeFd_); }

void CommConnection::Stop(bool silent) {
  if (silent) silent_ = true;
  stopRequested_ = true;
  Wake();
}

bool CommConnection::QueueFrame(std::string frame, bool needLogin) {
  if (needLogin && !loggedIn_) return false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (outbox_.size() - outSent_ + frame.size() > kMaxOutbox) return false;
    outbox_ += frame;
  }
  Wake();
  return true;
}

void CommConnection::QueueKeepAlive() {
  if (!loggedIn_) return;
  keepAliveQueued_ = true;
  if (!QueueFrame(wire::EncodeFrame(wire::kKeepAlive, nullptr, 0), true)) Wake();
}

// Nothing is posted once a silent stop was asked: the program or the process is going away.
void CommConnection::Post(int32_t kind, std::function<void(CommEventHolder&)> fill, WPARAM wParam) {
  if (silent_) return;
  auto* ev = new CommEventHolder;
  ev->nKind = kind;
  ev->nHandle = p_.handle;
  if (fill) fill(*ev);
  ev->bytes = ev->nState == COMM_STATE_COMPLETE && ev->data ? ev->data->size() : 0;
  {
    std::lock_guard<std::mutex> lock(backlog_->mutex);
    ++backlog_->events;
    backlog_->bytes += ev->bytes;
  }
  g_commQueuedBytes += static_cast<int64_t>(ev->bytes);
  ev->backlog = backlog_;
  ::PostMessage(p_.hWnd, UM_COMM_EVENT, wParam, reinterpret_cast<LPARAM>(static_cast<ST_CommEvent*>(ev)),
                DeleteEvent);
}

bool CommConnection::NextDeadline(Clock::time_point now, bool heldBack, int* timeoutMs) {
  Clock::time_point due;
  if (phase_ != Phase::kLoggedIn) {
    due = loginDeadline_;
  } else if (answerOwed_) {
    // The answer may wait behind bytes this side has not read yet: the server's time runs only
    // while the reader takes what it sends.
    if (heldBack) answerDeadline_ = std::max(answerDeadline_, now + std::chrono::milliseconds(p_.aliveAnswerMs));
    due = answerDeadline_;
  } else {
    *timeoutMs = -1;
    return true;
  }
  if (now >= due) return false;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count() + 1;
  *timeoutMs = static_cast<int>(std::min<int64_t>(left, 1 << 30));
  return true;
}

// Non-blocking connect, so Stop ends a pending attempt at once.
// One TCP connect to the server, waiting at most waitMs for the handshake; false leaves no socket.
bool CommConnection::ConnectOnce(const addrinfo* list, int waitMs) {
  for (const addrinfo* a = list; a && !stopRequested_; a = a->ai_next) {
    fd_ = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd_ < 0) continue;
    if (::connect(fd_, a->ai_addr, a->ai_addrlen) == 0) return true;
    if (errno == EINPROGRESS) {
      pollfd fds[2] = {{fd_, POLLOUT, 0}, {wakeFd_, POLLIN, 0}};
      int r = ::poll(fds, 2, waitMs);
      int err = 0;
      socklen_t len = sizeof err;
      if (r > 0 && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP)) &&
          ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) {
        return true;
      }
    }
    ::close(fd_);
    fd_ = -1;
  }
  return false;
}

// Tries the server until it takes the connection or the connect window has passed: a server being
// restarted refuses for a moment, and the session's one reconnect attempt should still reach it.
bool CommConnection::ConnectSocket() {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  std::string port = std::to_string(p_.server.port);
  if (::getaddrinfo(p_.server.host.c_str(), port.c_str(), &hints, &list) != 0) return false;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(p_.connectMs);
  bool connected = false;
  while (!stopRequested_) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    if (ConnectOnce(list, static_cast<int>(left))) {
      connected = true;
      break;
    }
    left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= kCommConnectRetryMs) break;
    pollfd wake = {wakeFd_, POLLIN, 0};
    if (::poll(&wake, 1, kCommConnectRetryMs) > 0) {
      uint64_t drained;
      (void)!::read(wakeFd_, &drained, sizeof drained);
    }
  }
  ::freeaddrinfo(list);
  if (connected) {
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  return connected;
}

bool CommConnection::Flush() {
  std::lock_guard<std::mutex> lock(mutex_);
  while (outSent_ < outbox_.size()) {
    ssize_t n = ::send(fd_, outbox_.data() + outSent_, outbox_.size() - outSent_, MSG_NOSIGNAL);
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    outSent_ += static_cast<size_t>(n);
  }
  outbox_.clear();
  outSent_ = 0;
  return true;
}

// A server that cannot show it holds the password's verifier is refused like a wrong password.
bool CommConnection::RefuseServer(const char* why) {
  std::fprintf(stderr, "comm: login refused: %s\n", why);
  refusal_ = kServerUnprovenText;
  refused_ = true;
  return false;
}

// False ends the connection: the peer broke the protocol or the login was refused.
bool CommConnection::HandleFrame(uint8_t type, const uint8_t* payload, size_t size) {
  if (phase_ != Phase::kChallenge && phase_ != Phase::kLoggedIn && type == wire::kLoginRefused) {
    wire::LoginRefused r;
    if (wire::DecodeLoginRefused(payload, size, r)) refusal_ = r.text;
    refused_ = true;
    return false;
  }
  std::string message;
  switch (phase_) {
    case Phase::kChallenge: {
      wire::Challenge c;
      std::string nonce;
      if (type != wire::kChallenge || !wire::DecodeChallenge(payload, size, c) || c.version != wire::kProtocolVersion ||
          !MakeScramNonce(nonce)) {
        return false;
      }
      scram_ = std::make_unique<ScramClient>(p_.user, p_.password, nonce);
      std::fill(p_.password.begin(), p_.password.end(), '\0');
      p_.password.clear();
      wire::Login login;
      login.clientVersion = p_.clientVersion;
      login.clientFirst = scram_->ClientFirst();
      QueueFrame(wire::EncodeLogin(login), false);
      phase_ = Phase::kServerFirst;
      return true;
    }
    case Phase::kServerFirst: {
      if (type != wire::kServerFirst || !wire::DecodeScramMessage(payload, size, message)) return false;
      std::string clientFinal;
      if (const char* why = scram_->TakeServerFirst(message, clientFinal)) return RefuseServer(why);
      QueueFrame(wire::EncodeScramMessage(wire::kClientFinal, clientFinal), false);
      phase_ = Phase::kServerFinal;
      return true;
    }
    case Phase::kServerFinal:
      if (type != wire::kServerFinal || !wire::DecodeScramMessage(payload, size, message)) return false;
      if (const char* why = scram_->CheckServerFinal(message)) return RefuseServer(why);
      scram_.reset();
      phase_ = Phase::kLoginOk;
      return true;
    case Phase::kLoginOk: {
      wire::LoginOk ok;
      if (type != wire::kLoginOk || !wire::DecodeLoginOk(payload, size, ok)) return false;
      phase_ = Phase::kLoggedIn;
      loggedIn_ = true;
      Post(COMM_LOGGED_IN, [&](CommEventHolder& e) {
        e.nServerDay = ok.serverDay;
        e.nCurVersion = ok.curVersion;
        e.nMinVersion = ok.minVersion;
      });
      return true;
    }
    case Phase::kLoggedIn:
      break;
  }
  if (type == wire::kKeepAliveAck) {
    Post(0, {}, COMM_WPARAM_TRAFFIC);
    return true;
  }
  LogOnce(g_loggedUnknownType, "a frame of an unknown type was skipped");
  return true;
}

void CommConnection::Run(const std::function<void()>& onEnd) {
  Post(COMM_CONNECTING);
  bool ok = wakeFd_ >= 0 && ConnectSocket();
  if (ok) Post(COMM_TEXT, [](CommEventHolder& e) { e.pszText = kLoggingInText; });
  const auto loginWait = std::chrono::milliseconds(p_.loginMs);
  loginDeadline_ = Clock::now() + loginWait;
  wire::FrameReader reader(wire::kMaxLoginFrameBody);
  reader.SetPayloadSource([backlog = backlog_.get()](size_t size) { return backlog->TakeBuffer(size); });
  auto onFrame = [&](const wire::Frame& f) {
    if (!ok) return;
    if (f.type == wire::kPacket && phase_ == Phase::kLoggedIn) {
      if (f.payload->size() < wire::kReqHeadSize) {
        LogOnce(g_loggedBrokenStream, "a packet shorter than its header; the connection is closed");
        ok = false;
        return;
      }
      lastProgressStep_ = 0;
      Post(COMM_DATA, [&](CommEventHolder& e) {
        e.data = f.payload;
        e.nState = COMM_STATE_COMPLETE;
        e.nTotal = e.nReceived = static_cast<int32_t>(f.payload->size());
        e.pData = e.data->data();
      });
      return;
    }
    bool loggingIn = phase_ != Phase::kLoggedIn;
    ok = HandleFrame(f.type, f.payload->data(), f.payload->size());
    // Each frame of the login restarts the server's time for the next one.
    if (loggingIn) loginDeadline_ = Clock::now() + loginWait;
    if (loggingIn && phase_ == Phase::kLoggedIn) reader.SetMaxBody(wire::kMaxFrameBody);
  };
  // At most kProgressSteps events per packet, each once the next tenth has arrived.
  auto onPartial = [&](const wire::Frame& f) {
    if (f.type != wire::kPacket || phase_ != Phase::kLoggedIn || f.received < 2) return;
    int step = static_cast<int>(f.received * kProgressSteps / f.payload->size());
    if (step <= lastProgressStep_) return;
    lastProgressStep_ = step;
    Post(COMM_DATA, [&](CommEventHolder& e) {
      e.data = f.payload;
      e.nState = COMM_STATE_RECEIVING;
      e.nTotal = static_cast<int32_t>(f.payload->size());
      e.nReceived = static_cast<int32_t>(f.received);
      e.pData = e.data->data();
    });
  };
  // Made once: a std::function built from these lambdas at every read would allocate each time.
  const std::function<void(const wire::Frame&)> frameHandler = onFrame, partialHandler = onPartial;
  std::vector<uint8_t> buf(kCommReadChunk);
  bool wasPaused = false;
  while (ok && !stopRequested_) {
    bool wantWrite;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      wantWrite = outSent_ < outbox_.size();
    }
    bool paused;
    {
      std::lock_guard<std::mutex> lock(backlog_->mutex);
      paused = backlog_->Full();
      backlog_->readingPaused = paused;
    }
    Clock::time_point now = Clock::now();
    if (keepAliveQueued_.exchange(false) && !answerOwed_) {
      answerOwed_ = true;
      answerDeadline_ = now + std::chrono::milliseconds(p_.aliveAnswerMs);
    }
    // The server's time restarts when reading resumes, not at the last look before.
    bool heldBack = paused || wasPaused;
    wasPaused = paused;
    int timeoutMs = -1;
    if (!NextDeadline(now, heldBack, &timeoutMs)) {
      timedOut_ = true;
      std::fprintf(stderr, "comm: the server missed the deadline for its %s; the connection is lost\n",
                   phase_ == Phase::kLoggedIn ? "keep-alive answer" : "login frames");
      break;
    }
    // While paused the socket is left unread, so TCP holds the server back; writes go on.
    short events = static_cast<short>((paused ? 0 : POLLIN) | (wantWrite ? POLLOUT : 0));
    pollfd fds[2] = {{events != 0 ? fd_ : -1, events, 0}, {wakeFd_, POLLIN, 0}};
    if (::poll(fds, 2, timeoutMs) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents & POLLIN) {
      uint64_t drained;
      (void)!::read(wakeFd_, &drained, sizeof drained);
    }
    if (stopRequested_) break;
    if (!paused && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      ssize_t n = ::recv(fd_, buf.data(), buf.size(), 0);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
        break;
      }
      // Any byte from the server shows it alive, whether or not it is the answer itself.
      answerOwed_ = false;
      if (!reader.Feed(buf.data(), static_cast<size_t>(n), frameHandler, partialHandler)) {
        LogOnce(g_loggedBrokenStream, "a frame length outside the limit; the connection is closed");
        break;
      }
    }
    if (ok && !Flush()) break;
  }
  bool wasLoggedIn = loggedIn_.exchange(false);
  if (fd_ >= 0) {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    fd_ = -1;
  }
  if (wasLoggedIn || timedOut_ || (stopRequested_ && !refused_)) {
    Post(COMM_LOST);
  } else {
    Post(COMM_CONNECT_FAILED, [&](CommEventHolder& e) {
      if (refusal_.empty()) return;
      e.text = refusal_;
      e.pszText = e.text.c_str();
    });
  }
  onEnd();
}
