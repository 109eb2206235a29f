/*
 * Turns a target and the proxy's reply bytes into the next bytes to send, without touching a
 * socket. Start stores the target, picks the first step and returns the opening request; the
 * caller then passes whatever arrives to Feed until it reports kDone or kFailed. Bytes collect in
 * m_reply, and each step waits until its whole answer is there, then removes it. SOCKS5 goes
 * through greeting, optional login and connect, while SOCKS4 and HTTP need one answer.
 */
#include "platform/net/proxy_handshake.h"

#include <arpa/inet.h>
#include <nettle/base64.h>

#include <cstdio>
#include <cstring>

int32_t g_nProxyType = PROXY_NONE;
CString g_strProxyHost;
int32_t g_nProxyPort = 0;
CString g_strProxyUser;
CString g_strProxyPwd;

namespace {

// Longest proxy answer taken; longer header blocks are refused.
constexpr size_t kMaxProxyReply = 4096;

// inet_pton leaves the address in network order, so copying the raw bytes gives wire order on any
// host. Anything but dotted decimal returns false and is treated as a host name.
bool IsDottedIpv4(const std::string& host, uint8_t out[4]) {
  in_addr addr{};
  if (inet_pton(AF_INET, host.c_str(), &addr) != 1) return false;
  std::memcpy(out, &addr.s_addr, 4);
  return true;
}

// High byte first, as SOCKS wants it: port 8080 becomes 0x1F 0x90.
void PutPort(std::vector<uint8_t>& out, uint16_t port) {
  out.push_back(static_cast<uint8_t>(port >> 8));
  out.push_back(static_cast<uint8_t>(port & 0xFF));
}

std::string Base64(const std::string& text) {
  std::string out(BASE64_ENCODE_RAW_LENGTH(text.size()), '\0');
  base64_encode_raw(out.data(), text.size(), reinterpret_cast<const uint8_t*>(text.data()));
  return out;
}

}  // namespace

bool IsHttpConnectSuccess(const std::string& line) {
  // Twelve characters reach exactly to the third status digit, as in "HTTP/1.1 200", so the
  // indexes 9 to 11 below are in range.
  if (line.size() < 12 || (line.compare(0, 9, "HTTP/1.0 ") != 0 && line.compare(0, 9, "HTTP/1.1 ") != 0))
    return false;
  if (line[9] != '2' || line[10] < '0' || line[10] > '9' || line[11] < '0' || line[11] > '9') return false;
  return line.size() == 12 || line[12] == ' ' || line[12] == '\r';
}

std::vector<uint8_t> CProxyHandshake::Start(const ProxyTarget& target) {
  m_target = target;
  m_reply.clear();
  // Set before the switch so that each early return of an empty request also makes Failed() true.
  m_step = kStepFailed;
  std::vector<uint8_t> out;
  uint8_t ip[4];
  switch (target.type) {
    case PROXY_SOCKS4:
      out = {0x04, 0x01};
      PutPort(out, target.port);
      if (IsDottedIpv4(target.host, ip)) {
        out.insert(out.end(), ip, ip + 4);
        out.push_back(0);
      } else {
        // SOCKS4a: the impossible address 0, 0, 0, 1 tells the proxy to resolve the name itself.
        // The fifth byte ends an empty user id, and the host name follows with its own terminator.
        out.insert(out.end(), {0, 0, 0, 1, 0});
        out.insert(out.end(), target.host.begin(), target.host.end());
        out.push_back(0);
      }
      m_step = kStepSocks4;
      return out;
    case PROXY_SOCKS5:
      // RFC 1929 carries each of the two in at most 255 bytes; longer ones are refused, not cut.
      if (target.user.size() > 255 || target.password.size() > 255 || target.host.size() > 255) return {};
      // With a user name, two methods are offered, 0x02 (user and password) and 0x00 (none);
      // without one, just 0x00. A password without a user is not used.
      out = target.user.empty() ? std::vector<uint8_t>{0x05, 0x01, 0x00} : std::vector<uint8_t>{0x05, 0x02, 0x02, 0x00};
      m_step = kStepGreeting;
      return out;
    case PROXY_HTTP10:
    case PROXY_HTTP11: {
      char line[600];
      if (target.type == PROXY_HTTP10)
        std::snprintf(line, sizeof line, "CONNECT %s:%d HTTP/1.0\r\nHost:%s\r\n", target.host.c_str(), target.port,
                      target.host.c_str());
      else
        std::snprintf(line, sizeof line, "CONNECT %s:%d HTTP/1.1\r\nHost:%s:%d\r\n", target.host.c_str(),
                      target.port, target.host.c_str(), target.port);
      std::string text = line;
      if (!target.user.empty())
        text += "Proxy-Authorization: Basic " + Base64(target.user + ":" + target.password) + "\r\n";
      text += "\r\n";
      m_step = kStepHttp;
      return {text.begin(), text.end()};
    }
    default:
      return {};
  }
}

