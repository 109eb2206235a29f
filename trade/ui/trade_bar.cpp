/*
 * Runs the docked trading panel: its tabs, two list windows, message line, one-click order
 * controls and login. CreatePanel and OnInitDialog build it, window messages and a timer drive it,
 * and OnBarClose stores its state before the destructor releases the accounts. g_nTradeTab decides
 * what the shared buttons do and which lists show; SelectTab changes it, and Relayout then places
 * everything. Session, file, message and login work goes to member helpers, while g_tradeBarHooks
 * leads to functions set from outside.
 */
#include "trade/ui/trade_bar.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "core/app_paths.h"
#include "core/common_utils.h"
#include "core/frame_settings.h"
#include "core/messages.h"
#include "core/trade_link_state.h"
#include "platform/afx/atomic_file.h"
#include "platform/afx/clock.h"
#include "platform/afx/path.h"
#include "platform/afx/profile.h"
#include "platform/ui/answerer.h"
#include "platform/ui/frame.h"
#include "platform/ui/message_map.h"
#include "platform/ui/sys_colors.h"
#include "platform/ui/window_macros.h"
#include "res/keypad_quick_ids.h"
#include "res/order_ids.h"
#include "res/trade_bar_ids.h"
#include "trade/session/exchange_status.h"
#include "trade/ui/dlg_confirm.h"
#include "trade/ui/dlg_order.h"
#include "trade/ui/dlg_order_list.h"
#include "trade/ui/dlg_quick_order.h"
#include "trade/ui/keypad_order_dlg.h"
#include "trade/ui/order_text.h"
#include "trade/ui/quote_refresh.h"
#include "trade/ui/trigger_monitor.h"
#include "trade/ui/ta_base_cfg.h"

// Every call in this code tests its hook for null first, so the panel also works with hooks left
// unset.
ST_TradeBarHooks g_tradeBarHooks;
// -1 stands for no tab, so the first SelectTab isn't taken for a repeat and skipped.
int g_nTradeTab = -1;
uint8_t g_nOrderFilter = 0;
int16_t g_nCurAccount = 0;
uint8_t g_bOneClick = 0;
double g_dListsRatio = 0.5;
uint8_t g_bCancelPick = 0;

namespace {

// The order is that of the topRow arrays in the layout structures; Relayout matches them by index.
constexpr UINT kTopRowIds[TRADE_TOP_ROW] = {IDC_TB_ACCOUNT,      IDC_TB_SETTINGS,     IDC_TB_REFRESH,
                                            IDC_TB_FIRST_BUTTON, IDC_TB_THIRD_BUTTON, IDC_TB_FOURTH_BUTTON};
constexpr UINT kOneClickStrip[] = {IDC_TB_LOTS, IDC_TB_ONECLICK_NAME, IDC_TB_OVER_PRICE};
constexpr UINT kOneClickOrderButtons[] = {IDC_TB_ONECLICK_BUY, IDC_TB_ONECLICK_SELL, IDC_TB_PRICE_MODE};
constexpr UINT kSpins[] = {IDC_TB_BUY_SPIN, IDC_TB_SELL_SPIN};
constexpr int kMessageLogRecords = TRADE_MSG_RING_SIZE;

// Clears the time of day in local time, so 14:35:20 gives 00:00:00 of the same local day.
int64_t LocalMidnight(int64_t now) {
  std::time_t t = static_cast<std::time_t>(now);
  std::tm local{};
  localtime_r(&t, &local);
  local.tm_hour = local.tm_min = local.tm_sec = 0;
  return static_cast<int64_t>(std::mktime(&local));
}

// The record's fields may be filled to the last byte without a terminator, so each is copied into
// a zeroed buffer one byte longer. An account without a name shows its user id.
CString AccountDisplayName(const ST_TradeAccount& a) {
  char name[ACC_NAME_LEN + 1] = {};
  std::memcpy(name, a.name, ACC_NAME_LEN);
  if (name[0] != 0) return CString(name);
  char user[ACC_USER_ID_LEN + 1] = {};
  std::memcpy(user, a.userId, ACC_USER_ID_LEN);
  return CString(user);
}

bool IsDigitKey(WPARAM vk) { return (vk >= '0' && vk <= '9') || (vk >= VK_NUMPAD0 && vk <= (VK_NUMPAD0 + 9)); }

}  // namespace

// The key of the hot key's character on the digit row, or on the keypad that character plus 0x30,
// plus 0x2F for hot key 5 and 0x2E for hot key 6.
int OneClickHotKey(WPARAM vk) {
  // Returns the characters '1' to '6' for the six hot keys and 0 for none. With '1' as the first
  // hot key, both 0x31 and 0x31 + 0x30 = 0x61, the keypad's 1, return '1'. A shorter hot key
  // string simply has fewer keys.
  for (int i = 0; i < 6 && i < g_strOnekeyHot.GetLength(); ++i) {
    const WPARAM hot = static_cast<unsigned char>(g_strOnekeyHot[i]);
    const WPARAM keypad = hot + (i < 4 ? 0x30 : i == 4 ? 0x2F : 0x2E);
    if (vk == hot || vk == keypad) return '1' + i;
  }
  return 0;
}

// The second test also covers a height replaced by the first, so a low frame gets the default
// height whatever was stored.
int TradeBarInitialHeight(int stored, int frameClientHeight) {
  int height = stored < TRADE_BAR_MIN_HEIGHT ? TRADE_BAR_SMALL_HEIGHT : stored;
  if (frameClientHeight < height) height = TRADE_BAR_DEFAULT_HEIGHT;
  return height;
}

IMPLEMENT_DYNAMIC(CTradeBar, CSizingDialogBar)

BEGIN_MESSAGE_MAP(CTradeBar, CSizingDialogBar)
  ON_WM_SIZE()
  ON_WM_TIMER()
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
  ON_WM_LBUTTONDBLCLK()
  ON_NOTIFY(TCN_SELCHANGE, IDC_TB_TABS, OnTabChange)
  ON_NOTIFY(NM_CLICK, IDC_TB_TABS, OnTabClick)
  ON_COMMAND_RANGE(IDC_TB_FIRST_BUTTON, IDC_TB_PRICE_MODE, OnButtonRange)
  ON_COMMAND_RANGE(IDC_TB_ACCOUNT, IDC_TB_FILTER_LAST, OnButtonRange)
  ON_COMMAND(IDC_TB_ONECLICK, OnOneClickCheck)
  ON_COMMAND_RANGE(ID_ACCOUNT_LOGOUT, ID_USD_ACCOUNT, OnAccountMenu)
  ON_NOTIFY_RANGE(UDN_DELTAPOS, IDC_TB_BUY_SPIN, IDC_TB_SELL_SPIN, OnOneClickSpin)
  ON_MESSAGE(UM_TRADE_NOTIFY, OnTradeNotify)
  ON_MESSAGE(UM_TRADE_REPLAY, OnTradeReplay)
  ON_MESSAGE(UM_TRADE_KEY, OnTradeKey)
  ON_MESSAGE(UM_ACTION, OnAction)
  ON_MESSAGE(UM_QUERY_MAX_VOLUME, OnQueryMaxVolume)
  ON_MESSAGE(UM_GW_PACKET, OnGwPacket)
  ON_MESSAGE(UM_GW_SENDPUMP, OnGwSendPump)
  ON_MESSAGE(UM_GW_CONNECTED, OnGwConnected)
  ON_MESSAGE(UM_GW_CLOSED, OnGwClosed)
END_MESSAGE_MAP()

