/*
 * Shows news titles in a grid whose rows are keyed by news id. OnInitialUpdate creates the grid,
 * sets it up and fills it from the store's table. Later packets add rows in OnCommEvent, which
 * expects the store to have merged the packet already, and OnNewsDropped removes the rows of
 * titles that leave the table. A double-click, the enter message and the previous/next message all
 * end in OpenNewsItem, which asks for the article through g_pfnRequestNewsText. The size, focus,
 * font and redraw handlers do nothing until the grid window exists.
 */
#include "market/news_page_view.h"

#include "core/frame_settings.h"
#include "core/messages.h"
#include "core/page_types.h"
#include "core/sys_control.h"
#include "market/news_store.h"
#include "pages/page_desc.h"
#include "platform/afx/bytes.h"
#include "platform/comm/comm.h"
#include "platform/ui/answerer.h"
#include "platform/ui/dc.h"
#include "platform/ui/frame.h"
#include "platform/ui/menu.h"
#include "platform/ui/wm.h"

// While this is null, OpenNewsItem does nothing.
BOOL (*g_pfnRequestNewsText)(uint32_t id, CWnd* view) = nullptr;

IMPLEMENT_DYNCREATE(CNewsPageView, CBasePageView)

BEGIN_MESSAGE_MAP(CNewsPageView, CBasePageView)
  ON_WM_SIZE()
  ON_WM_SETFOCUS()
  ON_REGISTERED_MESSAGE(UM_COMM_EVENT, OnCommEvent)
  ON_NOTIFY(NM_DBLCLK, IDC_NEWS_GRID, OnGridDblClk)
  ON_MESSAGE(UM_GRID_ENTER, OnGridEnter)
  ON_MESSAGE(UM_NEWS_GOTO, OnNewsGoto)
END_MESSAGE_MAP()

namespace {

constexpr int kRowHeightBase = 17;
constexpr UINT kCellFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
// Colour keys: 表格数值, the page background and 表格分隔线 of InitColor.cfg; the followed category
// and the two flag colours where a scheme names them.
constexpr uint32_t kNewsTextColour = 17, kNewsFollowedColour = 130, kNewsFlag2Colour = 138, kNewsFlag4Colour = 139;
constexpr uint32_t kPageBackColour = 1, kGridLineColour = 23;

// The page title of a category from the "财经信息" popup: a group's item is "group-item".
CString CategoryTitle(CWnd* main, int category) {
  // Category n has the command NEWS_ALL_COMMAND + n, the same numbering ParseNewsConfig gives its
  // entries.
  const UINT command = NEWS_ALL_COMMAND + static_cast<UINT>(category);
  auto* frame = dynamic_cast<CFrameWnd*>(main);
  CMenu* bar = frame != nullptr ? frame->GetMenu() : nullptr;
  // The second popup of the frame's bar is taken as the news menu, so its position there matters.
  CMenu* news = bar != nullptr ? bar->GetSubMenu(1) : nullptr;
  CString text;
  if (news == nullptr) return category == 0 ? CString("全部财经信息") : text;
  for (int i = 0; i < news->GetMenuItemCount(); ++i) {
    if (news->GetMenuItemID(i) == command) {
      news->GetMenuString(i, text, MF_BYPOSITION);
      return text;
    }
    CMenu* group = news->GetSubMenu(i);
    // GetMenuString gives 0 when the group lacks the command, and the search goes on with the next
    // item.
    if (group != nullptr && group->GetMenuString(command, text, MF_BYCOMMAND) > 0) {
      CString name;
      news->GetMenuString(i, name, MF_BYPOSITION);
      return name + "-" + text;
    }
  }
  return category == 0 ? CString("全部财经信息") : text;
}

}  // namespace

void RegisterNewsPage() { SetPageViewClass(PAGE_NEWS, RUNTIME_CLASS(CNewsPageView)); }

