/*
 * Checks CTime and CTimeSpan: local date fields to epoch seconds and back, refused dates,
 * formatting, arithmetic and agreement with SYSTEMTIME. The results depend on the process-wide TZ
 * variable, so a fixture sets Asia/Shanghai before each test and restores the old value
 * afterwards. One test switches to America/New_York, where the clocks change. Expected seconds are
 * written out as numbers.
 */
#include "platform/afx/ctime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Sets TZ for one test and puts the old value back.
class ZoneTest : public ::testing::Test {
 protected:
  // tzset makes the C library read the changed TZ, so a test can call this again to switch zones.
  void SetZone(const char* zone) {
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  void SetUp() override {
    const char* old = std::getenv("TZ");
    hadZone_ = old != nullptr;
    // Copied before SetZone runs, since setenv may overwrite or free the string that getenv
    // pointed to.
    if (old) oldZone_ = old;
    SetZone("Asia/Shanghai");
  }
  void TearDown() override {
    if (hadZone_)
      ::setenv("TZ", oldZone_.c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

 private:
  bool hadZone_ = false;
  std::string oldZone_;
};

std::string Str(const CString& s) { return std::string(static_cast<LPCTSTR>(s), s.GetLength()); }

}  // namespace

using CTimeTest = ZoneTest;

TEST_F(CTimeTest, LocalFieldsRoundTripInShanghai) {
  struct Case {
    int y, mo, d, h, mi, s;
    // UTC seconds: Shanghai is eight hours ahead, so 09:30 on 2 January 2026 is 01:30 UTC, or
    // 1767312000 + 5400.
    int64_t expected;
    int dayOfWeek;
  } cases[] = {
      {2026, 1, 2, 9, 30, 0, 1767317400, 6},  // a Friday
      {2040, 6, 1, 15, 0, 0, 2222146800, 6},  // past 2038
      {2106, 2, 7, 14, 28, 16, 4294967296, 1},  // past 32 unsigned bits, a Sunday
  };
  for (const Case& c : cases) {
    CTime t(c.y, c.mo, c.d, c.h, c.mi, c.s);
    EXPECT_EQ(t.GetTime(), c.expected) << c.y;
    EXPECT_EQ(t.GetYear(), c.y);
    EXPECT_EQ(t.GetMonth(), c.mo);
    EXPECT_EQ(t.GetDay(), c.d);
    EXPECT_EQ(t.GetHour(), c.h);
    EXPECT_EQ(t.GetMinute(), c.mi);
    EXPECT_EQ(t.GetSecond(), c.s);
    EXPECT_EQ(t.GetDayOfWeek(), c.dayOfWeek) << c.y;
  }
}

TEST_F(CTimeTest, DaylightSavingZone) {
  SetZone("America/New_York");
  EXPECT_EQ(CTime(2026, 7, 1, 12, 0, 0).GetTime(), 1782921600);  // UTC-4
  EXPECT_EQ(CTime(2026, 1, 15, 12, 0, 0).GetTime(), 1768496400);  // UTC-5
  // Clocks go forward on 8 March 2026: that day has 23 hours.
  CTimeSpan day = CTime(2026, 3, 8, 12, 0, 0) - CTime(2026, 3, 7, 12, 0, 0);
  EXPECT_EQ(day.GetTotalHours(), 23);
  // 01:00 EST is 06:00 UTC and 03:00 EDT is 07:00 UTC; the hour from 02:00 does not exist that
  // day.
  EXPECT_EQ((CTime(2026, 3, 8, 3, 0, 0) - CTime(2026, 3, 8, 1, 0, 0)).GetTotalSeconds(), 3600);
  CTime summer(2040, 8, 1, 9, 0, 0);
  EXPECT_EQ(summer.GetHour(), 9);
  EXPECT_EQ(Str(summer.Format("%Y-%m-%d %H:%M %Z")), "2040-08-01 09:00 EDT");
}

// Fields out of range must not roll over into a neighbouring date, as mktime would let 29 February
// 2026 become 1 March. The last case is a real time, but 07:59:59 in Shanghai is one second before
// the epoch, so it gives -1 too.
TEST_F(CTimeTest, ImpossibleDatesGiveMinusOne) {
  struct Case {
    int y, mo, d, h, mi, s;
  } cases[] = {
      {2026, 2, 29, 0, 0, 0}, {2026, 4, 31, 0, 0, 0}, {2026, 13, 1, 0, 0, 0}, {2026, 0, 1, 0, 0, 0},
      {2026, 1, 0, 0, 0, 0},  {2026, 1, 1, 24, 0, 0}, {2026, 1, 1, 0, 60, 0}, {2026, 1, 1, 0, 0, 60},
      {2026, 1, 1, -1, 0, 0}, {1969, 12, 31, 0, 0, 0}, {3001, 1, 1, 0, 0, 0}, {1970, 1, 1, 7, 59, 59},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CTime(c.y, c.mo, c.d, c.h, c.mi, c.s).GetTime(), -1) << c.y << "-" << c.mo << "-" << c.d;
  EXPECT_EQ(CTime(2024, 2, 29, 0, 0, 0).GetDay(), 29);  // a leap day is a date
  EXPECT_EQ(CTime(2000, 2, 29, 0, 0, 0).GetDay(), 29);
  // 2100 divides by 100 but not by 400, so unlike 2000 it has no 29 February.
  EXPECT_EQ(CTime(1900 + 200, 2, 29, 0, 0, 0).GetTime(), -1);

  CTime bad(-1);
  EXPECT_EQ(bad.GetYear(), 0);
  EXPECT_EQ(bad.GetDayOfWeek(), 0);
  EXPECT_EQ(Str(bad.Format("%Y")), "");
}

TEST_F(CTimeTest, Format) {
  CTime t(2026, 1, 2, 9, 5, 7);
  EXPECT_EQ(Str(t.Format("%Y-%m-%d %H:%M:%S")), "2026-01-02 09:05:07");
  EXPECT_EQ(Str(t.Format("%Y年%m月%d日")), "2026年01月02日");
  EXPECT_EQ(Str(t.Format("")), "");
  EXPECT_EQ(Str(t.Format(nullptr)), "");
  // The result has 604 characters and must come back whole, whatever buffer Format starts with.
  std::string longFormat(600, 'x');
  EXPECT_EQ(Str(t.Format((longFormat + "%Y").c_str())), longFormat + "2026");
}

TEST_F(CTimeTest, ArithmeticWithSpans) {
  CTimeSpan span(1, 2, 3, 4);
  EXPECT_EQ(span.GetTotalSeconds(), 93784);
  EXPECT_EQ(span.GetDays(), 1);
  EXPECT_EQ(span.GetHours(), 2);
  EXPECT_EQ(span.GetMinutes(), 3);
  EXPECT_EQ(span.GetSeconds(), 4);
  EXPECT_EQ(span.GetTotalHours(), 26);
  EXPECT_EQ(span.GetTotalMinutes(), 1563);
  EXPECT_EQ((span + CTimeSpan(56)).GetMinutes(), 4);
  EXPECT_EQ((span - span).GetTotalSeconds(), 0);
  EXPECT_TRUE(CTimeSpan(10) < CTimeSpan(11));

  CTime a(2037, 12, 31, 23, 0, 0);
  // 365 days lead to 31 December 2038 and 35 more to 4 February 2039, so the sum passes the signed
  // 32-bit limit of January 2038.
  CTime b = a + CTimeSpan(400, 0, 0, 0);
  EXPECT_EQ(b.GetYear(), 2039);
  EXPECT_EQ(b.GetMonth(), 2);
  EXPECT_EQ(b.GetDay(), 4);
  EXPECT_EQ((b - a).GetDays(), 400);
  EXPECT_TRUE(a < b);
  EXPECT_TRUE(b > a);
  EXPECT_TRUE(a != b);
  EXPECT_TRUE(b - CTimeSpan(400, 0, 0, 0) == a);
  b -= CTimeSpan(0, 1, 0, 0);
  b += CTimeSpan(0, 0, 60, 0);
  EXPECT_EQ(b.GetHour(), 23);
}

TEST_F(CTimeTest, SystemTimeAgreesWithCurrentTime) {
  SYSTEMTIME st;
  CTime before = CTime::GetCurrentTime();
  GetLocalTime(&st);
  CTime after = CTime::GetCurrentTime();
  CTime fromSt(st);
  EXPECT_GE(fromSt, before - CTimeSpan(1));
  EXPECT_LE(fromSt, after);
  // SYSTEMTIME counts Sunday as 0, CTime as 1.
  EXPECT_EQ(st.wDayOfWeek + 1, fromSt.GetDayOfWeek());
  EXPECT_LT(st.wMilliseconds, 1000);
  EXPECT_EQ(CTime::GetCurrentTime().GetYear(), st.wYear);
}
