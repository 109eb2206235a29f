/*
 * Makes up financial news from a seed and the market's names, and answers the terminal's requests
 * for it with scrambled packets. The constructor fills titles_ through Make with rising ids, Push
 * appends more, and Answer selects from that list by id, by hour and category, or by locator.
 * Random choices all draw from the one state behind Next, so adding or moving a draw changes the
 * news that follows. With lateText set, a text reply can wait in heldText_ until a later text
 * request succeeds.
 */
#include "sim/news_service.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/afx/bytes.h"

namespace {

constexpr uint16_t kPush = 0x0A01, kTitles = 0x0A02, kTextToday = 0x0A04, kTextById = 0x6A08;
constexpr uint16_t kCatchUp = 0x6A10, kSupplement = 0x6A02;
constexpr size_t kTitlesHead = 14, kRecord = 101, kTextHead = 12, kPiece = 200;
constexpr int32_t kShanghaiOffset = 8 * 3600;

// Stops at the first zero or at n, so a name that fills its field needs no terminator.
std::string Fixed(const char* p, size_t n) { return std::string(p, strnlen(p, n)); }

// yymmddHH of a time in Shanghai.
int32_t Hour(int32_t t) {
  // The sum is made in 64 bits so that the eight hours cannot overflow a late time. Time 0 is day
  // 0, hour 8, and comes out as 70010108.
  int64_t days = (static_cast<int64_t>(t) + kShanghaiOffset) / 86400;
  const int hour = static_cast<int>(((static_cast<int64_t>(t) + kShanghaiOffset) % 86400) / 3600);
  // Civil date from days since 1970 (H. Hinnant's algorithm).
  days += 719468;
  const int64_t era = days / 146097;
  const int64_t doe = days - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  // Years are counted from March here, which puts the leap day last; January and February
  // therefore belong to the next calendar year, added below.
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  return static_cast<int32_t>((y % 100) * 1000000 + m * 10000 + d * 100 + hour);
}

std::string Format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* pattern, ...) {
  // Longer results are cut to 1023 bytes.
  char buf[1024];
  va_list ap;
  va_start(ap, pattern);
  std::vsnprintf(buf, sizeof buf, pattern, ap);
  va_end(ap);
  return buf;
}

}  // namespace

CSimNews::CSimNews(uint32_t seed, const CSimMarket& market, int32_t now, SimNewsOptions options)
    : rng_(seed * 2654435761u + 0x6A10u), options_(options) {
  for (const SimStock& s : market.Stocks())
    if (s.code[0] >= '0' && s.code[0] <= '9' && s.code[1] != 'A')
      stocks_.push_back(Fixed(s.name, sizeof s.name) + "(" + Fixed(s.code, sizeof s.code) + ")");
  for (const SimContract& c : market.Contracts())
    if (c.name[0] != 0) contracts_.push_back(Fixed(c.name, sizeof c.name));
  // Make takes a remainder by the size of each list, so neither may be empty.
  if (stocks_.empty()) stocks_.push_back("模拟股份(600000)");
  if (contracts_.empty()) contracts_.push_back("沪铜");
  nextId_ = 1000000;
  const int32_t span = options_.days * 86400;
  const int n = std::max(0, options_.titles);
  titles_.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    // Steps of 1 to 3 leave gaps but keep the ids strictly rising, which the binary search in
    // Answer needs.
    nextId_ += 1 + Next() % 3;
    // Spreads the titles evenly: 8000 over ten days lie 108 seconds apart. The product is made in
    // 64 bits because 864000 * 8000 does not fit in 32.
    const int32_t t = now - span + static_cast<int32_t>(static_cast<int64_t>(span) * i / std::max(1, n));
    titles_.push_back(Make(t, nextId_));
  }
}

// A xorshift step. A state of zero would stay zero; the constant added in the constructor gives
// seed 0 a nonzero start.
uint32_t CSimNews::Next() {
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  return rng_;
}

