/*
 * Checks how the chart's long history is found on disk, read into memory, merged with bars from
 * the server and written back. Most tests write a small file byte by byte, read it into an
 * ST_LongHistory, change that and compare the file's bytes or the bars with what they should be.
 * In memory a bar carries its local time; the futures files hold that time less an offset and the
 * stock files hold a calendar date, so the same offset must be used for reading and writing.
 * writeFrom ties merging to writing: it is the index of the first bar the file does not have yet.
 */
#include "chart/hist_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/app_paths.h"
#include "local_time.h"
#include "platform/afx/atomic_file.h"
#include "tests/support/temp_dir.h"

namespace {

// The history code reports through a global hook, so what it says is gathered in a list outside
// the fixture.
std::vector<std::string> g_messages;
void Collect(const char* text) { g_messages.emplace_back(text); }

// The code field has six bytes and no terminator; a shorter code leaves zeros behind it.
ST_ContractKey Key(uint8_t market, const char* code) {
  ST_ContractKey k{};
  k.market = market;
  std::memcpy(k.code, code, std::min<size_t>(6, std::strlen(code)));
  return k;
}

ST_CodeRec CodeRec(int32_t priceBase) {
  ST_CodeRec r{};
  r.priceBase = priceBase;
  return r;
}

// The files are plain arrays of these records, so the same bytes serve for writing a fixture and
// for comparing a file afterwards.
template <typename T>
std::string Bytes(const std::vector<T>& records) {
  return std::string(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(T));
}

std::string ReadAll(const std::string& path) {
  std::string s;
  ReadWholeFile(path, s);
  return s;
}

// The prices are spread around the close, so swapped fields would show in a comparison.
ST_StkKLine Stk(int32_t date, int32_t close, int32_t amount = 0) {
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

// Futures day records as a file holds them: the bar's day minus the exchange offset.
constexpr int32_t kOffset = 4 * 3600;
// Volume and the last field depend on the day, so a record that ends up in another day's place is
// noticed.
ST_KLine Qh(int day, int32_t close) {
  return {LocalTime(2026, 11, day) - kOffset, close - 3, close + 4, close - 6, close, 50 + day, 9000 + day};
}

class HistFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    g_messages.clear();
    g_pfnHistMessage = Collect;
  }
  // The hook outlives the test, so it is left pointing at a function that does nothing and not at
  // the collector.
  void TearDown() override { g_pfnHistMessage = [](const char*) {}; }
  TempDir dir_{"hist_files_"};
  // "Now" is fixed, because both the check for bars in the future and the number of bars to
  // request depend on it.
  const int64_t now_ = LocalTime(2026, 12, 18, 10);
  // The price base is unlike any price in the files, so a bar repaired from it can be recognised.
  const ST_CodeRec rec_ = CodeRec(777);
};

}  // namespace

