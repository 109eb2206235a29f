// Ex-rights packages into the ex-rights store: the round trip through its index and data files, an
// import that meets events already held, a damaged store, and short and hostile packages.
#include "chart/zive_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "chart/data_packages.h"
#include "core/app_paths.h"
#include "platform/afx/atomic_file.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// One detail of an event in its plain form. In a package it takes 20 bytes: the kind, three zero
// bytes, the float and twelve zero bytes.
struct Detail {
  uint8_t kind;
  float value;
};
// An event as the tests write it down. The number of details is not a field, because Block takes
// it from the vector.
struct Event {
  int32_t date;
  uint8_t flags;
  std::vector<Detail> details;
};

// Appends the raw bytes of v, so the argument's type sets the width on the wire. That is why
// callers cast sizes to int16_t first: a bare size() would write a size_t and shift every field
// after it. T must be trivially copyable.
template <typename T>
void Put(std::string& out, const T& v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// Lays out one stock: market byte, six code characters, an int16 event count at offset 7, then the
// events from offset 9. Each event is a 10-byte head, with its detail count at offset 8, followed
// by 20 bytes a detail. A block with kDividend alone is 9 + 10 + 20 = 39 bytes.
std::string Block(uint8_t market, const char* code, const std::vector<Event>& events) {
  std::string b(1, static_cast<char>(market));
  // Exactly six characters are taken without a terminator, so code must point to at least six.
  b.append(code, 6);
  Put(b, static_cast<int16_t>(events.size()));
  for (const Event& e : events) {
    Put(b, e.date);
    Put(b, e.flags);
    b.append(3, '\0');
    Put(b, static_cast<int16_t>(e.details.size()));
    for (const Detail& d : e.details) {
      Put(b, d.kind);
      b.append(3, '\0');
      Put(b, d.value);
      b.append(12, '\0');
    }
  }
  return b;
}

// Puts a 10-byte head before the blocks, its last two bytes the block count. The counts written
// here agree with the content; the hostile cases overwrite them afterwards.
std::string Package(const std::vector<std::string>& blocks) {
  std::string p;
  Put(p, uint16_t{0});
  Put(p, uint16_t{0x8201});
  Put(p, uint32_t{0});
  Put(p, static_cast<int16_t>(blocks.size()));
  for (const std::string& b : blocks) p += b;
  return p;
}

// A stock's events as "date/flags:kind=value,..." for comparing.
std::string Describe(const ST_ZiveStock& s) {
  std::string out(s.code, 6);
  for (const ST_ZiveStockEvent& e : s.events) {
    out += " " + std::to_string(e.head.date) + "/" + std::to_string(e.head.flags) + ":";
    for (const ST_ExRightsDetail& d : e.details) out += std::to_string(d.kind) + "=" + std::to_string(d.value) + ",";
  }
  return out;
}

// Keeps the store's own order, so comparing the result also checks how the stocks are sorted.
std::vector<std::string> Describe(const ST_ZiveStore& store) {
  std::vector<std::string> out;
  for (const ST_ZiveStock& s : store.stocks) out.push_back(Describe(s));
  return out;
}

// Runs each test against stores in its own temporary directory, reached through the global data
// directory.
class ZiveStore : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_strDataDir;
    // The directory is switched before the store paths are asked for and before anything is
    // imported, so that the tests work on the temporary files.
    g_strDataDir = (dir_.Path().string() + "/").c_str();
    fs::create_directories(dir_.Path() / "Info");
    ZiveStorePaths(0x11, shData_, shIndex_);
    ZiveStorePaths(0x21, szData_, szIndex_);
  }
  // The data directory is a global, so it is put back for the tests that run after this one.
  void TearDown() override { g_strDataDir = saved_; }
  int Import(const std::string& package) {
    return ImportPackage(reinterpret_cast<const uint8_t*>(package.data()), package.size(), {});
  }

  TempDir dir_;
  CString saved_;
  std::string shData_, shIndex_, szData_, szIndex_;
};

const Event kDividend{20250610, 0, {{0x00, 5.0f}}};
// The details are deliberately not in order of kind: they must come back as given. Describe prints
// them in decimal, so flags 0x80 show as 128 and kinds 0x11 and 0x10 as 17 and 16.
const Event kBonusAndRights{20251020, 0x80, {{0x01, 3.0f}, {0x11, 2.0f}, {0x10, 8.5f}}};

