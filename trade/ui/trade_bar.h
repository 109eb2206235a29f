// CTradeBar: the trading panel "交易管理", a dialog bar docked in the main frame that owns every
// trading record, the message ring and the tabs of lists over them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/afx/collections.h"
#include "platform/ui/controls.h"
#include "platform/ui/rich_edit.h"
#include "trade/session/accounts.h"
#include "trade/session/order_desk.h"
#include "trade/session/position_finder.h"
#include "trade/session/trade_files.h"
#include "trade/session/trade_records.h"
#include "trade/session/trade_store.h"
#include "trade/ui/color_button.h"
#include "trade/ui/dlg_bank_transfer.h"
#include "trade/ui/sfit_window_panel.h"
#include "trade/ui/sizing_dialog_bar.h"
#include "trade/ui/trade_bar_layout.h"
#include "trade/ui/trade_login.h"
#include "trade/ui/trade_messages.h"
#include "trade/ui/trade_notify.h"
#include "trade/ui/trade_upkeep.h"
#include "trade/ui/trigger_monitor.h"

class CTradeBar;
class CDlgOrder;
class CDlgOrderList;
class CDlgKeypadOrder;
class CDlgQuickOrder;
class CDlgListView;

// What the panel leaves to the frame and to the parts built beside it. A null member does nothing.
struct ST_TradeBarHooks {
  // The frame's rotating pop-up (over owner, the frame when null) and its information window.
  void (*showPopup)(const char* text, const char* title, int mode, CWnd* owner) = nullptr;
  void (*showHtml)(const char* title, const char* html, CWnd* owner) = nullptr;
  // A text file of at most maxLen bytes in that pop-up; a message box when it cannot be shown.
  BOOL (*showTextFile)(const char* title, const char* path, int maxLen, int mode, CWnd* owner) = nullptr;
  // The list window of a kind redraws its rows (not forced).
  void (*refreshList)(CTradeBar* bar, int kind) = nullptr;
  // Asks the server for a list kind's records.
  void (*queryTradeData)(CTradeBar* bar, int kind, bool force, int account) = nullptr;
  // The trade settings sheet "下单设置"; true when it was closed with OK.
  bool (*openSettings)(CTradeBar* bar) = nullptr;
  // A one-click order: 1 buy, 2 sell, '1'-'6' a hot key.
  void (*oneClickOrder)(CTradeBar* bar, int code) = nullptr;
  // The contract the frame's active page shows or has selected, or nullptr.
  const ST_ContractKey* (*activeContract)() = nullptr;
  // The panel's periodic work, every timer tick.
  void (*periodic)(CTradeBar* bar) = nullptr;
};
extern ST_TradeBarHooks g_tradeBarHooks;

extern int g_nTradeTab;          // the tab shown, -1 when none
extern uint8_t g_nOrderFilter;   // orders list filter 0-2
extern int16_t g_nCurAccount;    // account named in label 1403
extern uint8_t g_bOneClick;      // one-click ordering on
extern double g_dListsRatio;     // the two-lists split as a share of the width
extern uint8_t g_bCancelPick;    // the orders list offers only cancellable orders

constexpr int TRADE_BAR_DEFAULT_HEIGHT = 250;
constexpr int TRADE_BAR_MIN_HEIGHT = 130;    // a stored height below this ...
constexpr int TRADE_BAR_SMALL_HEIGHT = 150;  // ... gives this one
constexpr int TRADE_BAR_KEEP_HEIGHT = 100;   // a height above this is stored at close
constexpr int TRADE_OPTION_KEYPAD = 8;
constexpr int TRADE_OPTION_KEYBOARD_ONECLICK = 14;
constexpr int TRADE_OPTION_QUICK_CLOSE = 22;
constexpr size_t ONECLICK_CAPTION_SIZE = 40;
constexpr int32_t REPRICE_NUMBER_BATCH = 0x0FFFFFF1;  // RepriceOrder's batch that numbers one

// The one-click hot key ('1'-'6') of a digit key, 0 for none.
int OneClickHotKey(WPARAM vk);

// The height OnInitDialog gives the panel from [System] TaHeigt and the frame's client height.
int TradeBarInitialHeight(int stored, int frameClientHeight);

