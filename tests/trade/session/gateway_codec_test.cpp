// CRC, DES and envelope known answers, and the golden bytes of the hello and every request.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "trade/session/gateway_cipher.h"
#include "trade/session/gateway_crc.h"
#include "trade/session/gateway_wire.h"
#include "trade/session/accounts.h"
#include "trade/session/trade_records.h"
#include "tests/support/temp_dir.h"

#include <cstdio>

namespace {

std::string Hex(const uint8_t* p, size_t n) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    if (i) out += ' ';
    out += digits[p[i] >> 4];
    out += digits[p[i] & 15];
  }
  return out;
}
std::string Hex(const std::vector<uint8_t>& v) { return Hex(v.data(), v.size()); }

// Hex of a text field of `width` bytes: the text, then zeros.
std::string Field(const std::string& text, size_t width) {
  std::vector<uint8_t> v(width, 0);
  // The text must not be longer than width, since all of it is copied.
  std::memcpy(v.data(), text.data(), text.size());
  return Hex(v);
}

std::string Join(std::initializer_list<std::string> parts) {
  std::string out;
  for (const auto& p : parts) {
    // Skipping empty parts avoids a doubled space, which would make the comparison with Hex fail.
    if (p.empty()) continue;
    if (!out.empty()) out += ' ';
    out += p;
  }
  return out;
}

// The zero initializer matters: only six bytes of the instrument are copied, and the rest of its
// 31 must compare as zeros.
ST_GwOrderFields SampleOrder() {
  ST_GwOrderFields o{};
  o.slot = 2;
  o.accountId = 0x0105;
  o.exchange = '0';
  std::memcpy(o.instrument, "cu2601", 6);
  o.flags = 0x03;
  o.price = 1.5;  // 3FF8000000000000
  o.quantity = 3;
  return o;
}

// The 49 bytes that insert and cancel share: 2 + 2 + 1 + 31 + 1 + 8 + 4, with numbers in
// little-endian order.
const std::string kSampleOrderHex = Join({"02 00", "05 01", "30", Field("cu2601", 31), "03",
                                          "00 00 00 00 00 00 F8 3F", "03 00 00 00"});

}  // namespace

TEST(GatewayCrc, KnownAnswers) {
  BuildCrcTable();
  EXPECT_EQ(CalcCrc32("", 0), 0u);
  EXPECT_EQ(CalcCrc32("abc", 3), 0xD7D89276u);
  // The common CRC-32 gives CBF43926 for these nine digits, so a library routine cannot stand in
  // for CalcCrc32.
  EXPECT_EQ(CalcCrc32("123456789", 9), 0x2678598Bu);
}