TEST_F(ZiveStore, PackagesRoundTripThroughIndexAndData) {
  ASSERT_EQ(Import(Package({Block(0x11, "600000", {kDividend, kBonusAndRights}), Block(0x21, "000001", {kDividend}),
                            Block('0', "117C01", {kDividend})})),
            2)
      << "a futures block has no store";
  EXPECT_EQ(Describe(ReadZiveStore(shData_, shIndex_)),
            std::vector<std::string>{"600000 20251020/128:1=3.000000,17=2.000000,16=8.500000, 20250610/0:0=5.000000,"})
      << "newest first, as the charts read them";
  EXPECT_EQ(Describe(ReadZiveStore(szData_, szIndex_)), std::vector<std::string>{"000001 20250610/0:0=5.000000,"});
  // The charts' reader finds the same events.
  ExRightsStock read;
  ASSERT_EQ(ReadStockExRights(fs::path(shIndex_).parent_path().string() + "/", 0x11, "600000", &read), ExRightsRead::kFound);
  ASSERT_EQ(read.events.size(), 2u);
  EXPECT_EQ(int32_t{read.events[0].date}, 20251020);
  EXPECT_EQ(read.details.size(), 4u);

  // The files as laid out: one sorted 14-byte entry, a block of a byte, 9-byte events, 5-byte details.
  std::string index, data;
  ASSERT_TRUE(ReadWholeFile(shIndex_, index));
  ASSERT_TRUE(ReadWholeFile(shData_, data));
  ASSERT_EQ(index.size(), sizeof(ST_ExRightsIdx));
  ASSERT_EQ(data.size(), 1 + 2 * sizeof(ST_ExRightsEvent) + 4 * sizeof(ST_ExRightsDetail));
  ST_ExRightsIdx e;
  std::memcpy(&e, index.data(), sizeof e);
  EXPECT_EQ(std::string(e.code, 6), "600000");
  // The braces copy the field out of the record. A 14-byte entry with an int32 at offset 6 leaves
  // it unaligned, and EXPECT_EQ would otherwise bind a reference to it.
  EXPECT_EQ(int32_t{e.offset}, 0);
  EXPECT_EQ(int16_t{e.events}, 2);
  // The entry counts the details of all its events together, here 3 + 1.
  EXPECT_EQ(int16_t{e.details}, 4);
  ST_ExRightsEvent second;
  std::memcpy(&second, data.data() + 1 + sizeof(ST_ExRightsEvent), sizeof second);
  EXPECT_EQ(int32_t{second.date}, 20250610);
  // An event points at its details by their index within the block. The newer event comes first
  // and owns details 0 to 2, so the dividend's only one is number 3.
  EXPECT_EQ(int16_t{second.firstDetail}, 3);
  EXPECT_EQ(int16_t{second.detailCount}, 1);

  // A later download: an event dated as one held is dropped, a newer one goes first, a new stock
  // takes its place in the order; the unchanged Shenzhen store is not rewritten.
  const Event changed{20250610, 0, {{0x00, 9.0f}}};
  const Event later{20260115, 0, {{0x00, 1.5f}}};
  // 600001 is put before 600000 so that the sorted result cannot come from the package's order.
  // The 9.0 of the changed event must not replace the 5.0 held.
  ASSERT_EQ(Import(Package({Block(0x11, "600001", {later}), Block(0x11, "600000", {changed, later})})), 2);
  EXPECT_EQ(Describe(ReadZiveStore(shData_, shIndex_)),
            (std::vector<std::string>{
                "600000 20260115/0:0=1.500000, 20251020/128:1=3.000000,17=2.000000,16=8.500000, 20250610/0:0=5.000000,",
                "600001 20260115/0:0=1.500000,"}));
  std::string again;
  ASSERT_TRUE(ReadWholeFile(shData_, again));
  EXPECT_EQ(again.compare(0, data.size(), data), 0) << "blocks are appended; the old ones stay for the old index";

  // The same package once more changes nothing.
  ASSERT_TRUE(ReadWholeFile(shData_, data));
  Import(Package({Block(0x11, "600000", {later})}));
  ASSERT_TRUE(ReadWholeFile(shData_, again));
  EXPECT_EQ(again, data);
}

