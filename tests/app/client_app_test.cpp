/*
 * Starts the terminal application in a test folder of its own and checks what a start opens,
 * refuses, repairs or reports. The ClientApp tests prepare the folder, call InitInstance and
 * compare the frame and the questions recorded in asked_. The SingleInstance tests use the folder
 * lock directly, with several holders in one process. Anything that arrives through the event loop
 * needs PumpMessagesUntil before it can be checked.
 */
#include "app/client_app.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/single_instance.h"
#include "frame/main_frame.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/win_app.h"
#include "core/app_paths.h"
#include "core/code_tables.h"
#include "terminal_fixture.h"

namespace {

// Makes the test folder the working directory before the application object exists, and names the
// test profile before any InitInstance reads it. TearDown goes the other way: frame, application,
// old working directory, and the base fixture last.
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
  // WriteWorkingFolder is not called here, so the start finds no main settings file.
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
  // The code tables are not expected to be full when InitInstance returns; they fill while
  // messages are pumped, so the test waits for both.
  EXPECT_TRUE(PumpMessagesUntil([] { return g_nZqCodes > 0 && g_nQhCodes > 0; }, kWaitMs));
  // Qt's own file dialog speaks Chinese: its places, its columns and its button.
  const struct {
    const char* context;
    const char* english;
  } words[] = {{"QFileSystemModel", "Computer"}, {"QFileSystemModel", "Name"}, {"QFileSystemModel", "Size"},
               {"QFileDialog", "&Open"}};
  for (const auto& w : words) {
    // translate returns the English text itself when no translation is loaded, so a different text
    // proves one is. The second check asks for at least one character from U+4E00 up, where the
    // common Chinese characters begin.
    const QString shown = QCoreApplication::translate(w.context, w.english);
    EXPECT_NE(shown, QString::fromLatin1(w.english)) << w.context << " " << w.english;
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](QChar c) { return c.unicode() >= 0x4E00; })) << w.english;
  }
}

// The standard new and open commands reach the application's handlers through the frame; both
// renew the one document in the frame it has, and a file that cannot be read is reported.
TEST_F(ClientApp, FileNewAndOpenRenewTheDocumentInItsFrame) {
  WriteWorkingFolder();
  ASSERT_TRUE(app_->InitInstance());
  CMainFrame* frame = g_pMainFrame;
  ASSERT_NE(frame, nullptr);
  // Kept so that the end of the test can tell whether this very window survived, not just that
  // some view exists.
  HWND view = frame->GetPageView(0)->GetSafeHwnd();
  std::string fileToOpen;
  std::vector<std::string> asked;
  // Logs file dialogs as "open? " with their caption and message boxes by their text, so one list
  // shows the order of both. An empty fileToOpen plays the user who cancels.
  SetAnswerer([&](const AnswerRequest& r) {
    asked.push_back(r.kind == AnswerKind::kOpenFile ? "open? " + std::string(r.caption) : std::string(r.text));
    if (r.kind != AnswerKind::kOpenFile) return IDOK;
    *r.fileName = fileToOpen.c_str();
    return fileToOpen.empty() ? IDCANCEL : IDOK;
  });
  frame->SendMessage(WM_COMMAND, ID_FILE_NEW);
  frame->SendMessage(WM_COMMAND, ID_FILE_OPEN);  // cancelled
  fileToOpen = dir_ + "missing.scr";
  frame->SendMessage(WM_COMMAND, ID_FILE_OPEN);
  fileToOpen = dir_ + "viDadevi.cfg";
  frame->SendMessage(WM_COMMAND, ID_FILE_OPEN);
  // New asks nothing and the cancelled open asks once. The missing file adds a question and a
  // failure message, and the readable file a question alone: four entries.
  EXPECT_EQ(asked, (std::vector<std::string>{"open? 打开", "open? 打开", "打开文档失败。", "open? 打开"}));
  EXPECT_EQ(g_pMainFrame, frame) << "one frame throughout";
  EXPECT_TRUE(IsWindow(view)) << "and its view";
  EXPECT_EQ(frame->GetPageView(1), nullptr);
  CloseMainFrame();  // while the answerer's captures still live
}

