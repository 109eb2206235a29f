// The callback object's pacing, error checks and order retries, driven by hand over an API that
// records what was asked of it, on a clock the test moves.
#include "trade/session/sfit_spi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/messages.h"
#include "platform/ctp/ctp_wire.h"

namespace {

using ctp::PutField;

// Milliseconds, moved by hand in the tests. The fixture's constructor sets the value back, so a
// test does not depend on those run before it.
uint64_t g_now = 1000000;
uint64_t TestClock() { return g_now; }

// Every request is recorded by name with its id; the answer code is set per name (0 by default).
class StubApi : public CThostFtdcTraderApi {
 public:
  struct Call {
    std::string name;
    int id;
  };
  std::vector<Call> calls;
  // A name without an entry answers 0, as if the request had been queued. A test can change a code
  // between two sends to play a refusal followed by a success.
  std::map<std::string, int> codes;
  std::vector<CThostFtdcInputOrderField> inserts;

  // The stub is a member of the fixture and must outlive this call, so Release frees nothing.
  void Release() override {}
  void Init() override {}
  // LogIn leaves the trading day out of its login answer, so this is the day that a remembered
  // order reference is compared with.
  const char* GetTradingDay() override { return "20260105"; }
  void RegisterFront(char*) override {}
  void RegisterNameServer(char*) override {}
  void RegisterFensUserInfo(CThostFtdcFensUserInfoField*) override {}
  void RegisterSpi(CThostFtdcTraderSpi*) override {}
  void SubscribePrivateTopic(THOST_TE_RESUME_TYPE) override {}
  void SubscribePublicTopic(THOST_TE_RESUME_TYPE) override {}
  int ReqOrderInsert(CThostFtdcInputOrderField* f, int id) override {
    // Written out by hand because the fields are kept as well. They are copied, so a test can
    // compare the reference of a retry with that of the first send.
    inserts.push_back(*f);
    return Record("insert", id);
  }
// Each use overrides one request method that drops the fields and records only name and id. Thanks
// to override, a signature that does not match the API fails to compile.
#define STUB_REQ(Method, Field, Name) \
  int Method(Field*, int id) override { return Record(Name, id); }
  STUB_REQ(ReqAuthenticate, CThostFtdcReqAuthenticateField, "auth")
  STUB_REQ(ReqUserLogin, CThostFtdcReqUserLoginField, "login")
  STUB_REQ(ReqQrySettlementInfo, CThostFtdcQrySettlementInfoField, "settlement")
  STUB_REQ(ReqSettlementInfoConfirm, CThostFtdcSettlementInfoConfirmField, "confirm")
  STUB_REQ(ReqQryInvestor, CThostFtdcQryInvestorField, "investor")
  STUB_REQ(ReqQryTradingCode, CThostFtdcQryTradingCodeField, "tradingcode")
  STUB_REQ(ReqQryTradingAccount, CThostFtdcQryTradingAccountField, "funds")
  STUB_REQ(ReqQryInvestorPosition, CThostFtdcQryInvestorPositionField, "positions")
  STUB_REQ(ReqQryInstrumentMarginRate, CThostFtdcQryInstrumentMarginRateField, "margin")
  STUB_REQ(ReqQryOrder, CThostFtdcQryOrderField, "orders")
  STUB_REQ(ReqQryTrade, CThostFtdcQryTradeField, "trades")
  STUB_REQ(ReqQryNotice, CThostFtdcQryNoticeField, "notice")
  STUB_REQ(ReqQryTradingNotice, CThostFtdcQryTradingNoticeField, "tradingnotice")
  STUB_REQ(ReqQueryCFMMCTradingAccountToken, CThostFtdcQueryCFMMCTradingAccountTokenField, "token")
  STUB_REQ(ReqOrderAction, CThostFtdcInputOrderActionField, "action")
  STUB_REQ(ReqExecOrderInsert, CThostFtdcInputExecOrderField, "execinsert")
  STUB_REQ(ReqExecOrderAction, CThostFtdcInputExecOrderActionField, "execaction")
  STUB_REQ(ReqForQuoteInsert, CThostFtdcInputForQuoteField, "forquote")
  STUB_REQ(ReqOptionSelfCloseInsert, CThostFtdcInputOptionSelfCloseField, "selfclose")
  STUB_REQ(ReqOptionSelfCloseAction, CThostFtdcInputOptionSelfCloseActionField, "selfcloseaction")
  STUB_REQ(ReqQryOptionSelfClose, CThostFtdcQryOptionSelfCloseField, "qryselfclose")
  STUB_REQ(ReqQryContractBank, CThostFtdcQryContractBankField, "banks")
  STUB_REQ(ReqQryAccountregister, CThostFtdcQryAccountregisterField, "register")
  STUB_REQ(ReqQueryBankAccountMoneyByFuture, CThostFtdcReqQueryAccountField, "bankmoney")
  STUB_REQ(ReqQryTransferSerial, CThostFtdcQryTransferSerialField, "serial")
  STUB_REQ(ReqFromBankToFutureByFuture, CThostFtdcReqTransferField, "banktofuture")
  STUB_REQ(ReqFromFutureToBankByFuture, CThostFtdcReqTransferField, "futuretobank")
  STUB_REQ(ReqUserPasswordUpdate, CThostFtdcUserPasswordUpdateField, "password")
  STUB_REQ(ReqTradingAccountPasswordUpdate, CThostFtdcTradingAccountPasswordUpdateField, "fundpassword")
#undef STUB_REQ

