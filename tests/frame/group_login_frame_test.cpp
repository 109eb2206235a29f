// A group logs in from its team file through the running panel's login box: gateway and CTP
// members together under one wait box, a member already in skipped and said, ids two records would
// share made fresh; a file that is damaged or does not start with the typed account logs nothing in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/app_paths.h"
#include "platform/ctp/trader_api.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_pump.h"
#include "res/trade_bar_ids.h"
#include "res/trade_ids.h"
#include "sim/ctp_front.h"
#include "sim/gateway_server.h"
#include "sim/order_matching.h"
#include "tests/frame/terminal_fixture.h"
#include "trade/session/exchange_status.h"
#include "trade/session/team_file.h"
#include "trade/ui/trade_bar.h"

namespace {

// Closed states are not told in the late evening, so the run takes a time zone in which it is midday.
void RunAtMidday() {
  const time_t now = time(nullptr);
  tm utc{};
  gmtime_r(&now, &utc);
  // In a POSIX TZ string the number is what is added to local time to get UTC, so it is the UTC
  // hour minus 12. At 20:00 UTC this gives "UTC8" and local 12:00; at 03:00 it gives "UTC-9",
  // again 12:00.
  const std::string zone = "UTC" + std::to_string(utc.tm_hour - 12);
  setenv("TZ", zone.c_str(), 1);
  tzset();
}

// Builds one team line. snprintf cuts texts that are too long and always terminates them; broker
// and server are positions in the lists that SetUp writes to DiDerav.ini.
ST_TradeAccount Member(uint8_t broker, const char* user, const char* password, int16_t server, uint16_t id) {
  ST_TradeAccount a;
  a.broker = broker;
  std::snprintf(a.userId, sizeof a.userId, "%s", user);
  std::snprintf(a.password, sizeof a.password, "%s", password);
  std::snprintf(a.name, sizeof a.name, "%s", "_");
  a.server = server;
  a.accountId = id;
  return a;
}

// Runs the frame against a simulated gateway and a simulated CTP front. A test writes a team file,
// then calls LogIn; the answerer types the stored texts into the login box and collects message
// boxes in told_. Results are read from the trade bar, its message ring and the servers' login
// counters.
class GroupLoginInFrame : public TerminalFixture {
 protected:
  void SetUp() override {
    // The base goes first because the gateway's quotes are taken from the market of service_.
    TerminalFixture::SetUp();
    CtpApiSettings settings;
    settings.reconnectDelayMs = 50;
    settings.queriesPerSecond = 1000;
    SetCtpApiSettings(settings);
    RunAtMidday();
    sim::GatewayOptions options;
    options.quotes = sim::MarketQuotes(service_->Market());
    gateway_ = std::make_unique<sim::SimGateway>(options);
    ASSERT_TRUE(gateway_->Start());
    ASSERT_TRUE(front_.Start(0));
    WriteWorkingFolder();
    // Written once both servers run, since their ports go into it, and before the frame opens.
    // Position 0 in each list is the gateway's entry and position 1 the CTP one; the front's
    // address stands in the section named after its server.
    WriteFile("DiDerav.ini", "[TradeBroke]\r\n模拟期货=20 0001\r\n模拟CTP=80 9999\r\n[TradeServers]\r\n模拟主站=0 127.0.0.1 " +
                                 std::to_string(gateway_->Port()) + " SIM1 SIM2\r\n模拟前置=1 127.0.0.1 0 S1 S2\r\n"
                                 "[模拟前置]\r\n1=tcp://127.0.0.1:" + std::to_string(front_.Port()) + "\r\n");
    for (uint8_t& state : g_abExchangeState) state = 8;
    frame_ = OpenDocument();
    ASSERT_NE(frame_, nullptr);
    ASSERT_TRUE(PumpMessagesUntil([&] { return !frame_->Session().m_init.m_bNoZqData; }, kWaitMs));
    // The answerer reads user_, password_ and group_ when a box appears, not when it is installed,
    // so one installation serves every LogIn of a test.
    SetAnswerer([this](const AnswerRequest& r) {
      if (r.kind == AnswerKind::kMessageBox) told_.push_back(static_cast<const char*>(r.text));
      if (r.kind == AnswerKind::kDialog && r.dialog->m_nIDTemplate == IDD_TRADE_LOGIN) {
        r.dialog->GetDlgItem(static_cast<int>(IDC_TRADE_LOGIN_ACCOUNT))->SetWindowText(user_.c_str());
        r.dialog->SetDlgItemText(static_cast<int>(IDC_TRADE_LOGIN_PASSWORD), password_.c_str());
        r.dialog->SetDlgItemText(static_cast<int>(IDC_TRADE_LOGIN_GROUP), group_.c_str());
      }
      return IDOK;
    });
  }
  void TearDown() override {
    // The exchange states are global and outlive the frame, so they are cleared here for whichever
    // test runs next.
    std::memset(g_abExchangeState, 0, sizeof g_abExchangeState);
    CloseMainFrame();
    if (gateway_) gateway_->Stop();
    TerminalFixture::TearDown();
  }
  std::string Folder() const {
    const std::string folder = static_cast<const char*>(g_strTradeDir2);
    std::filesystem::create_directories(folder);
    return folder;
  }
  // The three texts must be stored before the box opens. The first call opens the panel by its
  // command, which brings up the login box too; once the bar has a window, its login is called
  // directly.
  void LogIn(const std::string& user, const std::string& password, const std::string& group) {
    user_ = user;
    password_ = password;
    group_ = group;
    if (IsWindow(frame_->m_wndTradeBar.GetSafeHwnd())) frame_->m_wndTradeBar.Login().Login();
    else frame_->SendMessage(WM_COMMAND, ID_TRADE_PANEL, 0);
  }
  bool RingHas(const std::string& part) {
    const CTradeMsgRing& ring = frame_->m_wndTradeBar.Ring();
    for (int i = 0; i < ring.Size(); ++i)
      if (std::string(ring.Entry(i).text).find(part) != std::string::npos) return true;
    return false;
  }
  // Counts every record whose login has not failed, including those still under way.
  int LiveAccounts() {
    CTradeBar& bar = frame_->m_wndTradeBar;
    int n = 0;
    for (int i = 0; i < bar.AccountCount(); ++i) n += bar.AccountAt(i)->state != ACC_STATE_LOGIN_FAILED;
    return n;
  }

