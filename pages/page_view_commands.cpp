// The page view's keys, wheel and the commands every page shares.
#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <iterator>

#include "core/code_tables.h"
#include "core/frame_settings.h"
#include "core/messages.h"
#include "core/sys_control.h"
#include "pages/base_page_view.h"
#include "pages/draw_obj.h"
#include "pages/draw_table.h"
#include "pages/page_commands.h"
#include "platform/comm/comm.h"
#include "platform/ui/font_dialog.h"
#include "res/resource.h"

namespace {

constexpr UINT kVkF5 = VK_F1 + 4;
constexpr UINT kVkF8 = VK_F1 + 7;
// The keys of commands 32903..32909, in id order.
constexpr UINT kNavigateKeys[] = {VK_PRIOR, VK_NEXT, VK_HOME, VK_END, kVkF5, kVkF8, VK_F10};
static_assert(std::size(kNavigateKeys) == ID_PAGE_NAV_LAST - ID_PAGE_NAV_FIRST + 1);

constexpr int kWheelMaxRepeat = 5;
// The price-adjust modes of commands 33193..33196.
constexpr int kPriceAdjustModes[] = {0, 1, 2, 4};
static_assert(std::size(kPriceAdjustModes) == ID_PRICE_ADJUST_LAST - ID_PRICE_ADJUST_NONE + 1);
// Page-font heights stay within -9 .. -41 pixels.
constexpr LONG kFontHeightMost = -40;
constexpr LONG kFontHeightLeast = -9;

constexpr BYTE kKindIndicatorBit = 0x04;

bool IsAnyOf(const CObject* object, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (IsKindOfName(object, name)) return true;
  }
  return false;
}

// An index: a stock-family market whose low four bits are 0.
bool IsIndexKey(const ST_ContractKey& key) { return key.market < '0' && (key.market & 0x0F) == 0; }

}  // namespace

// The ranges include both ends. Several handlers subtract a range's first id to get a table index
// or a period, so the ids must stay consecutive and in the order of the tables.
BEGIN_MESSAGE_MAP(CBasePageView, CScrollView)
  ON_WM_DESTROY()
  ON_WM_SIZE()
  ON_WM_SETFOCUS()
  ON_WM_KEYDOWN()
  ON_WM_SYSKEYDOWN()
  ON_WM_CHAR()
  ON_WM_MOUSEWHEEL()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_RBUTTONDOWN()
  ON_WM_RBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_ERASEBKGND()
  ON_REGISTERED_MESSAGE(UM_COMM_EVENT, OnCommData)
  ON_MESSAGE(UM_REFRESH_PANES, OnRefreshPanes)
  ON_COMMAND_RANGE(ID_PAGE_BACK, ID_PAGE_NAV_LAST, OnNavigateCommand)
  ON_COMMAND_RANGE(ID_RELATIVE_FIRST, ID_RELATIVE_LAST, OnRelativeContractCommand)
  ON_COMMAND_RANGE(ID_DRAW_TOOL_STOP, ID_DRAW_SETTINGS, OnDrawToolCommand)
  ON_UPDATE_COMMAND_UI_RANGE(ID_DRAW_TOOL_STOP, ID_DRAW_SETTINGS, OnUpdateDrawToolCommand)
  ON_COMMAND_RANGE(ID_PERIOD_FIRST, ID_PERIOD_LAST, OnPeriodCommand)
  ON_UPDATE_COMMAND_UI_RANGE(ID_PERIOD_FIRST, ID_PERIOD_LAST, OnUpdatePeriod)
  ON_COMMAND_RANGE(ID_INDICATOR_FIRST, ID_INDICATOR_LAST, OnIndicatorCommand)
  ON_COMMAND_RANGE(ID_INDICATOR_MORE_FIRST, ID_INDICATOR_MORE_LAST, OnIndicatorCommand)
  ON_UPDATE_COMMAND_UI(ID_INDICATOR_OVERLAY, OnUpdateIndicatorOverlay)
  ON_COMMAND(ID_PAGE_FONT, OnFontDialog)
  ON_COMMAND_RANGE(ID_FONT_BIGGER, ID_FONT_SMALLER, ChangeFontSize)
  ON_COMMAND(ID_SAVE_HEADER, OnSaveHeader)
  ON_COMMAND(ID_SAVE_HEADER_AS, OnSaveHeaderAs)
  ON_COMMAND(ID_EDIT_HEADER, OnEditHeader)
  ON_COMMAND_RANGE(ID_PRICE_ADJUST_NONE, ID_PRICE_ADJUST_LAST, OnPriceAdjustCommand)
  ON_UPDATE_COMMAND_UI_RANGE(ID_PRICE_ADJUST_NONE, ID_PRICE_ADJUST_LAST, OnUpdatePriceAdjust)
  ON_COMMAND(ID_TOGGLE_SIDE_PANEL, OnToggleSidePanel)
  ON_COMMAND(ID_PAGE_LINK, OnLinkCommand)
  ON_UPDATE_COMMAND_UI(ID_PAGE_LINK, OnUpdateLink)
  ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
  ON_COMMAND(ID_FILE_PRINT_DIRECT, OnFilePrint)
  ON_COMMAND(ID_FILE_PRINT_PREVIEW, OnFilePrintPreview)
