/*
 * Checks the shared helpers for key comparison and search, bounded text copies, number formats,
 * dates, file names and logging. The pure helpers run as plain tests over tables of cases. Those
 * that depend on the clock or the disk use the session fixture, which supplies a directory and a
 * clock that SetFixedNow can hold still. Log expectations are compared with the whole file, so the
 * clock must be fixed before the first line is written.
 */
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "session_fixture.h"

namespace {

// Ten bytes of data padded to 12 by the alignment of id, with name at offset 4.
struct Rec {
  int32_t id;
  char name[6];
};

// The step between records is sizeof(Rec), padding included. hi is the last index of the range and
// not a count.
ST_SearchDesc Desc(const Rec* recs, int lo, int hi, int16_t offset, int16_t type) {
  return ST_SearchDesc{recs, sizeof(Rec), offset, type, static_cast<int16_t>(lo), static_cast<int16_t>(hi)};
}

class Utils : public SessionTables {};

}  // namespace

// A positive type is the number of bytes to compare as text, and the text may end earlier: "AB"
// equals "ABC" under type 6, and "ABC" equals "ABD" under type 2. The KEY_ types pick a number
// format, so the bytes of -5 are below 3 as KEY_INT32 but above it as KEY_UINT32, where they read
// 4294967291. Types outside both groups compare as equal.
TEST(CompareKeys, ByKeyType) {
  int32_t sm = -5, sp = 3;
  uint16_t u1 = 0x8000, u2 = 2;
  int16_t s1 = -2, s2 = 1;
  float f1 = 1.5f, f2 = 2.5f;
  double d1 = -1.0, d2 = 1e300;
  struct Case {
    const void* a;
    const void* b;
    int16_t type;
    int want;
  } cases[] = {
      {"AB", "ABC", 6, 0},   {"ABD", "ABC", 6, 1},    {"ABC", "ABD", 2, 0},   {"\xB0\xA1", "A", 2, 1},  // unsigned bytes
      {"", "A", 3, 0},       {"ABC", "ABC", 3, 0},    {&sm, &sp, KEY_INT32, -1}, {&sm, &sp, KEY_INT32_3, -1},
      {&sm, &sp, KEY_UINT32, 1}, {&sm, &sp, KEY_UINT32_4, 1}, {&sm, &sp, KEY_UINT32_9, 1},
      {&u1, &u2, KEY_UINT16, 1}, {&s1, &s2, KEY_INT16, -1}, {&f2, &f1, KEY_FLOAT, 1},
      {&d1, &d2, KEY_DOUBLE, -1}, {&sm, &sp, 0, 0},     {&sm, &sp, -10, 0},     {&sm, &sp, INT16_MIN, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CompareKeys(c.a, c.b, c.type), c.want) << "type " << c.type;
}

// An exact hit gives the same index from both searches. On a miss BinarySearchKey gives -1, while
// BinarySearchPos gives the index where the key would be inserted: 25 belongs at 2, before 30, and
// 41 belongs at 4, after the last record.
TEST(BinarySearch, KeyAndInsertPosition) {
  const Rec recs[] = {{10, "aa"}, {20, "bb"}, {30, "cc"}, {40, "dd"}};
  ST_SearchDesc byId = Desc(recs, 0, 3, 0, KEY_INT32);
  struct Case {
    int32_t key;
    int found;
    int pos;
    uint8_t how;
  } cases[] = {{10, 0, 0, POS_EQUAL}, {40, 3, 3, POS_EQUAL}, {5, -1, 0, POS_BEFORE},
               {25, -1, 2, POS_BEFORE}, {41, -1, 4, POS_END}};
  for (const Case& c : cases) {
    // Preset to 9 so that a call that leaves it unset is noticed.
    uint8_t how = 9;
    EXPECT_EQ(BinarySearchKey(&byId, &c.key), c.found) << c.key;
    EXPECT_EQ(BinarySearchPos(&byId, &c.key, &how), c.pos) << c.key;
    EXPECT_EQ(how, c.how) << c.key;
  }
  ST_SearchDesc byName = Desc(recs, 1, 2, offsetof(Rec, name), 6);
  EXPECT_EQ(BinarySearchKey(&byName, "cc"), 2);
  EXPECT_EQ(BinarySearchKey(&byName, "aa"), -1);  // outside [lo, hi]
  uint8_t how = 9;
  EXPECT_EQ(BinarySearchPos(&byName, "zz", &how), 3);  // hi + 1
  EXPECT_EQ(how, POS_END);

  int32_t k = 1;
  // hi = lo - 1 is the regular empty range: the insert position is lo and the kind is POS_END.
  // With lo 3 and hi 1 below, the range is malformed and the position is -1, as for a null
  // descriptor.
  ST_SearchDesc none = Desc(recs, 0, -1, 0, KEY_INT32);
  EXPECT_EQ(BinarySearchKey(&none, &k), -1);
  how = 9;
  EXPECT_EQ(BinarySearchPos(&none, &k, &how), 0);
  EXPECT_EQ(how, POS_END);
  ST_SearchDesc otherEmpty = Desc(recs, 3, 1, 0, KEY_INT32);
  EXPECT_EQ(BinarySearchPos(&otherEmpty, &k, &how), -1);
  EXPECT_EQ(BinarySearchKey(nullptr, &k), -1);
  EXPECT_EQ(BinarySearchPos(nullptr, &k, &how), -1);
}

TEST(TextCopies, TrimPadBoundInsert) {
  char buf[16];
  // The first 7 bytes are "AB C" and three blanks. Blanks are cut from the end only, so the inner
  // one stays, and a terminator inside the count ends the copy early.
  CopyTrimRight(buf, "AB C   xyz", 7);
  EXPECT_STREQ(buf, "AB C");
  CopyTrimRight(buf, "AB\0CD", 5);
  EXPECT_STREQ(buf, "AB");
  CopyTrimRight(buf, "    ", 4);
  EXPECT_STREQ(buf, "");

  CopyPadRight(buf, "AB", 5);
  EXPECT_STREQ(buf, "AB   ");
  CopyPadRight(buf, "ABCDEFG", 5);
  EXPECT_STREQ(buf, "ABCDE");

  // Filled with x so that a missing terminator would show up in the string comparison.
  memset(buf, 'x', sizeof buf);
  // The result counts the terminator but never exceeds the limit: 3 characters give 4, while 8 or
  // 10 characters both give 8. The limit itself counts characters without the terminator, so a
  // limit of 8 needs a buffer of 9 bytes.
  EXPECT_EQ(CopyBounded(buf, "ABC", 8), 4);
  EXPECT_STREQ(buf, "ABC");
  EXPECT_EQ(CopyBounded(buf, "ABCDEFGHIJ", 8), 8);
  EXPECT_STREQ(buf, "ABCDEFGH");
  EXPECT_EQ(CopyBounded(buf, "ABCDEFGH", 8), 8);
  EXPECT_STREQ(buf, "ABCDEFGH");

  strcpy(buf, "23");
  InsertCharAtFront(buf, '-');
  EXPECT_STREQ(buf, "-23");
  EXPECT_EQ(ClampNonNegative(-4), 0);
  EXPECT_EQ(ClampNonNegative(4), 4);
}

// The integer part is grouped from the point leftwards and the fraction from the point rightwards,
// so 1234567.12345 becomes 1,234,567.123,45. A sign is not counted as a digit, which keeps a
// separator from following it directly.
TEST(TextCopies, InsertDigitGroups) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"1234567.12345", "1,234,567.123,45"}, {"-1234567", "-1,234,567"}, {"123", "123"},
      {"1234", "1,234"}, {"123456", "123,456"}, {"0.123456", "0.123,456"}, {"-0.5", "-0.5"},
      {"", ""}, {"-", "-"}, {".1234", ".123,4"},
  };
  for (const Case& c : cases) {
    char buf[32];
    strcpy(buf, c.in);
    EXPECT_TRUE(InsertDigitGroups(buf, sizeof buf, ','));
    EXPECT_STREQ(buf, c.want) << c.in;
  }
  char small[8] = "1234567";  // 9 bytes needed with the separators
  // When the result does not fit, the call returns false and leaves the text as it was.
  EXPECT_FALSE(InsertDigitGroups(small, sizeof small, ','));
  EXPECT_STREQ(small, "1234567");
}

