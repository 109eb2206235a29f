/*
 * Drives the client through the Rv calls against a simulated quote server in the same process and
 * judges it by the events the recorder window collects. Events appear only while the test pumps
 * messages, so a test connects, pumps until an event or a time limit, then examines the list. The
 * list grows during a test; loops that wait for events clear it first, or an event from an earlier
 * round would satisfy the wait. Server settings likewise stay until changed. To show that
 * something does not happen, tests pump for a fixed time or look at the list once a later event is
 * in.
 */
#include "comm_fixture.h"

#include "platform/comm/connection_p.h"
#include "platform/net/scram.h"
#include "platform/comm/wire.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

namespace {

// The type takes the first two bytes in the machine's byte order and fill the rest, so size must
// be at least 2.
std::string Packet(uint16_t type, size_t size, char fill = 'x') {
  std::string p(size, fill);
  std::memcpy(p.data(), &type, 2);
  return p;
}

// Each connection holds one eventfd (its wake-up); the server's own was opened before the test.
int OpenEventFds() {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    // A descriptor may be gone by the time its link is read. The error code turns that into an
    // empty path, which is not counted, instead of an exception.
    std::error_code ec;
    if (std::filesystem::read_symlink(e.path(), ec).string() == "anon_inode:[eventfd]") ++n;
  }
  return n;
}

TEST_F(CommTest, LoginReportsConnectingThenLoggedInWithTheServersVersions) {
  int32_t handle = Connect();
  ASSERT_NE(handle, 0);
  ASSERT_TRUE(WaitForKind(COMM_LOGGED_IN));
  std::vector<int32_t> kinds = Kinds();
  EXPECT_EQ(kinds, (std::vector<int32_t>{COMM_CONNECTING, COMM_TEXT, COMM_LOGGED_IN}));
  const SeenEvent* in = Find(COMM_LOGGED_IN);
  EXPECT_EQ(in->handle, handle);
  EXPECT_EQ(in->day, 7001);
  EXPECT_EQ(in->curVersion, 421);
  EXPECT_EQ(in->minVersion, 400);
  EXPECT_EQ(Find(COMM_CONNECTING)->handle, handle);
  EXPECT_EQ(server_->LoggedInClients().size(), 1u);
}

TEST_F(CommTest, NewVersionsReachTheClient) {
  // Has to be set before Connect, as the reply goes out during the login. The negative day shows
  // that its sign survives the trip.
  server_->SetLoginReply(-3, 500, 450);
  Connect();
  ASSERT_TRUE(WaitForKind(COMM_LOGGED_IN));
  const SeenEvent* in = Find(COMM_LOGGED_IN);
  EXPECT_EQ(in->day, -3);
  EXPECT_EQ(in->curVersion, 500);
  EXPECT_EQ(in->minVersion, 450);
}

TEST_F(CommTest, BadCredentialsAreRefusedWithTheServersText) {
  struct Case {
    const char* user;
    const char* password;
  } cases[] = {{kUser, "wrong"}, {kUser, ""}, {"nobody", kPassword}};
  for (const Case& c : cases) {
    recorder_.events.clear();
    int32_t handle = Connect(c.user, c.password);
    ASSERT_TRUE(WaitForKind(COMM_CONNECT_FAILED)) << c.user << "/" << c.password;
    const SeenEvent* failed = Find(COMM_CONNECT_FAILED);
    EXPECT_EQ(failed->handle, handle);
    EXPECT_EQ(failed->text, "用户名或密码错误");
    EXPECT_EQ(Find(COMM_LOGGED_IN), nullptr);
    EXPECT_EQ(Find(COMM_LOST), nullptr);
  }
  // All three attempts reached the server and were turned down there, the empty password included.
  EXPECT_EQ(server_->RefusedLogins(), 3);
}

