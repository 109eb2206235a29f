/*
 * Builds the surroundings in which a quote session is tested: simulated servers, a profile listing
 * them, a clock moved by hand, and a window class that answers the session's questions from preset
 * fields and records its calls. Setup installs the clock and starts a server before writing the
 * profile and creating the session window. Tests then connect, move time and pump messages until
 * the recorded state matches. Teardown closes connections while the window still exists, stops the
 * servers and puts the global hooks and tables back.
 */
#include "quote_session_fixture.h"

#include <cstring>
#include <fstream>

#include "platform/afx/profile.h"
#include "platform/comm/protected_store.h"
#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/frame_clock.h"
#include "core/futures_varieties.h"
#include "core/quote_store.h"

namespace {

time_t g_fakeNow = 0;
time_t FakeNow() { return g_fakeNow; }
// The pointer given at registration comes back here; the fixture passes its refreshes_ counter.
void CountRefresh(void* count) { ++*static_cast<int*>(count); }

}  // namespace

BEGIN_MESSAGE_MAP(EventSink, CWnd)
  ON_REGISTERED_MESSAGE(UM_COMM_EVENT, OnCommEvent)
END_MESSAGE_MAP()

LRESULT EventSink::OnCommEvent(WPARAM, LPARAM lParam) {
  const auto* e = reinterpret_cast<const ST_CommEvent*>(lParam);
  // Copied with an explicit length, because packets contain zero bytes.
  packets.emplace_back(reinterpret_cast<const char*>(e->pData), static_cast<size_t>(e->nReceived));
  return 0;
}

BEGIN_MESSAGE_MAP(TestSession, CQuoteSession)
  ON_MESSAGE(UM_ACTION, OnAction)
END_MESSAGE_MAP()

LRESULT TestSession::OnAction(WPARAM wParam, LPARAM) {
  actions.push_back(static_cast<int>(wParam));
  return 0;
}

void TestSession::ShowMessageBox(const char* text, const char* title) {
  messages.push_back(std::string(title) + "|" + text);
}

bool TestSession::AskYesNo(const char* text, const char* title) {
  questions.push_back(std::string(title) + "|" + text);
  return answerYes;
}

bool TestSession::RunQuoteLogin(ST_QuoteLogin& l) {
  ++loginDialogs;
  // A cancelled dialog leaves the caller's account data untouched.
  if (loginOk) l = login;
  return loginOk;
}

void TestSession::ProgressOpen(int32_t, const char* text, bool) { progress.push_back(std::string("open:") + text); }
void TestSession::ProgressSetText(const char* text) { progress.push_back(std::string("text:") + text); }
void TestSession::ProgressSetFraction(double) { ++fractions; }
void TestSession::ProgressClose() { progress.push_back("close"); }

CWnd* TestSession::GetPageView(int index) const {
  // The sign is tested before the cast, since a negative index would turn into a huge unsigned
  // one.
  return index >= 0 && static_cast<size_t>(index) < views.size() ? views[static_cast<size_t>(index)] : nullptr;
}

int16_t TestSession::GetPaneNumber(CWnd* view) const {
  for (size_t i = 0; i < views.size(); ++i) {
    // Panes number from 0x41 in the order of views, so the second view is 0x42. A window that is
    // not a page view gets 0.
    if (views[i] == view) return static_cast<int16_t>(0x41 + i);
  }
  return 0;
}

// Subscribes to the first stock, as the followed varieties would.
void TestSession::SendPushSubscription(int) {
  // The key is copied from the first row of the stock table, so nothing can be sent until that
  // table is loaded.
  if (!subscribe || g_nZqCodes == 0) return;
  // A 12-byte head and one 7-byte key: type at byte 0, slot mask at 8, key count at 10, then
  // market at 12 and code at 13.
  uint8_t request[12 + 7] = {};
  uint16_t type = 0x340;
  int16_t n = 1;
  std::memcpy(request, &type, 2);
  request[8] = 1;
  request[9] = 3;
  std::memcpy(request + 10, &n, 2);
  request[12] = g_pZqCodes[0].market;
  std::memcpy(request + 13, g_pZqCodes[0].code, 6);
  SendViewRequest(request, sizeof request, nullptr);
}

