#include "platform/ctp/trader_api.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/afx/bytes.h"
#include "platform/afx/random.h"
#include "platform/ctp/ctp_wire.h"
#include "platform/ctp/flow_files.h"
#include "platform/ctp/front_address.h"
#include "platform/net/proxy_handshake.h"
#include "platform/net/scram.h"
#include "platform/afx/wipe.h"

namespace {

using Clock = std::chrono::steady_clock;
using ctp::Bytes;

std::mutex g_settingsMutex;
CtpApiSettings g_settings;

constexpr int kReasonReadFailed = 0x1001;
constexpr int kReasonWriteFailed = 0x1002;
constexpr int kReasonHeartbeat = 0x2001;
constexpr int kReasonBadFrame = 0x2003;
constexpr size_t kOutboxCap = 1u << 20;

// Takes the first n bytes off the outbox and zeroes the bytes the move left behind its end.
void EraseWiped(Bytes& out, size_t n) {
  WipeBytes(out.data(), n);
  out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n));
  const size_t left = out.size();
  out.resize(left + n);
  WipeBytes(out.data() + left, n);
  out.resize(left);
}

void Log(const char* format, const std::string& a = {}, const std::string& b = {}) {
  std::fprintf(stderr, "shuohe ctp: ");
  std::fprintf(stderr, format, a.c_str(), b.c_str());
  std::fputc('\n', stderr);
}

int MsUntil(Clock::time_point t) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(ms, 0, 60000));
}

CThostFtdcRspInfoField Info(int32_t id, const char* text) {
  CThostFtdcRspInfoField info{};
  info.ErrorID = id;
  ctp::PutField(info.ErrorMsg, text);
  return info;
}

class TraderApi final : public CThostFtdcTraderApi {
 public:
  TraderApi(std::string folder, const CtpApiSettings& settings) : folder_(std::move(folder)), settings_(settings) {
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::string damaged;
    flow_ = ctp::ReadFlowPoint(folder_, &damaged);
    if (!damaged.empty()) Log("damaged flow files (%s): the flows are asked for from the start", damaged);
  }

  void Release() override {
    if (thread_.joinable() && std::this_thread::get_id() == thread_.get_id()) {
      selfRelease_ = true;
      stopping_ = true;
      return;
    }
    stopping_ = true;
    Wake();
    if (thread_.joinable()) thread_.join();
    delete this;
  }

  void Init() override {
    if (thread_.joinable()) return;
    thread_ = std::thread([this] { Run(); });
  }

  const char* GetTradingDay() override {
    std::lock_guard lock(mutex_);
    std::memcpy(tradingDayOut_, tradingDay_, sizeof tradingDay_);
    return tradingDayOut_;
  }

  void RegisterFront(char* address) override { AddFront(address); }
  // Our fronts answer where a name server would: the address names the front itself.
  void RegisterNameServer(char* address) override { AddFront(address); }
  void RegisterFensUserInfo(CThostFtdcFensUserInfoField* info) override {
    if (info) fens_ = *info;
  }
  void RegisterSpi(CThostFtdcTraderSpi* spi) override { spi_ = spi; }
  void SubscribePrivateTopic(THOST_TE_RESUME_TYPE) override { resumePrivate_ = true; }
  void SubscribePublicTopic(THOST_TE_RESUME_TYPE) override { resumePublic_ = true; }

