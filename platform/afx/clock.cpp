/*
 * Provides millisecond ticks and a thread pause on top of the POSIX clock calls.
 */
#include "platform/afx/clock.h"

#include <sched.h>

#include <cerrno>
#include <ctime>

uint64_t GetTickCount64() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

void Sleep(DWORD ms) {
  if (ms == 0) {
    ::sched_yield();
    return;
  }
  timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
  // nanosleep stores the unslept time in left, so a signal does not restart the full pause.
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}
