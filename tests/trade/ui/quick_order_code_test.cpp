// The keypad's short contract codes: what a typed text asks for and the contract of the code table
// it finds, and how the quick order bar's hands split over the side they close.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "trade/session/trade_codes.h"
#include "trade/ui/one_click.h"
#include "trade/ui/quick_order_code.h"

namespace {

ST_CodeRec Code(uint8_t market, const char* code) {
  ST_CodeRec r{};
  r.market = market;
  std::memcpy(r.code, code, 6);
  return r;
}

ST_FutVarity Varity(uint8_t market, const char* prefix, const char* letters) {
  ST_FutVarity v{};
  v.market = market;
  std::memcpy(v.prefix, prefix, 3);
  std::strncpy(v.letters, letters, sizeof v.letters);
  return v;
}

// cu (SHFE "117") by its months in table order, another year's May after this year's, a
// variety sharing cu's month digits on another exchange, and sugar (CZCE "SR0") over two years.
const std::vector<ST_CodeRec> kTable = {
    Code('1', "282605"), Code('0', "117609"), Code('0', "117605"), Code('0', "117105"),
    Code('2', "SR0609"), Code('2', "SR0709"), Code('0', "217605"),
};
const std::vector<ST_FutVarity> kVarieties = {Varity('2', "SR0", "SR"), Varity('0', "217", "ru"),
                                              Varity('1', "282", "m")};
const uint8_t kDefaultCu[4] = {'0', '1', '1', '7'};

int Resolve(const char* text, const uint8_t* defaultKey = kDefaultCu) {
  const ST_QuickCode code = ParseQuickCode(text);
  ST_QuickVarietyKey key;
  if (!QuickVarietyKey(code, defaultKey, kVarieties.data(), kVarieties.size(), &key)) return -1;
  return FindQuickContract(code, key, kTable.data(), static_cast<int>(kTable.size()));
}

TEST(QuickOrderCode, TypedTextsFindTheFirstContractOfTheirVarietyAndMonthInTableOrder) {
  struct Case {
    const char* text;
    int index;
  } const cases[] = {
      {"05", 2},      // the default variety's first May: the other exchange's "282605" is not cu
      {"105", 3},     // the year digit picks the other May
      {"09", 1},      {"12", -1},  // no December listed
      {"0109", 4},    // variety 01 (SR), September: the first in table order
      {"01709", 5},   // with the year digit 7
      {"01x709", 5},  // six characters: the third is skipped
      {"0205", 6},    // ru's May
      {"0305", 0},    // m on DCE
      {"0405", -1},   {"9905", -1}, {"0005", -1},  // numbers beyond the list, and 00
      {"0a", -1},     {"1a5", -1},  {"01a9", -1},  {"01x7a9", -1},  // letters where digits go
      {"5", -1},      {"0123456", -1},              // one digit; seven
  };
  for (const Case& c : cases) EXPECT_EQ(Resolve(c.text), c.index) << c.text;
}

TEST(QuickOrderCode, TheKindFollowsLengthAndFirstCharacter) {
  struct Case {
    const char* text;
    QuickCodeKind kind;
  } const cases[] = {
      {"", QuickCodeKind::kActive},
      {"cu2605", QuickCodeKind::kInstrument},
      {"SR609", QuickCodeKind::kInstrument},
      {"IF", QuickCodeKind::kNothing},    // a short text beginning with a letter
      {"ab1", QuickCodeKind::kNothing},
      {"0109", QuickCodeKind::kMonth},
      {"1234567890123456789", QuickCodeKind::kNothing},    // 19 digits: no rule
      {"a1234567890123456789", QuickCodeKind::kNothing},  // beyond the edit's 19 characters
      {"abcdefghijklmnopqrs", QuickCodeKind::kInstrument},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseQuickCode(c.text).kind, c.kind) << c.text;
  EXPECT_EQ(ParseQuickCode(nullptr).kind, QuickCodeKind::kNothing);
}

TEST(QuickOrderCode, WithoutADefaultVarietyTwoOrThreeDigitsFindNothing) {
  const uint8_t none[4] = {};
  EXPECT_EQ(Resolve("05", none), -1);
  EXPECT_EQ(Resolve("105", nullptr), -1);
  EXPECT_EQ(Resolve("0205", none), 6) << "a list number needs no default";
}

TEST(QuickOrderParts, TodaysHandsCloseFirstThenTheRestThenTheRemainderOpens) {
  struct Case {
    bool sell;
    int hands, closable, today;
    int closeToday, close, open;
    int closableAfter, todayAfter;
  } const cases[] = {
      {true, 5, 5, 3, 3, 2, 0, 0, 0},   // 3 opened today of 5 long
      {true, 8, 5, 3, 3, 2, 3, 0, 0},   // the remainder opens a short
      {true, 2, 5, 3, 2, 0, 0, 3, 1},   // today's first
      {false, 4, 6, 0, 0, 4, 0, 2, 0},  // no today part (not SHFE/INE, or none opened today)
      {false, 3, 0, 0, 0, 0, 3, 0, 0},  // nothing to close: all open
      {true, 3, 2, 5, 2, 0, 1, 0, 3},   // a today count above the closable caps at it
  };
  for (const Case& c : cases) {
    int closable = c.closable;
    int today = c.today;
    const ST_QuickOrderParts p = QuickOrderParts(c.sell, c.hands, &closable, &today);
    const uint8_t side = c.sell ? WT_SELL : 0;
    EXPECT_EQ(p.part[0].hands, c.closeToday) << c.hands << "/" << c.closable << "/" << c.today;
    EXPECT_EQ(p.part[1].hands, c.close) << c.hands << "/" << c.closable << "/" << c.today;
    EXPECT_EQ(p.part[2].hands, c.open) << c.hands << "/" << c.closable << "/" << c.today;
    EXPECT_EQ(+p.part[0].flags, side | WT_CLOSE_TODAY);
    EXPECT_EQ(+p.part[1].flags, side | WT_CLOSE);
    EXPECT_EQ(+p.part[2].flags, +side);
    EXPECT_EQ(closable, c.closableAfter);
    EXPECT_EQ(today, c.todayAfter);
  }
}

}  // namespace
