/*
 * Answers a bulk download request with daily bars, five-minute bars or stock texts, packed into
 * size-limited packets. Parse turns the request into blocks of stock indexes, AnswerDownload
 * builds one byte block per stock, and Packages groups blocks of one kind under a common head. The
 * reply has a fixed order: a start packet, the total size, the data packages and an end packet.
 * Requested daily bars can also bring ex-rights packages, which follow the bars of the same
 * request block.
 */
#include "sim/download_service.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "chart/bar_calendar.h"
#include "platform/afx/bytes.h"
#include "sim/bar_generator.h"
#include "sim/chart_service.h"
#include "sim/market_model.h"

namespace {

constexpr uint16_t kDownload = 0xDFFF;
constexpr uint16_t kReply = 0x8000;
constexpr uint16_t kStart = 0x900;
constexpr uint16_t kTotal = 0xB00;
constexpr uint16_t kEnd = 0xA00;
constexpr uint16_t kDay = 0x110;
constexpr uint16_t kFive = 0x130;
constexpr uint16_t kF10 = 0x305;
constexpr uint16_t kExRights = 0x201;
constexpr size_t kBlockHead = 12;
constexpr size_t kKey = 7;
constexpr int kMaxBlocks = 8;

// One part of a request: the kind of data, the first and last date as yyyymmdd, both included, and
// the matching stocks as indexes into the market's list.
struct Block {
  uint16_t kind;
  int32_t start;
  int32_t end;
  std::vector<int> stocks;
};

// A 10-byte head: marker, code with the reply bit, four zero bytes and a 16-bit count at offset 8,
// which Packages fills in once it is known.
SimPacket Head(uint16_t code) {
  SimPacket p;
  AppendLE<uint16_t>(p, kDownload);
  AppendLE<uint16_t>(p, static_cast<uint16_t>(kReply | code));
  AppendLE<uint32_t>(p, 0);
  AppendLE<int16_t>(p, 0);
  return p;
}

// The stocks of a key: one security, or every stock of a category.
void AddStocks(const CSimMarket& m, const uint8_t* key, std::vector<int>* out) {
  static const char zeros[6] = {};
  const auto& stocks = m.Stocks();
  const bool category = std::memcmp(key + 1, zeros, 6) == 0;
  for (int i = 0; i < static_cast<int>(stocks.size()); ++i) {
    if (stocks[static_cast<size_t>(i)].market != key[0]) continue;
    if (category || std::memcmp(stocks[static_cast<size_t>(i)].code, key + 1, 6) == 0) out->push_back(i);
  }
}

// Any fault in the layout rejects the whole request. A request of one block with two keys is 10 +
// 12 + 2 * 7 = 36 bytes long.
bool Parse(const CSimMarket& m, const uint8_t* p, size_t size, std::vector<Block>* blocks) {
  if (size < 10 || LoadLE<uint16_t>(p) != kDownload || LoadLE<uint16_t>(p + 2) != 0x4000) return false;
  const int16_t count = LoadLE<int16_t>(p + 8);
  if (count < 1 || count > kMaxBlocks) return false;
  size_t at = 10;
  for (int b = 0; b < count; ++b) {
    if (size - at < kBlockHead) return false;
    Block block{LoadLE<uint16_t>(p + at), LoadLE<int32_t>(p + at + 2), LoadLE<int32_t>(p + at + 6), {}};
    const int16_t n = LoadLE<int16_t>(p + at + 10);
    // The key count is checked against the bytes left before any key is read, which also keeps the
    // next position within size, so size - at cannot wrap on the following round.
    if ((block.kind != kDay && block.kind != kFive && block.kind != kF10) || n < 0 || block.end < block.start ||
        static_cast<size_t>(n) > (size - at - kBlockHead) / kKey)
      return false;
    for (int k = 0; k < n; ++k) AddStocks(m, p + at + kBlockHead + k * kKey, &block.stocks);
    at += kBlockHead + static_cast<size_t>(n) * kKey;
    blocks->push_back(std::move(block));
  }
  // Bytes left over after the last block make the request invalid.
  return at == size;
}

// Gives the exchange's local date as a number, so that dates compare in order: 7 March 2000
// becomes 20000307.
int32_t DateOf(int64_t t) {
  const CivilDate c = CivilFromDay(BarDayAt(t, kSimExchangeUtcOffset).day);
  return c.year * 10000 + c.month * 100 + c.mday;
}

// Packages of one kind: a package is closed before a block would take it past the packet limit.
void Packages(std::vector<SimPacket>* out, uint16_t kind, const std::vector<std::vector<uint8_t>>& blocks) {
  SimPacket package;
  int16_t count = 0;
  // Writes the count into the finished package and moves it out. Resetting count to 0 makes the
  // loop start a new head before the next block.
  auto close = [&] {
    if (count == 0) return;
    StoreLE<int16_t>(package.data() + 8, count);
    out->push_back(std::move(package));
    count = 0;
  };
  for (const std::vector<uint8_t>& b : blocks) {
    // The count > 0 test keeps an empty package from being closed, so a block too large for the
    // limit on its own still goes out, alone.
    if (count > 0 && (package.size() + b.size() > kSimDownloadMaxPacket || count == INT16_MAX)) close();
    if (count == 0) package = Head(kind);
    package.insert(package.end(), b.begin(), b.end());
    ++count;
  }
  close();
}

// The caller must pass n as the number of records in the bytes. Market, code and count make the 9
// bytes that AnswerDownload sets aside when it works out how many bars fit.
std::vector<uint8_t> BarBlock(const SimStock& s, const std::vector<uint8_t>& records, size_t n) {
  std::vector<uint8_t> b;
  b.push_back(s.market);
  b.insert(b.end(), s.code, s.code + 6);
  AppendLE<int16_t>(b, static_cast<int16_t>(n));
  b.insert(b.end(), records.begin(), records.end());
  return b;
}

// Market, code and six zero bytes, then the text's length in bytes as 32 bits and the text without
// a terminator.
std::vector<uint8_t> TextBlock(const SimStock& s) {
  const std::string text = std::string("个股资料 ") + std::string(s.code, 6) + "\r\n";
  std::vector<uint8_t> b;
  b.push_back(s.market);
  b.insert(b.end(), s.code, s.code + 6);
  b.insert(b.end(), 6, 0);
  AppendLE<int32_t>(b, static_cast<int32_t>(text.size()));
  b.insert(b.end(), text.begin(), text.end());
  return b;
}

// Every fourth stock (from the third) pays a dividend of 2 per 10 shares on the middle day of its bars, taking effect
// after that day's close.
std::vector<uint8_t> ExRightsBlock(const SimStock& s, int32_t date) {
  // Always 39 bytes: market, code and a count of 1, followed by a single 30-byte event.
  std::vector<uint8_t> b;
  b.push_back(s.market);
  b.insert(b.end(), s.code, s.code + 6);
  AppendLE<int16_t>(b, 1);
  AppendLE<int32_t>(b, date);
  b.push_back(0x80);
  b.insert(b.end(), 3, 0);
  AppendLE<int16_t>(b, 1);
  b.push_back(0);
  b.insert(b.end(), 3, 0);
  const float value = 2.0f;
  const auto* v = reinterpret_cast<const uint8_t*>(&value);
  b.insert(b.end(), v, v + sizeof value);
  b.insert(b.end(), 12, 0);
  return b;
}

}  // namespace

