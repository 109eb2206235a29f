// 青砾信息论坛 in the running frame: a group's accounts from a text file become its team file, sealed
// for this user, with the lines that name no server left out; a file without a group or an account
// writes nothing and says so; the command is grey until the trade panel exists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/app_paths.h"
#include "core/code_tables.h"
#include "platform/afx/path.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_pump.h"
#include "res/help_ids.h"
#include "res/trade_bar_ids.h"
#include "tests/frame/terminal_fixture.h"
#include "trade/session/sfit_spi.h"
#include "trade/session/team_file.h"

namespace {

// Runs the group import through its menu command and reads the resulting team file back. SetUp
// defines one broker with two servers, numbered 0 and 1, and the account lines in the test are
// judged against these. Import writes the text to a file, hands its name to the open-file request
// and returns the message boxes shown. The trade panel has to be opened before the first import,
// since the command is grey until then.
class TeamImportInFrame : public TerminalFixture {
 protected:
  void SetUp() override {
    TerminalFixture::SetUp();
    WriteWorkingFolder();
    WriteFile("DiDerav.ini", "[TradeBroke]\r\n模拟期货=20 0001\r\n[TradeServers]\r\n模拟主站=0 127.0.0.1 7001 SIM1 SIM2\r\n"
                             "第二主站=0 127.0.0.1 7002 SIM1 SIM2\r\n");
    frame_ = OpenDocument();
    ASSERT_NE(frame_, nullptr);
    ASSERT_TRUE(PumpMessagesUntil([&] { return !frame_->Session().m_init.m_bNoZqData; }, kWaitMs));
  }
  void TearDown() override {
    CloseMainFrame();
    TerminalFixture::TearDown();
  }
  bool Enabled() {
    // Brings the grey states up to date first, so the state read next reflects the panel as it is
    // now.
    frame_->UpdateMenuBarNow();
    return (frame_->GetMenu()->GetMenuState(ID_IMPORT_GROUP_ACCOUNTS, MF_BYCOMMAND) & MF_GRAYED) == 0;
  }
  // Imports the file's text; the message boxes it showed.
  std::vector<std::string> Import(const std::string& text) {
    WriteFile("group.txt", text);
    std::vector<std::string> messages;
    SetAnswerer([&](const AnswerRequest& r) {
      if (r.kind == AnswerKind::kOpenFile) {
        *r.fileName = (dir_ + "group.txt").c_str();
        return IDOK;
      }
      if (r.kind == AnswerKind::kMessageBox) messages.emplace_back(r.text);
      return IDOK;
    });
    frame_->SendMessage(WM_COMMAND, ID_IMPORT_GROUP_ACCOUNTS, 0);
    // The callback refers to the local messages, so it must be taken away before this function
    // returns.
    SetAnswerer(nullptr);
    return messages;
  }
  std::string TeamPath(int group) const { return TeamFilePath(ResolvePath(static_cast<const char*>(g_strTradeDir2)), group); }
  CMainFrame* frame_ = nullptr;
};

const char kFailed[] = "原始组帐户信息文件有误, 组帐户信息导入失败!";

TEST_F(TeamImportInFrame, AGroupFileBecomesItsSealedTeamFile) {
  ASSERT_EQ(MenuCommandOf(frame_, {"帮助", "青砾信息论坛"}), ID_IMPORT_GROUP_ACCOUNTS);
  EXPECT_FALSE(Enabled()) << "offered only while the trade panel exists";
  dialogAnswer_ = IDCANCEL;
  frame_->SendMessage(WM_COMMAND, ID_TRADE_PANEL, 0);
  ASSERT_TRUE(IsWindow(frame_->m_wndTradeBar.GetSafeHwnd()));
  EXPECT_TRUE(Enabled());

  // Cleared first, so that finding it true afterwards can only come from this import.
  g_bGroupImported = false;
  // Accounts 880001, 880002 and 880004 survive. The line for 880003 names server 9, which does not
  // exist, and the one-field line and the run of 300 letters lack the three fields. The line
  // starting with a semicolon is no account either.
  const std::vector<std::string> messages = Import(
      "; 我的组\r\n#组 7\r\n880001 111111 0 1.5\r\n880002 222222 1\r\n880003 333333 9\r\n只有一个字段\r\n"
      "880004 444444 0\r\n" + std::string(300, 'x') + "\r\n");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("组帐户信息导入成功"), std::string::npos);
  EXPECT_TRUE(g_bGroupImported);
  std::vector<ST_TeamLine> lines;
  ASSERT_TRUE(ReadTeamFile(TeamPath(7), lines));
  ASSERT_EQ(lines.size(), 3u) << "a line naming no server, or without three fields, is left out";
  const struct {
    const char* user;
    const char* password;
    int server;
    float weight;
  } want[] = {{"880001", "111111", 0, 1.5f}, {"880002", "222222", 1, 0.0f}, {"880004", "444444", 0, 0.0f}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(lines[i].userId, want[i].user);
    EXPECT_EQ(lines[i].password, want[i].password);
    EXPECT_EQ(lines[i].server, want[i].server);
    EXPECT_EQ(lines[i].name, "_");
    // The character '0' is 48, so the low byte holds that one mark and the other seven bytes are
    // zero.
    EXPECT_EQ(lines[i].marks, uint64_t{'0'}) << "the SHFE trading code only";
    // The file keeps the weight as raw float bits, so the expected value is copied into an integer
    // and compared exactly. A line without a weight, as for 880002, gives 0.0 and so all bits
    // zero.
    uint32_t bits;
    std::memcpy(&bits, &want[i].weight, 4);
    EXPECT_EQ(lines[i].weightBits, bits);
    EXPECT_NE(lines[i].accountId, 0);
  }
  EXPECT_NE(lines[0].accountId, lines[1].accountId);
  EXPECT_EQ(ReadFile(TeamPath(7)).find("111111"), std::string::npos) << "no password in clear";

  // Each text fails for one reason. In the third, server 5 does not exist and the other account is
  // commented out; in the fourth, the password has 14 characters.
  const struct {
    const char* name;
    std::string text;
  } refused[] = {{"no group", "880001 111111 0\r\n"},
                 {"a group out of range", "#组 100\r\n880001 111111 0\r\n"},
                 {"no account", "#组 8\r\n880001 111111 5\r\n; 880002 222222 0\r\n"},
                 {"a password too long", "#组 8\r\n880001 12345678901234 0\r\n"},
                 {"empty", ""}};
  for (const auto& c : refused) {
    // Comparing whole vectors demands exactly one message box, with exactly the failure text.
    EXPECT_EQ(Import(c.text), std::vector<std::string>{kFailed}) << c.name;
    // Group 8 is the one two of the cases name. Group 7 would not do, as its file is already there
    // from the import above.
    EXPECT_FALSE(std::filesystem::exists(TeamPath(8))) << c.name;
  }
}

}  // namespace
