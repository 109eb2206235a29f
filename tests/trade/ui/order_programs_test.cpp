/*
 * Drives the dialog that edits a list of order programs, and the small editor it opens for one of
 * them. The programs live in two parallel arrays, names and paths, which the dialog changes in
 * place through the pointers it is given. No user is needed: an answerer is called when a dialog
 * opens, works its controls and returns the button to press. One opened from inside another is
 * answered while the outer answerer is still running.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/ui/answerer.h"
#include "platform/ui/message_pump.h"
#include "res/resource_table.h"
#include "res/trade_small_ids.h"
#include "trade/ui/order_programs.h"

namespace {

class OrderPrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadResources();
    // The dialogs need a real window as their owner. If it cannot be created, the assertion fails
    // the test before its body runs.
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_OVERLAPPEDWINDOW, CRect(50, 50, 450, 350), nullptr, 0));
  }
  void TearDown() override {
    SetAnswerer(nullptr);
    owner.DestroyWindow();
    PumpMessages();
  }
  // Reads the lines back from the list box itself, so that what is shown can be compared with the
  // arrays behind it.
  static std::vector<CString> Lines(CDialog* d) {
    auto* list = static_cast<CListBox*>(d->GetDlgItem(static_cast<int>(IDC_PROGRAM_LIST)));
    std::vector<CString> lines(static_cast<size_t>(list->GetCount()));
    for (int i = 0; i < list->GetCount(); ++i) list->GetText(i, lines[static_cast<size_t>(i)]);
    return lines;
  }
  static int Selected(CDialog* d) { return static_cast<CListBox*>(d->GetDlgItem(static_cast<int>(IDC_PROGRAM_LIST)))->GetCurSel(); }
  // Copies the array into a vector so it can be compared with a step's expected lines in one go.
  static std::vector<CString> All(const CStringArray& a) {
    std::vector<CString> v;
    for (int i = 0; i < a.GetSize(); ++i) v.push_back(a[i]);
    return v;
  }
  CWnd owner;
};

// One step on the list: the button pressed, what the editor is given and answers, and the list after.
struct Step {
  // The command id sent to the list dialog, as if its button had been clicked.
  UINT button;
  int select;                  // line selected before the press, -1 keeps the selection
  const char* editorName;      // name the editor opens with, nullptr: no editor
  const char* typedName;       // answered in the editor
  const char* typedPath;
  int editorButton;
  std::vector<CString> lines;  // the list afterwards
  int selected;
};

// The steps run in one dialog and build on each other, so moving or removing one changes what the
// later ones must expect. A new program gets a name from the count, 3 after two entries. After a
// deletion the selection stays on the same row, now the next program; if the last row went, it
// returns to the first, and an empty list has -1.
TEST_F(OrderPrograms, AddChangeAndDeleteEditTheListAndBothArrays) {
  CStringArray names, paths;
  names.Add("甲");
  paths.Add("/opt/a");
  names.Add("乙");
  paths.Add("/opt/b");
  const Step steps[] = {
      {IDC_PROGRAM_ADD, -1, "网上交易程序3", "丙", "/opt/c", IDOK, {"甲", "乙", "丙"}, 2},
      {IDC_PROGRAM_ADD, -1, "网上交易程序4", "", "/opt/x", IDOK, {"甲", "乙", "丙"}, 2},  // an empty name adds nothing
      {IDC_PROGRAM_ADD, -1, "网上交易程序4", "丁", "/opt/d", IDCANCEL, {"甲", "乙", "丙"}, 2},
      {IDC_PROGRAM_CHANGE, 1, "乙", "乙二", "/opt/b2", IDOK, {"甲", "乙二", "丙"}, 1},
      {IDC_PROGRAM_CHANGE, 0, "甲", "甲", "/opt/a2", IDOK, {"甲", "乙二", "丙"}, 0},
      {IDC_PROGRAM_DELETE, 1, nullptr, nullptr, nullptr, 0, {"甲", "丙"}, 1},
      {IDC_PROGRAM_DELETE, 1, nullptr, nullptr, nullptr, 0, {"甲"}, 0},  // the last line gone: the first
      {IDC_PROGRAM_DELETE, 0, nullptr, nullptr, nullptr, 0, {}, -1},
      {IDC_PROGRAM_DELETE, -1, nullptr, nullptr, nullptr, 0, {}, -1},
  };
  CDlgOrderPrograms dlg(&names, &paths, &owner);
  SetAnswerer([&](const AnswerRequest& r) {
    // A dialog other than the list that turns up here is cancelled, so the steps never run against
    // the wrong controls.
    if (r.dialog != &dlg) return IDCANCEL;
    EXPECT_EQ(Lines(r.dialog), (std::vector<CString>{"甲", "乙"}));
    EXPECT_EQ(Selected(r.dialog), 0);
    for (const Step& s : steps) {
      if (s.select >= 0) static_cast<CListBox*>(r.dialog->GetDlgItem(static_cast<int>(IDC_PROGRAM_LIST)))->SetCurSel(s.select);
      CString opened;
      bool editorRan = false;
      // Set before the command is sent, because the editor opens and closes within that call. It
      // refers to this step's locals, so each step installs its own.
      SetAnswerer([&](const AnswerRequest& e) {
        editorRan = true;
        e.dialog->GetDlgItemText(static_cast<int>(IDC_PROGRAM_NAME), opened);
        e.dialog->SetDlgItemText(static_cast<int>(IDC_PROGRAM_NAME), s.typedName);
        e.dialog->SetDlgItemText(static_cast<int>(IDC_PROGRAM_PATH), s.typedPath);
        return s.editorButton;
      });
      // SendMessage returns only after the command has been handled, the editor included, so the
      // checks below see the finished change.
      r.dialog->SendMessage(WM_COMMAND, s.button, 0);
      EXPECT_EQ(editorRan, s.editorName != nullptr) << s.button;
      if (s.editorName != nullptr) {
        EXPECT_EQ(opened, CString(s.editorName));
      }
      EXPECT_EQ(Lines(r.dialog), s.lines) << s.button << " " << (s.typedName ? s.typedName : "");
      EXPECT_EQ(Selected(r.dialog), s.selected);
      // The names follow at once, step by step, and do not wait for the list dialog to be closed
      // with OK.
      EXPECT_EQ(All(names), s.lines);
      // Only an accepted change has a typed path to look for, in the row that was selected for it.
      if (s.button == IDC_PROGRAM_CHANGE && s.editorButton == IDOK) {
        EXPECT_EQ(paths[s.select], CString(s.typedPath));
      }
    }
    return IDOK;
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  // The paths are not compared at each step, so this makes sure that additions and deletions kept
  // both arrays the same length.
  EXPECT_EQ(names.GetSize(), paths.GetSize());
}

TEST_F(OrderPrograms, ANewProgramIsNamedAfterTheCountAndBrowsingTakesOnlyAFileThatExists) {
  EXPECT_EQ(NewOrderProgramName(0), CString("网上交易程序1"));
  EXPECT_EQ(NewOrderProgramName(8), CString("网上交易程序9"));
  EXPECT_EQ(NewOrderProgramName(9), CString("网上交易程序:"));
  // The first file exists on a Unix system and replaces the path; the second does not, so the old
  // path must survive.
  for (const char* chosen : {"/bin/sh", "/opt/none/x.exe"}) {
    // The empty name makes the editor propose one from the count: 0 gives the name ending in 1.
    CDlgOrderProgramEdit edit(0, "", "/opt/old", &owner);
    CString filter;
    SetAnswerer([&](const AnswerRequest& r) {
      // The same answerer hears two requests. The editor's comes first and presses Browse, which
      // raises the file request while that press is still being handled; this branch answers it
      // with the chosen name.
      if (r.kind == AnswerKind::kOpenFile) {
        filter = r.text;
        *r.fileName = chosen;
        return IDOK;
      }
      r.dialog->SendMessage(WM_COMMAND, IDC_PROGRAM_BROWSE, 0);
      return IDOK;
    });
    EXPECT_EQ(edit.DoModal(), IDOK);
    EXPECT_EQ(edit.m_strName, CString("网上交易程序1"));
    EXPECT_EQ(edit.m_strPath, CString(CString(chosen) == "/bin/sh" ? "/bin/sh" : "/opt/old")) << chosen;
    // Holds in both rounds, since the editor ends with a path whether the new file was taken or
    // the old one kept.
    EXPECT_TRUE(edit.m_bPathGiven);
    EXPECT_NE(filter.Find("*.exe"), -1);
  }
}

}  // namespace