bool SimPaysDividend(int stock) { return stock % 4 == 2; }

std::vector<uint8_t> StockPackageRecords(const std::vector<ST_KLine>& bars, bool minutes) {
  std::vector<uint8_t> out;
  for (const ST_KLine& k : bars) {
    ST_StkKLine r{};
    const int32_t date = DateOf(k.time);
    // Widened to 64 bits before the offset is added, so a late time cannot overflow.
    const int minute = static_cast<int>((int64_t{k.time} + kSimExchangeUtcOffset) % 86400 / 60);
    // Minute bars drop the year to fit month, day, hour and minute in one number: 09:35 on 7 March
    // is minute 575 and becomes 3070935. Daily bars keep the full yyyymmdd.
    r.date = minutes ? date % 10000 * 10000 + minute / 60 * 100 + minute % 60 : date;
    r.open = k.open;
    r.high = k.high;
    r.low = k.low;
    r.close = k.close;
    r.amount = k.extra;
    r.volume = k.volume;
    const auto* p = reinterpret_cast<const uint8_t*>(&r);
    out.insert(out.end(), p, p + sizeof r);
  }
  return out;
}

std::vector<SimPacket> AnswerDownload(const CSimMarket& m, const CSimChartService& chart, const uint8_t* p, size_t size,
                                      const SimDownloadOptions& options) {
  std::vector<Block> blocks;
  // An invalid request gets no packets at all, not even the start and end.
  if (!Parse(m, p, size, &blocks)) return {};
  std::vector<SimPacket> packages;
  const auto& stocks = m.Stocks();
  for (const Block& b : blocks) {
    std::vector<std::vector<uint8_t>> out, exRights;
    for (int s : b.stocks) {
      const SimStock& stock = stocks[static_cast<size_t>(s)];
      if (b.kind == kF10) {
        out.push_back(TextBlock(stock));
        continue;
      }
      std::vector<ST_KLine> bars = chart.AllBars(m, false, s, b.kind == kDay ? 0x90 : 0x40);
      std::vector<ST_KLine> kept;
      // The filter works on the exchange's local date, so all bars of the first and last day are
      // kept.
      for (const ST_KLine& k : bars) {
        const int32_t d = DateOf(k.time);
        if (d >= b.start && d <= b.end) kept.push_back(k);
      }
      // A block holds at most what fits a packet.
      const size_t fit = (kSimDownloadMaxPacket - 10 - 9) / sizeof(ST_StkKLine);
      // Drops the oldest bars, so a stock with too many keeps its latest ones. The 10 and 9 taken
      // off above are the package head and the block head.
      if (kept.size() > fit) kept.erase(kept.begin(), kept.end() - static_cast<long>(fit));
      // The block's count is a signed 16-bit field, which sets a second limit.
      if (kept.size() > static_cast<size_t>(INT16_MAX)) kept.erase(kept.begin(), kept.end() - INT16_MAX);
      // A stock without bars in the range gets no block, and so no ex-rights block either.
      if (kept.empty()) continue;
      out.push_back(BarBlock(stock, StockPackageRecords(kept, b.kind == kFive), kept.size()));
      // The middle is taken from the bars left after trimming, so its date is always one the
      // client receives: of 5 bars, the third.
      if (b.kind == kDay && SimPaysDividend(s)) exRights.push_back(ExRightsBlock(stock, DateOf(kept[kept.size() / 2].time)));
    }
    Packages(&packages, b.kind, out);
    Packages(&packages, kExRights, exRights);
  }
  // The damage option makes the first package claim 32767 blocks, whatever it holds.
  if (options.damage && !packages.empty()) StoreLE<int16_t>(packages.front().data() + 8, INT16_MAX);
  // The control packets fill a whole request head, as every reply does.
  auto control = [](uint16_t code) {
    SimPacket c = Head(code);
    c.resize(12);
    return c;
  };
  std::vector<SimPacket> replies;
  replies.push_back(control(kStart));
  int64_t total = 0;
  // Summed before the packages are moved out below. It covers their heads as well, but not the
  // control packets.
  for (const SimPacket& pk : packages) total += static_cast<int64_t>(pk.size());
  SimPacket totalPacket = control(kTotal);
  // The total takes bytes 8 to 11, which is why control packets are widened to 12; a sum beyond 32
  // bits is capped.
  StoreLE<int32_t>(totalPacket.data() + 8, static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX)));
  replies.push_back(std::move(totalPacket));
  for (SimPacket& pk : packages) replies.push_back(std::move(pk));
  // With stopEarly the reply simply ends after the data, without the end packet.
  if (!options.stopEarly) replies.push_back(control(kEnd));
  return replies;
}