CTradeBar::CTradeBar() {
  // Every control of the template starts shown.
  for (bool& shown : m_shown) shown = true;
  m_nCursorId = static_cast<int32_t>(IDC_ARROW);
  m_dSplitRatio = g_dListsRatio;
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  m_tDayStart = static_cast<int32_t>(LocalMidnight(now));
  ResetExchangeStates();
  CalcSessionWindows(m_tDayStart);
  // The callbacks capture nothing and get the bar back through context, so the destructor has to
  // clear these hooks before the object is gone.
  ST_ExchangeStatusHooks hooks;
  hooks.context = this;
  hooks.opened = [](void* bar, char exchange) { static_cast<CTradeBar*>(bar)->SendParkedOrders(exchange); };
  hooks.told = [](void* bar, const char* text) { static_cast<CTradeBar*>(bar)->m_ring.AddMessage(text, TRADE_MSG_BLUE, 1); };
  hooks.belowTrading = [](void* bar) { static_cast<CTradeBar*>(bar)->CheckTradingDay(); };
  SetExchangeStatusHooks(hooks);
  m_sfit.SetOrderDesk(&m_orders);
}

// Destroys the child windows before deleting their objects, then releases every account. Clearing
// the hooks and listeners at the end matters because they hold this pointer and would otherwise be
// called on a dead bar.
CTradeBar::~CTradeBar() {
  DestroyOrderDlg();
  DestroyKeypadWindows();
  if (m_pSelfCloseList != nullptr) {
    if (m_pSelfCloseList->GetSafeHwnd() != 0) m_pSelfCloseList->DestroyWindow();
    delete m_pSelfCloseList;
  }
  for (CDlgOrderList* list : {m_pDlgQueryList, m_pDlgOrderList}) {
    if (list == nullptr) continue;
    if (list->GetSafeHwnd() != 0) list->DestroyWindow();
    delete list;
  }
  for (int i = 0; i < m_arrAccount.GetSize(); ++i) ReleaseTradeAccount(m_arrAccount[i]);
  SetExchangeStatusHooks({});
  g_bTradeBarReady = 0;
  SetTradeBarWindowOpen(false);
  RemoveTradeRefreshListener(&CTradeBar::OnQuickOrderRefresh, this);
  RemoveTradeRefreshListener(&CTradeBar::OnMonitorRefresh, this);
}

BOOL CTradeBar::CreatePanel(CFrameWnd* frame) {
  // Taken again although the constructor read it, since the ratio may have been loaded in between.
  // The second copy lets OnBarClose see whether the user moved the splitter.
  m_dSplitRatio = m_dSplitRatioLoaded = g_dListsRatio;
  return Create(frame, IDD_TRADE_BAR, CBRS_ALIGN_BOTTOM, IDD_TRADE_BAR, FALSE);
}

// Sets paths first, then attaches the controls, then starts the session helper, which needs the
// window handle and both callbacks. Without a broker it stops halfway: no tabs, lists, timer or
// listeners are made, and m_bInitialised isn't set here, which keeps the login button from acting.
BOOL CTradeBar::OnInitDialog() {
  g_bTradeBarReady = 1;
  SetWindowText("交易管理");
  m_strIni = g_strTradeIni;
  m_strMsgLog = g_strTradeDir2 + "TradeMsg.Log";
  m_files.SetFolder(static_cast<const char*>(g_strTradeDir));
  m_btnBuy.SubclassDlgItem(IDC_TB_ONECLICK_BUY, this);
  m_btnSell.SubclassDlgItem(IDC_TB_ONECLICK_SELL, this);
  m_richMsg.SubclassDlgItem(IDC_TB_MESSAGE, this);
  m_tabList.SubclassDlgItem(IDC_TB_TABS, this);
  m_btnBuy.SetColors(RGB(255, 0, 0), GetSysColor(COLOR_BTNFACE));
  m_btnSell.SetColors(RGB(0, 0, 255), GetSysColor(COLOR_BTNFACE));
  m_ring.Load(m_strMsgLog);
  m_sfit.showLoginStep = [this](const ST_TradeAccount& account, const char* text) {
    m_login.ShowLoginStep(account, text);
  };
  m_sfit.reloggedIn = [this](ST_TradeAccount& account) { OnAccountTradingDay(account); };
  m_sfit.Create(m_hWnd, FrameWindow());
  m_bKeypadMode = g_abTaBaseCfg[TRADE_OPTION_KEYPAD];
  // Kept so PreTranslateMessage can tell keys typed into the lots edit from hot keys.
  if (CWnd* lots = GetDlgItem(IDC_TB_LOTS)) m_hLotsEdit = lots->GetSafeHwnd();
  // The gateway's request sequence starts at TaIndex + 1000 with the settings.
  m_nBrokerCount = LoadTradeAccountStore(m_strIni);
  // Hidden until a selected tab asks for them. Show also records the state that Relayout reads.
  for (UINT id : kOneClickOrderButtons) Show(id, false);
  for (UINT id : kOneClickStrip) Show(id, false);
  for (UINT id : kSpins) Show(id, false);
  for (UINT id = IDC_TB_FILTER_FIRST; id <= IDC_TB_FILTER_LAST; ++id) Show(id, false);
  Show(IDC_TB_THIRD_BUTTON, false);
  Show(IDC_TB_FOURTH_BUTTON, false);
  // A settings file that is there but gives no broker or no server is damaged; told once a run.
  static bool damageTold = false;
  // Taking an error code keeps the file test from throwing when it fails.
  std::error_code missing;
  if ((m_nBrokerCount == 0 || g_arrTradeServer.GetSize() == 0) && !damageTold && !WasProfileRefused(m_strIni) &&
      std::filesystem::is_regular_file(ResolvePath(static_cast<const char*>(m_strIni)), missing)) {
    damageTold = true;
    MessageBox("配置文件 DiDerav.ini 已损坏: 没有可用的" + CString(m_nBrokerCount == 0 ? "券商" : "交易服务器"), nullptr, MB_OK);
  }
  if (m_nBrokerCount == 0) {
    m_ring.PostFrameText("Error in DiDerav.ini");
    return TRUE;
  }
  CheckDlgButton(IDC_TB_FILTER_FIRST + g_nOrderFilter, BST_CHECKED);
  for (int i = 0; i < TRADE_TABS; ++i) m_tabList.InsertItem(i, kTradeTabNames[i]);
  // Set before the first tab is chosen. The funds tab must be current when the first button's
  // posted command arrives, because only the funds and trades tabs turn that button into a login.
  m_bInitialised = true;
  SelectTab(TRADE_TAB_FUNDS);

  CRect frame;
  if (m_pParent != nullptr) m_pParent->GetClientRect(&frame);
  const int stored = static_cast<int>(GetPrivateProfileInt("System", "TaHeigt", TRADE_BAR_DEFAULT_HEIGHT, m_strIni));
  // The stored height is checked against the frame, so one saved on a larger screen can't outgrow
  // a small window.
  m_sizeDocked.cy = TradeBarInitialHeight(stored, frame.Height() - 22);
  m_sizeFloating = CSize(m_sizeDefault.cx, m_sizeDocked.cy);
  CheckDlgButton(IDC_TB_ONECLICK, g_bOneClick ? BST_CHECKED : BST_UNCHECKED);
  m_orderList.kind = TRADE_TAB_ORDERS;
  m_orderList.exists = true;
  m_pDlgOrderList = new CDlgOrderList(this, TRADE_TAB_ORDERS, this);
  // A list that can't be created leaves a null pointer, which its users test for; the slot still
  // counts as existing.
  if (!m_pDlgOrderList->CreateList()) {
    delete m_pDlgOrderList;
    m_pDlgOrderList = nullptr;
  }
  PlaceLists();
  m_nEntryMode = 1;
  // Comes after both list windows have been set up, as the switch changes what they show.
  if (m_bKeypadMode) SwitchKeypadMode(true);
  SetTradeBarWindowOpen(true);
  // The quick order bar shows the quote the monitors then act on.
  AddTradeRefreshListener(&CTradeBar::OnQuickOrderRefresh, this);
  AddTradeRefreshListener(&CTradeBar::OnMonitorRefresh, this);
  // The login box comes once the bar stands docked in its frame.
  PostMessage(WM_COMMAND, IDC_TB_FIRST_BUTTON, 0);
  WatchActiveCodes(255);
  SetTimer(TIMER_TRADE_PANEL, TIMER_TRADE_PANEL_MS);
  return TRUE;
}

