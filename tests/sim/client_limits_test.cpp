// The limits the simulated servers put on their clients, over loopback: what a client may claim
// before login, how long it may take to log in or stay silent, how far it may fall behind.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/comm/comm.h"
#include "platform/ctp/ctp_wire.h"
#include "platform/ctp/trader_api.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/wnd.h"
#include "sim/gateway_codec.h"
#include "sim/gateway_server.h"
#include "sim/proxy_server.h"
#include "sim/quote_server.h"
#include "sim/tcp_listener.h"
#include "tests/support/temp_dir.h"
#include "trade/session/gateway_wire.h"

namespace {

using sim::Bytes;

// Each limit is far below the 5 s that ClosedByPeer waits. The idle limit is shorter than the
// login limit, so a server that applied it before login would close a silent client too early and
// miss the loginTimeouts count.
sim::ClientLimits ShortLimits() {
  sim::ClientLimits l;
  l.preLoginFrameCap = 256;
  l.loginTimeoutMs = 600;
  l.idleTimeoutMs = 500;
  l.outboxCap = 64 << 10;
  l.sendStallMs = 300;
  return l;
}

// flags SOCK_NONBLOCK: the connect may still be under way (a full backlog holds it back).
int ConnectLoopback(uint16_t port, int flags = 0) {
  // SOCK_CLOEXEC keeps these sockets out of a program started by SimProcess, where they would use
  // up its small descriptor allowance.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // EINPROGRESS comes up only with SOCK_NONBLOCK; the caller then holds a socket that may not be
  // connected yet.
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads and discards until the peer closes; false when it is still open after 5 s.
bool ClosedByPeer(int fd) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  uint8_t buf[4096];
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    // Zero is an orderly close and a negative result usually a reset, which a server causes when
    // it closes with input still unread. Both count as closed.
    if (n <= 0) return true;
  }
  return false;
}

// Builds only the head, a 4-byte length in host byte order and the type, so a test can claim a
// body that never follows.
Bytes QuoteFrameHead(uint32_t length, uint8_t type) {
  Bytes b(5);
  std::memcpy(b.data(), &length, 4);
  b[4] = type;
  return b;
}

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes GatewayHello() {
  // The hello is framed but not sealed, unlike the login that follows it.
  Bytes hello = {GW_HELLO, 2, 0, 'S', '1', 2, 0, 'S', '2', 27, 0, 0, 0, 1, 0, ' ', ' ', 0};
  return sim::GatewayFrame(hello);
}

Bytes GatewayLogin(const char* user, const char* password) {
  // The length in the head covers head and entry together.
  ST_GwPacketHead head{GW_LOGIN, sizeof head + sizeof(ST_GwLoginEntry), 1, 0, 1};
  ST_GwLoginEntry e{};
  e.accountId = 7;
  // The entry is zeroed first, and both strings must fit their fields with the terminator, as
  // strcpy does not check.
  std::strcpy(e.userId, user);
  std::strcpy(e.password, password);
  Bytes plain(sizeof head + sizeof e);
  std::memcpy(plain.data(), &head, sizeof head);
  std::memcpy(plain.data() + sizeof head, &e, sizeof e);
  // The key comes from default GatewayOptions. It matches the fixture's gateway because
  // StartGateway changes nothing but the limits; a fixture with another key would need it here
  // too.
  return sim::GatewayFrame(sim::GatewaySeal(plain, "24681357", sim::GatewayOptions{}.fixedKey));
}

class ClientLimitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    StartQuote(ShortLimits());
    StartGateway(ShortLimits());
    sim::ProxyOptions p;
    p.kind = sim::ProxyKind::kHttp;
    p.limits = ShortLimits();
    proxy = std::make_unique<sim::SimProxy>(p);
    ASSERT_TRUE(proxy->Start());
  }

  // A server with other limits, for a test that must not meet the short ones first.
  void StartQuote(const sim::ClientLimits& limits) {
    QuoteServerOptions q;
    // Assigning the new server destroys the previous one, so call this before connecting and read
    // Port() afterwards. A failing ASSERT leaves only this helper, and the calling test runs on.
    q.limits = limits;
    quote = std::make_unique<QuoteServer>(q);
    quote->AddAccount("trader01", "Pa55-word!");
    ASSERT_TRUE(quote->Start());
  }
  void StartGateway(const sim::ClientLimits& limits) {
    sim::GatewayOptions g;
    g.limits = limits;
    gateway = std::make_unique<sim::SimGateway>(g);
    ASSERT_TRUE(gateway->Start());
  }

  std::unique_ptr<QuoteServer> quote;
  std::unique_ptr<sim::SimGateway> gateway;
  std::unique_ptr<sim::SimProxy> proxy;
};

}  // namespace

TEST_F(ClientLimitsTest, ClientsThatDoNotLogInAreClosed) {
  enum Server { kQuote, kGateway, kProxy };
  // One row is one connection: what it sends, to which server, and the drop counter that has to
  // rise. The member pointer lets one loop check counters of different kinds.
  struct Case {
    const char* name;
    Server server;
    Bytes send;
    std::atomic<int> sim::DropCounts::*counter;
  };
  // The frame is built with a 5000-byte body so that its head states that size, well over the cap
  // of 256.
  Bytes hugeGatewayFrame = sim::GatewayFrame(Bytes(5000, 0));
  hugeGatewayFrame.resize(kGwFrameHeadSize);  // the head alone makes the claim
  // No blank line ends the request head, so the proxy can only go on collecting until the cap is
  // passed.
  const std::string longHead = "CONNECT 127.0.0.1:1 HTTP/1.0\r\nX-Pad: " + std::string(400, 'a');
  // A refused login is expected to leave the login clock running, so that row ends as a login
  // timeout, like a client that never tried.
  const Case cases[] = {
      {"quote frame larger than a login", kQuote, QuoteFrameHead(100000, 0x02), &sim::DropCounts::oversized},
      {"quote never logs in", kQuote, {}, &sim::DropCounts::loginTimeouts},
      {"gateway frame larger than a hello", kGateway, hugeGatewayFrame, &sim::DropCounts::oversized},
      {"gateway hello without login", kGateway, GatewayHello(), &sim::DropCounts::loginTimeouts},
      {"gateway login refused", kGateway, Cat(GatewayHello(), GatewayLogin("880001", "bad")),
       &sim::DropCounts::loginTimeouts},
      {"proxy request head larger than the cap", kProxy, Bytes(longHead.begin(), longHead.end()),
       &sim::DropCounts::oversized},
      {"proxy never asks", kProxy, {}, &sim::DropCounts::loginTimeouts},
  };
  for (const Case& c : cases) {
    const uint16_t port = c.server == kQuote ? quote->Port() : c.server == kGateway ? gateway->Port() : proxy->Port();
    const sim::DropCounts& drops =
        c.server == kQuote ? quote->Drops() : c.server == kGateway ? gateway->Drops() : proxy->Drops();
    // Rows for the same server share its counters, so the check is on the difference.
    const int before = (drops.*c.counter).load();
    const int fd = ConnectLoopback(port);
    ASSERT_GE(fd, 0) << c.name;
    ASSERT_TRUE(sim::WriteAll(fd, c.send.data(), c.send.size())) << c.name;
    EXPECT_TRUE(ClosedByPeer(fd)) << c.name;
    // This reads the counter right after the close is seen, so a server has to count a drop before
    // it closes the connection.
    EXPECT_EQ((drops.*c.counter).load(), before + 1) << c.name;
    ::close(fd);
  }
}

