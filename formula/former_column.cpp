// Column storage: the heap below one mapping's worth of bars, an anonymous mapping above it.
#include "formula/former_column.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/large_pages.h"

namespace {

// Columns from this size up get their own mapping: a K-line chart's columns of tens of thousands of
// bars and more, where copying and faulting in the bars again made every growth cost a full compute.
constexpr size_t kMappedBytes = size_t(1) << 16;

size_t PageRound(size_t bytes) {
  const size_t page = 4096;
  return (bytes + page - 1) / page * page;
}

}  // namespace

void* FormerColumnGrow(void* p, size_t oldBytes, size_t newBytes) {
  if (newBytes < kMappedBytes) {
    void* q = std::realloc(p, newBytes);
    if (q == nullptr) throw std::bad_alloc();
    return q;
  }
  if (p != nullptr && oldBytes >= kMappedBytes) {
    void* q = mremap(p, PageRound(oldBytes), PageRound(newBytes), MREMAP_MAYMOVE);
    if (q == MAP_FAILED) throw std::bad_alloc();
    AdviseLargePages(q, newBytes);
    return q;
  }
  void* q = newBytes >= kLargePageBytes
                ? MapLargePages(newBytes)
                : mmap(nullptr, PageRound(newBytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (q == MAP_FAILED) throw std::bad_alloc();
  if (p != nullptr) {
    std::memcpy(q, p, oldBytes);
    std::free(p);
  }
  return q;
}

void FormerColumnFree(void* p, size_t bytes) {
  if (p == nullptr) return;
  if (bytes >= kMappedBytes) munmap(p, PageRound(bytes));
  else std::free(p);
}
