/*
 * Drives the formula editor dialog without a user: an installed answerer is called whenever a
 * dialog, message box or popup menu waits for input, works on the controls and returns the button
 * or command to press. The fixture supplies a store in a temporary directory and a small category
 * table, and its Run helper counts the rounds so that a test can script them one after another.
 * Tests then compare what the controls showed, what the store holds and what message boxes said.
 * The answerer is global and refers to local variables, so it has to be removed when a dialog is
 * done.
 */
#include "formula/former_edit_dlg.h"

#include "formula/function_table.h"
#include "formula/insert_function_dlg.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <filesystem>
#include <functional>

#include "platform/afx/atomic_file.h"
#include "platform/ui/answerer.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/wnd_p.h"
#include "res/former_ids.h"
#include "res/resource_table.h"
#include "tests/support/temp_dir.h"

namespace {

// The dialog's controls as the answerer sees them while the dialog is open.
class FormerEditDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadResources();
    // Two groups of kinds: the indicator kinds 10, 14 and 30 with their names, and the composite
    // fields, which are kind 7.
    ASSERT_TRUE(ParseFormerCategories({"技术指标", "组合字段"}, {"T,0", "N,7"}, {"趋势型", "均线型", "其他类型"},
                                      {"10", "14", "30"}, &categories_));
  }
  // Also covers a test that stops early at a failed assertion while its own answerer is still
  // installed.
  void TearDown() override { SetAnswerer(nullptr); }

  // Runs the dialog; each answer gets the dialog and the round, and returns the button to press.
  int Run(CFormerEditDlg& dlg, const std::function<int(CFormerEditDlg&, int)>& answer) {
    // Counts dialog rounds alone: a message box is answered before the counter is reached, so it
    // does not shift a test's script.
    int round = 0;
    SetAnswerer([&](const AnswerRequest& r) {
      if (r.kind != AnswerKind::kDialog) {
        // Message boxes are confirmed with OK and their texts kept, so a test can check afterwards
        // what the user was told.
        told_.push_back(static_cast<const char*>(r.text));
        return IDOK;
      }
      // The cast holds because the tests using Run open no dialog but the editor. A test that
      // opens a second one installs its own answerer.
      return answer(*static_cast<CFormerEditDlg*>(r.dialog), round++);
    });
    const int result = int(dlg.DoModal());
    // The lambda refers to round and answer, which end with this call.
    SetAnswerer(nullptr);
    return result;
  }

  // Replaces the whole text through the selection, as typing over it would, and keeps the change
  // undoable.
  static void Type(CFormerEditDlg& d, UINT id, const char* text) {
    auto* e = static_cast<CRichEditCtrl*>(d.GetDlgItem(id));
    e->SetSel(0, -1);
    e->ReplaceSel(text, TRUE);
  }
  static std::string Text(CFormerEditDlg& d, UINT id) {
    CString s;
    d.GetDlgItemText(id, s);
    return static_cast<const char*>(s);
  }

  // Must come before store_, which is built from its path.
  TempDir temp_{"shuohe_former_edit_"};
  CFormerStore store_{temp_.Path().string()};
  FormerCategoryTable categories_;
  std::vector<std::string> told_;
};

