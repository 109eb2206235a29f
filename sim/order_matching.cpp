#include "sim/order_matching.h"

namespace sim {

std::optional<double> MatchAt(const GatewayQuote& quote, bool sell, double price) {
  if (price == 0 || (!sell && price >= quote.ask) || (sell && price <= quote.bid)) return sell ? quote.bid : quote.ask;
  return std::nullopt;
}

}  // namespace sim
