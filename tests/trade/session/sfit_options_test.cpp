// The option commands of a CTP account over loopback against the simulated front: exercise and
// abandon requests, their cancels and day-end results, quote requests and self-close requests.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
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
#include "trade/session/sfit_options.h"
#include "trade/session/sfit_session.h"
#include "trade/session/trade_codes.h"

namespace {

// Plays the contract table that the book looks instruments up in. Exchange and instrument must
// both match; otherwise the answer is false and *out is left as it was.
bool OptionContract(char exchange, const char* instrument, SfitContract* out) {
  static const struct {
    char exchange;
    const char* instrument;
    const char* code;
  } kKnown[] = {{'0', "cu2601", "cu2601"}, {'1', "m2605", "m2605 "}, {'0', "cu2601C72000", "O00001"},
                {'1', "m2605-C-2800", "O00002"}};
  for (const auto& k : kKnown) {
    if (k.exchange != exchange || std::strcmp(k.instrument, instrument) != 0) continue;
    *out = {};
    out->key.market = static_cast<uint8_t>(exchange);
    // Copies exactly six bytes and no NUL, which is why "m2605" is padded with a blank in the
    // table. Option names are longer than six characters and so carry a short code of their own.
    std::memcpy(out->key.code, k.code, 6);
    out->multiplier = 10;
    return true;
  }
  return false;
}

// A base class so that the store is built before SfitBook, which takes its address; bases are
// constructed in the order they are listed, and a member of RecordingBook would come too late.
struct StoreHolder {
  CTradeStore store;
};

// Replaces the book's outlets for message lines and window posts with two lists the tests can
// count. The mutex guards both, so a test may poll them while another thread adds to them.
class RecordingBook : public StoreHolder, public SfitBook {
 public:
  RecordingBook() : SfitBook(&store, &OptionContract) {
    addMessage = [this](const std::string& text, int) {
      std::lock_guard lock(mutex_);
      ring_.push_back(text);
    };
    post = [this](WPARAM code, LPARAM) {
      std::lock_guard lock(mutex_);
      posted_.push_back(code);
    };
  }
  // Stands in for the user who accepts the statement: its arrival triggers the confirmation that
  // Login has set.
  void OnSfitStatement(uint8_t, const char*, std::string) override {
    if (confirm) confirm();
  }
  // Counts the messages that contain the part, not the times it occurs within one message.
  int RingCount(const std::string& part) {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& m : ring_) n += m.find(part) != std::string::npos;
    return n;
  }
  // The count never goes down, so a caller waiting for a new post must note the count first and
  // wait for a larger one.
  int Posted(WPARAM code) {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (WPARAM p : posted_) n += p == code;
    return n;
  }
  std::function<void()> confirm;

 private:
  std::mutex mutex_;
  std::vector<std::string> ring_;
  std::vector<WPARAM> posted_;
};

class SfitOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::make_unique<TempDir>("shuohe_sfit_options_");
    g_strTradeIni = dir_->File("DiDerav.ini").c_str();
    CtpApiSettings s;
    s.queriesPerSecond = 1000;
    s.reconnectDelayMs = 50;
    s.flowSaveMs = 0;
    SetCtpApiSettings(s);
    // Ten in the morning: every exchange trades.
    options_.clock = [] { return static_cast<time_t>(1767578400); };
  }
  // The sessions go first, while the front they are connected to and the book they point to still
  // exist.
  void TearDown() override {
    sessions_.clear();
    front_.reset();
  }
  // The demo account 100003, which holds the options, logged in.
  CSfitTraderSpi* Login() {
    // An existing front is kept, so a second Login after sessions_.clear() meets the same front
    // with all it has recorded. A test that needs a front with other options must reset front_
    // first.
    if (front_ == nullptr) {
      front_ = std::make_unique<sim::SimCtpFront>(options_);
      // Port 0 lets the system choose a free port, which Port() then reports for the address
      // below.
      EXPECT_TRUE(front_->Start(0));
    }
    const sim::CtpAccount& a = options_.accounts[2];
    ST_TradeAccount record;
    record.accountId = 3;
    record.slot = 2;
    std::strncpy(record.userId, a.userId.c_str(), sizeof record.userId - 1);
    record.brokerType = BROKER_CTP;
    book_.AddAccount(record);
    SfitAccountBlock block;
    block.brokerId = a.brokerId;
    block.userId = a.userId;
    block.password = a.password;
    block.accountId = record.accountId;
    SfitSessionSetup setup;
    setup.fronts = {"tcp://127.0.0.1:" + std::to_string(front_->Port())};
    setup.flowRoot = dir_->Path().string();
    setup.timings.gapMs = 10;
    sessions_.push_back(std::make_unique<CSfitSession>(block, setup, &book_));
    CSfitSession* s = sessions_.back().get();
    // The callback holds a plain pointer to the newest session, and each Login replaces it.
    book_.confirm = [s] { s->Spi()->SendSettlementInfoConfirm(); };
    // Tests start from a settled state: nothing queued or unanswered, and the positions in the
    // book.
    EXPECT_TRUE(Pump([&] { return Idle(s->Spi()) && s->Spi()->PositionsReceived(); }));
    return s->Spi();
  }
  static bool Idle(CSfitTraderSpi* spi) {
    return spi->OrdersReady() && !spi->HasOutstanding() && spi->PendingBits() == 0;
  }
  // The request queue moves only when someone runs it, and here that is this loop, so waiting
  // without Pump would get no request sent. The condition is tested before the queue runs; if it
  // already holds, nothing more is sent. After ten seconds it gives up and returns false.
  bool Pump(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      for (auto& s : sessions_) s->Spi()->RunRequestQueue();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  // An instrument without a position gives a default record, so a position that has gone can be
  // checked like any other.
  ST_CcPosition PositionOf(const char* instrument) {
    for (const ST_CcPosition& p : book_.Positions())
      if (std::strcmp(p.instrument, instrument) == 0) return p;
    return {};
  }
  std::vector<ST_ExecOrder> Records() {
    // The vector is copied while the lock is held, as the array's data may move once others can
    // add to it.
    CSingleLock lock(&book_.store.m_mutexExec, TRUE);
    const auto& a = book_.store.m_arrExecOrder;
    return std::vector<ST_ExecOrder>(a.GetData(), a.GetData() + a.GetSize());
  }
  // Answered means either a result from the front or a local state other than normal, such as a
  // refusal before sending. The number of records must match exactly, so an extra one makes the
  // wait fail too.
  bool AllAnswered(size_t count) {
    const auto records = Records();
    if (records.size() != count) return false;
    for (const ST_ExecOrder& e : records)
      if (e.result == 0 && e.localState == EXEC_STATE_NORMAL) return false;
    return true;
  }
  // Builds a request by hand, without looking at the position, so a test can ask for hands that
  // are not there.
  ST_ExecOrder Request(const char* instrument, int hands, uint8_t flags, char exchange) {
    ST_ExecOrder e;
    e.key.market = static_cast<uint8_t>(exchange);
    e.accountId = 3;
    e.slot = 2;
    ctp::PutField(e.instrument, instrument);
    e.qty = hands;
    e.flags = flags;
    return e;
  }
  // Positions asked again and answered, so that the frozen hands show.
  void RequeryPositions(CSfitTraderSpi* spi) {
    // The count is taken before the query goes out, so that an earlier answer is not taken for
    // this one.
    const int before = book_.Posted(TN_POSITIONS_DONE);
    spi->SendQryInvestorPosition();
    ASSERT_TRUE(Pump([&] { return book_.Posted(TN_POSITIONS_DONE) > before && Idle(spi); }));
  }

  // Handed to the front when Login builds it, so accounts and clock have to be changed before that
  // call.
  sim::CtpFrontOptions options_;
  std::unique_ptr<sim::SimCtpFront> front_;
  std::unique_ptr<TempDir> dir_;
  RecordingBook book_;
  // Declared last and therefore destroyed first, before the book and the front.
  std::vector<std::unique_ptr<CSfitSession>> sessions_;
};

