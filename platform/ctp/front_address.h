// A registered front address: "tcp://host:port", optionally with a SOCKS proxy suffix.
#pragma once

#include <cstdint>
#include <string>

namespace ctp {

struct FrontAddress {
  std::string host;
  uint16_t port = 0;
  int32_t proxyType = 0;  // 0 none, else PROXY_SOCKS4 or PROXY_SOCKS5
  std::string proxyHost;
  uint16_t proxyPort = 0;
  std::string proxyUser;
  std::string proxyPassword;

  // host:port of the front alone, the one form of the address that may be logged.
  std::string Loggable() const;
};

// "tcp://host:port" [" sock4://user:password@host:port" | " sock5://..."]; false when it does not
// parse. The proxy's user and password may be empty; the password ends at the last '@'.
bool ParseFrontAddress(const char* text, FrontAddress* out);

// Overwrites the proxy password before the address goes.
void WipeFrontAddress(FrontAddress* address);

}  // namespace ctp
