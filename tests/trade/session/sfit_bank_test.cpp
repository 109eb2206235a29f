/*
 * Drives bank balance queries, transfers in both directions and the day's transfer list through a
 * real session logged in to a simulated CTP front. The fixture builds front, account and session
 * in LogIn, which has to run before a test touches Spi(). Requests go out from the test thread,
 * whose Pump loop keeps running the session's queue, while answers land in a panel that stores
 * them under a mutex. Tests then compare the stored texts, the message ring and the bytes the
 * front received. The last test needs no session: it formats records filled with extreme values.
 */
#include "trade/session/sfit_bank.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/app_paths.h"
#include "core/messages.h"
#include "platform/ctp/ctp_wire.h"
#include "sim/ctp_front.h"
#include "tests/support/temp_dir.h"
#include "trade/session/sfit_book.h"
#include "trade/session/sfit_session.h"

namespace {

// Resolves no instrument and leaves the output untouched; the bank tests work without contracts.
bool NoContract(char, const char*, SfitContract*) { return false; }

// Listed as the first base of BankPanel so that the store is constructed before SfitBook is given
// its address. As a member of BankPanel it would be constructed only after both bases.
struct StoreHolder {
  CTradeStore store;
};

// The panel's side as the bank dialog sees it: the result texts and the ring's lines.
class BankPanel : public StoreHolder, public SfitBook {
 public:
  BankPanel() : SfitBook(&store, &NoContract) {
    addMessage = [this](const std::string& text, int) {
      std::lock_guard lock(mutex_);
      ring_.push_back(text);
    };
  }
  // Plays the user who confirms the settlement statement: the text is dropped and the confirmation
  // goes out at once. Does nothing while confirm is empty.
  void OnSfitStatement(uint8_t, const char*, std::string) override {
    if (confirm) confirm();
  }
  void OnSfitNotice(WPARAM code, std::string text) override {
    std::lock_guard lock(mutex_);
    results_.push_back({code, std::move(text)});
  }
  // Keeps only the latest record; the counter is what lets a test tell a new answer from the one
  // it already had.
  void SetAccountFunds(uint8_t, const char*, const CThostFtdcTradingAccountField& f) override {
    std::lock_guard lock(mutex_);
    funds_ = f;
    ++fundsAnswers_;
  }
  // Hands out a copy, so callers can loop over it without holding the lock while further results
  // are added.
  std::vector<std::pair<WPARAM, std::string>> Results() {
    std::lock_guard lock(mutex_);
    return results_;
  }
  std::vector<std::string> Ring() {
    std::lock_guard lock(mutex_);
    return ring_;
  }
  // Record and count are read under one lock, so the count belongs to the record returned.
  CThostFtdcTradingAccountField Funds(int* answers) {
    std::lock_guard lock(mutex_);
    *answers = fundsAnswers_;
    return funds_;
  }
  std::function<void()> confirm;

