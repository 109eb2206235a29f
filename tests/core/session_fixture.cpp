/*
 * Builds small stock and futures tables in the fixture's vectors and points the session globals at
 * them, so that the code under test sees known contracts, a fixed clock and a private directory.
 * The globals only borrow: the vectors own the storage and must not grow once a pointer into them
 * is handed out. SetUp therefore fills a table before publishing it, and TearDown takes the
 * pointers back before the vectors die.
 */
#include "session_fixture.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/qh_code_index.h"

namespace {

time_t g_now = 0;
time_t FixedNow() { return g_now; }

// Clears the field first, so a short text is padded with zeros. A text as long as the field or
// longer is cut to width bytes and leaves no terminator.
void Put(char* field, size_t width, const char* text) {
  memset(field, 0, width);
  memcpy(field, text, strnlen(text, width));
}

ST_CodeRec Rec(uint8_t market, const char* code, const char* name, int16_t number, int32_t priceBase) {
  ST_CodeRec r{};
  r.market = market;
  Put(r.code, sizeof r.code, code);
  Put(r.name, sizeof r.name, name);
  r.number = number;
  r.priceBase = priceBase;
  return r;
}

// first is a position in the stock table shared by both markets, so a category covers first to
// first + count - 1. The two sessions add up to totalMinutes: (690 - 570) + (900 - 780) = 240.
ST_MarketCat Cat(int first, int count, int divisor) {
  ST_MarketCat c{};
  c.first = static_cast<int16_t>(first);
  c.count = static_cast<int16_t>(count);
  c.priceDivisor = static_cast<int16_t>(divisor);
  c.totalMinutes = 240;
  c.open1 = 570;
  c.close1 = 690;
  c.open2 = 780;
  c.close2 = 900;
  return c;
}

ST_OptSeries Series(int order, int tick, int divisor, int lot) {
  ST_OptSeries s{};
  s.order = static_cast<uint8_t>(order);
  s.priceTick = tick;
  s.tickDivisor = divisor;
  s.lotSize = lot;
  return s;
}

}  // namespace

void SetFixedNow(time_t t) {
  g_now = t;
  SetClock(FixedNow);
}

