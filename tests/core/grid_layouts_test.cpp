/*
 * Checks how grid column layouts, an order list and a width list per slot, are saved to and loaded
 * from a binary file. Block builds file contents byte by byte, Load writes them and runs the
 * loader, and LoadedSlots tells how far the loader got. The layouts are global arrays, so the
 * fixture empties them around each test, and a test that loads twice without Reset sees the
 * earlier result.
 */
#include "core/grid_layouts.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/afx/atomic_file.h"
#include "platform/afx/bytes.h"
#include "tests/support/temp_dir.h"

namespace {

class GridLayouts : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    for (int i = 0; i < GRID_LAYOUT_SLOTS; ++i) {
      g_gridLayoutOrder[i].clear();
      g_gridLayoutWidths[i].clear();
      g_gridLayoutModified[i] = 0;
    }
  }
  static void Put(std::string* s, uint32_t v) {
    char b[4];
    StoreLE<uint32_t>(b, v);
    s->append(b, 4);
  }
  // A block of n columns in reverse order, widths 10, 20, ...
  static std::string Block(uint32_t n, uint32_t signature = GRID_LAYOUT_SIGNATURE) {
    // A block takes 8 + 8n bytes: signature, count, n order entries from offset 8, then n widths.
    // Block(3) has its order at 8, 12 and 16, which the damaged cases overwrite.
    std::string s;
    Put(&s, signature);
    Put(&s, n);
    for (uint32_t i = 0; i < n; ++i) Put(&s, n - 1 - i);
    for (uint32_t i = 0; i < n; ++i) Put(&s, 10 * (i + 1));
    return s;
  }
  // Counts up to the first empty slot, so a filled slot behind a gap would not be counted.
  int LoadedSlots() const {
    int n = 0;
    while (n < GRID_LAYOUT_SLOTS && !g_gridLayoutOrder[n].empty()) ++n;
    return n;
  }
  void Load(const std::string& bytes) {
    ASSERT_TRUE(WriteFileAtomic(path_, bytes.data(), bytes.size()));
    LoadGridLayouts(path_);
  }
  TempDir dir_{"gridcol_"};
  // Must stay declared after dir_, since members are initialized in declaration order and this one
  // uses it.
  std::string path_ = dir_.File("GridColInfo.dat");
};

}  // namespace

TEST_F(GridLayouts, SevenSlotsRoundTripAndNothingIsWrittenUnchanged) {
  for (int i = 0; i < GRID_LAYOUT_SLOTS; ++i) {
    for (uint32_t c = 0; c < static_cast<uint32_t>(i + 3); ++c) {
      // Rotates the columns, so slot 0 gets 1, 2, 0. Slot lengths run from 3 upwards, so swapped
      // slots would show.
      g_gridLayoutOrder[i].push_back((c + 1) % (i + 3));
      g_gridLayoutWidths[i].push_back(40 + c);
    }
  }
  ASSERT_TRUE(SaveGridLayouts(path_));
  std::string none;
  EXPECT_FALSE(ReadWholeFile(path_, none)) << "no slot modified: no file";
  // One modified slot is enough to write all of them, as the comparison after Reset covers each
  // slot.
  g_gridLayoutModified[4] = 1;
  ASSERT_TRUE(SaveGridLayouts(path_));
  std::vector<uint32_t> order[GRID_LAYOUT_SLOTS], widths[GRID_LAYOUT_SLOTS];
  for (int i = 0; i < GRID_LAYOUT_SLOTS; ++i) order[i] = g_gridLayoutOrder[i], widths[i] = g_gridLayoutWidths[i];
  Reset();
  LoadGridLayouts(path_);
  for (int i = 0; i < GRID_LAYOUT_SLOTS; ++i) {
    EXPECT_EQ(g_gridLayoutOrder[i], order[i]) << i;
    EXPECT_EQ(g_gridLayoutWidths[i], widths[i]) << i;
  }
}

TEST_F(GridLayouts, TheFirstRefusedBlockEndsTheLoading) {
  std::string twoGood = Block(5) + Block(4);
  std::string notPermutation = Block(3);
  StoreLE<uint32_t>(notPermutation.data() + 16, 2);  // order 2, 1, 2
  std::string outOfRange = Block(3);
  // Offset 8 is the first order entry; with three columns only 0 to 2 are valid.
  StoreLE<uint32_t>(outOfRange.data() + 8, 3);
  // 8 + 8n wraps to 8 in 32 bits: the block must not be taken as a short one.
  std::string wraps;
  Put(&wraps, GRID_LAYOUT_SIGNATURE);
  Put(&wraps, 0x20000000);
  wraps += std::string(64, '\0');
  struct Case {
    const char* what;
    std::string third;
    int slots;
  } cases[] = {
      {"all sound", Block(6) + Block(2) + Block(1) + Block(3) + Block(7), 7},
      {"no signature in the third block", Block(6, 0xE13AB6C5) + Block(2), 2},
      {"a repeated column", notPermutation + Block(2), 2},
      {"a column past the count", outOfRange, 2},
      {"65 columns", Block(65), 2},
      {"64 columns", Block(64), 3},
      {"8 + 8n overflows", wraps, 2},
      {"columns cut off", Block(6).substr(0, 40), 2},
  };
  // Two good blocks come first, so a result of 2 means the third was refused. Where a sound
  // Block(2) follows the refused one, it must not be loaded either.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    Load(twoGood + c.third);
    EXPECT_EQ(LoadedSlots(), c.slots);
    EXPECT_EQ(g_gridLayoutOrder[1], (std::vector<uint32_t>{3, 2, 1, 0}));
    EXPECT_EQ(g_gridLayoutWidths[1], (std::vector<uint32_t>{10, 20, 30, 40}));
  }
}

TEST_F(GridLayouts, AFileOf50BytesOrLessIsNotRead) {
  std::string small = Block(5);
  ASSERT_EQ(small.size(), 48u);
  // The block is complete at 48 bytes, yet 50 bytes in total are refused and 51 are accepted.
  Load(small + "xx");
  EXPECT_EQ(LoadedSlots(), 0);
  Load(small + "xxx");
  EXPECT_EQ(LoadedSlots(), 1);
}
