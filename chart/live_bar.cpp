/*
 * Works a live quote into a chart's last bar. The two ApplyTickToBar overloads bring a futures or
 * a stock quote into one form with its time on the chart's clock, and Apply decides whether it
 * still belongs to the bar or begins the next. True means the bar passed in was overwritten by a
 * new one, so a caller that needs the old one must hold its own copy. The context carries the
 * day's running volume and amount from call to call, so quotes must come in order with the same
 * context.
 */
#include "chart/live_bar.h"

#include <algorithm>

#include "chart/bar_calendar.h"
#include "core/code_tables.h"

namespace {

struct LiveQuote {
  int64_t time;    // placed on the clock of the chart's period
  int32_t minuteIndex;  // stocks: the trading-minute index the quote carries
  int32_t open, high, low, last;
  int32_t dayVol, dayAmount, openInterest;
};

// Time, minute index and open interest stay 0 here; the callers fill in those that their kind of
// quote has.
template <typename Hq>
LiveQuote ReadQuote(const Hq& q) {
  LiveQuote l{};
  l.open = q.Word(HQ_WORD_OPEN);
  l.high = q.Word(HQ_WORD_HIGH);
  l.low = q.Word(HQ_WORD_LOW);
  l.last = q.Word(HQ_WORD_LAST);
  l.dayVol = q.Word(HQ_WORD_VOLUME);
  l.dayAmount = q.Word(HQ_WORD_AMOUNT);
  return l;
}

// The part of a cumulative day figure that arrived since the running one; a figure that went back
// (a new day, a corrected quote) brings nothing.
int64_t Increase(int32_t day, int32_t running) {
  int64_t d = static_cast<int64_t>(day) - running;
  return d > 0 ? d : 0;
}

int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

bool Apply(ST_KLine& bar, const LiveQuote& q, const ST_CodeRec& code, bool futures, LiveBarContext& ctx) {
  const int period = ctx.period;
  const bool intraday = IsIntradayPeriod(period);
  const bool dayPeriod = IsDayPeriod(period);
  // Day figures are divided by this unit: without one of its own, a stock figure of 12345 becomes
  // 123.
  const int32_t unit = code.attr > 0 ? code.attr : (futures ? 1 : 100);
  // The tick and trend codes have no bars of their own; they count as one minute here.
  const int32_t barSeconds = std::max(PeriodBarSeconds(period, ctx.customMinutes), 60);

  const BarDay qd = LocalBarDay(q.time);
  bool sameDay = false;
  bool sameBar = false;
  if (bar.time != 0) {
    const BarDay bd = LocalBarDay(bar.time);
    sameDay = qd.day == bd.day;
    if (intraday) {
      if (sameDay && futures) {
        // Futures bars are named by their start: a 300-second bar of 09:00:00 takes quotes up to
        // 09:04:59.
        sameBar = q.time < static_cast<int64_t>(bar.time) + barSeconds;
      } else if (sameDay) {
        // Stock bars are named by the minute their period ends in.
        const int minutes = barSeconds / 60;
        const int barIndex = std::max(TimeToMinuteIndex(code.market, bd.second / 60), 1);
        // Rounds up to the bar's last minute. With 5-minute bars, index 7 gives (7 + 4) / 5 * 5 =
        // 10, so a quote of minute 10 joins and 11 starts a new bar. An index of 0 is raised to 1,
        // or the end would be 0 and minute 1 would not join.
        const int end = (barIndex + minutes - 1) / minutes * minutes;
        sameBar = q.minuteIndex <= end;
      }
    } else if (period == PERIOD_WEEK) {
      sameBar = qd.day - WeekdayOf(qd.day) == bd.day - WeekdayOf(bd.day);
    } else if (period == PERIOD_MONTH) {
      sameBar = MonthKey(qd.day) == MonthKey(bd.day);
    } else {
      sameBar = sameDay;
    }
  }

  if (!sameBar) {
    ST_KLine next{};
    // A new futures bar within the day starts on a multiple of its length: a quote of 09:07:30 in
    // 300-second bars gives 09:05:00. Otherwise the bar takes the quote's own time.
    next.time = Clamp32(futures && intraday && sameDay ? q.time - qd.second % barSeconds : q.time);
    if (intraday) {
      // The quote's open, high and low cover the whole day, so an intraday bar starts from the
      // last price alone.
      next.open = next.high = next.low = q.last;
    } else {
      next.open = q.open;
      next.high = q.high;
      next.low = q.low;
    }
    next.volume = Clamp32((dayPeriod ? q.dayVol : Increase(q.dayVol, ctx.dayVol)) / unit);
    if (!futures) next.extra = dayPeriod ? q.dayAmount : Clamp32(Increase(q.dayAmount, ctx.dayAmount));
    bar = next;
  } else {
    // A futures intraday bar must keep its start time, from which its end is measured; the others
    // move on with the quote.
    if (!futures || !intraday) bar.time = Clamp32(q.time);
    bar.high = std::max(bar.high, q.last);
    bar.low = std::min(bar.low, q.last);
    if (!intraday) {
      bar.high = std::max(bar.high, q.high);
      bar.low = std::min(bar.low, q.low);
    }
    // A running figure of 0 gives no base to count from: the volume stays as it is, and this
    // quote's figure becomes the base below.
    if (ctx.dayVol != 0) {
      bar.volume = dayPeriod ? q.dayVol / unit : Clamp32(bar.volume + Increase(q.dayVol, ctx.dayVol) / unit);
    }
    if (!futures && ctx.dayAmount != 0) {
      bar.extra = dayPeriod ? q.dayAmount : Clamp32(bar.extra + Increase(q.dayAmount, ctx.dayAmount));
    }
  }
  bar.close = q.last;
  if (futures && (ctx.chartFlags & CHART_FLAG_OPEN_INTEREST)) bar.extra = q.openInterest;

  // Stored only after the increases above were taken against the old figures.
  ctx.dayVol = q.dayVol;
  if (!futures) ctx.dayAmount = q.dayAmount;
  return !sameBar;
}

}  // namespace

bool ApplyTickToBar(ST_KLine& bar, const ST_QhHq& quote, const ST_CodeRec& code, LiveBarContext& ctx) {
  LiveQuote q = ReadQuote(quote);
  q.openInterest = quote.Word(QH_WORD_OPEN_INTEREST);
  int64_t t = quote.Word(HQ_WORD_TIME);
  // The exchange offset moves the time only for day periods and longer, where it decides which day
  // the quote falls on.
  if (!IsIntradayPeriod(ctx.period)) t += ctx.exchOffset;
  q.time = std::max<int64_t>(t, 0);
  return Apply(bar, q, code, true, ctx);
}

bool ApplyTickToBar(ST_KLine& bar, const ST_ZqHq& quote, const ST_CodeRec& code, LiveBarContext& ctx) {
  const ST_MarketHead* head = GetMarketHead(code.market);
  const int64_t dayStart = head != nullptr ? LocalDateStart(head->date) : -1;
  // Without a usable market date the quote cannot be placed; the bar and the context stay
  // untouched.
  if (dayStart < 0) return false;
  LiveQuote q = ReadQuote(quote);
  q.minuteIndex = quote.Word(HQ_WORD_TIME);
  q.time = dayStart + static_cast<int64_t>(MinuteIndexToTime(code.market, q.minuteIndex)) * 60;
  return Apply(bar, q, code, false, ctx);
}
