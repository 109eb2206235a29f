// The settings commands of the running frame: each setting, the key it writes and its check mark.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/app_paths.h"
#include "core/frame_settings.h"
#include "core/ini_helpers.h"
#include "core/sys_control.h"
#include "frame/main_frame.h"
#include "platform/afx/profile.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_pump.h"
#include "res/settings_ids.h"
#include "res/trade_ids.h"
#include "terminal_fixture.h"

namespace {

class SettingsCommands : public TerminalFixture {
 protected:
  void SetUp() override {
    TerminalFixture::SetUp();
    WriteWorkingFolder("小数划线=0\r\n窗口联动=0\r\n坐标考虑均线=0\r\n最大行数=40\r\n");
    WriteFile("default.clr", "[Setup]\r\nGrid=0\r\nOddEvenBackDiff=0\r\n");
    WriteFile("white.clr", "[Setup]\r\nGrid=3\r\nOddEvenBackDiff=1\r\n");
    WriteFile("Menu.Cfg", "[颜色风格]\r\n白底=white.clr\r\n缺失=missing.clr\r\n");
    g_bIndexBar = 1;
    g_bySidePanelMode = 1;
    g_nGridStyle = 0;
    g_bOddEvenBack = 0;
    g_bSoundOff = 0;
    frame_ = OpenDocument();
    ASSERT_NE(frame_, nullptr);
  }
  void TearDown() override {
    CloseMainFrame();
    g_bIndexBar = 0;
    TerminalFixture::TearDown();
  }
  UINT State(UINT id) {
    frame_->UpdateMenuBarNow();
    return frame_->GetMenu()->GetMenuState(id, MF_BYCOMMAND);
  }
  bool Checked(UINT id) { return (State(id) & MF_CHECKED) != 0; }
  void Command(UINT id) { frame_->SendMessage(WM_COMMAND, id, 0); }
  int Key(const std::string& file, const char* section, const char* key) {
    return static_cast<int>(GetPrivateProfileInt(section, key, -1, (dir_ + file).c_str()));
  }
  // The captions of the file dialogs asked so far.
  std::vector<std::string> FileCaptions() const {
    std::vector<std::string> out;
    for (const Asked& a : asked_)
      if (a.kind == AnswerKind::kOpenFile || a.kind == AnswerKind::kSaveFile) out.push_back(a.caption);
    return out;
  }
  CString ProfileText(const char* key) {
    CString v;
    ReadIniString("System", key, &v, g_strProfile);
    return v;
  }
  // File dialogs answer with `fileName_` (empty: cancelled), a question whether to replace a file yes.
  void AnswerFiles() {
    SetAnswerer([this](const AnswerRequest& r) {
      asked_.push_back({r.kind, static_cast<const char*>(r.text), static_cast<const char*>(r.caption), 0u, {}});
      if (r.kind == AnswerKind::kOpenFile || r.kind == AnswerKind::kSaveFile) {
        if (fileName_.empty()) return IDCANCEL;
        *r.fileName = fileName_.c_str();
      }
      return r.kind == AnswerKind::kMessageBox ? IDYES : IDOK;
    });
  }