// Saves in a fixed order: layout and files while the windows still exist, then logout, then the
// keypad windows and the timer. The result is m_bLogoutSent, which tells the caller whether the
// logout was sent.
int CTradeBar::OnBarClose() {
  // Set first, so a timer tick during the message boxes or the logout does nothing.
  m_bClosing = 1;
  // The order window gives the frame's code search back while the frame still has it.
  DestroyOrderDlg();
  CRect client;
  GetClientRect(&client);
  // A bar squeezed to TRADE_BAR_KEEP_HEIGHT or less isn't stored, so the last useful height
  // survives.
  if (client.Height() > TRADE_BAR_KEEP_HEIGHT) {
    CString height;
    height.Format("%d", client.Height());
    WritePrivateProfileString("System", "TaHeigt", height, m_strIni);
  }
  // A fresh working folder has no trade folder until a CTP flow makes one.
  std::error_code ec;
  std::filesystem::create_directories(static_cast<const char*>(g_strTradeDir2), ec);
  if (m_files.FileDate() != 0) std::filesystem::create_directories(static_cast<const char*>(g_strTradeDir), ec);
  m_files.SaveTradeFiles();
  for (CDlgOrderList* list : {m_pDlgQueryList, m_pDlgOrderList})
    if (list != nullptr) list->StoreLayout();
  if (!m_ring.Save(m_strMsgLog)) MessageBox(WriteFailureText(static_cast<const char*>(m_strMsgLog), errno).c_str(), nullptr, MB_OK);
  g_nTradeTab = -1;
  // Cleared just before the logout command. SendMessage returns only after the handler has run, so
  // the flag then speaks for this logout alone.
  m_bLogoutSent = 0;
  SendMessage(WM_COMMAND, ID_TRADE_LOGOUT, 0);
  DestroyKeypadWindows();
  // Written only after a change, which leaves the settings file alone when the splitter wasn't
  // moved.
  if (m_dSplitRatio != m_dSplitRatioLoaded) {
    CString ratio;
    ratio.Format("%f", m_dSplitRatio);
    WritePrivateProfileString("System", "Cof2ListsTrade", ratio, m_strIni);
    m_dSplitRatioLoaded = m_dSplitRatio;
  }
  KillTimer(TIMER_TRADE_PANEL);
  return m_bLogoutSent;
}

