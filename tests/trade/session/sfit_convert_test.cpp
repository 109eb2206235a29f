/*
 * Checks the conversions between the fields of a CTP front and the program's own records. Most
 * tests walk a table of inputs, copy each text into a char array of the field's size with
 * PutField, convert it and compare with a fixed value. OrderReport and PositionRecord build the
 * CTP records that the order and position tests then vary. There is no common fixture, but two
 * tests touch process-wide state, the TZ variable and the contract globals; they save it first and
 * restore it as their last step.
 */
#include "trade/session/sfit_convert.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "core/code_tables.h"
#include "core/futures_varieties.h"
#include "platform/ctp/ctp_wire.h"

namespace {

using ctp::PutField;

// The index is a place in a separate order, not the digit of the code: CFFEX has code '5' and
// index 3, INE has code '3' and index 4. An id outside the five recognised ones, the empty one
// included, gives code 0 with SFIT_NO_EXCHANGE.
TEST(SfitConvert, ExchangeIdsMapToTheRecordsCodes) {
  struct Case {
    const char* id;
    char code;
    uint8_t index;
  } cases[] = {{"SHFE", '0', 0}, {"DCE", '1', 1},  {"CZCE", '2', 2},
               {"CFFEX", '5', 3}, {"INE", '3', 4}, {"CCFX", 0, SFIT_NO_EXCHANGE},
               {"", 0, SFIT_NO_EXCHANGE}, {"GFEX", 0, SFIT_NO_EXCHANGE}};
  for (const Case& c : cases) {
    char id[9] = {};
    PutField(id, c.id);
    const SfitExchange e = SfitExchangeOf(id);
    // The unary plus makes an int of a one-byte member, so the macro gets a value instead of a
    // reference and a failure prints a number.
    EXPECT_EQ(+e.code, c.code) << c.id;
    EXPECT_EQ(+e.index, c.index) << c.id;
    if (c.code) {
      // The way back from index to code is checked just for recognised ids, as SFIT_NO_EXCHANGE
      // stands for no code.
      EXPECT_EQ(SfitExchangeCodeAt(c.index), c.code) << c.id;
    }
  }
}

// The space after the prefix decides: "SP m2605&m2609" is a combination, while "SP2605" and "PRTX"
// start with the same letters and are plain. A code needs neither an ampersand nor a second leg to
// count, as "STG cu" shows, and "S" covers text shorter than a prefix.
TEST(SfitConvert, CombinationCodesAreRecognisedAndPlainCodesAreNot) {
  struct Case {
    const char* code;
    bool combination;
  } cases[] = {{"SP m2605&m2609", true}, {"SPC y2605&p2605", true}, {"STG cu", true}, {"PRT cu2601", true},
               {"SP2605", false},        {"SR601", false},          {"SM601", false}, {"sp2605", false},
               {"S", false},             {"PRTX", false}};
  for (const Case& c : cases) EXPECT_EQ(IsSfitCombinationCode(c.code), c.combination) << c.code;
}

// Digits before the last ten are dropped and the rest is cut to 32 bits: "12345678901" becomes
// 2345678901, which is stored as -1949066395. Leading blanks are skipped, but a letter anywhere
// makes the whole number 0, so "12a" is not 12.
TEST(SfitConvert, NumbersInTextKeepTheirLastTenDigits) {
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {{"123", 123},          {"      700001", 700001}, {"123456789", 123456789},
               {"12345678901", static_cast<int32_t>(2345678901u)}, {"00000000000000000042", 42},
               {"12a", 0},            {"", 0}};
  for (const Case& c : cases) {
    char field[21] = {};
    PutField(field, c.text);
    EXPECT_EQ(SfitNumber(field), c.value) << c.text;
  }
  // A full field has no NUL: the number ends with the field.
  char full[13];
  std::memset(full, '9', sizeof full);
  // Of the thirteen nines the last ten remain; 9999999999 less twice 4294967296 leaves 1410065407.
  EXPECT_EQ(SfitNumber(full), static_cast<int32_t>(9999999999u));
}

// Status 'a' is the one case here that depends on the sequence number: 7 gives 'l' and 0 gives
// 's'. Both '4' and '5' end as 'd', and an unlisted character gives 0.
TEST(SfitConvert, OrderStatusesAndFlagsFollowTheTable) {
  struct Case {
    char ctp;
    int32_t seq;
    char status;
  } cases[] = {{'0', 1, 'c'}, {'1', 1, 'p'}, {'2', 1, 'b'}, {'3', 1, 'a'}, {'4', 1, 'd'},
               {'5', 1, 'd'}, {'a', 7, 'l'}, {'a', 0, 's'}, {'z', 1, 0}};
  for (const Case& c : cases) EXPECT_EQ(SfitOrderStatusOf(c.ctp, c.seq).status, c.status) << c.ctp;
  // The arguments are direction, offset and hedge flag. Offset '3' alone keeps its own close-today
  // bit; '1', '2' and '4' all fold into WT_CLOSE, and a speculative buy to open sets no bit at
  // all.
  EXPECT_EQ(SfitOrderFlags('1', '3', '3'), WT_SELL | WT_CLOSE_TODAY | WT_HEDGE);
  for (char offset : {'1', '2', '4'}) EXPECT_EQ(SfitOrderFlags('0', offset, '1'), WT_CLOSE) << offset;
  EXPECT_EQ(SfitOrderFlags('0', '0', '1'), 0);
}

// China is eight hours ahead of UTC, so 20260101 00:00:00 is 16:00 UTC of the day before,
// 1767196800. Four days and 34200 seconds later is 20260105 09:30:00, 1767576600. Out-of-range
// fields roll over: 20260231 is 3 March, and month 00 of 2026 is December 2025. The rows for 2000
// and 2100 hold the century rule, as just the first is a leap year.
TEST(SfitConvert, ExchangeTimesAreChinaTime) {
  struct Case {
    const char *date, *time;
    int32_t seconds;
  } cases[] = {{"20260105", "09:30:00", 1767576600},
               {"20251231", "23:59:59", 1767196799},
               {"20260101", "00:00:00", 1767196800},
               {"20240229", "23:59:59", 1709222399},
               {"20240301", "00:00:00", 1709222400},
               {"20230228", "23:59:59", 1677599999},
               {"20000229", "12:00:00", 951796800},
               {"21000301", "00:00:00", 4107513600 - 4294967296},  // a record keeps 32 bits
               {"20260630", "15:00:00", 1782802800},
               {"20380119", "11:14:07", 2147483647},
               // Fields past their range carry as mktime carries them.
               {"20260231", "12:00:00", 1772510400},
               {"20260100", "00:00:00", 1767196800 - 86400},
               {"20251300", "00:00:00", 1767196800 - 86400},
               {"20251232", "00:00:00", 1767196800},
               {"20251231", "24:00:00", 1767196800},
               {"20251231", "23:59:60", 1767196800},
               {"20260001", "00:00:00", 1764518400},
               // The epoch is 08:00 in China; earlier times and text that does not parse give 0.
               {"19700101", "08:00:00", 0},
               {"19700101", "07:59:59", 0},
               {"2026010", "09:30:00", 0},
               {"2026-1-5", "09:30:00", 0},
               {"20260105", "9:30:00", 0},
               {"20260105", "09-30-00", 0},
               {"20260105", "", 0}};
  for (const Case& c : cases) {
    // Eight characters and a NUL fill the field; zeroing first leaves a shorter text followed by
    // NULs.
    char date[9] = {}, time[9] = {};
    PutField(date, c.date);
    PutField(time, c.time);
    EXPECT_EQ(SfitLocalTime(date, time), c.seconds) << c.date << " " << c.time;
  }
}

// The range starts in 1992 because China kept daylight saving time from 1986 to 1991, when the
// library's offset is not a constant eight hours. Each month runs to day 31, so dates such as 31
// February compare the carrying of both sides too.
TEST(SfitConvert, ExchangeTimesEqualTheCLibrarysChinaTimeOnEveryDay) {
  const char* zone = std::getenv("TZ");
  // Copied into a string because the pointer from getenv need not survive the setenv that follows.
  const std::string saved = zone ? zone : "";
  setenv("TZ", "Asia/Shanghai", 1);
  tzset();
  for (int y = 1992; y <= 2040; ++y)
    for (int m = 1; m <= 12; ++m)
      for (int d = 1; d <= 31; ++d)
        for (const char* t : {"00:00:00", "09:30:15", "23:59:59"}) {
          // A fresh tm is needed for each time, since mktime rewrites its fields to the normalised
          // date. For the same reason the text below is printed from y, m and d and not from tm.
          std::tm tm{};
          tm.tm_year = y - 1900;
          tm.tm_mon = m - 1;
          tm.tm_mday = d;
          std::sscanf(t, "%d:%d:%d", &tm.tm_hour, &tm.tm_min, &tm.tm_sec);
          // A negative value lets the library decide whether daylight saving time applies.
          tm.tm_isdst = -1;
          const time_t expected = std::mktime(&tm);
          char date[9], time[9];
          std::snprintf(date, sizeof date, "%04d%02d%02d", y, m, d);
          PutField(time, t);
          // The cast cuts the expected value to 32 bits, which matters for the dates after January
          // 2038.
          ASSERT_EQ(SfitLocalTime(date, time), static_cast<int32_t>(expected)) << date << " " << t;
        }
  // An unset TZ must be unset again: an empty value would mean UTC, not the system's own zone.
  if (zone) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

// Records of one date come in runs; a date seen just before, a date that differs from it in one
// place and a damaged copy of it each give their own answer, on every thread.
TEST(SfitConvert, ExchangeTimesOfRepeatedAndChangingDatesAreEachTheirOwn) {
  // The order of the rows is the test, because each one follows a date that could be mistaken for
  // it. The unterminated row has the same eight characters as its neighbours, so a comparison that
  // stopped there would answer 1767576600 instead of 0. The last two rows differ in text yet agree
  // in time, as 31 February carries to 3 March.
  struct Case {
    const char* date;
    bool terminated;  // false: the ninth byte is not NUL
    int32_t seconds;  // at 09:30:00
  } cases[] = {{"20260105", true, 1767576600},   {"20260105", true, 1767576600},
               {"20260106", true, 1767663000},   {"20260105", true, 1767576600},
               {"20260105", false, 0},           {"2026010x", true, 0},
               {"20260105", true, 1767576600},   {"2026010", true, 0},
               {"20250105", true, 1736040600},   {"20260105", true, 1767576600},
               {"20260231", true, 1772501400},   {"20260303", true, 1772501400}};
  const auto run = [&cases](std::vector<int32_t>* out) {
    for (const Case& c : cases) {
      char date[9] = {}, time[9] = {};
      std::memcpy(date, c.date, std::strlen(c.date));
      // Fills the ninth byte, which leaves the field without an end.
      if (!c.terminated) date[8] = '1';
      PutField(time, "09:30:00");
      out->push_back(SfitLocalTime(date, time));
    }
  };
  std::vector<int32_t> here, there;
  run(&here);
  // The second thread starts once this one has gone through the table, so its first row must come
  // out right with nothing seen before on that thread. The join has to come before there is read.
  std::thread other(run, &there);
  other.join();
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(here[i], cases[i].seconds) << i << " " << cases[i].date;
    EXPECT_EQ(there[i], cases[i].seconds) << i << " " << cases[i].date;
  }
}

// A sell to open of five hands with two traded and three left; callers vary just the status and
// cancel time. The references are padded on the left with blanks, and OrderSysID has twelve
// digits, more than a converted number keeps.
CThostFtdcOrderField OrderReport(char status, const char* cancelTime) {
  CThostFtdcOrderField r{};
  PutField(r.InstrumentID, "cu2601");
  PutField(r.ExchangeID, "SHFE");
  PutField(r.OrderRef, "        12");
  PutField(r.OrderLocalID, "     501");
  PutField(r.OrderSysID, "123456789012");
  PutField(r.InsertDate, "20260105");
  PutField(r.InsertTime, "09:30:00");
  PutField(r.CancelTime, cancelTime);
  r.Direction = '1';
  r.CombOffsetFlag[0] = '0';
  r.CombHedgeFlag[0] = '1';
  r.TimeCondition = '1';
  r.VolumeCondition = '3';
  r.LimitPrice = 72000;
  r.VolumeTotalOriginal = 5;
  r.VolumeTraded = 2;
  r.VolumeTotal = 3;
  r.OrderStatus = status;
  r.FrontID = 1;
  r.SessionID = 9;
  r.SequenceNo = 4;
  return r;
}

TEST(SfitConvert, NewOrderTakesTheReportAndTheContract) {
  const SfitContract c{{'0', {'1', '1', '7', '0', '1'}, 3, 0}, 0, 10, 0};
  // The pair {2, 7} is slot and then account id, as the first two checks show.
  const ST_WtOrder o = NewSfitOrder(OrderReport('1', ""), c, {2, 7}, '0', true, 1000);
  EXPECT_EQ(+o.accountId, 7);
  EXPECT_EQ(+o.slot, 2);
  EXPECT_STREQ(o.instrument, "cu2601");
  EXPECT_EQ(+o.status, WT_ST_PART_FILLED);
  EXPECT_EQ(+o.orderRef, 12);
  EXPECT_EQ(+o.orderNo, 501);
  // The twelve digits lose their first two, and 3456789012 wraps to -838178284.
  EXPECT_EQ(+o.sysOrderNo, static_cast<int32_t>(3456789012u));
  EXPECT_EQ(+o.flags, WT_SELL);
  // Time condition '1' together with volume condition '3' makes the order fill-or-kill.
  EXPECT_EQ(+o.timeCondition, WT_TC_FOK);
  EXPECT_EQ(+o.flagsA & WT_A_REF_RIGHT_ALIGNED, WT_A_REF_RIGHT_ALIGNED);
  EXPECT_EQ(+o.qty, 5);
  EXPECT_EQ(+o.filledQty, 2);
  EXPECT_EQ(+o.openQty, 3);
  // The clock value 1000 passed above is not used here, because the order is still working.
  EXPECT_EQ(+o.cancelTime, 0);
  EXPECT_EQ(+o.insertTime, SfitLocalTime(OrderReport('1', "").InsertDate, OrderReport('1', "").InsertTime));
  EXPECT_GT(+o.insertTime, 0);
}

// The report's own cancel time comes first and is read with the insert date. Without one, a
// cancelled order takes the clock value when the flag before it is true and stays 0 when it is
// false.
TEST(SfitConvert, CancelTimeComesFromTheReportOrTheClockOnceOnly) {
  const SfitContract c{};
  const CThostFtdcOrderField withTime = OrderReport('5', "09:31:00");
  EXPECT_EQ(NewSfitOrder(withTime, c, {0, 1}, '0', true, 1000).cancelTime,
            SfitLocalTime(withTime.InsertDate, withTime.CancelTime));
  ST_WtOrder pushed = NewSfitOrder(OrderReport('5', ""), c, {0, 1}, '0', true, 1000);
  EXPECT_EQ(+pushed.cancelTime, 1000);
  // A repeat of the same report at clock 2000 must leave the first stamp, 1000, in place.
  ApplySfitOrder(OrderReport('5', ""), true, 2000, pushed);
  EXPECT_EQ(+pushed.cancelTime, 1000);
  EXPECT_EQ(NewSfitOrder(OrderReport('5', ""), c, {0, 1}, '0', false, 1000).cancelTime, 0);
}

// Costs are totals over hands and multiplier, not prices. Margin and profit are fixed, so two
// merged records show a profit of 100.
CThostFtdcInvestorPositionField PositionRecord(char direction, int yd, int position, int today, double cost,
                                               double openCost) {
  CThostFtdcInvestorPositionField r{};
  PutField(r.InstrumentID, "cu2601");
  PutField(r.ExchangeID, "SHFE");
  r.PosiDirection = direction;
  r.HedgeFlag = '1';
  r.YdPosition = yd;
  r.Position = position;
  r.TodayPosition = today;
  r.PositionCost = cost;
  r.OpenCost = openCost;
  r.UseMargin = 1000;
  r.PositionProfit = 50;
  return r;
}

TEST(SfitConvert, TodayAndOlderRecordsMergeIntoOnePosition) {
  ST_CcPosition p;
  // With multiplier 10, a cost of 1440000 over 2 hands gives a price of 72000. Averages over both
  // records are weighted by hands: holding (144000 + 213000) / 5 = 71400, opening (144000 +
  // 210000) / 5 = 70800.
  MergeSfitPosition(PositionRecord('2', 0, 2, 2, 2 * 72000 * 10, 2 * 72000 * 10), 10, p);
  MergeSfitPosition(PositionRecord('2', 3, 3, 0, 3 * 71000 * 10, 3 * 70000 * 10), 10, p);
  EXPECT_EQ(+p.longQty, 5);
  EXPECT_EQ(+p.longToday, 2);
  EXPECT_DOUBLE_EQ(p.longTodayOpenAvg, 72000);
  EXPECT_DOUBLE_EQ(p.longOldHoldAvg, 71000);
  EXPECT_DOUBLE_EQ(p.longHoldAvg, (2 * 72000 + 3 * 71000) / 5.0);
  EXPECT_DOUBLE_EQ(p.longOpenAvg, (2 * 72000 + 3 * 70000) / 5.0);
  EXPECT_DOUBLE_EQ(p.longMarkProfit, 100);
  EXPECT_DOUBLE_EQ(p.markProfit, 100);
  EXPECT_EQ(+p.shortQty, 0);
}

TEST(SfitConvert, TodayOpenAverageOfNoTodayHandsIsZero) {
  ST_CcPosition p;
  // A today record whose hands are all closed still carries its cost.
  MergeSfitPosition(PositionRecord('3', 0, 1, 0, 500, 500), 10, p);
  EXPECT_EQ(+p.shortToday, 0);
  // Zero hands of today would be a division by zero, so the average is 0; the holding average
  // still divides by the one hand held, 500 / (1 * 10) = 50.
  EXPECT_DOUBLE_EQ(p.shortTodayOpenAvg, 0);
  EXPECT_DOUBLE_EQ(p.shortHoldAvg, 50);
}

TEST(SfitConvert, FrozenHandsOfTheOtherSideCountOnce) {
  ST_CcPosition p;
  // A negative count left in the record must not enter the sum: the result is 1, not -3 + 1 = -2.
  p.longFrozen = -3;
  CThostFtdcInvestorPositionField today = PositionRecord('2', 0, 2, 2, 100, 100);
  // On a long record the ShortFrozen hands are the ones that land in the long position's frozen
  // counts.
  today.ShortFrozen = 1;
  MergeSfitPosition(today, 10, p);
  EXPECT_EQ(+p.longFrozen, 1);
  EXPECT_EQ(+p.longTodayFrozen, 1);
}

TEST(SfitConvert, StatementBytesAreJoinedCappedAndStripped) {
  std::string text;
  char full[501];
  std::memset(full, 'A', sizeof full);
  full[0] = '\xb9';  // the second byte of a character begun in the record before
  // All 501 bytes are text with no NUL, so the field's size ends the copy. The high first byte
  // must stay, or the character split between two records could not be joined.
  AppendSfitStatement(text, full, SFIT_STATEMENT_CAP);
  EXPECT_EQ(text.size(), 501u);
  char mixed[501] = {};
  // The length 14 takes in the closing NUL. Of the control bytes just CR, LF and tab stay; the
  // escape byte goes, but the printable "[31m" after it remains.
  std::memcpy(mixed, "a\x01\x1b[31mb\r\n\tc\x7f", 14);
  text.clear();
  AppendSfitStatement(text, mixed, SFIT_STATEMENT_CAP);
  EXPECT_EQ(text, "a[31mb\r\n\tc");
  text.clear();
  AppendSfitStatement(text, full, 10);
  EXPECT_EQ(text.size(), 10u);
}

TEST(SfitConvert, InstrumentStatusTimesAndStates) {
  char t[9] = {};
  PutField(t, "10:15:30");
  EXPECT_EQ(SfitEnterSeconds(t), 10 * 3600 + 15 * 60 + 30);
  PutField(t, "");
  // No time is -1, since 0 is a valid answer for midnight.
  EXPECT_EQ(SfitEnterSeconds(t), -1);
  EXPECT_TRUE(IsSfitStatusCurrent(60, 0, true, 0));
  EXPECT_FALSE(IsSfitStatusCurrent(120, 0, true, 1000));
  EXPECT_FALSE(IsSfitStatusCurrent(120, 2, true, 1000));
  // This pair pins the edge: with the third argument false, 181 is accepted and 180 is not.
  EXPECT_TRUE(IsSfitStatusCurrent(5000, 2, false, 181));
  EXPECT_FALSE(IsSfitStatusCurrent(5000, 2, false, 180));
  const struct {
    char ctp;
    uint8_t state;
  } states[] = {{'0', 9}, {'1', 9}, {'2', 8}, {'3', 4}, {'4', 0}, {'5', 5}, {'6', 11}, {'x', 0}};
  for (const auto& s : states) EXPECT_EQ(SfitExchState(s.ctp), s.state) << s.ctp;
}

TEST(SfitConvert, FundsFillTheCnyOrUsdFigures) {
  CThostFtdcTradingAccountField f{};
  f.PreBalance = 1000;
  f.Deposit = 300;
  f.Withdraw = 100;
  f.CloseProfit = 50;
  f.PositionProfit = -20;
  f.Commission = 10;
  f.CashIn = 30;
  f.CurrMargin = 125;
  f.DeliveryMargin = 0;
  f.Available = 900;
  struct Case {
    bool equityOverMargin;
    double margin;
    float risk;
  } cases[] = {{true, 125, 1250.0f / 125}, {true, 0, 10}, {false, 125, 125 / 1250.0f * 100}};
  // Equity is 1250 in each row. The ratio is 1250 / 125 = 10 one way and 125 / 1250 * 100 = 10 the
  // other; a margin of 0 also gives 10, without a division.
  for (const Case& c : cases) {
    ST_TradeAccountRec a{};
    f.CurrMargin = c.margin;
    ApplySfitFunds(f, c.equityOverMargin, a);
    EXPECT_DOUBLE_EQ(a.funds.equity, 200 - 20 + 1000 + 50 - 10 + 30);
    EXPECT_FLOAT_EQ(a.funds.riskRatio, c.risk);
    EXPECT_DOUBLE_EQ(a.funds.available, 900);
  }
  ST_TradeAccountRec a{};
  PutField(f.CurrencyID, "USD");
  ApplySfitFunds(f, true, a);
  // A USD record leaves the CNY figures alone and fills foreignFunds, whose fourth double is the
  // available amount. An empty currency, as in the rows above, counts as CNY.
  EXPECT_DOUBLE_EQ(a.funds.available, 0);
  double usd[11];
  std::memcpy(usd, a.foreignFunds, sizeof usd);
  EXPECT_DOUBLE_EQ(usd[3], 900);
}

TEST(SfitConvert, UrlValuesAreEncoded) {
  // A space becomes %20 and not a plus sign, and the hex digits are upper case.
  EXPECT_EQ(SfitUrlEncode("a b&c=d"), "a%20b%26c%3Dd");
  EXPECT_EQ(SfitUrlEncode("Az09-_.~"), "Az09-_.~");
}

}  // namespace

