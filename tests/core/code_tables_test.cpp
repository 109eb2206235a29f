/*
 * Exercises the lookups over the stock and futures code tables: finding a record by key, resolving
 * relative contracts such as the main one, and deriving price units, page types, minute indexes
 * and sort orders. The SessionTables fixture owns the arrays and the globals point at them, so a
 * test changes a record, slot or quote word in place and then calls the lookup. Key lookups go
 * through hashes built by IndexZqCodes and IndexQhCodes, which the tests call again after changing
 * keys. Many lookups also write to the key they are given, so keys are rebuilt before being used
 * again.
 */
#include <algorithm>
#include <cstring>
#include <string>

#include "session_fixture.h"
#include "core/qh_code_index.h"

namespace {

std::string Code(const ST_ContractKey& k) { return std::string(k.code, strnlen(k.code, 6)); }
// A missing record becomes a printable text, so found and absent cases go through one string
// comparison without dereferencing null.
std::string Code(const ST_CodeRec* r) { return r ? std::string(r->code, strnlen(r->code, 6)) : "(null)"; }

}  // namespace

TEST_F(SessionTables, FindCodeRecRepairsOrTrustsTheHint) {
  struct Case {
    uint8_t market;
    const char* code;
    int16_t hint;
    bool trust;
    const char* wantCode;  // record found, nullptr for none
    int16_t wantHint;
    const char* wantKeyCode;
  } cases[] = {
      {0x11, "600004", 11, false, "600004", 11, "600004"},   // hint right
      {0x11, "600004", 10, false, "600004", 11, "600004"},   // hint at another security: searched, fixed
      {0x11, "600004", 10, true, "600000", 10, "600000"},    // trusted hint wins, the key takes its code
      {0x11, "600004", 500, true, "600004", 11, "600004"},   // hint out of range: searched
      {0x11, "600004", -1, false, "600004", 11, "600004"},
      {0x11, "600001", 2, false, nullptr, -1, "600001"},     // absent
      {0x21, "000001", 0, false, "000001", 23, "000001"},    // same code in another market
      {0x10, "000001", 23, false, "000001", 0, "000001"},
      {0x16, "600004", -1, false, nullptr, -1, "600004"},    // whole-market nibble is never a key
      {'5', "IF0909", 0, false, "IF0909", QH_IF1909, "IF0909"},
      {'5', "IF0909", QH_IF1906, true, "IF0906", QH_IF1906, "IF0906"},
      {'5', "IF0999", QH_IF1906, false, nullptr, -1, "IF0999"},
  };
  // The hint is the index stored in the key. With hint 10 and code 600004, an untrusted call
  // searches and corrects the hint to 11, whereas a trusted one returns record 10 and rewrites the
  // key to 600000. A failed search leaves -1. For market '5' the index counts in the futures
  // table, not the stock table.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " hint " + std::to_string(c.hint));
    ST_ContractKey k = Key(c.market, c.code, c.hint);
    ST_CodeRec* r = FindCodeRec(&k, c.trust);
    EXPECT_EQ(Code(r), c.wantCode ? c.wantCode : "(null)");
    // The unary plus hands the macro a promoted copy instead of a reference to the field.
    EXPECT_EQ(+k.index, c.wantHint);
    EXPECT_EQ(Code(k), c.wantKeyCode);
  }
  ST_ContractKey empty{};
  EXPECT_EQ(FindCodeRec(&empty, false), nullptr);
  EXPECT_EQ(FindCodeRec(nullptr, false), nullptr);
}

TEST_F(SessionTables, EveryRecordIsFoundByBisectionInItsCategory) {
  for (int i = 0; i < ZQ_COUNT; ++i) {
    // The record's code fills its six bytes without a terminator, so it is copied into a string
    // before being passed as C text.
    ST_ContractKey k = Key(zq_[i].market, std::string(zq_[i].code, 6).c_str());
    EXPECT_EQ(SearchCodeRec(&k), i);
    EXPECT_EQ(GetCodeRecIndex(&zq_[i]), i);
  }
  ST_CodeRec copy = qh_[QH_AB2604];  // outside the table: found by its key
  EXPECT_EQ(GetCodeRecIndex(&copy), QH_AB2604);
}

// Futures keys are hashed: of two records with one key the first in table order answers, and a
// table put in place without being indexed is still searched right.
TEST_F(SessionTables, FuturesSearchTakesTheFirstOfEqualKeysAndFollowsTheTable) {
  // The first 7 bytes are the key, market and code, so AB2609 now has the same key as AB2604. The
  // index has to be rebuilt after the change.
  std::memcpy(&qh_[QH_AB2609], &qh_[QH_AB2604], 7);
  IndexQhCodes();
  ST_ContractKey k = QhKey(QH_AB2604);
  k.index = -1;
  EXPECT_EQ(SearchCodeRec(&k), QH_AB2604);
  // Reversing moves record i to QH_COUNT - 1 - i, which puts the AB2609 duplicate ahead of AB2604.
  // IndexQhCodes is deliberately not called, so an answer taken from the old hash would be wrong.
  std::vector<ST_CodeRec> reversed(qh_.rbegin(), qh_.rend());
  g_pQhCodes = reversed.data();
  EXPECT_EQ(SearchCodeRec(&k), QH_COUNT - 1 - QH_AB2609);
  // The vector reversed dies with this test, so the global must point back at the fixture's array.
  g_pQhCodes = qh_.data();
}

