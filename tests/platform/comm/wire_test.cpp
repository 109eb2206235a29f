/*
 * Checks the framing and the payload decoders of the wire protocol without any socket. Encoders
 * build the byte streams, a FrameReader takes them in pieces and hands frames to callbacks, and
 * the decoders then read the payloads. A frame is a four-byte length, a type byte and the payload,
 * and the length counts the type byte, so an empty payload has length 1 and a length of 0 is
 * invalid. The reader keeps its state between calls, including the fact that a stream has broken.
 */
#include "platform/comm/wire.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/stream_split.h"

namespace {

// Owns a copy of a frame's type and payload, so it can be compared after the reader has moved on.
struct Got {
  uint8_t type;
  std::string payload;
  bool operator==(const Got&) const = default;
};

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Feeds the stream in two pieces split at `cut`.
bool FeedSplit(const std::string& stream, size_t cut, std::vector<Got>& out) {
  wire::FrameReader reader;
  auto onFrame = [&](const wire::Frame& f) {
    out.push_back({f.type, std::string(f.payload->begin(), f.payload->end())});
  };
  bool ok = true;
  // Once a piece fails, the short circuit skips the pieces after it.
  FeedInPieces(Bytes(stream), stream.size(), {cut},
               [&](const uint8_t* p, size_t n) { ok = ok && reader.Feed(p, n, onFrame); });
  return ok;
}

TEST(WireTest, AStreamSplitAtAnyByteGivesTheSameFrames) {
  wire::Challenge c;
  c.version = 0x1234;
  std::string packet(40, 'p');
  std::string stream = wire::EncodeChallenge(c) + wire::EncodeFrame(wire::kKeepAliveAck, nullptr, 0) +
                       wire::EncodeFrame(wire::kPacket, packet.data(), packet.size());
  std::vector<Got> whole;
  // A cut at the very end puts the whole stream in the first piece; this result is the reference
  // for the other cuts.
  ASSERT_TRUE(FeedSplit(stream, stream.size(), whole));
  ASSERT_EQ(whole.size(), 3u);
  EXPECT_EQ(whole[1], (Got{wire::kKeepAliveAck, ""}));
  EXPECT_EQ(whole[2], (Got{wire::kPacket, packet}));
  wire::Challenge back;
  ASSERT_TRUE(wire::DecodeChallenge(Bytes(whole[0].payload), whole[0].payload.size(), back));
  EXPECT_EQ(back.version, 0x1234);
  // Both ends are included, so the cut falls at every place within the lengths, types and
  // payloads, and between frames.
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    std::vector<Got> split;
    ASSERT_TRUE(FeedSplit(stream, cut, split)) << cut;
    EXPECT_EQ(split, whole) << cut;
  }
}

TEST(WireTest, PartialFramesShowOnlyWhatArrived) {
  std::string packet(100, 'q');
  std::string stream = wire::EncodeFrame(wire::kPacket, packet.data(), packet.size());
  wire::FrameReader reader;
  std::vector<size_t> partial;
  int complete = 0;
  // The stream is 105 bytes: 5 of header and 100 of payload. Pieces of 30 bytes thus leave 30 - 5
  // = 25, then 55, then 85 payload bytes received, and the last 15 bytes complete the frame.
  for (size_t pos = 0; pos < stream.size(); pos += 30) {
    size_t n = std::min<size_t>(30, stream.size() - pos);
    ASSERT_TRUE(reader.Feed(
        Bytes(stream) + pos, n, [&](const wire::Frame&) { ++complete; },
        [&](const wire::Frame& f) {
          // The payload has its full size from the start; only its first f.received bytes have
          // arrived.
          EXPECT_EQ(f.payload->size(), packet.size());
          partial.push_back(f.received);
        }));
  }
  EXPECT_EQ(complete, 1);
  EXPECT_EQ(partial, (std::vector<size_t>{25, 55, 85}));
}

