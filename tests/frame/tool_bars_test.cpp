// The frame's tool bars over the simulator: what stands where at start-up, the buttons following
// their update handlers when the queue runs dry, and the bars' places kept in the profile.
#include <cstring>
#include <string>
#include <utility>

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QTimer>

#include "core/frame_messages.h"
#include "frame/main_frame.h"
#include "platform/ui/dc.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/tool_bar.h"
#include "res/resource.h"
#include "terminal_fixture.h"

namespace {

class ToolBars : public TerminalFixture {
 protected:
  void TearDown() override {
    CloseMainFrame();
    TerminalFixture::TearDown();
  }
};

TEST_F(ToolBars, StartUpShowsTheMainBarLeftAndHidesTheDrawingToolsRight) {
  WriteWorkingFolder();
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  CToolBar& main = frame->m_wndToolBar;
  EXPECT_EQ(main.GetDockSide(), CBRS_ALIGN_LEFT);
  EXPECT_TRUE(main.IsBarVisible());
  EXPECT_GE(main.CommandToIndex(ID_QUOTE_CONNECT), 0);
  EXPECT_GE(main.CommandToIndex(ID_SCREEN_LOAD), 0);
  EXPECT_EQ(main.CommandToIndex(0), -1);

  CToolBar& draw = frame->m_wndDrawBar;
  EXPECT_EQ(draw.GetDockSide(), CBRS_ALIGN_RIGHT);
  EXPECT_FALSE(draw.IsBarVisible());
  ASSERT_EQ(draw.GetCount(), static_cast<int>(ID_DRAW_SETTINGS - ID_DRAW_TOOL_STOP + 1));
  for (int i = 0; i < draw.GetCount(); ++i) EXPECT_EQ(draw.GetItemID(i), ID_DRAW_TOOL_STOP + static_cast<UINT>(i));
}

TEST_F(ToolBars, ButtonsFollowTheirHandlersAndUnhandledCommandsAreDisabled) {
  WriteWorkingFolder();
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  CToolBar& main = frame->m_wndToolBar;
  auto enabled = [&](UINT id) {
    main.UpdateCmdUINow();
    return main.IsButtonEnabled(id) != FALSE;
  };
  ASSERT_TRUE(PumpMessagesUntil([&] { return enabled(ID_QUOTE_DISCONNECT); }, kWaitMs));
  EXPECT_NE(frame->Session().m_nHandle, 0);
  EXPECT_FALSE(main.IsButtonEnabled(ID_QUOTE_CONNECT));
  // A command handler without an update handler leaves the button pressable.
  EXPECT_TRUE(main.IsButtonEnabled(ID_SCREEN_SAVE));

  frame->SendMessage(WM_COMMAND, ID_QUOTE_DISCONNECT, 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return enabled(ID_QUOTE_CONNECT); }, kWaitMs));
  EXPECT_FALSE(main.IsButtonEnabled(ID_QUOTE_DISCONNECT));

  CToolBar& draw = frame->m_wndDrawBar;
  draw.UpdateCmdUINow();
  for (UINT id = ID_DRAW_TOOL_FIRST; id <= ID_DRAW_HIDE; ++id) EXPECT_FALSE(draw.IsButtonEnabled(id)) << id;
}

// A window a message from outside both repaints and changes the state of a command (the session's
// handle gone, as a closed connection leaves it); its paint notes what the tool bar showed then.
class CRepaintedWnd : public CWnd {
 public:
  static constexpr UINT kPush = WM_APP + 30;
  void OnPaint() {
    CPaintDC dc(this);
    dc.FillSolidRect(0, 0, 40, 20, RGB(paints % 256, 0, 0));
    ++paints;
    connectAtPaint = bar->IsButtonEnabled(ID_QUOTE_CONNECT) != FALSE;
  }
  LRESULT OnPush(WPARAM, LPARAM) {
    handle = std::exchange(frame->Session().m_nHandle, 0);
    Invalidate(FALSE);
    return 0;
  }
  CMainFrame* frame = nullptr;
  CToolBar* bar = nullptr;
  int32_t handle = 0;
  int paints = 0;
  bool connectAtPaint = false;
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CRepaintedWnd, CWnd)
  ON_WM_PAINT()
  ON_MESSAGE(CRepaintedWnd::kPush, OnPush)
END_MESSAGE_MAP()

// The repaint a handler asked for is painted before the bars' idle update, as a waiting paint
// comes first, and the bars still follow the command's new state without being asked.
TEST_F(ToolBars, ARepaintAHandlerAsksForComesBeforeTheBarsFollowTheNewState) {
  WriteWorkingFolder();
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  CToolBar& main = frame->m_wndToolBar;
  ASSERT_TRUE(PumpMessagesUntil([&] { return main.IsButtonEnabled(ID_QUOTE_DISCONNECT) != FALSE; }, kWaitMs));
  CRepaintedWnd wnd;
  wnd.frame = frame;
  wnd.bar = &main;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, nullptr, WS_POPUP | WS_VISIBLE, CRect(0, 0, 40, 20), nullptr, 0));
  ASSERT_TRUE(PumpMessagesUntil([&] { return wnd.paints > 0; }, kWaitMs));
  ASSERT_FALSE(main.IsButtonEnabled(ID_QUOTE_CONNECT));
  const int paints = wnd.paints;

  wnd.PostMessage(CRepaintedWnd::kPush, 0, 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return wnd.paints > paints && main.IsButtonEnabled(ID_QUOTE_CONNECT); }, kWaitMs));
  EXPECT_FALSE(wnd.connectAtPaint) << "the bars were updated before the waiting paint";
  EXPECT_FALSE(main.IsButtonEnabled(ID_QUOTE_DISCONNECT));
  frame->Session().m_nHandle = wnd.handle;
  wnd.DestroyWindow();
}

