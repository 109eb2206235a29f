/*
 * Builds the pane area as a tree of splitter windows: a leaf holds one view and a pane number, an
 * inner node holds child splitters, normally in a single line of rows or columns. A split request
 * climbs until it meets a node whose line runs the right way, or wraps the pane in a new node;
 * deleting a line down to one child posts a message that takes the superfluous node out again.
 * Sizes are asked for through nIdealSize and take effect at the next layout. Pane numbers, the
 * creation context and the maximized state are shared by all the splitters of the process.
 */
#include "frame/nest_split_wnd.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/messages.h"
#include "core/sys_control.h"
#include "frame/main_frame.h"
#include "pages/base_page_view.h"
#include "platform/afx/bytes.h"
#include "platform/ui/answerer.h"
#include "platform/ui/cursor.h"
#include "res/resource.h"

uint16_t g_nNextPaneId = FIRST_PANE_ID;
// The context last given to CreateNested for a new leaf. Later splits, replaced views and
// placeholders are created from it when no other context is passed.
CCreateContext g_createCtx;
// While this is set, resizing leaves the line sizes alone and CreateView skips OnInitialUpdate.
bool g_bLoadingScreen = false;
bool g_bPaneMaximized = false;
// Both pointers are meaningful only while g_bPaneMaximized is set: the leaf the view was taken
// from, and the tree hidden under the frame. Neither owns its window.
CNestSplitWnd* g_pMaxLeaf = nullptr;
CNestSplitWnd* g_pHiddenTree = nullptr;

namespace {

// A new line closer than this to its neighbour's size, or smaller, takes half the neighbour.
constexpr int kMinLineDifference = 10;
// The edge zones: a strip this wide at the pane area's edge, on a splitter this close to the
// root's edge.
constexpr int kEdgeStrip = 4;
constexpr int kEdgeReach = 5;
// Below this a pane shows no page in earnest; a resize shrinks no line under it unless the room
// itself is too small.
constexpr int kUsableLine = 80;

// The lines' current sizes scaled from the room they filled to the new room, the last one taking
// what is left; a line shrunk below the usable size takes back from the largest ones what it can,
// but never more than it had.
std::vector<int> ScaledLines(const std::vector<int>& current, int room) {
  // The caller must pass at least one line and a positive total, as both are divisors here. {300,
  // 100, 200} in a room of 300 first becomes {150, 50, 100}; with 80 usable, the middle line takes
  // 30 from the first, giving {120, 80, 100}.
  const int n = static_cast<int>(current.size());
  int64_t old = 0;
  for (int size : current) old += size;
  std::vector<int> sizes(current.size());
  int given = 0;
  for (int i = 0; i + 1 < n; ++i) {
    // Widened to 64 bits so that the product cannot overflow before the division.
    sizes[i] = static_cast<int>(current[i] * static_cast<int64_t>(room) / old);
    given += sizes[i];
  }
  // Taking the rest absorbs the rounding: three lines of 100 in a room of 200 become 66, 66 and
  // 68.
  sizes[n - 1] = room - given;
  // Capped at an equal share, so that a room too small for 80 each does not ask for more than
  // there is.
  const int usable = std::min(kUsableLine, room / n);
  for (int i = 0; i < n; ++i) {
    int need = std::min(usable, current[i]) - sizes[i];
    while (need > 0) {
      const int largest = static_cast<int>(std::max_element(sizes.begin(), sizes.end()) - sizes.begin());
      const int spare = std::min(need, sizes[largest] - usable);
      // Ends the search when nobody can give without falling below the usable size; otherwise each
      // pass either meets the need or brings one giver down to that size.
      if (largest == i || spare <= 0) break;
      sizes[largest] -= spare;
      sizes[i] += spare;
      need -= spare;
    }
  }
  return sizes;
}

// A static inside the function is built on first use, so it does not depend on the order in which
// globals are constructed.
std::set<uint16_t>& PaneRegistry() {
  static std::set<uint16_t> ids;
  return ids;
}

}  // namespace

// Numbers are shared with the server's subscriptions and the pane fonts, so a number still held
// by a pane is never given out twice, also after the count wraps.
uint16_t TakePaneId(const std::set<uint16_t>& inUse) {
  // Each number of the range is tried at most once, so the search ends even when all are held; 0
  // then means failure. The number is not reserved here: the caller must insert it into the
  // registry.
  constexpr int kCount = 0x10000 - FIRST_PANE_ID;
  if (g_nNextPaneId < FIRST_PANE_ID) g_nNextPaneId = FIRST_PANE_ID;
  for (int i = 0; i < kCount; ++i) {
    uint16_t id = g_nNextPaneId;
    g_nNextPaneId = id == 0xFFFF ? FIRST_PANE_ID : static_cast<uint16_t>(id + 1);
    if (inUse.count(id) == 0) return id;
  }
  return 0;
}

