/*
 * Runs the whole main frame against a simulated quote service and checks start-up, live data,
 * commands and shutdown. A test first writes a working folder and damages or extends its files,
 * then opens the frame, so that start-up reads what was prepared. Logins, code tables and quotes
 * arrive through the message loop, so tests pump messages until a condition holds or kWaitMs runs
 * out. Dialogs and message boxes are answered by the fixture and recorded in asked_, which is how
 * a test sees what the user would have been told. Many results are read from globals, which
 * outlive a single frame.
 */
#include "frame/main_frame.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "chart/drawing_index.h"
#include "chart/hist_files.h"
#include "chart/layout_files.h"
#include "chart/tech_obj_factory.h"
#include "formula/tech_obj_former.h"
#include "frame/color_scheme_dlg.h"
#include "frame/page_doc.h"
#include "platform/ui/color_dialog.h"
#include "res/color_ids.h"
#include "frame/sys_message.h"
#include "pages/base_page_view.h"
#include "platform/afx/profile.h"
#include "platform/ui/dc.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/win_app.h"
#include "core/app_paths.h"
#include "core/code_tables.h"
#include "core/frame_clock.h"
#include "core/frame_settings.h"
#include "core/ini_helpers.h"
#include "core/quote_session.h"
#include "frame/connection_settings.h"
#include "core/init_data.h"
#include "core/input_log.h"
#include "core/quote_store.h"
#include "terminal_fixture.h"
#include "trade/ui/multi_team_accounts.h"

namespace {

class MainFrame : public TerminalFixture {
 protected:
  // The globals keep their values from one test to the next, so both are put back to known numbers
  // before a frame reads its profile.
  void SetUp() override {
    TerminalFixture::SetUp();
    g_nMaxRowsPerPage = 33;
    g_nNewsFont = 3;
  }
  // The frame goes first because it still uses the services that the base fixture takes down.
  void TearDown() override {
    CloseMainFrame();
    TerminalFixture::TearDown();
  }
  // Both tables must have arrived: tests that read g_pZqCodes[0] or count on a finished login
  // would otherwise run too early.
  bool WaitForCodeTables() {
    return PumpMessagesUntil([] { return g_nZqCodes > 0 && g_nQhCodes > 0; }, kWaitMs);
  }
};

// Remembers the formulas it was told about.
class CFormulaWatchView : public CBlankView {
  // Run-time creation is needed because ReplaceView gets only the class, through CCreateContext,
  // and builds the view itself.
  DECLARE_DYNCREATE(CFormulaWatchView)

 public:
  void OnFormulaChanged(const char* name) override { m_changed.push_back(name); }
  std::vector<std::string> m_changed;
};
IMPLEMENT_DYNCREATE(CFormulaWatchView, CBlankView)

}  // namespace

TEST_F(MainFrame, ASavedFormulaReachesEveryPageView) {
  WriteWorkingFolder();
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  CNestSplitWnd* leaf = frame->m_pRootSplit->GetChild(0);
  CCreateContext context;
  context.m_pNewViewClass = RUNTIME_CLASS(CFormulaWatchView);
  context.m_pCurrentDoc = frame->GetActiveDocument();
  // The cast yields null if the frame put another class of view in the leaf, so the assertion
  // below also proves the replacement.
  auto* view = dynamic_cast<CFormulaWatchView*>(leaf->ReplaceView(frame->GetActiveView(), 0, 0, &context));
  ASSERT_NE(view, nullptr);
  FormerEdit edit;
  edit.kind = 14;
  edit.name = "MYMA";
  ResetFormerBody(&edit.header);
  edit.source = "MA(C,5);";
  frame->SetActiveView(view);
  // Makes sure the watching view is the frame's page 0 before saving; otherwise an empty list
  // could simply mean that it was not among the page views.
  ASSERT_EQ(frame->GetPageView(0), view);
  ASSERT_EQ(frame->m_pFormerStore->SaveFormer(edit, FORMER_SOURCE_CHANGED), 0);
  EXPECT_EQ(view->m_changed, std::vector<std::string>{"MYMA"});
}

