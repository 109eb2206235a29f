/*
 * Runs a proxy that speaks SOCKS4, SOCKS5 or HTTP CONNECT, one kind per instance, and tunnels a
 * client to the target it names. The listener hands each socket to Accept, which starts a thread
 * on Serve; Serve reads the request, connects, answers and then relays bytes until one side ends.
 * m_mutex guards the client list and the last target and HTTP request that the getters return,
 * while m_stopping ends running relays. Stop may come while clients are connected: it stops the
 * listener, wakes blocked threads and joins them.
 */
#include "sim/proxy_server.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "sim/gateway_codec.h"

namespace sim {

namespace {

// A blocking connect that gives up after `ms` (a send timeout bounds connect as well).
int ConnectTo(const std::string& host, uint16_t port, int ms) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list) != 0) return -1;
  int fd = -1;
  // Tries the resolved addresses in turn until one connects. The time limit applies to each
  // attempt, and -1 means none worked.
  for (addrinfo* a = list; a && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    SetSendTimeout(fd, ms);
    if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(list);
  return fd;
}

std::string Base64(const std::string& in) {
  static const char t[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < in.size(); i += 3) {
    // Three bytes make four characters, with = standing for missing input: "ab" gives "YWI=".
    uint32_t v = static_cast<uint8_t>(in[i]) << 16;
    if (i + 1 < in.size()) v |= static_cast<uint8_t>(in[i + 1]) << 8;
    if (i + 2 < in.size()) v |= static_cast<uint8_t>(in[i + 2]);
    out += t[(v >> 18) & 63];
    out += t[(v >> 12) & 63];
    out += i + 1 < in.size() ? t[(v >> 6) & 63] : '=';
    out += i + 2 < in.size() ? t[v & 63] : '=';
  }
  return out;
}

}  // namespace

SimProxy::SimProxy(ProxyOptions options) : m_options(std::move(options)) {}

SimProxy::~SimProxy() { Stop(); }

bool SimProxy::Start(uint16_t port) {
  m_stopping = false;
  return m_listener.Start(port, [this](int fd) { Accept(fd); }, "proxy", m_options.limits.acceptPauseMs);
}

void SimProxy::Stop() {
  // The flag goes first so that relays leave their loop; the shutdown then wakes threads blocked
  // in a read. The join stays outside the lock because Serve needs m_mutex to take its client off
  // the list.
  m_stopping = true;
  if (!m_listener.Stop()) return;
  {
    std::lock_guard lock(m_mutex);
    for (int fd : m_clients) ::shutdown(fd, SHUT_RDWR);
  }
  m_threads.JoinAll();
}

std::string SimProxy::LastTarget() const {
  std::lock_guard lock(m_mutex);
  return m_lastTarget;
}

std::string SimProxy::LastHttpRequest() const {
  std::lock_guard lock(m_mutex);
  return m_lastHttp;
}

void SimProxy::Accept(int client) {
  std::lock_guard lock(m_mutex);
  // Listed before its thread starts, so Stop can reach the socket from the beginning.
  m_clients.push_back(client);
  m_threads.Start([this, client] { Serve(client); });
}

bool SimProxy::Answer(int client, const std::vector<uint8_t>& bytes) {
  if (!m_options.splitReplies || bytes.size() < 2) return WriteAll(client, bytes.data(), bytes.size());
  // The pause makes the client likely to read the halves apart: a 10-byte SOCKS5 answer goes out
  // as 5 and 5.
  const size_t half = bytes.size() / 2;
  if (!WriteAll(client, bytes.data(), half)) return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  return WriteAll(client, bytes.data() + half, bytes.size() - half);
}

