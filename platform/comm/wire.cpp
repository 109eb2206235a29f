/*
 * Builds and parses the frames of a byte stream: a little-endian uint32 length, a type byte and
 * the payload. The encoders lay out a payload field by field and pass it to EncodeFrame; the
 * decoders take a bare payload and check its size before reading. FrameReader sits between stream
 * and decoders, keeping its position across calls so that frames may arrive in pieces. Encoder and
 * decoder of a message share offsets and must change together.
 */
#include "platform/comm/wire.h"

#include "platform/afx/bytes.h"

#include <algorithm>
#include <cstring>

namespace wire {

namespace {

// Appends raw bytes, including any zero bytes, as the length is given explicitly.
void PutBytes(std::string& out, const void* p, size_t n) { out.append(static_cast<const char*>(p), n); }

}  // namespace

// The length counts the type byte but not itself: a 2-byte payload gives length 3 and 7 bytes in
// all.
std::string EncodeFrame(uint8_t type, const void* payload, size_t size) {
  std::string out;
  out.reserve(5 + size);
  AppendLE<uint32_t>(out, static_cast<uint32_t>(size + 1));
  AppendLE<uint8_t>(out, type);
  PutBytes(out, payload, size);
  return out;
}

// challenge -> uint16 version
std::string EncodeChallenge(const Challenge& c) {
  std::string p;
  AppendLE(p, c.version);
  return EncodeFrame(kChallenge, p.data(), p.size());
}

// Only the size is checked; whether the version is acceptable is left to the caller.
bool DecodeChallenge(const uint8_t* p, size_t n, Challenge& out) {
  if (n != 2) return false;
  out.version = LoadLE<uint16_t>(p);
  return true;
}

// login -> int32 client version, client-first message
std::string EncodeLogin(const Login& l) {
  std::string p;
  AppendLE(p, l.clientVersion);
  p += l.clientFirst;
  return EncodeFrame(kLogin, p.data(), p.size());
}

bool DecodeLogin(const uint8_t* p, size_t n, Login& out) {
  // The size test must come first, or n - 4 would wrap around. Exactly 4 bytes also fail, as the
  // message after the version may not be empty. On failure out is left untouched.
  if (n < 4 || !DecodeScramMessage(p + 4, n - 4, out.clientFirst)) return false;
  out.clientVersion = LoadLE<int32_t>(p);
  return true;
}

// The message goes out without a terminator or length of its own; the frame length delimits it.
std::string EncodeScramMessage(FrameType type, std::string_view message) {
  return EncodeFrame(type, message.data(), message.size());
}

// scram message -> 1 .. kScramMaxMessage bytes
bool DecodeScramMessage(const uint8_t* p, size_t n, std::string& out) {
  if (n == 0 || n > kScramMaxMessage) return false;
  out.assign(reinterpret_cast<const char*>(p), n);
  return true;
}

// login ok -> int16 server day, int32 current version, int32 lowest version
std::string EncodeLoginOk(const LoginOk& ok) {
  std::string p;
  AppendLE(p, ok.serverDay);
  AppendLE(p, ok.curVersion);
  AppendLE(p, ok.minVersion);
  return EncodeFrame(kLoginOk, p.data(), p.size());
}

bool DecodeLoginOk(const uint8_t* p, size_t n, LoginOk& out) {
  // The three fields take 2 + 4 + 4 bytes, which gives the offsets 0, 2 and 6 below.
  if (n != 10) return false;
  out.serverDay = LoadLE<int16_t>(p);
  out.curVersion = LoadLE<int32_t>(p + 2);
  out.minVersion = LoadLE<int32_t>(p + 6);
  return true;
}

// refused -> int32 reason, uint8 t, text[t]
std::string EncodeLoginRefused(const LoginRefused& r) {
  std::string p;
  AppendLE(p, r.reason);
  // Longer text is cut to kMaxRefusalText, which fits the one-byte length that follows.
  size_t t = r.text.size() < kMaxRefusalText ? r.text.size() : kMaxRefusalText;
  AppendLE<uint8_t>(p, static_cast<uint8_t>(t));
  p.append(r.text, 0, t);
  return EncodeFrame(kLoginRefused, p.data(), p.size());
}

bool DecodeLoginRefused(const uint8_t* p, size_t n, LoginRefused& out) {
  if (n < 5) return false;
  size_t t = p[4];
  // The length byte must account for the payload exactly: t = 3 needs 8 bytes, and neither missing
  // nor extra bytes pass.
  if (t > kMaxRefusalText || n != 5 + t) return false;
  out.reason = LoadLE<int32_t>(p);
  out.text.assign(reinterpret_cast<const char*>(p + 5), t);
  // The text goes on as a C string: keep it whole and stop at an embedded NUL.
  out.text.resize(std::strlen(out.text.c_str()));
  return true;
}

// Each round of the loop consumes what one state can use, so a single call may finish several
// frames or only part of a length field.
bool FrameReader::Feed(const uint8_t* data, size_t n, const std::function<void(const Frame&)>& onFrame,
                       const std::function<void(const Frame&)>& onPartial) {
  size_t pos = 0;
  while (pos < n && state_ != State::kBroken) {
    switch (state_) {
      case State::kLength: {
        // At most the missing length bytes are taken; after 3 of 4 have arrived, the next call
        // takes one.
        size_t take = std::min(n - pos, sizeof lengthBytes_ - have_);
        std::memcpy(lengthBytes_ + have_, data + pos, take);
        have_ += take;
        pos += take;
        if (have_ < sizeof lengthBytes_) break;
        bodyLength_ = LoadLE<uint32_t>(lengthBytes_);
        have_ = 0;
        // The limit is read here, once per frame, so a later SetMaxBody leaves a frame already
        // under way alone. Length 0 is refused because the type byte is always counted, and
        // bodyLength_ - 1 would wrap.
        state_ = (bodyLength_ == 0 || bodyLength_ > maxBody_) ? State::kBroken : State::kType;
        break;
      }
      case State::kType:
        frame_.type = data[pos++];
        // The frame is complete when the buffer's own size is reached, so a payload source must
        // return a buffer of exactly the size asked for.
        frame_.payload = source_ ? source_(bodyLength_ - 1) : std::make_shared<std::vector<uint8_t>>(bodyLength_ - 1);
        frame_.received = 0;
        state_ = State::kPayload;
        break;
      case State::kPayload: {
        size_t take = std::min(n - pos, frame_.payload->size() - frame_.received);
        std::memcpy(frame_.payload->data() + frame_.received, data + pos, take);
        frame_.received += take;
        pos += take;
        break;
      }
      case State::kBroken:
        break;
    }
    // Tested after every step, not only after payload bytes, so a frame of length 1 is delivered
    // as soon as its type is read.
    if (state_ == State::kPayload && frame_.received == frame_.payload->size()) {
      // The frame is moved out and the state reset before the callback runs. The receiver may keep
      // the payload, and a limit set in onFrame already covers the next frame in the same input.
      Frame done = std::move(frame_);
      frame_ = Frame{};
      state_ = State::kLength;
      onFrame(done);
    }
  }
  if (state_ == State::kBroken) return false;
  // A frame of which only the type has arrived is not reported, as it has no payload bytes to show
  // yet.
  if (state_ == State::kPayload && frame_.received > 0 && onPartial) onPartial(frame_);
  return true;
}

}  // namespace wire
