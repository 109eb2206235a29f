// Cut and bit-flipped login streams: the frame reader gives the same frames however the bytes are
// split, and the decoders take only what fits; run under the sanitizers, any stray access fails.
#include "platform/comm/wire.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/stream_split.h"

namespace {

// What one reading of a stream produced. Two readings are equal when both the frames and the final
// verdict match.
struct Seen {
  std::vector<std::string> frames;
  bool ok = true;
};

// Decodes the frame as every kind it could be and records its type and bytes.
void Take(const wire::Frame& f, std::vector<std::string>& out) {
  const uint8_t* p = f.payload->data();
  const size_t n = f.payload->size();
  // A frame handed over as complete has all its payload; only partial frames may have received
  // less.
  EXPECT_EQ(f.received, n);
  wire::Challenge c;
  wire::DecodeChallenge(p, n, c);
  wire::Login l;
  if (wire::DecodeLogin(p, n, l)) {
    EXPECT_LE(l.clientFirst.size(), kScramMaxMessage);
  }
  std::string m;
  if (wire::DecodeScramMessage(p, n, m)) {
    EXPECT_LE(m.size(), kScramMaxMessage);
  }
  wire::LoginOk ok;
  wire::DecodeLoginOk(p, n, ok);
  wire::LoginRefused r;
  if (wire::DecodeLoginRefused(p, n, r)) {
    EXPECT_LE(r.text.size(), wire::kMaxRefusalText);
  }
  // The type byte goes in front of the payload, so frames that differ in type alone still compare
  // as different.
  out.push_back(char(f.type) + std::string(p, p + n));
}

Seen Read(const std::string& stream, const std::vector<size_t>& cuts, uint32_t maxBody) {
  wire::FrameReader reader(maxBody);
  Seen s;
  auto onFrame = [&](const wire::Frame& f) { Take(f, s.frames); };
  auto onPartial = [&](const wire::Frame& f) {
    // A partial frame is reported only once some payload has arrived, and no longer when all of it
    // has.
    EXPECT_GT(f.received, 0u);
    EXPECT_LT(f.received, f.payload->size());
  };
  const auto* bytes = reinterpret_cast<const uint8_t*>(stream.data());
  // Feed stands before s.ok in the condition, so the pieces after a failure are still fed, and any
  // frame they gave would show up in the comparison.
  FeedInPieces(bytes, stream.size(), cuts,
               [&](const uint8_t* p, size_t n) { s.ok = reader.Feed(p, n, onFrame, onPartial) && s.ok; });
  return s;
}

TEST(WireFuzz, DamagedStreamsSplitAnywhereGiveTheSameFrames) {
  wire::Challenge c;
  wire::Login l;
  l.clientVersion = 421;
  l.clientFirst = "n,,n=trader,r=0123456789abcdef";
  wire::LoginRefused r;
  r.reason = wire::kRefusedBadCredentials;
  r.text = "密码错误";
  const std::string packet(40, 'p');
  const std::string good = wire::EncodeChallenge(c) + wire::EncodeLogin(l) + wire::EncodeLoginOk({}) +
                           wire::EncodeLoginRefused(r) + wire::EncodeFrame(wire::kKeepAliveAck, nullptr, 0) +
                           wire::EncodeFrame(wire::kPacket, packet.data(), packet.size());
  constexpr uint32_t kMaxBody = 4096;
  ASSERT_EQ(Read(good, {}, kMaxBody).frames.size(), 6u);
  // The fixed seed makes a failing round repeatable; the round number is printed with each
  // failure.
  std::mt19937 rng(2024);
  for (int i = 0; i < 2000; ++i) {
    std::string bad = good;
    // Half the rounds cut the stream, to any length from nothing to whole.
    if (rng() % 2) bad.resize(rng() % (bad.size() + 1));
    // Flips one to three single bits. The empty check also keeps the modulo from dividing by zero
    // after a cut to nothing.
    for (int k = 1 + int(rng() % 3); k > 0 && !bad.empty(); --k) bad[rng() % bad.size()] ^= char(1u << (rng() % 8));
    const std::vector<size_t> cuts = RandomCuts(bad.size(), rng);
    const Seen whole = Read(bad, {}, kMaxBody);
    const Seen split = Read(bad, cuts, kMaxBody);
    EXPECT_EQ(split.ok, whole.ok) << i;
    EXPECT_EQ(split.frames, whole.frames) << i;
    // The recorded string is type plus payload, which is what the length field counts, so the body
    // limit applies to it directly.
    for (const std::string& f : whole.frames) EXPECT_LE(f.size(), size_t{kMaxBody}) << i;
  }
}

}  // namespace
