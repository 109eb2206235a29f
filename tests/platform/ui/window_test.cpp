/*
 * Exercises CWnd on top of Qt: creation, geometry, text, painting, input, focus and destruction.
 * Each test gets a 300 by 200 top window with a 100 by 50 child; both are InputWnd objects whose
 * handlers write to one shared log or count paints. Tests send Windows calls or Qt events, then
 * compare the log, the counters or the pixels. Painting goes into a store which the widget shows,
 * so it is checked on both sides. SetUp and TearDown pump messages to deliver what creation and
 * destruction left queued.
 */
#include "platform/ui/dc.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/wnd_p.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Entries do not say which window wrote them, so tests clear the log first and rely on order and
// count.
std::vector<std::string> g_log;

class InputWnd : public CWnd {
 public:
  int OnCreate(LPCREATESTRUCT cs) {
    g_log.push_back("create " + std::to_string(cs->cx) + "x" + std::to_string(cs->cy));
    return 0;
  }
  void OnSize(UINT, int cx, int cy) { g_log.push_back("size " + std::to_string(cx) + "x" + std::to_string(cy)); }
  void OnPaint() {
    // Building this DC takes the invalid piece and marks it valid; without it the window would go
    // on being asked to paint. The plain green fill gives later pixel checks a known colour.
    CPaintDC dc(this);
    paintRect = dc.m_ps.rcPaint;
    paintRects.push_back(paintRect);
    dc.FillSolidRect(&dc.m_ps.rcPaint, RGB(0, 128, 0));
    ++paints;
  }
  BOOL OnEraseBkgnd(CDC* dc) {
    ++erases;
    return CWnd::OnEraseBkgnd(dc);
  }
  void OnKeyDown(UINT nChar, UINT, UINT) { g_log.push_back("keydown " + std::to_string(nChar)); }
  void OnKeyUp(UINT nChar, UINT, UINT nFlags) {
    // Bit 15 of the flags is the transition bit of the key message, set when the key is being let
    // go.
    g_log.push_back("keyup " + std::to_string(nChar) + ((nFlags & 0x8000) ? " released" : ""));
  }
  void OnChar(UINT nChar, UINT, UINT) { g_log.push_back("char " + std::to_string(nChar)); }
  void OnLButtonDown(UINT nFlags, CPoint p) { Mouse("ldown", nFlags, p); }
  void OnLButtonUp(UINT nFlags, CPoint p) { Mouse("lup", nFlags, p); }
  void OnLButtonDblClk(UINT nFlags, CPoint p) { Mouse("ldbl", nFlags, p); }
  void OnRButtonDown(UINT nFlags, CPoint p) { Mouse("rdown", nFlags, p); }
  void OnMouseMove(UINT nFlags, CPoint p) { Mouse("move", nFlags, p); }
  BOOL OnMouseWheel(UINT, short delta, CPoint) {
    g_log.push_back("wheel " + std::to_string(delta));
    return TRUE;
  }
  void OnSetFocus(CWnd*) { g_log.push_back("setfocus"); }
  void OnKillFocus(CWnd*) { g_log.push_back("killfocus"); }
  void OnClose() {
    g_log.push_back("close");
    // The base handler destroys the window, so leaving it out is how a close is refused.
    if (allowClose) CWnd::OnClose();
  }
  void OnDestroy() { g_log.push_back("destroy"); }

  void Mouse(const char* what, UINT flags, CPoint p) {
    g_log.push_back(std::string(what) + " " + std::to_string(flags) + " " + std::to_string(p.x) + "," + std::to_string(p.y));
  }

  // Holds the latest piece painted, while the list beside it keeps every piece since it was last
  // cleared.
  CRect paintRect;
  std::vector<CRect> paintRects;
  int paints = 0;
  int erases = 0;
  bool allowClose = false;
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(InputWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_KEYDOWN()
  ON_WM_KEYUP()
  ON_WM_CHAR()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_RBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSEWHEEL()
  ON_WM_SETFOCUS()
  ON_WM_KILLFOCUS()
  ON_WM_CLOSE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    ASSERT_TRUE(top_.CreateEx(0, nullptr, "顶层", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(10, 10, 310, 210), nullptr, 0));
    // The child's rectangle is relative to the top window's client area and measures 100 by 50.
    ASSERT_TRUE(child_.Create(nullptr, nullptr, WS_VISIBLE, CRect(20, 30, 120, 80), &top_, 77));
    PumpMessages();
  }
  void TearDown() override {
    top_.allowClose = true;
    // Destroying the top window takes the child with it. A test may have destroyed both already,
    // so this call must also cope with a window that is gone.
    top_.DestroyWindow();
    PumpMessages();
  }
  InputWnd top_;
  InputWnd child_;
};