IMPLEMENT_DYNAMIC(CNestSplitWnd, CSplitterWnd)

BEGIN_MESSAGE_MAP(CNestSplitWnd, CSplitterWnd)
  ON_WM_SIZE()
  ON_MESSAGE(UM_SPLIT_COLLAPSE, OnSplitCollapse)
END_MESSAGE_MAP()

CNestSplitWnd::CNestSplitWnd() {
  m_cxSplitter = m_cySplitter = 5;
  m_cxSplitterGap = m_cySplitterGap = 5;
}

CNestSplitWnd::~CNestSplitWnd() {
  // Children go depth first, since deleting a child runs this same destructor on its own. A tree
  // hidden by MaximizeView is still listed in m_children and so goes with the root.
  for (int i = 0; i < GetChildCount(); ++i) {
    CNestSplitWnd* child = GetChild(i);
    if (child->GetSafeHwnd() != 0) child->DestroyWindow();
    delete child;
  }
  if (m_nPaneId != 0) PaneRegistry().erase(m_nPaneId);
}

const std::set<uint16_t>& CNestSplitWnd::PaneIdsInUse() { return PaneRegistry(); }

// The lines keep their share of the pane area when it changes size (a bar docks, the window is
// resized); a screen being built has no shares yet.
void CNestSplitWnd::OnSize(UINT nType, int cx, int cy) {
  if (!g_bLoadingScreen) {
    CRect inside;
    GetInsideRect(inside);
    // The room for the lines themselves: with a gap of 5 and a border of 2, two columns in a width
    // of 413 share 413 - 5 - 8 = 400. This is done before the base handler, so that its layout
    // finds the new ideal sizes.
    KeepShares(m_pColInfo.get(), m_nCols, inside.Width() - (m_nCols - 1) * m_cxSplitterGap - m_nCols * 2 * m_cxBorder);
    KeepShares(m_pRowInfo.get(), m_nRows, inside.Height() - (m_nRows - 1) * m_cySplitterGap - m_nRows * 2 * m_cyBorder);
  }
  CSplitterWnd::OnSize(nType, cx, cy);
}

void CNestSplitWnd::KeepShares(CRowColInfo* info, int count, int room) {
  // A single line has nothing to share, and the info arrays are still null before the window is
  // created. The check on the total below also keeps ScaledLines from dividing by zero.
  if (info == nullptr || count < 2 || room <= 0) return;
  std::vector<int> current(static_cast<size_t>(count));
  int old = 0;
  for (int i = 0; i < count; ++i) old += current[static_cast<size_t>(i)] = info[i].nCurSize;
  if (old <= 0 || old == room) return;
  const std::vector<int> sizes = ScaledLines(current, room);
  for (int i = 0; i < count; ++i) info[i].nIdealSize = sizes[static_cast<size_t>(i)];
}

// Makes an inner node with one child, either the given splitter or a new leaf. On failure the
// window is gone but the object is not, so the caller deletes it.
BOOL CNestSplitWnd::CreateNested(CWnd* pParent, int maxRows, int maxCols, SIZE sizeMin, CCreateContext* pContext,
                                 DWORD dwStyle, CNestSplitWnd* child, UINT nID) {
  if (!CreateSplit(pParent, maxRows, maxCols, sizeMin, pContext, dwStyle, nID, FALSE)) return FALSE;
  if (child != nullptr) {
    // The window parent and the first pane id must both change, because panes are found by their
    // control id under the parent.
    child->SetParent(this);
    child->SetDlgCtrlID(static_cast<int>(AFX_IDW_PANE_FIRST));
    m_children.Add(child);
  } else {
    if (pContext != nullptr) g_createCtx = *pContext;
    auto* leaf = new CNestSplitWnd;
    if (!leaf->CreateSplit(this, maxRows, maxCols, sizeMin, pContext, dwStyle, AFX_IDW_PANE_FIRST, TRUE)) {
      delete leaf;
      DestroyWindow();
      return FALSE;
    }
    m_children.Add(leaf);
  }
  RecalcLayout();
  return TRUE;
}

