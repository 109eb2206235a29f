/*
 * Encodes the redirector's request and takes the address out of its answer. PutWord and PutDword
 * write the low byte first whatever the host's own order, and the two address tests decide what
 * RedirectAnswerAddress lets through.
 */
#include "frame/redirect_wire.h"

#include <cctype>
#include <cstdint>
#include <cstring>

namespace {

constexpr int kAddressOffset = 8;

void PutWord(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}

void PutDword(std::string& s, uint32_t v) {
  PutWord(s, v & 0xFFFF);
  PutWord(s, v >> 16);
}

bool IsDottedAddress(const std::string& s) {
  int parts = 0, digits = 0, value = 0;
  // The added dot closes the last part in the same branch as the others: "1.2.3" ends with 3 parts
  // and fails.
  for (char c : s + '.') {
    if (c == '.') {
      if (digits == 0 || value > 255) return false;
      ++parts;
      digits = value = 0;
    } else if (std::isdigit(static_cast<unsigned char>(c)) && digits < 3) {
      value = value * 10 + (c - '0');
      ++digits;
    } else {
      return false;
    }
  }
  return parts == 4;
}

bool IsHostName(const std::string& s) {
  if (s.empty() || s.front() == '.' || s.front() == '-' || s.back() == '.' || s.back() == '-') return false;
  bool letter = false;
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) letter = true;
    else if (!std::isdigit(u) && c != '-' && c != '.') return false;
  }
  return letter && s.find("..") == std::string::npos;
}

}  // namespace

std::string BuildRedirectRequest(const CString& text) {
  if (text.IsEmpty()) return std::string(1, '\xFB');
  const auto la = static_cast<uint32_t>(text.GetLength());
  // Counts the bytes after this field: 1 for 0x0A, 2 + la for the text, 2 for the empty text and 4
  // for 38, so 14 for five characters.
  const uint32_t after = la + 16 - 7;
  std::string r(1, '\xFD');
  PutWord(r, ~after & 0xFFFF);
  PutDword(r, after);
  r += '\x0A';
  PutWord(r, la);
  r.append(static_cast<const char*>(text), la);
  PutWord(r, 0);
  PutDword(r, 38);
  return r;
}

CString RedirectAnswerAddress(const char* answer, int length) {
  if (answer == nullptr || length != REDIRECT_ANSWER_SIZE) return CString();
  const char* text = answer + kAddressOffset;
  const size_t n = strnlen(text, REDIRECT_ANSWER_SIZE - kAddressOffset);
  const std::string address(text, n);
  if (!IsDottedAddress(address) && !IsHostName(address)) return CString();
  return CString(address.c_str());
}
