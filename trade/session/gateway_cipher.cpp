/*
 * Seals and opens the gateway's enciphered packets and keeps the process-wide fixed key. Sealing
 * enciphers the packet under the session key and the session key under the fixed key, then puts a
 * length and a checksum in front. Opening checks those two first, recovers the peer's session key
 * with the fixed key and deciphers the rest in place. The fixed key sits behind a mutex and is
 * handed out as a copy, while key schedules live in objects that a caller may keep between
 * packets.
 */
#include "trade/session/gateway_cipher.h"

#include <array>
#include <cstring>
#include <mutex>

#include "platform/afx/bytes.h"
#include "platform/afx/profile.h"
#include "platform/afx/random.h"
#include "trade/session/gateway_crc.h"

namespace {

using KeyBytes = std::array<uint8_t, 8>;
static_assert(sizeof kGwFixedKeyDefault == 9, "a DES key of 8 characters");

constexpr KeyBytes KeyOf(const char* text) {
  KeyBytes key{};
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(text[i]);
  return key;
}

std::mutex g_keyMutex;
KeyBytes g_fixedKey = KeyOf(kGwFixedKeyDefault);

}  // namespace

void GetGwFixedKey(uint8_t out[8]) {
  std::lock_guard lock(g_keyMutex);
  std::memcpy(out, g_fixedKey.data(), g_fixedKey.size());
}

bool SetGwFixedKey(const char* text) {
  if (text == nullptr || std::strlen(text) != 8) return false;
  for (int i = 0; i < 8; ++i)
    if (text[i] < 0x21 || text[i] > 0x7E) return false;
  std::lock_guard lock(g_keyMutex);
  std::memcpy(g_fixedKey.data(), text, g_fixedKey.size());
  return true;
}

// The 64-byte buffer lets an overlong value arrive with more than 8 characters and be refused,
// instead of being cut down to an acceptable key. A refused value also replaces any key set
// earlier with the default.
bool LoadGwFixedKey(const char* tradeIni) {
  char value[64] = {};
  GetPrivateProfileString(kGwFixedKeySection, kGwFixedKeyEntry, kGwFixedKeyDefault, value, sizeof value, tradeIni);
  if (SetGwFixedKey(value)) return true;
  SetGwFixedKey(kGwFixedKeyDefault);
  return false;
}

bool MakeSessionKey(char out[9]) {
  out[0] = '\0';
  char key[9] = {};
  int n = 0;
  while (n < 8) {
    uint8_t bytes[16];
    if (!FillRandom(bytes, sizeof bytes)) return false;
    // Bytes of 250 and above are dropped, so that every digit is equally likely.
    for (uint8_t b : bytes)
      if (b < 250 && n < 8) key[n++] = static_cast<char>('0' + b % 10);
  }
  std::memcpy(out, key, sizeof key);
  return true;
}

namespace {

size_t EncryptEcb(const des_ctx& ctx, const void* source, size_t length, uint8_t* out) {
  const auto* src = static_cast<const uint8_t*>(source);
  // For length 20, whole is 16, the last 4 bytes go into a zero-filled block and 24 is returned;
  // length 16 gets no extra block.
  const size_t whole = length / 8 * 8;
  if (whole > 0) des_encrypt(&ctx, whole, out, src);
  if (whole < length) {
    uint8_t last[8] = {};
    std::memcpy(last, src + whole, length - whole);
    des_encrypt(&ctx, 8, out + whole, last);
    return whole + 8;
  }
  return whole;
}

size_t DecryptEcb(const des_ctx& ctx, const void* source, size_t length, uint8_t* out) {
  const size_t whole = length / 8 * 8;
  if (whole > 0) des_decrypt(&ctx, whole, out, static_cast<const uint8_t*>(source));
  return whole;
}

}  // namespace

const des_ctx& GwDesKey::For(const uint8_t key[8]) {
  // set_ marks that ctx_ holds a schedule at all; until then key_ means nothing and must not count
  // as a match.
  if (!set_ || std::memcmp(key_, key, 8) != 0) {
    des_set_key(&ctx_, key);  // weak keys still encipher; the gateway does not refuse them either
    std::memcpy(key_, key, 8);
    set_ = true;
  }
  return ctx_;
}

size_t DesEncryptEcb(const void* source, size_t length, const uint8_t key[8], uint8_t* out) {
  GwDesKey k;
  return EncryptEcb(k.For(key), source, length, out);
}

size_t DesDecryptEcb(const void* source, size_t length, const uint8_t key[8], uint8_t* out) {
  GwDesKey k;
  return DecryptEcb(k.For(key), source, length, out);
}

bool IsGwEnvelope(const uint8_t* payload, size_t length) {
  return length >= 2 && payload[0] == 0xFF && payload[1] == 0xFF;
}

size_t GwSealEnvelope(const void* plain, size_t length, const char sessionKey[8], const uint8_t fixedKey[8],
                      uint8_t* out, GwSealKeys* keys) {
  // GwOpenEnvelope reads the total as a signed 32-bit number, so a larger envelope is refused
  // here.
  if (length == 0 || GwEnvelopeSize(length) > 0x7FFFFFFFu) return 0;
  GwSealKeys once;
  GwSealKeys& k = keys ? *keys : once;
  out[0] = 0xFF;
  out[1] = 0xFF;
  const size_t n = EncryptEcb(k.session.For(reinterpret_cast<const uint8_t*>(sessionKey)), plain, length, out + 18);
  EncryptEcb(k.fixed.For(fixedKey), sessionKey, 8, out + 10);
  // The checksum covers everything from offset 10, so both encipherings must be done before it. A
  // 20-byte packet gives n = 24, total = 42 and a checksum over 32 bytes.
  const size_t total = n + kGwEnvelopeHeadSize;
  StoreLE(out + 2, static_cast<uint32_t>(total));
  StoreLE<uint32_t>(out + 6, CalcCrc32(out + 10, total - 10));
  return total;
}

long GwOpenEnvelope(uint8_t* payload, size_t length, const uint8_t fixedKey[8], GwOpenKeys* keys) {
  if (!IsGwEnvelope(payload, length) || length < kGwEnvelopeHeadSize) return -1;
  const int32_t total = LoadLE<int32_t>(payload + 2);
  // A negative total fails the first test, before the cast could turn it into a huge size. Both
  // bounds must hold before the checksum reads total - 10 bytes.
  if (total < static_cast<int32_t>(kGwEnvelopeHeadSize) || static_cast<size_t>(total) > length) return -1;
  if (CalcCrc32(payload + 10, total - 10) != LoadLE<uint32_t>(payload + 6)) return -1;
  GwOpenKeys once;
  GwOpenKeys& k = keys ? *keys : once;
  uint8_t key[8];
  DecryptEcb(k.fixed.For(fixedKey), payload + 10, 8, key);
  const size_t n = (static_cast<size_t>(total) - kGwEnvelopeHeadSize) / 8 * 8;
  // The cipher text moves to the front first because Nettle takes source and destination that are
  // equal or separate, but not partly overlapping.
  std::memmove(payload, payload + kGwEnvelopeHeadSize, n);
  return static_cast<long>(DecryptEcb(k.peer.For(key), payload, n, payload));
}
