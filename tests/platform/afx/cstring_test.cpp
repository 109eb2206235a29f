/*
 * Checks CString as a byte string that knows double-byte GBK characters. Lengths and positions
 * count bytes, yet searching, trimming, case changes and reversal must treat a lead byte and its
 * trail byte as one character. The two constants supply trail bytes that look like a backslash and
 * a letter, and Bytes exposes the exact content for comparison. Other tests cover clamping of
 * out-of-range arguments, arguments that point into the string itself, and direct buffer access.
 */
#include "platform/afx/cstring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// 0xB15C and 0x8141 are double-byte characters whose trail bytes are '\' and 'A'.
const char kBackslashTrail[] = "\xB1\\";
// The literal is split because a hex escape takes as many hex digits as follow, and "\x81A" would
// be read as one oversized value.
const char kLetterTrail[] = "\x81" "A";

// Built from GetLength rather than the terminator, so a wrong length or an embedded zero shows up
// in the comparison.
std::string Bytes(const CString& s) { return std::string(static_cast<LPCTSTR>(s), s.GetLength()); }

}  // namespace

TEST(CString, ConstructAndAssign) {
  EXPECT_EQ(Bytes(CString()), "");
  EXPECT_EQ(Bytes(CString(static_cast<const char*>(nullptr))), "");
  EXPECT_EQ(Bytes(CString("abc")), "abc");
  EXPECT_EQ(Bytes(CString("abcdef", 3)), "abc");
  EXPECT_EQ(Bytes(CString("abc", -1)), "");
  EXPECT_EQ(Bytes(CString('x', 3)), "xxx");
  EXPECT_EQ(Bytes(CString('x', 0)), "");
  CString s = "中文";
  EXPECT_EQ(s.GetLength(), 4);  // byte length
  s = 'q';
  EXPECT_EQ(Bytes(s), "q");
  s.Empty();
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_STREQ(static_cast<LPCTSTR>(s), "");
}

TEST(CString, IndexOutsideReadsZeroAndWritesNothing) {
  CString s = "ab";
  EXPECT_EQ(s.GetAt(1), 'b');
  EXPECT_EQ(s[0], 'a');
  EXPECT_EQ(s.GetAt(2), '\0');
  EXPECT_EQ(s.GetAt(-1), '\0');
  s.SetAt(2, 'z');
  s.SetAt(-1, 'z');
  s.SetAt(0, 'A');
  EXPECT_EQ(Bytes(s), "Ab");
}

TEST(CString, ConcatenateAndCompare) {
  CString a = "ab";
  CString b = a + "cd" + 'e';
  EXPECT_EQ(Bytes(b), "abcde");
  EXPECT_EQ(Bytes("x" + a), "xab");
  EXPECT_EQ(Bytes('y' + a), "yab");
  // Source and target are the same string, so the append must cope with its own buffer moving.
  a += a;
  EXPECT_EQ(Bytes(a), "abab");
  a += 'c';
  a += static_cast<const char*>(nullptr);
  EXPECT_EQ(Bytes(a), "ababc");

  EXPECT_TRUE(CString("abc") == "abc");
  EXPECT_TRUE("abc" == CString("abc"));
  EXPECT_TRUE(CString("abc") != CString("abd"));
  EXPECT_TRUE(CString("abc") < CString("abd"));
  EXPECT_TRUE(CString("abd") > "abc");
  // 'z' is 0x7A and the lead byte of 中 is above 0x80; compared as signed chars the order would
  // flip.
  EXPECT_TRUE(CString("z") < CString("中"));  // bytes compare unsigned
  EXPECT_EQ(CString("a").Compare("b"), -1);
  EXPECT_EQ(CString("b").Compare("a"), 1);
  EXPECT_EQ(CString("").Compare(nullptr), 0);
}

