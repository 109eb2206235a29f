#include "trade/session/trade_locks.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// Locks a thread holds at once are few; a deeper nest is itself a fault.
constexpr int kMaxHeld = 16;

// Zero-initialised, so a thread's list needs no first-use guard.
struct HeldLocks {
  const CRankedMutex* lock[kMaxHeld] = {};
  int depth = 0;
};

thread_local HeldLocks t_held;

[[noreturn]] void Abort(const char* why, int held, int taken) {
  std::fprintf(stderr, "trade lock order: %s (holding rank %d, taking rank %d)\n", why, held, taken);
  std::abort();
}

}  // namespace

bool CRankedMutex::AcquireWaiting(DWORD timeout) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
  std::unique_lock<std::mutex> wait(waitMutex_);
  // The mark is set under waitMutex_, so a release that sees it finds this thread waiting.
  while (state_.exchange(2, std::memory_order_acquire) != 0) {
    if (timeout == INFINITE) {
      freed_.wait(wait);
    } else if (timeout == 0 || freed_.wait_until(wait, deadline) == std::cv_status::timeout) {
      // Freed at the last moment counts; else the mark stays, which costs the holder one wake-up.
      return state_.exchange(2, std::memory_order_acquire) == 0;
    }
  }
  return true;
}

void CRankedMutex::WakeWaiter() {
  std::lock_guard<std::mutex> wake(waitMutex_);
  freed_.notify_one();
}

BOOL CRankedMutex::Lock(DWORD timeout) {
  HeldLocks& h = t_held;
  // Most takes are a thread's first lock, with nothing to check.
  if (h.depth != 0) return LockNested(timeout);
  if (!Acquire(timeout)) return FALSE;
  h.lock[0] = this;
  h.depth = 1;
  return TRUE;
}

BOOL CRankedMutex::LockNested(DWORD timeout) {
  HeldLocks& h = t_held;
  bool again = false;
  for (int i = 0; i < h.depth; ++i) again = again || h.lock[i] == this;
  if (!again && h.depth > 0) {
    const CRankedMutex* last = h.lock[h.depth - 1];
    if (static_cast<int>(last->rank_) >= static_cast<int>(rank_)) {
      Abort("inversion", static_cast<int>(last->rank_), static_cast<int>(rank_));
    }
  }
  if (h.depth == kMaxHeld) Abort("too deep", static_cast<int>(h.lock[h.depth - 1]->Rank()), static_cast<int>(rank_));
  // A lock this thread holds already is its own: taking it again cannot wait, so only the entry is
  // kept, and the mutex is locked once however deep the nest.
  if (!again && !Acquire(timeout)) return FALSE;
  h.lock[h.depth++] = this;
  return TRUE;
}

BOOL CRankedMutex::Unlock() {
  HeldLocks& h = t_held;
  if (h.depth != 1 || h.lock[0] != this) return UnlockNested();
  h.depth = 0;
  Release();
  return TRUE;
}

BOOL CRankedMutex::UnlockNested() {
  HeldLocks& h = t_held;
  // Locks may be released out of order; forget the innermost entry of this one, and release the
  // mutex with the last of them.
  bool held = false, still = false;
  for (int i = h.depth - 1; i >= 0; --i) {
    if (h.lock[i] != this) continue;
    if (held) {
      still = true;
      break;
    }
    held = true;
    for (int j = i; j + 1 < h.depth; ++j) h.lock[j] = h.lock[j + 1];
    --h.depth;
  }
  if (!still) Release();
  return TRUE;
}

int HeldTradeLockRank() {
  const HeldLocks& h = t_held;
  return h.depth == 0 ? 0 : static_cast<int>(h.lock[h.depth - 1]->Rank());
}