void SessionTables::SetUp() {
  SetFixedNow(ShanghaiTime(2026, 3, 10));
  SetAppDir(dir_.c_str());

  const char* shNames[10] = {"上证指数", "A股指数", "B股指数", "工业指数", "商业指数",
                             "地产指数", "公用指数", "综合指数", "上证180", "上证50"};
  for (int i = 0; i < 10; ++i) {
    char code[8];
    snprintf(code, sizeof code, "0000%02d", i + 1);
    zq_.push_back(Rec(0x10, code, shNames[i], static_cast<int16_t>(20 + i), 3000 + i));
  }
  zq_.push_back(Rec(0x11, "600000", "浦发银行", 0, 1000));
  zq_.push_back(Rec(0x11, "600004", "白云机场", 4, 1100));
  zq_.push_back(Rec(0x11, "600010", "包钢股份", 10, 200));
  for (int i = 0; i < 10; ++i) {
    char code[8];
    snprintf(code, sizeof code, "3990%02d", i + 1);
    zq_.push_back(Rec(0x20, code, i == 5 ? "深证综指" : "深证指数", static_cast<int16_t>(i), 9000 + i));
  }
  zq_.push_back(Rec(0x21, "000001", "平安银行", 12, 1200));
  zq_.push_back(Rec(0x21, "000002", "万科A", 13, 800));
  zq_.push_back(Rec(0x23, "150001", "瑞福进取", 15, 1050));
  // Taken after the last push_back, since a later one could move the records and leave the global
  // dangling.
  g_pZqCodes = zq_.data();
  g_nZqCodes = static_cast<int32_t>(zq_.size());

  g_shMarketHead = {};
  g_shMarketHead.date = 20260310;
  g_shMarketHead.cat[0] = Cat(0, 10, 100);
  g_shMarketHead.cat[1] = Cat(10, 3, 100);
  for (int c = 2; c < 6; ++c) g_shMarketHead.cat[c] = Cat(13, 0, 100);
  g_szMarketHead = {};
  g_szMarketHead.date = 20260310;
  g_szMarketHead.cat[0] = Cat(13, 10, 100);
  g_szMarketHead.cat[1] = Cat(23, 2, 100);
  g_szMarketHead.cat[2] = Cat(25, 0, 100);
  g_szMarketHead.cat[3] = Cat(25, 1, 1000);
  g_szMarketHead.cat[4] = Cat(26, 0, 100);
  g_szMarketHead.cat[5] = Cat(26, 0, 100);
  g_nShIndexPos = 0;
  g_nSzIndexPos = 1;
  // -1 marks a number without a security. The sizes must exceed the largest number in use, 29 for
  // Shanghai and 15 for Shenzhen, because the loop below writes without a bounds check.
  g_zqNumberMaps[0].assign(40, -1);
  g_zqNumberMaps[1].assign(20, -1);
  // Maps a security's number to its table position: 600004 has number 4 and sits at position 11,
  // so entry 4 of the Shanghai map becomes 11.
  for (int i = 0; i < ZQ_COUNT; ++i) g_zqNumberMaps[IsShMarket(zq_[i].market) ? 0 : 1][zq_[i].number] = static_cast<int16_t>(i);

  struct QhRow {
    uint8_t market;
    const char* code;
    const char* id;
    uint8_t kind;
    uint8_t flags;
    uint8_t decimals;
    int16_t series;
  };
  // Rows follow the order of enum Qh, as the loop index becomes the table index. In the first six
  // rows series is the matching position in series_[0].
  const QhRow rows[QH_COUNT] = {
      {'0', "117905", "cu1905", 0x01, 0x02, 0, 0},  {'0', "117906", "cu1906", 0x01, 0x02, 0, 1},
      {'0', "117907", "cu1907", 0x01, 0x02, 0, 2},  {'5', "IF0906", "IF1906", 0x01, 0x02, 1, 3},
      {'5', "IF0909", "IF1909", 0x01, 0x02, 1, 4},  {'5', "IF0907", "IF1907", 0x01, 0x02, 1, 5},
      {'6', "AB0512", "AB2512", 0x01, 0x00, 2, -1}, {'6', "AB0603", "AB2603", 0x01, 0x00, 2, -1},
      {'6', "AB0604", "AB2604", 0x01, 0x00, 2, -1}, {'6', "AB0606", "AB2606", 0x01, 0x00, 2, -1},
      {'6', "AB0609", "AB2609", 0x01, 0x00, 2, -1}, {'5', "IO0001", "IO2606-C-4000", 0x42, 0x00, 1, 0},
  };
  for (int i = 0; i < QH_COUNT; ++i) {
    ST_CodeRec r = Rec(rows[i].market, rows[i].code, "", static_cast<int16_t>(i), 1000 + i);
    r.attr = 1;
    qh_.push_back(r);
    ST_QhContract c{};
    Put(c.instrumentId, sizeof c.instrumentId, rows[i].id);
    c.kindFlags = rows[i].kind;
    c.varietyFlags = rows[i].flags;
    c.decimals = rows[i].decimals;
    c.series = rows[i].series;
    c.link = -1;
    c.varity = -1;
    contracts_.push_back(c);
  }
  qhHq_.assign(QH_COUNT, ST_QhHq{});
  g_pQhCodes = qh_.data();
  g_nQhCodes = QH_COUNT;
  IndexQhCodes();
  g_pQhContracts = contracts_.data();
  g_pQhHq = qhHq_.data();

  ST_PzKey cu{'0', {'1', '1', '7'}, 0, 0, 0, 0, 0};
  ST_PzKey ifk{'5', {'I', 'F', '0'}, 0, 0, 0, 0, 0};
  // One bit per delivery month, 0x4000 shifted right by the month less one: March, April, June,
  // September and December give 0x1A48, matching the AB contracts.
  int16_t mask = static_cast<int16_t>((0x4000 >> 2) | (0x4000 >> 3) | (0x4000 >> 5) | (0x4000 >> 8) | (0x4000 >> 11));
  ST_PzKey ab{'6', {'A', 'B', '0'}, 0, 15, 0, mask, 0};
  pzKeys_ = {cu, ifk, ab};
  pzSlots_.assign(3, ST_PzSlots{});
  const int slots[3][5] = {{QH_CU1905, QH_CU1906, QH_CU1907, -2, -2},
                           {QH_IF1906, QH_IF1909, QH_IF1907, -2, -2},
                           {QH_AB2512, QH_AB2603, QH_AB2604, QH_AB2606, QH_AB2609}};
  // -2 ends a short row. count doubles as the write position, so the first two varieties end with
  // 3 slots and AB with 5.
  for (int v = 0; v < 3; ++v)
    for (int s = 0; s < 5 && slots[v][s] != -2; ++s) pzSlots_[v].slot[pzSlots_[v].count++] = static_cast<int16_t>(slots[v][s]);
  g_pPzKeys = pzKeys_.data();
  g_nPzKeys = 3;
  g_pPzSlots = pzSlots_.data();

  series_[0] = {Series(1, 10, 1, 5), Series(2, 10, 1, 5), Series(3, 10, 1, 5),
                Series(1, 2, 10, 300), Series(3, 2, 10, 300), Series(2, 2, 10, 300)};
  series_[1] = {Series(0, 2, 10, 100)};
  for (int b = 0; b < 2; ++b) {
    g_pOptSeries[b] = series_[b].data();
    g_nOptSeries[b] = static_cast<int32_t>(series_[b].size());
  }
}