 private:
  std::mutex mutex_;
  std::vector<std::pair<WPARAM, std::string>> results_;
  std::vector<std::string> ring_;
  CThostFtdcTradingAccountField funds_{};
  int fundsAnswers_ = 0;
};

class SfitBankTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::make_unique<TempDir>("shuohe_bank_");
    g_strTradeIni = dir_->File("DiDerav.ini").c_str();
    // A high query rate and a short reconnect delay keep the tests quick. They are set before
    // LogIn creates the session.
    CtpApiSettings s;
    s.queriesPerSecond = 1000;
    s.reconnectDelayMs = 50;
    s.connectTimeoutMs = 2000;
    s.flowSaveMs = 0;
    SetCtpApiSettings(s);
  }
  void TearDown() override {
    // The session goes first: it holds a pointer to the panel and is connected to the front, so
    // both must outlive it.
    session_.reset();
    front_.reset();
  }
  // The simulator's second account, logged in with its banks known.
  void LogIn() {
    // The options are handed over here, so a test that changes them, as the one setting stateDir
    // does, must do so before LogIn.
    front_ = std::make_unique<sim::SimCtpFront>(options_);
    // Port 0 asks for a free port; the session's address is then built from the one Port()
    // reports.
    ASSERT_TRUE(front_->Start(0));
    const sim::CtpAccount& a = options_.accounts[1];
    ST_TradeAccount record;
    // The panel's record and the session's block below must name the same account: id 2 and the
    // same user id.
    record.accountId = 2;
    record.slot = 1;
    std::strncpy(record.userId, a.userId.c_str(), sizeof record.userId - 1);
    record.brokerType = BROKER_CTP;
    panel_.AddAccount(record);
    SfitAccountBlock block;
    block.brokerId = a.brokerId;
    block.userId = a.userId;
    block.password = a.password;
    block.accountId = 2;
    SfitSessionSetup setup;
    setup.fronts = {"tcp://127.0.0.1:" + std::to_string(front_->Port())};
    setup.flowRoot = dir_->Path().string();
    setup.timings.gapMs = 5;
    setup.timings.forgetMs = 2000;
    session_ = std::make_unique<CSfitSession>(block, setup, &panel_);
    panel_.confirm = [this] { session_->Spi()->SendSettlementInfoConfirm(); };
    // Waits for the login's own queries to finish as well as for the bank list, so that a test
    // starts with nothing queued or unanswered.
    ASSERT_TRUE(Pump([&] { return Spi()->BankListReceived() && Idle(); }));
  }
  CSfitTraderSpi* Spi() { return session_->Spi(); }
  bool Idle() { return !Spi()->HasOutstanding() && Spi()->PendingBits() == 0; }
  // Nothing queued leaves unless this loop runs, so every wait goes through it. The condition is
  // tested before the queue is run, then about every 5 ms; after 10 seconds without success the
  // result is false.
  bool Pump(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Spi()->RunRequestQueue();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  // The registration of that currency.
  int IndexOf(bool usd) {
    // The position in this list is the index that the send calls take; -1 means no registration
    // has that currency.
    const auto regs = Spi()->BankRegistrations();
    for (size_t i = 0; i < regs.size(); ++i)
      if (regs[i].usd == (usd ? 1 : 0)) return static_cast<int>(i);
    return -1;
  }
  // Built anew for each send, because sending wipes the passwords in the request.
  static SfitBankRequest Request(const char* fund, const char* bank, double amount) {
    SfitBankRequest r;
    ctp::PutField(r.fundPassword, fund);
    ctp::PutField(r.bankPassword, bank);
    r.amount = amount;
    return r;
  }
  // The next result text of that code after `from` results.
  bool WaitResult(size_t from, WPARAM code, std::string* text) {
    // Callers take `from` before they send, so an earlier result with the same code cannot satisfy
    // the wait. On a timeout the text stays unchanged.
    return Pump([&] {
      const auto r = panel_.Results();
      for (size_t i = from; i < r.size(); ++i)
        if (r[i].first == code) {
          *text = r[i].second;
          return true;
        }
      return false;
    });
  }
  bool WaitRing(const std::string& part) {
    // Searches the ring from its first line, so a line that was there before the call also counts.
    return Pump([&] {
      for (const auto& line : panel_.Ring())
        if (line.find(part) != std::string::npos) return true;
      return false;
    });
  }
  // No trace of the passwords anywhere the test can look: the bytes the front received, the
  // ring, the result texts.
  void ExpectNoPasswords() {
    // Holds the wrong passwords too, 777777 and 246802, since a refused request must not leak what
    // was typed either.
    for (const char* secret : {"888888", "666666", "135790", "777777", "246802"}) {
      EXPECT_EQ(front_->Received().find(secret), std::string::npos) << secret;
      for (const auto& line : panel_.Ring()) EXPECT_EQ(line.find(secret), std::string::npos) << line;
      for (const auto& r : panel_.Results()) EXPECT_EQ(r.second.find(secret), std::string::npos) << r.second;
    }
  }

  sim::CtpFrontOptions options_;
  std::unique_ptr<sim::SimCtpFront> front_;
  std::unique_ptr<TempDir> dir_;
  BankPanel panel_;
  std::unique_ptr<CSfitSession> session_;
};

