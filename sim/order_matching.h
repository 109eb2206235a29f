// The simulated peers' one matching rule: an order against the fixed quote of its contract.
#pragma once

#include <optional>
#include <string>

namespace sim {

struct GatewayQuote {
  char exchange;
  std::string instrument;
  double bid;
  double ask;
};

// Buy orders at or above the ask and sell orders at or below the bid fill at once at that price;
// market orders (price 0) always do. Anything else rests until cancelled: no value.
std::optional<double> MatchAt(const GatewayQuote& quote, bool sell, double price);

}  // namespace sim