TEST_F(CommTest, AServerThatCannotProveItsVerifierIsRefused) {
  struct Case {
    const char* name;
    bool badSignature;
    // 0 leaves the server's normal count in place, as the successful login at the end shows. The
    // other values sit one step outside the accepted range or far beyond it.
    uint32_t iterations;
  } cases[] = {
      {"bad server signature", true, 0},
      {"iteration count below the lowest", false, kScramMinIterations - 1},
      {"iteration count above the highest", false, kScramMaxIterations + 1},
      {"iteration count that would stall the client", false, 4000000000u},
  };
  for (const Case& c : cases) {
    recorder_.events.clear();
    server_->SetBadServerSignature(c.badSignature);
    server_->SetAnnouncedIterations(c.iterations);
    int32_t handle = Connect();
    ASSERT_TRUE(WaitForKind(COMM_CONNECT_FAILED)) << c.name;
    const SeenEvent* failed = Find(COMM_CONNECT_FAILED);
    EXPECT_EQ(failed->handle, handle) << c.name;
    EXPECT_EQ(failed->text, "主站身份验证失败") << c.name;
    EXPECT_EQ(Find(COMM_LOGGED_IN), nullptr) << c.name;
    EXPECT_EQ(Find(COMM_LOST), nullptr) << c.name;
  }
  // The server refused nobody: it was the client that gave up each time.
  EXPECT_EQ(server_->RefusedLogins(), 0);
  // With the server back to normal the same client logs in, so a failed proof leaves nothing
  // behind that blocks later attempts.
  server_->SetBadServerSignature(false);
  server_->SetAnnouncedIterations(0);
  recorder_.events.clear();
  Connect();
  EXPECT_TRUE(WaitForKind(COMM_LOGGED_IN));
}

TEST_F(CommTest, UnreachableServerFailsWithoutTextOnceTheConnectWindowHasPassed) {
  // Read before Stop, so that the profile names a port on which this server no longer listens.
  uint16_t port = server_->Port();
  server_->Stop();
  WriteServerList({port}, 0);
  // The third value shortens the connect window to 300 ms, well within the 5 s that WaitForKind
  // allows.
  RvSetDeadlines(0, 0, 300);
  Connect();
  ASSERT_TRUE(WaitForKind(COMM_CONNECT_FAILED));
  EXPECT_FALSE(Find(COMM_CONNECT_FAILED)->hasText);
}