  int ReqAuthenticate(CThostFtdcReqAuthenticateField* f, int id) override {
    return Send(ctp::kReqAuthenticate, id, f, sizeof *f);
  }
  int ReqUserLogin(CThostFtdcReqUserLoginField* f, int id) override;
  int ReqUserPasswordUpdate(CThostFtdcUserPasswordUpdateField* f, int id) override;
  int ReqTradingAccountPasswordUpdate(CThostFtdcTradingAccountPasswordUpdateField* f, int id) override {
    return Send(ctp::kReqTradingAccountPasswordUpdate, id, f, sizeof *f);
  }
  int ReqQrySettlementInfo(CThostFtdcQrySettlementInfoField* f, int id) override {
    return Send(ctp::kReqQrySettlementInfo, id, f, sizeof *f);
  }
  int ReqSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField* f, int id) override {
    return Send(ctp::kReqSettlementInfoConfirm, id, f, sizeof *f);
  }
  int ReqQryInvestor(CThostFtdcQryInvestorField* f, int id) override {
    return Send(ctp::kReqQryInvestor, id, f, sizeof *f);
  }
  int ReqQryTradingCode(CThostFtdcQryTradingCodeField* f, int id) override {
    return Send(ctp::kReqQryTradingCode, id, f, sizeof *f);
  }
  int ReqQryTradingAccount(CThostFtdcQryTradingAccountField* f, int id) override {
    return Send(ctp::kReqQryTradingAccount, id, f, sizeof *f);
  }
  int ReqQryInvestorPosition(CThostFtdcQryInvestorPositionField* f, int id) override {
    return Send(ctp::kReqQryInvestorPosition, id, f, sizeof *f);
  }
  int ReqQryInstrumentMarginRate(CThostFtdcQryInstrumentMarginRateField* f, int id) override {
    return Send(ctp::kReqQryInstrumentMarginRate, id, f, sizeof *f);
  }
  int ReqQryOrder(CThostFtdcQryOrderField* f, int id) override { return Send(ctp::kReqQryOrder, id, f, sizeof *f); }
  int ReqQryTrade(CThostFtdcQryTradeField* f, int id) override { return Send(ctp::kReqQryTrade, id, f, sizeof *f); }
  int ReqQryNotice(CThostFtdcQryNoticeField* f, int id) override {
    return Send(ctp::kReqQryNotice, id, f, sizeof *f);
  }
  int ReqQryTradingNotice(CThostFtdcQryTradingNoticeField* f, int id) override {
    return Send(ctp::kReqQryTradingNotice, id, f, sizeof *f);
  }
  int ReqQueryCFMMCTradingAccountToken(CThostFtdcQueryCFMMCTradingAccountTokenField* f, int id) override {
    return Send(ctp::kReqQueryCFMMCTradingAccountToken, id, f, sizeof *f);
  }
  int ReqOrderInsert(CThostFtdcInputOrderField* f, int id) override {
    return Send(ctp::kReqOrderInsert, id, f, sizeof *f);
  }
  int ReqOrderAction(CThostFtdcInputOrderActionField* f, int id) override {
    return Send(ctp::kReqOrderAction, id, f, sizeof *f);
  }
  int ReqExecOrderInsert(CThostFtdcInputExecOrderField* f, int id) override { return Send(ctp::kReqExecOrderInsert, id, f, sizeof *f); }
  int ReqExecOrderAction(CThostFtdcInputExecOrderActionField* f, int id) override { return Send(ctp::kReqExecOrderAction, id, f, sizeof *f); }
  int ReqForQuoteInsert(CThostFtdcInputForQuoteField* f, int id) override { return Send(ctp::kReqForQuoteInsert, id, f, sizeof *f); }
  int ReqOptionSelfCloseInsert(CThostFtdcInputOptionSelfCloseField* f, int id) override { return Send(ctp::kReqOptionSelfCloseInsert, id, f, sizeof *f); }
  int ReqOptionSelfCloseAction(CThostFtdcInputOptionSelfCloseActionField* f, int id) override { return Send(ctp::kReqOptionSelfCloseAction, id, f, sizeof *f); }
  int ReqQryOptionSelfClose(CThostFtdcQryOptionSelfCloseField* f, int id) override { return Send(ctp::kReqQryOptionSelfClose, id, f, sizeof *f); }
  int ReqQryContractBank(CThostFtdcQryContractBankField* f, int id) override { return Send(ctp::kReqQryContractBank, id, f, sizeof *f); }
  int ReqQryAccountregister(CThostFtdcQryAccountregisterField* f, int id) override { return Send(ctp::kReqQryAccountregister, id, f, sizeof *f); }
  int ReqQueryBankAccountMoneyByFuture(CThostFtdcReqQueryAccountField* f, int id) override { return Send(ctp::kReqQueryBankAccountMoneyByFuture, id, f, sizeof *f); }
  int ReqQryTransferSerial(CThostFtdcQryTransferSerialField* f, int id) override { return Send(ctp::kReqQryTransferSerial, id, f, sizeof *f); }
  int ReqFromBankToFutureByFuture(CThostFtdcReqTransferField* f, int id) override { return Send(ctp::kReqFromBankToFutureByFuture, id, f, sizeof *f); }
  int ReqFromFutureToBankByFuture(CThostFtdcReqTransferField* f, int id) override { return Send(ctp::kReqFromFutureToBankByFuture, id, f, sizeof *f); }

 private:
  ~TraderApi() override {
    for (auto& f : fronts_) ctp::WipeFrontAddress(&f);
    if (wakeFd_ >= 0) ::close(wakeFd_);
  }

  void AddFront(const char* text) {
    ctp::FrontAddress a;
    if (!ctp::ParseFrontAddress(text, &a)) {
      Log("a front address that does not parse is skipped");
      return;
    }
    std::lock_guard lock(mutex_);
    fronts_.push_back(std::move(a));
  }

  void Wake() {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
  }

  // Checks the gates and queues a frame; the caller holds mutex_.
  int Gate(uint16_t type, int id) {
    if (!connected_) return -1;
    if (static_cast<int>(unanswered_.size()) >= settings_.maxUnanswered || outbox_.size() > kOutboxCap) return -2;
    const ctp::FrameShape* shape = ctp::ShapeOf(type);
    if (shape && shape->query) {
      const auto now = Clock::now();
      while (!queries_.empty() && now - queries_.front() >= std::chrono::seconds(1)) queries_.pop_front();
      if (static_cast<int>(queries_.size()) >= settings_.queriesPerSecond) return -3;
      queries_.push_back(now);
    }
    unanswered_.push_back(id);
    return 0;
  }

  int Send(uint16_t type, int id, const void* record, size_t size) {
    if (record == nullptr) return -1;
    {
      std::lock_guard lock(mutex_);
      const int gate = Gate(type, id);
      if (gate != 0) return gate;
      Bytes frame = ctp::EncodeRequest(type, id, record, size);
      outbox_.insert(outbox_.end(), frame.begin(), frame.end());
      // Requests may carry passwords (the bank transfers): no copy outlives its sending.
      WipeBytes(frame.data(), frame.size());
    }
    Wake();
    return 0;
  }

  void Queue(const Bytes& frame) {
    {
      std::lock_guard lock(mutex_);
      outbox_.insert(outbox_.end(), frame.begin(), frame.end());
    }
    Wake();
  }

  void Run();
  int Connect(const ctp::FrontAddress& front);
  int Serve(int fd);
  bool Take(int fd, const uint8_t* data, size_t n);
  bool Dispatch(const ctp::Frame& frame);
  bool LoginStep(const ctp::Frame& frame);
  int StartScram(uint16_t type, int id, const void* record, size_t size, const std::string& user,
                 const std::string& password, ctp::Bytes verifierFrame);
  // A login or password update answer: taken only from a front that proved itself.
  bool ScramAnswer(const ctp::Frame& f, size_t items, size_t at);
  void SaveFlow(bool force);
  void Rest(int ms);
  bool Flush(int fd);
  void SubscribeFlows();

  template <typename R>
  void Answer(const ctp::Frame& f, size_t items, size_t at, void (CThostFtdcTraderSpi::*cb)(R*, CThostFtdcRspInfoField*, int, bool));
  template <typename R>
  void Push(const ctp::Frame& f, size_t items, size_t at, void (CThostFtdcTraderSpi::*cb)(R*));

  bool Live() const { return !stopping_ && spi_ != nullptr; }

  const std::string folder_;
  const CtpApiSettings settings_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  bool selfRelease_ = false;
  int wakeFd_ = -1;
  std::atomic<CThostFtdcTraderSpi*> spi_{nullptr};
  std::atomic<bool> resumePrivate_{false}, resumePublic_{false};
  CThostFtdcFensUserInfoField fens_{};

  std::mutex mutex_;  // guards what requests from other threads touch
  std::vector<ctp::FrontAddress> fronts_;
  bool connected_ = false;
  Bytes outbox_;
  std::vector<int32_t> unanswered_;
  std::deque<Clock::time_point> queries_;
  std::unique_ptr<ScramClient> scram_;
  int32_t loginId_ = 0;
  bool frontProven_ = false;
  ctp::Bytes newVerifier_;  // the password update's frame that follows client-final
  bool scramUpdate_ = false;  // the exchange under way proves the old password of an update
  char tradingDay_[9] = {};
  char tradingDayOut_[9] = {};

  // Only the API thread touches these.
  ctp::FrameReader reader_;
  ctp::FlowPoint flow_;
  bool flowDirty_ = false;
  Clock::time_point flowSaved_{};
  Clock::time_point lastHeard_{}, lastSent_{};
  bool warned_ = false;
  bool helloSeen_ = false;
  bool helloWas_ = false;
};

