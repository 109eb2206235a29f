// One Shanghai stock in the code table and its live quote, for the benches of the tables that show it.
#pragma once

#include "core/code_tables.h"
#include "core/frame_clock.h"
#include "core/init_data.h"
#include "core/quote_columns.h"
#include "core/quote_store.h"

#include <QApplication>

#include <cstring>
#include <vector>

// Points the global code, quote and finance tables at one-element vectors held in this object, so
// it must stay alive while a table under test reads those globals. The constructor also makes a
// QApplication if there is none and loads the column files. Push then changes the one quote in
// place and raises its stamp.
struct OneStockMarket {
  OneStockMarket() {
    static int argc = 1;
    static char name[] = "bench";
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
    // Minutes after midnight: 570 is 9:30, 690 is 11:30, 780 is 13:00 and 900 is 15:00. The two
    // sessions of 120 minutes make the 240 of totalMinutes.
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
    // Copies the market byte and the six code characters in one go, so both structs must begin
    // with that layout.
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
