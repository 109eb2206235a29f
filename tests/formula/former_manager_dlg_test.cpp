// The formula manager: which categories each mode offers and what each lists, edit rights and the
// password, the tick-only rule, a chooser's parameters, data leg and composite-field texts.
#include "formula/former_manager_dlg.h"
#include "platform/ui/menu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>

#include "chart/tech_graph.h"
#include "formula/former_edit_dlg.h"
#include "platform/ui/answerer.h"
#include "platform/ui/tree_ctrl.h"
#include "res/former_ids.h"
#include "res/resource_table.h"
#include "tests/support/temp_dir.h"

namespace {

// The fixture holds a small category table, one formula for each kind under test and one special
// indicator. Tests open the real dialog through Run, which plays the user.
class FormerManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadResources();
    // The second list gives each top category its type and kind, and the last two lists pair up
    // the children of 技术指标: 超买超卖型 is kind 11 and 其他类型 is kind 30.
    ASSERT_TRUE(ParseFormerCategories({"技术指标", "套利指标", "组合字段", "Tick"}, {"T,0", "N,5", "N,7", "N,26"},
                                      {"超买超卖型", "其他类型"}, {"11", "30"}, &categories_));
    store_.LoadFormerStore();
    Save("KDJ", 11, "K:C;");
    Save("SPR", 5, "S:A.CLOSE-B.CLOSE;");
    Save("FLD", 7, "A.DYNAINFO(7)-B.DYNAINFO(7);", "价差");
    Save("TCK", 26, "T:C;");
    Save("SAFE", 30, "S:C;", "", FORMER_FLAG_PROTECTED);
    // The fields are the id and the kind, then a text: MIKE2 gets id 5004 and is listed under kind
    // 11. It is no formula of the store, which is why it can be chosen but not edited.
    specials_ = ParseSpecialFormers({"MIKE2"}, {"5004,11,麦克"});
    // The context keeps plain pointers to fixture members, so they must live as long as any dialog
    // that uses it.
    context_.store = &store_;
    context_.categories = &categories_;
    context_.specials = &specials_;
  }
  // The answerer and the password hooks are installed outside the fixture and would carry over
  // into the next test, even after a failed assertion.
  void TearDown() override {
    SetAnswerer(nullptr);
    InstallFormerPasswordHooks({});
  }
  // Builds an edit with one parameter N, range 1 to 100 and value 9, and compiles and stores it.
  // Later tests rely on these numbers when they type 12 or nan.
  void Save(const char* name, uint8_t kind, const char* source, const char* desc = "", uint8_t flags = 0) {
    FormerEdit e;
    e.kind = kind;
    e.name = name;
    e.description = desc;
    e.protect = flags & FORMER_FLAG_PROTECTED;
    // The header is reset before the parameter is filled in, so the other slots hold no leftover
    // values.
    ResetFormerBody(&e.header);
    std::strcpy(e.header.aParams[0].szName, "N");
    e.header.aParams[0].fMin = 1;
    e.header.aParams[0].fMax = 100;
    e.header.aParams[0].fDefault = e.header.aParams[0].fValue = 9;
    e.source = source;
    // A fatal assertion returns only from Save itself. SetUp goes on to the next formula, and the
    // message names the one that failed.
    ASSERT_EQ(store_.SaveFormer(e, FORMER_SOURCE_CHANGED), 0) << name << e.compiled.text;
  }
  // Runs the dialog in the mode; the answer gets each dialog asked (the manager first) and its round.
  int Run(CFormerManagerDlg& dlg, const std::function<int(CDialog&, int)>& answer) {
    int round = 0;
    // Message boxes are noted in told_ and answered with OK without using up a round. The round
    // therefore counts dialogs only, and a refusal text does not shift the steps a test has
    // scripted.
    SetAnswerer([&](const AnswerRequest& r) {
      if (r.kind == AnswerKind::kMessageBox) {
        told_.push_back(static_cast<const char*>(r.text));
        return IDOK;
      }
      return answer(*r.dialog, round++);
    });
    const int result = int(dlg.DoModal());
    // The lambda refers to locals of this call, so it must be removed before Run returns.
    SetAnswerer(nullptr);
    return result;
  }
  // Flattens the two tree levels into one list, in display order and with "-" before a child, so
  // that one comparison checks names, order and nesting.
  static std::vector<std::string> Categories(CDialog& d) {
    auto* tree = static_cast<CTreeCtrl*>(d.GetDlgItem(IDC_MANAGER_TREE));
    std::vector<std::string> out;
    for (HTREEITEM top = tree->GetRootItem(); top != nullptr; top = tree->GetNextSiblingItem(top)) {
      out.push_back(static_cast<const char*>(tree->GetItemText(top)));
      for (HTREEITEM c = tree->GetChildItem(top); c != nullptr; c = tree->GetNextSiblingItem(c))
        out.push_back(std::string("-") + static_cast<const char*>(tree->GetItemText(c)));
    }
    return out;
  }
  static std::vector<std::string> Listed(CDialog& d) {
    auto* list = static_cast<CListCtrl*>(d.GetDlgItem(IDC_MANAGER_LIST));
    std::vector<std::string> out;
    for (int i = 0; i < list->GetItemCount(); ++i) out.push_back(static_cast<const char*>(list->GetItemText(i, 0)));
    return out;
  }

  TempDir temp_{"shuohe_former_manager_"};
  CFormerStore store_{temp_.Path().string()};
  FormerCategoryTable categories_;
  std::vector<ST_SpecialFormer> specials_;
  FormerManagerContext context_;
  std::vector<std::string> told_;
};

