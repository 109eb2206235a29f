// The news page (page type 144): the titles of all news or of one category, newest first, drawn by
// the grid's news mode straight from the news-title table; opening a row shows its article.
#pragma once

#include <cstdint>

#include "pages/base_page_view.h"
#include "pages/grid_ctrl.h"
#include "pages/grid_ctrl_news.h"

constexpr BYTE VIEW_KIND_NEWS = 5;
constexpr UINT IDC_NEWS_GRID = 5001;
// The rows a page fills from the table when it opens.
constexpr int NEWS_PAGE_ROWS = 2000;
// UM_NEWS_GOTO's previous and next article.
constexpr LPARAM NEWS_GOTO_PREVIOUS = 32999;
constexpr LPARAM NEWS_GOTO_NEXT = 33000;

// The frame's text request, installed by the frame: FALSE when the id is no longer held.
extern BOOL (*g_pfnRequestNewsText)(uint32_t id, CWnd* view);

class CNewsPageView : public CBasePageView {
  DECLARE_DYNCREATE(CNewsPageView)

 public:
  void OnInitialUpdate() override;
  void OnFontChanged(CFont* font) override;
  void RedrawPage() override;
  BOOL LayoutPanes() override;

  // Inserts up to max rows of the category's titles, newest first; the number inserted.
  int FillRows(int max);
  void OpenNewsItem(int row);
  void SetNewsColours();
  // The n oldest titles from first on leave the table: their rows go.
  void OnNewsDropped(const ST_NewsTitle* first, int n);
  // The page's category (0 all news).
  int Category() const { return m_pageDesc.param; }

  CGridCtrl m_grid;

 protected:
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  // A title packet the store took: its titles of the category that the table holds become rows.
  LRESULT OnCommEvent(WPARAM wParam, LPARAM lParam);
  void OnGridDblClk(NMHDR* pNMHDR, LRESULT* pResult);
  LRESULT OnGridEnter(WPARAM wParam, LPARAM lParam);
  LRESULT OnNewsGoto(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()
};

// Makes page type 144 show this page.
void RegisterNewsPage();
