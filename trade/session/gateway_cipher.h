// The gateway's cipher: single DES in ECB mode, the session key, the fixed key and the envelope.
#pragma once

#include <nettle/des.h>

#include <cstddef>
#include <cstdint>

// Where the fixed key lives: DiDerav.ini [System] GwFixedKey; it must equal the gateway's.
inline constexpr const char kGwFixedKeySection[] = "System";
inline constexpr const char kGwFixedKeyEntry[] = "GwFixedKey";
inline constexpr const char kGwFixedKeyDefault[] = "Tq3#wLz8";

// Copies the fixed key in use (8 bytes); the default until SetGwFixedKey accepts another.
void GetGwFixedKey(uint8_t out[8]);
// Takes the settings value: exactly 8 printable ASCII characters, else refused (false, key kept).
bool SetGwFixedKey(const char* text);
// Reads the setting from the trading settings file; a missing entry gives the default. False (and
// the default in use) when the value is not a valid key.
bool LoadGwFixedKey(const char* tradeIni);

// Writes 8 ASCII digits from the system's random source and a NUL; false (and an empty key) when the
// system has no random bytes to give.
bool MakeSessionKey(char out[9]);

// Enciphers whole blocks, the last partial one zero-padded; returns length rounded up to 8.
size_t DesEncryptEcb(const void* source, size_t length, const uint8_t key[8], uint8_t* out);
// Deciphers length / 8 whole blocks, ignores a trailing partial one; returns the bytes written.
size_t DesDecryptEcb(const void* source, size_t length, const uint8_t key[8], uint8_t* out);

// A DES key with its key schedule, set up again only when another key is asked for, so a session
// that keeps one does not pay for the schedule on every packet. Not safe for use by two threads.
class GwDesKey {
 public:
  const des_ctx& For(const uint8_t key[8]);

 private:
  bool set_ = false;
  uint8_t key_[8] = {};
  des_ctx ctx_{};
};

// The schedules a sealing side keeps (its session key and the fixed key) and those an opening side
// keeps (the fixed key and the key the peer's envelopes carry).
struct GwSealKeys {
  GwDesKey session, fixed;
};
struct GwOpenKeys {
  GwDesKey fixed, peer;
};

inline constexpr size_t kGwEnvelopeHeadSize = 18;

// Size of the envelope around a plain packet of `length` bytes.
constexpr size_t GwEnvelopeSize(size_t length) { return kGwEnvelopeHeadSize + (length + 7) / 8 * 8; }

// True when a received payload is an envelope (starts with 0xFFFF).
bool IsGwEnvelope(const uint8_t* payload, size_t length);

// Builds the envelope of a plain packet into `out` (GwEnvelopeSize(length) bytes); returns its size,
// 0 for an empty packet. keys, when given, keeps the schedules for the next packet.
size_t GwSealEnvelope(const void* plain, size_t length, const char sessionKey[8], const uint8_t fixedKey[8],
                      uint8_t* out, GwSealKeys* keys = nullptr);

// Checks and deciphers an envelope in place: the plain packet (with up to 7 padding zeros) ends up at
// the start of `payload`. Returns its length, or -1 when the length field or the CRC is wrong.
// keys, when given, keeps the schedules for the next packet.
long GwOpenEnvelope(uint8_t* payload, size_t length, const uint8_t fixedKey[8], GwOpenKeys* keys = nullptr);