TEST_F(HistFiles, PathsFollowMarketPeriodAndRelativeNames) {
  g_strDataDir = "/d/";
  g_strQhDataDir = "/q/";
  // Flag 2 makes a relative futures code resolve to another file, as 117301 to 117001, or to
  // 117A06 with selector 7; without the flag the code is used as it stands. An empty path means
  // that there is no file to use. Codes with a blank, slash or dot get one too, because the code
  // becomes part of the path and could otherwise name another folder.
  struct Case {
    uint8_t market;
    const char* code;
    int period, selector;
    BYTE flags;
    const char* path;
  } cases[] = {
      {0x11, "600000", PERIOD_DAY, 0, 0, "/d/data/shase/day/600000.day"},
      {0x21, "000001", PERIOD_WEEK, 0, 0, "/d/data/sznse/week/000001.wek"},
      {0x12, "600000", PERIOD_MIN5, 0, 0, "/d/data/shase/min/600000.nmn"},
      {0x11, "600000", PERIOD_MONTH, 0, 0, "/d/data/shase/month/600000.mnt"},
      {0x01, "600000", PERIOD_DAY, 0, 0, ""},
      {0x11, "600000", PERIOD_CUSTOM_DAY, 0, 0, ""},
      {'0', "117C01", PERIOD_DAY, 0, 0, "/q/data/QhChn/day/117C01.day"},
      {0x51, "HSI001", PERIOD_DAY, 0, 0, "/q/data/Hk/day/HSI001.day"},
      {0x60, "CL0001", PERIOD_DAY, 0, 0, "/q/data/Qh/day/CL0001.day"},
      {'0', "117301", PERIOD_DAY, 7, 2, "/q/data/QhChn/day/117A06.day"},
      {'0', "322301", PERIOD_DAY, 0, 2, "/q/data/QhChn/day/322101.day"},
      {'0', "117301", PERIOD_DAY, 0, 2, "/q/data/QhChn/day/117001.day"},
      {'0', "117201", PERIOD_DAY, 0, 2, "/q/data/QhChn/day/117001.day"},
      {'0', "117301", PERIOD_DAY, 0, 0, "/q/data/QhChn/day/117301.day"},
      {0x11, "6 0001", PERIOD_DAY, 0, 0, ""},
      {0x11, "../x", PERIOD_DAY, 0, 0, ""},
      {'0', "a/b.c", PERIOD_DAY, 0, 0, ""},
  };
  for (const Case& c : cases) {
    CString path;
    MakeHistFilePath(path, Key(c.market, c.code), c.period, c.selector, c.flags);
    EXPECT_STREQ(path, c.path) << c.code << " " << c.period;
  }
}

TEST_F(HistFiles, FuturesFileReadAndWrittenUnchangedKeepsItsBytes) {
  const std::string path = dir_.File("117C01.day");
  const std::vector<ST_KLine> records = {Qh(2, 100), Qh(3, 101), Qh(4, 102)};
  ASSERT_TRUE(WriteFileAtomic(path, Bytes(records).data(), records.size() * sizeof(ST_KLine)));
  ST_LongHistory h;
  // The result is the number of bars to request: five for each week of 604800 seconds since the
  // last bar, plus 10. From 4 November to 18 December, 10:00, that is 31 + 10 = 41.
  ASSERT_EQ(ReadHistFile(path.c_str(), '0', kOffset, &rec_, now_, h), (now_ - LocalTime(2026, 11, 4)) * 5 / 604800 + 10);
  ASSERT_EQ(h.Count(), 3);
  EXPECT_EQ(h.bars[0].time, LocalTime(2026, 11, 2)) << "the offset is added on reading";
  // Right after reading, writeFrom equals the count: the file already has everything.
  EXPECT_EQ(h.writeFrom, 3);
  ASSERT_TRUE(WriteHistFile(path.c_str(), '0', kOffset, h.bars.data(), 0, h.Count()));
  EXPECT_EQ(ReadAll(path), Bytes(records));

  // A new day from the server reaches the file behind the old bytes.
  ST_KLine day = Qh(5, 103);
  // Bars from the server carry the real time, while Qh builds them as the file stores them, so the
  // offset is added back.
  day.time += kOffset;
  MergeLongHis(h, &day, 1, 2);
  EXPECT_EQ(h.writeFrom, 3);
  // Flushing a history without HIST_LOADED is a success that does nothing, so callers need not
  // test the flag first.
  EXPECT_TRUE(FlushLongHis(h, kOffset));
  EXPECT_EQ(ReadAll(path), Bytes(records)) << "a history not loaded writes nothing";
  h.flags = HIST_LOADED;
  h.path = path.c_str();
  ASSERT_TRUE(FlushLongHis(h, kOffset));
  EXPECT_EQ(ReadAll(path), Bytes(std::vector<ST_KLine>{Qh(2, 100), Qh(3, 101), Qh(4, 102), Qh(5, 103)}));
}

