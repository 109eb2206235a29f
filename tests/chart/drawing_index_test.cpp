/*
 * Checks the file that keeps the ring of drawing entries between runs: a 16-byte head with
 * version, ring size, entry count and write offset, then 29 bytes an entry. The tests work on the
 * global ring: a load fills it, saved keys go into its next slot, and a save writes it out and
 * frees it, so a load must come before keys are stored. Damaged files are written by hand, and
 * both the ring and the file are checked after loading.
 */
#include "chart/drawing_index.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

class DrawingIndex : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.Path().string() + "/";
    path_ = dir_ + "TechDraw.idx";
  }
  void Write(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }
  std::string Read() {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static ST_TechDrawIdx Entry(uint8_t code, int32_t offset) {
    ST_TechDrawIdx e{};
    e.keyA[0] = '1';
    e.keyA[1] = code;
    e.period = 12;
    e.offset = offset;
    e.length = 19;
    return e;
  }
  static std::string Head(int32_t version, int32_t size, int32_t count, int32_t offset) {
    ST_TechDrawIdxHead h{version, size, count, offset};
    return std::string(reinterpret_cast<const char*>(&h), sizeof h);
  }
  static std::string Bytes(const ST_TechDrawIdx& e) { return std::string(reinterpret_cast<const char*>(&e), sizeof e); }
  // Saves `saved` distinct keys the way panes do: each takes the next slot.
  static void SaveKeys(int saved) {
    for (int i = 0; i < saved; ++i) {
      ST_TechDrawRing& r = g_techDrawRing;
      // Needs a loaded ring, since the slot indexes its entries and ringSize is the divisor. With
      // 23 keys in 20 slots, U, V and W land on A, B and C, and nextSlot stops at 3, on D, the
      // oldest left.
      r.entries[r.nextSlot] = Entry(static_cast<uint8_t>('A' + i), i * 100);
      r.nextSlot = (r.nextSlot + 1) % r.ringSize;
    }
  }
  const TempDir temp_{"drawidx_"};
  std::string dir_, path_;
};

}  // namespace

TEST_F(DrawingIndex, RoundTripKeepsTheEntriesOldestFirst) {
  struct Case {
    int saved;
    int32_t count;      // entries written
    char oldest;        // first key written
    int32_t nextSlot;   // after loading again
  } cases[] = {
      {3, 3, 'A', 3},
      {20, 20, 'A', 0},
      {23, 20, 'D', 0},  // the 21st key onwards overwrote the oldest entries
  };
  for (const Case& c : cases) {
    std::filesystem::remove(path_);
    // Without a file the load still sets up a ring of 20 slots, which SaveKeys needs.
    ASSERT_EQ(LoadDrawingIndex(path_.c_str()), DrawIndexLoad::kMissing);
    EXPECT_EQ(g_techDrawRing.entries.size(), 20u);
    SaveKeys(c.saved);
    g_techDrawRing.writeOffset = 777;
    ASSERT_TRUE(SaveDrawingIndex(path_.c_str()));
    EXPECT_TRUE(g_techDrawRing.entries.empty()) << "the ring is freed";
    std::string bytes = Read();
    ASSERT_EQ(bytes.size(), 16 + 29u * c.count) << c.saved;
    EXPECT_EQ(bytes.substr(0, 16), Head(421, 20, c.count, 777));
    // Byte 17 is the second key byte of the first entry, the letter that Entry sets.
    EXPECT_EQ(bytes[16 + 1], c.oldest) << c.saved;

    ASSERT_EQ(LoadDrawingIndex(path_.c_str()), DrawIndexLoad::kLoaded);
    EXPECT_EQ(g_techDrawRing.writeOffset, 777);
    // Loading lays the entries out from slot 0 by age, so after 23 keys the oldest is at 0, not 3.
    // A full ring of 20 wraps to 0; three entries leave 3.
    EXPECT_EQ(g_techDrawRing.nextSlot, c.nextSlot) << c.saved;
    EXPECT_EQ(g_techDrawRing.UsedCount(), c.count);
    EXPECT_EQ(g_techDrawRing.entries[0].keyA[1], c.oldest);
    EXPECT_EQ(g_techDrawRing.entries[c.count - 1].keyA[1], 'A' + c.saved - 1) << "newest last";
    ASSERT_TRUE(SaveDrawingIndex(path_.c_str()));
    EXPECT_EQ(Read(), bytes) << "a loaded ring is written back unchanged";
  }
}

TEST_F(DrawingIndex, AnEmptyRingWritesNothing) {
  ASSERT_EQ(LoadDrawingIndex(path_.c_str()), DrawIndexLoad::kMissing);
  ASSERT_TRUE(SaveDrawingIndex(path_.c_str()));
  EXPECT_FALSE(std::filesystem::exists(path_));
}

TEST_F(DrawingIndex, DamagedHeadsAreCorrected) {
  const std::string two = Bytes(Entry('X', 5)) + Bytes(Entry('Y', 50));
  struct Case {
    const char* what;
    std::string bytes;
    DrawIndexLoad result;
    int32_t ringSize, used, writeOffset;
    std::string fileAfter;  // empty: unchanged
  } cases[] = {
      {"short head", "\xa5\x01", DrawIndexLoad::kWrongVersion, 20, 0, 0, ""},
      {"wrong version", Head(420, 20, 2, 0) + two, DrawIndexLoad::kWrongVersion, 20, 0, 0, ""},
      {"ring size 0", Head(421, 0, 2, 30) + two, DrawIndexLoad::kBadRingSize, 20, 0, 0, Head(421, 20, 0, 0) + two},
      {"ring size 500", Head(421, 500, 2, 30) + two, DrawIndexLoad::kBadRingSize, 20, 0, 0, Head(421, 20, 0, 0) + two},
      {"offset too far", Head(421, 5, 2, 10001) + two, DrawIndexLoad::kLoaded, 5, 2, 0, Head(421, 5, 2, 0) + two},
      {"negative count", Head(421, 5, -1, 9990) + two, DrawIndexLoad::kLoaded, 5, 0, 9990, Head(421, 5, 0, 9990) + two},
      {"count above size", Head(421, 1, 2, 0) + two, DrawIndexLoad::kLoaded, 1, 0, 0, Head(421, 1, 0, 0) + two},
      {"entries cut", Head(421, 5, 2, 0) + two.substr(0, 40), DrawIndexLoad::kLoaded, 5, 1, 0, ""},
  };
  for (const Case& c : cases) {
    Write(c.bytes);
    EXPECT_EQ(LoadDrawingIndex(path_.c_str()), c.result) << c.what;
    EXPECT_EQ(g_techDrawRing.ringSize, c.ringSize) << c.what;
    EXPECT_EQ(static_cast<int32_t>(g_techDrawRing.entries.size()), c.ringSize) << c.what;
    EXPECT_EQ(g_techDrawRing.UsedCount(), c.used) << c.what;
    EXPECT_EQ(g_techDrawRing.writeOffset, c.writeOffset) << c.what;
    EXPECT_EQ(Read(), c.fileAfter.empty() ? c.bytes : c.fileAfter) << c.what;
  }
}
