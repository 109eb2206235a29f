/*
 * Lays out a grid of pane windows, paints the bars and borders around them, and turns mouse drags
 * on those bars into resized, added or removed rows and columns. CellRect is the shared geometry
 * for layout, hit testing, tracking and painting, and it reads the current sizes that LayoutSizes
 * derives from the ideal ones. A button press goes through HitTest to StartTracking, moves shift
 * an inverted tracker, and StopTracking hands the drop position to the split or track methods.
 * Those change ideal sizes or counts, which show only after RecalcLayout. Pane windows are found
 * by control id, so ids and counts must change together.
 */
#include "platform/ui/splitter.h"

#include "platform/ui/dc.h"
#include "platform/ui/dc_p.h"
#include "platform/ui/wnd_p.h"

#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <algorithm>

namespace {

constexpr COLORREF kFace = RGB(212, 208, 200);
constexpr COLORREF kShadow = RGB(128, 128, 128);
constexpr COLORREF kHilite = RGB(255, 255, 255);
constexpr COLORREF kDarkShadow = RGB(64, 64, 64);

// Bars between rows lie horizontally and move up and down, so these codes get the north-south
// cursor and only the tracker's y changes.
bool IsRowHit(int ht) {
  return ht == CSplitterWnd::vSplitterBox || (ht >= CSplitterWnd::vSplitterBar1 && ht <= CSplitterWnd::vSplitterBar15);
}
bool IsColumnHit(int ht) {
  return ht == CSplitterWnd::hSplitterBox || (ht >= CSplitterWnd::hSplitterBar1 && ht <= CSplitterWnd::hSplitterBar15);
}
// Crossing codes run from 301 to 525, that is 15 x 15, because 16 rows and 16 columns have at most
// 15 bars each.
bool IsCrossingHit(int ht) {
  return ht == CSplitterWnd::bothSplitterBox ||
         (ht >= CSplitterWnd::splitterIntersection1 && ht <= CSplitterWnd::splitterIntersection225);
}

}  // namespace

// Shows the splitter's own pixels above its panes wherever a tracker is inverted, so that a
// tracker dragged over a pane is seen as it is on Windows, where the splitter draws over its
// children.
class TrackerOverlayWidget : public QWidget {
 public:
  // Keeps the owner's window handle rather than its pointer; paintEvent looks the window up again
  // each time it paints.
  TrackerOverlayWidget(QWidget* parent, CWnd* owner) : QWidget(parent), owner_(owner->GetSafeHwnd()) {
    // Without this the overlay, lying above the panes, would take mouse events meant for the
    // widgets below it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(parent->rect());
  }
  QRegion region;

 protected:
  // Copies the splitter's own surface, where OnInvertTracker has already inverted the pixels, and
  // clips it to the tracker region so the panes stay visible elsewhere. Both widgets start at the
  // same origin, hence the offset 0, 0.
  void paintEvent(QPaintEvent*) override {
    CWnd* wnd = CWnd::FromHandle(owner_);
    const std::shared_ptr<DrawSurface> surface = region.isEmpty() ? nullptr : WindowSurface(wnd);
    if (!surface) return;
    QPainter p(this);
    p.setClipRegion(region);
    p.drawImage(0, 0, surface->image);
  }

 private:
  HWND owner_;
};

// The overlay is a Qt child of the splitter's widget, so Qt may delete it first; QPointer then
// reads as null instead of dangling.
struct SplitterOverlay {
  QPointer<TrackerOverlayWidget> widget;
};

IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)

BEGIN_MESSAGE_MAP(CSplitterWnd, CWnd)
  ON_WM_SIZE()
  ON_WM_PAINT()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_KEYDOWN()
END_MESSAGE_MAP()

CSplitterWnd::CSplitterWnd() : m_pOverlay(new SplitterOverlay) {}

CSplitterWnd::~CSplitterWnd() {
  // Only an overlay that Qt has not already deleted along with its parent widget is left to delete
  // here.
  if (m_pOverlay->widget) delete m_pOverlay->widget.data();
  delete m_pOverlay;
}

