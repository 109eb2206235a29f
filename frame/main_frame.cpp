/*
 * Runs the main window from creation to destruction. Creation reads the settings and data files,
 * builds the bars and the pane tree, and only then queues the start-up action and lets the session
 * connect. Later work arrives as UM_ACTION messages, which OnAction hands to the handler of their
 * code. Closing can take several WM_CLOSE passes: a pass that must wait returns early, and member
 * flags tell the next one which steps are settled. OnDestroy then takes down the windows and the
 * pane tree, and the destructor writes the settings and stores back.
 */
#include "frame/main_frame.h"

#include "pages/contract_input_dlg.h"
#include "pages/multi_contracts.h"
#include "formula/tech_obj_former.h"
#include "res/block_ids.h"
#include "res/download_ids.h"
#include "res/former_ids.h"
#include "res/index_page_ids.h"
#include "res/info_ids.h"
#include "res/search_ids.h"
#include "res/trade_bar_ids.h"

#include <filesystem>
#include <string>

#include "chart/custom_period_dlg.h"
#include "chart/drawing_index.h"
#include "chart/f10_files.h"
#include "chart/hist_files.h"
#include "chart/layout_files.h"
#include "frame/connection_settings.h"
#include "frame/download_dlg.h"
#include "frame/exit_dlg.h"
#include "frame/page_doc.h"
#include "frame/upgrade_download.h"
#include "frame/sys_message.h"
#include "frame/price_alerts.h"
#include "market/news_store.h"
#include "platform/afx/bytes.h"
#include "platform/afx/clock.h"
#include "platform/afx/path.h"
#include "platform/afx/profile.h"
#include "platform/comm/comm.h"
#include "platform/comm/enter_file.h"
#include "platform/ui/answerer.h"
#include "platform/ui/dc.h"
#include "core/app_paths.h"
#include "core/care_pz.h"
#include "res/session_ids.h"
#include "core/client_auth.h"
#include "core/code_search_rows.h"
#include "core/common_utils.h"
#include "core/frame_settings.h"
#include "core/futures_varieties.h"
#include "core/ini_helpers.h"
#include "core/init_data.h"
#include "core/push_subscription.h"
#include "core/quote_columns.h"
#include "core/quote_store.h"
#include "core/sys_control.h"
#include "core/trading_hours.h"
#include "pages/header_tables.h"
#include "pages/panel_widths.h"
#include "pages/title_sets.h"
#include "trade/session/gateway_cipher.h"
#include "trade/session/gateway_crc.h"
#include "trade/ui/multi_team_accounts.h"
#include "trade/ui/sfit_window_panel.h"
#include "trade/ui/trade_login.h"
#include "trade/ui/ta_base_cfg.h"
#include "res/alert_ids.h"
#include "res/compare_ids.h"
#include "res/color_ids.h"
#include "res/settings_ids.h"
#include "res/help_ids.h"
#include "res/quick_order_ids.h"
#include "res/tab_bar_ids.h"
#include "res/title_ids.h"

// Null until OnCreate has passed the base class's creation, and null again once that frame is
// destroyed, so code that can run outside this span has to test it.
CMainFrame* g_pMainFrame = nullptr;
int g_nLogPixelsX = 96;
int g_nLogPixelsY = 96;
int g_nFrameBorderX = 0;
int16_t g_nReqSeq = 0;
CString g_strStartScreen;

