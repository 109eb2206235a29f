/*
 * Drives a page view through window messages, direct calls and hooks, then looks at three kinds of
 * evidence: the lines probe panes write to log_, the operations a recording DC received, and the
 * pixels in the page's back store. MakePage puts the page into page_ and AddProbe appends panes to
 * it. A test that goes through several pages destroys the current one and clears page_ before
 * making the next. Colours, hooks, the application title and the grid style are global, so a test
 * sets what it depends on before it acts.
 */
#include "pages/base_page_view.h"

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <string>
#include <vector>

#include "core/app_paths.h"
#include "core/frame_settings.h"
#include "core/message_windows.h"
#include "core/messages.h"
#include "core/sys_control.h"
#include "page_view_fixture.h"
#include "platform/comm/comm.h"
#include "platform/ui/answerer.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/recording_dc.h"
#include "platform/ui/wnd_p.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr COLORREF kBackground = RGB(0, 0, 40);  // scheme colour 1
constexpr COLORREF kReport = RGB(40, 0, 0);      // scheme colour 87
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);

// The colours are set after the base is ready, and removed after the base has torn down, so they
// are still there while it does so.
class BasePageView : public PageViewTest {
 protected:
  void SetUp() override {
    PageViewTest::SetUp();
    g_sysControl.m_colors.RemoveAll();
    g_sysControl.SetColor(1, kBackground, TRUE);
    g_sysControl.SetColor(87, kReport, TRUE);
  }
  void TearDown() override {
    PageViewTest::TearDown();
    g_sysControl.m_colors.RemoveAll();
  }
  // The page's own back store, where its paints land.
  QRgb Pixel(int x, int y) const { return page_->m_pImpl->surface->image.pixel(x, y) & 0xFFFFFF; }
  // COLORREF has red in its lowest byte and QRgb has blue there, so the channels must be taken
  // apart and packed again. The mask drops alpha, as Pixel does, which lets the two be compared
  // directly.
  static QRgb Rgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)) & 0xFFFFFF; }
};

// A printer page of A4 at 200 dots per inch, recording what is drawn.
class CRecordingPrinterDC : public CRecordingDC {
 public:
  // The printing flag is what separates this DC from the plain recording one, together with the
  // paper sizes below.
  CRecordingPrinterDC() { m_bPrinting = TRUE; }
  // The pixel sizes follow from the paper: 210 mm / 25.4 x 200 = 1653.5, taken as 1654, and 297 mm
  // gives 2338.6, taken as 2339. Other indices, the dots per inch among them, answer 200.
  int GetDeviceCaps(int nIndex) const override {
    switch (nIndex) {
      case HORZSIZE: return 210;
      case VERTSIZE: return 297;
      case HORZRES: return 1654;
      case VERTRES: return 2339;
      default: return 200;
    }
  }
};

// Keeps the entries that begin with the prefix, in log order. Searching backwards from position 0
// can match at the very start and nowhere else, so a pane name containing the word does not count.
std::vector<std::string> Only(const std::vector<std::string>& log, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& s : log) {
    if (s.rfind(prefix, 0) == 0) out.push_back(s);
  }
  return out;
}

}  // namespace

TEST_F(BasePageView, PanesAreDrawnHeadToTailAndHitTailFirst) {
  MakePage(RUNTIME_CLASS(CPlainPageView));
  CProbePane* under = AddProbe("under", CRect(0, 0, 200, 200));
  CProbePane* over = AddProbe("over", CRect(100, 100, 300, 300));
  // Built by hand because AddProbe appends, while this pane has to go in at the head. It shares
  // log_ so its drawing shows up in the same order list.
  CProbePane* first = new CProbePane("first", CRect(0, 0, 10, 10), 0, &log_);
  page_->AddPaneFirst(first);
  EXPECT_EQ(first->m_pDocument, page_->GetDocument());

  CRecordingDC dc;
  page_->DrawPanes(&dc, nullptr);
  EXPECT_EQ(Only(log_, "draw"), (std::vector<std::string>{"draw first", "draw under", "draw over"}));

  EXPECT_EQ(page_->ObjectAt(CPoint(150, 150)), over);
  // The point lies in both "first" (0 to 10) and "under" (0 to 200); the hit search runs from the
  // tail, so the pane drawn later wins.
  EXPECT_EQ(page_->ObjectAt(CPoint(5, 5)), under) << "the later of two panes under the point";
  EXPECT_EQ(page_->ObjectAt(CPoint(399, 299)), nullptr);
  over->m_bShown = FALSE;
  EXPECT_EQ(page_->ObjectAt(CPoint(150, 150)), under) << "a hidden pane is not hit";
  over->m_bShown = TRUE;
  // The style alone takes the pane out of hit testing although it is shown again, so the one
  // beneath is found.
  over->m_wStyle |= DOS_NO_INTERSECT;
  EXPECT_EQ(page_->ObjectAt(CPoint(150, 150)), under);

  // Removing gives the pane back without deleting it, so the test has to delete it. The two that
  // remain still belong to the page.
  page_->RemovePane(under);
  EXPECT_EQ(page_->m_panes.size(), 2u);
  EXPECT_TRUE(Only(log_, "delete").empty()) << "a removed pane is the caller's";
  delete under;
}

