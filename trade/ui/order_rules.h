// The order window's arithmetic: the linked price, the price tail it selects, stepping, the hands
// an account can open, and reading the typed numbers.
#pragma once

#include <cstdint>

#include "core/market_records.h"

// Futures quote words of the day's price limits.
constexpr int QH_WORD_LIMIT_UP = 19;
constexpr int QH_WORD_LIMIT_DOWN = 21;

// Price linkage modes (combo 1032).
enum OrderLinkage : uint8_t {
  ORDER_LINK_NONE = 0,
  ORDER_LINK_OPPOSITE = 1,
  ORDER_LINK_OWN = 2,
  ORDER_LINK_LAST = 3,
  ORDER_LINK_OPPOSITE_MORE = 4,
  ORDER_LINK_OWN_MORE = 5,
};

// A live quote in prices (already divided by the contract's divisor).
struct ST_OrderQuote {
  double bid = 0, ask = 0, last = 0, high = 0;
  double limitUp = 0, limitDown = 0;
  int32_t bidVolume = 0, askVolume = 0;
};

// The quote of a futures contract at its code-table index; all zero without a quote.
ST_OrderQuote ReadOrderQuote(const ST_QhHq& hq, int32_t divisor);

// The price linkage gives, or a negative value when it gives none (mode 0 after the first refresh,
// or a side without a quote). moreDots and ownDots are the extra ticks of modes 4 and 5.
double LinkedPrice(int mode, bool first, bool sell, const ST_OrderQuote& q, double tick, int moreDots, int ownDots);

// Keeps a price within the day's limits (a zero limit does not bind).
double ClampToLimits(double price, const ST_OrderQuote& q);

// Where the selection of a price text of that length starts so that the last maskDigits digits
// are selected, one more when the decimal point falls inside them.
int PriceTailStart(int length, int decimals, int maskDigits);

// A quantity stepped by one spin (step 1, 5, 20 or 50), never below 1; direction < 0 increases.
int StepQuantity(int value, int step, int direction);
// A price stepped by one tick; direction < 0 increases. Below 0 becomes 0 unless allowed.
double StepPrice(double value, double tick, int direction, bool allowNegative);

// The hands the funds open at that margin ratio: -1 when unknown (no ratio, a margin per hand of 1
// or less).
int OpenableHands(double ratio, double high, double limitUp, int32_t multiplier, double available);

// The price a conditional order's close goes out at once with: on SHFE and INE the opposite price
// (the last without one) moved ticks further and kept within the limits, without a tick the limit
// itself; elsewhere 0, a market order.
double MarketablePrice(char exchange, bool buy, const ST_OrderQuote& q, double tick, int ticks);

// A typed quantity: whole digits only, 0 to 1,000,000. False for anything else (empty, signs,
// decimals, "nan", overflow).
bool ParseOrderQuantity(const char* text, int* out);
// A typed price: an optional sign, digits and at most one decimal point, finite and within 1e12.
// An empty text is not a price.
bool ParseOrderPrice(const char* text, double* out);