  int Count(const std::string& name) const {
    int n = 0;
    for (const Call& c : calls) n += c.name == name;
    return n;
  }
  int LastId(const std::string& name) const {
    // Searches from the newest call backwards, since answers must carry the id of the latest
    // request. Zero means that no such request was sent.
    for (auto c = calls.rbegin(); c != calls.rend(); ++c)
      if (c->name == name) return c->id;
    return 0;
  }

 private:
  int Record(const char* name, int id) {
    // The call is recorded before the answer code is looked up, so a refused request counts as
    // sent in Count. The retry tests rely on this.
    calls.push_back({name, id});
    const auto code = codes.find(name);
    return code == codes.end() ? 0 : code->second;
  }
};

class RecordingPanel : public SfitPanel {
 public:
  std::vector<std::pair<WPARAM, LPARAM>> notified;
  std::vector<UINT> commands;
  std::vector<std::string> errors;
  std::vector<int32_t> failedRefs;
  std::vector<std::string> cfmmc;
  void Notify(WPARAM code, LPARAM l) override { notified.push_back({code, l}); }
  void PostCommand(UINT id) override { commands.push_back(id); }
  // Joins operation, error id and text into one string, so a test can check the number of errors
  // or their content without another type.
  void ShowSfitError(uint8_t, const char*, int op, int id, const char* msg) override {
    errors.push_back(std::to_string(op) + ":" + std::to_string(id) + ":" + msg);
  }
  void OnSfitSendFailed(uint8_t, const char*, int32_t ref, int32_t, int32_t, const char*) override {
    failedRefs.push_back(ref);
  }
  void OnSfitCfmmcQuery(std::string q) override { cfmmc.push_back(std::move(q)); }
  std::vector<std::string> notices;
  void OnSfitNotice(WPARAM, std::string text) override { notices.push_back(std::move(text)); }
  int Count(WPARAM code) const {
    int n = 0;
    for (const auto& p : notified) n += p.first == code;
    return n;
  }
};

CThostFtdcRspInfoField Info(int id, const char* text = "") {
  CThostFtdcRspInfoField i{};
  i.ErrorID = id;
  PutField(i.ErrorMsg, text);
  return i;
}

class SfitSpiTest : public ::testing::Test {
 protected:
  SfitSpiTest() {
    account_.brokerId = "9999";
    account_.userId = "100002";
    account_.password = "222222";
    account_.accountId = 7;
    g_now = 1000000;
  }
  std::unique_ptr<CSfitTraderSpi> Make(const char* authCode = "") {
    auto spi = std::make_unique<CSfitTraderSpi>(&api_, account_, authCode, &panel_);
    // The clock is replaced before the first event, so no wait is measured partly in real time and
    // partly in test time.
    spi->SetClock(&TestClock);
    return spi;
  }
  // Connected and logged in; statement already confirmed and positions received when asked.
  void LogIn(CSfitTraderSpi& spi, bool confirmedAndPositions) {
    // The connect must lead straight to a login request, whose id is then used for the answer.
    // With a highest reference of "41" the next order gets 42, which the order tests below expect.
    spi.OnFrontConnected();
    CThostFtdcRspUserLoginField rsp{};
    rsp.FrontID = 1;
    rsp.SessionID = 5;
    PutField(rsp.MaxOrderRef, "41");
    spi.OnRspUserLogin(&rsp, nullptr, api_.LastId("login"), true);
    if (!confirmedAndPositions) return;
    // No statement today: the confirmation goes out at once.
    spi.OnRspQrySettlementInfo(nullptr, nullptr, api_.LastId("settlement"), true);
    ASSERT_EQ(api_.Count("confirm"), 1);
    spi.OnRspSettlementInfoConfirm(nullptr, nullptr, api_.LastId("confirm"), true);
    // The dispatch sent the first query at once; answer the confirmed group and the positions.
    for (const char* name : {"investor", "tradingcode", "funds", "positions"}) {
      g_now += 2000;
      spi.RunRequestQueue();
      const int id = api_.LastId(name);
      // An id of 0 means the query was not sent in this round. Stopping here points to the pacing
      // and not to some later check.
      ASSERT_NE(id, 0) << name;
      if (std::string(name) == "investor") spi.OnRspQryInvestor(nullptr, nullptr, id, true);
      if (std::string(name) == "tradingcode") spi.OnRspQryTradingCode(nullptr, nullptr, id, true);
      if (std::string(name) == "funds") spi.OnRspQryTradingAccount(nullptr, nullptr, id, true);
      if (std::string(name) == "positions") spi.OnRspQryInvestorPosition(nullptr, nullptr, id, true);
    }
  }