TEST_F(CommTest, AServerThatRestartsWithinTheConnectWindowIsReached) {
  uint16_t port = server_->Port();
  server_->Stop();
  // Bound but not listening, the port refuses connections as while the server restarts, and no
  // other test running beside this one can take it in the meantime.
  int holder = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(holder, 0);
  int on = 1;
  setsockopt(holder, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(port);
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  WriteServerList({port}, 0);
  Connect();
  // Refused for a second; the attempt goes on meanwhile.
  PumpMessagesUntil([] { return false; }, 1000);
  EXPECT_EQ(Find(COMM_CONNECT_FAILED), nullptr);
  // The port must be free again before the new server can bind it.
  close(holder);
  QuoteServerOptions options;
  options.port = port;
  QuoteServer again(options);
  again.AddAccount(kUser, kPassword);
  ASSERT_TRUE(again.Start());
  EXPECT_TRUE(WaitForKind(COMM_LOGGED_IN));
  EXPECT_EQ(Find(COMM_CONNECT_FAILED), nullptr);
  // The connection belongs to a server local to this test, so it is closed, and the close event
  // awaited, before that server stops.
  RvCloseAll(recorder_.GetSafeHwnd());
  PumpMessagesUntil([&] { return Find(COMM_CLOSE) != nullptr; }, 5000);
  again.Stop();
}

TEST_F(CommTest, ConnectNeedsAServerAndAUser) {
  struct Case {
    const char* name;
    std::string profile;
  } cases[] = {
      {"no section", "[Other]\n可选站数=1\nAddress0=127.0.0.1\nPort0=9\n"},
      {"empty list", "[行情主站]\n可选站数=0\n"},
      {"no address", "[行情主站]\n可选站数=1\n当前站=0\nPort0=9\n"},
      {"port out of range", "[行情主站]\n可选站数=1\nAddress0=127.0.0.1\nPort0=70000\n"},
      {"port not a number", "[行情主站]\n可选站数=1\nAddress0=127.0.0.1\nPort0=x\n"},
  };
  for (const Case& c : cases) {
    FILE* f = std::fopen(profile_.c_str(), "w");
    std::fputs(c.profile.c_str(), f);
    std::fclose(f);
    // A refused call must return 0 and leave the caller's handle alone; -5 would show a write.
    int32_t handle = -5;
    ST_RvConnect block{"行情主站", "TCP/IP", kUser, kPassword, 11, recorder_.GetSafeHwnd(), &handle, 421};
    EXPECT_EQ(RvConnect(&block), 0) << c.name;
    EXPECT_EQ(handle, -5) << c.name;
  }
  // A valid list again, so that the missing user, the missing window and the null block are the
  // only reasons left for a refusal.
  WriteServerList({server_->Port()}, 0);
  int32_t handle = -5;
  ST_RvConnect noUser{"行情主站", "TCP/IP", "", kPassword, 11, recorder_.GetSafeHwnd(), &handle, 421};
  EXPECT_EQ(RvConnect(&noUser), 0);
  ST_RvConnect deadWindow{"行情主站", "TCP/IP", kUser, kPassword, 11, 0, &handle, 421};
  EXPECT_EQ(RvConnect(&deadWindow), 0);
  EXPECT_EQ(RvConnect(nullptr), 0);
  EXPECT_EQ(handle, -5);
}

TEST_F(CommTest, TheCurrentServerIsReadAgainAtEveryConnect) {
  QuoteServer second;
  second.AddAccount(kUser, kPassword);
  ASSERT_TRUE(second.Start());
  // Both servers are listed and index 1 makes the second one current. The later rewrite changes
  // only that index to 0, and the next connect must follow it.
  WriteServerList({server_->Port(), second.Port()}, 1);
  int32_t first = Connect();
  ASSERT_TRUE(WaitForKind(COMM_LOGGED_IN));
  EXPECT_EQ(second.LoggedInClients().size(), 1u);
  EXPECT_TRUE(server_->LoggedInClients().empty());
  WriteServerList({server_->Port(), second.Port()}, 0);
  recorder_.events.clear();
  int32_t next = Connect();
  // The first connection has not been closed, so the new one needs a handle of its own.
  EXPECT_NE(next, first);
  ASSERT_TRUE(WaitForKind(COMM_LOGGED_IN));
  EXPECT_EQ(server_->LoggedInClients().size(), 1u);
}

TEST_F(CommTest, PacketsTravelUnchangedBothWays) {
  // The handler runs on the server's thread while the test body reads got, so both take this lock.
  std::mutex mutex;
  std::vector<std::string> got;
  server_->SetPacketHandler([&](int client, const uint8_t* p, size_t n) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      got.emplace_back(reinterpret_cast<const char*>(p), n);
    }
    std::string reply(reinterpret_cast<const char*>(p), n);
    reply += "-answer";
    server_->Push(client, reply.data(), reply.size());
  });
  int32_t handle = Connect();
  ASSERT_TRUE(WaitForKind(COMM_LOGGED_IN));
  std::string request = Packet(0x0201, 40, 'r');
  // A NUL in the middle would cut the packet short if any step treated it as a string.
  request[30] = '\0';
  ASSERT_EQ(RvSendData(handle, request.data(), static_cast<int32_t>(request.size())), 40);
  ASSERT_TRUE(WaitForKind(COMM_DATA));
  const SeenEvent* data = Find(COMM_DATA);
  EXPECT_EQ(data->state, COMM_STATE_COMPLETE);
  // The 40 bytes sent plus the 7 of "-answer" make 47.
  EXPECT_EQ(data->total, static_cast<int32_t>(request.size() + 7));
  EXPECT_EQ(data->received, data->total);
  EXPECT_EQ(data->data, request + "-answer");
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(got, std::vector<std::string>{request});
}

