/*
 * Runs a live main frame with a page in one of its panes and checks what passes between the two:
 * font key, key messages, ticks, the window id on requests and the hooks that pages call. The
 * fixture registers a counting page under a type number of its own, then opens a document through
 * a template whose frame class logs keys. Tests send that frame to the counting page or look at
 * the blank page it starts with. Where a result comes by timer or over the session, they pump
 * messages until it shows.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/app_paths.h"
#include "core/code_tables.h"
#include "core/sys_control.h"
#include "frame/main_frame.h"
#include "frame/nest_split_wnd.h"
#include "pages/base_page_view.h"
#include "pages/page_commands.h"
#include "pages/table_hooks.h"
#include "platform/ui/message_pump.h"
#include "terminal_fixture.h"

namespace {

// A main frame that keeps the keys it is sent.
class CKeyLogFrame : public CMainFrame {
  DECLARE_DYNCREATE(CKeyLogFrame)

 public:
  // Logs before handing on, so a key is kept even if the base class acts on it, and the frame
  // still behaves as a plain CMainFrame.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_KEYDOWN) m_keys.push_back({wParam, lParam});
    return CMainFrame::WindowProc(message, wParam, lParam);
  }
  std::vector<std::pair<WPARAM, LPARAM>> m_keys;
};
IMPLEMENT_DYNCREATE(CKeyLogFrame, CMainFrame)

// A page that counts the frame's ticks.
class CTickCountPage : public CBasePageView {
  DECLARE_DYNCREATE(CTickCountPage)

 public:
  // Does not call the base class; now is kept so that a test can see the frame passed a time above
  // 0.
  void TickTables(int now) override {
    ++m_ticks;
    m_lastTick = now;
  }
  int m_ticks = 0;
  int m_lastTick = 0;
};
IMPLEMENT_DYNCREATE(CTickCountPage, CBasePageView)

constexpr uint16_t kTickPageType = 0x7E01;

class PageViewInFrame : public TerminalFixture {
 protected:
  void SetUp() override {
    TerminalFixture::SetUp();
    WriteWorkingFolder();
    SetPageViewClass(kTickPageType, RUNTIME_CLASS(CTickCountPage));
    BuildAppPaths(dir_.c_str(), kTestProfile);
    keyTemplate_.OpenDocumentFile(nullptr);
    frame_ = dynamic_cast<CKeyLogFrame*>(g_pMainFrame);
    ASSERT_NE(frame_, nullptr);
    frame_->MoveWindow(CRect(0, 0, 800, 600), TRUE);
  }
  void TearDown() override {
    // The frame goes first, while its page class is still registered and the base fixture still
    // stands.
    CloseMainFrame();
    SetPageViewClass(kTickPageType, nullptr);
    TerminalFixture::TearDown();
  }

  // A member, so that the template outlives the frame, which TearDown closes before the fixture is
  // destroyed.
  CSingleDocTemplate keyTemplate_{IDR_MAINFRAME, RUNTIME_CLASS(CPageDoc), RUNTIME_CLASS(CKeyLogFrame),
                                  RUNTIME_CLASS(CBlankView)};
  CKeyLogFrame* frame_ = nullptr;
};

}  // namespace

TEST_F(PageViewInFrame, APageInAPaneUsesThePanesFontKeyPassesKeysToTheFrameAndTicksWithIt) {
  ST_PageDesc desc = FreshPageDesc();
  desc.type = kTickPageType;
  ASSERT_EQ(frame_->GoToPage(&desc), 1);
  auto* page = dynamic_cast<CTickCountPage*>(frame_->GetActiveView());
  ASSERT_NE(page, nullptr);
  CNestSplitWnd* leaf = frame_->m_pRootSplit->GetChild(0);
  ASSERT_TRUE(leaf->IsLeaf());
  EXPECT_EQ(page->PageFontKey(), PANE_FONT_BASE + leaf->GetPaneId());
  EXPECT_EQ(page->m_pSplitPane, leaf);

  auto* first = dynamic_cast<CBasePageView*>(leaf->GetPane(0, 0));
  ASSERT_EQ(first, page);
  page->SendMessage(WM_KEYDOWN, VK_INSERT, 1);  // a key no rule of the frame takes
  ASSERT_EQ(frame_->m_keys.size(), 1u);
  EXPECT_EQ(frame_->m_keys[0].first, VK_INSERT);
  // The page was sent lParam 1; the frame must see PAGE_KEY_MARK in its place.
  EXPECT_EQ(frame_->m_keys[0].second, PAGE_KEY_MARK);

  ASSERT_TRUE(PumpMessagesUntil([page] { return page->m_ticks > 0; }, kWaitMs)) << "the frame's one-second timer";
  EXPECT_GT(page->m_lastTick, 0);
}

TEST_F(PageViewInFrame, TheFirstBlankPageNamesItsFontByItsPane) {
  auto* blank = dynamic_cast<CBasePageView*>(frame_->GetPageView(0));
  ASSERT_NE(blank, nullptr);
  CNestSplitWnd* leaf = frame_->m_pRootSplit->GetChild(0);
  EXPECT_EQ(blank->PageFontKey(), PANE_FONT_BASE + leaf->GetPaneId());
}

TEST_F(PageViewInFrame, APagesRequestsCarryItsPaneNumberAsWindowId) {
  ST_PageDesc desc = FreshPageDesc();
  desc.type = kTickPageType;
  ASSERT_EQ(frame_->GoToPage(&desc), 1);
  auto* page = dynamic_cast<CBasePageView*>(frame_->GetActiveView());
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(PumpMessagesUntil([this] { return frame_->Session().m_bConnected; }, kWaitMs));
  constexpr uint16_t kProbe = 0x7E02;  // a type the simulator records and leaves unanswered
  // The type is stored low byte first, so 0x7E02 becomes 02 7E; the other ten bytes are zero.
  uint8_t request[12] = {static_cast<uint8_t>(kProbe & 0xFF), static_cast<uint8_t>(kProbe >> 8)};
  ASSERT_EQ(frame_->Session().SendViewRequest(request, sizeof request, page), static_cast<int32_t>(sizeof request));
  ASSERT_TRUE(PumpMessagesUntil([this] { return service_->Requests(kProbe) == 1; }, kWaitMs));
  EXPECT_EQ(service_->LastWindowId(kProbe), page->m_pSplitPane->GetPaneId());
  EXPECT_GE(page->m_pSplitPane->GetPaneId(), FIRST_PANE_ID);

  // The same bytes again, now with the frame as sender. Waiting for a count of 2 matters: before
  // that, LastWindowId would still tell of the page's request.
  ASSERT_EQ(frame_->Session().SendViewRequest(request, sizeof request, frame_), static_cast<int32_t>(sizeof request));
  ASSERT_TRUE(PumpMessagesUntil([this] { return service_->Requests(kProbe) == 2; }, kWaitMs));
  EXPECT_EQ(service_->LastWindowId(kProbe), 0) << "a window that is no page has no pane";
}

TEST_F(PageViewInFrame, ATablesDoubleClickMakesTheFrameForgetWhatWasTyped) {
  const ST_TableHooks* hooks = TableHooks();
  ASSERT_NE(hooks, nullptr);
  ASSERT_NE(hooks->resetCodeInput, nullptr);
  // Any value but -1 would do; it shows that the hook did the reset.
  g_nCodeInputSel = 3;
  hooks->resetCodeInput();
  EXPECT_EQ(g_nCodeInputSel, -1);
}

// The pages reach the frame's hint popup, so a move without a tip hides what a chart showed.
TEST_F(PageViewInFrame, PagesReachTheFramesHintPopup) {
  ASSERT_NE(g_pageViewHooks.hintPopup, nullptr);
  EXPECT_EQ(g_pageViewHooks.hintPopup(), &frame_->m_hintPopup);
}