TEST_F(WindowTest, CreationGeometryTextAndParents) {
  // The top window is created first, so its entries lead the log, with the size following the
  // creation.
  EXPECT_EQ(g_log[0], "create 300x200");
  EXPECT_EQ(g_log[1], "size 300x200");
  CRect r;
  child_.GetClientRect(&r);
  EXPECT_EQ(r, CRect(0, 0, 100, 50));
  CRect w;
  child_.GetWindowRect(&w);
  CRect topRect;
  top_.GetWindowRect(&topRect);
  CPoint origin(0, 0);
  top_.ClientToScreen(&origin);
  // The expected rectangle is built from the client origin rather than the window's corner, since
  // a frame may lie between the two.
  EXPECT_EQ(w, CRect(origin.x + 20, origin.y + 30, origin.x + 120, origin.y + 80));
  EXPECT_EQ(child_.GetParent(), &top_);
  EXPECT_EQ(top_.GetParent(), nullptr);
  EXPECT_EQ(top_.GetDlgItem(77), &child_);
  EXPECT_EQ(child_.GetDlgCtrlID(), 77u);

  CString text;
  top_.GetWindowText(text);
  EXPECT_EQ(text, "顶层");
  top_.SetWindowText("行情 ABC");
  EXPECT_EQ(WidgetOf(&top_)->windowTitle(), QString::fromUtf16(u"行情 ABC"));
  // Each Chinese character takes two bytes in GBK, so four bytes of text and the closing null fill
  // the buffer exactly, and the rest is cut off.
  char buf[5];
  EXPECT_EQ(top_.GetWindowText(buf, sizeof buf), 4);
  EXPECT_STREQ(buf, "行情");

  g_log.clear();
  child_.MoveWindow(0, 0, 60, 40);
  EXPECT_EQ(g_log, (std::vector<std::string>{"size 60x40"}));
  // ShowWindow tells whether the window was visible before the call: true here, and false when it
  // is shown again below.
  EXPECT_TRUE(child_.ShowWindow(SW_HIDE));
  EXPECT_FALSE(child_.IsWindowVisible());
  child_.MoveWindow(0, 0, 70, 40);
  EXPECT_EQ(g_log.back(), "size 70x40") << "hidden windows hear of their size at once";
  EXPECT_FALSE(child_.ShowWindow(SW_SHOW));

  InputWnd other;
  ASSERT_TRUE(other.CreateEx(0, nullptr, nullptr, WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0));
  child_.SetParent(&other);
  EXPECT_EQ(child_.GetParent(), &other);
  EXPECT_TRUE(child_.IsWindowVisible() == other.IsWindowVisible());
  // The child must go back before the other window is destroyed, or it would be destroyed along
  // with it.
  child_.SetParent(&top_);
  other.allowClose = true;
  other.DestroyWindow();

  EXPECT_TRUE(child_.IsWindowEnabled());
  child_.EnableWindow(FALSE);
  EXPECT_FALSE(child_.IsWindowEnabled());
  EXPECT_TRUE(child_.GetStyle() & WS_DISABLED);
}