TEST(GatewayDes, KnownAnswerAndPadding) {
  // A widely used DES example, so the cipher's bit and byte order match standard DES.
  const uint8_t key[8] = {0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};
  const uint8_t plain[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  uint8_t out[16];
  ASSERT_EQ(DesEncryptEcb(plain, 8, key, out), 8u);
  EXPECT_EQ(Hex(out, 8), "85 E8 13 54 0F 0A B4 05");
  uint8_t back[8];
  ASSERT_EQ(DesDecryptEcb(out, 8, key, back), 8u);
  EXPECT_EQ(std::memcmp(back, plain, 8), 0);

  // A partial last block is enciphered as if zero-filled; a partial block is not deciphered.
  const uint8_t three[3] = {1, 2, 3};
  const uint8_t padded[8] = {1, 2, 3, 0, 0, 0, 0, 0};
  uint8_t a[8], b[8];
  EXPECT_EQ(DesEncryptEcb(three, 3, key, a), 8u);
  DesEncryptEcb(padded, 8, key, b);
  EXPECT_EQ(std::memcmp(a, b, 8), 0);
  EXPECT_EQ(DesDecryptEcb(a, 7, key, back), 0u);
  // Empty input makes no block at all, not a block of padding.
  EXPECT_EQ(DesEncryptEcb(plain, 0, key, out), 0u);
}

// Keys made one after the other, within the same millisecond, never come out alike.
TEST(GatewayDes, SessionKeysAreEightDigitsAndDifferEachTime) {
  std::set<std::string> keys;
  for (int i = 0; i < 64; ++i) {
    // Eight digits and the NUL.
    char key[9];
    ASSERT_TRUE(MakeSessionKey(key));
    ASSERT_EQ(std::strlen(key), 8u);
    for (char c : std::string(key)) EXPECT_TRUE(c >= '0' && c <= '9') << key;
    keys.insert(key);
  }
  // A set drops duplicates, so a size of 64 means that no key was repeated.
  EXPECT_EQ(keys.size(), 64u);
}

TEST(GatewayDes, FixedKeyIsASettingWithTheDefault) {
  uint8_t key[8];
  GetGwFixedKey(key);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(key), 8), kGwFixedKeyDefault);
  // The key must be exactly eight characters. The last entry has eight, so it is refused for the
  // tab.
  for (const char* bad : {"", "short", "ninechars", "tab\tkey!"}) EXPECT_FALSE(SetGwFixedKey(bad)) << bad;
  ASSERT_TRUE(SetGwFixedKey("Other#K1"));
  GetGwFixedKey(key);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(key), 8), "Other#K1");
  // The key is a setting shared by the whole process, and other tests read it, so the default is
  // put back.
  ASSERT_TRUE(SetGwFixedKey(kGwFixedKeyDefault));
}

// An envelope is a 2-byte marker, the 4-byte total size, a 4-byte CRC, the session key enciphered
// under the fixed key in 8 bytes, and the body enciphered in whole blocks. For 51 bytes the body
// grows to 56 and the envelope to 74.
TEST(GatewayEnvelope, RoundTripAndLayout) {
  uint8_t fixed[8];
  GetGwFixedKey(fixed);
  const char session[9] = "12345678";
  for (size_t n : {1u, 7u, 8u, 9u, 51u, 300u}) {
    std::vector<uint8_t> plain(n);
    for (size_t i = 0; i < n; ++i) plain[i] = static_cast<uint8_t>(i * 7 + 1);
    std::vector<uint8_t> env(GwEnvelopeSize(n));
    ASSERT_EQ(GwSealEnvelope(plain.data(), n, session, fixed, env.data()), env.size());
    EXPECT_EQ(env.size(), 18 + (n + 7) / 8 * 8);
    EXPECT_TRUE(IsGwEnvelope(env.data(), env.size()));
    int32_t total;
    uint32_t crc;
    std::memcpy(&total, env.data() + 2, 4);
    std::memcpy(&crc, env.data() + 6, 4);
    EXPECT_EQ(static_cast<size_t>(total), env.size());
    // The CRC covers what follows it, the enciphered key and the body, as sent. It can therefore
    // be checked before anything is deciphered.
    EXPECT_EQ(crc, CalcCrc32(env.data() + 10, env.size() - 10));
    uint8_t key[8];
    DesDecryptEcb(env.data() + 10, 8, fixed, key);
    EXPECT_EQ(std::memcmp(key, session, 8), 0);

    // Opening works in place and moves the plain bytes to the front of the buffer, overwriting the
    // envelope. The result is the padded length, 56 for 51 bytes, because the envelope does not
    // carry the exact one; a receiver must expect up to seven zeros at the end.
    const long opened = GwOpenEnvelope(env.data(), env.size(), fixed);
    ASSERT_EQ(opened, static_cast<long>((n + 7) / 8 * 8));
    EXPECT_EQ(std::memcmp(env.data(), plain.data(), n), 0);
    for (long i = static_cast<long>(n); i < opened; ++i) EXPECT_EQ(env[i], 0);
  }
  std::vector<uint8_t> one(GwEnvelopeSize(1));
  EXPECT_EQ(GwSealEnvelope("x", 1, session, fixed, one.data()), 26u);
  EXPECT_EQ(GwSealEnvelope("", 0, session, fixed, one.data()), 0u);
}

