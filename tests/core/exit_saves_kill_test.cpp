// The settings the frame writes on its way out, killed at many points by SIGKILL.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/care_pz.h"
#include "core/color_scheme_edit.h"
#include "core/sys_control.h"
#include "platform/afx/atomic_file.h"
#include "platform/comm/server_list.h"
#include "session_fixture.h"

namespace {

constexpr int kKills = 60;
// Limits the child's loop, so that it ends by itself if the parent dies before killing it.
constexpr auto kChildDeadline = std::chrono::seconds(10);

// Saves three files over and over in a child process and kills it at random moments. The parent
// then checks that each file holds the complete text of one of the two states.
class ExitSaves : public SessionTables {
 protected:
  void SetUp() override {
    SessionTables::SetUp();
    WriteAppFile("viDadevi.cfg",
                 "[Setup]\r\nGrid=1\r\n[InitCarePz]\r\n上证=10 000001 0\r\n沪A=11 600000\r\n沪铜=30 117 1\r\n"
                 "[Other]\r\nKeep=1\r\n");
    WriteAppFile("InitColor.cfg",
                 "[颜色]\r\n背景=1 0 0 32\r\n上涨=10 255 0 0\r\n十字光标=27 255 255 255\r\n下跌=12 0 255 0\r\n");
    WriteAppFile("my.clr", "[颜色]\r\n下跌=12 ff00\r\n[Setup]\r\nGrid=1\r\n");
    WriteAppFile("shuohe.INI", "[行情主站]\r\nUID=guest\r\n可选站数=1\r\nName0=甲\r\nAddress0=10.0.0.1\r\nPort0=7000\r\n"
                               "当前站=0\r\nTestSpeed=1\r\n[System]\r\nAppName=x\r\n");
    g_sysControl.Load();
    LoadColorScheme(Path("my.clr"));
    LoadCarePz(Path("viDadevi.cfg"));
  }
  void TearDown() override {
    DeleteFileQuiet(BaseColorFile());
    g_sysControl.Load();
    SessionTables::TearDown();
  }

  // The two sets of choices the child writes in turn; every slot and colour differs between them.
  void Save(int state) {
    const char* codes[2][3] = {{"600004", "600010", "000001"}, {"600010", "000002", "150001"}};
    const uint8_t markets[2][3] = {{0x11, 0x11, 0x21}, {0x11, 0x21, 0x23}};
    // The state picks a row of both tables, so code and market change together.
    for (int i = 0; i < 3; ++i) g_carePz[i].key = Key(markets[state][i], codes[state][i]);
    SaveCarePz(Path("viDadevi.cfg"));
    // Both lists start from the colours in use. A save therefore changes something only if the
    // previous one used the other state.
    CArray<ST_ColorRow> opened, chosen;
    GetColorSchemeRows(&opened);
    GetColorSchemeRows(&chosen);
    // Row 0 gets 0x101010 in state 0 and 0x101011 in state 1, so each row differs between the
    // states.
    for (int i = 0; i < chosen.GetSize(); ++i) chosen[i].shown = static_cast<COLORREF>(0x101010 * (i + 1) + state);
    ST_SchemeSettings s = GetSchemeSettings();
    ApplyColorSchemeEdit(Path("my.clr"), opened, chosen, s, s);
    // The connection settings' list, a few servers or many.
    std::vector<ServerListEntry> servers;
    // Two servers or five, so that the list shrinks as well as grows and entries left over from
    // the longer one would show in the comparison.
    for (int i = 0; i < (state == 0 ? 2 : 5); ++i)
      servers.push_back({"站" + std::to_string(i), "10.0.0." + std::to_string(i + state), 7000 + i});
    WriteServerList(dir_ + "/shuohe.INI", "行情主站", servers, state);
  }

  struct Files {
    std::string cfg, scheme, profile;
  };
  Files Read() { return {ReadAppFile("viDadevi.cfg"), ReadAppFile("my.clr"), ReadAppFile("shuohe.INI")}; }
};

}  // namespace

// Each file is found as one whole save or the next: no section missing or cut short.
TEST_F(ExitSaves, AKillLeavesEveryFileOldOrNew) {
  // Both states pass through the files before the first capture, because the hand-written texts
  // may be laid out differently from saved ones. From then on a state must give the same bytes
  // each time.
  Save(0);
  Save(1);
  Save(0);
  const Files first = Read();
  Save(1);
  const Files second = Read();
  // If the two states gave equal text, the checks after a kill would prove nothing.
  ASSERT_NE(first.cfg, second.cfg);
  ASSERT_NE(first.scheme, second.scheme);
  ASSERT_NE(first.profile, second.profile);

  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 4; ++i) Save(i % 2);
  // Four saves are two cycles, so half the time is one cycle. At 4000 microseconds a cycle, the
  // kill falls 0 to 12000 microseconds after the fork, within about six saves.
  const auto cycle = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start) / 2;

  std::mt19937 random(26);
  std::uniform_int_distribution<int64_t> delay(0, 3 * cycle.count());
  for (int kill = 0; kill < kKills; ++kill) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const auto deadline = std::chrono::steady_clock::now() + kChildDeadline;
      // The parent's memory is left at state 1, and the child inherits it, so starting with state
      // 0 makes its first save a real change.
      for (int state = 0; std::chrono::steady_clock::now() < deadline; state ^= 1) Save(state);
      // Leaves without running the test framework's cleanup, which belongs to the parent.
      _exit(0);
    }
    usleep(static_cast<useconds_t>(delay(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    // Waits until the child is gone, so nothing is writing when the files are read.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const Files found = Read();
    // The files are judged one by one: a new cfg beside an old scheme is a valid result.
    EXPECT_TRUE(found.cfg == first.cfg || found.cfg == second.cfg) << "kill " << kill << ":\n" << found.cfg;
    EXPECT_TRUE(found.scheme == first.scheme || found.scheme == second.scheme) << "kill " << kill << ":\n"
                                                                               << found.scheme;
    EXPECT_TRUE(found.profile == first.profile || found.profile == second.profile) << "kill " << kill << ":\n"
                                                                                   << found.profile;
  }

  // A killed save can leave its temporary file behind. After this call just the four real files
  // may remain.
  RemoveStaleTemporaries(dir_, 0, 0);
  for (const auto& e : std::filesystem::directory_iterator(dir_)) {
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(name == "viDadevi.cfg" || name == "InitColor.cfg" || name == "my.clr" || name == "shuohe.INI")
        << name << " left behind";
  }
}