// The limit of 16 follows from the pane ids, which give a column 16 values per row, and from the
// hit codes, which have room for 15 bars in a direction. The size arrays are allocated for the
// maximum, not the current count, so a later split needs no reallocation. They exist before the
// window does, so a size message during creation finds them.
BOOL CSplitterWnd::CreateCommon(CWnd* pParentWnd, SIZE sizeMin, DWORD dwStyle, UINT nID) {
  if (m_nMaxRows < 1 || m_nMaxCols < 1 || m_nMaxRows > 16 || m_nMaxCols > 16) return FALSE;
  m_pRowInfo = std::make_unique<CRowColInfo[]>(static_cast<size_t>(m_nMaxRows));
  m_pColInfo = std::make_unique<CRowColInfo[]>(static_cast<size_t>(m_nMaxCols));
  for (int i = 0; i < m_nMaxRows; ++i) m_pRowInfo[i] = CRowColInfo{sizeMin.cy, 0, 0};
  for (int i = 0; i < m_nMaxCols; ++i) m_pColInfo[i] = CRowColInfo{sizeMin.cx, 0, 0};
  CRect rect(0, 0, 0, 0);
  if (pParentWnd) pParentWnd->GetClientRect(&rect);
  return CWnd::Create(nullptr, nullptr, dwStyle | WS_CHILD, rect, pParentWnd, nID, nullptr);
}

// The counts and the view class must be set before CreateCommon, which reads the maxima from the
// members. If the first view cannot be made, the splitter window is destroyed again, so the caller
// is not left with an empty one.
BOOL CSplitterWnd::Create(CWnd* pParentWnd, int nMaxRows, int nMaxCols, SIZE sizeMin, CCreateContext* pContext,
                          DWORD dwStyle, UINT nID) {
  if (pContext == nullptr || pContext->m_pNewViewClass == nullptr) return FALSE;
  m_nMaxRows = nMaxRows;
  m_nMaxCols = nMaxCols;
  m_nRows = 1;
  m_nCols = 1;
  m_pDynamicViewClass = pContext->m_pNewViewClass;
  if (!CreateCommon(pParentWnd, sizeMin, dwStyle | SPLS_DYNAMIC_SPLIT, nID)) return FALSE;
  CRect client;
  GetClientRect(&client);
  if (!CreateView(0, 0, m_pDynamicViewClass, client.Size(), pContext)) {
    DestroyWindow();
    return FALSE;
  }
  RecalcLayout();
  return TRUE;
}

// The dynamic flag is stripped even if the caller passed it, so dragging here resizes but does not
// split or delete. All rows and columns count as present at once, with minimum 0, before their
// panes exist.
BOOL CSplitterWnd::CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle, UINT nID) {
  m_nMaxRows = m_nRows = nRows;
  m_nMaxCols = m_nCols = nCols;
  return CreateCommon(pParentWnd, CSize(0, 0), dwStyle & ~SPLS_DYNAMIC_SPLIT, nID);
}

BOOL CSplitterWnd::CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext) {
  // The check is against the maxima, not the current counts: SplitRow and SplitColumn create panes
  // in the row or column just past the current count and raise the count afterwards.
  if (row < 0 || col < 0 || row >= m_nMaxRows || col >= m_nMaxCols || GetPane(row, col) != nullptr) return FALSE;
  CCreateContext context;
  // Works on a copy, so the caller's context keeps its own view class.
  if (pContext) context = *pContext;
  context.m_pNewViewClass = pViewClass;
  CObject* object = pViewClass ? pViewClass->CreateObject() : nullptr;
  auto* wnd = dynamic_cast<CWnd*>(object);
  if (wnd == nullptr) {
    delete object;
    return FALSE;
  }
  // A view deletes itself when its window goes; any other window is this call's to delete.
  bool selfDeleting = wnd->IsKindOf(RUNTIME_CLASS(CView));
  CRect rect(CPoint(0, 0), CSize(sizeInit));
  // The handle is copied because handlers run during creation may destroy the splitter; the last
  // line then reports FALSE without touching a member.
  HWND self = m_hWnd;
  if (!wnd->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, this, static_cast<UINT>(IdFromRowCol(row, col)), &context)) {
    if (!selfDeleting) delete wnd;
    return FALSE;
  }
  return IsWindow(self) ? TRUE : FALSE;
}

// For an index out of range, or before creation, the output arguments keep the values the caller
// gave them.
void CSplitterWnd::GetRowInfo(int row, int& cyCur, int& cyMin) const {
  if (row < 0 || row >= m_nMaxRows || !m_pRowInfo) return;
  cyCur = m_pRowInfo[row].nCurSize;
  cyMin = m_pRowInfo[row].nMinSize;
}

void CSplitterWnd::SetRowInfo(int row, int cyIdeal, int cyMin) {
  if (row < 0 || row >= m_nMaxRows || !m_pRowInfo) return;
  m_pRowInfo[row].nIdealSize = cyIdeal;
  m_pRowInfo[row].nMinSize = cyMin;
}

void CSplitterWnd::GetColumnInfo(int col, int& cxCur, int& cxMin) const {
  if (col < 0 || col >= m_nMaxCols || !m_pColInfo) return;
  cxCur = m_pColInfo[col].nCurSize;
  cxMin = m_pColInfo[col].nMinSize;
}