TEST_F(FormerEditDlgTest, TestsByLineThenStoresAndShowsTheFormulaAgain) {
  std::vector<std::string> changed;
  // Collects the name each time the store announces a changed formula, to show that the failed
  // attempts announce nothing.
  store_.onFormulaChanged = [&](const std::string& n) { changed.push_back(n); };
  // Kind 14 and index -1 open the editor on a new formula; the second dialog below passes an index
  // and so opens a stored one.
  CFormerEditDlg dlg(&store_, &categories_, 14, -1, nullptr);
  std::vector<std::string> seen;
  ASSERT_EQ(Run(dlg,
                [&](CFormerEditDlg& d, int round) {
                  switch (round) {
                    case 0:
                      d.SetDlgItemText(IDC_FORMER_NAME, "MYMA");
                      // A parameter's fields have consecutive ids: the name, the lower and upper
                      // bound, and the default.
                      d.SetDlgItemText(IDC_FORMER_PARAM_FIRST, "N");
                      d.SetDlgItemText(IDC_FORMER_PARAM_FIRST + 1, "1");
                      d.SetDlgItemText(IDC_FORMER_PARAM_FIRST + 2, "100");
                      d.SetDlgItemText(IDC_FORMER_PARAM_FIRST + 3, "5");
                      d.SetDlgItemText(IDC_FORMER_AXIS, "#5 0 100");
                      Type(d, IDC_FORMER_SOURCE, "M1:=MA(C,N);\r\nM2:=M1*2;\r\nX:=Q+M2;");
                      return int(IDC_FORMER_TEST);
                    case 1:
                      seen.push_back(Text(d, IDC_FORMER_MESSAGES_CAPTION) + "|" + Text(d, IDC_FORMER_MESSAGES));
                      return IDOK;  // a failed compilation keeps the editor open
                    case 2:
                      seen.push_back(Text(d, IDC_FORMER_MESSAGES));
                      Type(d, IDC_FORMER_SOURCE, "M1:=MA(C,N);\r\nM2:=M1*2;\r\nM2+1;");
                      return int(IDC_FORMER_NOTES);
                    case 3:
                      // The notes are typed into the same control that shows messages; the button
                      // pressed in the round before switched it over. The next test puts its
                      // result there, yet the notes must still be stored.
                      Type(d, IDC_FORMER_MESSAGES, "two lines\r\nof usage");
                      return int(IDC_FORMER_TEST);
                    case 4:
                      seen.push_back(Text(d, IDC_FORMER_MESSAGES));
                      return int(IDC_FORMER_TEST);  // a test clears no modified flag: it compiles again
                    case 5:
                      seen.push_back(Text(d, IDC_FORMER_MESSAGES));
                      return IDOK;
                    default:
                      // Closes the dialog if the OK of round 5 did not, so a failure shows as the
                      // wrong result and not as an endless loop.
                      return IDCANCEL;
                  }
                }),
            IDOK);
  // Stops here if a round was missed, because the checks below index seen.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], "测试结果|错误,行号 3 : 使用未赋值变量\r\n");
  EXPECT_EQ(seen[1], "错误,行号 3 : 使用未赋值变量\r\n") << "OK shows why it stays open";
  EXPECT_EQ(seen[2], "测试通过!");
  EXPECT_EQ(seen[3], "测试通过!");
  EXPECT_EQ(changed, std::vector<std::string>{"MYMA"});
  const int index = store_.FindFormer("MYMA");
  // The store began empty, so the first formula saved gets index 0. The dialog below is opened
  // with it.
  ASSERT_EQ(index, 0);
  EXPECT_EQ(store_.Record(index)->nKind, 14);
  std::string text;
  ASSERT_TRUE(CFormerStore::ReadFormerText(store_.SourcePath("MYMA"), &text, false));
  EXPECT_EQ(text, "M1:=MA(C,N);\r\nM2:=M1*2;\r\nM2+1;");
  ASSERT_TRUE(CFormerStore::ReadFormerText(store_.NotesPath("MYMA"), &text, false));
  EXPECT_EQ(text, "two lines\r\nof usage");

  // Opened again: the stored texts and header come back; a test without typing compiles nothing.
  CFormerEditDlg again(&store_, &categories_, 0, index, nullptr);
  std::vector<std::string> shown;
  Run(again, [&](CFormerEditDlg& d, int round) {
    if (round == 0) {
      for (UINT id : {IDC_FORMER_NAME, IDC_FORMER_AXIS, IDC_FORMER_PARAM_FIRST, IDC_FORMER_PARAM_FIRST + 2,
                      IDC_FORMER_SOURCE, IDC_FORMER_MESSAGES_CAPTION, IDC_FORMER_MESSAGES})
        shown.push_back(Text(d, id));
      return int(IDC_FORMER_TEST);
    }
    shown.push_back(Text(d, IDC_FORMER_MESSAGES));
    return IDCANCEL;
  });
  EXPECT_EQ(shown, (std::vector<std::string>{"MYMA", "#5 0 100", "N", "100", "M1:=MA(C,N);\r\nM2:=M1*2;\r\nM2+1;",
                                             "用法注释", "two lines\r\nof usage", "公式未改变!"}));
}