TEST_F(MainFrame, FormulaIndicatorsReadLiveQuoteFieldsFromTheQuoteStore) {
  WriteWorkingFolder();
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(WaitForCodeTables());
  // The request is 12 bytes of head followed by 7 bytes of contract key, 19 in all. The copy
  // starts at the market field and runs on into the code behind it, so it relies on the two lying
  // next to each other.
  uint8_t subscribe[19] = {0x40, 0x03};
  subscribe[9] = 3;
  subscribe[10] = 1;
  std::memcpy(subscribe + 12, &g_pZqCodes[0].market, 7);
  ASSERT_EQ(frame->Session().SendViewRequest(subscribe, sizeof subscribe, nullptr), static_cast<int32_t>(sizeof subscribe));
  // The push must wait until the service has seen the subscription, or it would have no contract
  // to send quotes for.
  ASSERT_TRUE(PumpMessagesUntil([this] { return service_->LastSubscription().keys.size() == 1; }, kWaitMs));
  service_->PushOnce();
  // Waits for a price that is not zero, so the comparisons below cannot pass on an empty quote
  // record.
  ASSERT_TRUE(PumpMessagesUntil([] { return g_pZqHq[0].Word(8) != 0; }, kWaitMs));

  FormerEdit edit;
  edit.kind = 14;
  edit.name = "LASTP";
  ResetFormerBody(&edit.header);
  // Two named outputs, so PX becomes m_lines[0] and VX becomes m_lines[1].
  edit.source = "PX:DYNAINFO(7);VX:DYNAINFO(8);";
  ASSERT_EQ(frame->m_pFormerStore->SaveFormer(edit, FORMER_SOURCE_CHANGED), 0);
  std::unique_ptr<CTechAnalysisObj> made(CreateTechObjByName("LASTP", 0));
  auto* obj = dynamic_cast<CTechObjFormer*>(made.get());
  ASSERT_NE(obj, nullptr);
  ST_ContractKey key{};
  key.market = g_pZqCodes[0].market;
  std::memcpy(key.code, g_pZqCodes[0].code, sizeof key.code);
  // The contract is set before Compute because the formula takes its values from that contract's
  // quote and not from the bars.
  obj->m_contract = key;
  // Three identical bars with prices of 100 and a volume of 1: they give the formula a length to
  // compute over, and the last of them, index 2, is checked.
  std::vector<ST_KLine> bars(3, ST_KLine{1700000000, 100, 100, 100, 100, 1, 0});
  obj->Resize(3);
  obj->Compute(bars.data(), 0, 3);
  int16_t decimals = 0;
  uint8_t flag = 0;
  const int32_t unit = GetPriceUnit(&key, &decimals, &flag);
  // The stored price is a whole number scaled by the price unit: a raw 12345 with unit 100 would
  // be 123.45. A unit of 0 is replaced by 1 to avoid dividing by zero. The volume in the next
  // check is compared unscaled.
  EXPECT_EQ(obj->m_lines[0][2], float(g_pZqHq[0].Word(8) / double(unit != 0 ? unit : 1)));
  EXPECT_EQ(obj->m_lines[1][2], float(g_pZqHq[0].Word(9)));
}