// Stock keys are hashed too, and the hash answers what the search answers: each record in its
// category, nothing for a record outside the category its market byte names, the first record of
// a key in a market kept outside categories, and nothing for an absent key.
TEST_F(SessionTables, IndexedStockSearchAnswersAsTheSearch) {
  ST_CodeRec r = zq_[SH_STOCK_FIRST + 1];
  r.market = 0x12;  // past the rows of its category
  // push_back may move the array, which leaves g_pZqCodes stale until it is set again below.
  zq_.push_back(r);
  r.market = 0x05;  // a market kept outside categories
  zq_.push_back(r);
  // The number is not part of the key, so this row still equals the one before it as far as the
  // search is concerned.
  r.number = 1;
  zq_.push_back(r);
  // Indexing while the table pointer is null leaves no hash for the new rows, so the first round
  // of searches is answered by the plain search. The second round, after the real indexing, must
  // give the same results.
  g_pZqCodes = nullptr;
  IndexZqCodes();
  g_pZqCodes = zq_.data();
  g_nZqCodes = static_cast<int32_t>(zq_.size());
  std::vector<ST_ContractKey> keys;
  for (const ST_CodeRec& r : zq_) keys.push_back(Key(r.market, std::string(r.code, 6).c_str()));
  keys.push_back(Key(0x11, "600001"));
  keys.push_back(Key(0x21, "600004"));
  std::vector<int> searched;
  for (const ST_ContractKey& k : keys) searched.push_back(SearchCodeRec(&k));
  // The three added rows sit at ZQ_COUNT, + 1 and + 2. The 0x12 row lies outside its category,
  // which has no rows, and is not found. Both 0x05 rows answer with the first of them.
  EXPECT_EQ(searched[ZQ_COUNT], -1);
  EXPECT_EQ(searched[ZQ_COUNT + 1], ZQ_COUNT + 1);
  EXPECT_EQ(searched[ZQ_COUNT + 2], ZQ_COUNT + 1);
  IndexZqCodes();
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(SearchCodeRec(&keys[i]), searched[i]) << Code(keys[i]) << " " << i;
}

TEST_F(SessionTables, LookupsWithoutTablesAnswerNotFound) {
  // The fixture is taken down by hand to reach the state without tables and set up again at the
  // end, so that the framework's own TearDown finds it whole.
  TearDown();
  ST_ContractKey k = Key(0x11, "600000", 0);
  ST_ContractKey f = Key('5', "IF0906", 0, SEL_MAIN);
  // Starting at 7 shows that the zeros checked below for dec and idx were written by the call.
  int16_t dec = 7;
  uint8_t flag = 7;
  int idx = 7;
  EXPECT_EQ(FindCodeRec(&k, true), nullptr);
  EXPECT_EQ(SearchCodeRec(&k), -1);
  EXPECT_EQ(GetCodeRecById(CODE_ID_ZQ), nullptr);
  EXPECT_EQ(GetZqCodeRecByNumber(4), nullptr);
  EXPECT_EQ(IsContractKeyStale(&k), 1);
  EXPECT_EQ(GetPriceBase(&k), 0);
  EXPECT_EQ(ResolveRelativeContract(&f), 0);
  // A unit of 1 is the answer for a missing table, so a caller that divides by it leaves the price
  // as it was.
  EXPECT_EQ(GetPriceUnitAndIndex(&k, &dec, &flag, &idx), 1);
  EXPECT_EQ(dec, 0);
  EXPECT_EQ(idx, 0);
  EXPECT_EQ(GetZqPriceUnit(0x11), 1);
  EXPECT_EQ(GetMarketHead(0x11), nullptr);
  EXPECT_EQ(GetIndexCodeRec(16), nullptr);
  EXPECT_EQ(FindZqCodeIndex("600000", 0x11, ZQ_MATCH_CODE), -1);
  EXPECT_EQ(TimeToMinuteIndex(0x11, 600), 0);
  SetUp();
}

TEST_F(SessionTables, GetCodeRecByIdAndStaleKeys) {
  struct Case {
    int32_t id;
    const char* want;
  } ids[] = {{-1, nullptr},           {0, nullptr},       {0xFFFF, nullptr}, {CODE_ID_ZQ, "000001"},
             {CODE_ID_ZQ + 25, "150001"}, {CODE_ID_ZQ + 26, nullptr}, {CODE_ID_QH + 3, "IF0906"},
             {CODE_ID_QH + QH_COUNT, nullptr}, {0x7FFFFFFF, nullptr}};
  // An id is a base plus a table index. With 26 stock records CODE_ID_ZQ + 25 is the last valid
  // one and + 26 is already past the end; likewise CODE_ID_QH + QH_COUNT.
  for (const Case& c : ids) EXPECT_EQ(Code(GetCodeRecById(c.id)), c.want ? c.want : "(null)") << c.id;

  // Index 11 is in range but holds 600004, so being in range is not enough for a key to be fresh.
  // Index 26 is one past the last record.
  ST_ContractKey good = Key(0x11, "600000", 10), wrong = Key(0x11, "600000", 11), out = Key(0x11, "600000", 26);
  ST_ContractKey empty{};
  EXPECT_EQ(IsContractKeyStale(&good), 0);
  EXPECT_EQ(IsContractKeyStale(&wrong), 1);
  EXPECT_EQ(IsContractKeyStale(&out), 1);
  EXPECT_EQ(IsContractKeyStale(&empty), 1);
  EXPECT_EQ(IsContractKeyStale(nullptr), 1);
}

