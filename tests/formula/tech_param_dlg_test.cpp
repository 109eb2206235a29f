// The parameter dialogs of the indicators: a formula's values stepped inside their range and applied
// to the chart at once, stored for every chart only when asked, the shown-line limit, the line
// colours; the day counts of MIKE and the volume averages; the choice among a pane's indicators.
#include "formula/tech_param_dlg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>

#include "chart/tech_graph.h"
#include "chart/tech_obj_factory.h"
#include "chart/tech_tu.h"
#include "core/common_utils.h"
#include "formula/builtin_indicators.h"
#include "formula/builtin_param_dlgs.h"
#include "formula/multi_indicator_dlg.h"
#include "formula/store.h"
#include "formula/tech_obj_former.h"
#include "platform/ui/answerer.h"
#include "platform/ui/color_dialog.h"
#include "res/former_ids.h"
#include "res/resource_table.h"
#include "sim/bar_generator.h"
#include "tests/support/temp_dir.h"

namespace {

// Drives the modal parameter dialogs without a user: an answerer installed with SetAnswerer
// receives each dialog, fills in or reads its controls and returns the button to press. The first
// fixture saves small formulas into a store in a temporary folder, puts one on a pane and compares
// the pane's lines with those of a newly made object. The second points the application folder at
// a temporary one, so that the day counts are read from and written to a settings file there. The
// store, the fallback, the answerer and the application folder are installed globally, so each
// fixture puts back what it set.
class TechParamDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadResources();
    store_ = std::make_unique<CFormerStore>(temp_.Path().string());
    store_->LoadFormerStore();
    // Stands in for the running chart: a change reported by the store is noted in changed_ and
    // handed on to the pane. The null check matters because formulas are saved before a test has
    // made its pane.
    store_->onFormulaChanged = [this](const std::string& n) {
      changed_.push_back(n);
      if (pane_ != nullptr) pane_->OnFormulaChanged(n.c_str(), nullptr);
    };
    InstallFormerStore(store_.get());
    InstallFormerIndicators();
    CSimBarGenerator gen(11, 20000, 10, true);
    bars_ = gen.DayBars(20240102, 40);
    // The chart keeps a bare pointer into bars_, so the vector must not be resized or replaced
    // after this.
    chart_.m_pBars = bars_.data();
    chart_.m_nBarCount = int(bars_.size());
  }
  void TearDown() override {
    SetAnswerer(nullptr);
    // The pane goes first, while the store its indicators came from is still installed.
    pane_.reset();
    InstallFormerStore(nullptr);
    InstallTechObjFallback(nullptr);
  }

  // Saves a formula with one parameter N, which runs from 1 to 20 and starts at 5; the expected
  // numbers in the tests below rest on this range. The shown argument is a character such as '2',
  // and 0 means no line limit. A failed assertion here ends only this helper, not the calling
  // test.
  void Save(const std::string& name, const std::string& source, char shown = 0) {
    FormerEdit e;
    e.kind = 14;
    e.name = name;
    ResetFormerBody(&e.header);
    std::strcpy(e.header.aParams[0].szName, "N");
    e.header.aParams[0].fMin = 1;
    e.header.aParams[0].fMax = 20;
    e.header.aParams[0].fDefault = e.header.aParams[0].fValue = 5;
    e.header.cShownLines = shown;
    e.source = source;
    ASSERT_EQ(store_->SaveFormer(e, FORMER_SOURCE_CHANGED), 0) << e.compiled.text;
  }
  // Replaces the fixture's pane with one showing the named indicator over all bars. The result is
  // null when the first indicator is not a formula object, so callers check it; the pointer is the
  // pane's and is of no use once the pane is replaced.
  CTechObjFormer* Pane(const char* name) {
    pane_ = std::make_unique<CTechGraph>(nullptr, &chart_, 1, CRect(0, 0, 400, 200), CRect(40, 10, 40, 2), name, 0,
                                         nullptr);
    pane_->SetBars({chart_.m_nBarCount, 0, bars_.data()}, nullptr, 0);
    return dynamic_cast<CTechObjFormer*>(pane_->FirstIndicator());
  }
  // The lines a fresh object computes with the first value n.
  LargePageVector<float> Fresh(const char* name, float n) {
    std::unique_ptr<CTechAnalysisObj> obj(CreateTechObjByName(name, 0));
    auto* f = dynamic_cast<CTechObjFormer*>(obj.get());
    // The remaining five values are zero, which is enough because the saved formulas have a single
    // parameter.
    const float values[6] = {n};
    f->OnParamDlgApply(values);
    f->Resize(chart_.m_nBarCount);
    f->Compute(bars_.data(), 0, chart_.m_nBarCount);
    return f->m_lines[0];
  }
  // Runs the edit slot; each answer gets the dialog and its round and returns the button to press.
  int Edit(CTechAnalysisObj* obj, const std::function<int(CDialog&, int)>& answer) {
    // Counts dialogs only, so a message box is answered with OK and does not use up a round. A
    // dialog opened from within another one counts as well.
    int round = 0;
    SetAnswerer([&](const AnswerRequest& r) {
      if (r.kind != AnswerKind::kDialog) return IDOK;
      return answer(*r.dialog, round++);
    });
    const int result = obj->EditParams();
    // The answerer refers to round and answer, which end with this call, so it has to be removed
    // before returning.
    SetAnswerer(nullptr);
    return result;
  }
  static std::string Text(CDialog& d, UINT id) {
    CString s;
    d.GetDlgItemText(int(id), s);
    return static_cast<const char*>(s);
  }

  TempDir temp_{"shuohe_tech_param_"};
  std::unique_ptr<CFormerStore> store_;
  std::vector<std::string> changed_;
  std::vector<ST_KLine> bars_;
  CTechTu chart_;
  std::unique_ptr<CTechGraph> pane_;
};

