// One quote connection: its socket belongs to its own I/O thread, which only posts UM_COMM_EVENT.
#pragma once

#include "platform/afx/types.h"
#include "platform/net/scram.h"
#include "platform/comm/server_list.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct addrinfo;

struct CommEventHolder;

// The I/O thread stops reading a connection's socket while more than this many of its events, or
// this many bytes of its packets, are posted and not yet handled; what one read completes comes on
// top (at most kCommReadChunk bytes of stream, or one frame begun before).
constexpr size_t kCommMaxQueuedEvents = 1024;
constexpr size_t kCommMaxQueuedBytes = 8u << 20;
constexpr size_t kCommReadChunk = 64u << 10;

// Default deadlines: for each server frame of the login after the TCP connect (or after the one
// before), and for the answer to a keep-alive.
constexpr int32_t kCommDefaultLoginMs = 10000;
constexpr int32_t kCommDefaultAliveAnswerMs = 30000;
constexpr int32_t kCommDefaultConnectMs = 10000;
constexpr int32_t kCommConnectRetryMs = 500;

// Bytes of packets posted and not yet handled, over every connection.
extern std::atomic<int64_t> g_commQueuedBytes;

// Packet buffers kept for the next packets once their events are handled, and the largest kept:
// pushes come one after another, and each would otherwise cost the reader an allocation.
constexpr size_t kCommSparePackets = 16;
constexpr size_t kCommSparePacketBytes = 64u << 10;

using CommPacket = std::shared_ptr<std::vector<uint8_t>>;

// What a connection's posted events hold of it; it outlives the connection while events wait.
struct CommBacklog {
  CommBacklog() { spare.reserve(kCommSparePackets); }
  std::mutex mutex;
  size_t events = 0;
  size_t bytes = 0;
  bool readingPaused = false;
  int wakeFd = -1;  // the connection's wake-up while the connection lives, else -1
  std::vector<CommPacket> spare;  // buffers no event holds any more

  bool Full() const { return events > kCommMaxQueuedEvents || bytes > kCommMaxQueuedBytes; }
  // An event of `size` packet bytes was handled (or dropped); wakes a paused reader below the bound.
  // The event's packet buffer is kept for reuse when the event held it last.
  void Release(size_t size, CommPacket data);
  // A buffer of `size` bytes for the next packet, a kept one when there is one.
  CommPacket TakeBuffer(size_t size);
};

class CommConnection {
 public:
  struct Params {
    int32_t handle = 0;
    HWND hWnd = 0;
    CommServer server;
    std::string user;
    std::string password;
    int32_t clientVersion = 0;
    int32_t loginMs = kCommDefaultLoginMs;
    int32_t aliveAnswerMs = kCommDefaultAliveAnswerMs;
    int32_t connectMs = kCommDefaultConnectMs;
  };

  explicit CommConnection(Params params);
  ~CommConnection();
  CommConnection(const CommConnection&) = delete;
  CommConnection& operator=(const CommConnection&) = delete;

  // Runs the connection on the calling thread until it ends; onEnd runs last, after the final event.
  void Run(const std::function<void()>& onEnd);

  // Thread-safe: queue a frame for the I/O thread; false when not logged in or the queue is full.
  bool QueueFrame(std::string frame, bool needLogin);
  // Thread-safe: queue a keep-alive, whose answer the server then owes within aliveAnswerMs.
  void QueueKeepAlive();
  // Thread-safe: end the connection; silent ends post no event from then on.
  void Stop(bool silent);

  int32_t Handle() const { return p_.handle; }

 private:
  using Clock = std::chrono::steady_clock;

  void Wake();
  bool ConnectOnce(const addrinfo* list, int waitMs);
  bool ConnectSocket();
  bool HandleFrame(uint8_t type, const uint8_t* payload, size_t size);
  bool RefuseServer(const char* why);
  bool Flush();
  void Post(int32_t kind, std::function<void(CommEventHolder&)> fill = {}, WPARAM wParam = 0);
  // Milliseconds until the deadline now running (-1: none); false once it has passed. heldBack:
  // this side has not been reading, so the keep-alive answer's time starts again.
  bool NextDeadline(Clock::time_point now, bool heldBack, int* timeoutMs);

  Params p_;
  int fd_ = -1;
  int wakeFd_ = -1;
  std::shared_ptr<CommBacklog> backlog_ = std::make_shared<CommBacklog>();

  std::mutex mutex_;
  std::string outbox_;
  size_t outSent_ = 0;  // bytes of outbox_ already sent
  std::atomic<bool> loggedIn_{false};
  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> silent_{false};
  std::atomic<bool> keepAliveQueued_{false};

  // I/O thread only.
  enum class Phase { kChallenge, kServerFirst, kServerFinal, kLoginOk, kLoggedIn } phase_ = Phase::kChallenge;
  std::unique_ptr<ScramClient> scram_;
  std::string refusal_;
  bool refused_ = false;
  bool timedOut_ = false;
  int lastProgressStep_ = 0;
  Clock::time_point loginDeadline_{};
  bool answerOwed_ = false;
  Clock::time_point answerDeadline_{};
};
