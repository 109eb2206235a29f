/*
 * Compiles short formulas and runs the analyses on their node trees: how many bars a result needs,
 * whether it is constant, and whether it reads open interest or holds a SAR call. Build yields the
 * image, LastRoot the tree of its final statement, and the walks follow variables back into the
 * statements that set them. Warm-up results go into a separate work record, which must be Reset
 * for the image before use.
 */
#include "formula/analysis.h"

#include <gtest/gtest.h>

#include <string>

#include "formula/compiler.h"

namespace {

FormerImage Build(const std::string& source, const char* param = nullptr) {
  ST_FormerBody h;
  ResetFormerBody(&h);
  if (param) std::strcpy(h.aParams[0].szName, param);
  FormerCompileResult r = CompileFormer(h, source, 1);
  EXPECT_EQ(r.result, 0) << source << r.text;
  return r.image;
}

int Root(const FormerImage& img, int s) { return img.NodeIndex(img.Stmt(s).dwTree); }
int LastRoot(const FormerImage& img) { return Root(img, img.Header().nStmts - 1); }

struct LookbackCase {
  const char* source;
  int lookback;
  int uses;
  int logged;
};

// Nested windows overlap in one bar: MA(MA(C,5),10) needs 5 + 10 - 1 = 14. REF(C,3) needs the bar
// itself and three before it, and operands side by side take the longest. A window that is no
// known constant counts as 1 and is logged once.
TEST(FormerAnalysis, WarmUpLengths) {
  const LookbackCase cases[] = {
      {"MA(C,N);", 10, 2, 0},
      {"REF(C,3);", 4, 2, 0},
      {"HHV(C,0);", 1, 2, 0},
      {"SMA(C,5,1);", 2, 2, 0},
      {"EXPMA(C,12);", 1, 2, 0},
      {"X:=C>O;MA(C,X);", 1, 2, 1},
      {"MA(C);", 1, 2, 1},
      {"MA(MA(C,5),10);", 14, 2, 0},
      {"CROSS(MA(C,5),C);", 6, 2, 0},
      {"COUNT(C>O,5)+C;", 5, 3, 0},
      {"BARSLAST(C>O);", 1, 1, 0},
      {"IF(C>O,MA(C,20),1);", 20, 3, 0},
      {"X:=3;MA(C,X)+1;", 1, 2, 1},
      {"-C+5;", 1, 1, 0},
  };
  int logged = 0;
  SetFormerErrorLog([&](int level, int position, int place, const char* text) {
    EXPECT_EQ(level, 100);
    EXPECT_EQ(position, 310);
    EXPECT_EQ(place, 140);
    EXPECT_EQ(text, nullptr);
    ++logged;
  });
  const float params[6] = {10, 0, 0, 0, 0, 0};
  for (const LookbackCase& c : cases) {
    FormerImage img = Build(c.source, "N");
    FormerLookbackWork work;
    work.Reset(img);
    int uses = 0;
    logged = 0;
    EXPECT_EQ(CalcTreeLookback(img, LastRoot(img), work, params, &uses), c.lookback) << c.source;
    EXPECT_EQ(uses, c.uses) << c.source;
    EXPECT_EQ(logged, c.logged) << c.source;
  }
  // The callback refers to the local counter, so it must be removed before the test returns.
  SetFormerErrorLog(nullptr);
}

TEST(FormerAnalysis, ConstantWindowFromTheInterpretersWorkRecord) {
  FormerImage img = Build("X:=3;MA(C,X);");
  FormerLookbackWork work;
  work.Reset(img);
  work.stmts[0].isConst = true;
  work.stmts[0].constValue = 7.9f;
  // The window is cut to a whole number, 7.9 to 7. Without the constant in the work record the
  // same formula would fall back to 1, as in the table above.
  EXPECT_EQ(CalcTreeLookback(img, Root(img, 1), work, nullptr, nullptr), 7);
}

TEST(FormerAnalysis, WarmUpIsKeptPerUserNotInTheSharedImage) {
  FormerImage img = Build("MA(C,N);", "N");
  const std::vector<uint8_t> before = img.block;
  FormerLookbackWork a, b;
  a.Reset(img);
  b.Reset(img);
  const float five[6] = {5}, thirty[6] = {30};
  EXPECT_EQ(CalcTreeLookback(img, 0, a, five, nullptr), 5);
  EXPECT_EQ(CalcTreeLookback(img, 0, b, thirty, nullptr), 30);
  EXPECT_EQ(a.callLookback[0], 5);
  EXPECT_EQ(b.callLookback[0], 30);
  EXPECT_EQ(img.block, before);
}

struct WalkCase {
  const char* source;
  bool isConst;
  bool usesOpenInt;
  bool hasSar;
};

// Open interest is found inside the arguments of a call, but SAR is not: MA(SAR(4,2,20),5) has
// none, while X+1 finds the one assigned to X.
TEST(FormerAnalysis, ConstantOpenInterestAndSarWalks) {
  const WalkCase cases[] = {
      {"5+3*2;", true, false, false},
      {"PERIOD+DRAWNULL;", true, false, false},
      {"DATE;", false, false, false},
      {"X:=4;X*2;", true, false, false},
      {"X:=C;X*2;", false, false, false},
      {"X:=OPENINT;X+1;", false, true, false},
      {"MA(OPENINT,5);", false, true, false},
      {"X:=OPENINT*2;MA(X,5);", false, true, false},
      {"MA(C,5);", false, false, false},
      {"X:=SAR(4,2,20);X+1;", false, false, true},
      {"MA(SAR(4,2,20),5);", false, false, false},
      {"X:=NOT C>O;", false, false, false},
  };
  for (const WalkCase& c : cases) {
    FormerImage img = Build(c.source);
    int root = LastRoot(img);
    EXPECT_EQ(IsConstTree(img, root), c.isConst) << c.source;
    EXPECT_EQ(FormerUsesBarField(img, root, FORMER_BAR_OPENINT), c.usesOpenInt) << c.source;
    EXPECT_EQ(FindSpecialCall(img, root) >= 0, c.hasSar) << c.source;
  }
  // FindSpecialCall answers a node index, or -1 for none; the first field of that call node names
  // the function.
  FormerImage sar = Build("X:=C+SAR(4,2,20);");
  EXPECT_EQ(FormerCallField(sar.Node(FindSpecialCall(sar, 0)), 0), FORMER_FN_SAR);
}

// Each statement uses the one before twice: a walk that expanded variables anew each time would visit
// 2^300 nodes.
TEST(FormerAnalysis, SharedVariablesAreWalkedOnce) {
  std::string source = "X0:=C;";
  for (int i = 1; i < 300; ++i)
    source += "X" + std::to_string(i) + ":=X" + std::to_string(i - 1) + "+X" + std::to_string(i - 1) + ";";
  source += "MA(X299,5);";
  FormerImage img = Build(source);
  int root = LastRoot(img);
  EXPECT_FALSE(IsConstTree(img, root));
  EXPECT_FALSE(FormerUsesBarField(img, root, FORMER_BAR_OPENINT));
  EXPECT_EQ(FindSpecialCall(img, root), -1);
  FormerLookbackWork work;
  work.Reset(img);
  EXPECT_EQ(CalcTreeLookback(img, root, work, nullptr, nullptr), 5);
}

}  // namespace