TEST_F(HistFiles, StockFileConvertsDatesAndWritesNewDaysWithTheirAmount) {
  const std::string path = dir_.File("600000.day");
  const std::vector<ST_StkKLine> records = {Stk(20261201, 1000, 55), Stk(20261202, 1010, 66)};
  ASSERT_TRUE(WriteFileAtomic(path, Bytes(records).data(), records.size() * sizeof(ST_StkKLine)));
  ST_LongHistory h;
  ASSERT_GT(ReadHistFile(path.c_str(), 0x11, kOffset, &rec_, now_, h), 0);
  ASSERT_EQ(h.Count(), 2);
  // The stock file's date becomes local midnight of that day; the offset passed to the reader is
  // not added.
  EXPECT_EQ(h.bars[1].time, LocalTime(2026, 12, 2));
  EXPECT_EQ(h.bars[1].volume, 1000);
  EXPECT_EQ(h.bars[1].extra, 66) << "the amount is kept";

  // The held bar is copied into the array before the merge, which may move the vector's storage.
  // It repeats a known day, so only the second bar is new.
  const ST_KLine days[] = {h.bars[1], {LocalTime(2026, 12, 3), 1011, 1030, 1001, 1020, 900, 123456}};
  MergeLongHis(h, days, 2, 0);
  ASSERT_EQ(h.Count(), 3);
  ASSERT_TRUE(WriteHistFile(path.c_str(), 0x11, 0, h.bars.data(), h.writeFrom, h.Count()));
  // The stock record has amount before volume, while the bar in memory has volume before its last
  // field, so 900 and 123456 change places on the way to the file.
  ST_StkKLine added{20261203, 1011, 1030, 1001, 1020, 123456, 900, {}};
  EXPECT_EQ(ReadAll(path), Bytes(std::vector<ST_StkKLine>{records[0], records[1], added}));
}

// A chart open while a package import writes its day file flushes by time: the days the import put
// before, between the chart's days or after them stay, the chart's own span takes its days.
TEST_F(HistFiles, AnOpenChartKeepsTheDaysImportedMeanwhile) {
  const std::string path = dir_.File("117C02.day");
  const std::vector<ST_KLine> records = {Qh(10, 100), Qh(11, 101), Qh(12, 102)};
  ASSERT_TRUE(WriteFileAtomic(path, Bytes(records).data(), records.size() * sizeof(ST_KLine)));
  ST_LongHistory h;
  ASSERT_GT(ReadHistFile(path.c_str(), '0', kOffset, &rec_, now_, h), 0);
  h.flags = HIST_LOADED;
  h.path = path.c_str();
  h.market = '0';
  // The 12th comes with another close than the file's, so merging marks the history for writing
  // from there, index 2, and not from the new 13th.
  ST_KLine served[] = {Qh(12, 202), Qh(13, 203)};
  for (ST_KLine& b : served) b.time += kOffset;
  MergeLongHis(h, served, 2, 2);
  ASSERT_EQ(h.writeFrom, 2);

  // The import, meanwhile: an older day, a changed day of the file and two later days.
  const std::vector<ST_KLine> imported = {Qh(2, 90), Qh(10, 300), Qh(11, 301), Qh(12, 302), Qh(13, 303),
                                          Qh(16, 306), Qh(17, 307)};
  ASSERT_TRUE(WriteFileAtomic(path, Bytes(imported).data(), imported.size() * sizeof(ST_KLine)));
  // Unsaved bars cover the 12th and 13th and win there. Outside that span the file wins, so the
  // 10th and 11th keep the imported 300 and 301 although the chart still holds 100 and 101.
  ASSERT_TRUE(FlushLongHis(h, kOffset));
  EXPECT_EQ(ReadAll(path), Bytes(std::vector<ST_KLine>{Qh(2, 90), Qh(10, 300), Qh(11, 301), Qh(12, 202),
                                                      Qh(13, 203), Qh(16, 306), Qh(17, 307)}));

  // A file whose later records stop ascending keeps them only up to the damage.
  const std::vector<ST_KLine> damaged = {Qh(10, 100), Qh(16, 306), Qh(15, 305), Qh(17, 307)};
  ASSERT_TRUE(WriteFileAtomic(path, Bytes(damaged).data(), damaged.size() * sizeof(ST_KLine)));
  // The 12th and 13th are written again although the flush before had already written them. Of the
  // file's later days only the 16th stays, because the 15th after it breaks the order and ends the
  // valid part.
  ASSERT_TRUE(FlushLongHis(h, kOffset));
  EXPECT_EQ(ReadAll(path), Bytes(std::vector<ST_KLine>{Qh(10, 100), Qh(12, 202), Qh(13, 203), Qh(16, 306)}));
}