TEST_F(CommTest, NothingIsSentBeforeTheLogin) {
  server_->SetWithholdReplies(true);  // no challenge, so the login cannot complete
  int32_t handle = Connect();
  std::string early = Packet(0x0201, 20);
  EXPECT_EQ(RvSendData(handle, early.data(), static_cast<int32_t>(early.size())), 0);
}

TEST_F(CommTest, SendRefusesWhatCannotBeAPacket) {
  int32_t handle = Connect();
  ASSERT_TRUE(WaitForKind(COMM_LOGGED_IN));
  std::string p = Packet(0x0201, 12);
  // 11 bytes is one short of the smallest packet; the last call sends 12 over the same connection
  // and succeeds, so the refusals did not harm it.
  EXPECT_EQ(RvSendData(handle, p.data(), 11), 0);
  EXPECT_EQ(RvSendData(handle, nullptr, 12), 0);
  EXPECT_EQ(RvSendData(handle, p.data(), -1), 0);
  EXPECT_EQ(RvSendData(handle + 1000, p.data(), 12), 0);
  EXPECT_EQ(RvSendData(handle, p.data(), 12), 12);
}

TEST_F(CommTest, ALargePacketReportsProgressBeforeItCompletes) {
  int32_t handle = Connect();
  ASSERT_TRUE(WaitForKind(COMM_LOGGED_IN));
  std::string big = Packet(0x8101, 6u << 20);
  // Varying bytes let the prefix comparison below notice a piece that is missing or out of place,
  // which a constant fill would hide.
  for (size_t i = 2; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  ASSERT_TRUE(server_->Push(server_->LoggedInClients().at(0), big.data(), big.size()));
  size_t done = 0;
  // WaitForKind would stop at the first progress event, since that has the same kind; here only
  // the complete one ends the wait.
  ASSERT_TRUE(PumpMessagesUntil(
      [&] {
        for (const SeenEvent& e : recorder_.events) {
          if (e.kind == COMM_DATA && e.state == COMM_STATE_COMPLETE) return true;
        }
        return false;
      },
      10000));
  int32_t last = 0;
  int progress = 0;
  for (const SeenEvent& e : recorder_.events) {
    if (e.kind != COMM_DATA) continue;
    EXPECT_EQ(e.handle, handle);
    EXPECT_EQ(e.total, static_cast<int32_t>(big.size()));
    // Each event carries everything received so far, not just the new piece, so the count must
    // grow and the data must equal that much of the packet.
    EXPECT_GT(e.received, last);
    EXPECT_EQ(e.data, big.substr(0, static_cast<size_t>(e.received)));
    last = e.received;
    if (e.state == COMM_STATE_COMPLETE) {
      ++done;
    } else {
      EXPECT_EQ(e.state, COMM_STATE_RECEIVING);
      EXPECT_LT(e.received, e.total);
      ++progress;
    }
  }
  EXPECT_EQ(done, 1u);
  EXPECT_GE(progress, 1);
  // Progress is reported in coarse steps: 6 MiB may cause at most 10 such events, however many
  // reads it took.
  EXPECT_LE(progress, 10);
}

TEST_F(CommTest, KeepAliveIsAnsweredAsTrafficOnly) {
  Connect();
  ASSERT_TRUE(WaitForKind(COMM_LOGGED_IN));
  RvSendAliveSign();
  // The answer comes as an event with the traffic wParam, which WaitForKind and Find skip, so the
  // list is checked directly.
  ASSERT_TRUE(PumpMessagesUntil(
      [&] { return !recorder_.events.empty() && recorder_.events.back().wParam == COMM_WPARAM_TRAFFIC; }, 5000));
  EXPECT_EQ(server_->KeepAlives(), 1);
  RvSendAliveSign();
  ASSERT_TRUE(PumpMessagesUntil([&] { return server_->KeepAlives() == 2; }, 5000));
}

TEST_F(CommTest, ServerDropIsReportedAsLost) {
  int32_t handle = Connect();
  ASSERT_TRUE(WaitForKind(COMM_LOGGED_IN));
  server_->DropAll();
  ASSERT_TRUE(WaitForKind(COMM_LOST));
  EXPECT_EQ(Find(COMM_LOST)->handle, handle);
  std::string p = Packet(0x0201, 12);
  // Once the loss is reported the handle no longer accepts data.
  EXPECT_EQ(RvSendData(handle, p.data(), 12), 0);
}

TEST_F(CommTest, DisconnectIsReportedAsLostInEveryPhase) {
  int32_t handle = Connect();
  ASSERT_TRUE(WaitForKind(COMM_LOGGED_IN));
  RvDisconnect(handle);
  ASSERT_TRUE(WaitForKind(COMM_LOST));
  EXPECT_EQ(Find(COMM_LOST)->handle, handle);

  // A server that never answers leaves the attempt pending until the disconnect.
  server_->SetWithholdReplies(true);
  recorder_.events.clear();
  handle = Connect();
  ASSERT_TRUE(WaitForKind(COMM_CONNECTING));
  // Gives the attempt 100 ms to get as far as waiting for the server, so the disconnect falls into
  // the middle of the login.
  PumpMessagesUntil([] { return false; }, 100);
  EXPECT_EQ(Find(COMM_LOGGED_IN), nullptr);
  RvDisconnect(handle);
  ASSERT_TRUE(WaitForKind(COMM_LOST));
  // Ending an attempt by hand counts as a loss, not as a failed connect, even though no login took
  // place.
  EXPECT_EQ(Find(COMM_CONNECT_FAILED), nullptr);
}

TEST_F(CommTest, CloseAllEndsEveryConnectionWithOneCloseEvent) {
  Connect();
  Connect();
  // Both logins must be in before the list is cleared, or a late one would appear among the events
  // expected from the close.
  ASSERT_TRUE(PumpMessagesUntil(
      [&] {
        std::vector<int32_t> k = Kinds();
        return std::count(k.begin(), k.end(), COMM_LOGGED_IN) == 2;
      },
      5000));
  recorder_.events.clear();
  RvCloseAll(recorder_.GetSafeHwnd());
  ASSERT_TRUE(WaitForKind(COMM_CLOSE));
  // Leaves time for a second close event or a loss report to turn up; the list must still hold
  // exactly one entry.
  PumpMessagesUntil([] { return false; }, 50);
  EXPECT_EQ(Kinds(), std::vector<int32_t>{COMM_CLOSE});
  EXPECT_EQ(Find(COMM_CLOSE)->handle, 0);
}

TEST_F(CommTest, CloseAllReturnsOnlyAfterEveryConnectionIsReleased) {
  const int before = OpenEventFds();
  for (int round = 0; round < 20; ++round) {
    // Nothing is pumped or awaited after connecting, so the close meets attempts at whatever stage
    // they have reached.
    Connect();
    Connect();
    ASSERT_GT(OpenEventFds(), before);
    RvCloseAll(recorder_.GetSafeHwnd());
    // Compared right after the call, without pumping: a connection released a little later would
    // still hold its eventfd and make the count too high.
    ASSERT_EQ(OpenEventFds(), before) << round;
  }
}

TEST_F(CommTest, BrokenFramesCloseTheConnectionAndDeliverNothing) {
  const QuoteServer::Malformed kinds[] = {QuoteServer::Malformed::kOversizedLength,
                                          QuoteServer::Malformed::kZeroLength,
                                          QuoteServer::Malformed::kShortPacket};
  for (QuoteServer::Malformed kind : kinds) {
    recorder_.events.clear();
    int32_t handle = Connect();
    ASSERT_TRUE(WaitForKind(COMM_LOGGED_IN));
    ASSERT_TRUE(server_->SendMalformed(server_->LoggedInClients().at(0), kind));
    ASSERT_TRUE(WaitForKind(COMM_LOST)) << static_cast<int>(kind);
    EXPECT_EQ(Find(COMM_LOST)->handle, handle);
    // The frame must not reach the window in any form before the loss is reported.
    EXPECT_EQ(Find(COMM_DATA), nullptr);
    // The next round takes client 0 from this list, so the server must first have dropped the
    // present one.
    ASSERT_TRUE(PumpMessagesUntil([&] { return server_->LoggedInClients().empty(); }, 5000));
  }
}

TEST_F(CommTest, AServerClaimingALargeFrameBeforeTheLoginIsRefusedAtOnce) {
  // A raw server that announces a frame larger than any login frame and then waits: the client
  // must give up on the length alone, long before the login deadline.
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // Port 0 lets the system choose a free port, which getsockname then reports for the profile.
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  WriteServerList({ntohs(addr.sin_port)}, 0);
  std::thread peer([listener] {
    int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0) return;
    // Four bytes of length and one of type. The length is one more than a login frame may have,
    // and no body follows.
    uint8_t head[5];
    const uint32_t claimed = wire::kMaxLoginFrameBody + 1;
    std::memcpy(head, &claimed, 4);
    head[4] = wire::kChallenge;
    (void)!::send(fd, head, sizeof head, MSG_NOSIGNAL);
    char sink[256];
    // Keeps the connection open until the client closes it. If the peer closed first, the client
    // would fail on the end of the stream and the length check would go untested.
    while (::recv(fd, sink, sizeof sink, 0) > 0) {
    }
    ::close(fd);
  });
  Connect();
  EXPECT_TRUE(WaitForKind(COMM_CONNECT_FAILED));
  ::shutdown(listener, SHUT_RDWR);
  ::close(listener);
  // The shutdown before this wakes the thread if it is still in accept because no client came;
  // otherwise the join could wait forever.
  peer.join();
}

