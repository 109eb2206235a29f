/*
 * Builds a simulated market from one seed and then moves it trade by trade. The constructor fills
 * the stock, contract, variety, series and exchange tables, drawing prices and names from a single
 * random stream, so the order of the draws is part of the result. StepStock and StepContract each
 * make one trade: they walk the last price, rewrite the quote words and return a mask of what
 * changed. Stock trades also keep a running tally per market, from which that market's indices
 * take their words. Time is a simulated second per Tick until UseMarketClock ties it to wall time,
 * after which trade sizes and trading hours follow that clock.
 */
#include "sim/market_model.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "sim/market_hours.h"

namespace {

// Syllables of generated stock names with the initial their abbreviation takes.
struct Syllable {
  const char* text;  // one GBK character, two bytes
  char initial;
};
const Syllable kSyllables[] = {
    {"华", 'H'}, {"东", 'D'}, {"中", 'Z'}, {"国", 'G'}, {"海", 'H'}, {"天", 'T'}, {"金", 'J'},
    {"科", 'K'}, {"新", 'X'}, {"通", 'T'}, {"信", 'X'}, {"达", 'D'}, {"电", 'D'}, {"力", 'L'},
    {"能", 'N'}, {"源", 'Y'}, {"光", 'G'}, {"明", 'M'}, {"宏", 'H'}, {"远", 'Y'}, {"长", 'C'},
    {"江", 'J'}, {"实", 'S'}, {"业", 'Y'}, {"泰", 'T'}, {"安", 'A'}, {"盛", 'S'}, {"隆", 'L'},
    {"建", 'J'}, {"设", 'S'}, {"航", 'H'}, {"运", 'Y'}, {"银", 'Y'}, {"行", 'H'}, {"药", 'Y'},
    {"化", 'H'}, {"工", 'G'}, {"机", 'J'}, {"械", 'X'}, {"材", 'C'}, {"城", 'C'}, {"发", 'F'},
};
constexpr int kSyllableCount = sizeof(kSyllables) / sizeof(kSyllables[0]);

// The strings end in a zero here; BuildStocks copies the code's six bytes and pads the name to 8
// bytes and the abbreviation to 4.
struct NamedCode {
  const char* code;
  const char* name;
  const char* abbr;
};
// BuildStocks indexes this table by the count in the first row of shPlan (14), and kSzIndices by
// that of szPlan (10), without a bounds check. A table and its count must change together.
const NamedCode kShIndices[] = {
    {"0A0001", "上证指数", "SZZS"}, {"0A0002", "Ａ股指数", "AGZS"}, {"0A0003", "Ｂ股指数", "BGZS"},
    {"0A0004", "工业指数", "GYZS"}, {"0A0005", "商业指数", "SYZS"}, {"0A0006", "地产指数", "DCZS"},
    {"0A0007", "公用指数", "GYZS"}, {"0A0008", "综合指数", "ZHZS"}, {"0A0009", "上证380", "SZ38"},
    {"0A0010", "上证180", "SZ18"}, {"0A0011", "基金指数", "JJZS"}, {"0A0012", "国债指数", "GZZS"},
    {"0A0016", "上证50", "SZ50"},   {"0A0300", "沪深300", "HS30"},
};
const NamedCode kSzIndices[] = {
    {"399001", "深证成指", "SZCZ"}, {"399002", "成份Ａ指", "CFAZ"}, {"399003", "成份Ｂ指", "CFBZ"},
    {"399004", "深证100", "SZ10"}, {"399005", "中小板指", "ZXBZ"}, {"399006", "创业板指", "CYBZ"},
    {"399106", "深证综指", "SZZZ"}, {"399107", "深证Ａ指", "SZAZ"}, {"399108", "深证Ｂ指", "SZBZ"},
    {"399300", "沪深300", "HS30"},
};

// Fills a fixed-width field that has no terminating zero: short text is followed by spaces, and
// longer text is cut at size bytes, even in the middle of a two-byte character.
void CopyPadded(char* dst, size_t size, const char* src) {
  std::memset(dst, ' ', size);
  size_t n = std::min(size, std::strlen(src));
  std::memcpy(dst, src, n);
}

// A futures variety: enough to list its contracts and walk their prices.
struct VarietySpec {
  uint8_t market;
  const char* letters;
  const char* name;  // two GBK characters
  // A price unit is the last decimal place: au has 2 decimals, so its price 45000 reads 450.00 and
  // its tick 2 is 0.02.
  int32_t tick;      // in price units
  uint8_t decimals;
  int32_t lot;
  int32_t price;     // typical price in price units
  // BuildFutures walks the months until it has found enough of them, so a mask needs at least one
  // month bit or that walk never ends.
  int16_t monthMask; // bit (0x4000 >> m) for listed month m (0 = January)
  int months;        // how many contracts are listed
  bool options;
};
constexpr int16_t kAllMonths = 0x7FF8;
constexpr int16_t kOddMonths = 0x5550;   // 1 3 5 7 9 11
// 0x1248 has bits 12, 9, 6 and 3 set, which are 0x4000 shifted right by 2, 5, 8 and 11: March,
// June, September and December.
constexpr int16_t kQuarterMonths = 0x1248; // 3 6 9 12
const VarietySpec kVarieties[] = {
    {'0', "cu", "沪铜", 10, 0, 5, 72000, kAllMonths, 12, true},
    {'0', "al", "沪铝", 5, 0, 5, 19500, kAllMonths, 12, false},
    {'0', "zn", "沪锌", 5, 0, 5, 23500, kAllMonths, 12, false},
    {'0', "ru", "橡胶", 5, 0, 10, 14500, kOddMonths, 6, false},
    {'0', "fu", "燃油", 1, 0, 10, 3100, kAllMonths, 12, false},
    {'0', "rb", "螺纹", 1, 0, 10, 3600, kAllMonths, 12, false},
    {'0', "au", "沪金", 2, 2, 1000, 45000, kAllMonths, 8, false},
    {'0', "ag", "沪银", 1, 0, 15, 5600, kAllMonths, 12, false},
    {'1', "m", "豆粕", 1, 0, 10, 3100, kOddMonths, 6, true},
    {'1', "a", "豆一", 1, 0, 10, 4600, kOddMonths, 6, false},
    {'1', "c", "玉米", 1, 0, 10, 2400, kOddMonths, 6, false},
    {'1', "y", "豆油", 2, 0, 10, 7800, kOddMonths, 6, false},
    {'1', "i", "铁矿", 5, 1, 100, 8000, kAllMonths, 12, false},
    {'1', "p", "棕榈", 2, 0, 10, 7400, kOddMonths, 6, false},
    {'2', "SR", "白糖", 1, 0, 10, 5800, kOddMonths, 6, true},
    {'2', "CF", "棉花", 5, 0, 5, 15000, kOddMonths, 6, false},
    {'2', "TA", "ＰＴＡ", 2, 0, 5, 5600, kAllMonths, 12, false},
    {'2', "MA", "甲醇", 1, 0, 10, 2600, kAllMonths, 12, false},
    {'3', "sc", "原油", 1, 1, 1000, 5500, kAllMonths, 12, false},
    {'5', "IF", "沪深", 2, 1, 300, 38000, kAllMonths, 4, true},
    {'5', "IC", "中证", 2, 1, 200, 56000, kAllMonths, 4, false},
    {'5', "IH", "上证", 2, 1, 300, 26000, kAllMonths, 4, false},
    {'5', "T", "十债", 5, 3, 10000, 103000, kQuarterMonths, 3, false},
    {'P', "HSI", "恒指", 1, 0, 50, 18000, kAllMonths, 4, false},
    {'P', "MHI", "小恒", 1, 0, 10, 18000, kAllMonths, 4, false},
    {'Q', "NKD", "日经", 5, 0, 5, 38000, kQuarterMonths, 3, false},
};

// The fixed quote-code prefixes of a few SHFE, DCE and CZCE varieties.
const char* QuotePrefix(uint8_t market, const char* letters) {
  struct Entry {
    uint8_t market;
    const char* letters;
    const char* prefix;
  };
  static const Entry kTable[] = {{'0', "cu", "117"}, {'0', "ru", "217"}, {'0', "al", "317"},
                                 {'0', "fu", "517"}, {'0', "zn", "ZN0"}, {'1', "a", "322"},
                                 {'1', "m", "282"},  {'2', "CF", "771"}};
  for (const Entry& e : kTable)
    if (e.market == market && std::strcmp(e.letters, letters) == 0) return e.prefix;
  // Null tells MakeCode to build the prefix from the variety's letters instead.
  return nullptr;
}

// Joins a three-character prefix and the last three characters of id into six bytes without a
// terminating zero. The id must have at least three characters, since the copy starts at its end
// minus 3. Copper with id cu2701 gives 117701; rb2701, which has no fixed prefix, gives rb0701.
void MakeCode(char code[6], uint8_t market, const char* letters, const char* id) {
  // The zeros fill the places that short letters leave: "rb" becomes "rb0" and "T" becomes "T00".
  char prefix[4] = "000";
  if (const char* fixed = QuotePrefix(market, letters)) {
    std::memcpy(prefix, fixed, 3);
  } else {
    std::memcpy(prefix, letters, std::min<size_t>(3, std::strlen(letters)));
  }
  std::memcpy(code, prefix, 3);
  size_t n = std::strlen(id);
  std::memcpy(code + 3, id + n - 3, 3);
}

}  // namespace

