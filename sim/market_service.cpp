/*
 * Picks the initial-data packet for a request's type.
 */
#include "sim/market_service.h"

#include <cstring>

std::vector<SimPacket> AnswerMarketRequest(const CSimMarket& market, const uint8_t* request, size_t size) {
  std::vector<SimPacket> replies;
  if (size < 19) return replies;
  uint16_t type = static_cast<uint16_t>(request[0] | request[1] << 8);
  if (type == 0x101 || type == 0x111) replies.push_back(EncodeZqInit(market));
  else if (type == 0x8101) replies.push_back(EncodeQhInit(market));
  // The encoders leave bytes 4 to 9 zero, so this echo overwrites nothing.
  for (SimPacket& p : replies) std::memcpy(p.data() + 4, request + 4, 6);
  return replies;
}
