/*
 * Derives a stock's ex-rights events and information items from a seed, the stock's index and the
 * trading date; nothing is kept between calls. The event list, newest first, goes to SimUnadjust,
 * which undoes price adjustment, and to WriteSimExRightsStores, which lays it out as an index and
 * a data file per market. The item list, oldest first, is what AnswerSimInfoIndex filters and
 * packs into one reply.
 */
#include "sim/stock_events.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>

#include "chart/bar_calendar.h"
#include "chart/ex_rights_store.h"
#include "platform/afx/atomic_file.h"
#include "platform/afx/bytes.h"

namespace {

constexpr uint16_t kInfoIndexType = 0x0B20;
constexpr int16_t kInfoIndexTag = 29426;
// The reply head is 12 header bytes and the 7-byte key, 19 in all. Items start at 66, after 47
// bytes of stock data, and take 80 bytes each: date, time and 72 bytes for the title.
constexpr size_t kRequest = 26, kReplyHead = 19, kReplyItems = 66, kItem = 80;
constexpr int kInfoDays = 400;

// Splits YYYYMMDD by division: 20240315 gives 2024, then 202403 % 100 = 3, then 15. Day numbers
// make stepping over month ends plain addition.
int32_t DayOfDate(int32_t date) { return DayFromCivil(date / 10000, date / 100 % 100, date % 100); }
int32_t DateOfDay(int32_t day) {
  const CivilDate c = CivilFromDay(day);
  return c.year * 10000 + c.month * 100 + c.mday;
}
int32_t NextWeekday(int32_t day) {
  while (WeekdayOf(day) == 0 || WeekdayOf(day) == 6) ++day;
  return day;
}

// Each input gets its own odd multiplier, so swapping a and b changes the result. Callers pass a
// fixed stream number as a (7 for events, 11 for items), which seeds the two lists of one stock
// differently.
uint32_t Mix(uint32_t seed, uint32_t a, uint32_t b) {
  uint32_t h = seed * 0x9E3779B1u ^ a * 0x85EBCA77u ^ b * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  return h ^ (h >> 12);
}

bool IsAShare(const SimStock& s) { return s.attr == 2; }

std::string Name(const SimStock& s) { return std::string(s.name, strnlen(s.name, sizeof s.name)); }

const char* const kInfoTitles[] = {"董事会决议公告", "年度报告摘要", "季度报告", "关于召开股东大会的通知", "股东大会决议公告",
                                   "分红派息实施公告", "业绩预告", "重大合同公告", "股份质押公告", "澄清公告"};

}  // namespace

// The high nibble of the market byte picks the market, the low one the category: 0x12 is market 0,
// category 2, and 0x1F is clamped to category 5. The result is at least 1, so callers may divide
// by it. An index outside Stocks() throws from at().
int32_t SimPriceUnit(const CSimMarket& m, int stock) {
  const SimStock& s = m.Stocks().at(static_cast<size_t>(stock));
  const int market = (s.market >> 4) == 1 ? 0 : 1;
  const int cat = std::clamp(s.market & 0x0F, 0, 5);
  return std::max<int32_t>(m.Categories(market)[cat].divisor, 1);
}

std::vector<SimExRightsEvent> SimStockExRights(const CSimMarket& m, uint32_t seed, int stock) {
  std::vector<SimExRightsEvent> events;
  const SimStock& s = m.Stocks().at(static_cast<size_t>(stock));
  if (!IsAShare(s)) return events;
  std::mt19937 rng(Mix(seed, 7u, static_cast<uint32_t>(stock)));
  const int32_t yesterday = DayOfDate(m.TradingDate()) - 1;
  const int32_t year = m.TradingDate() / 10000;
  const float price = static_cast<float>(s.prevClose) / static_cast<float>(SimPriceUnit(m, stock));
  // Ten years are walked, the trading year included. A year dropped by the one-in-five draw loses
  // its rights issue as well.
  for (int y = year - 9; y <= year; ++y) {
    if (rng() % 5 == 0) continue;
    SimExRightsEvent e;
    // Days stop at 28, so the date exists in either month; a weekend date then moves on to the
    // next weekday.
    e.date = DateOfDay(NextWeekday(DayFromCivil(y, 6 + static_cast<int>(rng() % 2), 1 + static_cast<int>(rng() % 28))));
    // About 2% of the price a year, in tenths of a yuan per 10 shares.
    e.dividend = std::max(1.0f, std::round(price * 2.0f)) / 10.0f;
    // One draw decides both: 0 gives a bonus of 2 to 5, 1 a transfer of 3 to 10, and 2 to 5
    // neither, so an event does not carry both.
    const uint32_t shares = rng() % 6;
    if (shares == 0) e.bonus = static_cast<float>(2 + rng() % 4);
    if (shares == 1) e.transfer = static_cast<float>(3 + rng() % 8);
    // The date is tested after the draws, so an event left out does not shift the random numbers
    // of what follows.
    if (DayOfDate(e.date) < yesterday) events.push_back(e);
    if (rng() % 8 == 0) {
      SimExRightsEvent r;
      r.date = DateOfDay(NextWeekday(DayFromCivil(y, 3, 1 + static_cast<int>(rng() % 28))));
      r.rightsRatio = static_cast<float>(2 + rng() % 2);
      // Half the share price, in tenths of a yuan: 12.00 yuan gives 60 tenths, 6.0.
      r.rightsPrice = std::max(1.0f, std::round(price * 5.0f)) / 10.0f;
      if (DayOfDate(r.date) < yesterday) events.push_back(r);
    }
  }
  // A year's March rights issue is added after its summer event, so the list needs sorting.
  // SimUnadjust relies on newest first.
  std::sort(events.begin(), events.end(), [](const SimExRightsEvent& a, const SimExRightsEvent& b) { return a.date > b.date; });
  return events;
}

