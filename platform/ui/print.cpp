/*
 * Prints views and plain windows page by page: a page is drawn into an image through CPrinterDC,
 * then the image is painted onto the QPrinter. DoPreparePrinting or PrintDocument first makes the
 * PrintTarget that owns the printer, and the DC is built after that. For a view, RenderPages runs
 * OnPrepareDC and OnPrint on each page, between OnBeginPrinting and the closing call. View
 * handlers may destroy the view, so its window handle is saved first and tested before the view is
 * used again.
 */
#include "platform/ui/print.h"

#include "platform/afx/path.h"
#include "platform/ui/answerer.h"
#include "platform/ui/dc_p.h"
#include "platform/ui/frame.h"
#include "platform/ui/wnd_p.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTemporaryDir>

#include <algorithm>

namespace {

// Pages are drawn into an RGB picture of the page first: fine enough for print, small enough
// for one page in memory.
constexpr int kPrintDpi = 200;

}  // namespace

struct PrintTarget {
  QPrinter printer{QPrinter::ScreenResolution};
  QTemporaryDir scratch;  // where a preview answered without a file writes its pages
};

namespace {

// A page of the target's printer: the DC draws on a white picture of the printable area, and
// answers the device questions for that printer.
class CPrinterDC : public CDC {
 public:
  // Size and resolution are read once, so the printer has to be chosen and set up before the DC is
  // made. A printable width of 8 inches at 200 dpi gives 1600 pixels.
  explicit CPrinterDC(QPrinter& printer) {
    QPageLayout layout = printer.pageLayout();
    m_pixels = layout.paintRectPixels(printer.resolution()).size();
    m_millimetres = layout.paintRect(QPageLayout::Millimeter).size();
    m_dpi = printer.resolution();
    AttachSurface(std::make_shared<DrawSurface>(m_pixels, Qt::white), nullptr);
    m_bPrinting = TRUE;
  }

  // All pages share one image, wiped here. EndPainting comes before the image is touched directly,
  // for the wipe here and for the read in Page().
  void StartPage() {
    m_surface->EndPainting();
    m_surface->image.fill(Qt::white);
  }

  // The reference is to the shared image, so it has to be used before the next StartPage.
  const QImage& Page() {
    m_surface->EndPainting();
    return m_surface->image;
  }

  // Sizes are those of the printable area, not of the paper: 8 inches at 200 dpi answer 1600 for
  // HORZRES and 203 for HORZSIZE.
  int GetDeviceCaps(int nIndex) const override {
    switch (nIndex) {
      case LOGPIXELSX:
      case LOGPIXELSY: return m_dpi;
      case HORZRES: return m_pixels.width();
      case VERTRES: return m_pixels.height();
      case HORZSIZE: return qRound(m_millimetres.width());
      case VERTSIZE: return qRound(m_millimetres.height());
      default: return 0;
    }
  }