void CSplitterWnd::SetColumnInfo(int col, int cxIdeal, int cxMin) {
  if (col < 0 || col >= m_nMaxCols || !m_pColInfo) return;
  m_pColInfo[col].nIdealSize = cxIdeal;
  m_pColInfo[col].nMinSize = cxMin;
}

CWnd* CSplitterWnd::GetPane(int row, int col) const {
  if (row < 0 || col < 0 || row >= m_nMaxRows || col >= m_nMaxCols) return nullptr;
  return GetDlgItem(IdFromRowCol(row, col));
}

// Reverses IdFromRowCol: an id 18 above AFX_IDW_PANE_FIRST is row 1, column 2. Panes beyond the
// current counts are not accepted, so one made during an unfinished split is not reported yet. A
// negative difference needs its own test, since -5 / 16 is 0 and would pass as row 0.
BOOL CSplitterWnd::IsChildPane(CWnd* pWnd, int* pRow, int* pCol) const {
  if (pWnd == nullptr || pWnd->GetParent() != this) return FALSE;
  int id = static_cast<int>(pWnd->GetDlgCtrlID()) - static_cast<int>(AFX_IDW_PANE_FIRST);
  int row = id / 16;
  int col = id % 16;
  if (id < 0 || row >= m_nRows || col >= m_nCols) return FALSE;
  if (pRow) *pRow = row;
  if (pCol) *pCol = col;
  return TRUE;
}

// The focus is consulted only when there is no frame or the frame has no active view. An active
// view outside this splitter gives NULL, even if a pane has the focus.
CWnd* CSplitterWnd::GetActivePane(int* pRow, int* pCol) {
  CWnd* pane = nullptr;
  if (CFrameWnd* frame = GetParentFrame()) pane = frame->GetActiveView();
  if (pane == nullptr) pane = CWnd::GetFocus();
  return IsChildPane(pane, pRow, pCol) ? pane : nullptr;
}

// A given pWnd takes precedence, and row and col are then ignored.
void CSplitterWnd::SetActivePane(int row, int col, CWnd* pWnd) {
  CWnd* pane = pWnd ? pWnd : GetPane(row, col);
  if (pane == nullptr) return;
  CFrameWnd* frame = GetParentFrame();
  if (auto* view = dynamic_cast<CView*>(pane); view && frame) {
    frame->SetActiveView(view);
  } else {
    pane->SetFocus();
  }
}

// Layout, hit testing, tracking limits and bar drawing all start from this rectangle, so an
// override that shrinks it moves them together.
void CSplitterWnd::GetInsideRect(CRect& rect) const { GetClientRect(&rect); }

// Gaps and borders are taken off first, then the rest is shared out. With width 300, two columns,
// gap 6 and border 2, 300 - 6 - 8 leaves 286; an ideal of 100 gives 100 and 186. An ideal of 400
// is cut to 286 and the last column gets 0. Minimum sizes play no part here; they are applied when
// a bar is dropped or a split is asked for.
void CSplitterWnd::LayoutSizes() {
  CRect inside;
  GetInsideRect(inside);
  auto layout = [](CRowColInfo* info, int n, int room) {
    for (int i = 0; i < n; ++i) {
      if (i == n - 1) {
        info[i].nCurSize = std::max(room, 0);
        break;
      }
      info[i].nCurSize = std::clamp(info[i].nIdealSize, 0, std::max(room, 0));
      room -= info[i].nCurSize;
    }
  };
  layout(m_pColInfo.get(), m_nCols, inside.Width() - (m_nCols - 1) * m_cxSplitterGap - m_nCols * 2 * m_cxBorder);
  layout(m_pRowInfo.get(), m_nRows, inside.Height() - (m_nRows - 1) * m_cySplitterGap - m_nRows * 2 * m_cyBorder);
}

// The cell includes its border, so it is wider than the pane by twice m_cxBorder. With column
// sizes 100 and 186, gap 6 and border 2, the cells span 0 to 104 and 110 to 300, and the bar fills
// 104 to 110. The indices must be below the maxima, as the arrays are read unchecked.
CRect CSplitterWnd::CellRect(int row, int col) const {
  CRect inside;
  GetInsideRect(inside);
  int x = inside.left;
  for (int i = 0; i < col; ++i) x += m_pColInfo[i].nCurSize + 2 * m_cxBorder + m_cxSplitterGap;
  int y = inside.top;
  for (int j = 0; j < row; ++j) y += m_pRowInfo[j].nCurSize + 2 * m_cyBorder + m_cySplitterGap;
  return CRect(x, y, x + m_pColInfo[col].nCurSize + 2 * m_cxBorder, y + m_pRowInfo[row].nCurSize + 2 * m_cyBorder);
}

