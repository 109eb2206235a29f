// 设置 › 公式管理 in the running terminal: the manager lists the store; 新建 opens the editor, where a
// function is inserted, a formula written, tested by line,
// fixed and stored, and still there after a restart.
#include <gtest/gtest.h>

#include <filesystem>

#include "formula/former_edit_dlg.h"
#include "formula/former_manager_dlg.h"
#include "frame/main_frame.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/rich_edit.h"
#include "platform/comm/password_form.h"
#include "res/former_ids.h"
#include "res/trade_small_ids.h"
#include "terminal_fixture.h"

namespace {

class FormerEditFrame : public TerminalFixture {
 protected:
  // The generated formula files are copied after the working folder is written and replace files
  // of the same name there; without overwrite_existing an existing file would make copy_file
  // throw.
  void SetUp() override {
    TerminalFixture::SetUp();
    WriteWorkingFolder();
    const std::string generated = std::string(SHUOHE_BINARY_DIR) + "/dist/";
    for (const char* name : {"former.idx", "former.con", "former.cfg", "FormFun.cfg", "FmFunExplain.Cfg"})
      std::filesystem::copy_file(generated + name, dir_ + name, std::filesystem::copy_options::overwrite_existing);
  }
  void TearDown() override {
    CloseMainFrame();
    TerminalFixture::TearDown();
  }
  // Selects the whole text first, so ReplaceSel overwrites it instead of inserting at the caret.
  // The id must belong to a rich edit, since the cast is unchecked.
  static void Type(CDialog& d, UINT id, const char* text) {
    auto* e = static_cast<CRichEditCtrl*>(d.GetDlgItem(id));
    e->SetSel(0, -1);
    e->ReplaceSel(text, TRUE);
  }
  static std::string Text(CDialog& d, UINT id) {
    CString s;
    d.GetDlgItemText(id, s);
    return static_cast<const char*>(s);
  }
};

TEST_F(FormerEditFrame, AFormulaWrittenTestedAndStoredSurvivesARestart) {
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  // Also the index the new formula is expected to get, as it is added at the end: with 10 formulas
  // at the start, MYMA is number 10.
  const int before = frame->m_pFormerStore->Count();
  ASSERT_GT(before, 0);
  frame->UpdateMenuBarNow();
  EXPECT_TRUE(frame->OnCmdMsg(ID_FORMER_MANAGE, CN_QUERY_HANDLER, nullptr)) << "公式管理 acts";

  std::vector<std::string> seen, listed;
  // The answerer is asked again after each press that leaves a dialog open. These counters tell it
  // how often the editor and the manager have asked so far.
  int round = 0, managerRound = 0;
  SetAnswerer([&](const AnswerRequest& r) {
    if (r.kind != AnswerKind::kDialog) return IDOK;
    CDialog& d = *r.dialog;
    if (d.m_nIDTemplate == IDD_FORMER_MANAGER) {
      auto& manager = static_cast<CFormerManagerDlg&>(d);
      // The manager's second turn comes after the editor has closed, so the new formula must be
      // listed by now.
      if (managerRound++ > 0) {
        EXPECT_TRUE(manager.SelectCategory(30));
        listed.push_back(manager.FindRow("MYMA") >= 0 ? "MYMA listed" : "MYMA missing");
        return IDCANCEL;
      }
      EXPECT_TRUE(manager.SelectCategory(11));
      listed.push_back(manager.FindRow("KDJ") >= 0 ? "KDJ listed" : "KDJ missing");
      // Category 30 is selected before 新建, and the second turn looks for MYMA in that same
      // category.
      EXPECT_TRUE(manager.SelectCategory(30));
      return int(ID_MANAGER_NEW);
    }
    if (d.m_nIDTemplate == IDD_INSERT_FUNCTION) {
      // Seven characters are exactly "MA(X,N)"; the rest of the explanation is not compared.
      seen.push_back(Text(d, IDC_FUNCTION_EXPLAIN).substr(0, 7));
      return IDOK;  // the first function of all
    }
    EXPECT_EQ(d.m_nIDTemplate, IDD_FORMER_EDIT);
    switch (round++) {
      case 0:
        return int(IDC_FORMER_INSERT_FUNC);
      case 1:
        // The source now holds what the insert dialog put there, which gives the second "MA(X,N)"
        // in seen.
        seen.push_back(Text(d, IDC_FORMER_SOURCE));
        d.SetDlgItemText(IDC_FORMER_NAME, "MYMA");
        d.SetDlgItemText(IDC_FORMER_DESC, "my average");
        // The four fields of the first parameter have consecutive ids. N is the name the source
        // uses, and the 5 in the last field comes back as the default after the restart.
        d.SetDlgItemText(IDC_FORMER_PARAM_FIRST, "N");
        d.SetDlgItemText(IDC_FORMER_PARAM_FIRST + 1, "1");
        d.SetDlgItemText(IDC_FORMER_PARAM_FIRST + 2, "100");
        d.SetDlgItemText(IDC_FORMER_PARAM_FIRST + 3, "5");
        Type(d, IDC_FORMER_SOURCE, "M1:=MA(C,N);\r\nM2:=M1*2;\r\nX:=Q+M2;");
        return int(IDC_FORMER_TEST);
      case 2:
        seen.push_back(Text(d, IDC_FORMER_MESSAGES));
        Type(d, IDC_FORMER_SOURCE, "M1:=MA(C,N);\r\nM2:=M1*2;\r\nM2+1;");
        return int(IDC_FORMER_TEST);
      case 3:
        seen.push_back(Text(d, IDC_FORMER_MESSAGES));
        return IDOK;
      // An unexpected further turn is cancelled, so the modal dialog ends instead of asking
      // forever.
      default:
        return IDCANCEL;
    }
  });
  frame->SendMessage(WM_COMMAND, ID_FORMER_MANAGE, 0);
  SetAnswerer(nullptr);
  EXPECT_EQ(seen, (std::vector<std::string>{"MA(X,N)", "MA(X,N)", "错误,行号 3 : 使用未赋值变量\r\n", "测试通过!"}))
      << "插入函数 explains and inserts from the generated help";
  EXPECT_EQ(listed, (std::vector<std::string>{"KDJ listed", "MYMA listed"})) << "公式管理 lists the store";
  ASSERT_EQ(frame->m_pFormerStore->Count(), before + 1);

  // Closing destroys the frame together with its store, so the pointer is fetched anew and the
  // checks below see what was read back from the files.
  CloseMainFrame();
  frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  const int index = frame->m_pFormerStore->FindFormer("MYMA");
  ASSERT_EQ(index, before);
  EXPECT_STREQ(frame->m_pFormerStore->Record(index)->szDesc, "my average");
  ASSERT_NE(frame->m_pFormerStore->GetFormerImage(index), nullptr);
  const float stored = frame->m_pFormerStore->GetFormerImage(index)->Header().aParams[0].fDefault;
  EXPECT_EQ(stored, 5.0f);
  EXPECT_EQ(ReadFile("former/MYMA.sr"), "M1:=MA(C,N);\r\nM2:=M1*2;\r\nM2+1;");
}

}  // namespace