TEST_F(HistFiles, WritingNeverCreatesAFile) {
  const std::string path = dir_.File("none.day");
  const ST_KLine bar = Qh(2, 100);
  EXPECT_FALSE(WriteHistFile(path.c_str(), '0', 0, &bar, 0, 1));
  EXPECT_FALSE(std::filesystem::exists(path));
}

// A damaged record ends the file: the valid records before it are used and the file stays.
TEST_F(HistFiles, DamagedFileKeepsItsLongestValidPrefix) {
  ST_KLine zeroTime = Qh(5, 103);
  zeroTime.time = 0;
  ST_KLine backwards = Qh(1, 99);
  ST_KLine future = Qh(1, 99);
  future.time = LocalTime(2026, 12, 25) - kOffset;
  // `count` is the number of records in front of the first bad one. A good record behind it, such
  // as the 6th in "not ascending", is not picked up again.
  struct Case {
    const char* what;
    std::vector<ST_KLine> records;
    std::string tail;
    int count;
  } cases[] = {
      {"last time 0", {Qh(2, 100), Qh(3, 101), zeroTime}, "", 2},
      {"not ascending", {Qh(2, 100), Qh(3, 101), backwards, Qh(6, 1)}, "", 2},
      {"after today", {Qh(2, 100), future}, "", 1},
      {"first record bad", {zeroTime, Qh(2, 100)}, "", 0},
      {"cut last record", {Qh(2, 100)}, std::string(27, 'x'), 1},
  };
  for (const Case& c : cases) {
    g_messages.clear();
    const std::string path = dir_.File("bad.day");
    const std::string bytes = Bytes(c.records) + c.tail;
    ASSERT_TRUE(WriteFileAtomic(path, bytes.data(), bytes.size()));
    ST_LongHistory h;
    const int32_t n = ReadHistFile(path.c_str(), '0', kOffset, &rec_, now_, h);
    EXPECT_EQ(h.Count(), c.count) << c.what;
    EXPECT_EQ(n > 0, c.count > 0) << c.what;
    EXPECT_TRUE(std::filesystem::exists(path)) << c.what;
    EXPECT_EQ(ReadAll(path), bytes) << c.what << ": reading changes nothing";
    // A bad record is reported once. Trailing bytes that do not fill a record are dropped without
    // a message.
    EXPECT_EQ(g_messages.size(), c.tail.empty() ? 1u : 0u) << c.what;
  }
}

// (now - last) x 5 overflows 32 bits for a file some years old; it must still be refused, not wrap.
TEST_F(HistFiles, BarsToRequestAreComputedIn64Bits) {
  // Three days give 259200 x 5 / 604800 = 2, plus 10; sixty give 42, plus 10. For 700 days it
  // would be 510, which is refused with -1. For 25 years the product is 3942000000, beyond the
  // 2147483647 a signed 32-bit number can hold.
  struct Case {
    int64_t age;
    int32_t expected;
  } cases[] = {
      {0, 10}, {3 * 86400, 12}, {60 * 86400, 52}, {700LL * 86400, -1}, {25LL * 365 * 86400, -1},
  };
  const std::string path = dir_.File("age.day");
  for (const Case& c : cases) {
    const int64_t last = now_ - c.age;
    const ST_KLine r{static_cast<int32_t>(last), 10, 12, 9, 11, 5, 7};
    ASSERT_TRUE(WriteFileAtomic(path, &r, sizeof r));
    ST_LongHistory h;
    EXPECT_EQ(ReadHistFile(path.c_str(), '0', 0, &rec_, now_, h), c.expected) << c.age;
    if (c.expected > 0) {
      // Reading reserves room for the held bar, the requested ones and 10 more, so the usual reply
      // fits without moving the bars.
      EXPECT_GE(h.bars.capacity(), size_t(1 + c.expected + 10));
    }
  }
}

