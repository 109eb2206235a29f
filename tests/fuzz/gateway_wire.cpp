// The trading gateway's frame reader, envelope and reply readers: a stream fed whole and fed in small
// pieces gives the same events; every frame goes through the envelope and every reply reader, as a
// damaged code could send it to any of them; a sealed payload opens to itself.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "trade/session/gateway_cipher.h"
#include "trade/session/gateway_crc.h"
#include "trade/session/gateway_wire.h"

namespace {

// Every event as one string: 'K' a keep-alive, 'S' a skipped byte, 'F', the length and the payload.
struct Recorder : CGwFrameReader::Listener {
  void OnGwKeepAlive() override { events += 'K'; }
  void OnGwSkippedByte() override { events += 'S'; }
  void OnGwFrame(std::unique_ptr<uint8_t[]> payload, uint32_t length) override {
    events += 'F';
    events.append(reinterpret_cast<const char*>(&length), sizeof length);
    events.append(reinterpret_cast<const char*>(payload.get()), length);
    frames.emplace_back(reinterpret_cast<const char*>(payload.get()), length);
  }
  std::string events;
  std::vector<std::string> frames;
};

Recorder Read(const uint8_t* data, size_t size, bool inPieces) {
  CGwFrameReader reader;
  Recorder r;
  size_t pos = 0, piece = 1;
  while (pos < size) {
    size_t n = inPieces ? std::min(piece, size - pos) : size - pos;
    reader.Feed(data + pos, n, r);
    pos += n;
    piece = piece % 11 + 1;
  }
  return r;
}

template <typename T>
void ReadBody(const uint8_t* p, size_t n) {
  T body;
  if (GwReadBody(p, n, &body)) {
    ST_GwReplyHead head;
    FUZZ_CHECK(GwReadReplyHead(p, n, &head) && head.length <= n);
  }
}

// Every reply reader over one packet of exactly n bytes (a heap copy, so AddressSanitizer sees the end).
void ReadReplies(const uint8_t* source, size_t n) {
  std::unique_ptr<uint8_t[]> copy(new uint8_t[n]);
  if (n) std::memcpy(copy.get(), source, n);
  const uint8_t* p = copy.get();
  uint16_t code;
  GwPacketCode(p, n, &code);
  ST_GwReplyHead head;
  if (GwReadReplyHead(p, n, &head)) FUZZ_CHECK(head.length >= sizeof head && head.length <= n);
  std::string text;
  GwReadErrorText(p, n, &text);
  GwReadSettlement(p, n, &text);
  ReadBody<ST_GwOrderReport>(p, n);
  ReadBody<ST_GwTradeReport>(p, n);
  ReadBody<ST_GwFundsRec>(p, n);
  ReadBody<ST_GwPositionRec>(p, n);
  ReadBody<ST_GwPositionSide>(p, n);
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
  GwReadNotice(p, n, &notice);
  GwRspMaxVolume maxVolume;
  GwReadRspMaxVolume(p, n, &maxVolume);
}

const uint8_t kFixedKey[8] = {'1', '2', '3', '4', '5', '6', '7', '8'};
const char kSessionKey[8] = {'8', '7', '6', '5', '4', '3', '2', '1'};

void Envelope(const uint8_t* payload, size_t n) {
  std::vector<uint8_t> received(payload, payload + n);
  if (IsGwEnvelope(received.data(), n)) {
    long plain = GwOpenEnvelope(received.data(), n, kFixedKey);
    FUZZ_CHECK(plain <= static_cast<long>(n));
    if (plain > 0) ReadReplies(received.data(), static_cast<size_t>(plain));
  }
  if (n == 0) return;
  std::vector<uint8_t> sealed(GwEnvelopeSize(n));
  size_t total = GwSealEnvelope(payload, n, kSessionKey, kFixedKey, sealed.data());
  FUZZ_CHECK(total == sealed.size());
  long plain = GwOpenEnvelope(sealed.data(), total, kFixedKey);
  FUZZ_CHECK(plain == static_cast<long>((n + 7) / 8 * 8));
  FUZZ_CHECK(std::memcmp(sealed.data(), payload, n) == 0);
  for (long i = static_cast<long>(n); i < plain; ++i) FUZZ_CHECK(sealed[static_cast<size_t>(i)] == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  BuildCrcTable();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Recorder whole = Read(data, size, false);
  FUZZ_CHECK(whole.events == Read(data, size, true).events);
  for (const std::string& f : whole.frames) {
    const auto* payload = reinterpret_cast<const uint8_t*>(f.data());
    ReadReplies(payload, f.size());
    Envelope(payload, f.size());
  }
  return 0;
}
