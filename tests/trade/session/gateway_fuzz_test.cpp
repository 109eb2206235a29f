// Cut and bit-flipped gateway streams: the frame reader gives the same frames however the bytes are
// split, and every envelope and reply reader takes only what fits; run under the sanitizers, any
// stray access fails.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "trade/session/gateway_cipher.h"
#include "gateway_frames_fixture.h"
#include "tests/support/stream_split.h"
#include "trade/session/gateway_wire.h"

namespace {

// The body is filled with 'b' so its fields are not zero, and the head announces the real size,
// sizeof head + bodySize. A positive errorLength marks that much of the body as error text:
// Reply(GW_RSP_LOGIN, 12, 12) is a refusal whose whole body is text.
Bytes Reply(uint16_t code, size_t bodySize, int16_t errorLength = 0) {
  ST_GwReplyHead head{};
  head.code = code;
  head.length = static_cast<uint32_t>(sizeof head + bodySize);
  head.errorLength = errorLength;
  Bytes out(sizeof head + bodySize, 'b');
  std::memcpy(out.data(), &head, sizeof head);
  return out;
}

// Opens an envelope and runs every reader over what the frame carries.
struct Reader : CGwFrameReader::Listener {
  std::vector<Bytes> frames;
  int keepAlives = 0;
  void OnGwKeepAlive() override { ++keepAlives; }
  void OnGwFrame(std::unique_ptr<uint8_t[]> payload, uint32_t length) override {
    uint8_t* p = payload.get();
    // Copied before the envelope is opened, because opening leaves the plain packet in the same
    // buffer, and the tests compare what came off the stream.
    frames.emplace_back(p, p + length);
    size_t n = length;
    if (IsGwEnvelope(p, n)) {
      uint8_t fixed[8];
      GetGwFixedKey(fixed);
      const long plain = GwOpenEnvelope(p, n, fixed);
      EXPECT_LE(plain, long(n));
      // Zero or less means there is no plain packet to read. Otherwise n becomes the plain length
      // and bounds the readers below.
      if (plain <= 0) return;
      n = size_t(plain);
    }
    uint16_t code;
    // The readers run whatever the packet's code is, so they also meet packets of the wrong kind.
    // Their results count only where a length can be held against n.
    GwPacketCode(p, n, &code);
    ST_GwReplyHead head;
    GwReadReplyHead(p, n, &head);
    std::string text;
    if (GwReadErrorText(p, n, &text)) {
      EXPECT_LE(text.size(), n);
    }
    if (GwReadSettlement(p, n, &text)) {
      EXPECT_LE(text.size(), n);
    }
    GwStatus status;
    GwReadStatus(p, n, &status);
    GwRspLogin login;
    GwReadRspLogin(p, n, &login);
    GwTradingCode tradingCode;
    GwReadTradingCode(p, n, &tradingCode);
    GwRspOrderInsert insert;
    GwReadRspOrderInsert(p, n, &insert);
    GwRspOrderCancel cancel;
    GwReadRspOrderCancel(p, n, &cancel);
    GwNotice notice;
    if (GwReadNotice(p, n, &notice)) {
      EXPECT_LE(notice.title.size() + notice.text.size(), n);
    }
    GwRspMaxVolume maxVolume;
    GwReadRspMaxVolume(p, n, &maxVolume);
    ST_GwOrderReport report;
    GwReadBody(p, n, &report);
  }
};

Reader Read(const Bytes& stream, const std::vector<size_t>& cuts) {
  // One frame reader lives across the pieces, so a head or payload cut in two must be completed
  // from what it kept. With no cuts the stream goes in whole.
  CGwFrameReader reader;
  Reader r;
  FeedInPieces(stream.data(), stream.size(), cuts, [&](const uint8_t* p, size_t n) { reader.Feed(p, n, r); });
  return r;
}

TEST(GatewayFuzz, DamagedStreamsSplitAnywhereGiveTheSameFrames) {
  uint8_t fixed[8];
  GetGwFixedKey(fixed);
  const Bytes inner = Reply(GW_RTN_ORDER | 1, sizeof(ST_GwOrderReport));
  Bytes envelope(GwEnvelopeSize(inner.size()));
  GwSealEnvelope(inner.data(), inner.size(), "11112222", fixed, envelope.data());
  Bytes notice = Reply(GW_NOTICE | 1, 13 + 5);
  notice[27] = 2;
  notice[29] = 3;
  const Bytes status = {0x00, 0x82, 31, 0, 0, 0, 8, 0, 3, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                        0,    0,    0,  0, 0, 0, 0, 0, 0, 0};
  Bytes good = {GW_KEEPALIVE};
  for (const Bytes& p : {envelope, notice, Reply(GW_RSP_LOGIN, 12, 12), Reply(GW_RSP_LOGIN | 1, 25),
                         Reply(GW_RSP_ORDER_INSERT | 1, 9), status, envelope}) {
    const Bytes f = Frame(p);
    good.insert(good.end(), f.begin(), f.end());
    good.push_back(GW_KEEPALIVE);
  }
  // Seven payloads were framed. Finding them here shows that the undamaged stream parses, so the
  // rounds below start from real frames.
  ASSERT_EQ(Read(good, {}).frames.size(), 7u);
  std::mt19937 rng(77);
  for (int i = 0; i < 2000; ++i) {
    Bytes bad = good;
    // About half the rounds lose their tail. The new size runs from 0 to the full size, so the
    // stream may become empty, and the flip loop must then stop before it takes a remainder by
    // zero.
    if (rng() % 2) bad.resize(rng() % (bad.size() + 1));
    for (int k = 1 + int(rng() % 3); k > 0 && !bad.empty(); --k) bad[rng() % bad.size()] ^= uint8_t(1u << (rng() % 8));
    const std::vector<size_t> cuts = RandomCuts(bad.size(), rng);
    // What a damaged stream should yield is not known beforehand, so the read in one piece is the
    // reference for the split one.
    const Reader whole = Read(bad, {});
    const Reader split = Read(bad, cuts);
    EXPECT_EQ(split.frames, whole.frames) << i;
    EXPECT_EQ(split.keepAlives, whole.keepAlives) << i;
  }
}

}  // namespace