// Keeps the wanted state apart from the window's own visibility, which also depends on the
// parents. Ids outside the recorded range are shown or hidden all the same, but IsShown answers
// false for them.
void CTradeBar::Show(UINT id, bool show) {
  if (id >= kFirstControl && id < kFirstControl + kControls) m_shown[id - kFirstControl] = show;
  if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

bool CTradeBar::IsShown(UINT id) const {
  return id >= kFirstControl && id < kFirstControl + kControls && m_shown[id - kFirstControl];
}

// A null caption hides the control and any other text shows it, so the tab table needs no separate
// visibility flag.
void CTradeBar::SetCaption(UINT id, const char* caption) {
  CWnd* w = GetDlgItem(static_cast<int>(id));
  if (w == nullptr) return;
  if (caption != nullptr) w->SetWindowText(caption);
  Show(id, caption != nullptr);
}

// Takes the tab as an argument because SelectTab calls it before g_nTradeTab changes.
void CTradeBar::ApplyOneClickShown(int tab) {
  const bool keyboard = g_abTaBaseCfg[TRADE_OPTION_KEYBOARD_ONECLICK] != 0;
  ST_OneClickShown s = OneClickShown(tab, g_bOneClick != 0, keyboard, m_nPriceMode);
  // Done before the keypad test, so one-click trading is switched off in keypad mode too, even
  // though the controls themselves are left alone there.
  if (s.switchOff) {
    g_bOneClick = 0;
    CheckDlgButton(IDC_TB_ONECLICK, BST_UNCHECKED);
  }
  if (m_bKeypadMode) return;
  Show(IDC_TB_ONECLICK, s.box);
  for (UINT id : kOneClickStrip) Show(id, s.strip);
  for (UINT id : kOneClickOrderButtons) Show(id, s.orderButtons);
  for (UINT id : kSpins) Show(id, s.spins);
  for (UINT id = IDC_TB_FILTER_FIRST; id <= IDC_TB_FILTER_LAST; ++id) Show(id, s.filters && s.box);
}

// Sets the buttons, then g_nTradeTab, then the list slots, and ends with a layout and a data
// query. Choosing the current tab again or one out of range does nothing, which also stops a
// repeat when the tab control reports a change made here.
void CTradeBar::SelectTab(int tab) {
  if (tab == g_nTradeTab || tab < 0 || tab >= TRADE_TABS) return;
  if (!m_bKeypadMode) {
    const ST_TradeTabButtons& b = TradeTabButtons(tab);
    SetCaption(IDC_TB_FIRST_BUTTON, b.first);
    SetCaption(IDC_TB_REFRESH, b.refresh);
    SetCaption(IDC_TB_THIRD_BUTTON, b.third);
    SetCaption(IDC_TB_FOURTH_BUTTON, b.fourth);
    // The funds tab's 转帐 follows the chosen account (ApplyBankButton).
    if (CWnd* w = GetDlgItem(IDC_TB_FIRST_BUTTON)) w->EnableWindow(TRUE);
    if (CWnd* w = GetDlgItem(IDC_TB_THIRD_BUTTON)) w->EnableWindow(TRUE);
  }
  ApplyOneClickShown(tab);
  g_nTradeTab = tab;
  ApplyBankButton();
  if (!m_queryList.exists) CreateQueryList(tab);
  // Brings the tab control along when the change came from code or a key, not from a click.
  if (m_tabList.GetSafeHwnd() != 0 && m_tabList.GetCurSel() != tab) m_tabList.SetCurSel(tab);
  if (!m_bKeypadMode) {
    // The lists tab shows both windows, orders in one and positions in the other. The orders tab
    // uses the order window alone and returns early, so the query list keeps its former kind for
    // later. In keypad mode this whole block is skipped and the query list takes on every kind
    // itself.
    if (tab == TRADE_TAB_LISTS) {
      m_orderList.visible = m_queryList.visible = true;
      m_notify.PostRefresh(TRADE_TAB_ORDERS);
      m_queryList.kind = TRADE_TAB_POSITIONS;
    } else if (tab == TRADE_TAB_ORDERS) {
      m_orderList.visible = true;
      m_queryList.visible = false;
      m_notify.PostRefresh(TRADE_TAB_ORDERS);
      Relayout();
      if (g_tradeBarHooks.queryTradeData != nullptr) g_tradeBarHooks.queryTradeData(this, TRADE_TAB_ORDERS, false, -1);
      return;
    } else {
      m_orderList.visible = false;
      m_queryList.visible = true;
      m_notify.PostRefresh(tab);
    }
  }
  if (tab != TRADE_TAB_LISTS) m_queryList.kind = tab;
  Relayout();
  if (g_tradeBarHooks.queryTradeData != nullptr) g_tradeBarHooks.queryTradeData(this, g_nTradeTab, false, -1);
}

// The slot is filled even before the bar has a window, so a layout can already reckon with it. A
// window that exists is kept; its kind is changed later by PlaceLists.
void CTradeBar::CreateQueryList(int kind) {
  g_nTradeTab = kind;
  m_queryList.kind = kind;
  m_queryList.exists = true;
  // In keypad mode the list shows only while it has the keyboard.
  m_queryList.visible = !m_bKeypadMode || m_nEntryMode == 1;
  if (m_pDlgQueryList != nullptr || m_hWnd == 0) return;
  m_pDlgQueryList = new CDlgOrderList(this, kind, this);
  if (!m_pDlgQueryList->CreateList()) {
    delete m_pDlgQueryList;
    m_pDlgQueryList = nullptr;
  }
}

void CTradeBar::PlaceLists() {
  const struct {
    CDlgOrderList* wnd;
    const ST_TradeListSlot* slot;
  } lists[] = {{m_pDlgQueryList, &m_queryList}, {m_pDlgOrderList, &m_orderList}};
  // Carries the slots over to the windows. A slot of the lists tab shows positions, and an empty
  // rectangle hides the window even when the slot is marked visible.
  for (const auto& l : lists) {
    if (l.wnd == nullptr || l.wnd->GetSafeHwnd() == 0) continue;
    const int kind = l.slot->kind == TRADE_TAB_LISTS ? TRADE_TAB_POSITIONS : l.slot->kind;
    if (kind >= 0 && l.wnd->Kind() != kind) l.wnd->SetKind(kind);
    const bool shown = l.slot->visible && !l.slot->rect.IsRectEmpty();
    if (shown) l.wnd->MoveWindow(&l.slot->rect);
    l.wnd->ShowWindow(shown ? SW_SHOW : SW_HIDE);
  }
}

// Matches by what a window shows now, so one kind may refresh both lists, one or none. The lists
// tab's kind also reaches the positions.
void CTradeBar::RefreshLists(int kind) {
  for (CDlgOrderList* list : {m_pDlgQueryList, m_pDlgOrderList}) {
    if (list == nullptr || list->GetSafeHwnd() == 0) continue;
    if (list->Kind() == kind || (kind == TRADE_TAB_LISTS && list->Kind() == TRADE_TAB_POSITIONS)) list->Refresh(FALSE);
  }
}

void CTradeBar::ShowOrderFilter() {
  for (UINT id = IDC_TB_FILTER_FIRST; id <= IDC_TB_FILTER_LAST; ++id)
    CheckDlgButton(static_cast<int>(id), id - IDC_TB_FILTER_FIRST == g_nOrderFilter ? BST_CHECKED : BST_UNCHECKED);
}

// Gives the tab's list the first chance at a button. True means it was handled and OnButtonCommand
// stops; false, also when there is no query list, lets the general handling go on.
bool CTradeBar::OnListButton(UINT id, int tab) {
  CDlgOrderList* list = m_pDlgQueryList;
  if (list == nullptr) return false;
  if (id == IDC_TB_FIRST_BUTTON) {
    if (tab == TRADE_TAB_POSITIONS) list->ActOnSelection();
    else if (tab == TRADE_TAB_TRIGGERS || tab == TRADE_TAB_ARBITRAGE) list->OnModifyCmd();
    else if (tab == TRADE_TAB_PARKED) SendCheckedParked();
    else return false;
    return true;
  }
  // Relies on the order of the tab constants: from TRADE_TAB_TRIGGERS upwards the refresh button
  // cancels the selection instead of querying.
  if (id == IDC_TB_REFRESH && tab >= TRADE_TAB_TRIGGERS) {
    list->OnCancelCmd();
    return true;
  }
  if (tab == TRADE_TAB_TRIGGERS && (id == IDC_TB_THIRD_BUTTON || id == IDC_TB_FOURTH_BUTTON)) {
    list->SendMessage(WM_COMMAND, id == IDC_TB_THIRD_BUTTON ? ID_LIST_MARKET_CLOSE : ID_LIST_MANUAL_CLOSE, 0);
    return true;
  }
  return false;
}

// Sends the ticked parked orders one by one. MarkCheckedParked leaves its marks in the low 16 bits
// of orderRef, and the loop looks for these. The order lock is held only to copy a record and
// again to add and send it, not across the whole run.
void CTradeBar::SendCheckedParked() {
  if (m_pDlgQueryList == nullptr) return;
  m_pDlgQueryList->MarkCheckedParked();
  if (g_abTaBaseCfg[3]) {
    CDlgConfirm dlg("预埋委托单批量发送确认", "预埋单列表中打√的预埋委托单将被发送", "发送", "", false, 0, this);
    if (dlg.DoModal() != IDOK || dlg.m_nResult != 1) return;
  }
  for (int i = 0;; ++i) {
    ST_WtOrder order;
    {
      CSingleLock lock(&m_mutexOrder, TRUE);
      // The size is read again under the lock in every round, because the array may change while
      // the lock is open.
      if (i >= m_arrParked.GetSize()) break;
      ST_WtOrder& parked = m_arrParked[i];
      // A mark is any value in the low half: 0x00120001 is sent and becomes 0x00120000, while
      // 0x00120000 is passed over.
      if ((parked.orderRef & 0xFFFF) == 0) continue;
      // A mark sends its record once: it is cleared as the copy goes.
      parked.orderRef = static_cast<int32_t>(static_cast<uint32_t>(parked.orderRef) & 0xFFFF0000u);
      order = parked;
    }
    ST_AccountKey key{order.slot, order.accountId};
    ST_TradeAccount* account = AccountAt(FindAccountIndex(m_arrAccount.GetData(), m_arrAccount.GetSize(), key));
    if (account == nullptr) continue;
    if (CheckLink(account) != LINK_OK) break;
    // The copy enters the order list as a fresh order, without the parked record's flags and
    // reference.
    order.flagsB = 0;
    order.orderRef = 0;
    // Held over both calls, so the index from AddOrder still names the same record when SendOrder
    // takes it.
    CSingleLock lock(&m_mutexOrder, TRUE);
    const int index = AddOrder(order);
    SendOrder(m_arrOrder[index], *account);
    lock.Unlock();
    m_pDlgQueryList->ClearChecks();
  }
  m_notify.PostRefresh(TRADE_TAB_PARKED);
  m_notify.PostRefresh(TRADE_TAB_ORDERS);
}

// A visible order window keeps the keyboard, and a hidden bar doesn't take it. In keypad mode
// entry mode 2 goes to the keypad order window, 3 to the quick order bar and the rest to the list;
// otherwise the tabs get it, or the bar itself.
void CTradeBar::RestoreFocus() {
  if (m_pDlgOrder != nullptr && m_pDlgOrder->IsWindowVisible()) return;
  if (!IsBarVisible()) return;
  MarkActive();
  if (m_bKeypadMode && m_nEntryMode == 2 && m_pDlgKeypadOrder != nullptr) {
    m_pDlgKeypadOrder->SetFocus();
    return;
  }
  if (m_bKeypadMode && m_nEntryMode == 3 && m_pDlgQuickOrder != nullptr) {
    CWnd* focus = CWnd::GetFocus();
    // Focus already on one of the quick order bar's controls stays there, so a field being filled
    // in isn't left.
    if (focus == nullptr || focus->GetParent() != m_pDlgQuickOrder) {
      if (CWnd* contract = m_pDlgQuickOrder->GetDlgItem(static_cast<int>(IDC_KQ_CONTRACT))) contract->SetFocus();
    }
    return;
  }
  if (m_bKeypadMode && m_pDlgQueryList != nullptr && m_queryList.visible) m_pDlgQueryList->SetFocus();
  else if (m_tabList.GetSafeHwnd() != 0 && m_tabList.IsWindowVisible()) m_tabList.SetFocus();
  else SetFocus();
}

void CTradeBar::MarkActive() {
  g_bTradeBarActive = 1;
  Invalidate(FALSE);
}

// May step one past the end; UpdateAccountLabel wraps it. With three accounts, 2 becomes 3 and
// then 0. Passing false only brings the label up to date.
void CTradeBar::ShowNextAccount(bool next) {
  const int count = AccountCount();
  if (next && count > 1) ++g_nCurAccount;
  UpdateAccountLabel();
}

void CTradeBar::UpdateAccountLabel() {
  const int count = AccountCount();
  if (g_nCurAccount < 0 || g_nCurAccount >= count) g_nCurAccount = 0;
  const CString text = count == 0 ? CString() : AccountDisplayName(m_arrAccount[g_nCurAccount]);
  // The timer calls this on every tick, so an unchanged text returns before the control is
  // touched.
  if (text == m_strAccountLabel) return;
  m_strAccountLabel = text;
  SetDlgItemText(IDC_TB_ACCOUNT, text);
}

int CTradeBar::HitTestSplitter(int x, int y) const { return HitTestTradeSplitter(x, y, m_nSplitX, Docked()); }

// Code 1 is the splitter between the lists, dragged sideways, and 10 the bar's edge, dragged up
// and down; anything else gives the arrow.
void CTradeBar::SetHitCursor(int code) {
  const UINT id = code == 1 ? IDC_SIZEWE : code == 10 ? IDC_SIZENS : IDC_ARROW;
  m_nCursorId = static_cast<int32_t>(id);
  ::SetCursor(LoadCursor(nullptr, id));
}

void CTradeBar::OnButtonRange(UINT id) { OnButtonCommand(id); }

// Moves the focus off the button first, so the next key goes to the list or entry window. Then the
// current tab's list may take the command, and only what it leaves reaches the switch.
void CTradeBar::OnButtonCommand(UINT id) {
  RestoreFocus();
  const int tab = g_nTradeTab;
  if (OnListButton(id, tab)) return;
  switch (id) {
    case IDC_TB_FIRST_BUTTON:
      // One button with several meanings: it logs in on the funds and trades tabs and cancels all
      // orders on the orders and lists tabs.
      if ((tab == TRADE_TAB_FUNDS || tab == TRADE_TAB_TRADES) && m_bInitialised) m_login.Login();
      else if (tab == TRADE_TAB_ORDERS || tab == TRADE_TAB_LISTS) CancelAllOrders(0, 0);
      break;
    case IDC_TB_REFRESH:
      if (tab >= TRADE_TAB_TRIGGERS) break;
      if (g_tradeBarHooks.queryTradeData != nullptr) g_tradeBarHooks.queryTradeData(this, tab, false, -1);
      break;
    case IDC_TB_SETTINGS:
      if (g_tradeBarHooks.openSettings != nullptr) g_tradeBarHooks.openSettings(this);
      // The settings dialog may have changed the keypad option; the mode is switched only when it
      // differs from the present one.
      if ((g_abTaBaseCfg[TRADE_OPTION_KEYPAD] != 0) != (m_bKeypadMode != 0) && m_bInitialised)
        SwitchKeypadMode(g_abTaBaseCfg[TRADE_OPTION_KEYPAD] != 0);
      ShowNextAccount(false);
      RestoreFocus();
      break;
    case IDC_TB_THIRD_BUTTON:
      if (tab == TRADE_TAB_FUNDS) PostMessage(WM_COMMAND, ID_BANK_TRANSFER, 0);
      else if (tab == TRADE_TAB_ARBITRAGE) OpenArbOrderDlg();
      break;
    case IDC_TB_FOURTH_BUTTON:
      if (tab == TRADE_TAB_FUNDS) PostMessage(WM_COMMAND, ID_TRADE_LOGOUT, 0);
      break;
    case IDC_TB_ONECLICK_BUY:
    case IDC_TB_ONECLICK_SELL:
      // The buttons pass 1 and 2, while hot keys pass the characters '1' to '6', so the hook can
      // tell the two sources apart.
      if (g_tradeBarHooks.oneClickOrder != nullptr) g_tradeBarHooks.oneClickOrder(this, id == IDC_TB_ONECLICK_BUY ? 1 : 2);
      break;
    case IDC_TB_PRICE_MODE:
      OnPriceModeButton();
      break;
    case IDC_TB_ACCOUNT:
      ShowNextAccount(true);
      break;
    default:
      // A filter button's distance from the first is the filter value. Pressing the active one
      // again causes no refresh.
      if (id >= IDC_TB_FILTER_FIRST && id <= IDC_TB_FILTER_LAST) {
        const uint8_t filter = static_cast<uint8_t>(id - IDC_TB_FILTER_FIRST);
        if (filter != g_nOrderFilter) {
          g_nOrderFilter = filter;
          m_notify.PostRefresh(TRADE_TAB_ORDERS);
        }
      }
      break;
  }
}

// Switching off also forgets the contract and its name, so switching on again doesn't start with
// an old one.
void CTradeBar::OnOneClickCheck() {
  g_bOneClick = IsDlgButtonChecked(IDC_TB_ONECLICK) ? 1 : 0;
  if (!g_bOneClick) {
    m_keyOneClick = ST_ContractKey{};
    SetDlgItemText(IDC_TB_ONECLICK_NAME, "");
  }
  ApplyOneClickShown(g_nTradeTab);
  Relayout();
  UpdateOneClickPanel();
}

// Sees the keys before the controls do. A visible keypad order window comes first, then one-click
// hot keys, then the general rule for Enter and Escape. Actions run on the press, and the matching
// release is swallowed so no control sees half a keystroke.
BOOL CTradeBar::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message != WM_KEYDOWN && pMsg->message != WM_KEYUP) return CSizingDialogBar::PreTranslateMessage(pMsg);
  const bool down = pMsg->message == WM_KEYDOWN;
  const WPARAM vk = pMsg->wParam;
  if (m_pDlgKeypadOrder != nullptr && m_pDlgKeypadOrder->GetSafeHwnd() != 0 && m_pDlgKeypadOrder->IsWindowVisible() &&
      (IsDigitKey(vk) || vk == VK_RETURN || vk == VK_ESCAPE)) {
    if (down) PostMessage(UM_TRADE_KEY, vk, 0);
    return TRUE;
  }
  if (g_bOneClick && g_abTaBaseCfg[TRADE_OPTION_KEYBOARD_ONECLICK]) {
    // In the lots edit digits are a quantity and must not send orders, so only the keys that leave
    // the field are caught.
    if (pMsg->hwnd == m_hLotsEdit && m_hLotsEdit != 0) {
      if (vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE) {
        if (down) RestoreFocus();
        return TRUE;
      }
    } else if (IsDigitKey(vk)) {
      if (const int code = OneClickHotKey(vk)) {
        if (down && g_tradeBarHooks.oneClickOrder != nullptr) g_tradeBarHooks.oneClickOrder(this, code);
        return TRUE;
      }
    }
  }
  // Kept from the dialog's own key handling, where Enter and Escape would stand for OK and Cancel.
  if (vk == VK_RETURN || vk == VK_ESCAPE) return TRUE;
  return CSizingDialogBar::PreTranslateMessage(pMsg);
}

