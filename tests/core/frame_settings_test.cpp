/*
 * Checks how the frame's settings are read from its three ini files, limited to their ranges and
 * written back at close. BuildAppPaths must run first, since it points the global file paths at
 * the test directory. The read functions fill the globals and the write-back functions later write
 * those that changed, so a read has to come before a write-back. Tests alter a file or a global in
 * between and then look at the other side.
 */
#include "core/frame_settings.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/afx/profile.h"
#include "core/app_paths.h"
#include "session_fixture.h"

namespace {

class FrameSettings : public SessionTables {
 protected:
  void SetUp() override {
    SessionTables::SetUp();
    BuildAppPaths(dir_.c_str(), "test.INI");
    ResetValues();
  }
  // The values in use before the frame reads its files.
  void ResetValues() {
    // The range table expects 33, 888, 0, 1 and 3 as fallbacks, which are the values set here.
    g_nMaxRowsPerPage = 33;
    g_nPositionDays = 888;
    g_byQuickOrderMode = 0;
    g_nBidAsk2WtPrice = 1;
    g_nNewsFont = 3;
    g_wPeriodFlex[0] = 10;
    g_wPeriodFlex[1] = 15;
    g_wPeriodFlex[2] = 30;
  }
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before the next read. Earlier content is replaced.
  void Write(const char* name, const std::string& text) { std::ofstream(dir_ + "/" + name) << text; }
  std::string Read(const char* name) {
    std::ifstream in(dir_ + "/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void ReadAll() {
    ReadDisplaySettings();
    ReadTradeSettings();
    ReadNewsSettings();
    ReadToolSettings();
  }
};

struct RangeCase {
  const char* file;
  const char* section;
  const char* key;
  const char* stored;
  int* value;
  int expected;
};

}  // namespace

// Most keys are tried just inside and just outside a limit: 80 is kept for ColSpace and 81 gives
// 0, and 25 is the lowest 最大行数 accepted. SoundOff is a switch, so 7 becomes 1 and is not rejected.
TEST_F(FrameSettings, ValuesOutsideTheirRangesTakeTheirFallbacks) {
  const RangeCase cases[] = {
      {"viDadevi.cfg", "Setup", "行间隔", "25", &g_nExtraRowSpacing, 0},
      {"viDadevi.cfg", "Setup", "行间隔", "20", &g_nExtraRowSpacing, 20},
      {"viDadevi.cfg", "Setup", "ColSpace", "81", &g_nColSpacing, 0},
      {"viDadevi.cfg", "Setup", "ColSpace", "80", &g_nColSpacing, 80},
      {"viDadevi.cfg", "Setup", "最大行数", "100", &g_nMaxRowsPerPage, 33},
      {"viDadevi.cfg", "Setup", "最大行数", "24", &g_nMaxRowsPerPage, 33},
      {"viDadevi.cfg", "Setup", "最大行数", "25", &g_nMaxRowsPerPage, 25},
      {"viDadevi.cfg", "Setup", "SoundOff", "7", &g_bSoundOff, 1},
      {"viDadevi.cfg", "Setup", "持仓剩余天数", "160", &g_nPositionDays, 888},
      {"viDadevi.cfg", "Setup", "持仓剩余天数", "159", &g_nPositionDays, 159},
      {"viDadevi.cfg", "Setup", "SelTradeWay", "4", &g_byQuickOrderMode, 0},
      {"viDadevi.cfg", "Setup", "SelTradeWay", "3", &g_byQuickOrderMode, 3},
      {"viDadevi.cfg", "Setup", "SelTradeWay", "2", &g_byQuickOrderMode, 2},
      {"viDadevi.cfg", "Setup", "TaBidAsk2WtPrice", "4", &g_nBidAsk2WtPrice, 1},
      {"viDadevi.cfg", "Setup", "TaBidAsk2WtPrice", "0", &g_nBidAsk2WtPrice, 0},
      {"viDadevi.cfg", "Setup", "NewsFont", "0", &g_nNewsFont, 3},
      {"viDadevi.cfg", "Setup", "NewsFont", "6", &g_nNewsFont, 6},
      {"viDadevi.cfg", "Setup", "KsxdBar", "3", &g_nKsxdBar, 0},
      {"DiDerav.ini", "System", "ShfeShijiaCaojiaDots", "0", &g_nShfeMarketTicks, 10},
      {"DiDerav.ini", "System", "ShfeShijiaCaojiaDots", "5001", &g_nShfeMarketTicks, 10},
      {"DiDerav.ini", "System", "ShfeShijiaCaojiaDots", "5000", &g_nShfeMarketTicks, 5000},
      {"test.INI", "System", "工具画线", "0", &g_bDrawToolBar, 0},
  };
  for (const RangeCase& c : cases) {
    ResetValues();
    // All three files are removed, since a key left by the previous case would be read again.
    for (const char* name : {"viDadevi.cfg", "DiDerav.ini", "test.INI"}) std::filesystem::remove(dir_ + "/" + name);
    Write(c.file, std::string("[") + c.section + "]\n" + c.key + "=" + c.stored + "\n");
    ReadAll();
    EXPECT_EQ(*c.value, c.expected) << c.key << "=" << c.stored;
  }
}

TEST_F(FrameSettings, MissingFilesGiveTheDefaults) {
  // Set away from the defaults, so that the reads have to store 0 and 1 themselves.
  g_nExtraRowSpacing = 5;
  g_bySidePanelMode = 0;
  ReadAll();
  EXPECT_EQ(g_nExtraRowSpacing, 0);
  EXPECT_EQ(g_nMaxRowsPerPage, 33);
  EXPECT_EQ(g_nPositionDays, 888);
  EXPECT_EQ(g_nShfeMarketTicks, 10);
  EXPECT_EQ(g_bySidePanelMode, 1);
  EXPECT_EQ(g_strOnekeyHot, "123479");
}

TEST_F(FrameSettings, OnekeyHotKeepsSixCharactersAndPeriodFlexNeedsThreeNumbers) {
  Write("DiDerav.ini", "[System]\nOnekeyHot=12345678\n");
  Write("viDadevi.cfg", "[Setup]\nPeriodFlex=3 7 30\n");
  ReadAll();
  // Eight characters are stored and the last two are cut.
  EXPECT_EQ(g_strOnekeyHot, "123456");
  EXPECT_EQ(g_wPeriodFlex[0], 3);
  EXPECT_EQ(g_wPeriodFlex[1], 7);
  EXPECT_EQ(g_wPeriodFlex[2], 30);
  // Too few numbers, a word, a negative number, and 70000, which is above the 65535 that 16 bits
  // hold. No case starts with 9, so a reader that stored the first number before rejecting the
  // line would be caught.
  for (const char* bad : {"3 7", "3 7 x", "-1 2 3", "1 2 70000"}) {
    g_wPeriodFlex[0] = 9;
    Write("viDadevi.cfg", std::string("[Setup]\nPeriodFlex=") + bad + "\n");
    ReadNewsSettings();
    EXPECT_EQ(g_wPeriodFlex[0], 9) << bad;
  }
}

TEST_F(FrameSettings, OnlyChangedSettingsAreWrittenBack) {
  const std::string cfg = "[Setup]\nSoundOff=0\nNewsFont=4\nOpt_T=1\n";
  Write("viDadevi.cfg", cfg);
  Write("DiDerav.ini", "[System]\nOnekeyHot=123479\n");
  ReadAll();
  WriteBackFirstSettings();
  WriteBackLastSettings();
  // Comparing the whole text also shows that keys absent from the file are not added with their
  // defaults.
  EXPECT_EQ(Read("viDadevi.cfg"), cfg) << "nothing changed, nothing written";

  g_bSoundOff = 1;
  g_nNewsFont = 5;
  // What counts is the value at close against the value read, so this setting is treated as
  // unchanged.
  g_nNewsFont = 4;  // changed and changed back
  g_strOnekeyHot = "9";
  g_wPeriodFlex[1] = 12;
  WriteBackFirstSettings();
  WriteBackLastSettings();
  EXPECT_EQ(GetPrivateProfileInt("Setup", "SoundOff", -1, g_strCfgFile), 1u);
  EXPECT_EQ(GetPrivateProfileInt("Setup", "NewsFont", -1, g_strCfgFile), 4u);
  std::string after = Read("viDadevi.cfg");
  // An unchanged setting that the file never held is still left out after other keys have been
  // written.
  EXPECT_EQ(after.find("技分右栏行情"), std::string::npos) << after;
  // The three periods share one key, so changing the middle one writes them all: 10 and 30 come
  // from ResetValues.
  EXPECT_NE(after.find("PeriodFlex=10 12 30"), std::string::npos) << after;
  char hot[16] = {};
  GetPrivateProfileString("System", "OnekeyHot", "", hot, sizeof hot, g_strTradeIni);
  EXPECT_STREQ(hot, "9");
}

// The three changes belong to settings kept in three different files, none of which exists. The
// changes are dropped and no file is created.
TEST_F(FrameSettings, WriteBackNeverCreatesAMissingFile) {
  ReadAll();
  g_bSoundOff = 1;
  g_bDrawToolBar = 0;
  g_strOnekeyHot = "1";
  WriteBackFirstSettings();
  WriteBackLastSettings();
  for (const char* name : {"viDadevi.cfg", "test.INI", "DiDerav.ini"}) {
    EXPECT_FALSE(std::ifstream(dir_ + "/" + name).good()) << name;
  }
}

// The other settings are compared with the value read at startup. Here that value and the one in
// memory are both 0, so such a comparison would see no change and leave the 1 in the file.
// Comparing with the file at close finds the difference and writes 0.
TEST_F(FrameSettings, AlertSwitchIsComparedWithTheFileAtClose) {
  Write("viDadevi.cfg", "[Setup]\nPredictAlertOn=0\n");
  ReadAll();
  // The alert window turned it on in the file and back off in memory meanwhile.
  WritePrivateProfileString("Setup", "PredictAlertOn", "1", g_strCfgFile);
  g_bPredictAlertOn = 0;
  WriteBackFirstSettings();
  EXPECT_EQ(GetPrivateProfileInt("Setup", "PredictAlertOn", -1, g_strCfgFile), 0u);
}

TEST_F(FrameSettings, StartupSwitchesAndAdvertising) {
  Write("viDadevi.cfg", "[Setup]\n窗口联动=1\n图表间隔=3\n");
  Write("test.INI", "[AdQhgs]\nCount=1\nAdHead=<b>\nAdTail=</b>\n");
  ReadStartupSwitches();
  ReadAdvertising();
  EXPECT_EQ(g_bLinkPages, 1);
  // The file does not hold this switch, so it takes its default.
  EXPECT_EQ(g_bIndexBar, 0);
  EXPECT_FLOAT_EQ(g_fChartSpacing, 3.0f);
  EXPECT_EQ(g_strAdHead, "<b>");
  EXPECT_EQ(g_strAdTail, "</b>");
}

TEST_F(FrameSettings, DataDirectoriesFollowTheDotBackslashRule) {
  std::string app = dir_ + "/";
  struct Case {
    const char* profile;
    std::string data, qh;
    uint8_t localHis;
  } cases[] = {
      {"[System]\nDataDir=.\\data\\\n", app + "data\\", app + "data\\", LOCAL_HIS_ZQ | LOCAL_HIS_QH},
      {"[System]\nDataDir=/abs/none/\nQhDataDir=.\\qh\\\n", "/abs/none/", app + "qh\\", 0},
      {"", "", "", 0},
  };
  // Just data is created, so the first case finds both directories and sets both flags. In the
  // second case neither /abs/none/ nor qh exists, which gives 0.
  std::filesystem::create_directory(dir_ + "/data");
  for (const Case& c : cases) {
    Write("test.INI", c.profile);
    // Run again for each case because it reads the directories from the profile, which did not
    // exist yet in SetUp.
    BuildAppPaths(dir_.c_str(), "test.INI");
    EXPECT_EQ(g_strDataDir, c.data.c_str()) << c.profile;
    EXPECT_EQ(g_strQhDataDir, c.qh.c_str()) << c.profile;
    EXPECT_EQ(g_strDataDirCopy, g_strDataDir);
    EXPECT_EQ(g_bLocalHis, c.localHis) << c.profile;
  }
  EXPECT_EQ(g_strCfgFile, (app + "viDadevi.cfg").c_str());
  EXPECT_EQ(g_strProfile, (app + "test.INI").c_str());
  EXPECT_EQ(g_strTradeIni, (app + "DiDerav.ini").c_str());
}