// Kept key schedules follow every change of key: a session key, a fixed key or a peer's key that
// differs from the last one seals and opens as a fresh schedule would.
TEST(GatewayEnvelope, KeptSchedulesFollowKeyChanges) {
  const uint8_t plain[20] = {9, 8, 7, 6, 5};
  const uint8_t fixedA[8] = {'A', 'a', '1', '!', 'B', 'b', '2', '@'};
  const uint8_t fixedB[8] = {'C', 'c', '3', '#', 'D', 'd', '4', '$'};
  // The steps repeat a pair, change only the session key, change only the fixed key, and at last
  // return to the first pair, where a schedule left over from the step before would show.
  struct Step {
    const char* session;
    const uint8_t* fixed;
  } steps[] = {
      {"11112222", fixedA}, {"11112222", fixedA}, {"33334444", fixedA}, {"33334444", fixedB}, {"11112222", fixedA}};
  // Declared outside the loop so that the schedules carry over from step to step.
  GwSealKeys sealKeys;
  GwOpenKeys openKeys;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.session);
    std::vector<uint8_t> kept(GwEnvelopeSize(sizeof plain)), fresh(kept.size());
    ASSERT_EQ(GwSealEnvelope(plain, sizeof plain, s.session, s.fixed, kept.data(), &sealKeys), kept.size());
    GwSealEnvelope(plain, sizeof plain, s.session, s.fixed, fresh.data());
    EXPECT_EQ(kept, fresh);
    // 20 bytes are padded to 24.
    ASSERT_EQ(GwOpenEnvelope(kept.data(), kept.size(), s.fixed, &openKeys), 24);
    EXPECT_EQ(std::memcmp(kept.data(), plain, sizeof plain), 0);
  }
}

