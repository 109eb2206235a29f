/*
 * Keeps a list of status panes, lays them out from left to right, paints them and passes clicks on
 * them to the parent window. No rectangle is stored: WalkPanes works the layout out again for
 * painting, hit tests and invalidation, so these agree as long as they all go through it. Changes
 * to text and style are written into m_panes and only invalidate; DrawBar shows them at the next
 * paint. Create comes before SetIndicators, which measures text on the bar's own device context.
 * Update handlers reach the panes through a short-lived PaneCmdUI, one per pane and pass.
 */
#include "frame/new_status_bar.h"

#include <algorithm>
#include <cstring>

#include "core/messages.h"
#include "core/sys_control.h"
#include "core/trade_link_state.h"
#include "platform/ui/dc.h"
#include "platform/ui/icon.h"
#include "platform/ui/window_macros.h"
#include "res/resource.h"

namespace {

constexpr COLORREF kShadow = RGB(160, 160, 160);
constexpr COLORREF kHighlight = RGB(255, 255, 255);
constexpr COLORREF kGrayText = RGB(109, 109, 109);
constexpr COLORREF kPaneText = RGB(0, 0, 0);
constexpr uint32_t kSchemeFill = 85;
constexpr uint32_t kSchemeBorder = 34;
constexpr uint32_t kSchemeFont = 24;
constexpr int kBorder = 1;

// The pane texts of the string table.
struct PaneText {
  UINT id;
  const char* text;
};
// An id missing here makes SetIndicators fail, so a new text pane needs its row in this table.
const PaneText kPaneStrings[] = {
    {59146, "关注1"}, {59147, "关注2"}, {59148, "关注3"}, {59149, "CommHq"}, {59150, "CommTrade"}, {59142, "20:30:30"},
};

const char* PaneString(UINT id) {
  for (const PaneText& s : kPaneStrings)
    if (s.id == id) return s.text;
  return nullptr;
}

// The icons by the names icon panes carry.
struct NamedIcon {
  const char* name;
  UINT id;
};
const NamedIcon kIcons[] = {{"COMMHQ", IDI_COMMHQ},
                            {"COMMHQD", IDI_COMMHQD},
                            {"COMMTRADE", IDI_COMMTRADE},
                            {"COMMTRADED", IDI_COMMTRADED},
                            {"COMMTRADEN", IDI_COMMTRADEN}};

// Ignores case; an unlisted name gives null, and DrawBar then leaves the pane without an icon.
HICON IconByName(const CString& name) {
  for (const NamedIcon& i : kIcons)
    if (name.CompareNoCase(i.name) == 0) return LoadIconResource(i.id);
  return nullptr;
}

// Applies a pane's update handler to the pane.
class PaneCmdUI : public CCmdUI {
 public:
  PaneCmdUI(CNewStatusBar* bar, int index) : m_pBar(bar), m_nIndex(index) {}
  void Enable(BOOL bOn) override {
    CCmdUI::Enable(bOn);
    UINT style = m_pBar->GetPaneStyle(m_nIndex);
    // SetPaneStyle returns early when the style stays the same, so repeated update passes cause no
    // repaint.
    m_pBar->SetPaneStyle(m_nIndex, bOn ? style & ~SBPS_DISABLED : style | SBPS_DISABLED);
  }
  void SetCheck(int nCheck) override {
    CCmdUI::SetCheck(nCheck);
    UINT style = m_pBar->GetPaneStyle(m_nIndex);
    // Checked means raised: DrawBar swaps the edge colours on SBPS_POPOUT and picks the icon by
    // it.
    m_pBar->SetPaneStyle(m_nIndex, nCheck != 0 ? style | SBPS_POPOUT : style & ~SBPS_POPOUT);
  }
  void SetText(LPCSTR lpszText) override {
    CCmdUI::SetText(lpszText);
    // Goes by m_nID rather than m_nIndex, so OnUpdateCmdUI has to set m_nID before it routes the
    // command.
    m_pBar->UpdatePaneById(m_nID, lpszText);
  }

 private:
  CNewStatusBar* m_pBar;
  int m_nIndex;
};

}  // namespace

IMPLEMENT_DYNAMIC(CNewStatusBar, CControlBar)

