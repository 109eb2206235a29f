/*
 * Runs the quote session from end to end against the simulated servers: login and initial data,
 * pushes, keep-alives, failover, connect and disconnect commands, request heads, reply routing and
 * malformed packets. Network events arrive asynchronously, so the tests pump messages until a
 * counter or state is reached. To show that something did not happen, they send a marker after it,
 * either a sentinel request or a server notice, and check once the marker has arrived. That works
 * because frames on a connection keep their order. Time passes only when a test moves the clock.
 */
#include <algorithm>
#include <cstring>
#include <fstream>

#include "market_fixture.h"
#include "platform/afx/atomic_file.h"
#include "platform/afx/profile.h"
#include "platform/comm/protected_store.h"
#include "quote_session_fixture.h"
#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/frame_clock.h"
#include "core/quote_store.h"
#include "tests/support/temp_dir.h"

namespace {

// Type of the marker request. The simulator counts requests by type, so its arrival can be awaited
// without disturbing the counts under test.
constexpr uint16_t kSentinel = 0x7777;

// Global because the reply handler is a plain function with no context argument. Tests clear it
// before installing the handler.
std::vector<int> g_f10Markers;
void RecordF10Reply(const uint8_t* packet, size_t length) {
  // The marker is the first byte after the 12-byte head; a packet without a body has none to
  // record.
  if (length > 12) g_f10Markers.push_back(packet[12]);
}

int Count(const std::vector<int>& v, int x) { return static_cast<int>(std::count(v.begin(), v.end(), x)); }

// The actions posted by the last login: what follows the one before the last ACT_LOGGED_IN.
std::vector<int> LastLoginActions(const std::vector<int>& actions) {
  // Searches from the back, so earlier logins in the same run are ignored. Without any login the
  // result is empty.
  auto last = std::find(actions.rbegin(), actions.rend(), ACT_LOGGED_IN);
  if (last == actions.rend()) return {};
  // base() of a reverse iterator points one past the element found, so end - 1 is ACT_LOGGED_IN
  // itself. A directly preceding ACT_QH_INIT_DONE is taken in too: from logged in, stock data,
  // futures data, logged in, the last two are returned. The comparison with begin() keeps the
  // look-back inside the vector.
  auto end = last.base();
  auto begin = end - 1;
  if (begin != actions.begin() && *(begin - 1) == ACT_QH_INIT_DONE) --begin;
  return {begin, end};
}

// Builds the smallest reply the routing tests need: type at byte 0, the asking window at byte 4,
// and a marker at byte 12 that identifies the packet at its receiver.
std::vector<uint8_t> Reply(uint16_t type, uint32_t requester, uint8_t marker) {
  std::vector<uint8_t> p(16, 0);
  std::memcpy(p.data(), &type, 2);
  std::memcpy(p.data() + 4, &requester, 4);
  p[12] = marker;
  return p;
}

}  // namespace

TEST_F(QuoteSessionTest, LoginLoadsInitialDataAndSubscribedPushesReachTheStore) {
  ConnectAndLoad();
  EXPECT_TRUE(session_.m_bConnected);
  EXPECT_EQ(g_serverVersions.nServerDay, 7001);
  EXPECT_EQ(service().Requests(PKT_ZQ_INIT_FULL), 1);
  EXPECT_EQ(service().Requests(PKT_QH_INIT), 1);
  // A session without earlier data asks for everything, not for changes since some time.
  EXPECT_EQ(service().Requests(PKT_ZQ_INIT_SINCE), 0);
  // The first login of a run posts only ACT_LOGGED_IN.
  ASSERT_FALSE(session_.actions.empty());
  EXPECT_EQ(session_.actions[0], ACT_LOGGED_IN);
  EXPECT_EQ(Count(session_.actions, ACT_QH_INIT_DONE), 0);
  EXPECT_EQ(Count(session_.actions, ACT_ZQ_INIT_DONE), 1);
  ASSERT_FALSE(session_.progress.empty());
  EXPECT_EQ(session_.progress[0], "open:正在连接主站...");
  // One redraw per tenth at most, for each of the two initial-data packets.
  EXPECT_GE(session_.fractions, 1);
  EXPECT_LE(session_.fractions, 22);
  SimSubscription sub = service().LastSubscription();
  // The single key is the one TestSession::SendPushSubscription takes from the first stock.
  ASSERT_EQ(sub.keys.size(), 1u);
  EXPECT_EQ(sub.keys[0].market, g_pZqCodes[0].market);
  EXPECT_EQ(std::memcmp(sub.keys[0].rest, g_pZqCodes[0].code, 6), 0);

  // The snapshot has already raised the counter, so the 40 pushes are measured from here.
  int before = refreshes_;
  for (int i = 0; i < 40; ++i) ASSERT_EQ(service().PushOnce(), 1);
  ASSERT_TRUE(Pump([&] { return refreshes_ == before + 40; }));
  // Copied after the last push has been applied, so it holds the final values the client's tables
  // must match.
  CSimMarket m = service().Market();
  for (int s = 0; s < g_nZqCodes; ++s) {
    const SimStock& st = m.Stocks()[static_cast<size_t>(s)];
    ASSERT_EQ(g_pZqHq[s].Word(1), st.words[1]) << s;
    // Stock words 2 to 4 are left out of the comparison.
    for (int w = 5; w <= 30; ++w) ASSERT_EQ(g_pZqHq[s].Word(w), st.words[w]) << s << " word " << w;
  }
  for (int c = 0; c < g_nQhCodes; ++c) {
    const SimContract& ct = m.Contracts()[static_cast<size_t>(c)];
    ASSERT_EQ(+g_pQhCodes[c].priceBase, ct.priceBase) << c;
    for (int w = 4; w <= 30; ++w) ASSERT_EQ(g_pQhHq[c].Word(w), ct.words[w]) << c << " word " << w;
  }
}

