/*
 * Answers the report pages' requests for quotes, rankings and inserted rows, and works out the
 * field values they sort by. AnswerReportRequest picks a handler by type; the handler turns 7-byte
 * wire keys into row numbers through KeyIndex or RankList and sends quotes through QuotesOf. A row
 * number covers both kinds of instrument: from SIM_ROW_CONTRACT up it is a contract, below that a
 * stock. Sort figures go from a column number through kColumns to SimFieldValue, and SimRankValue
 * then scales prices so that different instruments compare.
 */
#include "sim/report_service.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "core/quote_fields.h"
#include "platform/afx/bytes.h"

namespace {

// Type, window, requester, tag and count; the keys of a rows request follow directly.
constexpr size_t kHead = 12;
// One market byte and six bytes that hold a stock code, a contract index or a list text.
constexpr size_t kKey = 7;
// The common 12 bytes plus one byte and three int16 values.
constexpr size_t kRankingHead = 19;
constexpr size_t kInsertSize = 19;
constexpr int kEntriesPerPush = 200;
constexpr uint8_t kFirstQhMarket = 0x30;
constexpr uint8_t kFirstNonExchange = 0x40;
constexpr uint8_t kKindOption = 0x02;
constexpr uint8_t kKindNoRights = 0x80;
constexpr uint8_t kFirstSpreadMarket = 'P';  // markets whose book adds up three levels
constexpr uint8_t kLastSpreadMarket = 'S';
constexpr uint8_t kMarketShB = 0x12;
constexpr long double kShBFactor = 7.8L;  // Shanghai B-share prices in the A-share currency

// The server's own copy of the quote column file: each column's field code, market restriction and
// whether its values are prices (ranked in whole currency units, as the clients sort them).
struct SimColumn {
  // Codes 1 to 30 mostly read the instrument's word of that number. The same code can appear in
  // two columns with different restrictions, as 23 does, since that word means something else for
  // stocks and for contracts.
  int16_t code;
  // 0 admits both kinds, 0x80 only stocks, and 1 or 2 only some contracts. The statistics codes of
  // stocks are worked out before this is looked at.
  uint8_t restriction;
  bool price;
};
// The position in this table is the column number that requests carry, so a new entry in the
// middle would renumber all columns after it.
constexpr SimColumn kColumns[] = {
    {1, 0, false}, {2, 0, false}, {3, 0, false}, {4, 0, false}, {5, 0, true}, {6, 0, true}, {7, 0, true},
    {8, 0, true}, {9, 0, false}, {10, 0, false}, {11, 0, true}, {12, 0, false}, {13, 0, true}, {14, 0, false},
    {15, 0, true}, {16, 0, false}, {17, 0, true}, {18, 0, false}, {19, 0, true}, {20, 0, false}, {21, 0, true},
    {22, 0, false}, {23, 0x80, true}, {24, 0x80, false}, {25, 0x80, true}, {26, 0x80, false}, {27, 0x80, true},
    {28, 0x80, false}, {29, 0x80, true}, {30, 0x80, false}, {128, 2, false}, {32, 0, true}, {23, 1, false},
    {251, 1, false}, {250, 1, false}, {26, 1, true}, {27, 1, false}, {28, 1, false}, {29, 1, false},
    {30, 1, false}, {255, 0, false}, {246, 0, true}, {254, 0, true}, {253, 0, false}, {252, 1, false},
    {197, 1, true}, {198, 1, true}, {249, 0, false}, {248, 0, false}, {247, 0, false}, {244, 0, false},
    {245, 0, false}, {243, 0, false}, {242, 0, false}, {200, 0, false}, {201, 0, false}, {202, 0, false},
    {203, 0, false}, {204, 0, false}, {205, 0, false}, {206, 0, false}, {207, 0, false}, {208, 0, false},
    {209, 0, false}, {199, 0, false}, {187, 0, false}, {188, 0, false}, {189, 0, false}, {190, 0, false},
    {191, 0, false}, {192, 0, false}, {193, 0, false}, {194, 0, false}, {195, 0, false}, {196, 0, false},
    {129, 2, false}, {8, 0, true},
};
constexpr int kColumnCount = static_cast<int>(sizeof kColumns / sizeof kColumns[0]);
// Catches a missing or extra column, but not two that have changed places.
static_assert(kColumnCount == FIELD_SHIPPED_COUNT);

// A zero divisor gives 0, so a stock without volume or share figures sorts as zero instead of as
// infinity.
long double Ratio(long double a, long double b) { return b != 0 ? a / b : 0; }

// The price unit of a stock's category, as its market head tells the clients.
int PriceUnit(const CSimMarket& m, const SimStock& s) {
  // The low four bits pick the category and the 0x20 range picks the second exchange: 0x22 reads
  // entry 2 of exchange 1. Low bits of 6 and above use entry 0.
  const int category = (s.market & 0x0F) < 6 ? s.market & 0x0F : 0;
  const int unit = m.Categories(s.market >= 0x20 ? 1 : 0)[category].divisor;
  // Callers divide by the result, so it must not be 0.
  return unit > 0 ? unit : 1;
}

// 10 to the power of a contract's decimals (0-9; 1 outside).
int PriceDivisor(int decimals) {
  int d = 1;
  // 2 decimals give 100. A negative number never enters the loop and 10 or more fails its first
  // test, so both give 1; nine decimals still fit an int.
  for (int i = 0; decimals <= 9 && i < decimals; ++i) d *= 10;
  return d;
}

// The big-order tallies (sell-initiated A, buy-initiated B) and the finance figures.
long double StatisticsValue(const SimStock& s, int c, int unit) {
  const int32_t* w = s.words;
  const SimFinance f = FinanceOf(s);
  const long double aAmount = s.bigAmount[0], aVolume = s.bigVolume[0];
  const long double bAmount = s.bigAmount[1], bVolume = s.bigVolume[1];
  // Scales earnings to a full year: 300 after 3 quarters becomes 400. With no quarter count they
  // are taken as they are.
  const long double earnings = f.quarters != 0 ? static_cast<long double>(f.earnings) * 4 / f.quarters : f.earnings;
  const long double factor = s.market == kMarketShB ? kShBFactor : 1;
  // Before the first trade the previous close stands in, so the price ratios below do not drop to
  // 0.
  const long double price = w[8] != 0 ? w[8] : s.prevClose;
  switch (c) {
    // Times 100, so this is a percentage, unlike the plain ratio of code 190.
    case 187: return Ratio(aVolume * 100, w[9]);
    case 188: return Ratio(bVolume * 100, w[9]);
    case 189: return bVolume - aVolume;
    case 190: return Ratio(aVolume + bVolume, f.floatShares);
    case 191: return aAmount;
    case 192: return aVolume;
    case 193: return bAmount;
    case 194: return bVolume;
    case 195: return aVolume + bVolume;
    case 196: return static_cast<long double>(s.bigCount[1]) + s.bigCount[0];
    case 200: return f.totalShares;
    case 201: return f.floatShares;
    case 202: return earnings;
    case 203: return f.netAssets;
    case 204: return f.reserve;
    case 205: return f.undistributed;
    case 206: return f.earnings != 0 && f.netAssets != 0 ? earnings / f.netAssets : 0;
    // Without positive earnings the ratio has no useful value; FLT_MAX puts such stocks behind all
    // ordinary ratios in ascending order. Dividing by unit turns the raw price into currency
    // first, so 1200 at unit 100 counts as 12.
    case 207: return f.earnings > 0 ? price * factor / (unit * earnings) : FLT_MAX;
    case 208: return f.netAssets != 0 ? price * factor / (unit * static_cast<long double>(f.netAssets)) : 0;
    case 209: return Ratio(w[9], f.floatShares);
    default: return 0;
  }
}

// The order of the tests matters: statistics come before the restriction, and the previous close
// and the changes come before the split by market, so every stock market has them.
long double StockValue(const CSimMarket& m, const SimStock& s, int c, uint8_t restriction) {
  const int32_t* w = s.words;
  const int unit = PriceUnit(m, s);
  if ((c >= 187 && c <= 196) || (c >= 200 && c <= 209)) return StatisticsValue(s, c, unit);
  // Restriction 0x80 lies outside this range and passes; 1 and 2 mark contract columns, which are
  // 0 for a stock.
  if (restriction >= 1 && restriction <= 127) return 0;
  const long double base = s.prevClose, last = w[8];
  if (c == 32) return base;
  if (c == 253) return last != 0 && base != 0 ? (last - base) / base : 0;
  if (c == 254) return last != 0 ? last - base : 0;
  // Markets whose low four bits are 0 use their words differently: codes 12 and 18 are found in
  // words 14 and 15, and beyond the first ten words the other codes give 0.
  if ((s.market & 0x0F) == 0) {
    if (c >= 1 && c <= 10) return w[c];
    if (c == 12) return w[14];
    if (c == 18) return w[15];
    return 0;
  }
  if (c >= 1 && c <= 30) return w[c];
  long double bid = 0, ask = 0;
  // Adds up five words for each side in long double, so that large volumes cannot overflow an
  // int32.
  for (int n : {26, 24, 16, 14, 12}) bid += w[n];
  for (int n : {30, 28, 22, 20, 18}) ask += w[n];
  switch (c) {
    case 242: return Ratio(static_cast<long double>(w[6]) - w[7], base);
    // Amount per volume in the stock's raw price unit: unit 100, amount 500 and volume 40 give 100
    // * 500 * 100 / 40 = 125000. The fraction is cut off, as raw prices are whole numbers.
    case 246: return w[9] != 0 ? std::trunc(static_cast<long double>(unit) * w[10] * 100 / w[9]) : 0;
    case 247: {
      // The 1 keeps the divisor above zero when word 1 is 0. With word 1 at 119, volume 1200 and
      // extra 2410, the result is 1200 * 241 / 2410 / 120 = 1.
      const long double minutes = static_cast<long double>(w[1]) + 1;
      return s.extra != 0 && minutes > 0 ? static_cast<long double>(w[9]) * 241 / s.extra / minutes : 0;
    }
    case 248: return bid - ask;
    // 300 against 100 gives 0.5; an empty book gives 0.
    case 249: return Ratio(bid - ask, bid + ask);
    default: return 0;
  }
}

// A nonzero restriction lets a contract in only by its low seven bits: 1 the exchange markets, 2 options.
bool ContractAllowed(const SimContract& k, uint8_t restriction) {
  if (restriction == 0) return true;
  // Restriction 0x80 leaves group 0, which neither test below accepts, so the stock-only columns
  // are 0 for contracts.
  const uint8_t group = restriction & 0x7F;
  return (group == 1 && k.market < kFirstNonExchange) || (group == 2 && (k.kind & kKindOption));
}

long double ContractValue(const SimContract& k, int c, uint8_t restriction) {
  const int32_t* w = k.words;
  // Comes before everything else, so a contract with this bit shows 0 in all columns.
  if (k.kind & kKindNoRights) return 0;
  if (!ContractAllowed(k, restriction)) return 0;
  // The reference price for codes 242, 253 and 254. If it is missing, the last price takes its
  // place, which makes both changes 0. Code 32 reports priceBase itself, whatever was chosen here.
  long double base = k.market >= kFirstNonExchange ? k.priceBase : w[26];
  if (base == 0) base = w[8];
  if (c >= 1 && c <= 31) return w[c];
  // Other markets count only the first level of each side.
  long double bid = w[12], ask = w[18];
  if (k.market >= kFirstSpreadMarket && k.market <= kLastSpreadMarket) {
    bid += static_cast<long double>(w[14]) + w[16];
    ask += static_cast<long double>(w[20]) + w[22];
  }
  const long double interest = static_cast<long double>(w[23]) - w[24], volume = w[9];
  switch (c) {
    case 32: return k.priceBase;
    case 246: return w[15];
    case 248: return bid - ask;
    case 249: return Ratio(bid - ask, bid + ask);
    // Splits the volume into two parts whose difference is the change in interest: volume 100 and
    // change 20 give 40 here and 60 for code 251. A change larger than the volume would make one
    // part negative, so both are 0 then.
    case 250: return volume < std::fabs(interest) ? 0 : std::trunc((volume - interest) / 2);
    case 251: return volume < std::fabs(interest) ? 0 : std::trunc((volume + interest) / 2);
    case 252: return interest;
    case 253: return w[8] != 0 && base != 0 ? (w[8] - base) / base : 0;
    case 254: return w[8] != 0 ? w[8] - base : 0;
    case 242: return Ratio(static_cast<long double>(w[6]) - w[7], base);
    default: return 0;
  }
}

// Packs seven bytes into 56 bits, so different keys never collide. The cast stops a char above
// 0x7F from spreading its sign over the bytes before it.
uint64_t StockKey(uint8_t market, const char* code) {
  uint64_t k = market;
  for (int i = 0; i < 6; ++i) k = (k << 8) | static_cast<uint8_t>(code[i]);
  return k;
}

// Finds the market's rows by their wire keys: stocks by market byte and code, contracts by index.
class KeyIndex {
 public:
  // Keeps a reference and caches stock positions, so an index serves one request and must not
  // outlive the market or a change to its stock list.
  explicit KeyIndex(const CSimMarket& m) : m_(m) {}
  int Find(const uint8_t* key) {
    if (key[0] >= kFirstQhMarket) {
      int32_t i = LoadLE<int32_t>(key + 1);
      const auto& contracts = m_.Contracts();
      // The index alone is not enough: a key whose market byte differs from the contract's is
      // unknown.
      if (i < 0 || i >= static_cast<int32_t>(contracts.size()) || contracts[static_cast<size_t>(i)].market != key[0])
        return -1;
      return SIM_ROW_CONTRACT + i;
    }
    // The map is built at the first stock key, so a request with only contract keys does not pay
    // for it. If two stocks share a key, the later one wins.
    if (stocks_.empty()) {
      const auto& stocks = m_.Stocks();
      for (size_t s = 0; s < stocks.size(); ++s) stocks_[StockKey(stocks[s].market, stocks[s].code)] = static_cast<int>(s);
    }
    auto it = stocks_.find(StockKey(key[0], reinterpret_cast<const char*>(key + 1)));
    return it == stocks_.end() ? -1 : SIM_ROW_STOCK + it->second;
  }