TEST_F(MainFrame, StartsLogsInReceivesTheCodeTablesAndClosesOnTheLibrarysClose) {
  // Follows one session from the first read of the profile to the files written at exit. The
  // profile asks for a row spacing of 25 and 100 rows, yet the spacing is 0 and the rows stay at
  // the 33 set in SetUp, while the news font of 4 is taken over.
  WriteWorkingFolder("行间隔=25\r\n最大行数=100\r\nSoundOff=0\r\nNewsFont=4\r\n");
  WriteFile("DiDerav.ini", "[System]\r\nShfeShijiaCaojiaDots=0\r\n");
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(g_nExtraRowSpacing, 0);
  EXPECT_EQ(g_nMaxRowsPerPage, 33);
  EXPECT_EQ(g_nShfeMarketTicks, 10);
  EXPECT_EQ(g_nNewsFont, 4);
  ASSERT_NE(frame->GetMenu(), nullptr);
  EXPECT_EQ(frame->GetMenu()->GetMenuItemCount(), 9) << "the fixed menus, 财经信息 and 交易, without Menu.Cfg";
  CString first;
  frame->GetMenu()->GetMenuString(0, first, MF_BYPOSITION);
  EXPECT_EQ(first, "系统");
  // 技术分析 offers the chart periods, 日线 among them.
  CMenu* chart = nullptr;
  // The menu is searched by its text, so the check does not depend on its position in the bar.
  for (int i = 0; i < frame->GetMenu()->GetMenuItemCount() && chart == nullptr; ++i) {
    CString text;
    frame->GetMenu()->GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
    if (text == "技术分析") chart = frame->GetMenu()->GetSubMenu(i);
  }
  ASSERT_NE(chart, nullptr);
  // GetMenuState answers 0xFFFFFFFF when the menu has no such command, so any other value proves
  // that the entry exists.
  EXPECT_NE(chart->GetMenuState(32989, MF_BYCOMMAND), 0xFFFFFFFFu) << "日线";
  EXPECT_NE(chart->GetMenuState(32982, MF_BYCOMMAND), 0xFFFFFFFFu) << "1分钟";
  EXPECT_NE(dynamic_cast<CBlankView*>(frame->GetPageView(0)), nullptr);
  EXPECT_EQ(frame->GetPageView(1), nullptr);
  // The local history files report through the frame's system messages.
  g_pfnHistMessage("本地文件 x 存在无效记录");
  EXPECT_FALSE(ShowSysMessage("本地文件 x 存在无效记录", nullptr, 0)) << "the same text is the one already shown";

  ASSERT_TRUE(WaitForCodeTables());
  EXPECT_TRUE(frame->Session().m_bConnected);
  CCmdUI connect, disconnect;
  connect.m_nID = ID_QUOTE_CONNECT;
  disconnect.m_nID = ID_QUOTE_DISCONNECT;
  ASSERT_TRUE(connect.DoUpdate(frame));
  ASSERT_TRUE(disconnect.DoUpdate(frame));
  // DoUpdate has asked the frame for the state of both commands; each is the opposite of the other
  // while connected.
  EXPECT_FALSE(connect.m_bEnabled) << "connected: only the disconnect command is offered";
  EXPECT_TRUE(disconnect.m_bEnabled);
  EXPECT_TRUE(PumpMessagesUntil([this] { return service_->Requests(PKT_NEWS_CATCHUP) == 1; }, kWaitMs));
  EXPECT_TRUE(Exists("VudeRude0.dat"));
  EXPECT_TRUE(Exists("data/Info/ZiveSz.Idx"));

  // Pushed quotes for a subscribed contract reach the live quote store.
  int16_t generation = g_nHqGeneration;
  uint8_t subscribe[19] = {0x40, 0x03};
  subscribe[9] = 3;
  subscribe[10] = 1;
  std::memcpy(subscribe + 12, &g_pZqCodes[0].market, 7);
  ASSERT_EQ(frame->Session().SendViewRequest(subscribe, sizeof subscribe, nullptr), static_cast<int32_t>(sizeof subscribe));
  ASSERT_TRUE(PumpMessagesUntil([this] { return service_->LastSubscription().keys.size() == 1; }, kWaitMs));
  service_->PushOnce();
  // The generation is compared for inequality, not for growth, since a 16-bit counter may wrap to
  // a lower number.
  EXPECT_TRUE(PumpMessagesUntil([generation] { return g_nHqGeneration != generation; }, kWaitMs));

  // Taken just before the changes below, so whatever start-up itself wrote to the file is already
  // part of the expected text.
  const std::string cfgBefore = ReadFile("viDadevi.cfg");
  g_bSoundOff = 1;
  // Changed and then set back: the value at closing equals the stored one, so this setting must
  // not show up as a change.
  g_nNewsFont = 5;
  g_nNewsFont = 4;
  // The K-line layouts alone are marked as changed, which is why DudPanhou.dat is expected below
  // and DudTick.dat is not.
  g_chartLayouts[LAYOUT_KLINE].dirty = true;
  frame->PostMessage(WM_CLOSE);
  // The frame is destroyed while messages are pumped, so the frame pointer must not be used after
  // this line.
  ASSERT_TRUE(PumpMessagesUntil([] { return g_pMainFrame == nullptr; }, kWaitMs));
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].kind, AnswerKind::kDialog);
  EXPECT_EQ(asked_[0].dialogId, IDD_EXIT);

  std::string expected = cfgBefore;
  // "SoundOff=0" is 10 characters long and is replaced by a text of the same length, which leaves
  // the rest of the file untouched.
  expected.replace(expected.find("SoundOff=0"), 10, "SoundOff=1");
  // The tool bars' places are kept at every close.
  expected += "[ToolBars]\r\nBar59392Side=4096\r\nBar59392Visible=1\r\nBar59395Side=16384\r\nBar59395Visible=0\r\n";
  EXPECT_EQ(ReadFile("viDadevi.cfg"), expected) << "only the changed setting is written back";
  EXPECT_EQ(ReadFile("DiDerav.ini"), "[System]\r\nShfeShijiaCaojiaDots=0\r\n");
  EXPECT_EQ(ReadFile("DudPanhou.dat").size(), CHART_LAYOUT_SIZE) << "a changed chart layout store is written";
  EXPECT_FALSE(Exists("DudTick.dat"));
}

// Closing has to stop at the exit question: the frame and its connection both survive a cancel.
TEST_F(MainFrame, CancelInTheExitDialogKeepsTheFrameRunning) {
  WriteWorkingFolder();
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(WaitForCodeTables());
  dialogAnswer_ = IDCANCEL;
  frame->PostMessage(WM_CLOSE);
  PumpMessagesUntil([this] { return !asked_.empty(); }, kWaitMs);
  // The first pump ends as soon as the question is recorded. This one handles what is still
  // queued, so a close that went on regardless would show up in the checks.
  PumpMessages();
  EXPECT_EQ(g_pMainFrame, frame);
  EXPECT_TRUE(frame->Session().m_bConnected);
}