  StubApi api_;
  RecordingPanel panel_;
  SfitAccountBlock account_;
};

TEST_F(SfitSpiTest, SecondQueryWithinTheGapWaitsAsAPendingBit) {
  auto spi = Make();
  LogIn(*spi, true);
  const int funds = api_.Count("funds");
  g_now += 2000;
  spi->SendQryTradingAccount();
  EXPECT_EQ(api_.Count("funds"), funds + 1);
  // Asked in the same millisecond as the funds query, so it is kept as a bit and not sent.
  spi->SendQryInvestorPosition();
  EXPECT_NE(spi->PendingBits() & SFIT_Q_POSITIONS, 0u);
  const int positions = api_.Count("positions");
  // Answered, but the gap has not passed: still kept.
  spi->OnRspQryTradingAccount(nullptr, nullptr, api_.LastId("funds"), true);
  // 1999 ms after the funds query the gap is still closed, and one more millisecond makes it 2000
  // and opens it. The boundary itself belongs to the allowed side.
  g_now += 1999;
  spi->RunRequestQueue();
  EXPECT_EQ(api_.Count("positions"), positions);
  g_now += 1;
  spi->RunRequestQueue();
  EXPECT_EQ(api_.Count("positions"), positions + 1);
  EXPECT_EQ(spi->PendingBits() & SFIT_Q_POSITIONS, 0u);
}

TEST_F(SfitSpiTest, LostAnswerIsForgottenAndItsLateAnswerLeavesTheNewerWait) {
  auto spi = Make();
  LogIn(*spi, true);
  g_now += 2000;
  spi->SendQryOrder();
  const int lost = api_.LastId("orders");
  ASSERT_TRUE(spi->HasOutstanding());
  // The wait lasts 120000 ms: at 119999 the query still counts as outstanding, and one millisecond
  // later it is given up so that the queue can go on.
  g_now += 119999;
  spi->RunRequestQueue();
  EXPECT_TRUE(spi->HasOutstanding());
  g_now += 1;
  spi->RunRequestQueue();
  EXPECT_FALSE(spi->HasOutstanding());
  g_now += 2000;
  spi->SendQryTrade();
  ASSERT_TRUE(spi->HasOutstanding());
  // The forgotten query's answer arrives now: the trades query still waits for its own.
  spi->OnRspQryOrder(nullptr, nullptr, lost, true);
  EXPECT_TRUE(spi->HasOutstanding());
  spi->OnRspQryTrade(nullptr, nullptr, api_.LastId("trades"), true);
  EXPECT_FALSE(spi->HasOutstanding());
}

TEST_F(SfitSpiTest, RateRefusedQueryIsAskedAgainOnTheTimerWithoutBlocking) {
  auto spi = Make();
  LogIn(*spi, true);
  api_.codes["funds"] = -3;
  g_now += 2000;
  spi->SendQryTradingAccount();
  // A refused query has no answer to wait for, so nothing is outstanding and its bit is set again.
  // The timer then sends it once the gap has passed, and the caller is not held up.
  EXPECT_FALSE(spi->HasOutstanding());
  EXPECT_NE(spi->PendingBits() & SFIT_Q_FUNDS, 0u);
  api_.codes["funds"] = 0;
  g_now += 2000;
  spi->RunRequestQueue();
  EXPECT_TRUE(spi->HasOutstanding());
  EXPECT_EQ(spi->PendingBits() & SFIT_Q_FUNDS, 0u);
}

TEST_F(SfitSpiTest, RateRefusedOrderKeepsItsRefThenFailsAfterTheBound) {
  auto spi = Make();
  LogIn(*spi, true);
  // Null records marked as last stand for empty lists. Both lists must have ended before the
  // session takes orders.
  spi->OnRspQryOrder(nullptr, nullptr, 0, true);
  spi->OnRspQryTrade(nullptr, nullptr, 0, true);
  ASSERT_TRUE(spi->OrdersReady());
  api_.codes["insert"] = -2;
  ST_WtOrder order;
  PutField(order.instrument, "cu2601");
  order.price = 72000;
  order.qty = 1;
  std::string why;
  // The API refused the insert, yet the send reports 0: the order is kept for the timer and has
  // its reference already.
  ASSERT_EQ(spi->SendOrderInsert(order, &why), 0);
  EXPECT_EQ(+order.orderRef, 42);
  g_now += 5000;
  spi->RunRequestQueue();
  ASSERT_EQ(api_.inserts.size(), 2u);
  // The retry carries the same reference. A new one would no longer match the stored order.
  EXPECT_STREQ(api_.inserts[1].OrderRef, "42");
  EXPECT_TRUE(panel_.failedRefs.empty());
  g_now += 5000;
  spi->RunRequestQueue();
  EXPECT_EQ(panel_.failedRefs, std::vector<int32_t>{42});
  g_now += 1000;
  spi->RunRequestQueue();
  // Three inserts in all: the first send and the retries after 5000 and 10000 ms. Once the order
  // has been reported as failed, a later timer step must not send it, or it could reach the front
  // after the user was told otherwise.
  EXPECT_EQ(api_.inserts.size(), 3u);
}

TEST_F(SfitSpiTest, LoginErrorsAskForANewPasswordOrFail) {
  struct Case {
    int errorId;
    uint8_t bit;
    bool command;
  } cases[] = {{131, SFIT_LOGIN_PASSWORD_WEAK, true},
               {140, SFIT_LOGIN_PASSWORD_FIRST, true},
               {141, SFIT_LOGIN_PASSWORD_EXPIRED, true},
               {3, 0, false}};
  for (const Case& c : cases) {
    // A fresh panel for each case lets the counts below start at zero. The API object is shared,
    // which does no harm because LastId takes the newest login.
    panel_ = RecordingPanel();
    auto spi = Make();
    spi->OnFrontConnected();
    const CThostFtdcRspInfoField info = Info(c.errorId, "refused");
    spi->OnRspUserLogin(nullptr, const_cast<CThostFtdcRspInfoField*>(&info), api_.LastId("login"), true);
    // The mask picks out the three password bits. Error 3 sets none of them and takes the other
    // path: no command, one failure notice and one error text.
    EXPECT_EQ(spi->LoginBits() & 0x07, c.bit) << c.errorId;
    EXPECT_EQ(panel_.commands.size(), c.command ? 1u : 0u) << c.errorId;
    // A demanded change keeps the session, on which alone the front takes the change.
    EXPECT_EQ(panel_.Count(TN_LOGIN_FAILED), c.command ? 0 : 1) << c.errorId;
    // A password-change request shows no error text; a refusal does.
    EXPECT_EQ(panel_.errors.size(), c.command ? 0u : 1u) << c.errorId;
  }
}

TEST_F(SfitSpiTest, OrderRefContinuesFromTheLoginOrTheRememberedReference) {
  // The login's highest reference is 41, so 42 comes next unless a remembered one of the same day
  // is ahead. 500 gives 500 + 100 = 600. 30 lies behind 41 and gets no margin, so the result is 42
  // and not 130. The 500 of the day before is ignored.
  struct Case {
    int32_t day;
    uint32_t remembered;
    uint32_t next;
  } cases[] = {{0, 0, 42}, {20260105, 30, 42}, {20260105, 500, 600}, {20260104, 500, 42}};
  for (const Case& c : cases) {
    account_.rememberedTradingDay = c.day;
    account_.rememberedOrderRef = c.remembered;
    auto spi = Make();
    LogIn(*spi, false);
    EXPECT_EQ(spi->NextOrderRef(), c.next) << c.day << " " << c.remembered;
  }
}

TEST_F(SfitSpiTest, CfmmcTokenIsTakenOnlyWhenAskedForWithinTenMinutes) {
  auto spi = Make();
  LogIn(*spi, true);
  CThostFtdcCFMMCTradingAccountTokenField token{};
  PutField(token.ParticipantID, "0123_X");
  PutField(token.AccountID, "100002");
  token.KeyID = 9;
  PutField(token.Token, "a+b/c=");
  // No token has been asked for yet, so this push must not reach the panel.
  spi->OnRtnCFMMCTradingAccountToken(&token);
  EXPECT_TRUE(panel_.cfmmc.empty());
  g_now += 2000;
  spi->SendQueryCFMMCToken();
  ASSERT_EQ(api_.Count("token"), 1);
  // 600000 ms are exactly ten minutes, and the token is still taken at that limit.
  g_now += 600000;
  spi->OnRtnCFMMCTradingAccountToken(&token);
  ASSERT_EQ(panel_.cfmmc.size(), 1u);
  // The participant id is cut at the underscore, so "0123_X" becomes 0123. The token's "+", "/"
  // and "=" are written as %2B, %2F and %3D, since they have a meaning of their own in a query
  // string.
  EXPECT_EQ(panel_.cfmmc[0],
            "companyID=0123&userid=100002&keyid=9&passwd=a%2Bb%2Fc%3D&pcompinfo=RV&productinfo=VQ&productversion=V3.80.0");
  // The first push used up the request, so a repeated one is dropped although no time has passed.
  spi->OnRtnCFMMCTradingAccountToken(&token);
  EXPECT_EQ(panel_.cfmmc.size(), 1u);
}

TEST_F(SfitSpiTest, PositionsDoneCarriesTheSessionFirstAsLoginThenAsUpdate) {
  auto spi = Make();
  LogIn(*spi, true);
  g_now += 2000;
  spi->SendQryInvestorPosition();
  spi->OnRspQryInvestorPosition(nullptr, nullptr, api_.LastId("positions"), true);
  ASSERT_EQ(panel_.Count(TN_LOGIN_POSITIONS_DONE), 1);
  ASSERT_EQ(panel_.Count(TN_POSITIONS_DONE), 1);
  for (const auto& n : panel_.notified)
    if (n.first == TN_POSITIONS_DONE || n.first == TN_LOGIN_POSITIONS_DONE) {
      // The second argument carries the address of the callback object, which tells a receiver
      // with several sessions which one has finished.
      EXPECT_EQ(+n.second, reinterpret_cast<LPARAM>(spi.get()));
    }
}

}  // namespace

