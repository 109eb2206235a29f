/*
 * Holds a page's panes and carries painting, resizing, data and refresh messages to them. The pane
 * list is the shared state: its order is the paint order, and hit testing walks it backwards.
 * Painting prepares the DC's mapping, then draws background, page content, panes and splitters,
 * through a kept memory bitmap when the DC is neither a printer nor a paint DC. Conversions
 * between logical and device units use that same mapping, so invalidated areas match what is
 * drawn. Resizing lays the panes out again before the page's own size hook runs.
 */
#include "pages/base_page_view.h"

#include <algorithm>
#include <cstring>

#include "core/app_paths.h"
#include "core/frame_settings.h"
#include "core/messages.h"
#include "core/sys_control.h"
#include "pages/draw_obj.h"
#include "pages/draw_table.h"
#include "platform/comm/comm.h"
#include "platform/ui/win_app.h"

ST_PageViewHooks g_pageViewHooks;
ST_PagePaneHooks g_pagePaneHooks;
CObject* g_pSelectedDrawing = nullptr;

namespace {

// Scheme colours of the page background.
constexpr uint32_t kReportBackground = 87;
constexpr uint16_t kReportTypeBits = 0x70;
// A page prints at one and a half times its size on the screen per inch.
constexpr double kInchPerMillimetre = 0.03937007874015748;
constexpr double kPrintScale = 1.5;
constexpr int kScrollMargin = 16;
// The brush pattern repeats every eight pixels.
constexpr int kBrushPeriod = 8;

}  // namespace

CWnd* PageMainFrame(const CWnd* view) {
  if (CWnd* main = AfxGetMainWnd()) return main;
  return view != nullptr ? view->GetParentFrame() : nullptr;
}

// Walks the run-time class chain from the object's own class to its bases and compares names as
// text, so the class itself need not be declared here. Renaming a class breaks such a check
// without a compile error.
BOOL IsKindOfName(const CObject* object, const char* className) {
  if (object == nullptr) return FALSE;
  for (const CRuntimeClass* c = object->GetRuntimeClass(); c != nullptr; c = c->m_pBaseClass) {
    if (c->m_lpszClassName != nullptr && std::strcmp(c->m_lpszClassName, className) == 0) return TRUE;
  }
  return FALSE;
}

IMPLEMENT_DYNAMIC(CBasePageView, CScrollView)

CBasePageView::CBasePageView() { g_pSelectedDrawing = nullptr; }

// Deletes the panes still in the list; one taken out by RemovePane is no longer reached here and
// stays with its caller.
CBasePageView::~CBasePageView() {
  FreeLayout();
  for (CDrawObj* pane : m_panes) delete pane;
  m_panes.clear();
  g_pSelectedDrawing = nullptr;
  m_rects.RemoveAll();
}

// The pane gets the document the view has at this moment; a document attached to the view later is
// not passed on here.
void CBasePageView::AddPane(CDrawObj* pane) {
  pane->m_pDocument = GetDocument();
  m_panes.push_back(pane);
}

void CBasePageView::AddPaneFirst(CDrawObj* pane) {
  pane->m_pDocument = GetDocument();
  m_panes.insert(m_panes.begin(), pane);
}

void CBasePageView::RemovePane(CDrawObj* pane) {
  auto it = std::find(m_panes.begin(), m_panes.end(), pane);
  if (it != m_panes.end()) m_panes.erase(it);
  // Runs even when the pane was not in the list, so the selection keeps no pointer to a pane the
  // caller may now delete.
  Deselect(pane, FALSE);
}

void CBasePageView::DrawPanes(CDC* pDC, const RECT* clip) {
  for (CDrawObj* pane : m_panes) pane->Draw(pDC, clip);
}

// The point is widened to a one-unit rectangle because panes are tested by intersection. Going
// from the last pane to the first finds the one painted on top where panes overlap.
CDrawObj* CBasePageView::ObjectAt(POINT logical) {
  const CRect dot(logical.x, logical.y, logical.x + 1, logical.y + 1);
  for (auto it = m_panes.rbegin(); it != m_panes.rend(); ++it) {
    if ((*it)->IsVisible() && (*it)->Intersects(&dot)) return *it;
  }
  return nullptr;
}