// Starts a SCRAM exchange for a login or a password update: the first frame, the record with its
// passwords blank, the client-first message.
int TraderApi::StartScram(uint16_t type, int id, const void* record, size_t size, const std::string& user,
                          const std::string& password, ctp::Bytes verifierFrame) {
  std::string nonce;
  if (!MakeScramNonce(nonce)) return -1;
  auto scram = std::make_unique<ScramClient>(user, password, nonce);
  Bytes body;
  AppendLE(body, static_cast<int32_t>(id));
  const auto* p = static_cast<const uint8_t*>(record);
  body.insert(body.end(), p, p + size);
  const std::string first = scram->ClientFirst();
  body.insert(body.end(), first.begin(), first.end());
  {
    std::lock_guard lock(mutex_);
    if (scram_) return -2;
    const int gate = Gate(type, id);
    if (gate != 0) return gate;
    scram_ = std::move(scram);
    loginId_ = id;
    frontProven_ = false;
    newVerifier_ = std::move(verifierFrame);
    scramUpdate_ = type == ctp::kPasswordFirst;
    const Bytes frame = ctp::EncodeFrame(type, body.data(), body.size());
    outbox_.insert(outbox_.end(), frame.begin(), frame.end());
  }
  Wake();
  return 0;
}

int TraderApi::ReqUserLogin(CThostFtdcReqUserLoginField* f, int id) {
  if (f == nullptr) return -1;
  CThostFtdcReqUserLoginField sent = *f;
  std::memset(sent.Password, 0, sizeof sent.Password);
  return StartScram(ctp::kLoginFirst, id, &sent, sizeof sent, ctp::FieldText(f->UserID), ctp::FieldText(f->Password), {});
}