// Sizes must be computed before any pane moves, since CellRect reads them. A place without a pane
// is skipped, so a fixed grid can be laid out while its panes are still being made.
void CSplitterWnd::RecalcLayout() {
  if (m_hWnd == 0 || !m_pRowInfo) return;
  LayoutSizes();
  HWND self = m_hWnd;
  for (int row = 0; row < m_nRows; ++row) {
    for (int col = 0; col < m_nCols; ++col) {
      CWnd* pane = GetPane(row, col);
      if (pane == nullptr) continue;
      CRect cell = CellRect(row, col);
      cell.DeflateRect(m_cxBorder, m_cyBorder);
      // A pane's WM_SIZE may lay out a splitter inside it; this one is looked up again after.
      pane->MoveWindow(&cell, TRUE);
      if (!IsWindow(self)) return;
    }
  }
  Invalidate(FALSE);
}

// Both outputs are set when pt lies where two bars cross. A bar covers its first pixel but not the
// one after its last: for a gap starting at 104 and 6 wide, x from 104 to 109 hits.
bool CSplitterWnd::BarsAt(CPoint pt, int* colHit, int* rowHit) const {
  *colHit = *rowHit = -1;
  CRect inside;
  GetInsideRect(inside);
  if (!inside.PtInRect(pt)) return false;
  for (int col = 0; col + 1 < m_nCols && *colHit < 0; ++col) {
    int left = CellRect(0, col).right;
    if (pt.x >= left && pt.x < left + m_cxSplitterGap) *colHit = col;
  }
  for (int row = 0; row + 1 < m_nRows && *rowHit < 0; ++row) {
    int top = CellRect(row, 0).bottom;
    if (pt.y >= top && pt.y < top + m_cySplitterGap) *rowHit = row;
  }
  return true;
}

// The crossing is tested first, because there both single-bar tests would match too. Column bar 2
// and row bar 1 give 301 + 2 + 15 = 318; the users of the code undo it with 17 / 15 = 1 for the
// row and 17 % 15 = 2 for the column.
int CSplitterWnd::BarHitCode(int colHit, int rowHit) {
  if (colHit >= 0 && rowHit >= 0) return splitterIntersection1 + colHit + 15 * rowHit;
  if (colHit >= 0) return hSplitterBar1 + colHit;
  if (rowHit >= 0) return vSplitterBar1 + rowHit;
  return noHit;
}

// Yields bars and crossings but no splitter box codes; an override has to return those for a press
// to begin a split.
int CSplitterWnd::HitTest(CPoint pt) const {
  int colHit, rowHit;
  if (!BarsAt(pt, &colHit, &rowHit)) return noHit;
  return BarHitCode(colHit, rowHit);
}

// Starts from the full inside rectangle, so a bar keeps its whole length and only its thin side is
// set. A crossing is the overlap of its two bars, found by calling this method for each of them.
void CSplitterWnd::GetHitRect(int ht, CRect& rect) {
  CRect inside;
  GetInsideRect(inside);
  rect = inside;
  if (ht == vSplitterBox) {
    rect.top = inside.bottom - m_cySplitter;
  } else if (ht == hSplitterBox) {
    rect.left = inside.right - m_cxSplitter;
  } else if (ht >= vSplitterBar1 && ht <= vSplitterBar15) {
    rect.top = CellRect(ht - vSplitterBar1, 0).bottom;
    rect.bottom = rect.top + m_cySplitter;
  } else if (ht >= hSplitterBar1 && ht <= hSplitterBar15) {
    rect.left = CellRect(0, ht - hSplitterBar1).right;
    rect.right = rect.left + m_cxSplitter;
  } else if (ht >= splitterIntersection1 && ht <= splitterIntersection225) {
    int code = ht - splitterIntersection1;
    CRect rowBar;
    CRect colBar;
    GetHitRect(vSplitterBar1 + code / 15, rowBar);
    GetHitRect(hSplitterBar1 + code % 15, colBar);
    rect = rowBar & colBar;
  }
}

