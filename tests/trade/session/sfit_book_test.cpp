// The CTP records as reports leave them: states only forward, one fill per whole TradeID, failures
// removed on the window thread, unknown and combination instruments.
#include "trade/session/sfit_book.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/ctp/ctp_wire.h"

namespace {

using ctp::PutField;

bool CuOnly(char exchange, const char* instrument, SfitContract* out) {
  if (exchange != '0' || std::strcmp(instrument, "cu2601") != 0) return false;
  *out = {};
  out->key.market = '0';
  out->multiplier = 10;
  return true;
}

CThostFtdcOrderField Report(char status, int traded, const char* instrument = "cu2601") {
  CThostFtdcOrderField r{};
  PutField(r.InvestorID, "100001");
  PutField(r.InstrumentID, instrument);
  PutField(r.ExchangeID, "SHFE");
  PutField(r.OrderRef, "42");
  PutField(r.OrderLocalID, "7");
  PutField(r.InsertDate, "20260105");
  PutField(r.InsertTime, "09:30:00");
  r.VolumeTotalOriginal = 4;
  r.VolumeTraded = traded;
  r.VolumeTotal = 4 - traded;
  r.OrderStatus = status;
  r.FrontID = 1;
  r.SessionID = 5;
  return r;
}

CThostFtdcTradeField Fill(const char* tradeId, int seq) {
  CThostFtdcTradeField t{};
  PutField(t.InvestorID, "100001");
  PutField(t.InstrumentID, "cu2601");
  PutField(t.ExchangeID, "SHFE");
  PutField(t.OrderRef, "42");
  PutField(t.OrderLocalID, "7");
  PutField(t.TradeID, tradeId);
  t.Volume = 1;
  t.Price = 72000;
  t.SequenceNo = seq;
  return t;
}

class SfitBookTest : public ::testing::Test {
 protected:
  SfitBookTest() : book_(&store_, &CuOnly) {
    ST_TradeAccount a;
    a.accountId = 3;
    std::strcpy(a.userId, "100001");
    book_.AddAccount(a);
    book_.addMessage = [this](const std::string& text, int type) { ring_.push_back(std::to_string(type) + ":" + text); };
  }
  CTradeStore store_;
  SfitBook book_;
  std::vector<std::string> ring_;
};

TEST_F(SfitBookTest, OrderStatesOnlyMoveForward) {
  struct Step {
    char ctp;
    int traded;
    int index;  // -1 pushed, else queried
    char expect;
    int filled;
  } steps[] = {
      {'3', 0, -1, 'a', 0},  // queued
      {'1', 2, -1, 'p', 2},  // part filled
      {'3', 0, 0, 'p', 2},   // an older queried state: ignored
      {'1', 1, -1, 'p', 2},  // fewer filled hands: ignored
      {'0', 4, -1, 'c', 4},  // filled
      {'5', 4, -1, 'c', 4},  // another final state after filled: ignored
      {'1', 3, 0, 'c', 4},   // a replayed older return: ignored
  };
  for (const Step& s : steps) {
    book_.SfitRtnOrder(0, "100001", Report(s.ctp, s.traded), s.index);
    ASSERT_EQ(book_.Orders().size(), 1u);
    EXPECT_EQ(+book_.Orders()[0].status, s.expect) << s.ctp << s.traded << s.index;
    EXPECT_EQ(+book_.Orders()[0].filledQty, s.filled) << s.ctp << s.traded << s.index;
  }
}

TEST_F(SfitBookTest, FillsCollidingInThirtyTwoBitsStayApartAndRepeatsCountOnce) {
  // Both numbers end in the same ten digits, so their 32-bit trade numbers are equal.
  book_.SfitRtnTrade(0, "100001", Fill("12345678901", 1), -1);
  book_.SfitRtnTrade(0, "100001", Fill("22345678901", 2), -1);
  ASSERT_EQ(book_.Trades().size(), 2u);
  EXPECT_EQ(+book_.Trades()[0].tradeNo, +book_.Trades()[1].tradeNo);
  book_.SfitRtnTrade(0, "100001", Fill("12345678901", 1), -1);   // a repeated push
  book_.SfitRtnTrade(0, "100001", Fill("22345678901", 2), 0);    // a query answer
  EXPECT_EQ(book_.Trades().size(), 2u);
}

TEST_F(SfitBookTest, ARepeatedOrderIsFoundByTheNumberItNowCarriesAndItsFillsTakeItsOpenHands) {
  const auto numbered = [this](int32_t orderNo) {
    CSingleLock lock(&store_.m_mutexOrder, TRUE);
    return store_.FindOrderByNumber(3, orderNo);
  };
  book_.SfitRtnTrade(0, "100001", Fill("1", 1), -1);  // before its order: nothing to read
  book_.SfitRtnOrder(0, "100001", Report('3', 0), -1);
  EXPECT_EQ(numbered(7), 0);
  CThostFtdcOrderField renumbered = Report('3', 0);
  PutField(renumbered.OrderLocalID, "9");
  for (int repeat = 0; repeat < 2; ++repeat) {
    book_.SfitRtnOrder(0, "100001", renumbered, -1);
    EXPECT_EQ(numbered(9), 0) << repeat;
  }
  // Two sessions' threads hand over the same fills at once: each counts once, with the open hands
  // its order had.
  constexpr int kFills = 300;
  CThostFtdcOrderField partFilled = Report('1', 1);
  PutField(partFilled.OrderLocalID, "9");
  const auto replay = [this, &partFilled] {
    for (int i = 2; i < 2 + kFills; ++i) {
      CThostFtdcTradeField t = Fill(std::to_string(i).c_str(), i);
      PutField(t.OrderLocalID, "9");
      book_.SfitRtnTrade(0, "100001", t, -1);
      book_.SfitRtnOrder(0, "100001", partFilled, -1);
    }
  };
  std::thread other(replay);
  replay();
  other.join();
  const std::vector<ST_CjTrade> trades = book_.Trades();
  ASSERT_EQ(trades.size(), size_t{kFills} + 1);
  EXPECT_EQ(+trades[0].orderOpenQty, -1);
  for (size_t i = 1; i < trades.size(); ++i) ASSERT_TRUE(trades[i].orderOpenQty == 4 || trades[i].orderOpenQty == 3) << i;
  EXPECT_EQ(+book_.Orders()[0].fillPrice, 72000);
}

// The day file keeps no TradeID: its fill is found by its numbers, replaced by a newer return and
// then known by the whole TradeID.
TEST_F(SfitBookTest, AFillLoadedWithoutItsTradeIdIsFoundByItsNumbersOnce) {
  ST_CjTrade loaded;
  loaded.accountId = 3;
  loaded.exchange = '0';
  loaded.tradeNo = 700123;
  loaded.orderNo = 7;
  loaded.reportSeq = 5;
  store_.AddTrade(loaded);
  struct Step {
    int seq;
    int index;  // -1 pushed, else queried
    double price;
    double kept;  // the one fill's price after the step
  } steps[] = {{5, -1, 72000, 0}, {6, -1, 72000, 72000}, {6, -1, 73000, 72000}, {4, 0, 71000, 71000}};
  for (const Step& step : steps) {
    CThostFtdcTradeField t = Fill("      700123", step.seq);
    t.Price = step.price;
    book_.SfitRtnTrade(0, "100001", t, step.index);
    ASSERT_EQ(book_.Trades().size(), 1u) << step.seq;
    EXPECT_EQ(+book_.Trades()[0].price, step.kept) << step.seq;
  }
}

TEST_F(SfitBookTest, FailedOrderIsRemovedOnlyWhenTheWindowThreadApplies) {
  ST_WtOrder o;
  o.accountId = 3;
  PutField(o.instrument, "cu2601");
  o.orderRef = 43;
  o.frontId = 1;
  o.sessionId = 5;
  book_.AppendOrder(o);
  std::thread api([&] { book_.OnSfitSendFailed(0, "100001", 43, 1, 5, "资金不足"); });
  api.join();
  EXPECT_EQ(book_.Orders().size(), 1u);
  book_.ApplyOrderFailures();
  EXPECT_TRUE(book_.Orders().empty());
  ASSERT_EQ(ring_.size(), 1u);
  EXPECT_NE(ring_[0].find("报单失败"), std::string::npos);
  EXPECT_NE(ring_[0].find("资金不足"), std::string::npos);
  EXPECT_EQ(ring_[0].rfind("128:", 0), 0u);
}

TEST_F(SfitBookTest, UnknownInstrumentsAreToldAndCombinationsDroppedSilently) {
  book_.SfitRtnOrder(0, "100001", Report('3', 0, "zz9999"), -1);
  book_.SfitRtnOrder(0, "100001", Report('3', 0, "SP cu2601&cu2602"), -1);
  EXPECT_TRUE(book_.Orders().empty());
  ASSERT_EQ(ring_.size(), 1u);
  EXPECT_NE(ring_[0].find("合约zz9999找不到对应的朔禾代码"), std::string::npos);
  // Unknown accounts change nothing.
  book_.SfitRtnOrder(0, "999999", Report('3', 0), -1);
  EXPECT_TRUE(book_.Orders().empty());
}

TEST_F(SfitBookTest, ANewSessionOfAFailedAccountMayLogIn) {
  book_.ShowSfitError(0, "100001", SFIT_OP_LOGIN, 3, "密码错误");
  EXPECT_FALSE(book_.OnCtpLogin(0, "100001", 20260105, false, ""));
  ST_TradeAccount again;
  again.accountId = 3;
  std::strcpy(again.userId, "100001");
  EXPECT_EQ(book_.StartAccount(again), 0);
  EXPECT_EQ(book_.AccountCount(), 1);
  EXPECT_TRUE(book_.OnCtpLogin(0, "100001", 20260105, false, ""));
  EXPECT_EQ(+book_.AccountAt(0).state, ACC_STATE_CTP_LOGGED_IN);
}

// The margin answers of one session come on its API thread while another login grows the array.
TEST_F(SfitBookTest, MarginRatesStayWithTheirAccountWhileAccountsAreAdded) {
  constexpr int kAccounts = 3000;
  std::atomic<bool> adding{true};
  std::thread logins([&] {
    for (int i = 0; i < kAccounts; ++i) {
      ST_TradeAccount a;
      a.accountId = static_cast<uint16_t>(100 + i);
      std::snprintf(a.userId, sizeof a.userId, "%d", 200000 + i);
      book_.AddAccount(a);
    }
    adding = false;
  });
  CThostFtdcInstrumentMarginRateField rate{};
  PutField(rate.InstrumentID, "cu2601");
  rate.LongMarginRatioByMoney = 0.1;
  size_t sets = 0;
  size_t mismatches = 0;
  do {
    book_.SetSfitMarginRate(0, "100001", rate);
    ++sets;
    mismatches += book_.MarginRatiosOf(0).size() != sets ? 1 : 0;
  } while (adding);
  logins.join();
  EXPECT_EQ(mismatches, 0u);
  EXPECT_EQ(book_.AccountCount(), kAccounts + 1);
  EXPECT_EQ(book_.MarginRatiosOf(0).size(), sets);
}

}  // namespace
