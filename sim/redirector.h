// The quote service's address redirector on loopback: one short answer naming the current server.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "sim/tcp_listener.h"

namespace sim {

struct RedirectorOptions {
  std::string address = "127.0.0.1";  // written at offset 8 of the answer, at most 20 bytes
  int answerSize = 28;                // 27 or 29 answer short or long
  bool split = false;                 // the answer goes out in two pieces, a moment apart
  bool mute = false;                  // the request is read and nothing answered
  int timeoutMs = 5000;               // a request not complete by then is dropped
};

// Request 0xFB, or 0xFD with the bitwise NOT of its length, the length, 0x0A, two counted texts
// and 38; anything else is closed unanswered.
class SimRedirector {
 public:
  explicit SimRedirector(RedirectorOptions options) : m_options(std::move(options)) {}
  ~SimRedirector() { Stop(); }
  SimRedirector(const SimRedirector&) = delete;
  SimRedirector& operator=(const SimRedirector&) = delete;

  bool Start(uint16_t port = 0);
  void Stop();
  uint16_t Port() const { return m_listener.Port(); }
  int Answered() const { return m_answered; }
  int Refused() const { return m_refused; }
  // The text of the last checked 0xFD request.
  std::string LastText() const;

 private:
  void Serve(int fd);

  RedirectorOptions m_options;
  TcpListener m_listener;
  ClientThreads m_clients;
  std::atomic<int> m_answered{0};
  std::atomic<int> m_refused{0};
  mutable std::mutex m_mutex;
  std::string m_lastText;
};

}  // namespace sim