// Stocks are built before futures because both draw from m_rng; swapping them would change the
// whole market for a given seed. The tally needs the finished stocks, and each must be in it once
// before StepStock or OpenStockDay can take it out again.
CSimMarket::CSimMarket(uint32_t seed, int32_t tradingDate, int32_t dataTime)
    : m_rng(seed), m_tradingDate(tradingDate), m_dataTime(dataTime), m_quoteTime(dataTime) {
  BuildStocks();
  for (int i = 0; i < static_cast<int>(m_stocks.size()); ++i) Tally(i, 1);
  BuildFutures();
}

// Appends the stocks of Shanghai, then Shenzhen, category by category, so each category is one
// unbroken run in m_stocks. Category 0 holds the named indices; the others get generated codes,
// names and prices.
void CSimMarket::BuildStocks() {
  // Category sizes and the first code of each; B shares and funds quote in 0.001 yuan.
  struct CatPlan {
    int count;
    int firstCode;
    int16_t divisor;
  };
  const CatPlan shPlan[6] = {{14, 0, 100},      {1600, 600000, 100}, {40, 900901, 1000},
                             {200, 500001, 1000}, {120, 10001, 100}, {16, 700001, 100}};
  const CatPlan szPlan[6] = {{10, 399001, 100},  {2000, 1, 100},      {40, 200011, 100},
                             {200, 159001, 1000}, {100, 100001, 100}, {16, 30001, 100}};
  for (int market = 0; market < 2; ++market) {
    const CatPlan* plan = market == 0 ? shPlan : szPlan;
    SimCategory* cats = market == 0 ? m_shCats : m_szCats;
    // Category starts count from the beginning of their own market, so a Shenzhen stock's index in
    // m_stocks is this position plus m_shTotal.
    int first = 0;
    int16_t number = 0;
    for (int c = 0; c < 6; ++c) {
      cats[c].count = static_cast<int16_t>(plan[c].count);
      cats[c].first = static_cast<int16_t>(first);
      cats[c].divisor = plan[c].divisor;
      int code = plan[c].firstCode;
      for (int k = 0; k < plan[c].count; ++k) {
        SimStock s;
        // The high nibble is the market and the low nibble the category: 0x10 is a Shanghai index
        // and 0x21 a Shenzhen stock of category 1. Later code tests the low nibble for 0 to
        // recognise an index.
        s.market = static_cast<uint8_t>((market == 0 ? 0x10 : 0x20) + c);
        if (c == 0) {
          const NamedCode& n = market == 0 ? kShIndices[k] : kSzIndices[k];
          std::memcpy(s.code, n.code, 6);
          CopyPadded(s.name, 8, n.name);
          CopyPadded(s.abbr, 4, n.abbr);
        } else {
          char buf[8];
          std::snprintf(buf, sizeof buf, "%06d", code);
          std::memcpy(s.code, buf, 6);
          // Codes rise by 1 to 3, so they stay unique and ascending within the category but have
          // gaps.
          code += 1 + static_cast<int>(Random(3));
          for (int j = 0; j < 4; ++j) {
            // Four two-byte syllables fill the 8-byte name exactly, and their initials fill the
            // 4-byte abbreviation, so neither needs padding.
            const Syllable& y = kSyllables[Random(kSyllableCount)];
            std::memcpy(s.name + 2 * j, y.text, 2);
            s.abbr[j] = y.initial;
          }
        }
        s.attr = static_cast<int16_t>(c == 0 ? 0 : 1 + c);
        // The server leaves a few stock numbers unused.
        if (Random(50) == 0) ++number;
        s.number = number++;
        // Scaling by the divisor keeps prices in the same range of currency: 200 to 4199 units at
        // divisor 100, or 2000 to 41990 at divisor 1000, both mean 2.00 to 41.99. Indices start
        // between 3000.00 and 4999.99.
        int32_t price = c == 0 ? 300000 + static_cast<int32_t>(Random(200000))
                               : (200 + static_cast<int32_t>(Random(4000))) * (plan[c].divisor / 100);
        // The last price starts equal to the previous close, so at first the tally counts no stock
        // as rising or falling.
        s.prevClose = price;
        s.extra = static_cast<int32_t>(Random(1000));
        s.words[5] = price;
        s.words[6] = price;
        s.words[7] = price;
        s.words[8] = price;
        s.words[1] = cats[c].open1;
        // Indices get no bid or ask here, because StepStock fills their words 11 to 19 from the
        // market's tally.
        if (c != 0) {
          s.words[11] = price - 1;
          s.words[12] = 10 + static_cast<int32_t>(Random(500));
          s.words[17] = price;
          s.words[18] = 10 + static_cast<int32_t>(Random(500));
        }
        m_stocks.push_back(s);
      }
      first += plan[c].count;
    }
    if (market == 0) {
      m_shTotal = first;
      // After the loop number is one past the last number given, so the map covers all numbers in
      // use, the skipped ones too, and has five entries to spare.
      m_shMapSize = static_cast<int16_t>(number + 5);
    } else {
      m_szMapSize = static_cast<int16_t>(number + 5);
    }
  }
}