 private:
  QSize m_pixels;
  QSizeF m_millimetres;
  int m_dpi = kPrintDpi;
};

// Draws the pages of the job onto printer (none when it could not begin). Stops when the view
// ends the job or its window goes.
void RenderPages(CView* view, CPrintInfo& info, CPrinterDC& dc, QPrinter& printer) {
  HWND self = view->GetSafeHwnd();
  QPainter painter;
  bool open = painter.begin(&printer);
  bool first = true;
  // Fixed before the first page, so a maximum changed by a handler during the job has no effect. A
  // range of 2 to 8 with a maximum of 5 draws pages 2 to 5.
  UINT last = std::min(info.GetToPage(), info.GetMaxPage());
  for (UINT page = info.GetFromPage(); page <= last && IsWindow(self); ++page) {
    info.m_nCurPage = page;
    dc.StartPage();
    int saved = dc.SaveDC();
    view->OnPrepareDC(&dc, &info);
    // Tested before anything is put out: a view that clears the flag while preparing page 4 gets
    // pages 1 to 3 and no blank fourth sheet.
    if (!info.m_bContinuePrinting || !IsWindow(self)) break;
    info.m_rectDraw = CRect(0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
    // Has to follow OnPrepareDC, which may change the mapping this conversion uses.
    dc.DPtoLP(&info.m_rectDraw);
    view->OnPrint(&dc, &info);
    if (open) {
      // The painter already starts on a first sheet, so a new one is asked for only between pages.
      if (!first) printer.newPage();
      painter.drawImage(0, 0, dc.Page());
    }
    first = false;
    dc.RestoreDC(saved);
  }
  if (open) painter.end();
}

}  // namespace

CPrintInfo::CPrintInfo() = default;
CPrintInfo::~CPrintInfo() = default;

// Resets the start of the range too, so a range narrowed with SetPageRange is lost if this is
// called later; SetMaxPage does the same to the end.
void CPrintInfo::SetMinPage(UINT nMinPage) {
  m_nMinPage = nMinPage;
  m_nFromPage = nMinPage;
}

void CPrintInfo::SetMaxPage(UINT nMaxPage) {
  m_nMaxPage = nMaxPage;
  m_nToPage = nMaxPage;
}

// An override has to set its page limits before it calls DoPreparePrinting, since the dialog takes
// its range from them.
BOOL CView::OnPreparePrinting(CPrintInfo* pInfo) { return DoPreparePrinting(pInfo); }

void CView::OnBeginPrinting(CDC*, CPrintInfo*) {}

// OnDraw gets no CPrintInfo, so a view whose pages differ needs OnPrepareDC or an override of
// this.
void CView::OnPrint(CDC* pDC, CPrintInfo*) { OnDraw(pDC); }

void CView::OnEndPrinting(CDC*, CPrintInfo*) {}

void CView::OnEndPrintPreview(CDC* pDC, CPrintInfo* pInfo, POINT, CPreviewView*) { OnEndPrinting(pDC, pInfo); }

namespace {

// The printer the person (or the answerer) chooses for a job of owner; false when cancelled.
bool ChoosePrinter(CPrintInfo* pInfo, CWnd* owner) {
  QPrinter& printer = pInfo->m_pTarget->printer;
  if (HasAnswerer()) {
    CString file;
    if (Ask(AnswerRequest{AnswerKind::kPrint, CString(), CString(), 0, nullptr, nullptr, &file}) != IDOK) {
      pInfo->m_pTarget.reset();
      return false;
    }
    if (!file.IsEmpty()) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(QString::fromLocal8Bit(ResolvePath(static_cast<LPCSTR>(file)).c_str()));
    }
    return true;
  }
  QPrintDialog dialog(&printer, WidgetOf(owner));
  if (pInfo->GetMaxPage() != 0xFFFF) dialog.setMinMax(static_cast<int>(pInfo->GetMinPage()), static_cast<int>(pInfo->GetMaxPage()));
  if (dialog.exec() != QDialog::Accepted) {
    pInfo->m_pTarget.reset();
    return false;
  }
  if (dialog.printRange() == QAbstractPrintDialog::PageRange) {
    // The chosen range is clamped to the job's limits: 2 to 9 in a job of 5 pages becomes 2 to 5.
    pInfo->SetPageRange(static_cast<UINT>(std::max(dialog.fromPage(), static_cast<int>(pInfo->GetMinPage()))),
                        static_cast<UINT>(std::min(dialog.toPage(), static_cast<int>(pInfo->GetMaxPage()))));
  }
  return true;
}

}  // namespace

BOOL CView::DoPreparePrinting(CPrintInfo* pInfo) {
  if (pInfo == nullptr) return FALSE;
  pInfo->m_pTarget = std::make_unique<PrintTarget>();
  pInfo->m_pTarget->printer.setResolution(kPrintDpi);
  if (pInfo->m_bPreview || pInfo->m_bDirect) return TRUE;
  return ChoosePrinter(pInfo, this) ? TRUE : FALSE;
}