// Works only in keypad mode. Tab hands the keyboard to the frame's active view, 1 and 2 start a
// quick order, and the other known digits choose a list.
LRESULT CTradeBar::OnTradeKey(WPARAM wParam, LPARAM) {
  if (!m_bKeypadMode) return 0;
  if (wParam == VK_TAB) {
    if (CFrameWnd* frame = m_pParent) {
      if (CView* view = frame->GetActiveView()) view->SetFocus();
    }
    return 0;
  }
  // Keypad digits are mapped onto the digit row, so VK_NUMPAD3 and '3' both become '3'.
  const int key = wParam >= VK_NUMPAD0 && wParam <= (VK_NUMPAD0 + 9) ? static_cast<int>(wParam - VK_NUMPAD0) + '0'
                                                                 : static_cast<int>(wParam);
  int tab = -1;
  switch (key) {
    case '1':
    case '2':
      StartQuickOrder(key == '2' ? 1 : 0);
      return 0;
    // Keys 3 and 6 open the same list and differ only in g_bCancelPick.
    case '3': g_bCancelPick = 1; tab = TRADE_TAB_ORDERS; break;
    case '6': g_bCancelPick = 0; tab = TRADE_TAB_ORDERS; break;
    case '4': tab = TRADE_TAB_TRADES; break;
    case '5': tab = TRADE_TAB_POSITIONS; break;
    case '8': tab = TRADE_TAB_FUNDS; break;
    default: return 0;
  }
  m_nEntryMode = 1;
  // SelectTab ignores the current tab, so going from 3 to 6 needs this refresh to show the change.
  if (tab == g_nTradeTab) m_notify.PostRefresh(TRADE_TAB_ORDERS);
  else SelectTab(tab);
  m_queryList.visible = true;
  Relayout();
  RestoreFocus();
  return 0;
}

