/*
 * Writes small configuration files into a temporary directory, loads them and checks the global
 * tables that come out: day records, night records and the map of night varieties. Loading turns
 * clock minutes into positions on a trading axis without breaks, and SessionMinuteToIndex does the
 * same for a single minute, so most expected numbers are an opening minute and break lengths
 * subtracted from a time. Each test must load before it reads, because the tables are globals that
 * outlive the fixture. The last test loads the shipped tables instead.
 */
#include "core/trading_hours.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <iterator>

#include "core/common_utils.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class TradingHours : public ::testing::Test {
 protected:
  // Binary mode keeps line ends and zero bytes exactly as given. The temporary stream closes at
  // the end of the statement, so the file is complete before Load reads it.
  void Write(const char* name, const std::string& text) { std::ofstream(dir_ / name, std::ios::binary) << text; }
  void Load() { LoadTradingHours((dir_.string() + "/").c_str()); }
  TempDir temp_{"shuohe_hours_"};
  // A reference into temp_, which must stay declared first so that it exists when this is bound.
  const fs::path& dir_ = temp_.Path();
};

// Record 0 gives only the end of the first section and the start of the second, 690 and 780.
// Record 1 adds its breaks as pairs of start and length, 616 14 and 691 119. The keys 7 and x name
// no record.
const char kJyTime[] =
    "[JyTime]\r\n"
    "0=Z 570 690 780 240 1 0\r\n"
    "1=F 540 615 630 225 2 1 616 14 691 119 0 0\r\n"
    "[ImpTime]\r\n"
    "0=570 630 690 840 900\r\n"
    "7=1 2 3\r\n"
    "x=1 2 3\r\n"
    "[CareTime]\r\n"
    "1=540 600 1 2 3 4 5 6 7\r\n";

TEST_F(TradingHours, ShortFormDerivesTheFirstBreak) {
  Write("JyTime.cfg", kJyTime);
  Load();
  // Two records from the file, then the built-in one, which comes last.
  ASSERT_EQ(g_nJyTimes, 3);
  const ST_JyTime& r = g_pJyTimes[0];
  EXPECT_EQ(+r.kind, 'Z');
  // Minute 690 still belongs to the first section, so the break starts at 691, lasts 780 - 691 =
  // 89 minutes and follows index 691 - 570 - 1 = 120.
  EXPECT_EQ(+r.breaks[0].start, 691);
  EXPECT_EQ(+r.breaks[0].length, 89);
  EXPECT_EQ(+r.breaks[0].indexBefore, 120);
  EXPECT_EQ(+r.lastMinute, 570 + 240 + 89 - 1);
  EXPECT_EQ(+r.tradingMinutesCopy, 240);
  EXPECT_EQ(+r.breaks[1].start, 0);
}

TEST_F(TradingHours, FullFormIndexesEveryBreak) {
  Write("JyTime.cfg", kJyTime);
  Load();
  const ST_JyTime& r = g_pJyTimes[1];
  EXPECT_EQ(+r.hex1, 2);
  EXPECT_EQ(+r.hex2, 1);
  EXPECT_EQ(+r.breaks[0].indexBefore, 616 - 540 - 1);
  // The 14 minutes of the first break are taken off, giving 136 as the last index before the
  // second one.
  EXPECT_EQ(+r.breaks[1].indexBefore, 691 - 14 - 540 - 1);
  EXPECT_EQ(+r.lastMinute, 540 + 225 + 14 + 119 - 1);
}

TEST_F(TradingHours, MinuteListsGetTheirIndexesAndForeignKeysAreIgnored) {
  Write("JyTime.cfg", kJyTime);
  Load();
  const ST_JyTime& r = g_pJyTimes[0];
  ASSERT_EQ(r.impCount, 5);
  // Minute 840 lies after the break: 840 - 570 - 89 = 181. Minute 900 would give 241 but is past
  // the last minute 898, so it is held at the last index, 239.
  const int16_t want[] = {0, 60, 120, 181, 239};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(+r.impIndexes[i], want[i]) << i;
  EXPECT_EQ(+g_pJyTimes[1].careCount, 7);  // at most seven care minutes
  EXPECT_EQ(+g_pJyTimes[1].impCount, 0);
}

TEST_F(TradingHours, MinuteToIndexAcrossBreaksAndClose) {
  Write("JyTime.cfg", kJyTime);
  Load();
  const ST_JyTime& r = g_pJyTimes[0];
  // The break covers 691 to 779. Its minutes up to 696 answer the index before it, 120, while 697
  // already answers 121, the index of the reopening at 780. Times before the opening answer 0, and
  // from the last minute 898 on the index stays 239 with the flag set.
  struct Case {
    int minute, index;
    bool inBreak;
  } cases[] = {
      {500, 0, false}, {570, 0, false},   {600, 30, false}, {690, 120, false}, {691, 120, true},
      {696, 120, true}, {697, 121, true}, {780, 121, false}, {897, 238, false}, {898, 239, true},
      {1000, 239, true},
  };
  for (const Case& c : cases) {
    bool inBreak = false;
    EXPECT_EQ(SessionMinuteToIndex(c.minute, r, &inBreak), c.index) << c.minute;
    EXPECT_EQ(inBreak, c.inBreak) << c.minute;
  }
  ST_JyTime empty{};
  bool inBreak;
  EXPECT_EQ(SessionMinuteToIndex(77, empty, &inBreak), 77);
}

