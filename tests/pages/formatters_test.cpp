/*
 * Pins down the exact text the formatters print for prices, changes, plain values and amounts.
 * Small helpers hand each formatter a fresh FORMAT_TEXT_SIZE buffer and return a string, so a
 * table row pairs a call with its expected text and Check compares the rows. Two tests work
 * without such a table of calls: one passes short sizes straight to the formatter, the other takes
 * its expected text from snprintf.
 */
#include "pages/formatters.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace {

// A space and one two-byte character make three bytes, so with its terminator this text needs a
// buffer of four.
const std::string kEmpty = " －";  // GBK, as the formatters write it

std::string Price(int v, int ref, int div, short dec) {
  char b[FORMAT_TEXT_SIZE];
  FormatPriceMark(v, ref, div, dec, b, sizeof b);
  return b;
}
std::string Change(int v, int ref, int div, short dec) {
  char b[FORMAT_TEXT_SIZE];
  FormatChangeMark(v, ref, div, dec, b, sizeof b);
  return b;
}
std::string Value(int v, int div, short dec) {
  char b[FORMAT_TEXT_SIZE];
  FormatValue(v, div, dec, b, sizeof b);
  return b;
}
std::string Double(double v, short dec) {
  char b[FORMAT_TEXT_SIZE];
  FormatDouble(v, dec, b, sizeof b);
  return b;
}
std::string SignedMark(double v, double ref, short dec) {
  char b[FORMAT_TEXT_SIZE];
  FormatDoubleSignedMark(v, ref, dec, b, sizeof b);
  return b;
}
std::string Mark(double v, double ref, short dec) {
  char b[FORMAT_TEXT_SIZE];
  FormatDoubleMark(v, ref, dec, b, sizeof b);
  return b;
}
std::string Amount(double v, short dec, BOOL zeroAsDigit = FALSE) {
  char b[FORMAT_TEXT_SIZE];
  FormatAmount(v, dec, b, sizeof b, zeroAsDigit);
  return b;
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct Case {
  std::string got;
  std::string want;
};

void Check(const Case* cases, size_t n) {
  for (size_t i = 0; i < n; ++i) EXPECT_EQ(cases[i].got, cases[i].want) << "row " << i;
}

}  // namespace

// The leading mark compares the value with the reference; Price then prints the magnitude, Change
// the number with its own sign. Change(250, 300, 100, 2) gives "-" because 250 is below 300, then
// "+2.50". A negative decimals code asks for a zero-padded whole number: 1234567 / 1000 at -8 is
// 00001234.
TEST(Formatters, ScaledIntegerPrices) {
  const Case cases[] = {
      {Price(12345, 12000, 100, 2), "+123.45"},
      {Price(-500, 0, 100, 0), "-5"},
      {Price(12000, 12000, 100, 0), " 120"},
      {Price(1234567, 0, 1000, -8), "+00001234"},
      {Price(0, 100, 100, 2), kEmpty},
      {Price(500, 0, 0, 2), kEmpty},
      {Price(500, 0, -5, 2), kEmpty},
      {Change(-250, -100, 100, 2), "--2.50"},
      {Change(250, 300, 100, 2), "-+2.50"},
      {Change(100, 100, 1, 0), " +100"},
      {Value(1234567, 1000, -8), "00001234"},
      {Value(-1234567, 1000, -8), "-0001234"},  // the sign counts toward the width, as in printf
      {Value(7, 2, 0), "3"},
      {Value(-7, 2, 0), "-3"},
      {Value(-1, 2, 0), "0"},
      {Value(-12345, 100, 2), "-123.45"},
      {Value(12345, 1000, 1), "12.3"},
      {Value(5, 0, 0), kEmpty},
      {Value(0, 1, 0), kEmpty},
  };
  Check(cases, std::size(cases));
}

// With no decimals Double cuts, so -3.7 gives -3, while Amount rounds 1234.56 to 1235. Above 1e8
// Amount divides by 1e8 and adds "Y", with three decimals for a code of 0: 123456789 gives 1.235Y,
// yet exactly 1e8 stays in digits.
TEST(Formatters, FloatingValuesAndAmounts) {
  const Case cases[] = {
      {Double(2.5e-8, 2), kEmpty},
      {Double(-3.7, 0), "-3"},
      {Double(-3.7, -2), "-3"},
      {Double(-0.3, 0), "0"},
      {Double(3.14159, 3), "3.142"},
      {Double(0, 2), kEmpty},
      {Double(3.5e25, 0), kEmpty},
      {SignedMark(-1.5, 0, 1), "--1.5"},
      {SignedMark(1.5, 2, 1), "-1.5"},
      {SignedMark(2, 2, -3), " 2"},
      {Mark(-1.5, 0, 1), "-1.5"},
      {Mark(1.5, 1, 2), "+1.50"},
      {Amount(123456789.0, 0), "1.235Y"},
      {Amount(250000000.0, 2), "2.50Y"},
      {Amount(-123456789.0, 2), "-123456789.00"},  // the value, not its magnitude, is above 1e8
      {Amount(100000000.0, 0), "100000000"},
      {Amount(1234.56, 0), "1235"},
      {Amount(0, 2, TRUE), "0"},
      {Amount(0, 2, FALSE), kEmpty},
      {Amount(5, -1, TRUE), "0"},
      {Amount(5, -1, FALSE), kEmpty},
  };
  Check(cases, std::size(cases));
}

