/*
 * Compiles formula sources and checks the resulting image, once byte by byte and otherwise through
 * a readable dump of its tables. A source goes in with a header, which supplies the parameter
 * names, and a kind; out comes a result code, message text and, on success, one block holding the
 * header, arguments, string pool, attributes, statements and nodes in that order. Further tests
 * cover the smallest image and its relocation, parameter names, and two threads compiling at once.
 */
#include "formula/compiler.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <thread>

#include "platform/afx/bytes.h"

namespace {

ST_FormerBody EmptyHeader() {
  ST_FormerBody h;
  ResetFormerBody(&h);
  return h;
}

// Little-endian bytes of the stored layout, written field by field.
struct Bytes {
  std::vector<uint8_t> b;
  // The template type fixes the width, which is why the calls spell it out: Put<int16_t>(1002)
  // appends two bytes. Returning the object lets one record be written as a chain.
  template <typename T>
  Bytes& Put(T v) {
    AppendLE(b, v);
    return *this;
  }
};

// A failure becomes a string beginning with "failed" and the messages, so a case that should
// compile shows its errors in the comparison.
std::string Dump(const char* source, uint8_t kind = 1, const ST_FormerBody& header = EmptyHeader()) {
  FormerCompileResult r = CompileFormer(header, source, kind);
  if (r.result != 0) return "failed\n" + r.text;
  return DumpFormerImage(r.image);
}

TEST(FormerCompiler, WorkedExampleCompilesToTheGivenBlock) {
  ST_FormerBody h = EmptyHeader();
  FormerCompileResult r = CompileFormer(h, "X:=C-O;\nM:MA(X,5),COLORRED;\n", 1);
  ASSERT_EQ(r.result, 0) << r.text;
  ASSERT_EQ(r.image.block.size(), 419u);

  // The offsets follow from the sizes: two arguments of 10 bytes take 329 to 349, the pool 2 bytes
  // to 351, one attribute 6 bytes to 357, and two statements of 11 bytes each to 379. Four nodes
  // of 10 bytes then end at 419, the block size checked above.
  h.nArgs = 2; h.dwArgs = 329;
  h.nPool = 2; h.dwPool = 349;
  h.nAttrs = 1; h.dwAttrs = 351;
  h.nStmts = 2; h.dwStmts = 357;
  h.nNodes = 4;
  Bytes want;
  want.b.resize(sizeof h);
  // The block begins with the header exactly as it lies in memory, so its bytes can be copied.
  std::memcpy(want.b.data(), &h, sizeof h);
  want.Put<int16_t>(1002).Put<int32_t>(0).Put<int32_t>(0);  // arg 0: statement 0
  want.Put<int16_t>(1000).Put<double>(5.0);                 // arg 1: 5
  want.Put<char>('M').Put<char>(0);
  want.Put<int16_t>(1016).Put<int32_t>(0x0000FF);
  // A statement starts with the offset of its tree: 379 is the first node and 409 the fourth. The
  // -1 entries say that X:= stores neither a name nor attributes, while M has both at 0.
  want.Put<uint32_t>(379).Put<uint8_t>(2).Put<int16_t>(-1).Put<int16_t>(-1).Put<int16_t>(-1);
  want.Put<uint32_t>(409).Put<uint8_t>(10).Put<int16_t>(0).Put<int16_t>(0).Put<int16_t>(0);
  // Operands are given as offsets too: 389 and 399 are the two nodes that follow, the close and
  // the open.
  want.Put<int16_t>(45).Put<uint32_t>(389).Put<uint32_t>(399);  // C - O
  want.Put<int16_t>(1006).Put<int32_t>(4).Put<int32_t>(0);
  want.Put<int16_t>(1006).Put<int32_t>(1).Put<int32_t>(0);
  want.Put<int16_t>(1003).Put<int16_t>(2100).Put<int16_t>(0).Put<int16_t>(1).Put<int16_t>(-1);
  EXPECT_EQ(r.image.block, want.b);
  EXPECT_TRUE(CheckFormerImage(r.image.block.data(), r.image.block.size(), 0));
}

TEST(FormerCompiler, EmptyFormulaIs329Bytes) {
  FormerImage img = MakeEmptyFormerImage(EmptyHeader());
  EXPECT_EQ(img.block.size(), 329u);
  EXPECT_EQ(FormerImageLength(img.Header()), 329u);
  EXPECT_TRUE(CheckFormerImage(img.block.data(), img.block.size(), 0));
  std::vector<uint8_t> moved = img.block;
  // Rebasing may touch just the four table addresses in the header. The loop leaves their bytes
  // out and requires each of the others to be unchanged.
  RelocateFormerImage(moved.data(), moved.size(), 0x1000);
  for (size_t i = 0; i < moved.size(); ++i) {
    bool address = (i >= 305 && i < 309) || (i >= 311 && i < 315) || (i >= 317 && i < 321) || (i >= 323 && i < 327);
    if (!address) {
      EXPECT_EQ(moved[i], img.block[i]) << i;
    }
  }
  EXPECT_EQ(img.Header().cDecimals, ' ');
  // FLT_MAX in a parameter's value marks the slot as unused.
  EXPECT_EQ(float(img.Header().aParams[0].fValue), FLT_MAX);
}

// What was compiled, as the dump lists it.
struct DumpCase {
  const char* source;
  uint8_t kind;
  const char* dump;
};

TEST(FormerCompiler, CompiledTables) {
  // An argument that is a plain field, number or text is stored directly, but C+O first becomes a
  // hidden statement that the argument refers to. Nodes are numbered from the root down, left
  // operand first. NOT binds tighter than a comparison, so NOT C>O compares NOT C with O. For ZIG
  // and PEAK the leading number turns into a bar field: 3 gives bar 4 and 1.5 gives bar 2.
  // RGB(1,2,3) is 1 + 2 * 256 + 3 * 65536 = 197121.
  const DumpCase cases[] = {
      {"X:=C;\nY:X+X,COLORRED;", 1,
       "args 0 pool 2 attrs 1 stmts 2 nodes 4\nattr 0: colour 255\nstmt 0: var tree n0\n"
       "stmt 1: line \"Y\" tree n1 attrs 0..0\nn0: bar 4\nn1: add n2 n3\nn2: var 0\nn3: var 0\n"},
      {"MA5:MA(C,5);Z:=MA5;", 1,
       "args 2 pool 4 attrs 0 stmts 2 nodes 2\narg 0: bar 4\narg 1: num 5\n"
       "stmt 0: line \"MA5\" tree n0\nstmt 1: var tree n1\nn0: call 2100 args 0..1\nn1: var 0\n"},
      {"MA(C+O,5);", 1,
       "args 2 pool 0 attrs 0 stmts 2 nodes 4\narg 0: var 0\narg 1: num 5\nstmt 0: var tree n0\n"
       "stmt 1: line tree n3\nn0: add n1 n2\nn1: bar 4\nn2: bar 1\nn3: call 2100 args 0..1\n"},
      {"X:=NOT C>O;", 1,
       "args 0 pool 0 attrs 0 stmts 1 nodes 4\nstmt 0: var tree n0\nn0: gt n1 n3\nn1: not n2\nn2: bar 4\n"
       "n3: bar 1\n"},
      {"MA();", 1, "args 0 pool 0 attrs 0 stmts 1 nodes 1\nstmt 0: line tree n0\nn0: call 2100 args -1..-1\n"},
      {"ZIG(3,10);PEAK(1.5,5,1);", 1,
       "args 5 pool 0 attrs 0 stmts 2 nodes 2\narg 0: bar 4\narg 1: num 10\narg 2: bar 2\narg 3: num 5\n"
       "arg 4: num 1\nstmt 0: line tree n0\nstmt 1: line tree n1\nn0: call 2188 args 0..1\n"
       "n1: call 2189 args 2..4\n"},
      {"A.CLOSE-B.C;", 5,
       "args 0 pool 0 attrs 0 stmts 1 nodes 3\nstmt 0: line tree n0\nn0: sub n1 n2\nn1: bar 4 leg 1\n"
       "n2: bar 4 leg 2\n"},
      {"1+2*3-4/2;", 1,
       "args 0 pool 0 attrs 0 stmts 1 nodes 9\nstmt 0: line tree n0\nn0: sub n1 n6\nn1: add n2 n3\n"
       "n2: num 1\nn3: mul n4 n5\nn4: num 2\nn5: num 3\nn6: div n7 n8\nn7: num 4\nn8: num 2\n"},
      {"C>O AND C<H OR -C;", 1,
       "args 0 pool 0 attrs 0 stmts 1 nodes 10\nstmt 0: line tree n0\nn0: or n1 n8\nn1: and n2 n5\n"
       "n2: gt n3 n4\nn3: bar 4\nn4: bar 1\nn5: lt n6 n7\nn6: bar 4\nn7: bar 2\nn8: neg n9\nn9: bar 4\n"},
      {"DRAWTEXT(C>O,L,'买入'),COLORSTICK,LINETHICK2,RGB(1,2,3),BK,LINE_THICK(9);", 1,
       "args 3 pool 5 attrs 5 stmts 2 nodes 4\narg 0: var 0\narg 1: bar 3\narg 2: text \"买入\"\n"
       "attr 0: style 1\nattr 1: thick 2\nattr 2: colour 197121\nattr 3: signal 0\nattr 4: thick 9\n"
       "stmt 0: var tree n0\nstmt 1: line tree n3 attrs 0..4\nn0: gt n1 n2\nn1: bar 4\nn2: bar 1\n"
       "n3: call 2500 args 0..2\n"},
      {"COMPOSITE(\"涨幅\")+REAL_HQ(29)+DYNAINFO(3)+FINANCE(41)+CAPITAL+REAL_NEW+INDEX_MONE+DRAWNULL;", 1,
       "args 0 pool 5 attrs 0 stmts 1 nodes 15\nstmt 0: line tree n0\nn0: add n1 n14\nn1: add n2 n13\n"
       "n2: add n3 n12\nn3: add n4 n11\nn4: add n5 n10\nn5: add n6 n9\nn6: add n7 n8\n"
       "n7: composite \"涨幅\"\nn8: hq 29\nn9: hq 3\nn10: finance 41\nn11: finance 7\nn12: hq 7\n"
       "n13: index 0\nn14: time 100\n"},
      {"MAX(COLORRED,RGB(0,255,0));", 1,
       "args 2 pool 0 attrs 0 stmts 1 nodes 1\narg 0: num 255\narg 1: num 65280\nstmt 0: line tree n0\n"
       "n0: call 2302 args 0..1\n"},
  };
  for (const DumpCase& c : cases) EXPECT_EQ(Dump(c.source, c.kind), c.dump) << c.source;
}

TEST(FormerCompiler, ParametersAreWordsOfTheirOwnFormula) {
  ST_FormerBody h = EmptyHeader();
  std::strcpy(h.aParams[0].szName, "N");
  std::strcpy(h.aParams[1].szName, "M1");
  // N and M1 resolve to parameters 0 and 1. Names are case-sensitive, so n:=1 defines a new
  // variable and leaves the parameter N alone.
  EXPECT_EQ(Dump("MA(C,N)+M1;n:=1;", 1, h),
            "args 2 pool 0 attrs 0 stmts 2 nodes 4\narg 0: bar 4\narg 1: param 0\nstmt 0: line tree n0\n"
            "stmt 1: var tree n3\nn0: add n1 n2\nn1: call 2100 args 0..1\nn2: param 1\nn3: num 1\n");
  // N directly followed by "(" is an unknown function; with a blank it is the parameter.
  EXPECT_EQ(Dump("N (1);", 1, h).substr(0, 6), "failed");
  FormerCompileResult r = CompileFormer(h, "X:=N(1);", 1);
  EXPECT_NE(r.result, 0);
  ASSERT_FALSE(r.messages.empty());
  EXPECT_EQ(r.messages[0].text, "使用未知函数");
}

// Compilations share nothing, so two threads compiling at once get what each would get alone.
TEST(FormerCompiler, TwoCompilationsAtOnceDoNotMeet) {
  const char* sources[2] = {"X:=C-O;M:MA(X,5),COLORRED;", "K:SMA(C,3,1);D:SMA(K,3,1);J:3*K-2*D;"};
  // Computed before the threads start, so these are the results of compiling alone.
  const std::string want[2] = {Dump(sources[0]), Dump(sources[1])};
  bool same[2] = {true, true};
  auto run = [&](int which) {
    // Each thread writes its own element, so the two share no variable. Once a comparison fails,
    // the element stays false and the thread compiles no more.
    for (int i = 0; i < 200; ++i) same[which] = same[which] && Dump(sources[which]) == want[which];
  };
  std::thread a(run, 0), b(run, 1);
  a.join();
  b.join();
  EXPECT_TRUE(same[0]);
  EXPECT_TRUE(same[1]);
}

}  // namespace