// Works in stages that depend on their order: list the months of each variety, shuffle them into
// plain contracts with one series each, mark where the first bank ends, then append options and
// spreads, and count the contracts per market last.
void CSimMarket::BuildFutures() {
  // Delivery months from the trading month on; the contract table lists the plain contracts
  // first in arrival order (exchanges interleaved), then the option-like part.
  int year = m_tradingDate / 10000;
  int month = m_tradingDate / 100 % 100;
  struct Listed {
    int spec;
    int year, month;
  };
  // Stays in variety order and, within a variety, from the nearest month on. The options and
  // calendar spreads below rely on this when they take the first two matches.
  std::vector<Listed> listed;
  for (int v = 0; v < static_cast<int>(sizeof kVarieties / sizeof kVarieties[0]); ++v) {
    const VarietySpec& spec = kVarieties[v];
    int y = year, m = month;
    // n counts only the months the mask allows, while m moves on at each pass. From January, a
    // quarterly variety skips two months and lists March, June and September.
    for (int n = 0; n < spec.months;) {
      if (spec.monthMask & (0x4000 >> (m - 1))) {
        listed.push_back({v, y, m});
        ++n;
      }
      if (++m > 12) {
        m = 1;
        ++y;
      }
    }
    SimVarietyKey key;
    key.market = spec.market;
    char id[16];
    // Only the prefix that MakeCode derives is kept in the key; the date digits are there because
    // it reads the last three characters of the id.
    std::snprintf(id, sizeof id, "%s%02d%02d", spec.letters, year % 100, month);
    char code[6];
    MakeCode(code, spec.market, spec.letters, id);
    std::memcpy(key.prefix, code, 3);
    key.lastDay = 15;
    key.monthOffset = 0;
    key.monthMask = spec.monthMask;
    key.flags = 0;
    m_varieties.push_back(key);
  }
  // Arrival order: the server interleaves varieties, so the program's sort has work to do.
  std::vector<Listed> order = listed;
  // A Fisher-Yates shuffle written out with Random, so that the order depends on the seed alone;
  // the draws std::shuffle makes differ between standard libraries.
  for (size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[Random(static_cast<uint32_t>(i))]);

  std::vector<int> rank(order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    const Listed& l = order[i];
    const VarietySpec& spec = kVarieties[l.spec];
    SimContract c;
    c.market = spec.market;
    // Market bytes are characters, so "above '5'" picks the letters 'P' and 'Q' and leaves the
    // digit markets as type 1.
    c.type = spec.market > '5' ? 3 : 1;
    c.kind = 0x01;
    c.decimals = spec.decimals;
    c.tick = spec.tick;
    c.varietyFlags = spec.market > '5' ? 0x12 : 0x02;
    // Market '2' writes the year with one digit, as in SR701, where the others use two, as in
    // cu2701.
    if (spec.market == '2') {
      std::snprintf(c.id, sizeof c.id, "%s%d%02d", spec.letters, l.year % 10, l.month);
    } else {
      std::snprintf(c.id, sizeof c.id, "%s%02d%02d", spec.letters, l.year % 100, l.month);
    }
    if (spec.market > '5') {
      // Copies three letters without a length check, so varieties of these markets need names of
      // three characters, as HSI, MHI and NKD have.
      std::memcpy(c.code, spec.letters, 3);
      char tail[8];
      std::snprintf(tail, sizeof tail, "%d%02d", l.year % 10, l.month);
      std::memcpy(c.code + 3, tail, 3);
    } else {
      char idForCode[16];
      std::snprintf(idForCode, sizeof idForCode, "%s%d%02d", spec.letters, l.year % 10, l.month);
      MakeCode(c.code, spec.market, spec.letters, idForCode);
    }
    char name[16];
    std::snprintf(name, sizeof name, "%s%02d%02d", spec.name, l.year % 100, l.month);
    CopyPadded(c.name, 8, name);
    CopyPadded(c.abbr, 4, spec.letters);
    // The start lies 0 to 39 whole ticks above the typical price, so it stays on the tick grid
    // that StepContract's walk then keeps.
    int32_t price = spec.price + static_cast<int32_t>(Random(40)) * spec.tick;
    c.priceBase = price;
    c.openInterest = 1000 + static_cast<int32_t>(Random(200000));
    c.words[5] = c.words[6] = c.words[7] = c.words[8] = price;
    c.words[11] = price - spec.tick;
    c.words[12] = 1 + static_cast<int32_t>(Random(100));
    c.words[17] = price;
    c.words[18] = 1 + static_cast<int32_t>(Random(100));
    c.words[23] = c.words[24] = c.openInterest;
    c.words[26] = price;
    // Words 2 and 3 hold the upper and lower limit, 10 % either side of the starting price: 72000
    // gives 79200 and 64800.
    c.words[2] = price + price / 10;
    c.words[3] = price - price / 10;
    // The exchanges' contracts carry the day's limits where the quote record keeps them; the other
    // markets use those words for their second and third levels.
    if (c.market <= '5') {
      c.words[19] = c.words[2];
      c.words[21] = c.words[3];
    }
    c.words[1] = m_dataTime;
    // Series order: position of the month among the variety's listed months.
    int order1 = 1;
    // The shuffle has lost the month order, so the place is found by counting the variety's
    // earlier months. Years times 12 plus the month compares correctly across a year end: December
    // 2026 is 24324 and January 2027 is 24325.
    for (const Listed& o : listed)
      if (o.spec == l.spec && (o.year * 12 + o.month) < (l.year * 12 + l.month)) ++order1;
    // Taken before the push, so it is the index the new series will have.
    c.series = static_cast<int16_t>(m_series.size());
    SimSeries s;
    s.tick = spec.tick;
    s.lot = spec.lot;
    s.tickDivisor = 1;
    // Ten to the power of the decimals: 3 decimals give a divisor of 1000.
    for (int d = 0; d < spec.decimals; ++d) s.tickDivisor *= 10;
    s.order = static_cast<uint8_t>(spec.market > '5' ? 0 : order1);
    m_series.push_back(s);
    m_contracts.push_back(c);
  }
  // Both marks must be taken here, after the last plain contract and before the first option,
  // because option series are numbered from the first and the option-like contracts start at the
  // second.
  m_seriesBank1 = static_cast<int>(m_series.size());
  m_firstOptionLike = static_cast<int>(m_contracts.size());

  // Options on the nearest two months of the varieties that have them, calls and puts at five strikes.
  for (int v = 0; v < static_cast<int>(sizeof kVarieties / sizeof kVarieties[0]); ++v) {
    const VarietySpec& spec = kVarieties[v];
    if (!spec.options) continue;
    int taken = 0;
    for (const Listed& l : listed) {
      // The first two entries of the variety are its nearest two months, since listed is in date
      // order.
      if (l.spec != v || taken == 2) continue;
      ++taken;
      SimSeries s;
      s.tick = spec.tick;
      s.lot = spec.lot;
      s.tickDivisor = 1;
      s.order = static_cast<uint8_t>(taken);
      // The ten options of one month, calls and puts at five strikes, share this one series.
      int16_t series = static_cast<int16_t>(m_series.size());
      m_series.push_back(s);
      // A fortieth of the price, rounded down to a whole tick: copper at 72000 with tick 10 gives
      // 1800, so its strikes run from 68400 to 75600.
      int32_t step = spec.price / 40 / spec.tick * spec.tick;
      for (int k = -2; k <= 2; ++k) {
        for (char cp : {'C', 'P'}) {
          SimContract c;
          c.market = spec.market;
          c.type = 2;
          c.kind = 0x40 | 0x02;
          c.decimals = spec.decimals;
          c.tick = spec.tick;
          int strike = (spec.price + k * step);
          // The id shows the strike in whole currency units: 36100 with one decimal becomes 3610.
          for (int d = 0; d < spec.decimals; ++d) strike /= 10;
          char under[16];
          if (spec.market == '2')
            std::snprintf(under, sizeof under, "%s%d%02d", spec.letters, l.year % 10, l.month);
          else if (spec.market == '5')
            std::snprintf(under, sizeof under, "IO%02d%02d", l.year % 100, l.month);
          else
            std::snprintf(under, sizeof under, "%s%02d%02d", spec.letters, l.year % 100, l.month);
          // Markets '1' and '5' put dashes around the call or put letter, as in m2701-C-2946; the
          // others run the parts together, as in cu2701C68400.
          if (spec.market == '1' || spec.market == '5')
            std::snprintf(c.id, sizeof c.id, "%s-%c-%d", under, cp, strike);
          else
            std::snprintf(c.id, sizeof c.id, "%s%c%d", under, cp, strike);
          char code[6];
          // The contract's own index makes the code unique while there are at most 10000
          // contracts; the remainder keeps it to the four digits that fit the buffer. The code
          // then reads like OC0123.
          std::snprintf(code, sizeof code, "%c%04d", cp, static_cast<int>(m_contracts.size() % 10000));
          std::memcpy(c.code, "O", 1);
          std::memcpy(c.code + 1, code, 5);
          CopyPadded(c.abbr, 4, "QQ");
          // An option names its series within the second bank, where the code tables look for it.
          c.series = static_cast<int16_t>(series - m_seriesBank1);
          int32_t premium = step / 2 + static_cast<int32_t>(Random(20)) * spec.tick;
          c.priceBase = premium;
          c.openInterest = static_cast<int32_t>(Random(5000));
          c.words[5] = c.words[6] = c.words[7] = c.words[8] = premium;
          c.words[11] = premium - spec.tick;
          // The far strikes often find no seller: their ask stays empty.
          c.words[17] = k == 2 ? 0 : premium;
          c.words[23] = c.words[24] = c.openInterest;
          c.words[26] = premium;
          c.words[1] = m_dataTime;
          m_contracts.push_back(c);
        }
      }
    }
  }
  // Two spreads, one of them with an id longer than the 24-byte field, then calendar spreads of the
  // nearest two months of copper, sugar and the index futures.
  struct Spread {
    uint8_t market;
    std::string id;
  };
  std::vector<Spread> spreads = {{'1', "SP m2701&m2705"}, {'2', "SPC SR701&SR705&SR709&CF7"}};
  for (const char* letters : {"cu", "SR", "IF"}) {
    std::vector<std::string> months;
    // Two months are enough for a spread, so the pair is added as soon as the second is found, for
    // example "SP cu2701&cu2702" or "SPD SR701&SR703".
    for (const Listed& l : listed) {
      const VarietySpec& spec = kVarieties[l.spec];
      if (std::strcmp(spec.letters, letters) != 0 || months.size() == 2) continue;
      char id[16];
      if (spec.market == '2') std::snprintf(id, sizeof id, "%s%d%02d", letters, l.year % 10, l.month);
      else std::snprintf(id, sizeof id, "%s%02d%02d", letters, l.year % 100, l.month);
      months.emplace_back(id);
      if (months.size() == 2) spreads.push_back({spec.market, (spec.market == '2' ? "SPD " : "SP ") + months[0] + "&" + months[1]});
    }
  }
  for (const auto& [market, id] : spreads) {
    SimContract c;
    c.market = market;
    c.type = 4;
    c.kind = 0x40 | 0x04;
    c.tick = 1;
    std::snprintf(c.id, sizeof c.id, "%s", id.c_str());
    std::snprintf(c.code, sizeof c.code, "S%04d", static_cast<int>(m_contracts.size() % 10000));
    // snprintf leaves its terminating zero in the sixth byte; this replaces it, since a code fills
    // all six bytes and has no terminator.
    c.code[5] = 'S';
    CopyPadded(c.abbr, 4, "ZH");
    // A spread belongs to no series, which -1 marks; check for it before using the value as an
    // index.
    c.series = -1;
    c.priceBase = 10;
    c.words[8] = 10;
    c.words[1] = m_dataTime;
    m_contracts.push_back(c);
  }
  const struct {
    uint8_t market;
    const char* name;
  } markets[] = {{'0', "上期所"}, {'1', "大商所"}, {'2', "郑商所"}, {'3', "能源"},
                 {'5', "中金所"}, {'P', "港期"},   {'Q', "日期"}};
  for (const auto& m : markets) {
    SimQhMarket q;
    q.market = m.market;
    CopyPadded(q.name, 8, m.name);
    // Counts options and spreads as well, so this loop has to come after the last contract is
    // added.
    for (const SimContract& c : m_contracts) q.count = static_cast<int16_t>(q.count + (c.market == m.market));
    // One exchange trades at night: its evening belongs to the next trading day.
    if (m.market == '0') q.sessionOffset = 3 * 3600;
    m_qhMarkets.push_back(q);
  }
}