TEST_F(SfitBankTest, TheSuspendedBankIsNeitherListedNorAskedAndUsdIsKnown) {
  LogIn();
  const auto regs = Spi()->BankRegistrations();
  ASSERT_EQ(regs.size(), 2u);
  for (const auto& r : regs) {
    EXPECT_EQ(ctp::FieldText(r.bank.BankID), "1");
    EXPECT_EQ(ctp::FieldText(r.bank.BankName).find("停用"), std::string::npos);
  }
  EXPECT_EQ(std::string(regs[0].bankAccount), "6222020000112233");
  EXPECT_EQ(+regs[0].usd, 0);
  EXPECT_EQ(+regs[1].usd, 1);
  // The suspended bank's account number must be missing from the requests, not just from the list.
  EXPECT_EQ(front_->Received().find("6227000011112222"), std::string::npos);
}

TEST_F(SfitBankTest, EachRequestAndRefusalComesBackAsItsText) {
  LogIn();
  const int cny = IndexOf(false), usd = IndexOf(true);
  const struct {
    const char* what;
    int action;  // 0 balance, 1 bank to futures, 2 futures to bank
    int index;
    const char* fund;
    const char* bank;
    double amount;
    // Offsets from TN_BANK_RESULT tell the answers apart: 0 balance, 1 the day's list, 2 bank to
    // futures, 3 futures to bank.
    WPARAM code;
    const char* expected;
  } kCases[] = {
      {"balance", 0, cny, "888888", "135790", 0, TN_BANK_RESULT, "200000.00"},
      {"usd balance", 0, usd, "666666", "135790", 0, TN_BANK_RESULT, "USD"},
      {"deposit", 1, cny, "888888", "135790", 1000.5, TN_BANK_RESULT + 2, "1000.50"},
      {"wrong fund password", 1, cny, "777777", "135790", 10, TN_BANK_RESULT + 2, "资金密码错误"},
      {"usd takes its own fund password", 1, usd, "888888", "135790", 10, TN_BANK_RESULT + 2, "资金密码错误"},
      {"wrong bank password", 1, cny, "888888", "246802", 10, TN_BANK_RESULT + 2, "银行密码错误"},
      {"beyond the bank balance", 1, cny, "888888", "135790", 300000, TN_BANK_RESULT + 2, "银行可用余额不足"},
      {"beyond the withdraw quota", 2, cny, "888888", "135790", 9e6, TN_BANK_RESULT + 3, "超出可取资金"},
      {"withdraw", 2, cny, "888888", "135790", 500, TN_BANK_RESULT + 3, "500.00"},
      {"usd deposit", 1, usd, "666666", "135790", 20, TN_BANK_RESULT + 2, "USD"},
  };
  // The order of the cases matters, as they share one simulated account: the balance of 200000.00
  // holds only before the deposit of 1000.50 is made.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const size_t from = panel_.Results().size();
    SfitBankRequest r = Request(c.fund, c.bank, c.amount);
    std::string why;
    const int rc = c.action == 0   ? Spi()->SendQueryBankAccountMoney(c.index, r, &why)
                   : c.action == 1 ? Spi()->SendFromBankToFuture(c.index, r, &why)
                                   : Spi()->SendFromFutureToBank(c.index, r, &why);
    ASSERT_EQ(rc, 0) << why;
    EXPECT_EQ(r.fundPassword[0], 0) << "wiped once sent";
    EXPECT_EQ(r.bankPassword[0], 0);
    if (c.action == 0 && std::string(c.expected) != "USD") {
      std::string text;
      ASSERT_TRUE(WaitResult(from, c.code, &text));
      EXPECT_NE(text.find(c.expected), std::string::npos) << text;
      continue;
    }
    std::string text;
    ASSERT_TRUE(WaitResult(from, c.code, &text));
    EXPECT_NE(text.find(c.expected), std::string::npos) << text;
    // Whether a case is a refusal is read from its expected text. The failure headline must then
    // appear for refusals and be absent otherwise, so a new refusal case needs one of these three
    // words.
    const bool refused = std::string(c.expected).find("错误") != std::string::npos ||
                         std::string(c.expected).find("不足") != std::string::npos ||
                         std::string(c.expected).find("超出") != std::string::npos;
    EXPECT_EQ(text.find("转帐不成功!") != std::string::npos, refused) << text;
  }
  // The list shows every attempt of the day, the failed ones too, USD with its sign.
  const size_t from = panel_.Results().size();
  std::string why;
  ASSERT_EQ(Spi()->SendQryTransferSerial(cny, &why), 0) << why;
  std::string list;
  ASSERT_TRUE(WaitResult(from, TN_BANK_RESULT + 1, &list));
  EXPECT_NE(list.find("银行=>期货转帐 金额:1000.50￥ 成功"), std::string::npos) << list;
  EXPECT_NE(list.find("期货=>银行转帐 金额:500.00￥ 成功"), std::string::npos) << list;
  EXPECT_NE(list.find("失败   "), std::string::npos) << list;
  EXPECT_NE(list.find("金额:20.00＄ 成功"), std::string::npos) << list;
  ExpectNoPasswords();
}

