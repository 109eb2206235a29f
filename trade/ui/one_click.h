// The one-click strip's arithmetic: the prices its hot keys and buttons take from a live quote,
// and how a one-click order's hands split between closing and opening.
#pragma once

#include <cstdint>

#include "trade/session/closable.h"
#include "trade/ui/order_rules.h"

// Hot-key codes, also OneClickOrder's argument beside the buttons 1 (buy) and 2 (sell).
constexpr int ONECLICK_BUY_BUTTON = 1;
constexpr int ONECLICK_SELL_BUTTON = 2;
constexpr int ONECLICK_MAX_HANDS = 1000;

// Price modes of button 1397, in the order it cycles.
enum OneClickPriceMode : uint8_t { ONECLICK_GIVEN = 0, ONECLICK_LAST = 1, ONECLICK_OPPOSITE = 2, ONECLICK_OWN = 3 };
const char* OneClickPriceModeCaption(int mode);

// Whether a hot-key code sells.
constexpr bool OneClickKeySells(int code) { return code == '3' || code == '4' || code == '6'; }

// The price of hot key '1'-'6': the quote's side the key names, moved by moreDots (opposite-price
// keys) or ownDots (own-side keys) ticks away from the market when over is set, then kept within
// the limits the quote knows. 0 when the quote gives no price for the key (or for another code).
double OneClickKeyPrice(int code, const ST_OrderQuote& q, bool over, double tick, int moreDots, int ownDots);

// The buttons' prices in a price mode; each 0 where the quote has none.
struct ST_OneClickPrices {
  double buy = 0;
  double sell = 0;
};
ST_OneClickPrices OneClickButtonPrices(int mode, const ST_OrderQuote& q, bool over, double tick, int moreDots,
                                       int ownDots);

// Whether a price lies within the limits the quote knows (a zero limit does not bind).
bool WithinKnownLimits(double price, const ST_OrderQuote& q);

// The price before the first blank of a button caption ("3521.0 买"); false when it is not a
// finite number.
bool CaptionPrice(const char* caption, double* price);

// The flags and hands of a one-click order of that many hands: a sell first closes longs (today's
// first, with the close-today flag, on SHFE and INE), a buy shorts; without the side to close it
// opens. The hands are capped by what can be closed.
struct ST_OneClickPart {
  uint8_t flags = 0;
  int hands = 0;
};
ST_OneClickPart OneClickPart(bool sell, char exchange, const ST_ClosableQty& closable, int hands);

// The quick order bar's hands split over the side it closes (a sell closes longs, a buy shorts):
// today's closable hands first, with the close-today flag, then the rest of the closable hands,
// then an opening part. The counters are decreased by what the parts take.
struct ST_QuickOrderParts {
  ST_OneClickPart part[3];  // close today, close, open; 0 hands where there is none
};
ST_QuickOrderParts QuickOrderParts(bool sell, int hands, int* closable, int* today);
