// CControlBar: a painted window in its frame's bottom strip whose command UI is brought up to date
// each time the message queue runs dry.
#pragma once

#include "platform/ui/frame.h"
#include "platform/ui/wnd.h"

// Bar style bits kept by the bar (the window style's low word holds them).
constexpr DWORD CBRS_BORDER_LEFT = 0x0100;
constexpr DWORD CBRS_BORDER_TOP = 0x0200;
constexpr DWORD CBRS_BORDER_RIGHT = 0x0400;
constexpr DWORD CBRS_BORDER_BOTTOM = 0x0800;
constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
constexpr DWORD CBRS_BOTTOM = CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP;
constexpr DWORD CBRS_ALL = 0x0040FFFF;

class CControlBar : public CWnd {
  DECLARE_DYNAMIC(CControlBar)

 public:
  // Width and height the bar asks of its frame; the frame gives it the whole width.
  virtual CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz);
  // Runs the target's update handlers for what the bar shows.
  virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) = 0;

  DWORD GetBarStyle() const { return m_dwStyle; }
  void SetBarStyle(DWORD dwStyle) { m_dwStyle = dwStyle & CBRS_ALL; }
  // Runs OnUpdateCmdUI for the parent frame now, as the idle time does.
  void UpdateCmdUINow();

 protected:
  // Creates the window as a child of the frame in the frame's bottom strip, as high as
  // CalcFixedLayout asks.
  BOOL CreateBottomBar(CFrameWnd* pParent, DWORD dwStyle, UINT nID);
  // Takes a new height from CalcFixedLayout.
  void UpdateBarHeight();

  DWORD m_dwStyle = 0;
};