TEST_F(SessionTables, GetZqCodeRecByNumberShenzhenComparesNumberWithinMarket) {
  struct Case {
    int16_t number;
    const char* want;
  } cases[] = {
      {4, "600004"},  {20, "000001"}, {10012, "000001"}, {10015, "150001"}, {10005, "399006"},
      {1, nullptr},   // unmapped
      {40, nullptr}, {10020, nullptr}, {9999, nullptr},  // beyond the maps
      {-5, nullptr},
  };
  // Numbers from 10000 up mean Shenzhen and are looked up after subtracting 10000: 10012 is number
  // 12 there. Gaps, values past the maps and negatives give no record.
  for (const Case& c : cases) {
    ST_CodeRec* r = GetZqCodeRecByNumber(c.number);
    EXPECT_EQ(Code(r), c.want ? c.want : "(null)") << c.number;
    // Code 000001 exists in both markets, so the code alone would not show that the right one was
    // found.
    if (r && c.number >= 10000) {
      EXPECT_EQ(r->market & 0xF0, MKT_SZ);
    }
  }
  g_zqNumberMaps[0][4] = 12;  // map entry pointing at a record of another number
  // A map entry is a shortcut that is checked against the record's own number; a mismatch counts
  // as not found.
  EXPECT_EQ(GetZqCodeRecByNumber(4), nullptr);
}

TEST_F(SessionTables, CategoriesAndPriceUnits) {
  struct Case {
    uint8_t market;
    int first, count, unit, decimals;
  } cases[] = {
      {0x10, 0, 10, 100, 2},  {0x11, 10, 3, 100, 2}, {0x12, 13, 0, 100, 3}, {0x16, 0, 13, 100, 2},
      {0x20, 13, 10, 100, 2}, {0x23, 25, 1, 1000, 3}, {0x2F, 13, 13, 100, 2}, {0x05, 0, 26, 100, 2},
  };
  // The low nibble picks a category, and 6 or F takes the whole market: 0x16 covers rows 0 to 12,
  // 0x2F rows 13 to 25. Market 0x05 has no categories and covers the table. An empty category
  // still has a position, 0x12 at 13 with count 0, and there unit 100 goes with 3 decimals, so
  // neither value can be derived from the other.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.market);
    EXPECT_EQ(GetZqCategoryFirst(c.market), c.first);
    EXPECT_EQ(GetZqCategoryCount(c.market), c.count);
    EXPECT_EQ(GetZqPriceUnit(c.market), c.unit);
    EXPECT_EQ(GetZqDecimalsByMarket(c.market), c.decimals);
  }
  EXPECT_EQ(GetMarketHead(0x11), &g_shMarketHead);
  EXPECT_EQ(GetMarketHead(0x21), &g_szMarketHead);
  EXPECT_EQ(Code(GetMarketIndexRec(0x11)), "000001");
  EXPECT_EQ(Code(GetMarketIndexRec(0x21)), "399002");
  g_szMarketHead.cat[1].count = 500;  // a head that claims more than the table holds
  // The count is cut at the end of the table: 26 - 23 = 3 rows, not 500.
  EXPECT_EQ(GetZqCategoryCount(0x21), ZQ_COUNT - SZ_STOCK_FIRST);
}

TEST_F(SessionTables, PriceUnitAndIndexByFamily) {
  struct Case {
    ST_ContractKey key;
    int32_t unit;
    int16_t decimals;
    uint8_t flag;
    int index;
  } cases[] = {
      {Key(0x11, "600004"), 100, 2, 0, 11},
      {Key(0x23, "150001"), 1000, 3, 0, SZ_FUND},
      {QhKey(QH_IF1907), 10, 1, 0x02, QH_IF1907},
      {QhKey(QH_AB2603), 100, 2, 0, QH_AB2603},
      {Key(0x11, "699999"), 1, 0, 0, 0},
  };
  // For the keys found the unit is 10 to the power of the decimals, so 3 gives 1000. An absent key
  // gives unit 1 and index 0, and 0 is also a valid row, so the index alone does not tell whether
  // the key was found.
  for (Case& c : cases) {
    SCOPED_TRACE(Code(c.key));
    int16_t dec = -1;
    uint8_t flag = 0xFF;
    int index = -1;
    EXPECT_EQ(GetPriceUnitAndIndex(&c.key, &dec, &flag, &index), c.unit);
    EXPECT_EQ(dec, c.decimals);
    EXPECT_EQ(flag, c.flag);
    EXPECT_EQ(index, c.index);
    // The plain and the cached call must agree with the one that also returns the index.
    EXPECT_EQ(GetPriceUnit(&c.key, &dec, &flag), c.unit);
    EXPECT_EQ(GetPriceUnitCached(&c.key, &dec, &flag), c.unit);
  }
  int16_t dec = -1;
  // Both ends of the index range are tried, -1 and one past the last record; each falls back to
  // unit 1.
  EXPECT_EQ(GetQhPriceUnit(-1, &dec), 1);
  EXPECT_EQ(dec, 0);
  EXPECT_EQ(GetQhPriceUnit(QH_COUNT, &dec), 1);
  EXPECT_EQ(GetQhPriceUnit(QH_IF1906, &dec), 10);
  EXPECT_EQ(dec, 1);
}

