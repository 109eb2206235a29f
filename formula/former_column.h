// A per-bar store of the formula engine that grows without copying or touching the bars it holds.
#pragma once

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <vector>

#include "core/large_pages.h"

// Raw storage for FormerColumn: small blocks come from the heap, large ones live in a mapping of their
// own that grows by remapping its pages, so a grown column neither copies its bars nor faults them in
// again, and the bars it gains are touched only when first written.
void* FormerColumnGrow(void* p, size_t oldBytes, size_t newBytes);
void FormerColumnFree(void* p, size_t bytes);

// The bars [0, size()) of one column; bars gained by Grow are unset until Extend gives them the
// column's default value (or the owner writes them). A column may keep its bars in a vector of the
// engine's owner instead (StoreIn), so that the owner reads them where they are written.
template <class T>
class FormerColumn {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  explicit FormerColumn(T fill = T{}) : fill_(fill) {}
  ~FormerColumn() { FormerColumnFree(p_, cap_ * sizeof(T)); }
  FormerColumn(FormerColumn&& o) noexcept : p_(o.p_), cap_(o.cap_), size_(o.size_), fill_(o.fill_), ext_(o.ext_) {
    o.p_ = nullptr;
    o.cap_ = o.size_ = 0;
    o.ext_ = nullptr;
  }
  FormerColumn& operator=(FormerColumn&& o) noexcept {
    if (this != &o) {
      FormerColumnFree(p_, cap_ * sizeof(T));
      p_ = o.p_;
      cap_ = o.cap_;
      size_ = o.size_;
      fill_ = o.fill_;
      ext_ = o.ext_;
      o.p_ = nullptr;
      o.cap_ = o.size_ = 0;
      o.ext_ = nullptr;
    }
    return *this;
  }
  FormerColumn(const FormerColumn&) = delete;
  FormerColumn& operator=(const FormerColumn&) = delete;

  // Room for cap bars; the bars held keep their values.
  void Grow(size_t cap) {
    if (ext_) {
      ext_->reserve(cap);
      return;
    }
    if (cap <= cap_) return;
    p_ = static_cast<T*>(FormerColumnGrow(p_, cap_ * sizeof(T), cap * sizeof(T)));
    cap_ = cap;
  }
  // Bars [size(), n) take the default value (n within the room grown).
  void Extend(size_t n) {
    if (ext_) {
      if (ext_->size() < n) ext_->resize(n, fill_);
      return;
    }
    if (n > cap_) n = cap_;
    for (size_t i = size_; i < n; ++i) p_[i] = fill_;
    if (n > size_) size_ = n;
  }
  // The default value, and every bar held set to it.
  void Refill(T fill) {
    fill_ = fill;
    std::fill(begin(), end(), fill_);
  }
  // From now on the bars live in v, the bars held moved into it: Grow reserves v and Extend lengthens
  // it. v must outlive the column's use of it; a column already kept in a vector takes v as it is
  // (the owner may have moved or cleared its vectors since).
  void StoreIn(LargePageVector<T>* v) {
    if (ext_) {
      ext_ = v;
      return;
    }
    const size_t held = size();
    if (v->size() < held) v->resize(held, fill_);
    std::copy(data(), data() + held, v->data());
    FormerColumnFree(p_, cap_ * sizeof(T));
    p_ = nullptr;
    cap_ = size_ = 0;
    ext_ = v;
  }
  bool StoredOutside() const { return ext_ != nullptr; }

  T* data() { return ext_ ? ext_->data() : p_; }
  const T* data() const { return ext_ ? ext_->data() : p_; }
  size_t size() const { return ext_ ? ext_->size() : size_; }
  T& operator[](size_t i) { return data()[i]; }
  const T& operator[](size_t i) const { return data()[i]; }
  T* begin() { return data(); }
  T* end() { return data() + size(); }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size(); }

 private:
  T* p_ = nullptr;
  size_t cap_ = 0;
  size_t size_ = 0;
  T fill_;
  LargePageVector<T>* ext_ = nullptr;
};
