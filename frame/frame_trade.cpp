// The frame's side of the trade panel: the trading entry and its menu, the panel's requests for
// message boxes, its place as a control bar, its close, and the hooks between the two.
#include <cstdlib>
#include <filesystem>
#include <cstring>

#include "core/app_paths.h"
#include "core/frame_clock.h"
#include "core/frame_settings.h"
#include "core/messages.h"
#include "core/trade_link_state.h"
#include "frame/frame_trade.h"
#include "frame/main_frame.h"
#include "frame/sys_message.h"
#include "market/quote_order.h"
#include "pages/base_page_view.h"
#include "platform/afx/atomic_file.h"
#include "platform/afx/path.h"
#include "platform/afx/profile.h"
#include "platform/ui/answerer.h"
#include "platform/ui/file_dialog.h"
#include "res/trade_bar_ids.h"
#include "trade/session/sfit_spi.h"
#include "trade/session/team_file.h"
#include "trade/session/team_import.h"
#include "trade/ui/trade_config_sheet.h"
#include "trade/ui/trade_notify.h"
#include "platform/afx/wipe.h"

namespace {

constexpr int kTradeMenuPosition = 7;
constexpr int kHtmlPopupMode = 3;

// Tab on the frame and in the wizard: the panel takes the keyboard when it is open and shown.
BOOL FocusTradePanel() {
  // A null frame or a hidden panel gives FALSE, which tells the caller that the focus did not
  // move.
  if (g_pMainFrame == nullptr) return FALSE;
  CTradeBar& bar = g_pMainFrame->m_wndTradeBar;
  if (!IsWindow(bar.GetSafeHwnd()) || !bar.IsBarVisible()) return FALSE;
  bar.RestoreFocus();
  return TRUE;
}

// A page view that takes the focus takes it from the panel too; a panel logged in again repaints
// its border.
void PageTookFocus() {
  // Cleared before the checks below, so the flag drops even when there is no frame or no panel to
  // repaint.
  g_bTradeBarActive = 0;
  if (g_pMainFrame == nullptr || g_nTradeState != 1) return;
  HWND panel = g_pMainFrame->m_wndTradeBar.GetSafeHwnd();
  // Posted rather than sent, so the view's focus change does not wait for the panel's painting.
  if (IsWindow(panel)) ::PostMessage(panel, UM_TRADE_NOTIFY, TN_REPAINT, 0);
}

// A panel counts only with a window and at least one account. OnTradeCommand can leave a created
// panel without accounts, and this test keeps quotes from opening orders on it.
bool TradePanelExists() {
  return g_pMainFrame != nullptr && IsWindow(g_pMainFrame->m_wndTradeBar.GetSafeHwnd()) &&
         g_pMainFrame->m_wndTradeBar.AccountCount() > 0;
}

// A quote's bid or ask: the order window on that contract, side and price.
void OpenQuoteOrder(const ST_QuoteOrder& o) {
  if (!TradePanelExists()) return;
  g_pMainFrame->m_wndTradeBar.OpenOrderDlg(&o.key, o.side, o.instrument, o.price, o.quantity, o.offset,
                                            o.speculation ? 1 : 0, nullptr, false);
}

void RequestQuote(const ST_ContractKey& key) {
  if (TradePanelExists()) g_pMainFrame->m_wndTradeBar.RequestForQuote(key);
}

// The quick-order bar's choices, read by every quote handed to the order entry.
void QuickOrderChoices(bool* extremePrice, int* offset, bool* hedge) {
  *extremePrice = false;
  *offset = 0;
  *hedge = false;
  // The three outputs already hold their defaults here, so a caller reads defined choices even
  // while there is no frame.
  if (g_pMainFrame != nullptr) g_pMainFrame->m_wndQuickOrderBar.Choices(extremePrice, offset, hedge);
}

// A free function for the hook table to hold. Like its neighbours below, it turns a hook call into
// a member call on the bar it is given.
void RefreshTradeList(CTradeBar* bar, int kind) { bar->RefreshLists(kind); }

void ShowTradePopup(const char* text, const char* title, int mode, CWnd* owner) {
  ShowSysMessage(text, title, mode, owner);
}

void QueryTradeData(CTradeBar* bar, int kind, bool force, int account) { bar->QueryTradeData(kind, force, account); }

void RunTradeUpkeep(CTradeBar* bar) { bar->RunUpkeep(); }

void OneClickOrder(CTradeBar* bar, int code) { bar->OneClickOrder(code); }

// The answer is null without a frame or an active view, so whoever calls the hook must check it
// before use.
const ST_ContractKey* ActivePageContract() {
  CBasePageView* view = nullptr;
  if (g_pMainFrame != nullptr) g_pMainFrame->GetActivePageAndView(&view);
  return view != nullptr ? view->GetCurrentContract() : nullptr;
}

// Statements and notices come as HTML; they are shown as plain text and nothing is loaded.
// In the information window, which runs no script and fetches nothing; as plain text without it.
void ShowTradeHtml(const char* title, const char* html, CWnd* owner) {
  if (CInfoDlg* info = g_pMainFrame != nullptr ? g_pMainFrame->InfoDlg() : nullptr) {
    info->ShowHtml(title, html, owner);
    return;
  }
  ShowSysMessage(HtmlToPlainText(html), title, kHtmlPopupMode, owner);
}

// 设置 on the panel: "下单设置", then what the panel shows of a changed option.
bool OpenTradeSettings(CTradeBar* bar) {
  // Read before the sheet opens, to be compared with the value that stands after OK.
  const uint8_t risk = g_abTaBaseCfg[TRADE_OPTION_RISK];
  CTradeConfigSheet sheet("下单设置", bar, 0);
  if (sheet.DoModal() != IDOK) return false;
  // The funds are queried again only when the risk option changed and their tab is the current
  // one. The query goes through the hook table, so a table without that entry skips it.
  if (g_abTaBaseCfg[TRADE_OPTION_RISK] != risk && g_nTradeTab == TRADE_TAB_FUNDS && g_tradeBarHooks.queryTradeData != nullptr)
    g_tradeBarHooks.queryTradeData(bar, TRADE_TAB_FUNDS, true, -1);
  return true;
}

}  // namespace