TEST_F(SfitOptionsTest, ShfeExerciseOfFiveWithTwoTodayGoesAsThreeAndTwoAndEndsInTheFutures) {
  CSfitTraderSpi* spi = Login();
  const ST_CcPosition option = PositionOf("cu2601C72000");
  ASSERT_EQ(+option.longQty, 5);
  ASSERT_EQ(+option.longToday, 2);
  // False asks for exercise, true for abandonment. The five hands split into 5 - 2 = 3 older ones,
  // sent first with offset '4', and today's 2 with offset '3'.
  const auto requests = ExecRequestsOf(option, false);
  ASSERT_EQ(requests.size(), 2u);
  for (const ST_ExecOrder& r : requests) ASSERT_EQ(AddSfitExecOrder(book_.store, *spi, r), 0);
  ASSERT_TRUE(Pump([&] { return AllAnswered(2); }));
  const auto sent = front_->ExecOrdersOf("100003");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(+sent[0].Volume, 3);
  EXPECT_EQ(sent[0].OffsetFlag, '4');
  EXPECT_EQ(+sent[1].Volume, 2);
  EXPECT_EQ(sent[1].OffsetFlag, '3');
  for (const auto& e : sent) {
    EXPECT_EQ(e.ActionType, '2');  // 执行, never an abandon
    EXPECT_EQ(e.ExecResult, 'n');
  }
  EXPECT_EQ(book_.RingCount("执行宣告通知: cu2601C72000 投机 3手 执行 等待执行"), 1);
  RequeryPositions(spi);
  // The front's freeze reaches the book through a position query, hence the requery before this
  // check; 3 + 2 hands are frozen.
  EXPECT_EQ(+PositionOf("cu2601C72000").execFrozen, 5);
  // The day's end: the waiting requests succeed and the hands become copper futures.
  front_->SettleOptions();
  ASSERT_TRUE(Pump([&] { return book_.RingCount("执行成功") == 2; }));
  RequeryPositions(spi);
  EXPECT_EQ(+PositionOf("cu2601C72000").longQty, 0);
  // The two futures held before, plus five from the exercise.
  EXPECT_EQ(+PositionOf("cu2601").longQty, 2 + 5);
}

TEST_F(SfitOptionsTest, ExerciseRequestsTheFrontCannotTakeComeBackWithTheirResult) {
  CSfitTraderSpi* spi = Login();
  // The result column belongs to the front and the sendResult column to the sender: a request can
  // leave with 0 and still be turned down later. Each row works on the same account, so the 3
  // hands frozen by the first leave 4 - 3 = 1 for the second, which asks for 2.
  const struct {
    const char* instrument;
    char exchange;
    int hands;
    uint8_t flags;
    int sendResult;  // what the sender returns
    char result;     // what the front answers, 0 when nothing goes out
  } kCases[] = {
      {"m2605-C-2800", '1', 3, 0, 0, 'n'},                 // DCE takes the whole position in one
      {"m2605-C-2800", '1', 2, EXEC_ABANDON, 0, '1'},       // beyond the 4 held less the 3 frozen
      {"cu2601C72000", '0', 4, 0, 0, '1'},                  // SHFE's older hands are only 3
      {"cu2601", '0', 1, 0, 0, '6'},                        // a futures contract is no option
      {"cu2601C72000", '0', 0, 0, -5, 0},                   // no hands: refused before sending
  };
  size_t sent = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.instrument) + " " + std::to_string(c.hands));
    EXPECT_EQ(AddSfitExecOrder(book_.store, *spi, Request(c.instrument, c.hands, c.flags, c.exchange)), c.sendResult);
    // Counts records, not messages sent: the request refused with -5 leaves one as well.
    sent += 1;
    ASSERT_TRUE(Pump([&] { return AllAnswered(sent); }));
    const ST_ExecOrder last = Records().back();
    if (c.result == 0) EXPECT_EQ(last.localState, EXEC_STATE_SEND_REFUSED);
    else EXPECT_EQ(last.result, c.result);
  }
  EXPECT_EQ(book_.RingCount("不合理的数量"), 0);
  // One for the abandonment beyond the free hands and one for the four older hands, the two rows
  // with result '1'.
  EXPECT_EQ(book_.RingCount("期权持仓不够"), 2);
  EXPECT_EQ(book_.RingCount("合约不存在"), 1);
}

