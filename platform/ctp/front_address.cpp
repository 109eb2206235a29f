#include "platform/ctp/front_address.h"

#include <cstdlib>
#include <cstring>

#include "platform/net/proxy_handshake.h"
#include "platform/afx/wipe.h"

namespace ctp {

namespace {

// host:port with a port of 1..65535.
bool SplitHostPort(const std::string& text, std::string* host, uint16_t* port) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size() || text.size() - colon > 6) return false;
  for (size_t i = colon + 1; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  const long v = std::strtol(text.c_str() + colon + 1, nullptr, 10);
  if (v < 1 || v > 65535) return false;
  *host = text.substr(0, colon);
  *port = static_cast<uint16_t>(v);
  return true;
}

}  // namespace

std::string FrontAddress::Loggable() const { return host + ":" + std::to_string(port); }

bool ParseFrontAddress(const char* text, FrontAddress* out) {
  *out = FrontAddress{};
  if (text == nullptr) return false;
  const std::string all(text, strnlen(text, 1024));
  if (all.compare(0, 6, "tcp://") != 0) return false;
  const size_t blank = all.find(' ');
  if (!SplitHostPort(all.substr(6, blank == std::string::npos ? std::string::npos : blank - 6), &out->host,
                     &out->port))
    return false;
  if (blank == std::string::npos) return true;
  const std::string proxy = all.substr(blank + 1);
  if (proxy.compare(0, 4, "sock") != 0 || proxy.size() < 8 || (proxy[4] != '4' && proxy[4] != '5') ||
      proxy.compare(5, 3, "://") != 0)
    return false;
  out->proxyType = proxy[4] == '4' ? PROXY_SOCKS4 : PROXY_SOCKS5;
  const std::string rest = proxy.substr(8);
  const size_t at = rest.rfind('@');
  if (at == std::string::npos) return false;
  const std::string credentials = rest.substr(0, at);
  const size_t colon = credentials.find(':');
  if (colon == std::string::npos) return false;
  out->proxyUser = credentials.substr(0, colon);
  out->proxyPassword = credentials.substr(colon + 1);
  return SplitHostPort(rest.substr(at + 1), &out->proxyHost, &out->proxyPort);
}

void WipeFrontAddress(FrontAddress* address) {
  WipeSecret(address->proxyPassword);
}

}  // namespace ctp
