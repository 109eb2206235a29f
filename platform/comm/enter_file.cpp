/*
 * Reads and rewrites a small two-slot password file. Writes go through WriteSealed, which parses
 * the sealed section, replaces one slot's value and builds the whole file anew; reads prefer the
 * sealed value and turn to the inverted bytes when there is none or it does not open. The public
 * functions check the slot number first, since it serves directly as array index and byte offset.
 */
#include "platform/comm/enter_file.h"

#include "platform/afx/atomic_file.h"
#include "platform/afx/bytes.h"
#include "platform/comm/protected_store.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

// Layout: two 20-byte bit-inverted slots (bytes 0-39), read by older programs; then the sealed
// section: "SHPW", and per slot a uint16 little-endian length and that many sealed bytes.
namespace {

constexpr size_t kBaseSize = 2 * kEnterSlotSize;
constexpr char kMagic[4] = {'S', 'H', 'P', 'W'};

struct Sealed {
  bool present = false;
  std::string slot[2];
};

// sealed -> "SHPW" { uint16 length, bytes }x2
Sealed ParseSealed(const std::string& file) {
  Sealed s;
  if (file.size() < kBaseSize + sizeof kMagic || std::memcmp(file.data() + kBaseSize, kMagic, sizeof kMagic) != 0) {
    return s;
  }
  size_t pos = kBaseSize + sizeof kMagic;
  for (std::string& blob : s.slot) {
    // pos never passes the end of the file, so the subtraction cannot wrap. A cut-off entry
    // discards both slots, not just its own.
    if (file.size() - pos < 2) return Sealed{};
    const uint16_t n = LoadLE<uint16_t>(file.data() + pos);
    pos += 2;
    if (file.size() - pos < n) return Sealed{};
    blob.assign(file, pos, n);
    pos += n;
  }
  s.present = true;
  return s;
}

// Authenticated with the value, so a blob moved from one slot to the other does not open there.
std::string Purpose(int slot) { return "Enter.dat/" + std::to_string(slot); }

std::string ReadInvertedSlot(const std::string& file, int slot) {
  size_t begin = static_cast<size_t>(slot) * kEnterSlotSize;
  std::string out;
  // Stops after 19 bytes, at the end of a short file or at a zero byte; slot 1 thus covers bytes
  // 20 to 38. A stored 0xBE gives 0x41, 'A'.
  for (size_t i = begin; i < begin + kEnterMaxPassword && i < file.size() && file[i] != '\0'; ++i) {
    out.push_back(static_cast<char>(~static_cast<unsigned char>(file[i])));
  }
  return out;
}

bool ValidSlot(int slot) { return slot == kEnterQuoteSlot || slot == kEnterFormulaSlot; }

}  // namespace

std::string ReadEnterPassword(const std::string& path, int slot) {
  std::string file;
  if (!ValidSlot(slot) || !ReadWholeFile(path, file)) return {};
  Sealed sealed = ParseSealed(file);
  if (sealed.present && !sealed.slot[slot].empty()) {
    std::string plain;
    if (UnprotectData(sealed.slot[slot], Purpose(slot), plain)) return plain;
    std::fprintf(stderr, "Enter.dat: a sealed password does not open; it is ignored\n");
  }
  return ReadInvertedSlot(file, slot);
}

namespace {

bool WriteSealed(const std::string& path, int slot, std::string_view bytes) {
  std::string file;
  ReadWholeFile(path, file);
  Sealed sealed = ParseSealed(file);
  // An emptied slot is written with length 0, which reading takes as no sealed password. A failed
  // seal returns before the file is touched.
  if (bytes.empty()) sealed.slot[slot].clear();
  else if (!ProtectData(bytes, Purpose(slot), sealed.slot[slot])) return false;
  std::string out = file.substr(0, kBaseSize);
  // Pads a file shorter than 40 bytes, so the section starts at the offset ParseSealed expects.
  out.resize(kBaseSize, '\0');
  std::memset(out.data() + static_cast<size_t>(slot) * kEnterSlotSize, 0, kEnterSlotSize);
  out.append(kMagic, sizeof kMagic);
  for (const std::string& blob : sealed.slot) {
    // The length fits 16 bits: the longest form, 512 bytes, seals to 541.
    AppendLE(out, static_cast<uint16_t>(blob.size()));
    out += blob;
  }
  return WriteSecretFileAtomic(path, out.data(), out.size());
}

}  // namespace

bool WriteEnterPassword(const std::string& path, int slot, std::string_view password) {
  return ValidSlot(slot) && password.size() <= kEnterMaxPassword && WriteSealed(path, slot, password);
}

bool WriteEnterPasswordForm(const std::string& path, int slot, std::string_view form) {
  return ValidSlot(slot) && form.size() <= kEnterMaxForm && WriteSealed(path, slot, form);
}

bool SealInvertedEnterPassword(const std::string& path, int slot, std::string_view password) {
  std::string file;
  if (!ValidSlot(slot) || password.empty() || !ReadWholeFile(path, file)) return false;
  // The comparison keeps a different remembered password from being replaced. Once sealed, the
  // inverted bytes are zero, so a repeated call returns false.
  return ReadInvertedSlot(file, slot) == password && WriteEnterPassword(path, slot, password);
}