// The pane must have set m_rcInvalid, in logical units, before this call.
void CBasePageView::InvalObj(CDrawObj* pane) { InvalidateLogical(pane->m_rcInvalid); }

void CBasePageView::InvalidateLogical(const RECT& logical) {
  CRect r(logical);
  LogicalToDeviceRect(&r);
  InvalidateRect(&r, FALSE);
}

void CBasePageView::InvalObjCopy(CDrawObj* pane) { InvalObj(pane); }

// A plain DC rather than a client DC: a client DC shows the whole window again when it goes,
// and a conversion draws nothing.
void CBasePageView::PrepareMappingDC(CDC* dc) { OnPrepareDC(dc, nullptr); }

void CBasePageView::GetLogicalClientRect(RECT* rect) {
  CRect r;
  GetClientRect(&r);
  DeviceToLogicalRect(&r);
  *rect = r;
}

void CBasePageView::DeviceToLogicalPoint(POINT* point) {
  CDC dc;
  PrepareMappingDC(&dc);
  dc.DPtoLP(point);
}

void CBasePageView::LogicalToDevicePoint(POINT* point) {
  CDC dc;
  PrepareMappingDC(&dc);
  dc.LPtoDP(point);
}

void CBasePageView::DeviceToLogicalRect(RECT* rect) {
  CDC dc;
  PrepareMappingDC(&dc);
  dc.DPtoLP(rect);
}

void CBasePageView::LogicalToDeviceRect(RECT* rect) {
  CDC dc;
  PrepareMappingDC(&dc);
  dc.LPtoDP(rect);
  CRect r(*rect);
  // Mapping can swap the edges when an axis runs the other way, and callers such as
  // InvalidateLogical need left <= right and top <= bottom.
  r.NormalizeRect();
  *rect = r;
}

// Scrolls by the smallest step that brings the edge in, plus the margin: with the client's top at
// 100, a top of 90 scrolls by -10 - 16 = -26. The top and left edges are tested first, so a
// rectangle larger than the client shows its beginning. Nothing moves when it already fits.
void CBasePageView::ScrollToRect(int left, int top, int right, int bottom) {
  CRect client;
  GetLogicalClientRect(&client);
  CSize by(0, 0);
  if (top < client.top) {
    by.cy = top - client.top - kScrollMargin;
  } else if (bottom > client.bottom) {
    by.cy = bottom - client.bottom + kScrollMargin;
  }
  if (left < client.left) {
    by.cx = left - client.left - kScrollMargin;
  } else if (right > client.right) {
    by.cx = right - client.right + kScrollMargin;
  }
  if (by.cx != 0 || by.cy != 0) OnScrollBy(by, TRUE);
}

void CBasePageView::UpdateFrameTitle() {
  CWnd* main = PageMainFrame(this);
  if (main == nullptr) return;
  CString caption = g_strAppTitle;
  if (!m_strTitle.IsEmpty()) caption += "-" + m_strTitle;
  main->SetWindowText(caption);
}

void CBasePageView::SetChartPageTitle() {
  // The most derived classes first: each of them is also a technical-analysis page.
  if (IsKindOfName(this, "CBigTechAnalisysPageView")) {
    m_strTitle = "大盘技术分析";
  } else if (IsKindOfName(this, "CQhTickPageView")) {
    m_strTitle = "Tick图表";
  } else if (IsKindOfName(this, "CQhTechCompView")) {
    m_strTitle = "多合约分析(套利分析)";
  } else {
    m_strTitle = "技术分析";
  }
  UpdateFrameTitle();
}

// Without a hosting pane or the hook the number is 0, so such views share the key PANE_FONT_BASE.
uint32_t CBasePageView::PageFontKey() {
  uint16_t pane = 0;
  if (m_pSplitPane != nullptr && g_pageViewHooks.paneNumber != nullptr) pane = g_pageViewHooks.paneNumber(m_pSplitPane);
  return PANE_FONT_BASE + pane;
}