// Clearing the words also removes the limits in words 19 and 21, and StepContract reads a zero
// there as no limit. An index out of range throws, as in the other methods that use at().
void CSimMarket::ChangeContract(int index, int32_t priceBase) {
  SimContract& c = m_contracts.at(static_cast<size_t>(index));
  c.priceBase = priceBase;
  std::fill(std::begin(c.words), std::end(c.words), 0);
}

// Adds or removes one stock's share of its market's sums. A removal only cancels the earlier
// addition if the stock's words and last side are still the same, so StepStock and OpenStockDay
// remove it before their changes and add it back afterwards.
void CSimMarket::Tally(int index, int sign) {
  const SimStock& s = m_stocks.at(static_cast<size_t>(index));
  // Indices are not members of their own market's tally, and a previous close of zero would be a
  // division by zero below.
  if ((s.market & 0x0F) == 0 || s.prevClose <= 0) return;
  SimIndexTally& t = m_tally[s.market >= 0x20 ? 1 : 0];
  const int32_t last = s.words[8];
  t.members += sign;
  if (last > s.prevClose) t.up += sign;
  if (last < s.prevClose) t.down += sign;
  t.bid += sign * int64_t{s.words[12]};
  t.ask += sign * int64_t{s.words[18]};
  // In units of 0.01 %: from 1000 to 1013 adds 130. Division truncates towards zero for both
  // signs, so adding and removing give exactly opposite amounts.
  t.change += sign * (int64_t{last} - s.prevClose) * 10000 / s.prevClose;
  // A stock that has not traded yet has side 0 and counts on neither side.
  if (s.lastSide == 0x20) t.longs += sign;
  if (s.lastSide == 0x10) t.shorts += sign;
}