TEST_F(QuoteSessionTest, KeepAliveFollowsSeventyOneSecondsOfSilence) {
  ConnectAndLoad();
  PumpMessages();
  // The clock has not moved since the login, so the offsets below count from this stamp.
  ASSERT_EQ(g_tLastSend, start_);
  struct Step {
    int64_t at;
    int keepAlives;
  } steps[] = {{70, 0}, {71, 1}, {100, 1}, {141, 1}, {142, 2}};
  // The first keep-alive goes out at +71 and its answer stamps that time. At +141 the silence is
  // 70 seconds, still too short; at +142 it is 71 and the second goes out. The sentinels use
  // SendRawRequest, which must not count as traffic here, or the one at +70 would put off the
  // keep-alive at +71.
  int sentinels = 0;
  for (const Step& s : steps) {
    Tick(start_ + s.at);
    // Frames arrive in order, so the keep-alives before the sentinel have been counted with it.
    uint8_t sentinel[12] = {};
    std::memcpy(sentinel, &kSentinel, 2);
    ASSERT_EQ(session_.SendRawRequest(sentinel, sizeof sentinel), 12);
    ++sentinels;
    ASSERT_TRUE(Pump([&] { return service().Requests(kSentinel) == sentinels; }));
    EXPECT_EQ(server().KeepAlives(), s.keepAlives) << "at +" << s.at;
    // The server's answer stamps the last traffic with the clock of its arrival: wait for it here,
    // before the next step moves the clock on.
    ASSERT_TRUE(Pump([&] { return session_.trafficStamps == server().KeepAlives(); }));
  }
  EXPECT_EQ(g_tLastSend, start_ + 142);
}

// The frame connects before its timer first ticks: the clock must run from the timer's start.
TEST_F(QuoteSessionTest, ALoginBeforeTheFirstTickArmsTheWatchdogAndSendsNoEarlyKeepAlive) {
  // Recreates the state before any tick. If the login used this zero, the initial-data request
  // would carry no time, and the first tick would see a silence reaching back to the epoch and
  // send a keep-alive at once.
  g_tNow = 0;
  g_tLastSend = 0;
  // With the data held back the request stays pending, so its start time can still be read.
  service().SetWithholdInitData(true);
  session_.StartFrameTimer();
  session_.ConnectQuoteServer();
  ASSERT_TRUE(Pump([&] { return session_.m_bConnected && service().Requests(PKT_QH_INIT) == 1; }));
  EXPECT_EQ(session_.m_init.m_tInitRequest, start_) << "the initial-data watchdog is armed";
  Tick(start_ + 1);
  uint8_t sentinel[12] = {};
  std::memcpy(sentinel, &kSentinel, 2);
  ASSERT_EQ(session_.SendRawRequest(sentinel, sizeof sentinel), 12);
  // A keep-alive sent by the tick would have reached the server before this sentinel.
  ASSERT_TRUE(Pump([&] { return service().Requests(kSentinel) == 1; }));
  EXPECT_EQ(server().KeepAlives(), 0) << "no keep-alive in the session's first second";
}

// The parameter says whether cache files of the initial data are present.
class InitWatchdog : public QuoteSessionTest, public ::testing::WithParamInterface<bool> {};