// Shared creation of leaves and inner nodes. The limits are set before CreateCommon, which sizes
// the row and column arrays by them.
BOOL CNestSplitWnd::CreateSplit(CWnd* pParent, int maxRows, int maxCols, SIZE sizeMin, CCreateContext* pContext,
                                DWORD dwStyle, UINT nID, BOOL leaf) {
  m_nMaxRows = maxRows;
  m_nMaxCols = maxCols;
  m_nRows = m_nCols = 1;
  m_bLeaf = leaf ? 1 : 0;
  if (pContext != nullptr) m_pDynamicViewClass = pContext->m_pNewViewClass;
  if (!CreateCommon(pParent, sizeMin, dwStyle, nID)) return FALSE;
  if (!leaf) return TRUE;
  m_nPaneId = TakePaneId(PaneRegistry());
  if (m_nPaneId == 0) {
    DestroyWindow();
    return FALSE;
  }
  // Registered before the view is created; if that fails, the destructor gives the number back
  // once the caller deletes the leaf.
  PaneRegistry().insert(m_nPaneId);
  m_pPvInfo = std::make_unique<ST_PvInfo>();
  CRect client;
  GetClientRect(&client);
  if (!CreateView(0, 0, nullptr, client.Size(), pContext)) {
    DestroyWindow();
    return FALSE;
  }
  RecalcLayout();
  return TRUE;
}

BOOL CNestSplitWnd::CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext) {
  CCreateContext* context = pContext != nullptr ? pContext : &g_createCtx;
  CRuntimeClass* viewClass = pViewClass != nullptr ? pViewClass : context->m_pNewViewClass;
  if (!CSplitterWnd::CreateView(row, col, viewClass, sizeInit, context)) return FALSE;
  // The page's way back to its splitter. It has to follow the view whenever the view changes
  // parent, as MaximizeView and RestoreView do.
  if (auto* page = dynamic_cast<CBasePageView*>(GetPane(row, col))) page->m_pSplitPane = this;
  if (!g_bLoadingScreen) {
    if (auto* view = dynamic_cast<CView*>(GetPane(row, col))) view->OnInitialUpdate();
  }
  return TRUE;
}

BOOL CNestSplitWnd::CreateSplitGrid(CWnd* pParent, int maxRows, int maxCols, SIZE sizeMin, CCreateContext* pContext,
                                    DWORD dwStyle, UINT nID, int rows, int cols) {
  if (rows < 1 || cols < 1 || rows > maxRows || cols > maxCols) return FALSE;
  if (!CreateSplit(pParent, maxRows, maxCols, sizeMin, pContext, dwStyle, nID, FALSE)) return FALSE;
  // Set after CreateSplit, which resets both counts to 1. No children are made here, so the grid
  // has more lines than children until they are added.
  m_nRows = rows;
  m_nCols = cols;
  return TRUE;
}

CView* CNestSplitWnd::ReplaceView(CView* pOld, int row, int col, CCreateContext* pContext) {
  CCreateContext made;
  if (pContext == nullptr) {
    made = g_createCtx;
    // The document is taken from the present view now, because the old view may be the one
    // destroyed below.
    if (auto* current = dynamic_cast<CView*>(GetPane(0, 0))) made.m_pCurrentDoc = current->GetDocument();
    pContext = &made;
  }
  CRect client(0, 0, 0, 0);
  if (pOld != nullptr) {
    if (auto* page = dynamic_cast<CBasePageView*>(pOld)) {
      page->GetLogicalClientRect(&client);
    } else {
      pOld->GetClientRect(&client);
    }
    CDocument* doc = pOld->GetDocument();
    // The document stays when its last view goes for a moment.
    BOOL autoDelete = doc != nullptr ? doc->m_bAutoDelete : FALSE;
    if (doc != nullptr) {
      doc->m_bAutoDelete = FALSE;
      doc->RemoveView(pOld);
    }
    pOld->DestroyWindow();
    if (doc != nullptr) doc->m_bAutoDelete = autoDelete;
    // The old view's size becomes the line's wish, so the new view takes over its place instead of
    // shrinking to the default.
    if (col >= 0 && col < m_nMaxCols) m_pColInfo[col].nIdealSize = client.Width();
    if (row >= 0 && row < m_nMaxRows) m_pRowInfo[row].nIdealSize = client.Height();
  }
  // Calls the base class directly, so the page's link to its splitter is set again below.
  // OnInitialUpdate runs only for the context made here; a caller with its own context gets a view
  // that has not had it.
  if (!CSplitterWnd::CreateView(row, col, pContext->m_pNewViewClass, client.Size(), pContext)) return nullptr;
  auto* view = dynamic_cast<CView*>(GetPane(row, col));
  if (auto* page = dynamic_cast<CBasePageView*>(view)) page->m_pSplitPane = this;
  if (view != nullptr && pContext == &made) view->OnInitialUpdate();
  RecalcLayout();
  return view;
}

