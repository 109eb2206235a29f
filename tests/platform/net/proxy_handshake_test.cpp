// The proxy handshakes as byte exchanges: requests, answers in any pieces, refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/net/proxy_handshake.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes B(std::initializer_list<int> v) { return Bytes(v.begin(), v.end()); }
Bytes T(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Exchange {
  Bytes answer;  // what the proxy says
  Bytes next;    // what the client must send then (empty: the tunnel is up after this answer)
};

struct Case {
  const char* name;
  ProxyTarget target;
  Bytes first;
  std::vector<Exchange> steps;
};

ProxyTarget Target(int32_t type, const char* host, const char* user = "", const char* pwd = "") {
  return ProxyTarget{type, host, 0x1F90, user, pwd};
}

// Feeds an answer in pieces of `piece` bytes; returns the last result and what it produced.
CProxyHandshake::Result FeedInPieces(CProxyHandshake& h, const Bytes& answer, size_t piece, Bytes* out) {
  CProxyHandshake::Result r = CProxyHandshake::kNeedMore;
  for (size_t i = 0; i < answer.size(); i += piece) {
    EXPECT_EQ(r, CProxyHandshake::kNeedMore);
    r = h.Feed(answer.data() + i, std::min(piece, answer.size() - i), out);
  }
  return r;
}

}  // namespace

TEST(GatewayProxy, HandshakesInAnyPieces) {
  const Bytes socks5Connect = B({5, 1, 0, 1, 10, 0, 0, 9, 0x1F, 0x90});
  const Bytes socks5Bound = B({5, 0, 0, 1, 127, 0, 0, 1, 0x1F, 0x90});
  const Case cases[] = {
      {"socks4", Target(PROXY_SOCKS4, "10.0.0.9"), B({4, 1, 0x1F, 0x90, 10, 0, 0, 9, 0}),
       {{B({0, 0x5A, 0, 0, 0, 0, 0, 0}), {}}}},
      {"socks4a", Target(PROXY_SOCKS4, "gw.example"), Cat(B({4, 1, 0x1F, 0x90, 0, 0, 0, 1, 0}), Cat(T("gw.example"), B({0}))),
       {{B({0, 0x5A, 0, 0, 0, 0, 0, 0}), {}}}},
      {"socks5", Target(PROXY_SOCKS5, "10.0.0.9"), B({5, 1, 0}), {{B({5, 0}), socks5Connect}, {socks5Bound, {}}}},
      {"socks5 name", Target(PROXY_SOCKS5, "gw"), B({5, 1, 0}),
       {{B({5, 0}), B({5, 1, 0, 3, 2, 'g', 'w', 0x1F, 0x90})}, {B({5, 0, 0, 3, 2, 'g', 'w', 0x1F, 0x90}), {}}}},
      {"socks5 user", Target(PROXY_SOCKS5, "10.0.0.9", "u", "pw"), B({5, 2, 2, 0}),
       {{B({5, 2}), B({1, 1, 'u', 2, 'p', 'w'})}, {B({1, 0}), socks5Connect}, {socks5Bound, {}}}},
      {"socks5 user not asked", Target(PROXY_SOCKS5, "10.0.0.9", "u", "pw"), B({5, 2, 2, 0}),
       {{B({5, 0}), socks5Connect}, {socks5Bound, {}}}},
      {"http 1.0", Target(PROXY_HTTP10, "gw"), T("CONNECT gw:8080 HTTP/1.0\r\nHost:gw\r\n\r\n"),
       {{T("HTTP/1.0 200 Connection established\r\n\r\n"), {}}}},
      {"http 1.1 answer", Target(PROXY_HTTP10, "gw"), T("CONNECT gw:8080 HTTP/1.0\r\nHost:gw\r\n\r\n"),
       {{T("HTTP/1.1 200 OK\r\nVia: x\r\n\r\n"), {}}}},
      {"http type 4", Target(PROXY_HTTP11, "gw"), T("CONNECT gw:8080 HTTP/1.1\r\nHost:gw:8080\r\n\r\n"),
       {{T("HTTP/1.1 200 Connection established\r\n\r\n"), {}}}},
      {"http user", Target(PROXY_HTTP10, "gw", "Aladdin", "open sesame"),
       T("CONNECT gw:8080 HTTP/1.0\r\nHost:gw\r\nProxy-Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n\r\n"),
       {{T("HTTP/1.0 200 Connection established\r\n\r\n"), {}}}},
  };
  for (const Case& c : cases) {
    for (size_t piece : {size_t{1}, size_t{2}, size_t{1000}}) {
      CProxyHandshake h;
      EXPECT_EQ(h.Start(c.target), c.first) << c.name;
      for (size_t i = 0; i < c.steps.size(); ++i) {
        const Exchange& step = c.steps[i];
        const bool last = i + 1 == c.steps.size();
        // Taken whole, the last answer may carry the gateway's first bytes behind it.
        const bool whole = piece >= step.answer.size() + 2;
        const Bytes tail = whole && last ? B({0xFB, 0xFD}) : Bytes{};
        Bytes out;
        const auto r = FeedInPieces(h, Cat(step.answer, tail), piece, &out);
        if (last) {
          ASSERT_EQ(r, CProxyHandshake::kDone) << c.name << piece;
          EXPECT_EQ(out, tail) << c.name;
        } else {
          ASSERT_EQ(r, CProxyHandshake::kSend) << c.name << piece;
          EXPECT_EQ(out, step.next) << c.name;
        }
      }
    }
  }
}

