// The company-information (F10) reply handler that the quote session's dispatch hands 0x0B10..0x0B1F to.
#pragma once

#include <cstddef>
#include <cstdint>

// The tag of company-information requests, echoed in their replies.
constexpr int16_t F10_REQUEST_TAG = 29169;

// Takes one complete reply (it begins with ST_ReqHead), valid only during the call. A reply that is
// shorter than its head or carries another tag is logged and dropped.
void SaveF10Reply(const uint8_t* packet, size_t length);

// Registers SaveF10Reply with the quote session; the application calls it once at start-up.
void InstallF10ReplyHandler();