void CNewsPageView::OnInitialUpdate() {
  CBasePageView::OnInitialUpdate();
  m_byViewKind = VIEW_KIND_NEWS;
  CRect client;
  GetClientRect(&client);
  if (!m_grid.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL, client, this, IDC_NEWS_GRID)) {
    MessageBox("财经信息窗口创建失败!", nullptr, MB_OK);
    return;
  }
  SetNewsColours();
  m_grid.SetColumnCount(2);
  m_grid.SetFixedRowCount(0);
  m_grid.SetColumnWidth(0, 85, FALSE);
  m_grid.SetColumnWidth(1, 10, FALSE);
  m_grid.SetColumnAttr(0, DT_RIGHT | kCellFormat, GCT_TEXT, "");
  m_grid.SetColumnAttr(1, DT_LEFT | kCellFormat, GCT_TEXT, "");
  m_grid.m_nHighlightFromCol = 1;
  m_grid.m_byDisplayMode = GDM_NEWS;
  m_grid.SetGridLines(g_nGridStyle);
  m_grid.SetRowHeight(g_nExtraRowSpacing + kRowHeightBase);
  m_grid.StretchLastColumn();
  // Comes after SetRowHeight, because it fits the row height to the font and a later SetRowHeight
  // would replace that height.
  OnFontChanged(GetPageFont());
  FillRows(NEWS_PAGE_ROWS);
  m_strTitle = CategoryTitle(PageMainFrame(this), Category());
  UpdateFrameTitle();
}

// From the colour scheme by key; a key the scheme lacks keeps the list readable on the page colour.
void CNewsPageView::SetNewsColours() {
  auto scheme = [](uint32_t key, COLORREF fallback) {
    const COLORREF c = GetSchemeColor(key);
    return c == SCHEME_NO_COLOR ? fallback : c;
  };
  m_grid.m_crNews[0] = scheme(kNewsTextColour, RGB(220, 220, 220));
  m_grid.m_crNews[1] = scheme(kNewsFollowedColour, RGB(255, 255, 0));
  m_grid.m_crNews[2] = scheme(kNewsFlag2Colour, RGB(255, 60, 60));
  m_grid.m_crNews[3] = scheme(kNewsFlag4Colour, RGB(0, 230, 230));
  m_grid.m_crBack = scheme(kPageBackColour, RGB(0, 0, 0));
  m_grid.m_crGridLine = scheme(kGridLineColour, RGB(64, 64, 64));
}

int CNewsPageView::FillRows(int max) {
  int inserted = 0;
  if (g_pNewsTitles != nullptr) {
    // The table ascends by id, so walking it from the end meets the newest titles first. Titles of
    // other categories do not count towards max.
    for (int i = g_nNewsTitles - 1; i >= 0 && inserted < max; --i) {
      if (!IsNewsTypeInMenuItem(g_pNewsTitles[i].type, Category())) continue;
      m_grid.InsertRowByKey(g_pNewsTitles[i].newsId);
      ++inserted;
    }
  }
  m_grid.ResetScrollBars();
  m_grid.Invalidate(FALSE);
  return inserted;
}

LRESULT CNewsPageView::OnCommEvent(WPARAM, LPARAM lParam) {
  const auto* e = reinterpret_cast<const ST_CommEvent*>(lParam);
  if (e == nullptr || e->pData == nullptr || e->nState != COMM_STATE_COMPLETE || e->nReceived < static_cast<int>(NEWS_TITLES_HEAD))
    return 0;
  const uint16_t type = LoadLE<uint16_t>(e->pData);
  if (type != PKT_NEWS_PUSH && type != PKT_NEWS_TITLES) return 0;
  const int32_t n = LoadLE<int32_t>(e->pData + 10);
  // n is compared with the number of records that fit, found by division, which avoids a product
  // that could overflow.
  if (n <= 0 || static_cast<size_t>(n) > (static_cast<size_t>(e->nReceived) - NEWS_TITLES_HEAD) / NEWS_WIRE_RECORD) return 0;
  for (int32_t r = n - 1; r >= 0; --r) {
    const uint8_t* rec = e->pData + NEWS_TITLES_HEAD + NEWS_WIRE_RECORD * static_cast<size_t>(r);
    const uint32_t id = LoadLE<uint32_t>(rec + 86);
    // Only what the store took: a title it refused or dropped would draw an empty row.
    if (!IsNewsTypeInMenuItem(LoadLE<int16_t>(rec + 91), Category()) || FindNewsById(id) < 0) continue;
    // A title that is sent again already has its row and gets no second one.
    if (m_grid.FindRowByKey(id) < 0) m_grid.InsertRowByKey(id);
  }
  m_grid.ResetScrollBars();
  m_grid.Invalidate(FALSE);
  return 0;
}

