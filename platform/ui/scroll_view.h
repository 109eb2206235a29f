// CScrollView: a view over a larger logical page, scrolled with the window's own scroll bars.
#pragma once

#include "platform/ui/frame.h"

// Only MM_TEXT pages here: a logical unit is a pixel. A bar shows only while the page is larger
// than the client area in its direction, so a page the size of the client has no bars.
class CScrollView : public CView {
  DECLARE_DYNAMIC(CScrollView)

 public:
  // As the page or line size: a tenth of the page (of the total), as in MFC.
  static const SIZE sizeDefault;

  // Before the first call the view has no scroll sizes and shows no bars.
  void SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage = sizeDefault, const SIZE& sizeLine = sizeDefault);
  CSize GetTotalSize() const { return m_totalLog; }
  void GetDeviceScrollSizes(int& nMapMode, SIZE& sizeTotal, SIZE& sizePage, SIZE& sizeLine) const;
  // The logical point at the client's top-left corner.
  CPoint GetScrollPosition() const;
  CPoint GetDeviceScrollPosition() const;
  void ScrollToPosition(POINT pt);

  // On screen: MM_TEXT with the viewport moved by the scroll position; printing is left alone.
  void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr) override;
  // nScrollCode: the horizontal SB_ code in the low byte, the vertical one in the high byte,
  // 0xFF for none.
  virtual BOOL OnScroll(UINT nScrollCode, UINT nPos, BOOL bDoScroll = TRUE);
  // Moves by sizeScroll pixels within the page, only along directions that have a bar; FALSE
  // when nothing moved.
  virtual BOOL OnScrollBy(CSize sizeScroll, BOOL bDoScroll = TRUE);

 protected:
  // Shows, hides and sets the bars for the page and the client size.
  void UpdateBars();

  void OnSize(UINT nType, int cx, int cy);
  void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);

  int m_nMapMode = 0;  // 0 until SetScrollSizes
  CSize m_totalLog;
  CSize m_totalDev;
  CSize m_pageDev;
  CSize m_lineDev;

 private:
  bool m_bInsideUpdate = false;
  DECLARE_MESSAGE_MAP()
};