std::vector<uint8_t> CProxyHandshake::Socks5Connect() const {
  std::vector<uint8_t> out = {0x05, 0x01, 0x00};
  uint8_t ip[4];
  if (IsDottedIpv4(m_target.host, ip)) {
    out.push_back(0x01);
    out.insert(out.end(), ip, ip + 4);
  } else {
    out.push_back(0x03);
    // One length byte is enough because Start has refused hosts over 255 bytes.
    out.push_back(static_cast<uint8_t>(m_target.host.size()));
    out.insert(out.end(), m_target.host.begin(), m_target.host.end());
  }
  PutPort(out, m_target.port);
  return out;
}

CProxyHandshake::Result CProxyHandshake::Fail() {
  m_step = kStepFailed;
  m_reply.clear();
  return kFailed;
}

// Hands over what followed the proxy's answer before clearing the buffer; dropping it would lose
// the gateway's first bytes. Any Feed after this returns kFailed.
CProxyHandshake::Result CProxyHandshake::Finish(size_t used, std::vector<uint8_t>* out) {
  out->assign(m_reply.begin() + used, m_reply.end());
  m_reply.clear();
  m_step = kStepDone;
  return kDone;
}

CProxyHandshake::Result CProxyHandshake::Feed(const uint8_t* data, size_t length, std::vector<uint8_t>* out) {
  out->clear();
  if (m_step == kStepFailed || m_step == kStepDone) return kFailed;
  m_reply.insert(m_reply.end(), data, data + length);
  if (m_reply.size() > kMaxProxyReply) return Fail();
  const std::vector<uint8_t>& r = m_reply;
  switch (m_step) {
    case kStepSocks4:
      if (r.size() >= 1 && r[0] != 0) return Fail();
      if (r.size() >= 2 && r[1] != 0x5A) return Fail();
      if (r.size() < 8) return kNeedMore;
      return Finish(8, out);
    case kStepGreeting: {
      if (r.size() < 2) return kNeedMore;
      // Copied out because r refers to m_reply, and the erase below shifts its contents.
      const uint8_t method = r[1];
      if (r[0] != 0x05 || method == 0xFF) return Fail();
      if (method == 0x00) {
        m_reply.erase(m_reply.begin(), m_reply.begin() + 2);
        *out = Socks5Connect();
        m_step = kStepConnect;
        return kSend;
      }
      // Method 0x02 is accepted only if it was offered, that is, when a user is set.
      if (method != 0x02 || m_target.user.empty()) return Fail();
      m_reply.erase(m_reply.begin(), m_reply.begin() + 2);
      out->push_back(0x01);
      out->push_back(static_cast<uint8_t>(m_target.user.size()));
      out->insert(out->end(), m_target.user.begin(), m_target.user.end());
      out->push_back(static_cast<uint8_t>(m_target.password.size()));
      out->insert(out->end(), m_target.password.begin(), m_target.password.end());
      m_step = kStepAuth;
      return kSend;
    }
    case kStepAuth:
      if (r.size() < 2) return kNeedMore;
      if (r[1] != 0x00) return Fail();
      m_reply.erase(m_reply.begin(), m_reply.begin() + 2);
      *out = Socks5Connect();
      m_step = kStepConnect;
      return kSend;
    case kStepConnect: {
      if (r.size() >= 1 && r[0] != 0x05) return Fail();
      if (r.size() >= 2 && r[1] != 0x00) return Fail();
      // The fifth byte is needed before the length is known: for a name it holds the name's size.
      // A 9-byte name gives 4 + 1 + 9 + 2 = 16 bytes.
      if (r.size() < 5) return kNeedMore;
      size_t need;
      switch (r[3]) {
        case 0x01: need = 4 + 4 + 2; break;
        case 0x03: need = 4 + 1 + r[4] + 2; break;
        case 0x04: need = 4 + 16 + 2; break;
        default: return Fail();
      }
      if (r.size() < need) return kNeedMore;
      return Finish(need, out);
    }
    case kStepHttp: {
      static const char kEnd[] = "\r\n\r\n";
      const auto* begin = reinterpret_cast<const char*>(r.data());
      const std::string text(begin, r.size());
      const size_t end = text.find(kEnd);
      if (end == std::string::npos) return kNeedMore;
      if (!IsHttpConnectSuccess(text.substr(0, text.find("\r\n")))) return Fail();
      return Finish(end + 4, out);
    }
    default:
      return Fail();
  }
}