TEST_F(SfitOptionsTest, ACancelTakesOnlyAWaitingRequestAndARepeatedReportStaysSilent) {
  options_.accounts[2].positions = {{"m2605-C-2800", '2', 4, 0, 58}};
  CSfitTraderSpi* spi = Login();
  // Switched on after the login, so just the reports of this test's own requests arrive twice.
  front_->Faults().duplicate = true;
  ST_CcPosition option = PositionOf("m2605-C-2800");
  ASSERT_EQ(AddSfitExecOrder(book_.store, *spi, ExecRequestsOf(option, true)[0]), 0);
  ASSERT_TRUE(Pump([&] { return AllAnswered(1); }));
  // Every push came twice; the second of each brings no new result and says nothing.
  EXPECT_EQ(book_.RingCount("m2605-C-2800 投机 4手 放弃 等待执行"), 1);
  RequeryPositions(spi);
  option = PositionOf("m2605-C-2800");
  EXPECT_EQ(+option.abandonFrozen, 4);
  ASSERT_EQ(CancelSfitExecOrder(book_.store, *spi, option, false, 4, 1), 0);
  ASSERT_TRUE(Pump([&] { return Records()[0].result == 'c'; }));
  EXPECT_EQ(book_.RingCount("已经撤消"), 1);
  // Cancelled once: nothing is left to cancel, and the front refuses a cancel of an ended one.
  EXPECT_EQ(CancelSfitExecOrder(book_.store, *spi, option, false, 4, 1), 1);
  ST_ExecOrder ended = Records()[0];
  // Sends the cancel directly, past the search for a waiting request, so that the front has to
  // refuse it. The send itself succeeds, and the refusal comes later through LastError.
  EXPECT_EQ(spi->SendExecOrderAction(ended), 0);
  ASSERT_TRUE(Pump([&] { return spi->LastError() == "执行宣告不可撤"; }));
}

TEST_F(SfitOptionsTest, QuoteRequestsAreTakenOnlyForAnOptionWhileItsExchangeTrades) {
  const struct {
    const char* instrument;
    time_t clock;
    const char* error;  // nullptr: taken
  } kCases[] = {
      {"cu2601C72000", 1767578400, nullptr},
      {"cu2601", 1767578400, "询价合约不是期权"},
      {"m2605-C-2800", 1767549600, "交易所未开市, 不能询价"},  // two in the morning
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.instrument);
    const time_t at = c.clock;
    options_.clock = [at] { return at; };
    // The clock is part of the options, so each row needs a new front, and the sessions must be
    // gone before the old one is.
    sessions_.clear();
    front_.reset();
    CSfitTraderSpi* spi = Login();
    // A quote request that is taken leaves LastError unchanged, so the earlier text is the value
    // to expect.
    const std::string prior = spi->LastError();
    ASSERT_EQ(spi->SendForQuoteInsert(c.instrument), 0);
    // An accepted quote request brings nothing to wait for. The account query sent after it does,
    // and once that is answered an error for the quote would have arrived.
    spi->SendQryTradingAccount();
    ASSERT_TRUE(Pump([&] { return Idle(spi); }));
    EXPECT_EQ(spi->LastError(), c.error ? std::string(c.error) : prior);
  }
}

TEST_F(SfitOptionsTest, SelfClosesAreCheckedListedAcrossSessionsReplacedAndCancelledOnce) {
  CSfitTraderSpi* spi = Login();
  ST_SelfCloseRequest request;
  ctp::PutField(request.instrument, "cu2601C72000");
  request.hands = 6;  // beyond the 5 held
  // The sender does not compare with the position, so 6 hands go out and the front answers with
  // error 30. Zero hands are stopped before sending, with -5.
  ASSERT_EQ(spi->SendOptionSelfCloseInsert(request), 0);
  ASSERT_TRUE(Pump([&] { return book_.RingCount("错误代码30, 自对冲手数超过持仓") == 1; }));
  request.hands = 0;
  EXPECT_EQ(spi->SendOptionSelfCloseInsert(request), -5);
  request.hands = 2;
  ASSERT_EQ(spi->SendOptionSelfCloseInsert(request), 0);
  ASSERT_TRUE(Pump([&] { return book_.RingCount("期权自对冲申请 通知: 已经接受") == 1; }));
  // A new session lists what the earlier one asked for.
  sessions_.clear();
  spi = Login();
  for (int query = 0; query < 2; ++query) {
    const int before = book_.Posted(TN_SELFCLOSE_LIST);
    spi->SendQryOptionSelfClose();
    ASSERT_TRUE(Pump([&] { return book_.Posted(TN_SELFCLOSE_LIST) > before; }));
    ASSERT_EQ(book_.SelfCloses(3).size(), 1u);  // replaced, not appended to
  }
  const ST_SelfCloseRec listed = book_.SelfCloses(3)[0];
  EXPECT_STREQ(listed.instrument, "cu2601C72000");
  EXPECT_EQ(+listed.hands, 2);
  EXPECT_STREQ(SelfCloseSubmitText(listed.submitStatus), "已经接受");
  ASSERT_EQ(spi->SendOptionSelfCloseAction(listed), 0);
  ASSERT_TRUE(Pump([&] { return book_.RingCount("期权自对冲申请被撤销, 已经撤消") == 1; }));
  // The second cancel goes out like the first, and the front is the one to report that the request
  // has already ended.
  ASSERT_EQ(spi->SendOptionSelfCloseAction(listed), 0);
  ASSERT_TRUE(Pump([&] { return spi->LastError() == "自对冲申请已撤销"; }));
}

