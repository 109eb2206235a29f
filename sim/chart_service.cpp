/*
 * Answers chart requests of a simulated market with bars, ticks and minute trends. Past days are
 * not stored: they are drawn again from the seed for each request, so equal inputs give equal
 * bars. Today's trading lives in today_, which SeedToday fills up to the clock and Observe extends
 * from the market's changed quotes. Answer decodes a request, gathers bars or ticks, cuts out the
 * block asked for and packs it; oldestSent_ and oldestTick_ remember where a repeated request goes
 * on. The history writer at the end saves the same generated days as files.
 */
#include "sim/chart_service.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <utility>

#include "chart/bar_calendar.h"
#include "platform/afx/atomic_file.h"
#include "platform/afx/bytes.h"
#include "sim/bar_generator.h"
#include "sim/market_hours.h"
#include "sim/stock_events.h"

namespace {

constexpr uint16_t kInfoIndex = 0x0B20;
constexpr size_t kHead = 12;
constexpr size_t kTail = 8;
constexpr size_t kMaxBlocks = 4096;

// Saturates instead of wrapping, so a volume or amount sum past the int32 range stays at the limit
// and does not turn negative.
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Splits a decimal date: 20240315 gives year 2024, month 3 and day 15.
int32_t DayOfDate(int32_t date) { return DayFromCivil(date / 10000, date / 100 % 100, date % 100); }
// Midnight on the exchange's clock, as UTC seconds; LocalDay adds the same offset back, so the two
// are inverses for a midnight.
int64_t MidnightOf(int32_t day) { return static_cast<int64_t>(day) * 86400 - kSimExchangeUtcOffset; }
int32_t LocalDay(int64_t t) { return BarDayAt(t, kSimExchangeUtcOffset).day; }
int32_t DateOfDay(int32_t day) {
  const CivilDate c = CivilFromDay(day);
  return c.year * 10000 + c.month * 100 + c.mday;
}
bool IsWeekday(int32_t day) { return WeekdayOf(day) != 0 && WeekdayOf(day) != 6; }

// Hashes the seed with two numbers into a generator seed; the unsigned products wrap by
// definition. History stays the same between requests only because equal arguments give equal
// results, so a change here redraws all generated prices.
uint32_t Mix(uint32_t seed, uint32_t a, uint32_t b) {
  uint32_t h = seed * 0x9E3779B1u ^ a * 0x85EBCA77u ^ b * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  return h ^ (h >> 12);
}

// The stock's category in its market's table: the trading sections of its minutes.
const SimCategory& CategoryOf(const CSimMarket& m, const SimStock& s) {
  const int market = (s.market >> 4) == 1 ? 0 : 1;
  // Attributes 1 to 6 pick entries 0 to 5; zero or less falls back to entry 0 and larger ones to
  // entry 5, which keeps the lookup within six entries.
  const int cat = s.attr <= 0 ? 0 : std::min(s.attr - 1, 5);
  return m.Categories(market)[cat];
}

// The minute of the day at which a stock's trading-minute index ends.
int MinuteOfIndex(const SimCategory& c, int index) {
  // The index counts trading minutes, so the lunch break has to be added back. With sections 570
  // to 690 and 780 to 900, index 120 gives 690, index 121 gives 691 + 90 = 781, and index 240
  // gives 900. Larger indexes stay at the close.
  int r = index + c.open1;
  if (r <= c.close1) return r;
  r += c.open2 - c.close1;
  return std::min<int>(r, c.close2);
}

// A contract's sections of the day: its trading hours, night first; a market that no hours name
// keeps the common futures day.
std::vector<SimSection> FuturesSections(const SimContract& c, int32_t day) {
  const SimHours hours = SimContractHours(c.market, c.code);
  // In minutes of the day: 9:00 to 10:15, 10:30 to 11:30 and 13:30 to 15:00.
  if (hours.day == nullptr) return {{540, 615}, {630, 690}, {810, 900}};
  return hours.Sections(day);
}

// The leading indicator's averages after a day's minute closes, stepped from its first minute as
// the terminal steps them: the 12- and 26-minute averages and the 9-minute signal of their difference.
void LeadAfter(const std::vector<ST_KLine>& minutes, double* a12, double* a26, double* signal) {
  *a12 = *a26 = *signal = 0;
  for (size_t k = 0; k < minutes.size(); ++k) {
    const double p = minutes[k].close;
    // The first 12 closes are summed and the twelfth turns the sum into a plain average; from then
    // on a close moves it by 2/13 of the distance. Before that the value is a sum and not yet an
    // average.
    if (k < 11) *a12 += p;
    else if (k == 11) *a12 = (*a12 + p) / 12;
    else *a12 += (p - *a12) * 2 / 13;
    if (k < 25) {
      *a26 += p;
    } else if (k == 25) {
      *a26 = (*a26 + p) / 26;
      *signal = *a12 - *a26;
    } else {
      *a26 += (p - *a26) * 2 / 27;
      const double d = *a12 - *a26;
      // The signal sums the nine differences of k = 25 to 33 and becomes their average at k = 33.
      // A day therefore needs at least 34 minutes before the three results can be used, which
      // SeedToday checks.
      if (k < 33) *signal += d;
      else if (k == 33) *signal = (*signal + d) / 9;
      else *signal += (d - *signal) * 0.2;
    }
  }
}

// Consecutive bars folded into one per group: the first open, the extremes, the last close, time
// and last field, the summed volume.
template <typename GroupOf>
std::vector<ST_KLine> Fold(const std::vector<ST_KLine>& bars, GroupOf group, bool sumExtra) {
  std::vector<ST_KLine> out;
  int64_t current = INT64_MIN;
  for (const ST_KLine& b : bars) {
    // The group is asked once per bar and in order; the custom-day grouping in Bars counts its
    // calls and depends on this. A key that comes back after a different one starts a new bar.
    const int64_t g = group(b);
    if (out.empty() || g != current) {
      out.push_back(b);
      current = g;
      continue;
    }
    ST_KLine& o = out.back();
    o.time = b.time;
    o.high = std::max(o.high, b.high);
    o.low = std::min(o.low, b.low);
    o.close = b.close;
    o.volume = Clamp32(int64_t{o.volume} + b.volume);
    // Folds of minutes sum this field for stocks, where it is an amount, and keep the last value
    // for futures, where it is open interest.
    o.extra = sumExtra ? Clamp32(int64_t{o.extra} + b.extra) : b.extra;
  }
  return out;
}

void PutBar(SimPacket& p, size_t at, const ST_KLine& b) { std::memcpy(p.data() + at, &b, sizeof b); }

// The terminal names the day file of a contract with open interest after its variety and month: the
// year digit becomes '0', or '1' for an odd year of four varieties.
std::string FuturesFileName(const SimContract& c) {
  std::string name(c.code, 6);
  if (c.varietyFlags & 0x02) {
    // The low bit of a digit character equals the digit's parity, so code 322505 becomes 322105
    // while 322405 becomes 322005.
    const bool one = name.compare(0, 3, "322") == 0 || name.compare(0, 3, "282") == 0 ||
                     name.compare(0, 3, "186") == 0 || name.compare(0, 3, "741") == 0;
    name[3] = (name[3] & 1) && one ? '1' : '0';
  }
  return name;
}

}  // namespace

namespace {

// A comparison chart's leg request: a bar request with bits 14 and 3 set.
bool IsLegRequest(uint16_t type) { return (type & kSimLegBits) == kSimLegBits; }

}  // namespace

bool CSimChartService::IsChartRequest(uint16_t type) {
  if (type == kInfoIndex || type == kSimDayTrendRequest) return true;
  // The leg bits go first, so a leg is judged by the bar request inside it: 0x4919 becomes 0x0911,
  // which is base 0x0900, code 0x10, variant 1. In the variant, bit 0 asks for a tail and bits 0
  // and 1 together for the trend block, so 2 alone is refused.
  if (IsLegRequest(type)) type = static_cast<uint16_t>(type & ~kSimLegBits);
  const uint16_t base = type & 0xFF00;
  const int code = type & 0xF0;
  const int variant = type & 0x0F;
  return (base == 0x0900 || base == 0x8900) && ((code >= 0x10 && code <= 0xB0) || code == kSimTickCode) &&
         (variant == 0 || variant == 1 || variant == 3);
}

