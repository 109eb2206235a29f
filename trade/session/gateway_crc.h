// The gateway's table checksum: a reflected CRC with its own polynomial, initial 0, no final XOR.
#pragma once

#include <cstddef>
#include <cstdint>

// Fills the 256-entry table; safe to call more than once, and CalcCrc32 builds it on first use.
void BuildCrcTable();

uint32_t CalcCrc32(const void* data, size_t length);