TEST_F(FormerEditDlgTest, HeaderTextsBecomeTheAxisReferenceLinesAndDivisions) {
  const struct {
    const char* axis;
    const char* divisions;
    const char* decimals;
    int axisCount, refCount;
    float first, second;
    int divCount;
    char decimalsByte;
  } cases[] = {
      {"#5 0 100", "", "", 5, 0, 0, 100, 0, ' '},
      {"#9 0 100", "1 2", "P", 0, 0, 0, 100, 2, 'P'},
      {"#-1 0 100", "1 2 3 4 5", "2", 0, 0, 0, 100, 4, '2'},
      {"20 50 80", "   ", "", 0, 3, 20, 50, 0, ' '},
      {"   ", "", "", 0, 0, 0, 0, 0, ' '},
      {"", "", "", 0, 0, 0, 0, 0, ' '},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.axis);
    CFormerEditDlg dlg(&store_, &categories_, 14, -1, nullptr);
    Run(dlg, [&](CFormerEditDlg& d, int) {
      d.SetDlgItemText(IDC_FORMER_AXIS, c.axis);
      d.SetDlgItemText(IDC_FORMER_DIVISIONS, c.divisions);
      d.SetDlgItemText(IDC_FORMER_DECIMALS, c.decimals);
      // The second parameter's fields start 5 ids after the first's. The first row keeps its name
      // empty to show what an unnamed slot holds.
      d.SetDlgItemText(IDC_FORMER_PARAM_FIRST + 5, "M");
      d.SetDlgItemText(IDC_FORMER_PARAM_FIRST + 5 + 3, "7.5");
      // Called directly to read the controls into the header. No source was typed, so it reports
      // the source as unchanged.
      EXPECT_EQ(d.ReadHeader(), FORMER_SOURCE_UNCHANGED);
      return IDCANCEL;
    });
    // Still filled after Cancel, because ReadHeader has already written it.
    const ST_FormerBody& h = dlg.m_edit.header;
    EXPECT_EQ(h.nAxisCount, c.axisCount);
    EXPECT_EQ(h.nRefLineCount, c.refCount);
    const float first = h.afAxis[0], second = h.afAxis[1], unused = h.aParams[0].fValue, named = h.aParams[1].fValue;
    // With a blank axis text, the first two values are not checked. The "#" test keeps in the
    // cases whose count became 0 but whose range must survive.
    if (c.axisCount || c.refCount || c.axis[0] == '#') {
      EXPECT_EQ(first, c.first);
      EXPECT_EQ(second, c.second);
    }
    EXPECT_EQ(h.nDivCount, c.divCount);
    EXPECT_EQ(h.cDecimals, c.decimalsByte);
    EXPECT_EQ(unused, FLT_MAX) << "an unnamed slot is unused";
    EXPECT_EQ(named, 7.5f) << "a named slot starts at its default";
  }
}

TEST_F(FormerEditDlgTest, KindsOfferedAndDrawingControlsOfCompositeFormulas) {
  const struct {
    uint8_t kind;
    std::vector<std::string> offered;
    int selected;
    bool drawing;
  } cases[] = {
      {14, {"趋势型", "均线型", "其他类型"}, 1, true},
      {0, {"趋势型", "均线型", "其他类型"}, 2, true},  // a new formula of no kind is 30
      {7, {"组合字段"}, 0, false},
  };
  // The kind decides which group the list offers: 14 and 0 give the three indicator kinds and 7
  // just the composite one. Kind 14 is the second entry, hence selected 1.
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.kind));
    CFormerEditDlg dlg(&store_, &categories_, c.kind, -1, nullptr);
    std::vector<std::string> offered;
    int selected = -1;
    bool drawing = false;
    Run(dlg, [&](CFormerEditDlg& d, int) {
      auto* combo = static_cast<CComboBox*>(d.GetDlgItem(IDC_FORMER_KIND));
      for (int i = 0; i < combo->GetCount(); ++i) {
        CString s;
        combo->GetLBText(i, s);
        offered.emplace_back(static_cast<const char*>(s));
      }
      selected = combo->GetCurSel();
      // A control counts as visible only while its parent is, so the dialog must be shown before
      // the two are asked.
      d.ShowWindow(SW_SHOW);
      drawing = d.GetDlgItem(IDC_FORMER_AXIS)->IsWindowVisible() && d.GetDlgItem(IDC_FORMER_REVERSED)->IsWindowVisible();
      return IDCANCEL;
    });
    EXPECT_EQ(offered, c.offered);
    EXPECT_EQ(selected, c.selected);
    EXPECT_EQ(drawing, c.drawing);
  }
}

