// Line studies in the running frame against the simulated quote server: the 画线工具 bar draws on
// a day chart's price pane; the drawings are dragged, a note is written and edited, one is deleted,
// all are hidden, and they come back after the terminal starts again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "chart/draw_tools.h"
#include "chart/kline_page_view.h"
#include "chart/tech_graph.h"
#include "chart/tech_tu.h"
#include "core/code_tables.h"
#include "core/frame_settings.h"
#include "core/page_types.h"
#include "frame/main_frame.h"
#include "market/report_page_view.h"
#include "pages/base_page_view.h"
#include "platform/ui/answerer.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/wm.h"
#include "res/draw_tool_ids.h"
#include "res/resource.h"
#include "res/settings_ids.h"
#include "terminal_fixture.h"

namespace {

// Runs the frame in a fixed time zone with a day chart loaded and plays mouse and command messages
// on its price pane. Commands choose a tool in the page's m_nDrawTool, Drag and Click turn it into
// a record in the pane's m_drawings, and PixelOf maps a stored point back to the screen for the
// next gesture. Period, hiding and stay flags are globals that outlive the frame, so teardown puts
// them back.
class DrawingsInFrame : public TerminalFixture {
 protected:
  void SetUp() override {
    const char* zone = std::getenv("TZ");
    // Copied into a string, because the pointer from getenv may not survive the setenv below.
    savedZone_ = zone != nullptr ? zone : "";
    // Tells an unset TZ from an empty one, so teardown can restore either state exactly.
    hadZone_ = zone != nullptr;
    // Drawing points are stored by time, so the zone is fixed before the terminal starts and does
    // not depend on the machine.
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    TerminalFixture::SetUp();
    RegisterReportPage();
    RegisterChartPages();
    WriteWorkingFolder();
    CopyShippedFiles({"TblCol.cfg", "Menu.Cfg", "BlkIdSys.cfg", "InitColor.cfg", "default.clr", "JyTime.cfg", "NightTrade.cfg"});
    CopyBuiltFiles({"former.idx", "former.con", "DudPanhou.dat"});
    Start();
  }
  void TearDown() override {
    CloseMainFrame();
    for (uint16_t type : {PAGE_REPORT, PAGE_KLINE, PAGE_QH_KLINE, PAGE_TREND, PAGE_QH_TICK}) SetPageViewClass(type, nullptr);
    g_nKPeriod = PERIOD_DAY;
    g_bHideDrawings = FALSE;
    // Leaves only the lowest stay bit, the segment's, which is the state the first test expects at
    // its start.
    g_bDrawToolBar = 1;
    TerminalFixture::TearDown();
    if (hadZone_) setenv("TZ", savedZone_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  // Apart from SetUp so that a test can close the frame and start it again in the same working
  // folder.
  void Start() {
    frame_ = OpenDocument();
    ASSERT_NE(frame_, nullptr);
    frame_->MoveWindow(CRect(0, 0, 1200, 800), TRUE);
    ASSERT_TRUE(PumpMessagesUntil([] { return g_nZqCodes > 0 && g_nQhCodes > 0; }, kWaitMs));
  }
  // The day chart of the first 上证A股 row, with the server's bars.
  CTechAnalisysPageView* OpenDayChart() {
    frame_->SendMessage(WM_COMMAND, MenuCommandOf(frame_, {"行情报价", "沪深分类股", "上证A股"}), 0);
    auto* report = dynamic_cast<CReportPageView*>(frame_->GetActiveView());
    // Null tells the caller that the menu command did not bring up the report page.
    if (report == nullptr) return nullptr;
    report->SendMessage(WM_COMMAND, 32989, 0);  // 日线
    report->SetSelectedRow(0);
    report->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
    CTechAnalisysPageView* page = nullptr;
    // The lambda writes the outer page on each poll, so after a time-out the result is what the
    // last poll saw: null when another kind of view was active.
    PumpMessagesUntil([&] {
      page = dynamic_cast<CTechAnalisysPageView*>(frame_->GetActiveView());
      return page != nullptr && page->m_pChart != nullptr && page->m_pChart->m_nBarCount > 100;
    }, kWaitMs);
    return page;
  }
  // Sends press, two moves with the button held, and release. From (100,100) to (300,200) the
  // first move goes to (200,150), so the page sees movement before the end point.
  static void Drag(CWnd* page, POINT from, POINT to) {
    page->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    page->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((from.x + to.x) / 2, (from.y + to.y) / 2));
    page->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
    page->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
  }
  // A drag of no length: the page still gets both moves, but at the point of the press.
  static void Click(CWnd* page, POINT at) { Drag(page, at, at); }
  // Where a stored point of a drawing lies now.
  static POINT PixelOf(CTechGraph* pane, const DrawingBytes& rec, int i) {
    // Stays (0,0) when the conversion fails; the failure is recorded, but the test goes on.
    POINT p{};
    EXPECT_TRUE(pane->DrawPointToPixel(&p, *RecPoint(rec, i), RecHead(rec)->spacing));
    return p;
  }
  // Paints the page once, as the screen would: a note learns its extent when it is drawn.
  static void Paint(CBasePageView* page) {
    CRect client;
    page->GetClientRect(&client);
    CDC dc;
    CBitmap picture;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    ASSERT_TRUE(picture.CreateCompatibleBitmap(&dc, client.Width(), client.Height()));
    // The bitmap has to be selected before painting, since a new memory DC has only a minimal
    // surface to draw on.
    dc.SelectObject(&picture);
    page->DrawPanes(&dc, &client);
  }
  bool ButtonEnabled(UINT id) {
    // The button states are refreshed here, because the test asks right after a command and cannot
    // count on an idle update in between.
    frame_->m_wndDrawBar.UpdateCmdUINow();
    return frame_->m_wndDrawBar.IsButtonEnabled(id) != FALSE;
  }

  CMainFrame* frame_ = nullptr;
  std::string savedZone_;
  bool hadZone_ = false;
};

}  // namespace

TEST_F(DrawingsInFrame, TheDrawingBarDrawsOnTheChartAndTheDrawingsAreEditedDeletedHiddenAndKept) {
  EXPECT_FALSE(ButtonEnabled(ID_DRAW_TOOL_FIRST)) << "no chart yet";
  CTechAnalisysPageView* page = OpenDayChart();
  ASSERT_NE(page, nullptr);
  frame_->SendMessage(WM_COMMAND, ID_DRAW_BAR_TOGGLE, 0);
  EXPECT_TRUE(frame_->m_wndDrawBar.IsBarVisible());
  EXPECT_TRUE(ButtonEnabled(ID_DRAW_TOOL_FIRST));
  EXPECT_FALSE(ButtonEnabled(ID_DRAW_TOOL_FIRST + 14)) << "多段折线 takes no points";

  CTechGraph* price = page->m_pChart->m_panes[0];
  const CRect plot = price->m_rcPlot;
  // Offsets from the plot's corner keep the points inside the price pane wherever the layout puts
  // it.
  const POINT a{plot.left + 60, plot.top + 60}, b{plot.left + 260, plot.top + 160};
  frame_->SendMessage(WM_COMMAND, ID_DRAW_TOOL_FIRST, 0);  // 线段, as the bar sends it
  // The page stores the command id itself as the current tool.
  EXPECT_EQ(page->m_nDrawTool, static_cast<int>(ID_DRAW_TOOL_FIRST));
  frame_->m_wndDrawBar.UpdateCmdUINow();
  EXPECT_TRUE(frame_->m_wndDrawBar.IsButtonChecked(ID_DRAW_TOOL_FIRST));
  Drag(page, a, b);
  ASSERT_EQ(price->m_drawings.size(), 1u);
  // The unary plus makes a temporary value, so gtest's reference parameters do not bind to the
  // field inside the record's bytes.
  EXPECT_EQ(+RecHead(price->m_drawings[0])->tool, DRAW_TOOL_SEGMENT);
  EXPECT_EQ(page->m_nDrawTool, DRAW_TOOL_SEGMENT) << "the segment's stay bit is on by default";
  page->SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(a.x, a.y));
  EXPECT_EQ(page->m_nDrawTool, 0) << "a right click ends the tool";

