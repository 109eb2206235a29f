// The 0x0D00 request of the two main indices and how its reply reads: the index it answers and the
// minute records it holds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/quote_session.h"

constexpr uint16_t TWO_INDEX_REQUEST = 0x0D00;
constexpr size_t TWO_INDEX_REPLY_HEAD = 14;  // echoed head, int16 index number, int16 n
constexpr size_t TWO_INDEX_RECORD_SIZE = 8;  // int32 price, int32 day volume so far

#pragma pack(push, 1)
// Count 2, the Shanghai main index first.
struct ST_TwoIndexRequest {
  ST_ReqHead head;
  uint8_t market0;
  char code0[6];
  uint8_t market1;
  char code1[6];
};
static_assert(sizeof(ST_TwoIndexRequest) == 26);
#pragma pack(pop)

// A reply's index (0 the first of the request, 1 the second) and its records inside the packet.
struct ST_TwoIndexReply {
  int number = -1;
  int count = 0;
  const uint8_t* records = nullptr;
};

// false for a packet shorter than its head or answering neither index; n is cut to the records the
// packet holds (a negative one to none).
bool ReadTwoIndexReply(const uint8_t* packet, size_t size, ST_TwoIndexReply* out);