TEST_F(BasePageView, TheViewDestroysItsPanesAfterTellingThemAndClearsTheGrabbedDrawing) {
  CDrawObj grabbed;
  g_pSelectedDrawing = &grabbed;
  MakePage(RUNTIME_CLASS(CPlainPageView));
  EXPECT_EQ(g_pSelectedDrawing, nullptr) << "a new page view lets go of the drawing";
  AddProbe("a", CRect(0, 0, 1, 1));
  AddProbe("b", CRect(0, 0, 1, 1));
  // Grabbed again because creating the page has just cleared the pointer; without this the last
  // check would pass whatever the destruction does.
  g_pSelectedDrawing = &grabbed;
  page_->DestroyWindow();
  // The view is gone after DestroyWindow, so the pointer must not be used again.
  page_ = nullptr;
  // Both panes are told before either is deleted, so a pane may still reach another one while it
  // handles the news.
  EXPECT_EQ(log_, (std::vector<std::string>{"view destroyed a", "view destroyed b", "delete a", "delete b"}));
  EXPECT_EQ(g_pSelectedDrawing, nullptr);
}

TEST_F(BasePageView, DataEventsReachEveryPaneAndARefreshAfterAPageChangeSkipsFixedPanes) {
  MakePage(RUNTIME_CLASS(CPlainPageView));
  CProbePane* a = AddProbe("a", CRect(0, 0, 1, 1));
  CProbePane* fixed = AddProbe("fixed", CRect(0, 0, 1, 1));
  // This style marks the pane as fixed. It changes nothing for data events or a plain refresh and
  // counts when REFRESH_SKIP_FIXED is passed.
  fixed->m_wStyle |= DOS_TITLE_COLUMN;
  ST_CommEvent event{};
  EXPECT_EQ(page_->SendMessage(UM_COMM_EVENT, 0, reinterpret_cast<LPARAM>(&event)), 0);
  EXPECT_EQ(Only(log_, "data"), (std::vector<std::string>{"data a", "data fixed"}));
  // The panes receive the sender's own event by address, not a copy, so the pointer is good only
  // as long as the sender's event lives.
  EXPECT_EQ(a->m_lastEvent, &event);
  EXPECT_EQ(fixed->m_lastEvent, &event);

  page_->SendMessage(UM_REFRESH_PANES, 0, 0);
  EXPECT_EQ(Only(log_, "refresh"), (std::vector<std::string>{"refresh a", "refresh fixed"}));
  // Only reads the whole log, so the lines of the first refresh have to go before the second is
  // judged.
  log_.clear();
  page_->SendMessage(UM_REFRESH_PANES, 0, REFRESH_SKIP_FIXED);
  EXPECT_EQ(Only(log_, "refresh"), (std::vector<std::string>{"refresh a"}));
}

TEST_F(BasePageView, TheScreenPaintGoesThroughOneCopyOfTheClipBox) {
  MakePage(RUNTIME_CLASS(CPlainPageView));
  AddProbe("pane", CRect(50, 50, 150, 150), kRed);
  CRecordingDC dc;
  // The clip box is 100 by 50 at (10, 20), and the copy to the screen must cover exactly that.
  dc.IntersectClipRect(10, 20, 110, 70);
  // Taken beforehand because the page may have drawn its content already; what counts is the one
  // extra draw.
  const int contentDraws = page_->m_contentDraws;
  page_->OnDraw(&dc);
  ASSERT_EQ(dc.m_records.size(), 1u) << "the page and its panes are drawn into the memory bitmap";
  EXPECT_EQ(dc.m_records[0].op, DrawOp::kBitBlt);
  EXPECT_EQ(dc.m_records[0].rect, CRect(10, 20, 110, 70));
  // For a bit copy the record's format field holds the raster operation.
  EXPECT_EQ(dc.m_records[0].format, SRCCOPY);
  EXPECT_EQ(page_->m_contentDraws, contentDraws + 1);

  CRecordingDC unbounded;  // a clip box larger than any bitmap: nothing is drawn
  page_->OnDraw(&unbounded);
  EXPECT_TRUE(unbounded.m_records.empty());
}

TEST_F(BasePageView, APaintRedrawsOnlyTheInvalidPartOfTheWindow) {
  MakePage(RUNTIME_CLASS(CPlainPageView));
  CProbePane* pane = AddProbe("pane", CRect(50, 50, 150, 150), kRed);
  page_->Invalidate(FALSE);
  page_->UpdateWindow();
  EXPECT_EQ(Pixel(10, 10), Rgb(kBackground));
  EXPECT_EQ(Pixel(60, 60), Rgb(kRed));

  pane->m_color = kGreen;
  // InvalObj takes the area from the pane's own m_rcInvalid. The whole pane has turned green, but
  // just this 20 by 20 square may show it.
  pane->m_rcInvalid = CRect(100, 100, 120, 120);
  page_->InvalObj(pane);
  page_->UpdateWindow();
  EXPECT_EQ(Pixel(110, 110), Rgb(kGreen));
  EXPECT_EQ(Pixel(60, 60), Rgb(kRed)) << "outside the invalid rectangle nothing changed";
  // The edges of the square: 99 is one pixel before it and 120 is its right and bottom bound,
  // which a rectangle does not include.
  EXPECT_EQ(Pixel(99, 99), Rgb(kRed));
  EXPECT_EQ(Pixel(120, 120), Rgb(kRed));
}