TEST_F(WindowTest, InvalidatedAreaIsPaintedIntoTheBackStore) {
  top_.UpdateWindow();
  child_.UpdateWindow();
  // The first paint and erase of creation are done by now, so the counters start from a fully
  // valid window.
  child_.paints = child_.erases = 0;
  child_.InvalidateRect(CRect(10, 10, 20, 20), FALSE);
  child_.InvalidateRect(CRect(30, 10, 40, 20), FALSE);
  child_.UpdateWindow();
  EXPECT_EQ(child_.paints, 1);
  EXPECT_EQ(child_.erases, 0);
  // Two pieces are joined into one paint whose rectangle encloses both, including the ten pixels
  // between them that were never invalidated.
  EXPECT_EQ(child_.paintRect, CRect(10, 10, 40, 20));
  child_.UpdateWindow();
  EXPECT_EQ(child_.paints, 1) << "nothing is invalid any more";
  child_.Invalidate();
  child_.UpdateWindow();
  // Invalidate asks for an erase by default, unlike the two calls above that passed FALSE.
  EXPECT_EQ(child_.erases, 1);

  // A client DC draws outside WM_PAINT on the same store; XOR accumulates there.
  {
    CClientDC dc(&child_);
    EXPECT_EQ(dc.GetPixel(5, 5), RGB(0, 128, 0));
    dc.SetROP2(R2_XORPEN);
    CPen pen(PS_SOLID, 1, RGB(255, 255, 255));
    dc.SelectObject(&pen);
    dc.MoveTo(0, 5);
    dc.LineTo(50, 5);
  }
  CClientDC dc(&child_);
  // White XOR the green (0, 128, 0) gives (255, 127, 255), which the widget's image below shows as
  // FF7FFF.
  EXPECT_EQ(dc.GetPixel(5, 5), RGB(255, 127, 255));
  QImage shown = WidgetOf(&child_)->grab().toImage();
  EXPECT_EQ(shown.pixel(5, 5) & 0xFFFFFF, 0xFF7FFFu) << "the widget shows the store";
}

// What a cursor step on a chart of eight panes invalidates: each pane's title row and the strip of
// its cursor line, the time axis, the time and value labels and the value box across the panes.
TEST_F(WindowTest, AsManyScatteredPiecesAsACursorStepGivesArePaintedOneByOne) {
  top_.UpdateWindow();
  top_.paintRects.clear();
  std::vector<CRect> invalid;
  // Pane 1, for example, gives a title row from y = 23 to 26 and a line strip from 26 to 45. Eight
  // panes give 16 pieces, and the four added below make 20, some of which overlap.
  for (int pane = 0; pane < 8; ++pane) {
    invalid.emplace_back(40, pane * 23, 290, pane * 23 + 3);
    invalid.emplace_back(150, pane * 23 + 3, 153, pane * 23 + 22);
  }
  for (const CRect& r : {CRect(0, 190, 300, 200), CRect(120, 191, 180, 199), CRect(0, 60, 30, 70), CRect(42, 4, 90, 40)})
    invalid.push_back(r);
  QRegion region;
  for (const CRect& r : invalid) {
    top_.InvalidateRect(&r, FALSE);
    region += QRect(r.left, r.top, r.Width(), r.Height());
  }
  // Makes sure that the region is still scattered after overlaps are merged; a simple region would
  // prove nothing about painting piece by piece.
  ASSERT_GT(region.rectCount(), 16);
  top_.UpdateWindow();
  QRegion painted;
  // The union of the painted pieces is compared, so their order and the way they are split do not
  // matter, but one pixel too many does.
  for (const CRect& r : top_.paintRects) painted += QRect(r.left, r.top, r.Width(), r.Height());
  EXPECT_TRUE(painted == region) << "only the invalid pieces are painted, not their bounding box";
}

