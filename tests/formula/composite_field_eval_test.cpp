// Composite fields: a spread over the live quotes of contracts A to D, the pre-close in place of a
// missing price, references to the row's other fields, the functions evaluated once, errors once per
// item, and a chain as long as an image holds.
#include "formula/composite_field_eval.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "formula/analysis.h"
#include "formula/store.h"
#include "tests/support/temp_dir.h"

namespace {

// Contracts by market byte 1..4: last prices 0 for the fourth, pre-close 100 + market.
double Quote(const ST_ContractKey& key, int code) {
  const int m = key.market;
  // The last price, code 7, is 10, 20 and 30 for A to C. D has 0 there, so a formula reading it
  // must fall back to code 3, which gives 104.
  switch (code) {
    case 3: return 100 + m;
    case 7: return m == 4 ? 0 : 10.0 * m;
    case 8: return 1000.0 * m;
    case 12: return 0;
    default: return 0;
  }
}

class CompositeFieldEvalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_.LoadFormerStore();
    // Legs A to D of a formula read these keys in order, so A is market 1 and D is market 4.
    for (int i = 0; i < 4; ++i) keys_[i].market = uint8_t(i + 1);
    // The callback holds a pointer to this fixture, so TearDown must remove it before the fixture
    // is destroyed.
    SetFormerErrorLog([this](int, int, int place, const char*) { logged_.push_back(place); });
  }
  void TearDown() override { SetFormerErrorLog(nullptr); }
  // Stores a composite formula with one parameter K, from 0 to 10 and 1 by default. A formula that
  // does not compile fails here, with the compiler's text in the message.
  void Save(const char* name, const std::string& source) {
    FormerEdit e;
    e.kind = 7;
    e.name = name;
    ResetFormerBody(&e.header);
    std::strcpy(e.header.aParams[0].szName, "K");
    e.header.aParams[0].fMin = 0;
    e.header.aParams[0].fMax = 10;
    e.header.aParams[0].fDefault = e.header.aParams[0].fValue = 1;
    e.source = source;
    ASSERT_EQ(store_.SaveFormer(e, FORMER_SOURCE_CHANGED), 0) << name << e.compiled.text;
  }
  // Binds column i to a stored formula by name. The parameter value belongs to the item, so two
  // items can use one formula with different K.
  void Item(int i, const char* formula, float k = 1) {
    ST_CompositeFieldItem item{};
    std::strcpy(item.szFormula, formula);
    std::strcpy(item.szField, formula);
    item.nParams = 1;
    item.params[0] = k;
    item.nDecimals = COMPOSITE_DEFAULT_DECIMALS;
    item.fieldId = uint16_t(COMPOSITE_FIELD_ID_FIRST + i);
    field_.SetItem(i, item);
  }
  // All calls of a test share values_ as the row, which is how one item finds the result another
  // has left.
  double Calc(int item) { return eval_.Calc(store_, CompositeCell{&field_, item, keys_, values_}); }

  // Declared before store_, which takes its path when constructed.
  TempDir temp_{"shuohe_composite_eval_"};
  CFormerStore store_{temp_.Path().string()};
  CCompositeFieldEval eval_{Quote};
  ST_CompositeField field_{};
  ST_ContractKey keys_[4]{};
  double values_[COMPOSITE_ITEMS] = {};
  std::vector<int> logged_;
};

TEST_F(CompositeFieldEvalTest, ValuesOfSpreadsFunctionsAndReferences) {
  struct Case {
    const char* source;
    double value;
  };
  // Without a leg prefix the first contract is read, so DYNAINFO(7)*K is 10 * 1. In the division
  // case both divisors are 0, D's code 12 and 20 - 20, and each quotient counts as 0.
  const Case cases[] = {
      {"A.DYNAINFO(7)-B.DYNAINFO(7);", 10 - 20},
      {"C.DYNAINFO(7)-D.DYNAINFO(7);", 30 - 104},  // D has no last price: its pre-close
      {"DYNAINFO(7)*K;", 10},
      {"A.DYNAINFO(7)/D.DYNAINFO(12)*0+A.DYNAINFO(7)/(B.DYNAINFO(7)-20);", 0},  // x / 0 is 0
      {"MAX(A.DYNAINFO(7),B.DYNAINFO(7));", 20},
      {"MIN(A.DYNAINFO(7),B.DYNAINFO(7));", 10},
      {"POW(2,K+2);", 1},  // an operator argument is a statement, which gives 0 here
      {"ABS(-3)+SQRT(16);", 4},
      {"ABS(K)+SQRT(16);", 5},
      {"-A.DYNAINFO(8)+NOT(0);", -1000 + 1},
      {"(A.DYNAINFO(7)>5) AND (B.DYNAINFO(7)<5);", 0},
      {"(A.DYNAINFO(7)>5) OR (B.DYNAINFO(7)<5);", 1},
  };
  for (const Case& c : cases) {
    // A name per case, F0, F1 and so on, so that no case overwrites another's formula; they take
    // turns in item 0.
    const std::string name = "F" + std::to_string(&c - cases);
    Save(name.c_str(), c.source);
    Item(0, name.c_str());
    EXPECT_DOUBLE_EQ(Calc(0), c.value) << c.source;
  }
}

TEST_F(CompositeFieldEvalTest, AReferenceReadsTheFirstItemOfItsFormulaAndTheRowsLastValue) {
  Save("SP", "A.DYNAINFO(7)-B.DYNAINFO(7)+K;");
  Save("REF", "COMPOSITE(\"SP\")*2;");
  Item(0, "REF");
  Item(1, "SP", 1);
  Item(2, "SP", 5);
  // The expected values: the first SP item is 10 - 20 + 1 = -9 and the second 10 - 20 + 5 = -5.
  // REF doubles the first, which gives -18, but not before SP has been computed into the row.
  EXPECT_EQ(Calc(0), 0) << "computed before SP: the previous refresh's value, 0 at first";
  EXPECT_EQ(Calc(1), -9);
  EXPECT_EQ(Calc(2), -5);
  EXPECT_EQ(Calc(0), -18) << "the first SP item";
  double other[COMPOSITE_ITEMS] = {};
  EXPECT_EQ(eval_.Calc(store_, CompositeCell{&field_, 0, keys_, other}), 0) << "another row keeps its own values";
}

TEST_F(CompositeFieldEvalTest, AMissingFormulaLeavesTheCellAndErrorsAreToldOncePerItem) {
  Item(0, "NONE");
  // A formula the store does not know gives NaN, which cannot be mistaken for a computed 0, and
  // logs nothing: the log checked below holds just the entry from BAR.
  EXPECT_TRUE(std::isnan(Calc(0)));
  Save("BAR", "CLOSE+1;");
  Item(1, "BAR");
  EXPECT_EQ(Calc(1), 1) << "a bar field is 0 here";
  EXPECT_EQ(Calc(1), 1);
  EXPECT_EQ(logged_, std::vector<int>{150}) << "once per item, not per push";
}

TEST_F(CompositeFieldEvalTest, AChainAsLongAsAnImageHoldsNeedsNoDeepRecursion) {
  std::string source = "1";
  // 16001 ones and 16000 additions make 32001 nodes, just under the limit of 32767. The additions
  // nest to the left, so evaluating them by recursion would go 16000 calls deep.
  for (int i = 0; i < 16000; ++i) source += "+1";
  source += ";";
  Save("LONG", source);
  Item(0, "LONG");
  EXPECT_EQ(Calc(0), 16001);
}

}  // namespace