END_MESSAGE_MAP()

BOOL CBasePageView::PreTranslateKey(UINT vk, UINT repeat, UINT flags) {
  const int key = static_cast<int>(vk), count = static_cast<int>(repeat), bits = static_cast<int>(flags);
  // The first pane that answers true takes the key and the later ones do not see it. The index
  // loop reads the size again on each pass, as a pane's handler could change m_panes.
  for (size_t i = 0; i < m_panes.size(); ++i) {
    if (m_panes[i]->OnKeyDown(key, count, bits, this)) return TRUE;
  }
  return FALSE;
}

// A key goes to the panes first, then Delete goes to the selected drawing, and what is left goes
// to the main frame. The window handle is copied beforehand because a pane's handler may destroy
// this view; after that no member may be touched, so IsWindow has to test the copy.
void CBasePageView::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  HWND self = m_hWnd;
  if (PreTranslateKey(nChar, nRepCnt, nFlags) || !IsWindow(self)) return;
  if (nChar == VK_DELETE && g_pSelectedDrawing != nullptr && g_pagePaneHooks.deleteSelectedDrawing != nullptr) {
    g_pagePaneHooks.deleteSelectedDrawing(this);
    return;
  }
  if (CWnd* main = PageMainFrame(this)) main->SendMessage(WM_KEYDOWN, nChar, PAGE_KEY_MARK);
}

// Windows delivers F10 as a system key. It is handled here like an ordinary key and kept from the
// base class, whose default handling would activate the menu bar.
void CBasePageView::OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar != VK_F10) {
    CScrollView::OnSysKeyDown(nChar, nRepCnt, nFlags);
    return;
  }
  HWND self = m_hWnd;
  if (PreTranslateKey(VK_F10, nRepCnt, nFlags) || !IsWindow(self)) return;
  if (CWnd* main = PageMainFrame(this)) main->SendMessage(WM_KEYDOWN, VK_F10, PAGE_KEY_MARK);
}

void CBasePageView::OnChar(UINT nChar, UINT, UINT) {
  if (CWnd* main = PageMainFrame(this)) main->SendMessage(WM_CHAR, nChar, PAGE_KEY_MARK);
}

BOOL CBasePageView::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) {
  HWND self = m_hWnd;
  WheelToKeys(nFlags, zDelta, pt.x, pt.y);
  if (!IsWindow(self)) return TRUE;
  return CScrollView::OnMouseWheel(nFlags, zDelta, pt);
}

// Turns the wheel into one posted Up or Down key that carries the number of notches as its repeat
// count. A delta of 360 gives 3 and 1200 is capped at 5; a delta of 60 is less than a notch and is
// dropped, not added up.
void CBasePageView::WheelToKeys(UINT, short delta, int, int) {
  const int d = delta;
  if (d > -WHEEL_DELTA && d < WHEEL_DELTA) return;
  const int count = std::min(std::abs(d) / WHEEL_DELTA, kWheelMaxRepeat);
  PostMessage(WM_KEYDOWN, d > 0 ? VK_UP : VK_DOWN, PAGE_KEY_MARK | count);
}

void CBasePageView::OnNavigateCommand(UINT nID) {
  if (nID == ID_PAGE_BACK) {
    if (CWnd* main = PageMainFrame(this)) main->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
    return;
  }
  // The key goes to the window with the focus, which need not be this view.
  CWnd* target = CWnd::GetFocus();
  if (target == nullptr) target = this;
  target->SendMessage(WM_KEYDOWN, kNavigateKeys[nID - ID_PAGE_NAV_FIRST], 0);
}

void CBasePageView::OnRelativeContractCommand(UINT nID) {
  HWND self = m_hWnd;
  // The subtraction makes the first id number 1. Opening the contract may destroy the view, hence
  // the window test before Return is sent to the main frame.
  if (!OpenRelativeContract(static_cast<BYTE>(nID - (ID_RELATIVE_FIRST - 1))) || !IsWindow(self)) return;
  if (CWnd* main = PageMainFrame(this)) main->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
}