namespace {

// The longest wait for the trade links, counted from the pass of the close that first asks them to
// close.
constexpr DWORD kGatewayCloseWaitMs = 3000;

// The order fixes the slots: OpenInfoFiles keeps the handle of name i in m_infoFiles[i], so slot 0
// is ZiveSh.dat and slot 3 is ZiveSz.Idx.
const char* const kInfoFileNames[4] = {"ZiveSh.dat", "ZiveSh.Idx", "ZiveSz.dat", "ZiveSz.Idx"};

// Tests by opening for reading, so a file that is there but cannot be opened counts as missing
// too.
bool FileExists(const CString& path) {
  FILE* f = std::fopen(ResolvePath(static_cast<const char*>(path)).c_str(), "rb");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

}  // namespace

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
  ON_WM_CREATE()
  ON_WM_CLOSE()
  ON_WM_DESTROY()
  ON_MESSAGE(UM_ACTION, OnAction)
  ON_COMMAND_RANGE(DYNAMIC_MENU_FIRST, BLOCK_MENU_LAST, OnDynamicMenu)
  ON_UPDATE_COMMAND_UI_RANGE(DYNAMIC_MENU_FIRST, BLOCK_MENU_LAST, OnUpdateDynamicMenu)
  ON_COMMAND_RANGE(DESKTOP_PROGRAM_FIRST, DESKTOP_PROGRAM_LAST, OnDesktopProgram)
  ON_COMMAND(ID_QUOTE_CONNECT, OnConnect)
  ON_COMMAND(ID_QUOTE_DISCONNECT, OnDisconnect)
  ON_COMMAND(ID_APP_EXIT, OnAppExit)
  ON_COMMAND(ID_HELP_ABOUT, OnHelpAbout)
  ON_COMMAND(ID_NEW_BLANK_BLOCK, OnNewBlankBlock)
  ON_COMMAND_RANGE(ID_BLOCK_SET_USER, ID_BLOCK_SET_USER, OnBlockSet)
  ON_COMMAND_RANGE(ID_BLOCK_SET_ADMIN, ID_BLOCK_SET_ADMIN, OnBlockSet)
  ON_COMMAND(ID_CUSTOM_PERIOD, OnCustomPeriod)
  ON_COMMAND(ID_FORMER_MANAGE, OnFormerManage)
  ON_COMMAND(ID_MAXIMIZE_PANE, OnMaximizePane)
  ON_UPDATE_COMMAND_UI(ID_MAXIMIZE_PANE, OnUpdateMaximizePane)
  ON_COMMAND(ID_SCREEN_SAVE, OnSaveScreen)
  ON_COMMAND(ID_SCREEN_LOAD, OnLoadScreen)
  ON_COMMAND_RANGE(ID_SCREEN_PRESET_FIRST, ID_SCREEN_PRESET_LAST, OnPresetScreen)
  ON_COMMAND(ID_BIG_ORDER_DETAIL, OnBigOrderDetail)
  ON_COMMAND_RANGE(ID_BIG_ORDER_LEVEL_FIRST, ID_BIG_ORDER_LEVEL_LAST, OnBigOrderLevel)
  ON_UPDATE_COMMAND_UI_RANGE(ID_BIG_ORDER_LEVEL_FIRST, ID_BIG_ORDER_LEVEL_LAST, OnUpdateBigOrderLevel)
  ON_COMMAND_RANGE(32777, 32777, OnIndexPage)
  ON_COMMAND_RANGE(32781, 32781, OnIndexPage)
  ON_COMMAND_RANGE(32773, 32773, OnIndexPage)
  ON_COMMAND_RANGE(32782, 32782, OnIndexPage)
  ON_COMMAND_RANGE(32774, 32774, OnIndexPage)
  ON_COMMAND_RANGE(32780, 32780, OnIndexPage)
  ON_COMMAND_RANGE(32775, 32775, OnIndexPage)
  ON_COMMAND_RANGE(32779, 32779, OnIndexPage)
  ON_COMMAND_RANGE(32807, 32807, OnIndexPage)
  ON_COMMAND_RANGE(32809, 32809, OnIndexPage)
  ON_COMMAND_RANGE(32808, 32808, OnIndexPage)
  ON_COMMAND_RANGE(32810, 32810, OnIndexPage)
  ON_COMMAND_RANGE(32806, 32806, OnIndexPage)
  ON_COMMAND_RANGE(32811, 32811, OnIndexPage)
  ON_COMMAND_RANGE(32802, 32802, OnIndexPage)
  ON_COMMAND_RANGE(32805, 32805, OnIndexPage)
  ON_COMMAND_RANGE(32895, 32895, OnIndexPage)
  ON_COMMAND(ID_INDEX_PAGE_SH50, OnSh50Page)
  ON_MESSAGE(UM_SWITCH_PAGE_KIND, OnSwitchPageKind)
  ON_WM_KEYDOWN()
  ON_WM_CHAR()
  ON_COMMAND(ID_CODE_CHOSEN, OnCodeSelected)
  ON_UPDATE_COMMAND_UI(ID_QUOTE_CONNECT, OnUpdateConnect)
  ON_UPDATE_COMMAND_UI(ID_QUOTE_DISCONNECT, OnUpdateDisconnect)
  ON_UPDATE_COMMAND_UI(ID_PANE_COMM_HQ, OnUpdateCommHq)
  ON_UPDATE_COMMAND_UI(ID_PANE_COMM_TRADE, OnUpdateCommTrade)
  ON_UPDATE_COMMAND_UI(ID_PANE_CLOCK, OnUpdatePaneEnabled)
  ON_UPDATE_COMMAND_UI(ID_PANE_CARE_PZ1, OnUpdatePaneEnabled)
  ON_UPDATE_COMMAND_UI(ID_PANE_CARE_PZ2, OnUpdatePaneEnabled)
  ON_COMMAND(ID_CARE_PZ_SETTINGS, OnCarePzSettings)
  ON_COMMAND_RANGE(ID_CARE_PZ_AS_CONTRACT_A, ID_CARE_PZ_AS_CONTRACT_B, OnCarePzAsContract)
  ON_MESSAGE(UM_BEEP, OnBeep)
  ON_COMMAND(ID_TRADE_PANEL, OnTradeCommand)
  ON_COMMAND(ID_IGNORE_ORDER_REFRESH, OnIgnoreOrderRefresh)
  ON_COMMAND(ID_EXTERNAL_PROGRAM_SETUP, OnExternalProgramSetup)
  ON_COMMAND(ID_TRADE_SETTINGS, OnTradeSettings)
  ON_UPDATE_COMMAND_UI(ID_IGNORE_ORDER_REFRESH, OnUpdateIgnoreOrderRefresh)
  ON_COMMAND_RANGE(ID_QUICK_ORDER_FIRST, ID_QUICK_ORDER_LAST, OnQuickOrderMode)
  ON_UPDATE_COMMAND_UI_RANGE(ID_QUICK_ORDER_FIRST, ID_QUICK_ORDER_LAST, OnUpdateQuickOrderMode)
  ON_MESSAGE(UM_UI_REQUEST, OnUiRequest)
  ON_COMMAND(ID_COLOR_SETTINGS, OnColorSettings)
  ON_WM_SIZE()
  ON_COMMAND(ID_WINDOW_MAXIMIZE, OnWindowMaximize)
  ON_COMMAND(ID_WINDOW_MINIMIZE, OnWindowMinimize)
  ON_COMMAND(ID_WINDOW_RESTORE, OnWindowRestore)
  ON_UPDATE_COMMAND_UI(ID_WINDOW_MAXIMIZE, OnUpdateWindowMaximize)
  ON_UPDATE_COMMAND_UI(ID_WINDOW_MINIMIZE, OnUpdateWindowMinimize)
  ON_UPDATE_COMMAND_UI(ID_WINDOW_RESTORE, OnUpdateWindowRestore)
  ON_COMMAND(ID_ALERT_SWITCH, OnAlertSwitch)
  ON_UPDATE_COMMAND_UI(ID_ALERT_SWITCH, OnUpdateAlertSwitch)
  ON_COMMAND(ID_ALERT_SETTINGS, OnAlertSettings)
  ON_COMMAND(ID_ALERT_LIST, OnAlertList)
  ON_COMMAND(ID_MULTI_ANALYSIS, OnMultiAnalysis)
  ON_COMMAND(ID_COMM_OPTIONS, OnCommOptions)
  ON_COMMAND(ID_PROXY_SETTINGS, OnProxySettings)
  ON_COMMAND(ID_DATA_DOWNLOAD, OnDataDownloadCommand)
  ON_UPDATE_COMMAND_UI(ID_DATA_DOWNLOAD, OnUpdateDataDownload)
  ON_MESSAGE(UM_DOWNLOAD_DONE, OnDownloadDoneMessage)
  ON_COMMAND(ID_DECIMAL_UNDERLINE, OnDecimalUnderline)
  ON_COMMAND(ID_LINK_SWITCH, OnLinkSwitch)
  ON_COMMAND(ID_AXIS_WITH_MA, OnAxisWithMa)
  ON_COMMAND(ID_SOUND_OFF, OnSoundOff)
  ON_COMMAND(ID_OPTION_T_LAYOUT, OnOptionTLayout)
  ON_UPDATE_COMMAND_UI(ID_DECIMAL_UNDERLINE, OnUpdateSwitch)
  ON_UPDATE_COMMAND_UI(ID_LINK_SWITCH, OnUpdateSwitch)
  ON_UPDATE_COMMAND_UI(ID_AXIS_WITH_MA, OnUpdateSwitch)
  ON_UPDATE_COMMAND_UI(ID_SOUND_OFF, OnUpdateSwitch)
  ON_UPDATE_COMMAND_UI(ID_OPTION_T_LAYOUT, OnUpdateSwitch)
  ON_UPDATE_COMMAND_UI(ID_INDEX_BAR, OnUpdateIndexBar)
  ON_COMMAND(ID_MAX_ROWS, OnMaxRowsSetting)
  ON_COMMAND(ID_SPACING, OnSpacingSetting)
  ON_COMMAND(ID_STYLE_CHOICE, OnStyleChoice)
  ON_COMMAND(ID_TAB_BAR_TOGGLE, OnTabBarToggle)
  ON_UPDATE_COMMAND_UI(ID_TAB_BAR_TOGGLE, OnUpdateTabBarToggle)
  ON_COMMAND(ID_QUICK_ORDER_BAR_TOGGLE, OnQuickOrderBarToggle)
  ON_UPDATE_COMMAND_UI(ID_QUICK_ORDER_BAR_TOGGLE, OnUpdateQuickOrderBarToggle)
  ON_COMMAND_RANGE(ID_HELP_PAGE_FIRST, ID_HELP_PAGE_LAST, OnHelpPage)
  ON_UPDATE_COMMAND_UI_RANGE(ID_HELP_PAGE_FIRST, ID_HELP_PAGE_LAST, OnUpdateHelpPage)
  ON_COMMAND(ID_BUILD_TEXT, OnBuildText)
  ON_COMMAND(ID_FEEDBACK, OnFeedback)
  ON_COMMAND(ID_IMPORT_GROUP_ACCOUNTS, ImportGroupAccounts)
  ON_UPDATE_COMMAND_UI(ID_IMPORT_GROUP_ACCOUNTS, OnUpdateImportGroupAccounts)
  ON_COMMAND(ID_UPGRADE_DOWNLOAD, StartUpgradeDownload)
  ON_MESSAGE(UM_UPGRADE_PROGRESS, OnUpgradeProgress)
  ON_COMMAND(ID_HOT_KEY_EDIT, OnHotKeyEdit)
  ON_COMMAND_RANGE(ID_TAB_INSERT, ID_TAB_INSERT, OnTabMenuCommand)
  ON_COMMAND_RANGE(ID_TAB_APPEND, ID_TAB_EDIT, OnTabMenuCommand)
  ON_COMMAND(ID_NEWS_CARE, OnNewsCareCommand)
  ON_COMMAND(ID_EDIT_COLUMN_SETS, OnEditColumnSets)
  ON_COMMAND_RANGE(ID_GRID_FIRST, ID_GRID_LAST, OnGridStyle)
  ON_UPDATE_COMMAND_UI_RANGE(ID_GRID_FIRST, ID_GRID_LAST, OnUpdateGridStyle)
  ON_COMMAND(ID_ODD_EVEN_BACK, OnOddEvenBack)
  ON_UPDATE_COMMAND_UI(ID_ODD_EVEN_BACK, OnUpdateOddEvenBack)
  ON_COMMAND_RANGE(ID_SIDE_PANEL_FIRST, ID_SIDE_PANEL_LAST, OnSidePanelMode)
  ON_UPDATE_COMMAND_UI_RANGE(ID_SIDE_PANEL_FIRST, ID_SIDE_PANEL_LAST, OnUpdateSidePanelMode)
  ON_COMMAND(ID_DRAW_BAR_TOGGLE, OnDrawBarToggle)
  ON_UPDATE_COMMAND_UI(ID_DRAW_BAR_TOGGLE, OnUpdateDrawBarToggle)
  ON_COMMAND(ID_COLOR_SAVE_AS, OnColorSaveAs)
  ON_COMMAND(ID_COLOR_LOAD, OnColorLoad)
  ON_COMMAND_RANGE(COLOR_STYLE_FIRST, COLOR_STYLE_LAST, OnColorStyle)
  ON_COMMAND(ID_START_SCREEN_CHOOSE, OnChooseStartScreen)
  ON_COMMAND_RANGE(NEWS_ALL_COMMAND, NEWS_ALL_COMMAND + NEWS_MAX_CATEGORIES, OnNewsCategory)
  ON_UPDATE_COMMAND_UI_RANGE(NEWS_ALL_COMMAND, NEWS_ALL_COMMAND + NEWS_MAX_CATEGORIES, OnUpdateNewsCategory)
  ON_COMMAND(NEWS_SUPPLEMENT_COMMAND, OnNewsSupplement)
  ON_COMMAND_RANGE(ID_NEWS_FONT_FIRST, ID_NEWS_FONT_LAST, OnNewsFont)
  ON_UPDATE_COMMAND_UI_RANGE(ID_NEWS_FONT_FIRST, ID_NEWS_FONT_LAST, OnUpdateNewsFont)
END_MESSAGE_MAP()

static_assert(ID_QUOTE_CONNECT == ID_QUOTE_CONNECT_MENU && ID_QUOTE_DISCONNECT == ID_QUOTE_DISCONNECT_MENU);

CMainFrame::CMainFrame() {
  // Manual until OnCreate has loaded everything and sets RECONNECT_READY, and manual again when
  // OnClose takes the session down.
  m_session.m_nReconnect = RECONNECT_MANUAL;
  m_session.m_init.m_bQhInitPending = true;
  m_session.m_init.m_bNoZqData = true;
  m_session.m_init.m_bFullInitNext = true;
  FreeInitDataTables();
  LoadTradingHours(g_strAppDir);
  // These two are globals that outlive a frame object, so member initializers cannot reset them
  // for a new frame.
  g_multiContracts = {};
  std::memset(g_contractDlgPos, 0, sizeof g_contractDlgPos);
}

CMainFrame::~CMainFrame() {
  g_pContractPopup = nullptr;
  // g_codeSearchRows is global while m_rows lives inside this frame, so the tie is cut before the
  // member is destroyed.
  g_codeSearchRows.Disconnect(&m_codeWizard.m_rows);
  // The store is freed with the members, right after this body. Uninstalling it first keeps the
  // global from pointing at freed memory, and the comparison leaves a store installed by someone
  // else in place.
  if (GetInstalledFormerStore() == m_pFormerStore.get()) InstallFormerStore(nullptr);
  WriteBackFirstSettings();
  SaveCarePz(g_strCfgFile);
  FreeInitDataTables();
  SaveChartLayouts(g_strAppDir);
  // Unchanged widths are not written at all. A failed write is only logged, so the saves below
  // still run.
  if (g_bPanelWidthsChanged && !SavePanelWidths(static_cast<const char*>(g_strAppDir + kPanelWidthsFile)))
    WriteLog("FormWid.dat could not be written");
  CloseInfoFiles();
  WriteBackLastSettings();
  SaveDrawingIndex(g_strAppDir + "TechDraw.idx");
  SaveStoreFiles();
  SaveNewsAndBlockIds();
  FreeQuoteColumns();
  FlushLogCounts();
  // A frame that never became the current one must not clear the pointer of the one that did.
  if (g_pMainFrame == this) g_pMainFrame = nullptr;
}

// Walks the document's view list from its start on each call. No document, a negative index or one
// past the end gives NULL, so callers also use it to count: index 0 asks for at least one view,
// index 1 for at least two.
CWnd* CMainFrame::GetPageView(int index) const {
  CDocument* doc = GetActiveDocument();
  if (doc == nullptr || index < 0) return nullptr;
  POSITION pos = doc->GetFirstViewPosition();
  for (int i = 0; pos != nullptr; ++i) {
    CView* view = doc->GetNextView(pos);
    if (i == index) return view;
  }
  return nullptr;
}

BOOL CMainFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) {
  CCreateContext context;
  // The caller's context is copied and two fields are then overridden, so the first leaf is a
  // CBlankView whatever view class the caller named.
  if (pContext != nullptr) context = *pContext;
  context.m_pNewViewClass = RUNTIME_CLASS(CBlankView);
  context.m_pCurrentFrame = this;
  auto* root = new CNestSplitWnd;
  if (!root->CreateNested(this, NEST_SPLIT_MAX, NEST_SPLIT_MAX, CSize(1, 1), &context,
                          WS_CHILD | WS_VISIBLE | SPLS_DYNAMIC_SPLIT, nullptr, AFX_IDW_PANE_FIRST)) {
    // Ownership passes to m_pRootSplit only on success; until then a failed tree has to be deleted
    // here.
    delete root;
    return FALSE;
  }
  m_pRootSplit = root;
  // The maximize state is kept in globals that refer to leaves of one particular tree, so it is
  // reset with each new root. OnDestroy resets the same variables when the tree goes.
  g_bPaneMaximized = false;
  g_pMaxLeaf = nullptr;
  g_pHiddenTree = nullptr;
  CRect client;
  GetClientRect(&client);
  root->MoveWindow(&client, TRUE);
  m_pMaxPlaceholder = nullptr;
  root->SetActivePane(0, 0);
  return TRUE;
}