void CSimMarket::IndexWordsOf(const SimIndexTally& t, int32_t* w) {
  // Two 16-bit counts share one word: 3 rising and 2 falling give 0x00030002.
  w[11] = static_cast<int32_t>((static_cast<uint32_t>(t.up & 0xFFFF) << 16) | static_cast<uint32_t>(t.down & 0xFFFF));
  w[12] = t.members;
  // The 64-bit sums are cut to hundreds and capped, so they fit the 32-bit word instead of
  // wrapping.
  w[14] = static_cast<int32_t>(std::min<int64_t>(t.bid / 100, INT32_MAX));
  w[15] = static_cast<int32_t>(std::min<int64_t>(t.ask / 100, INT32_MAX));
  w[16] = t.up - t.down;
  w[17] = t.members > 0 ? static_cast<int32_t>(t.change / t.members) : 0;
  // The plain average of the members' changes, not weighted by size; an empty market gives 0.
  w[18] = t.longs;
  w[19] = t.shorts;
}

// A clocked trade comes about once a second: lots drawn evenly from 1 to 2k - 1 average k, the
// seeded days' lots a minute over 60, at least one.
int32_t CSimMarket::ClockedLots(int slots) {
  // At least one slot is assumed, so hours without any slots do not divide by zero.
  const int64_t perMinute = (kSimDayLotsLeast + kSimDayLotsSpan / 2) / std::max(slots, 1);
  // The 30 rounds to the nearest whole lot. At 600 lots a minute this gives 1230 / 60 - 1 = 19,
  // and draws from 1 to 19 average the wanted 10 a second.
  const int64_t top = std::max<int64_t>((2 * perMinute + 30) / 60 - 1, 1);
  return 1 + static_cast<int32_t>(Random(static_cast<uint32_t>(top)));
}

