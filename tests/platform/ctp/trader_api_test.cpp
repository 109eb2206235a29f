// The trader API against the simulated front over loopback: login, gates, reconnects, flows, faults.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <thread>

#include "ctp_fixture.h"
#include "platform/afx/bytes.h"
#include "platform/ctp/ctp_wire.h"
#include "sim/proxy_server.h"
#include "sim/tcp_listener.h"

namespace {

using Event = RecordingSpi::Event;

class TraderApiTest : public CtpFixture {
 protected:
  const sim::CtpAccount& Authed() const { return options_.accounts[0]; }
  const sim::CtpAccount& Plain() const { return options_.accounts[1]; }
  std::string Folder(const char* name) const { return dir_->File(name); }

  CThostFtdcQryInvestorField Investor(const sim::CtpAccount& a) const {
    CThostFtdcQryInvestorField q{};
    ctp::PutField(q.BrokerID, a.brokerId.c_str());
    ctp::PutField(q.InvestorID, a.userId.c_str());
    return q;
  }
};

TEST_F(TraderApiTest, LogsInWithAuthenticationAndNeverSendsThePassword) {
  RecordingSpi spi;
  ApiHandle h;
  Open(h, spi, Folder("a"), FastSettings());
  ASSERT_TRUE(spi.WaitCount("connected", 1));
  const Event login = LogIn(h, spi, Authed());
  ASSERT_EQ(login.errorId, 0);
  EXPECT_EQ(spi.Named("authenticate").at(0).errorId, 0);
  const auto rsp = RecordOf<CThostFtdcRspUserLoginField>(login);
  EXPECT_EQ(int32_t{rsp.FrontID}, options_.frontId);
  EXPECT_GT(int32_t{rsp.SessionID}, 0);
  EXPECT_STREQ(rsp.MaxOrderRef, "0");
  EXPECT_STREQ(h->GetTradingDay(), "20260105");
  EXPECT_EQ(front_->Logins(), 1);
  EXPECT_EQ(front_->Received().find(Authed().password), std::string::npos);
}

TEST_F(TraderApiTest, NameServerAddressReachesTheFront) {
  SetCtpApiSettings(FastSettings());
  RecordingSpi spi;
  ApiHandle h;
  h.api = CThostFtdcTraderApi::CreateFtdcTraderApi((dir_->Path().string() + "/").c_str());
  h->RegisterSpi(&spi);
  CThostFtdcFensUserInfoField fens{};
  ctp::PutField(fens.BrokerID, Plain().brokerId.c_str());
  ctp::PutField(fens.UserID, Plain().userId.c_str());
  fens.LoginMode = '0';
  h->RegisterFensUserInfo(&fens);
  std::string address = frontAddress_;
  h->RegisterNameServer(address.data());
  h->Init();
  ASSERT_TRUE(spi.WaitCount("connected", 1));
  EXPECT_EQ(LogIn(h, spi, Plain()).errorId, 0);
}

// A peer that accepts and then says nothing, or only its hello: each wait of the API ends.
TEST_F(TraderApiTest, SilentFrontsMeetTheDeadlines) {
  for (const bool hello : {false, true}) {
    std::atomic<int> accepted{0};
    std::vector<int> held;
    std::mutex heldMutex;
    sim::TcpListener silent;
    ASSERT_TRUE(silent.Start(0, [&](int fd) {
      ++accepted;
      if (hello) {
        ctp::HelloBody body{ctp::kWireVersion, 1, 99, {}};
        const ctp::Bytes frame = ctp::EncodeFrame(ctp::kHello, &body, sizeof body);
        [[maybe_unused]] ssize_t n = ::write(fd, frame.data(), frame.size());
      }
      std::lock_guard lock(heldMutex);
      held.push_back(fd);
    }));
    frontAddress_ = "tcp://127.0.0.1:" + std::to_string(silent.Port());
    CtpApiSettings s = FastSettings();
    s.connectTimeoutMs = 200;
    s.heartbeatMs = 100;
    s.heartbeatTimeoutMs = 300;
    RecordingSpi spi;
    ApiHandle h;
    Open(h, spi, Folder(hello ? "hello" : "mute"), s);
    if (hello) {
      ASSERT_TRUE(spi.WaitCount("connected", 1));
      ASSERT_TRUE(spi.WaitCount("disconnected", 1));
      EXPECT_EQ(spi.Named("disconnected")[0].errorId, 0x2001);
      EXPECT_EQ(spi.Count("heartbeatwarning"), 1u);
    } else {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (accepted < 3 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ASSERT_GE(accepted.load(), 3) << "the API gives up on a mute peer and tries again";
      EXPECT_EQ(spi.Count("connected"), 0u) << "no hello, no connection";
      EXPECT_EQ(spi.Count("disconnected"), 0u);
    }
    h.Reset();
    silent.Stop();
    for (int fd : held) ::close(fd);
  }
}

TEST_F(TraderApiTest, PasswordUpdateProvesTheOldAndSendsNeither) {
  const sim::CtpAccount& a = Plain();
  RecordingSpi spi;
  ApiHandle h;
  Open(h, spi, Folder("a"), FastSettings());
  ASSERT_TRUE(spi.WaitCount("connected", 1));
  ASSERT_EQ(LogIn(h, spi, a).errorId, 0);
  auto update = [&](const char* oldPassword, const char* newPassword, int id) {
    CThostFtdcUserPasswordUpdateField f{};
    ctp::PutField(f.BrokerID, a.brokerId.c_str());
    ctp::PutField(f.UserID, a.userId.c_str());
    ctp::PutField(f.OldPassword, oldPassword);
    ctp::PutField(f.NewPassword, newPassword);
    const size_t before = spi.Count("password");
    EXPECT_EQ(h->ReqUserPasswordUpdate(&f, id), 0);
    EXPECT_TRUE(spi.WaitCount("password", before + 1));
    return spi.Named("password").back().errorId;
  };
  EXPECT_EQ(update("not-the-old-one", "N3wSecret9", 2), 12);
  EXPECT_EQ(update(a.password.c_str(), "N3wSecret9", 3), 0);
  CThostFtdcTradingAccountPasswordUpdateField fund{};
  ctp::PutField(fund.OldPassword, "888888");
  ctp::PutField(fund.NewPassword, "F0ndPass");
  ASSERT_EQ(h->ReqTradingAccountPasswordUpdate(&fund, 4), 0);
  ASSERT_EQ(h->ReqTradingAccountPasswordUpdate(&fund, 5), 0);
  ASSERT_TRUE(spi.WaitCount("fundpassword", 2));
  EXPECT_EQ(spi.Named("fundpassword")[0].errorId, 0);
  EXPECT_EQ(spi.Named("fundpassword")[1].errorId, 12) << "the old one changed";
  const std::string wire = front_->Received();
  EXPECT_EQ(wire.find("N3wSecret9"), std::string::npos);
  EXPECT_EQ(wire.find(a.password), std::string::npos);
  h.Reset();

  RecordingSpi again;
  ApiHandle second;
  Open(second, again, Folder("b"), FastSettings());
  ASSERT_TRUE(again.WaitCount("connected", 1));
  EXPECT_EQ(LogIn(second, again, a).errorId, 3) << "the old password no longer logs in";
  EXPECT_EQ(LogIn(second, again, a, "N3wSecret9").errorId, 0);
}

TEST_F(TraderApiTest, LoginErrorsCarryTheirNumbers) {
  struct Case {
    const char* name;
    int32_t loginError;
    const char* password;
    int expected;
  } cases[] = {
      {"wrong password", 0, "bad-password", 3},
      {"weak password", 131, nullptr, 131},
      {"first login", 140, nullptr, 140},
      {"expired password", 141, nullptr, 141},
  };
  for (const Case& c : cases) {
    options_.accounts[1].loginError = c.loginError;
    front_ = std::make_unique<sim::SimCtpFront>(options_);
    ASSERT_TRUE(front_->Start(0));
    frontAddress_ = "tcp://127.0.0.1:" + std::to_string(front_->Port());
    RecordingSpi spi;
    ApiHandle h;
    Open(h, spi, Folder(c.name), FastSettings());
    ASSERT_TRUE(spi.WaitCount("connected", 1)) << c.name;
    EXPECT_EQ(LogIn(h, spi, Plain(), c.password).errorId, c.expected) << c.name;
    EXPECT_EQ(front_->Logins(), 0) << c.name;
    // The link whose login proved the password takes the change the front asks for, and only that;
    // the new password then logs in. A wrong password's link takes none.
    CThostFtdcUserPasswordUpdateField f{};
    ctp::PutField(f.BrokerID, Plain().brokerId.c_str());
    ctp::PutField(f.UserID, Plain().userId.c_str());
    ctp::PutField(f.OldPassword, Plain().password.c_str());
    ctp::PutField(f.NewPassword, "N3wSecret9");
    ASSERT_EQ(h->ReqUserPasswordUpdate(&f, 7), 0) << c.name;
    ASSERT_TRUE(spi.WaitCount("password", 1)) << c.name;
    EXPECT_EQ(spi.Named("password").back().errorId == 0, c.loginError != 0) << c.name;
    if (c.loginError == 0) continue;
    RecordingSpi again;
    ApiHandle second;
    Open(second, again, Folder((std::string(c.name) + " again").c_str()), FastSettings());
    ASSERT_TRUE(again.WaitCount("connected", 1)) << c.name;
    EXPECT_EQ(LogIn(second, again, Plain(), "N3wSecret9").errorId, 0) << c.name;
    EXPECT_EQ(front_->Logins(), 1) << c.name;
  }
}

TEST_F(TraderApiTest, RequestGatesReturnTheirCodes) {
  CtpApiSettings s = FastSettings();
  s.maxUnanswered = 2;
  s.queriesPerSecond = 3;
  s.reconnectDelayMs = 60000;
  RecordingSpi spi;
  ApiHandle h;
  auto q = Investor(Plain());
  // No connection yet: the front's port is closed for now.
  const uint16_t port = front_->Port();
  front_->Stop();
  Open(h, spi, Folder("a"), s);
  EXPECT_EQ(h->ReqQryInvestor(&q, 1), -1);
  h.Reset();

  front_ = std::make_unique<sim::SimCtpFront>(options_);
  ASSERT_TRUE(front_->Start(port) || front_->Start(0));
  frontAddress_ = "tcp://127.0.0.1:" + std::to_string(front_->Port());
  Open(h, spi, Folder("b"), s);
  ASSERT_TRUE(spi.WaitCount("connected", 1));
  ASSERT_EQ(LogIn(h, spi, Plain()).errorId, 0);
  front_->Faults().withhold = true;
  EXPECT_EQ(h->ReqQryInvestor(&q, 10), 0);
  EXPECT_EQ(h->ReqQryInvestor(&q, 11), 0);
  EXPECT_EQ(h->ReqQryInvestor(&q, 12), -2) << "two unanswered";
  front_->Faults().withhold = false;
  h.Reset();

  s.maxUnanswered = 10;
  s.queriesPerSecond = 2;
  RecordingSpi spi2;
  ApiHandle third;
  Open(third, spi2, Folder("c"), s);
  ASSERT_TRUE(spi2.WaitCount("connected", 1));
  ASSERT_EQ(LogIn(third, spi2, Plain()).errorId, 0);
  EXPECT_EQ(third->ReqQryInvestor(&q, 20), 0);
  EXPECT_EQ(third->ReqQryInvestor(&q, 21), 0);
  EXPECT_EQ(third->ReqQryInvestor(&q, 22), -3) << "a third query within the second";
  CThostFtdcSettlementInfoConfirmField confirm{};
  EXPECT_EQ(third->ReqSettlementInfoConfirm(&confirm, 23), 0) << "not a query";
}

TEST_F(TraderApiTest, FrontRefusesQueriesOverItsLimit) {
  options_.queriesPerSecond = 1;
  front_ = std::make_unique<sim::SimCtpFront>(options_);
  ASSERT_TRUE(front_->Start(0));
  frontAddress_ = "tcp://127.0.0.1:" + std::to_string(front_->Port());
  RecordingSpi spi;
  ApiHandle h;
  Open(h, spi, Folder("a"), FastSettings());
  ASSERT_TRUE(spi.WaitCount("connected", 1));
  ASSERT_EQ(LogIn(h, spi, Plain()).errorId, 0);
  auto q = Investor(Plain());
  ASSERT_EQ(h->ReqQryInvestor(&q, 5), 0);
  ASSERT_EQ(h->ReqQryInvestor(&q, 6), 0);
  ASSERT_TRUE(spi.WaitCount("investor", 2));
  const auto answers = spi.Named("investor");
  EXPECT_EQ(answers[0].errorId, 0);
  EXPECT_EQ(answers[1].errorId, 90);
  EXPECT_TRUE(answers[1].last);
}

TEST_F(TraderApiTest, ReconnectsAloneWithANewSessionAndDropsWhatWasQueued) {
  CtpApiSettings s = FastSettings();
  s.maxUnanswered = 1;
  RecordingSpi spi;
  ApiHandle h;
  Open(h, spi, Folder("a"), s);
  ASSERT_TRUE(spi.WaitCount("connected", 1));
  const auto first = RecordOf<CThostFtdcRspUserLoginField>(LogIn(h, spi, Plain()));
  front_->Faults().withhold = true;
  auto q = Investor(Plain());
  ASSERT_EQ(h->ReqQryInvestor(&q, 50), 0);
  ASSERT_EQ(h->ReqQryInvestor(&q, 51), -2);
  front_->DropClients();
  ASSERT_TRUE(spi.WaitCount("disconnected", 1));
  EXPECT_EQ(h->ReqQryInvestor(&q, 52), -1) << "no link";
  ASSERT_TRUE(spi.WaitCount("connected", 2));
  front_->Faults().withhold = false;
  const auto second = RecordOf<CThostFtdcRspUserLoginField>(LogIn(h, spi, Plain()));
  EXPECT_NE(int32_t{second.SessionID}, int32_t{first.SessionID});
  EXPECT_EQ(h->ReqQryInvestor(&q, 53), 0) << "the unanswered query went with the link";
  ASSERT_TRUE(spi.WaitCount("investor", 1));
  EXPECT_EQ(spi.Named("investor").at(0).requestId, 53);
  EXPECT_EQ(front_->Connections(), 2);
}

TEST_F(TraderApiTest, AuthenticationErrorIsNotRepeatedByTheApi) {
  RecordingSpi spi;
  ApiHandle h;
  Open(h, spi, Folder("a"), FastSettings());
  ASSERT_TRUE(spi.WaitCount("connected", 1));
  sim::CtpAccount wrong = Authed();
  wrong.authCode = "WRONGCODE";
  CThostFtdcReqAuthenticateField f{};
  ctp::PutField(f.BrokerID, wrong.brokerId.c_str());
  ctp::PutField(f.UserID, wrong.userId.c_str());
  ctp::PutField(f.AuthCode, wrong.authCode.c_str());
  ctp::PutField(f.AppID, wrong.appId.c_str());
  ASSERT_EQ(h->ReqAuthenticate(&f, 1), 0);
  ASSERT_TRUE(spi.WaitCount("authenticate", 1));
  EXPECT_EQ(spi.Named("authenticate")[0].errorId, 63);
  for (int i = 0; i < 2; ++i) {
    front_->DropClients();
    ASSERT_TRUE(spi.WaitCount("connected", static_cast<size_t>(i) + 2));
  }
  EXPECT_EQ(front_->AuthAttempts(), 1);
  EXPECT_EQ(front_->LoginAttempts(), 0);
  EXPECT_EQ(front_->Connections(), 3);
}

TEST_F(TraderApiTest, ReleaseWaitsForTheRunningCallbackAndNoneFollows) {
  RecordingSpi spi;
  ApiHandle h;
  std::atomic<bool> inCallback{false}, leave{false}, released{false}, lateCallback{false};
  spi.hook = [&](const std::string& name) {
    if (released) lateCallback = true;
    if (name != "investor") return;
    inCallback = true;
    while (!leave) std::this_thread::yield();
  };
  Open(h, spi, Folder("a"), FastSettings());
  ASSERT_TRUE(spi.WaitCount("connected", 1));
  ASSERT_EQ(LogIn(h, spi, Plain()).errorId, 0);
  auto q = Investor(Plain());
  ASSERT_EQ(h->ReqQryInvestor(&q, 7), 0);
  while (!inCallback) std::this_thread::yield();
  std::thread releaser([&] {
    h.Reset();
    released = true;
  });
  usleep(50000);
  EXPECT_FALSE(released) << "Release returned while a callback ran";
  leave = true;
  releaser.join();
  EXPECT_TRUE(released);
  front_->DropClients();
  usleep(100000);
  EXPECT_FALSE(lateCallback);
}

TEST_F(TraderApiTest, ReleaseFromItsOwnCallbackReturns) {
  RecordingSpi spi;
  ApiHandle h;
  std::atomic<bool> done{false};
  // The hook is in place before the API thread starts, which reads it for every callback.
  std::atomic<CThostFtdcTraderApi*> api{nullptr};
  spi.hook = [&](const std::string& name) {
    if (name == "disconnected" && !done) {
      api.load()->Release();
      done = true;
    }
  };
  Open(h, spi, Folder("a"), FastSettings());
  api = h.api;
  h.api = nullptr;
  ASSERT_TRUE(spi.WaitCount("connected", 1));
  front_->DropClients();
  ASSERT_TRUE(spi.WaitCount("disconnected", 1));
  EXPECT_TRUE(done);
}

TEST_F(TraderApiTest, ResumeReplaysThePrivateFlowAfterTheSavedPoint) {
  const sim::CtpAccount& a = Plain();
  {
    RecordingSpi spi;
    ApiHandle h;
    Open(h, spi, Folder("own"), FastSettings());
    ASSERT_TRUE(spi.WaitCount("connected", 1));
    ASSERT_EQ(LogIn(h, spi, a).errorId, 0);
    auto o = Order(a, 1, '0', 72010, 1);
    ASSERT_EQ(h->ReqOrderInsert(&o, 2), 0);
    ASSERT_TRUE(spi.WaitCount("rtnorder", 2));
    ASSERT_TRUE(spi.WaitCount("rtntrade", 1));
  }
  {
    RecordingSpi spi;
    ApiHandle h;
    Open(h, spi, Folder("other"), FastSettings());
    ASSERT_TRUE(spi.WaitCount("connected", 1));
    ASSERT_EQ(LogIn(h, spi, a).errorId, 0);
    ASSERT_TRUE(spi.WaitCount("rtnorder", 2)) << "a fresh folder hears the flow from the start";
    auto o = Order(a, 1, '0', 71000, 2);
    ASSERT_EQ(h->ReqOrderInsert(&o, 2), 0);
    ASSERT_TRUE(spi.WaitCount("rtnorder", 3));
  }
  ASSERT_EQ(front_->PrivateFlowLength(a.userId), 4);
  RecordingSpi spi;
  ApiHandle h;
  Open(h, spi, Folder("own"), FastSettings());
  ASSERT_TRUE(spi.WaitCount("connected", 1));
  ASSERT_EQ(LogIn(h, spi, a).errorId, 0);
  ASSERT_TRUE(spi.WaitCount("rtnorder", 1));
  auto q = Investor(a);
  ASSERT_EQ(h->ReqQryInvestor(&q, 9), 0);
  ASSERT_TRUE(spi.WaitCount("investor", 1));
  const auto orders = spi.Named("rtnorder");
  ASSERT_EQ(orders.size(), 1u) << "only what came after the saved point";
  EXPECT_EQ(int32_t{RecordOf<CThostFtdcOrderField>(orders[0]).VolumeTotalOriginal}, 2);
  EXPECT_EQ(spi.Count("rtntrade"), 0u);
}

TEST_F(TraderApiTest, DropBetweenInsertAndAnswerLeavesOneOrder) {
  const sim::CtpAccount& a = Plain();
  RecordingSpi spi;
  ApiHandle h;
  Open(h, spi, Folder("a"), FastSettings());
  ASSERT_TRUE(spi.WaitCount("connected", 1));
  ASSERT_EQ(LogIn(h, spi, a).errorId, 0);
  front_->Faults().dropOnInsert = true;
  auto o = Order(a, 1, '0', 70000, 1);
  ASSERT_EQ(h->ReqOrderInsert(&o, 2), 0);
  ASSERT_TRUE(spi.WaitCount("disconnected", 1));
  front_->Faults().dropOnInsert = false;
  ASSERT_TRUE(spi.WaitCount("connected", 2));
  const Event relogin = LogIn(h, spi, a);
  ASSERT_EQ(relogin.errorId, 0);
  EXPECT_STREQ(RecordOf<CThostFtdcRspUserLoginField>(relogin).MaxOrderRef, "1");
  ASSERT_TRUE(spi.WaitCount("rtnorder", 1)) << "the replay brings the order's return";
  CThostFtdcQryOrderField q{};
  ASSERT_EQ(h->ReqQryOrder(&q, 3), 0);
  ASSERT_TRUE(spi.WaitCount("qryorder", 1));
  EXPECT_EQ(front_->OrdersOf(a.userId), 1);
  EXPECT_EQ(spi.Count("insert"), 0u);
}

TEST_F(TraderApiTest, InsertFillsAndCancelByTheMatchingRule) {
  const sim::CtpAccount& a = Plain();
  RecordingSpi spi;
  ApiHandle h;
  Open(h, spi, Folder("a"), FastSettings());
  ASSERT_TRUE(spi.WaitCount("connected", 1));
  const auto login = RecordOf<CThostFtdcRspUserLoginField>(LogIn(h, spi, a));
  auto resting = Order(a, 1, '0', 71000, 1);
  ASSERT_EQ(h->ReqOrderInsert(&resting, 2), 0);
  ASSERT_TRUE(spi.WaitCount("rtnorder", 1));
  EXPECT_EQ(RecordOf<CThostFtdcOrderField>(spi.Named("rtnorder")[0]).OrderStatus, '3');
  auto again = Order(a, 1, '0', 71000, 1);
  ASSERT_EQ(h->ReqOrderInsert(&again, 3), 0);
  ASSERT_TRUE(spi.WaitCount("insert", 1));
  EXPECT_EQ(spi.Named("insert")[0].errorId, 22) << "a repeated reference";
  CThostFtdcInputOrderActionField cancel{};
  ctp::PutField(cancel.OrderRef, "1");
  cancel.FrontID = login.FrontID;
  cancel.SessionID = login.SessionID;
  ctp::PutField(cancel.InstrumentID, "cu2601");
  cancel.ActionFlag = '0';
  ASSERT_EQ(h->ReqOrderAction(&cancel, 4), 0);
  ASSERT_TRUE(spi.WaitCount("rtnorder", 2));
  EXPECT_EQ(RecordOf<CThostFtdcOrderField>(spi.Named("rtnorder")[1]).OrderStatus, '5');
  ASSERT_EQ(h->ReqOrderAction(&cancel, 5), 0);
  ASSERT_TRUE(spi.WaitCount("action", 1));
  EXPECT_EQ(spi.Named("action")[0].errorId, 26);
  auto bad = Order(a, 2, '0', 1, 1, "xx9999");
  ASSERT_EQ(h->ReqOrderInsert(&bad, 6), 0);
  ASSERT_TRUE(spi.WaitCount("insert", 2));
  EXPECT_EQ(spi.Named("insert")[1].errorId, 16);
  auto sell = Order(a, 3, '1', 0, 2, "SR601");
  ASSERT_EQ(h->ReqOrderInsert(&sell, 7), 0);
  ASSERT_TRUE(spi.WaitCount("rtntrade", 1));
  EXPECT_EQ(double{RecordOf<CThostFtdcTradeField>(spi.Named("rtntrade")[0]).Price}, 5500);
  ASSERT_TRUE(spi.WaitCount("rtnorder", 4));
  EXPECT_EQ(RecordOf<CThostFtdcOrderField>(spi.Named("rtnorder")[3]).OrderStatus, '0');
}

TEST_F(TraderApiTest, DuplicateAndReorderSwitchesReachTheCallbacks) {
  const sim::CtpAccount& a = Plain();
  RecordingSpi spi;
  ApiHandle h;
  Open(h, spi, Folder("a"), FastSettings());
  ASSERT_TRUE(spi.WaitCount("connected", 1));
  ASSERT_EQ(LogIn(h, spi, a).errorId, 0);
  front_->Faults().duplicate = true;
  front_->Faults().reorder = true;
  auto o = Order(a, 1, '0', 72010, 1);
  ASSERT_EQ(h->ReqOrderInsert(&o, 2), 0);
  ASSERT_TRUE(spi.WaitCount("rtnorder", 4));
  ASSERT_TRUE(spi.WaitCount("rtntrade", 2));
  const auto orders = spi.Named("rtnorder");
  EXPECT_EQ(RecordOf<CThostFtdcOrderField>(orders[0]).OrderStatus, '0') << "the filled return first";
  EXPECT_EQ(RecordOf<CThostFtdcOrderField>(orders[3]).OrderStatus, '3');
}

TEST_F(TraderApiTest, StatementComesInRecordsThatSplitACharacter) {
  const sim::CtpAccount& a = Plain();
  RecordingSpi spi;
  ApiHandle h;
  Open(h, spi, Folder("a"), FastSettings());
  ASSERT_TRUE(spi.WaitCount("connected", 1));
  ASSERT_EQ(LogIn(h, spi, a).errorId, 0);
  CThostFtdcQrySettlementInfoField q{};
  ASSERT_EQ(h->ReqQrySettlementInfo(&q, 2), 0);
  ASSERT_TRUE(spi.WaitFor([](const std::vector<Event>& v) {
    for (const auto& e : v)
      if (e.name == "settlement" && e.last) return true;
    return false;
  }));
  std::string joined;
  bool split = false;
  const auto parts = spi.Named("settlement");
  ASSERT_GT(parts.size(), 3u);
  for (const auto& e : parts) {
    const auto r = RecordOf<CThostFtdcSettlementInfoField>(e);
    const std::string piece = ctp::FieldText(r.Content);
    // A piece that ends inside a double-byte character: an odd count of high bytes at its end.
    size_t high = 0;
    while (high < piece.size() && static_cast<uint8_t>(piece[piece.size() - 1 - high]) >= 0x81) ++high;
    split = split || (high % 2 == 1 && &e != &parts.back());
    joined += piece;
  }
  EXPECT_EQ(joined, front_->StatementOf(a.userId));
  EXPECT_TRUE(split);
  CThostFtdcSettlementInfoConfirmField c{};
  ASSERT_EQ(h->ReqSettlementInfoConfirm(&c, 3), 0);
  ASSERT_TRUE(spi.WaitCount("confirm", 1));
  EXPECT_EQ(front_->Confirms(), 1);
}

TEST_F(TraderApiTest, EveryQueryIsAnswered) {
  const sim::CtpAccount& a = Authed();
  RecordingSpi spi;
  ApiHandle h;
  Open(h, spi, Folder("a"), FastSettings());
  ASSERT_TRUE(spi.WaitCount("connected", 1));
  ASSERT_EQ(LogIn(h, spi, a).errorId, 0);
  auto inv = Investor(a);
  CThostFtdcQryInstrumentMarginRateField margin{};
  ctp::PutField(margin.InstrumentID, "cu2601");
  margin.HedgeFlag = '1';
  CThostFtdcQryNoticeField notice{};
  int id = 100;
  ASSERT_EQ(h->ReqQryInvestor(&inv, id++), 0);
  ASSERT_EQ(h->ReqQryTradingCode(&inv, id++), 0);
  ASSERT_EQ(h->ReqQryTradingAccount(&inv, id++), 0);
  ASSERT_EQ(h->ReqQryInvestorPosition(&inv, id++), 0);
  ASSERT_EQ(h->ReqQryInstrumentMarginRate(&margin, id++), 0);
  ASSERT_EQ(h->ReqQryOrder(&inv, id++), 0);
  ASSERT_EQ(h->ReqQryTrade(&inv, id++), 0);
  ASSERT_EQ(h->ReqQryNotice(&notice, id++), 0);
  ASSERT_EQ(h->ReqQryTradingNotice(&notice, id++), 0);
  ASSERT_EQ(h->ReqQueryCFMMCTradingAccountToken(&inv, id++), 0);
  for (const char* name : {"investor", "tradingcode", "account", "position", "margin", "qryorder", "qrytrade", "notice",
                           "tradingnotice", "token", "rtntoken"})
    EXPECT_TRUE(spi.WaitCount(name, 1)) << name;
  EXPECT_STREQ(RecordOf<CThostFtdcInvestorField>(spi.Named("investor")[0]).InvestorName, a.name.c_str());
  EXPECT_EQ(spi.Count("tradingcode"), 5u);
  EXPECT_TRUE(spi.Named("qryorder")[0].record.empty()) << "no orders: the empty answer";
  // cu2601 long comes as an older and a today record.
  ASSERT_TRUE(spi.WaitCount("position", 3));
  const auto positions = spi.Named("position");
  const auto older = RecordOf<CThostFtdcInvestorPositionField>(positions[0]);
  const auto today = RecordOf<CThostFtdcInvestorPositionField>(positions[1]);
  EXPECT_EQ(int32_t{older.YdPosition}, 3);
  EXPECT_EQ(int32_t{older.Position}, 3);
  EXPECT_EQ(int32_t{today.YdPosition}, 0);
  EXPECT_EQ(int32_t{today.TodayPosition}, 2);
  EXPECT_TRUE(positions.back().last);
  EXPECT_DOUBLE_EQ(double{RecordOf<CThostFtdcInstrumentMarginRateField>(spi.Named("margin")[0]).LongMarginRatioByMoney}, 0.1);
}

TEST_F(TraderApiTest, OptionCommandsAndBankTransfersAreAnswered) {
  const sim::CtpAccount& a = options_.accounts[2];  // the one holding options
  RecordingSpi spi;
  ApiHandle h;
  Open(h, spi, Folder("a"), FastSettings());
  ASSERT_TRUE(spi.WaitCount("connected", 1));
  const auto login = RecordOf<CThostFtdcRspUserLoginField>(LogIn(h, spi, a));
  int id = 200;
  CThostFtdcInputExecOrderField exec{};
  ctp::PutField(exec.InstrumentID, "cu2601C72000");
  ctp::PutField(exec.ExecOrderRef, "5");
  exec.Volume = 2;
  exec.ActionType = '2';
  ASSERT_EQ(h->ReqExecOrderInsert(&exec, id++), 0);
  ASSERT_TRUE(spi.WaitCount("rtnexec", 1));
  CThostFtdcInputExecOrderActionField execCancel{};
  ctp::PutField(execCancel.ExecOrderRef, "5");
  execCancel.FrontID = login.FrontID;
  execCancel.SessionID = login.SessionID;
  ASSERT_EQ(h->ReqExecOrderAction(&execCancel, id++), 0);
  ASSERT_TRUE(spi.WaitCount("rtnexec", 2));
  EXPECT_EQ(RecordOf<CThostFtdcExecOrderField>(spi.Named("rtnexec")[1]).ExecResult, 'c');
  ASSERT_EQ(h->ReqExecOrderAction(&execCancel, id++), 0);
  ASSERT_TRUE(spi.WaitCount("execaction", 1));
  EXPECT_EQ(spi.Named("execaction")[0].errorId, 26);

  CThostFtdcInputForQuoteField forQuote{};
  ctp::PutField(forQuote.InstrumentID, "cu2601C72000");
  ASSERT_EQ(h->ReqForQuoteInsert(&forQuote, id++), 0);
  CThostFtdcInputOptionSelfCloseField selfClose{};
  ctp::PutField(selfClose.InstrumentID, "cu2601C72000");
  ctp::PutField(selfClose.OptionSelfCloseRef, "6");
  selfClose.Volume = 1;
  selfClose.OptSelfCloseFlag = '1';
  ASSERT_EQ(h->ReqOptionSelfCloseInsert(&selfClose, id++), 0);
  ASSERT_TRUE(spi.WaitCount("rtnselfclose", 1));
  CThostFtdcQryOptionSelfCloseField qry{};
  ASSERT_EQ(h->ReqQryOptionSelfClose(&qry, id++), 0);
  ASSERT_TRUE(spi.WaitCount("qryselfclose", 1));
  EXPECT_FALSE(spi.Named("qryselfclose")[0].record.empty());
  CThostFtdcInputOptionSelfCloseActionField selfCancel{};
  ctp::PutField(selfCancel.OptionSelfCloseRef, "6");
  selfCancel.FrontID = login.FrontID;
  selfCancel.SessionID = login.SessionID;
  ASSERT_EQ(h->ReqOptionSelfCloseAction(&selfCancel, id++), 0);
  ASSERT_TRUE(spi.WaitCount("rtnselfclose", 2));
  EXPECT_EQ(RecordOf<CThostFtdcOptionSelfCloseField>(spi.Named("rtnselfclose")[1]).ExecResult, 'c');

  CThostFtdcQryContractBankField banks{};
  ASSERT_EQ(h->ReqQryContractBank(&banks, id++), 0);
  ASSERT_TRUE(spi.WaitCount("bank", 2));
  EXPECT_NE(ctp::FieldText(RecordOf<CThostFtdcContractBankField>(spi.Named("bank")[1]).BankName).find("停用"),
            std::string::npos);
  for (const char* bank : {"1", "2"}) {
    CThostFtdcQryAccountregisterField reg{};
    ctp::PutField(reg.BankID, bank);
    ASSERT_EQ(h->ReqQryAccountregister(&reg, id++), 0);
  }
  ASSERT_TRUE(spi.WaitCount("register", 2));
  EXPECT_FALSE(spi.Named("register")[0].record.empty());
  EXPECT_FALSE(spi.Named("register")[1].record.empty()) << "the suspended bank is the client's to skip";
  CThostFtdcReqQueryAccountField money{};
  ctp::PutField(money.TradeCode, "204002");
  ctp::PutField(money.BankID, "1");
  ctp::PutField(money.Password, "888888");
  ctp::PutField(money.BankPassWord, "135790");
  ctp::PutField(money.BankAccount, "6222020000112233");
  ctp::PutField(money.CurrencyID, "CNY");
  ASSERT_EQ(h->ReqQueryBankAccountMoneyByFuture(&money, id++), 0);
  ASSERT_TRUE(spi.WaitCount("rtnbalance", 1));
  EXPECT_DOUBLE_EQ(double{RecordOf<CThostFtdcNotifyQueryAccountField>(spi.Named("rtnbalance")[0]).BankUseAmount}, 200000);
  CThostFtdcReqTransferField in{}, out{};
  ctp::PutField(in.TradeCode, "202001");
  in.TradeAmount = 100;
  ctp::PutField(in.BankID, "1");
  ctp::PutField(in.BankAccount, "6222020000112233");
  ctp::PutField(in.CurrencyID, "CNY");
  ctp::PutField(in.Password, "888888");
  ctp::PutField(in.BankPassWord, "135790");
  ctp::PutField(out.TradeCode, "202002");
  ASSERT_EQ(h->ReqFromBankToFutureByFuture(&in, id++), 0);
  ASSERT_EQ(h->ReqFromFutureToBankByFuture(&out, id++), 0);
  ASSERT_TRUE(spi.WaitCount("rtnbanktofuture", 1));
  ASSERT_TRUE(spi.WaitCount("rtnfuturetobank", 1));
  EXPECT_EQ(int32_t{RecordOf<CThostFtdcRspTransferField>(spi.Named("rtnbanktofuture")[0]).ErrorID}, 0);
  EXPECT_NE(int32_t{RecordOf<CThostFtdcRspTransferField>(spi.Named("rtnfuturetobank")[0]).ErrorID}, 0) << "no bank account";
  CThostFtdcQryTransferSerialField serial{};
  ctp::PutField(serial.BankID, "1");
  ASSERT_EQ(h->ReqQryTransferSerial(&serial, id++), 0);
  ASSERT_TRUE(spi.WaitCount("serial", 1));
  EXPECT_EQ(spi.Count("serial"), 1u);
  EXPECT_EQ(int32_t{RecordOf<CThostFtdcTransferSerialField>(spi.Named("serial")[0]).FutureSerial}, 1);
}

TEST_F(TraderApiTest, InstrumentStatusFollowsTheFrontsClock) {
  options_.clock = [] {
    tm t{};
    t.tm_year = 126;
    t.tm_mon = 0;
    t.tm_mday = 5;
    t.tm_hour = 10;
    t.tm_min = 0;
    t.tm_isdst = -1;
    return mktime(&t);
  };
  front_ = std::make_unique<sim::SimCtpFront>(options_);
  ASSERT_TRUE(front_->Start(0));
  frontAddress_ = "tcp://127.0.0.1:" + std::to_string(front_->Port());
  RecordingSpi spi;
  ApiHandle h;
  Open(h, spi, Folder("a"), FastSettings());
  ASSERT_TRUE(spi.WaitCount("connected", 1));
  ASSERT_EQ(LogIn(h, spi, Plain()).errorId, 0);
  ASSERT_TRUE(spi.WaitCount("status", 5));
  for (const auto& e : spi.Named("status")) {
    const auto s = RecordOf<CThostFtdcInstrumentStatusField>(e);
    EXPECT_EQ(s.InstrumentStatus, '2') << s.ExchangeID;
    EXPECT_STREQ(s.EnterTime, "10:00:00");
  }
}

// A front that sends what the wire does not allow: the API drops the link and comes back.
TEST_F(TraderApiTest, HostileFramesDropTheLink) {
  auto frame = [](uint32_t length, uint16_t type, ctp::Bytes payload) {
    ctp::Bytes b;
    AppendLE(b, length);
    AppendLE(b, type);
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
  };
  ctp::Bytes pushCount(2 + 4 + sizeof(CThostFtdcOrderField), 0);
  pushCount[0] = 2;  // claims two orders, holds one
  ctp::Bytes answerCount(sizeof(ctp::RspHead) + sizeof(CThostFtdcInvestorField), 0);
  answerCount[offsetof(ctp::RspHead, count)] = 5;
  struct Case {
    const char* name;
    ctp::Bytes bytes;
  } cases[] = {
      {"short", frame(1, 0, {})},
      {"oversized length", frame(ctp::kMaxFrame + 1, ctp::kRtnOrder, {})},
      {"push count past the frame", frame(static_cast<uint32_t>(2 + pushCount.size()), ctp::kRtnOrder, pushCount)},
      {"answer count past the frame",
       frame(static_cast<uint32_t>(2 + answerCount.size()), ctp::kRspQryInvestor, answerCount)},
      {"unknown type", frame(2, 0x7777, {})},
      {"request from the front", frame(2 + 4 + 24, ctp::kReqQryInvestor, ctp::Bytes(28, 0))},
  };
  RecordingSpi spi;
  ApiHandle h;
  Open(h, spi, Folder("a"), FastSettings());
  ASSERT_TRUE(spi.WaitCount("connected", 1));
  size_t n = 0;
  for (const Case& c : cases) {
    ++n;
    ASSERT_EQ(LogIn(h, spi, Plain()).errorId, 0) << c.name;
    front_->SendRaw(c.bytes);
    ASSERT_TRUE(spi.WaitCount("disconnected", n)) << c.name;
    EXPECT_EQ(spi.Named("disconnected").back().errorId, 0x2003) << c.name;
    ASSERT_TRUE(spi.WaitCount("connected", n + 1)) << c.name;
  }
}

TEST_F(TraderApiTest, ProxySuffixTunnelsAndNoSecretReachesTheLog) {
  sim::ProxyOptions po;
  po.kind = sim::ProxyKind::kSocks5;
  po.user = "proxyuser";
  po.password = "Pr0xyS3cret";
  sim::SimProxy proxy(po);
  ASSERT_TRUE(proxy.Start(0));
  const std::string logPath = dir_->File("stderr.txt");
  std::fflush(stderr);
  const int saved = dup(2);
  FILE* log = std::fopen(logPath.c_str(), "w");
  dup2(fileno(log), 2);
  {
    frontAddress_ += " sock5://proxyuser:Pr0xyS3cret@127.0.0.1:" + std::to_string(proxy.Port());
    RecordingSpi spi;
    ApiHandle h;
    Open(h, spi, Folder("a"), FastSettings());
    std::string badProxy = "tcp://127.0.0.1:1 sock5://proxyuser:Pr0xyS3cret@127.0.0.1:1";
    h->RegisterFront(badProxy.data());
    ASSERT_TRUE(spi.WaitCount("connected", 1));
    EXPECT_EQ(LogIn(h, spi, Plain()).errorId, 0);
    EXPECT_EQ(proxy.Tunnels(), 1);
    std::string broken = "tcp://nowhere sock5://proxyuser:Pr0xyS3cret@";
    h->RegisterFront(broken.data());
    front_->DropClients();
    ASSERT_TRUE(spi.WaitCount("connected", 2));
  }
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::fclose(log);
  std::ifstream in(logPath);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find("Pr0xyS3cret"), std::string::npos) << text;
  EXPECT_EQ(text.find(Plain().password), std::string::npos) << text;
  EXPECT_NE(text.find("does not parse"), std::string::npos) << text;
}

}  // namespace

