// The double mapping: one memory file mapped at two neighbouring places of a reserved range.
#include "formula/former_ring.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <utility>

FormerRing::~FormerRing() { Free(); }

FormerRing::FormerRing(FormerRing&& o) noexcept
    : p_(std::exchange(o.p_, nullptr)), bars_(std::exchange(o.bars_, 0)) {}

FormerRing& FormerRing::operator=(FormerRing&& o) noexcept {
  if (this != &o) {
    Free();
    p_ = std::exchange(o.p_, nullptr);
    bars_ = std::exchange(o.bars_, 0);
  }
  return *this;
}

void FormerRing::Free() {
  if (p_ != nullptr) munmap(p_, 2 * bars_ * sizeof(double));
  p_ = nullptr;
  bars_ = 0;
}

bool FormerRing::Make(size_t bars) {
  Free();
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  const size_t bytes = (bars * sizeof(double) + page - 1) / page * page;
  const int fd = memfd_create("former-ring", MFD_CLOEXEC);
  if (fd < 0) return false;
  void* area = MAP_FAILED;
  if (ftruncate(fd, off_t(bytes)) == 0) area = mmap(nullptr, 2 * bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  bool mapped = area != MAP_FAILED;
  for (int k = 0; k < 2 && mapped; ++k)
    mapped = mmap(static_cast<char*>(area) + k * bytes, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd, 0) !=
             MAP_FAILED;
  close(fd);
  if (!mapped) {
    if (area != MAP_FAILED) munmap(area, 2 * bytes);
    return false;
  }
  p_ = static_cast<double*>(area);
  bars_ = bytes / sizeof(double);
  return true;
}

double* FormerRing::At(int i) const {
  const size_t at = size_t(i) % bars_;
  return reinterpret_cast<double*>(reinterpret_cast<uintptr_t>(p_ + at) - uintptr_t(i) * sizeof(double));
}
