// Replies to the two-index request as the two-index page reads them: each piece is a 0x0D00 reply,
// copied so that a read past it shows. A reply answers index 0 or 1 or is refused; its records lie
// inside the packet and are never more than its n; taken into an index's day they fill no more than
// the day's minutes.
#include <algorithm>
#include <vector>

#include "fuzz_input.h"
#include "market/trend_series.h"
#include "market/two_index_reply.h"
#include "platform/afx/bytes.h"

namespace {

// A stock market's day: 09:30-11:30 and 13:00-15:00.
const ST_TrendAxis kDay{570, 121, 780, 241};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CTrendSeries series;
  series.SetTimeAxis(kDay);
  FuzzPieces pieces(data, size);
  const uint8_t* piece = nullptr;
  size_t length = 0;
  while (pieces.Next(&piece, &length)) {
    const std::vector<uint8_t> packet(piece, piece + length);
    ST_TwoIndexReply reply;
    const bool taken = ReadTwoIndexReply(packet.data(), packet.size(), &reply);
    if (length < TWO_INDEX_REPLY_HEAD) {
      FUZZ_CHECK(!taken);
      continue;
    }
    const int number = LoadLE<int16_t>(packet.data() + 10);
    FUZZ_CHECK(taken == (number == 0 || number == 1));
    if (!taken) continue;
    const int n = LoadLE<int16_t>(packet.data() + 12);
    const size_t held = (length - TWO_INDEX_REPLY_HEAD) / TWO_INDEX_RECORD_SIZE;
    FUZZ_CHECK(reply.number == number);
    FUZZ_CHECK(reply.count >= 0 && reply.count <= std::max(n, 0) && static_cast<size_t>(reply.count) <= held);
    FUZZ_CHECK(reply.count == std::min<int>(std::max(n, 0), static_cast<int>(held)));
    FUZZ_CHECK(reply.records == packet.data() + TWO_INDEX_REPLY_HEAD);
    FUZZ_CHECK(reply.records + static_cast<size_t>(reply.count) * TWO_INDEX_RECORD_SIZE <= packet.data() + packet.size());
    series.TakeRecords(reply.records, reply.count, TWO_INDEX_RECORD_SIZE, 1000);
    FUZZ_CHECK(series.m_nCount == std::min(reply.count, kDay.points));
    FUZZ_CHECK(series.m_price.size() == static_cast<size_t>(kDay.points) && series.m_volume.size() == series.m_price.size());
  }
  return 0;
}
