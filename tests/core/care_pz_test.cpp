/*
 * Checks how a list of watched contracts is read from a text profile, saved back and turned into
 * quote fields. Write puts a profile on disk, LoadCarePz fills g_carePz and the defaults in
 * g_initCarePzKeys, LayoutCarePzSlot ties a slot to a row of the code tables, and CarePzFieldValue
 * computes from that row and its quote words. The slots and tables are globals that the tests edit
 * directly, so the field tests call LoadMarket and LoadCarePz before laying a slot out.
 */
#include "core/care_pz.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "core/code_tables.h"
#include "core/quote_store.h"
#include "market_fixture.h"

namespace {

class CarePz : public MarketFixture {
 protected:
  void SetUp() override {
    MarketFixture::SetUp();
    file_ = AppFile("viDadevi.cfg");
  }
  // Opening the stream truncates the file, so a second Write replaces the profile. Binary mode
  // keeps \r\n as given, which lets Read be compared byte for byte with kInit.
  void Write(const std::string& text) {
    std::ofstream out(file_, std::ios::binary);
    out << text;
  }
  std::string Read() const {
    std::ifstream in(file_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The bound of 6 matters because a full code has no terminator, while a short one such as 117
  // ends at its zero byte.
  static std::string Code(const ST_ContractKey& key) { return std::string(key.code, strnlen(key.code, 6)); }
  // The stock-table index of a code, -1 for none.
  static int StockIndex(uint8_t market, const char* code) {
    // A plain scan gives an index that does not depend on the lookup code under test. memcmp reads
    // six bytes, so code must have at least six characters.
    for (int i = 0; i < g_nZqCodes; ++i)
      if (g_pZqCodes[i].market == market && std::memcmp(g_pZqCodes[i].code, code, 6) == 0) return i;
    return -1;
  }
  std::string file_;
};

const char kInit[] = "[InitCarePz]\r\n上证=10 0A0001 0\r\n沪A=11 600000\r\n沪铜=30 117 1\r\n";

}  // namespace

TEST_F(CarePz, TheUserSectionCountsOnlyWithAsManyLinesAsTheDefaults) {
  struct Case {
    const char* user;
    const char* code1;  // slot 1's code after the load
    const char* name1;
  };
  const Case cases[] = {
      {"", "600000", "沪A"},
      {"[CarePz]\r\n甲=10 0A0001 0\r\n乙=11 600004 0\r\n", "600000", "沪A"},
      {"[CarePz]\r\n甲=10 0A0001 0\r\n乙=11 600004 0\r\n丙=30 117 2\r\n", "600004", "乙"},
      {"[CarePz]\r\n甲=10 0A0001 0\r\n乙=11 600004 0\r\n丙=30 117 2\r\n丁=11 600001 0\r\n", "600000", "沪A"},
  };
  // The defaults have three lines. User sections of none, two and four lines are ignored as a
  // whole; the one with three replaces the slots.
  for (const Case& c : cases) {
    Write(std::string(kInit) + c.user);
    LoadCarePz(file_.c_str());
    EXPECT_EQ(Code(g_carePz[1].key), c.code1) << c.user;
    EXPECT_STREQ(g_carePz[1].szName, c.name1) << c.user;
    EXPECT_EQ(Code(g_initCarePzKeys[1]), "600000") << "the defaults stay what the profile gave";
    EXPECT_EQ(g_carePz[2].key.selector, std::strlen(c.user) > 0 && std::strcmp(c.code1, "600004") == 0 ? 2 : 1);
  }
}

// A damaged line leaves its slot empty; names are cut to 8 bytes at a whole character.
TEST_F(CarePz, DamagedLinesLeaveTheirSlotEmptyAndLongNamesAreCutWhole) {
  // In a two-byte encoding x and three characters take 7 bytes and a fourth would reach 9, so the
  // name stops at 7. The other two lines fail differently: zz is no hexadecimal market, and 11 has
  // no code after it.
  Write("[InitCarePz]\r\nx上证指数综合=10 0A0001 0\r\n坏=zz\r\n只有市场=11\r\n");
  LoadCarePz(file_.c_str());
  EXPECT_STREQ(g_carePz[0].szName, "x上证指");
  EXPECT_EQ(g_carePz[0].key.market, 0x10);
  for (int i : {1, 2}) {
    EXPECT_EQ(g_carePz[i].key.market, 0) << i;
    EXPECT_EQ(g_carePz[i].szName[0], '\0') << i;
  }
  // The two overflows are treated differently: market 1FF drops the line, while selector 99999
  // becomes 0 and the slot keeps its market.
  Write("[InitCarePz]\r\n甲=1FF 600000 0\r\n乙=11 600000 99999\r\n");
  LoadCarePz(file_.c_str());
  EXPECT_EQ(g_carePz[0].key.market, 0) << "a market past one byte";
  EXPECT_EQ(g_carePz[1].key.market, 0x11);
  EXPECT_EQ(g_carePz[1].key.selector, 0) << "a selector past one byte";
}

TEST_F(CarePz, SavedSlotsLoadAgainAndUnchangedSlotsWriteNothing) {
  Write(kInit);
  LoadCarePz(file_.c_str());
  SaveCarePz(file_.c_str());
  EXPECT_EQ(Read(), kInit) << "nothing changed, nothing written";

  // A user section of the wrong length would be ignored, so changing slot 1 alone must still save
  // something that loads for three slots. Slots 0 and 2 come back with their default values.
  std::memcpy(g_carePz[1].key.code, "600004", 6);
  std::strcpy(g_carePz[1].szName, "新");
  SaveCarePz(file_.c_str());
  LoadCarePz(file_.c_str());
  EXPECT_EQ(Code(g_carePz[1].key), "600004");
  EXPECT_STREQ(g_carePz[1].szName, "新");
  EXPECT_EQ(Code(g_carePz[0].key), "0A0001");
  EXPECT_EQ(g_carePz[2].key.selector, 1);
  EXPECT_EQ(Code(g_initCarePzKeys[1]), "600000");
}

TEST_F(CarePz, SaveCarePzKeepsAChangedSelector) {
  Write(kInit);
  LoadCarePz(file_.c_str());
  // Code and name stay equal to the default here, so a save that compared just those would lose
  // the change.
  g_carePz[2].key.selector = 2;  // C1 becomes C2, the code stays
  SaveCarePz(file_.c_str());
  LoadCarePz(file_.c_str());
  EXPECT_EQ(g_carePz[2].key.selector, 2);
}

// A stock at 12.34 over a previous close of 12.00: change 0.34, change percent 2.83.
TEST_F(CarePz, FieldsOfAStockAnIndexAndAFuturesContract) {
  LoadMarket();
  Write(kInit);
  LoadCarePz(file_.c_str());
  // Layout must succeed first, since the checks below use the nIndex and field kinds it sets.
  for (ST_CarePz& s : g_carePz) ASSERT_TRUE(LayoutCarePzSlot(&s)) << s.szName;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_carePz[0].byKind), 4), std::string("\x07\x2a\x2b\x09", 4));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_carePz[1].byKind), 4), std::string("\x07\x2a\x2b\x08", 4));
  EXPECT_EQ(g_carePz[2].byFieldCount, 4);
  // Layout replaces the variety prefix with a real contract code but keeps selector 1, so the slot
  // still records which relative contract it stands for.
  EXPECT_NE(Code(g_carePz[2].key), "117") << "C1 is resolved";
  EXPECT_EQ(g_carePz[2].key.selector, 1);

  ST_CarePz& stock = g_carePz[1];
  int index = StockIndex(0x11, "600000");
  ASSERT_EQ(stock.nIndex, index);
  g_pZqCodes[index].priceBase = 1200;
  g_pZqHq[index].SetWord(8, 1234);
  g_pZqHq[index].SetWord(9, 5600);
  EXPECT_EQ(stock.nFieldDivisor[0], 100);
  int32_t base = 0;
  EXPECT_EQ(CarePzFieldValue(stock, 0, &base), 1234);
  EXPECT_EQ(base, 1200);
  // 1234 - 1200 = 34. The percentage is in hundredths: 34 * 10000 / 1200 = 283.3, read as 283.
  EXPECT_EQ(CarePzFieldValue(stock, 1, &base), 34);
  EXPECT_EQ(CarePzFieldValue(stock, 2, &base), 283);
  EXPECT_EQ(CarePzFieldValue(stock, 3, &base), 5600);
  g_pZqHq[index].SetWord(8, 1100);
  EXPECT_EQ(CarePzFieldValue(stock, 2, &base), -833) << "rounded half away from zero";
  // Without a special case for 0 the change would be 0 - 1200 = -1200.
  g_pZqHq[index].SetWord(8, 0);
  EXPECT_EQ(CarePzFieldValue(stock, 1, &base), 0) << "no last price, no change";

  ST_CarePz& futures = g_carePz[2];
  g_pQhHq[futures.nIndex].SetWord(8, 72010);
  g_pQhHq[futures.nIndex].SetWord(26, 72000);
  EXPECT_EQ(CarePzFieldValue(futures, 1, &base), 10);
  EXPECT_EQ(base, 72000) << "futures of the exchanges compare with the previous settlement";
}