TEST_F(CommTest, ThePasswordNeverCrossesTheWire) {
  Connect();
  ASSERT_TRUE(WaitForKind(COMM_LOGGED_IN));
  std::string wire = server_->ReceivedBytes();
  // Finding the user name proves that the login bytes were captured, without which the searches
  // for the password would pass on an empty record.
  EXPECT_NE(wire.find(kUser), std::string::npos);
  EXPECT_EQ(wire.find(kPassword), std::string::npos);
  // Looks for the password with all its bits flipped as well, so a plain inversion does not count
  // as hiding it.
  std::string inverted = kPassword;
  for (char& c : inverted) c = static_cast<char>(~c);
  EXPECT_EQ(wire.find(inverted), std::string::npos);
  EXPECT_EQ(wire.find("Pa55"), std::string::npos);
}

TEST_F(CommTest, ASilentOrBlackHoledServerMissesItsDeadlineAndIsLost) {
  struct Case {
    const char* name;
    bool silent;  // accepts the connection and never sends the challenge
  } cases[] = {{"silent", true}, {"black-holed", false}};
  // 300 ms each for the login and for the answer to a keep-alive.
  RvSetDeadlines(300, 300);
  for (const Case& c : cases) {
    recorder_.events.clear();
    server_->SetWithholdReplies(c.silent);
    int32_t handle = Connect();
    if (!c.silent) {
      ASSERT_TRUE(WaitForKind(COMM_LOGGED_IN));
      server_->SetBlackHoleAfterLogin(true);
      // Silence alone is no fault: only an unanswered keep-alive is.
      PumpMessagesUntil([] { return false; }, 700);
      ASSERT_EQ(Find(COMM_LOST), nullptr);
      RvSendAliveSign();
    }
    ASSERT_TRUE(WaitForKind(COMM_LOST)) << c.name;
    EXPECT_EQ(Find(COMM_LOST)->handle, handle) << c.name;
    // Missing the login deadline is reported as a loss, unlike refused credentials or an
    // unreachable server, which give a failed connect.
    EXPECT_EQ(Find(COMM_CONNECT_FAILED), nullptr) << c.name;
    EXPECT_EQ(Find(COMM_LOGGED_IN) != nullptr, !c.silent) << c.name;
    if (!c.silent) {
      EXPECT_EQ(server_->KeepAlives(), 1);
    }
    // Lifted again so that the setting does not outlast its round.
    server_->SetBlackHoleAfterLogin(false);
  }
}