void CNewsPageView::OnNewsDropped(const ST_NewsTitle* first, int n) {
  if (n <= 0 || !IsWindow(m_grid.GetSafeHwnd())) return;
  // The upper bound passed is one past the last id: ids 5 to 9 give 5 and 10. The ids are read
  // from the records themselves, so this must run before they are overwritten; MergeNewsTitles
  // calls its drop callback at such a moment.
  m_grid.DeleteRowsByKeyRange(first[0].newsId, first[n - 1].newsId + 1);
  m_grid.ResetScrollBars();
  m_grid.Invalidate(FALSE);
}

void CNewsPageView::OpenNewsItem(int row) {
  // The row's key is the news id, so the request does not depend on where the title now stands in
  // the table.
  if (row < 0 || row >= m_grid.GetRowCount() || g_pfnRequestNewsText == nullptr) return;
  g_pfnRequestNewsText(m_grid.GetRowKey(row), this);
}

void CNewsPageView::OnGridDblClk(NMHDR* pNMHDR, LRESULT* pResult) {
  const auto* nm = reinterpret_cast<const NM_GRIDVIEW*>(pNMHDR);
  // A click that hit no row comes with -1.
  if (nm->iRow != -1) OpenNewsItem(nm->iRow);
  *pResult = 0;
}

LRESULT CNewsPageView::OnGridEnter(WPARAM, LPARAM) {
  const int row = m_grid.GetSelectedRow();
  if (row < 0) {
    MessageBox("Error: LB_ERR!", nullptr, MB_OK);
    return 0;
  }
  OpenNewsItem(row);
  return 0;
}

LRESULT CNewsPageView::OnNewsGoto(WPARAM, LPARAM lParam) {
  const int row = m_grid.GetSelectedRow();
  if (row < 0 || (lParam != NEWS_GOTO_PREVIOUS && lParam != NEWS_GOTO_NEXT)) return 0;
  const WPARAM key = lParam == NEWS_GOTO_PREVIOUS ? VK_UP : VK_DOWN;
  // The keys move from the focus cell; the article shown is the selected row's.
  if (m_grid.GetFocusCell().row != row) m_grid.SetFocusCell(row, 1);
  m_grid.SendMessage(WM_KEYDOWN, key, 0);
  m_grid.SendMessage(WM_KEYUP, key, 0);
  // From row 4, next selects row 5 and opens it. At either end of the list the selection stays put
  // and the shown article is not requested again.
  const int now = m_grid.GetSelectedRow();
  if (now != row && now >= 0) OpenNewsItem(now);
  return 0;
}

void CNewsPageView::OnFontChanged(CFont* font) {
  if (font == nullptr || !IsWindow(m_grid.GetSafeHwnd())) return;
  m_grid.SetFont(font, TRUE);
  m_grid.FitRowHeightToFont(0);
}

BOOL CNewsPageView::LayoutPanes() {
  // Picks up a spacing setting changed while the page is open; a spacing of 3 makes rows 20 high.
  if (IsWindow(m_grid.GetSafeHwnd()) && m_grid.m_nRowHeight != g_nExtraRowSpacing + kRowHeightBase) {
    m_grid.SetRowHeight(g_nExtraRowSpacing + kRowHeightBase);
    m_grid.Invalidate(FALSE);
  }
  return TRUE;
}

void CNewsPageView::RedrawPage() {
  if (!IsWindow(m_grid.GetSafeHwnd())) return;
  if (m_grid.m_nGridLines != g_nGridStyle) m_grid.SetGridLines(g_nGridStyle);
  // The colours are read again so that a changed scheme shows at the next redraw.
  SetNewsColours();
  m_grid.Invalidate(FALSE);
}

void CNewsPageView::OnSize(UINT, int cx, int cy) {
  // WM_SIZE also arrives while the view is being created, before OnInitialUpdate has made the
  // grid.
  if (!IsWindow(m_grid.GetSafeHwnd())) return;
  m_grid.MoveWindow(0, 0, cx, cy);
  m_grid.ShowWindow(SW_SHOW);
  // Follows the move, so that the last column is stretched to the new width.
  m_grid.StretchLastColumn();
}

void CNewsPageView::OnSetFocus(CWnd*) {
  if (IsWindow(m_grid.GetSafeHwnd())) m_grid.SetFocus();
}
