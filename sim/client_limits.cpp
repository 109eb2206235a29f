/*
 * Bounds how long a socket call can hold a server: reads run against a deadline, sends against a
 * timeout, and accept shortages are answered with a pause and one log line per run.
 */
#include "sim/client_limits.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace sim {

void LogDrop(const char* server, const char* text) { std::fprintf(stderr, "shuohe-sim: %s: %s\n", server, text); }

bool IsAcceptShortage(int err) { return err == EMFILE || err == ENFILE || err == ENOBUFS || err == ENOMEM; }

int AcceptBackoff::OnError(int err) {
  if (!IsAcceptShortage(err)) return 0;
  // Only the first shortage of a run logs; OnAccepted clears the flag, so the next run logs again.
  if (!short_) {
    short_ = true;
    char line[160];
    std::snprintf(line, sizeof line, "accept failed (%s); accepting rests %d ms at a time", std::strerror(err),
                  pauseMs_);
    LogDrop(server_, line);
  }
  return pauseMs_;
}

void AcceptBackoff::OnAccepted() {
  if (!short_) return;
  short_ = false;
  LogDrop(server_, "accepting again");
}

ReadResult ReadExactlyBy(int fd, uint8_t* out, size_t n, SimClock::time_point deadline) {
  while (n > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SimClock::now()).count();
    if (left <= 0) return ReadResult::kTimedOut;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
    if (ready < 0 && errno != EINTR) return ReadResult::kClosed;
    if (ready <= 0) continue;
    // poll can report data that recv then does not find; MSG_DONTWAIT turns that into another
    // round instead of a block past the deadline.
    const ssize_t got = ::recv(fd, out, n, MSG_DONTWAIT);
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (got <= 0) return ReadResult::kClosed;
    out += got;
    n -= static_cast<size_t>(got);
  }
  return ReadResult::kOk;
}

void SetSendTimeout(int fd, int ms) {
  // 1500 ms splits into 1 s and 500000 microseconds.
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

}  // namespace sim