// Appends one tick to the instrument's list for today. What the bid, ask and volume fields hold
// depends on the chart flags: with bit 2 set they carry the two quotes and no volume, otherwise
// the volume of this step. Observe calls it after the minute bar has been updated.
void CSimChartService::AddTrade(Instrument ins, const int32_t* w, int32_t time, int32_t volumeStep, int32_t oiChange,
                                uint8_t side, uint8_t chartFlags) {
  ST_TickRec r{};
  r.time = time;
  r.dayVolume = w[9];
  r.last = w[8];
  r.direction = static_cast<char>(side);
  if (chartFlags & 0x04) {
    r.bid = w[11];
    r.ask = w[17];
  } else {
    r.volume = volumeStep;
    // An exact match, not a bit test: with the flag value 2 alone, ask carries open interest and
    // bid the difference of words 23 and 24. SeedToday fills the same fields under the same
    // condition.
    if (ins.futures && chartFlags == 0x02) {
      r.ask = w[23];
      r.bid = w[23] - w[24];
      r.oiChange = static_cast<int16_t>(oiChange);
      // The change is split into its low 16 bits and the next 8. A change of 70000 is 0x11170,
      // stored as 0x1170 and 1; a negative change keeps its sign in the high byte.
      r.oiChangeHigh = static_cast<uint8_t>(static_cast<uint32_t>(oiChange) >> 16);
    }
  }
  std::deque<ST_TickRec>& trades = today_[ins].trades;
  trades.push_back(r);
  if (trades.size() > kSimMaxTicks) trades.pop_front();
}

// Seconds to take off a contract's day times before they leave the service. An index outside the
// table, or a market without an entry, gives 0 and leaves the times as they are.
int32_t CSimChartService::ExchangeOffset(const CSimMarket& m, int contract) {
  if (contract < 0 || contract >= static_cast<int>(m.Contracts().size())) return 0;
  const uint8_t market = m.Contracts()[static_cast<size_t>(contract)].market;
  for (const SimQhMarket& q : m.QhMarkets())
    if (q.market == market) return q.sessionOffset;
  return 0;
}

// Draws the daily bars before the trading date, oldest first, from the seed, the kind and the
// index. Nothing is cached, so a call costs the whole walk. The index must be valid, because the
// table lookup throws otherwise.
std::vector<ST_KLine> CSimChartService::DayHistory(const CSimMarket& m, bool futures, int index) const {
  int32_t base = 0, tick = 1;
  if (futures) {
    const SimContract& c = m.Contracts().at(static_cast<size_t>(index));
    base = c.priceBase;
    tick = std::max(c.tick, 1);
  } else {
    const SimStock& s = m.Stocks().at(static_cast<size_t>(index));
    base = s.prevClose;
    tick = (s.market & 0x0F) == 0 ? 100 : 1;
  }
  // At least ten ticks, so that a missing or tiny price still leaves the walk room above its floor
  // of one tick.
  base = std::max(base, tick * 10);
  // The draws below are taken in a fixed order from one stream. Adding, removing or moving a draw
  // changes the bars of all older days.
  std::mt19937 rng(Mix(seed_, futures ? 1u : 2u, static_cast<uint32_t>(index)));
  std::vector<int32_t> days;
  // Starts the day before the trading date; today's bar is added by Bars from the live quote.
  int32_t day = DayOfDate(m.TradingDate()) - 1;
  const int32_t first = day - kSimHistoryYears * 365;
  for (; day > first; --day)
    if (IsWeekday(day)) days.push_back(day);
  std::vector<ST_KLine> bars(days.size());
  // Walked backwards from yesterday's close at the price base; each day moves about half a percent.
  const int32_t step = std::max(tick, base / 200 / tick * tick);
  int32_t close = base;
  int32_t openInterest = futures ? m.Contracts()[static_cast<size_t>(index)].openInterest : 0;
  for (size_t i = 0; i < days.size(); ++i) {
    // The walk runs from newest to oldest while the result is oldest first, so day i is stored i
    // places from the end.
    ST_KLine& b = bars[days.size() - 1 - i];
    // A whole number of steps from -span to span: move(3) draws 0 to 6 and takes 3 off.
    const auto move = [&](int span) { return (static_cast<int>(rng() % static_cast<uint32_t>(2 * span + 1)) - span) * step; };
    b.time = Clamp32(MidnightOf(days[i]));
    b.close = close;
    b.open = std::max(close + move(3), tick);
    b.high = std::max(b.open, b.close) + static_cast<int32_t>(rng() % 3) * step;
    b.low = std::max(std::min(b.open, b.close) - static_cast<int32_t>(rng() % 3) * step, tick);
    b.volume = static_cast<int32_t>(kSimDayLotsLeast + rng() % kSimDayLotsSpan);
    if (futures) {
      // The bar takes the value at its own day's end, and the change after it leads to the day
      // before, since the walk goes back in time. It moves by at most 1000 and stops at zero.
      b.extra = openInterest;
      openInterest = std::max(openInterest + static_cast<int32_t>(rng() % 2001) - 1000, 0);
    } else {
      b.extra = Clamp32(int64_t{b.volume} * b.close / 100);
    }
    // A price that drifts too low turns back up, so ten years never reach the floor.
    close = b.open + (b.open < base / 4 ? step : -move(1));
    close = std::max(close, tick);
  }
  // The walk is the forward-adjusted history: each day before an ex-rights event trades at its price
  // before the event, so the bars step there and forward adjustment joins them again.
  if (!futures) {
    const std::vector<SimExRightsEvent> events = SimStockExRights(m, seed_, index);
    const int32_t unit = SimPriceUnit(m, index);
    for (ST_KLine& b : bars) {
      if (events.empty()) break;
      const int32_t date = DateOfDay(LocalDay(b.time));
      // Holds when the events come newest first: a day on or after the first one's date has no
      // later event to undo.
      if (date >= events.front().date) continue;
      b.open = SimUnadjust(b.open, date, events, unit);
      b.high = SimUnadjust(b.high, date, events, unit);
      b.low = SimUnadjust(b.low, date, events, unit);
      b.close = SimUnadjust(b.close, date, events, unit);
      // The amount was taken from the adjusted close, so it is worked out again from the price now
      // stored.
      b.extra = Clamp32(int64_t{b.volume} * b.close / 100);
    }
  }
  return bars;
}

// Spreads today's minute bars over arrays indexed by trading minute and cut at points. Minutes
// without a trade stay 0, unlike the trend block of BarReply, which repeats the last price. With
// trades at 0 and 3 the arrays have four entries, and 1 and 2 are 0. False means there is nothing
// to show and the outputs are untouched.
bool CSimChartService::StockMinutes(int s, std::vector<int32_t>* close, std::vector<int32_t>* cum, int points) const {
  const auto it = today_.find(Instrument{false, s});
  if (it == today_.end() || it->second.minutes.empty()) return false;
  const Today& t = it->second;
  const int last = std::min(t.minutes.back().time, points - 1);
  if (last < 0) return false;
  close->assign(static_cast<size_t>(last) + 1, 0);
  cum->assign(static_cast<size_t>(last) + 1, 0);
  for (size_t i = 0; i < t.minutes.size(); ++i) {
    const int32_t m = t.minutes[i].time;
    if (m < 0 || m > last) continue;
    (*close)[static_cast<size_t>(m)] = t.minutes[i].close;
    (*cum)[static_cast<size_t>(m)] = t.minuteCumVolume[i];
  }
  return true;
}

