/*
 * Tests the INI-style profile functions against a real file in a temporary folder: reading
 * strings, lists and integers, editing, caching, GBK names, damaged input and the size cap. The
 * fixture writes and inspects the file as raw bytes beside the profile functions, so a test can
 * tell what is on disk from what the parser makes of it. Tables of cases hold the input with the
 * expected buffer and return value. The text literals are GBK bytes, and the expected lengths and
 * cut points depend on that. The test of refused files installs a handler and has to remove it
 * again before it ends.
 */
#include "platform/afx/profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/afx/atomic_file.h"
#include "tests/support/temp_dir.h"

using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

class ProfileTest : public ::testing::Test {
 protected:
  // Replaces the whole file; embedded NULs survive because the length comes from bytes.size(). A
  // failed ASSERT leaves only this helper, and the calling test goes on.
  void Put(const std::string& bytes) { ASSERT_TRUE(WriteFileAtomic(file_, bytes.data(), bytes.size())); }
  std::string Bytes() {
    std::string out;
    EXPECT_TRUE(ReadWholeFile(file_, out));
    return out;
  }
  // The buffer after a read of size bytes, with a guard byte behind it that must stay untouched.
  std::string Read(const char* section, const char* key, const char* def, DWORD size, DWORD* ret) {
    // The '#' filling covers the whole buffer, so bytes the call leaves alone stay visible. The
    // result is all size bytes and is not cut at the first NUL, which lets the list tests check
    // their double terminators.
    std::vector<char> buf(size + 1, '#');
    *ret = GetPrivateProfileString(section, key, def, buf.data(), size, file_.c_str());
    EXPECT_EQ(buf[size], '#') << "wrote past the buffer";
    return std::string(buf.data(), size);
  }
  std::string Value(const char* section, const char* key, const char* def = "?") {
    DWORD ret;
    // Going through c_str() cuts the 256 bytes at the first NUL, or the '#' filling would be part
    // of the result. The default "?" tells a key that was not found from one whose value is empty.
    return Read(section, key, def, 256, &ret).c_str();
  }

  // Must stay declared before file_, whose initializer calls temp_.
  TempDir temp_{"shuohe_profile_"};
  std::string file_ = temp_.File("test.cfg");
};

// [System] ends its lines with CRLF, [Setup] and [G] with a bare LF, so one sample covers both.
const std::string kSample =
    "; settings\r\n"
    "[System]\r\n"
    "  DataDir =  D:\\data  \r\n"
    "Quoted=\"  spaced  \"\r\n"
    "Single='x'\r\n"
    "Mismatch=\"abc'\r\n"
    "Lone=\"\r\n"
    "Empty=\r\n"
    "Long=ABCDEFGH\r\n"
    "Gbk=a行情\r\n"
    "Num=42\r\n"
    "Neg=-7\r\n"
    "Hex=0x1F\r\n"
    "Junk=12ab\r\n"
    "Word=abc\r\n"
    "Spaced= 8 \r\n"
    "[Setup]\n"
    "Color=1\n"
    "[G]\n"
    "行情=1\n"
    "ab=2\n";

TEST_F(ProfileTest, ReadsValuesTrimmedUnquotedAndCut) {
  Put(kSample);
  // An empty value counts as found, so Empty gives "" and not its default, while a default that is
  // used loses its trailing spaces. Quotes come off only as a matching pair: "abc' and the lone
  // quote keep theirs.
  struct Case {
    const char *section, *key, *def;
    DWORD size;
    std::string want;
    // At a cut this can exceed the length of want. With size 5, the 1+2+2 bytes of "a行情" are cut
    // to 4; the half character at the end is dropped, leaving the 3 bytes of "a行", yet the call
    // returns 4.
    DWORD ret;
  } cases[] = {
      {"System", "DataDir", "", 64, "D:\\data", 7},
      {"SYSTEM", "datadir", "", 64, "D:\\data", 7},
      {" System ", " DataDir ", "", 64, "D:\\data", 7},
      {"System", "Quoted", "", 64, "  spaced  ", 10},
      {"System", "Single", "", 64, "x", 1},
      {"System", "Mismatch", "", 64, "\"abc'", 5},
      {"System", "Lone", "", 64, "\"", 1},
      {"System", "Empty", "dflt", 64, "", 0},
      {"System", "Missing", "dflt  ", 64, "dflt", 4},
      {"System", "Missing", nullptr, 64, "", 0},
      {"Nowhere", "DataDir", "d", 64, "d", 1},
      {"Setup", "Color", "", 64, "1", 1},
      {"System", "Long", "", 5, "ABCD", 4},
      {"System", "Long", "", 9, "ABCDEFGH", 8},
      {"System", "Long", "", 1, "", 0},
      {"System", "Missing", "defaults", 4, "def", 3},
      {"System", "Gbk", "", 6, "a行情", 5},
      {"System", "Gbk", "", 5, "a行", 4},
      {"System", "Gbk", "", 4, "a行", 3},
      {"System", "Gbk", "", 3, "a", 2},
      {"System", "Gbk", "", 2, "a", 1},
  };
  for (const Case& c : cases) {
    DWORD ret;
    std::string buf = Read(c.section, c.key, c.def, c.size, &ret);
    EXPECT_EQ(std::string(buf.c_str()), c.want) << c.section << "/" << c.key << " size " << c.size;
    EXPECT_EQ(ret, c.ret) << c.section << "/" << c.key << " size " << c.size;
  }
}

