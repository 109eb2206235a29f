#include "ctp_fixture.h"

#include <filesystem>

#include "platform/ctp/ctp_wire.h"

void RecordingSpi::Add(Event e) {
  if (hook) hook(e.name);
  // Notified under the lock, so a waiter that saw the event knows this callback touches the
  // recorder no more (a test may then let it go).
  std::lock_guard lock(mutex_);
  events_.push_back(std::move(e));
  changed_.notify_all();
}

bool RecordingSpi::WaitFor(const std::function<bool(const std::vector<Event>&)>& done) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return done(events_); });
}

bool RecordingSpi::WaitCount(const std::string& name, size_t n) {
  return WaitFor([&](const std::vector<Event>& v) {
    size_t c = 0;
    for (const auto& e : v) c += e.name == name;
    return c >= n;
  });
}

size_t RecordingSpi::Count(const std::string& name) { return Named(name).size(); }

std::vector<RecordingSpi::Event> RecordingSpi::Events() {
  std::lock_guard lock(mutex_);
  return events_;
}

std::vector<RecordingSpi::Event> RecordingSpi::Named(const std::string& name) {
  std::lock_guard lock(mutex_);
  std::vector<Event> out;
  for (const auto& e : events_)
    if (e.name == name) out.push_back(e);
  return out;
}

void RecordingSpi::Clear() {
  std::lock_guard lock(mutex_);
  events_.clear();
}

void CtpFixture::SetUp() {
  dir_ = std::make_unique<TempDir>("shuohe_ctp_");
  options_.limits.loginTimeoutMs = 10000;
  front_ = std::make_unique<sim::SimCtpFront>(options_);
  ASSERT_TRUE(front_->Start(0));
  frontAddress_ = "tcp://127.0.0.1:" + std::to_string(front_->Port());
}

void CtpFixture::TearDown() { front_.reset(); }

CtpApiSettings CtpFixture::FastSettings() {
  CtpApiSettings s;
  s.queriesPerSecond = 1000;
  s.reconnectDelayMs = 50;
  s.connectTimeoutMs = 2000;
  s.flowSaveMs = 0;
  return s;
}

void CtpFixture::Open(ApiHandle& h, RecordingSpi& spi, const std::string& folder, const CtpApiSettings& settings) {
  std::filesystem::create_directories(folder);
  SetCtpApiSettings(settings);
  h.api = CThostFtdcTraderApi::CreateFtdcTraderApi((folder + "/").c_str());
  h->RegisterSpi(&spi);
  h->SubscribePrivateTopic(THOST_TERT_RESUME);
  h->SubscribePublicTopic(THOST_TERT_RESUME);
  std::string address = frontAddress_;
  h->RegisterFront(address.data());
  h->Init();
}

RecordingSpi::Event CtpFixture::LogIn(ApiHandle& h, RecordingSpi& spi, const sim::CtpAccount& a, const char* password,
                                      const char* oneTimePassword) {
  const size_t logins = spi.Count("login");
  if (!a.authCode.empty()) {
    const size_t auths = spi.Count("authenticate");
    CThostFtdcReqAuthenticateField f{};
    ctp::PutField(f.BrokerID, a.brokerId.c_str());
    ctp::PutField(f.UserID, a.userId.c_str());
    ctp::PutField(f.AuthCode, a.authCode.c_str());
    ctp::PutField(f.AppID, a.appId.c_str());
    EXPECT_EQ(h->ReqAuthenticate(&f, nextRequest_++), 0);
    EXPECT_TRUE(spi.WaitCount("authenticate", auths + 1));
  }
  CThostFtdcReqUserLoginField f{};
  ctp::PutField(f.BrokerID, a.brokerId.c_str());
  ctp::PutField(f.UserID, a.userId.c_str());
  ctp::PutField(f.Password, password ? password : a.password.c_str());
  if (oneTimePassword != nullptr) ctp::PutField(f.OneTimePassword, oneTimePassword);
  EXPECT_EQ(h->ReqUserLogin(&f, nextRequest_++), 0);
  EXPECT_TRUE(spi.WaitCount("login", logins + 1));
  return spi.Named("login").back();
}

CThostFtdcInputOrderField CtpFixture::Order(const sim::CtpAccount& a, int ref, char direction, double price, int volume,
                                            const char* instrument) const {
  CThostFtdcInputOrderField o{};
  ctp::PutField(o.BrokerID, a.brokerId.c_str());
  ctp::PutField(o.InvestorID, a.userId.c_str());
  ctp::PutField(o.InstrumentID, instrument);
  ctp::PutField(o.OrderRef, std::to_string(ref).c_str());
  o.OrderPriceType = '2';
  o.Direction = direction;
  o.CombOffsetFlag[0] = '0';
  o.CombHedgeFlag[0] = '1';
  o.LimitPrice = price;
  o.VolumeTotalOriginal = volume;
  o.TimeCondition = '3';
  o.VolumeCondition = '1';
  o.MinVolume = 1;
  o.ContingentCondition = '1';
  o.ForceCloseReason = '0';
  return o;
}
