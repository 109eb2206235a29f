/*
 * Checks the colour and font tables of g_sysControl and the scheme files laid over the colours. A
 * typical test writes InitColor.cfg to the temporary directory, calls Load to rebuild the tables,
 * may overlay a scheme with LoadColorScheme, and reads the result back through the lookup
 * functions. g_sysControl and the display settings are globals that outlive a test, so a test that
 * reads the tables has to load them first.
 */
#include "core/sys_control.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/ini_helpers.h"
#include "session_fixture.h"

namespace {

class SchemeTable : public SessionTables {
 protected:
  void SetUp() override {
    SessionTables::SetUp();
    // Zeroed because LoadColorScheme can leave these settings untouched, and a value from an
    // earlier test would then show through.
    g_bReportPlain = g_bOddEvenBack = 0;
    g_nRefreshWay = g_nGridStyle = 0;
  }
  void TearDown() override {
    g_sysControl.Load();  // the test's InitColor.cfg is gone: an empty colour table
    SessionTables::TearDown();
  }
};

// A line holds a hexadecimal key and three decimal colour parts; key 54 is 84, the fallback. zz is
// no number, so five of the six entries load, at positions 0 to 4 in this order.
const char kInitColor[] =
    "[颜色]\r\n"
    "背景=1 255 0 0\r\n"
    "上涨=10 255 60 60\r\n"
    "坏行=zz 1 2\r\n"
    "缺省=54 255 255 255\r\n"
    "越界=12 256 511 -1\r\n"
    "光标=27 200 200 200\r\n";

// Uses EXPECT because ASSERT needs a function that returns void. A null font fails the test and
// gives a zeroed LOGFONT instead of a crash.
LOGFONT LogFontOf(const CFont* f) {
  LOGFONT lf{};
  EXPECT_NE(f, nullptr);
  if (f) {
    EXPECT_NE(f->GetLogFont(&lf), 0);
  }
  return lf;
}

}  // namespace

TEST_F(SchemeTable, LoadsColoursInFileOrderAndSkipsDamagedLines) {
  WriteAppFile("InitColor.cfg", kInitColor);
  g_sysControl.Load();
  ASSERT_EQ(g_sysControl.ColorCount(), 5);
  EXPECT_EQ(g_sysControl.GetColor(1), 0x000000FFu);  // red 255 is the low byte
  EXPECT_EQ(g_sysControl.GetColor(0x10), RGB(255, 60, 60));
  // 256 becomes 0, while 511 and -1 both become 255.
  EXPECT_EQ(g_sysControl.GetColor(0x12), RGB(0, 255, 255));  // each number taken as a byte
  EXPECT_EQ(g_sysControl.FindColorIndex(0x27), 4);
  EXPECT_EQ(g_sysControl.FindColorIndex(0x99), -1);
  EXPECT_EQ(g_sysControl.GetColorAt(4), RGB(200, 200, 200));
  EXPECT_EQ(g_sysControl.GetColorAt(5), SCHEME_NO_COLOR);
  EXPECT_EQ(g_sysControl.GetColorAt(-1), SCHEME_NO_COLOR);
  EXPECT_NE(ReadAppFile("log.txt").find("colour lines unreadable"), std::string::npos);
}

TEST_F(SchemeTable, MissingKeysFallBackToKey84ThenToNoColour) {
  WriteAppFile("InitColor.cfg", kInitColor);
  g_sysControl.Load();
  EXPECT_EQ(GetSchemeColor(0x1234), RGB(255, 255, 255));
  g_sysControl.m_colors.RemoveAt(g_sysControl.FindColorIndex(SCHEME_FALLBACK_KEY));
  EXPECT_EQ(GetSchemeColor(0x1234), SCHEME_NO_COLOR);
  DeleteFileQuiet(BaseColorFile());
  // Load rebuilds the table rather than adding to it: with the file gone, the four entries still
  // there disappear.
  g_sysControl.Load();
  EXPECT_EQ(g_sysControl.ColorCount(), 0);
  EXPECT_EQ(GetSchemeColor(1), SCHEME_NO_COLOR);
}