// The paint bitmap and its DC are kept between paints: resized between paints, the page repaints
// whole at each new size, and pieces painted afterwards land where they are, each from the state a
// new DC has.
TEST_F(BasePageView, APageResizedBetweenPaintsRepaintsWholeAtItsNewSize) {
  MakePage(RUNTIME_CLASS(CPlainPageView));
  // Larger than the largest window size below, so the pane's colour must reach every corner.
  CProbePane* pane = AddProbe("pane", CRect(0, 0, 2000, 2000), kRed);
  page_->Invalidate(FALSE);
  page_->UpdateWindow();
  // Shrinks, stays the same and grows again, so a kept bitmap is met too large, fitting and too
  // small. The colour changes from round to round, so stale pixels would show.
  const struct {
    int cx, cy;
    COLORREF color;
  } sizes[] = {{640, 480, kGreen}, {120, 90, kRed}, {120, 90, kGreen}, {700, 500, kRed}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(std::to_string(s.cx) + "x" + std::to_string(s.cy));
    pane->m_color = s.color;
    CRect before;
    page_->GetClientRect(&before);
    page_->MoveWindow(0, 0, s.cx, s.cy);
    // Moving to the size it already has gives no reason to repaint, so the third round must
    // invalidate by itself or the new colour would not appear.
    if (before.Size() == CSize(s.cx, s.cy)) page_->Invalidate(FALSE);
    page_->UpdateWindow();
    ASSERT_EQ(page_->m_pImpl->surface->image.size(), QSize(s.cx, s.cy));
    for (const CPoint p : {CPoint(0, 0), CPoint(s.cx - 1, 0), CPoint(0, s.cy - 1), CPoint(s.cx - 1, s.cy - 1)})
      EXPECT_EQ(Pixel(p.x, p.y), Rgb(s.color)) << p.x << "," << p.y;
  }
  // Pieces one after another, each in a new colour: each lands where it is and nowhere else.
  const struct {
    CRect piece;
    COLORREF color;
  } pieces[] = {{CRect(650, 450, 680, 470), kGreen}, {CRect(1, 1, 11, 11), RGB(0, 0, 255)},
                {CRect(300, 200, 330, 260), RGB(255, 255, 0)}};
  for (const auto& p : pieces) {
    pane->m_color = p.color;
    // The pixel diagonally outside the lower left corner, read before the paint. For the first
    // piece that is (649, 470); the piece at (1, 1) still has a neighbour inside the window, at
    // (0, 11).
    const QRgb beside = Pixel(p.piece.left - 1, p.piece.bottom);
    page_->InvalidateRect(&p.piece, FALSE);
    page_->UpdateWindow();
    EXPECT_EQ(Pixel(p.piece.left, p.piece.top), Rgb(p.color));
    EXPECT_EQ(Pixel(p.piece.right - 1, p.piece.bottom - 1), Rgb(p.color));
    EXPECT_EQ(Pixel(p.piece.left - 1, p.piece.bottom), beside) << "only the piece";
  }
}

// The window's paint draws the page straight into its store; a memory DC still gets the page drawn
// through the page's buffer. Text, dashed lines and panes in pieces at odd places must come out the
// same both ways, and nothing outside the piece may change.
TEST_F(BasePageView, APiecePaintedIntoTheWindowHasThePixelsOfThePageDrawnThroughItsBuffer) {
  // The page is drawn once into a memory bitmap as the reference. Then pieces of the window are
  // repainted over a marker colour and compared with it pixel by pixel.
  MakePage(RUNTIME_CLASS(CPlainPageView), PAGE_REPORT);
  CDrawTable* table = AddTableFirst();
  {
    // The block ends the DC's life before the page paints; the same is done for the fill below.
    CClientDC dc(page_);
    table->SetCellText(0, 0, "600519 12.34", &dc, 1);
    table->SetCellText(1, 0, "-0.56%", &dc, 1);
  }
  AddProbe("red", CRect(50, 50, 150, 150), kRed);
  AddProbe("green", CRect(140, 140, 333, 251), kGreen);
  page_->Invalidate(FALSE);
  page_->UpdateWindow();

  CDC memory;
  CBitmap bits;
  memory.CreateCompatibleDC(nullptr);
  bits.CreateCompatibleBitmap(&memory, 400, 300);
  memory.SelectObject(&bits);
  page_->OnPrepareDC(&memory, nullptr);
  page_->OnDraw(&memory);

  // Magenta is not among the colours given to the panes and background here. A pixel still magenta
  // inside the piece was missed, and one changed outside it was painted by mistake.
  constexpr COLORREF kStale = RGB(255, 0, 255);
  // The whole page, a small odd-sized piece near the top, one across the corner where the red and
  // green panes overlap, and a strip two pixels wide.
  for (const CRect piece : {CRect(0, 0, 400, 300), CRect(3, 1, 97, 23), CRect(137, 131, 211, 257), CRect(199, 0, 201, 300)}) {
    {
      CClientDC dc(page_);
      dc.FillSolidRect(0, 0, 400, 300, kStale);
    }
    page_->InvalidateRect(&piece, FALSE);
    page_->UpdateWindow();
    int wrong = 0;
    for (int y = 0; y < 300; ++y) {
      for (int x = 0; x < 400; ++x) {
        const QRgb want = piece.PtInRect(CPoint(x, y)) ? Rgb(memory.GetPixel(x, y)) : Rgb(kStale);
        // Every mismatch is counted, but the position is reported for the first one alone, so a
        // bad piece does not print up to 120000 failures.
        if (Pixel(x, y) != want && wrong++ == 0) ADD_FAILURE() << "piece " << piece.left << "," << piece.top << " at " << x << "," << y;
      }
    }
    EXPECT_EQ(wrong, 0) << "piece " << piece.left << "," << piece.top;
  }
}

