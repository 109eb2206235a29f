/*
 * Builds a small market from a seed and points the global code tables, quotes, finance records and
 * market heads at vectors owned by the object. The stock vectors are filled first, then their
 * quotes and finance records at the same indexes, then the futures, and the globals are set once
 * each group has its final size. The destructor clears the same globals. The test fixture at the
 * end creates one such market per test and fixes the clock.
 */
#include "report_market_fixture.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>

#include "core/app_paths.h"
#include "core/common_utils.h"
#include "core/code_tables.h"
#include "core/frame_clock.h"
#include "core/quote_columns.h"
#include "core/quote_store.h"
#include "pages/title_sets.h"

namespace {

// Reads exactly six bytes of code, so the caller must pass at least six characters. The name is
// cut to the size of its field and then has no terminator.
ST_CodeRec Rec(uint8_t market, const char* code, const char* name, int32_t base, int16_t number) {
  ST_CodeRec r{};
  r.market = market;
  std::memcpy(r.code, code, 6);
  std::memcpy(r.name, name, std::min(sizeof r.name, std::strlen(name)));
  r.attr = 100;
  r.priceBase = base;
  r.number = number;
  r.extra = 1000;
  return r;
}

// Session times are minutes of the day: 570 to 690 is 9:30 to 11:30 and 780 to 900 is 13:00 to
// 15:00, which adds up to the 240 total minutes.
ST_MarketCat Cat(int16_t count, int16_t first) {
  ST_MarketCat c{};
  c.count = count;
  c.first = first;
  c.priceDivisor = 100;
  c.totalMinutes = 240;
  c.open1 = 570;
  c.close1 = 690;
  c.open2 = 780;
  c.close2 = 900;
  return c;
}

}  // namespace

ReportMarket::ReportMarket(ReportMarketSize size, unsigned seed) : size_(size) {
  std::mt19937 rng(seed);
  // Both ends are included: pick(0, 4) gives 0 to 4. The generator's sequence is fixed by the
  // standard, so a seed gives the same market with any standard library.
  auto pick = [&rng](int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1)); };
  zq.push_back(Rec(0x10, "0A0001", "上证指数", 300000, 0));
  char code[16], name[24];
  for (int i = 0; i < size.shanghai; ++i) {
    std::snprintf(code, sizeof code, "6%05d", i % 100000);
    std::snprintf(name, sizeof name, "沪股%04d", i);
    zq.push_back(Rec(0x11, code, name, pick(500, 5000), static_cast<int16_t>(1 + i)));
  }
  for (int i = 0; i < size.shenzhen; ++i) {
    std::snprintf(code, sizeof code, "00%04d", i % 10000);
    std::snprintf(name, sizeof name, "深股%04d", i);
    zq.push_back(Rec(0x21, code, name, pick(500, 5000), static_cast<int16_t>(ZQ_SZ_NUMBER_BASE + i)));
  }
  g_shMarketHead = {};
  g_szMarketHead = {};
  // The first index of each category follows the order in which zq was filled: the Shanghai index
  // at 0, its shares from 1 and the Shenzhen shares after them, at 31 with the default sizes.
  g_shMarketHead.cat[0] = Cat(1, 0);
  g_shMarketHead.cat[1] = Cat(static_cast<int16_t>(size.shanghai), 1);
  g_szMarketHead.cat[1] = Cat(static_cast<int16_t>(size.shenzhen), static_cast<int16_t>(1 + size.shanghai));
  zqHq.assign(zq.size(), ST_ZqHq{});
  finance.assign(zq.size(), ST_ZqFinance{});
  for (size_t i = 0; i < zq.size(); ++i) {
    ST_ZqHq& q = zqHq[i];
    q.stamp = 1;
    const int base = zq[i].priceBase;
    q.SetWord(1, pick(0, 240));
    q.SetWord(5, base);
    // The high is at or above the base and the low at or below it, each by at most a tenth, and
    // the last price is drawn between them. A base of 500 gives a high of 500 to 550 and a low of
    // 450 to 500.
    q.SetWord(6, base + pick(0, base / 10));
    q.SetWord(7, base - pick(0, base / 10));
    q.SetWord(8, pick(q.Word(7), q.Word(6)));
    q.SetWord(9, pick(1000, 900000));
    q.SetWord(10, pick(1000, 900000));
    for (int w = 11; w <= 30; ++w) q.SetWord(w, pick(1, 5000));
    q.sellBig = {static_cast<int16_t>(pick(0, 50)), static_cast<float>(pick(0, 100000)), static_cast<float>(pick(0, 9000))};
    q.buyBig = {static_cast<int16_t>(pick(0, 50)), static_cast<float>(pick(0, 100000)), static_cast<float>(pick(0, 9000))};
    double f0 = pick(1000, 100000), f1 = pick(1000, 100000);
    float f2 = static_cast<float>(pick(-100, 300)) / 100, f3 = static_cast<float>(pick(1, 900)) / 100;
    float f45[2] = {static_cast<float>(pick(0, 500)) / 100, static_cast<float>(pick(0, 500)) / 100};
    uint8_t* p = finance[i].data;
    // The record is a raw byte block: two doubles at 0 and 8, four floats from 16 to 31 and one
    // byte at 32. Copying bytes avoids any need for the block to be aligned.
    std::memcpy(p, &f0, 8);
    std::memcpy(p + 8, &f1, 8);
    std::memcpy(p + 16, &f2, 4);
    std::memcpy(p + 20, &f3, 4);
    std::memcpy(p + 24, f45, 8);
    p[32] = static_cast<uint8_t>(pick(0, 4));
  }
  // The globals point into the vectors, so nothing may be added to a vector after this.
  g_pZqCodes = zq.data();
  g_nZqCodes = static_cast<int32_t>(zq.size());
  SetZqHqArrays(zqHq.data(), 1 + size.shanghai, size.shenzhen);
  g_zqNumberMaps[0].assign(static_cast<size_t>(1 + size.shanghai), -1);
  g_zqNumberMaps[1].assign(static_cast<size_t>(size.shenzhen), -1);
  g_pZqFinance = finance.data();
  g_nZqRefPrices = static_cast<int32_t>(zq.size());

  for (int i = 0; i < size.futures; ++i) {
    std::snprintf(code, sizeof code, "cu26%02d", (i + 1) % 100);
    std::snprintf(name, sizeof name, "沪铜%02d", i + 1);
    qh.push_back(Rec('0', code, name, 70000, static_cast<int16_t>(i)));
  }
  // The option is the last row; the kind flags below and the quote-order tests find it by that
  // position.
  qh.push_back(Rec('5', "IO2601", "期权", 1000, static_cast<int16_t>(size.futures)));
  contracts.assign(qh.size(), ST_QhContract{});
  qhHq.assign(qh.size(), ST_QhHq{});
  for (size_t i = 0; i < qh.size(); ++i) {
    contracts[i].kindFlags = i + 1 == qh.size() ? QH_KIND_OPTION : QH_KIND_FUTURES;
    contracts[i].series = contracts[i].link = contracts[i].varity = -1;
    ST_QhHq& q = qhHq[i];
    q.stamp = 1;
    q.SetWord(8, pick(60000, 80000));
    q.SetWord(9, pick(100, 90000));
    q.SetWord(23, pick(1000, 90000));
    q.SetWord(24, pick(1000, 90000));
    q.SetWord(QH_WORD_PREV_SETTLEMENT, 70000);
  }
  g_pQhCodes = qh.data();
  g_nQhCodes = static_cast<int32_t>(qh.size());
  g_pQhContracts = contracts.data();
  g_pQhHq = qhHq.data();
}