int TraderApi::ReqUserPasswordUpdate(CThostFtdcUserPasswordUpdateField* f, int id) {
  if (f == nullptr) return -1;
  ctp::NewVerifierBody body{};
  body.requestId = id;
  if (!FillRandom(body.salt, sizeof body.salt)) return -1;
  body.iterations = kScramMinIterations;
  const ScramVerifier v = DeriveScramVerifier(
      ctp::FieldText(f->NewPassword), std::string_view(reinterpret_cast<const char*>(body.salt), sizeof body.salt),
      body.iterations);
  std::memcpy(body.storedKey, v.storedKey, sizeof body.storedKey);
  std::memcpy(body.serverKey, v.serverKey, sizeof body.serverKey);
  CThostFtdcUserPasswordUpdateField sent = *f;
  std::memset(sent.OldPassword, 0, sizeof sent.OldPassword);
  std::memset(sent.NewPassword, 0, sizeof sent.NewPassword);
  return StartScram(ctp::kPasswordFirst, id, &sent, sizeof sent, ctp::FieldText(f->UserID),
                    ctp::FieldText(f->OldPassword), ctp::EncodeFrame(ctp::kPasswordVerifier, &body, sizeof body));
}

void TraderApi::Rest(int ms) {
  const auto until = Clock::now() + std::chrono::milliseconds(ms);
  while (!stopping_) {
    const int left = MsUntil(until);
    if (left <= 0) return;
    pollfd p{wakeFd_, POLLIN, 0};
    if (::poll(&p, 1, left) > 0) {
      uint64_t v;
      [[maybe_unused]] ssize_t n = ::read(wakeFd_, &v, sizeof v);
    }
  }
}

// Blocking steps of the connect, each bounded by one deadline.
namespace net {

bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int r = ::poll(&p, 1, MsUntil(deadline));
    if (r > 0) return (p.revents & (events | POLLHUP | POLLERR)) != 0;
    if (r == 0 || errno != EINTR) return false;
  }
}

bool SendAllBy(int fd, const uint8_t* data, size_t n, Clock::time_point deadline) {
  while (n > 0) {
    const ssize_t w = ::send(fd, data, n, MSG_NOSIGNAL);
    if (w > 0) {
      data += w;
      n -= static_cast<size_t>(w);
    } else if (w < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!WaitFor(fd, POLLOUT, deadline)) return false;
    } else {
      return false;
    }
  }
  return true;
}

int ConnectBy(const std::string& host, uint16_t port, Clock::time_point deadline) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list) != 0 || list == nullptr) return -1;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  int ok = fd >= 0 ? ::connect(fd, list->ai_addr, list->ai_addrlen) : -1;
  ::freeaddrinfo(list);
  if (fd < 0) return -1;
  if (ok != 0 && errno == EINPROGRESS && WaitFor(fd, POLLOUT, deadline)) {
    int err = 0;
    socklen_t len = sizeof err;
    ok = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0 ? 0 : -1;
  }
  if (ok != 0) {
    ::close(fd);
    return -1;
  }
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

}  // namespace net

