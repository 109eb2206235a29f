/*
 * Checks the helpers that read and write INI sections, strings, numbers and integer lists. Most
 * tests write a small file into the app directory, call a helper, and look at both its return
 * value and the output argument, since the two answer different questions: a section or number
 * read returns 1 when the file exists, even if the key does not. The integer list functions take
 * no path and work on the main settings file.
 */
#include "core/ini_helpers.h"

#include <filesystem>
#include <string>
#include <vector>

#include "session_fixture.h"

namespace {

class IniHelpers : public SessionTables {};

// Section S comes last and the text ends with a line break, so a line appended to it becomes
// another key of S.
const char kIni[] =
    "[颜色]\r\n"
    "背景=1 0 0 0\r\n"
    "上涨=10 255 0 0\r\n"
    "[S]\r\n"
    "empty=\r\n"
    "num=0x20\r\n"
    "bad=abc\r\n";

}  // namespace

TEST_F(IniHelpers, MissingFileTouchesNothing) {
  CString missing = Path("none.ini");
  CStringArray list;
  list.Add("kept");
  CString s = "kept";
  int n = 7;
  EXPECT_EQ(ReadIniSectionKeys("S", &list, missing), 0);
  EXPECT_EQ(ReadIniSectionValues("S", &list, missing), 0);
  EXPECT_EQ(ReadIniString("S", "k", &s, missing), 0);
  // With no file the default 3 is not used either: n keeps its 7.
  EXPECT_EQ(ReadIniInt("S", "k", &n, missing, 3), 0);
  EXPECT_EQ(WriteIniString("S", "k", "v", missing), 0);
  EXPECT_EQ(WriteIniString("S", nullptr, nullptr, missing), 0);
  EXPECT_EQ(list.GetSize(), 1);
  EXPECT_EQ(s, "kept");
  EXPECT_EQ(n, 7);
  // The failed writes above must not have created the file.
  EXPECT_FALSE(std::filesystem::exists(missing.operator LPCTSTR()));
  CUIntArray ints;
  ints.Add(1);
  EXPECT_EQ(WriteIntList("S", "k", &ints), 0);  // viDadevi.cfg is missing too
  EXPECT_EQ(ReadIntList("S", "k", &ints), 0);
}

TEST_F(IniHelpers, SectionKeysAndValuesInFileOrder) {
  WriteAppFile("a.ini", kIni);
  CStringArray keys, values;
  values.Add("before");
  ASSERT_EQ(ReadIniSectionKeys("颜色", &keys, Path("a.ini")), 1);
  ASSERT_EQ(ReadIniSectionValues("颜色", &values, Path("a.ini")), 1);
  ASSERT_EQ(keys.GetSize(), 2);
  EXPECT_EQ(keys[0], "背景");
  EXPECT_EQ(keys[1], "上涨");
  ASSERT_EQ(values.GetSize(), 3);  // appended
  EXPECT_EQ(values[2], "10 255 0 0");
  // The new key goes to the end of its section, so its value is read back third, cut from 300
  // characters to INI_VALUE_MAX.
  WriteIniString("颜色", "长", std::string(300, 'y').c_str(), Path("a.ini"));
  values.RemoveAll();
  ReadIniSectionValues("颜色", &values, Path("a.ini"));
  ASSERT_EQ(values.GetSize(), 3);
  EXPECT_EQ(values[2].GetLength(), INI_VALUE_MAX);
  keys.RemoveAll();
  // An unknown section in an existing file still returns 1; only the empty list shows that nothing
  // was found.
  EXPECT_EQ(ReadIniSectionKeys("nosuch", &keys, Path("a.ini")), 1);
  EXPECT_EQ(keys.GetSize(), 0);
}

TEST_F(IniHelpers, StringsAndIntegers) {
  std::string longValue(200, 'x');
  WriteAppFile("a.ini", std::string(kIni) + "long=" + longValue + "\r\n");
  CString a = Path("a.ini");
  CString s = "kept";
  // An empty value is treated like an absent key: the result is 0 and the string keeps its old
  // content.
  EXPECT_EQ(ReadIniString("S", "empty", &s, a), 0);
  EXPECT_EQ(ReadIniString("S", "absent", &s, a), 0);
  EXPECT_EQ(s, "kept");
  ASSERT_EQ(ReadIniString("S", "long", &s, a), 1);
  EXPECT_EQ(s.GetLength(), INI_STRING_MAX);

  struct Case {
    const char* key;
    int want;
  } cases[] = {{"num", 0x20}, {"bad", 0}, {"absent", -4}, {"empty", -4}};
  // The default -4 is used for absent and empty values, but text that is no number gives 0.
  // Starting at 99 shows that v is written each time.
  for (const Case& c : cases) {
    int v = 99;
    EXPECT_EQ(ReadIniInt("S", c.key, &v, a, -4), 1) << c.key;
    EXPECT_EQ(v, c.want) << c.key;
  }
}

TEST_F(IniHelpers, WritesOnlyIntoExistingFilesAndDeletesSections) {
  WriteAppFile("a.ini", kIni);
  CString a = Path("a.ini");
  EXPECT_EQ(WriteIniString("S", "new", "v 1", a), 1);
  CString s;
  ASSERT_EQ(ReadIniString("S", "new", &s, a), 1);
  EXPECT_EQ(s, "v 1");
  // A null key together with a null value deletes the whole section.
  EXPECT_EQ(WriteIniString("颜色", nullptr, nullptr, a), 1);
  CStringArray keys;
  ReadIniSectionKeys("颜色", &keys, a);
  EXPECT_EQ(keys.GetSize(), 0);
  EXPECT_EQ(ReadIniString("S", "new", &s, a), 1);  // the other section stays
}

TEST_F(IniHelpers, IntListRoundTripAndDamagedLists) {
  WriteAppFile("viDadevi.cfg", "[Setup]\r\n");
  CUIntArray out, in;
  // The array holds unsigned values, so -3 is stored as 4294967293 and must be written as a signed
  // number again.
  for (int v : {5, -3, 0, 123456}) out.Add(static_cast<UINT>(v));
  ASSERT_EQ(WriteIntList("Para", "MA", &out), 1);
  CString raw;
  ReadIniString("Para", "MA", &raw, MainSettingsFile());
  EXPECT_EQ(raw, "5;-3;0;123456;");
  ASSERT_EQ(ReadIntList("Para", "MA", &in), 1);
  ASSERT_EQ(in.GetSize(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(in[i], out[i]);

  struct Case {
    const char* text;
    std::vector<int> want;
  } cases[] = {{"7", {7}}, {";;8;", {8}}, {" 1 ; 2", {1, 2}}, {"x;3", {0, 3}}};
  // Empty pieces between semicolons are skipped, spaces around a number are ignored, a piece that
  // is no number counts as 0, and the last number needs no semicolon.
  for (const Case& c : cases) {
    WriteIniString("Para", "L", c.text, MainSettingsFile());
    CUIntArray got;
    ASSERT_EQ(ReadIntList("Para", "L", &got), 1) << c.text;
    ASSERT_EQ(got.GetSize(), static_cast<int>(c.want.size())) << c.text;
    for (size_t i = 0; i < c.want.size(); ++i) EXPECT_EQ(static_cast<int>(got[static_cast<int>(i)]), c.want[i]) << c.text;
  }
  CUIntArray none;
  EXPECT_EQ(ReadIntList("Para", "absent", &none), 0);
}