void CBasePageView::OnPeriodCommand(UINT nID) {
  const int period = static_cast<int>(nID - ID_PERIOD_FIRST);
  // Stored before the class test, so the choice is kept, and OnUpdatePeriod ticks it, even when
  // this view does nothing more with the command.
  g_nKPeriod = period;
  if (!IsAnyOf(this, {"CTechAnalisysPageView", "CDaPanPageView", "CDaPanADMPageView", "CLeadPageView", "CQhTechCompView"})) {
    return;
  }
  CWnd* main = PageMainFrame(this);
  if (period == PERIOD_TICK || period == PERIOD_TREND) {
    if (IsKindOfName(this, "CQhTechCompView")) return;
    const ST_ContractKey* shown = GetCurrentContract();
    const ST_ContractKey& key = shown != nullptr ? *shown : m_pageDesc.key;
    if (period == PERIOD_TICK && IsIndexKey(key)) return;
    if (main != nullptr) main->SendMessage(UM_SWITCH_PAGE_KIND, 0, static_cast<LPARAM>(nID));
    return;
  }
  // Only views that matched the first list get here, so a name that stands in this list alone
  // counts only for a view that matches both. For these views the main frame switches the page;
  // the others change the period in place.
  if (IsAnyOf(this, {"CQhTickPageView", "CDaPanPageView", "CDaPanADMPageView", "CTechZoushiView", "CLeadPageView"})) {
    if (main != nullptr) main->SendMessage(UM_SWITCH_PAGE_KIND, 0, static_cast<LPARAM>(nID));
    return;
  }
  if (period == PERIOD_CUSTOM_MINUTES) {
    // The minutes go into the high word and the low word is kept: a param of 0x00050003 with 15
    // minutes becomes 0x000F0003.
    const uint32_t low = static_cast<uint32_t>(m_pageDesc.param) & 0xFFFFu;
    m_pageDesc.param = static_cast<int32_t>((static_cast<uint32_t>(g_wPeriodFlex[0]) << 16) | low);
  }
  OnPeriodChanged(period);
}

void CBasePageView::OnUpdatePeriod(CCmdUI* pCmdUI) {
  pCmdUI->SetCheck(static_cast<int>(pCmdUI->m_nID - ID_PERIOD_FIRST) == g_nKPeriod ? 1 : 0);
}

// Accepts either the indicator bit or the exact kind PANE_KIND_INDICATORS. The price-adjust
// handlers look at the bit alone, so the two searches may end at different panes.
CDrawObj* CBasePageView::FirstIndicatorPane() const {
  for (CDrawObj* pane : m_panes) {
    if ((pane->m_byKind & kKindIndicatorBit) || pane->m_byKind == PANE_KIND_INDICATORS) return pane;
  }
  return nullptr;
}

void CBasePageView::OnIndicatorCommand(UINT nID) {
  if (!IsAnyOf(this, {"CTechAnalisysPageView", "CQhTechCompView"})) return;
  CDrawObj* chart = FirstIndicatorPane();
  if (chart != nullptr && g_pagePaneHooks.chartCommand != nullptr) g_pagePaneHooks.chartCommand(chart, nID, this);
}

void CBasePageView::OnUpdateIndicatorOverlay(CCmdUI* pCmdUI) {
  const BOOL on = g_pagePaneHooks.indicatorOverlayOn != nullptr && g_pagePaneHooks.indicatorOverlayOn();
  pCmdUI->SetCheck(on ? 1 : 0);
}

// Only the first pane with the indicator bit is served. The mode comes from the table, as the ids
// and modes do not run in step: the fourth command stands for mode 4, not 3.
void CBasePageView::OnPriceAdjustCommand(UINT nID) {
  for (CDrawObj* pane : m_panes) {
    if (!(pane->m_byKind & kKindIndicatorBit)) continue;
    if (g_pagePaneHooks.setPriceAdjust != nullptr) {
      g_pagePaneHooks.setPriceAdjust(pane, kPriceAdjustModes[nID - ID_PRICE_ADJUST_NONE], this);
    }
    return;
  }
}