TEST_F(CommTest, AFloodDuringAStallWaitsInTheSocketAndArrivesWholeAndInOrder) {
  // 1500 packets of 16 KiB are 24,576,000 bytes, sent while the main thread takes nothing.
  constexpr int kPackets = 1500;
  constexpr size_t kPacketSize = 16u << 10;
  // The keep-alive answer queues behind the flood: a reader held back by this side owes no deadline.
  RvSetDeadlines(0, 1000);
  Connect();
  ASSERT_TRUE(WaitForKind(COMM_LOGGED_IN));
  const int client = server_->LoggedInClients().at(0);
  for (uint32_t i = 0; i < kPackets; ++i) {
    std::string p = Packet(0x0201, kPacketSize, static_cast<char>('a' + i % 26));
    // The running number at offset 12 makes each packet unique; the fill letter alone repeats
    // every 26 packets.
    std::memcpy(p.data() + 12, &i, 4);
    ASSERT_TRUE(server_->Push(client, p.data(), p.size()));
  }
  // The stall: the main thread handles nothing for 5 s.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  // Sent one second into the stall, with four more to come, so its deadline of 1000 ms runs out
  // several times over before any event is handled. No loss may follow.
  RvSendAliveSign();
  std::this_thread::sleep_for(std::chrono::seconds(4));
  // One read past the bound may complete the packets it holds and the one begun before it.
  EXPECT_LE(RvQueuedBytes(), static_cast<int64_t>(kCommMaxQueuedBytes + kCommReadChunk + kPacketSize));

  // The answer to the keep-alive comes behind the whole flood, so once it is the last event, every
  // packet has been delivered.
  ASSERT_TRUE(PumpMessagesUntil(
      [&] { return !recorder_.events.empty() && recorder_.events.back().wParam == COMM_WPARAM_TRAFFIC; }, 30000));
  uint32_t next = 0;
  for (const SeenEvent& e : recorder_.events) {
    ASSERT_NE(e.kind, COMM_LOST);
    if (e.kind != COMM_DATA || e.state != COMM_STATE_COMPLETE) continue;
    // Rebuilt from the expected number, so a lost, repeated, swapped or altered packet fails at
    // the place where it occurs.
    std::string want = Packet(0x0201, kPacketSize, static_cast<char>('a' + next % 26));
    std::memcpy(want.data() + 12, &next, 4);
    ASSERT_EQ(e.data, want) << next;
    ++next;
  }
  EXPECT_EQ(next, static_cast<uint32_t>(kPackets));
  // The queued bytes must be counted down in full as events are handled; a remainder would keep
  // using up the bound.
  EXPECT_EQ(RvQueuedBytes(), 0);
}