// The pane spans 150 to 250 down the page. Scrolled by 100 it appears at 50 to 150 in the window,
// so row 149 is its last and row 150 is background again.
TEST_F(BasePageView, AScrolledPagePaintsItsPanesWhereTheScrollPutsThem) {
  MakePage(RUNTIME_CLASS(CPlainPageView));
  AddProbe("pane", CRect(50, 150, 150, 250), kRed);
  page_->SetScrollSizes(MM_TEXT, CSize(2000, 2000));
  page_->ScrollToPosition(CPoint(0, 100));
  ASSERT_EQ(page_->GetScrollPosition(), CPoint(0, 100));
  page_->Invalidate(FALSE);
  page_->UpdateWindow();
  EXPECT_EQ(Pixel(60, 40), Rgb(kBackground));
  EXPECT_EQ(Pixel(60, 60), Rgb(kRed));
  EXPECT_EQ(Pixel(60, 149), Rgb(kRed));
  EXPECT_EQ(Pixel(60, 150), Rgb(kBackground));
}

TEST_F(BasePageView, ReportAndRankingPagesPaintTheirOwnBackground) {
  // The sampled point (200, 150) is free of panes because none are added, so it shows the page
  // type's own background. The type is given to MakePage, hence a new page for each case.
  struct Case {
    uint16_t type;
    COLORREF back;
  } cases[] = {{PAGE_REPORT, kReport}, {0x70, kReport}, {PAGE_RANKING, kReport}, {PAGE_KLINE, kBackground},
               {PAGE_BLANK, kBackground}};
  for (const Case& c : cases) {
    MakePage(RUNTIME_CLASS(CPlainPageView), c.type);
    page_->Invalidate(FALSE);
    page_->UpdateWindow();
    EXPECT_EQ(Pixel(200, 150), Rgb(c.back)) << "type " << c.type;
    page_->DestroyWindow();
    page_ = nullptr;
  }
}

TEST_F(BasePageView, PrintingDrawsDirectlyAtOneAndAHalfTimesTheScreenSize) {
  // The two resolutions differ so that mixing up the axes would change the result. Across, 210 /
  // 25.4 x 1.5 x 96 = 1190.55 and down, 297 / 25.4 x 1.5 x 120 = 2104.7; the fractions are cut
  // off, giving 1190 by 2104.
  g_pageViewHooks.screenLogPixels = [] { return CSize(96, 120); };
  MakePage(RUNTIME_CLASS(CPlainPageView));
  AddProbe("pane", CRect(50, 50, 150, 150), kRed);
  CRecordingPrinterDC dc;
  CPrintInfo info;
  page_->OnPrepareDC(&dc, &info);
  EXPECT_EQ(dc.GetMapMode(), MM_ANISOTROPIC);
  // 210 mm = 8.27 inch, x 1.5 x 96 dots; 297 mm x 1.5 x 120 dots.
  EXPECT_EQ(dc.GetWindowExt(), CSize(1190, 2104));
  EXPECT_EQ(dc.GetViewportExt(), CSize(1654, 2339));

  page_->OnDraw(&dc);
  // Unlike on the screen there is no bitmap copy: background, content and pane arrive as separate
  // records in this order. The assertion guards the indexing that follows.
  ASSERT_GE(dc.m_records.size(), 3u);
  EXPECT_EQ(dc.m_records[0].op, DrawOp::kFillRect);
  EXPECT_EQ(dc.m_records[0].color, kBackground);
  EXPECT_EQ(dc.m_records[1].text, "content");
  EXPECT_EQ(dc.m_records[2].color, kRed);
  // 50 and 150 times 1654 / 1190 across, times 2339 / 2104 down, rounded.
  EXPECT_EQ(dc.m_records[2].rect, CRect(69, 56, 208, 167)) << "the pane's rectangle scaled to the page";

  // Without print information an ordinary DC keeps the pixel mapping, so nothing is scaled on the
  // screen.
  CRecordingDC screen;
  page_->OnPrepareDC(&screen, nullptr);
  EXPECT_EQ(screen.GetMapMode(), MM_TEXT);
}

TEST_F(BasePageView, PrintAndPreviewWriteThePageAndTheFrameKnowsOfThePreview) {
  TempDir dir("page-print-");
  const std::string printed = (dir.Path() / "print.pdf").string();
  const std::string previewed = (dir.Path() / "preview.pdf").string();
  // Stands in for the file dialogs: it fills in a name according to the kind of request and
  // accepts with IDOK. It captures local strings, so it has to be unset before they go.
  SetAnswerer([&](const AnswerRequest& r) {
    if (r.fileName != nullptr) *r.fileName = r.kind == AnswerKind::kPrint ? printed.c_str() : previewed.c_str();
    return IDOK;
  });
  // Static so that the hook below can reach it without a capture, and therefore emptied by hand
  // first.
  static std::vector<BOOL> modes;
  modes.clear();
  g_pagePaneHooks.setPrintPreviewMode = [](BOOL on) { modes.push_back(on); };
  MakePage(RUNTIME_CLASS(CPlainPageView));
  AddProbe("pane", CRect(50, 50, 150, 150), kRed);
  Command(ID_FILE_PRINT);
  Command(ID_FILE_PRINT_PREVIEW);
  SetAnswerer(nullptr);
  EXPECT_GT(std::filesystem::file_size(printed), 0u);
  EXPECT_GT(std::filesystem::file_size(previewed), 0u);
  // Printing leaves the frame's mode alone; the preview switches it on and then off, which makes
  // two entries for two commands.
  EXPECT_EQ(modes, (std::vector<BOOL>{TRUE, FALSE}));
  EXPECT_EQ(Only(log_, "draw").size(), 2u);
}