TEST_F(MainFrame, MissingFormulaCategoriesAreReportedAndStartUpGoesOn) {
  WriteWorkingFolder();
  // Removed after WriteWorkingFolder, which would otherwise put the file back.
  std::filesystem::remove(dir_ + "former.cfg");
  ASSERT_NE(OpenDocument(), nullptr);
  ASSERT_FALSE(asked_.empty());
  EXPECT_EQ(asked_[0].text, "找不到former.cfg文件！");
  EXPECT_TRUE(WaitForCodeTables());
}

TEST_F(MainFrame, LoadsTheFormulaStoreAndCountsItsSystemFormulas) {
  WriteWorkingFolder();
  const std::string generated = std::string(SHUOHE_BINARY_DIR) + "/dist/";
  for (const char* name : {"former.idx", "former.con", "former.cfg"}) {
    ASSERT_TRUE(std::filesystem::exists(generated + name)) << "built by formula_starter";
    // Overwriting is allowed because the working folder may already hold files with these names.
    std::filesystem::copy_file(generated + name, dir_ + name, std::filesystem::copy_options::overwrite_existing);
  }
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  ASSERT_GT(frame->m_pFormerStore->Count(), 0);
  EXPECT_FALSE(frame->m_formerCategories.tops.empty());
  EXPECT_EQ(g_nSysTechObjCnt, frame->m_pFormerStore->Count());
  // The default of -1 tells a missing key from a stored count; the cast brings the unsigned result
  // back to -1 for that comparison.
  EXPECT_EQ(static_cast<int>(GetPrivateProfileInt("System", "SysTechObjCnt", -1, g_strProfile)), g_nSysTechObjCnt)
      << "the corrected count is written at once";
}

TEST_F(MainFrame, InformationFilesThatCannotBeOpenedAreReported) {
  WriteWorkingFolder();
  std::filesystem::create_directory(dir_ + "data");
  // A plain file takes the name of the folder, so the information files inside it cannot be
  // created.
  WriteFile("data/Info", "a file where the folder belongs");
  ASSERT_NE(OpenDocument(), nullptr);
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].text, "无法打开Zive文件！");
  EXPECT_TRUE(WaitForCodeTables());
}

TEST_F(MainFrame, ServerRelationsLinkBothWaysAndIgnorePairsOutsideTheList) {
  WriteWorkingFolder();
  std::string profile = ReadFile(kTestProfile);
  profile.replace(profile.find("可选站数=1"), strlen("可选站数=1"), "可选站数=4");
  // With four servers the valid numbers are 0 to 3. The pair "1 3" links 1 to 3 and 3 to 1. The
  // pair "1 4" points past the end and must not disturb the link that server 1 already has.
  // Servers without a partner hold 0xFFFF.
  WriteFile(kTestProfile, profile + "[SvrRelate]\r\nRelateCnt=2\r\n0=1 3\r\n1=1 4\r\n");
  ASSERT_NE(OpenDocument(), nullptr);
  ASSERT_EQ(g_relatedServers.size(), 4u);
  EXPECT_EQ(g_relatedServers[1], 3);
  EXPECT_EQ(g_relatedServers[3], 1);
  EXPECT_EQ(g_relatedServers[0], 0xFFFF);
  EXPECT_EQ(g_relatedServers[2], 0xFFFF);
}

// Counts no damaged profile can make the start walk for minutes: each is cut to the keys that could
// follow it, and the pairs to the servers.
TEST_F(MainFrame, DamagedServerCountsAreCutToWhatTheProfileHolds) {
  WriteWorkingFolder();
  std::string profile = ReadFile(kTestProfile);
  profile.replace(profile.find("可选站数=1"), strlen("可选站数=1"), "可选站数=65534");
  // Both counts are far larger than what follows them: one pair stands behind a count of
  // 2000000000.
  WriteFile(kTestProfile, profile + "[SvrRelate]\r\nRelateCnt=2000000000\r\n0=0 1\r\n");
  ASSERT_NE(OpenDocument(), nullptr);
  CStringArray keys;
  ReadIniSectionKeys(QUOTE_SECTION, &keys, g_strProfile);
  // The expected size is taken from the section itself, so the test holds however many keys the
  // fixture's profile has there.
  EXPECT_EQ(g_relatedServers.size(), static_cast<size_t>(keys.GetSize()));
  EXPECT_EQ(g_nQuoteServers, keys.GetSize());
  // The one sound pair "0 1" still has to be read after the counts have been cut.
  EXPECT_EQ(g_relatedServers[0], 1);
}