  std::unique_ptr<sim::SimGateway> gateway_;
  sim::SimCtpFront front_;
  CMainFrame* frame_ = nullptr;
  std::vector<std::string> told_;
  std::string user_, password_, group_;
};

TEST_F(GroupLoginInFrame, AGatewayAndCtpGroupLogsInFromItsTeamFile) {
  // Two lines share id 7; the last names no server.
  const ST_TradeAccount team[] = {Member(0, "880001", "111111", 0, 7), Member(0, "880002", "222222", 0, 7),
                                  Member(1, "100002", "222222", 1, 2), Member(0, "880009", "999999", 5, 9)};
  // The list has servers 0 and 1 only, so the fourth line's server 5 matches none and three
  // accounts remain.
  ASSERT_TRUE(WriteTeamFile(Folder(), 1, team, 4));

  LogIn("880001", "111111", "1");
  CTradeBar& bar = frame_->m_wndTradeBar;
  ASSERT_TRUE(IsWindow(bar.GetSafeHwnd()));
  EXPECT_TRUE(PumpMessagesUntil([&] { return bar.LoginWait().group == 1; }, kWaitMs)) << "one wait box for the group";
  ASSERT_TRUE(PumpMessagesUntil([&] { return RingHas("组交易登录全部成功(共3个帐户)"); }, kWaitMs))
      << "the line naming no server is left out";
  EXPECT_FALSE(bar.LoginWait().open);
  // Two gateway logins and one at the front make up the three accounts.
  EXPECT_EQ(gateway_->Logins(), 2);
  EXPECT_EQ(front_.Logins(), 1);
  std::set<uint16_t> ids;
  for (int i = 0; i < bar.AccountCount(); ++i) {
    EXPECT_EQ(bar.AccountAt(i)->group, 1);
    EXPECT_TRUE(bar.AccountAt(i)->loginResult & ACC_LOGIN_OK);
    const uint16_t id = bar.AccountAt(i)->accountId;  // the record is packed: no reference into it
    ids.insert(id);
  }
  // Had both lines kept id 7, the set would hold only 7 and 2.
  EXPECT_EQ(ids.size(), 3u) << "no two records answer to one id";
  EXPECT_EQ(ids.count(0), 0u);
  EXPECT_EQ(std::count(told_.begin(), told_.end(), "组登录失败!"), 0);
}

TEST_F(GroupLoginInFrame, AMemberAlreadyInIsSkippedAndABadFileLogsNothingIn) {
  const ST_TradeAccount team[] = {Member(0, "880001", "111111", 0, 7), Member(0, "880002", "222222", 0, 8)};
  ASSERT_TRUE(WriteTeamFile(Folder(), 2, team, 2));
  // Group 0 logs in the typed account alone, so one record is expected.
  LogIn("880002", "222222", "0");
  CTradeBar& bar = frame_->m_wndTradeBar;
  ASSERT_TRUE(PumpMessagesUntil([&] { return bar.AccountCount() == 1 && bar.AccountAt(0)->loginResult & ACC_LOGIN_OK; },
                                kWaitMs));

  // A damaged file, a first line another than the typed account, a wrong password, a missing file.
  std::ifstream in(TeamFilePath(Folder(), 2), std::ios::binary);
  std::string damaged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(damaged.size(), 110u);
  // XOR with a nonzero value is sure to change the byte, while the file's length and its first
  // line stay as they were.
  damaged[damaged.size() - 3] ^= 0x55;
  // The temporary stream closes at the end of the statement, so the copy is complete before a
  // login reads it. It becomes group 3; group 2's file stays intact for the later cases.
  std::ofstream(TeamFilePath(Folder(), 3), std::ios::binary) << damaged;
  const struct {
    const char* user;
    const char* password;
    const char* group;
  } refused[] = {{"880001", "111111", "3"}, {"880003", "333333", "2"}, {"880001", "999999", "2"}, {"880001", "111111", "4"}};
  for (const auto& c : refused) {
    told_.clear();
    const int logins = gateway_->Logins();
    LogIn(c.user, c.password, c.group);
    EXPECT_EQ(told_, std::vector<std::string>{"组登录失败!"}) << c.user << " " << c.group;
    // A refused attempt may leave its record for a moment; the wait ends when only 880002 remains.
    ASSERT_TRUE(PumpMessagesUntil([&] { return bar.AccountCount() == 1; }, kWaitMs)) << "the record goes";
    EXPECT_EQ(gateway_->Logins(), logins);
  }
  LogIn("880001", "111111", "2");
  ASSERT_TRUE(PumpMessagesUntil([&] { return RingHas("880002 已登录, 组登录跳过该帐户"); }, kWaitMs));
  // One login came from 880002 alone and one from 880001 now, hence 2, while the ring's total
  // counts just the one account this group login added.
  ASSERT_TRUE(PumpMessagesUntil([&] { return gateway_->Logins() == 2 && !bar.LoginWait().open; }, kWaitMs));
  EXPECT_EQ(LiveAccounts(), 2) << "the member in already is not added twice";
  EXPECT_TRUE(RingHas("组交易登录全部成功(共1个帐户)"));

  told_.clear();
  LogIn("880001", "111111", "100");
  EXPECT_FALSE(told_.empty()) << "groups end at 99";
}

}  // namespace