// Null at the root, whose window parent is not a splitter. As this follows window parents, a tree
// hidden under the frame counts as its own root.
CNestSplitWnd* CNestSplitWnd::ParentSplit() const { return dynamic_cast<CNestSplitWnd*>(GetParent()); }

const CNestSplitWnd* CNestSplitWnd::Root() const {
  const CNestSplitWnd* split = this;
  while (const CNestSplitWnd* parent = split->ParentSplit()) split = parent;
  return split;
}

// Puts a new node in the child's place, with the same rectangle and control id, and hangs the
// child below it. On failure the child stays where it was, since CreateNested moves it only after
// its own window exists.
CNestSplitWnd* CNestSplitWnd::WrapInSplit(CNestSplitWnd* child) {
  int index = -1;
  for (int i = 0; i < GetChildCount(); ++i) {
    if (GetChild(i) == child) index = i;
  }
  if (index < 0) return nullptr;
  CRect rect;
  // Measured first, because the child's window moves into the node during creation.
  child->GetWindowRect(&rect);
  ScreenToClient(&rect);
  auto* node = new CNestSplitWnd;
  if (!node->CreateNested(this, m_nMaxRows, m_nMaxCols, CSize(1, 1), &g_createCtx, NEST_SPLIT_STYLE, child,
                          child->GetDlgCtrlID())) {
    delete node;
    return nullptr;
  }
  m_children[index] = node;
  node->MoveWindow(&rect, TRUE);
  return node;
}

// The position is in this window's client coordinates. A leaf or a line of columns cannot take a
// row itself: a leaf among three columns gets wrapped in a node of its own, which then holds the
// two rows.
BOOL CNestSplitWnd::SplitRow(int cyBefore) {
  if (IsRootOfOne()) return SplitOnlyChild(cyBefore, false);
  if (IsLeaf() || m_nCols > 1) return PassSplitUp(cyBefore, false);
  return AddLine(cyBefore, false);
}

BOOL CNestSplitWnd::SplitColumn(int cxBefore) {
  if (IsRootOfOne()) return SplitOnlyChild(cxBefore, true);
  if (IsLeaf() || m_nRows > 1) return PassSplitUp(cxBefore, true);
  return AddLine(cxBefore, true);
}

bool CNestSplitWnd::IsRootOfOne() const { return ParentSplit() == nullptr && !IsLeaf() && GetChildCount() == 1; }

// The root keeps a single child, the whole visible tree, which a maximized pane hides at once; a
// drag on the root's own edge therefore splits that child.
BOOL CNestSplitWnd::SplitOnlyChild(int before, bool column) {
  CNestSplitWnd* child = GetChild(0);
  // Only one coordinate is used after the conversion, so the same number can stand for both.
  CPoint at(before, before);
  ClientToScreen(&at);
  child->ScreenToClient(&at);
  return column ? child->SplitColumn(at.x) : child->SplitRow(at.y);
}

BOOL CNestSplitWnd::PassSplitUp(int before, bool column) {
  CNestSplitWnd* parent = ParentSplit();
  if (parent == nullptr) {
    MessageBox(column ? "意外错误:m_nRows>1 && SplitColumn!" : "意外错误:m_nCols>1 && SplitRow!", nullptr, MB_OK);
    return FALSE;
  }
  // A parent already running in the wanted direction takes the new line at its end. A parent with
  // one child or a crossing line does not count, so the root keeps its single child.
  bool parentIsLine = !parent->IsLeaf() && (column ? parent->m_nRows == 1 && parent->m_nCols > 1
                                                   : parent->m_nCols == 1 && parent->m_nRows > 1);
  if (parentIsLine) {
    CPoint at(before, before);
    ClientToScreen(&at);
    parent->ScreenToClient(&at);
    return column ? parent->SplitColumn(at.x) : parent->SplitRow(at.y);
  }
  CNestSplitWnd* node = parent->WrapInSplit(this);
  if (node == nullptr) return FALSE;
  // The position needs no conversion here, as the node covers the rectangle this window had.
  return column ? node->SplitColumn(before) : node->SplitRow(before);
}

