// CNewStatusBar: the program's status bar, which paints its panes itself and adds panes filled
// with a scheme colour and icon panes whose text names their icon.
#pragma once

#include <vector>

#include "platform/afx/cstring.h"
#include "platform/ui/control_bar.h"
#include "platform/ui/gdi.h"

// Pane styles.
constexpr UINT SBPS_NOBORDERS = 0x100;
constexpr UINT SBPS_POPOUT = 0x200;  // set while the pane's command is checked
constexpr UINT SBPS_FILL = 0x1000;   // filled with scheme colour 85
constexpr UINT SBPS_ICON = 0x2000;
constexpr UINT SBPS_DISABLED = 0x4000000;
constexpr UINT SBPS_STRETCH = 0x8000000;

constexpr UINT SB_SETMINHEIGHT = WM_USER + 8;

// Pane flag: the text changed and is not painted yet.
constexpr UINT SBPF_PENDING = 0x01;

struct ST_StatusPane {
  UINT nID;
  int cxText;
  UINT nStyle;
  UINT nFlags;
  CString strText;
};

class CNewStatusBar : public CControlBar {
  DECLARE_DYNAMIC(CNewStatusBar)

 public:
  // Keeps the bar style bits and takes the fill colour and the scheme font 24 (the system font
  // without it).
  virtual BOOL Create(CFrameWnd* pParentWnd, DWORD dwStyle, UINT nID);
  // One pane per id: a nonzero id takes its text and that text's width (FALSE when it has none),
  // id 0 a quarter of the screen width.
  BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);

  int GetCount() const { return static_cast<int>(m_panes.size()); }
  int CommandToIndex(UINT nIDFind) const;
  UINT GetItemID(int nIndex) const;
  void GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const;
  // A changed stretch bit lays everything out again; another change repaints the pane.
  void SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth);
  UINT GetPaneStyle(int nIndex) const;
  void SetPaneStyle(int nIndex, UINT nStyle);
  // An equal text with nothing pending does nothing; else the text is stored and the pane
  // repainted (bUpdate) or marked pending.
  BOOL SetPaneText(int nIndex, LPCSTR lpszNewText, BOOL bUpdate = TRUE);
  CString GetPaneText(int nIndex) const;
  // The pane under the point, -1 for none.
  int HitTestPane(int x, int y) const;
  void GetItemRect(int nIndex, LPRECT lpRect) const;

  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
  // What an update handler's SetText does to the pane of nID.
  virtual void UpdatePaneById(UINT nID, LPCSTR lpszText);
  // Paints the bar into dc; panes outside rcPaint are left as they are.
  void DrawBar(CDC* pDC, const CRect& rcPaint);

 protected:
  // The text of an ordinary pane inside its text rectangle.
  virtual void DrawPaneText(CDC* pDC, const ST_StatusPane& pane, const CRect& rcText);
  CRect InsideRect() const;
  // Visits the pane rectangles of the present layout in pane order, up to pane last (-1: all),
  // until the visitor answers true; painting, hit test and pane rectangles share it.
  template <typename Visit>
  void WalkPanes(int last, Visit visit) const;
  void RecalcHeight();
  CFont* BarFont() const;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnPaint();
  void OnSize(UINT nType, int cx, int cy);
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnRButtonDown(UINT nFlags, CPoint point);

  std::vector<ST_StatusPane> m_panes;
  BYTE m_bPaneZeroEmpty = TRUE;
  CFont* m_hFont = nullptr;
  int m_nBorderExtra = 0;
  int m_nMinHeight = 0;
  COLORREF m_crFill = 0;
  CBrush m_hFillBrush;
  DECLARE_MESSAGE_MAP()
};

// Gap between panes, and the inside rectangle's distance from the bar's edges.
constexpr int STATUS_PANE_GAP = 2;
constexpr int STATUS_EDGE_X = 2;
constexpr int STATUS_EDGE_Y = 2;