TEST_F(ClientApp, ASecondTerminalInTheSameFolderEndsSilently) {
  WriteWorkingFolder();
  // Held by another object in this same process, which is enough for the application's own attempt
  // to find the folder taken.
  CSingleInstance running(dir_);
  ASSERT_EQ(running.Acquire(), CSingleInstance::Result::kAcquired);
  EXPECT_FALSE(app_->InitInstance());
  // Silent means that no message box was shown, not only that the start was refused.
  EXPECT_TRUE(asked_.empty());
  EXPECT_EQ(g_pMainFrame, nullptr);
}

TEST_F(ClientApp, AFolderThatCannotHoldTheLockEndsTheStartSayingWhy) {
  WriteWorkingFolder();
  // A directory under the lock file's name keeps the lock from being opened as a file.
  std::filesystem::create_directories(dir_ + ".shuohe.lock");
  EXPECT_FALSE(app_->InitInstance());
  ASSERT_EQ(asked_.size(), 1u);
  // rfind from position 0 tests the beginning only, since the reason after the colon comes from
  // the system.
  EXPECT_EQ(asked_[0].text.rfind("无法在工作目录 " + dir_ + " 建立锁文件: ", 0), 0u) << asked_[0].text;
  EXPECT_EQ(g_pMainFrame, nullptr);
}

// A kill during a save left a temporary; the next start, holding the folder, takes it away.
TEST_F(ClientApp, TheStartRemovesTemporariesThatAKilledSaveLeft) {
  WriteWorkingFolder();
  std::filesystem::create_directories(dir_ + "DiDerav");
  // Two leftovers, one of them in a subfolder, have text after ".tmp~" and must go. The user's
  // file ends right at the tilde and must stay, so the suffix is what tells them apart.
  WriteFile("viDadevi.cfg.tmp~k1ll3d", "half");
  WriteFile("DiDerav/TaMsg.dat.tmp~k1ll3d", "half");
  WriteFile("notes.tmp~", "the user's");
  ASSERT_TRUE(app_->InitInstance());
  EXPECT_FALSE(Exists("viDadevi.cfg.tmp~k1ll3d"));
  EXPECT_FALSE(Exists("DiDerav/TaMsg.dat.tmp~k1ll3d"));
  EXPECT_TRUE(Exists("notes.tmp~"));
}

// A profile past any sane size is refused as damaged, named once, and the start goes on without it.
TEST_F(ClientApp, AnOversizedProfileIsNamedAsDamagedAndNotRead) {
  WriteWorkingFolder();
  // 4 MB is 4194304 bytes, so the file has 4194404. The padding follows the profile's real
  // content, so size alone is the ground for refusing it.
  const size_t size = (size_t{4} << 20) + 100;
  WriteFile(kTestProfile, ReadFile(kTestProfile) + std::string(size - ReadFile(kTestProfile).size(), ';'));
  ASSERT_TRUE(app_->InitInstance());
  const std::string told = "配置文件 " + dir_ + kTestProfile + " 已损坏(" + std::to_string(size) + " 字节, 超过 4 MB), 未读取";
  int named = 0;
  // Counts only the messages that name the profile, so others during the start do not disturb the
  // check.
  for (const Asked& a : asked_) named += a.text.find(kTestProfile) != std::string::npos;
  EXPECT_EQ(named, 1);
  EXPECT_TRUE(std::any_of(asked_.begin(), asked_.end(), [&](const Asked& a) { return a.text == told; }));
}

TEST_F(ClientApp, MultiRunGuardLetsASecondTerminalStart) {
  CSingleInstance running(dir_);
  ASSERT_EQ(running.Acquire(), CSingleInstance::Result::kAcquired);
  // The folder gets this profile but no main settings file. A start stopped by the lock would ask
  // nothing, so the single message shows that the guard value let it pass the lock.
  WriteFile(kTestProfile, "[System]\r\nVqMultiRun=" + std::to_string(MULTI_RUN_GUARD) + "\r\n");
  EXPECT_FALSE(app_->InitInstance());
  ASSERT_EQ(asked_.size(), 1u) << "it went on to look for viDadevi.cfg";
}

