// The proxy handshakes (SOCKS4/4a, SOCKS5 with and without a password, HTTP CONNECT) over any reply:
// the first byte picks the settings, the rest arrives in pieces of 1 to 5 bytes.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "platform/net/proxy_handshake.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  ProxyTarget target;
  target.type = PROXY_SOCKS4 + data[0] % 4;
  target.host = data[0] & 0x10 ? "gateway.example" : "10.1.2.3";
  target.port = 7001;
  if (data[0] & 0x20) {
    target.user = "trader";
    target.password = "secret";
  }
  CProxyHandshake handshake;
  FUZZ_CHECK(!handshake.Start(target).empty());
  std::vector<uint8_t> fed, out;
  size_t pos = 1, piece = 1;
  while (pos < size) {
    size_t n = std::min(piece, size - pos);
    fed.insert(fed.end(), data + pos, data + pos + n);
    CProxyHandshake::Result r = handshake.Feed(data + pos, n, &out);
    pos += n;
    piece = piece % 5 + 1;
    if (r == CProxyHandshake::kFailed) break;
    if (r == CProxyHandshake::kDone) {
      // What follows the proxy's answer is the gateway's, byte for byte.
      FUZZ_CHECK(out.size() <= fed.size() && std::equal(out.begin(), out.end(), fed.end() - static_cast<long>(out.size())));
      FUZZ_CHECK(handshake.Feed(data, 0, &out) == CProxyHandshake::kFailed);
      break;
    }
  }
  return 0;
}