TEST(SfitOptionRecords, HostileReportsAreCutAtTheirFieldsAndKeepTheirNumbers) {
  CThostFtdcExecOrderField e;
  // Fills each text field to its last byte, so no field has a NUL and the conversion must stop at
  // the field's size.
  std::memset(&e, 'A', sizeof e);
  e.Volume = 2147483647;
  e.ExecResult = 'z';
  e.FrontID = -1;
  ST_ContractKey key{};
  const ST_ExecOrder r = NewSfitExecOrder(e, key, {1, 2}, true, 99);
  EXPECT_EQ(std::strlen(r.instrument), sizeof r.instrument - 1);
  EXPECT_EQ(+r.qty, 2147483647);
  EXPECT_EQ(+r.execRef, 0);
  // A text of letters is neither a number nor a time, so both come out as 0, even though 99 is
  // passed in.
  EXPECT_EQ(+r.insertTime, 0);
  EXPECT_STREQ(ExecResultMessage(r.result), "未知");
  EXPECT_STREQ(ExecResultListText(r.result), "未知");
  CThostFtdcOptionSelfCloseField c;
  // The same with bytes above 127, which a cut must handle without looking for whole characters.
  std::memset(&c, 0xB0, sizeof c);
  c.Volume = -5;
  const ST_SelfCloseRec s = NewSfitSelfClose(c, key, {1, 2});
  EXPECT_EQ(std::strlen(s.ref), sizeof s.ref - 1);
  EXPECT_EQ(std::strlen(s.insertTime), sizeof s.insertTime - 1);
  EXPECT_EQ(std::strlen(s.cancelTime), sizeof s.cancelTime - 1);
  // An unknown hedge flag falls back to speculation, while an unknown self-close flag is shown as
  // unknown.
  EXPECT_STREQ(SelfCloseHedgeText(s.hedgeFlag), "投机");
  EXPECT_STREQ(SelfCloseFlagText(s.selfCloseFlag), "未知");
}

TEST(SfitOptionRecords, ASelfCloseAnswerKeepsAtMostItsBoundAndTheNextAnswerReplacesIt) {
  RecordingBook book;
  ST_TradeAccount a;
  a.accountId = 4;
  std::strcpy(a.userId, "100003");
  a.brokerType = BROKER_CTP;
  book.AddAccount(a);
  CThostFtdcOptionSelfCloseField r{};
  ctp::PutField(r.InstrumentID, "cu2601C72000");
  ctp::PutField(r.ExchangeID, "SHFE");
  // The loop includes the bound itself, so one record more than fits is offered and the last is
  // dropped. No session is needed: the book finds account 4 by its user id.
  for (int i = 0; i <= SELF_CLOSE_RECORDS_MAX; ++i) book.SfitRspQryOptionSelfClose(0, "100003", &r, i);
  EXPECT_EQ(book.SelfCloses(4).size(), static_cast<size_t>(SELF_CLOSE_RECORDS_MAX));
  // A null record is how an answer without any entries arrives; it must still clear what the
  // earlier answer left.
  book.SfitRspQryOptionSelfClose(0, "100003", nullptr, 0);
  EXPECT_TRUE(book.SelfCloses(4).empty()) << "an empty answer empties the list";
}

}  // namespace