// A message-only window whose posted messages ask for a repaint of another window, noting how often
// that one had painted by then.
class RepaintAsker : public CWnd {
 public:
  static constexpr UINT kAsk = WM_USER + 40;
  LRESULT OnAsk(WPARAM, LPARAM) {
    // Noted before the invalidation, so the value tells whether an earlier message of the same
    // burst was already painted.
    seen.push_back(target->paints);
    target->InvalidateRect(CRect(5, 5, 25, 15), FALSE);
    return 0;
  }
  InputWnd* target = nullptr;
  std::vector<int> seen;
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(RepaintAsker, CWnd)
  ON_MESSAGE(RepaintAsker::kAsk, OnAsk)
END_MESSAGE_MAP()

// The repaint posted messages ask for is painted when the last of them has been handled, in the same
// pass over the queue: a burst paints once, after its last message, and no loop turn waits between.
TEST_F(WindowTest, TheLastPostedMessageOfABurstPaintsWhatItsHandlersAskedFor) {
  RepaintAsker asker;
  asker.target = &top_;
  ASSERT_TRUE(asker.CreateMessageOnly());
  for (int burst : {1, 3}) {
    SCOPED_TRACE(burst);
    // Empties the queue, so that the paints counted next come from this burst alone.
    PumpMessages();
    const int paints = top_.paints;
    asker.seen.clear();
    for (int i = 0; i < burst; ++i) ASSERT_TRUE(asker.PostMessage(RepaintAsker::kAsk, 0, 0));
    // A single pass over the posted events, with no event loop running. For a burst of 3 starting
    // at n paints, the handlers see n, n, n and the count ends at n + 1.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(asker.seen, std::vector<int>(static_cast<size_t>(burst), paints)) << "no paint before the burst's end";
    EXPECT_EQ(top_.paints, paints + 1);
  }
  asker.DestroyWindow();
}

// Qt is told of a rectangle once until it paints the widget: each invalidation after its paint, and
// each piece painted outside a paint event, still brings a paint event that shows the store.
TEST_F(WindowTest, EveryInvalidationAfterQtPaintedIsShownAgain) {
  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      // Counts Qt's paint events, as opposed to the WM_PAINT count kept by the child. Returning
      // false lets the event go on to the widget.
      if (e->type() == QEvent::Paint) ++paints;
      return false;
    }
  } counter;
  QWidget* w = WidgetOf(&child_);
  w->installEventFilter(&counter);
  const CRect piece(10, 10, 30, 20);
  // The rounds run in sequence on the same rectangle, so each one also tests the state the
  // previous one left. Two invalidations before a paint still make one WM_PAINT, and a piece
  // painted by UpdateWindow must not be painted again when Qt's event comes.
  const struct {
    const char* what;
    int invalidations;
    bool paintNow;  // UpdateWindow before Qt's paint
  } rounds[] = {{"invalidated", 1, false}, {"the same again", 1, false}, {"twice at once", 2, false},
                {"painted at once", 1, true}, {"painted at once again", 1, true}, {"invalidated after", 1, false}};
  for (const auto& r : rounds) {
    SCOPED_TRACE(r.what);
    const int paints = child_.paints;
    counter.paints = 0;
    for (int i = 0; i < r.invalidations; ++i) child_.InvalidateRect(&piece, FALSE);
    if (r.paintNow) child_.UpdateWindow();
    EXPECT_TRUE(PumpMessagesUntil([&] { return counter.paints > 0; }, 2000)) << "Qt paints the widget";
    EXPECT_EQ(child_.paints, paints + 1) << "WM_PAINT once, in or before Qt's paint";
  }
  // The filter is a local object, while the widget lives on until TearDown.
  w->removeEventFilter(&counter);
}

