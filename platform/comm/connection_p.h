// One quote connection: its socket belongs to its own I/O thread, which only posts UM_COMM_EVENT.
#pragma once

#include "platform/afx/types.h"
#include "platform/comm/scram.h"
#include "platform/comm/server_list.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

struct CommEventHolder;

class CommConnection {
 public:
  struct Params {
    int32_t handle = 0;
    HWND hWnd = 0;
    CommServer server;
    std::string user;
    std::string password;
    int32_t clientVersion = 0;
  };

  explicit CommConnection(Params params);
  ~CommConnection();
  CommConnection(const CommConnection&) = delete;
  CommConnection& operator=(const CommConnection&) = delete;

  // Runs the connection on the calling thread until it ends; onEnd runs last, after the final event.
  void Run(const std::function<void()>& onEnd);

  // Thread-safe: queue a frame for the I/O thread; false when not logged in or the queue is full.
  bool QueueFrame(std::string frame, bool needLogin);
  // Thread-safe: end the connection; silent ends post no event.
  void Stop(bool silent);

  int32_t Handle() const { return p_.handle; }

 private:
  void Wake();
  bool ConnectSocket();
  bool HandleFrame(uint8_t type, const uint8_t* payload, size_t size);
  bool RefuseServer(const char* why);
  bool Flush();
  void Post(int32_t kind, std::function<void(CommEventHolder&)> fill = {});

  Params p_;
  int fd_ = -1;
  int wakeFd_ = -1;

  std::mutex mutex_;
  std::string outbox_;
  size_t outSent_ = 0;  // bytes of outbox_ already sent
  std::atomic<bool> loggedIn_{false};
  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> silent_{false};

  // I/O thread only.
  enum class Phase { kChallenge, kServerFirst, kServerFinal, kLoginOk, kLoggedIn } phase_ = Phase::kChallenge;
  std::unique_ptr<ScramClient> scram_;
  std::string refusal_;
  bool refused_ = false;
  int lastProgressStep_ = 0;
};