// Compares the market's quotes with what was last recorded and stores the difference, so it has to
// run after the quotes move. Several changes between two calls merge into one step.
void CSimChartService::Observe(const CSimMarket& m) {
  // Puts one quote into today's record. For stocks the bucket is the trading-minute index, for
  // futures the start of the minute in seconds; a new bucket opens a new bar.
  const auto fold = [this](Instrument ins, int32_t minute, int64_t bucket, int32_t price, int32_t dayVolume,
                           int32_t dayAmount, int32_t openInterest, int32_t unit, uint8_t side) {
    Today& t = today_[ins];
    // A day volume lower than the one seen counts as no trade instead of a negative one.
    const int32_t volumeStep = std::max(dayVolume - t.lastDayVolume, 0);
    const int32_t amountStep = std::max(dayAmount - t.lastDayAmount, 0);
    const bool sameMinute = !t.minutes.empty() && t.minutes.back().time == bucket;
    // The minute bars and the cumulative volumes are parallel lists, read with one index
    // elsewhere, so they must grow and shrink together.
    if (!sameMinute && t.minutes.size() >= kSimMaxTodayMinutes) {
      t.minutes.erase(t.minutes.begin());
      t.minuteCumVolume.erase(t.minuteCumVolume.begin());
    }
    if (!sameMinute) {
      t.minutes.push_back(ST_KLine{Clamp32(bucket), price, price, price, price, 0, 0});
      t.minuteCumVolume.push_back(dayVolume);
    }
    ST_KLine& b = t.minutes.back();
    b.high = std::max(b.high, price);
    b.low = std::min(b.low, price);
    b.close = price;
    // Bars count lots while the cumulative list keeps the raw volume: a step of 300 with unit 100
    // adds 3 here and 300 there.
    b.volume = Clamp32(int64_t{b.volume} + volumeStep / unit);
    b.extra = ins.futures ? openInterest : Clamp32(int64_t{b.extra} + amountStep);
    t.minuteCumVolume.back() = dayVolume;
    if (volumeStep > 0) {
      // BarReply reserves room for exactly this many ticks, so the oldest has to go before another
      // is added.
      if (t.ticks.size() == static_cast<size_t>(kSimReplyTicks)) t.ticks.erase(t.ticks.begin());
      t.ticks.push_back({minute, price, volumeStep, dayVolume, openInterest - t.lastOpenInterest, side});
    }
    // Updated last, because the steps and the open interest change above are measured against the
    // previous values.
    t.lastDayVolume = dayVolume;
    t.lastDayAmount = dayAmount;
    t.lastOpenInterest = openInterest;
  };
  const std::vector<SimStock>& stocks = m.Stocks();
  for (size_t i = 0; i < stocks.size(); ++i) {
    const SimStock& s = stocks[i];
    auto it = today_.find({false, static_cast<int>(i)});
    const int32_t seenVolume = it == today_.end() ? 0 : it->second.lastDayVolume;
    // Relies on an instrument in today_ having at least one minute bar; the first quote of an
    // unseen stock is compared with yesterday's close instead.
    const int32_t seenPrice = it == today_.end() ? s.prevClose : it->second.minutes.back().close;
    if (s.words[9] == seenVolume && s.words[8] == seenPrice) continue;
    const SimCategory& c = CategoryOf(m, s);
    const int32_t index = std::clamp<int32_t>(s.words[1], 0, c.minutes);
    // A falling price counts as a sale; a rising or unchanged one, or the first one seen, as a
    // purchase.
    const uint8_t side = it != today_.end() && s.words[8] < seenPrice ? 'S' : 'B';
    fold({false, static_cast<int>(i)}, index, index, s.words[8], s.words[9], s.words[10], 0, s.attr > 0 ? s.attr : 100,
         side);
    // A price change without volume updates the minute bar but makes no tick.
    if (s.words[9] > seenVolume) {
      const int64_t midnight = MidnightOf(DayOfDate(m.TradingDate()));
      AddTrade({false, static_cast<int>(i)}, s.words, Clamp32(midnight + int64_t{MinuteOfIndex(c, index)} * 60),
               s.words[9] - seenVolume, 0, side, 0);
    }
  }
  const std::vector<SimContract>& contracts = m.Contracts();
  for (size_t i = 0; i < contracts.size(); ++i) {
    const SimContract& c = contracts[i];
    auto it = today_.find({true, static_cast<int>(i)});
    const int32_t seenVolume = it == today_.end() ? 0 : it->second.lastDayVolume;
    const int32_t seenPrice = it == today_.end() ? c.priceBase : it->second.minutes.back().close;
    if (c.words[9] == seenVolume && c.words[8] == seenPrice) continue;
    // Without this the first tick would report the whole open interest as its change.
    if (it == today_.end()) today_[{true, static_cast<int>(i)}].lastOpenInterest = c.words[23];
    // Read before the fold below, which overwrites the stored value.
    const int32_t seenOpenInterest = today_[{true, static_cast<int>(i)}].lastOpenInterest;
    const uint8_t side = c.words[8] < seenPrice ? 'S' : 'B';
    // The time is cut down to the minute: 125 seconds fall into the bucket that starts at 120.
    fold({true, static_cast<int>(i)}, c.words[1], int64_t{c.words[1]} / 60 * 60, c.words[8], c.words[9], 0, c.words[23], 1,
         side);
    if (c.words[9] > seenVolume) {
      AddTrade({true, static_cast<int>(i)}, c.words, std::max(c.words[1], 0), c.words[9] - seenVolume,
               c.words[23] - seenOpenInterest, side, c.varietyFlags);
    }
  }
}

void CSimChartService::StockToday(int stock, std::vector<ST_KLine>* minutes, std::vector<int32_t>* cumVolume) const {
  // Cleared first, so a stock without trades today gives two empty lists and not the caller's old
  // content.
  minutes->clear();
  cumVolume->clear();
  auto it = today_.find({false, stock});
  if (it == today_.end()) return;
  *minutes = it->second.minutes;
  *cumVolume = it->second.minuteCumVolume;
}