TEST_F(SfitBankTest, ATransferMovesTheFundsAndTheBankBalance) {
  LogIn();
  int answers = 0;
  // Also stores the number of funds answers so far, the baseline for the wait below.
  const double before = panel_.Funds(&answers).Available;
  const int cny = IndexOf(false);
  SfitBankRequest r = Request("888888", "135790", 12345.67);
  std::string why;
  ASSERT_EQ(Spi()->SendFromBankToFuture(cny, r, &why), 0) << why;
  // The test sends no funds query itself: the session has to ask after the transfer, and any
  // answer beyond the baseline ends the wait.
  ASSERT_TRUE(Pump([&] {
    int n = 0;
    panel_.Funds(&n);
    return n > answers;
  }));
  const CThostFtdcTradingAccountField after = panel_.Funds(&answers);
  EXPECT_NEAR(after.Available - before, 12345.67, 1e-6);
  EXPECT_NEAR(after.Deposit, 12345.67, 1e-6);
  const size_t from = panel_.Results().size();
  r = Request("888888", "135790", 0);
  ASSERT_EQ(Spi()->SendQueryBankAccountMoney(cny, r, &why), 0) << why;
  std::string text;
  ASSERT_TRUE(WaitResult(from, TN_BANK_RESULT, &text));
  // 200000.00 less the 12345.67 transferred leaves 187654.33.
  EXPECT_NE(text.find("187654.33"), std::string::npos) << text;
}

TEST_F(SfitBankTest, AmountsThatAreNoWholeCentsOrNotPositiveNeverLeave) {
  LogIn();
  const std::string before = front_->Received();
  // Zero and a negative amount, 1.005 with its half cent, two values that are not finite, and one
  // far too large. All get the same message.
  for (double amount : {0.0, -5.0, 1.005, std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity(), 1e300}) {
    SfitBankRequest r = Request("888888", "135790", amount);
    std::string why;
    EXPECT_NE(Spi()->SendFromBankToFuture(IndexOf(false), r, &why), 0) << amount;
    EXPECT_EQ(why, "转帐金额输入有误!");
    EXPECT_EQ(r.fundPassword[0], 0) << "wiped though refused";
  }
  SfitBankRequest r = Request("888888", "135790", 10);
  std::string why;
  // The account has two registrations, so index 7 is out of range.
  EXPECT_NE(Spi()->SendFromBankToFuture(7, r, &why), 0) << "no such registration";
  // Gives bytes sent by mistake time to reach the front before the sizes are compared.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(front_->Received().size(), before.size()) << "nothing went out";
}

