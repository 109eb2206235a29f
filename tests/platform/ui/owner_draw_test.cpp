// Owner-drawn buttons as real widgets: the parent hears WM_DRAWITEM with the button's state, its
// default handling hands the drawing back to the button's own class, and the screen shows it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/dc.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/sys_colors.h"
#include "platform/ui/wnd_p.h"

namespace {

// Four clearly different colours, so that one pixel tells which branch of DrawItem painted it.
constexpr COLORREF kRest = RGB(0, 160, 0);
constexpr COLORREF kPressed = RGB(255, 0, 0);
constexpr COLORREF kDisabled = RGB(0, 0, 255);
constexpr COLORREF kFocus = RGB(255, 255, 0);

// Paints one face colour per state and a focus mark; remembers what it was asked and heard.
class FaceButton : public CButton {
 public:
  std::vector<DRAWITEMSTRUCT> draws;
  std::vector<UINT> mouse;
  void DrawItem(LPDRAWITEMSTRUCT dis) override {
    // Copied by value, so the test can compare state, action and rectangle after the call has
    // returned.
    draws.push_back(*dis);
    const UINT s = dis->itemState;
    // Disabled is tested before selected, so a button that is both shows kDisabled.
    dis->pDC->FillSolidRect(&dis->rcItem, s & ODS_DISABLED ? kDisabled : s & ODS_SELECTED ? kPressed : kRest);
    // The mark covers (2, 2) to (6, 6): pixel (3, 3) turns to kFocus while (30, 12) keeps the face
    // colour, so one screenshot shows both.
    if (s & ODS_FOCUS) dis->pDC->FillSolidRect(2, 2, 4, 4, kFocus);
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) mouse.push_back(message);
    return CButton::WindowProc(message, wParam, lParam);
  }
};