void CTradeBar::OnTabChange(NMHDR*, LRESULT* pResult) {
  SelectTab(m_tabList.GetCurSel());
  *pResult = 0;
}

void CTradeBar::OnTabClick(NMHDR*, LRESULT* pResult) {
  RestoreFocus();
  *pResult = 0;
}

void CTradeBar::OnSize(UINT, int, int) { Relayout(); }

void CTradeBar::OnTimer(UINT_PTR nIDEvent) {
  // Once the bar is closing, nothing more is flushed or refreshed from here.
  if (nIDEvent != TIMER_TRADE_PANEL || m_bClosing) return;
  // The label follows the selected account: logins, names that come later and removals change it.
  UpdateAccountLabel();
  m_files.Flush(static_cast<int64_t>(CurrentTime()));
  FlushCfLog();
  m_login.CloseOverdueLinks(GetTickCount());
  for (CDlgOrderList* list : {m_pDlgQueryList, m_pDlgOrderList})
    if (list != nullptr && list->GetSafeHwnd() != 0) list->OnTimerTick();
  if (g_tradeBarHooks.periodic != nullptr) g_tradeBarHooks.periodic(this);
}

// Measures the controls, lets LayoutTradeBar compute all positions, and then moves the windows.
// Controls of the top row keep their size and only change place.
void CTradeBar::Relayout() {
  // Size messages can arrive before OnInitDialog has attached the tab control; there is nothing to
  // arrange then.
  if (m_tabList.GetSafeHwnd() == 0) return;
  CRect client;
  GetClientRect(&client);
  ST_TradeBarLayoutIn in{};
  in.width = client.Width();
  in.height = client.Height();
  in.docked = Docked();
  in.keypad = m_bKeypadMode != 0;
  in.tab = g_nTradeTab;
  in.splitRatio = m_dSplitRatio;
  CRect r;
  m_richMsg.GetWindowRect(&r);
  // Read before the width helper runs, as the helper reuses the same rectangle. A control that is
  // absent counts as width 0.
  in.messageHeight = r.Height();
  auto width = [this, &r](UINT id) {
    CWnd* w = GetDlgItem(static_cast<int>(id));
    if (w == nullptr) return 0;
    w->GetWindowRect(&r);
    return r.Width();
  };
  for (int i = 0; i < TRADE_TOP_ROW; ++i) {
    in.topRowWidth[i] = width(kTopRowIds[i]);
    in.topRowShown[i] = IsShown(kTopRowIds[i]);
  }
  in.oneClickWidth = width(IDC_TB_ONECLICK);
  in.oneClickShown = IsShown(IDC_TB_ONECLICK);
  for (int i = 0; i < 3; ++i) in.filterWidth[i] = width(IDC_TB_FILTER_FIRST + static_cast<UINT>(i));
  in.filtersShown = IsShown(IDC_TB_FILTER_FIRST);
  CWnd* oneClick = GetDlgItem(IDC_TB_ONECLICK);
  ST_TradeBarLayout out = LayoutTradeBar(in);
  // When no layout can be made, everything stays where it was, including the stored rectangles.
  if (!out.valid) return;
  m_layout = out;
  m_rcClient = out.client;
  if (!m_bKeypadMode) m_tabList.MoveWindow(&out.tabs);
  m_richMsg.MoveWindow(&out.message);
  // The hit test needs this position, and it has meaning only while both lists stand side by side.
  if (g_nTradeTab == TRADE_TAB_LISTS) m_nSplitX = out.splitX;
  // The slots must hold the new rectangles before PlaceLists moves the windows.
  m_queryList.rect = out.queryList;
  m_orderList.rect = out.orderList;
  PlaceLists();
  PlaceKeypadWindows();
  for (int i = 0; i < TRADE_TOP_ROW; ++i) {
    CWnd* w = GetDlgItem(static_cast<int>(kTopRowIds[i]));
    if (w == nullptr) continue;
    w->GetWindowRect(&r);
    w->MoveWindow(out.topRow[i].x, out.topRow[i].y, r.Width(), r.Height());
  }
  if (oneClick != nullptr) {
    oneClick->GetWindowRect(&r);
    oneClick->MoveWindow(out.oneClick.x, out.oneClick.y, r.Width(), r.Height());
  }
  for (int i = 0; i < 3; ++i) {
    CWnd* w = GetDlgItem(IDC_TB_FILTER_FIRST + i);
    if (w == nullptr) continue;
    w->GetWindowRect(&r);
    w->MoveWindow(out.filters[i].x, out.filters[i].y, r.Width(), r.Height());
  }
  // The one-click controls keep their x and move into the top row.
  const struct {
    UINT id;
    int dy;
  } kStrip[] = {{IDC_TB_ONECLICK_BUY, 5}, {IDC_TB_ONECLICK_SELL, 5}, {IDC_TB_PRICE_MODE, 5}, {IDC_TB_BUY_SPIN, 5},
                {IDC_TB_SELL_SPIN, 5},    {IDC_TB_OVER_PRICE, 8},    {IDC_TB_LOTS, 7},        {IDC_TB_ONECLICK_NAME, 9}};
  for (const auto& s : kStrip) {
    CWnd* w = GetDlgItem(static_cast<int>(s.id));
    if (w == nullptr) continue;
    w->GetWindowRect(&r);
    // GetWindowRect gives screen coordinates, but a child is moved in those of its parent. Without
    // the conversion the kept x would drift with the bar's place on the screen.
    ScreenToClient(&r);
    w->MoveWindow(r.left, out.client.top + s.dy, r.Width(), r.Height());
  }
  if (m_bKeypadMode) {
    // Done at the end of each layout, so a button that other code has shown meanwhile disappears
    // again in keypad mode.
    for (UINT id : {IDC_TB_FIRST_BUTTON, IDC_TB_REFRESH, IDC_TB_THIRD_BUTTON, IDC_TB_FOURTH_BUTTON, IDC_TB_ONECLICK}) Show(id, false);
    for (UINT id = IDC_TB_FILTER_FIRST; id <= IDC_TB_FILTER_LAST; ++id) Show(id, false);
  }
  Invalidate(FALSE);
}

void CTradeBar::OnLButtonDown(UINT, CPoint point) {
  RestoreFocus();
  if (m_nDragMode != 0) return;
  int hit = 0;
  // The splitter exists only on the lists tab and the sizing edge only while docked, so elsewhere
  // a click starts no drag.
  if (g_nTradeTab == TRADE_TAB_LISTS || Docked()) hit = HitTestSplitter(point.x, point.y);
  if (hit == 0) return;
  // With the capture, moves and the release arrive even when the pointer leaves the bar.
  SetCapture();
  m_nDragMode = static_cast<uint8_t>(hit);
  m_nDragStartY = point.y;
  m_nDragX = -1;
  SetHitCursor(hit);
}

// DrawFocusRect inverts pixels, so drawing the same rectangle again removes it. The old line is
// taken away first, and an x of -1 draws no new one.
void CTradeBar::DrawTrackingLine(int x) {
  CClientDC dc(this);
  CRect client;
  GetClientRect(&client);
  if (m_nDragX >= 0) {
    CRect old(m_nDragX, 28, m_nDragX + 2, client.bottom - 25);
    dc.DrawFocusRect(&old);
  }
  m_nDragX = x;
  if (x >= 0) {
    CRect line(x, 28, x + 2, client.bottom - 25);
    dc.DrawFocusRect(&line);
  }
}