TEST_F(TechParamDlgTest, ASpinStepIsClampedAndTheChartFollowsAsAFreshComputeWould) {
  Save("AVG", "A:MA(C,N);B:C;");
  CTechObjFormer* obj = Pane("AVG");
  ASSERT_NE(obj, nullptr);
  // Drops whatever saving the formula reported, so that changed_ holds only what the dialog
  // causes.
  changed_.clear();
  std::vector<std::string> seen;
  const int result = Edit(obj, [&](CDialog& d, int round) {
    auto& dlg = static_cast<CTechParamDlg&>(d);
    if (round > 0) return IDCANCEL;
    d.ShowWindow(SW_SHOW);
    seen.push_back(Text(d, d.m_nIDTemplate == IDD_TECH_PARAM ? IDC_TECH_PARAM_NAME_FIRST : 0));
    seen.push_back(Text(d, IDC_TECH_PARAM_DEFAULT_FIRST));
    EXPECT_FALSE(d.GetDlgItem(IDC_TECH_PARAM_NAME_FIRST + 1)->IsWindowVisible()) << "one parameter, one row";
    EXPECT_FALSE(d.GetDlgItem(IDC_TECH_PARAM_LINES)->IsWindowVisible()) << "no line limit in the image";
    // The spin's notification steps the value.
    NMUPDOWN up{};
    up.hdr.idFrom = IDC_TECH_PARAM_SPIN_FIRST;
    up.hdr.code = UDN_DELTAPOS;
    up.iDelta = 1;
    d.SendMessage(WM_NOTIFY, IDC_TECH_PARAM_SPIN_FIRST, reinterpret_cast<LPARAM>(&up));
    seen.push_back(Text(d, IDC_TECH_PARAM_VALUE_FIRST));
    EXPECT_EQ(obj->m_lines[0], Fresh("AVG", 6)) << "applied to the pane at once";
    // From 19 the first step up gives 20, the top of the range, and the second stays there.
    d.SetDlgItemText(IDC_TECH_PARAM_VALUE_FIRST, "19");
    dlg.StepValue(0, true);
    dlg.StepValue(0, true);
    seen.push_back(Text(d, IDC_TECH_PARAM_VALUE_FIRST));
    // Text that is not a finite number is passed over: the step down starts from the last good
    // value, 20, and gives 19.
    d.SetDlgItemText(IDC_TECH_PARAM_VALUE_FIRST, "nan");
    dlg.StepValue(0, false);
    seen.push_back(Text(d, IDC_TECH_PARAM_VALUE_FIRST));
    return IDCANCEL;  // after live changes: as OK
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"N", "5", "6", "20", "19"}));
  EXPECT_EQ(result, TECH_PARAM_VALUES);
  EXPECT_EQ(obj->m_fParams[0], 19.0f);
  EXPECT_EQ(obj->m_lines[0], Fresh("AVG", 19));
  // The pane runs with 19 while the stored formula keeps its 5. The unary plus hands EXPECT_EQ a
  // copy of the field, since the macro takes its arguments by reference.
  EXPECT_EQ(+store_->GetFormerImage(store_->FindFormer("AVG"))->Header().aParams[0].fValue, 5.0f)
      << "本次参数设置仅为个性化设置 is checked when it opens";
  EXPECT_TRUE(changed_.empty());
}