// A big order is worth 60 to 660 in the big-order tally's weight (last price x lots x 0.00001), so
// that it counts at the lowest threshold and often at higher ones.
int32_t CSimMarket::BigLots(int32_t price) {
  const int64_t worth = 60 + Random(600);
  // Solves the weight formula for the lots: worth 60 at price 1000 is 6000 lots. The clamp keeps
  // very high prices from giving tiny orders and very low ones from giving huge ones.
  return static_cast<int32_t>(std::clamp<int64_t>(worth * 100000 / std::max(price, 1), 101, 1000000));
}

// Draws a price move and a volume, then derives the other words from them. The stock leaves the
// tally first and returns at the end, so the market's sums reflect the trade once.
uint32_t CSimMarket::StepStock(int index, int32_t* volumeStep, uint8_t* side, bool mayTradeBig) {
  SimStock& s = m_stocks.at(static_cast<size_t>(index));
  bool isIndex = (s.market & 0x0F) == 0;
  Tally(index, -1);
  int32_t tick = isIndex ? 100 : 1;
  int32_t last = s.words[8];
  // Moves by -2 to +2 ticks with equal chance, so the walk has no drift; a tick is one full point
  // for an index.
  int move = static_cast<int>(Random(5)) - 2;
  int32_t limit = s.prevClose / 10;
  last += move * tick;
  // The price stays within 10 % of the previous close and never falls below one tick: a close of
  // 2000 allows 1800 to 2200.
  if (last > s.prevClose + limit) last = s.prevClose + limit;
  if (last < s.prevClose - limit) last = s.prevClose - limit;
  if (last < tick) last = tick;
  // One trade in five is a big one, so the tallies have something to count; under the market clock
  // the minutes keep the history's pace, and now and then a big order trades for the big-order list.
  int32_t volume = m_clocked ? (mayTradeBig && !isIndex && Random(kClockedBigEvery) == 0 ? BigLots(last)
                                                                                          : ClockedLots(SimStockHours().Slots())) *
                                   (s.attr > 0 ? s.attr : 100)
                   : Random(5) == 0 ? 500 + static_cast<int32_t>(Random(2000))
                                    : 1 + static_cast<int32_t>(Random(150));
  uint32_t mask = 0;
  auto set = [&](int word, int32_t v) {
    // A word enters the mask only when its value really changes; word 8 is bit 4. Words 1 to 4
    // have no bit in this scheme, so they are written directly and callers learn the volume
    // through volumeStep.
    if (s.words[word] != v) mask |= 1u << (word - 4);
    s.words[word] = v;
  };
  // Must come before word 17 is rewritten: the trade is a buy if it reaches the ask that stood
  // before it. With no ask it counts as a sell.
  uint8_t dir = last >= s.words[17] && s.words[17] != 0 ? 0x20 : 0x10;
  set(8, last);
  set(6, std::max(s.words[6], last));
  set(7, std::min(s.words[7], last));
  set(9, s.words[9] + volume);
  // The exact sum is kept in 64 bits and word 10 is derived from it anew each time, so rounding
  // errors do not add up. Price 1000 at divisor 100 and volume 50 make 50000, which is stored as
  // amount 5.
  s.turnover += int64_t{last} * volume;
  const int category = (s.market & 0x0F) < 6 ? s.market & 0x0F : 0;
  const int64_t unit = std::max<int16_t>((s.market >= 0x20 ? m_szCats : m_shCats)[category].divisor, 1);
  set(10, static_cast<int32_t>(std::min<int64_t>((s.turnover + 50 * unit) / (100 * unit), INT32_MAX)));
  if (!isIndex) {
    set(11, last - 1);
    set(12, 1 + static_cast<int32_t>(Random(900)));
    set(17, last);
    set(18, 1 + static_cast<int32_t>(Random(900)));
    set(13, last - 2);
    set(14, 1 + static_cast<int32_t>(Random(900)));
    set(19, last + 1);
    set(20, 1 + static_cast<int32_t>(Random(900)));
    // Words 2 and 3 split the day's volume into buys and sells.
    if (dir == 0x20) s.words[2] += volume; else s.words[3] += volume;
    int b = dir == 0x20 ? 1 : 0;
    // Without the market clock, the small draws end at 150 and the big ones start at 500, so this
    // threshold separates them cleanly.
    if (volume >= 500) {
      s.bigCount[b] = static_cast<int16_t>(s.bigCount[b] + 1);
      s.bigAmount[b] += static_cast<float>(last) * volume * 0.00001f;
      s.bigVolume[b] += static_cast<float>(volume);
    }
  }
  if (isIndex) {
    // The tally's words go through a scratch array so that set can compare them with the old ones
    // and mark only the changes. Word 13 is not copied, as IndexWordsOf does not fill it.
    int32_t w[20] = {};
    IndexWordsOf(m_tally[s.market >= 0x20 ? 1 : 0], w);
    for (int word : {11, 12, 14, 15, 16, 17, 18, 19}) set(word, w[word]);
  }
  // Has to change between the two Tally calls: the removal needed the old side, and the addition
  // below counts the new one.
  s.lastSide = dir;
  Tally(index, 1);
  s.words[4] = volume;
  // Under the market clock this is the trading slot, with 0 outside the hours; otherwise it is the
  // minutes since the initial data, starting over after 240.
  s.words[1] = m_clocked ? std::max(SimStockHours().SlotOf(MinuteOfDayAt(m_quoteTime)), 0)
                         : static_cast<int32_t>((m_quoteTime - m_dataTime) / 60 % 240);
  *volumeStep = volume;
  *side = dir;
  return mask;
}

