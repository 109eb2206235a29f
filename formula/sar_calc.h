// The parabolic SAR series behind the formula function SAR: a stop value and a trend mark per bar.
#pragma once

#include <cstdint>
#include <vector>

#include "chart/bar_records.h"
#include "platform/afx/types.h"

constexpr BYTE SAR_FALLING = 0;
constexpr BYTE SAR_RISING = 1;
constexpr BYTE SAR_NONE = 16;

class CSarCalc {
 public:
  // The initial period counts at least one bar.
  void Setup(float step, int initialPeriod, float limit);
  // Computes bars [from, to). Each bar goes on from the state after the bar before it, so computing
  // a changed last bar again gives what a computation over all bars gives; a from beyond the bars
  // computed so far starts after the last of them.
  void Compute(const ST_KLine* pBars, int from, int to);

  // FLT_MAX and SAR_NONE where the series has no value.
  float Value(int bar) const;
  BYTE Mark(int bar) const;
  int Computed() const { return m_nNext; }
  const float* Values() const { return m_values.data(); }
  const BYTE* Marks() const { return m_marks.data(); }

 private:
  // Where the walk stands after a bar.
  struct State {
    float raw;       // the value before values that are not positive are dropped
    float factor;
    int32_t highest;
    int32_t lowest;
    BYTE direction;
    BYTE turning;    // the next bar starts the opposite trend
  };

  State Step(const ST_KLine* pBars, int k, const State& before) const;

  float m_fStep = 0.02f;
  float m_fLimit = 0.2f;
  int m_nInitial = 4;
  int m_nNext = 0;  // bars computed so far
  std::vector<State> m_states;
  std::vector<float> m_values;
  std::vector<BYTE> m_marks;
};