// Undoes the events after date, the newest first, since forward adjustment applied that one last.
// With unit 100, a dividend of 2.5 and a transfer of 5, 1000 becomes 1000 * 1.5 + 25 = 1525. A
// rights issue takes off what holders paid for the new shares. Rounding happens once, at the end,
// so errors do not add up.
int32_t SimUnadjust(int32_t adjusted, int32_t date, const std::vector<SimExRightsEvent>& events, int32_t unit) {
  double p = adjusted;
  for (const SimExRightsEvent& e : events) {
    // A price of the event day itself is already ex-rights, so an equal date stops the walk too.
    if (e.date <= date) break;
    const double u = unit;
    const double ratio = (e.bonus + e.transfer) / 10.0 + e.rightsRatio / 10.0;
    p = p * (1 + ratio) + e.dividend * u / 10 - static_cast<double>(e.rightsPrice) * u * (e.rightsRatio / 10.0);
  }
  return static_cast<int32_t>(std::lround(p));
}

std::vector<SimInfoItem> SimStockInfoItems(const CSimMarket& m, uint32_t seed, int stock) {
  std::vector<SimInfoItem> items;
  const SimStock& s = m.Stocks().at(static_cast<size_t>(stock));
  std::mt19937 rng(Mix(seed, 11u, static_cast<uint32_t>(stock)));
  const int32_t today = DayOfDate(m.TradingDate());
  for (int32_t day = today - kInfoDays; day <= today; ++day) {
    if (WeekdayOf(day) == 0 || WeekdayOf(day) == 6) continue;
    // About one weekday in twelve gets an item. The trading date skips the draw, so as a weekday
    // it has its item whatever the seed.
    if (day != today && rng() % 12 != 0) continue;
    SimInfoItem it;
    it.date = DateOfDay(day);
    // Earlier items fall between 08:00:00 and 17:59:59; the trading date's is fixed.
    it.time = day == today ? 153015 : (8 + static_cast<int32_t>(rng() % 10)) * 10000 + static_cast<int32_t>(rng() % 60) * 100 +
                                          static_cast<int32_t>(rng() % 60);
    it.title = Name(s) + kInfoTitles[rng() % (sizeof kInfoTitles / sizeof kInfoTitles[0])];
    // 63 bytes fit the item's 72-byte title space and leave zeros behind the text.
    if (it.title.size() > 63) it.title.resize(63);
    items.push_back(std::move(it));
  }
  return items;
}

