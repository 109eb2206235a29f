// The quote connection's wire: length-prefixed frames, a SCRAM-SHA-256 login, keep-alive, packets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/scram.h"

namespace wire {

// The body (type byte and payload) of a frame is at most this long.
constexpr uint32_t kMaxFrameBody = 16u << 20;
// Before the login is accepted the server may claim no more than its login frames need, so a
// hostile server cannot make the client allocate a large frame before it proved itself.
constexpr uint32_t kMaxLoginFrameBody = 1024;
constexpr uint16_t kProtocolVersion = 2;
constexpr size_t kMaxRefusalText = 200;
constexpr size_t kReqHeadSize = 12;
// The largest login frame: type, client version and the longest SCRAM message.
static_assert(1 + 4 + kScramMaxMessage <= kMaxLoginFrameBody);

enum FrameType : uint8_t {
  kChallenge = 0x01,
  kLogin = 0x02,
  kLoginOk = 0x03,
  kLoginRefused = 0x04,
  kKeepAlive = 0x05,
  kKeepAliveAck = 0x06,
  kServerFirst = 0x07,
  kClientFinal = 0x08,
  kServerFinal = 0x09,
  kPacket = 0x10,
};

struct Challenge {
  uint16_t version = kProtocolVersion;
};

// The login opens the SCRAM exchange: the client version and the client-first message.
struct Login {
  int32_t clientVersion = 0;
  std::string clientFirst;
};

struct LoginOk {
  int16_t serverDay = 0;
  int32_t curVersion = 0;
  int32_t minVersion = 0;
};

struct LoginRefused {
  int32_t reason = 0;
  std::string text;  // GBK
};

constexpr int32_t kRefusedBadCredentials = 1;

std::string EncodeFrame(uint8_t type, const void* payload, size_t size);
std::string EncodeChallenge(const Challenge& c);
std::string EncodeLogin(const Login& l);
// server-first, client-final and server-final: the payload is the SCRAM message itself.
std::string EncodeScramMessage(FrameType type, std::string_view message);
std::string EncodeLoginOk(const LoginOk& ok);
std::string EncodeLoginRefused(const LoginRefused& r);

// Payload decoders (the type byte already taken); false for a payload of the wrong shape.
bool DecodeChallenge(const uint8_t* p, size_t n, Challenge& out);
bool DecodeLogin(const uint8_t* p, size_t n, Login& out);
bool DecodeScramMessage(const uint8_t* p, size_t n, std::string& out);
bool DecodeLoginOk(const uint8_t* p, size_t n, LoginOk& out);
bool DecodeLoginRefused(const uint8_t* p, size_t n, LoginRefused& out);

// A frame being received or complete; payload is sized for the whole frame from the start and its
// first `received` bytes are final, so a holder of the pointer may read them while more arrive.
struct Frame {
  uint8_t type = 0;
  std::shared_ptr<std::vector<uint8_t>> payload;
  size_t received = 0;
};

// Splits a byte stream into frames; input split at any byte gives the same frames.
class FrameReader {
 public:
  explicit FrameReader(uint32_t maxBody = kMaxFrameBody) : maxBody_(maxBody) {}
  // Takes effect from the next frame's length on, also when called from onFrame.
  void SetMaxBody(uint32_t maxBody) { maxBody_ = maxBody; }
  // Where each frame's payload buffer of the given size comes from; a new one when unset.
  using PayloadSource = std::function<std::shared_ptr<std::vector<uint8_t>>(size_t)>;
  void SetPayloadSource(PayloadSource source) { source_ = std::move(source); }

  // Calls onFrame for every frame completed by these bytes and, when a frame is left incomplete,
  // onPartial once for it. False when a length is 0 or above the limit: the stream is then broken
  // and every later call fails.
  bool Feed(const uint8_t* data, size_t n, const std::function<void(const Frame&)>& onFrame,
            const std::function<void(const Frame&)>& onPartial = {});

 private:
  enum class State { kLength, kType, kPayload, kBroken };
  uint32_t maxBody_;
  State state_ = State::kLength;
  uint8_t lengthBytes_[4] = {};
  size_t have_ = 0;
  uint32_t bodyLength_ = 0;
  Frame frame_;
  PayloadSource source_;
};

}  // namespace wire