TEST_F(CommTest, TheProcessEndsCleanlyWithoutCloseAll) {
  // Every request is answered at length, so the I/O threads are busy when main returns.
  const std::string answer = Packet(0x0201, 4096);
  // The server thread may still answer after the test body: the handler holds its own copy.
  server_->SetPacketHandler([this, answer](int client, const uint8_t*, size_t) {
    // 500 answers of 4096 bytes make 2,048,000 bytes for each request.
    for (int i = 0; i < 500; ++i) server_->Push(client, answer.data(), answer.size());
  });
  // Whether threads are busy at the moment of exit depends on timing, so one run proves little and
  // the helper is started 100 times.
  for (int run = 0; run < 100; ++run) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The server's threads do not exist in the forked child, and a lock they held would stay
    // locked, so the child only replaces itself with the helper. If that fails it ends with 127,
    // which the exit status check reports.
    if (child == 0) {
      ::execl(COMM_EXIT_HELPER, COMM_EXIT_HELPER, profile_.c_str(), kUser, kPassword, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A crash during shutdown ends the child by a signal, which is told apart here from a nonzero
    // exit status.
    ASSERT_TRUE(WIFEXITED(status)) << "run " << run << " ended by signal " << WTERMSIG(status);
    ASSERT_EQ(WEXITSTATUS(status), 0) << "run " << run;
  }
}

}  // namespace
