// A page view in a window of its own, panes that log what they are asked, a main window that
// logs the messages a page sends it, and stand-ins named as the page classes built later.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pages/base_page_view.h"
#include "pages/draw_obj.h"
#include "pages/draw_table.h"
#include "platform/ui/win_app.h"

struct SentMessage {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// A top-level window that keeps the messages of the kinds a page view sends to the frame.
class CRecordingWnd : public CWnd {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  std::vector<SentMessage> m_sent;
};

// A pane filling its position in its colour; every call is written to the shared log.
class CProbePane : public CDrawObj {
 public:
  CProbePane(const char* name, const RECT& position, COLORREF color, std::vector<std::string>* log);
  void Draw(CDC* pDC, const RECT* clip) override;
  void OnCommData(const ST_CommEvent* event, CBasePageView* view) override;
  void Refresh(CBasePageView* view) override;
  BOOL OnKeyDown(int vk, int repeat, int flags, CBasePageView* view) override;
  void OnViewDestroy(CBasePageView* view) override;
  BOOL IsVisible() override { return m_bShown; }
  ~CProbePane() override;

  std::string m_name;
  COLORREF m_color;
  std::vector<std::string>* m_log;
  BOOL m_bShown = TRUE;
  BOOL m_bTakesKeys = FALSE;
  const ST_CommEvent* m_lastEvent = nullptr;
  std::vector<int> m_keys;  // vk * 100 + repeat
};

// A page whose own operations log themselves.
class CProbePage : public CBasePageView {
  DECLARE_DYNAMIC(CProbePage)

 public:
  const ST_ContractKey* GetCurrentContract() override { return m_pContract; }
  void OnFontChanged(CFont* font) override { m_fontsChanged.push_back(font); }
  void DrawPageContent(CDC* pDC) override;
  BOOL OpenRelativeContract(BYTE selector) override {
    m_selectors.push_back(selector);
    return m_bOpens;
  }
  void OnPeriodChanged(int period) override { m_periods.push_back(period); }
  BOOL LayoutPanes() override {
    ++m_layouts;
    return TRUE;
  }
  void OnPageSize(int cx, int cy, BOOL repaint) override { m_pageSizes.push_back({cx, cy, repaint}); }

  const ST_ContractKey* m_pContract = nullptr;
  std::vector<CFont*> m_fontsChanged;
  std::vector<BYTE> m_selectors;
  BOOL m_bOpens = FALSE;
  std::vector<int> m_periods;
  int m_layouts = 0;
  int m_contentDraws = 0;
  struct PageSize {
    int cx, cy;
    BOOL repaint;
    bool operator==(const PageSize&) const = default;
  };
  std::vector<PageSize> m_pageSizes;
};

// Stand-ins carrying the names of the page classes the base view tests for.
class CTechAnalisysPageView : public CProbePage {
  DECLARE_DYNCREATE(CTechAnalisysPageView)
};
class CBigTechAnalisysPageView : public CTechAnalisysPageView {
  DECLARE_DYNCREATE(CBigTechAnalisysPageView)
};
class CQhTickPageView : public CTechAnalisysPageView {
  DECLARE_DYNCREATE(CQhTickPageView)
};
class CQhTechCompView : public CProbePage {
  DECLARE_DYNCREATE(CQhTechCompView)
};
class CLeadPageView : public CProbePage {
  DECLARE_DYNCREATE(CLeadPageView)
};
class CPlainPageView : public CProbePage {
  DECLARE_DYNCREATE(CPlainPageView)
};

class PageViewTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A page of the class in a 400 x 300 window, laid out and shown; the test owns it until TearDown.
  CProbePage* MakePage(CRuntimeClass* pageClass, uint16_t type = PAGE_BLANK);
  CProbePane* AddProbe(const char* name, const RECT& position, COLORREF color = 0);
  // A table of two columns and one row line as the page's first pane.
  CDrawTable* AddTableFirst();
  // The messages the main window received of that kind.
  std::vector<SentMessage> SentToFrame(UINT message) const;
  void Command(UINT id) { page_->SendMessage(WM_COMMAND, id, 0); }

  std::unique_ptr<CWinApp> app_;
  CRecordingWnd* frame_ = nullptr;
  CProbePage* page_ = nullptr;
  std::vector<std::string> log_;
  ST_PageViewHooks savedViewHooks_;
  ST_PagePaneHooks savedPaneHooks_;
};