TEST_F(SessionTables, GetPriceDivisorBeyondFourDecimalsKeepsFuturesUnits) {
  // Five decimals must give 10 to the fifth, 100000, whether the contract is reached by index or
  // by key. The last call also shows that the flag pointer may be null.
  contracts_[QH_IO_CALL].decimals = 5;
  int16_t dec = 0;
  EXPECT_EQ(GetQhPriceUnit(QH_IO_CALL, &dec), 100000);
  EXPECT_EQ(dec, 5);
  ST_ContractKey k = QhKey(QH_IO_CALL);
  EXPECT_EQ(GetPriceUnit(&k, &dec, nullptr), 100000);
}

TEST_F(SessionTables, PriceBaseAndCachedSelection) {
  ST_ContractKey stock = Key(0x11, "600010");
  EXPECT_EQ(GetPriceBase(&stock), 200);
  ST_ContractKey fut = QhKey(QH_CU1906);
  // A stock takes its base from its code record, a futures contract from a word of its own quote
  // row. Writing 55 into another contract's row must therefore not change the answer for this one.
  qhHq_[QH_CU1906].SetWord(QH_WORD_PREV_SETTLEMENT, 71230);
  EXPECT_EQ(GetPriceBase(&fut), 71230);
  qhHq_[QH_AB2603].SetWord(QH_WORD_PREV_SETTLEMENT, 55);
  EXPECT_EQ(GetPriceBase(&fut), 71230);
  qh_[QH_AB2603].market = 'P';  // above 0x3F: field 17
  // The key is built after the market byte has changed. The 55 written above no longer counts: the
  // base now comes from field 17, which holds 1000 plus the index.
  ST_ContractKey other = QhKey(QH_AB2603);
  EXPECT_EQ(GetPriceBase(&other), 1000 + QH_AB2603);

  // The selected record answers for a key without a usable hint. A key for another security must
  // not be given the selection: it is searched, and its wrong hint 3 ends as index 24.
  g_pSelectedCode = &zq_[12];
  ST_ContractKey sel = Key(0x11, "600010", -1);
  int index = -1;
  EXPECT_EQ(FindCodeRecCached(&sel, &index), &zq_[12]);
  EXPECT_EQ(index, 12);
  ST_ContractKey miss = Key(0x21, "000002", 3);
  EXPECT_EQ(FindCodeRecCached(&miss, &index), &zq_[24]);
  EXPECT_EQ(index, 24);
}

TEST_F(SessionTables, ResolveRelativeContractOnExchangeVarieties) {
  // The main contract is the one with the largest open interest. Read as signed, 0x90000000 would
  // be negative and lose to the 5 of IF1907.
  SetOpenInterest(QH_CU1905, 100);
  SetOpenInterest(QH_CU1906, 300);
  SetOpenInterest(QH_CU1907, 300);  // tie with the earlier slot: the earlier one stays
  SetOpenInterest(QH_IF1906, 0x90000000u);  // compared unsigned
  SetOpenInterest(QH_IF1907, 5);
  struct Case {
    uint8_t market;
    const char* prefix;
    uint8_t selector;
    int result;
    int want;  // futures index, -1 when unresolved
    uint8_t wantSelector;
  } cases[] = {
      {'0', "117000", SEL_MAIN, 1, QH_CU1906, SEL_MAIN}, {'0', "117000", 1, 1, QH_CU1905, 1},
      {'0', "117000", 3, 1, QH_CU1907, 3},               {'0', "117000", SEL_ALL, 1, QH_CU1905, 1},
      {'0', "117000", 4, 0, -1, 4},                      {'5', "IF0000", SEL_MAIN, 1, QH_IF1906, SEL_MAIN},
      {'5', "IF0000", 2, 1, QH_IF1907, 2},               {'0', "999000", 1, 0, -1, 1},
      {'0', "117000", 100, 0, -1, 100},
  };
  // Selectors 1, 2, 3 count contracts in series order. SEL_ALL resolves to the first and is
  // rewritten to 1, while SEL_MAIN stays in the key. A fourth contract, an unknown variety and
  // selector 100 fail and leave the selector alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.prefix) + " selector " + std::to_string(c.selector));
    ST_ContractKey k = Key(c.market, c.prefix, -1, c.selector);
    EXPECT_EQ(ResolveRelativeContract(&k), c.result);
    EXPECT_EQ(k.selector, c.wantSelector);
    if (c.want >= 0) {
      EXPECT_EQ(Code(k), Code(&qh_[c.want]));
      EXPECT_EQ(+k.index, c.want);
    }
  }
  // A key that already names a real contract succeeds without being moved to another one.
  ST_ContractKey real = QhKey(QH_CU1907);
  EXPECT_EQ(ResolveRelativeContract(&real), 1);
  EXPECT_EQ(+real.index, QH_CU1907);
}

