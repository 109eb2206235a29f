// CString: a GBK byte string with the interface and double-byte awareness of multibyte MFC.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

#include "platform/afx/types.h"

// True for a byte that starts a double-byte GBK character when a trail byte follows.
constexpr bool IsGbkLeadByte(BYTE b) { return b >= 0x81 && b <= 0xFE; }
constexpr bool IsGbkTrailByte(BYTE b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

// The longest prefix of the NUL-terminated s that fits in maxBytes without cutting a double-byte
// character in half; copy that many bytes into a fixed field.
size_t GbkSafeLength(const char* s, size_t maxBytes);

// Every index and length is a byte index, as in multibyte MFC: a double-byte character counts two.
// The searches, replacements, trims and case changes step over the string character by character,
// so a trail byte never matches a single-byte character ('\\' is a common trail byte) and is
// never changed. Mid, Left, Right, Insert and Delete work on bytes as given.
//
// Format and AppendFormat are printf: pass a CString as (LPCTSTR)s, never the object itself;
// the compiler checks the arguments against the format.
class CString {
 public:
  CString() = default;
  CString(const char* s);  // NOLINT: implicit, as in MFC; NULL gives the empty string
  CString(const char* s, int length);
  CString(char ch, int repeat = 1);
  CString(const CString&) = default;
  CString(CString&&) noexcept = default;
  CString& operator=(const CString&) = default;
  CString& operator=(CString&&) noexcept = default;
  CString& operator=(const char* s);
  CString& operator=(char ch);

  int GetLength() const { return static_cast<int>(s_.size()); }
  bool IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }

  // An index outside the string reads as 0; SetAt outside the string changes nothing.
  char GetAt(int index) const;
  void SetAt(int index, char ch);
  char operator[](int index) const { return GetAt(index); }
  operator LPCTSTR() const { return s_.c_str(); }  // NOLINT: implicit, as in MFC

  CString& operator+=(const CString& s);
  CString& operator+=(const char* s);
  CString& operator+=(char ch);
  friend CString operator+(const CString& a, const CString& b);
  friend CString operator+(const CString& a, const char* b);
  friend CString operator+(const char* a, const CString& b);
  friend CString operator+(const CString& a, char b);
  friend CString operator+(char a, const CString& b);

  // Byte order (unsigned), which for GBK is the order of the character codes.
  int Compare(const char* s) const;
  // As Compare, with single-byte ASCII letters folded to lower case.
  int CompareNoCase(const char* s) const;
  friend bool operator==(const CString& a, const CString& b) { return a.Compare(b) == 0; }
  friend bool operator==(const CString& a, const char* b) { return a.Compare(b) == 0; }
  friend bool operator!=(const CString& a, const CString& b) { return a.Compare(b) != 0; }
  friend bool operator!=(const CString& a, const char* b) { return a.Compare(b) != 0; }
  friend bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
  friend bool operator<(const CString& a, const char* b) { return a.Compare(b) < 0; }
  friend bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
  friend bool operator>(const CString& a, const char* b) { return a.Compare(b) > 0; }

  void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void FormatV(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
  void AppendFormatV(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

  // Out-of-range first and count are clamped, as in MFC.
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString Left(int count) const;
  CString Right(int count) const;

  // Byte index of the first character at or after start that matches, or -1.
  int Find(char ch, int start = 0) const;
  int Find(const char* sub, int start = 0) const;
  int ReverseFind(char ch) const;
  // First character of this string that is one of the characters of set.
  int FindOneOf(const char* set) const;

  // Each returns how many were replaced or removed.
  int Replace(char oldCh, char newCh);
  int Replace(const char* oldText, const char* newText);
  int Remove(char ch);
  // Each returns the new length; index is clamped to the string.
  int Insert(int index, char ch);
  int Insert(int index, const char* s);
  int Delete(int index, int count = 1);

  // Without an argument they trim ASCII whitespace.
  CString& TrimLeft();
  CString& TrimLeft(char ch);
  CString& TrimLeft(const char* set);
  CString& TrimRight();
  CString& TrimRight(char ch);
  CString& TrimRight(const char* set);
  CString& Trim();
  CString& Trim(char ch);
  CString& Trim(const char* set);

  CString& MakeUpper();
  CString& MakeLower();
  // Reverses the characters; a double-byte character keeps its byte order.
  CString& MakeReverse();

  // The leading characters that are all in set / none in set.
  CString SpanIncluding(const char* set) const;
  CString SpanExcluding(const char* set) const;

  // A writable buffer of at least minLength bytes plus the terminating NUL, valid until the next
  // call on this string. ReleaseBuffer(-1) takes the length up to the first NUL.
  char* GetBuffer(int minLength = 0);
  char* GetBufferSetLength(int length);
  void ReleaseBuffer(int newLength = -1);

 private:
  enum class TrimSet { kWhitespace, kChar, kSet };
  void TrimLeftWith(TrimSet kind, char ch, const char* set);
  void TrimRightWith(TrimSet kind, char ch, const char* set);
  static bool Trims(const char* p, size_t len, TrimSet kind, char ch, const char* set);
  size_t CharLen(size_t pos) const;

  std::string s_;
};