 private:
  const CSimMarket& m_;
  std::unordered_map<uint64_t, int> stocks_;
};

// A list key's text: printable characters up to the first zero, zeros after it, and either a '?'
// or at least two characters, which no contract's index key of this market spells.
bool IsListText(const uint8_t* k, char text[7]) {
  // text needs room for six characters and the zero, and is only complete when the result is true.
  int n = 0;
  while (n < 6 && k[n] != 0) {
    if (k[n] < 0x21 || k[n] > 0x7E) return false;
    text[n] = static_cast<char>(k[n]);
    ++n;
  }
  // Bytes left after the first zero mean that the key is not a text.
  for (int i = n; i < 6; ++i)
    if (k[i] != 0) return false;
  text[n] = 0;
  // A single character other than '?' is refused, so in a futures market 0x41 followed by zeros is
  // looked up as index 65.
  return n >= 2 || std::strchr(text, '?') != nullptr;
}

// The rows of a list key: market 0 with a code prefix (stocks), or a futures market with a code
// pattern whose '?' matches any character.
void AddListRows(const CSimMarket& m, uint8_t market, const char* text, std::vector<int>* rows) {
  const size_t n = std::strlen(text);
  // Compares only as many characters as the text has, so a pattern is a prefix too: "60" matches
  // 600000, and "cu?" also matches longer codes.
  auto matches = [&](const char* code) {
    for (size_t i = 0; i < n; ++i)
      if (text[i] != '?' && text[i] != code[i]) return false;
    return true;
  };
  if (market == 0) {
    for (size_t s = 0; s < m.Stocks().size(); ++s)
      if (matches(m.Stocks()[s].code)) rows->push_back(SIM_ROW_STOCK + static_cast<int>(s));
  } else if (market >= kFirstQhMarket) {
    for (size_t c = 0; c < m.Contracts().size(); ++c) {
      const SimContract& k = m.Contracts()[c];
      // The kind must equal 0x01 exactly; a contract with any further kind bit is left out of
      // pattern lists.
      if (k.market == market && k.kind == 0x01 && matches(k.code)) rows->push_back(SIM_ROW_CONTRACT + static_cast<int>(c));
    }
  }
}

// Stocks and contracts go into separate lists, each in the order of the rows. A mixed order is
// therefore lost in the push, and a ranking's order is carried by its list of keys.
SimPacket QuotesOf(const CSimMarket& m, std::vector<int>::const_iterator first, std::vector<int>::const_iterator last) {
  std::vector<int> stocks, contracts;
  for (auto it = first; it != last; ++it) {
    if (*it >= SIM_ROW_CONTRACT) contracts.push_back(*it - SIM_ROW_CONTRACT);
    else stocks.push_back(*it - SIM_ROW_STOCK);
  }
  return EncodeEntriesPush(m, stocks, contracts);
}

// A reply head with the request's type, window, requester and tag.
SimPacket EchoHead(const uint8_t* request, int16_t count, size_t size) {
  // size must be at least 12; what lies beyond the count stays zero until the caller fills it.
  SimPacket p(size, 0);
  std::memcpy(p.data(), request, 10);
  StoreLE(p.data() + 10, count);
  return p;
}

// The reverse of KeyIndex::Find, so that a client can send the key back. A contract fills only
// five of the seven bytes, and the last two keep the packet's zeros.
void PutKey(uint8_t* at, const CSimMarket& m, int row) {
  if (row >= SIM_ROW_CONTRACT) {
    const SimContract& k = m.Contracts()[static_cast<size_t>(row - SIM_ROW_CONTRACT)];
    at[0] = k.market;
    StoreLE(at + 1, static_cast<int32_t>(row - SIM_ROW_CONTRACT));
  } else {
    const SimStock& s = m.Stocks()[static_cast<size_t>(row - SIM_ROW_STOCK)];
    at[0] = s.market;
    std::memcpy(at + 1, s.code, 6);
  }
}

// rows request -> uint16 0x300|0x3A0 (| 0x08), int16 window, uint32 requester, int16 tag, int16 n, n x 7-byte key
std::vector<SimPacket> AnswerRows(const CSimMarket& m, const uint8_t* p, size_t size, bool all) {
  std::vector<SimPacket> out;
  const int16_t n = LoadLE<int16_t>(p + 10);
  // The count and the size have to agree before any key is read: 3 keys make 12 + 21 = 33 bytes.
  // The sign is tested first because a negative count would turn into a huge size_t.
  if (n < 0 || size != kHead + kKey * static_cast<size_t>(n)) return out;
  KeyIndex index(m);
  std::vector<int> rows;
  for (int i = 0; i < n; ++i) {
    int row = index.Find(p + kHead + kKey * static_cast<size_t>(i));
    // Unknown keys are dropped without notice, and repeated keys stay repeated.
    if (row >= 0) rows.push_back(row);
  }
  if (!all) {
    if (!rows.empty()) out.push_back(QuotesOf(m, rows.begin(), rows.end()));
    return out;
  }
  // Stocks go first, so that the pushes run through all stocks before the contracts; each group
  // keeps the order asked.
  std::stable_partition(rows.begin(), rows.end(), [](int r) { return r < SIM_ROW_CONTRACT; });
  // 450 rows go out as pushes of 200, 200 and 50.
  for (size_t at = 0; at < rows.size(); at += kEntriesPerPush) {
    size_t end = std::min(rows.size(), at + kEntriesPerPush);
    out.push_back(QuotesOf(m, rows.begin() + static_cast<long>(at), rows.begin() + static_cast<long>(end)));
  }
  // A head with count 0 closes the series, and it is sent even if no key was found.
  out.push_back(EchoHead(p, 0, kHead));
  return out;
}

// ranking -> uint16 0x7000 + column (| 0x100 ascending, | 0x200 big-order), int16 window, uint32 requester,
//            int16 tag, int16 m + 1, uint8 0, int16 first, int16 visible, int16 0, m x 7-byte key
std::vector<SimPacket> AnswerRanking(const CSimMarket& m, const uint8_t* p, size_t size) {
  std::vector<SimPacket> out;
  // The caller has checked only 12 bytes, and the window fields read below reach further.
  if (size < kRankingHead) return out;
  const int16_t count = LoadLE<int16_t>(p + 10);
  // The count is one more than the number of keys: count 3 means 2 keys and 33 bytes, and count 1
  // means none.
  if (count < 1 || size != kRankingHead + kKey * static_cast<size_t>(count - 1)) return out;
  std::vector<int> ranked = RankList(m, p + kRankingHead, count - 1, LoadLE<uint16_t>(p));
  // The count field is an int16, so a longer ranking is cut at 32767 rows.
  const int n = static_cast<int>(std::min<size_t>(ranked.size(), INT16_MAX));
  const int first = std::clamp<int>(LoadLE<int16_t>(p + 13), 0, n);
  // Quotes are sent for the visible rows only, while the reply lists the keys of the whole
  // ranking: of 100 rows with first 95 and 20 visible, 5 get quotes and 100 get keys.
  const int visible = std::clamp<int>(LoadLE<int16_t>(p + 15), 0, n - first);
  if (visible > 0) out.push_back(QuotesOf(m, ranked.begin() + first, ranked.begin() + first + visible));
  SimPacket head = EchoHead(p, static_cast<int16_t>(n), kHead + kKey * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) PutKey(head.data() + kHead + kKey * static_cast<size_t>(i), m, ranked[static_cast<size_t>(i)]);
  out.push_back(std::move(head));
  return out;
}

// insertion -> uint16 0x310|0x311, int16 window, uint32 requester, int16 row code, int16 -selected, 7-byte key
std::vector<SimPacket> AnswerInsertion(const CSimMarket& m, const uint8_t* p, size_t size) {
  std::vector<SimPacket> out;
  if (size != kInsertSize) return out;
  KeyIndex index(m);
  int row = index.Find(p + kHead);
  if (row < 0) return out;
  std::vector<int> one{row};
  out.push_back(QuotesOf(m, one.begin(), one.end()));
  // The request itself, unchanged, confirms the insertion after the quote; an unknown key gets
  // neither.
  out.emplace_back(p, p + size);
  return out;
}

}  // namespace