TEST_F(BasePageView, ConversionsFollowTheScrollPositionAndScrollToRectKeepsAMargin) {
  MakePage(RUNTIME_CLASS(CPlainPageView));
  CRect client;
  page_->GetClientRect(&client);
  CRect logical;
  page_->GetLogicalClientRect(&logical);
  EXPECT_EQ(logical, client) << "a page sized to its client does not scroll";
  page_->ScrollToRect(0, 500, 10, 520);
  EXPECT_EQ(page_->GetScrollPosition(), CPoint(0, 0));

  page_->SetScrollSizes(MM_TEXT, CSize(2000, 2000));
  // Read again because the scroll bars that come with the larger page take room from the client
  // area.
  page_->GetClientRect(&client);
  page_->ScrollToRect(10, 10, 20, 20);
  EXPECT_EQ(page_->GetScrollPosition(), CPoint(0, 0)) << "already visible";
  page_->ScrollToRect(0, 500, 10, 520);
  // The target lies below the view, so its bottom edge ends up 16 pixels above the client's
  // bottom. With a client 280 high this would be 520 - 280 + 16 = 256.
  EXPECT_EQ(page_->GetScrollPosition(), CPoint(0, 520 - client.bottom + 16));
  const int y = page_->GetScrollPosition().y;
  page_->ScrollToRect(0, y + 100, 10, y + 110);
  EXPECT_EQ(page_->GetScrollPosition().y, y);
  // Now the target lies above the view, so the margin goes over its top edge: 200 - 16 = 184. The
  // conversions below depend on this position.
  page_->ScrollToRect(0, 200, 10, 220);
  EXPECT_EQ(page_->GetScrollPosition(), CPoint(0, 200 - 16));

  CPoint p(30, 300);
  page_->LogicalToDevicePoint(&p);
  EXPECT_EQ(p, CPoint(30, 300 - 184));
  page_->DeviceToLogicalPoint(&p);
  EXPECT_EQ(p, CPoint(30, 300));
  // Left and right, top and bottom are given swapped. The result is put in order as well as
  // shifted by 184: 400 becomes 216 and 300 becomes 116, which is then the top.
  CRect r(40, 400, 10, 300);
  page_->LogicalToDeviceRect(&r);
  EXPECT_EQ(r, CRect(10, 116, 40, 216)) << "normalised";
  page_->DeviceToLogicalRect(&r);
  EXPECT_EQ(r, CRect(10, 300, 40, 400));
  page_->GetLogicalClientRect(&logical);
  EXPECT_EQ(logical, CRect(0, 184, client.right, 184 + client.bottom));
}

TEST_F(BasePageView, TheCaptionIsTheApplicationTitleThenThePageTitle) {
  // The application title is global, so it is saved here and put back at the end.
  const CString saved = g_strAppTitle;
  g_strAppTitle = "青砾朔禾 测试";
  struct Case {
    CRuntimeClass* pageClass;
    const char* caption;
  } cases[] = {{RUNTIME_CLASS(CTechAnalisysPageView), "青砾朔禾 测试-技术分析"},
               {RUNTIME_CLASS(CBigTechAnalisysPageView), "青砾朔禾 测试-大盘技术分析"},
               {RUNTIME_CLASS(CQhTickPageView), "青砾朔禾 测试-Tick图表"},
               {RUNTIME_CLASS(CQhTechCompView), "青砾朔禾 测试-多合约分析(套利分析)"},
               {RUNTIME_CLASS(CLeadPageView), "青砾朔禾 测试-技术分析"}};
  for (const Case& c : cases) {
    MakePage(c.pageClass);
    page_->SetChartPageTitle();
    CString caption;
    // The caption belongs to the frame, not to the page, so it is read there after the page has
    // set it.
    frame_->GetWindowText(caption);
    EXPECT_EQ(caption, c.caption);
    page_->DestroyWindow();
    page_ = nullptr;
  }
  MakePage(RUNTIME_CLASS(CPlainPageView));
  // The plain page has no title of its own, which leaves the application title standing alone.
  page_->UpdateFrameTitle();
  CString caption;
  frame_->GetWindowText(caption);
  EXPECT_EQ(caption, "青砾朔禾 测试") << "no title, no dash";
  g_strAppTitle = saved;
}

TEST_F(BasePageView, TakingTheFocusSetsTheCaptionAndTellsTheTradePanel) {
  const CString saved = g_strAppTitle;
  g_strAppTitle = "青砾朔禾";
  // Static because the hook's lambda captures nothing.
  static int told;
  told = 0;
  g_pagePaneHooks.pageTookFocus = [] { ++told; };
  MakePage(RUNTIME_CLASS(CPlainPageView));
  told = 0;  // the new window may have had the focus already
  page_->m_strTitle = "行情报价";
  // Sent straight to the window, so the handler runs whether or not the system gives the page the
  // focus.
  page_->SendMessage(WM_SETFOCUS, 0, 0);
  CString caption;
  frame_->GetWindowText(caption);
  EXPECT_EQ(caption, "青砾朔禾-行情报价");
  EXPECT_EQ(told, 1);
  g_strAppTitle = saved;
}

