// Large-page mappings: one page-aligned anonymous mapping, trimmed to start at a large page.
#include "core/large_pages.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace {

constexpr uintptr_t kPage = 4096;

size_t PageRound(size_t bytes) { return (bytes + kPage - 1) / kPage * kPage; }

}  // namespace

void* MapLargePages(size_t bytes) {
  const size_t size = PageRound(bytes);
  // Room for the block wherever the mapping starts, then the pages before and after it given back.
  const size_t room = size + kLargePageBytes;
  void* area = mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED) throw std::bad_alloc();
  const uintptr_t start = reinterpret_cast<uintptr_t>(area);
  const uintptr_t first = (start + kLargePageBytes - 1) / kLargePageBytes * kLargePageBytes;
  if (first > start) munmap(area, first - start);
  const uintptr_t end = start + room;
  if (end > first + size) munmap(reinterpret_cast<void*>(first + size), end - (first + size));
  void* p = reinterpret_cast<void*>(first);
  madvise(p, size, MADV_HUGEPAGE);
  return p;
}

void UnmapLargePages(void* p, size_t bytes) {
  if (p != nullptr) munmap(p, PageRound(bytes));
}

void AdviseLargePages(void* p, size_t bytes) {
  if (p == nullptr || bytes < kLargePageBytes) return;
  const uintptr_t first = (reinterpret_cast<uintptr_t>(p) + kPage - 1) / kPage * kPage;
  const uintptr_t last = (reinterpret_cast<uintptr_t>(p) + bytes) / kPage * kPage;
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}
