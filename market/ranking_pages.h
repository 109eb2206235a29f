// The ranking pages of a stock category: CSpecialReportPageView shows one ranking of the quote
// server as a scrolling report, a window of ranks at a time; CSpecialReportPageView11 shows nine
// small top lists at once.
#pragma once

#include <vector>

#include "market/rank_table.h"
#include "market/ranking_wire.h"
#include "market/report_table.h"
#include "pages/base_page_view.h"
#include "pages/list_page_state.h"

constexpr int RANKING_REFRESH_AFTER = 31;  // seconds between the requests of a shown ranking
constexpr uint8_t RANKING_KIND_PANELS = 0x4A;

class CSpecialReportPageView : public CBasePageView, public CListPageState {
  DECLARE_DYNCREATE(CSpecialReportPageView)

 public:
  void OnInitialUpdate() override;
  void TickTables(int now) override;
  BOOL PreTranslateKey(UINT vk, UINT repeat, UINT flags) override;
  void RequestData() override;
  BOOL LayoutPanes() override;

  // CListPageState.
  int GetTopRow() const override { return m_nTopRow; }
  void SetTopRow(int row) override { m_nTopRow = row; }
  int GetSelectedRow() const override;
  void SetSelectedRow(int row) override;
  int GetTableRowCount() const override;

  uint8_t Kind() const { return static_cast<uint8_t>(m_pageDesc.param & 0xFF); }

  int m_nRows = 0;
  int m_tLastRequest = 0;
  CReportTable* m_pTable = nullptr;
  std::vector<ST_ContractKey> m_pRows;
  int m_nTotal = 0;
  int m_nVisRows = 0;
  int m_nTopRow = 0;

 protected:
  LRESULT OnRankCommData(WPARAM wParam, LPARAM lParam);
  void OnAddToMainBlock();
  // The ranking's columns are the server's: the header commands are grey.
  void OnUpdateHeaderCommand(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
  DECLARE_MESSAGE_MAP()
};

class CSpecialReportPageView11 : public CBasePageView {
  DECLARE_DYNCREATE(CSpecialReportPageView11)

 public:
  void OnInitialUpdate() override;
  const ST_ContractKey* GetCurrentContract() override;
  void DrawPageContent(CDC* pDC) override;
  void TickTables(int now) override;
  BOOL PreTranslateKey(UINT vk, UINT repeat, UINT flags) override;
  void RequestData() override;
  BOOL LayoutPanes() override;
  void OnPanelClick(CDrawObj* selected, CDrawObj* clicked) override;

  int m_nTitleHeight = 20;
  CRankTable* m_panels[PANEL_KINDS] = {};
  int m_nPanelRows = RANK_PANEL_ROWS;
  CRect m_rcTitles[PANEL_KINDS];
  int m_nFocus = 0;
  int m_nPrevFocus = -1;
  int m_tLastRequest = 0;

 protected:
  void OnAddToMainBlock();
  DECLARE_MESSAGE_MAP()

 private:
  // Moves the focus to panel to, the selection to the same line of it.
  void FocusPanel(int to);
};

// The panels' kind bits and titles in reading order of the 3 x 3 layout.
struct ST_RankPanel {
  int kind;
  const char* title;
};
extern const ST_RankPanel g_rankPanels[PANEL_KINDS];

void RegisterRankingPages();