// Starts the day as if trading had run until the market's clock: per instrument it draws a day
// bar, breaks it into minutes, stores those that have ended and hands the resulting quote to the
// market. It replaces what Observe had gathered for the instruments it seeds, so it belongs before
// the first Observe.
void CSimChartService::SeedToday(CSimMarket& m) {
  const int32_t today = DayOfDate(m.TradingDate());
  const int64_t midnight = MidnightOf(today);
  const int64_t clock = m.QuoteTime();
  // A day bar for today drawn like the history's, from yesterday's close; its minutes up to the
  // clock are what has traded so far.
  const auto seeded = [&](Instrument ins, int32_t base, int32_t tick, const std::vector<SimSection>& sections) {
    // The numbers 5 and 6 keep this stream apart from the history's, which uses 1 and 2; otherwise
    // today would repeat the draws of yesterday's bar.
    std::mt19937 rng(Mix(seed_, ins.futures ? 5u : 6u, static_cast<uint32_t>(ins.index)));
    const int32_t step = std::max(tick, base / 200 / tick * tick);
    const auto move = [&](int span) { return (static_cast<int>(rng() % static_cast<uint32_t>(2 * span + 1)) - span) * step; };
    ST_KLine day{};
    day.time = Clamp32(midnight);
    day.open = std::max(base + move(1), tick);
    day.close = std::max(base + move(3), tick);
    day.high = std::max(day.open, day.close) + static_cast<int32_t>(rng() % 3) * step;
    day.low = std::max(std::min(day.open, day.close) - static_cast<int32_t>(rng() % 3) * step, tick);
    day.volume = static_cast<int32_t>(kSimDayLotsLeast + rng() % kSimDayLotsSpan);
    const int32_t openInterestBefore = ins.futures ? m.Contracts()[static_cast<size_t>(ins.index)].openInterest : 0;
    // Futures end the day near yesterday's open interest, as the history's days move it.
    if (ins.futures) day.extra = std::max(openInterestBefore + static_cast<int32_t>(rng() % 2001) - 1000, 0);
    CSimBarGenerator gen(Mix(seed_, static_cast<uint32_t>(ins.index), static_cast<uint32_t>(m.TradingDate())), day.open,
                         tick, ins.futures);
    std::vector<ST_KLine> ones = gen.MinutesOfDay(day, openInterestBefore, sections);
    // Drops the minutes from the first unfinished one on, which relies on their time order. A
    // minute that starts at 9:30:00 is kept once the clock reads 9:31:00.
    ones.erase(std::find_if(ones.begin(), ones.end(), [&](const ST_KLine& b) { return b.time + 60 > clock; }), ones.end());
    return ones;
  };
  // Stocks: the amount is what word 10 carries, price x shares over 100 price units per currency unit.
  const auto keep = [&](Instrument ins, const std::vector<ST_KLine>& ones, int32_t unit, int32_t divisor, const auto& stamp,
                        const auto& tickTime, int32_t openInterestBefore) {
    Today& t = today_[ins];
    // Seeding twice must not add up, so the old record goes first.
    t = Today{};
    int32_t cum = 0, amount = 0, last = 0, tradeOi = openInterestBefore;
    int64_t turnover = 0;
    for (const ST_KLine& one : ones) {
      ST_KLine b = one;
      b.time = stamp(one.time);
      // The generator counts lots, the quote counts shares, so the unit is multiplied in here.
      cum = Clamp32(int64_t{cum} + int64_t{one.volume} * unit);
      if (!ins.futures) {
        // Rounded as the walk rounds its running turnover, so the minutes add up to word 10.
        turnover += int64_t{one.close} * one.volume * unit;
        // Rounds the running total and takes the difference. With divisor 1 and two minutes of
        // turnover 140, the totals round to 1 and 3, so the minutes get 1 and 2; rounding them one
        // by one would give 1 and 1 and lose part of the sum.
        const int32_t upTo = Clamp32((turnover + 50 * int64_t{divisor}) / (100 * int64_t{divisor}));
        b.extra = upTo - amount;
        amount = upTo;
      }
      t.minutes.push_back(b);
      t.minuteCumVolume.push_back(cum);
      const int32_t oi = ins.futures ? one.extra : 0;
      if (t.ticks.size() == static_cast<size_t>(kSimReplyTicks)) t.ticks.erase(t.ticks.begin());
      t.ticks.push_back({ins.futures ? Clamp32(int64_t{one.time} + 59) : b.time, one.close, one.volume * unit, cum, oi - last,
                         one.close < one.open ? uint8_t('S') : uint8_t('B')});
      // The minute's trades as one tick at its end, as a push in that minute would make it.
      ST_TickRec r{};
      r.time = tickTime(one.time, b.time);
      r.dayVolume = cum;
      r.last = one.close;
      r.volume = one.volume * unit;
      r.direction = one.close < one.open ? 'S' : 'B';
      if (ins.futures && m.Contracts()[static_cast<size_t>(ins.index)].varietyFlags == 0x02) {
        r.ask = oi;
        r.bid = oi - openInterestBefore;
        r.oiChange = static_cast<int16_t>(oi - tradeOi);
        r.oiChangeHigh = static_cast<uint8_t>(static_cast<uint32_t>(oi - tradeOi) >> 16);
        tradeOi = oi;
      }
      t.trades.push_back(r);
      if (t.trades.size() > kSimMaxTicks) t.trades.pop_front();
      last = oi;
    }
    // These totals are the baseline for Observe, which then counts just what trades after the
    // seeding.
    t.lastDayVolume = cum;
    t.lastDayAmount = amount;
    t.lastOpenInterest = last;
  };
  const auto extremes = [](const std::vector<ST_KLine>& ones, int32_t* high, int32_t* low) {
    *high = ones.front().high;
    *low = ones.front().low;
    // Needs at least one minute, which both callers make sure of by skipping an empty list.
    for (const ST_KLine& b : ones) {
      *high = std::max(*high, b.high);
      *low = std::min(*low, b.low);
    }
  };
  const SimHours stockHours = SimStockHours();
  const std::vector<SimSection> stockSections = stockHours.Sections(today);
  for (size_t i = 0; i < m.Stocks().size(); ++i) {
    const SimStock& s = m.Stocks()[i];
    if (s.prevClose <= 0) continue;
    const Instrument ins{false, static_cast<int>(i)};
    const std::vector<ST_KLine> ones = seeded(ins, s.prevClose, (s.market & 0x0F) == 0 ? 100 : 1, stockSections);
    if (ones.empty()) continue;
    const int32_t unit = s.attr > 0 ? s.attr : 100;
    const SimCategory& category = CategoryOf(m, s);
    // Stock minutes are stored under their trading-minute slot, with a negative slot raised to 0,
    // while the tick gets the clock time that belongs to the slot.
    keep(ins, ones, unit, std::max<int16_t>(category.divisor, 1), [&](int32_t time) {
      return std::max(stockHours.SlotOf(static_cast<int>((time - midnight) / 60)), 0);
    }, [&](int32_t, int32_t slot) { return Clamp32(midnight + int64_t{MinuteOfIndex(category, slot)} * 60); }, 0);
    int32_t high = 0, low = 0;
    extremes(ones, &high, &low);
    const Today& t = today_[ins];
    // The market gets the same close, volume and amount that today_ now holds, because Observe
    // compares the two and would take a difference for a trade.
    m.OpenStockDay(static_cast<int>(i), ones.front().open, high, low, ones.back().close, t.lastDayVolume, t.lastDayAmount);
    // An index's leading indicator goes on from yesterday's minutes, so it starts the day near 0.
    const std::vector<ST_KLine> days = (s.market & 0x0F) == 0 ? DayHistory(m, false, static_cast<int>(i)) : std::vector<ST_KLine>{};
    const std::vector<ST_KLine> yesterday = days.empty() ? days : PastMinuteBars(m, ins, days.back(), 0, 1);
    // The signal is not an average until the 34th minute, so a shorter day leaves the lead as it
    // is.
    if (yesterday.size() > 33) {
      double a12, a26, signal;
      LeadAfter(yesterday, &a12, &a26, &signal);
      m.SetStockLead(static_cast<int>(i), static_cast<float>(a12), static_cast<float>(a26), static_cast<float>(signal));
    }
  }
  for (size_t i = 0; i < m.Contracts().size(); ++i) {
    const SimContract& c = m.Contracts()[i];
    const SimHours hours = SimContractHours(c.market, c.code);
    if (hours.day == nullptr || c.priceBase <= 0) continue;
    const Instrument ins{true, static_cast<int>(i)};
    const std::vector<ST_KLine> ones = seeded(ins, c.priceBase, std::max(c.tick, 1), hours.Sections(today));
    if (ones.empty()) continue;
    // Futures minutes keep their start time, and their ticks are placed in the minute's last
    // second.
    keep(ins, ones, 1, 1, [](int32_t time) { return time; }, [](int32_t time, int32_t) { return Clamp32(int64_t{time} + 59); },
         c.openInterest);
    int32_t high = 0, low = 0;
    extremes(ones, &high, &low);
    const Today& t = today_[ins];
    m.OpenContractDay(static_cast<int>(i), ones.front().open, high, low, ones.back().close, t.lastDayVolume,
                      ones.back().extra);
  }
}

