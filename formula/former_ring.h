// A window over the bars of one input column: the last bars filled, any run of them readable in one
// piece, so that a formula reads its inputs block by block without a column of every bar.
#pragma once

#include <cstddef>
#include <memory>

// Room for Bars() values kept twice in a row: bar i lives at i % Bars() and at i % Bars() + Bars(),
// and At(i) reads bars [i, i + Bars()) as one array indexed by bar. Bars are written through At and
// then Copied, which puts them in their second place. Heap memory, so that the window of a chart made
// again takes pages the last one gave back instead of faulting in new ones.
class FormerRing {
 public:
  // Room for at least `bars` values; what it held is lost. False when there is no memory for it (the
  // ring is then empty).
  bool Make(size_t bars);
  size_t Bars() const { return bars_; }
  // Where bar 0 would be for reading bars [i, i + Bars()); i >= 0.
  double* At(int i) const;
  // Bars [from, to) were written through At(from); to - from <= Bars().
  void Copied(int from, int to);

 private:
  std::unique_ptr<double[]> p_;
  size_t bars_ = 0;
};