BEGIN_MESSAGE_MAP(CNewStatusBar, CControlBar)
  ON_WM_PAINT()
  ON_WM_SIZE()
  ON_WM_LBUTTONDOWN()
  ON_WM_RBUTTONDOWN()
END_MESSAGE_MAP()

BOOL CNewStatusBar::Create(CFrameWnd* pParentWnd, DWORD dwStyle, UINT nID) {
  // m_crFill must name the colour the brush was made with, because DrawBar remakes the brush only
  // when the scheme colour differs from it.
  m_crFill = GetSchemeColor(kSchemeFill);
  m_hFillBrush.CreateSolidBrush(m_crFill);
  m_hFont = GetSchemeFont(kSchemeFont);
  if (!CreateBottomBar(pParentWnd, dwStyle, nID)) return FALSE;
  // CalcFixedLayout can measure the font only once the window exists; until then it assumes a
  // height of 16.
  RecalcHeight();
  return TRUE;
}

CFont* CNewStatusBar::BarFont() const {
  if (m_hFont != nullptr) return m_hFont;
  static CFont system;
  // The size is in tenths of a point, so 90 is 9 points. The font is made on first use and shared
  // by all bars that have none of their own.
  if (!system.IsCreated()) system.CreatePointFont(90, "System");
  return &system;
}

// Replaces all panes. An id without a table text ends the loop with FALSE, and the panes before it
// stay. Widths are measured here from the table texts; SetPaneText leaves them as they are, so a
// longer text does not widen its pane.
BOOL CNewStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount) {
  m_panes.clear();
  CClientDC dc(this);
  CFont* old = dc.SelectObject(BarFont());
  BOOL ok = TRUE;
  for (int i = 0; i < nIDCount; ++i) {
    ST_StatusPane pane{lpIDArray[i], 0, 0, 0, CString()};
    if (pane.nID != 0) {
      const char* text = PaneString(pane.nID);
      if (text == nullptr) {
        ok = FALSE;
        break;
      }
      pane.strText = text;
      pane.cxText = dc.GetTextExtent(pane.strText).cx;
    } else {
      // Id 0 has no table text and gets a quarter of the screen width, 480 on a 1920 pixel screen.
      // Only at index 0 does such a pane also stretch and lose its border.
      pane.cxText = GetSystemMetrics(SM_CXSCREEN) / 4;
      if (i == 0) pane.nStyle |= SBPS_NOBORDERS | SBPS_STRETCH;
    }
    m_panes.push_back(pane);
  }
  dc.SelectObject(old);
  Invalidate(TRUE);
  return ok;
}

// The first match wins. The -1 for an unknown id may be passed straight to the pane accessors
// here, which reject it by their range check.
int CNewStatusBar::CommandToIndex(UINT nIDFind) const {
  for (size_t i = 0; i < m_panes.size(); ++i)
    if (m_panes[i].nID == nIDFind) return static_cast<int>(i);
  return -1;
}

UINT CNewStatusBar::GetItemID(int nIndex) const {
  return nIndex >= 0 && nIndex < GetCount() ? m_panes[static_cast<size_t>(nIndex)].nID : 0;
}

void CNewStatusBar::GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const {
  // Out of range, the caller's variables keep their old values, so they should be set beforehand.
  if (nIndex < 0 || nIndex >= GetCount()) return;
  const ST_StatusPane& p = m_panes[static_cast<size_t>(nIndex)];
  nID = p.nID;
  nStyle = p.nStyle;
  cxWidth = p.cxText;
}

void CNewStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth) {
  if (nIndex < 0 || nIndex >= GetCount()) return;
  ST_StatusPane& p = m_panes[static_cast<size_t>(nIndex)];
  // A changed width or stretch bit moves other panes too, so the whole bar is repainted; other
  // style changes touch one rectangle. Going from SBPS_STRETCH to SBPS_STRETCH | SBPS_DISABLED,
  // the XOR leaves only SBPS_DISABLED, hence no relayout.
  bool relayout = ((p.nStyle ^ nStyle) & SBPS_STRETCH) != 0 || p.cxText != cxWidth;
  bool repaint = p.nStyle != nStyle;
  p.nID = nID;
  p.nStyle = nStyle;
  p.cxText = cxWidth;
  if (relayout) {
    Invalidate(TRUE);
  } else if (repaint) {
    CRect r;
    GetItemRect(nIndex, &r);
    InvalidateRect(&r, TRUE);
  }
}