TEST_F(SessionTables, MainContractWithoutOpenInterestIsNotResolved) {
  ST_ContractKey k = Key('0', "117000", -1, SEL_MAIN);
  EXPECT_EQ(ResolveRelativeContract(&k), 0);
  // A failed resolution must leave the prefix in place so that the key can be resolved later.
  EXPECT_EQ(Code(k), "117000");
}

TEST_F(SessionTables, AVarietyResolvesOnlyItsFilledSlotsNotFuturesRecordZero) {
  // Futures record 0 (cu1905, series order 1) is what a zeroed slot names; it carries open interest.
  SetOpenInterest(QH_CU1905, 500);
  // The zeroed-slot record has more open interest than cu1906, so a loop that runs past the count
  // would show up as a wrong main contract.
  SetOpenInterest(QH_CU1906, 100);
  const struct {
    const char* what;
    uint8_t count;
    uint8_t selector;
    int want;  // futures index, -1 when unresolved
  } cases[] = {
      {"no contracts, first", 0, 1, -1},      {"no contracts, main", 0, SEL_MAIN, -1},
      {"one contract, first", 1, 1, QH_CU1905}, {"one contract, second", 1, 2, -1},
      {"two contracts, main", 2, SEL_MAIN, QH_CU1905}, {"two contracts, third", 2, 3, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Just the count is lowered; the slots behind it keep their old contents. What lies past the
    // count must not be used.
    pzSlots_[0].count = c.count;
    ST_ContractKey k = Key('0', "117000", -1, c.selector);
    EXPECT_EQ(ResolveRelativeContract(&k), c.want >= 0 ? 1 : 0);
    EXPECT_EQ(+k.index, c.want >= 0 ? c.want : -1);
  }
  // A variety whose slots were never filled, beside the first one, with the overflow flag.
  pzSlots_[1] = {};
  // The flag asks for a search between the last two filled slots, but here there are none, so it
  // must not turn into a search starting at record 0.
  pzKeys_[1].flags = PZ_FLAG_OVERFLOW;
  for (uint8_t selector : {uint8_t(1), uint8_t(2), SEL_MAIN}) {
    ST_ContractKey k = Key('5', "IF0000", -1, selector);
    EXPECT_EQ(ResolveRelativeContract(&k), 0) << int(selector);
    EXPECT_EQ(Code(k), "IF0000");
  }
}

TEST_F(SessionTables, OverflowingVarietySearchesBetweenTheLastSlots) {
  // Main contract: cu1906 is not in a slot but lies between the last two filled ones.
  pzSlots_[0] = {};
  pzSlots_[0].slot[0] = QH_CU1905;
  pzSlots_[0].slot[1] = QH_CU1907;
  pzSlots_[0].count = 2;
  pzKeys_[0].flags = PZ_FLAG_OVERFLOW;
  // cu1906 has 900 against 10 for cu1907, so which one wins shows whether the rows between the
  // slots were searched: with the flag cu1906, without it cu1907.
  SetOpenInterest(QH_CU1906, 900);
  SetOpenInterest(QH_CU1907, 10);
  ST_ContractKey main = Key('0', "117000", -1, SEL_MAIN);
  EXPECT_EQ(ResolveRelativeContract(&main), 1);
  EXPECT_EQ(+main.index, QH_CU1906);
  pzKeys_[0].flags = 0;
  // The first call replaced the prefix with a real contract, so the key is built afresh.
  main = Key('0', "117000", -1, SEL_MAIN);
  ASSERT_EQ(ResolveRelativeContract(&main), 1);
  EXPECT_EQ(+main.index, QH_CU1907);

  // n-th contract: all 24 slots walked without order 3, which lies between slots 22 and 23.
  for (int i = 0; i < PZ_SLOTS; ++i) pzSlots_[1].slot[i] = QH_IF1906;
  pzSlots_[1].slot[PZ_SLOTS - 1] = QH_IF1907;
  pzSlots_[1].count = PZ_SLOTS;
  ST_ContractKey third = Key('5', "IF0000", -1, 3);
  EXPECT_EQ(ResolveRelativeContract(&third), 0);
  pzKeys_[1].flags = PZ_FLAG_OVERFLOW;
  third = Key('5', "IF0000", -1, 3);
  EXPECT_EQ(ResolveRelativeContract(&third), 1);
  EXPECT_EQ(+third.index, QH_IF1909);
}

TEST_F(SessionTables, ResolveRelativeContractMonthCodedCountsListedMonths) {
  struct Case {
    int month, day;
    uint8_t selector;
    int result;
    const char* want;
  } cases[] = {
      {3, 10, 1, 1, "AB0603"},   {3, 15, 1, 1, "AB0603"},  // up to the last day the current month counts
      {3, 16, 1, 1, "AB0604"},   // a day later it does not
      {3, 10, 2, 1, "AB0604"},   {3, 10, 3, 1, "AB0606"}, {3, 10, SEL_ALL, 1, "AB0603"},
      {3, 10, 5, 0, nullptr},    // December 2026 is listed but has no record
      {5, 1, 1, 1, "AB0606"},
  };
  // The count runs over listed months, not calendar months: on 10 March the third is June, after
  // March and April. The fifth is December, which has no record, so the call fails and the prefix
  // stays. The clock is fixed per case because the first month depends on the day.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.month) + "/" + std::to_string(c.day) + " sel " + std::to_string(c.selector));
    SetFixedNow(ShanghaiTime(2026, c.month, c.day));
    ST_ContractKey k = Key('6', "AB0000", -1, c.selector);
    EXPECT_EQ(ResolveRelativeContract(&k), c.result);
    if (c.want) {
      EXPECT_EQ(Code(k), c.want);
      EXPECT_EQ(+k.index, SearchCodeRec(&k));
      // SEL_ALL is stored as 1 after resolving; the numbered selectors are kept.
      EXPECT_EQ(k.selector, c.selector == SEL_ALL ? 1 : c.selector);
    } else {
      EXPECT_EQ(Code(k), "AB0000");
    }
  }
}

