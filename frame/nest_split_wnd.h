// CNestSplitWnd: one splitter of the frame's pane tree, either a leaf holding one page view or a
// node holding one row or one column of child splitters.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "frame/page_history.h"
#include "platform/afx/collections.h"
#include "platform/ui/frame.h"
#include "platform/ui/splitter.h"

// PKT_RELEASE_PANES: the server drops the subscriptions of the listed panes (code 0) or of all
// (code 333). uint16 type, uint16 0, uint32 0, uint16 code, uint16 n, n x uint16 pane number.
constexpr uint16_t PKT_RELEASE_PANES = 0x5000;
constexpr uint16_t RELEASE_LISTED_PANES = 0;
constexpr uint16_t RELEASE_ALL_PANES = 333;
constexpr int RELEASE_PANES_HEAD = 12;

// The most rows and columns any splitter of the tree has.
constexpr int NEST_SPLIT_MAX = 15;
constexpr DWORD NEST_SPLIT_STYLE = WS_CHILD | WS_VISIBLE | SPLS_DYNAMIC_SPLIT;
// Pane numbers below this are never given out.
constexpr uint16_t FIRST_PANE_ID = 16;

// The number the next leaf receives.
extern uint16_t g_nNextPaneId;
// The creation context of the root: new panes start as empty pages through it.
extern CCreateContext g_createCtx;
// While set, a newly made view does not run its initial update.
extern bool g_bLoadingScreen;
class CNestSplitWnd;
// While one pane's view is shown over the whole pane area: its leaf and the tree hidden behind it.
extern bool g_bPaneMaximized;
extern CNestSplitWnd* g_pMaxLeaf;
extern CNestSplitWnd* g_pHiddenTree;

// The next pane number from g_nNextPaneId on that inUse does not hold, wrapping from 0xFFFF to
// 16; g_nNextPaneId moves past it. 0 when every number is taken.
uint16_t TakePaneId(const std::set<uint16_t>& inUse);

class CNestSplitWnd : public CSplitterWnd {
  DECLARE_DYNAMIC(CNestSplitWnd)

 public:
  // HitTest's zones along the right and the bottom edge of the pane area, where a drag adds a
  // column or a row.
  static constexpr int kNewRowZone = vSplitterBox;
  static constexpr int kNewColumnZone = hSplitterBox;

  CNestSplitWnd();
  ~CNestSplitWnd() override;

  // This splitter as a node; child (re-parented) becomes its only child, else a new leaf made
  // with pContext, which is kept in g_createCtx.
  BOOL CreateNested(CWnd* pParent, int maxRows, int maxCols, SIZE sizeMin, CCreateContext* pContext, DWORD dwStyle,
                    CNestSplitWnd* child, UINT nID);
  // One row and one column; a leaf takes the next pane number and makes its view.
  BOOL CreateSplit(CWnd* pParent, int maxRows, int maxCols, SIZE sizeMin, CCreateContext* pContext, DWORD dwStyle,
                   UINT nID, BOOL leaf);
  // A node wrapping child, in child's place, so that child's neighbours can lie across it.
  CNestSplitWnd* WrapInSplit(CNestSplitWnd* child);
  // A node of rows x cols panes whose children the caller creates (a screen file's tree).
  BOOL CreateSplitGrid(CWnd* pParent, int maxRows, int maxCols, SIZE sizeMin, CCreateContext* pContext,
                       DWORD dwStyle, UINT nID, int rows, int cols);
  // Replaces a leaf's view by one of pContext's class (NULL: the class of g_createCtx with the
  // document of the current view); the new view, sized as the old one, or NULL.
  CView* ReplaceView(CView* pOld, int row, int col, CCreateContext* pContext);
  // The page history of a leaf, or of the root while it shows a maximized view; NULL elsewhere.
  ST_PvInfo* GetPvInfo() const { return m_pPvInfo.get(); }

