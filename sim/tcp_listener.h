// A TCP listener on loopback whose own thread hands every accepted connection to a callback.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sim {

// A listening close-on-exec TCP socket on 127.0.0.1 (port 0 = any free port); -1 on failure.
// flags are further socket type flags, such as SOCK_NONBLOCK for a poll-driven accept.
int ListenLoopback(uint16_t port, uint16_t* bound, int flags = 0);

class TcpListener {
 public:
  // Runs on the accept thread with a blocking, close-on-exec socket the callee then owns.
  using OnAccept = std::function<void(int fd)>;

  TcpListener() = default;
  ~TcpListener() { Stop(); }
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  // `name` goes into the log; when descriptors run out, accepting rests `acceptPauseMs` at a time.
  bool Start(uint16_t port, OnAccept onAccept, std::string name = "listener", int acceptPauseMs = 200);
  // Stops accepting and waits until the callback has returned for the last time; false when it
  // was not listening.
  bool Stop();
  uint16_t Port() const { return m_port; }

 private:
  void AcceptLoop();

  OnAccept m_onAccept;
  std::string m_name;
  int m_acceptPauseMs = 200;
  int m_listen = -1;
  uint16_t m_port = 0;
  std::thread m_thread;
  std::atomic<bool> m_stopping{false};
  std::mutex m_pauseMutex;
  std::condition_variable m_pauseWake;
};

// The threads of a thread-per-client server. Finished ones are joined whenever a new one starts,
// so a long run of short connections does not pile up dead threads.
class ClientThreads {
 public:
  ClientThreads() = default;
  ~ClientThreads() { JoinAll(); }
  ClientThreads(const ClientThreads&) = delete;
  ClientThreads& operator=(const ClientThreads&) = delete;

  void Start(std::function<void()> serve);
  // Waits for every thread; the caller has made them end (closed or shut down their sockets).
  void JoinAll();
  // Threads started and not joined yet.
  size_t Held();

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex m_mutex;
  std::vector<Worker> m_workers;
};

}  // namespace sim
