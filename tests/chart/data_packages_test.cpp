// After-market data packages into the history files: the merge by time, the week and month files
// rebuilt from the day file, the content codes, texts, short and hostile packages, and a folder of
// package files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chart/bar_records.h"
#include "chart/data_packages.h"
#include "core/app_paths.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Every price hangs on the close: 10 gives open 5, high 20, low 0. With a fixed volume of 1000, a
// folded volume tells how many days went into it.
ST_StkKLine Day(int32_t date, int32_t close, int32_t amount = 100) {
  ST_StkKLine r{};
  r.date = date;
  r.open = close - 5;
  r.high = close + 10;
  r.low = close - 10;
  r.close = close;
  r.amount = amount;
  r.volume = 1000;
  return r;
}

// Appends the object's bytes as they lie in memory, so T must be trivially copyable and the layout
// is that of the machine running the test.
template <typename T>
void Put(std::string& out, const T& v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// Market byte, six code bytes, a 16-bit record count at offset 7, then the records. The append
// reads six characters whatever the string's length, so callers pad shorter codes with spaces.
std::string Block(uint8_t market, const char* code, const std::vector<ST_StkKLine>& days) {
  std::string b(1, static_cast<char>(market));
  b.append(code, 6);
  Put(b, static_cast<int16_t>(days.size()));
  for (const ST_StkKLine& d : days) Put(b, d);
  return b;
}

// The head takes ten bytes, with the type at offset 2 and the block count at offset 8. Blocks
// follow without gaps, so the end of one is found only from its own count.
std::string Package(uint16_t type, const std::vector<std::string>& blocks) {
  std::string p;
  Put(p, uint16_t{0});
  Put(p, type);
  Put(p, uint32_t{0});
  Put(p, static_cast<int16_t>(blocks.size()));
  for (const std::string& b : blocks) p += b;
  return p;
}

// Six zero bytes between code and length put the 32-bit length at offset 13 and the text at offset
// 17.
std::string TextBlock(uint8_t market, const char* code, const std::string& text) {
  std::string b(1, static_cast<char>(market));
  b.append(code, 6);
  b.append(6, '\0');
  Put(b, static_cast<int32_t>(text.size()));
  return b + text;
}

// Points the global data directory at a temporary folder for the length of a test, so imports
// write there and the files can be read back as raw records.
class DataPackages : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_strDataDir;
    g_strDataDir = (dir_.Path().string() + "/").c_str();
    // Shenzhen gets a day folder but no week folder; a case below relies on the import storing
    // nothing where the folder is absent.
    for (const char* f : {"data/shase/day", "data/shase/week", "data/shase/month", "data/shase/min", "data/sznse/day",
                          "data/shase/base", "dat"})
      fs::create_directories(dir_.Path() / f);
  }
  void TearDown() override { g_strDataDir = saved_; }
  // An absent file gives an empty vector, and the division drops an incomplete record at the end.
  std::vector<ST_StkKLine> Records(const std::string& rel) const {
    std::ifstream in(dir_.File(rel), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string bytes = s.str();
    std::vector<ST_StkKLine> out(bytes.size() / sizeof(ST_StkKLine));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(ST_StkKLine));
    return out;
  }
  static std::vector<int32_t> Dates(const std::vector<ST_StkKLine>& r) {
    std::vector<int32_t> d;
    for (const auto& x : r) d.push_back(x.date);
    return d;
  }
  int Import(const std::string& p) { return ImportPackage(reinterpret_cast<const uint8_t*>(p.data()), p.size(), {}); }
  void WriteDays(const std::string& rel, const std::vector<ST_StkKLine>& days) {
    std::ofstream out(dir_.File(rel), std::ios::binary);
    out.write(reinterpret_cast<const char*>(days.data()), static_cast<std::streamsize>(days.size() * sizeof(ST_StkKLine)));
  }

  TempDir dir_{"packages-"};
  CString saved_;
};

