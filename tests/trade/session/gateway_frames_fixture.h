// Byte strings and gateway frames built for the reader tests.
#pragma once

#include <cstdint>
#include <vector>

#include "trade/session/gateway_wire.h"

using Bytes = std::vector<uint8_t>;

// The payload behind its frame head, as the gateway sends it.
inline Bytes Frame(const Bytes& payload) {
  Bytes out(kGwFrameHeadSize);
  GwPutFrameHead(static_cast<uint32_t>(payload.size()), out.data());
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}
