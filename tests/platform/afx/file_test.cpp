/*
 * Exercises CFile and CStdioFile on real files in a temporary folder: opening, seeking, resizing,
 * renaming, path lookup and line endings. A test prepares bytes with Put or with the file class
 * itself, runs the calls and compares what is on disk through Contents, which reads without the
 * class under test. The file is closed before its contents are compared.
 */
#include "platform/afx/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/afx/atomic_file.h"
#include "platform/afx/stdio_file.h"
#include "tests/support/temp_dir.h"

namespace {

class FileTest : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return dir_ + "/" + name; }
  std::string Contents(const char* name) const {
    std::string out;
    ReadWholeFile(Path(name), out);
    return out;
  }
  // A failed ASSERT here returns from Put only; the calling test carries on with the failure
  // recorded.
  void Put(const char* name, const std::string& bytes) const {
    ASSERT_TRUE(WriteFileAtomic(Path(name), bytes.data(), bytes.size()));
  }

  TempDir temp_{"afx_file_"};
  // Initialized from temp_, so it has to stay declared after it.
  const std::string dir_ = temp_.Path().string();
};

std::string Str(const CString& s) { return std::string(static_cast<LPCTSTR>(s), s.GetLength()); }

}  // namespace

TEST_F(FileTest, WriteSeekReadRoundTrip) {
  CFile f;
  const std::string path = Path("data.bin");
  EXPECT_FALSE(f.Open(path.c_str(), CFile::modeRead));  // missing, no modeCreate
  ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeReadWrite | CFile::typeBinary));
  EXPECT_EQ(Str(f.GetFilePath()), path);
  const char bytes[] = "0123456789";
  EXPECT_TRUE(f.Write(bytes, 10));
  EXPECT_EQ(f.GetLength(), 10u);
  EXPECT_EQ(f.GetPosition(), 10u);
  // Seek returns the new position from the start: 10 - 4 = 6, which leaves four bytes for a read
  // that asks for sixteen.
  EXPECT_EQ(f.Seek(-4, CFile::end), 6);
  char buf[16] = {};
  EXPECT_EQ(f.Read(buf, sizeof buf), 4u);  // short read at the end
  EXPECT_EQ(std::string(buf, 4), "6789");
  EXPECT_EQ(f.Seek(2, CFile::begin), 2);
  EXPECT_EQ(f.Seek(3, CFile::current), 5);
  EXPECT_EQ(f.Seek(-1, CFile::begin), -1);
  EXPECT_EQ(f.Seek(0, 7), -1);
  f.SeekToBegin();
  EXPECT_EQ(f.GetPosition(), 0u);
  EXPECT_EQ(f.SeekToEnd(), 10u);
  EXPECT_TRUE(f.SetLength(4));
  EXPECT_EQ(f.GetLength(), 4u);
  EXPECT_TRUE(f.SetLength(6));  // grows with zeros
  EXPECT_TRUE(f.Flush());
  EXPECT_TRUE(f.Close());
  // The explicit length keeps the two zero bytes added by growing from 4 to 6; a plain literal
  // would end at "0123".
  EXPECT_EQ(Contents("data.bin"), std::string("0123\0\0", 6));
  EXPECT_TRUE(f.GetFilePath().IsEmpty());

  EXPECT_EQ(f.Read(buf, 1), 0u);  // closed
  EXPECT_FALSE(f.Write(buf, 1));
  EXPECT_EQ(f.Seek(0, CFile::begin), -1);
  EXPECT_EQ(f.GetLength(), 0u);
  EXPECT_TRUE(f.Close());
}

TEST_F(FileTest, OpenModes) {
  Put("a.txt", "keep");
  const std::string path = Path("a.txt");
  CFile f;
  ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite));
  EXPECT_EQ(f.GetLength(), 4u);
  f.SeekToEnd();
  EXPECT_TRUE(f.Write("!", 1));
  f.Close();
  EXPECT_EQ(Contents("a.txt"), "keep!");

  ASSERT_TRUE(f.Open(path.c_str(), CFile::modeRead | CFile::shareDenyWrite));
  EXPECT_FALSE(f.Write("x", 1));  // read only
  f.Abort();

  ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive));
  f.Close();
  EXPECT_EQ(Contents("a.txt"), "");  // modeCreate truncates

  EXPECT_FALSE(f.Open(dir_.c_str(), CFile::modeRead));  // a folder is not a file
  EXPECT_FALSE(f.Open("", CFile::modeRead));
  EXPECT_FALSE(f.Open(nullptr, CFile::modeRead));
  EXPECT_FALSE(f.Open(Path("no/such/folder.txt").c_str(), CFile::modeCreate | CFile::modeWrite));
}