void CTradeBar::OnMouseMove(UINT, CPoint point) {
  // Only the splitter shows a line while it is dragged; a height drag takes effect on release.
  if (m_nDragMode == 1 && g_nTradeTab == TRADE_TAB_LISTS) {
    DrawTrackingLine(point.x);
    return;
  }
  if (m_nDragMode == 0) SetHitCursor(HitTestSplitter(point.x, point.y));
}

void CTradeBar::OnLButtonUp(UINT, CPoint point) {
  if (m_nDragMode == 1) {
    CRect client;
    GetClientRect(&client);
    const int split = SplitAfterRelease(point.x, client.Width(), Docked());
    // The ratio refers to the width left after the margins. A docked client 1010 wide has 1010 - 2
    // - 8 = 1000 usable, so a split at 400 is stored as 0.4.
    const int usable = client.Width() - 2 - (Docked() ? 8 : 0);
    if (split >= 0 && usable > 0) {
      m_nSplitX = split;
      m_dSplitRatio = static_cast<double>(split) / usable;
      // Ended before the layout, so the tracking line is erased while the old picture is still
      // there.
      EndDrag();
      Relayout();
      return;
    }
  } else if (m_nDragMode == 10) {
    // Dragging up makes the bar taller: from y 5 to y -45 gives 50, and a height of 200 becomes
    // 250. A drag that would leave no height is ignored.
    const int dy = m_nDragStartY - point.y;
    if (m_sizeDocked.cy + dy > 0) m_sizeDocked.cy += dy;
    EndDrag();
    RecalcBarLayout();
    return;
  }
  EndDrag();
}

void CTradeBar::EndDrag() {
  if (m_nDragMode == 0) return;
  // Cleared before the capture is released, because the release sends WM_CAPTURECHANGED, and
  // WindowProc would otherwise treat it as an interrupted drag.
  m_nDragMode = 0;
  DrawTrackingLine(-1);
  if (GetCapture() == this) ReleaseCapture();
}

void CTradeBar::OnLButtonDblClk(UINT, CPoint point) {
  CRect client;
  GetClientRect(&client);
  // Only a double click within the message line's area opens the summary.
  if (!MessageSummaryRect(client.Width(), client.Height(), Docked()).PtInRect(point)) return;
  CString summary = MessageSummary();
  ShowPopup(summary, "交易信息汇总", TRADE_POPUP_NOTICE_MODE);
}

CString CTradeBar::MessageSummary() const { return BuildMessageSummary(m_ring, static_cast<int64_t>(std::time(nullptr))); }

// Handles the bank, self-close and password notices here and leaves all others to m_notify. What
// lParam holds depends on the code: a text pointer, a number or a session's address.
LRESULT CTradeBar::OnTradeNotify(WPARAM wParam, LPARAM lParam) {
  if (wParam >= TN_BANK_RESULT && wParam <= TN_BANK_RESULT_LAST) {
    static const char* const kTitles[] = {"银行帐户余额", "转帐明细", "银行=>期货转帐", "期货=>银行转帐"};
    const auto* text = reinterpret_cast<const CString*>(lParam);
    // Only an open transfer dialog with a bank chosen shows the answer, over itself so that the
    // modal dialog leaves it usable; the poster frees the text.
    if (text != nullptr && m_pDlgBankTransfer != nullptr && m_bank.bankIndex >= 0 && m_bank.bankIndex < m_bank.bankCount &&
        g_tradeBarHooks.showPopup != nullptr) {
      // The offset from TN_BANK_RESULT selects the title, so the range must not grow beyond the
      // four titles listed.
      g_tradeBarHooks.showPopup(*text, kTitles[wParam - TN_BANK_RESULT], TRADE_POPUP_TRADING_NOTICE_MODE,
                                m_pDlgBankTransfer);
    }
    return 0;
  }
  if (wParam == TN_BANK_COMMAND) {
    OnBankCommand(lParam);
    return 0;
  }
  if (wParam == TN_SELFCLOSE_LIST || wParam == TN_SELFCLOSE_CANCEL) {
    if (wParam == TN_SELFCLOSE_LIST) ShowSelfCloseList(static_cast<uint16_t>(lParam));
    else CancelSelfClose(static_cast<int>(lParam));
    return 0;
  }
  if (wParam == TN_PWD_CHANGED) {
    // The record keeps the new password for the next login; a change the login asked for is
    // told by the login's own failure text instead.
    if (ST_TradeAccount* a = AccountOfSession(lParam)) {
      const CSfitTraderSpi* spi = a->session->Spi();
      spi->CopyPassword(a->password, sizeof a->password);
      if ((spi->LoginBits() & SFIT_LOGIN_IN_PROGRESS) == 0) m_ring.AddMessage("修改交易密码成功", 0, 1);
    }
    return 0;
  }
  return m_notify.OnTradeNotify(wParam, lParam);
}

LRESULT CTradeBar::OnAction(WPARAM wParam, LPARAM lParam) {
  // The code is only part of wParam, so it is masked out for the test while the handler gets the
  // whole value.
  if ((wParam & ACT_CODE_MASK) == ACT_ORDER_SUBMIT) return OnOrderDlgNotify(wParam, lParam);
  return 0;
}

LRESULT CTradeBar::OnTradeReplay(WPARAM wParam, LPARAM lParam) { return m_notify.OnTradeReplay(wParam, lParam); }

LRESULT CTradeBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Another window has taken the mouse, so the drag is dropped: the line goes and neither split
  // nor height changes.
  if (message == WM_CAPTURECHANGED && m_nDragMode != 0 && static_cast<HWND>(lParam) != m_hWnd) {
    m_nDragMode = 0;
    DrawTrackingLine(-1);
  }
  return CSizingDialogBar::WindowProc(message, wParam, lParam);
}

HWND CTradeBar::FrameWindow() const { return m_pParent != nullptr ? m_pParent->GetSafeHwnd() : 0; }

bool CTradeBar::PanelVisible() const { return m_hWnd != 0 && IsBarVisible(); }

void CTradeBar::ShowMessageLine(const char* text, COLORREF color) {
  if (m_richMsg.GetSafeHwnd() == 0) return;
  // Selects the old text so that the colour and the new text both replace it; the line shows one
  // message at a time.
  m_richMsg.SetSel(0, -1);
  CHARFORMAT cf{};
  cf.cbSize = sizeof cf;
  cf.dwMask = CFM_COLOR;
  cf.crTextColor = color;
  m_richMsg.SetSelectionCharFormat(cf);
  m_richMsg.ReplaceSel(text);
}

void CTradeBar::RefreshList(int kind) {
  if (g_tradeBarHooks.refreshList != nullptr) g_tradeBarHooks.refreshList(this, kind);
}

void CTradeBar::ShowPopup(const char* text, const char* title, int mode) {
  if (g_tradeBarHooks.showPopup != nullptr) g_tradeBarHooks.showPopup(text, title, mode, nullptr);
}

void CTradeBar::ShowHtml(const char* title, const char* html) {
  if (g_tradeBarHooks.showHtml != nullptr) g_tradeBarHooks.showHtml(title, html, this);
}

ST_TradeAccount* CTradeBar::AccountAt(int index) {
  return index >= 0 && index < m_arrAccount.GetSize() ? &m_arrAccount[index] : nullptr;
}

bool CTradeBar::AskStatementConfirm(ST_TradeAccount&, const char* text) {
  return MessageBox(text, "结算单确认", MB_OKCANCEL) == IDOK;
}

// Only CTP accounts have a session; a gateway account has no CTP statement to report.
ST_CtpStatementState CTradeBar::CtpStatement(const ST_TradeAccount& account) {
  if (account.session == nullptr) return ST_CtpStatementState{false, false, false, 0};
  const CSfitTraderSpi* spi = account.session->Spi();
  return ST_CtpStatementState{true, false, !spi->PositionsReceived(), spi->TradingDay()};
}

void CTradeBar::SendCtpStatementConfirm(ST_TradeAccount& account) {
  if (account.session != nullptr) account.session->Spi()->SendSettlementInfoConfirm();
}

