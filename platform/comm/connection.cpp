#include "platform/comm/connection_p.h"

#include "platform/comm/comm.h"
#include "platform/comm/wire.h"
#include "platform/ui/message.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

// The event as posted: the record the program reads, plus what its pointers point into.
struct CommEventHolder : ST_CommEvent {
  std::string text;
  std::shared_ptr<std::vector<uint8_t>> data;
};

namespace {

constexpr int kConnectTimeoutMs = 10000;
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

}  // namespace

CommConnection::CommConnection(Params params) : p_(std::move(params)) {
  wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

CommConnection::~CommConnection() {
  if (fd_ >= 0) ::close(fd_);
  if (wakeFd_ >= 0) ::close(wakeFd_);
  std::fill(p_.password.begin(), p_.password.end(), '\0');
}

void CommConnection::Wake() {
  uint64_t one = 1;
  if (wakeFd_ >= 0) (void)!::write(wakeFd_, &one, sizeof one);
}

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

void CommConnection::Post(int32_t kind, std::function<void(CommEventHolder&)> fill) {
  auto* ev = new CommEventHolder;
  ST_CommEvent& base = *ev;
  base = ST_CommEvent{};
  base.nKind = kind;
  base.nHandle = p_.handle;
  if (fill) fill(*ev);
  ::PostMessage(p_.hWnd, UM_COMM_EVENT, 0, reinterpret_cast<LPARAM>(static_cast<ST_CommEvent*>(ev)), DeleteEvent);
}

// Non-blocking connect, so Stop ends a pending attempt at once.
bool CommConnection::ConnectSocket() {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  std::string port = std::to_string(p_.server.port);
  if (::getaddrinfo(p_.server.host.c_str(), port.c_str(), &hints, &list) != 0) return false;
  bool connected = false;
  for (addrinfo* a = list; a && !connected && !stopRequested_; a = a->ai_next) {
    fd_ = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd_ < 0) continue;
    if (::connect(fd_, a->ai_addr, a->ai_addrlen) == 0) {
      connected = true;
      break;
    }
    if (errno == EINPROGRESS) {
      pollfd fds[2] = {{fd_, POLLOUT, 0}, {wakeFd_, POLLIN, 0}};
      int r = ::poll(fds, 2, kConnectTimeoutMs);
      int err = 0;
      socklen_t len = sizeof err;
      if (r > 0 && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP)) &&
          ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) {
        connected = true;
        break;
      }
    }
    ::close(fd_);
    fd_ = -1;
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
    auto* ev = new CommEventHolder;
    ST_CommEvent& base = *ev;
    base = ST_CommEvent{};
    base.nHandle = p_.handle;
    ::PostMessage(p_.hWnd, UM_COMM_EVENT, COMM_WPARAM_TRAFFIC,
                  reinterpret_cast<LPARAM>(static_cast<ST_CommEvent*>(ev)), DeleteEvent);
    return true;
  }
  LogOnce(g_loggedUnknownType, "a frame of an unknown type was skipped");
  return true;
}

void CommConnection::Run(const std::function<void()>& onEnd) {
  Post(COMM_CONNECTING);
  bool ok = wakeFd_ >= 0 && ConnectSocket();
  if (ok) Post(COMM_TEXT, [](CommEventHolder& e) { e.pszText = kLoggingInText; });
  wire::FrameReader reader;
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
    ok = HandleFrame(f.type, f.payload->data(), f.payload->size());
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
  uint8_t buf[65536];
  while (ok && !stopRequested_) {
    bool wantWrite;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      wantWrite = outSent_ < outbox_.size();
    }
    pollfd fds[2] = {{fd_, static_cast<short>(POLLIN | (wantWrite ? POLLOUT : 0)), 0}, {wakeFd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents & POLLIN) {
      uint64_t drained;
      (void)!::read(wakeFd_, &drained, sizeof drained);
    }
    if (stopRequested_) break;
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
        break;
      }
      if (!reader.Feed(buf, static_cast<size_t>(n), onFrame, onPartial)) {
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
  if (!silent_) {
    if (wasLoggedIn || (stopRequested_ && !refused_)) {
      Post(COMM_LOST);
    } else {
      Post(COMM_CONNECT_FAILED, [&](CommEventHolder& e) {
        if (refusal_.empty()) return;
        e.text = refusal_;
        e.pszText = e.text.c_str();
      });
    }
  }
  onEnd();
}