// Walks the text once, copying, translating or skipping at each step. html must not be null.
// "a<br>b&nbsp;&lt;c" gives "a", a line break, then "b <c".
CString HtmlToPlainText(const char* html) {
  CString out;
  for (const char* p = html; *p != 0;) {
    if (*p == '<') {
      const char* end = std::strchr(p, '>');
      // A '<' that no '>' follows is ordinary text. The rest of the string goes out unchanged,
      // entities included, and the walk ends.
      if (end == nullptr) {
        out += p;
        break;
      }
      CString tag(p + 1, static_cast<int>(end - p - 1));
      tag.MakeLower();
      // Lower case first, so that "<BR>" counts too. Testing two characters accepts "br", "br/"
      // and "br /", while the closing tags must match whole. "<p>" adds nothing, so "<p>a</p>"
      // comes out as "a" and one line break.
      if (tag.Left(2) == "br" || tag == "/p" || tag == "/tr" || tag == "/div") out += "\r\n";
      p = end + 1;
    } else if (*p == '&') {
      const char* end = std::strchr(p, ';');
      // An '&' whose ';' is missing or more than 8 characters away is copied as text. In "R&D
      // department; x" the distance is 13, so the '&' stays and the walk goes on from the 'D'.
      if (end == nullptr || end - p > 8) {
        out += *p++;
        continue;
      }
      CString entity(p, static_cast<int>(end - p + 1));
      if (entity == "&nbsp;") out += ' ';
      else if (entity == "&lt;") out += '<';
      else if (entity == "&gt;") out += '>';
      else if (entity == "&amp;") out += '&';
      p = end + 1;
    } else {
      out += *p++;
    }
  }
  return out;
}

// Fills the function tables through which the panel, the order entry and the page views reach the
// frame. The functions above that need the frame look g_pMainFrame up at each call and test for
// the panel's window, so the hooks may be installed before the panel exists.
void CMainFrame::InstallTradeHooks() {
  g_tradeBarHooks.openSettings = OpenTradeSettings;
  g_pfnFocusTradePanel = FocusTradePanel;
  g_pagePaneHooks.pageTookFocus = PageTookFocus;
  g_tradeBarHooks.showPopup = ShowTradePopup;
  g_tradeBarHooks.showHtml = ShowTradeHtml;
  g_tradeBarHooks.showTextFile = ShowTextFile;
  g_tradeBarHooks.queryTradeData = QueryTradeData;
  g_tradeBarHooks.periodic = RunTradeUpkeep;
  g_tradeBarHooks.refreshList = RefreshTradeList;
  g_tradeBarHooks.oneClickOrder = OneClickOrder;
  g_tradeBarHooks.activeContract = ActivePageContract;
  g_orderEntryHooks.tradePanelExists = TradePanelExists;
  g_orderEntryHooks.openOrderDlg = OpenQuoteOrder;
  g_orderEntryHooks.quickOrderChoices = QuickOrderChoices;
  g_orderEntryHooks.requestForQuote = RequestQuote;
}