UINT CNewStatusBar::GetPaneStyle(int nIndex) const {
  return nIndex >= 0 && nIndex < GetCount() ? m_panes[static_cast<size_t>(nIndex)].nStyle : 0;
}

void CNewStatusBar::SetPaneStyle(int nIndex, UINT nStyle) {
  if (nIndex < 0 || nIndex >= GetCount() || m_panes[static_cast<size_t>(nIndex)].nStyle == nStyle) return;
  const ST_StatusPane& p = m_panes[static_cast<size_t>(nIndex)];
  SetPaneInfo(nIndex, p.nID, nStyle, p.cxText);
}

BOOL CNewStatusBar::SetPaneText(int nIndex, LPCSTR lpszNewText, BOOL bUpdate) {
  if (nIndex < 0 || nIndex >= GetCount()) return FALSE;
  ST_StatusPane& p = m_panes[static_cast<size_t>(nIndex)];
  const char* text = lpszNewText != nullptr ? lpszNewText : "";
  // Set before the early return below, so the flag is right even when the text itself has not
  // changed.
  if (nIndex == 0) m_bPaneZeroEmpty = text[0] == '\0';
  // Equal text may be skipped only if nothing is pending. After "A" is stored with bUpdate FALSE,
  // a second call with "A" and TRUE must still invalidate the pane.
  if ((p.nFlags & SBPF_PENDING) == 0 && std::strcmp(p.strText, text) == 0) return TRUE;
  p.strText = text;
  if (bUpdate) {
    p.nFlags &= ~SBPF_PENDING;
    CRect r;
    GetItemRect(nIndex, &r);
    InvalidateRect(&r, TRUE);
  } else {
    p.nFlags |= SBPF_PENDING;
  }
  return TRUE;
}

CString CNewStatusBar::GetPaneText(int nIndex) const {
  return nIndex >= 0 && nIndex < GetCount() ? m_panes[static_cast<size_t>(nIndex)].strText : CString();
}

CRect CNewStatusBar::InsideRect() const {
  CRect r;
  GetClientRect(&r);
  r.left += STATUS_EDGE_X;
  r.right -= STATUS_EDGE_X;
  r.top += STATUS_EDGE_Y;
  r.bottom -= kBorder;
  return r;
}

// Spare width: the inside width less every pane's text width, gap and 4; the first stretch pane
// takes it. The walk stops after pane last (-1: all) and hands each rectangle to the visitor.
template <typename Visit>
void CNewStatusBar::WalkPanes(int last, Visit visit) const {
  CRect inside = InsideRect();
  int spare = inside.Width();
  // Sums over all panes even when the walk stops early, else the stretch pane's width would depend
  // on last. With an inside width of 800, text widths 480 and 60 and a gap G, spare is 800 - 484 -
  // 64 - 2G = 252 - 2G.
  for (const ST_StatusPane& p : m_panes) spare -= p.cxText + STATUS_PANE_GAP + 4;
  bool stretched = false;
  int x = inside.left;
  for (int i = 0; i < GetCount() && (last < 0 || i <= last); ++i) {
    const ST_StatusPane& p = m_panes[static_cast<size_t>(i)];
    int w = p.cxText + 4;
    if (!stretched && (p.nStyle & SBPS_STRETCH) != 0) {
      stretched = true;
      // When the panes need more than the inside width, spare is negative and ignored: they keep
      // their text widths and run on past the right edge.
      if (spare > 0) w += spare;
    }
    // A visitor returns true to end the walk.
    if (visit(i, CRect(x, inside.top, x + w, inside.bottom))) return;
    x += w + STATUS_PANE_GAP;
  }
}

void CNewStatusBar::GetItemRect(int nIndex, LPRECT lpRect) const {
  *lpRect = CRect();
  if (nIndex < 0 || nIndex >= GetCount()) return;
  WalkPanes(nIndex, [&](int i, const CRect& r) {
    if (i == nIndex) *lpRect = r;
    return i == nIndex;
  });
}

// Gives -1 for a point in a gap or on the edge around the panes, which the mouse handlers take as
// no pane.
int CNewStatusBar::HitTestPane(int x, int y) const {
  int hit = -1;
  WalkPanes(-1, [&](int i, const CRect& r) {
    if (r.PtInRect(CPoint(x, y))) hit = i;
    return hit >= 0;
  });
  return hit;
}