TEST_F(ProfileTest, ReadsListsAsDoubleNulStringsCutToTheBuffer) {
  Put(kSample);
  // A list is each name with its NUL, then one more NUL that the return value leaves out: System,
  // Setup and G give 7+6+2 = 15. A list that does not fit returns size - 2, so size 9 keeps 7
  // bytes and size 10 keeps 8, with two NULs behind them. Color needs exactly 7 bytes and so is
  // not cut: it returns 6, not 5.
  struct Case {
    const char *section, *key;
    DWORD size;
    std::string want;  // the first bytes of the buffer
    // Half characters are dropped here too: a buffer of 5 leaves room for 3 bytes of 行情, the third
    // becomes NUL, and the count is still 3.
    DWORD ret;
  } cases[] = {
      {nullptr, nullptr, 64, "System\0Setup\0G\0\0"s, 15},
      {nullptr, nullptr, 9, "System\0\0\0"s, 7},
      {nullptr, nullptr, 10, "System\0S\0\0"s, 8},
      {nullptr, nullptr, 2, "\0\0"s, 0},
      {nullptr, nullptr, 1, "\0"s, 0},
      {"Setup", nullptr, 64, "Color\0\0"s, 6},
      {"setup", nullptr, 7, "Color\0\0"s, 6},
      {"Nowhere", nullptr, 64, "\0"s, 0},
      {"G", nullptr, 64, "行情\0ab\0\0"s, 8},
      {"G", nullptr, 5, "行\0\0\0"s, 3},
      {"G", nullptr, 6, "行情\0\0"s, 4},
  };
  for (const Case& c : cases) {
    DWORD ret;
    // The default "x" must not show up in the buffer: the list of a section that does not exist is
    // empty instead.
    std::string buf = Read(c.section, c.key, "x", c.size, &ret);
    EXPECT_EQ(buf.substr(0, c.want.size()), c.want) << (c.section ? c.section : "(names)") << " size " << c.size;
    EXPECT_EQ(ret, c.ret) << (c.section ? c.section : "(names)") << " size " << c.size;
  }

  char buf[64];
  EXPECT_EQ(GetPrivateProfileSection("setup", buf, sizeof buf, file_.c_str()), 8u);
  EXPECT_EQ(std::string(buf, 9), "Color=1\0\0"s);
  // Both lines of [G] would take 7+5 bytes and the closing NUL. A buffer of 8 leaves 6, which is
  // just the text 行情=1 without its own NUL.
  EXPECT_EQ(GetPrivateProfileSection("G", buf, 8, file_.c_str()), 6u);
  EXPECT_EQ(std::string(buf, 8), "行情=1\0\0"s);
  EXPECT_EQ(GetPrivateProfileSectionNames(buf, sizeof buf, file_.c_str()), 15u);
  EXPECT_EQ(std::string(buf, 16), "System\0Setup\0G\0\0"s);
}

