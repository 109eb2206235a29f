/*
 * Fills the global code, contract and quote tables with a few hand-made records, so that draw
 * tables can be tested without a market feed. SetUp points the globals at vectors the fixture
 * owns; a test must not resize those vectors, or the raw pointers dangle. ZqKey and QhKey make
 * keys for the records, SetColumn defines a field, and MakeTable builds a table on the recording
 * device context. TearDown deletes those tables first and then clears the pointers.
 */
#include "quote_tables_fixture.h"

#include <algorithm>
#include <cstring>

#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/frame_clock.h"
#include "core/quote_store.h"
#include "core/sys_control.h"

namespace {

ST_CodeRec Rec(uint8_t market, const char* code, const char* name, int32_t base, int16_t number) {
  ST_CodeRec r{};
  r.market = market;
  // Copies exactly six bytes, so code must have at least six characters.
  std::memcpy(r.code, code, 6);
  // A longer name is cut to the field and then has no terminating zero.
  std::memcpy(r.name, name, std::min(sizeof r.name, std::strlen(name)));
  r.attr = 100;
  r.priceBase = base;
  r.number = number;
  return r;
}

// The session times are minutes after midnight: 570 is 09:30 and 690 is 11:30, 780 is 13:00 and
// 900 is 15:00, two halves of 120 that make the 240 total. first is an index into zq_, so Cat(1,
// 2, 1000) covers the B share alone.
ST_MarketCat Cat(int16_t count, int16_t first, int16_t divisor) {
  ST_MarketCat c{};
  c.count = count;
  c.first = first;
  c.priceDivisor = divisor;
  c.totalMinutes = 240;
  c.open1 = 570;
  c.close1 = 690;
  c.open2 = 780;
  c.close2 = 900;
  return c;
}

}  // namespace

void QuoteTables::SetUp() {
  SetAppDir(dir_.Path().c_str());
  zq_ = {Rec(0x10, "000001", "上证指数", 300000, 0), Rec(0x11, "600000", "浦发银行", 1000, 1),
         Rec(0x12, "900901", "B股一号", 500, 7), Rec(0x21, "000002", "万科Ａ", 2000, ZQ_SZ_NUMBER_BASE)};
  g_shMarketHead = {};
  g_szMarketHead = {};
  g_shMarketHead.cat[0] = Cat(1, 0, 100);
  g_shMarketHead.cat[1] = Cat(1, 1, 100);
  g_shMarketHead.cat[2] = Cat(1, 2, 1000);
  g_szMarketHead.cat[1] = Cat(1, 3, 100);
  g_pZqCodes = zq_.data();
  g_nZqCodes = ZQ_N;
  zqHq_.assign(ZQ_N, ST_ZqHq{});
  // Three Shanghai records and one Shenzhen record, in the order of zq_; the counts must follow
  // that list.
  SetZqHqArrays(zqHq_.data(), 3, 1);
  finance_.assign(ZQ_N, ST_ZqFinance{});
  g_zqNumberMaps[0].assign(3, -1);
  g_zqNumberMaps[1].assign(1, -1);
  g_pZqFinance = finance_.data();
  g_nZqRefPrices = ZQ_N;

  qh_ = {Rec('0', "cu2601", "沪铜", 70000, 0), Rec('5', "IO2601", "", 1000, 1), Rec('5', "IF2601", "沪深", 30000, 2),
         Rec('0', "al2601", "沪铝", 20000, 3)};
  contracts_.assign(QH_N, ST_QhContract{});
  const char* ids[QH_N] = {"cu2601", "IO2601-C-3000", "IF2601", "al2601"};
  const uint8_t kinds[QH_N] = {QH_KIND_FUTURES, QH_KIND_OPTION, QH_KIND_FUTURES, QH_KIND_FUTURES | 0x80};
  const uint8_t decimals[QH_N] = {0, 1, 1, 0};
  for (int i = 0; i < QH_N; ++i) {
    std::memcpy(contracts_[i].instrumentId, ids[i], std::strlen(ids[i]));
    contracts_[i].kindFlags = kinds[i];
    contracts_[i].decimals = decimals[i];
    contracts_[i].series = -1;
    contracts_[i].link = -1;
    contracts_[i].varity = -1;
  }
  // The option points to entry 0 of the series below and to its underlying future; the other
  // contracts keep -1 in both fields.
  contracts_[QH_IO_CALL].series = 0;
  contracts_[QH_IO_CALL].link = QH_IF;
  series_.assign(1, ST_OptSeries{});
  int32_t strike = 30000, expiry = 20260116;
  // Offset 14 is not a multiple of four, so the value is copied as bytes. The strike of 30000 is
  // 3000 at the option's one decimal, as in its id.
  std::memcpy(reinterpret_cast<uint8_t*>(&series_[0]) + 4, &strike, 4);
  std::memcpy(reinterpret_cast<uint8_t*>(&series_[0]) + 14, &expiry, 4);
  g_pQhCodes = qh_.data();
  g_nQhCodes = QH_N;
  g_pQhContracts = contracts_.data();
  qhHq_.assign(QH_N, ST_QhHq{});
  g_pQhHq = qhHq_.data();
  g_pOptSeries[0] = series_.data();
  g_nOptSeries[0] = 1;

  g_sysControl.m_colors.RemoveAll();
  // Each colour is the grey of its own key, so a drawn colour tells which key was used.
  for (uint32_t key : {1u, 5u, 16u, 17u, 18u, 33u, 40u, 42u, 82u, 86u, 87u, 97u, 129u})
    g_sysControl.SetColor(key, RGB(key, key, key), TRUE);
  g_tNow = 1700000000;
  g_nHqGeneration = 1;
}