CFont* CBasePageView::GetPageFont() {
  if (CFont* own = g_sysControl.GetFont(PageFontKey())) return own;
  return GetSchemeFont(DEFAULT_PAGE_FONT);
}

// Measures the font on a memory DC, so no window is needed. With a line height of 20, top 0 and
// bottom 410 the result is (410 - 0 - 20) / 20 = 19 rows.
int CBasePageView::CalcRowsPerPage(int, int top, int, int bottom) {
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  if (CFont* font = GetPageFont()) dc.SelectObject(font);
  TEXTMETRIC tm{};
  dc.GetTextMetrics(&tm);
  const int h = tm.tmHeight + tm.tmExternalLeading + g_nExtraRowSpacing;
  // The extra spacing is added to the height and could bring it to zero or below; the division
  // needs a positive height.
  if (h <= 0) return 1;
  // One row is kept for the header; a page too short for a row still shows one.
  const int64_t rows = (static_cast<int64_t>(bottom) - top - h) / h;
  // The inner max keeps the upper bound at 1 or more, since std::clamp is undefined when its
  // bounds are reversed.
  return static_cast<int>(std::clamp<int64_t>(rows, 1, std::max(1, g_nMaxRowsPerPage)));
}

CDrawTable* CBasePageView::FirstTable() const {
  if (m_panes.empty() || !m_panes.front()->IsKindOf(RUNTIME_CLASS(CDrawTable))) return nullptr;
  return static_cast<CDrawTable*>(m_panes.front());
}

void CBasePageView::ApplyGridLines(BOOL repaint) {
  // Other page kinds may also have a table as their first pane; their grid style is left alone.
  if (IsNotListPage(&m_pageDesc)) return;
  CDrawTable* table = FirstTable();
  if (table == nullptr) return;
  table->SetGridLines(g_nGridStyle);
  if (repaint) Invalidate(TRUE);
}

void CBasePageView::ApplySpacing() {
  RecalcLayout();
  Invalidate(TRUE);
}

BOOL CBasePageView::PreCreateWindow(CREATESTRUCT& cs) {
  cs.style &= ~WS_BORDER;
  return CScrollView::PreCreateWindow(cs);
}

// On screen the scroll view's mapping stands. For a printer the logical page is sized from the
// paper and the screen's resolution: 210 mm at 96 dots per inch gives 210 * 0.03937 * 1.5 * 96,
// cut to 1190 units, which the viewport spreads over the printable width.
void CBasePageView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo) {
  CScrollView::OnPrepareDC(pDC, pInfo);
  if (pDC == nullptr || !pDC->IsPrinting()) return;
  CSize screen(0, 0);
  if (g_pageViewHooks.screenLogPixels != nullptr) screen = g_pageViewHooks.screenLogPixels();
  if (screen.cx <= 0 || screen.cy <= 0) {
    CDC display;
    screen = CSize(display.GetDeviceCaps(LOGPIXELSX), display.GetDeviceCaps(LOGPIXELSY));
  }
  // The mode has to come first: under MM_TEXT the extents set below are ignored.
  pDC->SetMapMode(MM_ANISOTROPIC);
  pDC->SetWindowExt(static_cast<int>(pDC->GetDeviceCaps(HORZSIZE) * kInchPerMillimetre * kPrintScale * screen.cx),
                    static_cast<int>(pDC->GetDeviceCaps(VERTSIZE) * kInchPerMillimetre * kPrintScale * screen.cy));
  pDC->SetViewportExt(pDC->GetDeviceCaps(HORZRES), pDC->GetDeviceCaps(VERTRES));
}

void CBasePageView::OnInitialUpdate() {
  CScrollView::OnInitialUpdate();
  CRect client;
  GetClientRect(&client);
  // The size is remembered along with the scroll size; OnSize compares the two to tell whether the
  // page still follows its client.
  m_sizeFitted = client.Size();
  SetScrollSizes(MM_TEXT, m_sizeFitted);
}

