// Random bytes from the system's generator, for keys, nonces and challenges.
#pragma once

#include <cstddef>
#include <cstdint>

// Fills all n bytes; false when the system has none to give.
bool FillRandom(uint8_t* out, size_t n);