TEST_F(ClientLimitsTest, GatewayClosesALoggedInClientThatStaysSilent) {
  const int fd = ConnectLoopback(gateway->Port());
  ASSERT_GE(fd, 0);
  // Hello and login go out in one write, which makes the gateway find the frame boundary itself.
  const Bytes stream = Cat(GatewayHello(), GatewayLogin("880001", "111111"));
  ASSERT_TRUE(sim::WriteAll(fd, stream.data(), stream.size()));
  EXPECT_TRUE(ClosedByPeer(fd));
  // The three counts together show that the login was accepted, that it ended the login timer, and
  // that silence alone closed the connection.
  EXPECT_EQ(gateway->Logins(), 1);
  EXPECT_EQ(gateway->Drops().idle.load(), 1);
  EXPECT_EQ(gateway->Drops().loginTimeouts.load(), 0);
  ::close(fd);
}

TEST_F(ClientLimitsTest, GatewayDropsAClientThatTakesNothing) {
  // Only the stall limit is short. With ShortLimits the silent client could be dropped as idle
  // before any write stalls.
  sim::ClientLimits limits;
  limits.sendStallMs = 300;
  StartGateway(limits);
  const int fd = ConnectLoopback(gateway->Port());
  ASSERT_GE(fd, 0);
  const Bytes stream = Cat(GatewayHello(), GatewayLogin("880001", "111111"));
  ASSERT_TRUE(sim::WriteAll(fd, stream.data(), stream.size()));
  // Wait for the login first, so that the burst has a logged-in session to go to.
  ASSERT_TRUE(PumpMessagesUntil([&] { return gateway->Logins() == 1; }, 5000));
  // The client reads nothing while the gateway writes: the gateway's writes stall and it gives up.
  const Bytes burst(256 << 10, GW_KEEPALIVE);
  // The kernel buffers on both ends must fill before a write can stall, so the burst is repeated.
  // The 20 s bound turns a gateway that never gives up into a failure instead of a hang.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (gateway->Drops().slow.load() == 0 && std::chrono::steady_clock::now() < end) gateway->SendRaw(burst);
  EXPECT_EQ(gateway->Drops().slow.load(), 1);
  // The session may end a little after the drop is counted, hence the wait.
  EXPECT_TRUE(PumpMessagesUntil([&] { return gateway->ActiveSessions() == 0; }, 5000));
  ::close(fd);
}

// ---- The quote server with the program's own client -----------------------------------------------

namespace {

// Records the comm library's events.
class CommEvents : public CWnd {
 public:
  std::vector<int32_t> kinds;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != UM_COMM_EVENT) return CWnd::WindowProc(message, wParam, lParam);
    // lParam is read as an ST_CommEvent only when wParam is 0; other UM_COMM_EVENT messages are
    // swallowed unrecorded.
    if (wParam == 0) kinds.push_back(reinterpret_cast<const ST_CommEvent*>(lParam)->nKind);
    return 0;
  }
  bool Saw(int32_t kind) const { return std::find(kinds.begin(), kinds.end(), kind) != kinds.end(); }
};

// Carries one client connection to a server. Once stalled it stops reading the server's side, so
// the server meets a client that takes nothing, whatever the client itself does.
class StallingRelay {
 public:
  explicit StallingRelay(uint16_t serverPort) : server_(serverPort) {
    // Listening starts in the constructor, before the thread, so Port() is valid at once and a
    // client may connect before Run reaches its accept.
    listen_ = sim::ListenLoopback(0, &port_, SOCK_NONBLOCK);
    thread_ = std::thread([this] { Run(); });
  }
  ~StallingRelay() {
    // Run looks at the flag at least every 50 ms while it waits in poll. The listening socket is
    // closed only after the join, so the thread never polls a closed descriptor.
    stop_ = true;
    thread_.join();
    ::close(listen_);
  }
  uint16_t Port() const { return port_; }
  void Stall() { stalled_ = true; }

