/*
 * Sizes and paints a dialog bar that keeps separate docked and floating sizes. CalcDynamicLayout
 * both answers with a size and, outside the stretched and remembered cases, stores it, so later
 * calls build on earlier ones. A height of 0 means not yet known and is replaced by the template's
 * default.
 */
#include "trade/ui/sizing_dialog_bar.h"

#include "core/messages.h"
#include "core/trade_link_state.h"
#include "platform/ui/dc.h"
#include "platform/ui/message_map.h"
#include "platform/ui/sys_colors.h"
#include "platform/ui/window_macros.h"

int g_nBarFrameMargin = 0;

IMPLEMENT_DYNAMIC(CSizingDialogBar, CDialogBar)

BEGIN_MESSAGE_MAP(CSizingDialogBar, CDialogBar)
  ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL CSizingDialogBar::Create(CFrameWnd* pParent, UINT nIDTemplate, DWORD dwStyle, UINT nID, BOOL bLinked) {
  // Set before the base call because the first layout runs inside it and reads these members.
  m_pParent = pParent;
  m_bFloating = FALSE;
  m_clrHighlight = GetSysColor(COLOR_BTNHIGHLIGHT);
  m_clrShadow = GetSysColor(COLOR_BTNSHADOW);
  m_bLinked = bLinked;
  // The template's size holds from the first layout, which runs inside CDialogBar::Create.
  m_sizeDocked = m_sizeFloating = CSize(0, 0);
  if (!CDialogBar::Create(pParent, nIDTemplate, dwStyle, nID)) return FALSE;
  if (m_sizeDocked.cy == 0) m_sizeDocked = m_sizeDefault;
  if (m_sizeFloating.cy == 0) m_sizeFloating = m_sizeDefault;
  return TRUE;
}

CSize CSizingDialogBar::ParentSize() const {
  if (m_pParent == nullptr || m_pParent->GetSafeHwnd() == 0) return CSize(0, 0);
  CRect rect;
  m_pParent->GetWindowRect(&rect);
  return CSize(rect.Width(), rect.Height());
}

CSize CSizingDialogBar::CalcDynamicLayout(int nLength, DWORD dwMode) {
  if (m_sizeDocked.cy == 0) m_sizeDocked = m_sizeDefault;
  if (m_sizeFloating.cy == 0) m_sizeFloating = m_sizeDefault;
  BOOL floating = IsFloating();
  if (floating != m_bFloating) {
    m_bFloating = floating;
    // Posted, so the relayout runs after this layout pass has returned.
    if (m_hWnd != 0) PostMessage(UM_TRADE_NOTIFY, TN_RELAYOUT, 0);
  }
  if (dwMode & (LM_HORZDOCK | LM_VERTDOCK)) {
    if (dwMode & LM_STRETCH) return (dwMode & LM_HORZ) ? CSize(32767, m_sizeDocked.cy) : CSize(m_sizeDocked.cx, 32767);
    CSize parent = ParentSize();
    // A frame 300 high cuts a docked 400 to 280 but leaves 290 alone; the cut is stored, so a
    // taller frame does not bring 400 back.
    if (parent.cy < m_sizeDocked.cy) m_sizeDocked.cy = parent.cy - 20 > 0 ? parent.cy - 20 : 0;
    m_sizeDocked.cx = parent.cx - g_nBarFrameMargin;
    return m_sizeDocked;
  }
  if (dwMode & LM_MRUWIDTH) return m_sizeFloating;
  if (dwMode & LM_LENGTHY) {
    m_sizeFloating.cy = nLength;
    if (m_bLinked) m_sizeDocked.cy = nLength;
    return CSize(m_sizeFloating.cx, nLength);
  }
  m_sizeFloating.cx = nLength;
  if (m_bLinked) m_sizeDocked.cx = nLength;
  return CSize(nLength, m_sizeFloating.cy);
}

void CSizingDialogBar::OnBarResized(CSize size, BOOL floating) {
  if (floating) {
    // Height first, then width, each through the layout code, so a linked bar updates its docked
    // size too. Docked, only the height is taken, as the width comes from the frame.
    CalcDynamicLayout(size.cy, LM_LENGTHY);
    CalcDynamicLayout(size.cx, 0);
  } else {
    m_sizeDocked.cy = size.cy;
  }
}

void CSizingDialogBar::DrawGripper(CDC* pDC) const {
  if (IsFloating() || !(m_dwStyle & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM))) return;
  CRect client;
  GetClientRect(&client);
  COLORREF topLeft = g_bTradeBarActive ? RGB(255, 0, 0) : m_clrHighlight;
  CRect line(client.left + 2, client.top + 10, client.left + 5, client.bottom - 10);
  // A client area 20 pixels high or less has no room for the lines.
  if (line.Height() <= 0) return;
  pDC->Draw3dRect(&line, topLeft, m_clrShadow);
  line.OffsetRect(4, 0);
  pDC->Draw3dRect(&line, topLeft, m_clrShadow);
}

void CSizingDialogBar::OnPaint() {
  CPaintDC dc(this);
  DrawGripper(&dc);
}