TEST_F(FormerManagerTest, EachModeOffersItsCategoriesAndListsTheirFormulas) {
  struct Case {
    uint8_t mode;
    std::vector<std::string> categories;
    std::string caption;
  };
  // Mode 0 offers everything. The indicator mode drops 套利指标 and 组合字段, the comparison mode drops
  // only 组合字段, and the composite mode drops the technical and arbitrage branches. The space that
  // ends each caption is part of the expected text.
  const Case cases[] = {
      {0, {"技术指标", "-超买超卖型", "-其他类型", "套利指标", "组合字段", "Tick"}, "指标公式管理器 "},
      {FORMER_CHOOSE_INDICATOR, {"技术指标", "-超买超卖型", "-其他类型", "Tick"}, "选择公式指标 "},
      {FORMER_CHOOSE_COMPARISON, {"技术指标", "-超买超卖型", "-其他类型", "套利指标", "Tick"}, "选择公式指标 "},
      {FORMER_CHOOSE_COMPOSITE, {"组合字段", "Tick"}, "选择复合字段 "},  // kinds above 8 always
  };
  for (const Case& c : cases) {
    CFormerManagerDlg dlg(c.mode, context_, nullptr);
    Run(dlg, [&](CDialog& d, int) {
      EXPECT_EQ(Categories(d), c.categories) << int(c.mode);
      CString caption;
      d.GetWindowText(caption);
      EXPECT_EQ(std::string(caption), c.caption);
      d.ShowWindow(SW_SHOW);
      EXPECT_EQ(d.GetMenu() != nullptr, c.mode == 0) << "the menu bar in manager mode only";
      // A failed EXPECT does not stop the test, so the pointer is checked again before use.
      if (c.mode == 0 && d.GetMenu() != nullptr) {
        EXPECT_TRUE(d.GetMenu()->GetMenuState(ID_MANAGER_DELETE, MF_BYCOMMAND) & MF_GRAYED) << "删除 is grey";
      }
      return IDCANCEL;
    });
  }
  CFormerManagerDlg dlg(0, context_, nullptr);
  Run(dlg, [&](CDialog& d, int) {
    // No category has been selected yet, so this is the list the dialog opens with. SPR (kind 5)
    // and FLD (kind 7) fall outside the range. MIKE2 is absent too and appears only once its own
    // kind is selected.
    EXPECT_EQ(Listed(d), (std::vector<std::string>{"KDJ", "TCK", "SAFE"})) << "技术指标 holds the kinds 9..60";
    EXPECT_TRUE(dlg.SelectCategory(11));
    EXPECT_EQ(Listed(d), (std::vector<std::string>{"KDJ", "MIKE2"})) << "then the special indicators of the kind";
    EXPECT_TRUE(dlg.SelectCategory(7));
    EXPECT_EQ(Listed(d), std::vector<std::string>{"FLD"});
    return IDCANCEL;
  });
}

