/*
 * Produces market data from one seeded random generator and a price that walks by whole ticks.
 * DayBars, MinuteBars and Ticks move the shared price, and for futures the open interest, and each
 * carries on where the last call stopped, so the same seed repeats the same data only with the
 * same calls in the same order. MinutesOfDay works the other way: it splits a finished day bar
 * into minutes, drawing random numbers but leaving price and open interest alone. QuotesOfTicks
 * uses no generator state and turns the trades from Ticks into running quotes.
 */
#include "sim/bar_generator.h"

#include <algorithm>
#include <cmath>

#include "chart/bar_calendar.h"

namespace {

// Saturates instead of wrapping when a 64-bit time, volume or amount doesn't fit a record's 32-bit
// field.
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

// A tick of at least 1 keeps the price moving and the division by m_tick in MinutesOfDay defined.
CSimBarGenerator::CSimBarGenerator(uint32_t seed, int32_t firstPrice, int32_t tick, bool futures)
    : m_rng(seed), m_price(std::max(firstPrice, 1)), m_tick(std::max(tick, 1)), m_bFutures(futures),
      m_openInterest(futures ? 100000 : 0) {}

// Splits the date by its decimal digits: 20240102 gives 2024, 1 and 2. Local midnight is 16:00 UTC
// of the day before, hence the subtraction.
int64_t CSimBarGenerator::DayStart(int32_t date) {
  const int32_t day = DayFromCivil(date / 10000, date / 100 % 100, date % 100);
  return static_cast<int64_t>(day) * 86400 - kSimExchangeUtcOffset;
}

int32_t CSimBarGenerator::Step() {
  const int moves = static_cast<int>(m_rng() % 5) - 2;  // -2 .. 2 ticks
  // The floor of one tick keeps the price positive however long it falls.
  m_price = std::max(m_price + moves * m_tick, m_tick);
  return m_price;
}

int32_t CSimBarGenerator::TradeVolume() { return 1 + static_cast<int32_t>(m_rng() % 50); }

// Draws a change from -volume to +volume, so volume must not be negative. The change handed back
// is the one applied after the floor at 0: from 3 with a draw of -10 it is -3.
int32_t CSimBarGenerator::StepOpenInterest(int32_t volume, int16_t* change) {
  const int32_t d = static_cast<int32_t>(m_rng() % static_cast<uint32_t>(2 * volume + 1)) - volume;
  const int32_t next = std::max(m_openInterest + d, 0);
  *change = static_cast<int16_t>(next - m_openInterest);
  m_openInterest = next;
  return next;
}

std::vector<ST_KLine> CSimBarGenerator::DayBars(int32_t firstDate, int count) {
  std::vector<ST_KLine> bars;
  if (count <= 0) return bars;
  bars.reserve(static_cast<size_t>(count));
  int32_t day = DayFromCivil(firstDate / 10000, firstDate / 100 % 100, firstDate % 100);
  while (static_cast<int>(bars.size()) < count) {
    const int weekday = WeekdayOf(day);
    // Only weekends are skipped; holidays get a bar like other weekdays.
    if (weekday != 0 && weekday != 6) {
      ST_KLine b{};
      b.time = Clamp32(static_cast<int64_t>(day) * 86400 - kSimExchangeUtcOffset);
      b.open = b.high = b.low = Step();
      int64_t volume = 0;
      for (int i = 0; i < 20; ++i) {
        const int32_t p = Step();
        b.high = std::max(b.high, p);
        b.low = std::min(b.low, p);
        // Trades are drawn in lots and stored as units of 100, so a day's 20 trades add up to 2000
        // to 100000.
        volume += TradeVolume() * 100;
      }
      b.close = m_price;
      b.volume = Clamp32(volume);
      int16_t change;
      // Open interest may move by at most a tenth of the volume: 5000 traded allows 500 either
      // way.
      b.extra = m_bFutures ? StepOpenInterest(b.volume / 10, &change) : Clamp32(volume * b.close / 100);
      bars.push_back(b);
    }
    ++day;
  }
  return bars;
}

std::vector<ST_KLine> CSimBarGenerator::MinuteBars(int32_t date, int periodMinutes,
                                                   const std::vector<SimSection>& sections) {
  std::vector<ST_KLine> bars;
  // A period of 0 would never advance the loop over the minutes.
  if (periodMinutes <= 0) return bars;
  const int64_t dayStart = DayStart(date);
  for (const SimSection& s : sections) {
    for (int m = s.open; m < s.close; m += periodMinutes) {
      ST_KLine b{};
      b.time = Clamp32(dayStart + static_cast<int64_t>(m) * 60);
      b.open = b.high = b.low = Step();
      int64_t volume = 0;
      // Three trades a minute. A section's last bar may be short: 540 to 615 in periods of 60
      // gives bars at 540 and 600, the second with 15 * 3 = 45 trades.
      const int trades = std::min(periodMinutes, s.close - m) * 3;
      for (int i = 0; i < trades; ++i) {
        const int32_t p = Step();
        b.high = std::max(b.high, p);
        b.low = std::min(b.low, p);
        volume += TradeVolume();
      }
      b.close = m_price;
      b.volume = Clamp32(volume);
      int16_t change;
      b.extra = m_bFutures ? StepOpenInterest(b.volume, &change) : Clamp32(volume * b.close / 100);
      bars.push_back(b);
    }
  }
  return bars;
}

std::vector<ST_KLine> CSimBarGenerator::MinutesOfDay(const ST_KLine& day, int32_t openInterestBefore,
                                                     const std::vector<SimSection>& sections) {
  std::vector<ST_KLine> bars;
  // The day's time has to be local midnight, as DayBars sets it, since the sections count minutes
  // from there.
  const int64_t dayStart = day.time;
  for (const SimSection& s : sections) {
    for (int m = s.open; m < s.close; ++m) {
      ST_KLine b{};
      b.time = Clamp32(dayStart + static_cast<int64_t>(m) * 60);
      bars.push_back(b);
    }
  }
  const int n = static_cast<int>(bars.size());
  if (n == 0) return bars;
  // Taking in the open and close keeps low <= high for the clamp and the straight line within
  // both, so no room below is negative.
  const int32_t low = std::min({day.low, day.open, day.close}), high = std::max({day.high, day.open, day.close});
  // A walk pinned at both ends (a bridge) about the straight line from the open to the close: point
  // i is where minute i opens, point n where the day closes. Its rises are scaled so that the
  // highest point reaches the day's high, its falls so that the lowest reaches the low.
  std::vector<double> walk(static_cast<size_t>(n) + 1, 0);
  for (int i = 1; i <= n; ++i) walk[static_cast<size_t>(i)] = walk[static_cast<size_t>(i) - 1] + static_cast<int>(m_rng() % 5) - 2;
  const auto linear = [&](int i) { return day.open + static_cast<double>(day.close - day.open) * i / n; };
  double up = 0, down = 0;
  bool upSet = false, downSet = false;
  for (int i = 1; i < n; ++i) {
    double& w = walk[static_cast<size_t>(i)];
    // Removes the walk's final offset in proportion: with n = 4 and an end at 2, point 2 loses 1.
    // The end itself stays unchanged, as later points still need it, and counts as 0 when the
    // points are built.
    w -= walk[static_cast<size_t>(n)] * i / n;
    if (w > 0) {
      const double room = (high - linear(i)) / w;
      // The smallest room wins, so no rise passes the high: rooms of 2 and 1.5 give a scale of
      // 1.5. The flag is needed because 0 is a valid room.
      up = upSet ? std::min(up, room) : room;
      upSet = true;
    } else if (w < 0) {
      const double room = (linear(i) - low) / -w;
      down = downSet ? std::min(down, room) : room;
      downSet = true;
    }
  }
  std::vector<int32_t> points(static_cast<size_t>(n) + 1);
  for (int i = 0; i <= n; ++i) {
    const double w = i == 0 || i == n ? 0 : walk[static_cast<size_t>(i)];
    const double p = linear(i) + w * (w > 0 ? up : down);
    const int64_t onTick = static_cast<int64_t>(std::llround(p / m_tick)) * m_tick;
    // Rounding to a tick can overshoot: with tick 5 and high 103, a point at 103 rounds to 105 and
    // is brought back.
    points[static_cast<size_t>(i)] = static_cast<int32_t>(std::clamp<int64_t>(onTick, low, high));
  }
  points.front() = day.open;
  points.back() = day.close;
  // The minutes that come nearest the extremes reach them.
  int highAt = 0, lowAt = 0;
  // Minute i runs from point i to point i + 1, so both ends are compared; on a tie the earlier
  // minute stays.
  for (int i = 1; i < n; ++i) {
    if (std::max(points[static_cast<size_t>(i)], points[static_cast<size_t>(i) + 1]) >
        std::max(points[static_cast<size_t>(highAt)], points[static_cast<size_t>(highAt) + 1]))
      highAt = i;
    if (std::min(points[static_cast<size_t>(i)], points[static_cast<size_t>(i) + 1]) <
        std::min(points[static_cast<size_t>(lowAt)], points[static_cast<size_t>(lowAt) + 1]))
      lowAt = i;
  }
  int64_t weights = 0;
  std::vector<int32_t> weight(static_cast<size_t>(n));
  // Each weight is at least 1, so the division by their sum is defined.
  for (int32_t& w : weight) weights += w = TradeVolume();
  const int64_t volume = std::max(day.volume, 0);
  int64_t given = 0, weighed = 0;
  for (int i = 0; i < n; ++i) {
    ST_KLine& b = bars[static_cast<size_t>(i)];
    b.open = points[static_cast<size_t>(i)];
    b.close = points[static_cast<size_t>(i) + 1];
    const int32_t wick = static_cast<int32_t>(m_rng() % 3) * m_tick;
    b.high = std::min(std::max(b.open, b.close) + wick, high);
    b.low = std::max(std::min(b.open, b.close) - wick, low);
    if (i == highAt) b.high = high;
    if (i == lowAt) b.low = low;
    // The day's volume shared by the weights, what rounding leaves going to the last minute.
    weighed += weight[static_cast<size_t>(i)];
    // Sharing the running total keeps rounding from piling up: 100 over three equal weights
    // reaches 33, 66 and 100, so the minutes get 33, 33 and 34.
    const int64_t upTo = i + 1 == n ? volume : volume * weighed / weights;
    b.volume = Clamp32(upTo - given);
    given = upTo;
    if (m_bFutures) {
      // Follows a straight line with up to 10 either way: from 1000 to 1200 over four minutes it
      // aims at 1050, 1100 and 1150, and the last takes the day's value exactly.
      const int64_t target = openInterestBefore + (int64_t{day.extra} - openInterestBefore) * (i + 1) / n;
      b.extra = i + 1 == n ? day.extra : Clamp32(std::max<int64_t>(target + static_cast<int64_t>(m_rng() % 21) - 10, 0));
    } else {
      b.extra = Clamp32(int64_t{b.volume} * b.close / 100);
    }
  }
  return bars;
}

std::vector<ST_TickRec> CSimBarGenerator::Ticks(int32_t date, int count, const std::vector<SimSection>& sections) {
  std::vector<ST_TickRec> ticks;
  if (count <= 0 || sections.empty()) return ticks;
  ticks.reserve(static_cast<size_t>(count));
  const int64_t dayStart = DayStart(date);
  size_t section = 0;
  int64_t t = dayStart + static_cast<int64_t>(sections[0].open) * 60;
  int32_t dayVolume = 0;
  const int32_t dayOpenInterest = m_openInterest;
  while (static_cast<int>(ticks.size()) < count) {
    ST_TickRec r{};
    r.time = Clamp32(t);
    r.last = Step();
    r.volume = TradeVolume();
    dayVolume += r.volume;
    r.dayVolume = dayVolume;
    const uint32_t side = m_rng() % 3;
    r.direction = side == 0 ? 'B' : side == 1 ? 'S' : '-';
    if (m_bFutures) {
      // For futures, ask holds the open interest after the trade and bid its change since this
      // call began; for stocks they are prices a tick around the last.
      r.ask = StepOpenInterest(r.volume, &r.oiChange);
      // Extends the sign of the 16-bit change, so -3 gets 0xFF.
      r.oiChangeHigh = r.oiChange < 0 ? 0xFF : 0;
      r.bid = r.ask - dayOpenInterest;
    } else {
      r.bid = std::max(r.last - m_tick, m_tick);
      r.ask = r.last + m_tick;
    }
    ticks.push_back(r);
    t += 1 + static_cast<int64_t>(m_rng() % 5);
    // Time jumps to the next opening once a section has closed; in the last section it runs on
    // until count is reached.
    if (t >= dayStart + static_cast<int64_t>(sections[section].close) * 60 && section + 1 < sections.size()) {
      ++section;
      t = dayStart + static_cast<int64_t>(sections[section].open) * 60;
    }
  }
  return ticks;
}

// Expects futures ticks from the day's first trade on: the first price serves as the open, and ask
// is read as open interest.
std::vector<ST_QhHq> CSimBarGenerator::QuotesOfTicks(const std::vector<ST_TickRec>& ticks) {
  std::vector<ST_QhHq> quotes;
  quotes.reserve(ticks.size());
  int32_t high = 0, low = 0;
  for (const ST_TickRec& r : ticks) {
    high = quotes.empty() ? r.last : std::max(high, r.last);
    low = quotes.empty() ? r.last : std::min(low, r.last);
    ST_QhHq q{};
    q.stamp = 1;
    q.marks = HQ_MARK_CHANGED;
    q.SetWord(1, r.time);
    q.SetWord(5, ticks.front().last);
    q.SetWord(6, high);
    q.SetWord(7, low);
    q.SetWord(8, r.last);
    q.SetWord(9, r.dayVolume);
    q.SetWord(QH_WORD_OPEN_INTEREST, r.ask);
    quotes.push_back(q);
  }
  return quotes;
}
