/*
 * Drives the running main frame against the simulated quote server and checks what it sends,
 * shows, logs and stores. The fixture writes a working folder, clears the followed varieties and
 * subscriptions, which live in globals, and registers a small view class for the tick page. Tests
 * open the frame, act on it or on the server, and pump messages until the awaited state is there
 * or the time runs out. The action table is order-dependent: its rows share one frame, and later
 * rows build on slots, dialogs and subscriptions left by earlier ones.
 */
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chart/tech_analysis_obj.h"
#include "chart/tech_obj_factory.h"
#include "core/app_paths.h"
#include "core/code_tables.h"
#include "core/push_subscription.h"
#include "core/quote_session.h"
#include "core/quote_store.h"
#include "frame/care_pz_edits.h"
#include "frame/main_frame.h"
#include "frame/page_doc.h"
#include "pages/blank_view.h"
#include "pages/page_desc.h"
#include "platform/afx/bytes.h"
#include "platform/afx/clock.h"
#include "platform/afx/profile.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/win_app.h"
#include "res/message_ids.h"
#include "pages/composite_field_dlg.h"
#include "res/session_ids.h"
#include "sim/upgrade_server.h"
#include "terminal_fixture.h"

namespace {

// Compared with the whole text of the progress window, so punctuation and spacing count.
const char kRefusal[] = "版本太旧, 升级完成后您才能使用...";

// A page view that keeps the lParam of every UM_REFRESH_PANES it receives.
class RecordingView : public CView {
 public:
  explicit RecordingView(std::vector<LPARAM>* refreshes) : m_pRefreshes(refreshes) {}