TEST_F(FormerManagerTest, EditRightsAndTheManagerPasswordOncePerRun) {
  // The hook below is a lambda without captures. It can still reach these two variables because
  // they are static.
  static int asked = 0;
  static bool answer = false;
  // A static is initialised once per process, so the count is set back by hand in case the test is
  // repeated.
  asked = 0;
  std::vector<std::string> edited;
  // Opens the manager, picks the formula and chooses the modify command. If editing is allowed,
  // the edit dialog comes up as the next round and its formula is noted. If not, a message lands
  // in told_ and the manager is asked again, then closed.
  auto editThen = [&](const char* name, int category) {
    told_.clear();
    CFormerManagerDlg dlg(0, context_, nullptr);
    Run(dlg, [&](CDialog& d, int round) {
      // This test must come before the one on the round. The edit dialog arrives in a later round
      // and would otherwise be cancelled without being noted.
      if (d.m_nIDTemplate == IDD_FORMER_EDIT) {
        edited.push_back(name);
        return IDCANCEL;
      }
      if (round > 0) return IDCANCEL;
      EXPECT_TRUE(dlg.SelectCategory(uint8_t(category)));
      dlg.SelectRow(dlg.FindRow(name));
      return int(ID_MANAGER_MODIFY);
    });
    return told_;
  };
  EXPECT_EQ(editThen("MIKE2", 11), std::vector<std::string>{"抱歉,该指标公式您无编辑权限!"}) << "a special indicator";
  EXPECT_TRUE(editThen("SAFE", 30).empty()) << "no password hooks: a protected formula opens at once";
  InstallFormerPasswordHooks({[](CWnd*) {
                                ++asked;
                                return answer;
                              },
                              nullptr});
  EXPECT_EQ(editThen("SAFE", 30), std::vector<std::string>{"抱歉,该指标公式您无编辑权限!"}) << "wrong password";
  answer = true;
  EXPECT_TRUE(editThen("SAFE", 30).empty());
  EXPECT_TRUE(editThen("KDJ", 11).empty()) << "not protected: no question";
  // The hook ran for the wrong and for the right answer. KDJ is not protected and added no call.
  EXPECT_EQ(asked, 2);
  // The first SAFE dates from before the hooks were installed, the second from after the right
  // password. The refused attempts on MIKE2 and SAFE opened no editor.
  EXPECT_EQ(edited, (std::vector<std::string>{"SAFE", "SAFE", "KDJ"}));
}