bool IsReportRequest(uint16_t type) {
  // Bit 0x08 does not change the kind of a rows request, so 0x308 counts as 0x300.
  uint16_t plain = type & ~0x08;
  // True does not promise a reply: 0x20 and 0x21 belong here, yet AnswerReportRequest returns no
  // packets for them.
  return plain == 0x300 || plain == 0x3A0 || (type >= 0x7000 && type <= 0x73FF) || type == 0x310 || type == 0x311 ||
         type == 0x20 || type == 0x21;
}

// The row is used as an index without a check, so it must come from this market's rows.
long double SimFieldValue(const CSimMarket& m, int row, int16_t code, uint8_t restriction) {
  long double v = row >= SIM_ROW_CONTRACT
                      ? ContractValue(m.Contracts()[static_cast<size_t>(row - SIM_ROW_CONTRACT)], code, restriction)
                      : StockValue(m, m.Stocks()[static_cast<size_t>(row - SIM_ROW_STOCK)], code, restriction);
  // A NaN compares false with everything, which would break the ordering that the sorts rely on.
  return std::isnan(v) ? 0 : v;
}

bool SimColumnAt(int column, int16_t* code, uint8_t* restriction, bool* price) {
  // The outputs are left untouched when the column does not exist.
  if (column < 0 || column >= kColumnCount) return false;
  *code = kColumns[column].code;
  *restriction = kColumns[column].restriction;
  *price = kColumns[column].price;
  return true;
}