// Turns the drop position into the row's pane size: with the cell top at 0 and border 2, a bar
// dropped at 104 gives 100. Below the row's own minimum the row collapses to 0, or goes if the
// splitter is dynamic. Otherwise the next row is checked: with both at 100, a size of 190 and a
// minimum of 20, 200 < 210, so the next row goes.
void CSplitterWnd::TrackRowSize(int y, int row) {
  if (row < 0 || row >= m_nRows) return;
  // The bar starts right after the row's lower border.
  int size = y - CellRect(row, 0).top - 2 * m_cyBorder;
  m_pRowInfo[row].nIdealSize = size;
  if (size < m_pRowInfo[row].nMinSize) {
    m_pRowInfo[row].nIdealSize = 0;
    if (GetStyle() & SPLS_DYNAMIC_SPLIT) DeleteRow(row);
  } else if (row + 1 < m_nRows &&
             m_pRowInfo[row].nCurSize + m_pRowInfo[row + 1].nCurSize < size + m_pRowInfo[row + 1].nMinSize) {
    if (GetStyle() & SPLS_DYNAMIC_SPLIT) DeleteRow(row + 1);
  }
}

// The same rules as TrackRowSize, applied across. The ideal size is stored before DeleteColumn
// runs, because that call lays the panes out again.
void CSplitterWnd::TrackColumnSize(int x, int col) {
  if (col < 0 || col >= m_nCols) return;
  int size = x - CellRect(0, col).left - 2 * m_cxBorder;
  m_pColInfo[col].nIdealSize = size;
  if (size < m_pColInfo[col].nMinSize) {
    m_pColInfo[col].nIdealSize = 0;
    if (GetStyle() & SPLS_DYNAMIC_SPLIT) DeleteColumn(col);
  } else if (col + 1 < m_nCols &&
             m_pColInfo[col].nCurSize + m_pColInfo[col + 1].nCurSize < size + m_pColInfo[col + 1].nMinSize) {
    if (GetStyle() & SPLS_DYNAMIC_SPLIT) DeleteColumn(col + 1);
  }
}

void CSplitterWnd::SetSplitCursor(int ht) {
  UINT id = IsRowHit(ht) ? IDC_SIZENS : IsColumnHit(ht) ? IDC_SIZEWE : IsCrossingHit(ht) ? IDC_SIZEALL : IDC_ARROW;
  ::SetCursor(::LoadCursor(nullptr, id));
}

// Expects m_ptDown to hold the press position, as the offset is computed from it. For a crossing,
// m_rectTracker is the row bar and m_rectTracker2 the column bar. The upper and left limits are
// the dragged row's or column's own start, so a bar cannot pass the bar before it, while it may go
// on to the far edge over later panes.
void CSplitterWnd::StartTracking(int ht) {
  if (ht == noHit || m_bTracking) return;
  CRect inside;
  GetInsideRect(inside);
  m_rectLimit = inside;
  m_bTracking2 = FALSE;
  if (IsCrossingHit(ht) && ht != bothSplitterBox) {
    int code = ht - splitterIntersection1;
    GetHitRect(vSplitterBar1 + code / 15, m_rectTracker);
    GetHitRect(hSplitterBar1 + code % 15, m_rectTracker2);
    m_bTracking2 = TRUE;
    m_rectLimit.top = CellRect(code / 15, 0).top;
    m_rectLimit.left = CellRect(0, code % 15).left;
  } else {
    GetHitRect(ht, m_rectTracker);
    if (ht >= vSplitterBar1 && ht <= vSplitterBar15) m_rectLimit.top = CellRect(ht - vSplitterBar1, 0).top;
    if (ht >= hSplitterBar1 && ht <= hSplitterBar15) m_rectLimit.left = CellRect(0, ht - hSplitterBar1).left;
  }
  // The limit holds the tracker's top-left corner, so the tracker stays inside.
  m_rectLimit.bottom = std::max(m_rectLimit.top, m_rectLimit.bottom - m_cySplitter);
  // The maximum keeps the limits in order even in a very small window; std::clamp in OnMouseMove
  // requires the low bound not to exceed the high one.
  m_rectLimit.right = std::max(m_rectLimit.left, m_rectLimit.right - m_cxSplitter);
  // Keeps the grabbed point under the pointer: a press at 106 on a bar starting at 104 gives 2, so
  // moving to 150 puts the tracker at 148.
  m_ptTrackOffset = CPoint(m_ptDown.x - (m_bTracking2 ? m_rectTracker2.left : m_rectTracker.left), m_ptDown.y - m_rectTracker.top);
  // The focus must be read before SetFocus below takes it for the splitter, which needs it to
  // receive Escape and Return.
  CWnd* focus = CWnd::GetFocus();
  m_hFocusBeforeTracking = focus ? focus->GetSafeHwnd() : 0;
  SetCapture();
  SetFocus();
  m_bTracking = TRUE;
  m_htTrack = ht;
  OnInvertTracker(m_rectTracker);
  if (m_bTracking2) OnInvertTracker(m_rectTracker2);
  SetSplitCursor(ht);
}

