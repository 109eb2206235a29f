/*
 * Packs packets for the wire and unpacks them. A sealed packet carries its session key enciphered
 * under the fixed key, then the body enciphered under that session key, with a checksum over both.
 * The socket helpers loop until the whole count has moved, since one call may move less.
 */
#include "sim/gateway_codec.h"

#include <nettle/des.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace sim {

// Starts from 0 and skips the final inversion, so its values differ from the usual CRC-32 of the
// same bytes.
uint32_t GatewayCrc(const uint8_t* data, size_t length) {
  static const auto table = [] {
    std::vector<uint32_t> t(256);
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB08320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t crc = 0;
  for (size_t i = 0; i < length; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

Bytes GatewayFrame(const Bytes& payload) {
  const auto n = static_cast<uint32_t>(payload.size());
  Bytes out = {0xFD};
  // The low 16 bits of the length, inverted: 5 bytes give 0xFFFA.
  Poke<uint16_t>(out, 1, static_cast<uint16_t>(~n));
  Poke<uint32_t>(out, 3, n);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

namespace {

void Crypt(bool encrypt, const uint8_t* key, const uint8_t* in, size_t n, uint8_t* out) {
  des_ctx ctx;
  des_set_key(&ctx, key);
  if (encrypt)
    des_encrypt(&ctx, n, out, in);
  else
    des_decrypt(&ctx, n, out, in);
}

}  // namespace

bool GatewayOpen(const Bytes& env, const std::string& fixedKey, Bytes* plain) {
  if (env.size() < 18 || env[0] != 0xFF || env[1] != 0xFF || fixedKey.size() != 8) return false;
  const auto total = Peek<int32_t>(env, 2);
  if (total < 18 || static_cast<size_t>(total) > env.size()) return false;
  if (GatewayCrc(env.data() + 10, total - 10) != Peek<uint32_t>(env, 6)) return false;
  uint8_t key[8];
  Crypt(false, reinterpret_cast<const uint8_t*>(fixedKey.data()), env.data() + 10, 8, key);
  // Whole 8-byte DES blocks only: a total of 45 leaves 27 bytes, of which 24 are deciphered.
  const size_t n = (total - 18) / 8 * 8;
  plain->assign(n, 0);
  if (n) Crypt(false, key, env.data() + 18, n, plain->data());
  return true;
}

Bytes GatewaySeal(const Bytes& plain, const std::string& sessionKey, const std::string& fixedKey) {
  Bytes padded = plain;
  // Zero padding, 13 bytes to 16; the envelope does not record it, so the reader needs the
  // packet's own length.
  padded.resize((plain.size() + 7) / 8 * 8, 0);
  Bytes out(18 + padded.size(), 0);
  out[0] = out[1] = 0xFF;
  Crypt(true, reinterpret_cast<const uint8_t*>(sessionKey.data()), padded.data(), padded.size(), out.data() + 18);
  Crypt(true, reinterpret_cast<const uint8_t*>(fixedKey.data()), reinterpret_cast<const uint8_t*>(sessionKey.data()),
        8, out.data() + 10);
  Poke<int32_t>(out, 2, static_cast<int32_t>(out.size()));
  // Comes last, as it covers the enciphered key and body.
  Poke<uint32_t>(out, 6, GatewayCrc(out.data() + 10, out.size() - 10));
  return out;
}

bool ReadExactly(int fd, uint8_t* out, size_t n) {
  while (n > 0) {
    const ssize_t got = ::recv(fd, out, n, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    out += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

bool WriteAll(int fd, const uint8_t* data, size_t n) {
  while (n > 0) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that would
    // end the process.
    const ssize_t put = ::send(fd, data, n, MSG_NOSIGNAL);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    n -= static_cast<size_t>(put);
  }
  return true;
}

}  // namespace sim
