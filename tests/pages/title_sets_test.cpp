// The column sets of [抬头] and the pages' remembered sets of [BlkTitle]: written and read back, a
// deleted set renumbering the pages after it, and a damaged section read without its bad lines.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "pages/title_sets.h"
#include "tests/support/temp_dir.h"

namespace {

// Each test gets its own temporary folder and fresh files, but the sets live in globals shared by
// the whole process, so TearDown must empty them or one test's sets would leak into the next.
class TitleSets : public ::testing::Test {
 protected:
  void SetUp() override {
    Write(settings_, "[抬头]\n期货=7 42\n股票=7, 8\t9\n港股=7\n现货=7\n其他=7\n大单=65 66\n");
    Write(blkAttr_, "[System]\nNewBlkId=5000\n[BlkTitle]\n5000=5\n5001=1\n");
  }
  void TearDown() override {
    g_titleSetNames.RemoveAll();
    g_titleSetFields.RemoveAll();
    g_arrBlkTitle.RemoveAll();
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // next read. Binary mode keeps the bytes exact for later comparison.
  static void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void Reload() {
    LoadTitleSets(settings_.c_str());
    LoadBlkTitles(blkAttr_.c_str());
  }

  // Must stay declared before the two paths, because their initialisers call dir_.File().
  TempDir dir_{"title_sets_"};
  std::string settings_ = dir_.File("viDadevi.cfg");
  std::string blkAttr_ = dir_.File("BlkAttr.cfg");
};

}  // namespace

TEST_F(TitleSets, SetsAndRememberedSetsComeBackAsWritten) {
  Reload();
  ASSERT_EQ(g_titleSetNames.GetSize(), 6);
  EXPECT_EQ(g_titleSetFields[1], "7, 8\t9") << "kept as written; the table splits it";
  EXPECT_EQ(FindBlkTitle(5000), 5);
  EXPECT_EQ(FindBlkTitle(5002), -1);

  const int added = AddTitleSet("新", settings_.c_str());
  EXPECT_EQ(added, 6);
  EXPECT_NE(Read(settings_).find("新= "), std::string::npos) << "a new set has no fields";
  // Editing the array changes memory only; WriteTitleSet has to follow, or the Reload below would
  // bring back the empty fields.
  g_titleSetFields[added] = "7 43 45";
  WriteTitleSet(added, settings_.c_str());
  SetBlkTitle(5002, added, blkAttr_.c_str());
  SetBlkTitle(5001, -1, blkAttr_.c_str());
  SetBlkTitle(5000, 2, blkAttr_.c_str());
  Reload();
  ASSERT_EQ(g_titleSetNames.GetSize(), 7);
  EXPECT_EQ(g_titleSetNames[6], "新");
  EXPECT_EQ(g_titleSetFields[6], "7 43 45");
  EXPECT_EQ(FindBlkTitle(5000), 2);
  EXPECT_EQ(FindBlkTitle(5001), -1);
  EXPECT_EQ(FindBlkTitle(5002), 6);
  EXPECT_EQ(FindTitleSet("新"), 6);
}

TEST_F(TitleSets, DeletingASetRenumbersThePagesAfterItAndNeverTouchesASystemSet) {
  AddTitleSet("甲", settings_.c_str());
  Reload();
  AddTitleSet("乙", settings_.c_str());
  // 甲 is set 6 and 乙 is set 7, so page 5002 remembers 乙.
  SetBlkTitle(5002, 7, blkAttr_.c_str());
  for (int system = 0; system < SYSTEM_TITLE_SETS; ++system) EXPECT_FALSE(DeleteTitleSet(system, settings_.c_str(), blkAttr_.c_str()));
  EXPECT_FALSE(DeleteTitleSet(8, settings_.c_str(), blkAttr_.c_str()));
  EXPECT_EQ(g_titleSetNames.GetSize(), 8);

  // Removing set 5 shifts 甲 from 6 to 5 and 乙 from 7 to 6. Page 5001 points below the gap and
  // keeps 1. The Reload proves both files were updated, not just the arrays.
  ASSERT_TRUE(DeleteTitleSet(5, settings_.c_str(), blkAttr_.c_str()));
  Reload();
  ASSERT_EQ(g_titleSetNames.GetSize(), 7);
  EXPECT_EQ(g_titleSetNames[5], "甲");
  EXPECT_EQ(FindBlkTitle(5000), -1) << "its set is gone";
  EXPECT_EQ(FindBlkTitle(5001), 1);
  EXPECT_EQ(FindBlkTitle(5002), 6) << "乙 moved up";
}

TEST_F(TitleSets, ADamagedBlkTitleSectionLosesOnlyItsBadLinesAndIsNotRewrittenByReading) {
  // Three lines survive: 5000, 5004 with blanks around key and value, and 5006. Trailing junk, a
  // negative or too large set, an empty key and a page number beyond 32 bits each drop their own
  // line.
  const std::string damaged =
      "[BlkTitle]\n5000=3\nabc=1\n5001=x\n5002=-4\n5003=99999\n=2\n 5004 = 4 \n5005=2junk\n99999999999=1\n5006=1\n";
  Write(blkAttr_, damaged);
  LoadBlkTitles(blkAttr_.c_str());
  ASSERT_EQ(g_arrBlkTitle.GetSize(), 3);
  EXPECT_EQ(FindBlkTitle(5000), 3);
  EXPECT_EQ(FindBlkTitle(5004), 4);
  EXPECT_EQ(FindBlkTitle(5006), 1);
  EXPECT_EQ(Read(blkAttr_), damaged);
  // Nothing is written into a file that is not there.
  const std::string missing = dir_.File("none.cfg");
  SetBlkTitle(5000, 1, missing.c_str());
  EXPECT_FALSE(std::ifstream(missing).good());
}
