/*
 * Values are stored through CArchive into a real file, then checked twice: as raw bytes, which
 * pins the on-disk layout, and by loading them back in the same order. A second test feeds
 * truncated input and expects a zero or empty value plus IsFailed. The helpers go through CFile,
 * and each writer must be closed before the file is opened again.
 */
#include "platform/afx/archive.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

std::vector<BYTE> FileBytes(const std::string& path) {
  CFile f;
  if (!f.Open(path.c_str(), CFile::modeRead)) return {};
  std::vector<BYTE> bytes(static_cast<size_t>(f.GetLength()));
  f.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  return bytes;
}

// Returns void because ASSERT_TRUE needs it; a failed assertion leaves only this helper, and the
// calling test runs on.
void WriteBytes(const std::string& path, const std::vector<BYTE>& bytes) {
  CFile f;
  ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
  ASSERT_TRUE(f.Write(bytes.data(), static_cast<UINT>(bytes.size())));
}

}  // namespace

TEST(CArchive, RoundTripsEveryKindInLittleEndianOrder) {
  TempDir dir;
  std::string path = dir.File("a.bin");
  // At 300 characters it cannot fit in the 128-byte buffer in one piece, on storing or on loading.
  CString longText('x', 300);
  {
    CFile f;
    ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    CArchive ar(&f, CArchive::store, 128);  // a small buffer so storing flushes mid-way
    EXPECT_TRUE(ar.IsStoring());
    ar << CRect(1, -2, 300, 400) << static_cast<WORD>(0x8001) << static_cast<BYTE>(7) << static_cast<INT>(-5)
       << static_cast<DWORD>(0xDEADBEEF) << 2.5 << 1.25f << static_cast<int64_t>(-1) << CString("行情") << longText
       << CSize(3, 4) << CPoint(-7, 8);
    ar.WriteCount(5);
    // 70000 does not fit in 16 bits, so this count needs a wider form than the 5 before it.
    ar.WriteCount(70000);
    ar.Close();
    EXPECT_FALSE(ar.IsFailed());
  }
  std::vector<BYTE> bytes = FileBytes(path);
  // The rectangle leads as four little-endian int32, then the 16-bit word.
  const BYTE head[] = {1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0x2C, 1, 0, 0, 0x90, 1, 0, 0, 0x01, 0x80, 7};
  // Checked first so that memcmp cannot run past the vector. In the head, -2 is FE FF FF FF and
  // 300 is 0x012C, stored as 2C 01.
  ASSERT_GE(bytes.size(), sizeof head);
  EXPECT_EQ(0, std::memcmp(bytes.data(), head, sizeof head));

  CFile f;
  ASSERT_TRUE(f.Open(path.c_str(), CFile::modeRead));
  CArchive ar(&f, CArchive::load, 128);
  EXPECT_TRUE(ar.IsLoading());
  RECT r{};
  WORD w = 0;
  BYTE b = 0;
  INT n = 0;
  DWORD dw = 0;
  double d = 0;
  float fl = 0;
  int64_t big = 0;
  CString s1, s2;
  SIZE size{};
  POINT pt{};
  ar >> r >> w >> b >> n >> dw >> d >> fl >> big >> s1 >> s2 >> size >> pt;
  EXPECT_EQ(CRect(r), CRect(1, -2, 300, 400));
  EXPECT_EQ(w, 0x8001);
  EXPECT_EQ(b, 7);
  EXPECT_EQ(n, -5);
  EXPECT_EQ(dw, 0xDEADBEEFu);
  EXPECT_EQ(d, 2.5);
  EXPECT_EQ(fl, 1.25f);
  EXPECT_EQ(big, -1);
  EXPECT_EQ(s1, CString("行情"));
  EXPECT_EQ(s2, longText);
  EXPECT_EQ(CSize(size), CSize(3, 4));
  EXPECT_EQ(CPoint(pt), CPoint(-7, 8));
  EXPECT_EQ(ar.ReadCount(), 5u);
  EXPECT_EQ(ar.ReadCount(), 70000u);
  EXPECT_FALSE(ar.IsFailed());
  // Flushing a loading archive leaves the file right after what was loaded.
  ar.Flush();
  // Everything stored has been loaded by now, so the right position is the end of the file.
  EXPECT_EQ(f.GetPosition(), f.GetLength());
}

TEST(CArchive, DamagedFileFailsInsteadOfReadingPastIt) {
  TempDir dir;
  std::string path = dir.File("d.bin");
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
  } cases[] = {
      {"cut int32", {1, 2}},
      {"string longer than the file", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b'}},
      {"short string body", {5, 'a', 'b'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(path, c.bytes);
    CFile f;
    ASSERT_TRUE(f.Open(path.c_str(), CFile::modeRead));
    CArchive ar(&f, CArchive::load);
    // Only the cut int32 case has two bytes; the others are read as strings. Both targets start
    // non-empty, so the check shows that a failed load clears them.
    if (c.bytes.size() == 2) {
      INT n = 99;
      ar >> n;
      EXPECT_EQ(n, 0);
    } else {
      CString s("old");
      ar >> s;
      EXPECT_TRUE(s.IsEmpty());
    }
    EXPECT_TRUE(ar.IsFailed());
  }
}