// Breaks one past day into bars of the given length. The minutes are drawn again from the seed,
// the index and the date, so repeated requests for a day agree. The day bar must be stamped at
// midnight, since its time serves as the origin for the sections.
std::vector<ST_KLine> CSimChartService::PastMinuteBars(const CSimMarket& m, Instrument ins, const ST_KLine& day,
                                                       int32_t openInterestBefore, int minutes) const {
  const int32_t date = DateOfDay(LocalDay(day.time));
  std::vector<SimSection> sections;
  int32_t tick = 1;
  if (ins.futures) {
    const SimContract& c = m.Contracts()[static_cast<size_t>(ins.index)];
    sections = FuturesSections(c, LocalDay(day.time));
    tick = std::max(c.tick, 1);
  } else {
    const SimStock& s = m.Stocks()[static_cast<size_t>(ins.index)];
    const SimCategory& c = CategoryOf(m, s);
    sections = {{c.open1, c.close1}, {c.open2, c.close2}};
    tick = (s.market & 0x0F) == 0 ? 100 : 1;
  }
  // Every period folds the same minutes of the day, so each agrees with the day bar and the others.
  CSimBarGenerator gen(Mix(seed_, static_cast<uint32_t>(ins.index), static_cast<uint32_t>(date)), day.open, tick,
                       ins.futures);
  const std::vector<ST_KLine> ones = gen.MinutesOfDay(day, openInterestBefore, sections);
  // A bar holds the period's minutes from its section's open on, never those of the next section.
  const int64_t midnight = day.time;
  const auto sectionOf = [&](int64_t t) {
    const int minute = static_cast<int>((t - midnight) / 60);
    for (size_t i = 0; i < sections.size(); ++i)
      if (minute >= sections[i].open && minute < sections[i].close) return i;
    // A time outside the sections gets the number one past the last; such a bar is folded by
    // itself and keeps its time.
    return sections.size();
  };
  std::vector<ST_KLine> bars = Fold(ones, [&](const ST_KLine& b) {
    const size_t s = sectionOf(b.time);
    const int64_t into = (b.time - midnight) / 60 - (s < sections.size() ? sections[s].open : 0);
    // 1440 is more than the periods a section within one day can hold, so bars of different
    // sections get different keys. With 30 minutes and sections from 540 to 615 and from 630,
    // minute 614 gets key 2 of the first section and minute 630 starts the next.
    return static_cast<int64_t>(s) * 1440 + into / minutes;
  }, !ins.futures);
  for (ST_KLine& b : bars) {
    const size_t s = sectionOf(b.time);
    if (s == sections.size()) continue;
    const int64_t open = midnight + int64_t{sections[s].open} * 60, close = midnight + int64_t{sections[s].close} * 60;
    // Folding left the time of the bar's last minute, so it is cut back to the period's start.
    // With 15 minutes and an open at 570, a last minute of 584 gives 570; a stock bar is then
    // stamped 585.
    const int64_t start = open + (b.time - open) / (int64_t{minutes} * 60) * minutes * 60;
    // Futures bars are stamped with the minute they start, stock bars with the one they end, never
    // past their section's close.
    b.time = Clamp32(ins.futures ? start : std::min(start + int64_t{minutes} * 60, close));
  }
  return bars;
}

std::vector<ST_KLine> CSimChartService::TodayBars(const CSimMarket& m, Instrument ins, uint8_t code, int minutes) const {
  std::vector<ST_KLine> bars;
  const int64_t midnight = MidnightOf(DayOfDate(m.TradingDate()));
  // Day, week and month codes get one bar for today straight from the quote's words, not from the
  // minutes, so it agrees with the quote.
  if (code >= 0x90) {
    ST_KLine b{};
    const int32_t* w = ins.futures ? m.Contracts()[static_cast<size_t>(ins.index)].words : m.Stocks()[static_cast<size_t>(ins.index)].words;
    // No opening price means the instrument has not traded today, and the history ends with
    // yesterday.
    if (w[5] <= 0) return bars;
    const int32_t attr = ins.futures ? 1 : m.Stocks()[static_cast<size_t>(ins.index)].attr;
    b.time = Clamp32(midnight);
    b.open = w[5];
    b.high = w[6];
    b.low = w[7];
    b.close = w[8];
    // Brings the day volume to lots, the unit of the history's bars; a missing attribute counts as
    // 100.
    b.volume = w[9] / (attr > 0 ? attr : 100);
    b.extra = ins.futures ? w[23] : w[10];
    bars.push_back(b);
    return bars;
  }
  auto it = today_.find(ins);
  if (it == today_.end()) return bars;
  if (ins.futures) {
    const int64_t length = int64_t{minutes} * 60;
    bars = Fold(it->second.minutes, [length](const ST_KLine& b) { return b.time / length; }, false);
    // The folded time is that of the last minute in the group, so it is cut down to the group's
    // start: with a length of 300, time 1140 becomes 900.
    for (ST_KLine& b : bars) b.time = Clamp32(b.time / length * length);
    return bars;
  }
  const SimCategory& c = CategoryOf(m, m.Stocks()[static_cast<size_t>(ins.index)]);
  // A stock bar holds the minute indexes up to its end: the index rounded up to the period, at least 1.
  const auto endIndex = [minutes](int32_t index) { return (std::max(index, 1) + minutes - 1) / minutes * minutes; };
  bars = Fold(it->second.minutes, [&](const ST_KLine& b) { return endIndex(b.time); }, true);
  // The last period may reach past the session, so its end is capped at the number of trading
  // minutes before it becomes a clock time.
  for (ST_KLine& b : bars) b.time = Clamp32(midnight + int64_t{MinuteOfIndex(c, std::min<int>(endIndex(b.time), c.minutes))} * 60);
  return bars;
}

std::vector<ST_KLine> CSimChartService::AllBars(const CSimMarket& m, bool futures, int index, uint8_t code) const {
  Instrument ins;
  ins.futures = futures;
  ins.index = index;
  // Asks for more bars than can exist, so nothing is cut off by count; minute periods are still
  // limited to the recent days that Bars considers.
  return Bars(m, ins, code, 0, INT64_MAX, SIZE_MAX / 2);
}

std::vector<ST_KLine> CSimChartService::Bars(const CSimMarket& m, Instrument ins, uint8_t code, int custom,
                                             int64_t before, size_t asked) const {
  // Day kinds return the full list and leave the cut by time and count to Answer. Minute periods
  // use both to avoid drawing days the reply does not need.
  if (code >= 0x90) {
    std::vector<ST_KLine> days = DayHistory(m, ins.futures, ins.index);
    for (const ST_KLine& b : TodayBars(m, ins, code, 0)) days.push_back(b);
    if (code == 0xA0) {
      // The days of a week share the day number of its weekday 0, so a day with weekday 3 goes to
      // the group d - 3.
      return Fold(days, [](const ST_KLine& b) { const int32_t d = LocalDay(b.time); return d - WeekdayOf(d); }, true);
    }
    if (code == 0xB0) return Fold(days, [](const ST_KLine& b) { return MonthKey(LocalDay(b.time)); }, true);
    if (custom > 1) {
      // Custom days: groups of that many days counted back from the newest.
      const int64_t n = static_cast<int64_t>(days.size());
      int64_t k = 0;
      // Counting from the newest leaves a short group at the old end. Seven days in threes give
      // the quotients 2, 1, 1, 1, 0, 0, 0, so the oldest bar holds one day. The minus sign makes
      // the keys rise with time.
      return Fold(days, [&](const ST_KLine&) { return -((n - 1 - k++) / custom); }, true);
    }
    return days;
  }
  static constexpr int kMinutes[] = {0, 1, 3, 0, 5, 15, 30, 60, 120};
  // The high digit of the code picks the period: 0x50 gives 15 minutes. Code 0x30 takes the custom
  // length, held between 1 and 1439. The code must be at least 0x10, as entry 0 has no period.
  const int minutes = code == 0x30 ? std::clamp(custom, 1, 1439) : kMinutes[code >> 4];
  // The past days' bars of as many days as a reply can hold, then today's.
  std::vector<ST_KLine> days = DayHistory(m, ins.futures, ins.index);
  const int perDay = std::max(1, 240 / minutes);
  // With 15 minutes a day counts as 16 bars, so the window is twice the largest reply divided by
  // 16, plus one day.
  const size_t wanted = static_cast<size_t>(kSimMaxReplyBars) * 2 / static_cast<size_t>(perDay) + 1;
  const size_t firstDay = days.size() > wanted ? days.size() - wanted : 0;
  const std::vector<ST_KLine> today = TodayBars(m, ins, code, minutes);
  const auto older = [before](const std::vector<ST_KLine>& v) {
    return static_cast<size_t>(std::count_if(v.begin(), v.end(), [before](const ST_KLine& b) { return b.time < before; }));
  };
  // Newest day first, until the reply has one bar more than it can send.
  size_t have = older(today);
  std::vector<std::vector<ST_KLine>> past;
  // The extra bar tells Answer that something older exists; stopping at exactly the number asked
  // would look like the end of the history.
  for (size_t d = days.size(); d-- > firstDay && have <= asked;) {
    // Open interest starts from the close of the day before; the oldest day has none and uses its
    // own.
    const int32_t openInterestBefore = days[d > 0 ? d - 1 : d].extra;
    past.push_back(PastMinuteBars(m, ins, days[d], openInterestBefore, minutes));
    have += older(past.back());
  }
  std::vector<ST_KLine> bars;
  // The days were gathered newest first and are turned round here, because Answer's binary search
  // needs rising times.
  for (auto it = past.rbegin(); it != past.rend(); ++it) bars.insert(bars.end(), it->begin(), it->end());
  bars.insert(bars.end(), today.begin(), today.end());
  return bars;
}