TEST_F(SchemeTable, SetColorQueriesReplacesAndAppends) {
  WriteAppFile("InitColor.cfg", kInitColor);
  g_sysControl.Load();
  // SCHEME_NO_COLOR as the colour asks for the current value, so it is not stored even with add
  // set. A real colour returns SCHEME_NO_COLOR whether or not it was written.
  struct Case {
    uint32_t key;
    COLORREF color;
    BOOL add;
    COLORREF returns;
    COLORREF after;  // GetColorAt of the key's index, or SCHEME_NO_COLOR when still absent
  } cases[] = {
      {1, SCHEME_NO_COLOR, FALSE, 0x0000FF, 0x0000FF},          // a query
      {1, 0x123456, FALSE, SCHEME_NO_COLOR, 0x123456},          // replaced
      {0x70, 0x00AA00, FALSE, SCHEME_NO_COLOR, SCHEME_NO_COLOR},  // missing, not added
      {0x71, SCHEME_NO_COLOR, TRUE, SCHEME_NO_COLOR, SCHEME_NO_COLOR},
      {0x72, 0x00BB00, TRUE, SCHEME_NO_COLOR, 0x00BB00},        // appended
  };
  for (const Case& c : cases) {
    EXPECT_EQ(g_sysControl.SetColor(c.key, c.color, c.add), c.returns) << c.key;
    EXPECT_EQ(g_sysControl.GetColorAt(g_sysControl.FindColorIndex(c.key)), c.after) << c.key;
  }
  // The loaded entries hold 0 to 4, and 0x70 and 0x71 added none.
  EXPECT_EQ(g_sysControl.FindColorIndex(0x72), 5);
}

TEST_F(SchemeTable, SchemeOverlaysOnlyKnownKeysAndReadsItsSetup) {
  WriteAppFile("InitColor.cfg", kInitColor);
  // A scheme colour is one hexadecimal COLORREF, not three decimal parts: 332211 has red 0x11.
  WriteAppFile("my.clr",
               "[颜色]\r\n背景=1 332211\r\n外来=99 445566\r\n坏=x\r\n"
               "[Setup]\r\n简洁风格=1\r\nOddEvenBackDiff=1\r\nRefreshWay=3\r\nGrid=2\r\n");
  g_sysControl.Load();
  g_sysControl.SetColor(0x10, 0x777777, FALSE);  // a colour of the previous scheme
  // Starts again from InitColor.cfg, then overlays the keys found there, so 99 is dropped.
  LoadColorScheme(Path("my.clr"));
  EXPECT_EQ(GetSchemeColor(1), 0x332211u);
  EXPECT_EQ(GetSchemeColor(0x10), RGB(255, 60, 60));  // back to InitColor.cfg
  EXPECT_EQ(g_sysControl.FindColorIndex(0x99), -1);
  EXPECT_EQ(g_bReportPlain, 1);
  EXPECT_EQ(g_bOddEvenBack, 1);
  EXPECT_EQ(g_nRefreshWay, 0);  // outside 0-2
  EXPECT_EQ(g_nGridStyle, 2);
  EXPECT_EQ(g_crScheme21, GetSchemeColor(SCHEME_FALLBACK_KEY));

  WriteAppFile("bad.clr", "[Setup]\r\nGrid=9\r\nRefreshWay=1\r\n");
  LoadColorScheme(Path("bad.clr"));
  // Grid was 2, so 0 shows that a value out of range resets the setting instead of keeping the old
  // one.
  EXPECT_EQ(g_nGridStyle, 0);
  EXPECT_EQ(g_nRefreshWay, 1);
  EXPECT_EQ(GetSchemeColor(1), 0x0000FFu);
  LoadColorScheme(Path("missing.clr"));  // settings stay, colours are InitColor.cfg's
  EXPECT_EQ(g_nRefreshWay, 1);
  EXPECT_FALSE(std::filesystem::exists(Path("missing.clr").operator LPCTSTR()));
}

TEST_F(SchemeTable, BuiltinFonts) {
  g_sysControl.Load();
  struct Case {
    uint32_t key;
    const char* face;
    LONG height;
    LONG weight;
  } cases[] = {
      {1, "楷体_GB2312", -28, FW_BOLD}, {3, "宋体", -15, FW_NORMAL}, {6, "宋体", -16, FW_NORMAL},
      {7, "宋体", -20, FW_BOLD},        {18, "宋体", -15, FW_NORMAL}, {22, "GB321", -12, FW_NORMAL},
      {26, "楷体_GB321", -14, FW_NORMAL},
  };
  for (const Case& c : cases) {
    LOGFONT lf = LogFontOf(GetSchemeFont(c.key));
    EXPECT_STREQ(lf.lfFaceName, c.face) << c.key;
    EXPECT_EQ(lf.lfHeight, c.height) << c.key;
    EXPECT_EQ(lf.lfWeight, c.weight) << c.key;
  }
  // Unlike colours, a missing font key has no fallback.
  for (uint32_t absent : {0u, 10u, 15u, 27u}) EXPECT_EQ(GetSchemeFont(absent), nullptr) << absent;
}