TEST(Formats, TrimmedFloatAndDivisorsAndExchanges) {
  struct Case {
    float v;
    const char* want;
  } cases[] = {{1.5f, "1.5"}, {2.0f, "2"}, {1.05f, "1.05"}, {0.5f, "0.5"}, {10.0f, "10"},
               {0.0f, "0"}, {-3.1f, "-3.1"}, {123.45f, "123.45"}};
  for (const Case& c : cases) {
    char buf[32];
    FormatTrimmedFloat(c.v, buf, sizeof buf);
    EXPECT_STREQ(buf, c.want) << c.v;
  }
  char tiny[4];
  FormatTrimmedFloat(12345.0f, tiny, sizeof tiny);  // cut, never overrun
  EXPECT_EQ(strlen(tiny), 3u);

  const int32_t divisors[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
  // The divisor is 10 to the power d. Nine is the last power that fits in an int32_t, and values
  // outside 0 to 9 fall back to 1, so a division by the result leaves the price unchanged.
  for (int d = 0; d <= 9; ++d) EXPECT_EQ(GetPriceDivisor(d), divisors[d]) << d;
  EXPECT_EQ(GetPriceDivisor(-1), 1);
  EXPECT_EQ(GetPriceDivisor(10), 1);

  EXPECT_STREQ(GetExchangeShortName('0'), "上期");
  EXPECT_STREQ(GetExchangeShortName('1'), "大连");
  EXPECT_STREQ(GetExchangeShortName('2'), "郑州");
  EXPECT_STREQ(GetExchangeShortName('3'), "能源");
  EXPECT_STREQ(GetExchangeShortName('5'), "中金");
  EXPECT_STREQ(GetExchangeShortName('4'), "");
}

TEST_F(Utils, GetPriceDivisorBeyondFourDecimals) {
  EXPECT_EQ(GetPriceDivisor(5), 100000);
  EXPECT_EQ(GetPriceDivisor(6), 1000000);
}

// Large values read as YYYYMMDD and smaller ones as MMDDhhmm with the leading zero lost, so
// 1150930 is January 15, 09:30. The second form carries no year and takes it from the clock,
// stepping back one year when the month is later than the current one. A month or day out of range
// becomes 1, but a day that the month lacks, or hour 25, makes the whole value invalid.
TEST_F(Utils, IntDatesAndDayStart) {
  SetFixedNow(ShanghaiTime(2026, 1, 15));
  struct Case {
    int value;
    int y, mo, d, h, mi;  // y 0: invalid
  } cases[] = {
      {20260310, 2026, 3, 10, 0, 0},  {19991231, 1999, 12, 31, 0, 0},
      {19691231, 1969, 12, 31, 0, 0},    {19000101, 1900, 1, 1, 0, 0},  // before 1970: times below 0
      {19000229, 0, 0, 0, 0, 0},         // 1900 has no leap day
      {12311530, 2025, 12, 31, 15, 30},  // December is later than January: last year
      {1150930, 2026, 1, 15, 9, 30},     {20261399, 2026, 1, 1, 0, 0},  // month and day out of range
      {13451200, 2026, 1, 1, 12, 0},     {20260230, 0, 0, 0, 0, 0},    // no such day
      {12312599, 0, 0, 0, 0, 0},         // no such hour
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    CTime t = IntDateToCTime(c.value);
    if (c.y == 0) {
      // The invalid marker is exactly -1. Other negative times are real dates before 1970, so a
      // test for values below 0 would reject them.
      EXPECT_EQ(t.GetTime(), -1);
      continue;
    }
    EXPECT_EQ(t.GetTime(), ShanghaiTime(c.y, c.mo, c.d, c.h, c.mi));
  }
  // Midnight in Shanghai is 16:00 UTC on December 30, 32 hours before the epoch: 32 * 3600 =
  // 115200.
  EXPECT_EQ(IntDateToCTime(19691231).GetTime(), -115200);  // Shanghai was 8 hours ahead of UTC
  EXPECT_EQ(CTimeToIntDate(IntDateToCTime(19000101), false), 19000101);
  CTime t = ShanghaiTime(2026, 3, 9, 14, 5, 30);
  EXPECT_EQ(CTimeToIntDate(t, false), 20260309);
  // The long form is month, day, hour and minute, 03 09 14 05, printed without the leading zero.
  // The 30 seconds are lost.
  EXPECT_EQ(CTimeToIntDate(t, true), 3091405);

  EXPECT_EQ(GetDayStart(ShanghaiTime(2026, 3, 9, 14, 5, 30)), ShanghaiTime(2026, 3, 9, 0, 0, 0));
  // A time this early gives 0 and not the midnight of its own day.
  EXPECT_EQ(GetDayStart(22118400), 0);
  EXPECT_EQ(GetDayStart(0), 0);
}

// The dates sit on both sides of the points where signed and unsigned 32-bit seconds run out, in
// January 2038 and February 2106. Each must also convert back to the same integer.
TEST_F(Utils, IntDateToCTimeAfter2037) {
  struct Case {
    int value;
    int y, mo, d;
  } cases[] = {{20380119, 2038, 1, 19}, {20380120, 2038, 1, 20}, {21001231, 2100, 12, 31}, {21060207, 2106, 2, 7},
               {21060208, 2106, 2, 8},   {29991231, 2999, 12, 31}};
  for (const Case& c : cases) {
    CTime t = IntDateToCTime(c.value);
    EXPECT_EQ(t.GetTime(), ShanghaiTime(c.y, c.mo, c.d, 0, 0, 0)) << c.value;
    EXPECT_EQ(CTimeToIntDate(t, false), c.value);
  }
  EXPECT_EQ(IntDateToCTime(99991231).GetTime(), -1);
}

TEST_F(Utils, MakeUniqueFileNameReturnsItsOwnValue) {
  CString a = MakeUniqueFileName(dir_.c_str(), "tmp", "dat");
  CString b = MakeUniqueFileName((dir_ + "/").c_str(), "tmp", "dat");
  EXPECT_NE(a, b);  // the first name stays intact after the second call
  // The 4 is the length of "/tmp": a separator is added when the directory lacks one.
  EXPECT_EQ(a.Left(dir_.size() + 4), CString((dir_ + "/tmp").c_str()));
  EXPECT_EQ(a.Right(4), ".dat");

  // Names in use are skipped.
  CString next = MakeUniqueFileName(dir_.c_str(), "x", nullptr);
  // Skips the directory, the slash and the x to reach the number. If it is 7, the loop creates x8
  // to x10 and the next name must be x11. Null and an empty extension both leave the dot out.
  int n = atoi(static_cast<const char*>(next) + dir_.size() + 2);
  for (int i = n + 1; i <= n + 3; ++i) WriteAppFile(("x" + std::to_string(i)).c_str(), "");
  CString after = MakeUniqueFileName(dir_.c_str(), "x", "");
  EXPECT_EQ(after, CString((dir_ + "/x" + std::to_string(n + 4)).c_str()));

  WriteAppFile("gone.txt", "1");
  DeleteFileQuiet((dir_ + "/gone.txt").c_str());
  struct stat st {};
  EXPECT_NE(stat((dir_ + "/gone.txt").c_str(), &st), 0);
  DeleteFileQuiet((dir_ + "/gone.txt").c_str());  // already gone: nothing happens
}

TEST_F(Utils, LogLinesAreAppendedWithTimeStamps) {
  SetFixedNow(ShanghaiTime(2026, 3, 9, 8, 7, 6));
  WriteLog("连接失败");
  const char request[] = {0x01, 0x05, 'A', 'B'};
  // The first two bytes are the request type, low byte first and printed in hex, so 01 05 appears
  // as 501. The one-byte message below gives 7.
  WriteLog(request, 4);
  WriteLog("\x07", 1);  // shorter than a request type
  const char bin[] = {'x', 0, 'y'};
  WriteLogBinary(bin, 3);
  // A length of 0 means that the text runs to its terminator.
  WriteLogBinary("text", 0);
  // The binary line needs an explicit length of 30 because it holds a zero byte. "AB" stands in
  // its own literal because the \x05 escape would otherwise take both letters as hex digits.
  std::string want = std::string("03-09 08:07:06, 连接失败\r\n") +
                     "03-09 08:07:06, AskType:501, Code:\x01\x05" "AB\r\n" +
                     "03-09 08:07:06, AskType:7, Code:\x07\r\n" +
                     std::string("03-09 08:07:06, BinCode:x\0y:\r\n", 30) +
                     "03-09 08:07:06, BinCode:text:\r\n";
  EXPECT_EQ(ReadAppFile("log.txt"), want);

  AppendLogLine(g_strTradeErrLog, "下单失败");
  EXPECT_EQ(ReadAppFile("TradeErrlog.txt"), "03-09 08:07:06, 下单失败\r\n");
  AppendLogLine((dir_ + "/missing/dir/log.txt").c_str(), "lost");  // cannot be opened: quiet
}

// A flood of bad input cannot grow the log without bound: a run of equal lines is one line and a
// count, lines past the second's budget are counted, and a full log moves to log.txt.1.
TEST_F(Utils, AFloodOfLogLinesIsCountedAndTheLogRotates) {
  const time_t t = ShanghaiTime(2026, 3, 9, 8, 7, 6);
  SetFixedNow(t);
  // Ten equal lines are written and the other 490 are held as a count, which is written when a
  // different line ends the run.
  for (int i = 0; i < 500; ++i) WriteLog("bad packet");
  WriteLog("other");
  for (int i = 0; i < 40; ++i) WriteLog(("line " + std::to_string(i)).c_str());
  SetFixedNow(t + 1);
  WriteLog("next second");
  std::string want;
  for (int i = 0; i < 10; ++i) want += "03-09 08:07:06, bad packet\r\n";
  want += "03-09 08:07:06, 上一行又重复了 490 次\r\n03-09 08:07:06, other\r\n";
  // Ten equal lines, the count and "other" make 12, and 8 more reach the budget of 20 for the
  // second. The remaining 32 are reported once the clock moves on.
  for (int i = 0; i < 8; ++i) want += "03-09 08:07:06, line " + std::to_string(i) + "\r\n";
  want += "03-09 08:07:07, 日志过多, 略去 32 行\r\n03-09 08:07:07, next second\r\n";
  EXPECT_EQ(ReadAppFile("log.txt"), want);
  // One "next second" is already in the file, so nine of these are written and 21 are counted.
  // Nothing else ends the run, so FlushLogCounts has to write the count.
  for (int i = 0; i < 30; ++i) WriteLog("next second");
  FlushLogCounts();
  for (int i = 0; i < 9; ++i) want += "03-09 08:07:07, next second\r\n";
  EXPECT_EQ(ReadAppFile("log.txt"), want + "03-09 08:07:07, 上一行又重复了 21 次\r\n") << "held back till the end";

  // 8 << 20 is 8 MiB. A log of this size is moved aside before the new line is written, so the
  // line starts a fresh file.
  const std::string full(8 << 20, 'x');
  WriteAppFile("log.txt", full);
  WriteLog("after the turn");
  EXPECT_EQ(ReadAppFile("log.txt.1"), full);
  EXPECT_EQ(ReadAppFile("log.txt"), "03-09 08:07:07, after the turn\r\n");
}