int TraderApi::Connect(const ctp::FrontAddress& front) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(settings_.connectTimeoutMs);
  if (front.proxyType == 0) return net::ConnectBy(front.host, front.port, deadline);
  const int fd = net::ConnectBy(front.proxyHost, front.proxyPort, deadline);
  if (fd < 0) return -1;
  CProxyHandshake handshake;
  ProxyTarget target{front.proxyType, front.host, front.port, front.proxyUser, front.proxyPassword};
  Bytes out = handshake.Start(target);
  std::fill(target.password.begin(), target.password.end(), '\0');
  bool ok = !handshake.Failed() && net::SendAllBy(fd, out.data(), out.size(), deadline);
  while (ok) {
    if (!net::WaitFor(fd, POLLIN, deadline)) {
      ok = false;
      break;
    }
    uint8_t buf[512];
    const ssize_t r = ::recv(fd, buf, sizeof buf, 0);
    if (r <= 0) {
      ok = r < 0 && (errno == EAGAIN || errno == EINTR);
      continue;
    }
    const auto result = handshake.Feed(buf, static_cast<size_t>(r), &out);
    if (result == CProxyHandshake::kSend) ok = net::SendAllBy(fd, out.data(), out.size(), deadline);
    if (result == CProxyHandshake::kFailed) ok = false;
    if (result == CProxyHandshake::kDone) {
      // The hello may follow the proxy's answer in the same read; nothing past it can come yet.
      if (!out.empty() && !Take(fd, out.data(), out.size())) ok = false;
      return ok ? fd : (::close(fd), -1);
    }
  }
  Log("the proxy did not open a tunnel to %s", front.Loggable());
  ::close(fd);
  return -1;
}

void TraderApi::Run() {
  size_t next = 0;
  while (!stopping_) {
    ctp::FrontAddress front;
    {
      std::lock_guard lock(mutex_);
      if (!fronts_.empty()) front = fronts_[next++ % fronts_.size()];
    }
    reader_ = ctp::FrameReader(ctp::kMaxFrameBeforeLogin);
    helloSeen_ = false;
    const int fd = front.port ? Connect(front) : -1;
    ctp::WipeFrontAddress(&front);
    if (fd < 0) {
      Rest(settings_.reconnectDelayMs);
      continue;
    }
    const int reason = Serve(fd);
    {
      std::lock_guard lock(mutex_);
      const bool was = connected_;
      connected_ = false;
      EraseWiped(outbox_, outbox_.size());
      unanswered_.clear();
      queries_.clear();
      scram_.reset();
      helloWas_ = was;
    }
    ::close(fd);
    SaveFlow(true);
    if (helloWas_ && Live()) spi_.load()->OnFrontDisconnected(reason);
    if (!stopping_) Rest(settings_.reconnectDelayMs);
  }
  SaveFlow(true);
  if (selfRelease_) {
    thread_.detach();
    delete this;
  }
}

int TraderApi::Serve(int fd) {
  lastHeard_ = lastSent_ = Clock::now();
  warned_ = false;
  const auto helloBy = Clock::now() + std::chrono::milliseconds(settings_.connectTimeoutMs);
  uint8_t buf[64 * 1024];
  while (!stopping_) {
    const auto now = Clock::now();
    if (!helloSeen_ && now >= helloBy) return kReasonHeartbeat;
    if (helloSeen_ && now - lastSent_ >= std::chrono::milliseconds(settings_.heartbeatMs)) {
      Queue(ctp::EncodeFrame(ctp::kHeartbeat, nullptr, 0));
      lastSent_ = now;
    }
    const auto silent = now - lastHeard_;
    if (silent >= std::chrono::milliseconds(settings_.heartbeatTimeoutMs)) return kReasonHeartbeat;
    if (!warned_ && silent >= std::chrono::milliseconds(settings_.heartbeatTimeoutMs / 2) && Live()) {
      warned_ = true;
      spi_.load()->OnHeartBeatWarning(static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(silent).count()));
    }
    bool wantOut;
    {
      std::lock_guard lock(mutex_);
      wantOut = !outbox_.empty();
    }
    pollfd p[2] = {{fd, static_cast<short>(POLLIN | (wantOut ? POLLOUT : 0)), 0}, {wakeFd_, POLLIN, 0}};
    int wait = std::min(settings_.heartbeatMs, settings_.heartbeatTimeoutMs / 2);
    if (flowDirty_) wait = std::min(wait, settings_.flowSaveMs);
    if (!helloSeen_) wait = std::min(wait, MsUntil(helloBy) + 1);
    const int r = ::poll(p, 2, std::max(wait, 1));
    if (r < 0 && errno != EINTR) return kReasonReadFailed;
    if (p[1].revents & POLLIN) {
      uint64_t v;
      [[maybe_unused]] ssize_t n = ::read(wakeFd_, &v, sizeof v);
    }
    if (stopping_) return 0;
    if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return kReasonReadFailed;
      if (n > 0) {
        lastHeard_ = Clock::now();
        warned_ = false;
        if (!Take(fd, buf, static_cast<size_t>(n))) return kReasonBadFrame;
      }
    }
    if (!Flush(fd)) return kReasonWriteFailed;
    SaveFlow(false);
  }
  return 0;
}

