// The upgrade download's web server on loopback: GET /SHUO.exe and /SHUO.exe.sig, the program and
// its Ed25519 signature under a test key, and the faults the download must survive.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "sim/tcp_listener.h"

namespace sim {

enum class UpgradeFault {
  kNone,
  kNotFound,   // 404 for both files
  kCut,        // the program's length is announced and half of it sent before the close
  kBadSign,    // the signature is of other bytes
  kSlow,       // a kilobyte at a time, stallMs apart
  kRedirects,  // every request is sent on by 302 to the next, without end
};

struct UpgradeServerOptions {
  std::string body;  // the program served; a script of its own when empty
  UpgradeFault fault = UpgradeFault::kNone;
  int stallMs = 2000;
  int timeoutMs = 5000;  // a request head not complete by then is dropped
};

// The test key's public half as 64 hex digits, the key a working folder names for this server.
std::string UpgradeTestKeyHex();
// The 64-byte signature of bytes under the test key.
std::string SignWithUpgradeTestKey(const std::string& bytes);

class SimUpgradeServer {
 public:
  explicit SimUpgradeServer(UpgradeServerOptions options);
  ~SimUpgradeServer() { Stop(); }
  SimUpgradeServer(const SimUpgradeServer&) = delete;
  SimUpgradeServer& operator=(const SimUpgradeServer&) = delete;

  bool Start(uint16_t port = 0);
  void Stop();
  uint16_t Port() const { return m_listener.Port(); }
  const std::string& Body() const { return m_options.body; }
  int Requests() const { return m_requests; }

 private:
  void Serve(int fd);

  UpgradeServerOptions m_options;
  std::string m_signature;  // 64 bytes
  TcpListener m_listener;
  ClientThreads m_clients;
  std::atomic<int> m_requests{0};
};

}  // namespace sim