void CMainFrame::InsertTradeMenu() {
  CMenu* bar = GetMenu();
  // GetMenuState answers 0xFFFFFFFF for a command the menu does not hold. Any other answer means
  // the trade menu is already in, so a second call adds nothing.
  if (bar == nullptr || bar->GetMenuState(ID_TRADE_PANEL, MF_BYCOMMAND) != 0xFFFFFFFF) return;
  CMenu trade;
  trade.CreatePopupMenu();
  trade.AppendMenu(MF_STRING, ID_TRADE_PANEL, "朔禾vez");
  const int count = bar->GetMenuItemCount();
  // A short menu bar gets the popup at its end: with 5 items it goes in at position 5, with 10 at
  // position 7, before the eighth item.
  const UINT position = static_cast<UINT>(count < kTradeMenuPosition ? count : kTradeMenuPosition);
  // Detach hands the popup over to the menu bar, which destroys it with itself. Without it the
  // local CMenu would destroy the popup on return.
  bar->InsertMenu(position, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(trade.Detach()), "交易");
  // Windows does not redraw a menu bar by itself after its items change.
  DrawMenuBar();
}

// Passes no bar, unlike OpenTradeSettings, so the command does not depend on a panel and queries
// no funds afterwards.
void CMainFrame::OnTradeSettings() {
  CTradeConfigSheet sheet("朔禾vez设置", nullptr, 0);
  sheet.DoModal();
}

void CMainFrame::OnIgnoreOrderRefresh() { g_bWtCjRefreshOff = g_bWtCjRefreshOff ? 0 : 1; }

void CMainFrame::OnUpdateIgnoreOrderRefresh(CCmdUI* pCmdUI) { pCmdUI->SetCheck(g_bWtCjRefreshOff ? 1 : 0); }

// Modes count from 1: ID_QUICK_ORDER_FIRST gives 1, the id after it 2. The update handler below
// repeats the same sum to find the item to check, so the two must change together.
void CMainFrame::OnQuickOrderMode(UINT nID) { g_byQuickOrderMode = static_cast<int>(nID - (ID_QUICK_ORDER_FIRST - 1)); }

void CMainFrame::OnUpdateQuickOrderMode(CCmdUI* pCmdUI) {
  pCmdUI->SetCheck(g_byQuickOrderMode == static_cast<int>(pCmdUI->m_nID - (ID_QUICK_ORDER_FIRST - 1)) ? 1 : 0);
}

// One command for the panel's whole life. The first use creates it hidden; later uses hide a
// visible panel, show a hidden one that has accounts, or start the login when there is none.
void CMainFrame::OnTradeCommand() {
  if (m_session.m_init.m_bNoZqData) {
    MessageBox("您必须先登录行情, 然后才能登录交易!", nullptr, MB_OK);
    return;
  }
  CTradeBar& bar = m_wndTradeBar;
  if (IsWindow(bar.GetSafeHwnd())) {
    if (bar.IsBarVisible()) {
      ShowControlBar(&bar, FALSE, FALSE);
    } else if (bar.AccountCount() > 0) {
      ShowControlBar(&bar, TRUE, FALSE);
    } else {
      // The login shows the panel once it has an account.
      bar.SelectTab(TRADE_TAB_FUNDS);
      CWnd* login = bar.GetDlgItem(IDC_TB_FIRST_BUTTON);
      // Stands in for a click on the button: the id in the low word, BN_CLICKED (0) in the high
      // word, and the button's handle, if found, in lParam. As it is posted, the login begins
      // after this command has returned.
      bar.PostMessage(WM_COMMAND, IDC_TB_FIRST_BUTTON, login != nullptr ? static_cast<LPARAM>(login->GetSafeHwnd()) : 0);
    }
    return;
  }
  // Reached only while the panel has no window. Without the trade profile no panel is created.
  if (!std::filesystem::exists(ResolvePath(static_cast<const char*>(g_strTradeIni)))) {
    MessageBox("您不能使用 朔禾vez,  请与期货公司联系", nullptr, MB_OK);
    return;
  }
  char ratio[32] = {};
  GetPrivateProfileString("System", "Cof2ListsTrade", "", ratio, sizeof ratio, g_strTradeIni);
  const double value = std::atof(ratio);
  // Only a ratio strictly between 0.1 and 0.9 replaces the current one. "0.35" is taken; "0.95",
  // or a missing key, which reads as 0, changes nothing.
  if (value > 0.1 && value < 0.9) g_dListsRatio = value;
  ReadKeypadVariety(g_strTradeIni);
  g_nBarFrameMargin = g_nFrameBorderX;
  if (!bar.CreatePanel(this)) return;
  bar.EnableDocking(CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM);
  // Hidden until the trading login shows it (ACT_TRADEBAR).
  DockControlBar(&bar, CBRS_ALIGN_BOTTOM);
}

// Zero hides the panel and any other value shows it. The focus comes after the showing, since a
// hidden window is no place for the keyboard. Before the panel is created the request is dropped.
void CMainFrame::ActionTradeBar(LPARAM lParam) {
  CTradeBar& bar = m_wndTradeBar;
  if (!IsWindow(bar.GetSafeHwnd())) return;
  ShowControlBar(&bar, lParam != 0, FALSE);
  if (lParam == ACT_TRADEBAR_FOCUS) bar.RestoreFocus();
}