void CMainFrame::OnMaximizePane() {
  if (m_pRootSplit == nullptr) return;
  // The command is a toggle, and restoring is tested first: it must work without looking at the
  // view count below.
  if (g_bPaneMaximized) {
    RestorePane();
    return;
  }
  // A view at index 1 exists only from two views on; a single view already fills the pane area.
  if (GetPageView(1) == nullptr) return;
  m_pRootSplit->MaximizeView(GetActiveView(), m_pMaxPlaceholder);
}

void CMainFrame::OnUpdateMaximizePane(CCmdUI* pCmdUI) { pCmdUI->SetCheck(g_bPaneMaximized ? 1 : 0); }

void CMainFrame::RestorePane() {
  if (m_pRootSplit != nullptr) m_pRootSplit->RestoreView(m_pMaxPlaceholder);
}

// Returning -1 makes the window's creation fail. That is kept for the base class, the session
// window, the bars and RvDllInit; a bad GwFixedKey, drawing index or server list is only logged or
// shown, and start-up goes on.
int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;
  g_pMainFrame = this;
  UnscrambleClientAuth();
  CInitData& init = m_session.m_init;
  init.m_tInitRequest = 0;
  init.m_bInitFromCache = false;
  if (!m_session.CreateMessageOnly()) return -1;
  m_session.m_strProfile = g_strProfile;

  LoadSchemeTable();
  ReadIniSectionValues("Scr", &m_arrPredefScreens, g_strBlkAttrCfg);
  ChooseStyle(true);
  LoadTaBaseCfg(g_strAppDir + "TaBaseCfg.dat");
  ReadProxySettings();
  BuildCrcTable();
  if (!LoadGwFixedKey(g_strTradeIni)) WriteLog("DiDerav.ini GwFixedKey is not 8 printable characters; the default is used");
  ReadColorFileSetting();
  LoadColorScheme(g_strColorFile);
  CacheSchemeColors();
  ReadDisplaySettings();
  m_strFormerPwd = ReadEnterPassword(static_cast<const char*>(g_strEnterDat), kEnterFormulaSlot).c_str();
  LoadFutVarities();
  ReadTradeSettings();
  LoadTeamAccounts(g_strAppDir + "AccountInMultiTeam.txt");
  LoadCarePz(g_strCfgFile);
  if (!CreateStatusBar()) return -1;
  if (!CreateToolBars()) return -1;
  // Here a result of 0 or more means a bad column table and a negative one success. WM_CLOSE is
  // posted, not sent, so creation still runs to its end before the frame closes, and m_bCloseNoAsk
  // spares the user the exit question.
  if (LoadQuoteColumns(g_strTblColCfg, MainSettingsFile()) >= 0) {
    MessageBox(kQuoteColumnsBad, nullptr, MB_OK);
    m_bCloseNoAsk = true;
    PostMessage(WM_CLOSE);
  }
  LoadTitleSets(MainSettingsFile());
  LoadStripSets(MainSettingsFile());
  LoadPanelWidths(static_cast<const char*>(g_strAppDir + kPanelWidthsFile));
  LoadBlkTitles(g_strBlkAttrCfg);
  BuildMenus();
  InsertTradeMenu();
  CreateTabBars();
  ShowTabBar();

  if (!RvDllInit(g_strProfile)) return -1;

  ReadNewsSettings();
  InitNews();
  LoadFormulas();
  LoadChartLayouts(g_strAppDir);
  // The lambda captures nothing, which is what lets it convert to a plain function pointer;
  // capturing this would not compile here.
  g_pfnHistMessage = [](const char* text) { ShowSysMessage(text, nullptr, 0); };
  OpenInfoFiles();
  ReadToolSettings();
  // Only a bad ring size is told to the user; the other results pass without a message.
  if (LoadDrawingIndex(g_strAppDir + "TechDraw.idx") == DrawIndexLoad::kBadRingSize)
    MessageBox("画线数据文件有误！", nullptr, MB_OK);
  LoadStoreFiles();
  CreateCodeWizard();
  LendCodeWizard();
  LoadMarketLists();
  InitRegistrySeed();
  ReadUpdateSetting();
  ReadServerRelations();
  if (CString damaged = DamagedServerListText(g_strProfile); !damaged.IsEmpty()) MessageBox(damaged, nullptr, MB_OK);
  ReadAdvertising();
  if (FileExists(g_strAppDir + "VqClient.ico")) {
    // The handle is kept in a member because OnDestroy has to take the icon off the window and
    // destroy it.
    m_hSmallIcon = LoadIconFile(g_strAppDir + "VqClient.ico", 16, 16);
    if (m_hSmallIcon != nullptr) SetIcon(m_hSmallIcon, FALSE);
  }

  // The result is 0 and not -1, since the window must live on to carry out its close. The hooks,
  // the start-up action and the frame timer are skipped, so this path starts no login.
  if (OfferPendingUpgrade()) return 0;
  InstallHooks();
  m_session.m_nReconnect = RECONNECT_READY;
  // Queued before ConnectRemembered is called: swapping the two would let events of that login get
  // ahead of ActionStartup.
  PostMessage(UM_ACTION, ACT_STARTUP, 0);
  m_session.StartFrameTimer();
  // A returning user's login asks nothing: the server is reached while the frame is still laid out
  // and shown. Its events wait behind the start-up action, which connects as always otherwise.
  m_bConnectedAtCreate = m_session.ConnectRemembered();
  CRect window, client;
  GetWindowRect(&window);
  GetClientRect(&client);
  // Both side borders together: a window 1016 wide with a client area of 1000 gives 16.
  g_nFrameBorderX = window.Width() - client.Width();
  return 0;
}