class Owner : public CWnd {
 public:
  int drawItems = 0;
  bool drawsItself = false;
  std::vector<WPARAM> commands;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Each request is counted, whoever draws. Returning TRUE here keeps the message from
    // CWnd::WindowProc, and with it from the button's own DrawItem.
    if (message == WM_DRAWITEM) {
      ++drawItems;
      if (drawsItself) return TRUE;
    }
    if (message == WM_COMMAND) commands.push_back(wParam);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// Grabbing makes the widget paint at once, so a call is also how the tests force a drawing request
// without waiting for the event loop.
QImage Shot(CWnd& wnd) { return WidgetOf(&wnd)->grab().toImage(); }

COLORREF PixelAt(const QImage& shot, int x, int y) { return FromQColor(shot.pixelColor(x, y)); }

// The held argument is the set of buttons down after the event: the left one for a press, none for
// a release. sendEvent delivers before it returns, so the button's handlers have run by then.
void Mouse(CWnd& wnd, QEvent::Type type, Qt::MouseButtons held) {
  QWidget* w = WidgetOf(&wnd);
  QMouseEvent e(type, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

class OwnerDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
  }
  void TearDown() override {
    owner.DestroyWindow();
    PumpMessages();
  }
  Owner owner;
};

TEST_F(OwnerDraw, TheButtonsStatesReachItsDrawItemAndItsPixelsReachTheScreen) {
  FaceButton button;
  ASSERT_TRUE(button.Create("买", BS_PUSHBUTTON | BS_OWNERDRAW | WS_TABSTOP | WS_VISIBLE, CRect(10, 10, 70, 34), &owner, 1001));
  // The steps build on each other and must stay in this order: "released" needs the press before
  // it, and "disabled" starts from a focused button yet expects ODS_DISABLED alone, so the focus
  // flag has to be gone by then.
  struct Step {
    const char* name;
    void (*act)(FaceButton&);
    UINT state;
    UINT action;
    COLORREF face;
    COLORREF corner;
  } steps[] = {
      {"at rest", [](FaceButton&) {}, 0, ODA_DRAWENTIRE, kRest, kRest},
      {"pressed", [](FaceButton& b) { Mouse(b, QEvent::MouseButtonPress, Qt::LeftButton); }, ODS_SELECTED, ODA_SELECT, kPressed,
       kPressed},
      {"released", [](FaceButton& b) { Mouse(b, QEvent::MouseButtonRelease, Qt::NoButton); }, 0, ODA_SELECT, kRest, kRest},
      {"focused", [](FaceButton& b) {
         b.SetFocus();
         // Focus may arrive only through the event loop, hence the wait of up to five seconds. A
         // failed ASSERT here leaves only the lambda, not the test.
         ASSERT_TRUE(PumpMessagesUntil([&b] { return CWnd::GetFocus() == &b; }, 5000));
       }, ODS_FOCUS, ODA_FOCUS, kRest, kFocus},
      {"disabled", [](FaceButton& b) { b.EnableWindow(FALSE); }, ODS_DISABLED, ODA_DRAWENTIRE, kDisabled, kDisabled},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    const size_t before = button.draws.size();
    s.act(button);
    const QImage shot = Shot(button);
    // The first drawing after the change says what changed.
    ASSERT_GT(button.draws.size(), before);
    const DRAWITEMSTRUCT& d = button.draws[before];
    EXPECT_EQ(d.itemState, s.state);
    EXPECT_EQ(d.itemAction, s.action);
    EXPECT_EQ(d.CtlType, ODT_BUTTON);
    EXPECT_EQ(d.CtlID, 1001u);
    EXPECT_EQ(d.hwndItem, button.m_hWnd);
    // Client coordinates: 70 - 10 = 60 wide and 34 - 10 = 24 high, starting at zero wherever the
    // button sits in its owner.
    EXPECT_EQ(CRect(d.rcItem), CRect(0, 0, 60, 24));
    EXPECT_EQ(PixelAt(shot, 30, 12), s.face);
    EXPECT_EQ(PixelAt(shot, 3, 3), s.corner);
  }
  // Each drawing went through the owner once before it came back to the button.
  EXPECT_EQ(owner.drawItems, static_cast<int>(button.draws.size()));
  // The window procedure heard the press and the release, and the click still reached the owner.
  EXPECT_NE(std::find(button.mouse.begin(), button.mouse.end(), WM_LBUTTONDOWN), button.mouse.end());
  EXPECT_NE(std::find(button.mouse.begin(), button.mouse.end(), WM_LBUTTONUP), button.mouse.end());
  PumpMessages();
  EXPECT_NE(std::find(owner.commands.begin(), owner.commands.end(), MAKEWPARAM(1001, BN_CLICKED)), owner.commands.end());
  // Disabled, the mouse no longer reaches it.
  const size_t heard = button.mouse.size();
  Mouse(button, QEvent::MouseMove, Qt::NoButton);
  EXPECT_EQ(button.mouse.size(), heard);
}

TEST_F(OwnerDraw, AnOwnerThatDrawsKeepsTheDrawingAndAPlainButtonShowsTheFace) {
  FaceButton claimed;
  CButton plain;
  CButton native;
  ASSERT_TRUE(claimed.Create("a", BS_PUSHBUTTON | BS_OWNERDRAW | WS_VISIBLE, CRect(10, 10, 70, 34), &owner, 1002));
  ASSERT_TRUE(plain.Create("b", BS_PUSHBUTTON | BS_OWNERDRAW | WS_VISIBLE, CRect(80, 10, 140, 34), &owner, 1003));
  ASSERT_TRUE(native.Create("c", BS_PUSHBUTTON | WS_VISIBLE, CRect(150, 10, 210, 34), &owner, 1004));
  // The flag is read when the message arrives, so one owner serves both cases: the first grab is
  // claimed, the second takes the default path, and native, without BS_OWNERDRAW, leaves the count
  // at 2.
  owner.drawsItself = true;
  Shot(claimed);
  EXPECT_EQ(owner.drawItems, 1);
  EXPECT_TRUE(claimed.draws.empty());
  owner.drawsItself = false;
  EXPECT_EQ(PixelAt(Shot(plain), 30, 12), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(owner.drawItems, 2);
  Shot(native);
  EXPECT_EQ(owner.drawItems, 2);
  // A drawing request naming no live window is left unanswered.
  DRAWITEMSTRUCT stale{ODT_BUTTON, 1005, 0, ODA_DRAWENTIRE, 0, 0x7FFFFFF0, nullptr, {0, 0, 1, 1}, 0};
  // With drawsItself off again the request goes on to CWnd::WindowProc, which has to answer 0.
  EXPECT_EQ(owner.SendMessage(WM_DRAWITEM, 1005, reinterpret_cast<LPARAM>(&stale)), 0);
}

}  // namespace