// A profile that lists no usable quote server is named as damaged, once; a sound one says nothing.
TEST_F(MainFrame, AProfileWithoutAUsableServerIsNamedAsDamaged) {
  const std::string damaged = "配置文件 test.INI 已损坏: 没有可用的行情主站";
  const struct {
    const char* from;
    const char* to;
    int told;
  } cases[] = {
      {"", "", 0},
      {"[行情主站]", "[行情主竖]", 1},
      {"可选站数=1", "可选站数=0", 1},
      {"Address0=", "Adress0=", 1},
      {"Port0=", "Port0=99999", 1},
  };
  // Each case gets a new folder and a new frame, closed at the end of the round. asked_ is emptied
  // so that messages from the round before are not counted.
  for (const auto& c : cases) {
    WriteWorkingFolder();
    std::string profile = ReadFile(kTestProfile);
    // The first case has an empty search text and leaves the profile sound, as the control that
    // must report nothing. In the last case 99999 is put in front of the existing port digits,
    // which gives a number above the highest port, 65535.
    if (*c.from != '\0') profile.replace(profile.find(c.from), strlen(c.from), c.to);
    WriteFile(kTestProfile, profile);
    asked_.clear();
    ASSERT_NE(OpenDocument(), nullptr) << c.to;
    int told = 0;
    // Counts messages with exactly this text, so a second report of the same damage fails the case
    // as well.
    for (const Asked& a : asked_) told += a.text == damaged;
    EXPECT_EQ(told, c.told) << c.to;
    CloseMainFrame();
  }
}

// A server that floods the terminal with broken notices cannot grow log.txt with them: the run is
// written ten times, then counted.
TEST_F(MainFrame, AFloodOfBrokenPacketsLeavesTheLogBounded) {
  WriteWorkingFolder();
  ASSERT_NE(OpenDocument(), nullptr);
  ASSERT_TRUE(WaitForCodeTables());
  ASSERT_EQ(server_->LoggedInClients().size(), 1u);
  // The packet is a bare head: its type is filled in, the other bytes are zero and no notice text
  // follows.
  uint8_t packet[sizeof(ST_ReqHead)] = {};
  // The packet type goes in low byte first.
  packet[0] = PKT_SERVER_NOTICE & 0xFF;
  packet[1] = PKT_SERVER_NOTICE >> 8;
  for (int i = 0; i < 2000; ++i) ASSERT_TRUE(server_->Push(server_->LoggedInClients()[0], packet, sizeof packet));
  // The repeat line for 1000 is proof that the flood was processed that far; 2000 packets are
  // sent, so it must be reached.
  EXPECT_TRUE(PumpMessagesUntil([this] { return ReadFile("log.txt").find("上一行又重复了 1000 次") != std::string::npos; },
                                kWaitMs));
  const std::string log = ReadFile("log.txt");
  int lines = 0;
  // Searching on from at + 1 finds each occurrence in turn. The ten written lines are the expected
  // total, as the repeat counts do not contain the text.
  for (size_t at = log.find("server notice"); at != std::string::npos; at = log.find("server notice", at + 1)) ++lines;
  EXPECT_EQ(lines, 10);
}

