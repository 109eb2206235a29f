// The chart pages' side column on a push: the stock quote panel of 38 rows, the tick list at its 40
// rows, and a cursor step that fills the value box, with the shipped column definitions.
#include "core/code_tables.h"
#include "core/frame_clock.h"
#include "core/init_data.h"
#include "core/quote_columns.h"
#include "core/quote_store.h"
#include "pages/cursor_info_table.h"
#include "pages/quote_panel_table.h"
#include "pages/tick_list_table.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// One Shanghai stock in the code table and its live quote.
struct Market {
  Market() {
    static int argc = 1;
    static char name[] = "bench_side_tables";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) new QApplication(argc, argv);
    LoadQuoteColumns(SHUOHE_SOURCE_DIR "/dist/TblCol.cfg", SHUOHE_SOURCE_DIR "/dist/viDadevi.cfg");
    ST_CodeRec r{};
    r.market = 0x11;
    std::memcpy(r.code, "600000", 6);
    std::memcpy(r.name, "浦发银行", 8);
    r.attr = 100;
    r.priceBase = 1000;
    codes.assign(1, r);
    g_pZqCodes = codes.data();
    g_nZqCodes = 1;
    g_shMarketHead = {};
    ST_MarketCat& c = g_shMarketHead.cat[1];
    c.count = 1;
    c.priceDivisor = 100;
    c.totalMinutes = 240;
    c.open1 = 570;
    c.close1 = 690;
    c.open2 = 780;
    c.close2 = 900;
    quotes.assign(1, ST_ZqHq{});
    SetZqHqArrays(quotes.data(), 1, 0);
    finance.assign(1, ST_ZqFinance{});
    g_pZqFinance = finance.data();
    g_nZqRefPrices = 1;
    g_zqNumberMaps[0].assign(1, -1);
    g_tNow = 1700000000;
    std::memcpy(&key, &r, 7);
    key.index = 0;
  }
  // A push: a new stamp, the last price and the day's volume moved.
  void Push(int i) {
    ST_ZqHq& q = quotes[0];
    ++q.stamp;
    q.marks = static_cast<uint16_t>(HQ_MARK_CHANGED | (i % 2 ? HQ_MARK_BUY : HQ_MARK_SELL));
    q.SetWord(HQ_WORD_TIME, 30 + i % 200);
    q.SetWord(HQ_WORD_LAST, 1000 + i % 37);
    q.SetWord(HQ_WORD_LAST_VOLUME, 100 * (1 + i % 9));
    q.SetWord(HQ_WORD_VOLUME, q.Word(HQ_WORD_VOLUME) + 100 * (1 + i % 9));
    for (int w : {HQ_WORD_OPEN, HQ_WORD_HIGH, HQ_WORD_LOW, HQ_WORD_BID, HQ_WORD_ASK}) q.SetWord(w, 1000 + (i + w) % 41);
  }
  std::vector<ST_CodeRec> codes;
  std::vector<ST_ZqHq> quotes;
  std::vector<ST_ZqFinance> finance;
  ST_ContractKey key{};
};

void BM_QuotePanelPush(benchmark::State& state) {
  Market m;
  CQuotePanelTable panel(CRect(0, 0, 240, 600));
  panel.Build(nullptr);
  panel.SetContracts(&m.key, 1, nullptr);
  int i = 0;
  for (auto _ : state) {
    m.Push(++i);
    panel.Refresh(nullptr);
  }
  state.counters["rows"] = panel.m_nRowsUsed;
}
BENCHMARK(BM_QuotePanelPush)->Unit(benchmark::kMicrosecond);

void BM_TickListPushAtFortyRows(benchmark::State& state) {
  Market m;
  CTickListTable list(CRect(0, 0, 240, 400));
  list.Build(nullptr);
  list.SetContracts(&m.key, 1, nullptr);
  int i = 0;
  while (list.m_nRowsUsed < TICK_LIST_ROWS) {
    m.Push(++i);
    list.Refresh(nullptr);
  }
  for (auto _ : state) {
    m.Push(++i);
    list.Refresh(nullptr);
  }
  state.counters["rows"] = list.m_nRowsUsed;
}
BENCHMARK(BM_TickListPushAtFortyRows)->Unit(benchmark::kMicrosecond);

// A K-line bar's values and a trend minute's into the box, as a cursor step fills them.
void BM_ValueBoxCursorStep(benchmark::State& state) {
  Market m;
  CCursorInfoTable box(CRect(0, 0, 150, 1));
  box.SetContract(&m.key);
  box.BuildRows(nullptr, state.range(0) != 0 ? CURSOR_ROWS_INDEX_TREND : CURSOR_ROWS_KLINE);
  box.SetVisible(TRUE, nullptr);
  int i = 0;
  for (auto _ : state) {
    ++i;
    if (state.range(0) != 0) {
      box.FillFromTick(ST_CursorPoint{12271000 + i % 60, 1000.0 + i % 37, 1001.0, 1000.0, 100 + i % 9, 0}, nullptr, nullptr, FALSE);
    } else {
      ST_CursorBar bar{};
      const int32_t v[] = {20261200 + i % 28, 1000 + i % 7, 1050 + i % 11, 950, 1010 + i % 13, 123456 + i, 700 + i, 0, 1000, -1};
      std::memcpy(bar.v, v, sizeof v);
      box.FillFromBar(bar, nullptr, nullptr);
    }
  }
}
BENCHMARK(BM_ValueBoxCursorStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
