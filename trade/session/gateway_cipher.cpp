#include "trade/session/gateway_cipher.h"

#include <nettle/des.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/afx/bytes.h"
#include "platform/afx/clock.h"
#include "platform/afx/profile.h"
#include "trade/session/gateway_crc.h"

namespace {

std::mutex g_keyMutex;
uint8_t g_fixedKey[8] = {'T', 'q', '3', '#', 'w', 'L', 'z', '8'};

}  // namespace

void GetGwFixedKey(uint8_t out[8]) {
  std::lock_guard lock(g_keyMutex);
  std::memcpy(out, g_fixedKey, 8);
}

bool SetGwFixedKey(const char* text) {
  if (text == nullptr || std::strlen(text) != 8) return false;
  for (int i = 0; i < 8; ++i)
    if (text[i] < 0x21 || text[i] > 0x7E) return false;
  std::lock_guard lock(g_keyMutex);
  std::memcpy(g_fixedKey, text, 8);
  return true;
}

bool LoadGwFixedKey(const char* tradeIni) {
  char value[64] = {};
  GetPrivateProfileString(kGwFixedKeySection, kGwFixedKeyEntry, kGwFixedKeyDefault, value, sizeof value, tradeIni);
  if (SetGwFixedKey(value)) return true;
  SetGwFixedKey(kGwFixedKeyDefault);
  return false;
}

void MakeSessionKey(char out[9]) {
  std::srand(GetTickCount());
  int a = std::rand();
  int b = std::rand();
  if (a >= 10000) a %= 10000;
  if (b >= 10000) b %= 10000;
  char text[24];
  std::snprintf(text, sizeof text, "%4.4d%4.4d", a, b);
  std::memcpy(out, text, 9);
}

size_t DesEncryptEcb(const void* source, size_t length, const uint8_t key[8], uint8_t* out) {
  des_ctx ctx;
  des_set_key(&ctx, key);  // weak keys still encipher; the gateway does not refuse them either
  const auto* src = static_cast<const uint8_t*>(source);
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

size_t DesDecryptEcb(const void* source, size_t length, const uint8_t key[8], uint8_t* out) {
  des_ctx ctx;
  des_set_key(&ctx, key);
  const size_t whole = length / 8 * 8;
  if (whole > 0) des_decrypt(&ctx, whole, out, static_cast<const uint8_t*>(source));
  return whole;
}

bool IsGwEnvelope(const uint8_t* payload, size_t length) {
  return length >= 2 && payload[0] == 0xFF && payload[1] == 0xFF;
}

size_t GwSealEnvelope(const void* plain, size_t length, const char sessionKey[8], const uint8_t fixedKey[8],
                      uint8_t* out) {
  if (length == 0 || GwEnvelopeSize(length) > 0x7FFFFFFFu) return 0;
  out[0] = 0xFF;
  out[1] = 0xFF;
  const size_t n = DesEncryptEcb(plain, length, reinterpret_cast<const uint8_t*>(sessionKey), out + 18);
  DesEncryptEcb(sessionKey, 8, fixedKey, out + 10);
  const size_t total = n + kGwEnvelopeHeadSize;
  StoreLE(out + 2, static_cast<uint32_t>(total));
  StoreLE<uint32_t>(out + 6, CalcCrc32(out + 10, total - 10));
  return total;
}

long GwOpenEnvelope(uint8_t* payload, size_t length, const uint8_t fixedKey[8]) {
  if (!IsGwEnvelope(payload, length) || length < kGwEnvelopeHeadSize) return -1;
  const int32_t total = LoadLE<int32_t>(payload + 2);
  if (total < static_cast<int32_t>(kGwEnvelopeHeadSize) || static_cast<size_t>(total) > length) return -1;
  if (CalcCrc32(payload + 10, total - 10) != LoadLE<uint32_t>(payload + 6)) return -1;
  uint8_t key[8];
  DesDecryptEcb(payload + 10, 8, fixedKey, key);
  const size_t n = (static_cast<size_t>(total) - kGwEnvelopeHeadSize) / 8 * 8;
  std::memmove(payload, payload + kGwEnvelopeHeadSize, n);
  return static_cast<long>(DesDecryptEcb(payload, n, key, payload));
}