// Drives the frame through its UM_ACTION codes, one after the other in one session, so later steps
// build on the state left by earlier ones.
TEST_F(MainFrame, ActionCodes) {
  WriteWorkingFolder();
  WriteFile("start.scr", "");
  g_tNow = 0;
  // Set to zero so that the checks below can pass only if start-up measures them again.
  g_nLogPixelsX = g_nLogPixelsY = 0;
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  EXPECT_NE(g_tNow, 0) << "the clock runs from the window's creation, before the first connect";
  ASSERT_TRUE(WaitForCodeTables());
  {
    CClientDC dc(frame->GetPageView(0));
    EXPECT_EQ(g_nLogPixelsX, dc.GetDeviceCaps(LOGPIXELSX)) << "measured on the first view at start-up";
    EXPECT_EQ(g_nLogPixelsY, dc.GetDeviceCaps(LOGPIXELSY));
  }
  EXPECT_EQ(frame->m_hintPopup.GetSafeHwnd(), 0u) << "nothing has asked for the hint popup yet";
  // The hook is what creates the popup: before this call its window handle is 0, afterwards it is
  // a real but hidden window.
  ASSERT_NE(g_pageViewHooks.hintPopup, nullptr);
  EXPECT_EQ(g_pageViewHooks.hintPopup(), &frame->m_hintPopup);
  EXPECT_NE(frame->m_hintPopup.GetSafeHwnd(), 0u) << "made when a page first asks for it";
  EXPECT_FALSE(frame->m_hintPopup.IsWindowVisible());
  EXPECT_EQ(frame->m_hintPopup.m_nScreenWidth, GetSystemMetrics(SM_CXSCREEN));
  const int64_t ticked = g_tNow;
  EXPECT_TRUE(PumpMessagesUntil([&] { return g_tNow > ticked; }, kWaitMs)) << "the one-second timer runs";

  // A modeless slot: its close code without OK destroys and clears it; with OK on an empty slot nothing.
  auto* dlg = new CWnd;
  ASSERT_TRUE(dlg->CreateMessageOnly());
  // The handle is kept apart because the close code destroys the window, after which dlg must not
  // be used; IsWindow needs only the handle.
  HWND h = dlg->GetSafeHwnd();
  frame->m_pModeless[MODELESS_CARE_PZ] = dlg;
  // The composite slot is empty here, so this must neither fail nor touch the dialog in the other
  // slot.
  frame->SendMessage(UM_ACTION, ACT_FLAG_OK | ModelessCloseCode(MODELESS_COMPOSITE), 0);
  EXPECT_EQ(frame->m_pModeless[MODELESS_CARE_PZ], dlg);
  frame->SendMessage(UM_ACTION, ModelessCloseCode(MODELESS_CARE_PZ), 0);
  EXPECT_EQ(frame->m_pModeless[MODELESS_CARE_PZ], nullptr);
  EXPECT_FALSE(IsWindow(h));

  struct PaneCase {
    LPARAM pane;
    int slot;
  } panes[] = {{59146, 0}, {59148, 2}, {59150, 4}};
  // The slot is the pane's id less 59146, so 59150 gives slot 4.
  for (const PaneCase& p : panes) {
    frame->SendMessage(UM_ACTION, ACT_STATUS_RCLICK, p.pane);
    EXPECT_EQ(frame->m_nCarePzMenuSlot, p.slot) << p.pane;
  }

  // The start screen: none named leaves it alone; a name is taken in the application directory.
  g_strStartScreen = "";
  frame->SendMessage(UM_ACTION, ACT_ZQ_INIT_DONE, 0);
  EXPECT_EQ(g_strStartScreen, "");
  WritePrivateProfileString("System", "启动屏幕", "start.scr", g_strProfile);
  frame->SendMessage(UM_ACTION, ACT_ZQ_INIT_DONE, 0);
  EXPECT_EQ(g_strStartScreen, (dir_ + "start.scr").c_str());
  WritePrivateProfileString("System", "启动屏幕", "gone.scr", g_strProfile);
  frame->SendMessage(UM_ACTION, ACT_ZQ_INIT_DONE, 0);
  // The file gone.scr does not exist, so the screen chosen before stays in place.
  EXPECT_EQ(g_strStartScreen, (dir_ + "start.scr").c_str());

  // Every login asks for the news pushed meanwhile, tagged with the next request number.
  ASSERT_TRUE(PumpMessagesUntil([this] { return service_->Requests(PKT_NEWS_CATCHUP) == 1; }, kWaitMs));
  // Read after the first catch-up request has arrived, so the login sent below accounts for the
  // whole step of one.
  int16_t seq = g_nReqSeq;
  frame->SendMessage(UM_ACTION, ACT_LOGGED_IN, 0);
  EXPECT_EQ(g_nReqSeq, seq + 1);
  EXPECT_TRUE(PumpMessagesUntil([this] { return service_->Requests(PKT_NEWS_CATCHUP) == 2; }, kWaitMs));

  frame->SendMessage(UM_ACTION, ACT_UPGRADE_FAILED, 0);
  ASSERT_FALSE(asked_.empty());
  EXPECT_EQ(asked_.back().text, "升级文件下载失败!");
}

