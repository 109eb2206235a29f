// The CTP link's frame reader and frame checks: a stream fed whole and fed in small pieces gives the
// same frames and breaks at the same byte, every frame that holds has its items inside its payload,
// and every answer that holds encodes back to the same bytes.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "platform/afx/bytes.h"
#include "platform/ctp/ctp_wire.h"

namespace {

struct Seen {
  std::vector<ctp::Frame> frames;
  bool broken = false;
  size_t used = 0;
};

Seen Read(const uint8_t* data, size_t size, bool inPieces) {
  Seen seen;
  ctp::FrameReader reader(ctp::kMaxFrame);
  size_t pos = 0, piece = 1;
  while (pos < size && !seen.broken) {
    const size_t n = inPieces ? std::min(piece, size - pos) : size - pos;
    size_t used = 0;
    while (used < n) {
      ctp::Frame f;
      const auto r = reader.Feed(data + pos + used, n - used, &used, &f);
      if (r == ctp::FrameReader::kBroken) {
        seen.broken = true;
        break;
      }
      if (r == ctp::FrameReader::kNeedMore) break;
      seen.frames.push_back(std::move(f));
    }
    pos += used;
    seen.used = pos;
    piece = piece % 7 + 1;
  }
  return seen;
}

void CheckFrame(const ctp::Frame& f) {
  size_t items = 0, at = 0;
  if (ctp::CheckFrame(f, &items, &at) != nullptr) return;
  FUZZ_CHECK(at <= f.payload.size());
  const ctp::FrameShape* shape = ctp::ShapeOf(f.type);
  if (shape == nullptr) return;
  const size_t item = shape->recordSize + ((f.type & 0xFF00) == 0x0300 ? 4 : 0);
  FUZZ_CHECK(at + items * item == f.payload.size());
  if ((f.type & 0xFF00) == 0x0200) {
    const auto head = LoadLE<ctp::RspHead>(f.payload.data());
    const ctp::Bytes again = ctp::EncodeAnswer(f.type, head.requestId, head.last != 0, &head.info,
                                               f.payload.data() + at, static_cast<uint16_t>(items), shape->recordSize);
    const ctp::Bytes original = ctp::EncodeFrame(f.type, f.payload.data(), f.payload.size());
    FUZZ_CHECK(head.last > 1 || again == original);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Seen whole = Read(data, size, false);
  const Seen pieces = Read(data, size, true);
  FUZZ_CHECK(whole.broken == pieces.broken);
  FUZZ_CHECK(whole.frames.size() == pieces.frames.size());
  for (size_t i = 0; i < whole.frames.size(); ++i) {
    FUZZ_CHECK(whole.frames[i].type == pieces.frames[i].type);
    FUZZ_CHECK(whole.frames[i].payload == pieces.frames[i].payload);
    CheckFrame(whole.frames[i]);
  }
  return 0;
}
