/*
 * Turns a password into a salted, self-describing text form and checks passwords against it.
 * MakePasswordForm and VerifyPasswordForm share Derive, so equal password, salt and iteration
 * count give equal hashes. Verification takes the salt and count from the form itself, so forms
 * made with another count still verify.
 */
#include "platform/comm/password_form.h"

#include <nettle/memops.h>
#include <nettle/pbkdf2.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/afx/random.h"

namespace {

constexpr std::string_view kPrefix = "pbkdf2-sha256$";
constexpr unsigned kIterations = 60000;
// Bounds the count accepted from a stored form, and with it the time one verification can take; it
// also makes the later cast to unsigned lossless.
constexpr unsigned kMaxIterations = 10000000;
constexpr size_t kSaltSize = 16;
constexpr size_t kHashSize = 32;

std::string Hex(const uint8_t* p, size_t n) {
  std::string out;
  char two[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(two, sizeof two, "%02x", p[i]);
    out += two;
  }
  return out;
}

// Accepts lowercase digits only, as Hex writes them. On a bad digit it returns false with out
// partly filled, so callers must check the result. "a3" becomes 10 * 16 + 3 = 163.
bool FromHex(std::string_view hex, std::vector<uint8_t>* out) {
  if (hex.size() % 2 != 0) return false;
  out->clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    int v = 0;
    for (size_t k = 0; k < 2; ++k) {
      const char c = hex[i + k];
      const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (d < 0) return false;
      v = v * 16 + d;
    }
    out->push_back(uint8_t(v));
  }
  return true;
}

void Derive(std::string_view password, unsigned iterations, const std::vector<uint8_t>& salt, uint8_t* out) {
  pbkdf2_hmac_sha256(password.size(), reinterpret_cast<const uint8_t*>(password.data()), iterations, salt.size(),
                     salt.data(), kHashSize, out);
}

}  // namespace

std::string MakePasswordForm(std::string_view password) {
  std::vector<uint8_t> salt(kSaltSize);
  if (!FillRandom(salt.data(), salt.size())) return {};
  uint8_t hash[kHashSize];
  Derive(password, kIterations, salt, hash);
  // With 60000 iterations the form is 14 + 5 + 1 + 32 + 1 + 64 = 117 characters.
  return std::string(kPrefix) + std::to_string(kIterations) + "$" + Hex(salt.data(), salt.size()) + "$" +
         Hex(hash, sizeof hash);
}

bool IsPasswordForm(std::string_view stored) { return stored.substr(0, kPrefix.size()) == kPrefix; }

bool VerifyPasswordForm(std::string_view form, std::string_view password) {
  if (!IsPasswordForm(form)) return false;
  std::string_view rest = form.substr(kPrefix.size());
  const size_t a = rest.find('$');
  if (a == std::string_view::npos) return false;
  const size_t b = rest.find('$', a + 1);
  if (b == std::string_view::npos) return false;
  const std::string count(rest.substr(0, a));
  char* end = nullptr;
  const unsigned long iterations = std::strtoul(count.c_str(), &end, 10);
  // Trailing characters leave end before the terminator and are refused; a number too large for
  // strtoul comes back as its maximum and fails the upper bound.
  if (count.empty() || *end != 0 || iterations == 0 || iterations > kMaxIterations) return false;
  std::vector<uint8_t> salt, expected;
  // A further '$' would fall into the hash part, where FromHex rejects it.
  if (!FromHex(rest.substr(a + 1, b - a - 1), &salt) || salt.empty() || !FromHex(rest.substr(b + 1), &expected) ||
      expected.size() != kHashSize)
    return false;
  uint8_t hash[kHashSize];
  Derive(password, unsigned(iterations), salt, hash);
  // memeql_sec takes the same time wherever the hashes differ, unlike memcmp.
  return memeql_sec(hash, expected.data(), kHashSize) != 0;
}