// Inverting the trackers again erases them, so this must happen while the rectangles are still
// where they were last drawn. The tracking state is cleared before any split or resize, which can
// run other windows' handlers. Without a drag under way the call does nothing.
void CSplitterWnd::StopTracking(BOOL bAccept) {
  if (!m_bTracking) return;
  HWND self = m_hWnd;
  ReleaseCapture();
  OnInvertTracker(m_rectTracker);
  if (m_bTracking2) OnInvertTracker(m_rectTracker2);
  m_bTracking = FALSE;
  // Copied because the member is cleared before the drop is handled.
  BOOL both = m_bTracking2;
  m_bTracking2 = FALSE;
  if (m_pOverlay->widget) m_pOverlay->widget->hide();
  if (CWnd* focus = CWnd::FromHandle(m_hFocusBeforeTracking)) focus->SetFocus();
  m_hFocusBeforeTracking = 0;
  if (!bAccept) return;
  int ht = m_htTrack;
  if (ht == vSplitterBox) {
    SplitRow(m_rectTracker.top);
  } else if (ht == hSplitterBox) {
    SplitColumn(m_rectTracker.left);
  } else if (ht >= vSplitterBar1 && ht <= vSplitterBar15) {
    TrackRowSize(m_rectTracker.top, ht - vSplitterBar1);
  } else if (ht >= hSplitterBar1 && ht <= hSplitterBar15) {
    TrackColumnSize(m_rectTracker.left, ht - hSplitterBar1);
  } else if (both) {
    int code = ht - splitterIntersection1;
    TrackRowSize(m_rectTracker.top, code / 15);
    // Deleting a row destroys panes and can take the splitter with it, so the column is handled
    // only if the window still exists.
    if (!IsWindow(self)) return;
    TrackColumnSize(m_rectTracker2.left, code % 15);
  }
  if (IsWindow(self)) RecalcLayout();
}

// DSTINVERT applied twice restores the pixels, and the overlay region follows suit: xored with the
// same rectangle twice, it is empty again and the overlay hides. Where two trackers overlap, the
// pixels are inverted twice and the region leaves them out as well. The overlay is made at the
// first use and fitted to the widget at each call.
void CSplitterWnd::OnInvertTracker(const CRect& rect) {
  if (rect.IsRectEmpty()) return;
  CClientDC dc(this);
  dc.PatBlt(rect.left, rect.top, rect.Width(), rect.Height(), DSTINVERT);
  QWidget* w = WidgetOf(this);
  if (w == nullptr) return;
  if (!m_pOverlay->widget) m_pOverlay->widget = new TrackerOverlayWidget(w, this);
  TrackerOverlayWidget* overlay = m_pOverlay->widget;
  overlay->setGeometry(w->rect());
  overlay->region = overlay->region.xored(QRegion(rect.left, rect.top, rect.Width(), rect.Height()));
  overlay->raise();
  overlay->setVisible(!overlay->region.isEmpty());
  overlay->update();
}

// Only the last row is divided. With a single row of 296, border 2, gap 6 and a bar at 104, before
// is 100 and after is 296 - 100 - 6 - 4 = 186. A position above the last row makes before negative
// and is refused, given a minimum of 0 or more.
BOOL CSplitterWnd::SplitRow(int cyBefore) {
  if (!(GetStyle() & SPLS_DYNAMIC_SPLIT) || m_nRows >= m_nMaxRows || m_pDynamicViewClass == nullptr) return FALSE;
  int last = m_nRows - 1;
  CRect cell = CellRect(last, 0);
  int before = cyBefore - cell.top - 2 * m_cyBorder;
  int after = m_pRowInfo[last].nCurSize - before - m_cySplitterGap - 2 * m_cyBorder;
  if (before < m_pRowInfo[last].nMinSize || after < m_pRowInfo[last + 1].nMinSize || after <= 0) return FALSE;
  CCreateContext context;
  // The new views get the document of the first pane, if that pane is a view.
  if (auto* view = dynamic_cast<CView*>(GetPane(0, 0))) context.m_pCurrentDoc = view->GetDocument();
  for (int col = 0; col < m_nCols; ++col) {
    if (!CreateView(m_nRows, col, m_pDynamicViewClass, CSize(m_pColInfo[col].nCurSize, after), &context)) {
      // A failure part way removes the panes already made for the new row. Sizes and count are
      // still unchanged at this point, so the old layout stands.
      for (int c = 0; c < col; ++c) {
        if (CWnd* made = GetPane(m_nRows, c)) made->DestroyWindow();
      }
      return FALSE;
    }
  }
  m_pRowInfo[last].nIdealSize = before;
  m_pRowInfo[last + 1].nIdealSize = after;
  ++m_nRows;
  RecalcLayout();
  return TRUE;
}