  BOOL CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext) override;
  BOOL SplitRow(int cyBefore) override;
  BOOL SplitColumn(int cxBefore) override;
  void SetActivePane(int row, int col, CWnd* pWnd = nullptr) override;
  // The child's panes are released at the server before its windows go; a node left with one
  // pane asks its parent to take that pane in its place.
  void DeleteRow(int rowDelete) override;
  void DeleteColumn(int colDelete) override;
  // PKT_RELEASE_PANES for every leaf below; nothing when there is none.
  void SendReleasePanes() const;
  // On the root: the view of a leaf below covers the pane area, the tree hidden behind it; the
  // leaf keeps an empty placeholder view (made once, kept in placeholder). FALSE when the view
  // lies in no leaf.
  BOOL MaximizeView(CView* view, CView*& placeholder);
  // On the root: the maximized view goes back into its leaf and the tree is shown again.
  void RestoreView(CView*& placeholder);
  // Children first, then this splitter's bars and borders are marked for repainting.
  void RedrawSplitBarsTree();
  // Appends the screen-file records of the tree below: a leaf's pane record, a node's split record
  // followed by its children's, of a node with one child only the child's.
  void SaveTree(std::vector<uint8_t>* out) const;
  // Builds the record at *cursor, of a file CheckScreenFile passed, and its subtrees as this
  // splitter's child at (row, col), moved into rect when one is given; *cursor moves past them.
  // A page type without a view class becomes an empty page, so the tree keeps its shape. FALSE
  // when a window could not be made.
  BOOL LoadTree(double yScale, double xScale, const BYTE** cursor, int row, int col, const RECT* rect);
  // Destroys and forgets every child, with every view below.
  void DestroyChildren();

  // The pane border holding the frame's active view is drawn in scheme colour 133.
  void OnDrawSplitter(CDC* pDC, ESplitType nType, const CRect& rect) override;

  bool IsLeaf() const { return m_bLeaf != 0; }
  uint16_t GetPaneId() const { return m_nPaneId; }
  int GetChildCount() const { return static_cast<int>(m_children.GetSize()); }
  CNestSplitWnd* GetChild(int i) const { return static_cast<CNestSplitWnd*>(m_children[i]); }
  // Whether the view lies in a leaf below this splitter.
  BOOL FindPaneOfView(CView* pView) const;
  // Whether the frame's active view lies in the child at (row, col).
  BOOL IsActiveIn(int row, int col) const;
  // Appends the pane numbers of all leaves below, in tree order.
  void CollectPaneIds(CWordArray* ids) const;
  // The pane numbers of every leaf alive.
  static const std::set<uint16_t>& PaneIdsInUse();

 protected:
  int HitTest(CPoint pt) const override;
  void GetHitRect(int ht, CRect& rect) override;
  // A bar dropped on its neighbour at the root's edge removes that last row (column).
  void TrackRowSize(int y, int row) override;
  void TrackColumnSize(int x, int col) override;
  // The edge zones show the program's add-a-pane cursors, one shape under a single pane and one
  // under several.
  void SetSplitCursor(int ht) override;
  void OnSize(UINT nType, int cx, int cy);
  // lParam: a child left with one pane, which takes the child's place.
  LRESULT OnSplitCollapse(WPARAM wParam, LPARAM lParam);

 private:
  // The topmost splitter of the tree this one belongs to.
  const CNestSplitWnd* Root() const;
  CNestSplitWnd* ParentSplit() const;
  bool IsRootOfOne() const;
  BOOL SplitOnlyChild(int before, bool column);
  // Split of a leaf or of a node of rows, passed to the parent.
  BOOL PassSplitUp(int before, bool column);
  // A node of one row (column) grows by one leaf column (row).
  BOOL AddLine(int before, bool column);
  void DeleteLine(int index, bool column);
  void TrackLine(int pos, int index, bool column);
  // The ideal sizes of count lines that filled their current sizes, for a room of room pixels.
  static void KeepShares(CRowColInfo* info, int count, int room);
  // Whether this splitter lies along the root's right (bottom) edge.
  bool ReachesRootEdge(bool column) const;

  uint8_t m_bLeaf = 1;
  CPtrArray m_children;
  uint16_t m_nPaneId = 0;
  std::unique_ptr<ST_PvInfo> m_pPvInfo;
  DECLARE_MESSAGE_MAP()
};
