/*
 * Compiles short formulas and treats the resulting image as a block of bytes that can be moved,
 * copied and damaged. Build makes the image from a freshly reset header; the tests alter copies of
 * its block and hand them to CheckFormerImage with the base address they expect. Parameter
 * counting is tested on a bare header, without compiling.
 */
#include "formula/image.h"

#include <gtest/gtest.h>

#include <cfloat>

#include "formula/analysis.h"
#include "formula/compiler.h"

namespace {

FormerImage Build(const char* source) {
  ST_FormerBody h;
  ResetFormerBody(&h);
  FormerCompileResult r = CompileFormer(h, source, 1);
  EXPECT_EQ(r.result, 0) << r.text;
  return r.image;
}

TEST(FormerImage, RelocationRoundTripsAndMovesEveryAddress) {
  FormerImage img = Build("X:=NOT C>O;Y:MA(X,5)+REF(C,1),COLORRED;-Y;");
  std::vector<uint8_t> moved = img.block;
  RelocateFormerImage(moved.data(), moved.size(), 0x12340000);
  // The same bytes must fail for base 0 and pass for the new base, so the check has to depend on
  // the addresses inside the block.
  EXPECT_FALSE(CheckFormerImage(moved.data(), moved.size(), 0));
  EXPECT_TRUE(CheckFormerImage(moved.data(), moved.size(), 0x12340000));
  std::vector<uint8_t> copy(moved.size());
  CopyFormerImage(moved.data(), moved.size(), 0x12340000, copy.data(), 0);
  EXPECT_EQ(copy, img.block);
}

TEST(FormerImage, ParameterCount) {
  ST_FormerBody h;
  ResetFormerBody(&h);
  EXPECT_EQ(GetFormerParamCount(h), 0);
  std::strcpy(h.aParams[0].szName, "N");
  std::strcpy(h.aParams[1].szName, "M");
  std::strcpy(h.aParams[3].szName, "X");
  // Slot 2 is still empty, so counting stops there and the name in slot 3 is not reached.
  EXPECT_EQ(GetFormerParamCount(h), 2);
  std::strcpy(h.aParams[2].szName, " Y");
  // A name that starts with a space ends the count just as an empty one does.
  EXPECT_EQ(GetFormerParamCount(h), 2);
  for (auto& p : h.aParams) std::strcpy(p.szName, "P");
  EXPECT_EQ(GetFormerParamCount(h), 6);
}

// Every single damaged byte either fails the check or leaves an image that the walks read safely.
TEST(FormerImage, DamagedBytesAreCaughtOrHarmless) {
  FormerImage img = Build("X:=C-O;M:MA(X,5),COLORRED;CROSS(M,SAR(4,2,20)+X);IF(C>O,'t',1);");
  const float params[6] = {1, 2, 3, 4, 5, 6};
  for (size_t i = 0; i < img.block.size(); ++i) {
    for (uint8_t v : {uint8_t(0x00), uint8_t(0xFF), uint8_t(0x7F), uint8_t(img.block[i] + 1)}) {
      FormerImage bad = img;
      bad.block[i] = v;
      // A rejected image is not walked. For an accepted one the walks have no expected result;
      // they only have to return.
      if (!CheckFormerImage(bad.block.data(), bad.block.size(), 0)) continue;
      ST_FormerBody h = bad.Header();
      FormerLookbackWork work;
      work.Reset(bad);
      for (int s = 0; s < h.nStmts; ++s) {
        int root = bad.NodeIndex(bad.Stmt(s).dwTree);
        IsConstTree(bad, root);
        FormerUsesBarField(bad, root, FORMER_BAR_OPENINT);
        FindSpecialCall(bad, root);
        CalcTreeLookback(bad, root, work, params, nullptr);
      }
      DumpFormerImage(bad);
    }
  }
  for (size_t cut = 0; cut < img.block.size(); ++cut) EXPECT_FALSE(CheckFormerImage(img.block.data(), cut, 0)) << cut;
}

}  // namespace