// A list window's place on the panel: the lists themselves come with their own dialog.
struct ST_TradeListSlot {
  int kind = -1;
  bool exists = false;
  bool visible = false;
  CRect rect;
};

// The records are the store it derives from; the back ends write them, the panel shows them.
class CTradeBar : public CSizingDialogBar,
                  public CTradeStore,
                  public TradeNotifyHost,
                  public TradeLoginHost,
                  private OrderDeskListener {
  DECLARE_DYNAMIC(CTradeBar)

 public:
  CTradeBar();
  ~CTradeBar() override;

  // The window, on template 326 at the bottom of frame, hidden; frame command 35339 shows it.
  BOOL CreatePanel(CFrameWnd* frame);

  void SelectTab(int tab);
  void CreateQueryList(int kind);
  void RestoreFocus() override;
  void MarkActive();
  void ShowNextAccount(bool next);
  virtual int HitTestSplitter(int x, int y) const;
  virtual void SetHitCursor(int code);
  // Saves what the panel keeps (its height, the message ring, the lists' split), sends itself the
  // log-out-all command 35369 and returns m_bLogoutSent, set when logouts went out, so that the
  // frame waits for their links to close.
  int OnBarClose();
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnButtonCommand(UINT id);
  // Posting a refresh of list kind k (any thread).
  void PostRefresh(int kind) override { m_notify.PostRefresh(kind); }

  // Sending and cancelling, by the order desk over the store's orders.
  void SendOrder(ST_WtOrder& order, ST_TradeAccount& account) { m_orders.SendOrder(order, account); }
  void SendParkedOrders(char exchange) { m_orders.SendParkedOrders(exchange); }
  void CancelOrder(ST_WtOrder& order, bool silent) { m_orders.CancelOrder(order, silent); }
  ST_WtOrder* AddPendingOrder() { return m_orders.AddPendingOrder(); }
  void OrderFailed(int index, const char* reason) { m_orders.OrderFailed(index, reason); }
  void WatchActiveCodes(int kind) { m_orders.WatchActiveCodes(kind); }
  int CheckLink(const ST_TradeAccount* account) { return m_orders.CheckLink(account); }
  COrderDesk& Orders() { return m_orders; }
  // The modal confirmation of an order, captioned by kind (1 one-click, 2 batch, 4 cancel of an
  // order parked at the exchange, 5 a parked order sent, else a plain order); 1 when confirmed.
  int ConfirmOrder(const ST_WtOrder* order, ST_TradeAccount* account, int kind, bool reverse);
  // The order's text; with no account the batch's accounts are listed.
  void FormatOrderText(CString& out, const ST_WtOrder* order, ST_TradeAccount* account, bool reverse);
  // The stop settings of an order or a position image as a protective conditional order: its index,
  // -100 when nothing was done, -200 when the linked one was ended.
  int SetOrderStops(ST_WtOrder* image, bool forPosition);
  // The account menu (35367-35379) on the current account; 35369 logs every account out.
  void OnAccountMenu(UINT id);
  // 银期转帐 (35378) for the account at index: the transfer dialog, modal; TN_BANK_COMMAND sends
  // its actions. The funds tab's 转帐 is enabled while the current account is a CTP one.
  void OpenBankTransfer(int index);
  void OnBankCommand(LPARAM button);
  void ApplyBankButton();
  // One-click: an order of the active page's contract for the current account, from a strip button
  // (1 buy, 2 sell) or a hot key ('1'-'6'); the strip follows the active page and the quote.
  void OneClickOrder(int code);
  void UpdateOneClickPanel();
  // Re-prices the order at index, or every order of the batch (batch not 0), by cancelling what is
  // working and reissuing the rest at the new price; REPRICE_NUMBER_BATCH numbers a batch instead.
  // How many orders it took.
  int RepriceOrder(int32_t batch, int index);
  // Keypad mode (option 8): the keypad command panel and the quick order bar in place of the tabs.
  void SwitchKeypadMode(bool on);
  // The keypad panel takes the keyboard (entry mode 2); the bar and the list hide.
  void ShowKeypadPanel();
  // Keypad 1 (buy) or 2 (sell): the quick order bar takes the keyboard (entry mode 3).
  void StartQuickOrder(int direction);
  // The quick order bar's order, split into close-today, close and open parts by the bar's
  // closable counts, after a confirmation: 0 refused or not confirmed, 2 a close part sent, else 3
  // a close-today part, else 1.
  int SendQuickOrder(CDlgQuickOrder& bar);
  CDlgKeypadOrder* KeypadPanel() const { return m_pDlgKeypadOrder; }
  CDlgQuickOrder* QuickOrderBar() const { return m_pDlgQuickOrder; }
  // A position's side closed at once at the opposite price (todayMode 2 closes today's hands).
  void QuickClose(const ST_ContractKey* contract, bool sellSide, const char* instrument, int quantity, int todayMode,
                  bool speculation, const ST_AccountKey& account);

  // Option commands of CTP accounts. The exercise prompt of a long option position ("行权操作");
  // the choice exercises, abandons or cancels the declarations of that account's position.
  void ExercisePrompt(const ST_CcPosition& position);
  void ExerciseOption(const ST_CcPosition& position, ExecChoice choice);
  // An option without the opposite price: asks the current account's front for a quote.
  void RequestForQuote(const ST_ContractKey& key);
  // The self-close list of the account at that index asked for; its answer shows the list window,
  // whose double-click cancels the request that row shows, found again by reference and instrument.
  void QueryOptionSelfClose(int account);
  // 期权自对冲申请 for the active page's option and the account at that index; a self-close of a
  // position's side (its option, or the futures of the short side's exercise) for that many hands.
  void RequestOptionSelfClose(int account);
  void SelfCloseFromPosition(const ST_CcPosition& position, bool futures, int hands);
  void ShowSelfCloseList(uint16_t accountId);
  CDlgListView* SelfCloseList() const { return m_pSelfCloseList; }
  void CancelSelfClose(int row);

  // Order entry: the order window opened pre-filled (price in quote units), or on an order image,
  // or to modify conditional order n; nothing opens while no account is logged in.
  void OpenOrderDlg(const ST_ContractKey* key, int direction, const char* contract, int32_t price, int quantity,
                    int offset, int hedge, const ST_AccountKey* account, bool keepClosable);
  int OpenOrderDlgWith(const ST_WtOrder& image, const ST_AccountKey* account, bool carry);
  int EditTriggerOrder(int n);
  // The arbitrage window: on the pair chosen in a quote window (选为合约A/B), or to modify arbitrage
  // order n; an open arbitrage window is shown instead.
  void OpenArbOrderDlg();
  int EditArbOrder(int n);
  // A new arbitrage record from the window for account index a, hands spread units.
  void SubmitArbitrageOrder(int a, int hands);
  // UM_ACTION from the order window: 2288 closed, 2288 + 0x1000 submitted.
  LRESULT OnOrderDlgNotify(WPARAM wParam, LPARAM lParam);
  // A batch's order carries its batch number, and goes as close today in place of close when asked.
  void SubmitOrder(int account, int hands, uint8_t flags, int32_t batchNo = 0, bool closeToday = false);
  // The batch window's submit: one order per account it kept, by its share.
  void SubmitBatch();
  void FillOrderFromDlg(int hands, ST_WtOrder& order);
  // 1 sent, 8 opened for editing, 0 refused.
  int TriggerToOrder(int n, bool sendNow, const ST_AccountKey* account);
  LRESULT OnQueryMaxVolume(WPARAM wParam, LPARAM lParam);
  CDlgOrder* OrderDlg() const { return m_pDlgOrder; }
  // The window's openable hands and funds changed (a gateway answer or a funds move).
  void OnMaxVolume(ST_TradeAccount& account, int16_t codeIndex) override;
  void OnFundsMoved(ST_TradeAccount& account) override;

  CTradeMsgRing& Ring() { return m_ring; }
  CTradeLogin& Login() { return m_login; }
  CTradeNotify& Notify() { return m_notify; }
  CSfitWindowPanel& Sfit() { return m_sfit; }
  const ST_TradeBarLayout& Layout() const { return m_layout; }
  const ST_TradeListSlot& QueryList() const { return m_queryList; }
  const ST_TradeListSlot& OrderList() const { return m_orderList; }
  // The list windows: the current tab's and the fixed orders list; nullptr before they exist.
  CDlgOrderList* QueryListWnd() const { return m_pDlgQueryList; }
  CDlgOrderList* OrderListWnd() const { return m_pDlgOrderList; }
  // Refreshes the list windows showing kind k (the orders list on tabs 2 and 4, positions on 1 and 4).
  void RefreshLists(int kind);
  // The radio buttons 1404-1406 follow the orders filter.
  void ShowOrderFilter();
  // The texts the message summary shows, newest first (the double-click's work).
  CString MessageSummary() const;

  // TradeNotifyHost.
  HWND PanelWindow() const override { return m_hWnd; }
  HWND FrameWindow() const override;
  bool PanelVisible() const override;
  void ShowMessageLine(const char* text, COLORREF color) override;
  int CurrentTab() const override { return g_nTradeTab; }
  void RefreshList(int kind) override;
  void ShowPopup(const char* text, const char* title, int mode) override;
  void ShowHtml(const char* title, const char* html) override;
  int AccountCount() const override { return m_arrAccount.GetSize(); }
  ST_TradeAccount* AccountAt(int index) override;
  bool AskStatementConfirm(ST_TradeAccount& account, const char* text) override;
  ST_CtpStatementState CtpStatement(const ST_TradeAccount& account) override;
  void SendCtpStatementConfirm(ST_TradeAccount& account) override;
  void OnStatementHandled(ST_TradeAccount& account) override;
  ST_LoginWaitInfo LoginWait() const override;
  void DestroyLoginWait() override;
  void OnAccountLoginFailed(ST_TradeAccount& account, int cancelled) override;
  void OnAccountLoggedIn(ST_TradeAccount& account) override;
  void OnPositionsChanged(ST_TradeAccount& account) override;
  ST_TradeAccount* AccountOfSession(LPARAM session) override;
  void Relayout() override;
  void RepaintFrame() override;
  void RecomputeClosable() override;
  // TradeLoginHost.
  ST_TradeAccount* AppendAccount() override;
  CTradeStore* Store() override { return this; }
  COrderDesk* Desk() override { return &m_orders; }
  void ReleaseSession(ST_TradeAccount& account) override { m_sfit.Release(account); }
  // What every login of an account runs, first or again after its link came back, gateway or CTP,
  // alone or in a group: the day's files when the account brings a trading day other than the one
  // held, the account's margin ratios of that day, and the lists of another day make way.
  void OnAccountTradingDay(ST_TradeAccount& account) override;
  // What an account owns goes as its record does: the CTP session (its state kept), the margin
  // ratios (kept in their file).
  void ReleaseTradeAccount(ST_TradeAccount& account);
  CTradeFiles& Files() { return m_files; }
  // The lists of another trading day than the files' make way (an exchange state below trading).
  void CheckTradingDay();

  // Asks the back ends for list kind 0-4 (4: positions, then orders) of every account (-1) or of
  // the account at that index; unless forced a kind asked within 2 s is held for the timer.
  void QueryTradeData(int kind, bool force, int account);
  // Orders, trades, positions and funds of the account at that index, forced.
  void QueryAllLists(int account);
  // The timer's upkeep, run on every fifth tick.
  void RunUpkeep();
  // Cancels every order that can be (of an account group, of a batch when not 0); how many.
  int CancelAllOrders(int16_t group, int32_t batch);
  // A copy of the order image sent for the account; its index.
  int SendOrderCopy(const ST_WtOrder& image, ST_TradeAccount& account);
  // Positions of the account changed: the lists, the order window, the protective orders.
  void OnPositionsChanged(int contract, int account, bool skipTriggers);
  void OnGwAccountReady(ST_TradeAccount& account) override;
  const CQueryThrottle& Queries() const { return m_queries; }
  // The monitors, after every quote packet: conditional records, then arbitrage records, each
  // firing its orders once when its condition holds at the live prices.
  void TriggerCheck();
  void ArbitrageCheck();
  // The monitors look at every record again at their next pass.
  void MarkMonitorsStale() {
    m_watchTriggers.MarkStale();
    m_watchArbitrage.MarkStale();
  }
  // The monitors' queued lines go to the day's trigger log (the timer's work).
  void FlushCfLog();

  // Members in the panel's own order; the record arrays and their locks are the store's.
  CColorButton m_btnSell;
  CColorButton m_btnBuy;
  CRichEditCtrl m_richMsg;
  CTabCtrl m_tabList;
  uint8_t m_bLogoutSent = 0;
  HWND m_hLotsEdit = 0;
  uint8_t m_nPriceMode = 2;
  CRect m_rcClient;
  uint8_t m_nEntryMode = 1;
  uint8_t m_bKeypadMode = 0;
  int32_t m_nBrokerCount = 0;
  CDlgOrder* m_pDlgOrder = nullptr;
  CWnd* m_pDlgBankTransfer = nullptr;
  // The transfer dialog's request (bank index and count, passwords, amount) and its account.
  BankTransferFields m_bank;
  ST_AccountKey m_keyBankAccount{};
  uint8_t m_nDragMode = 0;
  int32_t m_nCursorId = 0;
  int32_t m_nSplitX = 0;
  int32_t m_nDragX = -1;
  double m_dSplitRatio = 0.5;
  int32_t m_tDayStart = 0;
  uint8_t m_bClosing = 0;
  bool m_bInitialised = false;  // the settings loaded: tabs and timer exist

 protected:
  BOOL OnInitDialog() override;
  LRESULT OnTradeNotify(WPARAM wParam, LPARAM lParam);
  LRESULT OnTradeReplay(WPARAM wParam, LPARAM lParam);
  LRESULT OnTradeKey(WPARAM wParam, LPARAM lParam);
  LRESULT OnAction(WPARAM wParam, LPARAM lParam);
  LRESULT OnGwPacket(WPARAM wParam, LPARAM lParam) { return m_login.OnGwPacket(wParam, lParam); }
  LRESULT OnGwSendPump(WPARAM wParam, LPARAM lParam) { return m_login.OnGwSendPump(wParam, lParam); }
  LRESULT OnGwConnected(WPARAM wParam, LPARAM lParam) { return m_login.OnGwConnected(wParam, lParam); }
  LRESULT OnGwClosed(WPARAM wParam, LPARAM lParam) { return m_login.OnGwClosed(wParam, lParam); }
  void OnSize(UINT nType, int cx, int cy);
  void OnTimer(UINT_PTR nIDEvent);
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnMouseMove(UINT nFlags, CPoint point);
  void OnLButtonUp(UINT nFlags, CPoint point);
  void OnLButtonDblClk(UINT nFlags, CPoint point);
  void OnCaptureChanged(CWnd* pWnd);
  void OnButtonRange(UINT id);
  void OnOneClickCheck();
  void OnPriceModeButton();
  void OnOneClickSpin(UINT nID, NMHDR* pNMHDR, LRESULT* pResult);
  void OnTabChange(NMHDR* pNMHDR, LRESULT* pResult);
  void OnTabClick(NMHDR* pNMHDR, LRESULT* pResult);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  DECLARE_MESSAGE_MAP()

 private:
  bool Docked() const { return !IsFloating(); }
  void UpkeepAccounts(int32_t now);
  // The account's link detached, its record released and taken out of the array.
  // closeBy (GetTickCount) lets the link send what it holds first, at the latest then.
  void RemoveAccount(int index, uint32_t closeBy = 0);
  // A gateway account's logout packet, when its link is up.
  void SendLogout(ST_TradeAccount& account);
  // Logs out the account at index only (>= 0), or the accounts of a group, or all (group 0).
  void LogoutAccounts(int16_t group, int only);
  void ChangePassword(int index, UINT id);
  // The account whose CTP session waits for a new password after its login; -1 none.
  int PasswordDemandingAccount() const;
  void SaveAccountGroup();
  void AskAccountWeight(int index);
  // Label 1403 names the selected account as it stands.
  void UpdateAccountLabel();
  void ApplyOneClickShown(int tab);
  void EndDrag();
  void DrawTrackingLine(int x);
  void SetCaption(UINT id, const char* caption);
  // Appends a one-click or quick-close order for the account of that key and sends it.
  bool SendOneClick(ST_WtOrder& order, const ST_AccountKey& account);
  void Show(UINT id, bool show);
  // Whether the panel shows control id itself (the panel may be hidden).
  bool IsShown(UINT id) const;
  // Replaces an open order window (an arbitrage one stays and is shown): false when none may open.
  bool ReleaseOrderDlg();
  // The buttons 1390-1394 that act on the list of the tab; false for the others.
  bool OnListButton(UINT id, int tab);
  // The list windows take their places and show as the tab wants.
  void PlaceLists();
  // Parked orders ticked in the list go out in array order, each once.
  void SendCheckedParked();
  void DestroyOrderDlg();
  // The arbitrage window's submit: a new record or the modified one.
  void OnArbOrderSubmit();
  // Creates and shows the window made by an opener; false when it could not be made.
  bool ShowOrderDlg(CDlgOrder* dlg);
  // The account of the window's account index, or nullptr.
  ST_TradeAccount* OrderDlgAccount();
  // A conditional order's close sent at once: on SHFE and INE beyond the opposite price within
  // the limits, elsewhere 0 (a market order).
  double TriggerOrderPrice(const ST_WtOrder& image) const;
  // The monitors' side: a link that takes orders now, asked quietly at every refresh; the account
  // of a record; a firing's state written and its orders sent, the state restored when none left.
  bool MonitorLinkUp(const ST_TradeAccount& account) const;
  ST_TradeAccount* MonitorAccount(uint16_t slot, uint16_t accountId);
  void QueueCfLog(const char* what, int index, const ST_WtOrder& image, double last, int reason);
  int SendMonitorOrder(const ST_WtOrder& order, ST_TradeAccount& account);
  void FireTrigger(int n, uint8_t state, uint8_t reason, std::array<ST_WtOrder, 2> orders, int count,
                   ST_TradeAccount& account);
  void FireArbitrage(int n, uint8_t reason, ST_TradeAccount& account);
  static void OnMonitorRefresh(void* bar);
  // The quick order bar's quote, before the monitors.
  static void OnQuickOrderRefresh(void* bar);
  // The keypad panel and the quick order bar stand at the top left of the list area.
  void PlaceKeypadWindows();
  void DestroyKeypadWindows();

  CTradeMsgRing m_ring{this};
  CTradeNotify m_notify{this, &m_ring};
  CTradeLogin m_login{this, &m_ring};
  // After the ring, the notifications and the records: its sessions go first.
  CSfitWindowPanel m_sfit{this, this, &m_ring, &m_notify};
  COrderDesk m_orders{this, this};
  CTradeFiles m_files{this, std::string()};
  // OrderDeskListener.
  void AddOrderMessage(const std::string& text, uint8_t type) override;
  void PostFrameText(const std::string& text) override;
  void PostResubscribe() override;
  bool Confirm(const char* caption, const std::string& text, const char* button) override;
  bool TradeOption(int n) const override;
  ST_TradeBarLayout m_layout{};
  ST_TradeListSlot m_queryList;
  ST_TradeListSlot m_orderList;
  CDlgOrderList* m_pDlgQueryList = nullptr;
  CDlgOrderList* m_pDlgOrderList = nullptr;
  CDlgKeypadOrder* m_pDlgKeypadOrder = nullptr;
  CDlgQuickOrder* m_pDlgQuickOrder = nullptr;
  static constexpr UINT kFirstControl = 1316;
  static constexpr int kControls = 91;  // 1316-1406
  bool m_shown[kControls];
  int m_nDragStartY = 0;      // where a drag of the top edge began
  CString m_strAccountLabel;  // what label 1403 shows
  CQueryThrottle m_queries;
  int m_nUpkeepTicks = 0;
  int32_t m_tLastProfitCalc = 0;
  double m_dSplitRatioLoaded = 0.5;
  CString m_strIni;
  CString m_strMsgLog;
  std::vector<std::array<char, CF_LOG_LINE_SIZE>> m_cfLog;  // trigger log lines waiting for the timer
  size_t m_nCfLogLines = 0;
  CMonitorWatch m_watchTriggers;
  CMonitorWatch m_watchArbitrage;
  CPositionFinder m_positionFinder;  // the relinking's table of an account's positions
  ST_ContractKey m_keyOneClick{};  // the strip's contract; market 0 when none
  CDlgListView* m_pSelfCloseList = nullptr;
  std::vector<ST_SelfCloseRec> m_selfCloseShown;  // the rows of the list window, in order
  uint8_t m_bOverPrice = 0;        // "超" as the last hot key read it
  char m_szBuyCaption[ONECLICK_CAPTION_SIZE] = {};
  char m_szSellCaption[ONECLICK_CAPTION_SIZE] = {};
};