// The inner block ends the first holder's life, and the acquire after it shows that the lock goes
// with its holder. Another folder can be held at the same time and has a different server name.
TEST(SingleInstance, OneHolderPerFolderUntilItEnds) {
  TempDir a("instance-a-"), b("instance-b-");
  std::string folderA = a.Path().string() + "/";
  std::string folderB = b.Path().string() + "/";
  {
    CSingleInstance first(folderA);
    ASSERT_EQ(first.Acquire(), CSingleInstance::Result::kAcquired);
    CSingleInstance second(folderA);
    EXPECT_EQ(second.Acquire(), CSingleInstance::Result::kRunning);
    CSingleInstance other(folderB);
    EXPECT_EQ(other.Acquire(), CSingleInstance::Result::kAcquired);
    EXPECT_NE(first.ServerName(), other.ServerName());
  }
  {
    CSingleInstance after(folderA);
    EXPECT_EQ(after.Acquire(), CSingleInstance::Result::kAcquired);
  }
}

// A later start asks the running terminal, through the folder's local socket, to show its window;
// a caller that asks anything else, or nothing, changes nothing.
TEST(SingleInstance, ALaterStartBringsTheRunningTerminalsWindowBack) {
  TempDir folder("instance-raise-");
  CSingleInstance running(folder.Path().string() + "/");
  ASSERT_EQ(running.Acquire(), CSingleInstance::Result::kAcquired);
  QWidget window;
  window.showMinimized();
  ASSERT_TRUE(window.isMinimized());

  // The running instance's local socket lies in Qt's temporary directory under its server name.
  const std::string path = QDir::tempPath().toStdString() + "/" + running.ServerName();
  // One stranger sends a wrong word; the other connects and closes without a byte.
  for (const std::string& stranger : {std::string("lower\n"), std::string()}) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The structure was zeroed, so the copied path is followed by a terminator.
    std::memcpy(address.sun_path, path.data(), path.size());
    ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
    if (!stranger.empty()) {
      // MSG_NOSIGNAL turns a peer that has already closed into a failed send, where a signal would
      // end the test program.
      ASSERT_EQ(::send(fd, stranger.data(), stranger.size(), MSG_NOSIGNAL), static_cast<ssize_t>(stranger.size()));
    }
    ::close(fd);
  }
  // The condition is never true, so this pumps for the full 200 ms and gives the strangers'
  // connections time to be handled. Without it the next check could pass simply because nothing
  // had been read yet.
  PumpMessagesUntil([] { return false; }, 200);
  EXPECT_TRUE(window.isMinimized()) << "only a raise request raises";

  CSingleInstance later(folder.Path().string() + "/");
  EXPECT_EQ(later.Acquire(), CSingleInstance::Result::kRunning);
  // The refused Acquire has sent the request, but the running instance lives on this same thread
  // and acts on it only while messages are pumped.
  EXPECT_TRUE(PumpMessagesUntil([&] { return !window.isMinimized(); }, 5000));
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask drops the file type bits; 0600 leaves reading and writing to the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "only the user may ask";
}

// Only a lock another terminal holds means "already running"; a folder that cannot take the lock
// file says so, naming the folder.
TEST(SingleInstance, AFolderThatCannotHoldTheLockIsNotTakenForARunningTerminal) {
  TempDir temp("instance-bad-");
  const std::string root = temp.Path().string();
  // The unnamed stream is closed at the end of the statement, so the file is complete before it is
  // used as a folder.
  std::ofstream(root + "/plain") << "x";
  std::filesystem::create_directories(root + "/dir-lock/.shuohe.lock");
  // Three ways to fail: the folder does not exist, its path is a plain file, and a directory sits
  // where the lock file belongs. Each must give kFolderFailed, not kRunning, which would end a
  // start without a word.
  for (const std::string& folder : {root + "/missing/", root + "/plain/", root + "/dir-lock/"}) {
    CSingleInstance instance(folder);
    EXPECT_EQ(instance.Acquire(), CSingleInstance::Result::kFolderFailed) << folder;
    EXPECT_NE(instance.FolderError().find(folder), std::string::npos) << instance.FolderError();
  }
}