 protected:
  LRESULT OnRefreshPanes(WPARAM, LPARAM lParam) {
    m_pRefreshes->push_back(lParam);
    return 0;
  }
  // Not owned; the vector must live longer than the view.
  std::vector<LPARAM>* m_pRefreshes;
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(RecordingView, CView)
  ON_MESSAGE(UM_REFRESH_PANES, OnRefreshPanes)
END_MESSAGE_MAP()

// A page that shows the contract of its descriptor.
class CShownContractPage : public CBlankView {
  DECLARE_DYNCREATE(CShownContractPage)
 public:
  // Points into the view's own descriptor, so the answer follows the page shown and is valid no
  // longer than the view.
  const ST_ContractKey* GetCurrentContract() override { return &m_pageDesc.key; }
};
IMPLEMENT_DYNCREATE(CShownContractPage, CBlankView)

// The followed-varieties dialog as the frame sees it when the dialog closes with OK.
class CarePzEdits : public CWnd, public CCarePzEditSource {
 public:
  // The slot indexes the array directly and must lie between 0 and CARE_PZ_SLOTS - 1.
  ST_CarePzEdit GetCarePzEdit(int slot) const override { return edits[slot]; }
  // Zeroed at the start, so a slot the test leaves alone has market 0, the same as a followed slot
  // after ResetFollowed.
  ST_CarePzEdit edits[CARE_PZ_SLOTS] = {};
};

// Builds the key a terminal would hold for a code record. The index is the record's position in
// its code table and must fit in 16 bits; the remaining fields start at zero.
ST_ContractKey KeyOf(const ST_CodeRec& rec, int index) {
  ST_ContractKey key{};
  key.market = rec.market;
  std::memcpy(key.code, rec.code, sizeof key.code);
  key.index = static_cast<int16_t>(index);
  return key;
}

// Turns the key into its wire form and compares that: the market first, then the six bytes behind
// it. This relies on the market being the first byte of ST_WireKey.
bool SameWireKey(const SimWireKey& sim, const ST_ContractKey& key) {
  ST_WireKey w = MakeWireKey(key);
  return sim.market == w.market && std::memcmp(sim.rest, reinterpret_cast<const uint8_t*>(&w) + 1, 6) == 0;
}

class FrameActions : public TerminalFixture {
 protected:
  void SetUp() override {
    TerminalFixture::SetUp();
    ResetFollowed();
    // Registered before a frame exists, so that the click rows of the action table find a view
    // class for the tick page.
    SetPageViewClass(PAGE_QH_TICK, RUNTIME_CLASS(CShownContractPage));
    WriteWorkingFolder();
  }
  // The frame is closed before the page class and the globals it works with are reset.
  void TearDown() override {
    CloseMainFrame();
    SetPageViewClass(PAGE_QH_TICK, nullptr);
    ResetFollowed();
    TerminalFixture::TearDown();
  }
  // These globals outlast a test. Without the reset, a contract listed by one test would appear in
  // the subscription request of the next and upset its key count. The mutex is held for the
  // subscription list alone.
  static void ResetFollowed() {
    for (ST_CarePz& s : g_carePz) s = ST_CarePz{};
    for (ST_ContractKey& k : g_initCarePzKeys) k = ST_ContractKey{};
    std::lock_guard<std::mutex> lock(g_subscriptionMutex);
    g_subscriptions.clear();
  }
  // Returns the frame once both code tables are filled and the first news catch-up has been
  // requested, or nullptr if the frame does not open or the data do not come in time. Callers must
  // check the result.
  CMainFrame* OpenLoggedIn() {
    CMainFrame* frame = OpenDocument();
    if (frame == nullptr) return nullptr;
    bool ready = PumpMessagesUntil(
        [this] { return g_nZqCodes > 0 && g_nQhCodes > 0 && service_->Requests(PKT_NEWS_CATCHUP) == 1; }, kWaitMs);
    return ready ? frame : nullptr;
  }
  // Everything sent before has reached the simulator once the news catch-up sent after it has.
  void Flush(CMainFrame* frame) {
    // The login action makes the frame ask for the news once more. With one request counted so
    // far, the wait ends at two; whatever the frame sent earlier on the connection has been
    // counted by then, so a check that nothing was sent can be trusted.
    int n = service_->Requests(PKT_NEWS_CATCHUP);
    frame->SendMessage(UM_ACTION, ACT_LOGGED_IN, 0);
    ASSERT_TRUE(PumpMessagesUntil([&] { return service_->Requests(PKT_NEWS_CATCHUP) == n + 1; }, kWaitMs));
  }
  // The view records into refreshes_, which outlives the frame closed in TearDown.
  RecordingView* AddRecordingView(CMainFrame* frame) {
    auto* view = new RecordingView(&refreshes_);
    CCreateContext context;
    // The context carries the active document, and CView attaches itself to that document while
    // being created. The view then receives what the document's views are told.
    context.m_pCurrentDoc = frame->GetActiveDocument();
    if (!view->Create(nullptr, nullptr, WS_VISIBLE, CRect(0, 0, 10, 10), frame, AFX_IDW_PANE_FIRST + 1, &context))
      return nullptr;
    return view;
  }
  // Counts occurrences of the text, reading the log anew at each call. The number equals that of
  // lines as long as the text stands once in a line.
  int LogLinesWith(const std::string& text) const {
    std::string log = ReadFile("log.txt");
    int n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }
  std::vector<LPARAM> refreshes_;
};

}  // namespace

// Every code of the frame's action table on the running frame, in an order where each row finds
// the state the rows before it left.
TEST_F(FrameActions, EveryActionCodeHasItsEffect) {
  // The upgrade program is a script that creates a file named after itself with ".ran" added. The
  // last row waits for SHUO.exe.ran as proof that it was run.
  const std::string upgrade = "#!/bin/sh\ntouch \"$0.ran\"\n";
  WriteFile("SHUO.exe", upgrade);
  WriteFile("SHUO.exe.sig", sim::SignWithUpgradeTestKey(upgrade));
  ASSERT_EQ(chmod((dir_ + "SHUO.exe").c_str(), 0755), 0);
  std::string profile = ReadFile(kTestProfile);
  // Ten is the length of "[System]" with its line end. The key that belongs to the signature goes
  // directly below that heading, and the profile is written before the frame opens.
  profile.replace(profile.find("[System]\r\n"), 10, "[System]\r\nUpgradeKey=" + sim::UpgradeTestKeyHex() + "\r\n");
  WriteFile(kTestProfile, profile);
  CMainFrame* frame = OpenLoggedIn();
  ASSERT_NE(frame, nullptr);

  // Keeps copies of what a request showed, because the checks run after the dialog or menu is
  // gone.
  struct Asked {
    AnswerKind kind;
    std::string text;
    UINT type;
    std::vector<UINT> commands;  // a popup menu's items
  };
  std::vector<Asked> asked;
  // Message boxes are answered No. That defers the upgrade in the first 260 row, while the last
  // row expects the installation in spite of it, since its box offers no choice.
  int boxAnswer = IDNO;
  SetAnswerer([&](const AnswerRequest& r) {
    Asked a{r.kind, static_cast<const char*>(r.text), r.type, {}};
    // A separator reports id 0, which is the 0 between the commands expected for menu 305.
    for (int i = 0; r.menu != nullptr && i < r.menu->GetMenuItemCount(); ++i) a.commands.push_back(r.menu->GetMenuItemID(i));
    asked.push_back(a);
    return r.kind == AnswerKind::kMessageBox ? boxAnswer : 0;
  });

  // Three different contracts from known positions, 1 and 2 in one table and 0 in the other, so a
  // mixed-up slot or list shows in the keys.
  const ST_ContractKey stock = KeyOf(g_pZqCodes[1], 1);
  const ST_ContractKey futures = KeyOf(g_pQhCodes[0], 0);
  const ST_ContractKey listed = KeyOf(g_pZqCodes[2], 2);
  auto* edits = new CarePzEdits;
  ASSERT_TRUE(edits->CreateMessageOnly());
  int subscriptions = 0;
  // Expects exactly one request more than at the start of the row, with the keys in the given
  // order: changed slots before the list. Bit n of the mask stands for slot n, so slots 0 and 1
  // give 0x03.
  auto expectSubscription = [&](uint8_t mask, std::vector<ST_ContractKey> keys) {
    ASSERT_EQ(service_->Requests(PKT_SUBSCRIBE), subscriptions + 1);
    SimSubscription s = service_->LastSubscription();
    EXPECT_EQ(s.slotMask, mask);
    EXPECT_EQ(s.listCountPlus3, 4) << "one contract in the list";
    ASSERT_EQ(s.keys.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_TRUE(SameWireKey(s.keys[i], keys[i])) << i;
  };
  auto expectNoSubscription = [&] { EXPECT_EQ(service_->Requests(PKT_SUBSCRIBE), subscriptions); };
  // A record that none of the click rows would select; if the pointer is unchanged, the click did
  // nothing.
  const ST_CodeRec* sentinel = &g_pZqCodes[5];
  CWnd* composite = nullptr;

  // One step of the table: before prepares the state and may be null, word and lParam go into
  // UM_ACTION, and check runs after the message has been handled.
  struct Row {
    const char* what;
    WPARAM word;
    LPARAM lParam;
    std::function<void()> before;
    std::function<void()> check;
  };
  const Row rows[] = {
      {"2: the list, no slot changed", ACT_QH_INIT_DONE, 0, [&] { AddSubscription(listed); },
       [&] { expectSubscription(0, {listed}); }},
      {"120 without a trade panel window: nothing", ACT_TRADEBAR, ACT_TRADEBAR_FOCUS, nullptr,
       [&] {
         EXPECT_TRUE(asked.empty());
         expectNoSubscription();
       }},
      {"200 on a slot without code record: nothing", ACT_STATUS_CLICK, 59146, [&] { g_pSelectedCode = sentinel; },
       [&] { EXPECT_EQ(g_pSelectedCode, sentinel); }},
      {"201 on a followed-variety pane: menu 305", ACT_STATUS_RCLICK, 59147, nullptr,
       [&] {
         // The slot is the pane id less 59146: 59147 gives slot 1, and 59150 in the next row gives
         // slot 4.
         EXPECT_EQ(frame->m_nCarePzMenuSlot, 1);
         ASSERT_EQ(asked.size(), 1u);
         EXPECT_EQ(asked[0].kind, AnswerKind::kPopupMenu);
         EXPECT_EQ(asked[0].type & TPM_RIGHTALIGN, TPM_RIGHTALIGN);
         EXPECT_EQ(asked[0].commands, (std::vector<UINT>{ID_CARE_PZ_SETTINGS, 0, ID_CARE_PZ_AS_CONTRACT_A,
                                                          ID_CARE_PZ_AS_CONTRACT_B}));
       }},
      {"201 on another pane: no menu", ACT_STATUS_RCLICK, 59150, nullptr,
       [&] {
         // The slot is recorded even though no menu follows.
         EXPECT_EQ(frame->m_nCarePzMenuSlot, 4);
         EXPECT_TRUE(asked.empty());
       }},
      {"260 answered No: deferred", ACT_UPGRADE_DONE, 0, nullptr,
       [&] {
         ASSERT_EQ(asked.size(), 1u);
         EXPECT_EQ(asked[0].text, "升级文件下载完毕, 现在安装吗?");
         EXPECT_EQ(asked[0].type & MB_YESNO, MB_YESNO);
         EXPECT_TRUE(frame->m_bUpgradeDeferred);
         // The deferral is also written to the configuration file, where the last row expects it
         // to be back at 0.
         EXPECT_EQ(GetPrivateProfileInt("Setup", "Update", -1, g_strCfgFile), 1u);
       }},
      {"261: the failure", ACT_UPGRADE_FAILED, 0, nullptr,
       [&] {
         ASSERT_EQ(asked.size(), 1u);
         EXPECT_EQ(asked[0].text, "升级文件下载失败!");
       }},
      {"265: the list", ACT_RESUBSCRIBE, 0, nullptr, [&] { expectSubscription(0, {listed}); }},
      {"266: the list", ACT_RESUBSCRIBE_SEND, 0, nullptr, [&] { expectSubscription(0, {listed}); }},
      {"270: the composite-field dialog in slot 3", ACT_COMPOSITE_DLG, 0, nullptr,
       [&] {
         // Kept for the next row, which compares it to prove that a second request does not build
         // another dialog.
         composite = frame->m_pModeless[MODELESS_COMPOSITE];
         // The cast yields null for a missing dialog as well as for one of another class, so one
         // check covers both.
         ASSERT_NE(dynamic_cast<CCompositeFieldDlg*>(composite), nullptr);
         EXPECT_TRUE(composite->IsWindowVisible());
         EXPECT_EQ(LogLinesWith("template 1092"), 0);
       }},
      {"270 again: the same dialog", ACT_COMPOSITE_DLG, 0, nullptr,
       [&] { EXPECT_EQ(frame->m_pModeless[MODELESS_COMPOSITE], composite); }},
      {"0x803 closes it", ModelessCloseCode(MODELESS_COMPOSITE), 0, nullptr,
       [&] { EXPECT_EQ(frame->m_pModeless[MODELESS_COMPOSITE], nullptr); }},
      {"273 with no report page: nothing", ACT_BLOCK_CHANGED, 7, nullptr,
       [&] {
         EXPECT_EQ(frame->GetActiveView(), frame->GetPageView(0));
         expectNoSubscription();
       }},
      {"300 is the grids' code: not logged", ACT_GRID_SORTED, 0, nullptr,
       [&] { EXPECT_EQ(LogLinesWith("code 300"), 0); }},
      {"999 unknown: logged", 999, 0, nullptr, [&] { EXPECT_EQ(LogLinesWith("UM_ACTION code 999"), 1); }},
      {"999 again: logged once", 999, 0, nullptr, [&] { EXPECT_EQ(LogLinesWith("UM_ACTION code 999"), 1); }},
      {"0x801 with OK: the comparison page, whose view class this test leaves unregistered", ACT_FLAG_OK | ModelessCloseCode(1), 0,
       [&] {
         // A bare message-only window is enough here: the close code needs something in the slot,
         // and the row looks at the page that follows.
         auto* dlg = new CWnd;
         ASSERT_TRUE(dlg->CreateMessageOnly());
         frame->m_pModeless[MODELESS_MULTI] = dlg;
       },
       [&] {
         EXPECT_EQ(frame->m_pModeless[MODELESS_MULTI], nullptr);
         // The page type changes even though no view class is found for it, so the description and
         // the view in the pane are checked separately.
         EXPECT_EQ(frame->m_curPage.type, PAGE_QH_COMPARE);
         EXPECT_NE(dynamic_cast<CBlankView*>(frame->GetActiveView()), nullptr) << "the pane keeps its view";
       }},
      {"0x802 with OK: two slots change, one request for them", ACT_FLAG_OK | ModelessCloseCode(2), 0,
       [&] {
         // Two slots get a contract and the others stay zero, equal to what is followed already,
         // so they do not count as changed.
         edits->edits[0] = {stock, "股票"};
         edits->edits[1] = {futures, "期货"};
         frame->m_pModeless[MODELESS_CARE_PZ] = edits;
       },
       [&] {
         expectSubscription(0x03, {stock, futures});
         EXPECT_EQ(frame->m_pModeless[MODELESS_CARE_PZ], nullptr);
         EXPECT_STREQ(g_carePz[0].szName, "股票");
         EXPECT_STREQ(g_carePz[1].szName, "期货");
         // The index is the position in the code table, 1 for the stock and 0 for the futures
         // contract. The click rows further down need these slots laid out.
         EXPECT_EQ(g_carePz[0].nIndex, 1) << "laid out";
         EXPECT_EQ(g_carePz[1].nIndex, 0);
         EXPECT_EQ(g_carePz[2].key.market, 0);
       }},
      {"0x802 with OK, only a name changed: no request", ACT_FLAG_OK | ModelessCloseCode(2), 0,
       [&] {
         // The first edits window left its slot when the previous row closed it, so a new one is
         // needed. It repeats both contracts and changes a single name, which is kept locally and
         // costs no request.
         auto* again = new CarePzEdits;
         ASSERT_TRUE(again->CreateMessageOnly());
         again->edits[0] = {stock, "新名"};
         again->edits[1] = {futures, "期货"};
         frame->m_pModeless[MODELESS_CARE_PZ] = again;
       },
       [&] {
         expectNoSubscription();
         EXPECT_STREQ(g_carePz[0].szName, "新名");
       }},
      {"200 on a laid-out futures slot: the active pane shows its contract", ACT_STATUS_CLICK, 59147,
       [&] { g_nKPeriod = 0; },
       [&] {
         EXPECT_EQ(g_pSelectedCode, &g_pQhCodes[0]);
         const ST_PageDesc* shown = frame->GetActivePage();
         ASSERT_NE(shown, nullptr);
         EXPECT_EQ(shown->type, PAGE_QH_TICK) << "the tick page of period 0";
         // The key is copied before its bytes are compared. Seven bytes cover the market and the
         // code; the index is compared by itself, with a unary plus that hands the macro a
         // temporary instead of a reference to the member.
         const ST_ContractKey key = shown->key;
         EXPECT_EQ(std::memcmp(&key, &futures, 7), 0);
         EXPECT_EQ(+key.index, +futures.index);
         EXPECT_EQ(g_nCodeInputMode, 0) << "the pick is used up";
         EXPECT_EQ(g_nCodeInputSel, -1);
       }},
      {"200 on a laid-out stock slot: the contract page keeps its kind and shows the stock", ACT_STATUS_CLICK,
       59146, nullptr,
       [&] {
         EXPECT_EQ(g_pSelectedCode, &g_pZqCodes[1]);
         const ST_PageDesc* shown = frame->GetActivePage();
         ASSERT_NE(shown, nullptr);
         EXPECT_EQ(shown->type, PAGE_QH_TICK);
         const ST_ContractKey key = shown->key;
         EXPECT_EQ(std::memcmp(&key, &stock, 7), 0);
         EXPECT_EQ(+key.index, +stock.index);
       }},
      {"2: the changed slots and the list", ACT_QH_INIT_DONE, 0, nullptr,
       [&] { expectSubscription(0x03, {stock, futures, listed}); }},
      {"260 when the server refuses this version: installs", ACT_UPGRADE_DONE, 0,
       [&] { g_serverVersions.nMinVersion = CLIENT_VERSION + 1; },
       [&] {
         ASSERT_EQ(asked.size(), 1u);
         EXPECT_EQ(asked[0].text, "升级文件下载完毕, 现在安装");
         // MB_OK is zero, so this says that the Yes/No bit is not set.
         EXPECT_EQ(asked[0].type & MB_YESNO, MB_OK);
         EXPECT_FALSE(frame->m_bUpgradeDeferred);
         EXPECT_EQ(GetPrivateProfileInt("Setup", "Update", -1, g_strCfgFile), 0u);
         EXPECT_TRUE(PumpMessagesUntil([this] { return Exists("SHUO.exe.ran"); }, kWaitMs)) << "the upgrade program runs";
         EXPECT_TRUE(PumpMessagesUntil([] { return g_pMainFrame == nullptr; }, kWaitMs)) << "closes without asking";
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    asked.clear();
    // Counted after the row before has been flushed, so a request of that row cannot be taken for
    // one of this row.
    subscriptions = service_->Requests(PKT_SUBSCRIBE);
    if (row.before) row.before();
    frame->SendMessage(UM_ACTION, row.word, row.lParam);
    // The installation closes the frame, so nothing after it is flushed.
    if (!frame->m_bCloseNoAsk) Flush(frame);
    row.check();
    // An ASSERT inside a lambda leaves just the lambda. Without this test the loop would go on
    // with rows whose starting state is missing.
    if (HasFatalFailure()) return;
  }
}

TEST_F(FrameActions, AfterAReconnectTheSubscriptionIsSentAgainAndPushesReachTheViews) {
  CMainFrame* frame = OpenLoggedIn();
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(AddRecordingView(frame), nullptr);
  const ST_ContractKey listed = KeyOf(g_pZqCodes[0], 0);
  AddSubscription(listed);
  int before = service_->Requests(PKT_SUBSCRIBE);

  server_->DropAll();
  ASSERT_TRUE(PumpMessagesUntil(
      [&] {
        // The size is tested before clients[0] is used, because the list is empty while the
        // terminal is still reconnecting.
        std::vector<int> clients = server_->LoggedInClients();
        return service_->Requests(PKT_SUBSCRIBE) > before && clients.size() == 1 && service_->Subscribed(clients[0]);
      },
      kWaitMs))
      << "the reconnected terminal subscribes again by itself";
  SimSubscription s = service_->LastSubscription();
  ASSERT_EQ(s.keys.size(), 1u);
  EXPECT_TRUE(SameWireKey(s.keys[0], listed));

  // The server may count the terminal as logged in before the frame has handled the event, so the
  // frame's own flag is awaited too before anything is pushed.
  ASSERT_TRUE(PumpMessagesUntil([] { return g_pMainFrame && g_pMainFrame->Session().m_bConnected; }, kWaitMs));
  refreshes_.clear();
  int16_t generation = g_nHqGeneration;
  ASSERT_EQ(service_->PushOnce(), 1);
  // Both signs are needed: the generation shows that the push was stored, and a recorded refresh
  // shows that it reached a view.
  ASSERT_TRUE(PumpMessagesUntil([&] { return g_nHqGeneration != generation && !refreshes_.empty(); }, kWaitMs));
  for (LPARAM l : refreshes_) EXPECT_EQ(l, 0) << "a push refreshes every pane";
}

// Without the dialog nothing but the profile names the server logged in to; a loss still fails over
// to the server related to it, not to the one an earlier login left as the current one.
TEST_F(FrameActions, ALoginWithTheRememberedPasswordFailsOverToTheRelatedServer) {
  QuoteServer second;
  second.AddAccount("guest", "guest");
  ASSERT_TRUE(second.Start());
  // The second server needs its own quote service, since the wait below also requires a filled
  // code table.
  QuoteService secondService(second, QuoteServiceOptions{});
  std::string profile = ReadFile(kTestProfile);
  const std::string one = "可选站数=1\r\n当前站=0";
  // Stations count from 0, so 1 is the server added at the end of the profile. The SvrRelate entry
  // names 0 and 1 together, which makes them partners for the failover.
  profile.replace(profile.find(one), one.size(), "可选站数=2\r\n当前站=1");
  WriteFile(kTestProfile, profile + "Name1=sim 2\r\nAddress1=127.0.0.1\r\nPort1=" + std::to_string(second.Port()) +
                              "\r\n[SvrRelate]\r\nRelateCnt=1\r\n0=0 1\r\n");
  // Deliberately not the server of this login. If the frame trusted this value, it would take
  // server 0 for the lost one and turn to its partner, the very server that was dropped.
  g_nCurServer = 0;
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(PumpMessagesUntil([&] { return second.LoggedInClients().size() == 1 && g_nZqCodes > 0; }, kWaitMs));
  for (const Asked& a : asked_) EXPECT_NE(a.kind, AnswerKind::kDialog) << "no login dialog";

  second.DropAll();
  ASSERT_TRUE(PumpMessagesUntil(
      [&] { return frame->Session().m_bConnected && server_->LoggedInClients().size() == 1; }, kWaitMs));
  EXPECT_EQ(g_nCurServer, 0);
  char current[8] = {};
  GetPrivateProfileString(QUOTE_SECTION, "当前站", "", current, sizeof current, g_strProfile);
  // The failover is also written to the profile; a missing entry would read as an empty string and
  // fail here.
  EXPECT_STREQ(current, "0");
  // The second server is a local object and ends with this body, before TearDown, so the frame is
  // closed while it still exists.
  CloseMainFrame();
}

TEST_F(FrameActions, ServerNoticesShowInTheirWindowOneAtATime) {
  CMainFrame* frame = OpenLoggedIn();
  ASSERT_NE(frame, nullptr);
  CFrameSession& session = frame->Session();
  ASSERT_EQ(service_->SendNotice("今日闭市后系统维护"), 1);
  ASSERT_TRUE(PumpMessagesUntil([&] { return session.m_pNoticeDlg && session.m_pNoticeDlg->IsWindowVisible(); }, kWaitMs));
  // The handle identifies the window for the rest of the test; later notices must reuse it.
  HWND first = session.m_pNoticeDlg->GetSafeHwnd();
  CString title, text;
  session.m_pNoticeDlg->GetWindowText(title);
  session.m_pNoticeDlg->GetDlgItemText(IDC_RICHMSG_TEXT, text);
  EXPECT_EQ(title, "主站消息");
  EXPECT_EQ(text, "今日闭市后系统维护");
  EXPECT_EQ(session.m_pProgressDlg, nullptr) << "the connect progress window closed with the initial data";

  // A flood: the open window takes the newest text, a few times a second at most.
  const int shown = session.m_nNoticesShown;
  const DWORD start = GetTickCount();
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(service_->SendNotice("通知" + std::to_string(i)), 1);
  ASSERT_EQ(service_->SendNotice("维护推迟"), 1);
  ASSERT_TRUE(PumpMessagesUntil(
      [&] {
        // A missing or rebuilt window ends the wait at once, and the checks below then fail
        // without using up the full time.
        if (session.m_pNoticeDlg == nullptr || session.m_pNoticeDlg->GetSafeHwnd() != first) return true;
        session.m_pNoticeDlg->GetDlgItemText(IDC_RICHMSG_TEXT, text);
        return text == "维护推迟";
      },
      kWaitMs));
  const DWORD elapsed = GetTickCount() - start;
  ASSERT_NE(session.m_pNoticeDlg, nullptr);
  EXPECT_EQ(session.m_pNoticeDlg->GetSafeHwnd(), first) << "the open window is updated, not rebuilt";
  EXPECT_EQ(text, "维护推迟");
  // The limit grows with the time taken: after three timer periods 2 + 6 = 8 updates are allowed
  // for 3001 notices. A slow machine therefore does not fail the test, but one update per notice
  // would.
  EXPECT_LE(session.m_nNoticesShown - shown, static_cast<int>(2 + 2 * elapsed / TIMER_NOTICE_MS)) << elapsed << " ms";

  // Its button only hides the window; the next notice shows it again.
  session.m_pNoticeDlg->SendMessage(WM_COMMAND, IDOK);
  ASSERT_FALSE(session.m_pNoticeDlg->IsWindowVisible());
  ASSERT_EQ(service_->SendNotice("维护结束"), 1);
  ASSERT_TRUE(PumpMessagesUntil([&] { return session.m_pNoticeDlg->IsWindowVisible(); }, kWaitMs));
  session.m_pNoticeDlg->GetDlgItemText(IDC_RICHMSG_TEXT, text);
  EXPECT_EQ(text, "维护结束");
  EXPECT_EQ(session.m_pNoticeDlg->GetSafeHwnd(), first);
}

TEST_F(FrameActions, AServerThatRefusesThisVersionSaysSoInTheProgressWindow) {
  // The reply names versions above the client's own, the last just one higher, which is enough for
  // a refusal.
  server_->SetLoginReply(0, CLIENT_VERSION + 10, CLIENT_VERSION + 1);
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  CFrameSession& session = frame->Session();
  ASSERT_TRUE(PumpMessagesUntil([&] { return session.m_pProgressDlg && session.m_pProgressDlg->GetText() == kRefusal; },
                                kWaitMs));
  EXPECT_TRUE(session.m_pProgressDlg->IsWindowVisible());
  // The refusal itself leaves the connection up, so the cancel below has something to cut.
  EXPECT_TRUE(session.m_bConnected);

  // Cancel disconnects, and the loss of the connection takes the window.
  session.m_pProgressDlg->SendMessage(WM_COMMAND, IDCANCEL);
  // The window must outlive its own button click. It merely turns the button into 关闭 and goes away
  // later, when the loss of the connection is handled.
  ASSERT_NE(session.m_pProgressDlg, nullptr);
  CString button;
  session.m_pProgressDlg->GetDlgItemText(IDCANCEL, button);
  EXPECT_EQ(button, "关闭");
  EXPECT_TRUE(PumpMessagesUntil([&] { return !session.m_bConnected && session.m_pProgressDlg == nullptr; }, kWaitMs));
}

TEST_F(FrameActions, CompanyDataRepliesReachTheirHandler) {
  CMainFrame* frame = OpenLoggedIn();
  ASSERT_NE(frame, nullptr);
  std::vector<int> clients = server_->LoggedInClients();
  ASSERT_EQ(clients.size(), 1u);
  uint8_t reply[16] = {};
  StoreLE<uint16_t>(reply, 0x0B10);
  // The tag lies at offset 8, and the same buffer is sent twice with different tags. The bytes not
  // set here stay zero, so the first packet is a head without items.
  StoreLE<int16_t>(reply + 8, 29169);
  ASSERT_TRUE(server_->Push(clients[0], reply, sizeof reply));
  StoreLE<int16_t>(reply + 8, 1);
  ASSERT_TRUE(server_->Push(clients[0], reply, sizeof reply));
  // Both packets are told, each once: a slow run may still have the second on its way after the first.
  ASSERT_TRUE(PumpMessagesUntil([this] { return LogLinesWith("company-information reply") >= 2; }, kWaitMs));
  // Handles what is still queued, so a line logged twice for one packet would be counted by the
  // exact check that follows.
  PumpMessages();
  EXPECT_EQ(LogLinesWith("company-information reply"), 2) << "a head without items and a foreign tag, once each";
}

TEST_F(FrameActions, ChartPanesCanCreateTheIndicatorsComputedInCode) {
  // Empties the list of makers first; indicators that can be created afterwards owe it to the
  // opening of the document.
  InstallTechObjMakers(nullptr, 0);
  ASSERT_NE(OpenDocument(), nullptr);
  // One indicator is asked for by name and the other by id, so both ways into the factory are
  // covered. The pointers take ownership of the objects returned.
  std::unique_ptr<CTechAnalysisObj> mike(CreateTechObjByName("MIKE2", 0));
  std::unique_ptr<CTechAnalysisObj> tow(CreateTechObjById(TA_ID_TOW, 0));
  ASSERT_NE(mike, nullptr);
  ASSERT_NE(tow, nullptr);
  EXPECT_EQ(mike->m_nId, TA_ID_MIKE);
  EXPECT_STREQ(tow->m_szName, "Tow");
}

TEST_F(FrameActions, ABlankPageReplacesTheActiveView) {
  CMainFrame* frame = OpenLoggedIn();
  ASSERT_NE(frame, nullptr);
  // The handle is noted, not the view pointer, because the view deletes itself when the page is
  // replaced.
  HWND old = frame->GetActiveView()->GetSafeHwnd();
  ST_PageDesc page = FreshPageDesc();
  page.type = PAGE_BLANK;
  ASSERT_EQ(frame->GoToPage(&page), 1);
  EXPECT_FALSE(IsWindow(old));
  auto* view = dynamic_cast<CBlankView*>(frame->GetActiveView());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(frame->GetPageView(0), view);
  EXPECT_EQ(frame->GetPageView(1), nullptr);
  // No view class is registered for this type, so GoToPage returns 0 and the blank view must stay
  // the active one.
  page.type = PAGE_QH_COMPARE;
  EXPECT_EQ(frame->GoToPage(&page), 0);
  EXPECT_EQ(frame->GetActiveView(), view);
}