// A logged-in frame with nothing to do sleeps in its loop: the idle hooks run once a dry queue,
// and nothing they do wakes the loop again (a repaint asked only when one waits, no busy turn).
TEST_F(ToolBars, AnIdleFrameSleepsUntilSomethingHappens) {
  WriteWorkingFolder();
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(PumpMessagesUntil([&] { return frame->m_wndToolBar.IsButtonEnabled(ID_QUOTE_DISCONNECT) != FALSE; },
                                kWaitMs));
  int dryQueues = 0;
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  ASSERT_NE(dispatcher, nullptr);
  const QMetaObject::Connection counting =
      QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [&] { ++dryQueues; });
  QEventLoop loop;
  QTimer::singleShot(500, &loop, &QEventLoop::quit);
  loop.exec();
  QObject::disconnect(counting);
  // The frame's timers and the simulator's pushes wake it some tens of times in half a second; a
  // loop that never sleeps turns thousands of times.
  EXPECT_LT(dryQueues, 300);
}

TEST_F(ToolBars, SideAndVisibilityComeBackFromTheProfile) {
  struct Case {
    DWORD side;
    BOOL visible;
  };
  const Case cases[] = {
      {CBRS_ALIGN_TOP, TRUE},
      {CBRS_ALIGN_BOTTOM, FALSE},
      {CBRS_ALIGN_LEFT, TRUE},
      {CBRS_FLOATING, TRUE},
  };
  WriteWorkingFolder();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    CMainFrame* frame = OpenDocument();
    ASSERT_NE(frame, nullptr);
    frame->m_wndDrawBar.DockAt(c.side);
    frame->m_wndDrawBar.ShowBar(c.visible);
    frame->m_wndToolBar.DockAt(CBRS_ALIGN_BOTTOM);
    CloseMainFrame();

    frame = OpenDocument();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->m_wndDrawBar.GetDockSide(), c.side);
    EXPECT_EQ(frame->m_wndDrawBar.IsBarVisible(), c.visible);
    EXPECT_EQ(frame->m_wndToolBar.GetDockSide(), CBRS_ALIGN_BOTTOM);
    EXPECT_TRUE(frame->m_wndToolBar.IsBarVisible());
    CloseMainFrame();
  }
}

// A floating bar's corner is kept and comes back, unless no screen shows that place any more.
TEST_F(ToolBars, AFloatingBarComesBackWhereItWas) {
  const struct {
    const char* stored;
    bool kept;
  } cases[] = {{"120 140", true}, {"99999 99999", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    WriteWorkingFolder(std::string("\r\n[ToolBars]\r\nBar59395Side=1\r\nBar59395Visible=1\r\nBar59395FloatAt=") +
                       c.stored + "\r\n");
    CMainFrame* frame = OpenDocument();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->m_wndDrawBar.GetDockSide(), CBRS_FLOATING);
    CloseMainFrame();
    const std::string saved = ReadFile("viDadevi.cfg");
    EXPECT_EQ(saved.find(std::string("Bar59395FloatAt=") + c.stored) != std::string::npos, c.kept) << saved;
  }
}

TEST_F(ToolBars, AnUnknownStoredSideKeepsTheBarWhereItStarts) {
  WriteWorkingFolder("\r\n[ToolBars]\r\nBar59395Side=7\r\nBar59395Visible=x\r\n");
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->m_wndDrawBar.GetDockSide(), CBRS_ALIGN_RIGHT);
  EXPECT_FALSE(frame->m_wndDrawBar.IsBarVisible());
}

}  // namespace

// Every button of both bars has a whole 16 x 16 picture in its own palette.
TEST(ToolBarPictures, EveryButtonHasAWholePicture) {
  for (UINT id : {IDR_TOOLBAR_MAIN, IDR_TOOLBAR_DRAW}) {
    const ToolBarTemplate* t = FindToolBarTemplate(id);
    ASSERT_NE(t, nullptr) << id;
    for (int i = 0; i < t->count; ++i) {
      const ToolBarButtonTemplate& b = t->buttons[i];
      if (b.id == 0) continue;
      SCOPED_TRACE(b.tip);
      ASSERT_NE(b.image, nullptr);
      ASSERT_EQ(std::strlen(b.image->pixels), static_cast<size_t>(b.image->width * b.image->height));
      for (const char* p = b.image->pixels; *p != 0; ++p)
        EXPECT_TRUE(*p == '.' || (*p - '0' >= 0 && *p - '0' < b.image->paletteSize)) << *p;
    }
  }
}