TEST_F(SessionTables, MonthNumberRuleReadsTheDecadeFromToday) {
  // In 2026 the digit 6 is 2026, not 2016: the live contracts are not taken for expired ones.
  SetOpenInterest(QH_AB2512, 1000);  // expired December 2025
  SetOpenInterest(QH_AB2603, 50);
  SetOpenInterest(QH_AB2606, 70);
  // In AB0606 the third and fourth characters are 0 and the year digit, followed by the month.
  // Among the live contracts June has 70 against 50 for March; the 1000 of December 2025 must not
  // win.
  ST_ContractKey k = Key('6', "AB0000", -1, SEL_MAIN);
  ASSERT_EQ(ResolveRelativeContract(&k), 1);
  EXPECT_EQ(Code(k), "AB0606");
  EXPECT_EQ(k.selector, SEL_MAIN);

  SetFixedNow(ShanghaiTime(2026, 4, 1));  // March is now past
  // June now has less open interest than March, 10 against 50, so it can win just because March
  // has expired.
  SetOpenInterest(QH_AB2606, 10);
  k = Key('6', "AB0000", -1, SEL_MAIN);
  ASSERT_EQ(ResolveRelativeContract(&k), 1);
  EXPECT_EQ(Code(k), "AB0606");

  SetFixedNow(ShanghaiTime(2025, 11, 20));  // the digit 6 is next year, the 5 this one
  // In November 2025 the December contract is still live, and its 1000 makes it the main one.
  k = Key('6', "AB0000", -1, SEL_MAIN);
  ASSERT_EQ(ResolveRelativeContract(&k), 1);
  EXPECT_EQ(Code(k), "AB0512");
}

TEST_F(SessionTables, MakeQhContractCodeFromInstrumentIds) {
  struct Case {
    uint8_t market;
    const char* id;
    const char* want;
  } cases[] = {
      {'5', "IF1906", "IF0906"}, {'0', "zn1907", "ZN0907"}, {'3', "sc1909", "sc0909"},
      {'0', "cu1905", "117905"}, {'0', "ru2001", "217001"}, {'1', "a2009", "322009"},
      {'1', "m2105", "282105"},  {'2', "CF905", "771905"},  {'2', "cu1905", "cu0905"},  // table is per market
      {'5', "T", "T00xxx"},      {'5', "abc123", "xxxxxx"},  // three letters: nothing written
      {'5', "2106", "xxxxxx"},   {'5', "", "xxxxxx"},
  };
  // A code ends in the year digit and the month. A variety in the market's table gets a
  // three-digit prefix: cu1905 in '0' becomes 117 and 905. Otherwise two letters and a 0 come
  // first, as in IF0906. CF905 already has a one-digit year and works the same way. The x filling
  // shows which characters were written: T alone writes three, while ids without letters or with
  // three letters write none.
  for (const Case& c : cases) {
    ST_ContractKey k = Key(c.market, "xxxxxx");
    MakeQhContractCode(&k, c.id);
    EXPECT_EQ(Code(k), c.want) << c.id;
  }
}

TEST_F(SessionTables, InstrumentCodesMapToKeys) {
  // One byte more than the field, since an id may fill it entirely and still needs a terminator in
  // the copy.
  char buf[QH_INSTRUMENT_LEN + 1];
  EXPECT_EQ(GetInstrumentCode(QH_IO_CALL, buf), 1);
  EXPECT_STREQ(buf, "IO2606-C-4000");
  // Ids padded with spaces must come out trimmed.
  memset(contracts_[QH_CU1905].instrumentId, ' ', QH_INSTRUMENT_LEN);
  memcpy(contracts_[QH_CU1905].instrumentId, "cu1905", 6);
  EXPECT_EQ(GetInstrumentCode(QH_CU1905, buf), 1);
  EXPECT_STREQ(buf, "cu1905");
  EXPECT_EQ(GetInstrumentCode(QH_COUNT, buf), 0);
  // A bad index also clears the buffer, so the previous id does not linger.
  EXPECT_STREQ(buf, "");

  ST_ContractKey k{};
  EXPECT_EQ(FindContractByInstrumentCode(&k, "IF1907"), &qh_[QH_IF1907]);
  EXPECT_EQ(Code(k), "IF0907");
  EXPECT_EQ(+k.index, QH_IF1907);
  EXPECT_EQ(k.selector, 0);
  EXPECT_EQ(FindContractByInstrumentCode(&k, "IF190"), nullptr);  // a prefix is not the id
  EXPECT_EQ(FindContractByInstrumentCode(&k, ""), nullptr);

  std::string full(QH_INSTRUMENT_LEN, 'Z');
  memcpy(contracts_[QH_AB2609].instrumentId, full.data(), QH_INSTRUMENT_LEN);  // full, not terminated
  EXPECT_EQ(FindContractByInstrumentCode(&k, full.c_str()), &qh_[QH_AB2609]);
  // The text is one character longer than the field and equal up to there; a comparison that
  // stopped at the field's width would accept it.
  EXPECT_EQ(FindContractByInstrumentCode(&k, (full + "Z").c_str()), nullptr);
  EXPECT_EQ(GetInstrumentCode(QH_AB2609, buf), 1);
  EXPECT_EQ(std::string(buf), full);
}