namespace {

// A contract's size comes from its variety; an option without one takes its series' size, never
// below 1; a contract with neither has none.
TEST(SfitConvert, AContractWithoutAVarietyTakesItsSeriesSize) {
  // The globals are pointed at these local arrays, so they must be set back before the function
  // returns.
  ST_QhContract contracts[4] = {};
  contracts[0].varity = 0;                         // a variety of 5
  contracts[1].varity = -1;                        // an option of series 1: 20
  contracts[1].kindFlags = QH_KIND_OPTION_LIKE;
  contracts[1].series = 1;
  contracts[2].varity = -1;                        // a series of size 0 still counts 1
  contracts[2].kindFlags = QH_KIND_OPTION_LIKE;
  contracts[2].series = 0;
  contracts[3].varity = 7;                         // a variety and a series out of range
  contracts[3].kindFlags = QH_KIND_OPTION_LIKE;
  contracts[3].series = 9;
  ST_OptSeries series[2] = {};
  series[1].lotSize = 20;
  ST_QhContract* savedContracts = g_pQhContracts;
  const int32_t savedCount = g_nQhCodes;
  ST_OptSeries* savedSeries = g_pOptSeries[1];
  const int32_t savedSeriesCount = g_nOptSeries[1];
  // A full copy, because the assign below destroys the old contents.
  const std::vector<ST_FutVarity> savedVarieties = g_futVarities;
  g_pQhContracts = contracts;
  g_nQhCodes = 4;
  g_pOptSeries[1] = series;
  g_nOptSeries[1] = 2;
  g_futVarities.assign(1, ST_FutVarity{});
  g_futVarities[0].lotSize = 5;
  const int32_t expected[] = {5, 20, 1, 0};
  // EXPECT and not ASSERT: a mismatch must not leave the function before the globals are restored.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(SfitMultiplierAt(i), expected[i]) << i;
  // An index equal to the count and a negative one are both outside the table and give 0.
  EXPECT_EQ(SfitMultiplierAt(4), 0);
  EXPECT_EQ(SfitMultiplierAt(-1), 0);
  g_pQhContracts = savedContracts;
  g_nQhCodes = savedCount;
  g_pOptSeries[1] = savedSeries;
  g_nOptSeries[1] = savedSeriesCount;
  g_futVarities = savedVarieties;
}

}  // namespace