// Works like SplitRow with one new pane per existing row; m_nCols is raised only once they all
// exist.
BOOL CSplitterWnd::SplitColumn(int cxBefore) {
  if (!(GetStyle() & SPLS_DYNAMIC_SPLIT) || m_nCols >= m_nMaxCols || m_pDynamicViewClass == nullptr) return FALSE;
  int last = m_nCols - 1;
  CRect cell = CellRect(0, last);
  int before = cxBefore - cell.left - 2 * m_cxBorder;
  int after = m_pColInfo[last].nCurSize - before - m_cxSplitterGap - 2 * m_cxBorder;
  if (before < m_pColInfo[last].nMinSize || after < m_pColInfo[last + 1].nMinSize || after <= 0) return FALSE;
  CCreateContext context;
  if (auto* view = dynamic_cast<CView*>(GetPane(0, 0))) context.m_pCurrentDoc = view->GetDocument();
  for (int row = 0; row < m_nRows; ++row) {
    if (!CreateView(row, m_nCols, m_pDynamicViewClass, CSize(after, m_pRowInfo[row].nCurSize), &context)) {
      for (int r = 0; r < row; ++r) {
        if (CWnd* made = GetPane(r, m_nCols)) made->DestroyWindow();
      }
      return FALSE;
    }
  }
  m_pColInfo[last].nIdealSize = before;
  m_pColInfo[last + 1].nIdealSize = after;
  ++m_nCols;
  RecalcLayout();
  return TRUE;
}

// The last remaining row is not deleted. Whether the active pane is in the row has to be found out
// before its panes are destroyed.
void CSplitterWnd::DeleteRow(int rowDelete) {
  if (m_nRows <= 1 || rowDelete < 0 || rowDelete >= m_nRows) return;
  int activeRow = -1;
  int activeCol = -1;
  bool activeGoes = GetActivePane(&activeRow, &activeCol) != nullptr && activeRow == rowDelete;
  for (int col = 0; col < m_nCols; ++col) {
    if (CWnd* pane = GetPane(rowDelete, col)) pane->DestroyWindow();
  }
  // Goes upward from the freed row, so an id has been given up before the next pane takes it. The
  // size entries move along with the panes, so a row keeps its ideal size and minimum.
  for (int row = rowDelete + 1; row < m_nRows; ++row) {
    for (int col = 0; col < m_nCols; ++col) {
      if (CWnd* pane = GetPane(row, col)) pane->SetDlgCtrlID(IdFromRowCol(row - 1, col));
    }
    m_pRowInfo[row - 1] = m_pRowInfo[row];
  }
  --m_nRows;
  // Runs after the renumbering and the lower count, so the pane that moved into the place is
  // found. Deleting row 1 of two activates row 0; deleting row 0 activates the former row 1, now
  // row 0.
  if (activeGoes) SetActivePane(std::min(rowDelete, m_nRows - 1), activeCol);
  RecalcLayout();
}

// Mirrors DeleteRow: destroy, renumber to the left, lower the count, then choose the active pane
// and lay out.
void CSplitterWnd::DeleteColumn(int colDelete) {
  if (m_nCols <= 1 || colDelete < 0 || colDelete >= m_nCols) return;
  int activeRow = -1;
  int activeCol = -1;
  bool activeGoes = GetActivePane(&activeRow, &activeCol) != nullptr && activeCol == colDelete;
  for (int row = 0; row < m_nRows; ++row) {
    if (CWnd* pane = GetPane(row, colDelete)) pane->DestroyWindow();
  }
  for (int col = colDelete + 1; col < m_nCols; ++col) {
    for (int row = 0; row < m_nRows; ++row) {
      if (CWnd* pane = GetPane(row, col)) pane->SetDlgCtrlID(IdFromRowCol(row, col - 1));
    }
    m_pColInfo[col - 1] = m_pColInfo[col];
  }
  --m_nCols;
  if (activeGoes) SetActivePane(activeRow, std::min(colDelete, m_nCols - 1));
  RecalcLayout();
}