  frame_->SendMessage(WM_COMMAND, DRAW_TOOL_HORIZONTAL, 0);
  Click(page, {plot.left + 100, plot.top + 30});
  ASSERT_EQ(price->m_drawings.size(), 2u);
  EXPECT_EQ(page->m_nDrawTool, 0) << "a horizontal line ends its tool";

  std::vector<std::string> messages;
  // One answerer serves both note dialogs: an empty text box means a new note and gets 压力位, a
  // filled one means an edit and gets 突破.
  SetAnswerer([&messages](const AnswerRequest& r) {
    if (r.kind == AnswerKind::kMessageBox) messages.push_back(static_cast<const char*>(r.text));
    if (r.kind == AnswerKind::kDialog && r.dialog->GetDlgItem(IDC_DRAW_TEXT) != nullptr) {
      CString text;
      r.dialog->GetDlgItemText(IDC_DRAW_TEXT, text);
      r.dialog->SetDlgItemText(IDC_DRAW_TEXT, text.IsEmpty() ? "压力位" : "突破");
      return IDOK;
    }
    return IDOK;
  });
  frame_->SendMessage(WM_COMMAND, DRAW_TOOL_TEXT, 0);
  const POINT noteAt{plot.left + 300, plot.top + 40};
  Click(page, noteAt);
  ASSERT_EQ(price->m_drawings.size(), 3u);
  EXPECT_STREQ(RecText(price->m_drawings[2]), "压力位");
  Paint(page);
  EXPECT_GT(+TextHead(price->m_drawings[2])->width, 0);
  KeepPagePicture(page, "drawings-three.png");

