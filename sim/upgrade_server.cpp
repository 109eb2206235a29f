/*
 * Answers one GET per connection with the program, its signature or a chosen fault. The
 * constructor settles the body and signs it before any thread exists, so the client threads read
 * both without a lock; only the atomic request count changes. Each accepted socket goes to a
 * thread of its own, where Serve reads the path, picks the answer and closes the socket.
 */
#include "sim/upgrade_server.h"

#include <nettle/eddsa.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "sim/client_limits.h"
#include "sim/gateway_codec.h"

namespace sim {

namespace {

// Tested before each read of up to 512 bytes, so a head can reach 4608 bytes before it is refused.
constexpr size_t kMaxHead = 4096;
constexpr size_t kSlowPiece = 1024;
constexpr char kProgramPath[] = "/SHUO.exe";
constexpr char kSignaturePath[] = "/SHUO.exe.sig";

// The simulator's own signing key; only tests and scripts/run name its public half.
constexpr uint8_t kTestSeed[ED25519_KEY_SIZE] = {0x53, 0x48, 0x55, 0x4f, 0x48, 0x45, 0x2d, 0x53, 0x49, 0x4d, 0x2d,
                                                 0x55, 0x50, 0x47, 0x52, 0x41, 0x44, 0x45, 0x2d, 0x54, 0x45, 0x53,
                                                 0x54, 0x2d, 0x4b, 0x45, 0x59, 0x2d, 0x30, 0x30, 0x30, 0x31};

void PublicKey(uint8_t* out) { ed25519_sha512_public_key(out, kTestSeed); }

// Nettle's signing call takes the public key beside the seed, so it is derived first.
std::string Sign(const std::string& bytes) {
  uint8_t pub[ED25519_KEY_SIZE];
  PublicKey(pub);
  uint8_t signature[ED25519_SIGNATURE_SIZE];
  ed25519_sha512_sign(pub, kTestSeed, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()), signature);
  return std::string(reinterpret_cast<const char*>(signature), sizeof signature);
}

// The request line's path, once the head is in before the deadline; empty otherwise.
std::string ReadRequestPath(int fd, std::chrono::steady_clock::time_point deadline) {
  std::string head;
  while (head.find("\r\n\r\n") == std::string::npos) {
    if (head.size() > kMaxHead) return "";
    // The time left is worked out anew for every read, so a client that sends byte by byte does
    // not extend the deadline.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return "";
    char buf[512];
    const ssize_t r = ::recv(fd, buf, sizeof buf, 0);
    if (r <= 0) return "";
    head.append(buf, static_cast<size_t>(r));
  }
  if (head.compare(0, 4, "GET ") != 0) return "";
  // From "GET /SHUO.exe HTTP/1.1" this takes what lies between the first two spaces.
  const size_t end = head.find(' ', 4);
  return end == std::string::npos ? "" : head.substr(4, end - 4);
}

bool Send(int fd, const std::string& s) { return WriteAll(fd, reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

std::string Head(int status, const char* reason, size_t length) {
  char head[160];
  std::snprintf(head, sizeof head, "HTTP/1.1 %d %s\r\nContent-Length: %zu\r\nConnection: close\r\n\r\n", status, reason, length);
  return head;
}

}  // namespace

std::string SignWithUpgradeTestKey(const std::string& bytes) { return Sign(bytes); }

std::string UpgradeTestKeyHex() {
  uint8_t pub[ED25519_KEY_SIZE];
  PublicKey(pub);
  std::string hex;
  for (uint8_t b : pub) {
    // Two digits and the terminator; %02x keeps the leading zero, so 32 bytes always give 64
    // digits.
    char two[3];
    std::snprintf(two, sizeof two, "%02x", b);
    hex += two;
  }
  return hex;
}

SimUpgradeServer::SimUpgradeServer(UpgradeServerOptions options) : m_options(std::move(options)) {
  // Filled in before signing, since the signature must cover the bytes that are served.
  if (m_options.body.empty()) m_options.body = "#!/bin/sh\n# the simulator's upgrade\ntouch \"$0.ran\"\n";
  // Signing one byte more gives a well-formed 64-byte signature that does not fit the body.
  m_signature = Sign(m_options.fault == UpgradeFault::kBadSign ? m_options.body + "x" : m_options.body);
}

bool SimUpgradeServer::Start(uint16_t port) {
  // The callback only starts a thread, so a slow client does not hold up the next accept.
  return m_listener.Start(port, [this](int fd) { m_clients.Start([this, fd] { Serve(fd); }); }, "upgrade");
}

void SimUpgradeServer::Stop() {
  // The listener goes first, so no client thread can be added during the join. A kSlow answer
  // under way is waited for until its body ends or a send fails.
  m_listener.Stop();
  m_clients.JoinAll();
}

void SimUpgradeServer::Serve(int fd) {
  SetSendTimeout(fd, m_options.timeoutMs);
  const std::string path = ReadRequestPath(fd, std::chrono::steady_clock::now() + std::chrono::milliseconds(m_options.timeoutMs));
  // Counts every connection whose read has ended, those without a usable request included.
  ++m_requests;
  const std::string& body = m_options.body;
  if (path.empty()) {
    // An incomplete or foreign request gets nothing.
  } else if (m_options.fault == UpgradeFault::kRedirects) {
    // Each hop adds an x: /SHUO.exe, /SHUO.exex, /SHUO.exexx. This branch stands before the path
    // check, which would answer the longer names with 404.
    Send(fd, "HTTP/1.1 302 Found\r\nLocation: " + path + "x\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  } else if (m_options.fault == UpgradeFault::kNotFound || (path != kProgramPath && path != kSignaturePath)) {
    Send(fd, Head(404, "Not Found", 0));
  } else if (path == kSignaturePath) {
    // Answered before kCut and kSlow are looked at, so those two faults touch the program only.
    Send(fd, Head(200, "OK", m_signature.size()) + m_signature);
  } else if (m_options.fault == UpgradeFault::kCut) {
    Send(fd, Head(200, "OK", body.size()) + body.substr(0, body.size() / 2));
  } else if (m_options.fault == UpgradeFault::kSlow) {
    bool ok = Send(fd, Head(200, "OK", body.size()));
    // A body of 2500 bytes goes out as 1024, 1024 and 452, with a pause after each piece.
    for (size_t at = 0; ok && at < body.size(); at += kSlowPiece) {
      ok = Send(fd, body.substr(at, kSlowPiece));
      std::this_thread::sleep_for(std::chrono::milliseconds(m_options.stallMs));
    }
  } else {
    // The head and the body apart: joined, a large program would be copied once more per request.
    if (Send(fd, Head(200, "OK", body.size()))) WriteAll(fd, reinterpret_cast<const uint8_t*>(body.data()), body.size());
  }
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

}  // namespace sim