TEST_F(TechParamDlgTest, UncheckedPersonalOnlyStoresTheValueForEveryChartAfterARestart) {
  Save("AVG", "A:MA(C,N);B:C;");
  CTechObjFormer* obj = Pane("AVG");
  ASSERT_NE(obj, nullptr);
  changed_.clear();
  EXPECT_EQ(Edit(obj,
                 [&](CDialog& d, int) {
                   d.CheckDlgButton(IDC_TECH_PARAM_PERSONAL, 0);
                   d.SetDlgItemText(IDC_TECH_PARAM_VALUE_FIRST, "50");  // clamped on OK
                   return IDOK;
                 }),
            TECH_PARAM_VALUES);
  EXPECT_EQ(changed_, std::vector<std::string>{"AVG"});
  // Fetched again rather than reusing the old pointer, because storing the value ran the pane's
  // OnFormulaChanged. The 50 typed above has become 20, the maximum of N.
  obj = dynamic_cast<CTechObjFormer*>(pane_->FirstIndicator());
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(obj->m_fParams[0], 20.0f);
  EXPECT_EQ(obj->m_lines[0], Fresh("AVG", 20));

  // A second store reading the same folder plays the restart, so the 20 must have reached the disk
  // and not just the store in memory.
  CFormerStore again(temp_.Path().string());
  ASSERT_TRUE(again.LoadFormerStore());
  EXPECT_EQ(+again.GetFormerImage(again.FindFormer("AVG"))->Header().aParams[0].fValue, 20.0f);
  std::unique_ptr<CTechAnalysisObj> other(CreateTechObjByName("AVG", 0));
  EXPECT_EQ(other->m_fParams[0], 20.0f) << "another chart opens with it";
}

TEST_F(TechParamDlgTest, TheLineLimitFollowsLiveAndALetterStoresABlank) {
  Save("TWO", "A:C;B:O;", '2');
  CTechObjFormer* obj = Pane("TWO");
  ASSERT_NE(obj, nullptr);
  Edit(obj, [&](CDialog& d, int) {
    d.ShowWindow(SW_SHOW);
    EXPECT_TRUE(d.GetDlgItem(IDC_TECH_PARAM_LINES)->IsWindowVisible());
    EXPECT_EQ(Text(d, IDC_TECH_PARAM_LINES), "2");
    d.SetDlgItemText(IDC_TECH_PARAM_LINES, "1");
    EXPECT_EQ(+obj->m_image->Header().cShownLines, '1') << "the pane shows one line at once";
    // A limit that is not a digit is stored as a blank. The personal-only box is left as it
    // opened, yet the stored formula is expected to change.
    d.SetDlgItemText(IDC_TECH_PARAM_LINES, "x");
    return IDOK;
  });
  EXPECT_EQ(+store_->GetFormerImage(store_->FindFormer("TWO"))->Header().cShownLines, ' ');
}

TEST_F(TechParamDlgTest, OnlyUserColourableLinesHaveAColourRowAndANewColourReachesTheLine) {
  Save("COL", "A:C,COLORRED;B:O;");
  CTechObjFormer* obj = Pane("COL");
  ASSERT_NE(obj, nullptr);
  const COLORREF blue = RGB(0, 0, 255);
  const int result = Edit(obj, [&](CDialog& d, int round) {
    // The colour dialog opens while the double click below is still being handled and comes to
    // this same answerer as round 1. It therefore has to be told apart by its template before the
    // round is looked at.
    if (d.m_nIDTemplate != IDD_TECH_PARAM) {
      static_cast<CColorDialog&>(d).m_cc.rgbResult = blue;
      return IDOK;
    }
    if (round > 0) return IDOK;
    auto* grid = static_cast<CListCtrl*>(d.GetDlgItem(IDC_TECH_PARAM_COLOURS));
    EXPECT_EQ(grid->GetItemCount(), 1) << "the red line's colour is the formula's";
    EXPECT_EQ(std::string(grid->GetItemText(0, 0)), "指标1");
    NMLISTVIEW nm{};
    nm.hdr.idFrom = IDC_TECH_PARAM_COLOURS;
    nm.hdr.code = NM_DBLCLK;
    nm.iItem = 0;
    d.SendMessage(WM_NOTIFY, IDC_TECH_PARAM_COLOURS, reinterpret_cast<LPARAM>(&nm));
    EXPECT_EQ(obj->GetLineColour(1), blue) << "at once";
    return IDOK;
  });
  EXPECT_EQ(result, TECH_PARAM_COLOURS) << "colours alone: nothing to recompute";
  EXPECT_EQ(obj->GetLineColour(1), blue);
  EXPECT_EQ(obj->GetLineColour(0), RGB(255, 0, 0));
}

