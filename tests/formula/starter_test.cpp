/*
 * Checks the starter formulas as sources and as a built store. Each .fml file is read as UTF-8,
 * converted to GBK, parsed into a FormerEdit and compiled; the store under the build directory's
 * dist must then hold as many formulas as there are files, so it has to be built before these
 * tests run. A last test feeds the parser and the converter input they must refuse.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <filesystem>
#include <set>

#include "formula/starter_file.h"
#include "platform/afx/atomic_file.h"

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> StarterFiles() {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(fs::path(SHUOHE_SOURCE_DIR) / "formula" / "starter"))
    if (e.path().extension() == ".fml") files.push_back(e.path());
  // Directory iteration has no specified order; sorting keeps failures in the same order between
  // runs.
  std::sort(files.begin(), files.end());
  return files;
}

TEST(FormerStarter, EveryStarterFormulaCompilesCleanly) {
  std::set<std::string> names;
  for (const fs::path& file : StarterFiles()) {
    std::string utf8, gbk, error;
    ASSERT_TRUE(ReadWholeFile(file.string(), utf8));
    ASSERT_TRUE(Utf8ToGbk(utf8, &gbk)) << file;
    FormerEdit e;
    ASSERT_TRUE(ParseStarterFormula(gbk, &e, &error)) << file << error;
    EXPECT_EQ(file.stem().string(), e.name);
    FormerCompileResult r = CompileFormer(e.header, e.source, e.kind);
    EXPECT_EQ(r.result, 0) << file;
    EXPECT_EQ(r.text, "") << file;
    names.insert(e.name);
  }
  // The loop above would pass on an empty directory, so the expected names are checked too; extra
  // formulas are allowed.
  for (const char* want : {"MA", "VOL", "MACD", "FenShiTu", "VOLFS", "TICK", "VOLTICK", "RATIO", "SPREAD", "KDJ",
                           "RSI", "BOLL", "DMI", "OBV", "WR", "CCI", "BIAS", "ROC", "PSY", "ASI", "TRIX", "BRAR",
                           "CR", "VR", "EXPMA", "DMA", "MTM", "SAR"})
    EXPECT_TRUE(names.count(want)) << want;
}

TEST(FormerStarter, TheBuiltStoreHoldsTheWholeSet) {
  CFormerStore store((fs::path(SHUOHE_BINARY_DIR) / "dist").string());
  ASSERT_TRUE(store.LoadFormerStore());
  EXPECT_EQ(size_t(store.Count()), StarterFiles().size());
  for (int i = 0; i < store.Count(); ++i) EXPECT_NE(store.GetFormerImage(i), nullptr) << store.Record(i)->szName;
  int ma = store.FindFormer("MA");
  // ASSERT, because a negative index must not reach GetFormerImage below.
  ASSERT_GE(ma, 0);
  ST_FormerBody h = store.GetFormerImage(ma)->Header();
  EXPECT_STREQ(h.aParams[0].szName, "P1");
  EXPECT_EQ(float(h.aParams[0].fValue), 5);
  EXPECT_EQ(float(h.aParams[4].fValue), FLT_MAX);
  EXPECT_EQ(h.nOverlay, 1);
  EXPECT_EQ(int(h.nStmts), 4);
  EXPECT_EQ(store.Record(store.FindFormer("RATIO"))->nKind, 5);
  std::string cfg;
  ASSERT_TRUE(ReadWholeFile((fs::path(SHUOHE_BINARY_DIR) / "dist" / "former.cfg").string(), cfg));
  EXPECT_NE(cfg.find("[总类]"), std::string::npos);
}

TEST(FormerStarter, BadDirectivesAreRefused) {
  // Entries that test another directive still carry a valid name, so a missing name can't be what
  // gets them refused; C+O; is the one without any.
  const char* bad[] = {
      "//@name TOOLONGNAME\nC;",  "//@kind 300\n//@name A\nC;", "//@param N 1 2\n//@name A\nC;",
      "//@param NAMEISLONG 1 2 3\n//@name A\nC;", "//@overlay 3\n//@name A\nC;", "//@refs 1 2 3 4 5 6 7 8\n//@name A\n",
      "//@what\n//@name A\n", "C+O;", "//@decimals PP\n//@name A\n",
  };
  for (const char* text : bad) {
    FormerEdit e;
    std::string error;
    EXPECT_FALSE(ParseStarterFormula(text, &e, &error)) << text;
    EXPECT_FALSE(error.empty());
  }
  std::string gbk;
  // This four-byte sequence is U+1F600, which GBK can't represent, so conversion must fail.
  EXPECT_FALSE(Utf8ToGbk("\xF0\x9F\x98\x80", &gbk));
}

}  // namespace
