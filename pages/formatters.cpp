#include "pages/formatters.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

const char kEmptyValueText[] = " －";

namespace {

void Empty(char* out, size_t size) {
  if (out == nullptr || size == 0) return;
  if (sizeof kEmptyValueText <= size) {
    std::memcpy(out, kEmptyValueText, sizeof kEmptyValueText);
  } else {
    out[0] = '\0';
  }
}

constexpr double kSmallest = 1e-7;
constexpr double kLargest = 3.4028234663852884e25;  // the largest float, as the amounts were
constexpr double kHundredMillion = 1e8;

// The text is built here first, so a text too long for the caller's buffer is never cut.
class Text {
 public:
  void Char(char c) {
    if (len_ < sizeof buf_) {
      buf_[len_++] = c;
    } else {
      overflow_ = true;
    }
  }
  void Chars(const char* s) {
    while (*s) Char(*s++);
  }
  void Unsigned(uint64_t v) { Advance(std::to_chars(Cursor(), End(), v)); }
  // printf's "%0wld": the sign counts toward the width.
  void ZeroPadded(bool negative, uint64_t magnitude, int width) {
    char digits[24];
    size_t n = static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, magnitude).ptr - digits);
    if (negative) Char('-');
    for (int pad = width - static_cast<int>(n) - (negative ? 1 : 0); pad > 0; --pad) Char('0');
    for (size_t i = 0; i < n; ++i) Char(digits[i]);
  }
  // printf's "%.nlf".
  void Fixed(double v, int decimals) {
    Advance(std::to_chars(Cursor(), End(), v, std::chars_format::fixed, decimals));
  }
  // printf's "%ld" of the value truncated toward zero, for any finite value.
  void Truncated(double v) {
    double t = std::trunc(v) + 0.0;  // no "-0"
    if (std::fabs(t) < 9.2e18) {
      Advance(std::to_chars(Cursor(), End(), static_cast<int64_t>(t)));
    } else {
      Fixed(t, 0);
    }
  }
  void CopyTo(char* out, size_t size) {
    if (out != nullptr && !overflow_ && len_ < size) {
      std::memcpy(out, buf_, len_);
      out[len_] = '\0';
    } else {
      Empty(out, size);
    }
  }

 private:
  char* Cursor() { return buf_ + len_; }
  char* End() { return buf_ + sizeof buf_; }
  void Advance(std::to_chars_result r) {
    if (r.ec == std::errc()) {
      len_ = static_cast<size_t>(r.ptr - buf_);
    } else {
      overflow_ = true;
    }
  }

  char buf_[FORMAT_TEXT_SIZE];
  size_t len_ = 0;
  bool overflow_ = false;
};


// The decimals code within the limits: decimals up to FORMAT_MAX_DECIMALS, widths (negative)
// up to FORMAT_MAX_WIDTH.
int LimitDecimals(short decimals) {
  if (decimals > FORMAT_MAX_DECIMALS) return FORMAT_MAX_DECIMALS;
  if (decimals < -FORMAT_MAX_WIDTH) return -FORMAT_MAX_WIDTH;
  return decimals;
}

template <class T>
char TrendMark(T value, T reference) {
  if (value > reference) return '+';
  if (value < reference) return '-';
  return ' ';
}

uint64_t Magnitude(int value) {
  return value < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(value)) : static_cast<uint64_t>(value);
}

constexpr int kExactDecimals = 6;
constexpr uint64_t kTens[] = {1, 10, 100, 1000, 10000, 100000, 1000000};

// k when divisor is 10^k for a k within the exact digits, else -1.
int DecimalPlaces(int divisor) {
  for (int k = 0; k <= kExactDecimals; ++k)
    if (static_cast<uint64_t>(divisor) == kTens[k]) return k;
  return -1;
}

// printf's "%.nlf" of magnitude / 10^k (k <= 6, 1 <= n <= 6) from integers. The quotient as a
// double lies within 2.4e-7 / 10^k of the k-place decimal, nearer than any other k-place decimal
// and than any rounding point at n < k places that the decimal is not itself; so the digits are
// the decimal's, padded or rounded. A decimal halfway between two n-place ones rounds by its
// double: false, and the caller prints that.
bool DecimalDigits(Text& t, bool negative, uint64_t magnitude, int k, int n) {
  uint64_t whole = magnitude / kTens[k];
  uint64_t fraction = magnitude % kTens[k];
  if (n < k) {
    uint64_t drop = kTens[k - n];
    uint64_t rest = fraction % drop;
    if (rest * 2 == drop) return false;
    fraction /= drop;
    if (rest * 2 > drop && ++fraction == kTens[n]) {
      fraction = 0;
      ++whole;
    }
  }
  if (negative) t.Char('-');
  t.Unsigned(whole);
  t.Char('.');
  int shown = n < k ? n : k;
  if (shown > 0) t.ZeroPadded(false, fraction, shown);
  for (int i = shown; i < n; ++i) t.Char('0');
  return true;
}

