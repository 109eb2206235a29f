#include "trade/ui/ta_base_cfg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

class TaBaseCfg : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.Path().string();
    path_ = dir_ + "/TaBaseCfg.dat";
  }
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
  for (uint8_t b : g_abTaBaseCfg) EXPECT_EQ(b, 0);
}