// Works like StepStock on a contract, but moves in the contract's own tick, keeps open interest
// and touches no tally.
uint32_t CSimMarket::StepContract(int index, uint8_t* side) {
  SimContract& c = m_contracts.at(static_cast<size_t>(index));
  int32_t last = c.words[8];
  last += (static_cast<int>(Random(5)) - 2) * c.tick;
  // A limit word of zero means there is none, as with options and spreads. Markets above '5' are
  // left out because these words mean something else there.
  if (c.market <= '5' && c.words[19] > 0 && last > c.words[19]) last = c.words[19];
  if (c.market <= '5' && c.words[21] > 0 && last < c.words[21]) last = c.words[21];
  if (last < c.tick) last = c.tick;
  int32_t volume = m_clocked ? ClockedLots(SimContractHours(c.market, c.code).Slots()) : 1 + static_cast<int32_t>(Random(60));
  uint32_t mask = 0;
  auto set = [&](int word, int32_t v) {
    if (c.words[word] != v) mask |= 1u << (word - 4);
    c.words[word] = v;
  };
  // Compares with the ask from before this trade, so it must precede the write to word 17. An
  // empty ask is 0, which makes the trade a buy.
  uint8_t dir = last >= c.words[17] ? 0x20 : 0x10;
  set(8, last);
  set(6, std::max(c.words[6], last));
  set(7, std::min(c.words[7], last));
  set(9, c.words[9] + volume);
  set(10, c.words[10] + volume * 10);
  set(11, last - c.tick);
  set(12, 1 + static_cast<int32_t>(Random(300)));
  set(17, last);
  set(18, 1 + static_cast<int32_t>(Random(300)));
  // A moving average with three quarters of the old value: 100 followed by a trade at 104 gives
  // 101. The first trade sets it outright.
  if (c.market <= '3') set(15, (c.words[15] == 0 ? last : (c.words[15] * 3 + last) / 4));
  // Saved before word 23 moves by -10 to +10, so that word 31 holds the change really made, even
  // when the floor at zero shortens it.
  const int32_t openInterestBefore = c.words[23];
  set(23, std::max(0, c.words[23] + static_cast<int32_t>(Random(21)) - 10));
  c.words[4] = volume;
  // Bits 29 and 30 are set for each trade whether or not the values differ, since two equal
  // volumes in a row are still two trades. They do not follow set's word - 4 numbering.
  mask |= 1u << 29;
  // The trade's change of open interest travels in the tail word that push bit 30 carries.
  c.words[31] = c.words[23] - openInterestBefore;
  mask |= 1u << 30;
  c.words[1] = m_quoteTime;
  *side = dir;
  return mask;
}