TEST(GatewayProxy, RefusalsFail) {
  struct Refusal {
    const char* name;
    ProxyTarget target;
    std::vector<Bytes> answers;  // the last one must fail
  };
  const Refusal cases[] = {
      {"socks4 rejected", Target(PROXY_SOCKS4, "10.0.0.9"), {B({0, 0x5B})}},
      {"socks4 bad version", Target(PROXY_SOCKS4, "10.0.0.9"), {B({4})}},
      {"socks5 no acceptable method", Target(PROXY_SOCKS5, "10.0.0.9"), {B({5, 0xFF})}},
      {"socks5 asks a user of none", Target(PROXY_SOCKS5, "10.0.0.9"), {B({5, 2})}},
      {"socks5 wrong version", Target(PROXY_SOCKS5, "10.0.0.9"), {B({4, 0})}},
      {"socks5 bad password", Target(PROXY_SOCKS5, "10.0.0.9", "u", "p"), {B({5, 2}), B({1, 1})}},
      {"socks5 connect refused", Target(PROXY_SOCKS5, "10.0.0.9"), {B({5, 0}), B({5, 5})}},
      {"socks5 bad address type", Target(PROXY_SOCKS5, "10.0.0.9"), {B({5, 0}), B({5, 0, 0, 9, 0})}},
      {"http forbidden", Target(PROXY_HTTP10, "gw"), {T("HTTP/1.1 403 Forbidden\r\n\r\n")}},
      {"http 2000", Target(PROXY_HTTP10, "gw"), {T("HTTP/1.0 2000 x\r\n\r\n")}},
      {"http endless head", Target(PROXY_HTTP10, "gw"), {Bytes(5000, 'a')}},
  };
  for (const Refusal& c : cases) {
    CProxyHandshake h;
    ASSERT_FALSE(h.Start(c.target).empty()) << c.name;
    Bytes out;
    for (size_t i = 0; i + 1 < c.answers.size(); ++i)
      ASSERT_EQ(h.Feed(c.answers[i].data(), c.answers[i].size(), &out), CProxyHandshake::kSend) << c.name;
    EXPECT_EQ(h.Feed(c.answers.back().data(), c.answers.back().size(), &out), CProxyHandshake::kFailed) << c.name;
    EXPECT_TRUE(h.Failed()) << c.name;
  }

  // Settings the handshake cannot carry are refused before anything is sent.
  CProxyHandshake h;
  EXPECT_TRUE(h.Start(Target(PROXY_SOCKS5, "gw", std::string(256, 'u').c_str(), "p")).empty());
  EXPECT_TRUE(h.Failed());
  EXPECT_TRUE(h.Start(Target(PROXY_NONE, "gw")).empty());
}

TEST(GatewayProxy, HttpStatusLine) {
  const std::pair<const char*, bool> cases[] = {
      {"HTTP/1.0 200 Connection established", true}, {"HTTP/1.1 200 OK", true}, {"HTTP/1.1 204", true},
      {"HTTP/1.0 299 Fine", true},  {"HTTP/1.1 407 Proxy Authentication Required", false},
      {"HTTP/2 200", false},        {"HTTP/1.0 20", false},  {"http/1.0 200 ok", false},
      {"HTTP/1.0 2a0 x", false},    {"", false},
  };
  for (const auto& [line, ok] : cases) EXPECT_EQ(IsHttpConnectSuccess(line), ok) << line;
}