TEST_F(BasePageView, APageSizedToItsClientFollowsItWithoutScrollBars) {
  MakePage(RUNTIME_CLASS(CPlainPageView));
  // Emptied so that the last entry is sure to come from this move and not from the creation.
  page_->m_pageSizes.clear();
  page_->MoveWindow(0, 0, 200, 120);
  CRect client;
  page_->GetClientRect(&client);
  EXPECT_EQ(client, CRect(0, 0, 200, 120)) << "a smaller page shows no bars";
  ASSERT_FALSE(page_->m_pageSizes.empty());
  EXPECT_EQ(page_->m_pageSizes.back(), (CProbePage::PageSize{200, 120, TRUE}));
  EXPECT_EQ(page_->GetTotalSize(), CSize(200, 120));

  // The page is now larger than its window, so resizing the window must leave the page size alone.
  // The client becomes narrower than 300 because a vertical bar takes part of it.
  page_->SetScrollSizes(MM_TEXT, CSize(1000, 1000));
  page_->MoveWindow(0, 0, 300, 200);
  EXPECT_EQ(page_->GetTotalSize(), CSize(1000, 1000)) << "a page made larger keeps its size and scrolls";
  page_->GetClientRect(&client);
  EXPECT_LT(client.Width(), 300);

  // Created directly instead of through MakePage, so it gets no initial update. Moving it does
  // send a size change, and that must not start a layout.
  CProbePage* unsized = new CPlainPageView;
  ASSERT_TRUE(unsized->CreateEx(0, nullptr, nullptr, WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
  unsized->MoveWindow(0, 0, 150, 150);
  EXPECT_TRUE(unsized->m_pageSizes.empty()) << "nothing is laid out before the initial update";
  unsized->DestroyWindow();
}

TEST_F(BasePageView, ActivationIsRememberedAndRedrawsThePaneTree) {
  static int redraws;
  redraws = 0;
  g_pageViewHooks.redrawPaneTree = [] { ++redraws; };
  MakePage(RUNTIME_CLASS(CPlainPageView));
  EXPECT_FALSE(page_->m_bActive);
  // Activation and deactivation each redraw the tree once, which gives the count of 2 at the end.
  page_->OnActivateView(TRUE, page_, nullptr);
  EXPECT_TRUE(page_->m_bActive);
  page_->OnActivateView(FALSE, nullptr, page_);
  EXPECT_FALSE(page_->m_bActive);
  EXPECT_EQ(redraws, 2);
}

TEST_F(BasePageView, OnlyTablesExpireTheirHighlightsOnTheTick) {
  MakePage(RUNTIME_CLASS(CPlainPageView));
  CProbePane* title = AddProbe("title", CRect(0, 0, 1, 1));
  CDrawTable* table = AddTableFirst();
  table->m_rcLayout = CRect(0, 0, 50, 50);
  table->m_bHighlight = 1;
  // Row and column get sizes so that the cell has an area. With an empty cell the comparison at
  // the end could hold without anything having been repainted.
  static_cast<ST_TableLine*>(table->m_cols[0])->size = 30;
  static_cast<ST_TableLine*>(table->m_rows[0])->size = 20;
  table->m_changeTimes.Add(5);
  CRect cell;
  ASSERT_TRUE(table->GetCellRect(0, 0, &cell));
  ASSERT_FALSE(cell.IsRectEmpty());
  // Both areas are cleared after the setup, so what is found later comes from the tick.
  title->m_rcInvalid = table->m_rcInvalid = CRect();
  // The change was noted at second 5, so this time is one second beyond the highlight period.
  page_->TickTables(5 + g_nHighlightSeconds + 1);
  EXPECT_EQ(table->m_rcInvalid, cell) << "the expired highlight is repainted";
  EXPECT_TRUE(title->m_rcInvalid.IsRectNull());
}

TEST_F(BasePageView, GridLinesGoToTheTableOfAListPageOnly) {
  const int saved = g_nGridStyle;
  // With style 1 rows get a solid line and columns none. A table left alone keeps the dashes it
  // started with, which is how the unchanged cases are told apart.
  g_nGridStyle = 1;
  struct Case {
    uint16_t type;
    int32_t param;
    bool changed;
  } cases[] = {{PAGE_REPORT, 0, true}, {PAGE_RANKING, 0, true}, {PAGE_RANKING, RANKING_NINE_PANELS, false},
               {PAGE_KLINE, 0, false}};
  for (const Case& c : cases) {
    MakePage(RUNTIME_CLASS(CPlainPageView), c.type);
    // The ranking page with nine panels has the same type as the plain one, so the parameter alone
    // excludes it.
    page_->m_pageDesc.param = c.param;
    CDrawTable* table = AddTableFirst();
    page_->ApplyGridLines(TRUE);
    const auto* row = static_cast<const ST_TableLine*>(table->m_rows[0]);
    const auto* col = static_cast<const ST_TableLine*>(table->m_cols[0]);
    EXPECT_EQ(row->pen.style, c.changed ? PS_SOLID : PS_DASH) << "type " << c.type << " param " << c.param;
    EXPECT_EQ(col->pen.style, c.changed ? PS_NULL : PS_DASH) << "type " << c.type << " param " << c.param;
    page_->DestroyWindow();
    page_ = nullptr;
  }
  MakePage(RUNTIME_CLASS(CPlainPageView), PAGE_REPORT);
  // These two calls have no result to compare; they pass when the missing pane and the pane that
  // is no table are got over without a crash.
  page_->ApplyGridLines(TRUE);  // no pane: nothing to do
  AddProbe("title", CRect(0, 0, 1, 1));
  page_->ApplyGridLines(TRUE);  // a first pane that is no table is left alone
  g_nGridStyle = saved;
}

TEST_F(BasePageView, ARubberBandShowsWhileDraggedLeavesNoTraceAndSelectsThePanesItMeets) {
  MakePage(RUNTIME_CLASS(CPlainPageView));
  page_->m_bActive = TRUE;
  CProbePane* a = AddProbe("a", CRect(20, 20, 60, 60), kRed);
  CProbePane* b = AddProbe("b", CRect(100, 20, 140, 60), kGreen);
  CProbePane* far = AddProbe("far", CRect(300, 200, 340, 240), kRed);
  // Painted before the drag, so that the pixels counted below start from a finished page.
  page_->Invalidate();
  PumpMessages();
  // Pixels of the row (or column) at that place, along a stretch, that are not the background.
  auto marked = [this](int x0, int y0, int dx, int dy, int n) {
    int count = 0;
    for (int i = 0; i < n; ++i) count += Pixel(x0 + i * dx, y0 + i * dy) != Rgb(kBackground);
    return count;
  };
  auto at = [](int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); };
  // The press is on empty background at (80, 10), which starts a band and not a move of panes.
  page_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(80, 10));
  ASSERT_EQ(page_->m_nMouseState, MOUSE_RUBBER_BAND);
  page_->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, at(150, 70));
  // The band spans 80 to 150, so its right edge is column 149. Pane "b" ends at 140, so anything
  // but background in that column belongs to the band.
  EXPECT_GT(marked(149, 11, 0, 1, 58), 0) << "the band's right edge is drawn";
  // Back across the starting point: the band now runs from 10 to 80, with its corners the other
  // way round.
  page_->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, at(10, 70));
  EXPECT_EQ(marked(149, 11, 0, 1, 58), 0) << "the band of the earlier move is erased";
  // Row 69 is the bottom edge, looked at from column 61 to 78, which is right of pane "a" and
  // below it, so no pane colour is counted.
  EXPECT_GT(marked(61, 69, 1, 0, 18), 0) << "the new band's bottom edge is drawn";
  page_->SendMessage(WM_LBUTTONUP, 0, at(10, 70));
  EXPECT_EQ(marked(61, 69, 1, 0, 18), 0) << "releasing erases the band";
  // The final band, 10 to 80 across and 10 to 70 down, is what decides. Pane "b" was covered by
  // the first move but is outside now.
  EXPECT_TRUE(page_->IsSelected(a));
  EXPECT_FALSE(page_->IsSelected(b)) << "the band ended left of it";
  EXPECT_FALSE(page_->IsSelected(far));
  EXPECT_EQ(page_->m_nMouseState, MOUSE_IDLE);
}

