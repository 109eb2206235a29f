#include "app/client_app.h"

#include <memory>
#include <string>

#include "app/single_instance.h"
#include "frame/main_frame.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/win_app.h"
#include "core/app_paths.h"
#include "core/code_tables.h"
#include "terminal_fixture.h"

namespace {

class ClientApp : public TerminalFixture {
 protected:
  void SetUp() override {
    TerminalFixture::SetUp();
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    cwd_ = cwd;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    app_ = std::make_unique<CClientApp>();
    app_->m_strProfileName = kTestProfile;
  }
  void TearDown() override {
    CloseMainFrame();
    app_.reset();
    ASSERT_EQ(chdir(cwd_.c_str()), 0);
    TerminalFixture::TearDown();
  }
  std::string cwd_;
  std::unique_ptr<CClientApp> app_;
};

}  // namespace

TEST_F(ClientApp, MissingMainSettingsFileEndsTheProgramWithAFailureAndItsPath) {
  EXPECT_NE(RunWinApp(app_.get()), 0) << "the entry reports the refused start to the shell";
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].kind, AnswerKind::kMessageBox);
  EXPECT_EQ(asked_[0].text, dir_ + "viDadevi.cfg 不存在!");
  EXPECT_EQ(g_pMainFrame, nullptr);
}

TEST_F(ClientApp, OpensTheFrameWithItsTitleAndLogsIn) {
  WriteWorkingFolder();
  ASSERT_TRUE(app_->InitInstance());
  ASSERT_NE(g_pMainFrame, nullptr);
  EXPECT_EQ(app_->m_pMainWnd, g_pMainFrame);
  CString title;
  g_pMainFrame->GetWindowText(title);
  EXPECT_EQ(title, "青砾朔禾 测试");
  EXPECT_TRUE(g_pMainFrame->IsWindowVisible());
  // The start formed the paths of the files from the working folder.
  const struct {
    const CString& path;
    const char* name;
  } paths[] = {
      {g_strCfgFile, "viDadevi.cfg"},   {g_strXdDeclare, "XdDeclare.txt"}, {g_strDeclare, "Declare.txt"},
      {g_strBlkAttrCfg, "BlkAttr.cfg"}, {g_strBlkIdSysCfg, "BlkIdSys.cfg"}, {g_strAdHeadPage, "ad/head00.htm"},
      {g_strAdTailPage, "ad/tail00.htm"},   {g_strTradeDir2, "DiDerav2/"},     {g_strDataDir, "data\\"},
  };
  for (const auto& p : paths) EXPECT_EQ(p.path, (dir_ + p.name).c_str()) << p.name;
  EXPECT_TRUE(PumpMessagesUntil([] { return g_nZqCodes > 0 && g_nQhCodes > 0; }, kWaitMs));
}

TEST_F(ClientApp, ASecondTerminalInTheSameFolderEndsSilently) {
  WriteWorkingFolder();
  CSingleInstance running(dir_);
  ASSERT_TRUE(running.Acquire());
  EXPECT_FALSE(app_->InitInstance());
  EXPECT_TRUE(asked_.empty());
  EXPECT_EQ(g_pMainFrame, nullptr);
}

TEST_F(ClientApp, MultiRunGuardLetsASecondTerminalStart) {
  CSingleInstance running(dir_);
  ASSERT_TRUE(running.Acquire());
  WriteFile(kTestProfile, "[System]\r\nVqMultiRun=" + std::to_string(MULTI_RUN_GUARD) + "\r\n");
  EXPECT_FALSE(app_->InitInstance());
  ASSERT_EQ(asked_.size(), 1u) << "it went on to look for viDadevi.cfg";
}

TEST(SingleInstance, OneHolderPerFolderUntilItEnds) {
  TempDir a("instance-a-"), b("instance-b-");
  std::string folderA = a.Path().string() + "/";
  std::string folderB = b.Path().string() + "/";
  {
    CSingleInstance first(folderA);
    ASSERT_TRUE(first.Acquire());
    CSingleInstance second(folderA);
    EXPECT_FALSE(second.Acquire());
    CSingleInstance other(folderB);
    EXPECT_TRUE(other.Acquire());
    EXPECT_NE(first.ServerName(), other.ServerName());
  }
  {
    CSingleInstance after(folderA);
    EXPECT_TRUE(after.Acquire());
  }
}