// Draw3dRect takes the top-left colour first, so the border looks sunken and the box raised. The
// border is two nested one-pixel frames, which fill the default border width of 2 exactly.
void CSplitterWnd::OnDrawSplitter(CDC* pDC, ESplitType nType, const CRect& rect) {
  if (pDC == nullptr) {
    InvalidateRect(&rect, FALSE);
    return;
  }
  CRect r(rect);
  switch (nType) {
    case splitBorder:
      pDC->Draw3dRect(&r, kShadow, kHilite);
      r.DeflateRect(1, 1);
      pDC->Draw3dRect(&r, kDarkShadow, kFace);
      break;
    case splitBox:
      pDC->Draw3dRect(&r, kFace, kDarkShadow);
      r.DeflateRect(1, 1);
      pDC->Draw3dRect(&r, kHilite, kShadow);
      r.DeflateRect(1, 1);
      pDC->FillSolidRect(&r, kFace);
      break;
    case splitBar:
    case splitIntersection:
      pDC->FillSolidRect(&r, kFace);
      break;
  }
}

// The order matters where parts overlap: crossings are painted over the bars that run through
// them, and the borders come last. cxInside and cyInside set how long the bars are.
void CSplitterWnd::DrawAllSplitBars(CDC* pDC, int cxInside, int cyInside) {
  CRect inside;
  GetInsideRect(inside);
  for (int col = 0; col + 1 < m_nCols; ++col) {
    int left = CellRect(0, col).right;
    OnDrawSplitter(pDC, splitBar, CRect(left, inside.top, left + m_cxSplitterGap, inside.top + cyInside));
  }
  for (int row = 0; row + 1 < m_nRows; ++row) {
    int top = CellRect(row, 0).bottom;
    OnDrawSplitter(pDC, splitBar, CRect(inside.left, top, inside.left + cxInside, top + m_cySplitterGap));
  }
  for (int row = 0; row + 1 < m_nRows; ++row) {
    for (int col = 0; col + 1 < m_nCols; ++col) {
      CRect cell = CellRect(row, col);
      OnDrawSplitter(pDC, splitIntersection, CRect(cell.right, cell.bottom, cell.right + m_cxSplitterGap, cell.bottom + m_cySplitterGap));
    }
  }
  for (int row = 0; row < m_nRows; ++row) {
    for (int col = 0; col < m_nCols; ++col) OnDrawSplitter(pDC, splitBorder, CellRect(row, col));
  }
}

// Earlier rows and columns keep their ideal sizes while there is room, so a resize is first
// absorbed by the last ones.
void CSplitterWnd::OnSize(UINT, int, int) { RecalcLayout(); }

void CSplitterWnd::OnPaint() {
  CPaintDC dc(this);
  if (!m_pRowInfo) return;
  CRect inside;
  GetInsideRect(inside);
  DrawAllSplitBars(&dc, inside.Width(), inside.Height());
}

void CSplitterWnd::OnMouseMove(UINT, CPoint point) {
  // If another window has taken the capture, the button release may not arrive here, so the drag
  // is cancelled rather than left running.
  if (m_bTracking && CWnd::GetCapture() != this) StopTracking(FALSE);
  if (!m_bTracking) {
    SetSplitCursor(HitTest(point));
    return;
  }
  CPoint to(point.x - m_ptTrackOffset.x, point.y - m_ptTrackOffset.y);
  to.x = std::clamp(to.x, m_rectLimit.left, m_rectLimit.right);
  to.y = std::clamp(to.y, m_rectLimit.top, m_rectLimit.bottom);
  int ht = m_htTrack;
  // A tracker is erased at its old place before it moves and drawn after; in another order the
  // inversions would not cancel and would leave traces. An unchanged position is skipped. A
  // crossing passes both this test and the column one.
  if (IsRowHit(ht) || m_bTracking2) {
    if (to.y != m_rectTracker.top) {
      OnInvertTracker(m_rectTracker);
      m_rectTracker.OffsetRect(0, to.y - m_rectTracker.top);
      OnInvertTracker(m_rectTracker);
    }
  }
  CRect& column = m_bTracking2 ? m_rectTracker2 : m_rectTracker;
  if (IsColumnHit(ht) || m_bTracking2) {
    if (to.x != column.left) {
      OnInvertTracker(column);
      column.OffsetRect(to.x - column.left, 0);
      OnInvertTracker(column);
    }
  }
}

// The position is stored first because StartTracking measures the offset from it. A press during a
// drag is ignored, so the tracker and the saved focus are not overwritten.
void CSplitterWnd::OnLButtonDown(UINT, CPoint point) {
  if (m_bTracking) return;
  m_ptDown = point;
  StartTracking(HitTest(point));
}

void CSplitterWnd::OnLButtonUp(UINT, CPoint) { StopTracking(TRUE); }

// Escape drops the drag and leaves the sizes as they were; Return accepts the tracker where it
// stands, like releasing the button.
void CSplitterWnd::OnKeyDown(UINT nChar, UINT, UINT) {
  if (nChar == VK_ESCAPE) StopTracking(FALSE);
  else if (nChar == VK_RETURN) StopTracking(TRUE);
}
