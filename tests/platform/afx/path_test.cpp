/*
 * Checks path lookup, the screening of file names and atomic writes, in a temporary folder that
 * holds Data/SH/Day.DAT. ResolvePath turns paths with backslashes and the wrong letter case into
 * the ones on disk, and IsSafeFileName accepts a single name only. The write tests look at what is
 * left afterwards: the contents, stray files beside the target and the permission bits.
 */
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
  // "data" becomes "Data" because that folder exists; "New" and "x.dat" have no match and keep
  // their spelling, though the separators still change.
  EXPECT_EQ(ResolvePath(dir_.string() + "\\data\\New\\x.dat"), (dir_ / "Data" / "New" / "x.dat").string());
}

TEST(SafeFileName, RefusesNamesThatLeaveTheFolder) {
  for (const char* bad : {"", ".", "..", "a/b", "a\\b", "x\ny", "../etc"}) EXPECT_FALSE(IsSafeFileName(bad)) << bad;
  // ".." is refused as a whole name, but two dots inside a name are accepted, and so are bytes
  // beyond ASCII.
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
  // Counts names that begin with a.dat, so a leftover such as a.dat.tmp would raise the total
  // above 1.
  for (auto& e : fs::directory_iterator(dir_)) entries += e.path().filename().string().rfind("a.dat", 0) == 0;
  EXPECT_EQ(entries, 1u);
}

TEST_F(PathTest, AtomicWriteIntoMissingFolderFailsCleanly) {
  EXPECT_FALSE(WriteFileAtomic((dir_ / "none" / "a.dat").string(), "x", 1));
}

TEST_F(PathTest, AtomicWriteKeepsTheReplacedFilesModeAndSecretsStayTheOwners) {
  struct Case {
    const char* name;
    bool secret;
    mode_t before;  // 0: no file yet
    // A data file keeps the mode of the file it replaces, or gets 0644 when new; a secret one ends
    // at 0600 whatever was there.
    mode_t want;
  } cases[] = {
      {"new data file", false, 0, 0644},
      {"replaced 0640 file", false, 0640, 0640},
      {"replaced 0600 file", false, 0600, 0600},
      {"replaced 0664 file", false, 0664, 0664},
      {"new secret", true, 0, 0600},
      {"replaced 0644 secret", true, 0644, 0600},
      {"replaced 0640 secret", true, 0640, 0600},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string f = (dir_ / ("mode" + std::to_string(n++) + ".dat")).string();
    if (c.before != 0) {
      ASSERT_TRUE(WriteFileAtomic(f, "old", 3)) << c.name;
      // chmod sets the mode exactly, whereas one given at creation would be cut by the umask.
      ASSERT_EQ(::chmod(f.c_str(), c.before), 0) << c.name;
    }
    ASSERT_TRUE(c.secret ? WriteSecretFileAtomic(f, "new", 3) : WriteFileAtomic(f, "new", 3)) << c.name;
    struct stat st;
    ASSERT_EQ(::stat(f.c_str(), &st), 0) << c.name;
    EXPECT_EQ(st.st_mode & 0777, c.want) << c.name;
    std::string got;
    ASSERT_TRUE(ReadWholeFile(f, got));
    EXPECT_EQ(got, "new") << c.name;
  }
}