BOOL PrintDocument(CWnd* owner, const std::function<BOOL(CDC* dc, const CRect& area, int page)>& drawPage) {
  CPrintInfo info;
  info.m_pTarget = std::make_unique<PrintTarget>();
  info.m_pTarget->printer.setResolution(kPrintDpi);
  if (!ChoosePrinter(&info, owner)) return FALSE;
  QPrinter& printer = info.m_pTarget->printer;
  CPrinterDC dc(printer);
  QPainter painter;
  const bool open = painter.begin(&printer);
  // A page count far past any text is only a bound on a page drawer that never ends.
  constexpr int kMostPages = 10000;
  BOOL more = TRUE;
  for (int page = 1; more && page <= kMostPages; ++page) {
    dc.StartPage();
    const int saved = dc.SaveDC();
    // The answer is about the page after this one, so the page just drawn is still put out: FALSE
    // on page 1 prints one page.
    more = drawPage(&dc, CRect(0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES)), page);
    if (open) {
      if (page > 1) printer.newPage();
      painter.drawImage(0, 0, dc.Page());
    }
    dc.RestoreDC(saved);
  }
  if (open) painter.end();
  return TRUE;
}

void CView::OnFilePrint() {
  CPrintInfo info;
  // The command ID_FILE_PRINT_DIRECT prints without the print dialog.
  const MSG* msg = GetCurrentMessage();
  info.m_bDirect = msg->message == WM_COMMAND && LOWORD(msg->wParam) == ID_FILE_PRINT_DIRECT ? TRUE : FALSE;
  HWND self = m_hWnd;
  // An override can answer TRUE without having made a target, and then there is no printer to draw
  // on.
  if (!OnPreparePrinting(&info) || !info.m_pTarget || !IsWindow(self)) return;
  CPrinterDC dc(info.m_pTarget->printer);
  OnBeginPrinting(&dc, &info);
  if (!IsWindow(self)) return;
  RenderPages(this, info, dc, info.m_pTarget->printer);
  if (IsWindow(self)) OnEndPrinting(&dc, &info);
}

void CView::OnFilePrintPreview() {
  CPrintInfo info;
  info.m_bPreview = TRUE;
  HWND self = m_hWnd;
  if (!OnPreparePrinting(&info) || !IsWindow(self)) return;
  // Makes the target when an override did not; with m_bPreview set this returns before any printer
  // is asked for.
  if (!info.m_pTarget && !DoPreparePrinting(&info)) return;
  PrintTarget& target = *info.m_pTarget;
  CPrinterDC dc(target.printer);
  OnBeginPrinting(&dc, &info);
  if (!IsWindow(self)) return;
  if (HasAnswerer()) {
    CString file;
    Ask(AnswerRequest{AnswerKind::kPrintPreview, CString(), CString(), 0, nullptr, nullptr, &file});
    target.printer.setOutputFormat(QPrinter::PdfFormat);
    // With no file named, the PDF goes to the scratch directory, which QTemporaryDir removes when
    // info goes out of scope.
    target.printer.setOutputFileName(file.IsEmpty() ? target.scratch.filePath(QStringLiteral("preview.pdf"))
                                                    : QString::fromLocal8Bit(ResolvePath(static_cast<LPCSTR>(file)).c_str()));
    RenderPages(this, info, dc, target.printer);
  } else {
    QPrintPreviewDialog dialog(&target.printer, WidgetOf(this));
    // Qt can ask for the pages more than once while the dialog is open, so the view is looked up
    // by its handle each time. Capturing locals by reference works because exec() returns before
    // they go.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* printer) {
      if (CView* view = dynamic_cast<CView*>(CWnd::FromHandle(self))) RenderPages(view, info, dc, *printer);
    });
    dialog.exec();
  }
  if (IsWindow(self)) OnEndPrintPreview(&dc, &info, CPoint(0, 0), nullptr);
}