TEST_F(SchemeTable, NewFontModesAndFlags) {
  // Without a face name the size and the flag have no effect: 22 and FONT_BOLD still give height
  // -15 and normal weight.
  CFont* f = CSysControl::NewFont(nullptr, 22, FONT_BOLD, FONT_MODE_PIXELS);
  LOGFONT lf = LogFontOf(f);
  EXPECT_STREQ(lf.lfFaceName, "宋体");
  EXPECT_EQ(lf.lfHeight, -15);
  EXPECT_EQ(lf.lfWeight, FW_NORMAL);
  delete f;
  f = CSysControl::NewFont("黑体", 18, FONT_BOLD | FONT_ITALIC | FONT_UNDERLINE, FONT_MODE_PIXELS);
  lf = LogFontOf(f);
  EXPECT_EQ(lf.lfHeight, -18);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_EQ(lf.lfItalic, 1);
  EXPECT_EQ(lf.lfUnderline, 1);
  EXPECT_EQ(lf.lfCharSet, DEFAULT_CHARSET);
  delete f;
  f = CSysControl::NewFont("宋体", 99, 0, 7);  // an object without a font
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->IsCreated());
  delete f;
}

TEST_F(SchemeTable, SetFontAndPaneFonts) {
  g_sysControl.Load();
  // SetFont returns 2 for a new key and 1 for a replaced one. The table takes the font over, so
  // the test does not delete it.
  EXPECT_EQ(g_sysControl.SetFont(PANE_FONT_BASE, CSysControl::NewFont("宋体", 12, 0, 0)), 2);
  EXPECT_EQ(g_sysControl.SetFont(PANE_FONT_BASE + 1, CSysControl::NewFont("宋体", 13, 0, 0)), 2);
  CFont* replacement = CSysControl::NewFont("宋体", 14, 0, 0);
  EXPECT_EQ(g_sysControl.SetFont(PANE_FONT_BASE + 1, replacement), 1);
  EXPECT_EQ(g_sysControl.SetFont(PANE_FONT_BASE + 1, replacement), 1);  // the same font stays alive
  EXPECT_EQ(LogFontOf(GetSchemeFont(PANE_FONT_BASE + 1)).lfHeight, -14);
  // Drops the font at PANE_FONT_BASE + 1 but spares the base one, which goes with the next Load.
  g_sysControl.RemovePaneFonts();
  EXPECT_NE(GetSchemeFont(PANE_FONT_BASE), nullptr);
  EXPECT_EQ(GetSchemeFont(PANE_FONT_BASE + 1), nullptr);
  EXPECT_NE(GetSchemeFont(DEFAULT_PAGE_FONT), nullptr);
  g_sysControl.Load();
  EXPECT_EQ(GetSchemeFont(PANE_FONT_BASE), nullptr);
}

TEST_F(SchemeTable, UnderlineFontIsTwoPixelsSmaller) {
  // The size shrinks by 2 whatever its sign. System, in either spelling, and an empty name are
  // replaced by 宋体, and then the sign flips too: 16 becomes -14 and -16 becomes 14.
  struct Case {
    const char* face;
    LONG height;
    const char* wantFace;
    LONG wantHeight;
  } cases[] = {
      {"宋体", -12, "宋体", -10}, {"宋体", 20, "宋体", 18}, {"System", 16, "宋体", -14},
      {"SYSTEM", -16, "宋体", 14}, {"", -13, "宋体", 11}, {"黑体", 0, "宋体", -14},  // zero: the system font
  };
  for (const Case& c : cases) {
    LOGFONT in{};
    in.lfHeight = c.height;
    in.lfWidth = 7;
    strcpy(in.lfFaceName, c.face);
    CFont src;
    src.CreateFontIndirect(&in);
    CFont* u = GetUnderlineFont(&src);
    LOGFONT lf = LogFontOf(u);
    // The result is a shared scratch font: it must not be deleted, and the next call overwrites
    // it.
    EXPECT_EQ(u, &g_sysControl.m_fontScratch);
    EXPECT_STREQ(lf.lfFaceName, c.wantFace) << c.face;
    EXPECT_EQ(lf.lfHeight, c.wantHeight) << c.face << c.height;
    EXPECT_EQ(lf.lfUnderline, 1);
  }
  CFont empty;
  EXPECT_EQ(GetUnderlineFont(&empty), nullptr);
  EXPECT_EQ(GetUnderlineFont(nullptr), nullptr);
}