// Clears the globals whichever market set them. A second market must therefore be built after the
// first is gone, or the first one's destructor would wipe the new pointers.
ReportMarket::~ReportMarket() {
  g_pZqCodes = nullptr;
  g_nZqCodes = 0;
  SetZqHqArrays(nullptr, 0, 0);
  g_pZqFinance = nullptr;
  g_nZqRefPrices = 0;
  g_zqNumberMaps[0].clear();
  g_zqNumberMaps[1].clear();
  g_pQhCodes = nullptr;
  g_nQhCodes = 0;
  g_pQhContracts = nullptr;
  g_pQhHq = nullptr;
  g_shMarketHead = {};
  g_szMarketHead = {};
}

ST_BlkItem ReportMarket::ZqRow(int index) const {
  ST_BlkItem r{};
  // Seven bytes cover the market and the code, which both record types hold at the front.
  std::memcpy(&r, &zq[static_cast<size_t>(index)], 7);
  r.index = static_cast<int16_t>(index);
  return r;
}

ST_BlkItem ReportMarket::QhRow(int index) const {
  ST_BlkItem r{};
  std::memcpy(&r, &qh[static_cast<size_t>(index)], 7);
  r.index = static_cast<int16_t>(index);
  return r;
}

std::vector<ST_BlkItem> ReportMarket::AllARows() const {
  std::vector<ST_BlkItem> rows;
  // Starts past the Shanghai index at 0, which is not a share.
  for (int i = FirstShA(); i < static_cast<int>(zq.size()); ++i) rows.push_back(ZqRow(i));
  return rows;
}

void ReportMarketTest::SetUp() {
  SetAppDir(dir_.Path().c_str());
  market_ = std::make_unique<ReportMarket>();
  g_tNow = 1797556200;
}

void ReportMarketTest::TearDown() {
  market_.reset();
  FreeQuoteColumns();
  g_titleSetNames.RemoveAll();
  g_titleSetFields.RemoveAll();
  g_tNow = 0;
}

void ReportMarketTest::LoadColumns(const std::vector<const char*>& sets) {
  // A failed assertion ends this function but not the test that called it. The second path names a
  // file that the fixture does not create.
  ASSERT_EQ(LoadQuoteColumns(SHUOHE_SOURCE_DIR "/dist/TblCol.cfg", dir_.File("none.cfg").c_str()), -1);
  g_titleSetNames.RemoveAll();
  g_titleSetFields.RemoveAll();
  for (size_t i = 0; i < sets.size(); ++i) {
    // Names and field lists are parallel arrays, so both are added in the same pass.
    g_titleSetNames.Add(CString("set") + CString(std::to_string(i).c_str()));
    g_titleSetFields.Add(sets[i]);
  }
}
