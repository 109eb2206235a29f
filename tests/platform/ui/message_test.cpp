/*
 * Checks the message layer using message-only windows: message maps, posting and sending across
 * threads, payload ownership, handles and timers. The handlers of TestWnd log a line, count or
 * return a value to compare, and DerivedWnd tests how a map is inherited. Posted messages reach
 * their handlers only while the main thread pumps. Handler calls and payload frees share one log,
 * so it also shows their order.
 */
#include "platform/ui/message.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/wnd.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr UINT UM_PAYLOAD = WM_USER + 1;
constexpr UINT UM_ECHO = WM_USER + 2;
constexpr UINT ID_FIRST = 100;
constexpr UINT ID_LAST = 109;
constexpr UINT ID_SAVE = 200;

const UINT UM_NAMED = RegisterWindowMessage("shuohe test message");

std::vector<std::string> g_log;

struct Payload {
  int value;
  // Logging here shows when a payload is freed and that it happens once.
  ~Payload() { g_log.push_back("freed " + std::to_string(value)); }
};

class TestWnd : public CWnd {
 public:
  LRESULT OnPayload(WPARAM, LPARAM lParam) {
    g_log.push_back("handled " + std::to_string(reinterpret_cast<Payload*>(lParam)->value));
    return 0;
  }
  LRESULT OnEcho(WPARAM wParam, LPARAM lParam) { return static_cast<LRESULT>(wParam) + lParam; }
  LRESULT OnNamed(WPARAM wParam, LPARAM) {
    g_log.push_back("named " + std::to_string(wParam));
    return 7;
  }
  void OnTimer(UINT_PTR id) {
    ++ticks;
    lastTimer = id;
  }
  void OnRange(UINT id) { g_log.push_back("range " + std::to_string(id)); }
  void OnSave() { g_log.push_back("save"); }
  void OnUpdateSave(CCmdUI* ui) {
    ui->Enable(FALSE);
    ui->SetCheck(1);
    ui->SetText("Save all");
  }

  int ticks = 0;
  UINT_PTR lastTimer = 0;

  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestWnd, CWnd)
  ON_MESSAGE(UM_PAYLOAD, OnPayload)
  ON_MESSAGE(UM_ECHO, OnEcho)
  ON_REGISTERED_MESSAGE(UM_NAMED, OnNamed)
  ON_WM_TIMER()
  ON_COMMAND_RANGE(ID_FIRST, ID_LAST, OnRange)
  ON_COMMAND(ID_SAVE, OnSave)
  ON_UPDATE_COMMAND_UI(ID_SAVE, OnUpdateSave)
END_MESSAGE_MAP()

// A derived map overrides one entry and inherits the rest.
class DerivedWnd : public TestWnd {
 public:
  // Gives 42 for 21 and 0, where the inherited entry would give 21.
  LRESULT OnEchoTwice(WPARAM wParam, LPARAM) { return static_cast<LRESULT>(wParam) * 2; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DerivedWnd, TestWnd)
  ON_MESSAGE(UM_ECHO, OnEchoTwice)
END_MESSAGE_MAP()

class MessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    // Drains what an earlier test left queued before the log is cleared, so its entries can't land
    // in this test.
    PumpMessages();
    g_log.clear();
    ASSERT_TRUE(wnd_.CreateMessageOnly());
  }
  void TearDown() override {
    wnd_.DestroyWindow();
    PumpMessages();
  }
  TestWnd wnd_;
};

TEST_F(MessageTest, PostFromAnotherThreadArrivesOnTheMainThreadThenThePayloadIsFreed) {
  HWND h = wnd_.GetSafeHwnd();
  std::thread worker([h] {
    for (int i = 1; i <= 3; ++i) {
      EXPECT_TRUE(PostMessage(h, UM_PAYLOAD, 0, reinterpret_cast<LPARAM>(new Payload{i}), DeleteLParam<Payload>));
    }
  });
  // Joined before any pumping, so the empty log below proves that posting alone runs no handler.
  worker.join();
  EXPECT_TRUE(g_log.empty());
  EXPECT_EQ(PumpMessages(), 3);
  EXPECT_EQ(g_log, (std::vector<std::string>{"handled 1", "freed 1", "handled 2", "freed 2", "handled 3", "freed 3"}));
}