// Old days before the package and after it stay; the span it covers is replaced; the week and
// month files follow the day file.
TEST_F(DataPackages, ADayPackageReplacesTheSpanItCoversAndRebuildsWeeksAndMonths) {
  // The package spans 3 to 8 December, so the old bars of the 3rd, 4th and 7th go, although it
  // brings nothing for the 4th and 7th.
  WriteDays("data/shase/day/600000.day", {Day(20261201, 10), Day(20261202, 11), Day(20261203, 12), Day(20261204, 13),
                                          Day(20261207, 14), Day(20261230, 99)});
  const std::string p = Package(0x8110, {Block(0x11, "600000", {Day(20261203, 20, 7), Day(20261208, 21, 8)})});
  EXPECT_EQ(Import(p), 1);
  const auto days = Records("data/shase/day/600000.day");
  EXPECT_EQ(Dates(days), (std::vector<int32_t>{20261201, 20261202, 20261203, 20261208, 20261230}));
  EXPECT_EQ(days[2].close, 20);
  EXPECT_EQ(days[3].close, 21);

  // 2026-11-29 is a Sunday: weeks of 1-2 December (Tue, Wed), 3 December (Thu), 8 December (Tue) ...
  const auto weeks = Records("data/shase/week/600000.wek");
  // A week's bar carries the date of its last day. The first folds the 1st to the 3rd: open 5 from
  // the 1st, close 20 and high 30 from the package's 3rd.
  EXPECT_EQ(Dates(weeks), (std::vector<int32_t>{20261203, 20261208, 20261230}));
  EXPECT_EQ(weeks[0].open, Day(20261201, 10).open);
  EXPECT_EQ(weeks[0].close, 20);
  EXPECT_EQ(weeks[0].high, 30);
  EXPECT_EQ(weeks[0].volume, 3000);
  // The 3rd came with amount 7, so a sum would give 207 and the last day 7.
  EXPECT_EQ(weeks[0].amount, 100) << "the first day's amount";
  const auto months = Records("data/shase/month/600000.mnt");
  ASSERT_EQ(Dates(months), (std::vector<int32_t>{20261230}));
  EXPECT_EQ(months[0].close, 99);
  EXPECT_EQ(months[0].volume, 5000);

  // A contract without a day file gets one, with its week and month.
  EXPECT_EQ(Import(Package(0x8110, {Block(0x11, "600001", {Day(20261201, 5)})})), 1);
  EXPECT_EQ(Records("data/shase/day/600001.day").size(), 1u);
  EXPECT_EQ(Records("data/shase/month/600001.mnt").size(), 1u);
}

// The content code of the type picks the file; a code or market without files, and a code that is
// not a file name, store nothing.
TEST_F(DataPackages, TheContentCodePicksTheFileAndBadCodesStoreNothing) {
  struct Case {
    const char* name;
    uint16_t type;
    uint8_t market;
    const char* code;
    const char* file;  // nullptr: nothing stored
  } cases[] = {
      {"day 0x110", 0x8110, 0x11, "600010", "data/shase/day/600010.day"},
      {"day 0x120", 0x8120, 0x11, "600011", "data/shase/day/600011.day"},
      {"five minutes", 0x8130, 0x11, "600012", "data/shase/min/600012.nmn"},
      {"thirty minutes, the same file", 0x8150, 0x11, "600012", "data/shase/min/600012.nmn"},
      {"week", 0x8180, 0x11, "600013", "data/shase/week/600013.wek"},
      {"month", 0x8190, 0x11, "600014", "data/shase/month/600014.mnt"},
      {"unknown code", 0x81A0, 0x11, "600015", nullptr},
      {"no package bit", 0x0110, 0x11, "600016", nullptr},
      {"Shenzhen", 0x8110, 0x21, "000001", "data/sznse/day/000001.day"},
      {"a market without files", 0x8110, 0x31, "000002", nullptr},
      {"a path in the code", 0x8110, 0x11, "../../", nullptr},
      {"a slash in the code", 0x8110, 0x11, "60/001", nullptr},
      {"Shenzhen without a week folder", 0x8180, 0x21, "000003", nullptr},
  };
  for (const Case& c : cases) {
    // Counts every entry below the root, so a file stored under an unexpected name there shows up
    // too.
    const auto before = std::distance(fs::recursive_directory_iterator(dir_.Path()), fs::recursive_directory_iterator());
    Import(Package(c.type, {Block(c.market, c.code, {Day(20261201, 10), Day(20261202, 11)})}));
    const auto after = std::distance(fs::recursive_directory_iterator(dir_.Path()), fs::recursive_directory_iterator());
    if (c.file == nullptr) {
      EXPECT_EQ(after, before) << c.name;
    } else {
      // The second minute case brings the same two dates to a file that already has them.
      // Replacing the span leaves two records; appending would leave four.
      EXPECT_EQ(Records(c.file).size(), 2u) << c.name;
    }
  }
  EXPECT_FALSE(fs::exists(dir_.Path().parent_path() / "600016.day"));
}