TEST_F(ProfileTest, ReadsIntegersWithSignAndLeadingDigits) {
  Put(kSample);
  // def serves for a missing key, an empty value or a missing file. Text that does not start with
  // a number, such as abc, gives 0 instead, and 12ab stops at 12. Negative numbers come back
  // wrapped into UINT, hence the casts.
  struct Case {
    const char* key;
    int def;
    UINT want;
  } cases[] = {
      {"Num", 0, 42},    {"Neg", 0, static_cast<UINT>(-7)}, {"Hex", 0, 31},    {"Junk", 0, 12},
      {"Word", 5, 0},    {"Spaced", 0, 8},                  {"Empty", 5, 5},   {"Missing", -1, static_cast<UINT>(-1)},
      {"Quoted", 3, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(GetPrivateProfileInt("system", c.key, c.def, file_.c_str()), c.want) << c.key;
  EXPECT_EQ(GetPrivateProfileInt("System", "Num", 6, (file_ + ".none").c_str()), 6u);
}

TEST_F(ProfileTest, NullBufferZeroSizeAndMissingFileAreSafe) {
  Put(kSample);
  // A call with size 0 may not even store a terminator; the '#' would show it.
  char one = '#';
  EXPECT_EQ(GetPrivateProfileString("System", "Num", "d", nullptr, 10, file_.c_str()), 0u);
  EXPECT_EQ(GetPrivateProfileString("System", "Num", "d", &one, 0, file_.c_str()), 0u);
  EXPECT_EQ(GetPrivateProfileSection("System", &one, 0, file_.c_str()), 0u);
  EXPECT_EQ(one, '#');
  EXPECT_EQ(GetPrivateProfileString("System", "Num", "d", &one, 1, nullptr), 0u);
  // From here on file_ names a file that does not exist, so Value must give the default and the
  // list of names must be empty.
  file_ += ".none";
  EXPECT_EQ(Value("System", "Num", "dflt"), "dflt");
  DWORD ret;
  EXPECT_EQ(Read(nullptr, nullptr, "", 4, &ret)[0], '\0');
  EXPECT_EQ(ret, 0u);
}

TEST_F(ProfileTest, WritesKeepOrderCommentsAndOtherLines) {
  using Op = std::function<BOOL(const char*)>;
  // One call per case, with the file compared byte for byte. In these cases a successful write
  // leaves CRLF everywhere, also in a file that had bare LF, and ends a last line that had no line
  // end. A new key goes behind the last line of its section but ahead of the blank line separating
  // it from the next.
  struct Case {
    const char* name;
    const char* before;  // NULL: no file
    // Section text is a run of NUL-ended lines closed by another NUL. Literals such as
    // "p=1\0q=2\0" spell out only the line ends; the closing NUL is the literal's own terminator.
    Op op;
    // The refused inputs would read back as something else: the value "1\r\n[Evil]" would open a
    // new section, and the key "a=b" would become key a. Such a call returns FALSE and the file
    // keeps its bytes.
    BOOL ok;
    const char* after;  // NULL: no file
  } cases[] = {
      {"new key at the end of its section", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n",
       [](const char* f) { return WritePrivateProfileString("a", "z", "3", f); }, TRUE,
       "[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n"},
      {"replace in place keeps the key's spelling", "[A]\r\nKey = old\r\nb=2\r\n",
       [](const char* f) { return WritePrivateProfileString("A", "key", "new", f); }, TRUE, "[A]\r\nKey=new\r\nb=2\r\n"},
      {"delete key", "[A]\r\nx=1\r\ny=2\r\n", [](const char* f) { return WritePrivateProfileString("A", "X", nullptr, f); },
       TRUE, "[A]\r\ny=2\r\n"},
      {"delete section", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n",
       [](const char* f) { return WritePrivateProfileString("A", nullptr, nullptr, f); }, TRUE, "[B]\r\ny=2\r\n"},
      {"new section at the end, LF file without final newline", "; top\n[A]\nx=1\nnot a pair",
       [](const char* f) { return WritePrivateProfileString("B", "k", "v", f); }, TRUE,
       "; top\r\n[A]\r\nx=1\r\nnot a pair\r\n[B]\r\nk=v\r\n"},
      {"comments inside the section kept", "[A]\r\n; note\r\nx=1\r\n",
       [](const char* f) { return WritePrivateProfileString("A", "y", "2", f); }, TRUE, "[A]\r\n; note\r\nx=1\r\ny=2\r\n"},
      {"repeated section: key deleted from every part", "[A]\nx=1\n[B]\n[a]\ny=2\nx=9\n",
       [](const char* f) { return WritePrivateProfileString("A", "x", nullptr, f); }, TRUE, "[A]\r\n[B]\r\n[a]\r\ny=2\r\n"},
      {"missing file is not created", nullptr, [](const char* f) { return WritePrivateProfileString("A", "k", "v", f); },
       FALSE, nullptr},
      {"missing file created when allowed", nullptr,
       [](const char* f) { return WritePrivateProfileString("A", "k", "v", f, ProfileCreate::Allow); }, TRUE,
       "[A]\r\nk=v\r\n"},
      {"section replaced, separator kept", "[A]\r\nx=1\r\n; c\r\n\r\n[B]\r\ny=2\r\n",
       [](const char* f) { return WritePrivateProfileSection("A", "p=1\0q=2\0", f); }, TRUE,
       "[A]\r\np=1\r\nq=2\r\n\r\n[B]\r\ny=2\r\n"},
      {"section lines deleted", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n",
       [](const char* f) { return WritePrivateProfileSection("B", nullptr, f); }, TRUE, "[A]\r\nx=1\r\n"},
      {"new section from lines", "[A]\r\nx=1\r\n", [](const char* f) { return WritePrivateProfileSection("C", "k=v\0", f); },
       TRUE, "[A]\r\nx=1\r\n[C]\r\nk=v\r\n"},
      {"value with a line break refused", "[A]\r\nx=1\r\n",
       [](const char* f) { return WritePrivateProfileString("A", "x", "1\r\n[Evil]", f); }, FALSE, "[A]\r\nx=1\r\n"},
      {"key with '=' refused", "[A]\r\nx=1\r\n", [](const char* f) { return WritePrivateProfileString("A", "a=b", "1", f); },
       FALSE, "[A]\r\nx=1\r\n"},
      {"section with ']' refused", "[A]\r\nx=1\r\n",
       [](const char* f) { return WritePrivateProfileString("A]x", "k", "1", f); }, FALSE, "[A]\r\nx=1\r\n"},
      {"section line opening a header refused", "[A]\r\nx=1\r\n",
       [](const char* f) { return WritePrivateProfileSection("A", "[B]\0", f); }, FALSE, "[A]\r\nx=1\r\n"},
  };
  for (const Case& c : cases) {
    // Without this, a case that starts with no file would find the one left by the case before it.
    fs::remove(file_);
    if (c.before) Put(c.before);
    EXPECT_EQ(c.op(file_.c_str()), c.ok) << c.name;
    EXPECT_EQ(fs::exists(file_), c.after != nullptr) << c.name;
    // Checked again so that a file missing against expectation is reported once, not a second time
    // by Bytes.
    if (c.after && fs::exists(file_)) {
      EXPECT_EQ(Bytes(), c.after) << c.name;
    }
  }
}

TEST_F(ProfileTest, WrittenValuesReadBackAndDeletedOnesFallBack) {
  Put("[A]\r\nx=1\r\n");
  EXPECT_EQ(Value("A", "x"), "1");  // fills the cache before the writes
  ASSERT_TRUE(WritePrivateProfileString("A", "x", "2", file_.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("B", "y", "\"q\"", file_.c_str()));
  // Would still be "1" if the write left the copy parsed by the first read in use.
  EXPECT_EQ(Value("A", "x"), "2");
  // The quotes were written to the file as given; reading takes the matching pair off.
  EXPECT_EQ(Value("B", "y"), "q");
  ASSERT_TRUE(WritePrivateProfileString("A", "x", nullptr, file_.c_str()));
  EXPECT_EQ(Value("A", "x", "gone"), "gone");
  ASSERT_TRUE(WritePrivateProfileString("B", nullptr, nullptr, file_.c_str()));
  EXPECT_EQ(Value("B", "y", "gone"), "gone");

  // Put does not go through the profile functions, so the new value can only come from noticing
  // the change on disk.
  Put("[A]\r\nx=changed elsewhere\r\n");
  EXPECT_EQ(Value("A", "x"), "changed elsewhere");
}

// Reads answer from the parsed file without looking at it again until the kernel reports a change;
// each way another writer may change the file is seen by the very next read.
TEST_F(ProfileTest, ChangesByOtherWritersAreSeenByTheNextRead) {
  struct Case {
    const char* name;
    std::function<void(const std::string& file)> change;
    // What the next read must give, "gone" being the default passed below. Appending a [B] header
    // leaves x at "old"; shrinking to 5 bytes leaves just "[A]" and its CRLF, so x is missing.
    const char* want;
  };
  const Case cases[] = {
      {"replaced by rename", [](const std::string& f) { ASSERT_TRUE(WriteFileAtomic(f, "[A]\r\nx=new\r\n", 13)); }, "new"},
      {"rewritten in place", [](const std::string& f) { std::ofstream(f, std::ios::trunc) << "[A]\r\nx=two\r\n"; }, "two"},
      {"appended to", [](const std::string& f) { std::ofstream(f, std::ios::app) << "[B]\r\n"; }, "old"},
      {"shrunk in place", [](const std::string& f) { fs::resize_file(f, 5); }, "gone"},
      {"removed", [](const std::string& f) { fs::remove(f); }, "gone"},
      {"another file renamed over it", [](const std::string& f) {
         std::ofstream(f + ".new") << "[A]\nx=moved\n";
         fs::rename(f + ".new", f);
       }, "moved"},
      {"its folder replaced", [](const std::string& f) {
         // The path stays the same while the folder and the file behind it are both new, so
         // following only the original folder or file would miss the change.
         fs::path dir = fs::path(f).parent_path();
         fs::rename(dir, dir.string() + ".old");
         fs::create_directory(dir);
         std::ofstream(f) << "[A]\nx=other folder\n";
         fs::remove_all(dir.string() + ".old");
       }, "other folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case from the same content, also after a case that removed the file.
    Put("[A]\r\nx=old\r\n");
    ASSERT_EQ(Value("A", "x"), "old");
    ASSERT_EQ(Value("A", "x"), "old");  // answered from the cache
    c.change(file_);
    EXPECT_EQ(Value("A", "x", "gone"), c.want);
  }
}

TEST_F(ProfileTest, GbkNamesFoldOnlyAsciiLetters) {
  // "\x81\x41" and "\x81\x61" are two characters whose trail bytes are 'A' and 'a'; "\x81\x5D" has
  // the trail byte ']'.
  Put("[行情主站]\r\nUID=abc\r\n当前站=2\r\n"
      "[\x81\x41]\r\nk=upper\r\n"
      "[\x81\x61]\r\nk=lower\r\n"
      "[\x81\x5D]\r\nk=bracket\r\n"
      "[ab\x81\x41]\r\nk=mixed\r\n");
  EXPECT_EQ(Value("行情主站", "uid"), "abc");
  EXPECT_EQ(Value("行情主站", "当前站"), "2");
  EXPECT_EQ(Value("\x81\x41", "k"), "upper");
  EXPECT_EQ(Value("\x81\x61", "k"), "lower");
  EXPECT_EQ(Value("\x81\x5D", "K"), "bracket");
  EXPECT_EQ(Value("AB\x81\x41", "k"), "mixed");
  // AB matches ab, but the trail byte 'a' does not match 'A', so no section is found and the
  // default comes back.
  EXPECT_EQ(Value("AB\x81\x61", "k"), "?");

  ASSERT_TRUE(WritePrivateProfileString("行情主站", "当前站", "3", file_.c_str()));
  // Has to land in the section with the trail byte 'a'. The reads below tell the two apart: one
  // must still say "upper", the other "LOWER".
  ASSERT_TRUE(WritePrivateProfileString("\x81\x61", "k", "LOWER", file_.c_str()));
  EXPECT_EQ(Value("行情主站", "当前站"), "3");
  EXPECT_EQ(Value("\x81\x41", "k"), "upper");
  EXPECT_EQ(Value("\x81\x61", "k"), "LOWER");
  DWORD ret;
  // ret + 1 takes in the closing NUL, so the end of the list is compared as well.
  EXPECT_EQ(Read(nullptr, nullptr, "", 64, &ret).substr(0, ret + 1),
            "行情主站\0\x81\x41\0\x81\x61\0\x81\x5D\0ab\x81\x41\0\0"s);
  const std::string head = "[行情主站]\r\nUID=abc\r\n当前站=3\r\n";
  EXPECT_EQ(Bytes().substr(0, head.size()), head);
}

TEST_F(ProfileTest, DamagedFileReadsWhatItCanAndKeepsItOnWrite) {
  // A value of 100000 bytes shows that long lines are neither shortened when read nor lost when
  // the file is rewritten.
  const std::string longLine = "z=" + std::string(100000, 'q');
  // Damage must stay within its line: the byte order mark does not hide [A], the line with a NUL
  // gives no key "bin", and "[Broken" opens a section without its ']'. The s suffix keeps the
  // bytes after the NUL.
  const std::string damaged = "\xEF\xBB\xBF[A]\r\nx=1\r\n"
                              "bin\0ary=\x01\xFF\r\n"s
                              "[Broken\r\ny=2\r\n" +
                              longLine + "\r\n\xFF\xFE\x01garbage\r\n[C]\r\nlast=end";
  Put(damaged);
  EXPECT_EQ(Value("A", "x"), "1");
  EXPECT_EQ(Value("A", "bin"), "?");
  EXPECT_EQ(Value("Broken", "y"), "2");
  EXPECT_EQ(Value("C", "last"), "end");
  DWORD ret;
  EXPECT_EQ(std::string(Read("Broken", "z", "", 16, &ret).c_str()), std::string(15, 'q'));
  EXPECT_EQ(ret, 15u);
  EXPECT_EQ(Read(nullptr, nullptr, "", 64, &ret).substr(0, ret + 1), "A\0Broken\0C\0\0"s);

  // Adding a key rewrites the file, and the damaged lines must come out byte for byte. "last=end"
  // has no line end of its own and needs one first, or the new key would become part of its value.
  ASSERT_TRUE(WritePrivateProfileString("C", "new", "1", file_.c_str()));
  std::string after = Bytes();
  EXPECT_EQ(after.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(after.find("bin\0ary=\x01\xFF\r\n"s), std::string::npos);
  EXPECT_NE(after.find(longLine + "\r\n"), std::string::npos);
  EXPECT_NE(after.find("\xFF\xFE\x01garbage\r\n"), std::string::npos);
  EXPECT_EQ(Value("C", "last"), "end");
  EXPECT_EQ(Value("C", "new"), "1");
  EXPECT_EQ(Value("A", "x"), "1");
}

TEST_F(ProfileTest, ShortAndHostileFilesGiveTheirSectionNames) {
  // names is the start of the expected list. A name ends at the first ']' and loses its outer
  // spaces, [A] and [a] are listed once, and the header holding a NUL is left out. In the case
  // where x=1 stands before the first header it belongs to no section, so asking A for x gives the
  // default.
  struct Case {
    std::string bytes, names;
  } cases[] = {
      {"", "\0"s},
      {"[", "\0"s},
      {"]\n=\n==\n", "\0"s},
      {"[A]", "A\0\0"s},
      {"[ A ] trailing ]\n", "A\0\0"s},
      {"[A]\n[a]\n", "A\0\0"s},
      {"x=1\n[A]\ny", "A\0\0"s},
      {"\r\r\n\n[A\0B]\n[C]"s, "C\0\0"s},
  };
  for (const Case& c : cases) {
    Put(c.bytes);
    DWORD ret;
    EXPECT_EQ(Read(nullptr, nullptr, "", 32, &ret).substr(0, c.names.size()), c.names) << c.bytes;
    EXPECT_EQ(Value("A", "x", "d"), "d") << c.bytes;
  }

  // The fixed seed gives the same noise on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::string noise(65536, '\0');
  // About one byte in 16 is picked from the eight characters that give a profile its structure, so
  // the noise holds many half-formed headers and pairs; the others can be any byte.
  for (char& b : noise) b = static_cast<char>(rng() % 256 < 16 ? "[]=;\r\n \t"[rng() % 8] : rng());
  Put(noise);
  char buf[4096];
  // The names found in noise are not compared; the call only has to come back. The write and read
  // after it show that the file can still be edited.
  GetPrivateProfileSectionNames(buf, sizeof buf, file_.c_str());
  ASSERT_TRUE(WritePrivateProfileString("Written", "key", "value", file_.c_str()));
  EXPECT_EQ(Value("Written", "key"), "value");
}

TEST_F(ProfileTest, ConcurrentWritersLoseNoKey) {
  Put("[T]\r\n");
  std::vector<std::thread> threads;
  // Four threads add 20 keys each to one section. A write has to carry over everything already in
  // the file, so two that overlapped without waiting for each other would lose a key. The read
  // after each write keeps the parsed copy in use while other threads change the file.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([this, t] {
      for (int i = 0; i < 20; ++i) {
        std::string key = "k" + std::to_string(t) + "_" + std::to_string(i);
        WritePrivateProfileString("T", key.c_str(), "v", file_.c_str());
        GetPrivateProfileInt("T", key.c_str(), 0, file_.c_str());
      }
    });
  for (std::thread& th : threads) th.join();
  // Checked after the joins, so all 80 keys must be present together. A write that failed inside a
  // thread shows up here as "?".
  for (int t = 0; t < 4; ++t)
    for (int i = 0; i < 20; ++i) {
      std::string key = "k" + std::to_string(t) + "_" + std::to_string(i);
      EXPECT_EQ(Value("T", key.c_str()), "v") << key;
    }
}

}  // namespace

namespace {

// Reports received since the last clear. The handler captures nothing and reaches this as a
// global.
std::vector<std::pair<std::string, uint64_t>> g_refused;

}  // namespace

// A file past the size cap reads as missing, is never rewritten, and is told once; at the cap it is
// read as any other.
TEST_F(ProfileTest, AnOversizedFileIsRefusedAsDamagedAndToldOnce) {
  g_refused.clear();
  // The nested read asks for the very file being reported, so it must neither wait for something
  // its caller holds nor cause another report.
  SetProfileRefusedHandler([](const char* path, uint64_t size) {
    g_refused.emplace_back(path, size);
    GetPrivateProfileInt("S", "k", 0, path);  // the handler may read profiles itself
  });
  const std::string head = "[S]\r\nk=7\r\n";
  // 4194304 bytes, the cap itself, and one byte more.
  for (size_t size : {size_t{4} << 20, (size_t{4} << 20) + 1}) {
    g_refused.clear();
    // The filling is one long comment line behind the pair, so k stays readable and only the size
    // differs between the rounds.
    Put(head + std::string(size - head.size(), ';'));
    const bool refused = size > (size_t{4} << 20);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(GetPrivateProfileInt("S", "k", -1, file_.c_str()), refused ? UINT(-1) : 7u) << size;
    EXPECT_EQ(WritePrivateProfileString("S", "k", "8", file_.c_str()), refused ? FALSE : TRUE) << size;
    EXPECT_EQ(WasProfileRefused(file_.c_str()), refused);
    // Three reads, the read made inside the handler, a write and the query add up to a single
    // report.
    ASSERT_EQ(g_refused.size(), refused ? 1u : 0u) << size;
    if (refused) {
      EXPECT_EQ(g_refused[0].first, file_);
      EXPECT_EQ(g_refused[0].second, size);
      EXPECT_EQ(Bytes().size(), size) << "left as it was";
    }
  }
  // The handler would otherwise stay installed after this test.
  SetProfileRefusedHandler(nullptr);
}

// Several keys in one write: each edit as a single write would make it, comments and other keys kept;
// one key that would not read back refuses the whole write.
TEST_F(ProfileTest, SeveralKeysChangeInOneWriteOrNotAtAll) {
  Put("[S]\r\n; list\r\nn=2\r\nName0=a\r\nName1=b\r\nUID=u\r\n\r\n[T]\r\nx=1\r\n");
  // std::nullopt deletes a key. NAME0 finds Name0 and keeps the file's spelling, n changes where
  // it stands, and the new Name2 goes behind UID, ahead of the blank line.
  EXPECT_TRUE(WritePrivateProfileKeys("s", {{"NAME0", "甲"}, {"Name1", std::nullopt}, {"Name2", "丙"}, {"n", "1"}},
                                      file_.c_str()));
  EXPECT_EQ(Bytes(), "[S]\r\n; list\r\nn=1\r\nName0=甲\r\nUID=u\r\nName2=丙\r\n\r\n[T]\r\nx=1\r\n");
  const std::string before = Bytes();
  // n=3 is valid and comes first, so unchanged bytes show that no edit is applied before the whole
  // list has been checked.
  EXPECT_FALSE(WritePrivateProfileKeys("S", {{"n", "3"}, {"a=b", "1"}}, file_.c_str()));
  EXPECT_FALSE(WritePrivateProfileKeys("S", {{"n", "3"}, {"m", "1\r\n[X]"}}, file_.c_str()));
  EXPECT_EQ(Bytes(), before);
  EXPECT_FALSE(WritePrivateProfileKeys("S", {{"n", "3"}}, temp_.File("missing.cfg").c_str())) << "never creates";
}
