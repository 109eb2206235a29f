/*
 * Checks the two text functions behind the bank transfer dialog without opening a window. One
 * turns a typed amount into a double or refuses it; the other builds an account's line from the
 * bank name, the masked number and the currency. They share no state, so each case stands alone.
 */
#include "trade/ui/dlg_bank_transfer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/ctp/ctp_wire.h"

namespace {

TEST(BankTransferAmount, OnlyPositivePlainNumbersWithAtMostTwoDecimalsAreTaken) {
  const struct {
    const char* text;
    bool ok;
    double value;
  } kCases[] = {
      {"100", true, 100},       {"3000.5", true, 3000.5},  {"0.01", true, 0.01},  {"12.34", true, 12.34},
      {"", false, 0},           {"0", false, 0},           {"0.00", false, 0},    {"-5", false, 0},
      {"1.005", false, 0},      {"12.", false, 0},         {".5", false, 0},      {"1e5", false, 0},
      {"1,000", false, 0},      {"12 34", false, 0},       {"nan", false, 0},     {"inf", false, 0},
      {"1.2.3", false, 0},      {"0x10", false, 0},        {"9999999999999", false, 0},
  };
  for (const auto& c : kCases) {
    double v = -1;
    EXPECT_EQ(ParseTransferAmount(c.text, &v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
  double v = 0;
  EXPECT_FALSE(ParseTransferAmount(nullptr, &v));
}

TEST(BankTransferAmount, TheBankItemMasksLongNumbersToTheirLastSixAndNamesTheCurrency) {
  const struct {
    const char* number;
    uint8_t usd;
    const char* item;
  } kCases[] = {
      {"6222020011", 0, "模拟工商银行 ***020011 人民币"},
      {"62220", 1, "模拟工商银行 62220 美元"},
      {"622202", 0, "模拟工商银行 622202 人民币"},
      {"", 0, "模拟工商银行 人民币"},
  };
  // Masking starts above six characters: 622202 is shown whole, while 6222020011 becomes *** and
  // 020011. An empty number also drops its separating space.
  for (const auto& c : kCases) {
    ST_BankRegistration r{};
    ctp::PutField(r.bank.BankName, "模拟工商银行");
    ctp::PutField(r.bankAccount, c.number);
    r.usd = c.usd;
    EXPECT_EQ(std::string(BankAccountItemText(r)), c.item) << c.number;
  }
  // A name filling its field without its NUL is cut at the field's size.
  ST_BankRegistration r{};
  std::memset(r.bank.BankName, 'N', sizeof r.bank.BankName);
  // The last byte stays the NUL that r{} put there, so only the bank name lacks a terminator and
  // must be limited by its size of 101.
  std::memset(r.bankAccount, '7', sizeof r.bankAccount - 1);
  EXPECT_EQ(std::string(BankAccountItemText(r)), std::string(101, 'N') + " ***777777 人民币");
}

}  // namespace