void CSimMarket::ShiftContractQuote(int c, int32_t delta) {
  SimContract& r = m_contracts.at(static_cast<size_t>(c));
  for (int word : {8, 11, 17})
    if (r.words[word] != 0) r.words[word] += delta;
}

void CSimMarket::Tick() {
  if (m_clocked) {
    // Read afresh from wall time rather than counted up, so late or missed calls do not make the
    // clock fall behind.
    m_quoteTime = static_cast<int32_t>(std::time(nullptr) + m_clockOffset);
  } else {
    ++m_quoteTime;
  }
}

void CSimMarket::UseMarketClock(int64_t offset) {
  // The flag and the offset must be set before Tick, which uses them to choose its time source.
  // Word 1 of the existing stocks and contracts is then restated, so that none keeps a time from
  // the old clock.
  m_clocked = true;
  m_clockOffset = offset;
  Tick();
  const int slot = std::max(SimStockHours().SlotOf(MinuteOfDayAt(m_quoteTime)), 0);
  for (SimStock& s : m_stocks) s.words[1] = slot;
  for (SimContract& c : m_contracts) c.words[1] = m_quoteTime;
}

// The index is ignored because all stocks share the same hours; a negative slot means the market
// is closed.
bool CSimMarket::StockTrades(int) const {
  return !m_clocked || SimStockHours().SlotOf(MinuteOfDayAt(m_quoteTime)) >= 0;
}

bool CSimMarket::ContractTrades(int index) const {
  if (!m_clocked) return true;
  const SimContract& c = m_contracts.at(static_cast<size_t>(index));
  // Hours depend on the market and code, so contracts can be open at different times.
  return SimContractHours(c.market, c.code).SlotOf(MinuteOfDayAt(m_quoteTime)) >= 0;
}

// Overwrites the day's figures and leaves the volumes at bid and ask as they are. The Tally calls
// around the changes move the stock from its old to its new last price in the market's sums.
void CSimMarket::OpenStockDay(int index, int32_t open, int32_t high, int32_t low, int32_t last, int32_t volume,
                              int32_t amount) {
  Tally(index, -1);
  SimStock& s = m_stocks.at(static_cast<size_t>(index));
  s.words[5] = open;
  s.words[6] = high;
  s.words[7] = low;
  s.words[8] = last;
  s.words[9] = volume;
  s.words[10] = amount;
  const int category = (s.market & 0x0F) < 6 ? s.market & 0x0F : 0;
  const int64_t unit = std::max<int16_t>((s.market >= 0x20 ? m_szCats : m_shCats)[category].divisor, 1);
  // Reverses the rounding of word 10, so the next StepStock continues from this amount: 5 at
  // divisor 100 becomes 50000 again.
  s.turnover = int64_t{amount} * 100 * unit;
  // In an index these words hold tally figures, not quotes, so they are left alone.
  if ((s.market & 0x0F) != 0) {
    s.words[11] = last - 1;
    s.words[17] = last;
  }
  Tally(index, 1);
}

// Leaves the limit words and the volumes at bid and ask alone, and sets open interest only in word
// 23, from which StepContract goes on.
void CSimMarket::OpenContractDay(int index, int32_t open, int32_t high, int32_t low, int32_t last, int32_t volume,
                                 int32_t openInterest) {
  SimContract& c = m_contracts.at(static_cast<size_t>(index));
  c.words[5] = open;
  c.words[6] = high;
  c.words[7] = low;
  c.words[8] = last;
  c.words[9] = volume;
  // The same factor of 10 by which StepContract raises word 10, so the two words stay in step.
  c.words[10] = volume * 10;
  c.words[11] = last - c.tick;
  c.words[17] = last;
  c.words[23] = openInterest;
}