namespace {

// 口令设置 keeps only a salted hash in Enter.dat; after a restart a protected formula asks for the
// password once: a wrong one refuses the edit, the right one opens the editor for the rest of the run.
TEST_F(FormerEditFrame, TheManagerPasswordGuardsProtectedFormulasOncePerRun) {
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  FormerEdit e;
  e.kind = 30;
  e.name = "SAFE";
  // The formula is saved straight through the store with its protect flag set, before the manager
  // opens.
  e.protect = true;
  ResetFormerBody(&e.header);
  e.source = "S:C;";
  ASSERT_EQ(frame->m_pFormerStore->SaveFormer(e, FORMER_SOURCE_CHANGED), 0);

  SetAnswerer([&](const AnswerRequest& r) {
    if (r.kind != AnswerKind::kDialog) return IDOK;
    CDialog& d = *r.dialog;
    if (d.m_nIDTemplate == IDD_TRADE_PASSWORD) {
      d.SetDlgItemText(IDC_PWD_NEW, "mgr-pass");
      d.SetDlgItemText(IDC_PWD_CONFIRM, "mgr-pass");
      return IDOK;
    }
    // The counter is static and outlives the test, so its parity decides: an even turn opens the
    // password dialog, the odd one after it closes the manager. A repeated run in the same process
    // starts on an even number again.
    static int round = 0;
    return round++ % 2 == 0 ? int(ID_MANAGER_PASSWORD) : IDCANCEL;
  });
  frame->SendMessage(WM_COMMAND, ID_FORMER_MANAGE, 0);
  SetAnswerer(nullptr);
  const std::string enter = ReadFile("Enter.dat");
  // The plain password must not be found in the file, while the frame has to hold a value that
  // IsPasswordForm accepts.
  EXPECT_EQ(enter.find("mgr-pass"), std::string::npos);
  EXPECT_TRUE(IsPasswordForm(static_cast<const char*>(frame->m_strFormerPwd)));

  CloseMainFrame();
  frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  std::vector<std::string> seen;
  // The wrong password comes first and the right one second; tries counts the password dialogs.
  const char* typed[] = {"wrong", "mgr-pass"};
  int tries = 0, presses = 0;
  SetAnswerer([&](const AnswerRequest& r) {
    if (r.kind == AnswerKind::kMessageBox) {
      seen.push_back(static_cast<const char*>(r.text));
      return IDOK;
    }
    CDialog& d = *r.dialog;
    if (d.m_nIDTemplate == IDD_TRADE_PASSWORD) {
      CString caption;
      d.GetWindowText(caption);
      seen.push_back(static_cast<const char*>(caption));
      d.SetDlgItemText(IDC_PWD_NEW, typed[tries++ % 2]);
      return IDOK;
    }
    if (d.m_nIDTemplate == IDD_FORMER_EDIT) {
      seen.push_back("editor");
      return IDCANCEL;
    }
    auto& manager = static_cast<CFormerManagerDlg&>(d);
    // Three turns press modify and the fourth leaves. Turn 0 meets the wrong password and the
    // refusal, turn 1 the right password and the editor, turn 2 the editor without a question,
    // which makes the five entries of seen.
    if (presses++ == 3) return IDCANCEL;
    manager.SelectCategory(30);
    manager.SelectRow(manager.FindRow("SAFE"));
    return int(ID_MANAGER_MODIFY);
  });
  frame->SendMessage(WM_COMMAND, ID_FORMER_MANAGE, 0);
  SetAnswerer(nullptr);
  EXPECT_EQ(seen, (std::vector<std::string>{"指标公式管理密码验证", "抱歉,该指标公式您无编辑权限!", "指标公式管理密码验证",
                                            "editor", "editor"}));
}

}  // namespace