// Inputs that overflowed "%ld", read NaN as a number or let a decimals code print thousands of
// characters.
TEST(Formatters, HostileValuesAndCodes) {
  // NaN compares neither above nor below, so a NaN reference leaves the mark blank, while a NaN
  // value is treated like zero. Extreme codes are limited: SHRT_MAX prints ten decimals and
  // SHRT_MIN pads to FORMAT_MAX_WIDTH.
  const Case cases[] = {
      {Price(INT_MIN, 0, 1, 0), "-2147483648"},
      {Change(INT_MIN, 0, 1, 0), "--2147483648"},
      {Value(INT_MIN, 1, 0), "-2147483648"},
      {Value(INT_MIN, 1, -12), "-02147483648"},
      {Double(1e19, 0), "10000000000000000000"},
      {Double(-3.4e25, 0), "-33999999999999998355832832"},
      {Amount(3.4e25, 0), "340000000000000000.000Y"},
      {Double(kNaN, 2), kEmpty},
      {Double(kInf, 0), kEmpty},
      {Double(-kInf, 0), kEmpty},
      {SignedMark(kNaN, 0, 2), kEmpty},
      {SignedMark(1.5, kNaN, 1), " 1.5"},
      {Mark(kInf, 0, 2), kEmpty},
      {Amount(kNaN, 2, FALSE), kEmpty},
      {Amount(kNaN, 2, TRUE), "0"},
      {Amount(kInf, 2, FALSE), kEmpty},
      {Price(12345, 0, 100, SHRT_MAX), "+123.4500000000"},
      {Value(5, 1, SHRT_MIN), std::string(FORMAT_MAX_WIDTH - 1, '0') + "5"},
      {Double(2.5, SHRT_MAX), "2.5000000000"},
      {Amount(2.5e8, SHRT_MAX), "2.5000000000Y"},
  };
  Check(cases, std::size(cases));
}

TEST(Formatters, TextThatDoesNotFitGivesTheEmptyTextAndNothingPastTheSize) {
  struct SizeCase {
    size_t size;
    // "123456" needs seven bytes with its terminator. At six the four-byte empty text takes its
    // place, and below four just the terminator is left.
    std::string want;
  } cases[] = {{7, "123456"}, {6, kEmpty}, {4, kEmpty}, {3, ""}, {1, ""}};
  for (const SizeCase& c : cases) {
    char b[16];
    std::memset(b, 'x', sizeof b);
    FormatValue(123456, 1, 0, b, c.size);
    EXPECT_EQ(std::string(b), c.want) << c.size;
    for (size_t i = c.size; i < sizeof b - 1; ++i) EXPECT_EQ(b[i], 'x') << "byte " << i << " of size " << c.size;
  }
  char untouched = 'x';
  FormatAmount(5, 0, &untouched, 0, FALSE);
  EXPECT_EQ(untouched, 'x');
}

// Prices divided by a power of ten take a path of their own; both paths must print what printf's
// "%.nlf" prints of the quotient.
TEST(Formatters, DecimalsPrintAsPrintfDoes) {
  const int values[] = {1,        -1,      5,       15,      25,      -25,     1995,    19951,  7,
                        12345,    -12345,  999999,  1000001, 1000005, 21474836, INT_MAX, INT_MIN, INT_MIN + 1};
  const int divisors[] = {1, 3, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
  for (int v : values) {
    for (int d : divisors) {
      // Starts at 1 because without decimals the value is cut, not rounded as printf does. Zero is
      // missing from the values since it gives the empty text.
      for (short n = 1; n <= FORMAT_MAX_DECIMALS; ++n) {
        char want[FORMAT_TEXT_SIZE];
        // The digits follow the double, not the decimal fraction: 15 / 1000 is stored just below
        // 0.015, so two decimals give 0.01.
        std::snprintf(want, sizeof want, "%.*f", n, static_cast<double>(v) / d);
        EXPECT_EQ(Value(v, d, n), want) << v << " / " << d << " with " << n;
      }
    }
  }
}