CSize CNewStatusBar::CalcFixedLayout(BOOL, BOOL) {
  int height = 16;
  if (GetSafeHwnd() != 0) {
    CClientDC dc(this);
    CFont* old = dc.SelectObject(BarFont());
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    dc.SelectObject(old);
    // With tmHeight 16 and internal leading 3 this is 16 + 2 * (1 + STATUS_EDGE_Y) - 3 - 1, that
    // is 14 + 2 * STATUS_EDGE_Y.
    height = static_cast<int>(tm.tmHeight + 2 * (kBorder + STATUS_EDGE_Y) - tm.tmInternalLeading - 1);
  }
  // The width is simply larger than any frame. m_nMinHeight is a floor applied after
  // m_nBorderExtra is added, not an addition to it.
  return CSize(32767, std::max(m_nMinHeight, height + m_nBorderExtra));
}

void CNewStatusBar::RecalcHeight() { UpdateBarHeight(); }

void CNewStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL) {
  if (pTarget == nullptr) return;
  // Copied first because a handler may destroy this object, after which m_hWnd can no longer be
  // read. The check must come before the loop condition touches m_panes again.
  HWND self = m_hWnd;
  for (int i = 0; i < GetCount(); ++i) {
    PaneCmdUI ui(this, i);
    ui.m_nID = m_panes[static_cast<size_t>(i)].nID;
    pTarget->OnCmdMsg(ui.m_nID, CN_UPDATE_COMMAND_UI, &ui);
    // A handler may take the bar away.
    if (!IsWindow(self)) return;
  }
}

void CNewStatusBar::UpdatePaneById(UINT nID, LPCSTR lpszText) { SetPaneText(CommandToIndex(nID), lpszText, TRUE); }

void CNewStatusBar::DrawBar(CDC* pDC, const CRect& rcPaint) {
  CRect client;
  GetClientRect(&client);
  COLORREF border = GetSchemeColor(kSchemeBorder);
  if (m_dwStyle & CBRS_BORDER_LEFT) pDC->FillSolidRect(client.left, client.top, 1, client.Height(), border);
  if (m_dwStyle & CBRS_BORDER_TOP) pDC->FillSolidRect(client.left, client.top, client.Width(), 1, border);
  if (m_dwStyle & CBRS_BORDER_RIGHT) pDC->FillSolidRect(client.right - 1, client.top, 1, client.Height(), border);
  if (m_dwStyle & CBRS_BORDER_BOTTOM) pDC->FillSolidRect(client.left, client.bottom - 1, client.Width(), 1, border);
  COLORREF fill = GetSchemeColor(kSchemeFill);
  // Compared at each paint, so a change of scheme is picked up without a notification; the old
  // brush is deleted before the new one takes its place.
  if (fill != m_crFill) {
    m_crFill = fill;
    m_hFillBrush.DeleteObject();
    m_hFillBrush.CreateSolidBrush(fill);
  }
  CFont* old = pDC->SelectObject(BarFont());
  int oldMode = pDC->SetBkMode(TRANSPARENT);
  WalkPanes(-1, [&](int i, const CRect& r) {
    ST_StatusPane& p = m_panes[static_cast<size_t>(i)];
    CRect hit;
    // Returning false goes on to the next pane. A pane outside the paint area keeps its pending
    // flag, as its new text has not been shown.
    if (r.IsRectEmpty() || !hit.IntersectRect(&r, &rcPaint)) return false;
    p.nFlags &= ~SBPF_PENDING;
    if ((p.nStyle & SBPS_NOBORDERS) == 0) {
      bool out = (p.nStyle & SBPS_POPOUT) != 0;
      // The first colour is for the top and left edges, the second for the bottom and right: light
      // first looks raised, dark first sunken.
      pDC->Draw3dRect(&r, out ? kHighlight : kShadow, out ? kShadow : kHighlight);
    }
    CRect inner = r;
    inner.DeflateRect(1, 1);
    if (p.nStyle & SBPS_FILL) pDC->FillRect(&inner, &m_hFillBrush);
    CRect text = r;
    // Filled panes give their text one pixel more at the top and at the bottom.
    text.DeflateRect(2, (p.nStyle & SBPS_FILL) ? 0 : 1);
    if (p.nStyle & SBPS_ICON) {
      CString name = p.strText;
      name.MakeUpper();
      // The text is an icon name here, and a pane that is not raised gets a suffix. "CommHq"
      // becomes COMMHQD; "CommTrade" becomes COMMTRADEN, or COMMTRADED while g_bTradeIconAlt is
      // set. Raised panes use the plain name. The comparison is case-sensitive, so MakeUpper has
      // to come first.
      if ((p.nStyle & SBPS_POPOUT) == 0) name += name == "COMMTRADE" && !g_bTradeIconAlt ? "N" : "D";
      if (HICON icon = IconByName(name)) pDC->DrawIcon(text.left, text.top, icon);
      return false;
    }
    DrawPaneText(pDC, p, text);
    return false;
  });
  pDC->SetBkMode(oldMode);
  pDC->SelectObject(old);
}

