// Small SOCKS4/4a, SOCKS5 and HTTP CONNECT proxies on loopback, for the connection tests.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/client_limits.h"
#include "sim/tcp_listener.h"

namespace sim {

enum class ProxyKind { kSocks4, kSocks5, kHttp };

struct ProxyOptions {
  ProxyKind kind = ProxyKind::kSocks5;
  std::string user;      // SOCKS5: ask for user name and password when set; HTTP: require Basic auth
  std::string password;
  bool splitReplies = false;  // write every answer in two pieces, a moment apart
  std::string httpStatus = "HTTP/1.0 200 Connection established";
  bool refuse = false;        // answer every request with a refusal
  // The handshake has the login deadline and the frame cap as its bounds; the tunnel the idle
  // timeout and the send stall time.
  ClientLimits limits;
};

class SimProxy {
 public:
  explicit SimProxy(ProxyOptions options);
  ~SimProxy();
  SimProxy(const SimProxy&) = delete;
  SimProxy& operator=(const SimProxy&) = delete;

  bool Start(uint16_t port = 0);
  void Stop();
  uint16_t Port() const { return m_listener.Port(); }

  int Tunnels() const { return m_tunnels; }
  // Requests answered with a refusal: refused by the options, or the target could not be reached.
  int Refusals() const { return m_refusals; }
  const DropCounts& Drops() const { return m_drops; }
  // The target of the last request as "host:port", and the last HTTP request's header block.
  std::string LastTarget() const;
  std::string LastHttpRequest() const;

 private:
  // What a client asked for: the target and what the answer must echo of the request.
  struct Request {
    std::string host;
    uint16_t port = 0;
    uint8_t socks4Address[4] = {};
    bool authorized = true;
  };

  void Accept(int client);
  void Serve(int client);
  // Reads the request (and any authentication) before the deadline; false: no answer is due.
  bool ReadRequest(int client, Request* request, SimClock::time_point deadline);
  // The proxy's last answer: granted once the target is reached, else the kind's refusal.
  std::vector<uint8_t> FinalAnswer(const Request& request, bool reached) const;
  bool Answer(int client, const std::vector<uint8_t>& bytes);
  void Relay(int client, int target);

  ProxyOptions m_options;
  TcpListener m_listener;
  mutable std::mutex m_mutex;
  ClientThreads m_threads;
  std::vector<int> m_clients;
  std::string m_lastTarget, m_lastHttp;
  std::atomic<int> m_tunnels{0};
  std::atomic<int> m_refusals{0};
  DropCounts m_drops;
  std::atomic<bool> m_stopping{false};
};

}  // namespace sim
