// The CTP records' hot paths: a pushed order return matched among 10,000 orders, and the replay of
// 10,000 order and 10,000 trade returns of which half are repeats.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/ctp/ctp_wire.h"
#include "trade/session/sfit_book.h"

namespace {

bool AnyContract(char exchange, const char* instrument, SfitContract* out) {
  *out = {};
  out->key.market = static_cast<uint8_t>(exchange);
  std::memcpy(out->key.code, instrument, 6);
  out->multiplier = 10;
  return true;
}

constexpr int kOrders = 10000;

CThostFtdcOrderField OrderReturn(int ref, char status, int filled) {
  CThostFtdcOrderField r{};
  ctp::PutField(r.InvestorID, "100001");
  ctp::PutField(r.InstrumentID, "cu2601");
  ctp::PutField(r.ExchangeID, "SHFE");
  std::snprintf(r.OrderRef, sizeof r.OrderRef, "%d", ref);
  std::snprintf(r.OrderLocalID, sizeof r.OrderLocalID, "%d", ref);
  std::snprintf(r.OrderSysID, sizeof r.OrderSysID, "%12d", 700000 + ref);
  ctp::PutField(r.InsertDate, "20260105");
  ctp::PutField(r.InsertTime, "09:30:00");
  r.Direction = '0';
  r.CombOffsetFlag[0] = '0';
  r.CombHedgeFlag[0] = '1';
  r.LimitPrice = 72000;
  r.VolumeTotalOriginal = 10;
  r.VolumeTraded = filled;
  r.VolumeTotal = 10 - filled;
  r.OrderStatus = status;
  r.FrontID = 1;
  r.SessionID = 7;
  r.SequenceNo = ref;
  return r;
}

CThostFtdcTradeField TradeReturn(int n) {
  CThostFtdcTradeField t{};
  ctp::PutField(t.InvestorID, "100001");
  ctp::PutField(t.InstrumentID, "cu2601");
  ctp::PutField(t.ExchangeID, "SHFE");
  std::snprintf(t.OrderRef, sizeof t.OrderRef, "%d", n);
  std::snprintf(t.TradeID, sizeof t.TradeID, "%12d", 300000 + n);
  std::snprintf(t.OrderLocalID, sizeof t.OrderLocalID, "%d", n);
  t.Direction = '0';
  t.OffsetFlag = '0';
  t.HedgeFlag = '1';
  t.Price = 72000;
  t.Volume = 1;
  ctp::PutField(t.TradeDate, "20260105");
  ctp::PutField(t.TradeTime, "09:30:01");
  t.SequenceNo = n;
  return t;
}

struct Book {
  CTradeStore store;
  SfitBook book{&store, &AnyContract};
  int posts = 0;
  Book() {
    ST_TradeAccount a;
    a.accountId = 1;
    std::strcpy(a.userId, "100001");
    book.AddAccount(a);
    book.post = [this](WPARAM, LPARAM) { ++posts; };
  }
};

void BM_PushedReturnAmong10000Orders(benchmark::State& state) {
  Book b;
  for (int i = 1; i <= kOrders; ++i) b.book.SfitRtnOrder(0, "100001", OrderReturn(i, '3', 0), 0);
  int n = 0;
  for (auto _ : state) {
    // Alternating part fills keep every return a real change of a known order.
    const int ref = 1 + n % kOrders;
    b.book.SfitRtnOrder(0, "100001", OrderReturn(ref, '1', 1 + (n / kOrders) % 9), -1);
    ++n;
  }
}
BENCHMARK(BM_PushedReturnAmong10000Orders);

void BM_ReplayHalfRepeats(benchmark::State& state) {
  // The returns arrive made, as the front's replay hands them over: only their handling is timed.
  std::vector<CThostFtdcOrderField> orders;
  std::vector<CThostFtdcTradeField> trades;
  for (int ref = 1; ref <= kOrders / 2; ++ref) {
    orders.push_back(OrderReturn(ref, '3', 0));
    trades.push_back(TradeReturn(ref));
  }
  std::unique_ptr<Book> b;
  for (auto _ : state) {
    state.PauseTiming();
    b = std::make_unique<Book>();  // the last replay's store goes while the clock stands
    state.ResumeTiming();
    for (int i = 0; i < kOrders; ++i) {
      const size_t at = static_cast<size_t>(i / 2);  // every return comes twice
      b->book.SfitRtnOrder(0, "100001", orders[at], -1);
      b->book.SfitRtnTrade(0, "100001", trades[at], -1);
    }
    benchmark::DoNotOptimize(b->posts);
    // The panel's PostRefresh turns these into one redraw while one is on its way.
    state.counters["refresh_asks"] = b->posts;
  }
}
BENCHMARK(BM_ReplayHalfRepeats)->Unit(benchmark::kMillisecond);

}  // namespace
