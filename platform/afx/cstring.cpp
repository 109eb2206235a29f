/*
 * Implements a byte string over s_ whose searching, trimming, replacing and case changes treat a
 * GBK two-byte character as one unit. A trail byte can have the value of an ASCII letter or
 * symbol, so these methods step from the start of the string by CharLen and compare only at
 * character boundaries. Positions and lengths are still counted in bytes, and Mid, Insert, Delete
 * and SetAt work on bytes without looking for boundaries. Null pointers are mostly treated as
 * empty text, and cut positions are clamped to the string.
 */
#include "platform/afx/cstring.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

BYTE At(const char* p, size_t i) { return static_cast<BYTE>(p[i]); }

// Length of the character at p[pos] in a string of size bytes.
size_t CharLenAt(const char* p, size_t pos, size_t size) {
  // A lead byte at the very end, or one without a valid trail byte, counts as a character of one
  // byte, so stepping always advances and never passes size.
  if (pos + 1 < size && IsGbkLeadByte(At(p, pos)) && IsGbkTrailByte(At(p, pos + 1))) return 2;
  return 1;
}

// The range from tab to carriage return also takes in line feed, vertical tab and form feed,
// whatever the locale.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

char FoldLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// True when the character of length len at p is one of the characters of the NUL-terminated set.
bool InSet(const char* p, size_t len, const char* set) {
  if (!set) return false;
  size_t setSize = std::strlen(set);
  // The set is walked by characters too, so half of a two-byte character in it never matches a
  // single byte.
  for (size_t i = 0; i < setSize;) {
    size_t n = CharLenAt(set, i, setSize);
    if (n == len && std::memcmp(set + i, p, len) == 0) return true;
    i += n;
  }
  return false;
}

std::string VFormat(const char* format, va_list args) {
  if (!format) return {};
  va_list copy;
  // vsnprintf uses up its va_list, so the measuring pass runs on a copy and args is left for the
  // second pass.
  va_copy(copy, args);
  char small[256];
  int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return {};
  // n leaves out the NUL: 255 characters still fit in small, 256 need the second pass.
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  std::string out(static_cast<size_t>(n), '\0');
  // The extra byte is the terminator's place, which std::string keeps behind its last character.
  std::vsnprintf(out.data(), out.size() + 1, format, args);
  return out;
}

}  // namespace

// The longest prefix of at most maxBytes that does not split a character: for "ab" and two
// two-byte characters with a limit of 5, i goes 2, 4 and stops, as 4 + 2 exceeds 5. s must be
// NUL-terminated even when it is longer than maxBytes, because the byte after a lead byte is read
// before the limit is checked.
size_t GbkSafeLength(const char* s, size_t maxBytes) {
  if (!s) return 0;
  size_t i = 0;
  while (i < maxBytes && s[i] != '\0') {
    size_t n = (IsGbkLeadByte(At(s, i)) && IsGbkTrailByte(At(s, i + 1))) ? 2 : 1;
    if (i + n > maxBytes) break;
    i += n;
  }
  return i;
}

CString::CString(const char* s) {
  if (s) s_ = s;
}

CString::CString(const char* s, int length) {
  // Copies exactly length bytes, NULs included; a null pointer or a length of zero or less gives
  // an empty string.
  if (s && length > 0) s_.assign(s, static_cast<size_t>(length));
}

CString::CString(char ch, int repeat) {
  if (repeat > 0) s_.assign(static_cast<size_t>(repeat), ch);
}

CString& CString::operator=(const char* s) {
  if (s)
    s_.assign(s);
  else
    s_.clear();
  return *this;
}

CString& CString::operator=(char ch) {
  s_.assign(1, ch);
  return *this;
}

size_t CString::CharLen(size_t pos) const { return CharLenAt(s_.data(), pos, s_.size()); }

char CString::GetAt(int index) const {
  // The position of the terminator is also out of range and gives NUL, just as any invalid index
  // does.
  if (index < 0 || index >= GetLength()) return '\0';
  return s_[static_cast<size_t>(index)];
}