// Adds a leaf after the last line. The last line pays for it: 400 wide with 150 left beyond the
// bar becomes 250 and 150.
BOOL CNestSplitWnd::AddLine(int before, bool column) {
  int& count = column ? m_nCols : m_nRows;
  int max = column ? m_nMaxCols : m_nMaxRows;
  CRowColInfo* info = column ? m_pColInfo.get() : m_pRowInfo.get();
  if (count >= max) return FALSE;
  CRect inside;
  GetInsideRect(inside);
  int size = column ? inside.Width() + m_cxBorder - m_cxSplitterGap - before
                    : inside.Height() + m_cyBorder - m_cySplitterGap - before;
  if (size <= 0) return FALSE;
  int last = count - 1;
  int lastSize = info[last].nCurSize;
  // With a last line of 400, a remainder of 395 or of 4 both give 200, so a drag ending near
  // either edge leaves two visible panes.
  if (std::abs(size - lastSize) < kMinLineDifference || size < kMinLineDifference) size = lastSize / 2;
  auto* leaf = new CNestSplitWnd;
  // The id follows from row and column, because the layout finds the panes by it.
  UINT id = static_cast<UINT>(column ? IdFromRowCol(0, count) : IdFromRowCol(count, 0));
  if (!leaf->CreateSplit(this, m_nMaxRows, m_nMaxCols, CSize(1, 1), &g_createCtx, NEST_SPLIT_STYLE, id, TRUE)) {
    delete leaf;
    return FALSE;
  }
  m_children.Add(leaf);
  // Written only after the leaf exists, so a failed creation leaves the old sizes and count as
  // they were. The count must grow before the layout, or the new line would be left out.
  info[last].nIdealSize = lastSize - size;
  info[count].nIdealSize = size;
  ++count;
  RecalcLayout();
  leaf->SetActivePane(0, 0);
  return TRUE;
}

// An inner node passes the request down by index until a leaf is reached. The whole tree's bars
// are then redrawn, since the coloured frame leaves one pane and appears round another, possibly
// in a different branch.
void CNestSplitWnd::SetActivePane(int row, int col, CWnd* pWnd) {
  if (pWnd != nullptr || IsLeaf()) {
    CSplitterWnd::SetActivePane(row, col, pWnd);
    const_cast<CNestSplitWnd*>(Root())->RedrawSplitBarsTree();
    return;
  }
  int index = m_nCols == 1 ? row : col;
  if (index >= 0 && index < GetChildCount()) GetChild(index)->SetActivePane(0, 0);
}

BOOL CNestSplitWnd::FindPaneOfView(CView* pView) const {
  if (pView == nullptr) return FALSE;
  if (IsLeaf()) return GetPane(0, 0) == pView;
  for (int i = 0; i < GetChildCount(); ++i) {
    if (GetChild(i)->FindPaneOfView(pView)) return TRUE;
  }
  return FALSE;
}

BOOL CNestSplitWnd::IsActiveIn(int row, int col) const {
  CFrameWnd* frame = GetParentFrame();
  if (frame == nullptr || row < 0 || col < 0 || row >= m_nRows || col >= m_nCols) return FALSE;
  CView* active = frame->GetActiveView();
  if (IsLeaf()) return row == 0 && col == 0 && GetPane(0, 0) == active;
  // Children lie in one line, so the row counts when there is one column, otherwise the column.
  const int index = m_nCols == 1 ? row : col;
  return index < GetChildCount() && GetChild(index)->FindPaneOfView(active);
}

void CNestSplitWnd::CollectPaneIds(CWordArray* ids) const {
  if (IsLeaf()) {
    ids->Add(m_nPaneId);
    return;
  }
  for (int i = 0; i < GetChildCount(); ++i) GetChild(i)->CollectPaneIds(ids);
}

int CNestSplitWnd::HitTest(CPoint pt) const {
  if (g_bPaneMaximized) return noHit;
  int colHit, rowHit;
  if (!BarsAt(pt, &colHit, &rowHit)) return noHit;
  CRect inside;
  GetInsideRect(inside);
  const CNestSplitWnd* root = Root();
  CRect area;
  root->GetClientRect(&area);
  root->ClientToScreen(&area);
  CPoint screen = pt;
  ClientToScreen(&screen);
  // Both tests are needed: the point must be in this splitter's last 4 pixels and, on screen,
  // within 5 of the root's edge. With the root ending at 1000, x must be at least 995, so inner
  // edges offer no new line. An existing bar wins, and in the corner the column zone is tested
  // first.
  if (colHit < 0 && pt.x >= inside.right - kEdgeStrip && screen.x >= area.right - kEdgeReach && m_nCols < m_nMaxCols) {
    return kNewColumnZone;
  }
  if (rowHit < 0 && pt.y >= inside.bottom - kEdgeStrip && screen.y >= area.bottom - kEdgeReach && m_nRows < m_nMaxRows) {
    return kNewRowZone;
  }
  return BarHitCode(colHit, rowHit);
}