// Grey without a chart that adjusts prices (the mode hook answers -1 for those that do not).
void CBasePageView::OnUpdatePriceAdjust(CCmdUI* pCmdUI) {
  int mode = -1;
  for (CDrawObj* pane : m_panes) {
    if (!(pane->m_byKind & kKindIndicatorBit)) continue;
    // Both hooks must be present, or the commands stay grey: a mode that can be read but not set
    // is of no use here.
    if (g_pagePaneHooks.priceAdjustMode != nullptr && g_pagePaneHooks.setPriceAdjust != nullptr) mode = g_pagePaneHooks.priceAdjustMode(pane);
    break;
  }
  pCmdUI->Enable(mode >= 0);
  // The first command is the fallback: it is ticked for mode 0, for -1 and for a mode that is not
  // in the table. Mode 4 ticks the fourth command.
  UINT checked = ID_PRICE_ADJUST_NONE;
  for (UINT i = 1; i < std::size(kPriceAdjustModes); ++i) {
    if (kPriceAdjustModes[i] == mode) checked = ID_PRICE_ADJUST_NONE + i;
  }
  pCmdUI->SetCheck(pCmdUI->m_nID == checked ? 1 : 0);
}

void CBasePageView::OnFontDialog() {
  LOGFONT lf{};
  if (CFont* current = GetPageFont()) current->GetLogFont(&lf);
  CFontDialog dialog(&lf, CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT, nullptr, this);
  HWND self = m_hWnd;
  // The dialog runs its own message loop, during which the view may be destroyed, so the handle
  // copied before it is tested before any member is used.
  if (dialog.DoModal() != IDOK || !IsWindow(self)) return;
  dialog.GetCurrentFont(&lf);
  ApplyPageFont(lf, true);
}

// Serves the report, the single rankings and the news page; other pages ignore the command.
void CBasePageView::ChangeFontSize(UINT nID) {
  if (IsNotListPage(&m_pageDesc) && m_pageDesc.type != PAGE_NEWS) return;
  LOGFONT lf{};
  CFont* current = GetPageFont();
  if (current == nullptr) return;
  current->GetLogFont(&lf);
  // A positive height measures the character cell, a negative one the character itself. The limits
  // below are negative, so a height of 16 becomes -16 first, and one step bigger makes it -17.
  if (lf.lfHeight > 0) lf.lfHeight = -lf.lfHeight;
  if (nID == ID_FONT_BIGGER) {
    // The test comes before the step, so -40 still grows to -41 and -41 stays. In the other
    // direction -10 shrinks to -9 and stops there.
    if (lf.lfHeight < kFontHeightMost) return;
    --lf.lfHeight;
  } else {
    if (lf.lfHeight >= kFontHeightLeast) return;
    ++lf.lfHeight;
  }
  ApplyPageFont(lf, false);
}

// Puts the font under the pane's key and then has the page use it. The existing CFont object is
// kept and only its GDI font replaced, so pointers to the object stay valid. Pages outside the
// list group get OnFontChanged; on the others the first table takes the font and is measured
// again.
void CBasePageView::ApplyPageFont(const LOGFONT& lf, bool afterDialog) {
  const uint32_t key = PageFontKey();
  // The font belongs to the pane: re-made in place, it stays with the pane across its pages.
  CFont* font = g_sysControl.GetFont(key);
  if (font != nullptr) {
    font->DeleteObject();
    font->CreateFontIndirect(&lf);
  } else {
    font = new CFont;
    font->CreateFontIndirect(&lf);
    g_sysControl.SetFont(key, font);
  }
  if (IsNotListPage(&m_pageDesc)) {
    OnFontChanged(font);
  } else if (CDrawTable* table = FirstTable()) {
    table->SetFont(font);
    table->Remeasure(this);
    if (afterDialog) {
      LayoutPanes();
    } else {
      CRect client;
      GetLogicalClientRect(&client);
      const int rows = CalcRowsPerPage(client.left, client.top, client.right, client.bottom);
      // The old count is read before it is overwritten, as the difference decides how many rows to
      // add: from 20 to 25 rows with 2 groups adds 10. Fewer rows add nothing.
      const int had = table->m_nRowsPerGroup;
      table->m_nRowsPerGroup = rows;
      // Every group of the table has its cells for the added rows.
      if (rows > had) table->AddRowGroups((rows - had) * std::max(1, table->m_nGroups));
      table->Resize(&client);
    }
  }
  Invalidate(TRUE);
}

void CBasePageView::OnLinkCommand() {
  // The flag is inverted: set means the page does not follow. It can be toggled only while linking
  // is switched on for all pages, and OnUpdateLink ticks the command when the flag is clear.
  if (g_bLinkPages) m_pageDesc.flags ^= PAGE_FLAG_NO_LINK;
}

void CBasePageView::OnUpdateLink(CCmdUI* pCmdUI) {
  pCmdUI->SetCheck(g_bLinkPages && !(m_pageDesc.flags & PAGE_FLAG_NO_LINK) ? 1 : 0);
}