  // The segment dragged by its middle moves by whole bars of the pane.
  const POINT p0 = PixelOf(price, price->m_drawings[0], 0), p1 = PixelOf(price, price->m_drawings[0], 1);
  const int32_t before = RecPoint(price->m_drawings[0], 0)->time;
  // Taken from the stored points rather than from a and b, since a point is kept by bar and may
  // lie a little off the pixel that was clicked.
  const POINT mid{(p0.x + p1.x) / 2, (p0.y + p1.y) / 2};
  Drag(page, mid, {mid.x + 40, mid.y});
  EXPECT_GT(+RecPoint(price->m_drawings[0], 0)->time, before);
  // Exact equality holds because 40 pixels make a whole number of bar steps here; another distance
  // could be rounded to a bar.
  EXPECT_EQ(PixelOf(price, price->m_drawings[0], 0).x - p0.x, 40);

  // A double click on the note edits its text.
  const POINT inNote{noteAt.x + 3, noteAt.y + 3};
  // A real double click is preceded by a press and release at the same place, so the note gets
  // them first.
  Click(page, inNote);
  page->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(inNote.x, inNote.y));
  EXPECT_STREQ(RecText(price->m_drawings[2]), "突破");

  // The horizontal line selected and deleted.
  Click(page, {plot.left + 400, PixelOf(price, price->m_drawings[1], 0).y});
  // The click before this was at 400 from the left edge, right of the moved segment, so the
  // horizontal line is what Delete acts on.
  page->SendMessage(WM_KEYDOWN, VK_DELETE, 0);
  ASSERT_EQ(price->m_drawings.size(), 2u);
  // The note has moved from index 2 to 1, which shows that the line between the two was the one
  // removed.
  EXPECT_EQ(+RecHead(price->m_drawings[1])->tool, DRAW_TOOL_TEXT);

  frame_->SendMessage(WM_COMMAND, ID_DRAW_HIDE, 0);
  EXPECT_TRUE(g_bHideDrawings);
  // Drops what earlier steps collected, so the comparison below sees only the refusal.
  messages.clear();
  frame_->SendMessage(WM_COMMAND, ID_DRAW_TOOL_FIRST, 0);
  EXPECT_EQ(page->m_nDrawTool, 0);
  EXPECT_EQ(messages, std::vector<std::string>{"请先取消隐藏,再选择画线工具!"});
  frame_->SendMessage(WM_COMMAND, ID_DRAW_HIDE, 0);
  EXPECT_FALSE(g_bHideDrawings);

  const int32_t kept = RecPoint(price->m_drawings[0], 0)->time;
  // Checked before closing, so the test shows that saving does not wait for the shutdown.
  EXPECT_TRUE(Exists("TechDraw.dat") && Exists("TechDraw.idx")) << "on disk before the terminal goes";
  CloseMainFrame();
  Start();
  page = OpenDayChart();
  ASSERT_NE(page, nullptr);
  // The earlier page and pane pointers belonged to the closed frame and must both be fetched
  // again.
  price = page->m_pChart->m_panes[0];
  ASSERT_EQ(price->m_drawings.size(), 2u) << "kept across the restart";
  EXPECT_EQ(+RecPoint(price->m_drawings[0], 0)->time, kept);
  EXPECT_STREQ(RecText(price->m_drawings[1]), "突破");
  KeepPagePicture(page, "drawings-after-restart.png");
}