// Shows the box a trade request asks for, gives the focus back to the window that asked, then
// beeps. wParam must name the block lParam really points to, because the casts cannot check it.
// FALSE means an unknown kind or no block, and nothing was shown.
BOOL CMainFrame::HandleTradeUiRequest(WPARAM wParam, LPARAM lParam) {
  if (lParam == 0 || (wParam != UIR_MESSAGE && wParam != UIR_TEXT && wParam != UIR_TITLED_TEXT)) return FALSE;
  uint32_t owner = 0;
  // The blocks go with their posting's deleter once this returns.
  if (wParam == UIR_MESSAGE) {
    const auto* b = reinterpret_cast<const ST_UiMessageBlock*>(lParam);
    owner = b->hwnd;
    MessageBox(b->text, nullptr, MB_OK);
  } else if (wParam == UIR_TEXT) {
    const auto* b = reinterpret_cast<const ST_UiTextBlock*>(lParam);
    owner = b->hwnd;
    MessageBox(b->text, nullptr, MB_OK);
  } else {
    const auto* b = reinterpret_cast<const ST_UiTitledTextBlock*>(lParam);
    owner = b->hwnd;
    MessageBox(b->text, b->title, MB_OK | MB_ICONERROR);
  }
  const HWND panel = m_wndTradeBar.GetSafeHwnd();
  // The panel puts its focus back through its own RestoreFocus, while any other window gets it
  // directly. A handle of 0 names no window, so then nothing is focused.
  if (owner != 0 && static_cast<HWND>(owner) == panel && IsWindow(panel)) {
    m_wndTradeBar.RestoreFocus();
  } else if (CWnd* w = CWnd::FromHandle(static_cast<HWND>(owner))) {
    w->SetFocus();
  }
  SendMessage(UM_BEEP, BEEP_FREQUENCY, BEEP_DURATION);
  return TRUE;
}

// TRUE lets the frame go on closing; FALSE means a new WM_CLOSE is on its way and this pass must
// stop. The flag is set before OnBarClose, so the next pass returns TRUE at once and the panel is
// not asked to close twice.
BOOL CMainFrame::CloseTradePanel() {
  if (m_bTradeBarClosed || !IsWindow(m_wndTradeBar.GetSafeHwnd())) return TRUE;
  m_bTradeBarClosed = true;
  if (m_wndTradeBar.OnBarClose() == 0) return TRUE;
  // Logouts went out: the next pass waits for their links to close.
  PostMessage(WM_CLOSE);
  return FALSE;
}

void CMainFrame::OnUpdateImportGroupAccounts(CCmdUI* pCmdUI) { pCmdUI->Enable(IsWindow(m_wndTradeBar.GetSafeHwnd())); }

void CMainFrame::ImportGroupAccounts() {
  if (!IsWindow(m_wndTradeBar.GetSafeHwnd())) return;
  CFileDialog dlg(TRUE, "txt", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, "组帐户信息导入 (*.txt)|*.txt||", this);
  if (dlg.DoModal() != IDOK) return;
  std::string text;
  // A file that cannot be read goes on as empty text, so nothing half read reaches the parser.
  if (!ReadWholeFile(ResolvePath(static_cast<const char*>(dlg.GetPathName())), text)) text.clear();
  int group = 0;
  std::vector<ST_TradeAccount> accounts =
      ParseTeamImport(text, static_cast<int32_t>(g_tNow), g_strTradeIni, group);
  WipeSecret(text);
  const std::string folder = ResolvePath(static_cast<const char*>(g_strTradeDir2));
  std::error_code ec;
  // With an error_code a failure does not throw, so control still reaches the rest of the import.
  std::filesystem::create_directories(folder, ec);
  // The tests run from left to right: without a group number above 0 and at least one account, no
  // file is written.
  const bool written = group > 0 && !accounts.empty() &&
                       WriteTeamFile(folder, group, accounts.data(), static_cast<int>(accounts.size()));
  for (ST_TradeAccount& a : accounts) std::memset(a.password, 0, sizeof a.password);
  if (!written) {
    MessageBox("原始组帐户信息文件有误, 组帐户信息导入失败!", nullptr, MB_OK);
    return;
  }
  // Set only after the file is written, so a failed import leaves the flag as it was.
  g_bGroupImported = true;
  MessageBox("\t建议组帐户信息文件存放在U盘, 小心保存。\r\n\r\n组帐户信息导入成功。\r\n\r\n请马上登录该组, 再覆盖保存。请马上就做!!!",
             nullptr, MB_OK);
}
