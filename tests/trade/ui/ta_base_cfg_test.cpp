/*
 * Checks how the option file is turned into the global g_abTaBaseCfg array and how the array is
 * written back. Each test puts raw bytes at a path in the fixture's temporary folder, calls
 * LoadTaBaseCfg or SaveTaBaseCfg, and then looks at the array both work on. The array outlives a
 * test, so every test loads or fills it before its first check.
 */
#include "trade/ui/ta_base_cfg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_dir.h"
#include "trade/session/trade_records.h"

namespace {

class TaBaseCfg : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.Path().string();
    path_ = dir_ + "/TaBaseCfg.dat";
  }
  // The stream is a temporary that closes at the end of the statement, so the bytes are in the
  // file before a load opens it. Opening truncates, so a shorter write leaves no old tail.
  void Write(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }
  const TempDir temp_{"tabasecfg_"};
  std::string dir_, path_;
};

}  // namespace

TEST_F(TaBaseCfg, ByteTwentyOneKeepsAnyValueOthersBecomeSwitches) {
  std::string bytes(27, '\0');
  bytes[0] = 1;
  bytes[3] = 7;
  bytes[21] = 7;
  bytes[26] = static_cast<char>(0xFF);
  Write(bytes);
  ASSERT_TRUE(LoadTaBaseCfg(path_.c_str()));
  EXPECT_EQ(g_abTaBaseCfg[0], 1);
  EXPECT_EQ(g_abTaBaseCfg[3], 1);
  EXPECT_EQ(g_abTaBaseCfg[21], 7);
  EXPECT_EQ(g_abTaBaseCfg[26], 1);
  EXPECT_EQ(g_abTaBaseCfg[5], 0);
}

TEST_F(TaBaseCfg, ShortLongAndMissingFiles) {
  Write(std::string(40, '\x01'));
  ASSERT_TRUE(LoadTaBaseCfg(path_.c_str()));
  for (uint8_t b : g_abTaBaseCfg) EXPECT_EQ(b, 1);

  Write(std::string(3, '\x05'));
  ASSERT_TRUE(LoadTaBaseCfg(path_.c_str()));
  EXPECT_EQ(g_abTaBaseCfg[2], 1);
  EXPECT_EQ(g_abTaBaseCfg[3], 0) << "options past the end of a short file start at zero";

  std::filesystem::remove(path_);
  EXPECT_FALSE(LoadTaBaseCfg(path_.c_str()));
  // The load before this one left ones in the first three entries, so zeros here show that a
  // failed load clears the array.
  for (uint8_t b : g_abTaBaseCfg) EXPECT_EQ(b, 0);
}

// What the settings page writes comes back at the next start; damaged bytes become switches again.
TEST_F(TaBaseCfg, WrittenOptionsComeBackAndADamagedFileReadsAsSwitches) {
  for (int i = 0; i < TA_BASE_CFG_SIZE; ++i) g_abTaBaseCfg[i] = static_cast<uint8_t>(i % 3 == 0);
  g_abTaBaseCfg[TA_BASE_CFG_FREE_BYTE] = 2;
  uint8_t written[TA_BASE_CFG_SIZE];
  std::memcpy(written, g_abTaBaseCfg, sizeof written);
  ASSERT_TRUE(SaveTaBaseCfg(path_.c_str()));
  EXPECT_EQ(std::filesystem::file_size(path_), 27u) << "27 bytes, no header";
  // No saved entry holds 9, so an entry that the load skipped would fail the comparison.
  std::memset(g_abTaBaseCfg, 9, sizeof g_abTaBaseCfg);
  ASSERT_TRUE(LoadTaBaseCfg(path_.c_str()));
  EXPECT_EQ(std::memcmp(g_abTaBaseCfg, written, sizeof written), 0);

  std::string bytes(reinterpret_cast<const char*>(written), sizeof written);
  // Sets the high bit on top of the index: entry 2 becomes 0x82, entry 18 becomes 0x92. Entries 2,
  // 5 and 26 were saved as 0 and must now read as 1.
  for (size_t i : {size_t{2}, size_t{5}, size_t{18}, size_t{26}}) bytes[i] = static_cast<char>(0x80 | i);
  Write(bytes);
  ASSERT_TRUE(LoadTaBaseCfg(path_.c_str()));
  for (int i = 0; i < TA_BASE_CFG_SIZE; ++i) {
    if (i == TA_BASE_CFG_FREE_BYTE) continue;
    EXPECT_LE(g_abTaBaseCfg[i], 1) << i;
    EXPECT_EQ(g_abTaBaseCfg[i], bytes[static_cast<size_t>(i)] != 0 ? 1 : 0) << i;
  }

  EXPECT_EQ(g_nOrderGrowBy, ORDER_GROW_BY_LARGE) << "the performance option read";
  EXPECT_EQ(g_nTradeGrowBy, TRADE_GROW_BY_LARGE);
  // Both growth steps are globals that loading changed, so they are put back for later tests.
  g_nOrderGrowBy = ORDER_GROW_BY;
  g_nTradeGrowBy = TRADE_GROW_BY;
  EXPECT_FALSE(SaveTaBaseCfg((dir_ + "/missing/TaBaseCfg.dat").c_str())) << "a folder that is not there is no file";
}