TEST(CString, CaseChangesOnlySingleByteLetters) {
  CString s = CString(kLetterTrail) + "ab";
  s.MakeLower();
  // The 'A' after 0x81 is a trail byte; lowering it would turn the pair into a different
  // character.
  EXPECT_EQ(Bytes(s), std::string(kLetterTrail) + "ab");
  s.MakeUpper();
  EXPECT_EQ(Bytes(s), std::string(kLetterTrail) + "AB");
  s = "MiXeD 中";
  EXPECT_EQ(Bytes(s.MakeLower()), "mixed 中");

  struct Case {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {
      {"abc", "ABC", 0},
      {"abc", "ABD", -1},
      {"abd", "ABC", 1},
      {"ab", "ABC", -1},
      {"\x81" "Ax", "\x81" "aX", -1},  // trail bytes 'A' and 'a' differ
      {"\x81" "Ax", "\x81" "AX", 0},
      {"中a", "中A", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CString(c.a).CompareNoCase(c.b), c.expected) << c.a;
}

TEST(CString, SearchesNeverMatchATrailByte) {
  CString s = CString(kBackslashTrail) + "a\\b";  // bytes B1 5C 61 5C 62
  EXPECT_EQ(s.Find('\\'), 3);
  // Starting at 4 leaves only 'b', since the real backslash is at 3.
  EXPECT_EQ(s.Find('\\', 4), -1);
  EXPECT_EQ(s.Find('a', 1), 2);
  EXPECT_EQ(s.ReverseFind('\\'), 3);
  EXPECT_EQ(CString(kBackslashTrail).ReverseFind('\\'), -1);
  EXPECT_EQ(s.FindOneOf("\\b"), 3);
  EXPECT_EQ(s.FindOneOf(kBackslashTrail), 0);  // the whole double-byte character matches
  EXPECT_EQ(s.FindOneOf("xyz"), -1);
  EXPECT_EQ(s.Find("\\b"), 3);
  EXPECT_EQ(s.Find("\\"), 3);

  CString t = CString(kLetterTrail) + "A";  // 81 41 41
  // A plain byte search would match at 1, but that starts inside the double-byte character, and
  // only one 'A' follows it.
  EXPECT_EQ(t.Find("AA"), -1);
  EXPECT_EQ(t.Find("A"), 2);
  EXPECT_EQ(t.Find(kLetterTrail), 0);
  EXPECT_EQ(t.Find(""), 0);
  // An empty pattern is found at the start position itself, even when that equals the length.
  EXPECT_EQ(t.Find("", 3), 3);
  EXPECT_EQ(t.Find("A", 9), -1);
  EXPECT_EQ(t.Find(static_cast<const char*>(nullptr)), -1);
}

TEST(CString, ReplaceAndRemoveSkipTrailBytes) {
  CString s = CString(kBackslashTrail) + "a\\b\\";
  EXPECT_EQ(s.Replace('\\', '/'), 2);
  EXPECT_EQ(Bytes(s), std::string(kBackslashTrail) + "a/b/");

  s = CString(kBackslashTrail) + "\\\\";
  EXPECT_EQ(s.Replace("\\", "[]"), 2);
  EXPECT_EQ(Bytes(s), std::string(kBackslashTrail) + "[][]");

  s = "a--b--c";
  EXPECT_EQ(s.Replace("--", "-"), 2);
  EXPECT_EQ(Bytes(s), "a-b-c");
  // A null replacement acts as an empty one, so the matches are deleted.
  EXPECT_EQ(s.Replace("-", nullptr), 2);
  EXPECT_EQ(Bytes(s), "abc");
  EXPECT_EQ(s.Replace("", "x"), 0);
  EXPECT_EQ(s.Replace("b", "bb"), 1);  // the replacement is not searched again
  EXPECT_EQ(Bytes(s), "abbc");

  s = "x=1";
  // The replacement is the string's own text, "x=1". It has to be copied before the buffer
  // changes; then 'x' becomes "x=1" and the old "=1" stays behind it.
  s.Replace("x", static_cast<LPCTSTR>(s));  // arguments may point into the string
  EXPECT_EQ(Bytes(s), "x=1=1");

  s = CString(kBackslashTrail) + "\\a\\";
  EXPECT_EQ(s.Remove('\\'), 2);
  EXPECT_EQ(Bytes(s), std::string(kBackslashTrail) + "a");
}

TEST(CString, MidLeftRightClamp) {
  // A negative first moves to 0 without shortening the count, so {-2, 2} gives "ab". A count past
  // the end stops there, and a start at or past the end or a negative count gives an empty string.
  struct Case {
    int first, count;
    const char* mid;
  } cases[] = {
      {0, 3, "abc"}, {1, 2, "bc"}, {-2, 2, "ab"}, {3, 9, "de"}, {5, 1, ""}, {9, 1, ""}, {2, -1, ""},
  };
  const CString s = "abcde";
  for (const Case& c : cases) EXPECT_EQ(Bytes(s.Mid(c.first, c.count)), c.mid) << c.first << "," << c.count;
  EXPECT_EQ(Bytes(s.Mid(2)), "cde");
  EXPECT_EQ(Bytes(s.Left(2)), "ab");
  EXPECT_EQ(Bytes(s.Left(-1)), "");
  EXPECT_EQ(Bytes(s.Left(99)), "abcde");
  EXPECT_EQ(Bytes(s.Right(2)), "de");
  EXPECT_EQ(Bytes(s.Right(99)), "abcde");
  EXPECT_EQ(Bytes(s.Right(-3)), "");
}

TEST(CString, InsertAndDeleteClamp) {
  CString s = "ace";
  EXPECT_EQ(s.Insert(1, 'b'), 4);
  EXPECT_EQ(s.Insert(3, "d"), 5);
  // Positions past the end append and negative ones insert at the front; each call returns the new
  // length.
  EXPECT_EQ(s.Insert(99, "!"), 6);
  EXPECT_EQ(s.Insert(-5, '<'), 7);
  EXPECT_EQ(Bytes(s), "<abcde!");
  EXPECT_EQ(s.Delete(0), 6);
  EXPECT_EQ(s.Delete(4, 99), 4);
  EXPECT_EQ(s.Delete(99, 1), 4);
  EXPECT_EQ(s.Delete(1, -1), 4);
  EXPECT_EQ(Bytes(s), "abcd");
  // The inserted text is the string itself, so the tail must not be shifted before "abcd" has been
  // saved: "ab" + "abcd" + "cd".
  s.Insert(2, static_cast<LPCTSTR>(s));
  EXPECT_EQ(Bytes(s), "ababcdcd");
}

TEST(CString, Trim) {
  // The rows with kBackslashTrail matter most for the right side. Going backwards, a trail byte
  // looks like a plain backslash, and removing it would leave half a character.
  struct Case {
    std::string in;
    int how;  // 0 whitespace, 1 char '\', 2 set "\- "
    std::string left, right, both;
  } cases[] = {
      {" \t a b \r\n", 0, "a b \r\n", " \t a b", "a b"},
      {"", 0, "", "", ""},
      {"   ", 0, "", "", ""},
      {"\\\\a\\", 1, "a\\", "\\\\a", "a"},
      {std::string(kBackslashTrail) + "\\", 1, std::string(kBackslashTrail) + "\\",
       kBackslashTrail, kBackslashTrail},
      {"- a -", 2, "a -", "- a", "a"},
      {std::string("\\") + kBackslashTrail, 2, kBackslashTrail, std::string("\\") + kBackslashTrail,
       kBackslashTrail},
  };
  for (const Case& c : cases) {
    // Trimming changes the string in place, so each direction works on its own copy.
    CString l(c.in.c_str()), r(c.in.c_str()), b(c.in.c_str());
    if (c.how == 0) {
      l.TrimLeft(), r.TrimRight(), b.Trim();
    } else if (c.how == 1) {
      l.TrimLeft('\\'), r.TrimRight('\\'), b.Trim('\\');
    } else {
      l.TrimLeft("\\- "), r.TrimRight("\\- "), b.Trim("\\- ");
    }
    EXPECT_EQ(Bytes(l), c.left) << c.in;
    EXPECT_EQ(Bytes(r), c.right) << c.in;
    EXPECT_EQ(Bytes(b), c.both) << c.in;
  }
  CString s = "xxaxx";
  EXPECT_EQ(Bytes(s.Trim('x').MakeUpper()), "A");  // chains
}

TEST(CString, FormatIsPrintf) {
  CString s;
  s.Format("%d-%05.1f-%s-%c", 42, 3.14159, "ok", 'z');
  EXPECT_EQ(Bytes(s), "42-003.1-ok-z");
  s.AppendFormat("[%x]", 255);
  EXPECT_EQ(Bytes(s), "42-003.1-ok-z[ff]");
  // Both arguments point into the buffer being rewritten, so the result must be built elsewhere
  // before it replaces the old text.
  s.Format("%s%s", static_cast<LPCTSTR>(s), static_cast<LPCTSTR>(s));  // argument is the string itself
  EXPECT_EQ(Bytes(s), "42-003.1-ok-z[ff]42-003.1-ok-z[ff]");
  std::string longText(1000, 'q');
  s.Format("<%s>", longText.c_str());
  EXPECT_EQ(Bytes(s), "<" + longText + ">");
  s.Format("%s", "");
  EXPECT_TRUE(s.IsEmpty());
}

TEST(CString, MakeReverseKeepsDoubleByteCharacters) {
  // Reversing byte by byte would swap the two halves of 中.
  CString s = "ab中c";
  EXPECT_EQ(Bytes(s.MakeReverse()), "c中ba");
  s = "\x81";  // a lone lead byte at the end is a single byte
  EXPECT_EQ(Bytes(s.MakeReverse()), "\x81");
}

TEST(CString, Spans) {
  CString s = "123中abc";
  EXPECT_EQ(Bytes(s.SpanIncluding("0123456789")), "123");
  EXPECT_EQ(Bytes(s.SpanIncluding("中321")), "123中");
  EXPECT_EQ(Bytes(s.SpanIncluding("x")), "");
  EXPECT_EQ(Bytes(s.SpanExcluding("中")), "123");
  EXPECT_EQ(Bytes(s.SpanExcluding("xyz")), "123中abc");
  CString t = CString(kBackslashTrail) + "\\";
  // The span goes past the trail byte and stops at the real backslash at index 2.
  EXPECT_EQ(Bytes(t.SpanExcluding("\\")), kBackslashTrail);
}

TEST(CString, GetBufferAndRelease) {
  CString s = "abc";
  char* p = s.GetBuffer(10);
  EXPECT_STREQ(p, "abc");
  // Ten characters plus the terminator are written, so GetBuffer(10) must reserve 11 bytes.
  // ReleaseBuffer without a length then measures up to the terminator.
  std::strcpy(p, "0123456789");
  s.ReleaseBuffer();
  EXPECT_EQ(Bytes(s), "0123456789");

  p = s.GetBuffer(2);  // never shrinks
  p[2] = '\0';
  s.ReleaseBuffer();
  EXPECT_EQ(Bytes(s), "01");

  p = s.GetBuffer(8);
  std::memcpy(p, "wxyz", 4);
  // memcpy wrote no terminator, so the length is passed explicitly; it also cuts the fourth
  // character.
  s.ReleaseBuffer(3);
  EXPECT_EQ(Bytes(s), "wxy");
  s.GetBuffer(0);
  s.ReleaseBuffer(99);  // longer than the buffer: kept to the buffer
  EXPECT_EQ(Bytes(s), "wxy");

  // The length is already 5 after this call, so the text can be filled in without ReleaseBuffer.
  p = s.GetBufferSetLength(5);
  std::memcpy(p, "hello", 5);
  EXPECT_EQ(Bytes(s), "hello");
  EXPECT_STREQ(static_cast<LPCTSTR>(s), "hello");
}

TEST(Gbk, LeadByteAndSafeLength) {
  EXPECT_FALSE(IsGbkLeadByte(0x80));
  EXPECT_TRUE(IsGbkLeadByte(0x81));
  EXPECT_TRUE(IsGbkLeadByte(0xFE));
  EXPECT_FALSE(IsGbkLeadByte(0xFF));
  EXPECT_FALSE(IsGbkLeadByte('A'));

  // The result is the largest length up to max that does not split a character: in "a中b" a limit
  // of 2 falls inside 中 and drops to 1, while 3 fits. 0x81 followed by '1' is not a valid pair,
  // and a lead byte at the end has no partner, so both count as single bytes. Null gives 0.
  struct Case {
    const char* s;
    size_t max, expected;
  } cases[] = {
      {"abcdef", 4, 4},       {"ab", 8, 2},           {"a中b", 2, 1},   {"a中b", 3, 3},
      {"中文", 3, 2},          {"中文", 4, 4},          {"", 5, 0},       {"abc", 0, 0},
      {"\x81" "1", 1, 1},     {"a\x81", 2, 2},        {nullptr, 4, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(GbkSafeLength(c.s, c.max), c.expected) << (c.s ? c.s : "null");
}