// Packs the bars from..to into a reply: ten bytes copied from the request, the count, the bars,
// then by type bits an 8-byte tail with the day totals and a trend block. Bit 2 of the reply type
// says that nothing older follows.
SimPacket CSimChartService::BarReply(const CSimMarket& m, Instrument ins, const uint8_t* request, uint16_t type,
                                     const std::vector<ST_KLine>& bars, size_t from, size_t to, bool nothingOlder) const {
  const size_t n = to - from;
  const uint16_t replyType = static_cast<uint16_t>(type | (nothingOlder ? 4 : 0));
  const bool withTail = type & 1;
  const bool withTrend = (type & 3) == 3;
  const Today* today = nullptr;
  if (auto it = today_.find(ins); it != today_.end()) today = &it->second;
  std::vector<uint8_t> minutes;
  if (withTrend && today != nullptr) {
    if (ins.futures) {
      for (size_t i = 0; i < today->minutes.size(); ++i) {
        AppendLE<int32_t>(minutes, today->minutes[i].close);
        AppendLE<int32_t>(minutes, today->minuteCumVolume[i]);
      }
    } else {
      // One record per trading minute from the first, a minute without trades repeating the one before.
      int32_t price = m.Stocks()[static_cast<size_t>(ins.index)].prevClose, cum = 0;
      size_t k = 0;
      const int32_t lastIndex = today->minutes.empty() ? -1 : today->minutes.back().time;
      for (int32_t i = 0; i <= lastIndex; ++i) {
        // Works because the minute list is in rising order: k moves on when its minute comes up,
        // and until then price and volume are repeated.
        if (k < today->minutes.size() && today->minutes[k].time == i) {
          price = today->minutes[k].close;
          cum = today->minuteCumVolume[k];
          ++k;
        }
        AppendLE<int32_t>(minutes, price);
        AppendLE<int32_t>(minutes, cum);
      }
    }
  }
  const size_t size = kHead + n * sizeof(ST_KLine) + (withTail ? kTail : 0) +
                      (withTrend ? 2 + kSimReplyTicks * kSimReplyTickSize + minutes.size() : 0);
  SimPacket p(request, request + 10);
  // The packet is sized once and filled with zeros, so unused tick places and a missing tail read
  // as zero.
  p.resize(size, 0);
  StoreLE<uint16_t>(p.data(), replyType);
  StoreLE<int16_t>(p.data() + 10, static_cast<int16_t>(n));
  const bool stock = !ins.futures;
  const bool dayKind = (type & 0xF0) >= 0x90;
  // Just the day bars of futures are shifted; minute bars keep their time.
  const int32_t offset = ins.futures && dayKind ? ExchangeOffset(m, ins.index) : 0;
  for (size_t i = 0; i < n; ++i) {
    ST_KLine b = bars[from + i];
    if (stock) {
      const int32_t day = LocalDay(b.time);
      const CivilDate c = CivilFromDay(day);
      const int32_t second = BarDayAt(b.time, kSimExchangeUtcOffset).second;
      // Stock times are decimal numbers on the exchange's clock. Day kinds give YYYYMMDD; minute
      // kinds give month, day, hour and minute without a year, so March 15 at 9:35 becomes
      // 3150935.
      b.time = dayKind ? c.year * 10000 + c.month * 100 + c.mday
                       : c.month * 1000000 + c.mday * 10000 + second / 3600 * 100 + second / 60 % 60;
    } else {
      b.time = Clamp32(int64_t{b.time} - offset);
    }
    PutBar(p, kHead + i * sizeof(ST_KLine), b);
  }
  size_t at = kHead + n * sizeof(ST_KLine);
  // A key the market does not hold gets a zero tail.
  if (withTail && ins.index >= 0) {
    const int32_t* w = ins.futures ? m.Contracts()[static_cast<size_t>(ins.index)].words : m.Stocks()[static_cast<size_t>(ins.index)].words;
    StoreLE<int32_t>(p.data() + at, w[9]);
    StoreLE<int32_t>(p.data() + at + 4, stock ? w[10] : 0);
  }
  if (withTail) at += kTail;
  if (withTrend) {
    // A minute record is two int32 values, 8 bytes.
    StoreLE<int16_t>(p.data() + at, static_cast<int16_t>(minutes.size() / 8));
    at += 2;
    const size_t ticks = today == nullptr ? 0 : today->ticks.size();
    for (size_t i = 0; i < ticks; ++i) {
      const Trade& t = today->ticks[i];
      uint8_t* r = p.data() + at + i * kSimReplyTickSize;
      if (stock) {
        // The low 13 bits hold the minute and one of the two bits above them the side: a sale at
        // minute 30 is 0x201E, a purchase 0x401E.
        StoreLE<int16_t>(r, static_cast<int16_t>((t.minute & 0x1FFF) | (t.side == 'S' ? 0x2000 : 0x4000)));
        StoreLE<int32_t>(r + 2, t.price);
        StoreLE<int32_t>(r + 6, t.dayVolume);
      } else {
        r[0] = t.side;
        StoreLE<int32_t>(r + 2, t.price);
        StoreLE<int32_t>(r + 6, t.volume);
        StoreLE<int32_t>(r + 10, t.minute);
        StoreLE<int32_t>(r + 14, t.oiChange);
      }
    }
    // Moves past the full tick area even when fewer ticks exist, so the minute records start at a
    // fixed distance from the count.
    at += kSimReplyTicks * kSimReplyTickSize;
    if (!minutes.empty()) std::memcpy(p.data() + at, minutes.data(), minutes.size());
  }
  return p;
}

