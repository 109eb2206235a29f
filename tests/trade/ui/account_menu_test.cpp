// What the account menu shows of the USD funds and reads of a typed weight.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "trade/ui/account_menu.h"

namespace {

TEST(AccountMenu, TheUsdTextPairsItsTenFiguresAndIsEmptyWithoutAny) {
  ST_TradeAccountRec a{};
  EXPECT_TRUE(UsdAccountText(a).IsEmpty()) << "all zero: nothing to show";
  // PreDeposit, Deposit, Withdraw, Available, WithdrawQuota, PreMortgageIn, PreMortgageOut,
  // MortgageIn, MortgageOut, MortgageAvailable, Mortgageable.
  const double usd[11] = {100, 20, 5, 115.5, 110, 1, 2, 3, 4, 6, 7};
  // The array is in the order of the names above. Its figures all differ, so two fields swapped in
  // the text would show.
  std::memcpy(a.foreignFunds, usd, sizeof usd);
  const std::string text = static_cast<const char*>(UsdAccountText(a));
  EXPECT_EQ(text.find("\t\t\t\t\t\t美元帐户  币种：美元\r\n" + std::string(100, '-') + "\r\n"), 0u);
  const char* lines[] = {"上次存款:          100.00",
                         "上次货币质出:            2.00    货币质出:            4.00",
                         "今日入金:           20.00    今日出金:            5.00",
                         "可用资金:          115.50    可取资金:          110.00",
                         "上次货币质入:            1.00    货币质入:            3.00",
                         "货币质押余额:            6.00    可质押货币额:            7.00"};
  // Each search starts where the previous line was found, so the lines must appear in this order,
  // though other text may stand between them.
  size_t at = 0;
  for (const char* line : lines) {
    const size_t found = text.find(std::string(line) + "\r\n", at);
    // Has to stop the test: with npos stored in at, the searches that follow would fail for no
    // reason of their own.
    ASSERT_NE(found, std::string::npos) << line;
    at = found;
  }
}

// Both ends of the range, 0 and 1000000, are accepted. Text left over after the number refuses the
// whole input, and 1e400 is refused because it is too large even for a double.
TEST(AccountMenu, AWeightIsAFiniteNumberInRange) {
  const struct {
    const char* text;
    bool ok;
    float weight;
  } cases[] = {{"1.5", true, 1.5f}, {"0", true, 0}, {"1000000", true, 1e6f}, {"1000001", false, 0},
               {"-1", false, 0},    {"nan", false, 0}, {"inf", false, 0}, {"1e400", false, 0},
               {"", false, 0},      {"1.5x", false, 0}, {" ", false, 0}};
  for (const auto& c : cases) {
    // No accepted case expects -7, so a parser that reported success without storing a weight
    // would be caught.
    float w = -7;
    EXPECT_EQ(ParseAccountWeight(c.text, &w), c.ok) << c.text;
    if (c.ok) {
      EXPECT_FLOAT_EQ(w, c.weight) << c.text;
    }
  }
  EXPECT_FALSE(ParseAccountWeight(nullptr, nullptr));
}

}  // namespace
