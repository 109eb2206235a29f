// The upgrade download over loopback against the simulator's upgrade server: only a complete,
// signed program is taken; 404, a cut transfer, a wrong signature, a stall, endless redirects, a
// foreign scheme and a missing key leave nothing behind. Then in the running frame: 软件升级
// installs the simulator's upgrade, a bad one is told and removed, the close ends a running one,
// and a pending one is checked again before it runs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/app_paths.h"
#include "core/messages.h"
#include "core/quote_session.h"
#include "frame/upgrade_download.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/shell.h"
#include "res/help_ids.h"
#include "sim/upgrade_server.h"
#include "tests/frame/terminal_fixture.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The port is read from the running server, so callers start it first. The address begins with the
// four characters "http", which the table test below cuts off to try another scheme.
std::string Url(const sim::SimUpgradeServer& s) { return "http://127.0.0.1:" + std::to_string(s.Port()) + "/SHUO.exe"; }

// Directory order is unspecified, so callers look only at the number of names or at an empty
// result.
std::vector<std::string> Files(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

}  // namespace

TEST(UpgradeDownload, OnlyACompleteSignedProgramIsTakenAndEveryFaultLeavesNothing) {
  // 300 KiB is 307,200 bytes, well under the 1,048,576 allowed by maxBytes below, so the size
  // limit decides none of these rows.
  const std::string program(300 * 1024, 'p');
  const struct {
    const char* name;
    sim::UpgradeFault fault;
    bool withKey;
    const char* scheme;  // replaces "http" of the address when set
    UpgradeOutcome outcome;
  } cases[] = {
      {"signed", sim::UpgradeFault::kNone, true, nullptr, UpgradeOutcome::kDone},
      {"404", sim::UpgradeFault::kNotFound, true, nullptr, UpgradeOutcome::kFailed},
      {"cut", sim::UpgradeFault::kCut, true, nullptr, UpgradeOutcome::kFailed},
      {"bad signature", sim::UpgradeFault::kBadSign, true, nullptr, UpgradeOutcome::kFailed},
      {"stalled", sim::UpgradeFault::kSlow, true, nullptr, UpgradeOutcome::kFailed},
      {"endless redirects", sim::UpgradeFault::kRedirects, true, nullptr, UpgradeOutcome::kFailed},
      {"no key", sim::UpgradeFault::kNone, false, nullptr, UpgradeOutcome::kFailed},
      {"ftp", sim::UpgradeFault::kNone, true, "ftp", UpgradeOutcome::kFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir("upgrade-");
    sim::UpgradeServerOptions options;
    options.body = program;
    options.fault = c.fault;
    // The pause of 2.5 s is longer than the one second of silence that stallSeconds allows, which
    // is what makes the stalled row fail.
    options.stallMs = 2500;
    sim::SimUpgradeServer server(options);
    ASSERT_TRUE(server.Start());
    ST_UpgradeFetch f;
    f.url = Url(server);
    if (c.scheme != nullptr) f.url = c.scheme + f.url.substr(4);
    f.target = (dir.Path() / "SHUO.exe").string();
    f.keyHex = c.withKey ? sim::UpgradeTestKeyHex() : "";
    f.stallSeconds = 1;
    f.maxBytes = 1 << 20;
    std::atomic<uint8_t> state{UPGRADE_RUNNING};
    // Only the last report is kept. On success it must still hold the program's own size, so
    // progress of the signature must not overwrite it.
    int64_t lastReceived = 0, lastTotal = 0;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(FetchUpgrade(f, [&](int64_t r, int64_t t) { lastReceived = r, lastTotal = t; }, state), c.outcome);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8)) << "within its deadlines";
    if (c.outcome == UpgradeOutcome::kDone) {
      // The two files are the program and its signature beside it, SHUO.exe.sig; a leftover
      // temporary file would make three.
      EXPECT_EQ(Files(dir.Path()).size(), 2u);
      EXPECT_TRUE(UpgradeIsSigned(f.target, f.keyHex));
      EXPECT_EQ(lastReceived, static_cast<int64_t>(program.size()));
      EXPECT_EQ(lastTotal, static_cast<int64_t>(program.size()));
      // The permissions are masked first, because other bits may be set as well; only the owner's
      // right to run the program matters here.
      EXPECT_EQ(fs::status(f.target).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    } else {
      EXPECT_TRUE(Files(dir.Path()).empty()) << "no program, signature or temporary file is left";
    }
    // A missing key or a foreign scheme has to be refused before the first request, not after a
    // transfer whose result is then thrown away.
    if (!c.withKey || c.scheme != nullptr) {
      EXPECT_EQ(server.Requests(), 0) << "nothing is asked for";
    }
  }
}

