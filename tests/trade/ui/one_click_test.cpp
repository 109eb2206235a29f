// The one-click strip's prices and how its hands split between closing and opening.
#include <gtest/gtest.h>

#include "trade/session/trade_codes.h"
#include "trade/ui/one_click.h"

namespace {

// Bid, last and ask lie one tick of 1 apart, so a price taken from the wrong side shows in the
// result.
ST_OrderQuote Quote(double limitUp = 3510, double limitDown = 3300) {
  ST_OrderQuote q;
  q.bid = 3500;
  q.ask = 3502;
  q.last = 3501;
  q.limitUp = limitUp;
  q.limitDown = limitDown;
  return q;
}

// Keys 1 and 2 start from the ask and the bid and move up; 3 and 4 start from the bid and the ask
// and move down. Crossing to the other side uses the first tick count, 2, and staying on the own
// side the second, 3: key 4 gives 3502 - 3 = 3499. The code is the character, so the number 1 is
// an unknown key and gives 0.
TEST(OneClick, HotKeysTakeTheirSideMovedByTheExtraTicksAndKeptWithinTheKnownLimits) {
  struct Case {
    int code;
    bool over;
    double limitUp, limitDown;
    double price;
  } const cases[] = {
      {'1', false, 3510, 3300, 3502}, {'1', true, 3510, 3300, 3504},  // ask + 2 ticks of 1
      {'2', true, 3510, 3300, 3503},                                   // bid + 3 own-side ticks
      {'3', true, 3510, 3300, 3498},  {'4', true, 3510, 3300, 3499},
      {'5', true, 3510, 3300, 3501},  {'6', false, 3510, 3300, 3501},  // the last takes no ticks
      {'1', true, 3503, 3300, 3503},                                   // clamped to limit-up
      {'3', true, 3510, 3499, 3499},                                   // and to limit-down
      {'1', true, 0, 0, 3504},        {'3', true, 0, 0, 3498},         // unknown limits do not bind
      {'7', false, 3510, 3300, 0},    {1, false, 3510, 3300, 0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(OneClickKeyPrice(c.code, Quote(c.limitUp, c.limitDown), c.over, 1.0, 2, 3), c.price)
        << char(c.code) << " over " << c.over << " limits " << c.limitUp << "/" << c.limitDown;
  }
  ST_OrderQuote locked = Quote();
  // Both keys below read the ask. If the missing price were treated as a number, key 1 would move
  // 0 to 2 and the limit would then lift it to 3300, a price nobody quoted.
  locked.ask = 0;
  EXPECT_EQ(OneClickKeyPrice('1', locked, true, 1.0, 2, 3), 0) << "a side without a price gives none, ticks or not";
  EXPECT_EQ(OneClickKeyPrice('4', locked, false, 1.0, 2, 3), 0);
}

// In the given mode a buy shows the bid and a sell the ask, and the last price serves both; the
// extra ticks change neither. The opposite mode buys at 3502 + 2 and sells at 3500 - 2, the own
// mode buys at 3500 + 3 and sells at 3502 - 3.
TEST(OneClick, TheButtonsArePricedByTheModeAndTheExtraTicksOfModesTwoAndThree) {
  struct Case {
    int mode;
    bool over;
    double buy, sell;
  } const cases[] = {
      {ONECLICK_GIVEN, true, 3500, 3502},    {ONECLICK_LAST, true, 3501, 3501},
      {ONECLICK_OPPOSITE, false, 3502, 3500}, {ONECLICK_OPPOSITE, true, 3504, 3498},
      {ONECLICK_OWN, false, 3500, 3502},      {ONECLICK_OWN, true, 3503, 3499},
  };
  for (const Case& c : cases) {
    const ST_OneClickPrices p = OneClickButtonPrices(c.mode, Quote(), c.over, 1.0, 2, 3);
    EXPECT_DOUBLE_EQ(p.buy, c.buy) << c.mode << " " << c.over;
    EXPECT_DOUBLE_EQ(p.sell, c.sell) << c.mode << " " << c.over;
  }
  ST_OrderQuote none = Quote();
  none.bid = none.ask = 0;
  const ST_OneClickPrices p = OneClickButtonPrices(ONECLICK_OPPOSITE, none, true, 1.0, 2, 3);
  EXPECT_EQ(p.buy, 0) << "no price is never moved into one";
  EXPECT_EQ(p.sell, 0);
}

// Five captions for four modes: the last step shows that adding one modulo 4 comes back to the
// first caption.
TEST(OneClick, TheModeButtonCyclesItsFourCaptions) {
  const char* expected[] = {"指定", "最新", "对价", "挂价", "指定"};
  int mode = ONECLICK_GIVEN;
  for (const char* caption : expected) {
    EXPECT_STREQ(OneClickPriceModeCaption(mode), caption);
    mode = (mode + 1) % 4;
  }
}

// The number must be finite, of limited length and followed by a blank. A bare "3521.0" is
// therefore refused, as are "nan", the overflowing "1e999" and a string of 35 digits.
TEST(OneClick, AButtonCaptionGivesItsPriceOnlyBeforeABlank) {
  struct Case {
    const char* caption;
    bool ok;
    double price;
  } const cases[] = {
      {"3521.0 买", true, 3521.0}, {"88 卖", true, 88}, {"买", false, 0},        {"", false, 0},
      {"nan 买", false, 0},        {"1e999 买", false, 0}, {"3521.0", false, 0}, {" 买", false, 0},
      {"12345678901234567890123456789012345 买", false, 0},
  };
  for (const Case& c : cases) {
    double price = -1;
    EXPECT_EQ(CaptionPrice(c.caption, &price), c.ok) << c.caption;
    // The price is compared only when the caption was accepted, so nothing is promised about it
    // after a refusal.
    if (c.ok) {
      EXPECT_DOUBLE_EQ(price, c.price) << c.caption;
    }
  }
  ST_OrderQuote q = Quote();
  // The limits themselves are allowed: 3510 passes and 3511 does not. Limits of 0 count as unknown
  // and refuse nothing.
  EXPECT_FALSE(WithinKnownLimits(3511, q)) << "a button priced before the market moved is refused";
  EXPECT_FALSE(WithinKnownLimits(3299, q));
  EXPECT_TRUE(WithinKnownLimits(3510, q));
  q.limitUp = q.limitDown = 0;
  EXPECT_TRUE(WithinKnownLimits(99999, q));
}

// The closable hands are listed as long, short, today's long, today's short. A part has one set of
// flags and is capped by what those flags can close: selling 5 with 3 longs sends 3 as a close,
// not 3 closed and 2 opened. Exchanges '0' and '3' use today's hands first and take a plain close
// when there are none; only with nothing to close do the full hands open.
TEST(OneClick, ASellClosesLongsFirstTodaysOnShfeAndABuyWithoutShortsOpens) {
  struct Case {
    bool sell;
    char exchange;
    ST_ClosableQty closable;
    int hands;
    uint8_t flags;
    int sent;
  } const cases[] = {
      {true, '0', {3, 0, 2, 0}, 5, WT_SELL | WT_CLOSE_TODAY, 2},  // SHFE: today's 2 of 3 long hands
      {true, '3', {3, 0, 0, 0}, 5, WT_SELL | WT_CLOSE, 3},        // INE without today's hands
      {true, '1', {3, 0, 2, 0}, 5, WT_SELL | WT_CLOSE, 3},        // DCE knows no close-today
      {true, '1', {3, 0, 0, 0}, 2, WT_SELL | WT_CLOSE, 2},
      {true, '1', {0, 4, 0, 4}, 5, WT_SELL, 5},                   // no longs: a short opens
      {false, '1', {4, 0, 4, 0}, 5, 0, 5},                        // no shorts: a long opens
      {false, '0', {0, 4, 0, 1}, 3, WT_CLOSE_TODAY, 1},
      {false, '2', {0, 4, 0, 1}, 3, WT_CLOSE, 3},
  };
  for (const Case& c : cases) {
    const ST_OneClickPart part = OneClickPart(c.sell, c.exchange, c.closable, c.hands);
    // The unary plus turns the byte into an int, so a failure prints the flags as a number and not
    // as a character.
    EXPECT_EQ(+part.flags, +c.flags) << c.sell << " " << c.exchange << " " << c.hands;
    EXPECT_EQ(part.hands, c.sent) << c.sell << " " << c.exchange << " " << c.hands;
  }
}

}  // namespace
