#include "trade/session/gateway_crc.h"

#include <array>
#include <mutex>

namespace {

// The gateway's constant differs from the common CRC-32's 0xEDB88320 in one nibble; peers rely on it.
constexpr uint32_t kPolynomial = 0xEDB08320u;

std::array<uint32_t, 256> g_crcTable;
std::once_flag g_crcOnce;

void FillTable() {
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t h = 0;
    uint32_t a = i;
    for (int bit = 0; bit < 8; ++bit) {
      h = ((a ^ h) & 1u) ? (h >> 1) ^ kPolynomial : h >> 1;
      a >>= 1;
    }
    g_crcTable[i] = h;
  }
}

}  // namespace

void BuildCrcTable() { std::call_once(g_crcOnce, FillTable); }

uint32_t CalcCrc32(const void* data, size_t length) {
  BuildCrcTable();
  const auto* p = static_cast<const uint8_t*>(data);
  uint32_t crc = 0;
  for (size_t i = 0; i < length; ++i) crc = (crc >> 8) ^ g_crcTable[(p[i] ^ crc) & 0xFFu];
  return crc;
}