TEST_F(TradingHours, BuiltInRecordsWithoutConfiguration) {
  Load();
  ASSERT_EQ(g_nJyTimes, 1);
  const ST_JyTime& day = g_pJyTimes[0];
  EXPECT_EQ(+day.kind, 'S');
  EXPECT_EQ(+day.hex1, 'G');
  EXPECT_EQ(+day.openSeconds, 28800);
  EXPECT_EQ(+day.tradingMinutes, 1440);
  EXPECT_EQ(+day.impIndexes[6], 1440);
  EXPECT_EQ(+g_pNightTimes[0].kind, 'N');
  EXPECT_EQ(+g_pNightTimes[0].tradingMinutes, 330);  // an empty day record plus the night
  EXPECT_EQ(g_nNightTrade, 0);
}

TEST_F(TradingHours, NightRecordsCopyTheFuturesDay) {
  Write("JyTime.cfg", kJyTime);
  Load();
  const ST_JyTime& n = g_pNightTimes[1];
  EXPECT_EQ(+n.kind, 'N');
  EXPECT_EQ(+n.openMinute, 540);
  // The day's 225 minutes are joined by 240 for the night from 1260 (21:00) to 60 (01:00 the next
  // day). The list of eight minutes is the night record's own, as day record 1 has none.
  EXPECT_EQ(+n.tradingMinutes, 225 + 240);
  EXPECT_EQ(+n.nightOpen, 1260);
  EXPECT_EQ(+n.nightClose, 60);
  EXPECT_EQ(+n.impCount, 8);
  EXPECT_EQ(+n.careIndexes[1], 405);
  EXPECT_EQ(+n.nightWindows[3], 16);
}

TEST_F(TradingHours, NightTradeMapSkipsCommentsBadRecordsAndStopsAtSixty) {
  std::string text = "; night varieties\r\n30 rb 1\r\n30 cu 4\r\n31 jm -1\r\nbroken\r\n32 SRX 2\r\n";
  for (int i = 0; i < 70; ++i) text += "33 sc 0\n";
  Write("NightTrade.cfg", text);
  Load();
  // The records 4 and -1 and the broken line take no slot, so SRX directly follows rb, and 58 of
  // the 70 sc lines fill the rest. The market is read as hexadecimal.
  ASSERT_EQ(g_nNightTrade, 60);
  EXPECT_EQ(+g_nightTradeMap[0].market, 0x30);
  EXPECT_EQ(std::string(g_nightTradeMap[0].prefix, 2), "rb");
  EXPECT_EQ(+g_nightTradeMap[0].nightRecord, 1);
  EXPECT_EQ(std::string(g_nightTradeMap[1].prefix, 3), "SRX");
  EXPECT_EQ(+g_nightTradeMap[1].nightRecord, 2);
  EXPECT_EQ(+g_nightTradeMap[2].market, 0x33);
}

TEST_F(TradingHours, DamagedConfigurationLeavesFieldsZero) {
  const char damaged[] = "[JyTime]\n0=\n1=Q abc\n2=\x01\xff\x00zz\n[ImpTime]\n1=nonsense\n";
  // The length is passed because the text holds a zero byte, at which a plain C string would end
  // and lose the [ImpTime] section. The - 1 drops the literal's own terminator.
  Write("JyTime.cfg", std::string(damaged, sizeof damaged - 1));
  Load();
  ASSERT_GE(g_nJyTimes, 2);
  EXPECT_EQ(+g_pJyTimes[1].kind, 0) << "no hours: refused";
  EXPECT_EQ(+g_pJyTimes[1].openMinute, 0);
  EXPECT_EQ(+g_pJyTimes[1].impCount, 0);
  EXPECT_EQ(+g_pJyTimes[g_nJyTimes - 1].kind, 'S');
}