// After a bad length there is no way to find where the next frame begins, so the reader must
// refuse everything that follows, even a well-formed frame.
TEST(WireTest, BadLengthsBreakTheStreamForGood) {
  struct Case {
    const char* name;
    uint32_t length;
  } cases[] = {{"zero", 0}, {"above the limit", wire::kMaxFrameBody + 1}, {"all ones", 0xFFFFFFFFu}};
  for (const Case& c : cases) {
    std::string stream(reinterpret_cast<const char*>(&c.length), 4);
    stream += std::string(8, '\x10');
    wire::FrameReader reader;
    int frames = 0;
    EXPECT_FALSE(reader.Feed(Bytes(stream), stream.size(), [&](const wire::Frame&) { ++frames; })) << c.name;
    std::string good = wire::EncodeFrame(wire::kKeepAlive, nullptr, 0);
    EXPECT_FALSE(reader.Feed(Bytes(good), good.size(), [&](const wire::Frame&) { ++frames; })) << c.name;
    EXPECT_EQ(frames, 0) << c.name;
  }
  // The limit itself is a valid length; a lower limit is honoured.
  wire::FrameReader small(16);
  // One above this reader's limit of 16. The four length bytes alone must be enough to refuse it,
  // before any body arrives.
  uint32_t n = 17;
  std::string stream(reinterpret_cast<const char*>(&n), 4);
  EXPECT_FALSE(small.Feed(Bytes(stream), 4, [](const wire::Frame&) {}));
}

TEST(WireTest, DecodersRejectPayloadsOfTheWrongShape) {
  wire::Login login;
  login.clientVersion = 421;
  login.clientFirst = "n,,n=u1,r=abc";
  // Skips the four-byte length and the type byte, as the decoders take the payload alone.
  std::string loginPayload = wire::EncodeLogin(login).substr(5);
  std::string longestScram(kScramMaxMessage, 'm');
  std::string okPayload = wire::EncodeLoginOk({1, 2, 3}).substr(5);
  std::string refusedPayload = wire::EncodeLoginRefused({1, "no"}).substr(5);

  auto login_ = [](const std::string& p) {
    wire::Login l;
    return wire::DecodeLogin(Bytes(p), p.size(), l);
  };
  auto ok_ = [](const std::string& p) {
    wire::LoginOk o;
    return wire::DecodeLoginOk(Bytes(p), p.size(), o);
  };
  auto refused_ = [](const std::string& p) {
    wire::LoginRefused r;
    return wire::DecodeLoginRefused(Bytes(p), p.size(), r);
  };
  auto challenge_ = [](const std::string& p) {
    wire::Challenge c;
    return wire::DecodeChallenge(Bytes(p), p.size(), c);
  };
  auto scram_ = [](const std::string& p) {
    std::string m;
    return wire::DecodeScramMessage(Bytes(p), p.size(), m);
  };
  std::string refusedLong = refusedPayload;
  // Byte 4 belongs to the text length. It now claims 250 bytes where only the two of "no" follow,
  // and the decoder must not read past the end.
  refusedLong[4] = static_cast<char>(250);

  // The decoders run while the table is built; the loop only compares. The size limits are tried
  // on both sides: a login is a four-byte version and a message of up to kScramMaxMessage bytes, a
  // bare scram message may not be empty, and a challenge is exactly two bytes.
  struct Case {
    const char* name;
    bool decoded;
    bool want;
  } cases[] = {
      {"login whole", login_(loginPayload), true},
      {"login empty", login_(""), false},
      {"login version only", login_(loginPayload.substr(0, 4)), false},
      {"login longest message", login_(loginPayload.substr(0, 4) + longestScram), true},
      {"login message too long", login_(loginPayload.substr(0, 4) + longestScram + "m"), false},
      {"scram message empty", scram_(""), false},
      {"scram message longest", scram_(longestScram), true},
      {"scram message too long", scram_(longestScram + "m"), false},
      {"ok whole", ok_(okPayload), true},
      {"ok short", ok_(okPayload.substr(0, 9)), false},
      {"refused whole", refused_(refusedPayload), true},
      {"refused text past the end", refused_(refusedLong), false},
      {"refused short", refused_(refusedPayload.substr(0, 4)), false},
      {"challenge empty", challenge_(""), false},
      {"challenge short", challenge_("c"), false},
      {"challenge long", challenge_("ccc"), false},
      {"challenge whole", challenge_("cc"), true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.decoded, c.want) << c.name;
}

TEST(WireTest, ARefusalTextStopsAtAnEmbeddedNul) {
  // The explicit length of 5 keeps the bytes after the NUL in the string, so they really are
  // encoded and the decoder has something to cut off.
  std::string payload = wire::EncodeLoginRefused({1, std::string("ab\0cd", 5)}).substr(5);
  wire::LoginRefused r;
  ASSERT_TRUE(wire::DecodeLoginRefused(Bytes(payload), payload.size(), r));
  EXPECT_EQ(r.text, "ab");
}

}  // namespace
