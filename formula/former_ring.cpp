// The window's two copies: what a fill wrote past the first copy's end or before it, put in the other.
#include "formula/former_ring.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

bool FormerRing::Make(size_t bars) {
  p_.reset();
  bars_ = 0;
  if (bars == 0) return true;
  p_.reset(new (std::nothrow) double[2 * bars]);
  if (p_ == nullptr) return false;
  bars_ = bars;
  return true;
}

double* FormerRing::At(int i) const {
  const size_t at = size_t(i) % bars_;
  return reinterpret_cast<double*>(reinterpret_cast<uintptr_t>(p_.get() + at) - uintptr_t(i) * sizeof(double));
}

void FormerRing::Copied(int from, int to) {
  if (to <= from) return;
  const size_t at = size_t(from) % bars_, n = size_t(to - from);
  double* p = p_.get();
  // [at, at + n) lies in the first copy up to bars_ and in the second past it.
  const size_t first = std::min(n, bars_ - at);
  std::memcpy(p + at + bars_, p + at, first * sizeof(double));
  if (n > first) std::memcpy(p, p + bars_, (n - first) * sizeof(double));
}