void CString::SetAt(int index, char ch) {
  if (index < 0 || index >= GetLength()) return;
  s_[static_cast<size_t>(index)] = ch;
}

CString& CString::operator+=(const CString& s) {
  s_ += s.s_;
  return *this;
}

CString& CString::operator+=(const char* s) {
  if (s) s_ += s;
  return *this;
}

CString& CString::operator+=(char ch) {
  s_ += ch;
  return *this;
}

CString operator+(const CString& a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}

CString operator+(const CString& a, const char* b) {
  CString r(a);
  r += b;
  return r;
}

CString operator+(const char* a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}

CString operator+(const CString& a, char b) {
  CString r(a);
  r += b;
  return r;
}

CString operator+(char a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}

int CString::Compare(const char* s) const {
  // Compares as C strings, so anything behind an embedded NUL is ignored; a null s equals an empty
  // string.
  int r = std::strcmp(s_.c_str(), s ? s : "");
  return (r > 0) - (r < 0);
}

int CString::CompareNoCase(const char* s) const {
  const char* a = s_.c_str();
  const char* b = s ? s : "";
  // Both strings agree on character boundaries up to the first difference.
  bool trail = false;
  for (size_t i = 0;; ++i) {
    char ca = a[i];
    char cb = b[i];
    // Trail bytes are compared unfolded: 0x41 and 0x61 after the same lead byte belong to
    // different characters, not to two cases of one letter.
    if (!trail) {
      ca = FoldLower(ca);
      cb = FoldLower(cb);
    }
    if (ca != cb || ca == '\0') {
      // Compared as unsigned bytes, so GBK characters sort after ASCII ones.
      int d = static_cast<int>(static_cast<BYTE>(ca)) - static_cast<int>(static_cast<BYTE>(cb));
      return (d > 0) - (d < 0);
    }
    // Decides whether the next byte is a trail byte. a[i] is not NUL here, so a[i + 1] is at worst
    // the terminator.
    trail = !trail && IsGbkLeadByte(At(a, i)) && IsGbkTrailByte(At(a, i + 1));
  }
}

// A null format or a formatting error leaves the string empty.
void CString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

void CString::AppendFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  AppendFormatV(format, args);
  va_end(args);
}

// Formatted into a new buffer first: the arguments may point into this string.
void CString::FormatV(const char* format, va_list args) { s_ = VFormat(format, args); }

// The text is complete before it is appended, so here too the arguments may point into this
// string.
void CString::AppendFormatV(const char* format, va_list args) { s_ += VFormat(format, args); }

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
  int len = GetLength();
  first = std::clamp(first, 0, len);
  // Limiting count to the rest avoids adding first and count, which could overflow. Mid(4, 10) of
  // "abcdef" gives "ef"; a negative first becomes 0 without shortening count.
  count = std::clamp(count, 0, len - first);
  return CString(s_.data() + first, count);
}

CString CString::Left(int count) const { return Mid(0, count); }

CString CString::Right(int count) const {
  int len = GetLength();
  count = std::clamp(count, 0, len);
  return Mid(len - count, count);
}

int CString::Find(char ch, int start) const {
  if (start < 0) start = 0;
  // The scan starts at 0 even for a later start, because only the front tells where characters
  // begin.
  for (size_t i = 0; i < s_.size(); i += CharLen(i))
    if (static_cast<int>(i) >= start && s_[i] == ch && CharLen(i) == 1) return static_cast<int>(i);
  return -1;
}

int CString::Find(const char* sub, int start) const {
  if (!sub) return -1;
  if (start < 0) start = 0;
  if (start > GetLength()) return -1;
  size_t n = std::strlen(sub);
  // The end position is included so that empty text can be found there: Find("", 3) in "abc" gives
  // 3.
  for (size_t i = 0; i <= s_.size(); i += CharLen(i)) {
    if (static_cast<int>(i) >= start && s_.compare(i, n, sub, n) == 0) return static_cast<int>(i);
    if (i == s_.size()) break;
  }
  return -1;
}