TEST_F(ZiveStore, ADamagedStoreLosesOnlyItsDamagedEntries) {
  ASSERT_EQ(Import(Package({Block(0x11, "600000", {kDividend}), Block(0x11, "600100", {kBonusAndRights}),
                            Block(0x11, "600200", {kDividend})})),
            3);
  std::string index, data;
  ASSERT_TRUE(ReadWholeFile(shIndex_, index));
  ASSERT_TRUE(ReadWholeFile(shData_, data));
  struct Case {
    const char* name;
    // Edits copies of the two files in place. Index entries are 14 bytes: code at 0, offset at 6,
    // event count at 10, detail count at 12.
    void (*damage)(std::string& idx, std::string& data);
    std::vector<std::string> codes;
  };
  // Entry 600100 is the one mostly damaged, as it has a good neighbour on each side. Renamed to
  // 699999 it still follows 600000 and is kept, while 600200 now comes after a greater code and is
  // dropped.
  const Case cases[] = {
      {"a partial last entry", [](std::string& idx, std::string&) { idx.resize(idx.size() - 3); }, {"600000", "600100"}},
      {"an entry out of order",
       [](std::string& idx, std::string&) { std::memcpy(idx.data() + 14, "699999", 6); },
       {"600000", "699999"}},
      {"a block past the data", [](std::string&, std::string& d) { d.resize(d.size() - 1); }, {"600000", "600100"}},
      {"an offset past the data",
       [](std::string& idx, std::string&) {
         const int32_t far = 1 << 30;
         std::memcpy(idx.data() + 14 + 6, &far, 4);
       },
       {"600000", "600200"}},
      {"details past the block",
       [](std::string& idx, std::string&) {
         // The entry now claims one detail, while its event still refers to three.
         const int16_t one = 1;
         std::memcpy(idx.data() + 14 + 12, &one, 2);
       },
       {"600000", "600200"}},
      {"negative counts",
       [](std::string& idx, std::string&) {
         const int16_t minus = -1;
         std::memcpy(idx.data() + 10, &minus, 2);
       },
       {"600100", "600200"}},
  };
  for (const Case& c : cases) {
    std::string idx = index, d = data;
    c.damage(idx, d);
    // Both files are written for every case, since the case before may have left either one
    // damaged.
    ASSERT_TRUE(WriteFileAtomic(shIndex_, idx.data(), idx.size()));
    ASSERT_TRUE(WriteFileAtomic(shData_, d.data(), d.size()));
    std::vector<std::string> codes;
    for (const ST_ZiveStock& s : ReadZiveStore(shData_, shIndex_).stocks) codes.emplace_back(s.code, 6);
    EXPECT_EQ(codes, c.codes) << c.name;
  }

  // Missing files are an empty store, and the next import starts it afresh.
  fs::remove(shIndex_);
  fs::remove(shData_);
  EXPECT_TRUE(ReadZiveStore(shData_, shIndex_).stocks.empty());
  ASSERT_EQ(Import(Package({Block(0x11, "600000", {kDividend})})), 1);
  EXPECT_EQ(Describe(ReadZiveStore(shData_, shIndex_)), std::vector<std::string>{"600000 20250610/0:0=5.000000,"});
}

TEST_F(ZiveStore, ShortAndHostilePackagesStoreOnlyTheWholeBlocksBefore) {
  const std::string whole = Package({Block(0x11, "600000", {kDividend}), Block(0x11, "600100", {kBonusAndRights})});
  // The head's 10 bytes and the first block's 39 put the end at 49. Cuts of 0 to 48 bytes must
  // store nothing, and cuts from 49 up to one byte short of the whole must store the first stock
  // alone.
  const size_t firstEnd = 10 + Block(0x11, "600000", {kDividend}).size();
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    // Each cut starts from no store, or a stock held from an earlier cut would be counted again.
    fs::remove(shIndex_);
    fs::remove(shData_);
    Import(whole.substr(0, cut));
    const size_t held = ReadZiveStore(shData_, shIndex_).stocks.size();
    EXPECT_EQ(held, cut >= firstEnd ? 1u : 0u) << cut;
  }
  struct Hostile {
    const char* name;
    size_t at;  // offset of an int16 in the second block
    int16_t value;
  };
  const size_t second = firstEnd;
  // Offset 7 in the block is its event count. The first event starts at 9, and its detail count
  // lies 8 bytes further on.
  for (const Hostile& h : {Hostile{"event count", second + 7, INT16_MAX}, Hostile{"negative events", second + 7, -1},
                           Hostile{"entry count", second + 9 + 8, INT16_MAX},
                           Hostile{"negative entries", second + 9 + 8, -2}}) {
    fs::remove(shIndex_);
    fs::remove(shData_);
    std::string p = whole;
    std::memcpy(p.data() + h.at, &h.value, 2);
    Import(p);
    EXPECT_EQ(Describe(ReadZiveStore(shData_, shIndex_)), std::vector<std::string>{"600000 20250610/0:0=5.000000,"})
        << h.name;
  }
}

}  // namespace
