// CMainFrame: the main window. It loads the settings and data files at creation, owns the quote
// session, runs the deferred actions of UM_ACTION and writes back what changed when it goes away.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "formula/categories.h"
#include "formula/former_manager_dlg.h"
#include "formula/function_help.h"
#include "formula/store.h"
#include "frame/frame_session.h"
#include "frame/info_status_bar.h"
#include "frame/margin_form.h"
#include "frame/nest_split_wnd.h"
#include "frame/page_doc.h"
#include "frame/progress_wnd.h"
#include "frame/quick_order_bar.h"
#include "frame/tab_dialog_bar.h"
#include "market/info_dlg.h"
#include "pages/code_search_dlg.h"
#include "pages/grid_ctrl_news.h"
#include "platform/afx/collections.h"
#include "platform/afx/cstring.h"
#include "platform/ui/frame.h"
#include "platform/ui/tool_bar.h"
#include "trade/ui/trade_bar.h"
#include "core/menu_items.h"
#include "core/message_windows.h"
#include "core/messages.h"

class CPredictAlertListDlg;
struct ST_AlertHit;
struct ST_CompositeFieldItem;

// A popup of the menu bar lent to a dialog: where it stood and under what text.
struct ST_LentPopup {
  CMenu* popup;
  CString text;
  UINT position;
};

class CMainFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CMainFrame)

 public:
  CMainFrame();
  ~CMainFrame() override;

  // The document's page views in order, NULL after the last.
  CWnd* GetPageView(int index) const;
  CFrameSession& Session() { return m_session; }
  // The ex-rights store's files opened again: the package import replaced its indexes.
  void ReopenInfoFiles() {
    CloseInfoFiles();
    OpenInfoFiles();
  }
  // Sends the message to every page view of the document, in view order.
  void SendToAllViews(UINT message, WPARAM wParam, LPARAM lParam);
  // Every page view hears of a formula the store saved, so that it can take the new image.
  void OnFormulaSaved(const std::string& name);
  // Shows desc (NULL: m_curPage) in the active pane, its type first fixed to suit its contract;
  // 0 when its page type has no view class or the view could not be made.
  int GoToPage(ST_PageDesc* desc);
  // Unless going back, the view's page goes on its pane's history; then the pane shows a new view
  // of viewClass on doc instead. The new view or NULL.
  CView* ReplacePaneView(CBasePageView* view, CRuntimeClass* viewClass, CDocument* doc);
  // The newest entry of the history, taken off it into m_curPage; NULL when it is empty.
  ST_PageDesc* PopPageHistory(ST_PvInfo* info);
  // Esc: clears the wizard's typed text, or goes back to the pane's previous page.
  void GoBack();
  // The active page view's descriptor, NULL without one; the second also gives the view.
  ST_PageDesc* GetActivePage();
  ST_PageDesc* GetActivePageAndView(CBasePageView** view);

  // The page-switching rules: 1 when m_curPage now holds a page to show with GoToPage(NULL).
  int GoToDealTable();                // F1
  int GoToPriceTable();               // F2
  int ToggleTrendKLine();             // F5
  int SwitchIndexMarket();            // F7
  int NextPageInGroup();              // End
  int PrevPageInGroup();              // Home
  int StepListRow(UINT vk);           // PgUp, PgDn
  int ApplyWizardPick();              // Enter
  // Window linkage after a pick on a report: every linked chart of the document shows the picked
  // contract. TRUE when at least one chart was visited, which finishes the key.
  BOOL LinkPages();
  // Empties the keyboard wizard's input and hides the wizard.
  void ResetCodeInput();
  // The dynamic menus from Menu.Cfg, BlkIdSys.cfg, BlkAttr.cfg and MenuTrade.Cfg (dynamic_menus.cpp).
  void BuildMenus();
  // Commands 34200-34899: the page the item's record names.
  void OnDynamicMenu(UINT id);
  // A dynamic item is enabled only when it opens a page something can show.
  void OnUpdateDynamicMenu(CCmdUI* pCmdUI);
  // The page of dynamic command id, from the page now shown; false when it opens none.
  bool DynamicMenuPage(UINT id, ST_PageDesc* out) const;
  // Commands 33900-33910: the external program of the trade menu.
  void OnDesktopProgram(UINT id);
  // 33182: the trade settings sheet "朔禾vez设置".
  void OnTradeSettings();
  // 35338: the list of external programs edited; their menu items and MenuTrade.Cfg follow.
  void OnExternalProgramSetup();
  // The items 33900 onwards of the programs listed, at the end of the trade menu.
  void AppendTradePrograms();
  // After blocks were added, renamed or deleted: 自选板块 and its wizard rows from BlkAttr.cfg again.
  void RebuildBlockMenu();
  // 生成空白默认自选板: a named block with an empty file.
  void OnNewBlankBlock();
  void OnBlockSet(UINT nID);
  // ACT_BLOCK_CHANGED: the report pages showing the block read it again.
  void ReloadBlockPages(int blockId);
  // The wizard rows of the watch-list items, and of the hot keys with the six shortcut codes.
  void RegisterBlockCodes();
  void RegisterHotKeyCodes();
  // At the end: NewsNum, news.dat and NewBlkId when it changed; the store and the records are released.
  void SaveNewsAndBlockIds();
  // The news store (frame_news.cpp): the table, the information window, the "财经信息" popup from
  // Newsfl.cfg and the followed category.
  void InitNews();
  // A template page whose head is not the shipped one: "系统文件损坏, 退出" and the frame closes.
  void CheckInfoTemplateHead();
  // The information window, made hidden at its first use; null when it cannot be made.
  CInfoDlg* InfoDlg();
  // Title packets merged into the store; text replies shown in the information window.
  void OnNewsTitles(const ST_CommEvent* event);
  void OnNewsText(const ST_CommEvent* event);
  // Makes the title the current news item and asks its text; FALSE (with the message) when the
  // store no longer holds it. The view, when given, keeps the request's tag.
  BOOL RequestNewsText(uint32_t id, CWnd* view);
  // The n oldest titles from first on leave the table: every news page deletes their rows.
  void NotifyNewsDropped(const ST_NewsTitle* first, int n);
  // Commands 33999-34099: the news page of a category.
  void OnNewsCategory(UINT id);
  void OnUpdateNewsCategory(CCmdUI* pCmdUI);
  // 33003 信息标题补充 and 35321 选择关注信息类别: dialogs that borrow the 财经信息 popup.
  void OnNewsSupplement();
  void OnNewsCareCommand();
  INT_PTR RunWithNewsMenuLent(CDialog& dlg);
  // The named popups taken off the menu bar, in the order they stood, and put back where they were.
  std::vector<ST_LentPopup> TakePopups(std::initializer_list<const char*> names);
  void GivePopupsBack(const std::vector<ST_LentPopup>& lent);

  // The tab bar below the menu (frame_tabs.cpp).
  void CreateTabBars();
  void ShowTabBar();
  void LoadTabs();
  void SaveTabs();
  // The style dialog and the switch of the tab set; with onlyWhenUnset only on a first start.
  void ChooseStyle(bool onlyWhenUnset);
  void OnStyleChoice();
  void SetPrintPreviewMode(BOOL on);
  void OnTabClick();
  void OnTabRightClick();
  void OnTabMenuCommand(UINT id);
  void EditTab(int tab);
  int TabUnderCursor();
  void OnHotKeyEdit();
  void OnTabBarToggle();
  void OnUpdateTabBarToggle(CCmdUI* pCmdUI);
  void StepTabNewsLine();
  void ShowPushedTitle();
  // The keyboard wizard's entry of a hot key given to a menu item (a user block's own entry).
  void SetHotKeyCode(int binding, const CString& hotKey, const CString& name);
  CTabDialogBar m_wndTabBar;
  BYTE m_bTabBar = 0;         // [Setup] VqTab: the tab bar shows
  BYTE m_bTabsChanged = 0;    // the style switch rewrote the tabs
  int m_nTabHit = -1;         // the tab under the last right click, -1 none
  BYTE m_bTabsEdited = 0;
  BYTE m_nQuickOrderBar = 0;  // [Setup] KsxdBar, 0-2
  CQuickOrderBar m_wndQuickOrderBar;  // 1095, shown while m_nQuickOrderBar is set, made when first shown
  BOOL MakeQuickOrderBar();           // makes and docks the bar, hidden, unless it exists
  void OnQuickOrderBarToggle();
  // 帮助: the pages of the profile's [Help] addresses, grey without one; the build text.
  void OnHelpPage(UINT nID);
  void OnUpdateHelpPage(CCmdUI* pCmdUI);
  void OnBuildText();
  // 用户意见: the feedback, or the administrator's notice, to the quote server.
  void OnFeedback();
  // UM_UI_REQUEST 16: the margin-monitoring centre's login page ([Help] MarginCenter, https only)
  // posted with the form body from a page in the browser; nothing without the address.
  void OpenMarginCenter(const CString& body);
  // 青砾信息论坛: a group's accounts from a text file into its team file; offered while the trade
  // panel exists.
  void ImportGroupAccounts();
  void OnUpdateImportGroupAccounts(CCmdUI* pCmdUI);
  CMarginForms m_marginForms;
  void OnUpdateQuickOrderBarToggle(CCmdUI* pCmdUI);
  // Commands 35353-35358: the articles' text size 1 to 6.
  void AddNewsFontMenu();
  void OnNewsFont(UINT id);
  void OnUpdateNewsFont(CCmdUI* pCmdUI);
  CMenu* m_pNewsMenu = nullptr;
  // The information window and the text it shows last.
  std::unique_ptr<CInfoDlg> m_pInfoDlg;  // from its first use (InfoDlg) to the close
  CString m_strNewsText;
  int m_nNextMenuId = DYNAMIC_MENU_FIRST;
  int m_nNextBlockMenuId = BLOCK_MENU_FIRST;
  CMenu* m_pQuoteMenu = nullptr;  // 行情报价
  CMenu* m_pRankMenu = nullptr;   // 沪深排行
  CMenu* m_pBlockMenu = nullptr;  // 自选板块
  CMenu* m_pTradeMenu = nullptr;  // 交易
  CStringArray m_arrTradeProgNames;
  CStringArray m_arrTradeProgPaths;
  int m_nColorStyles = 0;
  bool m_bExternalTrade = false;  // [System] 外挂
  // The wizard from its template, owned by the frame, empty and hidden.
  void CreateCodeWizard();
  // The contract-input dialogs borrow the wizard while they are open.
  void LendCodeWizard();
  // Shows the wizard with its bottom-right corner at the bottom strip's right end, or hides it.
  void ShowCodeWizard(BOOL show);
  void SetCodeInputText(const char* text);
  // Command 33199: the row the wizard chose goes where its key says.
  void OnCodeSelected();
  // Menu.Cfg [Stock] and [交易所] into g_exchangeItems; FALSE without the file.
  BOOL LoadMarketLists();
  // The machine-bound seed from its 0600 file, made and stored when missing; from it the key of the
  // account-group files (memory only), and the program folders. TRUE when every folder exists.
  BOOL InitRegistrySeed();
  // After the initial data: the formula, watch-list and hot-key rows of the wizard.
  void AddWizardCommandRows();
  // The indicator formulas of kind 9-60 the wizard offers, keyed WIZKEY_FORMULA_BASE + index.
  void AddFormulaWizardRows();
  // PKT_RELEASE_PANES with code 333: the server drops the subscriptions of every pane.
  void SendReleaseAllPanes();
  // The whole pane tree into a screen file, written whole or not at all; FALSE while a pane is
  // maximized or when the file could not be written.
  BOOL SaveScreenFile(const CString& path);
  // Replaces the pane tree by the one of a screen file; a file that cannot be read or fails its
  // check changes nothing (FALSE), as does a maximized pane.
  BOOL LoadScreenFile(const CString& path);
  // After the futures initial data: the push subscription, then every page asks for its data again.
  void RequeryAllPages();
  // Points the stock (or futures) followed-variety slots at their code and quote records; FALSE at
  // the first slot whose contract is unknown.
  BOOL LayoutCarePz(bool stocks);
  // Mode 0: the changed followed varieties and the subscription list; 1: the same after the first
  // futures initial data; 2: the list only.
  void SendPushSubscription(int mode);
  // Builds the followed-variety panes' texts again.
  void RefreshCarePzPanes();
  // After each applied push packet: a row and a beep for every alert bound the last price reached.
  void CheckPriceAlerts();
  // The hit list of 条件预警, made hidden at its first use; null when it cannot be made.
  CPredictAlertListDlg* AlertList();

  bool m_bCloseNoAsk = false;       // skip the exit question
  bool m_bConnectedAtCreate = false;  // the remembered login started while the frame was created
  bool m_bConnectionsClosed = false;  // the communication library reported the close
  bool m_bGatewaysClosed = false;     // the trade gateways were asked to close
  DWORD m_dwGatewayWaitEnd = 0;       // the close stops waiting for them at this tick
  bool m_bUpgradeDeferred = false;  // the user postponed a downloaded upgrade
  // The upgrade download (frame_upgrade.cpp): its progress window, its thread, how long the close
  // waits for its end.
  CProgressWnd* m_pUpgradeWnd = nullptr;
  std::thread m_upgradeThread;
  DWORD m_dwUpgradeWaitEnd = 0;
  // A newer program on the server or 软件升级: the download starts unless one runs or the user
  // postponed the last one.
  void StartUpgradeDownload();
  LRESULT OnUpgradeProgress(WPARAM wParam, LPARAM lParam);
  void CloseUpgradeWindow();
  // The close's wait for the download: true while the close must come back later.
  bool WaitForUpgradeDownload();
  // The downloaded program still holds under the profile's key; otherwise it is removed and the
  // failure told.
  bool UpgradeStillSigned();
  // At start: a downloaded upgrade not installed yet is offered; true when the frame is closing for it.
  bool OfferPendingUpgrade();
  int m_nCarePzMenuSlot = -1;
  CWnd* m_pModeless[MODELESS_SLOTS] = {};
  CString m_strFormerPwd;           // the formula manager's password as stored (Enter.dat, second slot)
  bool m_bFormerPwdVerified = false;  // entered once in this run
  CStringArray m_arrPredefScreens;  // BlkAttr.cfg [Scr]
  FormerCategoryTable m_formerCategories;  // former.cfg
  FunctionHelp m_functionHelp;             // FormFun.cfg
  std::vector<ST_SpecialFormer> m_specialFormers;  // former.cfg [SpecialFormer]
  std::unique_ptr<CFormerStore> m_pFormerStore;
  CInfoStatusBar m_wndStatusBar;
  CToolBar m_wndToolBar;   // tool bar 195
  CToolBar m_wndDrawBar;   // the drawing tools, 285
  CTradeBar m_wndTradeBar;  // the trade panel; its window comes with the trading entry 35339
  CHintPopup m_hintPopup;  // the charts' one hint popup, made hidden when a page first asks for it
  ST_PageDesc m_curPage = FreshPageDesc();  // what the next GoToPage shows
  CNestSplitWnd* m_pRootSplit = nullptr;    // the pane tree; owned
  CView* m_pMaxPlaceholder = nullptr;       // the empty view left in a maximized view's leaf
  BYTE m_bGoingBack = 0;                    // set while a history entry is being shown
  int m_nCodeLen = 0;                       // characters typed into the keyboard wizard
  char m_szCodeInput[10] = {};              // the typed text, or a 7-byte contract key
  CCodeSearchDlg m_codeWizard{this};        // the keyboard wizard
  int m_nWizardWidth = 0;
  int m_nWizardHeight = 0;
  int m_nSizeType = 0;  // the type of the last WM_SIZE
  CString m_strProgramsFolder;
  CString m_strDesktopFolder;
  CString m_strCommonProgramsFolder;

 protected:
  int OnCreate(LPCREATESTRUCT lpCreateStruct);
  // The root of the pane tree: a node holding one leaf with an empty page.
  BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
  void OnClose();
  // Closes the trade gateways once; true while their links close, with WM_CLOSE posted again.
  // The wait is bounded: a link that never reports its close does not keep the program open.
  bool WaitForTradeGateways();
  void OnDestroy();
  LRESULT OnAction(WPARAM wParam, LPARAM lParam);
  void OnConnect();
  void OnDisconnect();
  void OnAppExit();
  void OnHelpAbout();
  void OnCustomPeriod();
  // 设置 › 公式管理: the formula manager.
  void OnFormerManage();
  // What the formula manager works over.
  FormerManagerContext FormerContext();
  // A chart's formula chooser in the mode: the id its pane creates the choice by, -1 for none.
  static int ChooseFormerIndicator(uint8_t mode, CBasePageView* view);
  // The manager password: whether a protected formula may be edited, and 口令设置.
  static bool VerifyFormerPassword(CWnd* parent);
  static void ChangeFormerPassword(CWnd* parent);
  // The composite-field dialog's formula side: the chooser for a new field and a field's parameters.
  static bool ChooseCompositeField(CWnd* parent, ST_CompositeFieldItem* item);
  static bool EditCompositeParams(CWnd* parent, ST_CompositeFieldItem* item);
  bool FormerPasswordMatches(const CString& typed) const;
  // F11: the active view over the whole pane area, or back into its pane.
  void OnMaximizePane();
  void OnUpdateMaximizePane(CCmdUI* pCmdUI);
  void OnSaveScreen();
  void OnLoadScreen();
  void OnPresetScreen(UINT nID);
  void RestorePane();
  // The keys no page used, passed on by the page views with lParam 0xFFFF0000.
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  // Tab to the trade panel; any other character but Enter, Esc and space opens the wizard with it.
  void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  // A page view's tick, trend or period command: the same contract on that kind of page.
  LRESULT OnSwitchPageKind(WPARAM wParam, LPARAM lParam);
  void OnBigOrderDetail();
  void OnBigOrderLevel(UINT nID);
  void OnUpdateBigOrderLevel(CCmdUI* pCmdUI);
  // 沪深大盘: the index page of the command's page type; 上证50 by its name.
  void OnIndexPage(UINT nID);
  void OnSh50Page();
  void OnUpdateConnect(CCmdUI* pCmdUI);
  void OnUpdateDisconnect(CCmdUI* pCmdUI);
  // The status bar and its panes' update handlers.
  BOOL CreateStatusBar();
  // The main and drawing-tools bars, placed as the profile last left them; SaveToolBars keeps that.
  BOOL CreateToolBars();
  void SaveToolBars();
  void OnUpdateCommHq(CCmdUI* pCmdUI);
  void OnUpdateCommTrade(CCmdUI* pCmdUI);
  void OnUpdatePaneEnabled(CCmdUI* pCmdUI);
  // Menu 305's 关注品种设置: the followed-varieties dialog, once, for the remembered pane's slot,
  // which is then forgotten, or for the first slot when no pane is remembered.
  void OnCarePzSettings();
  // 35301, 35302: the followed variety the menu was opened on becomes contract A or B.
  void OnCarePzAsContract(UINT nID);
  LRESULT OnBeep(WPARAM wParam, LPARAM lParam);
  // The trading entry 35339 (frame_trade.cpp): creates, shows, hides the panel or starts a login.
  void OnTradeCommand();
  // 35336 忽略委托、成交刷新: the panel asks for no orders and no fills while it is checked.
  void OnIgnoreOrderRefresh();
  void OnUpdateIgnoreOrderRefresh(CCmdUI* pCmdUI);
  // 33179-33181: a double click on a quote opens the order window, the external program, nothing.
  void OnQuickOrderMode(UINT nID);
  void OnUpdateQuickOrderMode(CCmdUI* pCmdUI);
  // UM_UI_REQUEST codes 1-3 of the trade panel; FALSE for any other code.
  BOOL HandleTradeUiRequest(WPARAM wParam, LPARAM lParam);
  // ACT_TRADEBAR: lParam 0 hides the panel, other values show it, ACT_TRADEBAR_FOCUS focuses it too.
  void ActionTradeBar(LPARAM lParam);
  // The trade popup of the menu bar with the trading entry, once.
  void InsertTradeMenu();
  // At the frame's close: the panel's own close, once; FALSE while the close must wait for it.
  BOOL CloseTradePanel();
  // Command 33129 颜色设置: the colour settings of the current scheme file; the pages are
  // repainted when OK changed anything.
  void OnColorSettings();
  // UM_UI_REQUEST: the wizard's option and variety lists here; the trade panel's codes 1-3 to
  // HandleTradeUiRequest.
  LRESULT OnUiRequest(WPARAM wParam, LPARAM lParam);
  // Commands 61187, 61186 and 61202, offered by the size type WM_SIZE last gave.
  void OnSize(UINT nType, int cx, int cy);
  void OnWindowMaximize();
  void OnWindowMinimize();
  void OnWindowRestore();
  void OnUpdateWindowMaximize(CCmdUI* pCmdUI);
  void OnUpdateWindowMinimize(CCmdUI* pCmdUI);
  void OnUpdateWindowRestore(CCmdUI* pCmdUI);
  void OnAlertSwitch();
  void OnUpdateAlertSwitch(CCmdUI* pCmdUI);
  void OnAlertSettings();
  void OnAlertList();
  // 多合约(套利)分析 (frame_compare.cpp): the analysis dialog, once.
  void OnMultiAnalysis();
  // The settings commands (settings_commands.cpp); switches written at once go only into existing files.
  void OnCommOptions();
  void OnProxySettings();
  // 盘后数据下载 (frame_download.cpp): greyed while a download window or an import is there.
  void OnDataDownloadCommand();
  void OnUpdateDataDownload(CCmdUI* pCmdUI);
  LRESULT OnDownloadDoneMessage(WPARAM, LPARAM);
  void OnDecimalUnderline();
  void OnLinkSwitch();
  void OnAxisWithMa();
  void OnSoundOff();
  void OnOptionTLayout();
  void OnUpdateSwitch(CCmdUI* pCmdUI);
  void OnUpdateIndexBar(CCmdUI* pCmdUI);
  void OnMaxRowsSetting();
  void OnSpacingSetting();
  void OnEditColumnSets();
  void OnGridStyle(UINT nID);
  void OnUpdateGridStyle(CCmdUI* pCmdUI);
  void OnOddEvenBack();
  void OnUpdateOddEvenBack(CCmdUI* pCmdUI);
  void OnSidePanelMode(UINT nID);
  void OnUpdateSidePanelMode(CCmdUI* pCmdUI);
  void OnDrawBarToggle();
  void OnUpdateDrawBarToggle(CCmdUI* pCmdUI);
  void OnColorSaveAs();
  void OnColorLoad();
  // 34900 + i: the colour file Menu.Cfg [颜色风格] gives the i-th style.
  void OnColorStyle(UINT nID);
  void OnChooseStartScreen();
  // The scheme's cached colours again, every page view's grid lines and a repaint of the pages and
  // the status bar.
  void RefreshAllViews();

 private:
  void ActionStartup();
  void ActionStartScreen();
  // Exit choice 2: the start screen written over its file.
  void SaveStartScreen();
  // The restored views run their initial update; a page that cannot be shown becomes an empty one.
  void InitRestoredViews(CDocument* doc);
  void ActionNewsCatchUp();
  void ActionModelessClosed(int slot);
  void ActionCarePzClick(LPARAM pane);
  void ActionCarePzMenu();
  void ActionUpgradeDone();
  void ActionCompositeDlg();
  void ToggleSwitch(UINT id);
  // Becomes the current colour file, is written to the profile, loaded and shown; a missing file is not.
  void ApplyColorFile(const CString& path);
  void ApplyCarePzEdits();
  void OpenCarePzDialog(int slot);
  // The first time only, per code.
  void LogActionOnce(WPARAM code, const char* text);
  // F1 and F2: the deal or the price-volume table of the active page's contract.
  int GoToTable(bool deals);
  // End and Home: the next or the previous page of the active page's group.
  int StepPageInGroup(bool forward);
  void InstallHooks();
  // The trade panel's hooks into the frame, and the frame's into the panel.
  void InstallTradeHooks();
  // UM_UI_REQUEST ' ' and '(': the list item with key 88 (the chosen contract's options) or 94
  // (the chosen variety's contracts) gets the contract as its parameter, and its command is posted.
  void OpenOptionList(char keyChar);
  void OpenVarietyList();
  void BuildTradeMenu(CMenu* bar);
  void BuildColorStyleMenu(CMenu* bar);
  // [UserBlock] into 自选板块 with ids from 34800.
  void FillBlockMenu();
  // A MenuTrade.Cfg path with its %DeskTop% or start-menu folder put in.
  CString ResolveProgramPath(const CString& path, bool commonFolder) const;
  // Where the wizard shows: above the right end of the frame's bottom strip, in screen coordinates.
  CRect CodeWizardPlace() const;
  static void OnQuotesApplied(void* frame);
  static void OnAlertsQuotesApplied(void* frame);
  void ReportAlert(const ST_AlertHit& hit);
  // FmFld.dat, GridColInfo.dat and PredictAlert.dat: read at creation, written back at the end.
  void LoadStoreFiles();
  void SaveStoreFiles();
  void DestroyAlertList();
  void LoadFormulas();
  void LoadFunctionHelp();
  void OpenInfoFiles();
  void CloseInfoFiles();
  bool NoScreenSave() const;

  bool m_bTradeBarClosed = false;    // the panel's close ran
  std::set<WPARAM> m_loggedActions;  // action codes already written to the log
  CFrameSession m_session{this};
  FILE* m_infoFiles[4] = {};
  HICON m_hSmallIcon = nullptr;  // VqClient.ico of the working folder, when there is one
  std::unique_ptr<CPredictAlertListDlg> m_pAlertList;  // 条件预警, from its first use to destruction
  uint8_t m_teamFileKey[8] = {};  // never stored, logged or shown

  DECLARE_MESSAGE_MAP()
};