// 0x0F00 -> uint16 type, int16 window, uint32 requester, int16 sequence, int16 count, 7-byte wire key,
//           int32 date YYYYMMDD, 3 spare bytes
SimPacket CSimChartService::DayTrendReply(const CSimMarket& m, const uint8_t* request, size_t size) const {
  SimPacket p(request, request + 10);
  p.resize(20, 0);
  // This and the later early returns send the 20-byte head with a count of zero, so a request that
  // cannot be met still gets a reply.
  if (size < kSimDayTrendRequestSize) return p;
  const uint8_t* key = request + kHead;
  const int32_t date = LoadLE<int32_t>(request + 19);
  StoreLE<int32_t>(p.data() + 10, date);
  Instrument ins;
  // A contract's key starts with its type, a stock's with its market byte.
  ins.futures = key[0] < 0x10;
  if (ins.futures) {
    const int32_t index = LoadLE<int32_t>(key + 1);
    if (index >= 0 && index < static_cast<int32_t>(m.Contracts().size())) ins.index = index;
  } else {
    for (size_t i = 0; i < m.Stocks().size(); ++i)
      if (m.Stocks()[i].market == key[0] && std::memcmp(m.Stocks()[i].code, key + 1, 6) == 0) ins.index = static_cast<int>(i);
  }
  // An instrument that was not found keeps its initial index, which this test expects to be
  // negative.
  if (ins.index < 0 || date <= 0) return p;
  std::vector<int32_t> prices, cums;
  int32_t prevClose = 0;
  if (date == m.TradingDate()) {
    prevClose = ins.futures ? m.Contracts()[static_cast<size_t>(ins.index)].priceBase : m.Stocks()[static_cast<size_t>(ins.index)].prevClose;
    if (auto it = today_.find(ins); it != today_.end()) {
      for (size_t i = 0; i < it->second.minutes.size(); ++i) {
        prices.push_back(it->second.minutes[i].close);
        cums.push_back(it->second.minuteCumVolume[i]);
      }
    }
  } else {
    const std::vector<ST_KLine> days = DayHistory(m, ins.futures, ins.index);
    const int32_t wanted = DayOfDate(date);
    const auto it = std::find_if(days.begin(), days.end(), [&](const ST_KLine& b) { return LocalDay(b.time) == wanted; });
    // A weekend or a date outside the history has no bar.
    if (it == days.end()) return p;
    const size_t d = static_cast<size_t>(it - days.begin());
    // The oldest day has no predecessor, so its own open stands in for the previous close.
    prevClose = d > 0 ? days[d - 1].close : it->open;
    const int16_t attr = ins.futures ? 1 : m.Stocks()[static_cast<size_t>(ins.index)].attr;
    const int32_t unit = attr > 0 ? attr : 100;
    int32_t cum = 0;
    for (const ST_KLine& b : PastMinuteBars(m, ins, *it, days[d > 0 ? d - 1 : d].extra, 1)) {
      // Past minutes are in lots and today's cumulative volumes are not, so the unit is applied to
      // make the two kinds of reply agree.
      cum = Clamp32(int64_t{cum} + int64_t{b.volume} * unit);
      prices.push_back(b.close);
      cums.push_back(cum);
    }
  }
  StoreLE<int32_t>(p.data() + 14, prevClose);
  StoreLE<int16_t>(p.data() + 18, static_cast<int16_t>(prices.size()));
  p.resize(20 + prices.size() * kSimDayTrendRecordSize, 0);
  for (size_t i = 0; i < prices.size(); ++i) {
    StoreLE<int32_t>(p.data() + 20 + i * kSimDayTrendRecordSize, prices[i]);
    StoreLE<int32_t>(p.data() + 24 + i * kSimDayTrendRecordSize, cums[i]);
  }
  return p;
}

// tick request -> the chart request's layout with period code 0xD0; the reply: the head, n ticks of
//                 28 bytes oldest first, with bit 0 the int32 day volume; bit 2 when none is older
SimPacket CSimChartService::TickReply(const CSimMarket& m, Instrument ins, const uint8_t* request, uint16_t type,
                                      size_t asked, const BlockKey& key, size_t* count) {
  static const std::deque<ST_TickRec> kNone;
  const std::deque<ST_TickRec>* trades = &kNone;
  if (auto it = today_.find(ins); ins.index >= 0 && it != today_.end()) trades = &it->second.trades;
  // A plain repeat continues below the oldest tick sent; the first and changed variants start anew.
  size_t end = trades->size();
  if ((type & 0x0F) == 0) {
    if (auto it = oldestTick_.find(key); it != oldestTick_.end()) {
      // The mark is the tick itself and not its position, since positions shift when the front of
      // the list is dropped.
      const ST_TickRec oldest = it->second;
      end = static_cast<size_t>(std::lower_bound(trades->begin(), trades->end(), oldest,
                                                 [](const ST_TickRec& a, const ST_TickRec& b) {
                                                   // Many ticks can share a time, as stock ticks are
                                                   // stamped by the minute; the rising day volume tells
                                                   // them apart.
                                                   return a.time < b.time || (a.time == b.time && a.dayVolume < b.dayVolume);
                                                 }) - trades->begin());
    }
  }
  const size_t from = end > asked ? end - asked : 0;
  if (oldestTick_.size() >= kMaxBlocks) oldestTick_.clear();
  // An empty reply leaves the mark alone, so a further repeat finds the end again instead of
  // starting from the newest tick.
  if (from < end) oldestTick_[key] = (*trades)[from];
  const bool withDayVolume = type & 1;
  const size_t n = end - from;
  SimPacket p(request, request + 10);
  p.resize(kHead + n * sizeof(ST_TickRec) + (withDayVolume ? 4 : 0), 0);
  StoreLE<uint16_t>(p.data(), static_cast<uint16_t>(type | (from == 0 ? 4 : 0)));
  StoreLE<int16_t>(p.data() + 10, static_cast<int16_t>(n));
  for (size_t i = 0; i < n; ++i) std::memcpy(p.data() + kHead + i * sizeof(ST_TickRec), &(*trades)[from + i], sizeof(ST_TickRec));
  if (withDayVolume && ins.index >= 0) {
    const int32_t* w = ins.futures ? m.Contracts()[static_cast<size_t>(ins.index)].words : m.Stocks()[static_cast<size_t>(ins.index)].words;
    StoreLE<int32_t>(p.data() + kHead + n * sizeof(ST_TickRec), w[9]);
  }
  *count = n;
  return p;
}