// Five wrong passwords in a row lock the account, right password or not; a right one before
// the fifth starts the count again. Each login counts once.
TEST_F(TraderApiTest, FiveWrongPasswordsInARowLockTheAccount) {
  RecordingSpi spi;
  ApiHandle h;
  Open(h, spi, Folder("a"), FastSettings());
  ASSERT_TRUE(spi.WaitCount("connected", 1));
  const sim::CtpAccount& a = Plain();
  const struct {
    const char* password;
    int errorId;
    int failures;
  } steps[] = {{"bad", 3, 1}, {"bad", 3, 2}, {"bad", 3, 3}, {"bad", 3, 4}, {nullptr, 0, 0}, {"bad", 3, 1},
               {"bad", 3, 2}, {"bad", 3, 3}, {"bad", 3, 4}, {"bad", 45, 5}, {nullptr, 45, 5}, {"bad", 45, 5}};
  int step = 0;
  for (const auto& s : steps) {
    EXPECT_EQ(LogIn(h, spi, a, s.password).errorId, s.errorId) << "step " << step;
    EXPECT_EQ(front_->PasswordFailures(a.userId), s.failures) << "step " << step;
    ++step;
  }
  EXPECT_EQ(front_->PasswordFailures(options_.accounts[2].userId), 0) << "another account is untouched";
}