// Every tool through the page's mouse messages: the record it leaves, and whether the tool stays.
TEST_F(DrawingsInFrame, EveryToolMakesItsRecordFromMouseMessagesAndTheStayFlagsComeFromTheSettings) {
  CTechAnalisysPageView* page = OpenDayChart();
  ASSERT_NE(page, nullptr);
  CTechGraph* price = page->m_pChart->m_panes[0];
  const CRect plot = price->m_rcPlot;
  const POINT a{plot.left + 80, plot.top + 50}, b{plot.left + 300, plot.top + 150}, c{plot.left + 200, plot.top + 40};
  // Answers the note dialog with a text and the settings dialog with every box but 线段 checked.
  SetAnswerer([](const AnswerRequest& r) {
    if (r.kind != AnswerKind::kDialog) return IDOK;
    if (r.dialog->GetDlgItem(IDC_DRAW_TEXT) != nullptr) r.dialog->SetDlgItemText(IDC_DRAW_TEXT, "注");
    for (UINT id = IDC_DRAW_STAY_FIRST; id <= IDC_DRAW_STAY_LAST; ++id)
      if (r.dialog->GetDlgItem(static_cast<int>(id)) != nullptr) r.dialog->CheckDlgButton(static_cast<int>(id), id != IDC_DRAW_STAY_FIRST);
    return IDOK;
  });
  frame_->SendMessage(WM_COMMAND, ID_DRAW_SETTINGS, 0);
  // Each box is one bit, with 线段 as bit 0. Unchecking that one and checking the other six gives
  // 2+4+8+16+32+64 = 0x7E.
  EXPECT_EQ(g_bDrawToolBar, 0x7E);

  // kDragThenClick is for three-point tools: the drag gives two points and a separate click the
  // third.
  enum Gesture { kDrag, kDragThenClick, kClick };
  struct Case {
    int tool;
    Gesture gesture;
    int points;
    bool stays;
  };
  // The six tools marked true match the six bits set in 0x7E. The segment is false because its bit
  // was just cleared; the other false ones end after one drawing although every box but the
  // segment's is checked.
  const Case cases[] = {
      {DRAW_TOOL_SEGMENT, kDrag, 2, false},         {DRAW_TOOL_LINE, kDrag, 2, true},
      {DRAW_TOOL_RAY, kDrag, 2, true},              {DRAW_TOOL_RECT, kDrag, 2, true},
      {DRAW_TOOL_PARALLEL, kDragThenClick, 3, false}, {DRAW_TOOL_GOLDEN, kDrag, 2, false},
      {DRAW_TOOL_GANN, kDrag, 2, false},            {DRAW_TOOL_SPEED, kDrag, 2, false},
      {DRAW_TOOL_CHANNEL, kDragThenClick, 3, false}, {DRAW_TOOL_ELLIPSE, kDrag, 2, true},
      {DRAW_TOOL_GOLDEN_CIRCLES, kDrag, 2, false},  {DRAW_TOOL_GOLDEN_VERTICAL, kDrag, 2, false},
      {DRAW_TOOL_CYCLE, kDrag, 2, false},           {DRAW_TOOL_FIBONACCI, kClick, 1, false},
      {DRAW_TOOL_HORIZONTAL, kClick, 1, false},     {DRAW_TOOL_VERTICAL, kClick, 1, false},
      {DRAW_TOOL_RISE_MARK, kClick, 1, true},       {DRAW_TOOL_FALL_MARK, kClick, 1, true},
      {DRAW_TOOL_TEXT, kClick, 1, false},
  };
  for (const Case& k : cases) {
    // Drawings pile up over the loop, so each case counts from the number it found.
    const size_t before = price->m_drawings.size();
    frame_->SendMessage(WM_COMMAND, static_cast<WPARAM>(k.tool), 0);
    ASSERT_EQ(page->m_nDrawTool, k.tool);
    if (k.gesture == kClick) {
      // All cases reuse the same points and so land on earlier drawings; with a tool chosen, the
      // press must still make a new record and not grab an old one.
      Click(page, a);
    } else {
      Drag(page, a, b);
      if (k.gesture == kDragThenClick) {
        // The move without a button comes between the drag and the click, as a real mouse would
        // travel to the third point.
        page->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(c.x, c.y));
        page->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, c.y));
        page->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(c.x, c.y));
      }
    }
    ASSERT_EQ(price->m_drawings.size(), before + 1) << k.tool;
    const DrawingBytes& rec = price->m_drawings.back();
    EXPECT_EQ(+RecHead(rec)->tool, k.tool);
    EXPECT_EQ(RecPointCount(rec), k.points) << k.tool;
    EXPECT_EQ(page->m_nDrawTool, k.stays ? k.tool : 0) << k.tool;
    // Ends a tool that stayed, so the next case starts with none.
    page->SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(a.x, a.y));
  }
  Paint(page);
  KeepPagePicture(page, "drawings-every-tool.png");

  frame_->SendMessage(WM_COMMAND, DRAW_TOOL_DELETE_ALL, 0);
  // The command only chooses the tool; the drawings go with this click on the pane.
  Click(page, a);
  EXPECT_TRUE(price->m_drawings.empty()) << "全部删除";
  EXPECT_EQ(page->m_nDrawTool, 0);
}