TEST_P(InitWatchdog, FallsBackToTheCacheAndReconnects) {
  bool cached = GetParam();
  // The cache is encoded from the server's own market, so the data time asked for after the
  // reconnect can be compared with it.
  CSimMarket m = service().Market();
  if (cached) {
    SimPacket zq = EncodeZqInit(m), qh = EncodeQhInit(m);
    // The cache files hold complete initial-data packets just as the server would send them.
    std::ofstream(dir_ + "/" + ZQ_CACHE_FILE, std::ios::binary).write(reinterpret_cast<const char*>(zq.data()),
                                                                       static_cast<std::streamsize>(zq.size()));
    std::ofstream(dir_ + "/" + QH_CACHE_FILE, std::ios::binary).write(reinterpret_cast<const char*>(qh.data()),
                                                                       static_cast<std::streamsize>(qh.size()));
  }
  service().SetWithholdInitData(true);
  session_.ConnectQuoteServer();
  // The server has counted the requests but does not answer, which leaves the session waiting with
  // its watchdog running.
  ASSERT_TRUE(Pump([&] { return session_.m_bConnected && service().Requests(PKT_QH_INIT) == 1; }));
  EXPECT_EQ(session_.m_init.m_tInitRequest, start_);
  int32_t first = session_.m_nHandle;

  // At 80 seconds the same connection still stands and nothing has been loaded; the watchdog acts
  // at 81.
  Tick(start_ + 80);
  EXPECT_EQ(session_.m_nHandle, first);
  EXPECT_EQ(g_nZqCodes, 0);
  // Lifted before the watchdog fires, so that the login after the reconnect gets its data.
  service().SetWithholdInitData(false);
  Tick(start_ + 81);
  // The cache is read within the tick itself, before any message of the new connection is pumped.
  EXPECT_EQ(session_.m_init.m_bInitFromCache, cached);
  EXPECT_EQ(g_nZqCodes > 0, cached);

  // A changed handle proves this is the second connection. With a cache the stocks are asked for
  // by time once; without one the full request is counted a second time.
  ASSERT_TRUE(Pump([&] {
    return session_.m_bConnected && session_.m_nHandle != first && Loaded() &&
           service().Requests(cached ? PKT_ZQ_INIT_SINCE : PKT_ZQ_INIT_FULL) == (cached ? 1 : 2);
  }));
  EXPECT_EQ(LastLoginActions(session_.actions), (std::vector<int>{ACT_QH_INIT_DONE, ACT_LOGGED_IN}));
  EXPECT_EQ(session_.m_nReconnect, RECONNECT_NORMAL);
  if (cached) {
    // Only what is newer than the cached stock data; the futures came from the cache.
    EXPECT_EQ(service().Requests(PKT_ZQ_INIT_FULL), 1);
    EXPECT_EQ(service().Requests(PKT_ZQ_INIT_SINCE), 1);
    EXPECT_EQ(service().LastRequestTime(PKT_ZQ_INIT_SINCE), m.DataTime());
    EXPECT_EQ(service().Requests(PKT_QH_INIT), 1);
  } else {
    // One request from the unanswered login and one from the reconnect.
    EXPECT_EQ(service().Requests(PKT_ZQ_INIT_FULL), 2);
    EXPECT_EQ(service().Requests(PKT_QH_INIT), 2);
  }
}