// A transfer the API refuses to queue is told and never sent again by the timer: a second send
// after a late success would move the money twice.
TEST_F(SfitSpiTest, ARefusedTransferIsToldAndNeverResent) {
  auto spi = Make();
  LogIn(*spi, true);
  CThostFtdcContractBankField bank{};
  PutField(bank.BankID, "1");
  PutField(bank.BankName, "模拟工商银行");
  // A transfer needs a registered account, and the registration list is built from the bank list
  // and the account list. Both are answered before the first transfer is tried.
  spi->OnRspQryContractBank(&bank, nullptr, api_.LastId("banks"), true);
  CThostFtdcAccountregisterField reg{};
  PutField(reg.BankAccount, "6222020000112233");
  PutField(reg.CurrencyID, "CNY");
  spi->OnRspQryAccountregister(&reg, nullptr, api_.LastId("register"), true);
  ASSERT_EQ(spi->BankRegistrations().size(), 1u);
  // For -2 and -3 orders and queries are tried again by the timer, as the tests above show. A
  // transfer must treat them like any other refusal.
  for (int rc : {-2, -3, -1}) {
    api_.codes["banktofuture"] = rc;
    SfitBankRequest request;
    PutField(request.fundPassword, "888888");
    request.amount = 100;
    std::string why;
    const int before = api_.Count("banktofuture");
    EXPECT_EQ(spi->SendFromBankToFuture(0, request, &why), rc);
    EXPECT_NE(why.find("未转帐"), std::string::npos) << why;
    // The fund password is wiped from the caller's request even when the transfer is refused, so
    // each round has to fill it in again.
    EXPECT_EQ(request.fundPassword[0], 0);
    // Ten steps of 2000 ms make 20000 ms, well beyond the 10000 ms within which a refused order is
    // retried. A retry kept anywhere in the queue would show up.
    for (int i = 0; i < 10; ++i) {
      g_now += 2000;
      spi->RunRequestQueue();
    }
    EXPECT_EQ(api_.Count("banktofuture"), before + 1) << "sent once, whatever the refusal";
  }
}

