/*
 * Runs a view's print, direct print and preview commands without a user and checks the order of
 * the printing hooks, the pixels on each page and the PDF written. The view logs its hooks and
 * samples its own drawing, while the fixture hosts it in a popup window and installs an answerer
 * that plays the dialogs, supplying a button and a file name. An answerer has to be in place
 * before a command that asks for something, and the logs pile up within a test unless cleared.
 */
#include "platform/ui/answerer.h"
#include "platform/ui/dc.h"
#include "platform/ui/frame.h"
#include "platform/ui/print.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);

// Logs each printing hook and draws a red square at logical (10, 10) - (20, 20) on a page scaled
// two device pixels to the logical unit.
class CLoggingView : public CView {
 public:
  BOOL OnPreparePrinting(CPrintInfo* pInfo) override {
    log.push_back(pInfo->m_bPreview ? "prepare preview" : pInfo->m_bDirect ? "prepare direct" : "prepare");
    // The page limit has to be set before DoPreparePrinting, which receives the same pInfo; the
    // log entry comes first so that a cancelled job still shows "prepare".
    pInfo->SetMaxPage(maxPage);
    // Stopped here, a direct job sends nothing to whatever printer the machine has.
    return stopAfterPrepare ? FALSE : DoPreparePrinting(pInfo);
  }
  void OnBeginPrinting(CDC* pDC, CPrintInfo*) override {
    log.push_back("begin");
    pageWidth = pDC->GetDeviceCaps(HORZRES);
    pageDpi = pDC->GetDeviceCaps(LOGPIXELSX);
    pageMm = pDC->GetDeviceCaps(HORZSIZE);
  }
  void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo) override {
    CView::OnPrepareDC(pDC, pInfo);
    // Without a CPrintInfo the DC is not for printing, so the base mapping stays. For a page, one
    // logical unit becomes two device pixels.
    if (pInfo == nullptr) return;
    pDC->SetMapMode(MM_ANISOTROPIC);
    pDC->SetWindowExt(1, 1);
    pDC->SetViewportExt(2, 2);
  }
  void OnPrint(CDC* pDC, CPrintInfo* pInfo) override {
    log.push_back("page " + std::to_string(pInfo->m_nCurPage));
    drawWidth = pInfo->m_rectDraw.Width();
    pDC->FillSolidRect(CRect(10, 10, 20, 20), kRed);
    // Back to MM_TEXT so that GetPixel takes device pixels. The square from 10 to 20 covers device
    // pixels 20 to 39, so (20, 20) and (39, 39) are red and (40, 40) is not. The next page is
    // scaled again only because OnPrepareDC sets the mapping anew.
    pDC->SetMapMode(MM_TEXT);
    red.push_back(pDC->GetPixel(39, 39) == kRed && pDC->GetPixel(20, 20) == kRed && pDC->GetPixel(40, 40) != kRed);
    printing = pDC->IsPrinting();
  }
  void OnEndPrinting(CDC*, CPrintInfo*) override { log.push_back("end"); }
  void OnEndPrintPreview(CDC* pDC, CPrintInfo* pInfo, POINT point, CPreviewView* pView) override {
    log.push_back("end preview");
    CView::OnEndPrintPreview(pDC, pInfo, point, pView);
  }

  std::vector<std::string> log;
  std::vector<bool> red;
  UINT maxPage = 2;
  bool stopAfterPrepare = false;
  int pageWidth = 0, pageDpi = 0, pageMm = 0, drawWidth = 0;
  BOOL printing = FALSE;

 protected:
  DECLARE_MESSAGE_MAP()
};

// Both commands share one handler, which therefore has to tell from the command being handled
// whether the job is direct.
BEGIN_MESSAGE_MAP(CLoggingView, CView)
  ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
  ON_COMMAND(ID_FILE_PRINT_DIRECT, OnFilePrint)
END_MESSAGE_MAP()

class PrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host_.CreateEx(0, nullptr, "host", WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0));
    // The fixture never deletes the view: as usual for MFC views, it goes away with its window
    // when host_ is destroyed.
    view_ = new CLoggingView;
    CCreateContext context;
    ASSERT_TRUE(view_->Create(nullptr, nullptr, WS_VISIBLE, CRect(0, 0, 200, 100), &host_, AFX_IDW_PANE_FIRST, &context));
  }
  void TearDown() override {
    // Removed first, because the answerer holds a pointer to this fixture.
    SetAnswerer(nullptr);
    host_.DestroyWindow();
  }
  void Answer(AnswerKind kind, int answer, const std::string& file) {
    // Takes the place of an earlier answerer. A request of another kind is still recorded in asked
    // but gets IDCANCEL and no file name, so an unexpected dialog cancels instead of passing
    // unnoticed.
    SetAnswerer([kind, answer, file, this](const AnswerRequest& r) {
      asked.push_back(r.kind);
      if (r.kind == kind && r.fileName) *r.fileName = file.c_str();
      return r.kind == kind ? answer : IDCANCEL;
    });
  }
  // A file that does not exist reads as an empty string, which is how the cancelled job is
  // checked.
  static std::string Head(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.substr(0, 5);
  }

  CWnd host_;
  CLoggingView* view_ = nullptr;
  std::vector<AnswerKind> asked;
};

}  // namespace

TEST_F(PrintTest, PrintRunsTheHooksPerPageIntoThePdfChosen) {
  TempDir dir;
  std::string pdf = dir.File("out.pdf");
  Answer(AnswerKind::kPrint, IDOK, pdf);
  view_->OnFilePrint();
  EXPECT_EQ(view_->log, (std::vector<std::string>{"prepare", "begin", "page 1", "page 2", "end"}));
  EXPECT_EQ(view_->red, (std::vector<bool>{true, true})) << "the scaled square lands on the page's pixels";
  EXPECT_TRUE(view_->printing);
  EXPECT_EQ(Head(pdf), "%PDF-");
  // The page answers for the printer: its pixels at its resolution match its millimetres.
  EXPECT_GT(view_->pageWidth, 1000);
  // 25.4 mm make an inch: a page 210 mm wide at 300 dpi would be about 2480 pixels. The margin of
  // 3 absorbs rounding to whole millimetres.
  EXPECT_NEAR(view_->pageWidth, view_->pageMm * view_->pageDpi / 25.4, 3);
  EXPECT_NEAR(view_->drawWidth, view_->pageWidth / 2, 1) << "the draw rectangle is in logical units";
}

TEST_F(PrintTest, UnknownLengthPrintsOnePageAndCancelPrintsNothing) {
  TempDir dir;
  // 0xFFFF is the limit that stands for an unknown page count; the job must then stop after page 1
  // and not run on to 65535.
  view_->maxPage = 0xFFFF;
  Answer(AnswerKind::kPrint, IDOK, dir.File("one.pdf"));
  view_->OnFilePrint();
  EXPECT_EQ(view_->log, (std::vector<std::string>{"prepare", "begin", "page 1", "end"}));

  view_->log.clear();
  Answer(AnswerKind::kPrint, IDCANCEL, dir.File("none.pdf"));
  view_->OnFilePrint();
  EXPECT_EQ(view_->log, (std::vector<std::string>{"prepare"}));
  EXPECT_EQ(Head(dir.File("none.pdf")), "");
}

TEST_F(PrintTest, PreviewDrawsThePagesAndEndsThroughOnEndPrintPreview) {
  TempDir dir;
  std::string pdf = dir.File("preview.pdf");
  Answer(AnswerKind::kPrintPreview, IDOK, pdf);
  view_->OnFilePrintPreview();
  EXPECT_EQ(view_->log,
            (std::vector<std::string>{"prepare preview", "begin", "page 1", "page 2", "end preview", "end"}));
  EXPECT_EQ(asked, (std::vector<AnswerKind>{AnswerKind::kPrintPreview})) << "a preview asks for no printer";
  EXPECT_EQ(Head(pdf), "%PDF-");
}

TEST_F(PrintTest, PrintDirectCommandPrintsWithoutAskingForThePrinter) {
  Answer(AnswerKind::kPrint, IDCANCEL, "");
  view_->stopAfterPrepare = true;
  view_->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
  view_->SendMessage(WM_COMMAND, ID_FILE_PRINT);
  // Both jobs stop in OnPreparePrinting before DoPreparePrinting, so neither has asked anything
  // yet. Since asked is not cleared, its single entry below comes from the last command alone.
  EXPECT_EQ(view_->log, (std::vector<std::string>{"prepare direct", "prepare"}));
  view_->stopAfterPrepare = false;
  view_->log.clear();
  view_->SendMessage(WM_COMMAND, ID_FILE_PRINT);
  EXPECT_EQ(asked, (std::vector<AnswerKind>{AnswerKind::kPrint})) << "the plain command asks";
  EXPECT_EQ(view_->log, (std::vector<std::string>{"prepare"}));
}
