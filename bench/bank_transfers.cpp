// The transfer list of a CTP account: 1,000 transfer records of one answer into the text the
// transfer dialog shows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "platform/ctp/ctp_wire.h"
#include "trade/session/sfit_spi.h"

namespace {

constexpr int kTransfers = 1000;

class TextPanel : public SfitPanel {
 public:
  // Keeps just the length, enough to report the size of the text and to give the timed loop a
  // visible result.
  void OnSfitNotice(WPARAM, std::string text) override { size = text.size(); }
  size_t size = 0;
};

void BM_TransferListOf1000Records(benchmark::State& state) {
  std::vector<CThostFtdcTransferSerialField> records(kTransfers);
  // The fields vary so that the formatting meets different cases: the two trade codes alternate,
  // records 0, 5, 10 and so on are in USD, and records 0, 7, 14 and so on carry an error, 143 of
  // the 1,000.
  for (int i = 0; i < kTransfers; ++i) {
    CThostFtdcTransferSerialField& t = records[i];
    ctp::PutField(t.BankAccount, "6222020000112233");
    t.FutureSerial = i + 1;
    ctp::PutField(t.TradeCode, i % 2 ? "202002" : "202001");
    t.TradeAmount = 1000.0 + i * 0.37;
    ctp::PutField(t.CurrencyID, i % 5 ? "CNY" : "USD");
    t.ErrorID = i % 7 == 0;
    ctp::PutField(t.TradingDay, "20260105");
    ctp::PutField(t.TradeTime, "10:15:30");
    ctp::PutField(t.ErrorMsg, t.ErrorID ? "银行密码错误" : "正确");
  }
  TextPanel panel;
  SfitAccountBlock account;
  account.brokerId = "9999";
  account.userId = "100002";
  CSfitTraderSpi spi(nullptr, account, "", &panel);
  for (auto _ : state) {
    // One iteration is one whole answer: the records share request number 1, and only record 999
    // is flagged as the last.
    for (int i = 0; i < kTransfers; ++i) spi.OnRspQryTransferSerial(&records[i], nullptr, 1, i == kTransfers - 1);
    benchmark::DoNotOptimize(panel.size);
  }
  state.counters["text_bytes"] = static_cast<double>(panel.size);
}
BENCHMARK(BM_TransferListOf1000Records)->Unit(benchmark::kMillisecond);

}  // namespace
