// A per-bar store of the formula engine that grows without copying or touching the bars it holds.
#pragma once

#include <cstddef>
#include <type_traits>

// Raw storage for FormerColumn: small blocks come from the heap, large ones live in a mapping of their
// own that grows by remapping its pages, so a grown column neither copies its bars nor faults them in
// again, and the bars it gains are touched only when first written.
void* FormerColumnGrow(void* p, size_t oldBytes, size_t newBytes);
void FormerColumnFree(void* p, size_t bytes);

// The bars [0, size()) of one column; bars gained by Grow are unset until Extend gives them the
// column's default value (or the owner writes them).
template <class T>
class FormerColumn {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  explicit FormerColumn(T fill = T{}) : fill_(fill) {}
  ~FormerColumn() { FormerColumnFree(p_, cap_ * sizeof(T)); }
  FormerColumn(FormerColumn&& o) noexcept : p_(o.p_), cap_(o.cap_), size_(o.size_), fill_(o.fill_) {
    o.p_ = nullptr;
    o.cap_ = o.size_ = 0;
  }
  FormerColumn& operator=(FormerColumn&& o) noexcept {
    if (this != &o) {
      FormerColumnFree(p_, cap_ * sizeof(T));
      p_ = o.p_;
      cap_ = o.cap_;
      size_ = o.size_;
      fill_ = o.fill_;
      o.p_ = nullptr;
      o.cap_ = o.size_ = 0;
    }
    return *this;
  }
  FormerColumn(const FormerColumn&) = delete;
  FormerColumn& operator=(const FormerColumn&) = delete;

  // Room for cap bars; the bars held keep their values.
  void Grow(size_t cap) {
    if (cap <= cap_) return;
    p_ = static_cast<T*>(FormerColumnGrow(p_, cap_ * sizeof(T), cap * sizeof(T)));
    cap_ = cap;
  }
  // Bars [size(), n) take the default value (n within the room grown).
  void Extend(size_t n) {
    if (n > cap_) n = cap_;
    for (size_t i = size_; i < n; ++i) p_[i] = fill_;
    if (n > size_) size_ = n;
  }
  // The default value, and every bar held set to it.
  void Refill(T fill) {
    fill_ = fill;
    for (size_t i = 0; i < size_; ++i) p_[i] = fill_;
  }

  T* data() { return p_; }
  const T* data() const { return p_; }
  size_t size() const { return size_; }
  T& operator[](size_t i) { return p_[i]; }
  const T& operator[](size_t i) const { return p_[i]; }
  T* begin() { return p_; }
  T* end() { return p_ + size_; }
  const T* begin() const { return p_; }
  const T* end() const { return p_ + size_; }

 private:
  T* p_ = nullptr;
  size_t cap_ = 0;
  size_t size_ = 0;
  T fill_;
};
