// Proxy settings and the SOCKS4/4a, SOCKS5 and HTTP CONNECT handshakes as pure byte-in/byte-out steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/afx/cstring.h"

enum PROXY_TYPE : int32_t {
  PROXY_NONE = 0,
  PROXY_SOCKS4 = 1,  // SOCKS4a when the target is a host name
  PROXY_SOCKS5 = 2,
  PROXY_HTTP10 = 3,
  PROXY_HTTP11 = 4,
};

// [ProxySet] of the main profile, read at start-up; the gateway connection reads them at every connect.
extern int32_t g_nProxyType;
extern CString g_strProxyHost;
extern int32_t g_nProxyPort;
extern CString g_strProxyUser;
extern CString g_strProxyPwd;

struct ProxyTarget {
  int32_t type = PROXY_NONE;
  std::string host;  // the gateway, as the proxy is to reach it
  uint16_t port = 0;
  std::string user;
  std::string password;
};

// One handshake with one proxy. Replies may arrive in pieces of any size.
class CProxyHandshake {
 public:
  enum Result { kNeedMore, kSend, kDone, kFailed };

  // The first request (empty and Failed() when the settings cannot be expressed).
  std::vector<uint8_t> Start(const ProxyTarget& target);
  // Takes reply bytes. kSend: send `*out` and wait for more; kDone: the tunnel is up and `*out` holds
  // bytes that followed the proxy's last answer (they belong to the gateway); kFailed: give up.
  Result Feed(const uint8_t* data, size_t length, std::vector<uint8_t>* out);
  bool Failed() const { return m_step == kStepFailed; }

 private:
  enum Step { kStepSocks4, kStepGreeting, kStepAuth, kStepConnect, kStepHttp, kStepDone, kStepFailed };
  Result Fail();
  Result Finish(size_t used, std::vector<uint8_t>* out);
  std::vector<uint8_t> Socks5Connect() const;

  ProxyTarget m_target;
  Step m_step = kStepFailed;
  std::vector<uint8_t> m_reply;
};

// "HTTP/1.0 2xx ..." or "HTTP/1.1 2xx ..." as the first line of a proxy's answer.
bool IsHttpConnectSuccess(const std::string& statusLine);