bool SimProxy::ReadRequest(int c, Request* r, SimClock::time_point deadline) {
  // All reads of a request share one deadline, so a client that trickles bytes gains no time. Only
  // a timeout is counted here; a closed connection just fails the read.
  auto read = [&](uint8_t* out, size_t n) {
    const ReadResult got = ReadExactlyBy(c, out, n, deadline);
    if (got == ReadResult::kTimedOut) {
      ++m_drops.loginTimeouts;
      LogDrop("proxy", "client dropped: no complete request within the handshake deadline");
    }
    return got == ReadResult::kOk;
  };
  // Accepts up to 256 characters; a 257th before the NUL fails the request, which bounds the
  // string.
  auto readUntilNul = [&](std::string* out) {
    out->clear();
    for (uint8_t ch; read(&ch, 1);) {
      if (ch == 0) return true;
      if (out->size() > 255) return false;
      out->push_back(static_cast<char>(ch));
    }
    return false;
  };
  // The largest read is 255 bytes at offset 2, which needs 257.
  uint8_t b[262];
  switch (m_options.kind) {
    case ProxyKind::kSocks4: {
      if (!read(b, 8) || b[0] != 4 || b[1] != 1) return false;
      r->port = static_cast<uint16_t>(b[2] << 8 | b[3]);
      std::memcpy(r->socks4Address, b + 4, 4);
      std::string user;
      if (!readUntilNul(&user)) return false;
      // This is SOCKS4a: three zero bytes and a nonzero fourth say that a host name follows the
      // user field. The user is read only to get past it and is not checked.
      if (b[4] == 0 && b[5] == 0 && b[6] == 0 && b[7] != 0) return readUntilNul(&r->host);
      char text[INET_ADDRSTRLEN];
      inet_ntop(AF_INET, b + 4, text, sizeof text);
      r->host = text;
      return true;
    }
    case ProxyKind::kSocks5: {
      if (!read(b, 2) || b[0] != 5 || !read(b + 2, b[1])) return false;
      // Method 2 is user name and password, 0 is no authentication. With no user configured the
      // client must offer 0, or it is closed without a reply.
      const bool offersAuth = std::find(b + 2, b + 2 + b[1], 2) != b + 2 + b[1];
      const bool offersNone = std::find(b + 2, b + 2 + b[1], 0) != b + 2 + b[1];
      if (!m_options.user.empty()) {
        // Ask for a user name even of a client that offered none: the client must give up.
        if (!Answer(c, {5, 2})) return false;
        if (!offersAuth) return false;
        if (!read(b, 2) || b[0] != 1 || !read(b + 2, b[1])) return false;
        // Copied out now, because the password is read into the same buffer.
        const std::string user(reinterpret_cast<char*>(b + 2), b[1]);
        uint8_t plen;
        if (!read(&plen, 1) || !read(b, plen)) return false;
        const std::string pass(reinterpret_cast<char*>(b), plen);
        const bool ok = user == m_options.user && pass == m_options.password;
        if (!Answer(c, {1, static_cast<uint8_t>(ok ? 0 : 1)}) || !ok) return false;
      } else if (!offersNone || !Answer(c, {5, 0})) {
        return false;
      }
      // Only CONNECT (1) is served, to an IPv4 address (1) or a host name (3); other values end
      // without a final answer.
      if (!read(b, 4) || b[0] != 5 || b[1] != 1) return false;
      if (b[3] == 1) {
        if (!read(b + 4, 4)) return false;
        char text[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, b + 4, text, sizeof text);
        r->host = text;
      } else if (b[3] == 3) {
        uint8_t len;
        if (!read(&len, 1) || !read(b, len)) return false;
        r->host.assign(reinterpret_cast<char*>(b), len);
      } else {
        return false;
      }
      uint8_t p[2];
      if (!read(p, 2)) return false;
      r->port = static_cast<uint16_t>(p[0] << 8 | p[1]);
      return true;
    }
    case ProxyKind::kHttp: {
      std::string request;
      while (request.find("\r\n\r\n") == std::string::npos) {
        if (request.size() > m_options.limits.preLoginFrameCap) {
          ++m_drops.oversized;
          LogDrop("proxy", "client dropped: a request head larger than the cap");
          return false;
        }
        // One byte at a time, so nothing after the blank line is consumed and early tunnel data is
        // left for Relay.
        if (!read(b, 1)) return false;
        request.push_back(static_cast<char>(b[0]));
      }
      {
        std::lock_guard lock(m_mutex);
        m_lastHttp = request;
      }
      if (request.compare(0, 8, "CONNECT ") != 0) return false;
      const std::string authority = request.substr(8, request.find(' ', 8) - 8);
      const size_t colon = authority.rfind(':');
      if (colon == std::string::npos) return false;
      r->host = authority.substr(0, colon);
      r->port = static_cast<uint16_t>(std::atoi(authority.c_str() + colon + 1));
      // Wrong or missing credentials still return true, with authorized false, so the client gets
      // a 407 from FinalAnswer and not just a closed connection.
      if (!m_options.user.empty())
        r->authorized = request.find("Proxy-Authorization: Basic " + Base64(m_options.user + ":" + m_options.password) +
                                     "\r\n") != std::string::npos;
      return true;
    }
  }
  return false;
}