TEST_F(SessionTables, DefaultPageTypes) {
  struct Case {
    const ST_CodeRec* rec;
    int period;
    int want;
  } cases[] = {
      {&qh_[QH_CU1905], 2, 32867}, {&qh_[QH_CU1905], 0, 32864}, {&qh_[QH_CU1905], 1, 96},
      {&qh_[QH_CU1905], -1, 0xFFFF}, {&zq_[8], 1, 16}, {&zq_[0], 1, 20}, {&zq_[1], 1, 17},
      {&zq_[2], 1, 18}, {&zq_[5], 1, 17}, {&zq_[SZ_INDEX_FIRST + 9], 1, 29},
      {&zq_[SZ_INDEX_FIRST], 1, 33}, {&zq_[SZ_INDEX_FIRST + 1], 1, 30}, {&zq_[SZ_INDEX_FIRST + 2], 1, 31},
      {&zq_[SZ_INDEX_FIRST + 4], 1, 29}, {&zq_[10], 0, 32864}, {&zq_[10], 1, 96}, {&zq_[10], -3, 96},
      {&zq_[10], 5, 99}, {nullptr, 1, 0},
  };
  // The page depends on the record and on the global g_nKPeriod: stock row 10 gives 32864 at
  // period 0, 96 at 1 and 99 at 5. Negative periods differ by table: the stock falls back to 96 at
  // -3, while the futures contract gives 0xFFFF at -1. Indexes have page numbers of their own.
  for (const Case& c : cases) {
    g_nKPeriod = c.period;
    EXPECT_EQ(GetDefaultPageType(c.rec), c.want) << Code(c.rec) << " period " << c.period;
  }
  g_nKPeriod = 5;
  EXPECT_EQ(GetPageTypeForCode("600004"), 99);
  // This is the same 20 that row 0 gave at period 1, although the period is now 5.
  EXPECT_EQ(GetPageTypeForCode("000001"), 20);  // the first market holding the code: a Shanghai index
  EXPECT_EQ(GetPageTypeForCode("123456"), 0);
}

TEST_F(SessionTables, IndexRecordsOfIndexPages) {
  struct Case {
    int page;
    int want;  // stock-table index, -1 none
  } cases[] = {
      {16, 8},  {17, 1},  {18, 2},  {19, 0},  {23, 0}, {29, SZ_INDEX_FIRST + 5}, {30, SZ_INDEX_FIRST + 1},
      {31, SZ_INDEX_FIRST + 2}, {32, SZ_INDEX_FIRST}, {36, SZ_INDEX_FIRST}, {47, 0}, {24, -1}, {99, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetIndexCodeRec(c.page), c.want < 0 ? nullptr : &zq_[c.want]) << c.page;
  // Renaming these records shows that pages 16 and 29 find their index by name; when the name is
  // gone another record answers instead of none. Names are padded with spaces to 8 bytes.
  memcpy(zq_[8].name, "Other180", 8);
  memcpy(zq_[SZ_INDEX_FIRST + 5].name, "Other   ", 8);
  EXPECT_EQ(GetIndexCodeRec(16), &zq_[9]);
  EXPECT_EQ(GetIndexCodeRec(29), &zq_[SZ_INDEX_FIRST]);  // the first Shenzhen index
  // Page 47 follows this position directly, so 3 gives row 3, and 40, past the 26 records, gives
  // null.
  g_nShIndexPos = 3;
  EXPECT_EQ(GetIndexCodeRec(47), &zq_[3]);
  g_nShIndexPos = 40;
  EXPECT_EQ(GetIndexCodeRec(47), nullptr);
}

TEST_F(SessionTables, FindZqCodeIndexByCodeOrName) {
  struct Case {
    const char* text;
    uint8_t market;
    int kind;
    int want;
  } cases[] = {
      {"600004", 0x11, ZQ_MATCH_CODE, 11},   {"600004   ", 0x11, ZQ_MATCH_CODE, 11},
      {"600004", 0x21, ZQ_MATCH_CODE, -1},   {"60000", 0x11, ZQ_MATCH_CODE, -1},
      {"浦发银行", 0x11, ZQ_MATCH_NAME, 10}, {"上证180", 0x10, ZQ_MATCH_NAME, 8},
      {"万科A", 0x21, ZQ_MATCH_NAME, 24},    {"万科", 0x21, ZQ_MATCH_NAME, -1},
      {"", 0x21, ZQ_MATCH_CODE, 23},         {nullptr, 0x23, ZQ_MATCH_NAME, 25},
      {"000001", 0x16, ZQ_MATCH_CODE, 0},    {"600004", 0x11, 3, -1},
  };
  // Trailing spaces are ignored, but a shorter text such as 60000 does not match as a prefix.
  // Empty or null text gives the first row of the category: 23 for 0x21, 25 for 0x23. The
  // whole-market nibble is accepted here, unlike in FindCodeRec, and an unknown kind finds
  // nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    EXPECT_EQ(FindZqCodeIndex(c.text, c.market, c.kind), c.want);
    EXPECT_EQ(FindZqCodeRec(c.text, c.market, c.kind), c.want < 0 ? nullptr : &zq_[c.want]);
  }
  g_pSelectedCode = &zq_[SZ_INDEX_FIRST + 5];  // the selection is tried first
  // The selection does not override the text: the answer is the record of that name, not the
  // selected one.
  EXPECT_EQ(FindZqCodeIndex("深证指数", 0x20, ZQ_MATCH_NAME), SZ_INDEX_FIRST);
}