int CString::ReverseFind(char ch) const {
  int found = -1;
  // Walks forward and keeps the last hit, since from the back a trail byte cannot be told from an
  // ASCII character.
  for (size_t i = 0; i < s_.size(); i += CharLen(i))
    if (s_[i] == ch && CharLen(i) == 1) found = static_cast<int>(i);
  return found;
}

int CString::FindOneOf(const char* set) const {
  for (size_t i = 0; i < s_.size(); i += CharLen(i))
    if (InSet(s_.data() + i, CharLen(i), set)) return static_cast<int>(i);
  return -1;
}

int CString::Replace(char oldCh, char newCh) {
  int count = 0;
  for (size_t i = 0; i < s_.size(); i += CharLen(i)) {
    if (s_[i] == oldCh && CharLen(i) == 1) {
      s_[i] = newCh;
      ++count;
    }
  }
  return count;
}

int CString::Replace(const char* oldText, const char* newText) {
  // Empty oldText would match at every position without moving i, and the loop would never end.
  if (!oldText || !*oldText) return 0;
  const std::string from(oldText);
  const std::string to(newText ? newText : "");
  std::string out;
  int count = 0;
  for (size_t i = 0; i < s_.size();) {
    // The search goes on behind the match in the old text, so inserted text is not searched again:
    // replacing "a" with "aa" in "aba" gives "aabaa" and a count of 2.
    if (s_.compare(i, from.size(), from) == 0) {
      out += to;
      i += from.size();
      ++count;
    } else {
      size_t n = CharLen(i);
      out.append(s_, i, n);
      i += n;
    }
  }
  // Without a match s_ keeps its buffer, so pointers into it stay valid.
  if (count) s_.swap(out);
  return count;
}

int CString::Remove(char ch) {
  std::string out;
  int count = 0;
  for (size_t i = 0; i < s_.size();) {
    size_t n = CharLen(i);
    if (n == 1 && s_[i] == ch)
      ++count;
    else
      out.append(s_, i, n);
    i += n;
  }
  if (count) s_.swap(out);
  return count;
}

// index is a byte position; one inside a two-byte character splits it, so the caller should pass a
// boundary. Returns the new length.
int CString::Insert(int index, char ch) {
  index = std::clamp(index, 0, GetLength());
  s_.insert(static_cast<size_t>(index), 1, ch);
  return GetLength();
}

int CString::Insert(int index, const char* s) {
  index = std::clamp(index, 0, GetLength());
  if (s) s_.insert(static_cast<size_t>(index), std::string(s));
  return GetLength();
}

int CString::Delete(int index, int count) {
  int len = GetLength();
  index = std::clamp(index, 0, len);
  // Delete(4, 10) on "abcdef" removes two bytes and returns 4.
  count = std::clamp(count, 0, len - index);
  s_.erase(static_cast<size_t>(index), static_cast<size_t>(count));
  return GetLength();
}

// ch matters only for kChar and set only for kSet. The first two kinds match one-byte characters
// only, so a trail byte equal to ch is not trimmed.
bool CString::Trims(const char* p, size_t len, TrimSet kind, char ch, const char* set) {
  switch (kind) {
    case TrimSet::kWhitespace: return len == 1 && IsSpace(*p);
    case TrimSet::kChar: return len == 1 && *p == ch;
    case TrimSet::kSet: return InSet(p, len, set);
  }
  return false;
}

void CString::TrimLeftWith(TrimSet kind, char ch, const char* set) {
  size_t i = 0;
  while (i < s_.size() && Trims(s_.data() + i, CharLen(i), kind, ch, set))
    i += CharLen(i);
  // Erased once after the scan, so the remaining bytes move only once.
  s_.erase(0, i);
}