long double SimRankValue(const CSimMarket& m, int row, uint8_t column) {
  // All rows then have the same figure, so a ranking by an unknown column keeps the order in which
  // the rows were listed.
  if (column >= kColumnCount) return 0;
  const SimColumn& col = kColumns[column];
  const long double v = SimFieldValue(m, row, col.code, col.restriction);
  if (!col.price) return v;
  // Raw prices are whole numbers at different scales: a stock at 1234 with unit 100 ranks as
  // 12.34, and a contract at 56780 with 1 decimal as 5678.
  const long double divisor = row >= SIM_ROW_CONTRACT
                                  ? PriceDivisor(m.Contracts()[static_cast<size_t>(row - SIM_ROW_CONTRACT)].decimals)
                                  : PriceUnit(m, m.Stocks()[static_cast<size_t>(row - SIM_ROW_STOCK)]);
  return v / divisor;
}

// Gathers the rows key by key, then sorts them by the column in the low byte of type. Keys that
// overlap add a row more than once.
std::vector<int> RankList(const CSimMarket& m, const uint8_t* keys, int nKeys, uint16_t type) {
  std::vector<int> rows;
  KeyIndex index(m);
  const auto& stocks = m.Stocks();
  const auto& contracts = m.Contracts();
  auto addMarket = [&](uint8_t market) {
    if (market >= kFirstQhMarket) {
      for (size_t c = 0; c < contracts.size(); ++c)
        if (contracts[c].market == market) rows.push_back(SIM_ROW_CONTRACT + static_cast<int>(c));
    } else {
      for (size_t s = 0; s < stocks.size(); ++s)
        if (stocks[s].market == market) rows.push_back(SIM_ROW_STOCK + static_cast<int>(s));
    }
  };
  static const uint8_t kZero[6] = {};
  for (int i = 0; i < nKeys; ++i) {
    const uint8_t* k = keys + kKey * static_cast<size_t>(i);
    char text[7] = {};
    // Only market 0 and the futures markets can carry a list text; in the other markets the six
    // bytes are a stock code.
    const bool listMarket = k[0] == 0 || k[0] >= kFirstQhMarket;
    // The text reading is tried before the single-row lookup, because both kinds of key have the
    // same layout.
    if (listMarket && std::memcmp(k + 1, kZero, 6) != 0 && IsListText(k + 1, text)) {
      AddListRows(m, k[0], text, &rows);
    } else if (std::memcmp(k + 1, kZero, 6) != 0) {
      int row = index.Find(k);
      if (row >= 0) rows.push_back(row);
    } else if (k[0] < 0x10) {
      addMarket(static_cast<uint8_t>(k[0] | 0x20));
      addMarket(static_cast<uint8_t>(k[0] | 0x10));
    } else {
      addMarket(k[0]);
    }
  }
  const uint8_t column = static_cast<uint8_t>(type & 0xFF);
  // Bit 0x200 is not read here, so the column alone decides the figure.
  const bool ascending = (type & 0x100) != 0;
  std::vector<std::pair<long double, int>> keyed;
  keyed.reserve(rows.size());
  // Each figure is worked out once before the sort instead of again at every comparison.
  for (int r : rows) keyed.emplace_back(SimRankValue(m, r, column), r);
  // Stable, so rows with equal figures keep the order of the keys that brought them in.
  std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto& a, const auto& b) {
    return ascending ? a.first < b.first : a.first > b.first;
  });
  for (size_t i = 0; i < keyed.size(); ++i) rows[i] = keyed[i].second;
  return rows;
}

std::vector<SimPacket> AnswerReportRequest(const CSimMarket& m, const uint8_t* p, size_t size) {
  // The row and ranking handlers read the count at offset 10 before they check the size against
  // it, so 12 bytes must be there.
  if (size < kHead) return {};
  const uint16_t type = LoadLE<uint16_t>(p);
  const uint16_t plain = type & ~0x08;
  if (plain == 0x300) return AnswerRows(m, p, size, false);
  if (plain == 0x3A0) return AnswerRows(m, p, size, true);
  if (type >= 0x7000 && type <= 0x73FF) return AnswerRanking(m, p, size);
  if (type == 0x310 || type == 0x311) return AnswerInsertion(m, p, size);
  return {};
}
