/*
 * Starts a quote server with one account, points a profile at its port and opens a message-only
 * window that copies incoming events into a list. The list grows only while messages are pumped,
 * so the wait helper pumps and searches it. The searches take only events with a wParam of 0,
 * which leaves traffic notices out.
 */
#include "comm_fixture.h"

#include <fstream>

BEGIN_MESSAGE_MAP(EventRecorder, CWnd)
  ON_REGISTERED_MESSAGE(UM_COMM_EVENT, OnCommEvent)
END_MESSAGE_MAP()

LRESULT EventRecorder::OnCommEvent(WPARAM wParam, LPARAM lParam) {
  const auto* e = reinterpret_cast<const ST_CommEvent*>(lParam);
  SeenEvent s;
  s.wParam = wParam;
  s.kind = e->nKind;
  s.handle = e->nHandle;
  s.state = e->nState;
  s.day = e->nServerDay;
  s.curVersion = e->nCurVersion;
  s.minVersion = e->nMinVersion;
  s.total = e->nTotal;
  s.received = e->nReceived;
  s.hasText = e->pszText != nullptr;
  if (e->pszText) s.text = e->pszText;
  // The length is nReceived, not nTotal, so a progress event copies just the part that has
  // arrived.
  if (e->pData) s.data.assign(reinterpret_cast<const char*>(e->pData), static_cast<size_t>(e->nReceived));
  events.push_back(s);
  return 0;
}

void CommTest::SetUp() {
  EnsureApplication();
  QuoteServerOptions options;
  options.serverDay = 7001;
  options.curVersion = 421;
  options.minVersion = 400;
  options.captureReceived = true;
  server_ = std::make_unique<QuoteServer>(options);
  server_->AddAccount(kUser, kPassword);
  ASSERT_TRUE(server_->Start());
  WriteServerList({server_->Port()}, 0);
  ASSERT_TRUE(RvDllInit(profile_.c_str()));
  ASSERT_TRUE(recorder_.CreateMessageOnly());
}

void CommTest::TearDown() {
  // Connections go first, then the pump handles messages still queued while the window exists; the
  // server stops last.
  RvCloseAll(recorder_.GetSafeHwnd());
  RvSetDeadlines(0, 0);
  PumpMessages();
  recorder_.DestroyWindow();
  server_->Stop();
}

void CommTest::WriteServerList(const std::vector<int>& ports, int current) {
  std::ofstream out(profile_, std::ios::trunc);
  out << "[Setup]\nPort0=1\n[行情主站]\n可选站数=" << ports.size() << "\n当前站=" << current << "\n";
  for (size_t i = 0; i < ports.size(); ++i) {
    out << "Name" << i << "=sim " << i << "\nAddress" << i << "=127.0.0.1\nPort" << i << "=" << ports[i] << "\n";
  }
}

int32_t CommTest::Connect(const char* user, const char* password) {
  int32_t handle = 0;
  ST_RvConnect block{"行情主站", "TCP/IP", user, password, 11, recorder_.GetSafeHwnd(), &handle, 421};
  int32_t started = RvConnect(&block);
  EXPECT_EQ(started, handle);
  return handle;
}

bool CommTest::WaitForKind(int32_t kind, size_t* index) {
  // Kept across calls of the predicate, so each event is looked at once. On a timeout the index
  // handed out equals the number of events.
  size_t from = 0;
  bool found = PumpMessagesUntil(
      [&] {
        for (; from < recorder_.events.size(); ++from) {
          if (recorder_.events[from].kind == kind && recorder_.events[from].wParam == 0) return true;
        }
        return false;
      },
      5000);
  if (index) *index = from;
  return found;
}

std::vector<int32_t> CommTest::Kinds() const {
  std::vector<int32_t> kinds;
  for (const SeenEvent& e : recorder_.events) {
    if (e.wParam == 0) kinds.push_back(e.kind);
  }
  return kinds;
}

const SeenEvent* CommTest::Find(int32_t kind) const {
  for (const SeenEvent& e : recorder_.events) {
    if (e.kind == kind && e.wParam == 0) return &e;
  }
  return nullptr;
}