 private:
  // Serves a single client and ends when either side closes, so a client that reconnects gets no
  // second relay.
  void Run() {
    int client = -1;
    while (!stop_ && client < 0) {
      pollfd p{listen_, POLLIN, 0};
      if (::poll(&p, 1, 50) > 0) client = ::accept(listen_, nullptr, nullptr);
    }
    if (client < 0) return;
    const int server = ConnectLoopback(server_);
    uint8_t buf[4096];
    for (bool open = server >= 0; open && !stop_;) {
      // With no events asked for, the server's data stays unread and its TCP window fills up. The
      // client's direction still flows, so its own traffic goes on reaching the server.
      pollfd fds[2] = {{client, POLLIN, 0}, {server, static_cast<short>(stalled_ ? 0 : POLLIN), 0}};
      if (::poll(fds, 2, 50) <= 0) continue;
      for (int i = 0; i < 2 && open; ++i) {
        // poll reports POLLHUP and POLLERR even when no events were asked for, so a server that
        // drops the client is noticed during the stall.
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const ssize_t n = ::recv(fds[i].fd, buf, sizeof buf, 0);
        // Index 1 - i is the opposite side; a close or failed write on one side ends both
        // directions.
        open = n > 0 && sim::WriteAll(fds[1 - i].fd, buf, static_cast<size_t>(n));
      }
    }
    if (server >= 0) ::close(server);
    ::close(client);
  }

  uint16_t server_;
  int listen_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stalled_{false}, stop_{false};
  std::thread thread_;
};

class QuoteClientLimitsTest : public ClientLimitsTest {
 protected:
  void SetUp() override {
    // The base fixture comes first, because its EnsureApplication has to run before the message
    // window is created.
    ClientLimitsTest::SetUp();
    ASSERT_TRUE(events.CreateMessageOnly());
  }
  void TearDown() override {
    // Close the connections first, then deliver what is still queued for the window, and destroy
    // the window last.
    RvCloseAll(events.GetSafeHwnd());
    PumpMessages();
    events.DestroyWindow();
  }

  // Logs the program's client in at `port` (the server, or a relay before it).
  bool LogIn(uint16_t port) {
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before RvDllInit reads it. The section name has to equal the first field of the connect
    // block below.
    std::ofstream(profile) << "[行情主站]\n可选站数=1\n当前站=0\nName0=sim\nAddress0=127.0.0.1\nPort0=" << port << "\n";
    if (!RvDllInit(profile.c_str())) return false;
    int32_t handle = 0;
    ST_RvConnect block{"行情主站", "TCP/IP", "trader01", "Pa55-word!", 11, events.GetSafeHwnd(), &handle, 421};
    if (RvConnect(&block) == 0) return false;
    // A nonzero result from RvConnect is not yet a login. That arrives as a window message, so it
    // shows up only while messages are pumped.
    return PumpMessagesUntil([&] { return events.Saw(COMM_LOGGED_IN); }, 5000);
  }

  CommEvents events;
  TempDir temp{"shuohe_limits_"};
  // Declared after temp, because members are initialised in this order and the path is taken from
  // it.
  std::string profile = temp.File("viDadevi.cfg");
};

}  // namespace

TEST_F(QuoteClientLimitsTest, QuoteServerClosesALoggedInClientThatStaysSilent) {
  ASSERT_TRUE(LogIn(quote->Port()));
  // The client has to learn of the close as well, not just the server's counter.
  EXPECT_TRUE(PumpMessagesUntil([&] { return events.Saw(COMM_LOST); }, 5000));
  EXPECT_EQ(quote->Drops().idle.load(), 1);
  EXPECT_TRUE(quote->LoggedInClients().empty());
}

