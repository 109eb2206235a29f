// A simulated CTP front on a free loopback port and an API object whose callbacks are recorded.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ctp/trader_api.h"
#include "sim/ctp_front.h"
#include "tests/support/temp_dir.h"

// What the API told, in order, as one line per callback.
class RecordingSpi : public CThostFtdcTraderSpi {
 public:
  struct Event {
    std::string name;
    int errorId = 0;
    int requestId = 0;
    bool last = false;
    std::string record;  // the record's bytes, empty for none
  };

  void OnFrontConnected() override { Add({"connected", 0, 0, false, {}}); }
  void OnFrontDisconnected(int reason) override { Add({"disconnected", reason, 0, false, {}}); }
  void OnHeartBeatWarning(int seconds) override { Add({"heartbeatwarning", seconds, 0, false, {}}); }
  void OnRspAuthenticate(CThostFtdcRspAuthenticateField* r, CThostFtdcRspInfoField* i, int id, bool l) override {
    Rsp("authenticate", r, i, id, l);
  }
  void OnRspUserLogin(CThostFtdcRspUserLoginField* r, CThostFtdcRspInfoField* i, int id, bool l) override {
    Rsp("login", r, i, id, l);
  }
  void OnRspQrySettlementInfo(CThostFtdcSettlementInfoField* r, CThostFtdcRspInfoField* i, int id, bool l) override {
    Rsp("settlement", r, i, id, l);
  }
  void OnRspSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField* r, CThostFtdcRspInfoField* i, int id,
                                  bool l) override {
    Rsp("confirm", r, i, id, l);
  }
  void OnRspQryInvestor(CThostFtdcInvestorField* r, CThostFtdcRspInfoField* i, int id, bool l) override {
    Rsp("investor", r, i, id, l);
  }
  void OnRspQryTradingCode(CThostFtdcTradingCodeField* r, CThostFtdcRspInfoField* i, int id, bool l) override {
    Rsp("tradingcode", r, i, id, l);
  }
  void OnRspQryTradingAccount(CThostFtdcTradingAccountField* r, CThostFtdcRspInfoField* i, int id, bool l) override {
    Rsp("account", r, i, id, l);
  }
  void OnRspQryInvestorPosition(CThostFtdcInvestorPositionField* r, CThostFtdcRspInfoField* i, int id,
                                bool l) override {
    Rsp("position", r, i, id, l);
  }
  void OnRspQryInstrumentMarginRate(CThostFtdcInstrumentMarginRateField* r, CThostFtdcRspInfoField* i, int id,
                                    bool l) override {
    Rsp("margin", r, i, id, l);
  }
  void OnRspQryOrder(CThostFtdcOrderField* r, CThostFtdcRspInfoField* i, int id, bool l) override {
    Rsp("qryorder", r, i, id, l);
  }
  void OnRspQryTrade(CThostFtdcTradeField* r, CThostFtdcRspInfoField* i, int id, bool l) override {
    Rsp("qrytrade", r, i, id, l);
  }
  void OnRspQryNotice(CThostFtdcNoticeField* r, CThostFtdcRspInfoField* i, int id, bool l) override {
    Rsp("notice", r, i, id, l);
  }
  void OnRspQryTradingNotice(CThostFtdcTradingNoticeInfoField* r, CThostFtdcRspInfoField* i, int id,
                             bool l) override {
    Rsp("tradingnotice", r, i, id, l);
  }
  void OnRspQueryCFMMCTradingAccountToken(CThostFtdcQueryCFMMCTradingAccountTokenField* r, CThostFtdcRspInfoField* i,
                                          int id, bool l) override {
    Rsp("token", r, i, id, l);
  }
  void OnRspOrderInsert(CThostFtdcInputOrderField* r, CThostFtdcRspInfoField* i, int id, bool l) override {
    Rsp("insert", r, i, id, l);
  }
  void OnRspOrderAction(CThostFtdcInputOrderActionField* r, CThostFtdcRspInfoField* i, int id, bool l) override {
    Rsp("action", r, i, id, l);
  }
  void OnRspExecOrderInsert(CThostFtdcInputExecOrderField* r, CThostFtdcRspInfoField* i, int id, bool l) override {
    Rsp("execinsert", r, i, id, l);
  }
  void OnRspExecOrderAction(CThostFtdcInputExecOrderActionField* r, CThostFtdcRspInfoField* i, int id,
                            bool l) override {
    Rsp("execaction", r, i, id, l);
  }
  void OnRspOptionSelfCloseAction(CThostFtdcInputOptionSelfCloseActionField* r, CThostFtdcRspInfoField* i, int id,
                                  bool l) override {
    Rsp("selfcloseaction", r, i, id, l);
  }
  void OnRspQryOptionSelfClose(CThostFtdcOptionSelfCloseField* r, CThostFtdcRspInfoField* i, int id, bool l) override {
    Rsp("qryselfclose", r, i, id, l);
  }
  void OnRspQryContractBank(CThostFtdcContractBankField* r, CThostFtdcRspInfoField* i, int id, bool l) override {
    Rsp("bank", r, i, id, l);
  }
  void OnRspQryAccountregister(CThostFtdcAccountregisterField* r, CThostFtdcRspInfoField* i, int id, bool l) override {
    Rsp("register", r, i, id, l);
  }
  void OnRspQueryBankAccountMoneyByFuture(CThostFtdcReqQueryAccountField* r, CThostFtdcRspInfoField* i, int id,
                                          bool l) override {
    Rsp("bankmoney", r, i, id, l);
  }
  void OnRspQryTransferSerial(CThostFtdcTransferSerialField* r, CThostFtdcRspInfoField* i, int id, bool l) override {
    Rsp("serial", r, i, id, l);
  }
  void OnRspFromBankToFutureByFuture(CThostFtdcReqTransferField* r, CThostFtdcRspInfoField* i, int id,
                                     bool l) override {
    Rsp("banktofuture", r, i, id, l);
  }
  void OnRspFromFutureToBankByFuture(CThostFtdcReqTransferField* r, CThostFtdcRspInfoField* i, int id,
                                     bool l) override {
    Rsp("futuretobank", r, i, id, l);
  }
  void OnRspUserPasswordUpdate(CThostFtdcUserPasswordUpdateField* r, CThostFtdcRspInfoField* i, int id,
                               bool l) override {
    Rsp("password", r, i, id, l);
  }
  void OnRspTradingAccountPasswordUpdate(CThostFtdcTradingAccountPasswordUpdateField* r, CThostFtdcRspInfoField* i,
                                         int id, bool l) override {
    Rsp("fundpassword", r, i, id, l);
  }
  void OnRspError(CThostFtdcRspInfoField* i, int id, bool l) override { Rsp<char>("error", nullptr, i, id, l); }
  void OnRtnExecOrder(CThostFtdcExecOrderField* r) override { Rsp("rtnexec", r, nullptr, 0, true); }
  void OnRtnOptionSelfClose(CThostFtdcOptionSelfCloseField* r) override { Rsp("rtnselfclose", r, nullptr, 0, true); }
  void OnRtnQueryBankBalanceByFuture(CThostFtdcNotifyQueryAccountField* r) override {
    Rsp("rtnbalance", r, nullptr, 0, true);
  }
  void OnRtnFromBankToFutureByFuture(CThostFtdcRspTransferField* r) override { Rsp("rtnbanktofuture", r, nullptr, 0, true); }
  void OnRtnFromFutureToBankByFuture(CThostFtdcRspTransferField* r) override { Rsp("rtnfuturetobank", r, nullptr, 0, true); }
  void OnRtnOrder(CThostFtdcOrderField* r) override { Rsp("rtnorder", r, nullptr, 0, true); }
  void OnRtnTrade(CThostFtdcTradeField* r) override { Rsp("rtntrade", r, nullptr, 0, true); }
  void OnRtnInstrumentStatus(CThostFtdcInstrumentStatusField* r) override { Rsp("status", r, nullptr, 0, true); }
  void OnRtnCFMMCTradingAccountToken(CThostFtdcCFMMCTradingAccountTokenField* r) override {
    Rsp("rtntoken", r, nullptr, 0, true);
  }

  // Waits up to 10 s for an event that matches; true when one came.
  bool WaitFor(const std::function<bool(const std::vector<Event>&)>& done);
  // Waits for the n-th (1-based) event of that name.
  bool WaitCount(const std::string& name, size_t n);
  size_t Count(const std::string& name);
  std::vector<Event> Events();
  std::vector<Event> Named(const std::string& name);
  void Clear();

  // Runs on the API thread inside the callback of that name, before it is recorded.
  std::function<void(const std::string&)> hook;

 private:
  template <typename R>
  void Rsp(const char* name, R* r, CThostFtdcRspInfoField* info, int id, bool last) {
    Event e{name, info ? info->ErrorID : 0, id, last, {}};
    if (r) e.record.assign(reinterpret_cast<const char*>(r), sizeof *r);
    Add(std::move(e));
  }
  void Add(Event e);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Event> events_;
};