void CBasePageView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) {
  CScrollView::OnActivateView(bActivate, pActivateView, pDeactiveView);
  m_bActive = bActivate;
  if (g_pageViewHooks.redrawPaneTree != nullptr) g_pageViewHooks.redrawPaneTree();
}

void CBasePageView::FillBackground(CDC* pDC, const RECT* rect) {
  const uint16_t type = m_pageDesc.type;
  // All three bits must be set: type 0x75 masks to 0x70 and counts as a report, 0x31 masks to 0x30
  // and does not. The ranking page is added by its own type.
  const bool report = (type & kReportTypeBits) == kReportTypeBits || type == PAGE_RANKING;
  pDC->FillSolidRect(rect, GetSchemeColor(report ? kReportBackground : SCHEME_BACKGROUND_KEY));
}

// The order is the stacking: panes cover the page's own content and splitters lie over the panes.
// The clip region of the DC is narrowed and not restored here, so the screen paths in OnDraw save
// and restore the DC around the call.
void CBasePageView::DrawPage(CDC* pDC, const RECT* clip) {
  pDC->IntersectClipRect(clip);
  FillBackground(pDC, clip);
  DrawPageContent(pDC);
  DrawPanes(pDC, clip);
  DrawSplitters(pDC, clip);
}

// Three paths: a printer gets the whole logical client, a paint DC is drawn on directly, and other
// DCs are served through the memory bitmap.
void CBasePageView::OnDraw(CDC* pDC) {
  if (pDC->IsPrinting()) {
    CRect client;
    GetLogicalClientRect(&client);
    DrawPage(pDC, &client);
    return;
  }
  CRect clip;
  pDC->GetClipBox(&clip);
  if (clip.IsRectEmpty()) return;
  // A paint DC draws on the window's back store, which is shown only when the paint is over, so
  // the page is drawn there straight: a buffer would copy the same pixels once more.
  if (dynamic_cast<CPaintDC*>(pDC) != nullptr) {
    const int saved = pDC->SaveDC();
    DrawPage(pDC, &clip);
    pDC->RestoreDC(saved);
    return;
  }
  // The clip box is logical, while the bitmap's size and the origin shift below are in device
  // pixels.
  CRect device(clip);
  pDC->LPtoDP(&device);
  device.NormalizeRect();
  // The bitmap and its DC are kept from paint to paint, the bitmap at the client's size (larger only
  // for a DC whose clip is): making them for every piece painted costs more than drawing it.
  CRect client;
  GetClientRect(&client);
  const CSize size(std::max<int>(client.Width(), device.Width()), std::max<int>(client.Height(), device.Height()));
  // The bitmap is made again when the wanted size changes in either direction, or when the DC has
  // no surface yet. If it cannot be made, this paint is dropped.
  if (m_paintBuffer.GetBitmapDimension() != size || m_paintDC.Surface() == nullptr) {
    if (!m_paintBuffer.CreateCompatibleBitmap(pDC, size.cx, size.cy)) return;
    if (m_paintDC.Surface() == nullptr) m_paintDC.CreateCompatibleDC(pDC);
    m_paintDC.SelectObject(&m_paintBuffer);
  }
  // Each paint starts from the state a new DC has.
  const int saved = m_paintDC.SaveDC();
  OnPrepareDC(&m_paintDC, nullptr);
  // Moves the clip's corner to the bitmap's corner: with device.left 300, what belongs at device x
  // 300 lands at bitmap x 0. Panes keep drawing in their usual logical coordinates.
  m_paintDC.OffsetViewportOrg(-device.left, -device.top);
  m_paintDC.SetBrushOrg(device.left % kBrushPeriod, device.top % kBrushPeriod);
  DrawPage(&m_paintDC, &clip);
  // Both sides use the same logical corner because the memory DC has the same mapping, only
  // shifted. The copy must therefore come before RestoreDC takes that mapping away.
  pDC->BitBlt(clip.left, clip.top, clip.Width(), clip.Height(), &m_paintDC, clip.left, clip.top, SRCCOPY);
  m_paintDC.RestoreDC(saved);
}