// A record whose day ends before it opens put every minute at axis index -1.
TEST_F(TradingHours, RecordsWhoseLastMinuteIsNotAfterTheOpeningAreRefusedAndLoggedOnce) {
  // The log is read back from this directory below, so it has to be set before loading.
  SetAppDir(dir_.string().c_str());
  // The last minute is opening + trading minutes + break lengths - 1. For 570 570 571 1 the break
  // is 571 with length 0, so the last minute is 570 and the record is refused; 570 571 572 2 gives
  // 571 and is kept.
  const struct {
    const char* line;
    bool kept;
  } cases[] = {
      {"S 0 0 0 0 0 0", false},            // every minute 0
      {"S 600 0 0 1 30 0", false},         // a derived break of -1 leaves the day at 599
      {"C 540 615 630 -300 30 34", false}, // negative trading minutes
      {"S 570 690 780 240 35 0", true},
      {"P 0 0 0 0 0 0", true},             // a stop of the lookup carries no hours
      {"S 570 570 571 1 35 0", false},     // one minute: the last is the opening itself
      {"S 570 571 572 2 35 0", true},      // the shortest day: its last minute one after the opening
  };
  std::string text = "[JyTime]\n";
  for (size_t i = 0; i < std::size(cases); ++i) text += std::to_string(i) + "=" + cases[i].line + "\n";
  text += "[ImpTime]\n0=570 600\n3=570 600\n[CareTime]\n1=600\n";
  Write("JyTime.cfg", text);
  Load();
  // A refused record keeps its slot, emptied, so the later records still stand at the index their
  // key names.
  ASSERT_EQ(g_nJyTimes, static_cast<int>(std::size(cases)) + 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const ST_JyTime& r = g_pJyTimes[i];
    EXPECT_EQ(r.kind != 0, cases[i].kept) << cases[i].line;
    if (!cases[i].kept) {
      EXPECT_EQ(+r.lastMinute, 0) << cases[i].line;
      EXPECT_EQ(r.impCount + r.careCount, 0) << "a refused record takes no minute lists";
    }
  }
  EXPECT_EQ(+g_pJyTimes[3].impCount, 2);
  EXPECT_EQ(+g_pJyTimes[6].lastMinute, 571);
  bool inBreak;
  EXPECT_EQ(SessionMinuteToIndex(700, g_pJyTimes[0], &inBreak), 700) << "an empty record maps a minute to itself";
  std::ifstream in(dir_ / "log.txt", std::ios::binary);
  std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // One line names all four refused records.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
  EXPECT_NE(log.find("records 0 1 2 5 refused"), std::string::npos) << log;
}

TEST_F(TradingHours, ExtremeSectionMinutesDoNotOverflowTheDerivedBreak) {
  Write("JyTime.cfg", "[JyTime]\n0=Z 570 2147483647 780 240 1 0\n1=Z 570 0 -2147483648 240 1 0\n");
  Load();
  ASSERT_EQ(g_nJyTimes, 3);
  EXPECT_EQ(+g_pJyTimes[0].breaks[0].start, static_cast<int16_t>(0));  // -1 + 1 in 16 bits
  // The section minutes are cut to 16 bits before the arithmetic: 2147483647 becomes -1, so the
  // break starts at 0 and lasts 780 - 0. In the second record -2147483648 becomes 0, and the
  // length is 0 - 1.
  EXPECT_EQ(+g_pJyTimes[0].breaks[0].length, 780);
  EXPECT_EQ(+g_pJyTimes[1].breaks[0].start, 1);
  EXPECT_EQ(+g_pJyTimes[1].breaks[0].length, -1);
}

}  // namespace

namespace {

TEST(TradingHoursDefaults, ShippedTablesDescribeTheExchanges) {
  LoadTradingHours(SHUOHE_SOURCE_DIR "/dist/");
  ASSERT_EQ(g_nJyTimes, 6);
  for (int i = 0; i < g_nJyTimes - 1; ++i) {  // the built-in 24-hour record keeps no last minute
    const ST_JyTime& r = g_pJyTimes[i];
    bool inBreak;
    EXPECT_EQ(SessionMinuteToIndex(r.openMinute, r, &inBreak), 0) << i;
    // This holds only if opening, breaks and trading minutes of a record agree with each other, so
    // it catches a wrong number in any of them.
    EXPECT_EQ(SessionMinuteToIndex(r.lastMinute, r, &inBreak), r.tradingMinutes - 1) << i;
    EXPECT_GT(+r.tradingMinutes, 0) << i;
  }
  const ST_JyTime& hk = g_pJyTimes[3];  // the simulator's market 'P': 09:15-12:00, 13:00-16:30
  EXPECT_EQ(+hk.kind, 'S');
  EXPECT_EQ(+hk.hex1, 'P');
  EXPECT_EQ(+hk.tradingMinutes, 165 + 210);
  EXPECT_EQ(+hk.breaks[0].start, 721);
  // 555 + 375 + 59 - 1, where 59 is the break from 721 up to 780.
  EXPECT_EQ(+hk.lastMinute, 988);
  EXPECT_EQ(+hk.impCount, 5);
  EXPECT_EQ(+g_pJyTimes[0].lastMinute, 898);   // stocks: 09:30-11:30, 13:00-15:00
  EXPECT_EQ(+g_pJyTimes[1].tradingMinutes, 225);  // commodities: 09:00-10:15, 10:30-11:30, 13:30-15:00
  EXPECT_EQ(+g_pJyTimes[1].hex1, 0x30);
  EXPECT_EQ(+g_pJyTimes[1].hex2, 0x34);
  EXPECT_EQ(+g_pJyTimes[1].impCount, 5);
  EXPECT_EQ(+g_pNightTimes[3].tradingMinutes, 225 + 120);
  EXPECT_GE(g_nNightTrade, 40);
}

}  // namespace