template <typename R>
R RecordOf(const RecordingSpi::Event& e) {
  R r{};
  if (e.record.size() == sizeof r) std::memcpy(&r, e.record.data(), sizeof r);
  return r;
}

// Releases the API it holds when it goes.
struct ApiHandle {
  CThostFtdcTraderApi* api = nullptr;
  ~ApiHandle() { Reset(); }
  void Reset() {
    if (api) api->Release();
    api = nullptr;
  }
  CThostFtdcTraderApi* operator->() const { return api; }
};

class CtpFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Settings short enough for tests; the fixture sets them before each API object.
  static CtpApiSettings FastSettings();
  // A new API object on the front, its flow files in `folder`, started.
  void Open(ApiHandle& h, RecordingSpi& spi, const std::string& folder, const CtpApiSettings& settings);
  // Authenticates when the account needs it and logs in; the login's event.
  RecordingSpi::Event LogIn(ApiHandle& h, RecordingSpi& spi, const sim::CtpAccount& account, const char* password = nullptr,
                            const char* oneTimePassword = nullptr);
  CThostFtdcInputOrderField Order(const sim::CtpAccount& account, int ref, char direction, double price, int volume,
                                  const char* instrument = "cu2601") const;

  sim::CtpFrontOptions options_;
  std::unique_ptr<sim::SimCtpFront> front_;
  std::unique_ptr<TempDir> dir_;
  std::string frontAddress_;
  int nextRequest_ = 1;
};