void CNestSplitWnd::GetHitRect(int ht, CRect& rect) {
  CSplitterWnd::GetHitRect(ht, rect);
  CRect inside;
  GetInsideRect(inside);
  if (ht == kNewColumnZone) {
    // Keeps the thickness given by the base class and only moves the bar to end 2 pixels inside
    // the edge.
    int width = rect.Width();
    rect.right = inside.right - 2;
    rect.left = rect.right - width;
  } else if (ht == kNewRowZone) {
    int height = rect.Height();
    rect.bottom = inside.bottom - 2;
    rect.top = rect.bottom - height;
  }
}

void CNestSplitWnd::SetSplitCursor(int ht) {
  UINT id = 0;
  if (ht == kNewRowZone) id = m_nCols <= 1 ? IDC_SPLIT_ADD_ROW_ONE : IDC_SPLIT_ADD_ROW;
  if (ht == kNewColumnZone) id = m_nRows <= 1 ? IDC_SPLIT_ADD_COL_ONE : IDC_SPLIT_ADD_COL;
  HCURSOR cursor = id != 0 ? ::LoadCursor(AfxGetResourceHandle(), id) : nullptr;
  // Covers ordinary bars as well as a cursor resource that cannot be loaded.
  if (cursor == nullptr) {
    CSplitterWnd::SetSplitCursor(ht);
    return;
  }
  ::SetCursor(cursor);
}

// Must run while the subtree's windows still exist: the numbers are read from the leaves, and the
// frame is found through the parent windows.
void CNestSplitWnd::SendReleasePanes() const {
  CWordArray ids;
  CollectPaneIds(&ids);
  if (ids.GetSize() == 0) return;
  auto* frame = dynamic_cast<CMainFrame*>(GetParentFrame());
  if (frame == nullptr) return;
  const auto n = static_cast<uint16_t>(ids.GetSize());
  // Two bytes for each number follow the head, so three panes take RELEASE_PANES_HEAD + 6 bytes.
  // Head bytes not written below stay zero.
  std::vector<uint8_t> packet(RELEASE_PANES_HEAD + 2 * static_cast<size_t>(n), 0);
  StoreLE<uint16_t>(packet.data(), PKT_RELEASE_PANES);
  StoreLE<uint16_t>(packet.data() + 8, RELEASE_LISTED_PANES);
  StoreLE<uint16_t>(packet.data() + 10, n);
  for (uint16_t i = 0; i < n; ++i) StoreLE<uint16_t>(packet.data() + RELEASE_PANES_HEAD + 2 * i, ids[i]);
  frame->Session().SendRawRequest(packet.data(), static_cast<int32_t>(packet.size()));
}

void CNestSplitWnd::DeleteRow(int rowDelete) { DeleteLine(rowDelete, false); }

void CNestSplitWnd::DeleteColumn(int colDelete) { DeleteLine(colDelete, true); }

void CNestSplitWnd::DeleteLine(int index, bool column) {
  if (column ? m_nRows > 1 : m_nCols > 1) {
    MessageBox(column ? "意外错误:m_nRows>1 && DeleteColumn!" : "意外错误:m_nCols>1 && DeleteRow!", nullptr, MB_OK);
    return;
  }
  int& count = column ? m_nCols : m_nRows;
  if (IsLeaf() || count < 2 || index < 0 || index >= count || index >= GetChildCount()) return;
  CNestSplitWnd* child = GetChild(index);
  child->SendReleasePanes();
  CFrameWnd* frame = GetParentFrame();
  if (frame != nullptr && child->FindPaneOfView(frame->GetActiveView())) {
    GetChild(index > 0 ? index - 1 : index + 1)->SetActivePane(0, 0);
  }
  child->DestroyWindow();
  delete child;
  m_children.RemoveAt(index);
  CRowColInfo* info = column ? m_pColInfo.get() : m_pRowInfo.get();
  for (int i = index + 1; i < count; ++i) {
    GetChild(i - 1)->SetDlgCtrlID(column ? IdFromRowCol(0, i - 1) : IdFromRowCol(i - 1, 0));
    info[i - 1] = info[i];
  }
  --count;
  RecalcLayout();
  if (m_nRows == 1 && m_nCols == 1) {
    // Posted rather than called, because the parent deletes this very object when it collapses; by
    // then this method has returned. A root left with one child has no parent splitter and stays.
    if (CNestSplitWnd* parent = ParentSplit()) parent->PostMessage(UM_SPLIT_COLLAPSE, 0, reinterpret_cast<LPARAM>(this));
  }
}