std::vector<int16_t> CSimNews::CategoryTypes(int category) {
  static const std::vector<std::vector<int16_t>> kCategories = {{1}, {2}, {3, 4}, {5}, {6}, {7}, {8, 9}, {10}};
  // Category 7 gives types 8 and 9. The empty list for unknown categories matches no title in
  // Answer.
  if (category < 1 || category > static_cast<int>(kCategories.size())) return {};
  return kCategories[static_cast<size_t>(category - 1)];
}

bool CSimNews::IsNewsRequest(uint16_t type) {
  return type == kCatchUp || type == kSupplement || type == kTextToday || type == kTextById;
}

SimNewsTitle CSimNews::Make(int32_t time, uint32_t id) {
  SimNewsTitle t;
  t.time = time;
  t.id = id;
  t.type = static_cast<int16_t>(1 + Next() % kTypes);
  // Built from the title's position, so it is distinct for each title: position 3 gives 32. Make
  // must therefore run before the title is appended.
  t.locator = static_cast<uint32_t>(titles_.size()) * 7 + 11;
  t.locator2 = static_cast<int16_t>(id % 30000);
  const std::string& stock = stocks_[Next() % stocks_.size()];
  const std::string& contract = contracts_[Next() % contracts_.size()];
  // Lies between 10 and 909, that is 0.10 to 9.09 percent.
  const int pct = static_cast<int>(Next() % 900) + 10;  // hundredths
  const int month = static_cast<int>(Next() % 12) + 1;
  const bool up = Next() % 2 == 0;
  std::string body;
  switch (t.type) {
    case 1: body = Format("%s: 第%d届董事会第%d次会议决议公告", stock.c_str(), 3 + pct % 6, 1 + pct % 20); break;
    case 2: body = Format("%s: 关于股东减持股份的提示性公告", stock.c_str()); break;
    case 3: body = Format("%s: 预计本年净利润同比%s%d.%02d%%", stock.c_str(), up ? "增长" : "下降", pct / 100, pct % 100); break;
    case 4: body = Format("%s: 第三季度报告, 每股收益0.%02d元", stock.c_str(), pct % 100); break;
    case 5: body = Format("午评: 沪指%s%d.%02d%%, 成交%d亿元", up ? "涨" : "跌", pct / 300, pct % 100, 2000 + pct * 7); break;
    case 6: body = Format("%s: 机构给予%s评级", stock.c_str(), up ? "买入" : "增持"); break;
    case 7: body = Format("%s: 持仓%s%d手, 多空分歧加大", contract.c_str(), up ? "增加" : "减少", 1000 + pct * 13); break;
    case 8: body = Format("%d月份工业增加值同比增长%d.%d%%", month, pct / 150, pct % 10); break;
    case 9: body = Format("人民币中间价报7.%04d, 较前日%s%d个基点", 1000 + pct * 3, up ? "上调" : "下调", pct % 90); break;
    default: body = Format("%d月份有色金属产量同比增长%d.%d%%", month, pct / 120, pct % 10); break;
  }
  // A title leads with its column in brackets, 12 bytes, which the information window's heading skips.
  static const char* const kLeads[] = {"【公司公告】", "【市场评论】", "【期货动态】", "【宏观数据】"};
  const int lead = t.type <= 4 || t.type == 6 ? 0 : t.type == 5 ? 1 : t.type == 7 ? 2 : 3;
  t.title = kLeads[lead] + body;
  // TitlePacket copies the whole title into an 82-byte field without checking, so the limit must
  // be kept here.
  if (t.title.size() > 82) t.title.resize(82);
  const uint32_t kind = Next() % 20;
  if (kind == 0) t.flags |= 0x02;
  else if (kind == 1) t.flags |= 0x04;
  const uint32_t form = Next() % 10;
  const std::string para = Format("\t%s。据统计, 相关指标较上月%s%d.%02d个百分点, 市场人士认为影响有限。\r\n", body.c_str(),
                                  up ? "提高" : "回落", pct / 100, pct % 100);
  if (form == 0) {
    t.flags |= 0x10;
    t.text = "<html><body><h3>" + body + "</h3><p>" + para + "</p><p><a href=\"https://news.example.com/" +
             std::to_string(id) + "\">原文</a></p><script>document.title='x';</script></body></html>";
  } else {
    if (form == 1) t.flags |= 0x08;
    t.text = "财经信息\r\n" + body + "\r\n\r\n";
    const int paras = 1 + static_cast<int>(Next() % 6);
    for (int i = 0; i < paras; ++i) t.text += para;
    t.text += "(本信息由模拟主站生成, 仅供测试)\r\n";
  }
  return t;
}

