// CSizingDialogBar: the trade panel's dialog bar, resizable docked at the top or bottom or floating,
// with a double gripper at its left edge that turns red while the panel has the focus.
#pragma once

#include "platform/ui/dialog_bar.h"

class CDC;

// Pixels the gripper takes at the left of a docked bar.
constexpr int SIZING_BAR_GRIPPER_WIDTH = 9;

class CSizingDialogBar : public CDialogBar {
  DECLARE_DYNAMIC(CSizingDialogBar)

 public:
  // Remembers the frame, takes the system colours, builds the bar, then takes the template's size
  // for both the docked and the floating size. bLinked: a length dragged while floating is also the
  // docked length.
  BOOL Create(CFrameWnd* pParent, UINT nIDTemplate, DWORD dwStyle, UINT nID, BOOL bLinked);
  // Posts UM_TRADE_NOTIFY TN_RELAYOUT to the bar when its floating state changed since the last
  // call; docked: the frame's width less g_nBarFrameMargin and the docked height, clamped to the
  // frame's height less 20; floating: the floating size, or the dragged length.
  CSize CalcDynamicLayout(int nLength, DWORD dwMode) override;
  // Docked at the top or bottom: the two gripper lines, their top-left red while the panel is
  // active. Nothing while floating.
  void DrawGripper(CDC* pDC) const;

  CSize m_sizeDocked;
  CSize m_sizeFloating;
  BOOL m_bLinked = FALSE;
  CFrameWnd* m_pParent = nullptr;
  BOOL m_bFloating = FALSE;
  COLORREF m_clrHighlight = 0;
  COLORREF m_clrShadow = 0;

 protected:
  // The window's width and height; the frame's client area as the frame window sees it.
  virtual CSize ParentSize() const;
  void OnBarResized(CSize size, BOOL floating) override;
  void OnPaint();
  DECLARE_MESSAGE_MAP()
};

// What the frame's width leaves beside a docked bar (its window edges), measured by the frame.
extern int g_nBarFrameMargin;