// The child is looked up among the children before it is used: the message may arrive after the
// tree below was replaced.
LRESULT CNestSplitWnd::OnSplitCollapse(WPARAM, LPARAM lParam) {
  int index = -1;
  for (int i = 0; i < GetChildCount(); ++i) {
    if (reinterpret_cast<LPARAM>(GetChild(i)) == lParam) index = i;
  }
  if (index < 0) return 0;
  CNestSplitWnd* child = GetChild(index);
  // Checked again, since a line may have been added between the posting and the arrival of the
  // message.
  if (child->IsLeaf() || child->GetChildCount() != 1) return 0;
  CNestSplitWnd* grandchild = child->GetChild(0);
  // The grandchild must leave both the list and the window before the node goes: the destructor
  // deletes listed children, and destroying a window destroys its child windows.
  child->m_children.RemoveAll();
  grandchild->SetParent(this);
  grandchild->SetDlgCtrlID(static_cast<int>(child->GetDlgCtrlID()));
  m_children[index] = grandchild;
  child->DestroyWindow();
  delete child;
  RecalcLayout();
  return 0;
}

// Climbs to the root and demands the last column, or row, at every level; one level with a line
// beyond it is enough for false.
bool CNestSplitWnd::ReachesRootEdge(bool column) const {
  const CNestSplitWnd* split = this;
  while (const CNestSplitWnd* parent = split->ParentSplit()) {
    int row = 0;
    int col = 0;
    if (!parent->IsChildPane(const_cast<CNestSplitWnd*>(split), &row, &col)) return false;
    if (column ? col != parent->m_nCols - 1 : row != parent->m_nRows - 1) return false;
    split = parent;
  }
  return true;
}

void CNestSplitWnd::TrackRowSize(int y, int row) { TrackLine(y, row, false); }

void CNestSplitWnd::TrackColumnSize(int x, int col) { TrackLine(x, col, true); }

void CNestSplitWnd::TrackLine(int pos, int index, bool column) {
  const int count = column ? m_nCols : m_nRows;
  if (index < 0 || index >= count) return;
  CRowColInfo* info = column ? m_pColInfo.get() : m_pRowInfo.get();
  const CRect cell = CellRect(column ? 0 : index, column ? index : 0);
  const int size = column ? pos - cell.left - 2 * m_cxBorder : pos - cell.top - 2 * m_cyBorder;
  // The next line gives or takes what the bar moved: 200 and 300 with the bar brought to 250
  // become 250 and 250. A move as large as the next line's wish leaves that wish unchanged.
  if (index + 1 < count && info[count - 1].nCurSize > 0) {
    int moved = size - info[index].nCurSize;
    if (moved < info[index + 1].nIdealSize) info[index + 1].nIdealSize -= moved;
  }
  info[index].nIdealSize = size;
  // Dragging the last bar into the root's edge removes the last line. With 200 and 300 and a
  // minimum of 10, a size of 495 deletes because 500 < 505, while 490 does not. The deletion comes
  // last, as it changes the count and the info array.
  if (count == index + 2 && info[index].nCurSize + info[index + 1].nCurSize < size + info[index + 1].nMinSize &&
      ReachesRootEdge(column) && (GetStyle() & SPLS_DYNAMIC_SPLIT)) {
    DeleteLine(index + 1, column);
  }
}

void CNestSplitWnd::RedrawSplitBarsTree() {
  for (int i = 0; i < GetChildCount(); ++i) GetChild(i)->RedrawSplitBarsTree();
  CRect inside;
  GetInsideRect(inside);
  // Without a DC nothing is painted here: OnDrawSplitter hands the null on to the base class,
  // which in MFC invalidates the area for a later paint.
  DrawAllSplitBars(nullptr, inside.Width(), inside.Height());
}