extern CMainFrame* g_pMainFrame;
// inBrowser: target must be an http or https address; otherwise the file or address is opened as
// ShellExecute allows.
void OpenUrlOrFile(const char* target, BOOL inBrowser);
// The command F12 posts to the frame, 0 for none; the dynamic menus bind it.
extern UINT g_nF12Command;
// Tab on the frame: gives the focus to the trade panel when it is open and visible.
extern BOOL (*g_pfnFocusTradePanel)();
// Screen resolution in dots per inch, measured at start-up from the first view.
extern int g_nLogPixelsX;
extern int g_nLogPixelsY;
// Window width minus client width, measured at the end of the frame's creation.
extern int g_nFrameBorderX;
// The request sequence counter stamped into request tags.
extern int16_t g_nReqSeq;
// The start-screen file loaded after the stock initial data.
extern CString g_strStartScreen;

// PKT_NEWS_CATCHUP: the titles pushed since the newest one held, asked after every login.
constexpr uint16_t PKT_NEWS_CATCHUP = 0x6A10;
constexpr int32_t NEWS_CATCHUP_SIZE = 26;
// The status-bar panes of the three followed varieties.
constexpr UINT ID_PANE_CARE_PZ_FIRST = 59146;
// The frame's window-size commands.
constexpr UINT ID_WINDOW_MINIMIZE = 61186;
constexpr UINT ID_WINDOW_MAXIMIZE = 61187;
constexpr UINT ID_WINDOW_RESTORE = 61202;