namespace {

// Packs a point as mouse messages carry it, x in the low word and y in the high word.
LPARAM At(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

}  // namespace

// A drag moves the selected panes that may move, and a drag on a handle resizes a pane that may be
// resized; the others stay.
TEST_F(BasePageView, DraggedPanesMoveOrResizeAsTheirStylesAllow) {
  MakePage(RUNTIME_CLASS(CPlainPageView));
  page_->m_bActive = TRUE;
  CProbePane* movable = AddProbe("movable", CRect(20, 20, 60, 60));
  CProbePane* fixed = AddProbe("fixed", CRect(100, 20, 140, 60));
  CProbePane* sizable = AddProbe("sizable", CRect(200, 100, 260, 160));
  movable->m_wStyle |= DOS_MOVABLE;
  sizable->m_wStyle |= DOS_RESIZABLE;
  page_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(30, 30));
  EXPECT_EQ(page_->m_nMouseState, MOUSE_MOVE_PANES);
  page_->SendMessage(WM_LBUTTONUP, 0, At(30, 30));
  // With Shift the second press adds "fixed" to the selection, so the drag applies to both panes
  // and their styles decide which one moves.
  page_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, At(110, 30));
  page_->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(120, 35));
  page_->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(125, 40));
  page_->SendMessage(WM_LBUTTONUP, 0, At(125, 40));
  // The steps are (10, 5) and (5, 5), together (15, 10), so 20, 20 becomes 35, 30 and the size
  // stays.
  EXPECT_EQ(movable->m_position, CRect(35, 30, 75, 70)) << "moved by the whole drag, step by step";
  EXPECT_EQ(fixed->m_position, CRect(100, 20, 140, 60));

  // A plain click in the middle selects the pane first, so that the next press lands on a handle
  // of a selected pane.
  page_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(230, 130));
  page_->SendMessage(WM_LBUTTONUP, 0, At(230, 130));
  const CRect handle = sizable->GetHandleRect(1, page_);
  page_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(handle.CenterPoint().x, handle.CenterPoint().y));
  EXPECT_EQ(page_->m_nMouseState, MOUSE_RESIZE_PANE);
  page_->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(190, 80));
  page_->SendMessage(WM_LBUTTONUP, 0, At(190, 80));
  // Left and top go to the release point while right and bottom stay at 260 and 160.
  EXPECT_EQ(sizable->m_position, CRect(190, 80, 260, 160)) << "the top-left handle follows";
  EXPECT_EQ(page_->m_nMouseState, MOUSE_IDLE);
}

namespace {

// What one call of the interval hook was given: both ends of the drag and whether the left button
// made it.
struct Interval {
  CPoint from, to;
  BOOL left;
};
// At file scope because the hooks' lambdas capture nothing. The contents last from test to test,
// so a test that counts clears them first.
std::vector<Interval> g_intervals;
int g_hintDoubleClicks = 0;
// Points to a popup owned by the test that sets it.
CHintPopup* g_popup = nullptr;

}  // namespace

