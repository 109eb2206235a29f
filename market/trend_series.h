// The time axis of an intraday trend and the per-minute arrays every trend composite keeps over
// it: how a reply's minute records fill them and how a pushed quote moves them on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct ST_JyTime;

// Point p < morningPoints is tMorning + p minutes, a later one tAfternoon + (p - morningPoints).
struct ST_TrendAxis {
  int32_t tMorning = 0;
  int morningPoints = 0;
  int32_t tAfternoon = 0;
  int points = 0;
  bool operator==(const ST_TrendAxis&) const = default;
};

// The axis of a stock market's category on the market head's date; false without a head.
bool TrendAxisFromMarketHead(uint8_t market, ST_TrendAxis* out);
// A futures session's axis: every slot of the record (night part first) a point.
ST_TrendAxis TrendAxisFromSession(const ST_JyTime& session);
// The time a point stands for.
int32_t TrendPointTime(const ST_TrendAxis& axis, int point);

class CTrendSeries {
 public:
  // false, keeping everything, for the same axis; otherwise the arrays are zero-filled to its points
  // and nothing is filled.
  bool SetTimeAxis(const ST_TrendAxis& axis);
  // n records of stride bytes, each an int32 price and an int32 cumulative volume first; n is cut
  // to the axis. A record without trade and price repeats the one before (at 0 the previous close).
  void TakeRecords(const uint8_t* records, int n, size_t stride, int32_t prevClose);
  // A quote of minute m: the live point moves or the points up to m are filled. average < 0 takes the
  // running average of the trades. The first changed point, or -1 when m has no point.
  int PlaceQuote(int m, int32_t price, int32_t cumVolume, int32_t average);
  // Everything back to no points filled, the axis kept.
  void Clear();

  ST_TrendAxis m_axis;
  std::vector<int> m_price, m_volume, m_average;
  int m_nCount = 0;
  int32_t m_nPrevClose = 0;
  int32_t m_nLastCum = 0;
  double m_fAmount = 0;

 private:
  int RunningAverage(int32_t price) const;
};
