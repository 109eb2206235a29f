// Storage for arrays of one value per bar: from a few megabytes up they come in large pages, so that
// a chart's first compute over hundreds of thousands of bars does not spend its time faulting in
// small ones.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

// Blocks from this size up are mapped in large pages.
constexpr size_t kLargePageBytes = size_t(2) << 20;

// A zeroed mapping of at least `bytes`, starting at a large page and advised to use them; throws
// std::bad_alloc when the system gives none. UnmapLargePages takes the same bytes.
void* MapLargePages(size_t bytes);
void UnmapLargePages(void* p, size_t bytes);
// Asks for large pages over the whole pages of [p, p + bytes) when they are megabytes, before they
// are first written. Only advice: where the system has none the memory works as before.
void AdviseLargePages(void* p, size_t bytes);

// Values a vector gains by resize(n), without a value to take, are left unset: the owner writes them
// before anything reads them (a chart's lines written by their compute). resize(n, v) sets them to v.
template <class T>
struct LargePageAllocator {
  using value_type = T;
  LargePageAllocator() = default;
  template <class U>
  LargePageAllocator(const LargePageAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
  T* allocate(size_t n) {
    if (n * sizeof(T) >= kLargePageBytes) return static_cast<T*>(MapLargePages(n * sizeof(T)));
    return std::allocator<T>{}.allocate(n);
  }
  void deallocate(T* p, size_t n) noexcept {
    if (n * sizeof(T) >= kLargePageBytes) UnmapLargePages(p, n * sizeof(T));
    else std::allocator<T>{}.deallocate(p, n);
  }
  template <class U>
  bool operator==(const LargePageAllocator<U>&) const noexcept { return true; }
};

template <class T>
using LargePageVector = std::vector<T, LargePageAllocator<T>>;