  CMainFrame* frame_ = nullptr;
  std::string fileName_;
};

// Each switch inverts its setting, writes it where it lives (or leaves it to the close) and shows it
// as the item's check mark; a second press turns it back.
TEST_F(SettingsCommands, SwitchesInvertWriteAndCheck) {
  struct Case {
    UINT id;
    std::function<int()> value;
    const char* file;  // nullptr: written at the close
    const char* key;
  };
  const Case cases[] = {
      {ID_DECIMAL_UNDERLINE, [] { return g_bDecimalUnderline; }, "viDadevi.cfg", "小数划线"},
      {ID_LINK_SWITCH, [] { return g_bLinkPages; }, "viDadevi.cfg", "窗口联动"},
      {ID_AXIS_WITH_MA, [] { return g_bAxisWithMa; }, "viDadevi.cfg", "坐标考虑均线"},
      {ID_ODD_EVEN_BACK, [] { return static_cast<int>(g_bOddEvenBack); }, "default.clr", "OddEvenBackDiff"},
      {ID_SOUND_OFF, [] { return g_bSoundOff; }, nullptr, "SoundOff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const int before = c.value();
    EXPECT_EQ(Checked(c.id), before != 0);
    EXPECT_EQ(State(c.id) & MF_GRAYED, 0u);
    for (int press = 1; press <= 2; ++press) {
      Command(c.id);
      const int now = c.value();
      EXPECT_EQ(now, press == 1 ? !before : before);
      EXPECT_EQ(Checked(c.id), now != 0);
      if (c.file != nullptr) {
        EXPECT_EQ(Key(c.file, "Setup", c.key), now);
      }
    }
    if (c.file == nullptr) {
      EXPECT_EQ(Key("viDadevi.cfg", "Setup", c.key), -1) << "not before the close";
    }
  }
}

// A radio item already checked changes nothing and writes nothing; another takes the value, its
// key and the check; only a new 突出买卖价 tells how to see it.
TEST_F(SettingsCommands, RadiosTakeOnlyANewValue) {
  static const std::string kSidePanelHint = "重新调技术分析图表, 右栏行情买卖价会突出显示";
  const std::string clr = ReadFile("default.clr");
  Command(ID_GRID_FIRST);
  EXPECT_EQ(ReadFile("default.clr"), clr) << "无光栅 was checked";
  Command(ID_GRID_FIRST + 2);
  EXPECT_EQ(g_nGridStyle, 2);
  EXPECT_EQ(Key("default.clr", "Setup", "Grid"), 2);
  for (UINT id = ID_GRID_FIRST; id <= ID_GRID_LAST; ++id) EXPECT_EQ(Checked(id), id == ID_GRID_FIRST + 2) << id;

  struct Step {
    UINT id;
    int mode;
    size_t hints;  // message boxes shown so far
  };
  const Step steps[] = {{ID_SIDE_PANEL_FIRST + 1, 1, 0}, {ID_SIDE_PANEL_LAST, 2, 1}, {ID_SIDE_PANEL_LAST, 2, 1},
                        {ID_SIDE_PANEL_FIRST, 0, 1}, {ID_SIDE_PANEL_FIRST, 0, 1}};
  for (const Step& s : steps) {
    Command(s.id);
    EXPECT_EQ(g_bySidePanelMode, s.mode) << s.id;
    size_t boxes = 0;
    for (const Asked& a : asked_) boxes += a.text == kSidePanelHint ? 1 : 0;
    EXPECT_EQ(boxes, s.hints) << s.id;
    for (UINT id = ID_SIDE_PANEL_FIRST; id <= ID_SIDE_PANEL_LAST; ++id)
      EXPECT_EQ(Checked(id), static_cast<int>(id - ID_SIDE_PANEL_FIRST) == s.mode);
  }
}

// 报价表最大行数设置 keeps the old maximum outside 25-99 and stores one inside.
TEST_F(SettingsCommands, MaxRowsAcceptOnlyTheRange) {
  struct Case {
    int typed;
    int kept;
  };
  const Case cases[] = {{24, 40}, {100, 40}, {25, 25}, {99, 99}};
  for (const Case& c : cases) {
    std::string caption;
    SetAnswerer([&](const AnswerRequest& r) {
      if (r.dialog == nullptr) return IDOK;
      caption = static_cast<const char*>(r.caption);
      r.dialog->SetDlgItemInt(static_cast<int>(IDC_TRADE_VALUE_FIRST), static_cast<UINT>(c.typed));
      return IDOK;
    });
    Command(ID_MAX_ROWS);
    EXPECT_EQ(g_nMaxRowsPerPage, c.kept) << c.typed;
    EXPECT_EQ(Key("viDadevi.cfg", "Setup", "最大行数"), c.kept) << c.typed;
  }
}

// Saving the colour file under its own name copies nothing; another name gets a copy and becomes
// the current file; loading or choosing a style applies a file's grid lines; a style naming a
// missing file leaves everything as it was.
TEST_F(SettingsCommands, ColorFilesAreSavedLoadedAndChosenByStyle) {
  AnswerFiles();
  const CString current = g_strColorFile;
  fileName_ = dir_ + "default.clr";
  Command(ID_COLOR_SAVE_AS);
  EXPECT_EQ(g_strColorFile, current);
  EXPECT_TRUE(ProfileText("颜色文件").IsEmpty());
  ASSERT_EQ(FileCaptions().size(), 1u);
  EXPECT_EQ(FileCaptions().back(), "另存颜色, 当前颜色文件为:" + std::string(current));

  fileName_ = dir_ + "mine.clr";
  Command(ID_COLOR_SAVE_AS);
  EXPECT_EQ(ReadFile("mine.clr"), ReadFile("default.clr"));
  EXPECT_EQ(std::string(g_strColorFile), fileName_);
  EXPECT_EQ(std::string(ProfileText("颜色文件")), fileName_);

  fileName_ = dir_ + "white.clr";
  Command(ID_COLOR_LOAD);
  EXPECT_EQ(g_nGridStyle, 3);
  EXPECT_EQ(g_bOddEvenBack, 1);
  EXPECT_EQ(std::string(ProfileText("颜色文件")), fileName_);
  EXPECT_TRUE(Checked(ID_GRID_LAST));

  fileName_.clear();
  Command(ID_GRID_FIRST);
  EXPECT_EQ(Key("white.clr", "Setup", "Grid"), 0) << "grid lines go into the current file";
  Command(COLOR_STYLE_FIRST + 1);
  EXPECT_EQ(std::string(g_strColorFile), dir_ + "white.clr") << "缺失 names no file";
  Command(COLOR_STYLE_FIRST);
  EXPECT_EQ(std::string(g_strColorFile), dir_ + "white.clr");
  EXPECT_EQ(g_nGridStyle, 0);
}

// 选择启动屏幕 shows the old choice in its title and writes the new one; Cancel writes nothing.
TEST_F(SettingsCommands, StartScreenChoiceIsWritten) {
  AnswerFiles();
  WriteFile("one.scr", "x");
  Command(ID_START_SCREEN_CHOOSE);
  EXPECT_TRUE(ProfileText("启动屏幕").IsEmpty());
  fileName_ = dir_ + "one.scr";
  Command(ID_START_SCREEN_CHOOSE);
  EXPECT_EQ(std::string(ProfileText("启动屏幕")), fileName_);
  ASSERT_EQ(FileCaptions().size(), 2u);
  EXPECT_EQ(FileCaptions().front(), "选择启动屏幕, 原为:");
  fileName_.clear();
  Command(ID_START_SCREEN_CHOOSE);
  EXPECT_EQ(FileCaptions().back(), "选择启动屏幕, 原为:" + dir_ + "one.scr");
}

// The drawing-tools button shows and hides its bar; the index-bar item shows its option, grey; the
// commands that would do nothing have no handler, so their items are grey.
TEST_F(SettingsCommands, BarToggleAndGreyedCommands) {
  CToolBar& main = frame_->m_wndToolBar;
  for (bool shown : {true, false}) {
    Command(ID_DRAW_BAR_TOGGLE);
    main.UpdateCmdUINow();
    EXPECT_EQ(frame_->m_wndDrawBar.IsBarVisible() != FALSE, shown);
    EXPECT_EQ(main.IsButtonChecked(ID_DRAW_BAR_TOGGLE) != FALSE, shown);
  }

  const UINT indexBar = State(ID_INDEX_BAR);
  EXPECT_NE(indexBar & MF_CHECKED, 0u);
  EXPECT_NE(indexBar & MF_GRAYED, 0u);
  for (UINT id : {61184u, 61185u, 32861u, 32778u, 32776u, 32812u, 32860u, 33157u, 33200u, 35326u})
    EXPECT_FALSE(frame_->OnCmdMsg(id, CN_QUERY_HANDLER, nullptr)) << id;
}

}  // namespace