TEST(UpgradeDownload, TooBigAProgramIsRefusedAndAnEndRequestStopsTheTransfer) {
  TempDir dir("upgrade-");
  sim::UpgradeServerOptions options;
  options.body = std::string(64 * 1024, 'q');
  sim::SimUpgradeServer big(options);
  ASSERT_TRUE(big.Start());
  ST_UpgradeFetch f;
  f.url = Url(big);
  f.target = (dir.Path() / "SHUO.exe").string();
  f.keyHex = sim::UpgradeTestKeyHex();
  // The server offers 65,536 bytes against a limit of 32,768, so the fetch fails on size although
  // the program is otherwise served without a fault.
  f.maxBytes = 32 * 1024;
  std::atomic<uint8_t> state{UPGRADE_RUNNING};
  EXPECT_EQ(FetchUpgrade(f, {}, state), UpgradeOutcome::kFailed);
  EXPECT_TRUE(Files(dir.Path()).empty());

  options.fault = sim::UpgradeFault::kSlow;
  options.stallMs = 100;
  sim::SimUpgradeServer slow(options);
  ASSERT_TRUE(slow.Start());
  f.url = Url(slow);
  // The limit is raised to 1 MiB for the same 64 KiB body, so the second fetch can't stop because
  // of its size.
  f.maxBytes = 1 << 20;
  // The progress callback writes the same atomic that the fetch watches. Once more than 2048 bytes
  // are in, it asks for the end, and the result must be kEnded, which callers can tell from a
  // failure.
  EXPECT_EQ(FetchUpgrade(f, [&](int64_t r, int64_t) { if (r > 2048) state = UPGRADE_END; }, state), UpgradeOutcome::kEnded);
  EXPECT_TRUE(Files(dir.Path()).empty());
}

TEST(UpgradeDownload, ASignatureNoLongerHoldsOnceTheProgramOrTheKeyChanges) {
  TempDir dir("upgrade-");
  sim::SimUpgradeServer server({});
  ASSERT_TRUE(server.Start());
  ST_UpgradeFetch f;
  f.url = Url(server);
  f.target = (dir.Path() / "SHUO.exe").string();
  f.keyHex = sim::UpgradeTestKeyHex();
  std::atomic<uint8_t> state{UPGRADE_RUNNING};
  ASSERT_EQ(FetchUpgrade(f, {}, state), UpgradeOutcome::kDone);
  EXPECT_TRUE(UpgradeIsSigned(f.target, f.keyHex));
  std::string otherKey = f.keyHex;
  // The first digit always changes and stays a hex digit: '0' becomes '1', and anything else
  // becomes '0'. The key keeps its form and length but is a different one.
  otherKey[0] = otherKey[0] == '0' ? '1' : '0';
  // The keys are a well-formed wrong one, none at all, 64 characters that aren't hex digits, and
  // the right one short of its first two digits. Each must give false rather than an error.
  for (const std::string& key : {otherKey, std::string(), std::string(64, 'z'), f.keyHex.substr(2)})
    EXPECT_FALSE(UpgradeIsSigned(f.target, key)) << key;
  { std::FILE* out = std::fopen(f.target.c_str(), "ab"); std::fputc('!', out); std::fclose(out); }
  // The key is the right one again, so the single byte appended to the closed file is the only
  // reason to refuse.
  EXPECT_FALSE(UpgradeIsSigned(f.target, f.keyHex));
  // Only the program's path is passed, yet the folder must end up empty, so the signature goes
  // with it.
  RemoveUpgrade(f.target);
  EXPECT_TRUE(Files(dir.Path()).empty());
}

namespace {

// Runs the download through the main frame's own command, with message boxes answered by code and
// program starts recorded in started_ instead of being judged by their effects.
class UpgradeInFrame : public TerminalFixture {
 protected:
  // The sink holds this fixture, so it is taken out first. The frame closes before the server
  // stops, which lets a running download end while its server is still there. server_ is null when
  // a test never reached WriteFolder.
  void TearDown() override {
    SetShellOpenSink(nullptr);
    CloseMainFrame();
    g_serverVersions = {};
    if (server_) server_->Stop();
    TerminalFixture::TearDown();
  }
  // The working folder with the profile naming the server and its key.
  void WriteFolder(sim::UpgradeServerOptions options, const std::string& setup = "") {
    server_ = std::make_unique<sim::SimUpgradeServer>(std::move(options));
    ASSERT_TRUE(server_->Start());
    WriteWorkingFolder(setup);
    // The profile exists only after WriteWorkingFolder. The section header with its line end is 10
    // characters (8 + 2) and is replaced by itself plus three keys; without that header, replace
    // would throw std::out_of_range.
    std::string profile = ReadFile(kTestProfile);
    const std::string url = Url(*server_);
    profile.replace(profile.find("[System]\r\n"), 10,
                    "[System]\r\nUpdateLink=" + url + "\r\nDeltaUpdLink=" + url + "\r\nUpgradeKey=" + sim::UpgradeTestKeyHex() + "\r\n");
    WriteFile(kTestProfile, profile);
    // Every question is answered Yes.
    SetAnswerer([this](const AnswerRequest& r) {
      // Each question is recorded before it is answered, so Told can find it even when the answer
      // starts further work.
      asked_.push_back({r.kind, static_cast<const char*>(r.text), static_cast<const char*>(r.caption), 0u, CRect()});
      return r.kind == AnswerKind::kMessageBox ? IDYES : IDOK;
    });
    SetShellOpenSink([this](ShellOpenKind, const std::string& target) {
      started_.push_back(target);
      return true;
    });
  }
  // Compares the whole text, not a part of it, and covers everything asked since asked_ was last
  // cleared.
  bool Told(const std::string& text) const {
    for (const Asked& a : asked_)
      if (a.text == text) return true;
    return false;
  }
  std::unique_ptr<sim::SimUpgradeServer> server_;
  std::vector<std::string> started_;
};

}  // namespace