TEST_F(SessionTables, MinuteIndexConversions) {
  struct Case {
    int minute, index;
  } toIndex[] = {{500, 0}, {570, 0}, {600, 30}, {690, 120}, {700, 120}, {780, 120}, {800, 140}, {900, 240}, {1000, 240}};
  // Times are minutes since midnight and trading runs 570 to 690 and 780 to 900. The index stands
  // still at 120 during the break, so 800 gives 120 + 20 = 140. Times outside the sessions are
  // clamped to 0 and 240.
  for (const Case& c : toIndex) EXPECT_EQ(TimeToMinuteIndex(0x11, c.minute), c.index) << c.minute;
  struct Case2 {
    int index, minute;
  } toTime[] = {{0, 570}, {30, 600}, {120, 690}, {121, 781}, {240, 900}, {500, 900}};
  // Index 120 stands for both 690 and 780, and the way back picks 690; 121 is then 781. An index
  // past 240 stays at 900.
  for (const Case2& c : toTime) EXPECT_EQ(MinuteIndexToTime(0x21, c.index), c.minute) << c.index;
}

TEST_F(SessionTables, SortOrdersOfTheFuturesDisplayList) {
  std::vector<int> futures = {QH_IF1906, QH_CU1907, QH_IF1909, QH_CU1905, QH_IF1907, QH_CU1906};
  // The compare functions return a sign as strcmp does, so the lambda turns it into the less-than
  // that std::sort needs.
  std::sort(futures.begin(), futures.end(), [](int a, int b) { return CompareQhFutureCodes(a, b) < 0; });
  EXPECT_EQ(futures, (std::vector<int>{QH_CU1905, QH_CU1906, QH_CU1907, QH_IF1906, QH_IF1907, QH_IF1909}));

  qh_[QH_AB2603].market = 'P';
  qh_[QH_AB2604].market = 'Q';
  // AB0603 and AB0604 share the characters AB06, so they count as equal here. Against market '6'
  // the market byte decides, and 'P' is the larger.
  EXPECT_EQ(CompareQhOtherCodes(QH_AB2604, QH_AB2603), 0);  // both 'P'..'S': code characters 0-3
  EXPECT_GT(CompareQhOtherCodes(QH_AB2603, QH_AB2606), 0);  // one of them '6': the 7-byte key

  // Five bytes are copied so that the terminator cuts off the rest of the old id.
  memcpy(contracts_[QH_AB2606].instrumentId, "IO26", 5);
  EXPECT_LT(CompareQhInstrumentIds(QH_AB2606, QH_IO_CALL), 0);  // common prefix: shorter first
  // Type is compared before the id. As a signed byte 0x80 is -128 and sorts below 0; further down
  // 0xFF is -1, which puts the IO contract first although its id is longer.
  contracts_[QH_AB2606].type = 0x80;                            // type compared signed
  EXPECT_LT(CompareQhInstrumentIds(QH_AB2606, QH_IO_CALL), 0);
  contracts_[QH_AB2606].type = 0;
  contracts_[QH_IO_CALL].type = 0xFF;
  EXPECT_GT(CompareQhInstrumentIds(QH_AB2606, QH_IO_CALL), 0);

  EXPECT_LT(ComparePzKeys(&pzKeys_[0], &pzKeys_[1]), 0);
  ST_ContractKey k = Key('5', "IF0000");
  // The sign tells where the key's variety lies relative to the record: 0 inside it, negative
  // before it ('5' against '6'), positive after it ('5' against '0'). A search by bisection needs
  // exactly this.
  EXPECT_EQ(MatchQhCodePrefix(&k, QH_IF1909), 0);
  EXPECT_LT(MatchQhCodePrefix(&k, QH_AB2603), 0);
  EXPECT_GT(MatchQhCodePrefix(&k, QH_CU1905), 0);
  EXPECT_EQ(FindPzKey(&k), &pzKeys_[1]);
  k = Key('5', "IG0000");
  EXPECT_EQ(FindPzKey(&k), nullptr);
}
