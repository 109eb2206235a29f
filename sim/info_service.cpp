/*
 * Turns one stock-information request into one reply packet whose text is composed on the spot
 * from the stock's current figures. The entry function checks the size, finds the stock by its key
 * and picks one of two builders by type: the item directory with its texts, or a single item text.
 * Both builders echo the request's first 8 bytes and its 7-byte stock key. They read the request
 * unchecked, relying on the size test made before them. Nothing is kept between requests.
 */
#include "sim/info_service.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/afx/bytes.h"

namespace {

constexpr uint16_t kF10 = 0x0B10, kItemHistory = 0x0B40, kItemRealtime = 0x0B50;
constexpr int16_t kF10Tag = 29169, kItemTag = 30454;
// A request needs 26 bytes because the builders read up to byte 24. kHead is the block between
// byte 24 and the first directory entry; kItem leaves out the 4-byte index ahead of each entry.
constexpr size_t kRequest = 26, kHead = 49, kItem = 80;

const char* const kTitles[kSimF10Items] = {"最新提示", "公司概况", "财务分析", "股东研究",
                                           "股本结构", "分红扩股", "经营分析", "公司大事"};

// The key is the market byte followed by 6 code bytes, so the same code on another market does not
// match. Gives the position in Stocks(), or -1.
int FindSimStock(const CSimMarket& market, const uint8_t* key) {
  const std::vector<SimStock>& stocks = market.Stocks();
  for (size_t i = 0; i < stocks.size(); ++i)
    if (stocks[i].market == key[0] && std::memcmp(stocks[i].code, key + 1, 6) == 0) return static_cast<int>(i);
  return -1;
}

// A name that fills its field has no terminating zero, so the length is bounded by the field.
std::string Name(const SimStock& s) { return std::string(s.name, strnlen(s.name, sizeof s.name)); }
std::string Code(const SimStock& s) { return std::string(s.code, 6); }

// Units are hundredths: 1234 gives "12.34" and 5 gives "0.05".
std::string Price(int32_t units) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d.%02d", units / 100, units % 100);
  return buf;
}

// The text of company-information item i, over the stock's own figures; item 0 carries the last price.
std::string F10Text(const SimStock& s, int i) {
  const std::string who = Name(s) + "(" + Code(s) + ")";
  char buf[512];
  switch (i) {
    case 0:
      std::snprintf(buf, sizeof buf, "%s 最新提示\r\n\r\n  最新价: %s 元, 昨收: %s 元.\r\n  成交量: %d 手.\r\n", who.c_str(),
                    Price(s.words[8]).c_str(), Price(s.prevClose).c_str(), s.words[9]);
      break;
    case 1:
      // The market byte's high four bits choose the exchange: 1 is Shanghai, anything else is
      // shown as Shenzhen.
      std::snprintf(buf, sizeof buf, "%s 公司概况\r\n\r\n  公司名称: %s股份有限公司\r\n  股票代码: %s\r\n  所属市场: %s\r\n",
                    who.c_str(), Name(s).c_str(), Code(s).c_str(), (s.market >> 4) == 1 ? "上海" : "深圳");
      break;
    default:
      std::snprintf(buf, sizeof buf, "%s %s\r\n\r\n  本栏为模拟资料, 第 %d 项, 按昨收 %s 元编制.\r\n", who.c_str(), kTitles[i], i,
                    Price(s.prevClose).c_str());
      break;
  }
  return buf;
}

void PutItem(SimPacket* out, size_t at, int32_t index, int32_t date, int32_t time, const char* title, int32_t offset, int32_t length) {
  StoreLE<int32_t>(out->data() + at, index);
  uint8_t* item = out->data() + at + 4;
  StoreLE<int32_t>(item, date);
  StoreLE<int32_t>(item + 4, time);
  // At most 63 bytes are copied, so the last byte before the length at 72 is not touched by a long
  // title.
  std::strncpy(reinterpret_cast<char*>(item + 8), title, 63);
  StoreLE<int32_t>(item + 72, length);
  StoreLE<int32_t>(item + 76, offset);
}