TEST_F(QuoteClientLimitsTest, QuoteServerDropsAClientThatCannotKeepUp) {
  // The idle limit stays at its default, so that only the full outbox can be the reason for the
  // drop.
  sim::ClientLimits limits;
  limits.outboxCap = 64 << 10;
  StartQuote(limits);
  StallingRelay relay(quote->Port());
  ASSERT_TRUE(LogIn(relay.Port()));
  // The login went through the relay, yet the server must know exactly one client; its id is
  // needed for the pushes.
  ASSERT_EQ(quote->LoggedInClients().size(), 1u);
  const int client = quote->LoggedInClients()[0];
  relay.Stall();
  // Pushes pile up behind a reader that takes nothing until the outbox cap drops it.
  const std::vector<uint8_t> packet(4096, 0);
  // The cap holds 64 KiB / 4 KiB = 16 packets, but the sockets' buffers take many more first, so
  // no exact count is expected. The bound of 100000 only keeps a server without a working cap from
  // looping for ever.
  int pushed = 0;
  while (quote->Push(client, packet.data(), packet.size()) && pushed < 100000) ++pushed;
  EXPECT_LT(pushed, 100000);
  EXPECT_EQ(quote->Drops().slow.load(), 1);
  // Once dropped, the id must be refused at once, even if the client is still being removed from
  // the list.
  EXPECT_FALSE(quote->Push(client, packet.data(), packet.size()));
  EXPECT_TRUE(PumpMessagesUntil([&] { return quote->LoggedInClients().empty(); }, 5000));
}

// ---- Accepting when descriptors run out ----------------------------------------------------------

namespace {

// The program itself in a child process under a low descriptor limit, its output on pipes.
class SimProcess {
 public:
  bool Start(int maxFiles, const std::vector<std::string>& args) {
    int out[2], err[2];
    // Both ends close on exec. The child keeps only the copies that dup2 puts on 1 and 2, which do
    // not inherit the flag, so the pipes take no further descriptors from its limit.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return false;
    std::vector<std::string> all = {SHUOHE_BINARY_DIR "/sim/shuohe-sim"};
    all.insert(all.end(), args.begin(), args.end());
    // The pointers lead into the strings of `all`, which must stay unchanged until the exec.
    // Everything is built before the fork, since allocating in the child could deadlock on a lock
    // held by another thread.
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      // Only async-signal-safe calls between fork and exec.
      const rlimit limit{static_cast<rlim_t>(maxFiles), static_cast<rlim_t>(maxFiles)};
      ::setrlimit(RLIMIT_NOFILE, &limit);
      ::dup2(out[1], 1);
      ::dup2(err[1], 2);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    // With the write ends closed above, a read here meets the end of the stream once the child is
    // gone.
    out_ = out[0];
    err_ = err[0];
    // True means only that the fork worked. If the exec fails, the child exits with 127 and the
    // next wait sees its output end.
    return pid_ > 0;
  }
  ~SimProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status;
      // Allows 50 * 100 ms = 5 s for an orderly exit.
      for (int i = 0; i < 50 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i) ::usleep(100000);
      // If the loop has already reaped the child, this returns -1 and no signal goes to a process
      // id that may have been reused.
      if (::waitpid(pid_, &status, WNOHANG) == 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
      }
    }
    if (out_ >= 0) ::close(out_);
    if (err_ >= 0) ::close(err_);
  }

  // Collects output until `done` holds for what arrived on the stream, or 5 s pass.
  bool WaitOut(const std::function<bool(const std::string&)>& done) { return Wait(out_, outText_, done); }
  bool WaitErr(const std::function<bool(const std::string&)>& done) { return Wait(err_, errText_, done); }
  const std::string& Err() const { return errText_; }

  // User and system CPU time of the child so far, in clock ticks.
  long CpuTicks() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The program name stands in parentheses and may itself contain spaces or a closing one, so
    // parsing starts after the last parenthesis, at field 3.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string f;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i) {
      if (i == 14) utime = std::stol(f);
      if (i == 15) stime = std::stol(f);
    }
    return utime + stime;
  }

 private:
  // Calls `done` before every read, and the text is kept between calls, so output that arrived
  // earlier still counts. The other stream is not read meanwhile; its output waits in the pipe.
  static bool Wait(int fd, std::string& text, const std::function<bool(const std::string&)>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done(text)) {
      if (std::chrono::steady_clock::now() >= end) return false;
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buf[512];
      const ssize_t n = ::read(fd, buf, sizeof buf);
      // At the end of the stream nothing more can come, so the text collected so far decides.
      if (n <= 0) return done(text);
      text.append(buf, static_cast<size_t>(n));
    }
    return true;
  }

  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
  std::string outText_, errText_;
};

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  // The search moves on by one character, so overlapping matches would count too; the messages
  // looked for cannot overlap.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