void SessionTables::TearDown() {
  g_pZqCodes = nullptr;
  g_nZqCodes = 0;
  g_pQhCodes = nullptr;
  g_nQhCodes = 0;
  // Runs after the pointers and counts are cleared, so that the indexes are rebuilt over empty
  // tables.
  IndexQhCodes();
  IndexZqCodes();
  g_shMarketHead = {};
  g_szMarketHead = {};
  g_nShIndexPos = g_nSzIndexPos = 0;
  g_zqNumberMaps[0].clear();
  g_zqNumberMaps[1].clear();
  g_pQhContracts = nullptr;
  g_pPzKeys = nullptr;
  g_nPzKeys = 0;
  g_pPzSlots = nullptr;
  for (int b = 0; b < 2; ++b) {
    g_pOptSeries[b] = nullptr;
    g_nOptSeries[b] = 0;
  }
  g_pZqHq = nullptr;
  g_pQhHq = nullptr;
  g_pSelectedCode = nullptr;
  g_nKPeriod = 0;
  g_futVarities.clear();
  SetClock(nullptr);
  std::filesystem::remove_all(dir_);
}

// Does not look at the tables, so it can also name a contract that they do not hold.
ST_ContractKey SessionTables::Key(uint8_t market, const char* code, int16_t index, uint8_t selector) {
  ST_ContractKey k{};
  k.market = market;
  Put(k.code, sizeof k.code, code);
  k.index = index;
  k.selector = selector;
  return k;
}

ST_ContractKey SessionTables::QhKey(int index, uint8_t selector) {
  ST_ContractKey k{};
  // Copies market and code in one go, which needs both structs to start with the same seven bytes.
  // index and selector are set afterwards, so the copy cannot overwrite them.
  memcpy(&k, &qh_[index], 7);
  k.index = static_cast<int16_t>(index);
  k.selector = selector;
  return k;
}

void SessionTables::SetOpenInterest(int index, uint32_t oi) {
  qhHq_[index].SetWord(QH_WORD_OPEN_INTEREST, static_cast<int32_t>(oi));
}

// Binary mode keeps line ends as they are. A file that cannot be opened gives an empty string.
std::string SessionTables::ReadAppFile(const char* name) {
  std::ifstream in(dir_ + "/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void SessionTables::WriteAppFile(const char* name, const std::string& bytes) {
  std::ofstream out(dir_ + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
