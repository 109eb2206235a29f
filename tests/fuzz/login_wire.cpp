// The quote connection's frame reader, login payload decoders and the server's SCRAM parsers: a
// stream fed whole and fed in small pieces gives the same frames, every payload that decodes encodes
// back to the same bytes, and every payload is offered to the server as client-first and as
// client-final.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "platform/net/scram.h"
#include "platform/comm/wire.h"

namespace {

struct Seen {
  std::vector<std::string> frames;  // type byte then payload
  bool ok = true;
};

// The reader allocates the length a head gives; a limit above the longest input keeps runs fast and
// still reaches the frames left partial and the lengths over the limit.
constexpr uint32_t kMaxBody = 1u << 13;

Seen Read(const uint8_t* data, size_t size, bool inPieces) {
  Seen seen;
  wire::FrameReader reader(kMaxBody);
  auto onFrame = [&](const wire::Frame& f) {
    FUZZ_CHECK(f.received == f.payload->size());
    std::string s(1, static_cast<char>(f.type));
    s.append(reinterpret_cast<const char*>(f.payload->data()), f.payload->size());
    seen.frames.push_back(std::move(s));
  };
  auto onPartial = [&](const wire::Frame& f) { FUZZ_CHECK(f.received < f.payload->size()); };
  size_t pos = 0, piece = 1;
  while (pos < size && seen.ok) {
    size_t n = inPieces ? std::min(piece, size - pos) : size - pos;
    seen.ok = reader.Feed(data + pos, n, onFrame, onPartial);
    pos += n;
    piece = piece % 7 + 1;
  }
  return seen;
}

void CheckPayload(uint8_t type, const uint8_t* p, size_t n) {
  std::string frame = wire::EncodeFrame(type, p, n);
  switch (type) {
    case wire::kChallenge: {
      wire::Challenge c;
      if (wire::DecodeChallenge(p, n, c)) FUZZ_CHECK(wire::EncodeChallenge(c) == frame);
      break;
    }
    case wire::kLogin: {
      wire::Login l;
      if (wire::DecodeLogin(p, n, l)) FUZZ_CHECK(wire::EncodeLogin(l) == frame);
      break;
    }
    case wire::kServerFirst:
    case wire::kClientFinal:
    case wire::kServerFinal: {
      std::string m;
      if (wire::DecodeScramMessage(p, n, m))
        FUZZ_CHECK(wire::EncodeScramMessage(static_cast<wire::FrameType>(type), m) == frame);
      break;
    }
    case wire::kLoginOk: {
      wire::LoginOk ok;
      if (wire::DecodeLoginOk(p, n, ok)) FUZZ_CHECK(wire::EncodeLoginOk(ok) == frame);
      break;
    }
    case wire::kLoginRefused: {
      wire::LoginRefused r;
      // The text stops at an embedded NUL, so only a text without one comes back whole.
      if (wire::DecodeLoginRefused(p, n, r) && std::memchr(p + 5, 0, n - 5) == nullptr)
        FUZZ_CHECK(wire::EncodeLoginRefused(r) == frame);
      break;
    }
    default:
      break;
  }
}

// The client's half runs PBKDF2 on every server-first, too slow to fuzz; its parsers have their
// hostile tables in the unit tests. The server's verifier is derived once.
void CheckServerScram(const uint8_t* p, size_t n) {
  static const ScramVerifier verifier = DeriveScramVerifier("demo", "fuzz-salt", kScramMinIterations);
  const std::string_view text(reinterpret_cast<const char*>(p), n);
  ScramServer first;
  first.TakeClientFirst(text);
  ScramServer server;
  if (server.TakeClientFirst("n,,n=demo,r=fuzzclientnonce") != nullptr) return;
  server.ServerFirst(verifier, "fuzzservernonce");
  std::string serverFinal;
  if (server.TakeClientFinal(text, serverFinal) == ScramServer::Check::kProven) FUZZ_CHECK(!serverFinal.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Seen whole = Read(data, size, false);
  Seen pieces = Read(data, size, true);
  FUZZ_CHECK(whole.ok == pieces.ok);
  FUZZ_CHECK(whole.frames == pieces.frames);
  for (const std::string& f : whole.frames) {
    // Each decoder gets every payload, whatever its frame type, as a damaged type byte would do.
    const uint8_t* p = reinterpret_cast<const uint8_t*>(f.data()) + 1;
    for (uint8_t type : {wire::kChallenge, wire::kLogin, wire::kServerFirst, wire::kClientFinal, wire::kServerFinal,
                         wire::kLoginOk, wire::kLoginRefused})
      CheckPayload(type, p, f.size() - 1);
    CheckServerScram(p, f.size() - 1);
  }
  return 0;
}