// Both kinds of listener once retried a failing accept at once, spinning a core for as long as
// the descriptors stayed used up.
TEST(AcceptShortage, ServersRestInsteadOfSpinningAndLogOnce) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizers' own checks need descriptors, which the flood uses up";
#endif
  // Listening on port 0 lets the system pick a free number, and closing the socket gives it back
  // for the child to bind.
  uint16_t gatewayPort = 0;
  ::close(sim::ListenLoopback(0, &gatewayPort));
  SimProcess child;
  // 20 descriptors are enough to start both servers but far fewer than the flood below opens.
  ASSERT_TRUE(child.Start(20, {"--quote-port", "0", "--gateway-port", std::to_string(gatewayPort),
                               "--push-interval", "0"}));
  uint16_t quotePort = 0;
  ASSERT_TRUE(child.WaitOut([&](const std::string& out) {
    const size_t at = out.find("quote server on 127.0.0.1:");
    // The newline must have arrived, or a port cut in two by a read would be taken as a shorter
    // number.
    if (at == std::string::npos || out.find('\n', at) == std::string::npos) return false;
    // 26 is the length of the text searched for, so parsing begins at the first digit.
    quotePort = static_cast<uint16_t>(std::atoi(out.c_str() + at + 26));
    return out.find("trading gateway on") != std::string::npos;
  }));

  // More connections than the child has descriptors, to both servers; they stay pending.
  std::vector<int> flood;
  // 40 rounds to two ports make up to 80 connections against a limit of 20. They are non-blocking
  // because a full backlog would hold a plain connect.
  for (int i = 0; i < 40; ++i) {
    for (uint16_t port : {quotePort, gatewayPort}) {
      const int fd = ConnectLoopback(port, SOCK_NONBLOCK);
      if (fd >= 0) flood.push_back(fd);
    }
  }
  ASSERT_TRUE(child.WaitErr([](const std::string& err) {
    return Count(err, "quote server: accept failed") >= 1 && Count(err, "gateway: accept failed") >= 1;
  })) << child.Err();

  // A server that spins burns a core per listener; one that rests hardly any time at all.
  const long before = child.CpuTicks();
  const auto window = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  // Used as a one-second pause that keeps reading the error stream, so repeated messages would be
  // collected. Its result does not matter.
  child.WaitErr([&](const std::string&) { return std::chrono::steady_clock::now() >= window; });
  const long used = child.CpuTicks() - before;
  // At 100 ticks a second the bound is 25, while a single spinning thread would use about 100.
  EXPECT_LT(used, ::sysconf(_SC_CLK_TCK) / 4) << "CPU ticks in one second";
  EXPECT_EQ(Count(child.Err(), "quote server: accept failed"), 1u) << child.Err();
  EXPECT_EQ(Count(child.Err(), "gateway: accept failed"), 1u) << child.Err();

  // Once descriptors are free again, a new client is served: the quote server speaks first.
  for (int fd : flood) ::close(fd);
  int fresh = -1;
  // The message marks the end of the shortage, so the fresh connection below does not compete with
  // the flood for a descriptor.
  ASSERT_TRUE(child.WaitErr([&](const std::string& err) {
    return Count(err, "quote server: accepting again") >= 1;
  })) << child.Err();
  fresh = ConnectLoopback(quotePort);
  ASSERT_GE(fresh, 0);
  pollfd p{fresh, POLLIN, 0};
  EXPECT_EQ(::poll(&p, 1, 5000), 1);
  ::close(fresh);
}

// Every client thread of the gateway and the proxies was kept, finished or not, until Stop: a
// long run of short connections grew the server without bound.
TEST(ClientThreads, FinishedThreadsDoNotPileUp) {
  sim::ClientThreads threads;
  std::atomic<int> served{0};
  // Each round waits until its own thread has counted, so the threads run one after another and
  // earlier ones have had time to finish.
  for (int i = 0; i < 100; ++i) {
    threads.Start([&] { ++served; });
    while (served.load() <= i) std::this_thread::yield();
  }
  // Not zero, because a thread that has counted may not have ended or been collected yet. Keeping
  // every thread would give 100.
  EXPECT_LT(threads.Held(), 10u);
  threads.JoinAll();
  EXPECT_EQ(threads.Held(), 0u);
  EXPECT_EQ(served.load(), 100);
}