TEST(GatewayEnvelope, DamagedEnvelopesAreRefused) {
  uint8_t fixed[8];
  GetGwFixedKey(fixed);
  const uint8_t plain[20] = {1, 2, 3};
  std::vector<uint8_t> good(GwEnvelopeSize(sizeof plain));
  GwSealEnvelope(plain, sizeof plain, "87654321", fixed, good.data());

  struct Case {
    const char* name;
    void (*damage)(std::vector<uint8_t>&);
  };
  // The good envelope is 18 + 24 = 42 bytes. The false totals sit just outside what is allowed: 17
  // is one below the head, and 43 is one past the bytes present. A cut to 17 bytes leaves less
  // than a head.
  const Case cases[] = {
      {"crc", [](std::vector<uint8_t>& e) { e[6] ^= 1; }},
      {"ciphertext", [](std::vector<uint8_t>& e) { e.back() ^= 0x80; }},
      {"total below head", [](std::vector<uint8_t>& e) { int32_t t = 17; std::memcpy(&e[2], &t, 4); }},
      {"total negative", [](std::vector<uint8_t>& e) { int32_t t = -5; std::memcpy(&e[2], &t, 4); }},
      {"total past payload", [](std::vector<uint8_t>& e) { int32_t t = static_cast<int32_t>(e.size()) + 1; std::memcpy(&e[2], &t, 4); }},
      {"cut short", [](std::vector<uint8_t>& e) { e.resize(17); }},
      {"not an envelope", [](std::vector<uint8_t>& e) { e[1] = 0xFE; }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> e = good;
    c.damage(e);
    // Taken after the damage, to show that a refused envelope is left untouched: the checks run
    // before the deciphering in place begins.
    const std::vector<uint8_t> before = e;
    EXPECT_EQ(GwOpenEnvelope(e.data(), e.size(), fixed), -1) << c.name;
    EXPECT_EQ(e, before) << c.name;
  }
}

// Apart from the hello, each request starts with a 12-byte head holding its type, total size,
// sequence and a count, little-endian after the type. The size includes the head: a login entry of
// 39 bytes gives 51, or 33 in hex, and the 12 bytes that a cancel adds to an insert raise 3D to
// 49. The hello has no such head and puts a 2-byte length before each of its first two texts.
TEST(GatewayRequests, GoldenBytes) {
  ST_GwLoginEntry entry{};
  entry.slot = 1;
  entry.accountId = 7;
  std::memcpy(entry.userId, "880001", 6);
  std::memcpy(entry.password, "pw", 2);
  entry.optionWord = 0x0201;
  entry.optionByte = 0x03;

  GwMaxVolumeQuery max;
  max.quickSlot = 1;
  max.slot = 2;
  max.accountId = 0x0105;
  max.market = '1';
  max.instrument = "m2605";
  max.hedge = true;
  max.price = 2.0;  // 4000000000000000
  // A negative value shows that the field is sent as a signed 16-bit number, FE FF.
  max.codeIndex = -2;

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string hex;
  };
  const Case cases[] = {
      {"login", BuildGwLogin(0x1234, &entry, 1),
       Join({"00 01", "33 00 00 00", "34 12", "00 00", "01 00", "01 00", "07 00", Field("880001", 18),
             Field("pw", 14), "01 02", "03"})},
      {"funds", BuildGwAccountRequest(GW_QRY_FUNDS, 9, 2, 0x0105), "00 40 10 00 00 00 09 00 00 00 01 00 02 00 05 01"},
      {"positions", BuildGwAccountRequest(GW_QRY_POSITIONS, 9, 2, 5), "00 41 10 00 00 00 09 00 00 00 01 00 02 00 05 00"},
      {"orders", BuildGwAccountRequest(GW_QRY_ORDERS, 9, 2, 5), "00 42 10 00 00 00 09 00 00 00 01 00 02 00 05 00"},
      {"trades", BuildGwAccountRequest(GW_QRY_TRADES, 9, 2, 5), "00 43 10 00 00 00 09 00 00 00 01 00 02 00 05 00"},
      {"confirm", BuildGwAccountRequest(GW_SETTLEMENT_CONFIRM, 9, 2, 5),
       "00 11 10 00 00 00 09 00 00 00 01 00 02 00 05 00"},
      {"logout", BuildGwAccountRequest(GW_LOGOUT, 0xFFFF, 2, 5), "00 3F 10 00 00 00 FF FF 00 00 01 00 02 00 05 00"},
      {"insert", BuildGwOrderInsert(0x0A0B, 2, SampleOrder()),
       Join({"00 08", "3D 00 00 00", "0B 0A", "02 00", "01 00", kSampleOrderHex})},
      {"cancel", BuildGwOrderCancel(0x0A0C, 1, SampleOrder(), 2, 0x01020304, 77),
       Join({"00 09", "49 00 00 00", "0C 0A", "01 00", "01 00", kSampleOrderHex, "02 00 00 00", "04 03 02 01",
             "4D 00 00 00"})},
      {"max volume", BuildGwMaxVolume(0x0033, max),
       Join({"00 0D", "3B 00 00 00", "33 00", "01 00", "01 00", "02 00", "05 01", "31", Field("m2605", 30), "00",
             "04", "00 00 00 00 00 00 00 40", "FE FF"})},
      {"hello", BuildGwHello("S-one", "two", "C0A80001", "001122AABBCC"),
       Join({"0A", "05 00", Hex(std::vector<uint8_t>{'S', '-', 'o', 'n', 'e'}), "03 00", "74 77 6F", "1B 00 00 00",
             "01 00", Field("C0A80001", 8), "20", Field("001122AABBCC", 12), "00"})},
      {"hello without adapter", BuildGwHello("", "", "", " "),
       "0A 00 00 00 00 1B 00 00 00 01 00 20 20 00"},
  };
  for (const Case& c : cases) EXPECT_EQ(Hex(c.bytes), c.hex) << c.name;
}