TEST_F(FormerEditDlgTest, InsertedTextGoesWhereTheCaretWasLeft) {
  const struct {
    long caret;  // -1: never remembered
    const char* insert;
    const char* text;
    long after;
  } cases[] = {
      {1, "MA(X,N)", "AMA(X,N)B", 4},
      {-1, "MA(X,N)", "ABMA(X,N)", 5},
      {0, "CLOSE", "CLOSEAB", 5},
      {2, "F(", "ABF(", 4},  // a closing "(" is no place for the caret
  };
  // The caret lands right after the first "(" if something follows it, else after the inserted
  // text. Inserting "MA(X,N)" at 1 puts it at 1 + 3 = 4, and "F(" at 2 puts it at the end, 4. With
  // no remembered position the text is appended, and the caret is at 2 + 3 = 5.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.insert);
    CFormerEditDlg dlg(&store_, &categories_, 14, -1, nullptr);
    std::string text;
    // -2 is no position a case expects, so an answer that never ran would fail the checks.
    long start = -2, end = -2;
    Run(dlg, [&](CFormerEditDlg& d, int) {
      Type(d, IDC_FORMER_SOURCE, "AB");
      auto* source = static_cast<CFormerRichEdit*>(d.GetDlgItem(IDC_FORMER_SOURCE));
      // Overwrites what the control remembers, so that each case starts from its own position.
      source->m_nSelStart = source->m_nSelEnd = c.caret;
      source->InsertText(c.insert);
      text = Text(d, IDC_FORMER_SOURCE);
      source->GetSel(start, end);
      return IDCANCEL;
    });
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(start, c.after);
    EXPECT_EQ(end, c.after);
  }
}

// 插入函数 lists the functions of a type with their explanations; the one chosen goes in at the caret.
TEST_F(FormerEditDlgTest, InsertFunctionPicksByTypeAndInsertsTheTemplate) {
  // Built from the program's own function tables, so the test sees the types and functions that
  // ship with it.
  FunctionHelp help;
  for (const char* t : FormerFunctionTypes()) help.types.emplace_back(t);
  for (const FormerFunctionRow& r : FormerFunctionRows()) help.functions.push_back({r.id, r.type, r.insertText, r.name, r.description});
  const std::string explain = (temp_.Path() / "FmFunExplain.Cfg").string();
  const std::string text = FunctionExplainText();
  ASSERT_TRUE(WriteFileAtomic(explain, text.data(), text.size()));
  for (bool withFile : {true, false}) {
    SCOPED_TRACE(withFile ? "with explanations" : "without FmFunExplain.Cfg");
    // The second pass names a file that does not exist: the lists must still work, with empty
    // explanations.
    CFormerEditDlg dlg(&store_, &categories_, 14, -1, nullptr, &help, withFile ? explain : temp_.Path().string() + "/none");
    std::vector<std::string> names, explained;
    std::string source;
    long caret = -1, end = -1;
    int round = 0;
    // Run is not used here because two different dialogs ask for answers; the template id tells
    // them apart.
    SetAnswerer([&](const AnswerRequest& r) {
      if (r.kind != AnswerKind::kDialog) return IDOK;
      CDialog& d = *r.dialog;
      if (d.m_nIDTemplate == IDD_INSERT_FUNCTION) {
        auto* types = static_cast<CListBox*>(d.GetDlgItem(IDC_FUNCTION_TYPES));
        auto* list = static_cast<CListBox*>(d.GetDlgItem(IDC_FUNCTION_NAMES));
        // Read before anything is chosen, so it shows the explanation of the function selected on
        // opening, MA.
        explained.push_back(Text(static_cast<CFormerEditDlg&>(d), IDC_FUNCTION_EXPLAIN));
        types->SetCurSel(5);  // 数学函数
        // Setting a list selection from code sends no notification, so the message a click would
        // cause is sent by hand. Without it the function list would still show the first type.
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FUNCTION_TYPES, LBN_SELCHANGE), LPARAM(types->GetSafeHwnd()));
        for (int i = 0; i < list->GetCount(); ++i) {
          CString s;
          list->GetText(i, s);
          names.emplace_back(static_cast<const char*>(s));
        }
        list->SetCurSel(list->GetCount() - 1);
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FUNCTION_NAMES, LBN_SELCHANGE), LPARAM(list->GetSafeHwnd()));
        explained.push_back(Text(static_cast<CFormerEditDlg&>(d), IDC_FUNCTION_EXPLAIN));
        return IDOK;
      }
      auto& e = *static_cast<CFormerEditDlg*>(r.dialog);
      // Counts the editor's own rounds: the function dialog opens and closes between the first and
      // the second.
      if (round++ == 0) {
        Type(e, IDC_FORMER_SOURCE, "A:=;");
        auto* src = static_cast<CFormerRichEdit*>(e.GetDlgItem(IDC_FORMER_SOURCE));
        // Puts the remembered position between "=" and ";" in "A:=;". The template must go in
        // there, and its four characters "POW(" bring the caret to 7.
        src->m_nSelStart = src->m_nSelEnd = 3;
        return int(IDC_FORMER_INSERT_FUNC);
      }
      source = Text(e, IDC_FORMER_SOURCE);
      static_cast<CRichEditCtrl*>(e.GetDlgItem(IDC_FORMER_SOURCE))->GetSel(caret, end);
      return IDCANCEL;
    });
    dlg.DoModal();
    SetAnswerer(nullptr);
    ASSERT_EQ(names.size(), 14u) << "the mathematical functions";
    EXPECT_EQ(names[0], "MAX             较大值");
    EXPECT_EQ(names.back(), "POW             乘幂");
    ASSERT_EQ(explained.size(), 2u);
    EXPECT_EQ(explained[0], withFile ? "MA(X,N): X在最近N个周期的简单算术平均。\r\n例: MA(CLOSE,5) 为五日收盘均价。\r\n" : "");
    EXPECT_EQ(explained[1], withFile ? "POW(A,B): A的B次幂。\r\n例: POW(CLOSE,2)。\r\n" : "");
    EXPECT_EQ(source, "A:=POW(A,B);");
    EXPECT_EQ(caret, 7) << "right after the (";
  }
}