// A missing former.cfg costs only the categories and the special formulas; the function help and
// the formula store are loaded in either case.
void CMainFrame::LoadFormulas() {
  CString cfg = g_strAppDir + "former.cfg";
  if (!FileExists(cfg)) {
    MessageBox("找不到former.cfg文件！", nullptr, MB_OK);
  } else {
    CStringArray topKeys, topValues;
    ReadIniSectionKeys("总类", &topKeys, cfg);
    ReadIniSectionValues("总类", &topValues, cfg);
    std::vector<std::string> tk, tv, sk, sv;
    for (int i = 0; i < topKeys.GetSize(); ++i) tk.emplace_back(static_cast<const char*>(topKeys[i]));
    for (int i = 0; i < topValues.GetSize(); ++i) tv.emplace_back(static_cast<const char*>(topValues[i]));
    // The first category's own section lists its sub-kinds.
    if (!tk.empty()) {
      CStringArray subKeys, subValues;
      ReadIniSectionKeys(tk[0].c_str(), &subKeys, cfg);
      ReadIniSectionValues(tk[0].c_str(), &subValues, cfg);
      for (int i = 0; i < subKeys.GetSize(); ++i) sk.emplace_back(static_cast<const char*>(subKeys[i]));
      for (int i = 0; i < subValues.GetSize(); ++i) sv.emplace_back(static_cast<const char*>(subValues[i]));
    }
    ParseFormerCategories(tk, tv, sk, sv, &m_formerCategories);
    CStringArray specialKeys, specialValues;
    ReadIniSectionKeys("SpecialFormer", &specialKeys, cfg);
    ReadIniSectionValues("SpecialFormer", &specialValues, cfg);
    std::vector<std::string> spk, spv;
    for (int i = 0; i < specialKeys.GetSize(); ++i) spk.emplace_back(static_cast<const char*>(specialKeys[i]));
    for (int i = 0; i < specialValues.GetSize(); ++i) spv.emplace_back(static_cast<const char*>(specialValues[i]));
    m_specialFormers = ParseSpecialFormers(spk, spv);
  }
  LoadFunctionHelp();
  m_pFormerStore = std::make_unique<CFormerStore>(static_cast<const char*>(g_strAppDir));
  m_pFormerStore->LoadFormerStore();
  // Installed only after loading, so whoever reaches the store through the global finds it filled.
  // The frame remains its owner.
  InstallFormerStore(m_pFormerStore.get());
  // Both callbacks capture this frame, which holds because the frame owns the store and the two go
  // together. They are set after LoadFormerStore, so loading does not trigger them.
  m_pFormerStore->onFormulaChanged = [this](const std::string& name) { OnFormulaSaved(name); };
  m_pFormerStore->onWriteFailed = [this](const std::string& text) { MessageBox(text.c_str(), nullptr, MB_OK); };
  // The store answers with the count that holds, and the profile is written only when that
  // differs: with 120 stored and 118 returned, both the global and SysTechObjCnt become 118.
  int sysCount = m_pFormerStore->FixSysTechObjCnt(g_nSysTechObjCnt);
  if (sysCount != g_nSysTechObjCnt) {
    g_nSysTechObjCnt = sysCount;
    WritePrivateProfileString("System", "SysTechObjCnt", std::to_string(sysCount).c_str(), g_strProfile);
  }
}

