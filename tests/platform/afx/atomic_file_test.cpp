#include "platform/afx/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class AtomicFile : public ::testing::Test {
 protected:
  std::string Put(const std::string& name, long ageSeconds = 0) {
    std::string path = dir_ + "/" + name;
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "x";
    if (ageSeconds > 0) {
      struct utimbuf t;
      t.actime = t.modtime = std::time(nullptr) - ageSeconds;
      utime(path.c_str(), &t);
    }
    return path;
  }

  TempDir temp_{"afx_atomic_"};
  const std::string dir_ = temp_.Path().string();
};

}  // namespace

TEST_F(AtomicFile, AFailedWriteKeepsTheOldFileAndTellsWhy) {
  const std::string missing = dir_ + "/no/such/folder/a.cfg";
  EXPECT_FALSE(WriteFileAtomic(missing, "new", 3));
  EXPECT_EQ(errno, ENOENT);
  const std::string text = WriteFailureText(missing, errno);
  EXPECT_NE(text.find(missing), std::string::npos) << text;

  // The name is taken by a folder: the rename fails and the folder stays as it was, with nothing beside it.
  fs::create_directories(dir_ + "/busy/inner");
  EXPECT_FALSE(WriteFileAtomic(dir_ + "/busy", "new", 3));
  EXPECT_NE(errno, 0);
  EXPECT_TRUE(fs::is_directory(dir_ + "/busy/inner"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(AtomicFile, OnlyOldTemporariesOfOurNamesGoAtTheirDepth) {
  constexpr long kHour = 3600;
  const struct {
    const char* name;
    long age;
    bool removed;
  } cases[] = {
      {"viDadevi.cfg.tmp~Ab12Cd", kHour, true},
      {"deep/one/TechDraw.idx.tmp~zzzzzz", kHour, true},
      {"deep/one/two/x.scr.tmp~zzzzzz", kHour, false},  // below the depth asked
      {"viDadevi.cfg.tmp~Ab12Cd.bak", kHour, false},
      {"viDadevi.cfg.tmp~Ab12C", kHour, false},
      {"viDadevi.cfg.tmp~Ab1-Cd", kHour, false},
      {".tmp~Ab12Cd", kHour, false},                    // nothing it stood in for
      {"viDadevi.cfg.Ab12Cd", kHour, false},
      {"log.txt.tmp~Ab12Cd", 10, false},                // may be a write in flight
  };
  for (const auto& c : cases) Put(c.name, c.age);
  const std::string outside = dir_ + "-outside";
  fs::create_directories(outside);
  std::ofstream(outside + "/a.tmp~Ab12Cd") << "x";
  fs::create_directory_symlink(outside, dir_ + "/link");

  EXPECT_EQ(RemoveStaleTemporaries(dir_, 2, 600), 2);
  for (const auto& c : cases) EXPECT_EQ(!fs::exists(dir_ + "/" + c.name), c.removed) << c.name;
  EXPECT_TRUE(fs::exists(outside + "/a.tmp~Ab12Cd")) << "a link is not followed";
  fs::remove_all(outside);
}

namespace {
std::string Read(const std::string& path) {
  std::string s;
  ReadWholeFile(path, s);
  return s;
}
size_t Entries(const std::string& dir) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}
}  // namespace

// A batch puts every file in place whole, or, when a rename fails, keeps the old content of the
// files it had not reached; a batch never committed changes nothing. No temporary is left either way.
TEST_F(AtomicFile, ABatchReplacesItsFilesWholeOrLeavesThemAsTheyWere) {
  const std::string a = Put("a.sr"), b = dir_ + "/b.sr";
  ::chmod(a.c_str(), 0640);
  {
    CAtomicFileBatch batch;
    ASSERT_TRUE(batch.Add(a, "new a", 5));
    ASSERT_TRUE(batch.Add(b, "new b", 5));
    EXPECT_EQ(Read(a), "x") << "nothing shows before the commit";
    EXPECT_FALSE(fs::exists(b));
  }
  EXPECT_EQ(Read(a), "x");
  EXPECT_EQ(Entries(dir_), 1u) << "a batch never committed leaves no temporary";

  CAtomicFileBatch batch;
  ASSERT_TRUE(batch.Add(a, "new a", 5));
  ASSERT_TRUE(batch.Add(b, "new b", 5));
  ASSERT_TRUE(batch.Commit());
  EXPECT_EQ(Read(a), "new a");
  EXPECT_EQ(Read(b), "new b");
  EXPECT_EQ(fs::status(a).permissions() & fs::perms::all, fs::perms(0640)) << "the replaced file's mode kept";
  EXPECT_TRUE(batch.Empty());

  // The second name is taken by a folder: the first file is in place, the third keeps its content.
  fs::create_directories(dir_ + "/busy/inner");
  const std::string c = Put("c.sr");
  ASSERT_TRUE(batch.Add(a, "third a", 7));
  ASSERT_TRUE(batch.Add(dir_ + "/busy", "x", 1));
  ASSERT_TRUE(batch.Add(c, "new c", 5));
  EXPECT_FALSE(batch.Commit());
  EXPECT_NE(errno, 0);
  EXPECT_EQ(Read(a), "third a");
  EXPECT_EQ(Read(c), "x");
  EXPECT_TRUE(fs::is_directory(dir_ + "/busy/inner"));
  EXPECT_EQ(Entries(dir_), 4u) << "a.sr, b.sr, c.sr and busy only";
  EXPECT_FALSE(batch.Add(dir_ + "/no/such/d.sr", "x", 1));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_TRUE(batch.Empty());
}