// The mode is switched on before the base class starts the preview, and OnEndPrintPreview switches
// it off after the base class has finished, so it covers the whole preview.
void CBasePageView::OnFilePrintPreview() {
  if (g_pagePaneHooks.setPrintPreviewMode != nullptr) g_pagePaneHooks.setPrintPreviewMode(TRUE);
  CScrollView::OnFilePrintPreview();
}

void CBasePageView::OnEndPrintPreview(CDC* pDC, CPrintInfo* pInfo, POINT point, CPreviewView* pView) {
  CScrollView::OnEndPrintPreview(pDC, pInfo, point, pView);
  if (g_pagePaneHooks.setPrintPreviewMode != nullptr) g_pagePaneHooks.setPrintPreviewMode(FALSE);
}

LRESULT CBasePageView::OnCommData(WPARAM, LPARAM lParam) {
  const auto* event = reinterpret_cast<const ST_CommEvent*>(lParam);
  if (event == nullptr) return 0;
  // Indexes, not iterators: a pane may add or remove panes while it takes the data.
  for (size_t i = 0; i < m_panes.size(); ++i) m_panes[i]->OnCommData(event, this);
  return 0;
}

// With REFRESH_SKIP_FIXED, panes carrying DOS_TITLE_COLUMN are left as they are; other values
// refresh the whole list.
LRESULT CBasePageView::OnRefreshPanes(WPARAM, LPARAM lParam) {
  const bool skipFixed = lParam == REFRESH_SKIP_FIXED;
  for (size_t i = 0; i < m_panes.size(); ++i) {
    CDrawObj* pane = m_panes[i];
    if (skipFixed && (pane->m_wStyle & DOS_TITLE_COLUMN)) continue;
    pane->Refresh(this);
  }
  return 0;
}

void CBasePageView::OnSize(UINT nType, int cx, int cy) {
  // A minimised window has no useful client size, and with map mode 0 no scroll sizes have been
  // set; in both cases the layout stays untouched.
  if (nType == SIZE_MINIMIZED || m_nMapMode == 0) {
    CScrollView::OnSize(nType, cx, cy);
    return;
  }
  // A page sized to its client follows it and never scrolls; one a page class made larger keeps
  // its size and scrolls.
  if (GetTotalSize() == m_sizeFitted) {
    // Both sizes must change together, or the next resize would take the page for one with its own
    // size. From 800x600 to 1000x700 both become 1000x700; a page that set 1000x2000 itself fails
    // the comparison and keeps scrolling.
    m_sizeFitted = CSize(cx, cy);
    SetScrollSizes(MM_TEXT, m_sizeFitted);
  } else {
    CScrollView::OnSize(nType, cx, cy);
  }
  // The cells are recomputed before OnPageSize, so a page overriding it can rely on the new
  // layout.
  RecalcLayout();
  OnPageSize(cx, cy, TRUE);
  RepositionBars(AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, AFX_IDW_PANE_FIRST);
}

void CBasePageView::OnSetFocus(CWnd* pOldWnd) {
  CScrollView::OnSetFocus(pOldWnd);
  UpdateFrameTitle();
  if (g_pagePaneHooks.pageTookFocus != nullptr) g_pagePaneHooks.pageTookFocus();
}

void CBasePageView::OnDestroy() {
  // The panes hear of the end while the view's window and the pane list still exist; they are
  // deleted later, in the destructor.
  for (size_t i = 0; i < m_panes.size(); ++i) m_panes[i]->OnViewDestroy(this);
  CScrollView::OnDestroy();
}

// This loop holds iterators, unlike the message handlers above, so ExpireHighlights must not add
// or remove panes. The class test has to precede the static_cast, as the list mixes tables with
// other panes.
void CBasePageView::TickTables(int now) {
  for (CDrawObj* pane : m_panes) {
    if (pane->IsKindOf(RUNTIME_CLASS(CDrawTable))) static_cast<CDrawTable*>(pane)->ExpireHighlights(now, this);
  }
}

void CBasePageView::RedrawPage() { Invalidate(TRUE); }
