/*
 * Checks drawing of edges and check boxes, the cursor clip, and mouse capture and window
 * ownership. The drawing tests use a recording DC and compare the recorded fills, so no window or
 * pixel is involved. The cursor clip and the capture are shared by the whole process, so the tests
 * that take them also release them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/message_pump.h"
#include "platform/ui/recording_dc.h"
#include "platform/ui/sys_colors.h"
#include "platform/ui/wnd.h"

namespace {

// The fills of a recorded drawing as rectangle and colour.
std::vector<std::pair<CRect, COLORREF>> Fills(const CRecordingDC& dc) {
  // Keeps the order of drawing, so a comparison fails on the right fills in the wrong order as
  // well.
  std::vector<std::pair<CRect, COLORREF>> out;
  for (const DrawRecord& r : dc.Find(DrawOp::kFillRect)) out.emplace_back(r.rect, r.color);
  return out;
}

}  // namespace

TEST(SysDraw, EdgesDrawOnePixelPerBorderInTheClassicColours) {
  const COLORREF light = GetSysColor(COLOR_3DLIGHT), dark = GetSysColor(COLOR_3DDKSHADOW);
  const COLORREF high = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
  // Edges made of two borders fill the outer line first, then the inner. The rectangle shrinks
  // just where BF_ADJUST is given and on the sides drawn: a raised bottom edge takes two lines, so
  // 8 becomes 6 while the other sides stay.
  struct {
    UINT edge, flags;
    std::vector<std::pair<CRect, COLORREF>> fills;
    CRect after;
  } cases[] = {
      {BDR_RAISEDOUTER, BF_RECT | BF_ADJUST,
       {{CRect(0, 0, 10, 1), light}, {CRect(0, 0, 1, 8), light}, {CRect(0, 7, 10, 8), dark}, {CRect(9, 0, 10, 8), dark}},
       CRect(1, 1, 9, 7)},
      {BDR_SUNKENINNER, BF_TOP | BF_LEFT, {{CRect(0, 0, 10, 1), dark}, {CRect(0, 0, 1, 8), dark}}, CRect(0, 0, 10, 8)},
      {EDGE_RAISED, BF_BOTTOM | BF_ADJUST, {{CRect(0, 7, 10, 8), dark}, {CRect(0, 6, 10, 7), shadow}}, CRect(0, 0, 10, 6)},
      {EDGE_SUNKEN, BF_RIGHT, {{CRect(9, 0, 10, 8), high}, {CRect(8, 0, 9, 8), light}}, CRect(0, 0, 10, 8)},
  };
  for (const auto& c : cases) {
    CRecordingDC dc;
    // An unusual background colour is set so that a fill that changed it and did not put it back
    // would show.
    dc.SetBkColor(RGB(1, 2, 3));
    CRect r(0, 0, 10, 8);
    EXPECT_TRUE(dc.DrawEdge(&r, c.edge, c.flags));
    EXPECT_EQ(Fills(dc), c.fills) << c.edge << " " << c.flags;
    EXPECT_EQ(r, c.after);
    EXPECT_EQ(dc.GetBkColor(), RGB(1, 2, 3)) << "the background colour is kept";
  }
}

TEST(SysDraw, CheckBoxShowsItsTickOnlyWhenChecked) {
  for (bool checked : {false, true}) {
    CRecordingDC dc;
    CRect box(0, 0, 13, 13);
    EXPECT_TRUE(dc.DrawFrameControl(&box, DFC_BUTTON, DFCS_BUTTONCHECK | (checked ? DFCS_CHECKED : 0)));
    auto fills = Fills(dc);
    ASSERT_FALSE(fills.empty());
    // A two-pixel edge around 13 by 13 leaves 2 to 11 inside. The tick is the sole polyline, so
    // counting polylines tells checked from unchecked.
    EXPECT_EQ(fills.back(), std::make_pair(CRect(2, 2, 11, 11), GetSysColor(COLOR_WINDOW))) << "the inside";
    EXPECT_EQ(dc.Find(DrawOp::kPolyline).size(), checked ? 1u : 0u);
  }
  CRecordingDC dc;
  CRect box(0, 0, 13, 13);
  EXPECT_FALSE(dc.DrawFrameControl(&box, 1, 0)) << "only buttons";
  EXPECT_EQ(GetSysColor(99), 0u);
}

TEST(SysDraw, CursorClipClampsEveryPointUntilFreed) {
  CRect clip(100, 50, 200, 80);
  ClipCursor(&clip);
  // The right and bottom of the clip are outside it, so the farthest point allowed is (199, 79).
  // Each axis is clamped by itself: (150, 90) keeps its x.
  struct {
    POINT in, out;
  } cases[] = {{{150, 60}, {150, 60}}, {{10, 10}, {100, 50}}, {{500, 500}, {199, 79}}, {{150, 90}, {150, 79}}};
  for (const auto& c : cases) {
    POINT p = ClampToCursorClip(c.in);
    EXPECT_EQ(p.x, c.out.x);
    EXPECT_EQ(p.y, c.out.y);
  }
  POINT now;
  GetCursorPos(&now);
  EXPECT_TRUE(clip.PtInRect(now));
  // The clip belongs to no window and would stay in force for later tests if it were not freed.
  ClipCursor(nullptr);
  POINT free = ClampToCursorClip(POINT{10, 10});
  EXPECT_EQ(free.x, 10);
}

namespace {

class CaptureWnd : public CWnd {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The message's lParam carries the window that gains the capture, or 0 when it is merely
    // released.
    if (message == WM_CAPTURECHANGED) lost.push_back(static_cast<HWND>(lParam));
    return CWnd::WindowProc(message, wParam, lParam);
  }
  std::vector<HWND> lost;
};

}  // namespace

TEST(SysDraw, CaptureChangesTellTheWindowLosingItAndOwnersStandForParents) {
  EnsureWidgetApplication();
  CWnd top;
  ASSERT_TRUE(top.CreateEx(0, nullptr, "t", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 100), nullptr, 0));
  CaptureWnd a, b;
  ASSERT_TRUE(a.Create(nullptr, nullptr, WS_VISIBLE, CRect(0, 0, 50, 50), &top, 1));
  ASSERT_TRUE(b.Create(nullptr, nullptr, WS_VISIBLE, CRect(50, 0, 100, 50), &top, 2));
  a.SetCapture();
  a.SetCapture();
  EXPECT_TRUE(a.lost.empty()) << "taking it again loses nothing";
  b.SetCapture();
  EXPECT_EQ(a.lost, std::vector<HWND>{b.GetSafeHwnd()});
  ReleaseCapture();
  EXPECT_EQ(b.lost, std::vector<HWND>{0});

  EXPECT_EQ(a.GetOwner(), &top);
  a.SetOwner(&b);
  EXPECT_EQ(a.GetOwner(), &b);
  // Clearing the owner brings back the parent as the answer, the same as before one was set.
  a.SetOwner(nullptr);
  EXPECT_EQ(a.GetOwner(), &top);
  a.DestroyWindow();
  b.DestroyWindow();
  top.DestroyWindow();
}