// An account that needs a one-time password logs in with each code once. A missing, wrong or
// reused code refuses the login and counts as one wrong try; a wrong password uses up no code.
TEST_F(TraderApiTest, AOneTimePasswordLogsInOnceAndAWrongOrReusedOneCountsAsOneTry) {
  RecordingSpi spi;
  ApiHandle h;
  Open(h, spi, Folder("a"), FastSettings());
  ASSERT_TRUE(spi.WaitCount("connected", 1));
  const sim::CtpAccount& a = options_.accounts.at(3);
  ASSERT_GE(a.oneTimeCodes.size(), 2u);
  const std::string first = a.oneTimeCodes[0], second = a.oneTimeCodes[1];
  const struct {
    const char* password;  // nullptr: the right one
    const char* code;
    int errorId;
    int failures;
  } steps[] = {{nullptr, nullptr, 46, 1},       {nullptr, "999999", 46, 2},      {nullptr, first.c_str(), 0, 0},
               {nullptr, first.c_str(), 47, 1}, {"bad", second.c_str(), 3, 2},   {nullptr, second.c_str(), 0, 0},
               {nullptr, second.c_str(), 47, 1}};
  int step = 0;
  for (const auto& s : steps) {
    EXPECT_EQ(LogIn(h, spi, a, s.password, s.code).errorId, s.errorId) << "step " << step;
    EXPECT_EQ(front_->PasswordFailures(a.userId), s.failures) << "step " << step;
    ++step;
  }
  EXPECT_EQ(front_->Logins(), 2);
  EXPECT_EQ(LogIn(h, spi, Plain()).errorId, 0) << "an account without codes needs none";
}