TEST_F(WindowTest, QtInputBecomesWindowsMessages) {
  QWidget* w = WidgetOf(&child_);
  g_log.clear();
  QPointF at(12, 34);
  QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
  // sendEvent delivers at once, so the log follows the order of the events sent here.
  QApplication::sendEvent(w, &press);
  // The move names no button of its own; the flag in the message comes from the buttons still
  // held, which gives 1 for the left one.
  QMouseEvent move(QEvent::MouseMove, QPointF(13, 35), w->mapToGlobal(QPointF(13, 35)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &move);
  QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
  QMouseEvent dbl(QEvent::MouseButtonDblClick, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
  QApplication::sendEvent(w, &dbl);
  QMouseEvent right(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(w, &right);
  // The pixel delta is left empty and the angle delta of -120 is one notch toward the user.
  QWheelEvent wheel(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &wheel);
  // This key carries no text, so it gives a key message and no character.
  QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
  QApplication::sendEvent(w, &f5);
  QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  QApplication::sendEvent(w, &a);
  // Text without a key code gives characters but no WM_KEYDOWN.
  QKeyEvent han(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf16(u"中"));
  QApplication::sendEvent(w, &han);
  QKeyEvent up(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
  QApplication::sendEvent(w, &up);
  // Tab has to reach the window as a key and a character rather than move Qt's focus.
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
  QApplication::sendEvent(w, &tab);
  std::vector<std::string> want = {
      "ldown 5 12,34",  // MK_LBUTTON | MK_SHIFT
      "move 1 13,35",
      "lup 0 12,34",
      "ldbl 9 12,34",  // MK_LBUTTON | MK_CONTROL
      "rdown 2 12,34",
      "wheel -120",
      "keydown 116",  // VK_F5
      "keydown 65",
      "char 97",
      "char 214",  // 中 is D6 D0 in GBK: two WM_CHAR, lead byte first
      "char 208",
      "keyup 40 released",
      "keydown 9",
      "char 9",
  };
  EXPECT_EQ(g_log, want);
}

TEST_F(WindowTest, FocusCaptureCloseAndDestroy) {
  top_.SetFocus();
  PumpMessages();
  EXPECT_EQ(CWnd::GetFocus(), &top_);
  g_log.clear();
  // SetFocus returns the window that had the focus before. The loser is told first, so the log
  // reads "killfocus" and then "setfocus".
  EXPECT_EQ(child_.SetFocus(), &top_);
  PumpMessages();
  EXPECT_EQ(CWnd::GetFocus(), &child_);
  EXPECT_EQ(g_log, (std::vector<std::string>{"killfocus", "setfocus"}));

  child_.SetCapture();
  EXPECT_EQ(CWnd::GetCapture(), &child_);
  ReleaseCapture();
  EXPECT_EQ(CWnd::GetCapture(), nullptr);

  g_log.clear();
  QCloseEvent close;
  QApplication::sendEvent(WidgetOf(&top_), &close);
  EXPECT_EQ(g_log, (std::vector<std::string>{"close"}));
  EXPECT_TRUE(IsWindow(top_.GetSafeHwnd())) << "OnClose refused";
  top_.allowClose = true;
  // Kept so that the child can be asked about after its own window, and with it the handle inside
  // the object, is gone.
  HWND childHandle = child_.GetSafeHwnd();
  top_.SendMessage(WM_CLOSE);
  // The first "close" is the refused one. The second is let through and destroys both windows,
  // which gives one "destroy" each.
  EXPECT_EQ(g_log, (std::vector<std::string>{"close", "close", "destroy", "destroy"}));
  EXPECT_FALSE(IsWindow(childHandle));
  EXPECT_EQ(WidgetOf(&child_), nullptr);
  PumpMessages();
}

}  // namespace

// A client DC shows again only what its calls drew, so feedback drawn on a large window costs its
// own pixels; a DC that only reads draws nothing.
TEST_F(WindowTest, AClientDcMarksOnlyWhatItDrew) {
  {
    // The scope ends this DC before the next one is opened, so the reading and the drawing are
    // judged separately.
    CClientDC dc(&child_);
    dc.GetPixel(3, 3);
    dc.GetDeviceCaps(LOGPIXELSX);
    EXPECT_TRUE(dc.GetDrawnRect().IsRectEmpty());
  }
  CClientDC dc(&child_);
  dc.MoveTo(10, 20);
  dc.LineTo(30, 20);
  dc.FillSolidRect(CRect(40, 5, 45, 9), RGB(1, 2, 3));
  const CRect drawn = dc.GetDrawnRect();
  // A line leaves out its end point and a fill its right and bottom edges, so the last pixels
  // drawn are (29, 20) and (44, 8).
  EXPECT_TRUE(drawn.PtInRect(CPoint(10, 20)) && drawn.PtInRect(CPoint(29, 20)) && drawn.PtInRect(CPoint(44, 8)));
  CRect client;
  child_.GetClientRect(&client);
  // The drawn box is about 35 by 16, or 560 pixels, well below half of the client area's 5000.
  EXPECT_LT(drawn.Width() * drawn.Height(), client.Width() * client.Height() / 2);
}

// The sizes a window steps through before its next paint are never painted; the paint at the last
// one covers the whole client area, as the widget shows it.
TEST_F(WindowTest, AWindowResizedTwiceBeforeItPaintsShowsTheLastSizeWhole) {
  // Leaves nothing invalid, so the paint checked below is due to the two moves.
  child_.UpdateWindow();
  child_.MoveWindow(0, 0, 40, 30);
  child_.MoveWindow(0, 0, 200, 120);
  EXPECT_EQ(g_log.back(), "size 200x120");
  child_.UpdateWindow();
  // Shrinking and then growing must invalidate everything, not just the strip gained by the last
  // step.
  EXPECT_EQ(child_.paintRect, CRect(0, 0, 200, 120));
  CClientDC dc(&child_);
  // The far corner lies outside both earlier sizes, so it is green only if the store grew and was
  // painted out to its end.
  EXPECT_EQ(dc.GetPixel(199, 119), RGB(0, 128, 0));
  QImage shown = WidgetOf(&child_)->grab().toImage();
  ASSERT_EQ(shown.size(), QSize(200, 120));
  EXPECT_EQ(shown.pixel(199, 119) & 0xFFFFFF, 0x008000u);
  EXPECT_EQ(shown.pixel(0, 0) & 0xFFFFFF, 0x008000u);
}