TEST_F(FormerManagerTest, AChooserTakesTheFormulaItsParametersLegAndFieldTexts) {
  told_.clear();
  // Without FORMER_CHOOSE_TICK the category is still offered and its formula can be selected. The
  // refusal comes on OK: the dialog stays open, is asked a second time and is then cancelled,
  // which explains the IDCANCEL result.
  CFormerManagerDlg tickRule(FORMER_CHOOSE_INDICATOR, context_, nullptr);
  EXPECT_EQ(Run(tickRule,
                [&](CDialog&, int round) {
                  if (round > 0) return IDCANCEL;
                  EXPECT_TRUE(tickRule.SelectCategory(26));
                  tickRule.SelectRow(0);
                  return IDOK;
                }),
            IDCANCEL);
  EXPECT_EQ(told_, std::vector<std::string>{"抱歉,您不能在非Tick图下选择Tick专用指标!"});
  EXPECT_TRUE(tickRule.m_strName.IsEmpty());

  CFormerManagerDlg tick(FORMER_CHOOSE_INDICATOR | FORMER_CHOOSE_TICK, context_, nullptr);
  EXPECT_EQ(Run(tick,
                [&](CDialog& d, int) {
                  EXPECT_TRUE(tick.SelectCategory(26));
                  tick.SelectRow(0);
                  // 12 lies inside the 1 to 100 that Save gave the parameter. On OK it replaces
                  // the 9 in the store's own image, not just in the dialog.
                  d.SetDlgItemText(IDC_MANAGER_PARAM_VALUE_FIRST, "12");
                  return IDOK;
                }),
            IDOK);
  EXPECT_EQ(std::string(tick.m_strName), "TCK");
  EXPECT_EQ(tick.m_nChosenId, store_.FindFormer("TCK"));
  EXPECT_EQ(+store_.GetFormerImage(tick.m_nRecord)->Header().aParams[0].fValue, 12.0f) << "the edited value is stored";

  // The leg is a global, so it starts from 0 here to show that the dialog sets it, and is put back
  // afterwards for other tests.
  g_nCompLeg = 0;
  CFormerManagerDlg comparison(FORMER_CHOOSE_COMPARISON, context_, nullptr);
  Run(comparison, [&](CDialog& d, int) {
    EXPECT_TRUE(comparison.SelectCategory(11));
    d.ShowWindow(SW_SHOW);
    EXPECT_TRUE(d.GetDlgItem(IDC_MANAGER_LEG_FIRST)->IsWindowVisible());
    comparison.SelectRow(comparison.FindRow("MIKE2"));
    // The leg buttons have consecutive ids, so checking the first id plus 2 gives leg 2.
    d.CheckRadioButton(IDC_MANAGER_LEG_FIRST, IDC_MANAGER_LEG_FIRST + 2, IDC_MANAGER_LEG_FIRST + 2);
    return IDOK;
  });
  EXPECT_EQ(comparison.m_nChosenId, 5004) << "a special indicator by its id";
  EXPECT_EQ(g_nCompLeg, 2) << "虚拟合约C";
  g_nCompLeg = 0;

  CFormerManagerDlg composite(FORMER_CHOOSE_COMPOSITE, context_, nullptr);
  Run(composite, [&](CDialog& d, int) {
    // No category is selected first: 组合字段 heads the tree in this mode, and its only formula, FLD,
    // is row 0.
    composite.SelectRow(0);
    CString field;
    d.GetDlgItemText(IDC_MANAGER_FIELD, field);
    EXPECT_EQ(std::string(field), "价差") << "the field name starts as the description";
    d.SetDlgItemText(IDC_MANAGER_DECIMALS, "3");
    // Every ordered comparison with NaN is false, so a plain below-minimum or above-maximum test
    // would let it through. The parameter has to keep its 9, while the choice of FLD itself still
    // goes ahead.
    d.SetDlgItemText(IDC_MANAGER_PARAM_VALUE_FIRST, "nan");
    return IDOK;
  });
  EXPECT_EQ(std::string(composite.m_strName), "FLD");
  EXPECT_EQ(std::string(composite.m_strDecimals), "3");
  EXPECT_EQ(std::string(composite.m_strFieldName), "价差");
  EXPECT_EQ(+store_.GetFormerImage(composite.m_nRecord)->Header().aParams[0].fValue, 9.0f) << "nan is refused";
}

TEST_F(FormerManagerTest, BulkImportTellsEachMessageAndListsTheNewFormulas) {
  const std::string path = (temp_.Path() / "import.txt").string();
  // Binary mode keeps the CR LF pairs exactly as written. The stream is a temporary, so the file
  // is flushed and closed at the end of this statement, before the dialog reads it. NEWB asks for
  // seven parameters, which is a format error.
  std::ofstream(path, std::ios::binary) << "#Former{NEWA 30 导入\r\n#Sr{\r\nA:C;\r\n#Sr}\r\n#Former}"
                                        << "#Former{NEWB 30\r\n#Param 7\r\n#Former}";
  told_.clear();
  CFormerManagerDlg dlg(0, context_, nullptr);
  Run(dlg, [&](CDialog& d, int) {
    dlg.SelectCategory(30);
    dlg.ImportFile(path);
    // The list is read straight after the import without selecting the category again, so
    // ImportFile must refresh it. NEWA joins SAFE under kind 30.
    EXPECT_EQ(Listed(d), (std::vector<std::string>{"SAFE", "NEWA"}));
    return IDCANCEL;
  });
  EXPECT_EQ(told_, (std::vector<std::string>{"Error!", "Translate Finish, Ok:1 Err:0"}));
}

}  // namespace