TEST_F(TechParamDlgTest, ThePanesChoiceEditsTheIndicatorDoubleClicked) {
  Save("AVG", "A:MA(C,N);B:C;");
  Save("TWO", "A:C;B:O;");
  Pane("AVG");
  auto* second = CreateTechObjByName("TWO", 0);
  ASSERT_TRUE(pane_->SetIndicator(second, nullptr, 1, 2, SET_IND_ADD));
  // The pane's double click reaches the choice dialog through this hook. TearDown does not clear
  // it, so the test removes it itself at the end.
  InstallPaneIndicatorsEditor(EditPaneIndicators);
  std::vector<std::string> seen;
  SetAnswerer([&](const AnswerRequest& r) {
    CDialog& d = *r.dialog;
    if (d.m_nIDTemplate == IDD_MULTI_INDICATOR) {
      auto* list = static_cast<CListBox*>(d.GetDlgItem(IDC_MULTI_INDICATOR_LIST));
      for (int i = 0; i < list->GetCount(); ++i) {
        CString s;
        list->GetText(i, s);
        seen.push_back(static_cast<const char*>(s));
      }
      // Opens the parameter dialog of TWO inside the choice dialog. The answerer is entered again
      // for it and takes the lower branch, which notes the caption and types 7.
      static_cast<CMultiIndicatorDlg&>(d).EditRow(1);
      return IDOK;
    }
    CString caption;
    d.GetWindowText(caption);
    seen.push_back(static_cast<const char*>(caption));
    d.SetDlgItemText(IDC_TECH_PARAM_VALUE_FIRST, "7");
    return IDOK;
  });
  pane_->OnDoubleClick(0, nullptr);
  SetAnswerer(nullptr);
  InstallPaneIndicatorsEditor(nullptr);
  EXPECT_EQ(seen, (std::vector<std::string>{"AVG", "TWO", "TWO 参数设置,颜色设置,指标用法"}));
  EXPECT_EQ(second->m_fParams[0], 7.0f);
}

class DayCountDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadResources();
    saved_ = g_strAppDir;
    SetAppDir(dir_.Path().string().c_str());
    // Only MIKE2 gets a stored day count, so the volume dialog has to fall back on its own values.
    // The temporary stream closes at the end of this statement, and the file is complete before a
    // dialog reads it.
    std::ofstream(dir_.File("viDadevi.cfg"), std::ios::binary) << "[MIKE2]\r\n日线=30;\r\n";
  }
  void TearDown() override {
    SetAnswerer(nullptr);
    SetAppDir(saved_);
  }
  // Answers with each text in turn put into the edits (first, second), then cancel.
  std::vector<std::string> Answer(CDialog& dlg, const std::vector<std::pair<const char*, const char*>>& entries) {
    // Collects the refusals. A message box does not advance round, so after a refused entry the
    // dialog, still open, is given the next one.
    std::vector<std::string> told;
    size_t round = 0;
    SetAnswerer([&](const AnswerRequest& r) {
      if (r.kind == AnswerKind::kMessageBox) {
        told.push_back(static_cast<const char*>(r.text));
        return IDOK;
      }
      if (round >= entries.size()) return IDCANCEL;
      const auto& e = entries[round++];
      r.dialog->SetDlgItemText(IDC_DAYS_FIRST, e.first);
      if (e.second != nullptr) r.dialog->SetDlgItemText(IDC_DAYS_SECOND, e.second);
      return IDOK;
    });
    dlg.DoModal();
    SetAnswerer(nullptr);
    return told;
  }

  TempDir dir_;
  CString saved_;
};

TEST_F(DayCountDlgTest, OutOfRangeDaysKeepTheDialogOpenAndGoodOnesReachTheIndicator) {
  CTechAnalysisMIKE mike;
  CMikeParamDlg open("MIKE2", "日线", nullptr);
  EXPECT_EQ(open.m_nDays, 30) << "the stored value";
  const auto told = Answer(open, {{"0", nullptr}, {"366", nullptr}, {"40", nullptr}});
  EXPECT_EQ(told.size(), 2u) << "0 and 366 are refused";
  int stored[1] = {};
  ASSERT_EQ(ReadParamList("MIKE2", "日线", stored, 1), 1);
  EXPECT_EQ(stored[0], 40);

  // The settings file has no VOL section, so 5 and 10 are the values used when nothing is stored.
  CVolParamDlg vol("VOL", "日线", nullptr);
  EXPECT_EQ(vol.m_nDaysA, 5);
  EXPECT_EQ(vol.m_nDaysB, 10);
  // The pair -1 and 10 is refused with one message; 7 and 0 is accepted, since here a 0 is allowed
  // as the second count.
  EXPECT_EQ(Answer(vol, {{"-1", "10"}, {"7", "0"}}).size(), 1u);
  CTechAnalysisVolume ind;
  ind.Init(0, 0);
  ind.LoadParams("日线");
  EXPECT_EQ(ind.m_params, std::vector<int>{7}) << "a second 0 keeps one average";
}

}  // namespace