void CNewStatusBar::DrawPaneText(CDC* pDC, const ST_StatusPane& pane, const CRect& rcText) {
  pDC->SetTextColor((pane.nStyle & SBPS_DISABLED) ? kGrayText : kPaneText);
  CRect r = rcText;
  // DT_NOPREFIX shows an ampersand as it is instead of underlining the next character. Font and
  // background mode are those DrawBar has selected.
  pDC->DrawText(pane.strText, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

// The window text is that of the first pane with id 0. Without such a pane, setting it changes
// nothing and reading it gives an empty string.
LRESULT CNewStatusBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETTEXT: {
      int i = CommandToIndex(0);
      if (i >= 0) SetPaneText(i, reinterpret_cast<LPCSTR>(lParam), TRUE);
      return TRUE;
    }
    case WM_GETTEXT: {
      int i = CommandToIndex(0);
      CString text = GetPaneText(i);
      auto* out = reinterpret_cast<char*>(lParam);
      int room = static_cast<int>(wParam);
      if (out == nullptr || room <= 0) return 0;
      // Keeps one byte for the terminator: a text of 10 bytes with room for 8 copies 7, and 7 is
      // returned.
      int n = std::min(text.GetLength(), room - 1);
      std::memcpy(out, static_cast<const char*>(text), static_cast<size_t>(n));
      out[n] = '\0';
      return n;
    }
    case WM_GETTEXTLENGTH: return GetPaneText(CommandToIndex(0)).GetLength();
    case WM_SETFONT:
      m_hFont = reinterpret_cast<CFont*>(wParam);
      // The bar height comes from the metrics of the font just set; a null font makes BarFont fall
      // back to its shared one.
      RecalcHeight();
      if (lParam) Invalidate(TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(m_hFont);
    case SB_SETMINHEIGHT:
      m_nMinHeight = static_cast<int>(wParam);
      RecalcHeight();
      return TRUE;
    // Paint, size and mouse messages must get through here, since the base class dispatches them
    // to the message map.
    default: return CControlBar::WindowProc(message, wParam, lParam);
  }
}

void CNewStatusBar::OnPaint() {
  CPaintDC dc(this);
  CRect paint = dc.m_ps.rcPaint;
  // With an empty rectangle DrawBar would skip every pane, so the whole client area is painted
  // instead.
  if (paint.IsRectEmpty()) GetClientRect(&paint);
  DrawBar(&dc, paint);
}

// The stretch pane's width follows the client width, so the panes after it move and a partial
// repaint would leave old pixels behind.
void CNewStatusBar::OnSize(UINT, int, int) { Invalidate(TRUE); }

void CNewStatusBar::OnLButtonDown(UINT, CPoint point) {
  int i = HitTestPane(point.x, point.y);
  if (i < 0) return;
  // The pane's id serves as the command id, so a text pane acts like a menu item with that id.
  if (CWnd* parent = GetParent()) parent->SendMessage(WM_COMMAND, GetItemID(i), 0);
}

void CNewStatusBar::OnRButtonDown(UINT, CPoint point) {
  int i = HitTestPane(point.x, point.y);
  if (i < 0) return;
  // Unlike a left click this is no command: the pane id travels in lParam, next to the action
  // code.
  if (CWnd* parent = GetParent()) parent->SendMessage(UM_ACTION, ACT_STATUS_RCLICK, static_cast<LPARAM>(GetItemID(i)));
}
