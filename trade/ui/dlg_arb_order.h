// CDlgArbOrder: the order window in its arbitrage kind "套利下单". It buys one leg and sells the
// other when the spread between them reaches the trigger spread, with the spread's exits; the
// panel turns what it collects into an arbitrage record.
#pragma once

#include <cstdint>

#include "trade/session/trade_records.h"
#include "trade/ui/dlg_order.h"

// A leg's quote as the window reads it: its best bid and ask and the day's high and upper limit,
// in prices; all zero without a quote.
struct ST_ArbLegQuote {
  double bid = 0, ask = 0, high = 0, limitUp = 0;
};

// The spreads the window shows: 看涨 (the buy spread, A ask - B bid) and 看跌 (the sell spread,
// A bid - B ask). Neither exists unless all four prices do: a leg locked at its limit has no price
// on one side.
struct ST_ArbDlgSpreads {
  bool valid = false;
  double buy = 0, sell = 0;
};
ST_ArbDlgSpreads ArbDialogSpreads(const ST_ArbLegQuote& a, const ST_ArbLegQuote& b);

// The hands per spread unit a typed text gives: the number when it is 1-1000, else 1.
int ArbLegHands(const char* text);

// One leg's side of the margin a spread unit takes.
struct ST_ArbLegMargin {
  double ratio = 0;
  int32_t multiplier = 0;
  int hands = 1;
  ST_ArbLegQuote quote;
};
// The spread units the funds open: -1 when a ratio is missing or a unit takes less than 1.
int ArbOpenableUnits(const ST_ArbLegMargin& a, const ST_ArbLegMargin& b, double available);

class CDlgArbOrder : public CDlgOrder {
 public:
  // The legs' keys and hands are set by the creator before the window is made.
  CDlgArbOrder(CTradeAccountArray* accounts, const ST_AccountKey* preselected, CTradeBar* bar);

  BOOL OnInitDialog() override;
  void RefreshQuote() override;
  void SelectAccount(ST_TradeAccount* account, BOOL reset) override;
  void UpdateClosable(int mode) override;
  LRESULT OnOrderUpdate(WPARAM wParam, LPARAM lParam) override;
  LRESULT OnPositionChanged(WPARAM, LPARAM) override { return 0; }
  LRESULT OnAccountUpdate(WPARAM, LPARAM) override { return 0; }

  // The legs as the record keeps them (contract key, instrument, hands, decimals, divisor).
  ST_TaoliLeg m_legs[2];
  int16_t m_nLegs = 2;
  // The arbitrage order being modified and its state; -1 for a new one.
  int16_t m_nModifiedArb = -1;
  uint8_t m_nModifiedArbState = 0;
  // What the window read of each leg at the last refresh.
  ST_ArbLegQuote m_legQuote[2];
  ST_ArbDlgSpreads m_spreads;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void ResolveLegs();
  ST_ArbLegQuote LegQuote(int leg) const;
  void RefreshLegRatios();
  const ST_FutVarity* m_apVarity[2] = {};
  double m_adMarginRatio[2] = {};
  bool m_abQuoted[2] = {};
};