// A bad entry is reported and ends the list; start-up goes on without the rest of the help.
void CMainFrame::LoadFunctionHelp() {
  CString cfg = g_strAppDir + "FormFun.cfg";
  CStringArray types, names, values;
  ReadIniSectionKeys("FunType", &types, cfg);
  ReadIniSectionKeys("FunName", &names, cfg);
  ReadIniSectionValues("FunName", &values, cfg);
  std::vector<std::string> t, n, v;
  for (int i = 0; i < types.GetSize(); ++i) t.emplace_back(static_cast<const char*>(types[i]));
  for (int i = 0; i < names.GetSize(); ++i) n.emplace_back(static_cast<const char*>(names[i]));
  for (int i = 0; i < values.GetSize(); ++i) v.emplace_back(static_cast<const char*>(values[i]));
  std::string badKey;
  FunctionHelpError error = ParseFunctionHelp(t, n, v, &m_functionHelp, &badKey);
  // A name that is too long brings two messages, this one and then the general one with the file's
  // path, because the second test covers every kind of error.
  if (error == FunctionHelpError::kNameTooLong) MessageBox("Former IdStr too long!", nullptr, MB_OK);
  if (error != FunctionHelpError::kNone) MessageBox(cfg + " Error!", nullptr, MB_OK);
}

