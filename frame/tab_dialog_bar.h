// CTabDialogBar: the row of user tabs below the menu, and the news line that takes its place a
// while after a title is pushed.
#pragma once

#include <cstdint>

#include "platform/ui/dialog_bar.h"

class CTabCtrl;

class CTabDialogBar : public CDialogBar {
 public:
  CTabCtrl* Tabs();
  // A pushed title: it waits for the next steps to show it.
  void SetNewsTitle(uint32_t id, const CString& title, int now);
  // The frame's one-second step; cursor is the cursor on the screen.
  void StepNewsLine(int now, CPoint cursor);
  // Leaves the news line for the tabs.
  void ShowTabs();

  BYTE m_bInfoMode = 0;   // the news line shows instead of the tabs
  char m_cNewsMode = 0;   // 'd' while a title waits to be shown, else 0
  int m_nSetTime = 0;     // when the title came
  int m_nShownTime = 0;   // when the line last showed it
  int m_nMouseTime = 0;   // the cursor's last move over the bar
  CString m_strTitle;
  int m_nTextVersion = 0;
  int m_nShownVersion = 0;
  uint32_t m_nShownNewsId = 0;

 protected:
  BOOL OnInitDialog() override;
  void OnSize(UINT nType, int cx, int cy);
  void OnTabClick(NMHDR* pNMHDR, LRESULT* pResult);
  void OnTabRightClick(NMHDR* pNMHDR, LRESULT* pResult);
  void OnNewsButton();
  DECLARE_MESSAGE_MAP()

 private:
  // The cursor moved over the bar at now (bar client coordinates).
  void CursorMoved(CPoint point, int now);
  void Arrange();
  CPoint m_lastCursor{-1, -1};
};
