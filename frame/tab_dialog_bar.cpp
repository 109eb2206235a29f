/*
 * Lets one bar show either the page tabs or a news line with its button. SetNewsTitle puts a title
 * on offer, StepNewsLine decides from the time in seconds and the cursor when it replaces the
 * tabs, and CursorMoved brings them back. Two version counters tell whether the line already holds
 * the newest title. Clicks go on to the main frame.
 */
#include "frame/tab_dialog_bar.h"

#include "frame/main_frame.h"
#include "platform/ui/controls.h"
#include "res/tab_bar_ids.h"

namespace {

constexpr int kQuietAfterMoveSeconds = 8;  // the line waits this long after the cursor last moved over the bar
constexpr int kLineHoldSeconds = 2;        // a shown line stays at least this long
constexpr int kNewsModeSeconds = 300;      // a title is offered this long after it came
constexpr int kTabsAgainX = 50;            // a move right of this in the line brings the tabs back

}  // namespace

BEGIN_MESSAGE_MAP(CTabDialogBar, CDialogBar)
  ON_WM_SIZE()
  ON_NOTIFY(NM_CLICK, IDC_TAB_BAR_TABS, OnTabClick)
  ON_NOTIFY(NM_RCLICK, IDC_TAB_BAR_TABS, OnTabRightClick)
  ON_BN_CLICKED(IDC_TAB_BAR_NEWS_BUTTON, OnNewsButton)
END_MESSAGE_MAP()

CTabCtrl* CTabDialogBar::Tabs() { return static_cast<CTabCtrl*>(GetDlgItem(static_cast<int>(IDC_TAB_BAR_TABS))); }

BOOL CTabDialogBar::OnInitDialog() {
  for (UINT id : {IDC_TAB_BAR_NEWS_LINE, IDC_TAB_BAR_NEWS_BUTTON})
    if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->ShowWindow(SW_HIDE);
  Arrange();
  return TRUE;
}

void CTabDialogBar::OnSize(UINT, int, int) { Arrange(); }

// The tabs and the line take the bar's width; the button stands at its right end.
void CTabDialogBar::Arrange() {
  CRect client;
  GetClientRect(&client);
  if (client.Width() <= 0) return;
  CWnd* tabs = Tabs();
  CWnd* line = GetDlgItem(static_cast<int>(IDC_TAB_BAR_NEWS_LINE));
  CWnd* button = GetDlgItem(static_cast<int>(IDC_TAB_BAR_NEWS_BUTTON));
  // A size message can come before the controls exist; OnInitDialog arranges them later.
  if (tabs == nullptr || line == nullptr || button == nullptr) return;
  CRect r;
  button->GetWindowRect(&r);
  const int buttonWidth = r.Width();
  tabs->MoveWindow(0, 0, client.Width(), client.Height(), FALSE);
  line->GetWindowRect(&r);
  // With a client width of 400 and a button of 60, the line runs from 4 to 332 and the button
  // starts at 338. A bar too narrow for both gives the line width 0.
  line->MoveWindow(4, (client.Height() - r.Height()) / 2, std::max(0, client.Width() - buttonWidth - 12), r.Height(), FALSE);
  button->GetWindowRect(&r);
  button->MoveWindow(client.Width() - buttonWidth - 2, (client.Height() - r.Height()) / 2, buttonWidth, r.Height(), FALSE);
}

// Replaces a title still waiting and restarts its 300 seconds. The version rises even for equal
// text, so the line counts as out of date.
void CTabDialogBar::SetNewsTitle(uint32_t id, const CString& title, int now) {
  m_nSetTime = now;
  m_nShownNewsId = id;
  m_strTitle = title;
  m_cNewsMode = 'd';
  ++m_nTextVersion;
}

// The point is relative to the bar's corner. Every move restarts the quiet time, but at x of 50 or
// less the line stays.
void CTabDialogBar::CursorMoved(CPoint point, int now) {
  m_nMouseTime = now;
  if (m_bInfoMode && point.x > kTabsAgainX) ShowTabs();
}

// A title set at 100 with the last cursor move at 95 can show from 103 and is dropped at 400 if it
// has not appeared.
void CTabDialogBar::StepNewsLine(int now, CPoint cursor) {
  CRect window;
  GetWindowRect(&window);
  const bool inside = IsWindowVisible() && window.PtInRect(cursor);
  // Only a changed position counts as a move, so a resting cursor does not restart the wait. It
  // still holds the line back while it is inside the bar.
  if (inside && cursor != m_lastCursor) CursorMoved(CPoint(cursor.x - window.left, cursor.y - window.top), now);
  m_lastCursor = cursor;
  if (m_cNewsMode == 0) return;
  // With the newest title up there is nothing to do. This return comes before the age check, so a
  // shown line does not vanish through age; it stays until the cursor moves it away.
  if (m_bInfoMode && m_nShownVersion == m_nTextVersion) return;
  if (now - m_nMouseTime < kQuietAfterMoveSeconds) return;
  if (m_bInfoMode && now - m_nShownTime < kLineHoldSeconds) return;
  if (now - m_nSetTime >= kNewsModeSeconds) {
    m_cNewsMode = 0;
    return;
  }
  if (inside) return;
  m_bInfoMode = 1;
  Tabs()->ShowWindow(SW_HIDE);
  GetDlgItem(static_cast<int>(IDC_TAB_BAR_NEWS_LINE))->ShowWindow(SW_SHOW);
  GetDlgItem(static_cast<int>(IDC_TAB_BAR_NEWS_BUTTON))->ShowWindow(SW_SHOW);
  // When the same title returns after the tabs, its text is still in the control and is not set
  // again.
  if (m_nShownVersion != m_nTextVersion) {
    SetDlgItemText(static_cast<int>(IDC_TAB_BAR_NEWS_LINE), m_strTitle);
    m_nShownVersion = m_nTextVersion;
    m_nShownTime = now;
  }
}

// Leaves the offer and the versions alone, so StepNewsLine may show the same title again after the
// quiet time.
void CTabDialogBar::ShowTabs() {
  m_bInfoMode = 0;
  GetDlgItem(static_cast<int>(IDC_TAB_BAR_NEWS_LINE))->ShowWindow(SW_HIDE);
  GetDlgItem(static_cast<int>(IDC_TAB_BAR_NEWS_BUTTON))->ShowWindow(SW_HIDE);
  Tabs()->ShowWindow(SW_SHOW);
}

void CTabDialogBar::OnTabClick(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  if (g_pMainFrame != nullptr) g_pMainFrame->OnTabClick();
}

void CTabDialogBar::OnTabRightClick(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  if (g_pMainFrame != nullptr) g_pMainFrame->OnTabRightClick();
}

void CTabDialogBar::OnNewsButton() {
  // An id of 0 means there is no title whose text could be requested.
  if (g_pMainFrame != nullptr && m_nShownNewsId != 0) g_pMainFrame->RequestNewsText(m_nShownNewsId, g_pMainFrame);
}