void CNestSplitWnd::OnDrawSplitter(CDC* pDC, ESplitType nType, const CRect& rect) {
  CView* active = nullptr;
  if (CFrameWnd* frame = GetParentFrame()) active = frame->GetActiveView();
  if (pDC == nullptr || nType != splitBorder || active == nullptr || active->GetSafeHwnd() == 0) {
    CSplitterWnd::OnDrawSplitter(pDC, nType, rect);
    return;
  }
  CRect view;
  active->GetWindowRect(&view);
  ScreenToClient(&view);
  // The intersection equals the view just when the border encloses it completely, so the test goes
  // by position and not by which splitter owns the view. Two nested rectangles then make a frame
  // two pixels thick.
  if ((view & rect) != view || !active->IsWindowVisible()) {
    CSplitterWnd::OnDrawSplitter(pDC, nType, rect);
    return;
  }
  const COLORREF color = GetSchemeColor(SCHEME_ACTIVE_PANE);
  CRect r(rect);
  pDC->Draw3dRect(&r, color, color);
  r.DeflateRect(1, 1);
  pDC->Draw3dRect(&r, color, color);
}

// The hidden tree is given id 0 while it hangs under the frame, so that the frame's window in
// the middle stays the root.
BOOL CNestSplitWnd::MaximizeView(CView* view, CView*& placeholder) {
  // Called on the root, which takes the view over from its leaf. All conditions are tested before
  // anything changes, so a refusal leaves the tree as it was.
  auto* leaf = view != nullptr ? dynamic_cast<CNestSplitWnd*>(view->GetParent()) : nullptr;
  CFrameWnd* frame = GetParentFrame();
  if (g_bPaneMaximized || leaf == nullptr || !leaf->IsLeaf() || !FindPaneOfView(view) || frame == nullptr ||
      GetChildCount() != 1) {
    return FALSE;
  }
  g_bPaneMaximized = true;
  g_pMaxLeaf = leaf;
  view->SetParent(this);
  // The leaf needs a pane of its own while the view is away. The view has moved out first, which
  // frees the leaf's first pane; the caller keeps the placeholder for RestoreView.
  if (placeholder == nullptr && leaf->CreateView(0, 0, nullptr, CSize(1, 1), &g_createCtx)) {
    placeholder = dynamic_cast<CView*>(leaf->GetPane(0, 0));
    if (placeholder != nullptr) placeholder->ShowWindow(SW_HIDE);
  }
  // The tree stays in m_children although its window moves to the frame, so the root still owns
  // it.
  g_pHiddenTree = GetChild(0);
  g_pHiddenTree->SetParent(frame);
  g_pHiddenTree->SetDlgCtrlID(0);
  g_pHiddenTree->ShowWindow(SW_HIDE);
  // The root borrows the leaf's number and state, so the page finds the same pane through its new
  // splitter. The leaf keeps its number too, and the registry is not touched.
  m_nPaneId = leaf->m_nPaneId;
  m_pPvInfo = std::move(leaf->m_pPvInfo);
  if (auto* page = dynamic_cast<CBasePageView*>(view)) page->m_pSplitPane = this;
  RecalcLayout();
  view->SetFocus();
  return TRUE;
}

void CNestSplitWnd::RestoreView(CView*& placeholder) {
  if (!g_bPaneMaximized) return;
  g_bPaneMaximized = false;
  // The view must be fetched before the tree returns, as the tree then takes the first pane id, by
  // which the view is found here.
  auto* view = dynamic_cast<CView*>(GetPane(0, 0));
  CNestSplitWnd* tree = g_pHiddenTree;
  CNestSplitWnd* leaf = g_pMaxLeaf;
  g_pHiddenTree = nullptr;
  g_pMaxLeaf = nullptr;
  if (tree != nullptr) {
    tree->SetParent(this);
    tree->SetDlgCtrlID(static_cast<int>(AFX_IDW_PANE_FIRST));
  }
  // Destroyed before the view goes back, so that the leaf does not hold two windows under one id.
  if (placeholder != nullptr) placeholder->DestroyWindow();
  placeholder = nullptr;
  // Dropped without erasing it from the registry, because the leaf still holds the number. Left in
  // place, it would be given back by the root's destructor as well.
  m_nPaneId = 0;
  if (leaf != nullptr) leaf->m_pPvInfo = std::move(m_pPvInfo);
  m_pPvInfo.reset();
  if (view != nullptr && leaf != nullptr) {
    if (auto* page = dynamic_cast<CBasePageView*>(view)) page->m_pSplitPane = leaf;
    view->SetParent(leaf);
    view->SetDlgCtrlID(static_cast<int>(AFX_IDW_PANE_FIRST));
  }
  if (tree != nullptr) tree->ShowWindow(SW_SHOW);
  RecalcLayout();
  // The root's layout places the tree; the leaf needs its own because its view has changed even
  // when its size has not.
  if (leaf != nullptr) leaf->RecalcLayout();
  if (view != nullptr) view->SetFocus();
  RedrawSplitBarsTree();
}
