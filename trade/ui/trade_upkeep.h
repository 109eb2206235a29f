// The panel's list queries held per kind and sent by the timer's round robin, and the globals of
// its upkeep.
#pragma once

#include <cstdint>

// List kinds a query names: 0 funds, 1 positions, 2 orders, 3 trades, 4 positions then orders.
inline constexpr int TRADE_QUERY_KINDS = 5;
inline constexpr int TRADE_QUERY_POSITIONS_AND_ORDERS = 4;
// A kind asked again within this many seconds is held.
inline constexpr int32_t TRADE_QUERY_GAP_SECONDS = 2;
// The upkeep runs on every fifth tick of the panel's 200 ms timer.
inline constexpr int TRADE_UPKEEP_TICKS = 5;
// Profits at live prices are recalculated this often while a positions page is shown.
inline constexpr int32_t TRADE_PROFIT_SECONDS = 5;
// A report flag waits this long before positions and funds are asked.
inline constexpr int32_t TRADE_REPORT_REFRESH_SECONDS = 1;
// A gateway link not up whose last connect began longer ago than this is connected again.
inline constexpr int32_t TRADE_RECONNECT_SECONDS = 60;

class CQueryThrottle {
 public:
  // Whether a query of kind goes out now; a held one waits for NextHeld. allAccounts: every
  // account is asked (or only one exists), so the kind counts as just asked.
  bool Take(int kind, bool force, int64_t now);
  // Notes the query as sent: the kind's time when all accounts were asked.
  void Sent(int kind, bool allAccounts, int64_t now);
  // At most one held kind per pass, in turn over 0-3, once the last query is over 2 s old; -1 none.
  int NextHeld(int64_t now);
  bool Held(int kind) const { return kind >= 0 && kind < TRADE_QUERY_KINDS && pending_[kind] != 0; }

 private:
  int64_t pending_[TRADE_QUERY_KINDS] = {};
  int64_t last_[TRADE_QUERY_KINDS] = {};
  int64_t lastAny_ = 0;
  int next_ = 0;
};