// Every cut of a two-block package stores the whole blocks before the cut and nothing of the cut
// one; counts beyond the bytes end the package.
TEST_F(DataPackages, ShortAndHostileBlocksEndThePackage) {
  const std::string first = Block(0x11, "600100", {Day(20261201, 10), Day(20261202, 11)});
  const std::string second = Block(0x11, "600101", {Day(20261201, 10)});
  const std::string whole = Package(0x8110, {first, second});
  for (size_t cut = 0; cut <= whole.size(); ++cut) {
    fs::remove(dir_.File("data/shase/day/600100.day"));
    fs::remove(dir_.File("data/shase/day/600101.day"));
    const int done = ImportPackage(reinterpret_cast<const uint8_t*>(whole.data()), cut, {});
    // The first block counts once the cut reaches its last byte, the second only when nothing is
    // cut, so the result steps from 0 to 1 to 2.
    const bool firstWhole = cut >= PACKAGE_HEAD + first.size();
    EXPECT_EQ(done, (firstWhole ? 1 : 0) + (cut == whole.size() ? 1 : 0)) << cut;
    EXPECT_EQ(fs::exists(dir_.File("data/shase/day/600100.day")), firstWhole) << cut;
  }
  struct Hostile {
    const char* name;
    int16_t n;
  } counts[] = {{"negative", -1}, {"beyond the bytes", 3}, {"the largest", INT16_MAX}, {"the smallest", INT16_MIN}};
  for (const Hostile& h : counts) {
    std::string b = Block(0x11, "600102", {Day(20261201, 10), Day(20261202, 11)});
    // Offset 7 is the block's record count. With 3 announced and 2 present, the block is refused
    // whole, its two complete records included.
    std::memcpy(b.data() + 7, &h.n, sizeof h.n);
    EXPECT_EQ(Import(Package(0x8110, {b})), 0) << h.name;
    EXPECT_FALSE(fs::exists(dir_.File("data/shase/day/600102.day"))) << h.name;
  }
  // More blocks announced than there are, and records out of order: the ascending part is taken.
  std::string p = Package(0x8110, {Block(0x11, "600103", {Day(20261203, 10), Day(20261204, 11), Day(20261202, 12)})});
  const int16_t many = 40;
  // Offset 8 is the package's block count: 40 announced and one present still stores that one. Its
  // third record steps back to the 2nd and is dropped.
  std::memcpy(p.data() + 8, &many, sizeof many);
  EXPECT_EQ(Import(p), 1);
  EXPECT_EQ(Dates(Records("data/shase/day/600103.day")), (std::vector<int32_t>{20261203, 20261204}));

  // A text block whose length passes the end, or is negative, writes nothing.
  for (int32_t length : {1000, -5}) {
    std::string t = TextBlock(0x11, "600104", "abc");
    // The text has 3 bytes, so 1000 reaches past the package, and -5 read as unsigned would be a
    // huge size.
    std::memcpy(t.data() + 13, &length, sizeof length);
    EXPECT_EQ(Import(Package(0x8305, {t})), 0) << length;
    EXPECT_FALSE(fs::exists(dir_.File("data/shase/base/600104.txt")));
  }
}

TEST_F(DataPackages, TextsGoToTheirFilesWhole) {
  // Three records are longer than the new text, so a file overwritten without truncation would
  // keep a tail and fail the comparison.
  WriteDays("dat/shnews.txt", std::vector<ST_StkKLine>(3));
  EXPECT_EQ(Import(Package(0x8301, {TextBlock(0x11, "      ", "news")})), 1);
  EXPECT_EQ(Import(Package(0x8305, {TextBlock(0x11, "600200", "F10 text"), TextBlock(0x41, "IF2612", "none"),
                                    TextBlock(0x11, "../x  ", "none")})),
            1);
  std::ifstream news(dir_.File("dat/shnews.txt"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(news), {}), "news");
  std::ifstream f10(dir_.File("data/shase/base/600200.txt"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f10), {}), "F10 text");
}

// The folder's package files are imported in the order they arrived and deleted; a pump that says
// stop ends the import after the current block.
TEST_F(DataPackages, AFolderOfPackagesIsImportedInOrderAndEmptied) {
  const fs::path folder = dir_.Path() / "phtemp";
  fs::create_directories(folder);
  auto write = [&](const char* name, const std::string& bytes) { std::ofstream(folder / name, std::ios::binary) << bytes; };
  write("ph2.tmp", Package(0x8110, {Block(0x11, "600300", {Day(20261201, 10)})}));
  // Sorted as text, ph10.tmp comes before ph2.tmp and the close would end at 10; 30 needs ph2.tmp
  // to go first.
  write("ph10.tmp", Package(0x8110, {Block(0x11, "600300", {Day(20261201, 30)})}));
  write("ph3.tmp", "");
  write("ph4.tmp", "damaged");
  write("keep.txt", "not a package");
  std::vector<std::string> shown;
  ST_ImportHooks hooks;
  hooks.progress = [&](const char* text, uint16_t, int32_t) { shown.push_back(text); };
  EXPECT_TRUE(ImportDataPackages(folder.string().c_str(), hooks));
  EXPECT_EQ(Records("data/shase/day/600300.day").at(0).close, 30);
  // Only keep.txt stays: the empty and the damaged package are deleted too.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  EXPECT_NE(std::find(shown.begin(), shown.end(), "600300"), shown.end());

  write("ph1.tmp", Package(0x8110, {Block(0x11, "600301", {Day(20261201, 10)}), Block(0x11, "600302", {Day(20261201, 10)})}));
  write("ph2.tmp", Package(0x8110, {Block(0x11, "600303", {Day(20261201, 10)})}));
  // The pump says stop at once, so 600301 is stored and nothing after it. ph1.tmp is deleted all
  // the same, so its second block is not there for a later import.
  hooks.pump = [] { return false; };
  EXPECT_FALSE(ImportDataPackages(folder.string().c_str(), hooks));
  EXPECT_TRUE(fs::exists(dir_.File("data/shase/day/600301.day")));
  EXPECT_FALSE(fs::exists(dir_.File("data/shase/day/600302.day")));
  EXPECT_FALSE(fs::exists(dir_.File("data/shase/day/600303.day")));
  EXPECT_FALSE(fs::exists(folder / "ph1.tmp"));
}

}  // namespace
