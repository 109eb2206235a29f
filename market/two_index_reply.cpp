/*
 * Checks and unpacks the two-index reply without copying: records points into the packet, which
 * must outlive its use.
 */
#include "market/two_index_reply.h"

#include <algorithm>

#include "platform/afx/bytes.h"

bool ReadTwoIndexReply(const uint8_t* packet, size_t size, ST_TwoIndexReply* out) {
  *out = ST_TwoIndexReply{};
  if (packet == nullptr || size < TWO_INDEX_REPLY_HEAD) return false;
  const int number = LoadLE<int16_t>(packet + 10);
  if (number != 0 && number != 1) return false;
  const size_t held = (size - TWO_INDEX_REPLY_HEAD) / TWO_INDEX_RECORD_SIZE;
  out->number = number;
  // A 30-byte packet holds (30 - 14) / 8 = 2 records, so a stated 5 becomes 2.
  out->count = std::clamp<int>(LoadLE<int16_t>(packet + 12), 0, static_cast<int>(std::min<size_t>(held, INT16_MAX)));
  out->records = packet + TWO_INDEX_REPLY_HEAD;
  return true;
}
