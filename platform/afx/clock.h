// GetTickCount and Sleep: the monotonic millisecond clock and a thread pause.
#pragma once

#include <cstdint>

#include "platform/afx/types.h"

// Milliseconds of a monotonic clock; wraps after about 49.7 days, so compare ticks by unsigned
// difference (now - start), never by order.
DWORD GetTickCount();
uint64_t GetTickCount64();

// Pauses the calling thread for at least ms milliseconds; Sleep(0) gives up the time slice.
void Sleep(DWORD ms);
