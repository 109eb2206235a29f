// The resizable dialog bar in a frame: one relayout per change of the floating state, the docked
// size against the frame, the linked lengths and the gripper's colours.
#include <gtest/gtest.h>

#include "core/messages.h"
#include "core/trade_link_state.h"
#include "platform/ui/frame.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/recording_dc.h"
#include "platform/ui/sys_colors.h"
#include "res/resource_table.h"
#include "res/trade_bar_ids.h"
#include "trade/ui/sizing_dialog_bar.h"

namespace {

// A bar whose frame has the size the test names, counting the relayouts posted to it.
class CountingBar : public CSizingDialogBar {
 public:
  CSize parent{800, 300};
  int relayouts = 0;

 protected:
  CSize ParentSize() const override { return parent; }
  // The message is counted and then passed on, so the bar still handles its own relayout.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == UM_TRADE_NOTIFY && wParam == TN_RELAYOUT) ++relayouts;
    return CSizingDialogBar::WindowProc(message, wParam, lParam);
  }
};

class SizingDialogBar : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadResources();
    frame_ = new CFrameWnd;
    ASSERT_TRUE(frame_->LoadFrame(0, WS_OVERLAPPEDWINDOW | WS_VISIBLE));
  }
  // The bar may not have been created, hence the handle check, and it goes before the frame it
  // sits in. The frame is not deleted here because a CFrameWnd deletes itself once its window is
  // destroyed.
  void TearDown() override {
    if (bar_.GetSafeHwnd() != 0) bar_.DestroyWindow();
    frame_->DestroyWindow();
    PumpMessages();
    g_bTradeBarActive = 0;
  }
  bool CreateBar(BOOL linked) { return bar_.Create(frame_, IDD_TRADE_BAR, CBRS_ALIGN_BOTTOM | WS_VISIBLE, IDD_TRADE_BAR, linked) != FALSE; }

  CFrameWnd* frame_ = nullptr;
  CountingBar bar_;
};

TEST_F(SizingDialogBar, DockingAndUndockingPostOneRelayoutPerChange) {
  ASSERT_TRUE(CreateBar(FALSE));
  PumpMessages();
  // Creating the bar may post relayouts of its own, so only the difference from this count is
  // checked.
  const int before = bar_.relayouts;
  bar_.DockAt(CBRS_FLOATING);
  PumpMessages();
  EXPECT_EQ(bar_.GetDockSide(), CBRS_FLOATING);
  EXPECT_EQ(bar_.relayouts, before + 1);
  // Laying out again without a change of the floating state must not post another relayout.
  bar_.CalcDynamicLayout(-1, LM_MRUWIDTH);
  bar_.RecalcBarLayout();
  PumpMessages();
  EXPECT_EQ(bar_.relayouts, before + 1);
  bar_.DockAt(CBRS_ALIGN_TOP);
  PumpMessages();
  EXPECT_EQ(bar_.GetDockSide(), CBRS_ALIGN_TOP);
  EXPECT_EQ(bar_.relayouts, before + 2);
}

TEST_F(SizingDialogBar, DockedSizeFollowsTheFrame) {
  ASSERT_TRUE(CreateBar(FALSE));
  bar_.m_sizeDocked = CSize(500, 400);
  g_nBarFrameMargin = 8;
  // The width comes from the frame, 800 - 8 = 792, and not from the docked 500. The docked height
  // of 400 does not fit into a frame 300 high and is cut to 280. Stretching changes the width
  // alone.
  CSize size = bar_.CalcDynamicLayout(-1, LM_HORZ | LM_HORZDOCK);
  EXPECT_EQ(size, CSize(792, 280));
  EXPECT_EQ(bar_.CalcDynamicLayout(-1, LM_HORZ | LM_HORZDOCK | LM_STRETCH), CSize(32767, 280));
  g_nBarFrameMargin = 0;
}

TEST_F(SizingDialogBar, AFloatingLengthIsTheDockedOneOnlyWhenLinked) {
  for (BOOL linked : {TRUE, FALSE}) {
    SCOPED_TRACE(linked);
    // The linked flag is given at creation, so the second round needs a new window.
    if (bar_.GetSafeHwnd() != 0) bar_.DestroyWindow();
    ASSERT_TRUE(CreateBar(linked));
    bar_.m_sizeDocked = CSize(500, 250);
    // LM_LENGTHY makes the 200 a height. It is stored as the floating height in both rounds, but
    // replaces the docked 250 only when the lengths are linked.
    EXPECT_EQ(bar_.CalcDynamicLayout(200, LM_LENGTHY).cy, 200);
    EXPECT_EQ(bar_.m_sizeFloating.cy, 200);
    EXPECT_EQ(bar_.m_sizeDocked.cy, linked ? 200 : 250);
    EXPECT_EQ(bar_.CalcDynamicLayout(-1, LM_HORZ | LM_HORZDOCK).cy, linked ? 200 : 250);
  }
}

TEST_F(SizingDialogBar, GripperTurnsRedWhileThePanelIsActive) {
  ASSERT_TRUE(CreateBar(FALSE));
  for (uint8_t active : {0, 1}) {
    g_bTradeBarActive = active;
    CRecordingDC dc;
    bar_.DrawGripper(&dc);
    ASSERT_FALSE(dc.m_records.empty());
    const COLORREF topLeft = active ? RGB(255, 0, 0) : GetSysColor(COLOR_BTNHIGHLIGHT);
    int lines = 0;
    for (const DrawRecord& r : dc.m_records) {
      // Counts the fills one pixel wide that start at y 10 in the highlight colour, which are the
      // left edges of the gripper's two bars.
      if (r.op == DrawOp::kFillRect && r.rect.top == 10 && r.rect.Width() == 1 && r.color == topLeft) ++lines;
    }
    EXPECT_EQ(lines, 2) << "left edges at x 2 and 6";
  }
  // A floating bar has no gripper, so nothing may be drawn.
  bar_.DockAt(CBRS_FLOATING);
  CRecordingDC floating;
  bar_.DrawGripper(&floating);
  EXPECT_TRUE(floating.m_records.empty());
}

}  // namespace