// A right click opens the editor's own popup, whose entries act on the source.
TEST_F(FormerEditDlgTest, TheSourcePopupCutsAndUndoes) {
  CFormerEditDlg dlg(&store_, &categories_, 14, -1, nullptr);
  std::vector<std::string> texts;
  UINT chosen = 0;
  std::vector<UINT> offered;
  SetAnswerer([&](const AnswerRequest& r) {
    // Reports the entries offered and picks the command last stored in chosen, which is why the
    // loop below sets it before the menu opens.
    if (r.kind == AnswerKind::kPopupMenu) {
      for (int i = 0; i < int(r.menu->GetMenuItemCount()); ++i) offered.push_back(r.menu->GetMenuItemID(i));
      return int(chosen);
    }
    CFormerEditDlg& d = *static_cast<CFormerEditDlg*>(r.dialog);
    auto* source = static_cast<CRichEditCtrl*>(d.GetDlgItem(IDC_FORMER_SOURCE));
    Type(d, IDC_FORMER_SOURCE, "AB");
    for (UINT command : {ID_FORMER_EDIT_CUT, ID_FORMER_EDIT_UNDO}) {
      // Selects the whole text, so Cut leaves nothing and Undo has to bring "AB" back.
      source->SetSel(0, -1);
      chosen = command;
      // Stands for the right click: the signal makes the control open its popup, which the
      // answerer above then answers.
      emit WidgetOf(source)->customContextMenuRequested(QPoint(4, 4));
      PumpMessages();  // the chosen command is posted
      texts.push_back(Text(d, IDC_FORMER_SOURCE));
    }
    return IDCANCEL;
  });
  dlg.DoModal();
  SetAnswerer(nullptr);
  EXPECT_EQ(texts, (std::vector<std::string>{"", "AB"}));
  // The menu is opened twice and its entries are added each time, so the list holds both runs; the
  // checks read the first.
  ASSERT_GE(offered.size(), 4u);
  EXPECT_EQ(offered[0], ID_FORMER_EDIT_CUT);
  EXPECT_EQ(offered[3], ID_FORMER_EDIT_UNDO);
}

TEST_F(FormerEditDlgTest, ASystemFormulaEditedSaysItLastsThisRun) {
  FormerEdit e;
  e.kind = 14;
  e.name = "SYS";
  ResetFormerBody(&e.header);
  e.source = "C+1;";
  ASSERT_EQ(store_.SaveFormer(e, FORMER_SOURCE_CHANGED), 0);
  // Declares the one formula saved so far to be the system's, so it has to follow the save.
  store_.FixSysTechObjCnt(1);
  CFormerEditDlg dlg(&store_, &categories_, 0, 0, nullptr);
  EXPECT_EQ(Run(dlg,
                [&](CFormerEditDlg& d, int) {
                  // Changes the source, so OK has something to store. The dialog closes normally
                  // but must say that the edit holds for this run.
                  Type(d, IDC_FORMER_SOURCE, "C+2;");
                  return IDOK;
                }),
            IDOK);
  ASSERT_EQ(told_.size(), 1u);
  EXPECT_NE(told_[0].find("本次运行"), std::string::npos) << told_[0];
  std::string text;
  ASSERT_TRUE(CFormerStore::ReadFormerText(store_.SourcePath("SYS"), &text, false));
  EXPECT_EQ(text, "C+1;") << "the stored source stays the system's";
}

}  // namespace