TEST_F(CarePz, ChangePercentOfAZeroBaseIsZero) {
  LoadMarket();
  Write(kInit);
  LoadCarePz(file_.c_str());
  ST_CarePz& stock = g_carePz[1];
  ASSERT_TRUE(LayoutCarePzSlot(&stock));
  g_pZqCodes[stock.nIndex].priceBase = 0;
  g_pZqHq[stock.nIndex].SetWord(8, 1234);
  // Starting at -1 proves that the call writes the zero base itself; the percentage has to avoid
  // dividing by it.
  int32_t base = -1;
  EXPECT_EQ(CarePzFieldValue(stock, 2, &base), 0);
  EXPECT_EQ(base, 0);
}

// The tables are rebuilt under the slots: a slot holds an index and answers for its contract only.
TEST_F(CarePz, ASlotOverRebuiltTablesShowsNothingUntilLaidOutAgain) {
  LoadMarket();
  Write(kInit);
  LoadCarePz(file_.c_str());
  ST_CarePz& stock = g_carePz[1];
  ASSERT_TRUE(LayoutCarePzSlot(&stock));
  EXPECT_NE(CarePzCodeRec(stock), nullptr);
  FreeInitDataTables();
  EXPECT_EQ(CarePzCodeRec(stock), nullptr);
  // This code is not in the reloaded table, so the second layout fails and must clear the field
  // count left by the first.
  std::memcpy(stock.key.code, "999999", 6);
  LoadMarket();
  EXPECT_FALSE(LayoutCarePzSlot(&stock));
  EXPECT_EQ(stock.byFieldCount, 0);
  EXPECT_EQ(CarePzCodeRec(stock), nullptr);
}
