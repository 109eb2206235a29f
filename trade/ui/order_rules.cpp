/*
 * Pure calculations for the order window, with no state kept between calls. Raw quote words become
 * prices first, and the linkage, closing-price and limit functions then work on that quote. Zero
 * in a quote means the value is absent, so callers must keep the separate failure results apart:
 * -1 for no linked price or unknown hands, and false for text that does not parse.
 */
#include "trade/ui/order_rules.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kMaxQuantity = 1000000;
constexpr double kMaxPrice = 1e12;

}  // namespace

ST_OrderQuote ReadOrderQuote(const ST_QhHq& hq, int32_t divisor) {
  ST_OrderQuote q;
  // An unstamped record or a divisor that is not positive leaves the quote all zero, which also
  // avoids dividing by zero.
  if (hq.stamp == 0 || divisor <= 0) return q;
  // A double divisor keeps the decimals: word 35125 with divisor 10 gives 3512.5. The volumes
  // below are counts and stay undivided.
  const double d = divisor;
  q.bid = hq.Word(HQ_WORD_BID) / d;
  q.ask = hq.Word(HQ_WORD_ASK) / d;
  q.last = hq.Word(HQ_WORD_LAST) / d;
  q.high = hq.Word(HQ_WORD_HIGH) / d;
  q.limitUp = hq.Word(QH_WORD_LIMIT_UP) / d;
  q.limitDown = hq.Word(QH_WORD_LIMIT_DOWN) / d;
  q.bidVolume = hq.Word(HQ_WORD_BID_VOLUME);
  q.askVolume = hq.Word(HQ_WORD_ASK_VOLUME);
  return q;
}

double ClampToLimits(double price, const ST_OrderQuote& q) {
  if (q.limitUp > 0 && price > q.limitUp) price = q.limitUp;
  if (q.limitDown > 0 && price < q.limitDown) price = q.limitDown;
  return price;
}

double LinkedPrice(int mode, bool first, bool sell, const ST_OrderQuote& q, double tick, int moreDots, int ownDots) {
  // On the first refresh mode 0 goes on and falls to the last branch, the opposite price.
  if (mode == ORDER_LINK_NONE && !first) return -1;
  double price;
  if (mode == ORDER_LINK_OWN || mode == ORDER_LINK_OWN_MORE) price = sell ? q.ask : q.bid;
  else if (mode == ORDER_LINK_LAST) price = q.last;
  else price = sell ? q.bid : q.ask;
  if (price <= 0) return -1;
  const int extra = mode == ORDER_LINK_OPPOSITE_MORE ? moreDots : mode == ORDER_LINK_OWN_MORE ? ownDots : 0;
  if (extra > 0) {
    // A buy moves up and a sell down, towards a quicker fill: ask 100, tick 0.5 and 3 extra ticks
    // give 101.5 for a buy, before the limits are applied.
    price += (sell ? -extra : extra) * tick;
    price = ClampToLimits(price, q);
  }
  return price;
}

double MarketablePrice(char exchange, bool buy, const ST_OrderQuote& q, double tick, int ticks) {
  if (exchange != '0' && exchange != '3') return 0;
  if (!(tick > 0)) return buy ? q.limitUp : q.limitDown;
  double p = buy ? q.ask : q.bid;
  if (p == 0) p = q.last;
  p += (buy ? 1 : -1) * ticks * tick;
  return ClampToLimits(p, q);
}

int PriceTailStart(int length, int decimals, int maskDigits) {
  int n = maskDigits;
  // For "3512.5" with decimals 1 and maskDigits 2, the point lies inside the tail, so n becomes 3
  // and the selection starts at 3, covering "2.5".
  if (decimals > 0 && decimals < n) ++n;
  return length > n ? length - n : 0;
}

int StepQuantity(int value, int step, int direction) {
  // The sum is made in 64 bits so that it cannot overflow before the bounds apply; 3 stepped down
  // by 5 gives -2, then 1.
  long long v = static_cast<long long>(value) + (direction < 0 ? step : -step);
  if (v < 1) v = 1;
  if (v > kMaxQuantity) v = kMaxQuantity;
  return static_cast<int>(v);
}

double StepPrice(double value, double tick, int direction, bool allowNegative) {
  if (!(tick > 0)) tick = 1;
  double v = value + (direction < 0 ? tick : -tick);
  if (!allowNegative && v < 0) v = 0;
  return v;
}

int OpenableHands(double ratio, double high, double limitUp, int32_t multiplier, double available) {
  if (!(ratio > 0) || multiplier <= 0) return -1;
  const double price = high > 0 ? high : limitUp;
  // With ratio 0.1, price 3500 and multiplier 10 a hand takes 3500, so 10000 available opens 2
  // hands.
  const double perHand = ratio * price * multiplier;
  if (!(perHand > 1)) return -1;
  if (!(available > 0)) return 0;
  const double hands = std::floor(available / perHand);
  // The cap comes before the cast, since converting a double beyond int's range is undefined.
  return hands > kMaxQuantity ? kMaxQuantity : static_cast<int>(hands);
}

bool ParseOrderQuantity(const char* text, int* out) {
  if (text == nullptr) return false;
  while (*text == ' ') ++text;
  long long v = 0;
  int digits = 0;
  const char* p = text;
  for (; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + (*p - '0');
    // Testing after each digit stops long input well before v could overflow.
    if (v > kMaxQuantity) return false;
    ++digits;
  }
  while (*p == ' ') ++p;
  if (digits == 0 || *p != 0) return false;
  *out = static_cast<int>(v);
  return true;
}

bool ParseOrderPrice(const char* text, double* out) {
  if (text == nullptr) return false;
  while (*text == ' ') ++text;
  const char* p = text;
  if (*p == '-' || *p == '+') ++p;
  int digits = 0, points = 0;
  for (; (*p >= '0' && *p <= '9') || *p == '.'; ++p) {
    if (*p == '.') ++points;
    else ++digits;
  }
  while (*p == ' ') ++p;
  // This scan must precede strtod, which would also accept exponents, hexadecimal, "inf" and
  // "nan".
  if (digits == 0 || points > 1 || *p != 0) return false;
  // strtod sets errno only on a range error and never clears it, so an old value would reject a
  // good price.
  errno = 0;
  const double v = std::strtod(text, nullptr);
  if (errno != 0 || !std::isfinite(v) || std::fabs(v) > kMaxPrice) return false;
  *out = v;
  return true;
}