void CMainFrame::OpenInfoFiles() {
  const CString folder = InfoFolder();
  std::error_code ec;
  // The error_code overload does not throw. A folder that could not be made shows itself below,
  // when the files in it cannot be opened.
  std::filesystem::create_directories(ResolvePath(static_cast<const char*>(folder)), ec);
  for (int i = 0; i < 4; ++i) {
    std::string path = ResolvePath(static_cast<const char*>(folder + kInfoFileNames[i]));
    // The order of the modes matters: r+b keeps what the file holds, while w+b empties it and so
    // comes second, to create a file that is not there.
    FILE* f = std::fopen(path.c_str(), "r+b");
    if (f == nullptr) f = std::fopen(path.c_str(), "w+b");
    // The first failure ends the loop. If it happens at i = 2, slots 0 and 1 stay open and slots 2
    // and 3 stay null, which CloseInfoFiles accepts.
    if (f == nullptr) {
      MessageBox("无法打开Zive文件！", nullptr, MB_OK);
      return;
    }
    m_infoFiles[i] = f;
  }
}

void CMainFrame::CloseInfoFiles() {
  // The loop runs by reference so that the slots themselves become null. A second call then closes
  // nothing twice, and ReopenInfoFiles can fill them again.
  for (FILE*& f : m_infoFiles) {
    if (f != nullptr) std::fclose(f);
    f = nullptr;
  }
}

// No start screen can be saved from a single blank page, nor while a pane is maximized or the trade
// panel takes room: it would not be the screen the user works in.
bool CMainFrame::NoScreenSave() const {
  CDocument* doc = GetActiveDocument();
  if (doc == nullptr || g_bPaneMaximized) return true;
  // The panel has a window only once the trading entry has been used, so the handle is tested
  // before its visibility is asked.
  if (IsWindow(m_wndTradeBar.GetSafeHwnd()) && m_wndTradeBar.IsBarVisible()) return true;
  POSITION pos = doc->GetFirstViewPosition();
  int views = 0;
  bool blank = false;
  while (pos != nullptr) {
    CView* view = doc->GetNextView(pos);
    ++views;
    // Each view overwrites the value of the one before. That is enough, because the result uses it
    // only when there was exactly one view.
    blank = dynamic_cast<CBlankView*>(view) != nullptr;
  }
  return views == 1 && blank;
}