TEST_F(HistFiles, MissingPricesAreRepairedAndNoCodeRecordRefuses) {
  const std::string path = dir_.File("fix.day");
  // The first bar has no bar before it, so its open comes from the price base, and high and low
  // end up at the same 777. Its close of 100 is valid and stays, and the second bar takes that for
  // its missing open and close.
  ST_KLine a = Qh(2, 100), b = Qh(3, 101);
  a.open = 0;
  a.high = 0;
  a.low = -1;
  a.volume = -5;
  b.open = 0;
  b.close = 0;
  const std::vector<ST_KLine> records = {a, b};
  ASSERT_TRUE(WriteFileAtomic(path, Bytes(records).data(), 2 * sizeof(ST_KLine)));
  ST_LongHistory h;
  ASSERT_GT(ReadHistFile(path.c_str(), '0', kOffset, &rec_, now_, h), 0);
  EXPECT_EQ(h.bars[0].open, 777) << "first open from the price base";
  EXPECT_EQ(h.bars[0].high, 777);
  EXPECT_EQ(h.bars[0].low, 777);
  EXPECT_EQ(h.bars[0].volume, 0);
  EXPECT_EQ(h.bars[1].open, 100) << "the previous close";
  EXPECT_EQ(h.bars[1].close, 100);
  // Without a code record there is no price base for repairs, so the read is refused before any
  // bar is used.
  EXPECT_EQ(ReadHistFile(path.c_str(), '0', kOffset, nullptr, now_, h), -1);
  EXPECT_EQ(ReadHistFile("", '0', kOffset, &rec_, now_, h), -1);
}