bool TraderApi::Flush(int fd) {
  std::lock_guard lock(mutex_);
  while (!outbox_.empty()) {
    const ssize_t w = ::send(fd, outbox_.data(), outbox_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (w < 0) return errno == EAGAIN || errno == EINTR;
    EraseWiped(outbox_, static_cast<size_t>(w));
    lastSent_ = Clock::now();
  }
  return true;
}

bool TraderApi::Take(int, const uint8_t* data, size_t n) {
  size_t used = 0;
  while (used < n && !stopping_) {
    ctp::Frame frame;
    const auto r = reader_.Feed(data + used, n - used, &used, &frame);
    if (r == ctp::FrameReader::kBroken) {
      Log("the front sent a broken frame (%s): the link is dropped", reader_.Why());
      return false;
    }
    if (r == ctp::FrameReader::kNeedMore) break;
    if (!Dispatch(frame)) return false;
  }
  return true;
}

void TraderApi::SaveFlow(bool force) {
  if (!flowDirty_) return;
  const auto now = Clock::now();
  if (!force && now - flowSaved_ < std::chrono::milliseconds(settings_.flowSaveMs)) return;
  if (!ctp::WriteFlowPoint(folder_, flow_)) Log("the flow files cannot be written in %s", folder_);
  flowDirty_ = false;
  flowSaved_ = now;
}

void TraderApi::SubscribeFlows() {
  for (const ctp::Topic topic : {ctp::kTopicPrivate, ctp::kTopicPublic}) {
    if (!(topic == ctp::kTopicPrivate ? resumePrivate_ : resumePublic_)) continue;
    ctp::SubscribeBody s{topic, flow_.tradingDay, topic == ctp::kTopicPrivate ? flow_.lastPrivate : flow_.lastPublic};
    Queue(ctp::EncodeFrame(ctp::kSubscribe, &s, sizeof s));
  }
}

template <typename R>
void TraderApi::Answer(const ctp::Frame& f, size_t items, size_t at,
                       void (CThostFtdcTraderSpi::*cb)(R*, CThostFtdcRspInfoField*, int, bool)) {
  auto head = LoadLE<ctp::RspHead>(f.payload.data());
  head.info.ErrorMsg[sizeof head.info.ErrorMsg - 1] = 0;
  if (head.last) {
    std::lock_guard lock(mutex_);
    auto it = std::find(unanswered_.begin(), unanswered_.end(), int32_t{head.requestId});
    if (it != unanswered_.end()) unanswered_.erase(it);
  }
  if (!Live()) return;
  if (items == 0) {
    (spi_.load()->*cb)(nullptr, &head.info, head.requestId, head.last != 0);
    return;
  }
  for (size_t i = 0; i < items && Live(); ++i) {
    R record;
    std::memcpy(&record, f.payload.data() + at + i * sizeof(R), sizeof(R));
    (spi_.load()->*cb)(&record, &head.info, head.requestId, head.last != 0 && i + 1 == items);
  }
}

template <typename R>
void TraderApi::Push(const ctp::Frame& f, size_t items, size_t at, void (CThostFtdcTraderSpi::*cb)(R*)) {
  const uint8_t topic = ctp::TopicOf(f.type);
  for (size_t i = 0; i < items && Live(); ++i) {
    const uint8_t* p = f.payload.data() + at + i * (4 + sizeof(R));
    const auto sequence = LoadLE<int32_t>(p);
    int32_t* last = topic == ctp::kTopicPrivate ? &flow_.lastPrivate : topic == ctp::kTopicPublic ? &flow_.lastPublic : nullptr;
    if (last && sequence > *last) {
      *last = sequence;
      flowDirty_ = true;
    }
    R record;
    std::memcpy(&record, p + 4, sizeof(R));
    (spi_.load()->*cb)(&record);
  }
}

bool TraderApi::LoginStep(const ctp::Frame& f) {
  const auto id = LoadLE<int32_t>(f.payload.data());
  const std::string text(reinterpret_cast<const char*>(f.payload.data()) + 4, f.payload.size() - 4);
  const char* why = nullptr;
  bool update = false;
  {
    std::lock_guard lock(mutex_);
    update = scramUpdate_;
    if (!scram_ || id != loginId_) {
      why = "a login step nobody asked for";
    } else if (f.type == ctp::kServerFirst) {
      std::string final;
      why = scram_->TakeServerFirst(text, final);
      if (why == nullptr) {
        const Bytes frame = ctp::EncodeText(ctp::kClientFinal, id, final);
        outbox_.insert(outbox_.end(), frame.begin(), frame.end());
        outbox_.insert(outbox_.end(), newVerifier_.begin(), newVerifier_.end());
        newVerifier_.clear();
      }
    } else {
      why = scram_->CheckServerFinal(text);
      frontProven_ = why == nullptr;
    }
  }
  if (why == nullptr) return true;
  Log("the front failed the login's checks (%s): the link is dropped", why);
  if (Live()) {
    auto info = Info(-1, "前置身份验证失败");
    if (update)
      spi_.load()->OnRspUserPasswordUpdate(nullptr, &info, id, true);
    else
      spi_.load()->OnRspUserLogin(nullptr, &info, id, true);
  }
  return false;
}

bool TraderApi::Dispatch(const ctp::Frame& f) {
  size_t items = 0, at = 0;
  if (const char* why = ctp::CheckFrame(f, &items, &at)) {
    Log("the front sent a frame that does not hold (%s): the link is dropped", why);
    return false;
  }
  if (!helloSeen_) {
    if (f.type != ctp::kHello) {
      Log("the front spoke before its hello: the link is dropped");
      return false;
    }
    const auto hello = LoadLE<ctp::HelloBody>(f.payload.data());
    if (hello.version != ctp::kWireVersion) {
      Log("the front speaks another version of the wire");
      return false;
    }
    helloSeen_ = true;
    {
      std::lock_guard lock(mutex_);
      connected_ = true;
      EraseWiped(outbox_, outbox_.size());
      unanswered_.clear();
    }
    if (Live()) spi_.load()->OnFrontConnected();
    return true;
  }
  using S = CThostFtdcTraderSpi;
  switch (f.type) {
    case ctp::kHeartbeat: return true;
    case ctp::kServerFirst:
    case ctp::kServerFinal: return LoginStep(f);
    case ctp::kAck: {
      const auto id = LoadLE<int32_t>(f.payload.data());
      std::lock_guard lock(mutex_);
      auto it = std::find(unanswered_.begin(), unanswered_.end(), id);
      if (it != unanswered_.end()) unanswered_.erase(it);
      return true;
    }
    case ctp::kRspUserLogin: {
      auto head = LoadLE<ctp::RspHead>(f.payload.data());
      bool proven;
      {
        std::lock_guard lock(mutex_);
        proven = frontProven_;
        scram_.reset();
      }
      if (head.info.ErrorID == 0 && items == 1) {
        if (!proven) {
          Log("the front took a login it never proved: the link is dropped");
          return false;
        }
        const auto rsp = LoadLE<CThostFtdcRspUserLoginField>(f.payload.data() + at);
        const std::string day = ctp::FieldText(rsp.TradingDay);
        {
          std::lock_guard lock(mutex_);
          ctp::PutField(tradingDay_, day.c_str());
        }
        const int32_t dayNumber = std::atoi(day.c_str());
        if (dayNumber != flow_.tradingDay) {
          flow_ = ctp::FlowPoint{dayNumber, 0, 0};
          flowDirty_ = true;
          SaveFlow(true);
        }
        reader_.SetCap(ctp::kMaxFrame);
        SubscribeFlows();
      }
      Answer(f, items, at, &S::OnRspUserLogin);
      return true;
    }
    case ctp::kRspUserPasswordUpdate: {
      const auto head = LoadLE<ctp::RspHead>(f.payload.data());
      bool proven;
      {
        std::lock_guard lock(mutex_);
        proven = frontProven_;
        scram_.reset();
        newVerifier_.clear();
      }
      if (head.info.ErrorID == 0 && !proven) {
        Log("the front took a password update it never proved: the link is dropped");
        return false;
      }
      Answer(f, items, at, &S::OnRspUserPasswordUpdate);
      return true;
    }
    case ctp::kRspTradingAccountPasswordUpdate: Answer(f, items, at, &S::OnRspTradingAccountPasswordUpdate); return true;
    case ctp::kRspAuthenticate: Answer(f, items, at, &S::OnRspAuthenticate); return true;
    case ctp::kRspQrySettlementInfo: Answer(f, items, at, &S::OnRspQrySettlementInfo); return true;
    case ctp::kRspSettlementInfoConfirm: Answer(f, items, at, &S::OnRspSettlementInfoConfirm); return true;
    case ctp::kRspQryInvestor: Answer(f, items, at, &S::OnRspQryInvestor); return true;
    case ctp::kRspQryTradingCode: Answer(f, items, at, &S::OnRspQryTradingCode); return true;
    case ctp::kRspQryTradingAccount: Answer(f, items, at, &S::OnRspQryTradingAccount); return true;
    case ctp::kRspQryInvestorPosition: Answer(f, items, at, &S::OnRspQryInvestorPosition); return true;
    case ctp::kRspQryInstrumentMarginRate: Answer(f, items, at, &S::OnRspQryInstrumentMarginRate); return true;
    case ctp::kRspQryOrder: Answer(f, items, at, &S::OnRspQryOrder); return true;
    case ctp::kRspQryTrade: Answer(f, items, at, &S::OnRspQryTrade); return true;
    case ctp::kRspQryNotice: Answer(f, items, at, &S::OnRspQryNotice); return true;
    case ctp::kRspQryTradingNotice: Answer(f, items, at, &S::OnRspQryTradingNotice); return true;
    case ctp::kRspQueryCFMMCTradingAccountToken: Answer(f, items, at, &S::OnRspQueryCFMMCTradingAccountToken); return true;
    case ctp::kRspOrderInsert: Answer(f, items, at, &S::OnRspOrderInsert); return true;
    case ctp::kRspOrderAction: Answer(f, items, at, &S::OnRspOrderAction); return true;
    case ctp::kRspExecOrderInsert: Answer(f, items, at, &S::OnRspExecOrderInsert); return true;
    case ctp::kRspExecOrderAction: Answer(f, items, at, &S::OnRspExecOrderAction); return true;
    case ctp::kRspForQuoteInsert: Answer(f, items, at, &S::OnRspForQuoteInsert); return true;
    case ctp::kRspOptionSelfCloseInsert: Answer(f, items, at, &S::OnRspOptionSelfCloseInsert); return true;
    case ctp::kRspOptionSelfCloseAction: Answer(f, items, at, &S::OnRspOptionSelfCloseAction); return true;
    case ctp::kRspQryOptionSelfClose: Answer(f, items, at, &S::OnRspQryOptionSelfClose); return true;
    case ctp::kRspQryContractBank: Answer(f, items, at, &S::OnRspQryContractBank); return true;
    case ctp::kRspQryAccountregister: Answer(f, items, at, &S::OnRspQryAccountregister); return true;
    case ctp::kRspQueryBankAccountMoneyByFuture: Answer(f, items, at, &S::OnRspQueryBankAccountMoneyByFuture); return true;
    case ctp::kRspQryTransferSerial: Answer(f, items, at, &S::OnRspQryTransferSerial); return true;
    case ctp::kRspFromBankToFutureByFuture: Answer(f, items, at, &S::OnRspFromBankToFutureByFuture); return true;
    case ctp::kRspFromFutureToBankByFuture: Answer(f, items, at, &S::OnRspFromFutureToBankByFuture); return true;
    case ctp::kRtnExecOrder: Push(f, items, at, &S::OnRtnExecOrder); return true;
    case ctp::kRtnOptionSelfClose: Push(f, items, at, &S::OnRtnOptionSelfClose); return true;
    case ctp::kRtnQueryBankBalanceByFuture: Push(f, items, at, &S::OnRtnQueryBankBalanceByFuture); return true;
    case ctp::kRtnFromBankToFutureByFuture: Push(f, items, at, &S::OnRtnFromBankToFutureByFuture); return true;
    case ctp::kRtnFromFutureToBankByFuture: Push(f, items, at, &S::OnRtnFromFutureToBankByFuture); return true;
    case ctp::kRspError: {
      auto head = LoadLE<ctp::RspHead>(f.payload.data());
      head.info.ErrorMsg[sizeof head.info.ErrorMsg - 1] = 0;
      if (head.last) {
        std::lock_guard lock(mutex_);
        auto it = std::find(unanswered_.begin(), unanswered_.end(), int32_t{head.requestId});
        if (it != unanswered_.end()) unanswered_.erase(it);
      }
      if (Live()) spi_.load()->OnRspError(&head.info, head.requestId, head.last != 0);
      return true;
    }
    case ctp::kRtnOrder: Push(f, items, at, &S::OnRtnOrder); return true;
    case ctp::kRtnTrade: Push(f, items, at, &S::OnRtnTrade); return true;
    case ctp::kRtnInstrumentStatus: Push(f, items, at, &S::OnRtnInstrumentStatus); return true;
    case ctp::kRtnTradingNotice: Push(f, items, at, &S::OnRtnTradingNotice); return true;
    case ctp::kRtnCFMMCTradingAccountToken: Push(f, items, at, &S::OnRtnCFMMCTradingAccountToken); return true;
    default:
      Log("the front sent a frame only a client sends: the link is dropped");
      return false;
  }
}

}  // namespace

void SetCtpApiSettings(const CtpApiSettings& settings) {
  std::lock_guard lock(g_settingsMutex);
  g_settings = settings;
}

CThostFtdcTraderApi* CThostFtdcTraderApi::CreateFtdcTraderApi(const char* pszFlowPath) {
  std::string folder = pszFlowPath ? pszFlowPath : "";
  std::replace(folder.begin(), folder.end(), '\\', '/');
  if (!folder.empty() && folder.back() != '/') folder += '/';
  CtpApiSettings settings;
  {
    std::lock_guard lock(g_settingsMutex);
    settings = g_settings;
  }
  return new TraderApi(folder, settings);
}
