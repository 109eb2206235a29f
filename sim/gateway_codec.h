// The simulated gateway's own side of the wire: frames, checksum and envelopes, written apart from
// the program's code so that a fault in one is caught by the other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/afx/bytes.h"

namespace sim {

using Bytes = std::vector<uint8_t>;

uint32_t GatewayCrc(const uint8_t* data, size_t length);

// Frame head and payload ready to write.
Bytes GatewayFrame(const Bytes& payload);

// Deciphers an envelope; false when its length or checksum is wrong.
bool GatewayOpen(const Bytes& envelope, const std::string& fixedKey, Bytes* plain);
// Enciphers a packet under a session key of 8 characters.
Bytes GatewaySeal(const Bytes& plain, const std::string& sessionKey, const std::string& fixedKey);

// Reads exactly n bytes from a blocking socket; false on end or error.
bool ReadExactly(int fd, uint8_t* out, size_t n);
bool WriteAll(int fd, const uint8_t* data, size_t n);

// Little-endian field access for building and reading packets: a field past the end reads as zero,
// and writing one grows the packet.
template <typename T>
T Peek(const Bytes& b, size_t offset) {
  return offset + sizeof(T) <= b.size() ? LoadLE<T>(b.data() + offset) : T{};
}
template <typename T>
void Poke(Bytes& b, size_t offset, T v) {
  if (b.size() < offset + sizeof v) b.resize(offset + sizeof v);
  StoreLE(b.data() + offset, v);
}

}  // namespace sim