TEST_F(MainFrame, ReadsTheNeighbouringFilesAndWritesTheDrawingRingAtTheEnd) {
  WriteWorkingFolder();
  ST_TechDrawIdxHead head{421, 500, 0, 0};
  // The file consists of this head alone, with no drawing entries behind it. It is reported as
  // faulty, and the ring then has 20 places.
  WriteFile("TechDraw.idx", std::string(reinterpret_cast<const char*>(&head), sizeof head));
  // Entry 2100 has all four fields, while 2101 stops after two. Reading ends there with an error,
  // and the one function before it is kept.
  WriteFile("FormFun.cfg", "[FunType]\r\n行情函数=\r\n[FunName]\r\n2100=1 CLOSE CLOSE 收盘价\r\n2101=1 OPEN\r\n");
  WriteFile("AccountInMultiTeam.txt", "[Accounts]\r\n1=2 0 8001 0.5\r\n");
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(asked_.size(), 2u);
  EXPECT_EQ(asked_[0].text, dir_ + "FormFun.cfg Error!") << "a short entry ends the help list";
  EXPECT_EQ(asked_[1].text, "画线数据文件有误！");
  ASSERT_EQ(frame->m_functionHelp.functions.size(), 1u);
  EXPECT_EQ(frame->m_functionHelp.types[0], "行情函数");
  ASSERT_EQ(g_teamAccounts.size(), 1u);
  EXPECT_STREQ(g_teamAccounts[0].userId, "8001");
  EXPECT_EQ(g_techDrawRing.ringSize, 20);
  ASSERT_TRUE(WaitForCodeTables()) << "start-up goes on";

  g_techDrawRing.entries[0].keyA[0] = '1';
  // With nextSlot at 1, one entry counts as used, and one is what closing writes: 16 bytes of head
  // plus 29 for the entry, 45 in all. The entry's key therefore starts at offset 16.
  g_techDrawRing.nextSlot = 1;
  // Skips the exit question, so the close needs no answer.
  frame->m_bCloseNoAsk = true;
  frame->PostMessage(WM_CLOSE);
  ASSERT_TRUE(PumpMessagesUntil([] { return g_pMainFrame == nullptr; }, kWaitMs));
  const std::string idx = ReadFile("TechDraw.idx");
  ASSERT_EQ(idx.size(), 16u + 29u);
  ST_TechDrawIdxHead written{};
  std::memcpy(&written, idx.data(), sizeof written);
  EXPECT_EQ(int{written.ringSize}, 20);
  EXPECT_EQ(int{written.count}, 1);
  EXPECT_EQ(idx[16], '1');
}

TEST_F(MainFrame, AFuturesPacketWithManyBadOptionsShowsNoMessageBox) {
  WriteWorkingFolder();
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(WaitForCodeTables());
  // One contract fewer: the tables are rebuilt, and the series head no longer adds up, so every
  // option lies outside an option-like part.
  SimPacket p = EncodeQhInit(service_->Market());
  int16_t m;
  std::memcpy(&m, p.data() + 14, 2);
  // The count of contracts stands at offset 14, and the contracts start at offset 22 with 49 bytes
  // each. For a count of 3 the last one lies at 22 + 2 * 49 = 120, and bytes 120 to 168 are
  // removed.
  const size_t last = 22 + 49 * static_cast<size_t>(m - 1);
  p.erase(p.begin() + static_cast<long>(last), p.begin() + static_cast<long>(last + 49));
  --m;
  // The lowered count goes back into the packet, or the parser would read the following part as
  // one more contract.
  std::memcpy(p.data() + 14, &m, 2);
  // Static, so that the sink's lambda can use it without a capture. It is set to 0 separately
  // because a static is initialised only once per process.
  static int logged;
  logged = 0;
  SetBadInputSink([](const char*, const char*, size_t) { ++logged; });
  asked_.clear();
  EXPECT_TRUE(frame->Session().m_init.ProcInitData(p.data(), p.size()));
  SetBadInputSink(nullptr);
  EXPECT_GT(ExtPzSortArray.size(), 20u);
  // More than 20 options are in the table, yet one line is logged: the fault is reported per
  // packet and not per option.
  EXPECT_EQ(logged, 1);
  for (const Asked& a : asked_) EXPECT_NE(a.kind, AnswerKind::kMessageBox) << a.text;
}

TEST_F(MainFrame, AMisnumberedQuoteColumnClosesTheProgramWithoutAsking) {
  WriteWorkingFolder();
  // The columns are numbered 0 and 2, so number 1 is missing from the sequence.
  WriteFile("TblCol.cfg", "[报价表列]\r\n最新=0 8 11 0 1 2 0\r\n最高=2 6 11 0 1 2 0\r\n");
  ASSERT_NE(OpenDocument(), nullptr);
  ASSERT_TRUE(PumpMessagesUntil([] { return g_pMainFrame == nullptr; }, kWaitMs));
  ASSERT_EQ(asked_.size(), 1u) << "the message only, no exit question";
  EXPECT_EQ(asked_[0].text, "行情字段配置文件有误!");
}