SimPacket F10Reply(const CSimMarket& market, const SimStock& s, const uint8_t* p) {
  const int32_t date = LoadLE<int32_t>(p + 19);
  const int16_t hhmm = LoadLE<int16_t>(p + 23);
  // One item is enough only when the terminal's date is the trading date and its time is 150000 /
  // 100 = 1500. Any other pair, a later one included, gets all eight.
  const bool whole = date != market.TradingDate() || hhmm != kSimF10NewestTime / 100;
  const int n = whole ? kSimF10Items : 1;
  std::string text;
  std::vector<std::pair<int32_t, int32_t>> parts;
  for (int i = 0; i < n; ++i) {
    const std::string t = F10Text(s, i);
    // The offset is taken before the text is appended, so it counts from the start of the joined
    // texts, not of the packet.
    parts.push_back({static_cast<int32_t>(text.size()), static_cast<int32_t>(t.size())});
    text += t;
  }
  const size_t itemsAt = 24 + kHead;
  // With all eight items the texts begin at 73 + 8 * 84 = 745.
  SimPacket out(itemsAt + static_cast<size_t>(n) * (4 + kItem) + text.size());
  std::memcpy(out.data(), p, 8);
  StoreLE<int16_t>(out.data() + 8, kF10Tag);
  StoreLE<int16_t>(out.data() + 10, static_cast<int16_t>(n));
  std::memcpy(out.data() + 12, p + 12, 7);
  out[19] = whole ? 1 : 0;
  StoreLE<int32_t>(out.data() + 20, static_cast<int32_t>(text.size()));
  StoreLE<uint16_t>(out.data() + 24, 1);
  std::memcpy(out.data() + 26, s.code, 6);
  for (int i = 0; i < n; ++i)
    PutItem(&out, itemsAt + static_cast<size_t>(i) * (4 + kItem), i, market.TradingDate(), kSimF10NewestTime - i * 100, kTitles[i],
            parts[static_cast<size_t>(i)].first, parts[static_cast<size_t>(i)].second);
  std::memcpy(out.data() + itemsAt + static_cast<size_t>(n) * (4 + kItem), text.data(), text.size());
  return out;
}

SimPacket ItemReply(const SimStock& s, const uint8_t* p, uint16_t type) {
  // The two locators are not looked up; they are just printed into the text.
  const int32_t locator = LoadLE<int32_t>(p + 19);
  const int16_t locator2 = LoadLE<int16_t>(p + 23);
  char buf[512];
  std::snprintf(buf, sizeof buf, "%s %s(%s)\r\n\r\n  第 %d 条 (%d): 昨收 %s 元, 最新价 %s 元.\r\n",
                (type & 0xFFF0) == kItemHistory ? "【个股历史资讯】" : "【个股实时资讯】", Name(s).c_str(), Code(s).c_str(), locator,
                locator2, Price(s.prevClose).c_str(), Price(s.words[8]).c_str());
  const std::string text = buf;
  SimPacket out(21 + text.size());
  std::memcpy(out.data(), p, 8);
  StoreLE<int16_t>(out.data() + 8, kItemTag);
  std::memcpy(out.data() + 10, p + 12, 7);
  StoreLE<int32_t>(out.data() + 17, static_cast<int32_t>(text.size()));
  std::memcpy(out.data() + 21, text.data(), text.size());
  return out;
}

}  // namespace

bool IsSimInfoRequest(uint16_t type) { return type == kF10 || type == kItemHistory || type == kItemRealtime; }

std::vector<SimPacket> AnswerSimInfoRequest(const CSimMarket& market, const uint8_t* p, size_t size) {
  if (p == nullptr || size < kRequest) return {};
  const int s = FindSimStock(market, p + 12);
  if (s < 0) return {};
  const SimStock& stock = market.Stocks()[static_cast<size_t>(s)];
  const uint16_t type = LoadLE<uint16_t>(p);
  if (type == kF10) return {F10Reply(market, stock, p)};
  // Every type other than 0x0B10 lands here, so callers filter with IsSimInfoRequest first.
  return {ItemReply(stock, p, type)};
}
