/*
 * Walks the bars from left to right and keeps the state after each, so that a later Compute can
 * restart at a bar already done. Compute passes each state through Step and derives from it the
 * value and mark that Value and Mark return; Setup sets the count back to 0, which makes the next
 * Compute begin at the first bar.
 */
#include "formula/sar_calc.h"

#include <algorithm>
#include <cfloat>

void CSarCalc::Setup(float step, int initialPeriod, float limit) {
  m_fStep = step;
  m_fLimit = limit;
  m_nInitial = std::max(initialPeriod, 1);
  m_nNext = 0;
}

void CSarCalc::Compute(const ST_KLine* pBars, int from, int to) {
  if (pBars == nullptr || from >= to || from < 0) return;
  from = std::min(from, m_nNext);
  if (static_cast<size_t>(to) > m_states.size()) {
    m_states.resize(to);
    m_values.resize(to, FLT_MAX);
    m_marks.resize(to, SAR_NONE);
  }
  State before{FLT_MAX, 0.0f, pBars[0].high, pBars[0].low, SAR_FALLING, 0};
  if (from > 0) before = m_states[from - 1];
  for (int k = from; k < to; ++k) {
    State s = Step(pBars, k, before);
    m_states[k] = s;
    // A value that is not positive is hidden from callers, yet the state keeps it for the next
    // bar.
    bool shown = s.raw < FLT_MAX && s.raw > 0.0f;
    m_values[k] = shown ? s.raw : FLT_MAX;
    m_marks[k] = shown ? s.direction : SAR_NONE;
    before = s;
  }
  m_nNext = to;
}

CSarCalc::State CSarCalc::Step(const ST_KLine* pBars, int k, const State& before) const {
  const ST_KLine& bar = pBars[k];
  State s = before;
  s.turning = 0;
  if (before.turning) {
    // The previous bar broke its stop: this bar starts the opposite trend at the old extreme.
    s.direction = before.direction == SAR_RISING ? SAR_FALLING : SAR_RISING;
    s.raw = static_cast<float>(s.direction == SAR_FALLING ? before.highest : before.lowest);
    // Zero marks a fresh trend: the next bar sets the factor to one step instead of adding to it.
    s.factor = 0.0f;
    s.highest = bar.high;
    s.lowest = bar.low;
    return s;
  }
  if (k <= m_nInitial - 1) {
    s.highest = std::max(s.highest, bar.high);
    s.lowest = std::min(s.lowest, bar.low);
    s.raw = FLT_MAX;
    if (k < m_nInitial - 1) return s;
    // The initial period ends: the trend starts towards the side the last bar stands nearer to.
    bool rising = int64_t{bar.low} - s.lowest >= int64_t{s.highest} - bar.high;
    // With extremes 100 and 200 and a last bar of 160 to 180, 60 >= 20 gives a rising trend with
    // its stop at 100.
    s.direction = rising ? SAR_RISING : SAR_FALLING;
    s.raw = static_cast<float>(rising ? s.lowest : s.highest);
    return s;
  }
  bool rising = s.direction == SAR_RISING;
  if (s.factor == 0.0f) {
    s.factor = m_fStep;
  } else if (s.factor < m_fLimit && (rising ? bar.high > s.highest : bar.low < s.lowest)) {
    s.factor += m_fStep;
  }
  // Widened after the factor test, which compares the bar with the extremes before it.
  s.highest = std::max(s.highest, bar.high);
  s.lowest = std::min(s.lowest, bar.low);
  const ST_KLine& prev = pBars[k - 1];
  if (rising) {
    // From a stop of 100, a high of 200 and factor 0.02 the stop moves to 102; a low below that
    // replaces it and turns the trend at the next bar.
    float v = before.raw + (static_cast<float>(s.highest) - before.raw) * s.factor;
    if (static_cast<float>(bar.low) < v || static_cast<float>(prev.low) < v) {
      v = static_cast<float>(static_cast<float>(bar.low) < v ? bar.low : prev.low);
      s.turning = 1;
    }
    s.raw = v;
  } else {
    float v = before.raw + (static_cast<float>(s.lowest) - before.raw) * s.factor;
    if (static_cast<float>(bar.high) > v || static_cast<float>(prev.high) > v) {
      v = static_cast<float>(static_cast<float>(bar.high) > v ? bar.high : prev.high);
      s.turning = 1;
    }
    s.raw = v;
  }
  return s;
}

float CSarCalc::Value(int bar) const { return bar >= 0 && bar < m_nNext ? m_values[bar] : FLT_MAX; }

BYTE CSarCalc::Mark(int bar) const { return bar >= 0 && bar < m_nNext ? m_marks[bar] : SAR_NONE; }