// Can run several times for one exit. m_bCloseNoAsk, m_bGatewaysClosed and m_bConnectionsClosed
// tell a later pass what is already settled. The window itself goes only in the pass that finds
// m_bConnectionsClosed set and calls the base class.
void CMainFrame::OnClose() {
  // The import lets messages run between its blocks, so a close can come in the middle of it: the
  // frame must outlive the import's own stack. Its window goes, which ends the import after the
  // block, and the close is asked again once it has returned.
  if (m_session.m_bImporting) {
    m_session.m_bCloseAfterImport = true;
    if (m_session.m_pDownloadDlg != nullptr) m_session.m_pDownloadDlg->DestroyWindow();
    return;
  }
  if (m_bConnectionsClosed) {
    CFrameWnd::OnClose();
    return;
  }
  if (!m_bCloseNoAsk) {
    CExitDlg dlg(g_nUpgradeState.load() != UPGRADE_IDLE, NoScreenSave(), this);
    dlg.DoModal();
    // Cancelling returns before m_bCloseNoAsk is set, so the next attempt to close asks again.
    if (dlg.m_nResult == EXIT_CANCEL) return;
    if (dlg.m_nResult == EXIT_SAVE_SCREEN) SaveStartScreen();
  }
  // From here the answer stands: passes that come back after a wait neither ask nor save the start
  // screen a second time.
  m_bCloseNoAsk = true;
  if (WaitForUpgradeDownload()) return;
  // The panel logs out over its links before they close; without a panel there is nothing to close
  // or to keep (the packet sequence was never read).
  if (!CloseTradePanel()) return;
  if (IsWindow(m_wndTradeBar.GetSafeHwnd()) && WaitForTradeGateways()) return;
  ReleaseAllCtpSessions();
  SaveTabs();
  // The timer and the automatic reconnection stop before the session's windows go, so that neither
  // starts new work during the teardown.
  m_session.KillTimer(TIMER_FRAME);
  m_session.m_nReconnect = RECONNECT_MANUAL;
  // DestroyWindow ends only the window, and the object is deleted separately. The reference clears
  // the slot itself, so a close notice still in the queue finds it empty in ActionModelessClosed.
  for (CWnd*& dlg : m_pModeless) {
    if (dlg != nullptr) {
      dlg->DestroyWindow();
      delete dlg;
    }
    dlg = nullptr;
  }
  CloseUpgradeWindow();
  if (IsWindow(m_hintPopup.GetSafeHwnd())) m_hintPopup.DestroyWindow();
  if (m_pInfoDlg != nullptr && IsWindow(m_pInfoDlg->GetSafeHwnd())) m_pInfoDlg->DestroyWindow();
  m_session.DestroySessionWindows();
  // Takes the session's window handle, so that window has to outlive this pass; OnDestroy destroys
  // it. The frame stays as well, until a pass with m_bConnectionsClosed set.
  RvCloseAll(m_session.GetSafeHwnd());
}

bool CMainFrame::WaitForTradeGateways() {
  // Only the first pass asks the gateways to close and sets the deadline; later passes just test
  // the two conditions below. A count of 0 means there is nothing to wait for.
  if (!m_bGatewaysClosed) {
    m_bGatewaysClosed = true;
    m_dwGatewayWaitEnd = GetTickCount() + kGatewayCloseWaitMs;
    if (CloseAllTradeGateways() == 0) return false;
  }
  // The signed difference stays right when the 32-bit tick count wraps. Started at 0xFFFFFF00, the
  // deadline 3000 ms later is 2744; at tick 0xFFFFFFF0 the difference is 2760, so the wait goes
  // on, and at tick 2744 it is 0 and the close proceeds with links still open.
  if (TradeGatewaysClosing() == 0 || static_cast<int32_t>(m_dwGatewayWaitEnd - GetTickCount()) <= 0) return false;
  // The links' UM_GW_CLOSED are queued ahead of this, so the next pass normally finds them gone.
  PostMessage(WM_CLOSE);
  return true;
}

void CMainFrame::OnDestroy() {
  if (m_hSmallIcon != nullptr) {
    // The icon is taken off the window before it is destroyed, so the window never refers to a
    // dead handle.
    SetIcon(nullptr, FALSE);
    DestroyIcon(m_hSmallIcon);
    m_hSmallIcon = nullptr;
  }
  // WM_DESTROY reaches a parent before its children, so the bars still have windows whose places
  // can be saved.
  SaveToolBars();
  if (IsWindow(m_session.GetSafeHwnd())) m_session.DestroyWindow();
  if (IsWindow(m_wndStatusBar.GetSafeHwnd())) {
    // Sent, not posted, so the bar's own close handling has finished before its window is
    // destroyed.
    m_wndStatusBar.SendMessage(WM_CLOSE);
    m_wndStatusBar.DestroyWindow();
  }
  // The observers hold this frame's address. Left registered, the next quote refresh would call
  // into a destroyed frame.
  RemoveQuoteRefreshObserver(OnQuotesApplied, this);
  RemoveQuoteRefreshObserver(OnAlertsQuotesApplied, this);
  DestroyAlertList();
  if (m_pRootSplit != nullptr) {
    // The window goes first and the object after it. The placeholder and the globals below point
    // into this tree, so they are cleared along with it.
    if (m_pRootSplit->GetSafeHwnd() != 0) m_pRootSplit->DestroyWindow();
    delete m_pRootSplit;
    m_pRootSplit = nullptr;
    m_pMaxPlaceholder = nullptr;
    g_bPaneMaximized = false;
    g_pMaxLeaf = nullptr;
    g_pHiddenTree = nullptr;
  }
}

void CMainFrame::OnConnect() { m_session.OnConnect(); }

void CMainFrame::OnDisconnect() { m_session.OnDisconnect(); }

// Posted, so that the close starts after the command handler has returned, and takes the same path
// through OnClose as the window's close button.
void CMainFrame::OnAppExit() { PostMessage(WM_CLOSE); }

void CMainFrame::OnHelpAbout() {
  CAboutDlg dlg(CLIENT_VERSION, g_serverVersions.nCurVersion, this);
  dlg.DoModal();
}

// The dialog keeps the custom periods itself; charts take them when they are opened again.
void CMainFrame::OnCustomPeriod() {
  CCustomPeriodDlg dlg(this);
  dlg.DoModal();
}

