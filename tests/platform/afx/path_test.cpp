#include "platform/afx/atomic_file.h"
#include "platform/afx/path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

class PathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "Data" / "SH");
    WriteFileAtomic((dir_ / "Data" / "SH" / "Day.DAT").string(), "x", 1);
  }
  TempDir temp_{"shuohe_path_"};
  const fs::path& dir_ = temp_.Path();
};

TEST_F(PathTest, BackslashesAndCaseResolveToTheExistingFile) {
  std::string want = (dir_ / "Data" / "SH" / "Day.DAT").string();
  EXPECT_EQ(ResolvePath(dir_.string() + "\\data\\sh\\day.dat"), want);
  EXPECT_EQ(ResolvePath(dir_.string() + "/Data/SH/Day.DAT"), want);
}

TEST_F(PathTest, MissingTailIsKeptAsGiven) {
  EXPECT_EQ(ResolvePath(dir_.string() + "\\data\\New\\x.dat"), (dir_ / "Data" / "New" / "x.dat").string());
}

TEST(SafeFileName, RefusesNamesThatLeaveTheFolder) {
  for (const char* bad : {"", ".", "..", "a/b", "a\\b", "x\ny", "../etc"}) EXPECT_FALSE(IsSafeFileName(bad)) << bad;
  for (const char* good : {"MACD", "均线", "a..b", "rb2405.day"}) EXPECT_TRUE(IsSafeFileName(good)) << good;
}

TEST_F(PathTest, AtomicWriteReplacesWholeAndLeavesNoTemporary) {
  std::string f = (dir_ / "a.dat").string();
  ASSERT_TRUE(WriteFileAtomic(f, "first", 5));
  ASSERT_TRUE(WriteFileAtomic(f, "2nd", 3));
  std::string got;
  ASSERT_TRUE(ReadWholeFile(f, got));
  EXPECT_EQ(got, "2nd");
  size_t entries = 0;
  for (auto& e : fs::directory_iterator(dir_)) entries += e.path().filename().string().rfind("a.dat", 0) == 0;
  EXPECT_EQ(entries, 1u);
}

TEST_F(PathTest, AtomicWriteIntoMissingFolderFailsCleanly) {
  EXPECT_FALSE(WriteFileAtomic((dir_ / "none" / "a.dat").string(), "x", 1));
}