// A front that lists more banks, registrations or transfers than any broker has is cut at the
// bounds; a bank without its NUL stops at its field.
TEST_F(SfitSpiTest, HostileBankCountsAreCutAtTheirBounds) {
  auto spi = Make();
  LogIn(*spi, true);
  CThostFtdcContractBankField bank;
  // Filling the whole record leaves no NUL in its text fields, so a plain string copy would run on
  // into the next field and beyond the record.
  std::memset(&bank, 'B', sizeof bank);
  for (int i = 0; i < 1000; ++i) spi->OnRspQryContractBank(&bank, nullptr, 0, i == 999);
  CThostFtdcAccountregisterField reg;
  std::memset(&reg, '9', sizeof reg);
  // Every second record is marked as last, so the list seems to end 500 times. The bound has to
  // hold across these answers and not only within one.
  for (int i = 0; i < 1000; ++i) spi->OnRspQryAccountregister(&reg, nullptr, 0, i % 2 == 1);
  const auto regs = spi->BankRegistrations();
  EXPECT_LE(regs.size(), SFIT_BANKS_MAX);
  ASSERT_FALSE(regs.empty());
  // The account field arrived full of digits. Its last byte must still be the NUL, so the copy
  // gives up one digit for it.
  EXPECT_EQ(regs[0].bankAccount[sizeof regs[0].bankAccount - 1], 0);
  EXPECT_TRUE(spi->BankListReceived());

  std::string why;
  ASSERT_EQ(spi->SendQryTransferSerial(0, &why), 0) << why;
  CThostFtdcTransferSerialField t{};
  PutField(t.BankAccount, "6222020000112233");
  PutField(t.TradeCode, "202001");
  // Written out in plain decimals, 1e308 has 309 digits, far more than an amount column or a small
  // format buffer expects.
  t.TradeAmount = 1e308;
  // Enough records to pass the limit if a line takes 60 bytes or more. The 10 extra ones make up
  // for what the division rounds off and go past the end.
  const size_t records = SFIT_TRANSFER_TEXT_MAX / 60 + 10;
  for (size_t i = 0; i < records; ++i) spi->OnRspQryTransferSerial(&t, nullptr, api_.LastId("serial"), i + 1 == records);
  ASSERT_EQ(panel_.notices.size(), 1u);
  // The 1024 bytes leave room for text around the records, such as the mark that shows the cut.
  EXPECT_LT(panel_.notices[0].size(), SFIT_TRANSFER_TEXT_MAX + 1024);
  EXPECT_NE(panel_.notices[0].find("......"), std::string::npos) << "the cut is shown";
}