// The colour files shipped in dist/ hold every key the drawing code asks for.
TEST_F(SchemeTable, ShippedColourFilesAreComplete) {
  std::string dist = std::string(SHUOHE_SOURCE_DIR) + "/dist/";
  for (const char* name : {"InitColor.cfg", "default.clr"}) {
    std::ifstream in(dist + name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    ASSERT_FALSE(bytes.str().empty()) << name;
    WriteAppFile(name, bytes.str());
  }
  g_sysControl.Load();
  LoadColorScheme(Path("default.clr"));
  const uint32_t keys[] = {1,  5,  6,  8,  9,  16, 17, 18, 20, 21, 22, 23, 32, 33, 34, 35, 36, 37, 38,  39,
                           40, 41, 42, 49, 50, 51, 55, 56, 57, 64, 65, 66, 67, 80, 82, 84, 85, 86, 87,  96,
                           97, 129, 130, 131, 133, 134, 135, 136, 138, 139, 144, 256, 273, 274, 275, 288, 544};
  // Looks up the index because GetSchemeColor would hide a missing key behind the fallback. The
  // keys are decimal here but hexadecimal in the files: 84 is 54 there.
  for (uint32_t k : keys) EXPECT_GE(g_sysControl.FindColorIndex(k), 0) << "key " << k;
  EXPECT_EQ(GetSchemeColor(1), RGB(0, 0, 0));
  EXPECT_NE(GetSchemeColor(16), GetSchemeColor(18));

  CStringArray scheme;
  ASSERT_EQ(ReadIniSectionValues(kColorSection, &scheme, Path("default.clr")), 1);
  CArray<ST_BaseColor> base;
  ReadBaseColors(&base);
  EXPECT_EQ(scheme.GetSize(), base.GetSize());
  for (int i = 0; i < scheme.GetSize(); ++i) {
    unsigned key = 0, color = 0;
    ASSERT_EQ(sscanf(scheme[i], "%x%x", &key, &color), 2) << scheme[i].operator LPCTSTR();
    // A scheme key that InitColor.cfg lacks would be dropped on loading, so each one must be in
    // the table.
    EXPECT_GE(g_sysControl.FindColorIndex(key), 0) << key;
  }
  EXPECT_EQ(ReadAppFile("log.txt").find("unreadable"), std::string::npos);
}

TEST_F(SchemeTable, DamagedFilesKeepTheReadableLines) {
  // The binary case gives its length because it starts with a zero byte, which would otherwise end
  // the string at once. key1 is 0x0000FF, the red of InitColor.cfg, where the damaged scheme
  // leaves key 1 alone.
  struct Case {
    const char* name;
    std::string scheme;
    COLORREF key1;
  } cases[] = {
      {"binary bytes", std::string("\x00\xFF\xFE[\xD1\xD5\r\n=\x01\x02", 11), 0x0000FF},
      {"cut in the middle of a line", "[颜色]\r\n背景=1 ab", 0x0000AB},
      {"section without its bracket", "[颜色\r\n背景=1 123456\r\n", 0x123456},
      {"value without colour", "[颜色]\r\n背景=1\r\n上涨=10 445566\r\n", 0x0000FF},
      {"huge numbers", "[颜色]\r\n背景=ffffffffff 1\r\n上涨=10 7fffffff\r\n", 0x0000FF},
  };
  for (const Case& c : cases) {
    WriteAppFile("InitColor.cfg", kInitColor);
    WriteAppFile("bad.clr", c.scheme);
    g_sysControl.Load();
    LoadColorScheme(Path("bad.clr"));
    EXPECT_EQ(g_sysControl.ColorCount(), 5) << c.name;
    EXPECT_EQ(GetSchemeColor(1), c.key1) << c.name;
  }
  // A damaged base file gives an empty table, not the five colours loaded before.
  WriteAppFile("InitColor.cfg", std::string("[\xD1\xD5\xC9\xAB]\r\n\x01=\x02\r\n\xFF", 14));
  g_sysControl.Load();
  EXPECT_EQ(g_sysControl.ColorCount(), 0);
}
