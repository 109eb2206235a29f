/*
 * Sets up the windows a page test runs in and lets the test read back what the page did. SetUp
 * clears the two global hook tables and creates a main window that records chosen messages;
 * MakePage then creates a page from its runtime class, and AddProbe and AddTableFirst put panes on
 * it. The probes write to one shared log, so the order of calls across panes can be compared.
 * TearDown destroys the page before the frame and restores the hooks last.
 */
#include "page_view_fixture.h"

#include "core/messages.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/recording_dc.h"

LRESULT CRecordingWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Recording swallows nothing: the message still goes on to the base class below.
  if (message == WM_KEYDOWN || message == WM_CHAR || message == UM_SWITCH_PAGE_KIND) m_sent.push_back({message, wParam, lParam});
  return CWnd::WindowProc(message, wParam, lParam);
}

CProbePane::CProbePane(const char* name, const RECT& position, COLORREF color, std::vector<std::string>* log)
    : CDrawObj(position), m_name(name), m_color(color), m_log(log) {}

// Deletion writes to the log too, so the log must outlive the pane.
CProbePane::~CProbePane() { m_log->push_back("delete " + m_name); }

void CProbePane::Draw(CDC* pDC, const RECT*) {
  m_log->push_back("draw " + m_name);
  pDC->FillSolidRect(&m_position, m_color);
}

void CProbePane::OnCommData(const ST_CommEvent* event, CBasePageView*) {
  m_lastEvent = event;
  m_log->push_back("data " + m_name);
}

void CProbePane::Refresh(CBasePageView*) { m_log->push_back("refresh " + m_name); }

BOOL CProbePane::OnKeyDown(int vk, int repeat, int, CBasePageView*) {
  m_keys.push_back(vk * 100 + repeat);
  return m_bTakesKeys;
}

void CProbePane::OnViewDestroy(CBasePageView*) { m_log->push_back("view destroyed " + m_name); }

IMPLEMENT_DYNAMIC(CProbePage, CBasePageView)
IMPLEMENT_DYNCREATE(CTechAnalisysPageView, CProbePage)
IMPLEMENT_DYNCREATE(CBigTechAnalisysPageView, CTechAnalisysPageView)
IMPLEMENT_DYNCREATE(CQhTickPageView, CTechAnalisysPageView)
IMPLEMENT_DYNCREATE(CQhTechCompView, CProbePage)
IMPLEMENT_DYNCREATE(CLeadPageView, CProbePage)
IMPLEMENT_DYNCREATE(CPlainPageView, CProbePage)

void CProbePage::DrawPageContent(CDC* pDC) {
  ++m_contentDraws;
  pDC->TextOut(0, 0, "content");
}

void PageViewTest::SetUp() {
  savedViewHooks_ = g_pageViewHooks;
  savedPaneHooks_ = g_pagePaneHooks;
  // The saved copies come back in TearDown, so hooks a test installs do not reach the next one.
  g_pageViewHooks = ST_PageViewHooks{};
  g_pagePaneHooks = ST_PagePaneHooks{};
  app_ = std::make_unique<CWinApp>("test");
  frame_ = new CRecordingWnd;
  ASSERT_TRUE(frame_->CreateEx(0, nullptr, "frame", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
  app_->m_pMainWnd = frame_;
}

void PageViewTest::TearDown() {
  if (page_ != nullptr) page_->DestroyWindow();  // the view deletes itself
  // Handles what is still queued while the frame and the app exist.
  PumpMessages();
  frame_->DestroyWindow();
  delete frame_;
  app_.reset();
  g_pageViewHooks = savedViewHooks_;
  g_pagePaneHooks = savedPaneHooks_;
}

CProbePage* PageViewTest::MakePage(CRuntimeClass* pageClass, uint16_t type) {
  // The cast is unchecked, so pageClass must derive from CProbePage.
  page_ = static_cast<CProbePage*>(pageClass->CreateObject());
  ST_PageDesc desc = FreshPageDesc();
  desc.type = type;
  page_->SetPageDesc(&desc);
  EXPECT_TRUE(page_->CreateEx(0, nullptr, nullptr, WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
  page_->OnInitialUpdate();
  PumpMessages();
  return page_;
}

CProbePane* PageViewTest::AddProbe(const char* name, const RECT& position, COLORREF color) {
  auto* pane = new CProbePane(name, position, color, &log_);
  page_->AddPane(pane);
  return pane;
}

std::vector<SentMessage> PageViewTest::SentToFrame(UINT message) const {
  std::vector<SentMessage> out;
  for (const SentMessage& m : frame_->m_sent) {
    if (m.message == message) out.push_back(m);
  }
  return out;
}

CDrawTable* PageViewTest::AddTableFirst() {
  auto* table = new CDrawTable(CRect(0, 0, 400, 300));
  table->m_nCols = 2;
  table->m_nRowsPerGroup = 1;
  // m_cols stands twice in the list, so the loop adds two column lines, matching m_nCols, and one
  // row line.
  for (CTableLineArray* lines : {&table->m_cols, &table->m_cols, &table->m_rows}) {
    auto* line = new ST_TableLine;
    line->pen.style = PS_DASH;
    lines->Add(line);
  }
  table->ResetCells();
  page_->AddPaneFirst(table);
  return table;
}