// ---- The program's CTP front ----------------------------------------------------------------------

namespace {

// Counts what the front's link tells, for the switch test below.
struct LinkSpi : CThostFtdcTraderSpi {
  // Atomic because the link's callbacks arrive on another thread than the test's. -2 stands for no
  // login answer yet, so that an answer of 0 can be told apart.
  std::atomic<int> connected{0}, disconnected{0}, loginError{-2};
  void OnFrontConnected() override { ++connected; }
  void OnFrontDisconnected(int) override { ++disconnected; }
  void OnRspUserLogin(CThostFtdcRspUserLoginField*, CThostFtdcRspInfoField* info, int, bool) override {
    // An answer without an info block counts as success.
    loginError = info ? info->ErrorID : 0;
  }
};

// Sleeps between checks and pumps no window messages, so it suits callbacks that come on their own
// thread.
bool WaitUntil(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace

TEST(SimProgram, CtpFrontTakesItsAccountAndDropsOnSchedule) {
  SimProcess sim;
  ASSERT_TRUE(sim.Start(256, {"--quote-port", "0", "--ctp-port", "0", "--ctp-account", "7777:u1:pw1",
                              "--ctp-drop-every", "1"}));
  const std::string marker = "ctp front on 127.0.0.1:";
  std::string out;
  ASSERT_TRUE(sim.WaitOut([&](const std::string& text) {
    // The text is copied out because the port is parsed after the wait, when the whole line is
    // known to be there.
    out = text;
    const size_t at = text.find(marker);
    return at != std::string::npos && text.find('\n', at) != std::string::npos;
  }));
  const int port = std::atoi(out.c_str() + out.find(marker) + marker.size());
  ASSERT_GT(port, 0);
  TempDir dir("shuohe_simctp_");
  CtpApiSettings settings;
  // A short delay lets the reconnect after the drop fit well into WaitUntil's 10 s. It is set
  // before the API object is created.
  settings.reconnectDelayMs = 50;
  SetCtpApiSettings(settings);
  // The path is used as a prefix for the API's own files, so the trailing slash keeps them inside
  // the temporary directory.
  CThostFtdcTraderApi* api = CThostFtdcTraderApi::CreateFtdcTraderApi((dir.Path().string() + "/").c_str());
  LinkSpi spi;
  api->RegisterSpi(&spi);
  std::string address = "tcp://127.0.0.1:" + std::to_string(port);
  // RegisterFront takes a writable char pointer, hence a named string and data(). The callback
  // object and the address are both registered before Init starts connecting.
  api->RegisterFront(address.data());
  api->Init();
  EXPECT_TRUE(WaitUntil([&] { return spi.connected >= 1; }));
  CThostFtdcReqUserLoginField login{};
  // Broker, user and password repeat the three parts given to --ctp-account.
  ctp::PutField(login.BrokerID, "7777");
  ctp::PutField(login.UserID, "u1");
  ctp::PutField(login.Password, "pw1");
  // Zero says only that the request was sent; the front's verdict comes later through
  // OnRspUserLogin.
  EXPECT_EQ(api->ReqUserLogin(&login, 1), 0);
  EXPECT_TRUE(WaitUntil([&] { return spi.loginError != -2; }));
  EXPECT_EQ(spi.loginError.load(), 0);
  // The scheduled drop must be seen as one disconnect, and the second connect shows that the link
  // came back by itself.
  EXPECT_TRUE(WaitUntil([&] { return spi.disconnected >= 1 && spi.connected >= 2; }));
  // Released while spi still exists, since the API holds a pointer to it until then.
  api->Release();
}