void QuoteSessionTest::SetUp() {
  EnsureWidgetApplication();
  SetProtectedStoreFolder(dir_ + "/config");
  // These tables outlive a test; rows from the previous one would make a session look as if it
  // already held initial data.
  FreeInitDataTables();
  g_futVarities.clear();
  SetAppDir(dir_.c_str());
  profile_ = dir_ + "/shuohe.ini";
  g_relatedServers.clear();
  g_nCurServer = 0;
  g_serverVersions = {};
  start_ = 1797556800;  // 2026-12-18 09:20 in Shanghai
  SetClock(FakeNow);
  SetNow(start_);
  // The server has to be running before the list is written, because the list names the port it
  // was given.
  AddServer();
  WriteServerList(0);
  ASSERT_TRUE(RvDllInit(profile_.c_str()));
  session_.m_strProfile = profile_.c_str();
  session_.m_strUser = kUser;
  session_.m_strPassword = kPassword;
  ASSERT_TRUE(session_.CreateMessageOnly());
  session_.m_nReconnect = RECONNECT_READY;
  refreshes_ = 0;
  AddQuoteRefreshObserver(CountRefresh, &refreshes_);
}

void QuoteSessionTest::TearDown() {
  // The observer points into this object, so it goes before anything else can trigger a refresh.
  RemoveQuoteRefreshObserver(CountRefresh, &refreshes_);
  // Set before the connections are closed, so that their loss does not start a reconnect.
  session_.m_nReconnect = RECONNECT_MANUAL;
  RvCloseAll(session_.GetSafeHwnd());
  RvSetDeadlines(0, 0);
  // Delivers the pending close events while the window is still there to receive them.
  PumpMessages();
  session_.DestroyWindow();
  for (Server& s : servers_) {
    // The service was built on a reference to the server, so it is destroyed first.
    s.service.reset();
    s.server->Stop();
  }
  FreeInitDataTables();
  g_futVarities.clear();
  SetClock(nullptr);
  SetProtectedStoreFolder("");
}

int QuoteSessionTest::AddServer() {
  Server s;
  QuoteServerOptions options;
  options.serverDay = 7001;
  s.server = std::make_unique<QuoteServer>(options);
  s.server->AddAccount(kUser, kPassword);
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
  EXPECT_TRUE(s.server->Start());
  QuoteServiceOptions serviceOptions;
  // A fixed seed gives every added server the same repeatable settings.
  serviceOptions.seed = 20261218;
  s.service = std::make_unique<QuoteService>(*s.server, serviceOptions);
  servers_.push_back(std::move(s));
  return static_cast<int>(servers_.size()) - 1;
}

void QuoteSessionTest::WriteServerList(int current) {
  // Truncating also discards other keys such as UID, so tests write those after calling this.
  std::ofstream out(profile_, std::ios::trunc);
  out << "[行情主站]\n可选站数=" << servers_.size() << "\n当前站=" << current << "\n";
  for (size_t i = 0; i < servers_.size(); ++i) {
    out << "Name" << i << "=sim " << i << "\nAddress" << i << "=127.0.0.1\nPort" << i << "="
        << servers_[i].server->Port() << "\n";
  }
}

// Moves both the clock and the frame's cached time. Tick moves the clock alone and leaves the
// cached time to the timer handler.
void QuoteSessionTest::SetNow(int64_t t) {
  g_fakeNow = static_cast<time_t>(t);
  g_tNow = t;
}

void QuoteSessionTest::Tick(int64_t t) {
  g_fakeNow = static_cast<time_t>(t);
  session_.OnTimer(TIMER_FRAME);
}

int QuoteSessionTest::SnapshotPackets() const {
  CSimMarket m = servers_[0].service->Market();
  // One packet per 400 stocks, rounded up, plus one more: 401 stocks give 2 + 1 = 3.
  return static_cast<int>((m.Stocks().size() + 399) / 400) + 1;
}

void QuoteSessionTest::ConnectAndLoad() {
  session_.ConnectQuoteServer();
  ASSERT_NE(session_.m_nHandle, 0);
  ASSERT_TRUE(Pump([&] { return Loaded(); }));
  // Waiting for the snapshot as well keeps its refreshes from being counted as a test's own later
  // pushes.
  ASSERT_TRUE(Pump([&] { return refreshes_ >= SnapshotPackets(); }));
}

std::string QuoteSessionTest::Quotes() {
  // The raw bytes of both quote tables, so comparing two results reveals a change in any field.
  return std::string(reinterpret_cast<const char*>(g_pZqHq), sizeof(ST_ZqHq) * static_cast<size_t>(g_nZqCodes)) +
         std::string(reinterpret_cast<const char*>(g_pQhHq), sizeof(ST_QhHq) * static_cast<size_t>(g_nQhCodes));
}

std::string QuoteSessionTest::ProfileValue(const char* key) const {
  char buf[64] = {};
  GetPrivateProfileString(QUOTE_SECTION, key, "", buf, sizeof buf, profile_.c_str());
  return buf;
}