// chart request -> uint16 type, int16 window, uint32 requester, int16 sequence, int16 -bars,
//                  7-byte wire key, int16 custom minutes or days
std::vector<SimPacket> CSimChartService::Answer(const CSimMarket& m, int client, const uint8_t* request, size_t size) {
  // Takes one request and returns no reply when it is too short or not a chart request. Day trends
  // and the info index are handled first because they have layouts of their own; bars and ticks
  // share the rest, including the paging key and the fault.
  std::vector<SimPacket> replies;
  if (size < kHead) return replies;
  uint16_t type = LoadLE<uint16_t>(request);
  if (type == kInfoIndex) return AnswerSimInfoIndex(m, seed_, request, size, infoFault_);
  if (type == kSimDayTrendRequest) {
    SimPacket p = DayTrendReply(m, request, size);
    const size_t n = static_cast<size_t>(std::max<int16_t>(LoadLE<int16_t>(p.data() + 18), 0));
    // Reading the fault also clears it, so the next reply is sound again.
    switch (std::exchange(fault_, SimChartFault::kNone)) {
      case SimChartFault::kNone:
        break;
      case SimChartFault::kCut:
        // Half of the records plus 3 bytes, so the packet stops inside a record and not between
        // two.
        p.resize(20 + n * kSimDayTrendRecordSize / 2 + 3);
        break;
      case SimChartFault::kCountTooHigh:
        StoreLE<int16_t>(p.data() + 18, static_cast<int16_t>(std::min<size_t>(n + 100, INT16_MAX)));
        break;
      case SimChartFault::kDisorder:
        for (size_t i = 0; i < n / 2; ++i)
          std::swap_ranges(p.begin() + static_cast<std::ptrdiff_t>(20 + i * kSimDayTrendRecordSize),
                           p.begin() + static_cast<std::ptrdiff_t>(20 + (i + 1) * kSimDayTrendRecordSize),
                           p.begin() + static_cast<std::ptrdiff_t>(20 + (n - 1 - i) * kSimDayTrendRecordSize));
        break;
    }
    replies.push_back(std::move(p));
    return replies;
  }
  if (!IsChartRequest(type) || size < kSimChartRequestSize) return replies;
  // A leg is answered as a bar reply without bit 14, under the leg's own sequence; the 26-byte
  // first request of leg A names leg B after leg A's key and carries no custom period.
  const bool leg = IsLegRequest(type);
  const uint16_t replyBase = leg ? static_cast<uint16_t>(type & ~0x4000) : type;
  if (leg) type = static_cast<uint16_t>(type & ~kSimLegBits);
  // The wanted count arrives as a negative number: -500 asks for 500. A positive value becomes 0,
  // and the upper limit bounds the reply.
  const int asked = std::clamp<int>(-LoadLE<int16_t>(request + 10), 0, kSimMaxReplyBars);
  const int custom = leg ? 0 : LoadLE<int16_t>(request + 19);
  const uint8_t code = static_cast<uint8_t>(type & 0xF0);
  Instrument ins;
  ins.futures = (type & 0xFF00) == 0x8900;
  if (ins.futures) {
    const int32_t index = LoadLE<int32_t>(request + kHead + 1);
    if (index >= 0 && index < static_cast<int32_t>(m.Contracts().size())) ins.index = index;
  } else {
    const std::vector<SimStock>& stocks = m.Stocks();
    for (size_t i = 0; i < stocks.size(); ++i)
      if (stocks[i].market == request[kHead] && std::memcmp(stocks[i].code, request + kHead + 1, 6) == 0)
        ins.index = static_cast<int>(i);
  }
  // Nine bytes are the 7-byte wire key and the custom period, so the same instrument is paged
  // separately for each custom period.
  std::string blockKey(reinterpret_cast<const char*>(request + kHead), 9);
  // In a leg request these two bytes are not a period and may belong to the other leg's key;
  // zeroing them lets first and later requests share one mark.
  if (leg) blockKey.replace(7, 2, 2, '\0');
  // The variant is masked off, so a plain repeat finds the mark left by the request that opened
  // the chart.
  const BlockKey key{client, LoadLE<int16_t>(request + 2), static_cast<uint16_t>(type & 0xFFF0), blockKey};
  int64_t before = INT64_MAX;
  // Variant 0 asks for the block before the last one sent. Without a mark, and for the other
  // variants, the limit stays at the maximum and the newest bars are sent.
  if ((type & 0x0F) == 0) {
    if (auto it = oldestSent_.find(key); it != oldestSent_.end()) before = it->second;
  }
  SimPacket p;
  size_t n = 0;
  if (code == kSimTickCode) {
    p = TickReply(m, ins, request, type, static_cast<size_t>(asked), key, &n);
  } else {
    std::vector<ST_KLine> bars;
    if (ins.index >= 0) bars = Bars(m, ins, code, custom, before, static_cast<size_t>(asked));
    // Strictly earlier than the mark, so the oldest bar already sent is not sent twice.
    const size_t end = static_cast<size_t>(std::lower_bound(bars.begin(), bars.end(), before,
                                                            [](const ST_KLine& b, int64_t t) { return b.time < t; }) -
                                           bars.begin());
    const size_t from = end > static_cast<size_t>(asked) ? end - static_cast<size_t>(asked) : 0;
    // Bounded: a client that went away leaves its blocks behind.
    if (oldestSent_.size() >= kMaxBlocks) oldestSent_.clear();
    // Stores the bar's own time, before BarReply turns stock times into decimal dates, because the
    // next search compares it with unconverted bars.
    if (from < end) oldestSent_[key] = bars[from].time;
    p = BarReply(m, ins, request, type, bars, from, end, from == 0);
    // BarReply was given the type without the leg bits, so the type is written again with bit 3
    // restored and the flag for nothing older added.
    if (leg) StoreLE<uint16_t>(p.data(), static_cast<uint16_t>(replyBase | (from == 0 ? 4 : 0)));
    n = end - from;
  }

  // n counts ticks or bars, and both are measured here with the size of a bar record, so the two
  // structures must stay equally large.
  switch (fault_) {
    case SimChartFault::kNone:
      break;
    case SimChartFault::kCut:
      p.resize(kHead + n * sizeof(ST_KLine) / 2 + 3);
      break;
    case SimChartFault::kCountTooHigh:
      StoreLE<int16_t>(p.data() + 10, static_cast<int16_t>(std::min<size_t>(n + 100, kSimMaxReplyBars)));
      break;
    case SimChartFault::kDisorder:
      for (size_t i = 0; i < n / 2; ++i)
        std::swap_ranges(p.begin() + static_cast<std::ptrdiff_t>(kHead + i * sizeof(ST_KLine)),
                         p.begin() + static_cast<std::ptrdiff_t>(kHead + (i + 1) * sizeof(ST_KLine)),
                         p.begin() + static_cast<std::ptrdiff_t>(kHead + (n - 1 - i) * sizeof(ST_KLine)));
      break;
  }
  // Cleared whether or not a fault was set; the info index has its own fault and returned before
  // this point.
  fault_ = SimChartFault::kNone;
  replies.push_back(std::move(p));
  return replies;
}

// Writes the generated daily history as day files up to lastDate and returns the number of files
// stored.
int WriteSimHistoryFiles(const CSimMarket& m, uint32_t seed, const std::string& dataDir, int32_t lastDate) {
  // With the seed the live service uses, the files hold the same days that it sends in its
  // replies.
  CSimChartService service(seed);
  const int32_t lastDay = DayOfDate(lastDate);
  const std::string root = dataDir + (dataDir.empty() || dataDir.back() == '/' ? "" : "/") + "data/";
  int files = 0;
  const auto write = [&](const std::string& folder, const std::string& name, const std::string& bytes) {
    std::error_code ec;
    std::filesystem::create_directories(root + folder, ec);
    // A folder that could not be made shows up as a failed write, which is left out of the count.
    if (WriteFileAtomic(root + folder + name + ".day", bytes.data(), bytes.size())) ++files;
  };
  const auto upTo = [lastDay](std::vector<ST_KLine> bars) {
    while (!bars.empty() && LocalDay(bars.back().time) > lastDay) bars.pop_back();
    return bars;
  };
  // The indices and the first A shares of each market: the rows a report shows first.
  const std::vector<SimStock>& stocks = m.Stocks();
  int taken[2][2] = {};
  for (size_t i = 0; i < stocks.size(); ++i) {
    const SimStock& s = stocks[i];
    const int market = (s.market >> 4) == 1 ? 0 : 1;
    // Kind 0 is an index and kind 1 a stock with attribute 2; others are skipped. With 40 for each
    // market and kind, at most 160 stock files are written.
    const int kind = (s.market & 0x0F) == 0 ? 0 : s.attr == 2 ? 1 : -1;
    if (kind < 0 || taken[market][kind] >= 40) continue;
    ++taken[market][kind];
    std::string bytes;
    for (const ST_KLine& b : upTo(service.DayHistory(m, false, static_cast<int>(i)))) {
      ST_StkKLine r{};
      r.date = DateOfDay(LocalDay(b.time));
      r.open = b.open;
      r.high = b.high;
      r.low = b.low;
      r.close = b.close;
      r.amount = b.extra;
      r.volume = b.volume;
      bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
    }
    write(market == 0 ? "shase/day/" : "sznse/day/", std::string(s.code, 6), bytes);
  }
  // The futures contracts proper (no options), their stored times moved back by the exchange offset.
  const std::vector<SimContract>& contracts = m.Contracts();
  for (size_t i = 0; i < contracts.size(); ++i) {
    const SimContract& c = contracts[i];
    // Relies on the table's order: from the first option-like index on, no file is written.
    if (static_cast<int>(i) >= m.FirstOptionLike() || c.market >= 0x40) continue;
    const int32_t offset = CSimChartService::ExchangeOffset(m, static_cast<int>(i));
    std::string bytes;
    for (ST_KLine b : upTo(service.DayHistory(m, true, static_cast<int>(i)))) {
      // The same shift that BarReply applies to futures day bars, so a stored day and a sent one
      // carry the same time. The loop works on a copy of the bar.
      b.time = Clamp32(int64_t{b.time} - offset);
      bytes.append(reinterpret_cast<const char*>(&b), sizeof b);
    }
    write("QhChn/day/", FuturesFileName(c), bytes);
  }
  const std::string info = dataDir + (dataDir.empty() || dataDir.back() == '/' ? "" : "/") + "Info/";
  if (WriteSimExRightsStores(m, seed, info)) files += 4;
  return files;
}