void CSimNews::Scramble(uint8_t* bytes, size_t n, uint32_t id, int16_t piece) {
  // The id and piece number select the key. The value is printed as ten digits and the first two
  // are dropped: 42 would give the key 00000042.
  const uint32_t v = id * 2654435761u + static_cast<uint32_t>(static_cast<uint16_t>(piece)) * 40503u + 0x2545F491u;
  char digits[16];
  std::snprintf(digits, sizeof digits, "%010u", v);
  const char* key = digits + 2;
  uint8_t s[256];
  for (int k = 0; k < 256; ++k) s[k] = static_cast<uint8_t>(k);
  uint8_t j = 0;
  // This is the RC4 key schedule; the loop further down is its generator.
  for (int k = 0; k < 256; ++k) {
    j = static_cast<uint8_t>(j + s[k] + static_cast<uint8_t>(key[k % 8]));
    std::swap(s[k], s[j]);
  }
  auto kept = [](uint8_t b) { return b == 0x00 || b == 0x09 || b == 0x0A || b == 0x0D || b == 0x20; };
  uint8_t i = 0;
  j = 0;
  for (size_t k = 0; k < n; ++k) {
    i = static_cast<uint8_t>(i + 1);
    j = static_cast<uint8_t>(j + s[i]);
    std::swap(s[i], s[j]);
    const uint8_t x = bytes[k] ^ s[static_cast<uint8_t>(s[i] + s[j])];
    // A byte is left alone if it, or its scrambled form, is one of the kept values. The test gives
    // the same result from either side, so a second call with the same id and piece restores the
    // bytes. The generator advances for skipped bytes too, which keeps both sides in step.
    if (!kept(bytes[k]) && !kept(x)) bytes[k] = x;
  }
}

SimPacket CSimNews::TitlePacket(uint16_t type, const std::vector<const SimNewsTitle*>& list) const {
  SimPacket p(kTitlesHead + kRecord * list.size(), 0);
  StoreLE(p.data(), type);
  // For the fault, the count claims three records more than the packet holds; the size stays the
  // same.
  const int32_t n = static_cast<int32_t>(list.size()) + (options_.countPastPacket ? 3 : 0);
  StoreLE(p.data() + 10, n);
  for (size_t r = 0; r < list.size(); ++r) {
    // Swaps the first two records when there are at least two.
    const size_t at = options_.idsOutOfOrder && list.size() > 1 && r < 2 ? 1 - r : r;
    const SimNewsTitle& t = *list[at];
    uint8_t* rec = p.data() + kTitlesHead + kRecord * r;
    // The padding stays as spaces, which Scramble never changes, so undoing the whole field works
    // as well. The title's type serves as the piece number.
    std::memset(rec, ' ', 82);
    std::memcpy(rec, t.title.data(), t.title.size());
    Scramble(rec, t.title.size(), t.id, t.type);
    StoreLE(rec + 82, t.time);
    StoreLE(rec + 86, t.id);
    rec[90] = t.flags;
    StoreLE(rec + 91, t.type);
    StoreLE(rec + 93, t.locator);
    StoreLE(rec + 97, t.locator2);
  }
  return p;
}