// |value| / divisor by the decimals code; divisor > 0.
void Quotient(Text& t, bool negative, uint64_t magnitude, int divisor, int decimals) {
  uint64_t d = static_cast<uint64_t>(divisor);
  int places = decimals > 0 && decimals <= kExactDecimals ? DecimalPlaces(divisor) : -1;
  if (places >= 0 && DecimalDigits(t, negative, magnitude, places, decimals)) return;
  if (decimals > 0) {
    double q = static_cast<double>(magnitude) / divisor;
    t.Fixed(negative ? -q : q, decimals);
  } else if (decimals == 0) {
    if (negative && magnitude / d != 0) t.Char('-');
    t.Unsigned(magnitude / d);
  } else {
    uint64_t q = magnitude / d;
    t.ZeroPadded(negative && q != 0, q, -decimals);
  }
}

bool IsEmptyDouble(double value) {
  double a = std::fabs(value);
  return !std::isfinite(value) || value == 0 || a < kSmallest || a > kLargest;
}

void SignedDouble(Text& t, double value, int decimals) {
  if (decimals > 0) {
    t.Fixed(value, decimals);
  } else {
    t.Truncated(value);
  }
}

void PriceWithMarks(int value, int reference, int divisor, short decimals, bool sign, char* out, size_t size) {
  if (value == 0 || divisor <= 0) return Empty(out, size);
  Text t;
  t.Char(TrendMark(value, reference));
  if (sign) t.Char(value > 0 ? '+' : '-');
  Quotient(t, false, Magnitude(value), divisor, LimitDecimals(decimals));
  t.CopyTo(out, size);
}

void DoubleWithMark(double value, double reference, short decimals, bool magnitude, char* out, size_t size) {
  if (IsEmptyDouble(value)) return Empty(out, size);
  Text t;
  t.Char(TrendMark(value, reference));
  int d = LimitDecimals(decimals);
  SignedDouble(t, magnitude ? std::fabs(value) : value, d < 0 ? 0 : d);
  t.CopyTo(out, size);
}

}  // namespace

void FormatPriceMark(int value, int reference, int divisor, short decimals, char* out, size_t size) {
  PriceWithMarks(value, reference, divisor, decimals, false, out, size);
}

void FormatChangeMark(int value, int reference, int divisor, short decimals, char* out, size_t size) {
  PriceWithMarks(value, reference, divisor, decimals, true, out, size);
}

void FormatValue(int value, int divisor, short decimals, char* out, size_t size) {
  if (value == 0 || divisor <= 0) return Empty(out, size);
  Text t;
  Quotient(t, value < 0, Magnitude(value), divisor, LimitDecimals(decimals));
  t.CopyTo(out, size);
}

void FormatDouble(double value, short decimals, char* out, size_t size) {
  if (IsEmptyDouble(value)) return Empty(out, size);
  Text t;
  SignedDouble(t, value, LimitDecimals(decimals));
  t.CopyTo(out, size);
}

void FormatDoubleSignedMark(double value, double reference, short decimals, char* out, size_t size) {
  DoubleWithMark(value, reference, decimals, false, out, size);
}

void FormatDoubleMark(double value, double reference, short decimals, char* out, size_t size) {
  DoubleWithMark(value, reference, decimals, true, out, size);
}

void FormatAmount(double value, short decimals, char* out, size_t size, BOOL zeroAsDigit) {
  Text t;
  if (IsEmptyDouble(value) || decimals < 0) {
    if (!zeroAsDigit) return Empty(out, size);
    t.Char('0');
  } else if (value > kHundredMillion) {
    t.Fixed(value * 1e-8, decimals == 0 ? 3 : LimitDecimals(decimals));
    t.Char('Y');
  } else {
    t.Fixed(value, LimitDecimals(decimals));
  }
  t.CopyTo(out, size);
}