// A session handle of 0 stands for no connection. OnUpdateDisconnect tests the opposite, so
// exactly one of the two commands is enabled at a time.
void CMainFrame::OnUpdateConnect(CCmdUI* pCmdUI) { pCmdUI->Enable(m_session.m_nHandle == 0); }

void CMainFrame::OnUpdateDisconnect(CCmdUI* pCmdUI) { pCmdUI->Enable(m_session.m_nHandle != 0); }

LRESULT CMainFrame::OnAction(WPARAM wParam, LPARAM lParam) {
  // wParam carries both the action code and an OK mark. They are split here because the cases
  // below compare the bare code.
  bool ok = ActionIsOk(wParam);
  WPARAM code = ActionCode(wParam);
  switch (code) {
    case ACT_STARTUP: ActionStartup(); break;
    case ACT_ZQ_INIT_DONE: ActionStartScreen(); break;
    case ACT_QH_INIT_DONE: RequeryAllPages(); break;
    case ACT_LOGGED_IN: ActionNewsCatchUp(); break;
    // Only a trade panel window is shown, hidden or focused, and the trading entry has made none.
    case ACT_TRADEBAR: ActionTradeBar(lParam); break;
    case ACT_STATUS_CLICK: ActionCarePzClick(lParam); break;
    case ACT_STATUS_RCLICK:
      // lParam is the pane's id and the slot its distance from the first one: pane 59148 gives
      // slot 2. It is remembered for the commands of the menu opened next.
      m_nCarePzMenuSlot = static_cast<int>(lParam) - static_cast<int>(ID_PANE_CARE_PZ_FIRST);
      ActionCarePzMenu();
      break;
    case ACT_UPGRADE_DONE: ActionUpgradeDone(); break;
    case ACT_UPGRADE_FAILED:
      CloseUpgradeWindow();
      MessageBox("升级文件下载失败!", nullptr, MB_OK);
      break;
    // Rebuilds the list and then falls through to send it; ACT_RESUBSCRIBE_SEND sends the list as
    // it stands.
    case ACT_RESUBSCRIBE: RebuildSubscriptions(); [[fallthrough]];
    case ACT_RESUBSCRIBE_SEND: SendPushSubscription(2); break;
    case ACT_COMPOSITE_DLG: ActionCompositeDlg(); break;
    case ACT_BLOCK_CHANGED: ReloadBlockPages(static_cast<int>(lParam)); break;
    // The grids' notices to their owners reach the frame too; they are not for it.
    case ACT_GRID_SORTED:
    case ACT_GRID_LBUTTON: break;
    default:
      // The codes from ACT_MODELESS_CLOSED on carry the slot in their offset. The upper bound
      // keeps it a valid index into m_pModeless.
      if (code >= ACT_MODELESS_CLOSED && code < ACT_MODELESS_CLOSED + MODELESS_SLOTS) {
        int slot = static_cast<int>(code - ACT_MODELESS_CLOSED);
        // An OK from a dialog that is no longer open has nothing to apply.
        if (ok && m_pModeless[slot] == nullptr) break;
        // Must come before ActionModelessClosed, which deletes the dialog. A cancelled dialog
        // skips this and is only closed.
        if (ok && slot == MODELESS_CARE_PZ) ApplyCarePzEdits();
        ActionModelessClosed(slot);
        // The dialog stored its contracts for the comparison page before it posted.
        if (ok && slot == MODELESS_MULTI) {
          // GoToPage(nullptr) shows m_curPage, so the type is set first; the descriptor's other
          // fields stay as they were.
          m_curPage.type = PAGE_QH_COMPARE;
          GoToPage(nullptr);
        }
      } else {
        LogActionOnce(code, "no handler in the frame; ignored");
      }
      break;
  }
  return 0;
}

void CMainFrame::ActionStartup() {
  // The screen's resolution, asked of a DC that draws nothing: a client DC would size the page's
  // back store now, before the login waiting behind this action.
  if (GetPageView(0) != nullptr) {
    // Without a page view this block is skipped and both globals keep their initial 96.
    CDC screen;
    g_nLogPixelsX = screen.GetDeviceCaps(LOGPIXELSX);
    g_nLogPixelsY = screen.GetDeviceCaps(LOGPIXELSY);
  }
  m_hintPopup.Hide();
  // A connection begun at creation and ended since (a disconnect sent before this action ran) is
  // not started again.
  if (!m_bConnectedAtCreate) m_session.OnConnect();
  m_bConnectedAtCreate = false;
}

void CMainFrame::ActionNewsCatchUp() {
  // The zeroed buffer matters, since only some of the 26 bytes are filled: the packet type at 0,
  // the sequence at 8, the value 2 at 10, g_dwNewsNum at 13 and g_dwFirstPushedNewsId at 20. The
  // type 0x6A10 goes out low byte first, as 10 6A.
  uint8_t request[NEWS_CATCHUP_SIZE] = {};
  StoreLE<uint16_t>(request, PKT_NEWS_CATCHUP);
  // The counter is raised before it is stored, so a counter at 0 sends 1.
  StoreLE<int16_t>(request + 8, ++g_nReqSeq);
  StoreLE<int16_t>(request + 10, 2);
  StoreLE<uint32_t>(request + 13, g_dwNewsNum);
  StoreLE<uint32_t>(request + 20, g_dwFirstPushedNewsId);
  m_session.SendRawRequest(request, NEWS_CATCHUP_SIZE);
}

void CMainFrame::ActionModelessClosed(int slot) {
  // A reference to the slot, so the last line empties the array entry and not a copy. An empty
  // slot returns at once, which makes a repeated notice for the same dialog harmless.
  CWnd*& dlg = m_pModeless[slot];
  if (dlg == nullptr) return;
  dlg->DestroyWindow();
  delete dlg;
  dlg = nullptr;
}