TEST(GatewayRequests, HelloAddressFields) {
  // Two hex digits per part, zeros kept, so 10 becomes 0A; a host name gives an empty text instead
  // of an error.
  EXPECT_EQ(GwAddressHex("192.168.0.1"), "C0A80001");
  EXPECT_EQ(GwAddressHex("10.0.255.7"), "0A00FF07");
  EXPECT_EQ(GwAddressHex("host.example"), "");
  std::string mac = "unchanged";
  // The address comes from a range reserved for documentation, so no adapter should own it. The
  // failure leaves the output string as it was.
  EXPECT_EQ(GetAdapterMacText("203.0.113.254", &mac), -1);
  EXPECT_EQ(mac, "unchanged");
  // The loopback adapter owns 127.0.0.1 and has a (zero) hardware address.
  ASSERT_EQ(GetAdapterMacText("127.0.0.1", &mac), 0);
  EXPECT_EQ(mac.size() % 2, 0u);
  const std::vector<uint8_t> hello = BuildGwHelloFor("a", "b", "127.0.0.1");
  // With one-letter texts 13 bytes precede the address: 1, then 2 + 1 twice, then 4 and 2. The
  // closing zero byte is left off.
  const std::string tail(hello.begin() + 13, hello.end() - 1);
  EXPECT_EQ(tail, "7F000001 " + mac);
}

TEST(GatewayDes, FixedKeyFromTheTradeSettings) {
  const TempDir dir("gwkey");
  const std::string path = dir.File("trade.ini");
  uint8_t key[8];
  struct Case {
    const char* file;
    bool ok;
    const char* key;
  };
  // The order matters: the second case follows a custom key, so it shows that a file without the
  // entry brings the default back. The third is refused for its length, and the default stays in
  // force.
  const Case cases[] = {
      {"[System]\r\nGwFixedKey=Abc$1234\r\n", true, "Abc$1234"},
      {"[System]\r\nOther=1\r\n", true, kGwFixedKeyDefault},
      {"[System]\r\nGwFixedKey=toolongkey\r\n", false, kGwFixedKeyDefault},
  };
  for (const Case& c : cases) {
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs(c.file, f);
    std::fclose(f);
    EXPECT_EQ(LoadGwFixedKey(path.c_str()), c.ok) << c.file;
    GetGwFixedKey(key);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(key), 8), c.key) << c.file;
  }
  SetGwFixedKey(kGwFixedKeyDefault);
}

TEST(GatewayRequests, LoginEntryComesFromTheAccount) {
  ST_TradeAccount account;
  account.slot = 1;
  account.accountId = 7;
  std::memcpy(account.userId, "880001", 6);
  std::memcpy(account.password, "pw", 2);
  // The first two option bytes become the entry's optionWord and the third its optionByte, with
  // the byte order unchanged.
  account.loginOption[0] = 0x01;
  account.loginOption[1] = 0x02;
  account.loginOption[2] = 0x03;
  const ST_GwLoginEntry e = GwLoginEntryOf(account);
  EXPECT_EQ(Hex(reinterpret_cast<const uint8_t*>(&e), sizeof e),
            Join({"01 00", "07 00", Field("880001", 18), Field("pw", 14), "01 02", "03"}));
}

TEST(GatewayRequests, OrderFieldsAreTheOrderRecordsBytes) {
  ST_WtOrder order{};
  order.slot = 2;
  order.accountId = 0x0105;
  order.exchange = '0';
  std::memcpy(order.instrument, "cu2601", 6);
  order.flags = 0x03;
  order.price = 1.5;
  order.qty = 3;
  order.orderNo = 99;  // not part of the request
  const ST_GwOrderFields f = GwOrderFieldsOf(order);
  EXPECT_EQ(Hex(reinterpret_cast<const uint8_t*>(&f), sizeof f), kSampleOrderHex);
  // The request fields lie in one piece in the order record, 49 bytes from offset 10. Moving or
  // resizing a field in either struct breaks this.
  EXPECT_EQ(std::memcmp(&f, reinterpret_cast<const uint8_t*>(&order) + 10, 49), 0);
}
