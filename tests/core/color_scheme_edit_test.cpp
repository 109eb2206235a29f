/*
 * Edits a colour scheme through ApplyColorSchemeEdit and checks both the globals in memory and the
 * text left in my.clr. The fixture writes base colours to InitColor.cfg, lays my.clr over them,
 * and loads the control before the scheme, an order the round trip repeats when it rereads the
 * files. Rows and settings are taken twice, as opened and as chosen, and the edit compares the two
 * to tell what changed.
 */
#include "core/color_scheme_edit.h"

#include <filesystem>
#include <string>

#include "core/ini_helpers.h"
#include "session_fixture.h"

namespace {

class SchemeEdit : public SessionTables {
 protected:
  void SetUp() override {
    SessionTables::SetUp();
    WriteAppFile("InitColor.cfg",
                 "[颜色]\r\n背景=1 0 0 32\r\n上涨=10 255 0 0\r\n十字光标=27 255 255 255\r\n下跌=12 0 255 0\r\n");
    // The first number is the row key in hex. The colour here is one hex value, while
    // InitColor.cfg lists three decimals: ff00 is RGB(0, 255, 0), the same green as the base.
    WriteAppFile("my.clr", "[颜色]\r\n下跌=12 ff00\r\n[Setup]\r\nGrid=1\r\n");
    g_bReportPlain = g_bOddEvenBack = 0;
    g_nRefreshWay = g_nGridStyle = 0;
    g_sysControl.Load();
    LoadColorScheme(Path("my.clr"));
  }
  void TearDown() override {
    // The base file goes before the reload, so that the global control cannot pick this test's
    // colours up again.
    DeleteFileQuiet(BaseColorFile());
    g_sysControl.Load();
    SessionTables::TearDown();
  }
  int RowOf(const CArray<ST_ColorRow>& rows, uint32_t key) {
    for (int i = 0; i < rows.GetSize(); ++i)
      if (rows[i].key == key) return i;
    return -1;
  }
};

}  // namespace

TEST_F(SchemeEdit, RowsShowTheCursorOverTheBackground) {
  CArray<ST_ColorRow> rows;
  GetColorSchemeRows(&rows);
  ASSERT_EQ(rows.GetSize(), 4);
  EXPECT_EQ(rows[0].label, "背景");
  // The cursor is stored as an XOR mask over the background: 0xFFFFFF ^ 0x200000 shows as
  // 0xDFFFFF, while base keeps the unmixed value.
  EXPECT_EQ(rows[2].shown, RGB(255, 255, 255) ^ RGB(0, 0, 32));
  EXPECT_EQ(rows[2].base, RGB(255, 255, 255));
  EXPECT_EQ(rows[3].shown, 0x00FF00u);
}

TEST_F(SchemeEdit, ChoicesRoundTripThroughTheSchemeFile) {
  CArray<ST_ColorRow> opened, chosen;
  GetColorSchemeRows(&opened);
  GetColorSchemeRows(&chosen);
  chosen[RowOf(chosen, 0x10)].shown = 0x0000C0;
  chosen[RowOf(chosen, 0x27)].shown = 0x808080;    // the colour the user wants to see
  chosen[RowOf(chosen, 0x12)].shown = RGB(0, 255, 0);  // back to InitColor.cfg: left out of the file
  ST_SchemeSettings s0 = GetSchemeSettings(), s1 = s0;
  s1.oddEvenBack = 1;
  s1.gridStyle = 3;
  ASSERT_EQ(ApplyColorSchemeEdit(Path("my.clr"), opened, chosen, s0, s1), 1);
  // The shown grey is turned back into a mask: 0x808080 ^ 0x200000 = 0xA08080.
  EXPECT_EQ(GetSchemeColor(0x27), 0x808080u ^ RGB(0, 0, 32));
  EXPECT_EQ(g_nGridStyle, 3);

  CArray<ST_ColorRow> applied;
  GetColorSchemeRows(&applied);
  // Cleared first, so that the 3 and the 1 expected below must come from the file.
  g_nGridStyle = 0;
  g_bOddEvenBack = 0;
  g_sysControl.Load();
  LoadColorScheme(Path("my.clr"));
  CArray<ST_ColorRow> reread;
  GetColorSchemeRows(&reread);
  for (int i = 0; i < applied.GetSize(); ++i) EXPECT_EQ(reread[i].shown, applied[i].shown) << i;
  EXPECT_EQ(reread[RowOf(reread, 0x27)].shown, 0x808080u);
  EXPECT_EQ(g_nGridStyle, 3);
  EXPECT_EQ(g_bOddEvenBack, 1);
  CStringArray keys;
  ReadIniSectionKeys(kColorSection, &keys, Path("my.clr"));
  EXPECT_EQ(keys.GetSize(), 2);  // 上涨 and 十字光标 differ from InitColor.cfg
  std::string file = ReadAppFile("my.clr");
  EXPECT_NE(file.find("上涨=10 c0\r\n"), std::string::npos) << file;
}

TEST_F(SchemeEdit, NothingChangedWritesNothing) {
  CArray<ST_ColorRow> rows;
  GetColorSchemeRows(&rows);
  std::string before = ReadAppFile("my.clr");
  ST_SchemeSettings s = GetSchemeSettings();
  EXPECT_EQ(ApplyColorSchemeEdit(Path("my.clr"), rows, rows, s, s), 0);
  EXPECT_EQ(ReadAppFile("my.clr"), before);
}

TEST_F(SchemeEdit, MissingSchemeFileIsNotCreated) {
  CArray<ST_ColorRow> opened, chosen;
  GetColorSchemeRows(&opened);
  GetColorSchemeRows(&chosen);
  chosen[0].shown = 0x111111;
  ST_SchemeSettings s0 = GetSchemeSettings(), s1 = s0;
  s1.refreshWay = 2;
  // The result is 1 because the change took effect in memory, even though no file was written.
  EXPECT_EQ(ApplyColorSchemeEdit(Path("gone.clr"), opened, chosen, s0, s1), 1);
  EXPECT_EQ(GetSchemeColor(1), 0x111111u);
  EXPECT_EQ(g_nRefreshWay, 2);
  EXPECT_FALSE(std::filesystem::exists(Path("gone.clr").operator LPCTSTR()));
}