TEST_F(MessageTest, PayloadIsFreedWhenTheWindowIsGone) {
  TestWnd other;
  ASSERT_TRUE(other.CreateMessageOnly());
  HWND h = other.GetSafeHwnd();
  EXPECT_TRUE(other.PostMessage(UM_PAYLOAD, 0, reinterpret_cast<LPARAM>(new Payload{1}), DeleteLParam<Payload>));
  other.DestroyWindow();
  EXPECT_EQ(CWnd::FromHandle(h), nullptr);
  EXPECT_FALSE(IsWindow(h));
  // Posting to the dead handle fails and frees at once.
  EXPECT_FALSE(PostMessage(h, UM_PAYLOAD, 0, reinterpret_cast<LPARAM>(new Payload{2}), DeleteLParam<Payload>));
  EXPECT_EQ(g_log, std::vector<std::string>{"freed 2"});
  PumpMessages();
  // Payload 1 was queued before its window died. It is freed when the pump reaches it, without a
  // call to the handler, and so comes after payload 2.
  EXPECT_EQ(g_log, (std::vector<std::string>{"freed 2", "freed 1"}));
}

TEST_F(MessageTest, HandlesAreLiveUniqueAndNeverReused) {
  HWND dead;
  {
    TestWnd a;
    ASSERT_TRUE(a.CreateMessageOnly());
    dead = a.GetSafeHwnd();
    EXPECT_EQ(CWnd::FromHandle(dead), &a);
  }
  // The destructor of the window object ended its handle at the end of the scope.
  EXPECT_EQ(CWnd::FromHandle(dead), nullptr);
  TestWnd b;
  ASSERT_TRUE(b.CreateMessageOnly());
  EXPECT_NE(b.GetSafeHwnd(), dead);
  EXPECT_NE(b.GetSafeHwnd(), wnd_.GetSafeHwnd());
  EXPECT_EQ(CWnd::FromHandle(0), nullptr);
  EXPECT_EQ(CWnd::FromHandle(b.GetSafeHwnd()), &b);
}

TEST_F(MessageTest, SendCallsTheWindowProcedureAndReturnsItsResult) {
  EXPECT_EQ(wnd_.SendMessage(UM_ECHO, 40, 2), 42);
  DerivedWnd d;
  ASSERT_TRUE(d.CreateMessageOnly());
  EXPECT_EQ(SendMessage(d.GetSafeHwnd(), UM_ECHO, 21, 0), 42);
  EXPECT_EQ(SendMessage(d.GetSafeHwnd(), UM_NAMED, 5, 0), 7);  // inherited entry
  EXPECT_EQ(g_log, std::vector<std::string>{"named 5"});
  // From another thread the call waits for the main thread.
  HWND h = wnd_.GetSafeHwnd();
  // Zero means no answer yet, which works because the expected result, 1 + 2 = 3, is not zero.
  std::atomic<LRESULT> result{0};
  std::thread worker([&] { result = SendMessage(h, UM_ECHO, 1, 2); });
  // Must come before the join: the worker waits for this thread to handle the message, so joining
  // first would block both.
  ASSERT_TRUE(PumpMessagesUntil([&] { return result.load() != 0; }, 5000));
  worker.join();
  EXPECT_EQ(result.load(), 3);
}