std::vector<uint8_t> SimProxy::FinalAnswer(const Request& r, bool reached) const {
  const uint8_t portHi = static_cast<uint8_t>(r.port >> 8), portLo = static_cast<uint8_t>(r.port & 0xFF);
  switch (m_options.kind) {
    case ProxyKind::kSocks4: {
      const uint8_t* a = r.socks4Address;
      return {0, static_cast<uint8_t>(reached ? 0x5A : 0x5B), portHi, portLo, a[0], a[1], a[2], a[3]};
    }
    case ProxyKind::kSocks5:
      return {5, static_cast<uint8_t>(reached ? 0 : 5), 0, 1, 127, 0, 0, 1, portHi, portLo};
    case ProxyKind::kHttp: {
      std::string status = m_options.httpStatus;
      // Missing authorization is tested first, because Serve does not even try the target then and
      // reached is false as well.
      if (!r.authorized || m_options.refuse)
        status = "HTTP/1.1 407 Proxy Authentication Required";
      else if (!reached)
        status = "HTTP/1.0 502 Bad Gateway";
      const std::string answer = status + "\r\nProxy-Agent: shuohe-sim\r\n\r\n";
      return {answer.begin(), answer.end()};
    }
  }
  return {};
}

void SimProxy::Relay(int client, int target) {
  const ClientLimits& limits = m_options.limits;
  SetSendTimeout(client, limits.sendStallMs);
  SetSendTimeout(target, limits.sendStallMs);
  pollfd fds[2] = {{client, POLLIN, 0}, {target, POLLIN, 0}};
  uint8_t buf[4096];
  auto idleUntil = After(limits.idleTimeoutMs);
  for (bool open = true; open && !m_stopping;) {
    // Returns at least every 200 ms, so that m_stopping and the idle deadline are seen without
    // traffic.
    const int ready = ::poll(fds, 2, 200);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) {
      if (SimClock::now() < idleUntil) continue;
      ++m_drops.idle;
      LogDrop("proxy", "tunnel closed: nothing crossed it within the idle timeout");
      break;
    }
    idleUntil = After(limits.idleTimeoutMs);
    for (int i = 0; i < 2 && open; ++i) {
      // A hang-up or error is read too: recv then returns 0 or less once the data is drained, and
      // the end of either direction closes the whole tunnel.
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = ::recv(fds[i].fd, buf, sizeof buf, 0);
      open = n > 0 && WriteAll(fds[1 - i].fd, buf, static_cast<size_t>(n));
      // A send timeout shows up as EAGAIN, which tells a stalled receiver from a broken
      // connection.
      if (n > 0 && !open && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        ++m_drops.slow;
        LogDrop("proxy", "tunnel closed: one side took nothing within the send stall time");
      }
    }
  }
}

void SimProxy::Serve(int client) {
  Request request;
  const ClientLimits& limits = m_options.limits;
  const bool asked = ReadRequest(client, &request, After(limits.loginTimeoutMs));
  if (!request.host.empty()) {
    std::lock_guard lock(m_mutex);
    m_lastTarget = request.host + ":" + std::to_string(request.port);
  }
  // The answer waits for the target, so "granted" always means a tunnel exists.
  const bool allowed = asked && request.authorized && !m_options.refuse;
  const int target = allowed ? ConnectTo(request.host, request.port, limits.loginTimeoutMs) : -1;
  // A request that could not be read gets no final answer, only the close.
  if (asked) {
    if (target < 0) ++m_refusals;  // counted before the client can see the answer
    if (Answer(client, FinalAnswer(request, target >= 0)) && target >= 0) {
      ++m_tunnels;
      Relay(client, target);
    }
  }
  if (target >= 0) ::close(target);
  {
    // Off the list before the close: the system may reuse the number at once, and Stop would then
    // shut down an unrelated socket.
    std::lock_guard lock(m_mutex);
    m_clients.erase(std::remove(m_clients.begin(), m_clients.end(), client), m_clients.end());
  }
  ::close(client);
}

}  // namespace sim
