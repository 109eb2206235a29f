// The pane tree as the records of a screen file: written from the live splitters, and built again
// from a checked file.
#include <cstring>

#include "core/sys_control.h"
#include "frame/nest_split_wnd.h"
#include "frame/screen_file.h"
#include "pages/base_page_view.h"
#include "pages/blank_view.h"
#include "pages/compare_block_page.h"

// LoadTree copies the stored font bytes straight into a LOGFONT, so the build must stop if the
// record's font size and the structure ever differ.
static_assert(sizeof(LOGFONT) == SCR_FONT_SIZE);

namespace {

// A stored size times the scale, truncated; at least 1, and never past what an int holds.
int ScaledSize(int32_t stored, double scale) {
  constexpr double kMax = 1 << 24;
  const double size = static_cast<double>(stored) * scale;
  // Written as a negation so that a NaN product, which fails every comparison, also ends up as 1.
  // A stored 3 at scale 0.25 is 0.75 and gives 1; 101 at 0.5 is 50.5 and gives 50.
  if (!(size >= 1.0)) return 1;
  return size > kMax ? static_cast<int>(kMax) : static_cast<int>(size);
}

}  // namespace

// Writes the records in pre-order: a split's own record first, then its children's. LoadTree
// depends on that order, since it reads one record and then recurses once per line of the split.
void CNestSplitWnd::SaveTree(std::vector<uint8_t>* out) const {
  if (IsLeaf()) {
    ST_PageDesc page = FreshPageDesc();
    auto* view = dynamic_cast<CBasePageView*>(GetPane(0, 0));
    if (view != nullptr) page = view->m_pageDesc;
    ST_CompScreenBlock block;
    const ST_CompScreenBlock* compare = nullptr;
    if (page.type == PAGE_QH_COMPARE) {
      if (auto* comparePage = dynamic_cast<CCompareBlockPage*>(view)) {
        comparePage->GetScreenBlock(&block);
        compare = &block;
      }
    }
    LOGFONT lf;
    CFont* font = g_sysControl.GetFont(PANE_FONT_BASE + m_nPaneId);
    const bool hasFont = font != nullptr && font->GetLogFont(&lf) != 0;
    AppendScrPane(out, static_cast<int16_t>(m_nPaneId), page, compare, hasFont ? &lf : nullptr);
    return;
  }
  // A node with fewer than two children, or with a single cell, adds no record of its own. Its
  // children are written in its place, so such a wrapper is gone when the tree is loaded again.
  if (GetChildCount() >= 2 && (m_nCols >= 2 || m_nRows >= 2)) {
    const bool columns = m_nCols >= 2;
    const int n = columns ? m_nCols : m_nRows;
    const CRowColInfo* info = columns ? m_pColInfo.get() : m_pRowInfo.get();
    int32_t sizes[NEST_SPLIT_MAX];
    for (int i = 0; i < n; ++i) sizes[i] = info[i].nCurSize;
    AppendScrSplit(out, columns, sizes, n);
  }
  for (int i = 0; i < GetChildCount(); ++i) GetChild(i)->SaveTree(out);
}

// Builds the cell (row, col) of this splitter from the record at the cursor and, for a split, the
// whole subtree below it. The recursion shares one cursor, which each call moves past its own
// record, so siblings continue where the previous subtree ended. The record must already be
// checked, because its length is used as it stands. Only the outermost call can have a rect; inner
// cells get their size from the parent's layout.
BOOL CNestSplitWnd::LoadTree(double yScale, double xScale, const BYTE** cursor, int row, int col, const RECT* rect) {
  const BYTE* record = *cursor;
  const ST_ScrNode node = ReadScrNode(record);
  *cursor += node.length;
  const UINT id = static_cast<UINT>(IdFromRowCol(row, col));
  auto* child = new CNestSplitWnd;

  if (IsScrPane(node)) {
    ST_PageDesc page = ReadScrPane(record).page;
    CRuntimeClass* viewClass = GetPageViewClass(&page);
    // A page without a view class still becomes a pane, a blank one with a fresh description, so
    // the records after it keep their cells.
    if (viewClass == nullptr) {
      viewClass = RUNTIME_CLASS(CBlankView);
      page = FreshPageDesc();
      page.type = PAGE_BLANK;
    }
    CCreateContext context = g_createCtx;
    context.m_pNewViewClass = viewClass;
    if (!child->CreateSplit(this, m_nMaxRows, m_nMaxCols, CSize(1, 1), &context, NEST_SPLIT_STYLE, id, TRUE)) {
      delete child;
      return FALSE;
    }
    m_children.Add(child);
    if (rect != nullptr) child->MoveWindow(rect, TRUE);
    if (const uint8_t* bytes = ScrFontBytes(record)) {
      LOGFONT lf;
      std::memcpy(&lf, bytes, sizeof lf);
      auto* font = new CFont;
      font->CreateFontIndirect(&lf);
      // Stored under the same pane key that SaveTree reads, so the font goes out again with the
      // next save.
      g_sysControl.SetFont(PANE_FONT_BASE + child->m_nPaneId, font);
    }
    auto* view = dynamic_cast<CBasePageView*>(child->GetPane(0, 0));
    if (view != nullptr) {
      view->SetPageDesc(&page);
      ST_CompScreenBlock block;
      auto* comparePage = dynamic_cast<CCompareBlockPage*>(view);
      if (comparePage != nullptr && ReadScrCompare(record, &block)) comparePage->SetScreenBlock(block);
    }
    return TRUE;
  }

  const bool columns = node.flags == SCR_COLUMNS;
  const int n = ScrLineCount(node);
  if (!child->CreateSplitGrid(this, m_nMaxRows, m_nMaxCols, CSize(1, 1), &g_createCtx, NEST_SPLIT_STYLE, id,
                              columns ? 1 : n, columns ? n : 1)) {
    delete child;
    return FALSE;
  }
  // The child is listed before its own cells are built. If a deeper LoadTree fails, the partly
  // built subtree stays in m_children, where DestroyChildren reaches it.
  m_children.Add(child);
  if (rect != nullptr) child->MoveWindow(rect, TRUE);
  CRowColInfo* info = columns ? child->m_pColInfo.get() : child->m_pRowInfo.get();
  for (int i = 0; i < n; ++i) info[i].nIdealSize = ScaledSize(ScrLineSize(record, i), columns ? xScale : yScale);
  for (int i = 0; i < n; ++i) {
    if (!child->LoadTree(yScale, xScale, cursor, columns ? 0 : i, columns ? i : 0, nullptr)) return FALSE;
  }
  // The layout runs only after the ideal sizes are set and every cell has its window.
  child->RecalcLayout();
  return TRUE;
}

// The window goes before its object, and the list is emptied last because its pointers are dead
// after the deletes.
void CNestSplitWnd::DestroyChildren() {
  for (int i = 0; i < GetChildCount(); ++i) {
    CNestSplitWnd* child = GetChild(i);
    if (child->GetSafeHwnd() != 0) child->DestroyWindow();
    delete child;
  }
  m_children.RemoveAll();
}