// A right drag over a chart page beyond five pixels is an interval for the chart and opens no menu;
// a shorter one is a right click.
TEST_F(BasePageView, ARightDragOverAChartIsAnIntervalAndAShortOneARightClick) {
  int menus = 0;
  // Counts the menus that would open and answers 0, so no command is chosen. It refers to a local
  // variable and must be unset before the test returns.
  SetAnswerer([&](const AnswerRequest& r) {
    if (r.kind == AnswerKind::kPopupMenu) ++menus;
    return 0;
  });
  g_intervals.clear();
  g_pagePaneHooks.intervalStat = [](CBasePageView*, CPoint from, CPoint to, BOOL left) {
    g_intervals.push_back({from, to, left});
  };
  MakePage(RUNTIME_CLASS(CTechAnalisysPageView));
  page_->m_bActive = TRUE;
  struct Case {
    CPoint to;
    size_t intervals;
    int menus;
  };
  // The distance is the sum across and down: 3 + 2 = 5 is still a click, 4 + 2 = 6 is a drag. The
  // expected numbers are running totals, so the second case keeps the one menu of the first.
  const Case cases[] = {{CPoint(53, 52), 0, 1}, {CPoint(54, 52), 1, 1}};
  for (const Case& c : cases) {
    page_->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, At(50, 50));
    EXPECT_EQ(page_->m_nMouseState, MOUSE_RIGHT_DRAG);
    page_->SendMessage(WM_MOUSEMOVE, MK_RBUTTON, At(c.to.x, c.to.y));
    page_->SendMessage(WM_RBUTTONUP, 0, At(c.to.x, c.to.y));
    // Handles what the release has left in the queue before the menus are counted.
    PumpMessages();
    EXPECT_EQ(page_->m_nMouseState, MOUSE_IDLE);
    EXPECT_EQ(g_intervals.size(), c.intervals) << c.to.x;
    EXPECT_EQ(menus, c.menus) << c.to.x;
  }
  ASSERT_EQ(g_intervals.size(), 1u);
  EXPECT_EQ(g_intervals[0].from, CPoint(50, 50));
  EXPECT_EQ(g_intervals[0].to, CPoint(54, 52));
  EXPECT_FALSE(g_intervals[0].left);
  page_->DestroyWindow();
  page_ = nullptr;
  MakePage(RUNTIME_CLASS(CPlainPageView));
  page_->m_bActive = TRUE;
  page_->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, At(50, 50));
  EXPECT_EQ(page_->m_nMouseState, MOUSE_IDLE) << "only chart pages take a right drag";
  SetAnswerer(nullptr);
}

// A move that shows no hover tip hides the shown hint popup; while it shows, a press starts no
// gesture and a double click goes to the chart and hides it.
TEST_F(BasePageView, TheHintPopupHidesOnAMoveWithoutATipAndTakesTheDoubleClick) {
  MakePage(RUNTIME_CLASS(CPlainPageView));
  page_->m_bActive = TRUE;
  // The popup's window is the frame's business; the page reads and clears its shown flag.
  CHintPopup popup;
  g_popup = &popup;
  // Must be unset at the end, because the popup lives on this test's stack.
  g_pageViewHooks.hintPopup = [] { return g_popup; };
  static BOOL tipShown = TRUE;
  g_pagePaneHooks.hoverTip = [](CBasePageView*, CPoint) { return tipShown; };
  g_hintDoubleClicks = 0;
  g_pagePaneHooks.hintDoubleClick = [](CBasePageView*) { ++g_hintDoubleClicks; };
  popup.m_bShown = 1;
  tipShown = TRUE;
  page_->SendMessage(WM_MOUSEMOVE, 0, At(40, 40));
  EXPECT_TRUE(popup.m_bShown) << "the chart showed a tip";
  page_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(40, 40));
  // The release and the double click follow from the idle state, so the popup's double click is
  // not mixed with a gesture.
  EXPECT_EQ(page_->m_nMouseState, MOUSE_IDLE);
  page_->SendMessage(WM_LBUTTONUP, 0, At(40, 40));
  page_->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, At(40, 40));
  EXPECT_EQ(g_hintDoubleClicks, 1);
  EXPECT_FALSE(popup.m_bShown);
  // Shown again by hand, since the double click has just hidden it, to test the move alone.
  popup.m_bShown = 1;
  tipShown = FALSE;
  page_->SendMessage(WM_MOUSEMOVE, 0, At(60, 40));
  EXPECT_FALSE(popup.m_bShown);
  g_pageViewHooks.hintPopup = nullptr;
}

// A left drag that starts on a chart pane is an interval for the chart beyond five pixels, and the
// chart stays where it is.
TEST_F(BasePageView, ALeftDragOverAChartPaneIsAnIntervalBeyondFivePixels) {
  g_intervals.clear();
  g_pagePaneHooks.intervalStat = [](CBasePageView*, CPoint from, CPoint to, BOOL left) {
    g_intervals.push_back({from, to, left});
  };
  // Null until the pane exists, so the hook reports no chart while the page is being made.
  static CDrawObj* chart = nullptr;
  g_pagePaneHooks.chartPaneAt = [](CBasePageView*, CPoint) { return chart; };
  MakePage(RUNTIME_CLASS(CTechAnalisysPageView));
  page_->m_bActive = TRUE;
  chart = AddProbe("chart", CRect(0, 0, 300, 200));
  // The pane is allowed to move, so its unchanged position at the end shows that a press on a
  // chart starts an interval and not a move.
  chart->m_wStyle |= DOS_MOVABLE;
  // From x = 50 the drags end at 55 and 56, and the second alone goes beyond five pixels.
  for (int dx : {5, 6}) {
    page_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(50, 50));
    EXPECT_EQ(page_->m_nMouseState, MOUSE_CHART_DRAG);
    page_->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(50 + dx, 50));
    page_->SendMessage(WM_LBUTTONUP, 0, At(50 + dx, 50));
    EXPECT_EQ(page_->m_nMouseState, MOUSE_IDLE);
  }
  ASSERT_EQ(g_intervals.size(), 1u) << "five pixels are no interval, six are";
  EXPECT_EQ(g_intervals[0].to, CPoint(56, 50));
  EXPECT_TRUE(g_intervals[0].left);
  EXPECT_EQ(chart->m_position, CRect(0, 0, 300, 200));
  // The static outlives the page and its panes, so it must not keep pointing at one.
  chart = nullptr;
}