// info index request -> ST_ReqHead (tag 29426), 7-byte key, int32 date, int16 time / 100, 0
std::vector<SimPacket> AnswerSimInfoIndex(const CSimMarket& m, uint32_t seed, const uint8_t* p, size_t size,
                                          SimInfoIndexFault fault) {
  if (p == nullptr || size < kRequest || fault == SimInfoIndexFault::kWithhold) return {};
  int stock = -1;
  const std::vector<SimStock>& stocks = m.Stocks();
  for (size_t i = 0; i < stocks.size(); ++i)
    if (stocks[i].market == p[12] && std::memcmp(stocks[i].code, p + 13, 6) == 0) stock = static_cast<int>(i);
  if (stock < 0) return {};
  const int32_t date = LoadLE<int32_t>(p + 19);
  // The request holds hhmm: 1530 becomes 153000, the start of that minute, so an item at 153015
  // that day is still sent.
  const int32_t time = LoadLE<int16_t>(p + 23) * 100;
  const bool whole = date == 0;
  std::vector<SimInfoItem> items = SimStockInfoItems(m, seed, stock);
  if (!whole) {
    items.erase(std::remove_if(items.begin(), items.end(),
                               [&](const SimInfoItem& it) { return it.date < date || (it.date == date && it.time <= time); }),
                items.end());
  }
  // Zero-filled, so bytes not written below, such as the rest of a title, go out as zeros.
  SimPacket out(kReplyItems + items.size() * kItem, 0);
  StoreLE<uint16_t>(out.data(), static_cast<uint16_t>(kInfoIndexType | (whole ? 1 : 0)));
  std::memcpy(out.data() + 2, p + 2, 6);
  StoreLE<int16_t>(out.data() + 8, kInfoIndexTag);
  // kDamage announces five items more than the packet holds; its length and the second count, at
  // +44 of the stock data, stay true.
  const size_t n = items.size() + (fault == SimInfoIndexFault::kDamage ? 5 : 0);
  StoreLE<int16_t>(out.data() + 10, static_cast<int16_t>(n));
  std::memcpy(out.data() + 12, p + 12, 7);
  const SimStock& s = stocks[static_cast<size_t>(stock)];
  std::memcpy(out.data() + kReplyHead, s.code, 6);
  std::memcpy(out.data() + kReplyHead + 6, s.name, sizeof s.name);
  StoreLE<int16_t>(out.data() + kReplyHead + 44, static_cast<int16_t>(items.size()));
  out[kReplyHead + 46] = 1;
  for (size_t i = 0; i < items.size(); ++i) {
    uint8_t* at = out.data() + kReplyItems + i * kItem;
    StoreLE<int32_t>(at, items[i].date);
    StoreLE<int32_t>(at + 4, items[i].time);
    std::memcpy(at + 8, items[i].title.data(), items[i].title.size());
  }
  return {out};
}

bool WriteSimExRightsStores(const CSimMarket& m, uint32_t seed, const std::string& folder) {
  std::string base = folder;
  if (!base.empty() && base.back() != '/') base += '/';
  std::error_code ec;
  // A failure here is not looked at; it shows when the files cannot be written.
  std::filesystem::create_directories(base, ec);
  const std::vector<SimStock>& stocks = m.Stocks();
  for (int market = 0; market < 2; ++market) {
    std::vector<size_t> order;
    for (size_t i = 0; i < stocks.size(); ++i)
      if (((stocks[i].market >> 4) == 1) == (market == 0)) order.push_back(i);
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return std::memcmp(stocks[a].code, stocks[b].code, 6) < 0; });
    std::string data, idx;
    for (size_t i : order) {
      ST_ExRightsIdx e{};
      std::memcpy(e.code, stocks[i].code, 6);
      // Stays -1 for a stock without events, which still gets its index record.
      e.offset = -1;
      std::vector<ST_ExRightsEvent> heads;
      std::vector<ST_ExRightsDetail> details;
      for (const SimExRightsEvent& ev : SimStockExRights(m, seed, static_cast<int>(i))) {
        // The first-detail index counts within this stock's own details, so it is taken before
        // this event adds any.
        ST_ExRightsEvent h{0, ev.date, static_cast<int16_t>(details.size()), 0};
        // Zero values leave no detail, and detailCount grows only with those stored.
        const auto add = [&](uint8_t kind, float value) {
          if (value <= 0) return;
          details.push_back({kind, value});
          ++h.detailCount;
        };
        add(0, ev.dividend);
        add(EXDETAIL_SHARES, ev.bonus);
        add(EXDETAIL_SHARES | EXDETAIL_TRANSFER, ev.transfer);
        add(EXDETAIL_RIGHTS | EXDETAIL_SHARES, ev.rightsRatio);
        add(EXDETAIL_RIGHTS, ev.rightsPrice);
        heads.push_back(h);
      }
      if (!heads.empty()) {
        // The offset names the zero byte that opens the stock's block; the event heads and then
        // the details follow it.
        e.offset = static_cast<int32_t>(data.size());
        e.events = static_cast<int16_t>(heads.size());
        e.details = static_cast<int16_t>(details.size());
        data.push_back('\0');
        data.append(reinterpret_cast<const char*>(heads.data()), heads.size() * sizeof(ST_ExRightsEvent));
        data.append(reinterpret_cast<const char*>(details.data()), details.size() * sizeof(ST_ExRightsDetail));
      }
      idx.append(reinterpret_cast<const char*>(&e), sizeof e);
    }
    const std::string stem = base + (market == 0 ? "ZiveSh" : "ZiveSz");
    // The data file goes first: when it fails, the index that points into it is not written. A
    // failure in the second market leaves the first one's files in place.
    if (!WriteFileAtomic(stem + ".dat", data.data(), data.size()) || !WriteFileAtomic(stem + ".Idx", idx.data(), idx.size())) return false;
  }
  return true;
}