void QuoteTables::TearDown() {
  for (CDrawTable* t : tables_) delete t;
  tables_.clear();
  FreeQuoteColumns();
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
  g_pOptSeries[0] = nullptr;
  g_nOptSeries[0] = 0;
  g_sysControl.m_colors.RemoveAll();
  g_tNow = 0;
}

ST_ContractKey QuoteTables::ZqKey(int i) const {
  ST_ContractKey k{};
  // Seven bytes are the market byte and the six-character code; this relies on both structures
  // starting with them.
  std::memcpy(&k, &zq_[i], 7);
  k.index = static_cast<int16_t>(i);
  return k;
}

ST_ContractKey QuoteTables::QhKey(int i) const {
  ST_ContractKey k{};
  std::memcpy(&k, &qh_[i], 7);
  k.index = static_cast<int16_t>(i);
  return k;
}

void QuoteTables::SetColumn(int i, int16_t field, uint8_t scale, uint8_t market, uint8_t flags) {
  if (g_colDefs.GetSize() <= i) g_colDefs.SetSize(i + 1);
  ST_ColumnDef& d = g_colDefs[i];
  d = {field, scale, market, 0, flags, -1};
}

CDrawTable* QuoteTables::MakeTable(std::initializer_list<int> fields, int rows, uint16_t extraStyle) {
  // The extra 12 pixels are for the header row: three rows give a height of 48.
  auto* t = new CDrawTable(CRect(0, 0, 400, 12 * (rows + 1)));
  tables_.push_back(t);
  t->m_bHighlight = 1;
  CTableLineArray cols, rowLines;
  for (int f : fields) {
    auto* c = new ST_TableLine;
    c->InitField(f, 5, 0, "列", TLF_SHOWN, static_cast<int16_t>(DT_RIGHT), -1);
    if (f >= 0 && f < g_colDefs.GetSize()) c->colFlags = g_colDefs[f].byFlags;
    cols.Add(c);
  }
  auto* r = new ST_TableLine;
  r->InitTitled(12, "", 0, 0, -1, 5);
  rowLines.Add(r);
  ST_TableSetup s{static_cast<uint16_t>(DOS_HEADER_ROW | DOS_CELL_CURSOR | extraStyle), static_cast<int>(fields.size()),
                  rows, 1, nullptr, PS_NULL, 0, 0, 6, &cols, &rowLines, nullptr};
  t->Setup(&s, &dc_);
  return t;
}

// Stocks and futures share one counter, so successive touches give different stamps; the first one
// gives 2.
void QuoteTables::Touch(ST_ZqHq& q) { q.stamp = ++stamp_; }
void QuoteTables::Touch(ST_QhHq& q) { q.stamp = ++stamp_; }
