/*
 * Builds the minute axis of an intraday trend and fills the price, volume and average arrays laid
 * over it. An axis comes from a market head or a futures session, and SetTimeAxis sizes the arrays
 * to it before records or quotes can land. TakeRecords rebuilds everything from a reply, then
 * PlaceQuote moves the last point or appends up to a later minute. Both turn cumulative volume
 * into per-minute volume through m_nLastCum and add to m_fAmount, from which RunningAverage
 * derives the average.
 */
#include "market/trend_series.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/trading_hours.h"
#include "platform/afx/bytes.h"

namespace {

int32_t AtMinute(int64_t midnight, int minute) { return static_cast<int32_t>(midnight + int64_t{minute} * 60); }

}  // namespace

// Both ends of the morning count as points, while the afternoon starts one minute after its
// opening. With open1 570, close1 690, open2 780 and totalMinutes 240 this gives 121 morning
// points, an afternoon from minute 781 and 241 points. A false for unusable counts comes after out
// has been written.
bool TrendAxisFromMarketHead(uint8_t market, ST_TrendAxis* out) {
  const ST_MarketHead* head = GetMarketHead(market);
  if (head == nullptr) return false;
  // A low nibble of 6 or more falls back to category 0, so the index stays within 0..5.
  const int cat = (market & 0x0F) >= 6 ? 0 : market & 0x0F;
  const ST_MarketCat& c = head->cat[cat];
  // A head without a date still gives the points; only the times start at 1970.
  const int64_t midnight = head->date > 0 ? std::max<int64_t>(IntDateToCTime(head->date).GetTime(), 0) : 0;
  out->tMorning = AtMinute(midnight, c.open1);
  out->morningPoints = c.close1 - c.open1 + 1;
  out->tAfternoon = AtMinute(midnight, c.open2 + 1);
  out->points = c.totalMinutes + 1;
  return out->points > 1 && out->morningPoints > 0;
}

// Both start times stay 0, so TrendPointTime gives seconds from the first slot here, not a clock
// time: point 90 is 5400.
ST_TrendAxis TrendAxisFromSession(const ST_JyTime& s) {
  ST_TrendAxis a;
  // A night record's trading minutes hold its night part.
  a.points = s.tradingMinutes;
  a.morningPoints = a.points;
  return a;
}

int32_t TrendPointTime(const ST_TrendAxis& a, int p) {
  return p < a.morningPoints ? a.tMorning + p * 60 : a.tAfternoon + (p - a.morningPoints) * 60;
}

bool CTrendSeries::SetTimeAxis(const ST_TrendAxis& axis) {
  if (axis == m_axis) return false;
  m_axis = axis;
  m_axis.points = std::max(axis.points, 0);
  const size_t n = static_cast<size_t>(m_axis.points);
  m_price.assign(n, 0);
  m_volume.assign(n, 0);
  m_average.assign(n, 0);
  m_nCount = 0;
  m_nLastCum = 0;
  m_fAmount = 0;
  return true;
}

void CTrendSeries::Clear() {
  std::fill(m_price.begin(), m_price.end(), 0);
  std::fill(m_volume.begin(), m_volume.end(), 0);
  std::fill(m_average.begin(), m_average.end(), 0);
  m_nCount = 0;
  m_nLastCum = 0;
  m_fAmount = 0;
}

// Volume-weighted price rounded to the nearest integer; the clamp keeps the cast within int.
// Before a positive cumulative volume there is nothing to divide by, so the fallback is returned.
int CTrendSeries::RunningAverage(int32_t fallback) const {
  if (m_nLastCum <= 0) return fallback;
  return static_cast<int>(std::clamp(std::floor(m_fAmount / m_nLastCum + 0.5), -2e9, 2e9));
}

void CTrendSeries::TakeRecords(const uint8_t* records, int n, size_t stride, int32_t prevClose) {
  Clear();
  m_nPrevClose = prevClose;
  n = std::clamp(n, 0, m_axis.points);
  for (int i = 0; i < n; ++i) {
    const uint8_t* r = records + static_cast<size_t>(i) * stride;
    const int32_t price = LoadLE<int32_t>(r);
    const int32_t cum = LoadLE<int32_t>(r + 4);
    int32_t volume = 0;
    // A zero cumulative leaves m_nLastCum alone, so the next record's difference spans the gap:
    // 100, 250, 0, 300 give volumes 100, 150, 0, 50.
    if (cum != 0) {
      volume = static_cast<int32_t>(std::clamp<int64_t>(int64_t{cum} - m_nLastCum, INT32_MIN, INT32_MAX));
      m_nLastCum = cum;
    }
    const size_t k = static_cast<size_t>(i);
    m_volume[k] = volume;
    m_price[k] = volume != 0 || price != 0 ? price : (i > 0 ? m_price[k - 1] : prevClose);
    m_fAmount += static_cast<double>(volume) * m_price[k];
    m_average[k] = RunningAverage(prevClose);
  }
  m_nCount = n;
}

int CTrendSeries::PlaceQuote(int m, int32_t price, int32_t cum, int32_t average) {
  if (m < 0 || m >= m_axis.points) return -1;
  const auto step = [&](int32_t from) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{cum} - from, INT32_MIN, INT32_MAX));
  };
  // A minute already filled updates the last point, not point m: with 5 points filled, a quote for
  // minute 3 changes point 4 and returns 4.
  if (m < m_nCount) {
    const size_t f = static_cast<size_t>(m_nCount - 1);
    if (price != 0) {
      const int32_t v = step(m_nLastCum);
      m_price[f] = price;
      m_volume[f] = static_cast<int32_t>(std::clamp<int64_t>(int64_t{m_volume[f]} + v, INT32_MIN, INT32_MAX));
      m_fAmount += static_cast<double>(v) * price;
      m_nLastCum = cum;
    }
    m_average[f] = average >= 0 ? average : RunningAverage(m_nPrevClose);
    return static_cast<int>(f);
  }
  // The result starts at the last point filled before, so a repaint from it includes the segment
  // leading into the new ones. With 5 points filled and m 8, points 5 to 7 repeat point 4 with no
  // volume, 8 takes the quote and 4 is returned.
  const int first = std::max(m_nCount - 1, 0);
  for (int j = m_nCount; j < m; ++j) {
    const size_t k = static_cast<size_t>(j);
    m_price[k] = j > 0 ? m_price[k - 1] : m_nPrevClose;
    m_average[k] = j > 0 ? m_average[k - 1] : m_nPrevClose;
    m_volume[k] = 0;
  }
  const size_t k = static_cast<size_t>(m);
  m_volume[k] = 0;
  m_price[k] = m > 0 ? m_price[k - 1] : m_nPrevClose;
  // Without a price the cumulative volume is not taken over, so the next priced quote still counts
  // that volume.
  if (price != 0) {
    m_volume[k] = step(m_nLastCum);
    m_price[k] = price;
    m_fAmount += static_cast<double>(m_volume[k]) * price;
    m_nLastCum = cum;
  }
  m_average[k] = average >= 0 ? average : RunningAverage(m_nPrevClose);
  m_nCount = m + 1;
  return first;
}