TEST_F(UpgradeInFrame, SoftwareUpgradeShowsItsProgressAndInstallsTheSignedProgram) {
  WriteFolder({});
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  frame->SendMessage(WM_COMMAND, ID_UPGRADE_DOWNLOAD, 0);
  ASSERT_NE(frame->m_pUpgradeWnd, nullptr);
  EXPECT_EQ(frame->m_pUpgradeWnd->m_strText, "后台正在下载朔禾升级文件,请稍候...");
  // Sent before any messages are pumped, while the first download is still out. The request count
  // below shows that it started no second one.
  frame->SendMessage(WM_COMMAND, ID_UPGRADE_DOWNLOAD, 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return !started_.empty(); }, kWaitMs)) << "Yes to the question runs the program";
  EXPECT_TRUE(Told("升级文件下载完毕, 现在安装吗?"));
  EXPECT_EQ(frame->m_pUpgradeWnd, nullptr);
  EXPECT_EQ(server_->Requests(), 2) << "one download at a time: the program and its signature";
  EXPECT_TRUE(Exists("SHUO.exe"));
  // The last test starts with Update=1 to have a pending upgrade offered; after an installation
  // the flag must be back at 0.
  EXPECT_NE(ReadFile("viDadevi.cfg").find("Update=0"), std::string::npos);
}

TEST_F(UpgradeInFrame, ABadSignatureIsToldAndLeavesNoProgram) {
  sim::UpgradeServerOptions options;
  options.fault = sim::UpgradeFault::kBadSign;
  WriteFolder(options);
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  frame->SendMessage(WM_COMMAND, ID_UPGRADE_DOWNLOAD, 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return Told("升级文件下载失败!"); }, kWaitMs));
  EXPECT_EQ(frame->m_pUpgradeWnd, nullptr);
  EXPECT_FALSE(Exists("SHUO.exe"));
  // The answerer says Yes to every message box, so an empty list means that the installation was
  // never offered or started.
  EXPECT_TRUE(started_.empty());
}

TEST_F(UpgradeInFrame, TheCloseEndsARunningDownloadWithoutAMessage) {
  sim::UpgradeServerOptions options;
  options.fault = sim::UpgradeFault::kSlow;
  options.body = std::string(256 * 1024, 's');
  // 256 KiB sent with pauses of 100 ms keeps the transfer going long enough for the close to meet
  // it.
  options.stallMs = 100;
  WriteFolder(options);
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  frame->SendMessage(WM_COMMAND, ID_UPGRADE_DOWNLOAD, 0);
  // Without this wait the close could come before the download runs, and the test would prove
  // nothing about ending it.
  ASSERT_TRUE(PumpMessagesUntil([] { return g_nUpgradeState.load() == UPGRADE_RUNNING; }, kWaitMs));
  // Forgets what was asked earlier, so the check below sees only messages from the close itself.
  asked_.clear();
  CloseMainFrame();
  // No messages are pumped after the close, so the download must already be over when
  // CloseMainFrame returns.
  EXPECT_EQ(g_nUpgradeState.load(), UPGRADE_IDLE);
  EXPECT_FALSE(Told("升级文件下载失败!"));
  EXPECT_FALSE(Exists("SHUO.exe"));
}

TEST_F(UpgradeInFrame, APendingUpgradeRunsAtStartOnlyWhileItsSignatureHolds) {
  WriteFolder({}, "Update=1\r\n");
  {
    // Fetches a genuine program and signature straight into the working folder before the frame
    // exists, as an earlier session would have left them.
    ST_UpgradeFetch f;
    f.url = Url(*server_);
    f.target = dir_ + "SHUO.exe";
    f.keyHex = sim::UpgradeTestKeyHex();
    std::atomic<uint8_t> state{UPGRADE_RUNNING};
    ASSERT_EQ(FetchUpgrade(f, {}, state), UpgradeOutcome::kDone);
  }
  // The signature file stays as it was, so it no longer matches the lengthened program.
  WriteFile("SHUO.exe", ReadFile("SHUO.exe") + "tampered");
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  // Both texts are there as soon as OpenDocument returns: the question is put during the start,
  // and the Yes to it ends in the failure message instead of a run.
  EXPECT_TRUE(Told("发现未安装的升级文件, 现在安装吗?"));
  EXPECT_TRUE(Told("升级文件下载失败!"));
  EXPECT_TRUE(started_.empty());
  EXPECT_FALSE(Exists("SHUO.exe"));
  EXPECT_FALSE(Exists("SHUO.exe.sig"));
}