SimPacket CSimNews::TextReply(const uint8_t* request, const SimNewsTitle& t) const {
  // Leaves room for the closing zero, so the length is at most 8192 and fits its 16-bit field.
  std::string text = t.text.substr(0, kMaxText - 1);
  const size_t len = text.size() + 1;
  SimPacket p(kTextHead + len, 0);
  std::memcpy(p.data(), request, 10);
  StoreLE(p.data() + 10, static_cast<int16_t>(len));
  std::memcpy(p.data() + kTextHead, text.data(), text.size());
  int16_t piece = 1;
  // Each 200-byte piece restarts the scrambling under its own number, from 1: a length of 450
  // gives pieces of 200, 200 and 50 bytes.
  for (size_t off = 0; off < len; off += kPiece, ++piece)
    Scramble(p.data() + kTextHead + off, std::min(kPiece, len - off), t.id, piece);
  return p;
}

SimPacket CSimNews::Push(int count, int32_t now) {
  std::vector<const SimNewsTitle*> list;
  const size_t first = titles_.size();
  for (int i = 0; i < count; ++i) {
    nextId_ += 1 + Next() % 3;
    titles_.push_back(Make(now, nextId_));
  }
  // Pointers are collected only after the last append, because growing titles_ can move its
  // elements.
  for (size_t i = first; i < titles_.size(); ++i) list.push_back(&titles_[i]);
  return TitlePacket(kPush, list);
}

std::vector<SimPacket> CSimNews::Answer(const uint8_t* p, size_t size) {
  std::vector<SimPacket> out;
  if (size < 19) return out;
  const uint16_t type = LoadLE<uint16_t>(p);
  std::vector<const SimNewsTitle*> list;
  if (type == kCatchUp || type == kSupplement) {
    if (type == kCatchUp) {
      if (size < 24) return out;
      // Both bounds are exclusive, and a before of zero means no upper limit.
      const uint32_t since = LoadLE<uint32_t>(p + 13), before = LoadLE<uint32_t>(p + 20);
      for (const SimNewsTitle& t : titles_)
        if (t.id > since && (before == 0 || t.id < before)) list.push_back(&t);
    } else {
      if (size < 26) return out;
      const std::vector<int16_t> types = CategoryTypes(LoadLE<int16_t>(p + 13));
      // Both ends are inclusive and compared as yymmddHH numbers, as Hour returns them.
      const int32_t start = LoadLE<int32_t>(p + 15), end = LoadLE<int32_t>(p + 22);
      for (const SimNewsTitle& t : titles_) {
        const int32_t h = Hour(t.time);
        if (h >= start && h <= end && std::find(types.begin(), types.end(), t.type) != types.end()) list.push_back(&t);
      }
    }
    // Drops from the front, where the oldest titles are, so the newest 5000 remain.
    if (list.size() > kMostTitles) list.erase(list.begin(), list.end() - static_cast<std::ptrdiff_t>(kMostTitles));
    for (size_t first = 0; first < list.size(); first += kTitlesPerPacket) {
      std::vector<const SimNewsTitle*> part(list.begin() + static_cast<std::ptrdiff_t>(first),
                                             list.begin() + static_cast<std::ptrdiff_t>(std::min(list.size(), first + kTitlesPerPacket)));
      out.push_back(TitlePacket(kTitles, part));
    }
    return out;
  }
  const SimNewsTitle* found = nullptr;
  const uint32_t key = LoadLE<uint32_t>(p + 13);
  const int16_t key2 = LoadLE<int16_t>(p + 17);
  if (type == kTextToday) {
    for (const SimNewsTitle& t : titles_)
      if (t.locator == key && t.locator2 == key2) found = &t;
  } else {
    // Relies on titles_ being in ascending id order; the type must match as well.
    auto it = std::lower_bound(titles_.begin(), titles_.end(), key, [](const SimNewsTitle& t, uint32_t id) { return t.id < id; });
    if (it != titles_.end() && it->id == key && it->type == key2) found = &*it;
  }
  if (found == nullptr) return out;
  SimPacket reply = TextReply(p, *found);
  // The first reply found is held and nothing is sent. The next successful text request sends its
  // own reply first and the held one after it; a request that finds no title leaves it waiting.
  if (options_.lateText && heldText_.empty()) {
    heldText_.push_back(std::move(reply));
    return out;
  }
  out.push_back(std::move(reply));
  for (SimPacket& held : heldText_) out.push_back(std::move(held));
  heldText_.clear();
  return out;
}