void CString::TrimRightWith(TrimSet kind, char ch, const char* set) {
  // Walk forward: only the start of the string fixes where characters begin.
  size_t keep = 0;
  // keep is the end of the last character that must stay: for " a b  " it becomes 2 after the a
  // and 4 after the b, so the inner blank survives.
  for (size_t i = 0; i < s_.size(); i += CharLen(i))
    if (!Trims(s_.data() + i, CharLen(i), kind, ch, set)) keep = i + CharLen(i);
  s_.resize(keep);
}

CString& CString::TrimLeft() {
  TrimLeftWith(TrimSet::kWhitespace, 0, nullptr);
  return *this;
}
CString& CString::TrimLeft(char ch) {
  TrimLeftWith(TrimSet::kChar, ch, nullptr);
  return *this;
}
CString& CString::TrimLeft(const char* set) {
  TrimLeftWith(TrimSet::kSet, 0, set);
  return *this;
}
CString& CString::TrimRight() {
  TrimRightWith(TrimSet::kWhitespace, 0, nullptr);
  return *this;
}
CString& CString::TrimRight(char ch) {
  TrimRightWith(TrimSet::kChar, ch, nullptr);
  return *this;
}
CString& CString::TrimRight(const char* set) {
  TrimRightWith(TrimSet::kSet, 0, set);
  return *this;
}
// Trimming the right first leaves fewer bytes to move when the front is erased.
CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(char ch) { return TrimRight(ch).TrimLeft(ch); }
CString& CString::Trim(const char* set) { return TrimRight(set).TrimLeft(set); }

CString& CString::MakeUpper() {
  // Only the first byte of each character is tested; a lead byte is outside the ASCII letters, so
  // two-byte characters pass unchanged.
  for (size_t i = 0; i < s_.size(); i += CharLen(i))
    if (s_[i] >= 'a' && s_[i] <= 'z') s_[i] = static_cast<char>(s_[i] - 'a' + 'A');
  return *this;
}

CString& CString::MakeLower() {
  for (size_t i = 0; i < s_.size(); i += CharLen(i)) s_[i] = FoldLower(s_[i]);
  return *this;
}

CString& CString::MakeReverse() {
  std::string out(s_.size(), '\0');
  size_t end = s_.size();
  for (size_t i = 0; i < s_.size();) {
    size_t n = CharLen(i);
    // Characters are placed from the back with their own bytes in order: for an a followed by a
    // two-byte character, the a lands at 2 and the pair at 0 and 1.
    end -= n;
    s_.copy(out.data() + end, n, i);
    i += n;
  }
  s_.swap(out);
  return *this;
}

// A null set gives an empty string here and the whole string in SpanExcluding.
CString CString::SpanIncluding(const char* set) const {
  size_t i = 0;
  while (i < s_.size() && InSet(s_.data() + i, CharLen(i), set)) i += CharLen(i);
  return CString(s_.data(), static_cast<int>(i));
}

CString CString::SpanExcluding(const char* set) const {
  size_t i = 0;
  while (i < s_.size() && !InSet(s_.data() + i, CharLen(i), set)) i += CharLen(i);
  return CString(s_.data(), static_cast<int>(i));
}

// Never shortens the string. Growing fills with NULs that count towards the length until
// ReleaseBuffer cuts them off, so call it after writing.
char* CString::GetBuffer(int minLength) {
  if (minLength > GetLength()) s_.resize(static_cast<size_t>(minLength));
  return s_.data();
}

char* CString::GetBufferSetLength(int length) {
  s_.resize(static_cast<size_t>(std::max(length, 0)));
  return s_.data();
}

void CString::ReleaseBuffer(int newLength) {
  // A negative newLength means up to the first NUL; the search is bounded by the size because the
  // caller may have filled the whole buffer.
  size_t n = (newLength < 0) ? ::strnlen(s_.data(), s_.size()) : static_cast<size_t>(newLength);
  // The minimum means this can only shorten the string, never expose bytes beyond the buffer that
  // was handed out.
  s_.resize(std::min(n, s_.size()));
}