// Both ends of the command range belong to it, and the id one past the end reaches no handler.
TEST_F(MessageTest, CommandsAndUpdatesRouteThroughTheMap) {
  struct Case {
    WPARAM wParam;
    std::vector<std::string> log;
  } cases[] = {
      {ID_FIRST, {"range 100"}},
      {ID_LAST, {"range 109"}},
      {ID_LAST + 1, {}},
      {ID_SAVE, {"save"}},
  };
  for (const Case& c : cases) {
    g_log.clear();
    wnd_.SendMessage(WM_COMMAND, c.wParam, 0);
    EXPECT_EQ(g_log, c.log) << c.wParam;
  }
  CCmdUI ui;
  ui.m_nID = ID_SAVE;
  EXPECT_TRUE(ui.DoUpdate(&wnd_));
  EXPECT_FALSE(ui.m_bEnabled);
  EXPECT_EQ(ui.m_nCheck, 1);
  EXPECT_EQ(ui.m_strText, "Save all");
  CCmdUI none;
  none.m_nID = ID_FIRST;
  // ID_FIRST has a command handler but no update handler, so the update reports failure and leaves
  // the state enabled.
  EXPECT_FALSE(none.DoUpdate(&wnd_));
  EXPECT_TRUE(none.m_bEnabled);
}

TEST_F(MessageTest, TimersTickUntilKilledOrTheWindowDies) {
  EXPECT_EQ(wnd_.SetTimer(5, 10), 5u);
  ASSERT_TRUE(PumpMessagesUntil([&] { return wnd_.ticks >= 2; }, 5000));
  EXPECT_EQ(wnd_.lastTimer, 5u);
  EXPECT_TRUE(wnd_.KillTimer(5));
  EXPECT_FALSE(wnd_.KillTimer(5));
  int ticks = wnd_.ticks;
  // Pumps for 50 ms, several periods of the 10 ms timer, so a timer still alive would change the
  // count.
  PumpMessagesUntil([] { return false; }, 50);
  EXPECT_EQ(wnd_.ticks, ticks);

  TestWnd other;
  ASSERT_TRUE(other.CreateMessageOnly());
  HWND h = other.GetSafeHwnd();
  EXPECT_EQ(other.SetTimer(1, 10), 1u);
  other.DestroyWindow();
  EXPECT_FALSE(KillTimer(h, 1));
  EXPECT_EQ(SetTimer(h, 1, 10), 0u);
  // A timer id of 0 is refused, as 0 is also the failure result.
  EXPECT_EQ(wnd_.SetTimer(0, 10), 0u);
}

TEST_F(MessageTest, RegisteredNumbersAreStableAndDistinct) {
  UINT a = RegisterWindowMessage("ZA Dovuvov");
  EXPECT_GE(a, kFirstRegisteredMessage);
  // Names are compared without regard to case, so all three spellings share one number.
  EXPECT_EQ(RegisterWindowMessage("za dovuvov"), a);
  EXPECT_EQ(RegisterWindowMessage("ZA Dovuvov"), a);
  UINT b = RegisterWindowMessage("another name");
  EXPECT_GE(b, kFirstRegisteredMessage);
  EXPECT_NE(a, b);
  EXPECT_NE(UM_NAMED, 0u);
  EXPECT_EQ(RegisterWindowMessage(""), 0u);
  EXPECT_EQ(RegisterWindowMessage(nullptr), 0u);
  PostMessage(wnd_.GetSafeHwnd(), UM_NAMED, 3, 0);
  PumpMessages();
  EXPECT_EQ(g_log, std::vector<std::string>{"named 3"});
}

TEST_F(MessageTest, CloseDestroysAndCreateCanRefuse) {
  struct Refusing : CWnd {
    // Answering WM_CREATE with -1 refuses the window, and the object is left without a handle.
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override { return m == WM_CREATE ? -1 : CWnd::WindowProc(m, w, l); }
  } refusing;
  EXPECT_FALSE(refusing.CreateMessageOnly());
  EXPECT_EQ(refusing.GetSafeHwnd(), 0u);

  TestWnd w;
  ASSERT_TRUE(w.CreateMessageOnly());
  HWND h = w.GetSafeHwnd();
  // TestWnd has no entry for WM_CLOSE, so the default handling destroys the window and resets the
  // object's handle.
  PostMessage(h, WM_CLOSE, 0, 0);
  PumpMessages();
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(w.GetSafeHwnd(), 0u);
}

}  // namespace