void CTradeBar::OnStatementHandled(ST_TradeAccount&) {}

// Sessions post their callback object; it is matched by address only, never read.
ST_TradeAccount* CTradeBar::AccountOfSession(LPARAM session) {
  // The lock keeps the array from growing during the search, as AppendAccount takes the same one.
  CSingleLock lock(&m_mutexAccount, TRUE);
  for (int i = 0; i < m_arrAccount.GetSize(); ++i) {
    ST_TradeAccount& a = m_arrAccount[i];
    if (a.session != nullptr && reinterpret_cast<LPARAM>(a.session->Spi()) == session) return &a;
  }
  return nullptr;
}

ST_LoginWaitInfo CTradeBar::LoginWait() const { return m_login.LoginWait(); }
void CTradeBar::DestroyLoginWait() { m_login.DestroyLoginWait(); }

void CTradeBar::OnAccountLoginFailed(ST_TradeAccount& account, int cancelled) {
  // The login helper hears of the failure while the account still has its session; the release
  // comes after.
  m_login.OnAccountLoginFailed(account, cancelled != 0);
  m_sfit.Release(account);
}

void CTradeBar::OnAccountLoggedIn(ST_TradeAccount& account) {
  m_login.OnAccountLoggedIn(account);
  // Passing false doesn't move on to another account, it only refreshes the label.
  ShowNextAccount(false);
  ApplyBankButton();
}

// Switches the files and lists to the account's trading day when it is known and differs from the
// day held. Several accounts reporting the same day therefore load it once.
void CTradeBar::OnAccountTradingDay(ST_TradeAccount& account) {
  if (account.tradingDay != 0 && account.tradingDay != m_files.FileDate()) {
    // The day held so far keeps what it gathered before the lists make way for the new one.
    m_files.SaveTradeFiles();
    std::error_code ec;
    std::filesystem::create_directories(static_cast<const char*>(g_strTradeDir), ec);
    m_files.LoadTradeFiles(account.tradingDay);
    // The monitors worked on the lists just replaced, so they are marked before the new day is
    // used.
    MarkMonitorsStale();
    g_strCfLogPath = g_strTradeDir + std::to_string(m_files.FileDate()).c_str() + "Cf.txt";
    WatchActiveCodes(255);
    for (int kind : {TRADE_TAB_POSITIONS, TRADE_TAB_ORDERS, TRADE_TAB_TRADES}) m_notify.PostRefresh(kind);
  }
  // Ratios already held are not read over; a released account has a null pointer and reads them
  // again.
  if (account.marginRatios == nullptr || account.marginRatios->IsEmpty())
    ReadMarginRatios(static_cast<const char*>(g_strTradeDir2), account);
  CheckTradingDay();
}

// Also reached through the exchange status hook. Nothing is refreshed unless the file helper
// reports a change.
void CTradeBar::CheckTradingDay() {
  if (!m_files.CheckTradingDay()) return;
  WatchActiveCodes(255);
  if (m_queryList.exists && g_nTradeTab >= 0) m_notify.PostRefresh(g_nTradeTab);
}

// Releases the session first, then writes the margin ratios and frees them. The pointer is set to
// null so that a second release deletes nothing and a later login reads the ratios again.
void CTradeBar::ReleaseTradeAccount(ST_TradeAccount& account) {
  m_sfit.Release(account);
  std::error_code ec;
  std::filesystem::create_directories(static_cast<const char*>(g_strTradeDir2), ec);
  WriteMarginRatios(static_cast<const char*>(g_strTradeDir2), account);
  delete account.marginRatios;
  account.marginRatios = nullptr;
}

void CTradeBar::OnPositionsChanged(ST_TradeAccount& account) { OnPositionsChanged(account.slot, account.accountId, false); }

void CTradeBar::OnGwAccountReady(ST_TradeAccount& account) {
  // Finds the index by comparing addresses, so the reference must be to an element of m_arrAccount
  // and not to a copy.
  for (int i = 0; i < AccountCount(); ++i)
    if (&m_arrAccount[i] == &account) QueryAllLists(i);
}

void CTradeBar::RepaintFrame() { Invalidate(FALSE); }

// Refreshes the positions list and then both entry windows, each only if it exists. The order
// window is told by a posted message, so it recalculates after the present work is done.
void CTradeBar::RecomputeClosable() {
  m_notify.PostRefresh(TRADE_TAB_POSITIONS);
  if (m_pDlgQuickOrder != nullptr && m_pDlgQuickOrder->GetSafeHwnd() != 0 && m_pDlgQuickOrder->IsWindowVisible())
    m_pDlgQuickOrder->UpdateClosable(2);
  if (m_pDlgOrder == nullptr || m_pDlgOrder->GetSafeHwnd() == 0) return;
  // The account id travels in the upper half of wParam: id 3 is posted as 0x30000.
  if (const ST_TradeAccount* a = AccountAt(m_pDlgOrder->m_nAccount))
    m_pDlgOrder->PostMessage(UM_POSITION_CHANGED, static_cast<WPARAM>(a->accountId) << 16, 0);
}

void CTradeBar::AddOrderMessage(const std::string& text, uint8_t type) { m_ring.AddMessage(text.c_str(), type, 1); }

void CTradeBar::PostFrameText(const std::string& text) { m_ring.PostFrameText(text.c_str()); }

void CTradeBar::PostResubscribe() { ::PostMessage(FrameWindow(), UM_ACTION, ACT_RESUBSCRIBE_SEND, 0); }

bool CTradeBar::Confirm(const char* caption, const std::string& text, const char* button) {
  CDlgConfirm dlg(caption, text.c_str(), button, "", false, 0, this);
  // Both the IDOK ending and result 1 are needed; any other way of closing counts as a refusal.
  const bool confirmed = dlg.DoModal() == IDOK && dlg.m_nResult == 1;
  RestoreFocus();
  return confirmed;
}

// The kind changes only the caption and button, and unlisted kinds keep the general ones. A null
// order answers 0 without asking.
int CTradeBar::ConfirmOrder(const ST_WtOrder* order, ST_TradeAccount* account, int kind, bool reverse) {
  if (order == nullptr) return 0;
  const char* caption = "朔禾下单确认";
  const char* button = "确认";
  switch (kind) {
    case 1: caption = "朔禾一键下单确认"; break;
    case 2: caption = "朔禾多帐户批量下单确认"; break;
    case 4: caption = "朔禾未申报单撤单确认"; button = "撤单"; break;
    case 5: caption = "委托发送确认(预埋单)"; button = "发送"; break;
    default: break;
  }
  CString text;
  FormatOrderText(text, order, account, reverse);
  CDlgConfirm dlg(caption, text, button, "", false, 0, this);
  const bool confirmed = dlg.DoModal() == IDOK && dlg.m_nResult == 1;
  RestoreFocus();
  return confirmed ? 1 : 0;
}

// A null order empties the text, so the caller never shows what the string held before.
void CTradeBar::FormatOrderText(CString& out, const ST_WtOrder* order, ST_TradeAccount* account, bool reverse) {
  if (order == nullptr) {
    out.Empty();
    return;
  }
  ::FormatOrderText(out, *order, account, reverse, m_arrAccount.GetData(), m_arrAccount.GetSize());
}

// An option number outside the table reads as off.
bool CTradeBar::TradeOption(int n) const { return n >= 0 && n < TA_BASE_CFG_SIZE && g_abTaBaseCfg[n] != 0; }

// The slot of a new account is its index in the array. The lock is the one AccountOfSession
// searches under, so a search never meets a half-made record.
ST_TradeAccount* CTradeBar::AppendAccount() {
  CSingleLock lock(&m_mutexAccount, TRUE);
  const int index = m_arrAccount.GetSize();
  m_arrAccount.SetSize(index + 1);
  m_arrAccount[index].slot = static_cast<uint16_t>(index);
  return &m_arrAccount[index];
}