TEST_F(SfitBankTest, AWithheldPushThenADropSaysTheResultIsUnknownAndAsksTheListOnceLoggedInAgain) {
  options_.stateDir = dir_->Path().string();
  LogIn();
  front_->Faults().withholdTransferPush = true;
  const int cny = IndexOf(false);
  SfitBankRequest r = Request("888888", "135790", 100);
  std::string why;
  ASSERT_EQ(Spi()->SendFromBankToFuture(cny, r, &why), 0) << why;
  // This code in the received bytes shows that the transfer reached the front; the count further
  // down relies on it too.
  ASSERT_TRUE(Pump([&] { return front_->Received().find("202001") != std::string::npos; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The push never came: a second transfer is held back rather than sent beside it.
  r = Request("888888", "135790", 100);
  EXPECT_NE(Spi()->SendFromBankToFuture(cny, r, &why), 0);
  EXPECT_NE(why.find("尚无结果"), std::string::npos) << why;
  // The day's list tells what became of it; then the next one may go.
  size_t from = panel_.Results().size();
  ASSERT_EQ(Spi()->SendQryTransferSerial(cny, &why), 0) << why;
  std::string list;
  ASSERT_TRUE(WaitResult(from, TN_BANK_RESULT + 1, &list));
  EXPECT_NE(list.find("金额:100.00￥ 成功"), std::string::npos) << list;
  r = Request("888888", "135790", 200);
  ASSERT_EQ(Spi()->SendFromBankToFuture(cny, r, &why), 0) << why;
  // The first transfer's code is still in the buffer, so the search resumes one byte after it to
  // find the second.
  ASSERT_TRUE(Pump([&] { return front_->Received().find("202001", front_->Received().find("202001") + 1) != std::string::npos; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Taken before the drop, so that only a list arriving afterwards counts. The test does not ask
  // for it; the session must do so by itself.
  from = panel_.Results().size();
  front_->DropClients();
  ASSERT_TRUE(WaitRing("转帐结果未知"));
  ASSERT_TRUE(WaitResult(from, TN_BANK_RESULT + 1, &list)) << "the list is asked after the new login";
  EXPECT_NE(list.find("金额:200.00￥ 成功"), std::string::npos) << list;
  ASSERT_TRUE(WaitRing("已查询转帐明细"));
  const std::string received = front_->Received();
  size_t transfers = 0;
  for (size_t at = received.find("202001"); at != std::string::npos; at = received.find("202001", at + 1)) ++transfers;
  // The 100 and the 200 transfer. Neither the attempt held back in between nor the new login may
  // add another.
  EXPECT_EQ(transfers, 2u) << "each transfer went out once";
  ExpectNoPasswords();
  // The front's day file keeps the transfer, not what proved it.
  const std::string state = front_->StatePath();
  // The path is fetched first and the file read after the stop, when the front is no longer at
  // work on it.
  front_->Stop();
  std::ifstream in(state, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Finding the account number proves the file has content, without which the password checks
  // below would pass on an empty file.
  EXPECT_NE(bytes.find("6222020000112233"), std::string::npos);
  for (const char* secret : {"888888", "135790"}) EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;
}

TEST(SfitBankTexts, HostileRecordsPrintBoundedWithoutReadingPastTheirFields) {
  CThostFtdcTransferSerialField t;
  // Leaves no terminating zero in any text field, so a formatter that trusted one would run on
  // into the next field.
  std::memset(&t, 'A', sizeof t);
  t.TradeAmount = 1e308;
  t.FutureSerial = -1;
  t.ErrorID = 1;
  std::string line;
  AppendSfitTransferLine(line, t);
  // An amount of 1e308 prints as dashes instead of some three hundred digits, and a nonzero
  // ErrorID makes the line a failure.
  EXPECT_NE(line.find("金额:--￥ 失败"), std::string::npos) << line;
  EXPECT_NE(line.find(std::string(41, 'A') + " 期货流水:-1"), std::string::npos) << "cut at the field's size";
  EXPECT_LT(line.size(), 400u);

  CThostFtdcNotifyQueryAccountField n;
  std::memset(&n, 'B', sizeof n);
  n.BankUseAmount = -std::numeric_limits<double>::infinity();
  n.BankFetchAmount = std::numeric_limits<double>::quiet_NaN();
  const std::string balance = SfitBankBalanceText(n);
  EXPECT_NE(balance.find("银行可用余额：" + std::string(9 + 14, ' ') + "--\r\n"), std::string::npos) << balance;
  // The line break right after the four letters shows that reading stopped at the end of the
  // currency field.
  EXPECT_NE(balance.find("币种：                 BBBB\r\n"), std::string::npos) << balance;

  CThostFtdcRspTransferField r{};
  // Large but printable: all fourteen integer digits must appear, with two decimals and no
  // exponent.
  r.TradeAmount = 12345678901234.5;
  r.ErrorID = 0;
  const std::string result = SfitTransferResultText(r);
  EXPECT_NE(result.find("12345678901234.50"), std::string::npos) << result;
  EXPECT_NE(result.find("币种：                 CNY"), std::string::npos) << "an empty currency reads CNY";
  EXPECT_EQ(result.find("转帐不成功"), std::string::npos);
}

}  // namespace
