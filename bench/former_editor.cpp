// The formula editor's hot paths: 测试公式 on a 200-line source and on a hostile 1 MB one, from the
// typed text to the message box; a keystroke into the source; OK into a 400-formula store.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "formula/former_edit_dlg.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/rich_edit.h"
#include "res/former_ids.h"
#include "res/resource_table.h"

namespace fs = std::filesystem;

namespace {

// The editor with its button handlers in reach, open modeless over an empty store.
struct Editor : CFormerEditDlg {
  using CFormerEditDlg::CFormerEditDlg;
  using CFormerEditDlg::OnTest;
};

// 200 lines, about 9 KB: variables over the price fields, an average every tenth line.
std::string Source200() {
  std::string s;
  for (int i = 0; i < 199; ++i) {
    const std::string prev = i ? "V" + std::to_string(i - 1) : "C";
    s += "V" + std::to_string(i) + ":=" + (i % 10 == 0 ? "MA(C," + std::to_string(i % 30 + 2) + ")" : prev) +
         "*0.5+" + prev + "/2-(H-L)*0.3+(O-C)*0.01+VOL/10000;\r\n";
  }
  return s + "V198+V197;\r\n";
}

void RunTest(benchmark::State& state, const std::string& source) {
  EnsureWidgetApplication();
  LoadResources();
  const fs::path dir = fs::temp_directory_path() / ("shuohe_bench_editor_" + std::to_string(::getpid()));
  CFormerStore store(dir.string());
  FormerCategoryTable categories;
  Editor dlg(&store, &categories, 30, -1, nullptr);
  dlg.Create(IDD_FORMER_EDIT, nullptr);
  auto* edit = static_cast<CRichEditCtrl*>(dlg.GetDlgItem(IDC_FORMER_SOURCE));
  edit->SetWindowText(source.c_str());
  for (auto _ : state) {
    edit->SetModify(TRUE);
    dlg.OnTest();
  }
  CString shown;
  dlg.GetDlgItemText(IDC_FORMER_MESSAGES, shown);
  state.SetLabel(std::to_string(source.size()) + " bytes: " + std::string(shown).substr(0, 40));
  dlg.DestroyWindow();
  fs::remove_all(dir);
}

void BM_TestFormula200Lines(benchmark::State& state) { RunTest(state, Source200()); }
BENCHMARK(BM_TestFormula200Lines)->Unit(benchmark::kMillisecond);

// One megabyte of one deep expression: the worst the compiler meets from a pasted text.
void BM_TestFormulaHostile1MB(benchmark::State& state) {
  std::string s = "X:=C";
  while (s.size() < (1u << 20)) s += "+C*(O-1)";
  RunTest(state, s + ";");
}
BENCHMARK(BM_TestFormulaHostile1MB)->Unit(benchmark::kMillisecond);

void BM_KeystrokeInto200Lines(benchmark::State& state) {
  EnsureWidgetApplication();
  LoadResources();
  CFormerStore store(fs::temp_directory_path().string());
  FormerCategoryTable categories;
  Editor dlg(&store, &categories, 30, -1, nullptr);
  dlg.Create(IDD_FORMER_EDIT, nullptr);
  auto* edit = static_cast<CRichEditCtrl*>(dlg.GetDlgItem(IDC_FORMER_SOURCE));
  edit->SetWindowText(Source200().c_str());
  edit->SetSel(4000, 4000);
  for (auto _ : state) {
    edit->ReplaceSel("a", TRUE);
    PumpMessages();
  }
  dlg.DestroyWindow();
}
BENCHMARK(BM_KeystrokeInto200Lines)->Unit(benchmark::kMicrosecond);

// OK on a changed formula in a store of 400 formulas of 200 lines' images each.
void BM_OkInto400FormulaStore(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / ("shuohe_bench_store_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  CFormerStore store(dir.string());
  std::string source;
  for (int i = 0; i < 12; ++i) source += "V" + std::to_string(i) + ":=MA(C," + std::to_string(i + 2) + ")+REF(H,1)-LLV(L,9);\r\n";
  source += "V11+V10";
  for (int i = 0; i < 400; ++i) {
    FormerEdit e;
    e.name = "F" + std::to_string(i);
    ResetFormerBody(&e.header);
    e.source = source + ";";
    store.SaveFormer(e, FORMER_SOURCE_CHANGED);
  }
  FormerEdit e;
  e.record = 200;
  e.name = "F200";
  ResetFormerBody(&e.header);
  int n = 0;
  for (auto _ : state) {
    e.source = source + "+" + std::to_string(n++ % 7) + ";";
    benchmark::DoNotOptimize(store.SaveFormer(e, FORMER_SOURCE_CHANGED));
  }
  state.SetLabel(std::to_string(store.Count()) + " formulas, former.con " +
                 std::to_string(fs::file_size(dir / "former.con") / 1024) + " KB");
  fs::remove_all(dir);
}
BENCHMARK(BM_OkInto400FormulaStore)->Unit(benchmark::kMillisecond);

}  // namespace
