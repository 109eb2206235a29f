/*
 * Answers one request per loopback connection and then closes it. The listener hands each accepted
 * socket to Serve on a client thread, which reads and checks the request against a single
 * deadline, counts it as answered or refused, and sends the address unless muted. The client
 * threads share the two atomic counters and the last text, which the mutex guards.
 */
#include "sim/redirector.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "sim/client_limits.h"
#include "sim/gateway_codec.h"

namespace sim {

namespace {

constexpr uint32_t kMaxRequestBody = 4096;

// Reads exactly n bytes before the deadline; false on close, error or time-out.
bool ReadExactly(int fd, uint8_t* out, size_t n, std::chrono::steady_clock::time_point deadline) {
  size_t got = 0;
  while (got < n) {
    // The wait is worked out anew on each pass from the fixed deadline, so a client sending one
    // byte at a time gains no extra time.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    const ssize_t r = ::recv(fd, out + got, n - got, 0);
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// The top byte is widened before the shift because shifting it as an int could run into the sign
// bit.
uint32_t Dword(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

// The body after the 7-byte head: 0x0A, text A, text B, 38; the text of A or false.
bool CheckBody(const std::vector<uint8_t>& body, std::string* text) {
  // Nine bytes is the body with both texts empty: 1 + 2 + 2 + 4.
  if (body.size() < 9 || body[0] != 0x0A) return false;
  const size_t la = Word(&body[1]);
  // Makes sure the second count lies inside the body before it is read.
  if (3 + la + 2 > body.size()) return false;
  const size_t lb = Word(&body[3 + la]);
  // The total has to match exactly, with no bytes left over: texts of 4 and 3 bytes make 5 + 4 + 3
  // + 4 = 16.
  if (5 + la + lb + 4 != body.size() || Dword(&body[5 + la + lb]) != 38) return false;
  text->assign(reinterpret_cast<const char*>(&body[3]), la);
  return true;
}

}  // namespace

bool SimRedirector::Start(uint16_t port) {
  return m_listener.Start(port, [this](int fd) { m_clients.Start([this, fd] { Serve(fd); }); }, "redirector");
}

void SimRedirector::Stop() {
  // The listener stops first, so that no new client turns up while the running ones are joined.
  m_listener.Stop();
  m_clients.JoinAll();
}

std::string SimRedirector::LastText() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_lastText;
}

void SimRedirector::Serve(int fd) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_options.timeoutMs);
  SetSendTimeout(fd, m_options.timeoutMs);
  uint8_t first = 0;
  bool ok = ReadExactly(fd, &first, 1, deadline);
  if (ok && first == 0xFD) {
    uint8_t head[6];
    ok = ReadExactly(fd, head, sizeof head, deadline);
    const uint32_t length = ok ? Dword(head + 2) : 0;
    // The first word is the complement of the length's low 16 bits: length 16 goes with 0xFFEF.
    ok = ok && Word(head) == static_cast<uint16_t>(~length & 0xFFFF) && length <= kMaxRequestBody;
    std::vector<uint8_t> body(length);
    std::string text;
    ok = ok && ReadExactly(fd, body.data(), body.size(), deadline) && CheckBody(body, &text);
    if (ok) {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_lastText = text;
    }
  } else if (ok && first != 0xFB) {
    ok = false;
  }
  if (!ok) {
    ++m_refused;
  } else if (!m_options.mute) {
    // A negative size counts as 0. Bytes not covered by the address stay zero.
    std::vector<uint8_t> answer(static_cast<size_t>(std::max(m_options.answerSize, 0)), 0);
    // Keeps size() - 8, which is unsigned, from wrapping around for short answers.
    if (answer.size() > 8)
      std::memcpy(answer.data() + 8, m_options.address.data(), std::min(m_options.address.size(), answer.size() - 8));
    // A split answer of 27 bytes goes out as 13 and then 14.
    const size_t half = m_options.split ? answer.size() / 2 : answer.size();
    WriteAll(fd, answer.data(), half);
    if (half < answer.size()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      WriteAll(fd, answer.data() + half, answer.size() - half);
    }
    ++m_answered;
  } else {
    // Counted although nothing is sent, because the request itself was accepted.
    ++m_answered;
    // Mute: the client sees nothing until it gives up and closes.
    uint8_t rest;
    // Ends when the client sends a byte or closes, or at the deadline; the result does not matter.
    ReadExactly(fd, &rest, 1, deadline);
  }
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

}  // namespace sim