TEST_F(HistFiles, SameTradeDay) {
  const int64_t d = LocalTime(2026, 12, 3, 9);
  // The result is the sign of t1 against t2, not a distance: three days apart still gives -1.
  // Flags 0 compares the exact times, so one minute counts as different; flag 2 compares calendar
  // days, so 23:00 and 01:00 of one date are equal.
  struct Case {
    int64_t t1, t2;
    BYTE flags;
    int expected;
  } cases[] = {
      {d, d, 0, 0},           {d, d + 60, 0, -1},      {d + 3600, d, 2, 0},
      {d + 86400, d, 2, 1},   {d, d + 3 * 86400, 2, -1}, {LocalTime(2026, 12, 3, 23), LocalTime(2026, 12, 3, 1), 2, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSameTradeDay(c.t1, c.t2, c.flags), c.expected) << c.t1 - c.t2;
}

TEST_F(HistFiles, MergeKeepsRepeatedDaysAndReplacesFromTheFirstDifference) {
  auto day = [](int mday, int32_t close) {
    return ST_KLine{LocalTime(2026, 11, mday), close, close, close, close, 10, 0};
  };
  ST_LongHistory held;
  for (int d = 2; d <= 6; ++d) held.bars.push_back(day(d, 100 + d));
  // All five bars count as being in the file, so any smaller writeFrom after a merge comes from
  // the reply.
  held.fileCount = held.writeFrom = 5;

  {
    ST_LongHistory h = held;
    const ST_KLine reply[] = {day(4, 104), day(5, 105), day(6, 106), day(9, 109)};
    MergeLongHis(h, reply, 4, 0);
    // Days 4 to 6 are equal to the held ones and only the 9th is added, so nothing already in the
    // file has to be written again.
    EXPECT_EQ(h.Count(), 6);
    EXPECT_EQ(h.writeFrom, 5) << "the end of the held part";
    EXPECT_EQ(h.bars[5].close, 109);
  }
  {
    ST_LongHistory h = held;
    const ST_KLine reply[] = {day(4, 104), day(5, 999), day(6, 106)};
    MergeLongHis(h, reply, 3, 0);
    EXPECT_EQ(h.Count(), 5);
    // The 5th is the first day that differs and stands at index 3: days 2, 3 and 4 come before it.
    EXPECT_EQ(h.writeFrom, 3);
    EXPECT_EQ(h.bars[3].close, 999);
  }
  {
    // Older than every held day: the walk back stops at the first record and nothing held is lost.
    ST_LongHistory h = held;
    const ST_KLine reply[] = {ST_KLine{LocalTime(2026, 10, 29), 1, 1, 1, 1, 1, 0}, ST_KLine{LocalTime(2026, 10, 30), 2, 2, 2, 2, 1, 0}};
    MergeLongHis(h, reply, 2, 0);
    ASSERT_EQ(h.Count(), 7);
    // The two older days go in front and shift every held bar by two, so the file must be written
    // from its start.
    EXPECT_EQ(h.writeFrom, 0);
    EXPECT_EQ(h.bars[2].close, 102);
    EXPECT_EQ(h.bars[6].close, 106);
  }
  {
    // More days than the room reserved at reading: the history grows; a disordered tail is dropped.
    ST_LongHistory h = held;
    std::vector<ST_KLine> reply;
    for (int i = 0; i < 600; ++i) reply.push_back(ST_KLine{LocalTime(2026, 11, 7) + i * 86400, 5, 5, 5, 5, 1, 0});
    // The 3rd after 600 later days breaks the order and must not be taken: 5 + 600 = 605.
    reply.push_back(day(3, 1));
    MergeLongHis(h, reply.data(), static_cast<int>(reply.size()), 0);
    EXPECT_EQ(h.Count(), 605);
    EXPECT_EQ(h.writeFrom, 5);
  }
}

TEST_F(HistFiles, LocalHistoryIsAskedOnlyForDayPeriodsAndOnce) {
  // The path is built by appending to this folder, so the slash at the end is needed.
  g_strDataDir = (dir_.Path().string() + "/").c_str();
  // Only the stock history is switched on, which is why the futures request below is turned down.
  g_bLocalHis = LOCAL_HIS_ZQ;
  ST_LongHistory h;
  const ST_ContractKey key = Key(0x11, "600000");
  EXPECT_EQ(LoadLocalHistory(h, key, PERIOD_MIN5, 0, 0, 0, now_), -1);
  // A request for an unsuitable period leaves no HIST_TRIED mark; otherwise a later day request on
  // the same history would not look for the file.
  EXPECT_EQ(h.flags, 0);
  EXPECT_EQ(LoadLocalHistory(h, Key('0', "117C01"), PERIOD_DAY, 0, 2, 0, now_), -1) << "futures history disabled";
  EXPECT_EQ(h.flags, 0);
  EXPECT_EQ(LoadLocalHistory(h, key, PERIOD_DAY, 0, 0, 0, now_), -1) << "no file";
  // The file was looked for and not found, and this mark remembers that.
  EXPECT_EQ(h.flags, HIST_TRIED);
  h.flags |= HIST_LOADED;
  // The loaded day bars serve the week as well, so no second file is read.
  EXPECT_EQ(LoadLocalHistory(h, key, PERIOD_WEEK, 0, 0, 0, now_), HIST_ALREADY_LOADED);

  std::vector<ST_KLine> folded;
  int count = 0;
  h.bars = {ST_KLine{LocalTime(2026, 12, 1), 1, 3, 1, 2, 5, 0}, ST_KLine{LocalTime(2026, 12, 2), 2, 4, 2, 3, 5, 0}};
  // For the day period the result is the history's own storage, not a copy, so it is good only
  // until the bars change; `folded` is not needed for it.
  EXPECT_EQ(RebuildFromLongHis(h, PERIOD_DAY, folded, &count), h.bars.data());
  EXPECT_EQ(count, 2);
  ASSERT_NE(RebuildFromLongHis(h, PERIOD_WEEK, folded, &count), nullptr);
  // 1 and 2 December 2026 are a Tuesday and a Wednesday of one week, so they fold into one bar
  // whose volume is 5 + 5.
  EXPECT_EQ(count, 1);
  EXPECT_EQ(folded[0].volume, 10);
  // Minutes cannot be made out of day bars, so there is no result.
  EXPECT_EQ(RebuildFromLongHis(h, PERIOD_MIN1, folded, &count), nullptr);
}
