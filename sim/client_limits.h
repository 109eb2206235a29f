// What a simulated server allows one client, so that no peer can hold it up or make it grow
// without bound, and the deadline reads, drop counts and log line that enforce it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace sim {

using SimClock = std::chrono::steady_clock;

struct ClientLimits {
  uint32_t preLoginFrameCap = 1024;  // bytes a frame may claim before its client logged in
  int loginTimeoutMs = 30000;        // a client not logged in by then is closed
  int idleTimeoutMs = 180000;        // a logged-in client that sends nothing this long is closed
  size_t outboxCap = 32u << 20;      // bytes queued for one client; more drops it (poll servers)
  int sendStallMs = 10000;           // a write that moves nothing this long drops it (thread servers)
  int acceptPauseMs = 200;           // accepting rests this long when descriptors run out
};

// Why clients were dropped; every count is also one log line.
struct DropCounts {
  std::atomic<int> oversized{0};
  std::atomic<int> loginTimeouts{0};
  std::atomic<int> idle{0};
  std::atomic<int> slow{0};
};

// One line on stderr, "shuohe-sim: <server>: <text>".
void LogDrop(const char* server, const char* text);

// accept4 failed for want of descriptors or memory: accepting again at once would only spin.
bool IsAcceptShortage(int err);

// Logs the first accept shortage of a run of them and whether accepting works again; returns the
// pause to take before the next accept (0: none).
class AcceptBackoff {
 public:
  AcceptBackoff(const char* server, int pauseMs) : server_(server), pauseMs_(pauseMs) {}
  int OnError(int err);
  void OnAccepted();

 private:
  const char* server_;
  int pauseMs_;
  bool short_ = false;
};

enum class ReadResult { kOk, kClosed, kTimedOut };

// Reads exactly n bytes from a blocking socket, giving up at `deadline`.
ReadResult ReadExactlyBy(int fd, uint8_t* out, size_t n, SimClock::time_point deadline);

// A blocking socket whose sends give up after `ms` without progress (errno EAGAIN).
void SetSendTimeout(int fd, int ms);

inline SimClock::time_point After(int ms) { return SimClock::now() + std::chrono::milliseconds(ms); }

}  // namespace sim
