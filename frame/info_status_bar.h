// CInfoStatusBar: the frame's status bar: three followed varieties, the quote and trading link
// icons and the clock.
#pragma once

#include "core/messages.h"
#include "frame/new_status_bar.h"

constexpr UINT ID_PANE_CARE_PZ1 = 59146;
constexpr UINT ID_PANE_CARE_PZ2 = 59147;
constexpr UINT ID_PANE_CARE_PZ3 = 59148;
constexpr UINT ID_PANE_COMM_HQ = 59149;
constexpr UINT ID_PANE_COMM_TRADE = 59150;
constexpr UINT ID_PANE_CLOCK = 59142;
constexpr UINT ID_STATUS_BAR = 0xE801;

// The clock of the last tick.
extern int g_clockH;
extern int g_clockM;
extern int g_clockS;

class CInfoStatusBar : public CNewStatusBar {
  DECLARE_DYNAMIC(CInfoStatusBar)

 public:
  // Also starts the clock.
  BOOL Create(CFrameWnd* pParentWnd, DWORD dwStyle, UINT nID) override;
  // The panes of the frame's bar with their styles; the clock shows " " until its first tick.
  BOOL SetInfoPanes();
  void UpdatePaneById(UINT nID, LPCSTR lpszText) override;
  // Builds and sets the text of pane 59146-59148 from its followed variety; FALSE when the slot
  // shows nothing.
  BOOL BuildCarePzText(UINT nPaneId, BOOL bUpdate);
  // Paints a followed-variety text: its name, then each field in its colour.
  static void DrawCarePzPane(CDC* pDC, const RECT* lpRect, const char* text);
  // Writes the time of day into the clock pane.
  void ShowClock(int hour, int minute, int second);

 protected:
  void DrawPaneText(CDC* pDC, const ST_StatusPane& pane, const CRect& rcText) override;
  void OnTimer(UINT_PTR nIDEvent);
  void OnClose();
  void OnSize(UINT nType, int cx, int cy);
  void OnLButtonDblClk(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()
};