INSTANTIATE_TEST_SUITE_P(CacheFiles, InitWatchdog, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Present" : "Missing"; });

TEST_F(QuoteSessionTest, ALostServerFailsOverToItsRelatedServer) {
  AddServer();
  WriteServerList(0);
  // Indexed by server: the entry at 0 names server 1 and the entry at 1 names server 0, so each is
  // the other's fallback.
  g_relatedServers = {1, 0};
  ConnectAndLoad();
  server(0).DropAll();
  ASSERT_TRUE(Pump([&] {
    return session_.m_bConnected && server(1).LoggedInClients().size() == 1 &&
           service(1).Requests(PKT_ZQ_INIT_SINCE) == 1;
  }));
  EXPECT_EQ(g_nCurServer, 1);
  EXPECT_EQ(ProfileValue("当前站"), "1");
  EXPECT_EQ(session_.m_nReconnect, RECONNECT_NORMAL);
  EXPECT_EQ(LastLoginActions(session_.actions), (std::vector<int>{ACT_QH_INIT_DONE, ACT_LOGGED_IN}));
  // The tables filled from the first server are still held, so the second is asked just for newer
  // stock data.
  EXPECT_EQ(service(1).Requests(PKT_ZQ_INIT_FULL), 0);
  EXPECT_EQ(service(1).Requests(PKT_QH_INIT), 0);
}

TEST_F(QuoteSessionTest, AnUnansweredKeepAliveFailsOverToTheRelatedServer) {
  AddServer();
  WriteServerList(0);
  g_relatedServers = {1, 0};
  // A short deadline lets the missing answer be noticed well within the time Pump waits; teardown
  // sets the deadlines back to zero.
  RvSetDeadlines(0, 300);
  ConnectAndLoad();
  // Switched on after loading, since the login and the initial data still need answers. The
  // connection stays open, so the unanswered keep-alive is what reveals the loss.
  server(0).SetBlackHoleAfterLogin(true);
  Tick(start_ + 71);
  ASSERT_TRUE(Pump([&] {
    return session_.m_bConnected && server(1).LoggedInClients().size() == 1 &&
           service(1).Requests(PKT_ZQ_INIT_SINCE) == 1;
  }));
  EXPECT_EQ(server(0).KeepAlives(), 1);
  EXPECT_EQ(g_nCurServer, 1);
  EXPECT_EQ(ProfileValue("当前站"), "1");
  EXPECT_EQ(session_.m_nReconnect, RECONNECT_NORMAL);
  EXPECT_EQ(LastLoginActions(session_.actions), (std::vector<int>{ACT_QH_INIT_DONE, ACT_LOGGED_IN}));
}

struct FailoverCase {
  const char* name;
  bool dialog;  // the login went through the dialog, else with the remembered password
  bool silent;  // the server stops answering, else it drops the connection
};

// gtest finds this by argument lookup and prints the case name in failure messages instead of the
// struct's bytes.
void PrintTo(const FailoverCase& c, std::ostream* os) { *os << c.name; }

class Failover : public QuoteSessionTest, public ::testing::WithParamInterface<FailoverCase> {};

// Server 1 of the profile logs in, with server 0 left over as the current one of an earlier login.
TEST_P(Failover, TheServerRelatedToTheOneLoggedInIsTriedFirst) {
  const FailoverCase& c = GetParam();
  AddServer();
  WriteServerList(1);
  g_relatedServers = {1, 0};
  // Deliberately stale. A session that went by this value would look up the fallback of server 0,
  // which is server 1, and try the very server it has just lost.
  g_nCurServer = 0;
  RvSetDeadlines(300, 300);
  // Written after the server list, which truncates the profile.
  WritePrivateProfileString(QUOTE_SECTION, "UID", kUser, profile_.c_str());
  WritePrivateProfileString(QUOTE_SECTION, "ManualPwd", c.dialog ? "1" : "0", profile_.c_str());
  ASSERT_TRUE(SaveQuotePassword(kPassword));
  session_.loginOk = true;
  session_.login.user = kUser;
  session_.login.password = kPassword;
  // Sent as a command, because the choice between dialog and remembered password is made there and
  // not in ConnectQuoteServer.
  session_.SendMessage(WM_COMMAND, ID_QUOTE_CONNECT);
  EXPECT_EQ(session_.loginDialogs, c.dialog ? 1 : 0);
  ASSERT_TRUE(Pump([&] { return Loaded() && server(1).LoggedInClients().size() == 1; }));
  // Pushes still on their way would answer the keep-alive of a server that has fallen silent.
  ASSERT_TRUE(Pump([&] { return refreshes_ >= SnapshotPackets(); }));
  // Drops the texts of the first login, so the count at the end covers the failover alone.
  session_.progress.clear();
  if (c.silent) {
    server(1).SetWithholdReplies(true);
    // A silent server leaves the connection open, so the loss shows only when a keep-alive falls
    // due and gets no answer. A dropped connection needs no tick.
    Tick(start_ + 71);
  } else {
    server(1).DropAll();
  }
  ASSERT_TRUE(Pump([&] { return session_.m_bConnected && server(0).LoggedInClients().size() == 1; }));
  EXPECT_EQ(g_nCurServer, 0);
  EXPECT_EQ(ProfileValue("当前站"), "0");
  EXPECT_EQ(std::count(session_.progress.begin(), session_.progress.end(), "open:正在连接主站..."), 1)
      << "one connect attempt, to the related server";
}

INSTANTIATE_TEST_SUITE_P(LoginPaths, Failover,
                         ::testing::Values(FailoverCase{"RememberedPasswordDrop", false, false},
                                           FailoverCase{"DialogDrop", true, false},
                                           FailoverCase{"RememberedPasswordSilent", false, true},
                                           FailoverCase{"DialogSilent", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QuoteSessionTest, DisconnectCommandSuppressesTheReconnect) {
  ConnectAndLoad();
  session_.SendMessage(WM_COMMAND, ID_QUOTE_DISCONNECT);
  // The state changes within the command; the handle is cleared later, when the close event
  // arrives.
  EXPECT_EQ(session_.m_nReconnect, RECONNECT_MANUAL);
  ASSERT_TRUE(Pump([&] { return session_.m_nHandle == 0; }));
  EXPECT_FALSE(session_.m_bConnected);
  // The server sees the close on its own thread, some time after the client reported it.
  EXPECT_TRUE(Pump([&] { return server().LoggedInClients().empty(); }));
  // The condition never holds, so this simply handles messages for 300 ms, long enough for an
  // unwanted reconnect to show. The result is ignored on purpose.
  Pump([] { return false; }, 300);
  EXPECT_EQ(session_.m_nHandle, 0);

  // With ManualPwd 0 and a remembered password the command connects without the dialog.
  WritePrivateProfileString(QUOTE_SECTION, "ManualPwd", "0", profile_.c_str());
  WritePrivateProfileString(QUOTE_SECTION, "UID", kUser, profile_.c_str());
  ASSERT_TRUE(SaveQuotePassword(kPassword));
  // Emptied so that the user has to come from the profile and the password from the store.
  session_.m_strUser.Empty();
  session_.m_strPassword.Empty();
  session_.SendMessage(WM_COMMAND, ID_QUOTE_CONNECT);
  EXPECT_EQ(session_.loginDialogs, 0);
  ASSERT_TRUE(Pump([&] { return session_.m_bConnected; }));
  EXPECT_EQ(session_.m_strUser, kUser);
  // The link is up before the initial data of the new login has all come in.
  EXPECT_TRUE(Pump([&] {
    return LastLoginActions(session_.actions) == std::vector<int>{ACT_QH_INIT_DONE, ACT_LOGGED_IN};
  })) << session_.actions.size();
}

TEST_F(QuoteSessionTest, ConnectCommandTakesTheLoginDialogsAccount) {
  session_.m_strUser.Empty();
  // The profile holds neither a user nor a ManualPwd entry, so the command asks. loginOk is still
  // false, so the dialog counts as cancelled and no connection is started.
  session_.SendMessage(WM_COMMAND, ID_QUOTE_CONNECT);
  EXPECT_EQ(session_.loginDialogs, 1);  // cancelled
  EXPECT_EQ(session_.m_nHandle, 0);

  session_.loginOk = true;
  session_.login.user = kUser;
  session_.login.password = kPassword;
  session_.SendMessage(WM_COMMAND, ID_QUOTE_CONNECT);
  EXPECT_EQ(session_.loginDialogs, 2);
  ASSERT_TRUE(Pump([&] { return session_.m_bConnected; }));
  // An accepted dialog's account is remembered: the user in the profile, the password in the
  // protected store.
  EXPECT_EQ(ProfileValue("UID"), kUser);
  CString remembered;
  LoadQuotePassword(remembered);
  EXPECT_EQ(remembered, kPassword);
}

TEST_F(QuoteSessionTest, TheFirstLoginSealsAnOldInvertedPassword) {
  // The old file layout: 40 bytes that begin with the password, each byte inverted, with zeros
  // after it.
  std::string file(40, '\0');
  for (size_t i = 0; i < std::strlen(kPassword); ++i) file[i] = static_cast<char>(~kPassword[i]);
  const std::string enterDat = dir_ + "/Enter.dat";
  ASSERT_TRUE(WriteFileAtomic(enterDat, file.data(), file.size()));
  ConnectAndLoad();
  std::string raw;
  ASSERT_TRUE(ReadWholeFile(enterDat, raw));
  // The old area is wiped but keeps its 40 bytes, and the sealed password follows behind it, which
  // is why the file has grown.
  EXPECT_EQ(raw.substr(0, 40), std::string(40, '\0'));
  EXPECT_GT(raw.size(), 40u);
  CString remembered;
  LoadQuotePassword(remembered);
  EXPECT_EQ(remembered, kPassword);
}

TEST_F(QuoteSessionTest, ConnectFailuresAreReported) {
  // Starting and stopping a server yields a port number on which nothing listens any more.
  QuoteServer closed;
  ASSERT_TRUE(closed.Start());
  int closedPort = closed.Port();
  closed.Stop();
  // The third deadline is shortened so that a failing connect attempt ends quickly.
  RvSetDeadlines(0, 0, 300);
  struct Case {
    const char* name;
    std::string serverList;
    const char* password;
    // The state before the attempt decides how a failure is told: READY shows a message, RUNNING
    // asks whether to connect by hand.
    int reconnect;
    bool answerYes;
    const char* message;
    const char* question;
  } cases[] = {
      {"no server", "可选站数=0\n", kPassword, RECONNECT_READY, false, "连接主站|连接主站失败!", nullptr},
      {"nothing listens", "可选站数=1\nAddress0=127.0.0.1\nPort0=" + std::to_string(closedPort) + "\n", kPassword,
       RECONNECT_READY, false, "连接主站|连接主站失败!", nullptr},
      {"refused", "", "wrong", RECONNECT_READY, false, "连接主站|用户名或密码错误", nullptr},
      {"reconnect refused", "可选站数=0\n", kPassword, RECONNECT_RUNNING, true, nullptr,
       "连接主站|断线后自动重连失败,想手动连接吗?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty list stands for the fixture's running server, which is needed for a refusal of the
    // password.
    if (c.serverList.empty()) {
      WriteServerList(0);
    } else {
      std::ofstream(profile_, std::ios::trunc) << "[行情主站]\n" << c.serverList;
    }
    // All cases share one session, so what the previous case recorded has to go first.
    session_.messages.clear();
    session_.questions.clear();
    session_.loginDialogs = 0;
    session_.m_strPassword = c.password;
    session_.m_nReconnect = c.reconnect;
    session_.answerYes = c.answerYes;
    session_.ConnectQuoteServer();
    // Failures may be reported after ConnectQuoteServer has returned, so either kind of report is
    // awaited.
    ASSERT_TRUE(Pump([&] { return session_.messages.size() + session_.questions.size() > 0; }));
    EXPECT_EQ(session_.m_nHandle, 0);
    if (c.message) {
      EXPECT_EQ(session_.messages, std::vector<std::string>{c.message});
    }
    if (c.question) {
      EXPECT_EQ(session_.questions, std::vector<std::string>{c.question});
      // A failed reconnect ends the automatic attempts.
      EXPECT_EQ(session_.m_nReconnect, RECONNECT_MANUAL);
      // Yes posts the connect command, which asks for the login.
      ASSERT_TRUE(Pump([&] { return session_.loginDialogs == 1; }));
    }
  }
}

TEST_F(QuoteSessionTest, RequestSendersStampTheHeadAndRespectTheBlocker) {
  EventSink view, other;
  ASSERT_TRUE(view.CreateMessageOnly());
  ASSERT_TRUE(other.CreateMessageOnly());
  // view comes second, so its pane number is 0x41 + 1 = 0x42.
  session_.views = {&other, &view};
  uint8_t request[20] = {};
  std::memcpy(request, &kSentinel, 2);
  EXPECT_EQ(session_.SendViewRequest(request, sizeof request, &view), 0);  // no connection
  ConnectAndLoad();
  SetNow(start_ + 5);
  EXPECT_EQ(session_.SendViewRequest(request, sizeof request, &view), 20);
  // A view request counts as traffic and so puts off the next keep-alive.
  EXPECT_EQ(g_tLastSend, start_ + 5);
  int16_t windowId;
  uint32_t requester;
  // The sender stamps the caller's buffer in place: the pane number at byte 2 and the window
  // handle at byte 4.
  std::memcpy(&windowId, request + 2, 2);
  std::memcpy(&requester, request + 4, 4);
  EXPECT_EQ(windowId, 0x42);
  EXPECT_EQ(requester, view.GetSafeHwnd());
  EXPECT_EQ(session_.SendWndRequest(request, sizeof request, &other), 20);
  std::memcpy(&windowId, request + 2, 2);
  std::memcpy(&requester, request + 4, 4);
  // other is a page view too, yet SendWndRequest writes no pane number. The zero also replaces the
  // 0x42 left in the buffer by the send before.
  EXPECT_EQ(windowId, 0);
  EXPECT_EQ(requester, other.GetSafeHwnd());
  // Eleven bytes are shorter than the 12-byte head, so nothing is sent.
  EXPECT_EQ(session_.SendViewRequest(request, 11, &view), 0);
  // The blocker is a different window from the one asking: while one is set, requests from others
  // and raw ones are refused as well.
  session_.m_pSendBlocker = &other;
  EXPECT_EQ(session_.SendViewRequest(request, sizeof request, &view), SEND_BLOCKED);
  EXPECT_EQ(session_.SendRawRequest(request, sizeof request), SEND_BLOCKED);
  session_.m_pSendBlocker = nullptr;
  EXPECT_EQ(session_.SendRawRequest(request, sizeof request), 20);
  // Three sends got through: one for the view, one for the window and one raw. The sends without a
  // connection, with a short head or under the blocker never reached the server.
  ASSERT_TRUE(Pump([&] { return service().Requests(kSentinel) == 3; }));
}

TEST_F(QuoteSessionTest, RepliesGoToTheWindowThatAskedWhileItIsAPageView) {
  ConnectAndLoad();
  EventSink view1, view2, other, info;
  for (EventSink* w : {&view1, &view2, &other, &info}) ASSERT_TRUE(w->CreateMessageOnly());
  session_.views = {&view1, &view2};
  session_.infoWindow = info.GetSafeHwnd();
  g_f10Markers.clear();
  SetF10ReplyHandler(RecordF10Reply);
  int client = server().LoggedInClients().at(0);
  // Ends up as the handle of a window that no longer exists, since closed is destroyed at the end
  // of the block.
  HWND gone;
  {
    EventSink closed;
    ASSERT_TRUE(closed.CreateMessageOnly());
    gone = closed.GetSafeHwnd();
  }
  struct Case {
    uint16_t type;
    HWND requester;
    // The window expected to get the packet; null when none of the four may see it. A page view
    // gets replies that carry its handle, and type 0x0B40 reaches the information window. The rows
    // with an unlisted, zero or destroyed requester are dropped.
    EventSink* receiver;
  } cases[] = {
      {0x0300, view1.GetSafeHwnd(), &view1}, {0x0301, view2.GetSafeHwnd(), &view2},
      {0x0300, other.GetSafeHwnd(), nullptr}, {0x0300, 0, nullptr},
      {0x0300, gone, nullptr},               {0x0B40, info.GetSafeHwnd(), &info},
      {0x0B5F, view1.GetSafeHwnd(), nullptr}, {0x0CE0, view1.GetSafeHwnd(), nullptr},
      {0x9001, view1.GetSafeHwnd(), nullptr}, {0x0B10, view1.GetSafeHwnd(), nullptr},
      {0x0B1F, 0, nullptr},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The marker is the row number from 1, so the byte at 12 tells which row a window received.
    std::vector<uint8_t> p = Reply(cases[i].type, cases[i].requester, static_cast<uint8_t>(i + 1));
    ASSERT_TRUE(server().Push(client, p.data(), p.size()));
  }
  // Sent last on the same connection, so once it shows, all the replies before it have been
  // routed.
  service().SendNotice("完");
  ASSERT_TRUE(Pump([&] { return !session_.notices.empty(); }));
  for (EventSink* w : {&view1, &view2, &other, &info}) {
    std::vector<int> got, want;
    for (const std::string& p : w->packets) got.push_back(static_cast<uint8_t>(p.at(12)));
    for (size_t i = 0; i < std::size(cases); ++i) {
      // Collected in row order, so the comparison checks the order of arrival as well as the set.
      if (cases[i].receiver == w) want.push_back(static_cast<int>(i + 1));
    }
    EXPECT_EQ(got, want);
  }
  // Uninstalled so that later tests do not run into this file's recorder.
  SetF10ReplyHandler(nullptr);
  EXPECT_EQ(g_f10Markers, (std::vector<int>{10, 11}));  // the company-information replies

  // A view closed after its request is no longer a page view: its reply is dropped.
  HWND closedView = view1.GetSafeHwnd();
  session_.views = {&view2};
  view1.DestroyWindow();
  std::vector<uint8_t> late = Reply(0x0300, closedView, 99);
  ASSERT_TRUE(server().Push(client, late.data(), late.size()));
  service().SendNotice("完");
  ASSERT_TRUE(Pump([&] { return session_.notices.size() == 2; }));
  // Still one packet each, markers 1 and 2 from the table; the late reply did not go to the
  // remaining view instead.
  EXPECT_EQ(view1.packets.size(), 1u);
  EXPECT_EQ(view2.packets.size(), 1u);
}

class VersionCheck : public QuoteSessionTest,
                     public ::testing::WithParamInterface<std::tuple<int32_t, int32_t, int, bool>> {};

TEST_P(VersionCheck, UpgradeAndRefusal) {
  // The server's current version, the lowest it accepts, the expected number of upgrade downloads,
  // and whether initial data should be requested.
  auto [cur, min, upgrades, initData] = GetParam();
  server().SetLoginReply(7001, cur, min);
  session_.ConnectQuoteServer();
  ASSERT_TRUE(Pump([&] { return session_.m_bConnected; }));
  uint8_t sentinel[12] = {};
  std::memcpy(sentinel, &kSentinel, 2);
  ASSERT_EQ(session_.SendRawRequest(sentinel, sizeof sentinel), 12);
  // The sentinel follows whatever the login sent, so a count of zero initial-data requests is
  // final by now.
  ASSERT_TRUE(Pump([&] { return service().Requests(kSentinel) == 1; }));
  EXPECT_EQ(session_.upgrades, upgrades);
  EXPECT_EQ(service().Requests(PKT_ZQ_INIT_FULL), initData ? 1 : 0);
  EXPECT_EQ(Count(session_.actions, ACT_LOGGED_IN), initData ? 1 : 0);
  bool refusedShown = std::count(session_.progress.begin(), session_.progress.end(),
                                 "text:版本太旧, 升级完成后您才能使用...") > 0;
  // A refused client still counts as connected, but it shows this text in place of loading data.
  EXPECT_EQ(refusedShown, !initData);
  EXPECT_EQ(g_serverVersions.nMinVersion, min);
}

// The rows treat the client as version 421: a current 421 needs no upgrade, 430 starts one, and a
// minimum of 421 still admits it while 422 shuts it out.
INSTANTIATE_TEST_SUITE_P(Versions, VersionCheck,
                         ::testing::Values(std::make_tuple(421, 400, 0, true), std::make_tuple(430, 421, 1, true),
                                           std::make_tuple(430, 422, 1, false)));

class BadPackets : public QuoteSessionTest, public ::testing::WithParamInterface<SimBadPacket> {};

TEST_P(BadPackets, ChangeNothing) {
  ConnectAndLoad();
  // Taken after the snapshot has been applied, so any later difference comes from the bad packet.
  std::string tables = SnapshotTables(), quotes = Quotes();
  int16_t generation = g_nHqGeneration;
  int refreshes = refreshes_;
  // The result is the number of clients the packet was sent to.
  ASSERT_EQ(service().SendBadPacket(GetParam()), 1);
  service().SendNotice("完");
  ASSERT_TRUE(Pump([&] { return !session_.notices.empty(); }));
  // Exactly one notice: the overlong one, when that is the case under test, must not appear beside
  // the marker.
  EXPECT_EQ(session_.notices, std::vector<std::string>{"完"});
  EXPECT_TRUE(SnapshotTables() == tables);
  EXPECT_TRUE(Quotes() == quotes);
  // The generation and the refresh count would rise even if a partly applied packet happened to
  // leave the same bytes.
  EXPECT_EQ(g_nHqGeneration, generation);
  EXPECT_EQ(refreshes_, refreshes);
  EXPECT_TRUE(session_.m_bConnected);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BadPackets,
                         ::testing::Values(SimBadPacket::kPushCountsTooHigh, SimBadPacket::kPushBadMarket,
                                           SimBadPacket::kZqInitTruncated, SimBadPacket::kQhInitTruncated,
                                           SimBadPacket::kUpdateBadIndex, SimBadPacket::kNoticeTooLong));

TEST_F(QuoteSessionTest, ServerNoticesOfBadLengthAreIgnored) {
  ConnectAndLoad();
  struct Case {
    size_t length;
    bool shown;
  } cases[] = {{1, true}, {4999, true}, {5000, false}};
  for (const Case& c : cases) {
    session_.notices.clear();
    service().SendNotice(std::string(c.length, 'a'));
    service().SendNotice("完");
    // The short notice marks the end of the case, so an ignored long one leaves it alone in the
    // list.
    ASSERT_TRUE(Pump([&] { return !session_.notices.empty() && session_.notices.back() == "完"; }));
    EXPECT_EQ(session_.notices.size(), c.shown ? 2u : 1u) << c.length;
    if (c.shown) {
      EXPECT_EQ(session_.notices[0].size(), c.length);
    }
  }
}

TEST_F(QuoteSessionTest, ContractUpdatesReachTheFuturesTable) {
  ConnectAndLoad();
  // A row in the middle of the table, so an update that always hit the first or last row would not
  // pass.
  int index = g_nQhCodes / 2;
  ASSERT_EQ(service().SendContractUpdate(index, 123456), 1);
  ASSERT_TRUE(Pump([&] { return g_pQhCodes[index].priceBase == 123456; }));
}

// Needs no session or server, just an application folder and a protected store of its own.
TEST(QuotePassword, OnlyShortPasswordsAreRemembered) {
  TempDir temp("quote_password_");
  SetAppDir(temp.Path().c_str());
  SetProtectedStoreFolder((temp.Path() / "config").string());
  CString got;
  LoadQuotePassword(got);
  EXPECT_TRUE(got.IsEmpty());  // no Enter.dat yet
  struct Case {
    std::string password;
    bool stored;
  } cases[] = {{"abc", true}, {std::string(19, 'x'), true}, {std::string(20, 'y'), false}, {"", true}};
  std::string remembered;
  for (const Case& c : cases) {
    EXPECT_EQ(SaveQuotePassword(c.password.c_str()), c.stored) << c.password;
    // A refused password leaves the earlier one in place, so after the 20 characters the 19 must
    // still load.
    if (c.stored) remembered = c.password;
    LoadQuotePassword(got);
    EXPECT_EQ(std::string(static_cast<const char*>(got)), remembered);
  }
  SetProtectedStoreFolder("");
}

TEST_F(QuoteSessionTest, SimulatorTakesOnlyWellFormedSubscriptions) {
  // Stops the session's own subscription, so that what the server holds can come only from the
  // packets below. ConnectAndLoad is not used because it waits for a snapshot that would never be
  // pushed.
  session_.subscribe = false;
  session_.ConnectQuoteServer();
  ASSERT_TRUE(Pump([&] { return Loaded(); }));
  int client = server().LoggedInClients().at(0);
  // The stated count and the real number of keys are separate arguments so that they can disagree.
  // Key k gets market 0x10 + k and is zero otherwise.
  auto subscription = [](int16_t n, size_t keys, uint8_t slotMask = 0) {
    std::vector<uint8_t> p(12 + 7 * keys, 0);
    uint16_t type = 0x340;
    std::memcpy(p.data(), &type, 2);
    p[8] = slotMask;
    std::memcpy(p.data() + 10, &n, 2);
    for (size_t k = 0; k < keys; ++k) p[12 + 7 * k] = static_cast<uint8_t>(0x10 + k);
    return p;
  };
  struct Case {
    int16_t n;
    size_t keys;
    uint8_t slotMask;  // the slots whose keys come first
  } hostile[] = {{1, 0, 0}, {-1, 0, 0}, {2, 1, 0}, {1, 2, 0}, {0x7FFF, 3, 0}, {2, 2, 0x07}, {0, 0, 0x01}};
  // Counts with no keys, a negative count, too few or too many keys, and slot masks naming more
  // slots than there are keys: 0x07 has three bits set but just two keys follow.
  for (const Case& c : hostile) {
    std::vector<uint8_t> p = subscription(c.n, c.keys, c.slotMask);
    ASSERT_EQ(session_.SendRawRequest(p.data(), static_cast<int32_t>(p.size())), static_cast<int32_t>(p.size()));
  }
  uint8_t sentinel[12] = {};
  std::memcpy(sentinel, &kSentinel, 2);
  session_.SendRawRequest(sentinel, sizeof sentinel);
  ASSERT_TRUE(Pump([&] { return service().Requests(kSentinel) == 1; }));
  EXPECT_FALSE(service().Subscribed(client));
  // An accepted subscription would have brought a snapshot and with it refreshes.
  EXPECT_EQ(refreshes_, 0);

  // Count and keys agree and no slot is named, so this one is accepted and the snapshot follows.
  // Its second key has market 0x10 + 1 = 0x11.
  std::vector<uint8_t> good = subscription(2, 2);
  session_.SendRawRequest(good.data(), static_cast<int32_t>(good.size()));
  ASSERT_TRUE(Pump([&] { return refreshes_ >= SnapshotPackets(); }));
  EXPECT_TRUE(service().Subscribed(client));
  SimSubscription s = service().LastSubscription();
  ASSERT_EQ(s.keys.size(), 2u);
  EXPECT_EQ(s.keys[1].market, 0x11);
}

TEST_F(QuoteSessionTest, CloseAllClosesTheFrameOnceTheLibraryAnswers) {
  ConnectAndLoad();
  RvCloseAll(session_.GetSafeHwnd());
  // The answer comes as a window message, so nothing is closed until messages are pumped.
  EXPECT_EQ(session_.closes, 0);
  ASSERT_TRUE(Pump([&] { return session_.closes == 1; }));
  EXPECT_EQ(session_.m_nReconnect, RECONNECT_READY);  // no loss event, so no reconnect either
}