// Each window-size command is offered only while the frame is not already in its state.
TEST_F(MainFrame, WindowSizeCommandsAreOfferedByTheLastSizeType) {
  WriteWorkingFolder();
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  // Asks the frame as a menu would: a new CCmdUI for each call, with m_bEnabled read after the
  // update handler has run.
  auto offered = [frame](UINT id) {
    CCmdUI ui;
    ui.m_nID = id;
    EXPECT_TRUE(ui.DoUpdate(frame)) << id;
    return static_cast<bool>(ui.m_bEnabled);
  };
  struct Case {
    UINT type;
    bool maximize, minimize, restore;
  };
  const Case cases[] = {{SIZE_RESTORED, true, true, false}, {SIZE_MAXIMIZED, false, true, true}, {SIZE_MINIMIZED, true, false, false}};
  for (const Case& c : cases) {
    // Sends the size message directly, so the frame records the type without the real window
    // changing. When minimised, just the maximise command is offered.
    frame->SendMessage(WM_SIZE, c.type, MAKELPARAM(800, 600));
    EXPECT_EQ(offered(ID_WINDOW_MAXIMIZE), c.maximize) << c.type;
    EXPECT_EQ(offered(ID_WINDOW_MINIMIZE), c.minimize) << c.type;
    EXPECT_EQ(offered(ID_WINDOW_RESTORE), c.restore) << c.type;
  }
  frame->SendMessage(WM_COMMAND, ID_WINDOW_MAXIMIZE, 0);
  // Here the commands act on the real window, and its size message may come later, hence the wait.
  EXPECT_TRUE(PumpMessagesUntil([frame] { return frame->m_nSizeType == SIZE_MAXIMIZED; }, kWaitMs));
  frame->SendMessage(WM_COMMAND, ID_WINDOW_RESTORE, 0);
  EXPECT_TRUE(PumpMessagesUntil([frame] { return frame->m_nSizeType == SIZE_RESTORED; }, kWaitMs));
}

// 颜色设置 lists the scheme's colours; a double-clicked row takes the chooser's colour, and OK
// writes it with the changed switch into the scheme file.
TEST_F(MainFrame, TheColourSettingsListTheColoursAndOkWritesTheChosenOnes) {
  WriteWorkingFolder();
  // The number before each colour is hexadecimal: 上涨 is stored under 10 and read below with
  // GetSchemeColor(0x10). The scheme file starts with no colours, so the chooser opens on the 255
  // 60 60 given here.
  WriteFile("InitColor.cfg", "[颜色]\r\n页面背景=1 0 0 0\r\n上涨=10 255 60 60\r\n缺省颜色=84 255 255 255\r\n");
  WriteFile("default.clr", "[颜色]\r\n[Setup]\r\nOddEvenBackDiff=0\r\n");
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  std::vector<std::string> listed;
  std::string title;
  // This function is entered a second time while it is still running: the double click sent below
  // opens the colour chooser, whose question comes back here and is answered before SendMessage
  // returns.
  SetAnswerer([&](const AnswerRequest& r) {
    if (r.kind != AnswerKind::kDialog) return static_cast<int>(IDOK);
    if (auto* chooser = dynamic_cast<CColorDialog*>(r.dialog)) {
      EXPECT_EQ(chooser->GetColor(), RGB(255, 60, 60));
      chooser->m_cc.rgbResult = 0x123456;
      return static_cast<int>(IDOK);
    }
    auto* dlg = dynamic_cast<CColorSchemeDlg*>(r.dialog);
    if (dlg == nullptr) return static_cast<int>(IDCANCEL);
    CString text;
    dlg->GetWindowText(text);
    title = static_cast<const char*>(text);
    for (int row = 0; row < dlg->m_grid.GetRowCount(); ++row)
      listed.push_back(std::string(dlg->m_grid.GetCellText(row, 0)) + " " + dlg->m_grid.GetCellText(row, 1));
    NM_GRIDVIEW nm{};
    nm.hdr.hwndFrom = dlg->m_grid.GetSafeHwnd();
    nm.hdr.idFrom = IDC_COLOR_GRID;
    nm.hdr.code = NM_DBLCLK;
    // Rows count from 0, so 1 is the second entry, 上涨.
    nm.iRow = 1;
    dlg->SendMessage(WM_NOTIFY, IDC_COLOR_GRID, reinterpret_cast<LPARAM>(&nm));
    // The row's key is the colour itself, so it must have changed by the time the double click is
    // handled.
    EXPECT_EQ(dlg->m_grid.GetRowKey(1), 0x123456u) << "the row shows the chosen colour";
    dlg->CheckDlgButton(static_cast<int>(IDC_ODD_EVEN_BACK), 1);
    return static_cast<int>(IDOK);
  });
  frame->SendMessage(WM_COMMAND, ID_COLOR_SETTINGS, 0);
  EXPECT_EQ(title, "颜色设置, 当前颜色文件:" + dir_ + "default.clr");
  EXPECT_EQ(listed, (std::vector<std::string>{"1 页面背景", "2 上涨", "3 缺省颜色"}));
  EXPECT_EQ(GetSchemeColor(0x10), 0x123456u);
  const std::string file = ReadFile("default.clr");
  // The colour is written as the hexadecimal digits of its value, after the same number that
  // InitColor.cfg uses.
  EXPECT_NE(file.find("上涨=10 123456"), std::string::npos) << file;
  EXPECT_NE(file.find("OddEvenBackDiff=1"), std::string::npos) << file;
}
