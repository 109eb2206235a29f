// The frame reader on recorded streams split everywhere, and the reply readers on hostile packets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gateway_frames_fixture.h"
#include "tests/support/stream_split.h"
#include "trade/session/gateway_wire.h"

namespace {

// Joins the parts without separators, so a stream can put noise, heads and keep-alives right
// against each other.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Records what the reader reports: "K" for a keep-alive, the payload as text for a frame.
struct Recorder : CGwFrameReader::Listener {
  // Keep-alives and frames share one list, so a comparison also checks their order. A payload of
  // just "K" would look like a keep-alive; the streams here have none.
  std::vector<std::string> events;
  void OnGwKeepAlive() override { events.push_back("K"); }
  void OnGwFrame(std::unique_ptr<uint8_t[]> payload, uint32_t length) override {
    // The length is passed along because the payload has no terminator and may hold any byte.
    events.emplace_back(reinterpret_cast<char*>(payload.get()), length);
  }
};

std::vector<std::string> ReadInPieces(const Bytes& stream, const std::vector<size_t>& cuts) {
  // Reader and recorder are new for each call, so nothing left over from one way of cutting can
  // help or disturb the next.
  CGwFrameReader reader;
  Recorder rec;
  FeedInPieces(stream.data(), stream.size(), cuts, [&](const uint8_t* p, size_t n) { reader.Feed(p, n, rec); });
  return rec.events;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A reply packet: code, own length (default: the real one), then body bytes.
Bytes Reply(uint16_t code, const Bytes& body, int64_t ownLength = -1, uint16_t aux = 0, int16_t errorLength = 0) {
  // ownLength is 64 bits wide so that -1 can mean "the real length" while 0xFFFFFFFF still passes
  // as a length to announce. With -1 an 82-byte body gives 18 + 82 = 100; with 10 the head says 10
  // although 100 bytes follow.
  ST_GwReplyHead head{};
  head.code = code;
  head.length = static_cast<uint32_t>(ownLength < 0 ? sizeof head + body.size() : ownLength);
  head.aux = aux;
  head.errorLength = errorLength;
  Bytes out(sizeof head);
  std::memcpy(out.data(), &head, sizeof head);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace

TEST(GatewayFrameReader, RecordedStreamSplitAtEveryOffset) {
  // 0xFB inside a payload or a head (length 4 has complement 0xFFFB) is data; an empty frame is
  // skipped; a keep-alive sits between frames.
  const Bytes stream = Cat({Bytes{GW_KEEPALIVE}, Frame(Text("first\xFB")), Frame({}), Bytes{GW_KEEPALIVE},
                            Frame(Text("four")), Frame(Text("second")), Frame(Bytes(3000, 'x'))});
  const std::vector<std::string> expected = {"K", "first\xFB", "K", "four", "second", std::string(3000, 'x')};
  EXPECT_EQ(ReadInPieces(stream, {}), expected);
  // Each cut gives two pieces, from one byte before it to one byte after it, so every boundary
  // inside a head, a payload or between frames is met once. The assertion stops at the first bad
  // cut instead of reporting thousands.
  for (size_t cut = 1; cut < stream.size(); ++cut) ASSERT_EQ(ReadInPieces(stream, {cut}), expected) << cut;
  std::vector<size_t> every;
  for (size_t i = 1; i < stream.size(); ++i) every.push_back(i);
  // One byte per feed: the reader has to build up heads and the 3000-byte payload entirely from
  // kept state.
  EXPECT_EQ(ReadInPieces(stream, every), expected);
}

TEST(GatewayFrameReader, ResynchronisesAfterGarbage) {
  Bytes badComplement = Frame(Text("lost"));
  // One flipped bit makes the length and its complement disagree, so the head is refused and
  // "lost" must not come out, neither as a frame nor as part of one.
  badComplement[1] ^= 0x01;
  // The stray mark stands right before the mark of the "again" frame. A reader that threw away a
  // whole head's worth of bytes after a false mark would swallow the true one, so it has to look
  // again from the next byte.
  const Bytes stream = Cat({Text("noise"), Bytes{GW_FRAME_MARK, 0x00}, badComplement, Frame(Text("found")),
                            Bytes{0x00, GW_FRAME_MARK}, Frame(Text("again"))});
  const std::vector<std::string> expected = {"found", "again"};
  for (size_t cut = 1; cut < stream.size(); ++cut) ASSERT_EQ(ReadInPieces(stream, {cut}), expected) << cut;
}

// The gateway may send several keep-alives in a row: every 0xFB at a frame boundary is one.
TEST(GatewayFrameReader, EveryKeepAliveAtABoundaryCounts) {
  // The head announces two payload bytes, so the 0xFB behind it is data although the three before
  // the head, the same byte, are keep-alives. Only the position decides.
  Bytes head(kGwFrameHeadSize);
  GwPutFrameHead(2, head.data());
  const Bytes stream = Cat({Bytes{GW_KEEPALIVE, GW_KEEPALIVE, GW_KEEPALIVE}, head, Bytes{GW_KEEPALIVE, 'z'}});
  // The hex escape ends before 'z', which is no hex digit, so this is the two bytes 0xFB and 'z'.
  EXPECT_EQ(ReadInPieces(stream, {}), (std::vector<std::string>{"K", "K", "K", "\xFBz"}));
}

TEST(GatewayFrameReader, HugeFrameLengthIsNotAllocated) {
  // A consistent head announcing almost 4 GiB is taken for damage, not allocated.
  Bytes huge(kGwFrameHeadSize);
  GwPutFrameHead(0xFFFFFFF0u, huge.data());
  uint32_t n = 0;
  EXPECT_FALSE(GwIsFrameHead(huge.data(), &n));
  Bytes atCap(kGwFrameHeadSize);
  // The cap itself is still accepted, so the limit is inclusive.
  GwPutFrameHead(kGwMaxFrameLength, atCap.data());
  EXPECT_TRUE(GwIsFrameHead(atCap.data(), &n));
  EXPECT_EQ(n, kGwMaxFrameLength);
  // After the refused head the reader must go on searching. If it believed the length, it would
  // wait for almost 4 GiB and "after" would not be seen.
  const Bytes stream = Cat({huge, Frame(Text("after"))});
  EXPECT_EQ(ReadInPieces(stream, {}), (std::vector<std::string>{"after"}));
}

TEST(GatewayFrameReader, ResetDropsPartialFrame) {
  CGwFrameReader reader;
  Recorder rec;
  const Bytes f = Frame(Text("payload"));
  // Nine bytes leave the frame unfinished, so the reader is not idle. Without the reset, the bytes
  // of the next frame would be taken as the missing rest of this one.
  reader.Feed(f.data(), 9, rec);
  EXPECT_FALSE(reader.IsIdle());
  reader.Reset();
  EXPECT_TRUE(reader.IsIdle());
  const Bytes next = Frame(Text("fresh"));
  reader.Feed(next.data(), next.size(), rec);
  EXPECT_EQ(rec.events, (std::vector<std::string>{"fresh"}));
}

TEST(GatewayReplies, WellFormedBodies) {
  // 25 body bytes behind the 18 of the head make the 43 passed below. The name starts at body
  // offset 0 and the trading day lies at 21, unaligned, hence the memcpy. The bytes after the
  // eight copied stay zero and end the name.
  Bytes login(25, 0);
  std::memcpy(login.data(), "Zhang San", 8);
  const int32_t day = 20260105;
  std::memcpy(login.data() + 21, &day, 4);
  GwRspLogin rl;
  ASSERT_TRUE(GwReadRspLogin(Reply(GW_RSP_LOGIN | 1, login).data(), 43, &rl));
  EXPECT_STREQ(rl.accountName, "Zhang Sa");
  EXPECT_EQ(rl.tradingDay, day);

  // Little-endian fields: 0x10 0x27 0 0 is 0x2710 = 10000, then the status byte, then 0x12345678.
  // Nine bytes and the head make 27. The flags come from the low byte of aux, so 0x0103 gives
  // 0x03.
  Bytes ins = {0x10, 0x27, 0, 0, 'a', 0x78, 0x56, 0x34, 0x12};
  GwRspOrderInsert ri;
  ASSERT_TRUE(GwReadRspOrderInsert(Reply(GW_RSP_ORDER_INSERT | 1, ins, -1, 0x0103).data(), 27, &ri));
  EXPECT_EQ(ri.flags, 0x03);
  EXPECT_EQ(ri.orderNo, 10000);
  EXPECT_EQ(ri.status, 'a');
  EXPECT_EQ(ri.statusTime, 0x12345678);

  // The fixed part is 13 bytes, with the title length at 9 and the text length at 11. Title and
  // text follow without terminators, so the lengths 2 and 3 split "Tiabc" into "Ti" and "abc".
  Bytes notice(13, 0);
  const int16_t t = 2, n = 3;
  std::memcpy(notice.data() + 9, &t, 2);
  std::memcpy(notice.data() + 11, &n, 2);
  notice.insert(notice.end(), {'T', 'i', 'a', 'b', 'c'});
  GwNotice nt;
  const Bytes np = Reply(GW_NOTICE | 1, notice);
  ASSERT_TRUE(GwReadNotice(np.data(), np.size(), &nt));
  EXPECT_EQ(nt.title, "Ti");
  EXPECT_EQ(nt.text, "abc");

  std::string text;
  // The code lacks the success bit and errorLength is 12, exactly the length of the text.
  const Bytes err = Reply(GW_RSP_LOGIN, Text("bad password"), -1, 0, 12);
  ASSERT_TRUE(GwReadErrorText(err.data(), err.size(), &text));
  EXPECT_EQ(text, "bad password");

  // A status packet has a short head of six bytes, code 0x8200 and length 31. Five state bytes
  // follow at 6 to 10, then five four-byte clocks from 11: 6 + 5 + 20 = 31. So states[4] is the
  // byte at 10, and the 0x44 at 11 is the low byte of clocks[0].
  Bytes status = {0x00, 0x82, 31, 0, 0, 0, 8, 0, 3, 0, 1};
  status.resize(31, 0);
  status[11] = 0x44;
  GwStatus st;
  ASSERT_TRUE(GwReadStatus(status.data(), status.size(), &st));
  EXPECT_EQ(st.subCode, GW_STATUS_STATES);
  EXPECT_EQ(st.states[0], 8);
  EXPECT_EQ(st.states[4], 1);
  EXPECT_EQ(st.clocks[0], 0x44u);
  // Code 0x8280 is the form for one exchange: eight bytes, with the exchange at 6 and its new
  // state at 7.
  const Bytes exch = {0x80, 0x82, 8, 0, 0, 0, 2, 9};
  ASSERT_TRUE(GwReadStatus(exch.data(), exch.size(), &st));
  EXPECT_EQ(st.exchange, 2);
  EXPECT_EQ(st.newState, 9);
}

// A reader refuses what is short, announces more than arrived, or points past its own end,
// and leaves the output as it was.
TEST(GatewayReplies, ShortAndHostilePacketsAreRefused) {
  // The body is all zeros, so the lengths in a notice and the exchange index of a trading code
  // read as valid zeros. For the readers below, the packet length alone then decides.
  const Bytes report(sizeof(ST_GwOrderReport), 0);
  struct Case {
    const char* name;
    Bytes packet;
    size_t received;  // 0 = the whole packet
  };
  const Case cases[] = {
      {"shorter than a head", Bytes(17, 0), 0},
      {"own length past received", Reply(GW_RTN_ORDER | 1, report, 100000), 0},
      {"own length below head", Reply(GW_RTN_ORDER | 1, report, 10), 0},
      {"body cut by own length", Reply(GW_RTN_ORDER | 1, report, 18 + 81), 0},
      {"body cut by received", Reply(GW_RTN_ORDER | 1, report), 99},
      {"huge own length", Reply(GW_RTN_ORDER | 1, report, 0xFFFFFFFFll), 0},
  };
  // Each reader needs the packet's own length to cover its body and to lie within what arrived.
  struct Reader {
    const char* name;
    // Head plus fixed body: an order report is 18 + 82 = 100, a login 18 + 25 = 43. A trading code
    // or a settlement needs no more than the head.
    uint32_t need;
    bool (*read)(const uint8_t*, size_t);
  };
  const Reader readers[] = {
      {"order report", 100, [](const uint8_t* p, size_t n) { ST_GwOrderReport r; return GwReadBody(p, n, &r); }},
      {"trade report", 84, [](const uint8_t* p, size_t n) { ST_GwTradeReport r; return GwReadBody(p, n, &r); }},
      {"funds", 119, [](const uint8_t* p, size_t n) { ST_GwFundsRec r; return GwReadBody(p, n, &r); }},
      {"position", 123, [](const uint8_t* p, size_t n) { ST_GwPositionRec r; return GwReadBody(p, n, &r); }},
      {"position side", 99, [](const uint8_t* p, size_t n) { ST_GwPositionSide r; return GwReadBody(p, n, &r); }},
      {"login", 43, [](const uint8_t* p, size_t n) { GwRspLogin r; return GwReadRspLogin(p, n, &r); }},
      {"insert", 27, [](const uint8_t* p, size_t n) { GwRspOrderInsert r; return GwReadRspOrderInsert(p, n, &r); }},
      {"notice", 31, [](const uint8_t* p, size_t n) { GwNotice r; return GwReadNotice(p, n, &r); }},
      {"trading code", 18, [](const uint8_t* p, size_t n) { GwTradingCode r; return GwReadTradingCode(p, n, &r); }},
      {"settlement", 18, [](const uint8_t* p, size_t n) { std::string r; return GwReadSettlement(p, n, &r); }},
  };
  for (const Case& c : cases) {
    const size_t n = c.received ? c.received : c.packet.size();
    uint32_t own = 0;
    // The own length sits at offset 2, unaligned, and is read here without the code under test.
    if (c.packet.size() >= 6) std::memcpy(&own, c.packet.data() + 2, 4);
    for (const Reader& r : readers) {
      // The packet's code plays no part, so a shorter reader may accept an order report packet.
      // With own length 99 of 100 received, the order report reader refuses but the position side
      // reader, which needs 99, accepts. With 99 received and own length 100, all refuse.
      const bool fits = n >= 18 && own >= r.need && own <= n;
      EXPECT_EQ(r.read(c.packet.data(), n), fits) << c.name << " / " << r.name;
    }
    ST_GwOrderReport out;
    // No case holds a full order report, so the read must fail each time, and the 0x5C pattern
    // shows that the failed read did not write to the output.
    std::memset(&out, 0x5C, sizeof out);
    EXPECT_FALSE(GwReadBody(c.packet.data(), n, &out)) << c.name;
    EXPECT_EQ(out.exchange, 0x5C) << c.name;
  }

  // Lengths inside a body that point past the packet.
  Bytes notice(13, 0);
  // The notice ends with its 13 fixed bytes, so nothing stands behind the lengths. The text length
  // is first far too large, then negative, and both must be refused.
  const int16_t t = 2, big = 30000, neg = -1;
  std::memcpy(notice.data() + 9, &t, 2);
  std::memcpy(notice.data() + 11, &big, 2);
  GwNotice nt;
  Bytes p = Reply(GW_NOTICE | 1, notice);
  EXPECT_FALSE(GwReadNotice(p.data(), p.size(), &nt));
  std::memcpy(notice.data() + 11, &neg, 2);
  p = Reply(GW_NOTICE | 1, notice);
  EXPECT_FALSE(GwReadNotice(p.data(), p.size(), &nt));
  std::string text;
  p = Reply(GW_RSP_LOGIN, Text("abc"), -1, 0, 400);
  EXPECT_FALSE(GwReadErrorText(p.data(), p.size(), &text));
  // A negative length turns into a huge one when it is converted to an unsigned size, so it must
  // be refused before use.
  p = Reply(GW_RSP_LOGIN, Text("abc"), -1, 0, -3);
  EXPECT_FALSE(GwReadErrorText(p.data(), p.size(), &text));
  GwStatus st;
  // The five states are there but just one byte of the clocks, 12 bytes where this form needs 31.
  // The next packet is complete for its form but announces 50 bytes where 8 arrived.
  const Bytes shortStates = {0x00, 0x82, 12, 0, 0, 0, 1, 1, 1, 1, 1, 0};
  EXPECT_FALSE(GwReadStatus(shortStates.data(), shortStates.size(), &st));
  const Bytes statusPast = {0x80, 0x82, 50, 0, 0, 0, 2, 9};
  EXPECT_FALSE(GwReadStatus(statusPast.data(), statusPast.size(), &st));
}

// Clearing bits 0 and 2 of every code once made 0x8504 an order report and 0x4001 a funds answer.
TEST(GatewayReplies, UnknownCodesAreNotFoldedOntoKnownOnes) {
  // Code received and base code expected. Bit 0 is the success bit and drops out. The side bit
  // drops out for positions alone: on an order report it makes the code unknown.
  const std::pair<uint16_t, uint16_t> cases[] = {
      {GW_RTN_ORDER, GW_RTN_ORDER},
      {GW_RTN_ORDER | 1, GW_RTN_ORDER},
      {GW_RSP_QRY_POSITIONS | GW_POSITION_SIDE_BIT | 1, GW_RSP_QRY_POSITIONS},
      {GW_RSP_QRY_POSITIONS | GW_POSITION_SIDE_BIT, GW_RSP_QRY_POSITIONS},
      {GW_STATUS | 0x80, GW_STATUS},
      {GW_STATUS | 16, GW_STATUS},
      {GW_SETTLEMENT | 1, GW_SETTLEMENT},
      {GW_RTN_ORDER | GW_POSITION_SIDE_BIT, kGwUnknownCode},
      {GW_RTN_TRADE | 0x0005, kGwUnknownCode},
      {GW_RSP_QRY_FUNDS | 0x0002, kGwUnknownCode},
      {0x8A00, kGwUnknownCode},
      {GW_QRY_FUNDS | 1, kGwUnknownCode},  // a request code is never an answer
      {GW_LOGIN, kGwUnknownCode},
      {0x0000, kGwUnknownCode},
  };
  // The code is printed in hex if the bases differ.
  for (const auto& [code, base] : cases) EXPECT_EQ(GwBaseCode(code), base) << std::hex << code;
}

// An index of 5 or more once came back as it stood and addressed five-entry tables past their end.
TEST(GatewayReplies, ExchangeIndexAboveFourIsDropped) {
  // 4 is the last index the five-entry tables hold and 5 the first past them; 255 is the largest a
  // byte can carry.
  for (uint8_t index : {0, 4, 5, 7, 255}) {
    const bool valid = index < kGwExchangeCount;
    GwTradingCode code;
    // The index goes into the high byte of aux and '3' into the low one: index 4 gives 0x0433.
    const Bytes tc = Reply(GW_TRADING_CODE | 1, {}, -1, static_cast<uint16_t>('3' | index << 8));
    EXPECT_EQ(GwReadTradingCode(tc.data(), tc.size(), &code), valid) << +index;
    if (valid) {
      EXPECT_EQ(code.exchangeIndex, index);
    }
    GwStatus st;
    const Bytes exch = {0x80, 0x82, 8, 0, 0, 0, index, 8};
    EXPECT_EQ(GwReadStatus(exch.data(), exch.size(), &st), valid) << +index;
  }
}
