// A window over the bars of one input column: the last bars filled, any run of them readable in one
// piece, so that a formula reads its inputs block by block without a column of every bar.
#pragma once

#include <cstddef>

// Room for Bars() values, mapped twice in a row: bar i lives at i % Bars(), and At(i) reads bars
// [i, i + Bars()) as one array indexed by bar.
class FormerRing {
 public:
  FormerRing() = default;
  ~FormerRing();
  FormerRing(FormerRing&& o) noexcept;
  FormerRing& operator=(FormerRing&& o) noexcept;
  FormerRing(const FormerRing&) = delete;
  FormerRing& operator=(const FormerRing&) = delete;

  // Room for at least `bars` doubles (whole pages); what it held is lost. False when the system
  // gives no such mapping (the ring is then empty).
  bool Make(size_t bars);
  size_t Bars() const { return bars_; }
  // Where bar 0 would be for reading bars [i, i + Bars()); i >= 0.
  double* At(int i) const;

 private:
  void Free();
  double* p_ = nullptr;
  size_t bars_ = 0;
};