TEST_F(FileTest, ProgramPathsResolve) {
  ASSERT_EQ(::mkdir(Path("Data").c_str(), 0755), 0);
  Put("Data/Quote.DAT", "q");
  CFile f;
  // Differs from the stored name in separators and letter case, yet Open and GetStatus must both
  // find Data/Quote.DAT.
  std::string winPath = dir_ + "\\DATA\\quote.dat";
  ASSERT_TRUE(f.Open(winPath.c_str(), CFile::modeRead));
  char c = 0;
  EXPECT_EQ(f.Read(&c, 1), 1u);
  EXPECT_EQ(c, 'q');
  f.Close();

  CFileStatus st;
  ASSERT_TRUE(CFile::GetStatus(winPath.c_str(), st));
  EXPECT_EQ(st.m_size, 1u);
  // The file was written a moment ago, so the minute of leeway only absorbs a slow run.
  EXPECT_LE((CTime::GetCurrentTime() - st.m_mtime).GetTotalSeconds(), 60);
  EXPECT_GT(st.m_mtime.GetTime(), 0);
  EXPECT_FALSE(CFile::GetStatus(Path("missing").c_str(), st));
}

TEST_F(FileTest, RemoveAndRename) {
  Put("one", "1");
  Put("two", "2");
  EXPECT_FALSE(CFile::Rename(Path("one").c_str(), Path("two").c_str()));  // never replaces
  EXPECT_EQ(Contents("two"), "2");
  // The source is looked up without regard to case, so this moves "one", and the later rename of
  // "one" fails.
  EXPECT_TRUE(CFile::Rename(Path("ONE").c_str(), Path("three").c_str()));
  EXPECT_EQ(Contents("three"), "1");
  EXPECT_FALSE(CFile::Rename(Path("one").c_str(), Path("four").c_str()));
  EXPECT_TRUE(CFile::Remove(Path("three").c_str()));
  EXPECT_FALSE(CFile::Remove(Path("three").c_str()));
  EXPECT_FALSE(CFile::Remove(nullptr));
}

// WriteString turns "\n" into "\r\n" unless the file is typeBinary; no type flag at all means
// text. With three bytes for each Chinese character in UTF-8, the text form has 6 + 2 + 2 + 4 = 14
// bytes and the binary form 12.
TEST_F(FileTest, WriteStringLineEnds) {
  struct Case {
    UINT type;
    std::string bytes;
  } cases[] = {
      {0, "行一\r\n\r\nlast"},
      {CFile::typeText, "行一\r\n\r\nlast"},
      {CFile::typeBinary, "行一\n\nlast"},
  };
  for (const Case& c : cases) {
    CStdioFile f;
    ASSERT_TRUE(f.Open(Path("out.txt").c_str(), CFile::modeCreate | CFile::modeWrite | c.type));
    EXPECT_TRUE(f.WriteString("行一\n"));
    EXPECT_TRUE(f.WriteString("\nla"));
    EXPECT_TRUE(f.WriteString("st"));
    // Asked before Close, so bytes that are still buffered have to be counted too.
    EXPECT_EQ(f.GetLength(), c.bytes.size());
    EXPECT_TRUE(f.Close());
    EXPECT_EQ(Contents("out.txt"), c.bytes) << c.type;
  }
}

// An empty line is a success with empty text, while the end of the file is a failure, so the
// return value alone tells them apart. A last line counts with or without its newline, and "end\n"
// gives no extra empty line.
TEST_F(FileTest, ReadStringStripsLineEnds) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"one\r\ntwo\nthree", {"one", "two", "three"}},
      {"\n\r\n", {"", ""}},
      {"a\rb\r\r\n", {"a\rb\r"}},  // only the "\r" of a final "\r\n" goes
      {std::string("x\0y\n", 4), {std::string("x\0y", 3)}},
      {std::string(100000, 'w') + "\nend\n", {std::string(100000, 'w'), "end"}},
  };
  for (const Case& c : cases) {
    Put("in.txt", c.bytes);
    CStdioFile f;
    ASSERT_TRUE(f.Open(Path("in.txt").c_str(), CFile::modeRead | CFile::typeText));
    std::vector<std::string> got;
    // For an empty file the loop body never runs, so the failing read itself has to clear this
    // text.
    CString line = "stale";
    while (f.ReadString(line)) got.push_back(Str(line));
    EXPECT_TRUE(line.IsEmpty());
    EXPECT_EQ(got, c.lines) << c.bytes.substr(0, 20);
    EXPECT_FALSE(f.ReadString(line));
  }
}

TEST_F(FileTest, StdioFileMovesRawBytes) {
  CStdioFile f;
  ASSERT_TRUE(f.Open(Path("raw").c_str(), CFile::modeCreate | CFile::modeReadWrite));
  EXPECT_TRUE(f.Write("ab\ncd", 5));  // Write is not translated
  EXPECT_EQ(f.GetPosition(), 5u);
  EXPECT_EQ(f.Seek(1, CFile::begin), 1);
  char buf[8] = {};
  EXPECT_EQ(f.Read(buf, 8), 4u);
  EXPECT_EQ(std::string(buf, 4), "b\ncd");
  EXPECT_TRUE(f.SetLength(2));
  EXPECT_TRUE(f.Flush());
  f.Close();
  EXPECT_EQ(Contents("raw"), "ab");

  // After a failed Open the object acts as a closed file, and later calls on it just return false.
  CStdioFile missing;
  EXPECT_FALSE(missing.Open(Path("none").c_str(), CFile::modeRead));
  CString line;
  EXPECT_FALSE(missing.ReadString(line));
  EXPECT_FALSE(missing.WriteString("x"));
}
