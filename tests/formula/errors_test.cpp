/*
 * Feeds the compiler faulty, oversized and random sources and checks the result code and the exact
 * message text the editor shows. A table of short sources covers the individual messages and their
 * line numbers, and generated sources push the parser stack and each table to its limit and past
 * it. The last test cuts a formula at each length and strings random words together, and accepts
 * either an image that passes the checker or a failure with no image.
 */
#include <gtest/gtest.h>

#include <string>

#include "formula/compiler.h"

namespace {

// Each call starts from a freshly reset header, so no parameters are defined and one case cannot
// affect the next.
FormerCompileResult Compile(const std::string& source, uint8_t kind = 1) {
  ST_FormerBody h;
  ResetFormerBody(&h);
  return CompileFormer(h, source, kind);
}

struct ErrorCase {
  const char* source;
  uint8_t kind;
  // 1 for a refused source and 0 for a compiled one. A warning alone leaves it at 0, as the
  // skipped "&" shows.
  int result;
  const char* text;  // the editor's message text
};

TEST(FormerCompilerErrors, MessagesAndLines) {
  // The first three sources are refused without a word. Of the three unassigned variables Q, R and
  // S, just the first two are reported. Range checks stop right after the last valid number, so
  // DYNAINFO(29) passes while FINANCE(42) beside it is the error. Leg prefixes are refused for
  // kind 1 and accepted for kind 6.
  const ErrorCase cases[] = {
      {"", 1, 1, ""},
      {"C;", 1, 1, ""},
      {";;;", 1, 1, ""},
      {"X:=Q;", 1, 1, "错误,行号 1 : 使用未赋值变量\r\n"},
      {"C;\nZ:=Q;", 1, 1, "错误,行号 2 : 使用未赋值变量\r\n"},
      {"X:=C;\nC", 1, 1, "错误,行号 2 : syntax error\r\n"},
      {"X:=(C+O;", 1, 1, "错误,行号 1 : syntax error\r\n错误,行号 1 : 缺少')'\r\n"},
      {"X:=MA(C,5;", 1, 1, "错误,行号 1 : syntax error\r\n错误,行号 1 : 缺少')'\r\n"},
      {"MA(,5);", 1, 1, "错误,行号 1 : 函数参数错误\r\n"},
      {"A.CLOSE;", 1, 1, "错误,行号 1 : 非套利指标使用品种前缀!\r\n"},
      {"REAL_HQ(30);", 1, 1, "错误,行号 1 : REAL_HQ参数超出范围\r\n"},
      {"DYNAINFO(29)+FINANCE(42);", 1, 1, "错误,行号 1 : FINANCE参数超出范围\r\n"},
      {"C,LINE_THICK(10);", 1, 1, "错误,行号 1 : LINE_THICK参数范围为 1..9\r\n"},
      {"C,LINE_THICK(0);\nO;", 1, 1, "错误,行号 1 : LINE_THICK参数范围为 1..9\r\n"},
      {"X:=Q;\nY:=R;\nZ:=S;", 1, 1, "错误,行号 1 : 使用未赋值变量\r\n错误,行号 2 : 使用未赋值变量\r\n"},
      {"FOO(C);C;", 1, 1, "错误,行号 1 : 使用未知函数\r\n"},
      {"O$;", 1, 1, "错误,行号 1 : syntax error\r\n"},
      {"X:='a';", 1, 1, "错误,行号 1 : syntax error\r\n"},
      {"&C;", 1, 0, "警告,行号 1 : 非法字符 '0x26',跳过\r\n"},
      {"'abc", 1, 1, "错误,行号 1 : 字符串错\r\n"},
      {"X:=C;X+1;\nC>X;", 1, 0, ""},
      {"A.CLOSE/B.CLOSE;", 6, 0, ""},
      {"C+;\nO;", 1, 1, "错误,行号 1 : syntax error\r\n"},
      // After a statement that failed, the next one's error is reported again.
      {"C+;\nO+;", 1, 1, "错误,行号 1 : syntax error\r\n错误,行号 2 : syntax error\r\n"},
  };
  for (const ErrorCase& c : cases) {
    FormerCompileResult r = Compile(c.source, c.kind);
    EXPECT_EQ(r.result, c.result) << c.source;
    EXPECT_EQ(r.text, c.text) << c.source;
  }
}

TEST(FormerCompilerErrors, DeepNestingParsesAndTooDeepReportsOverflow) {
  // 500 open brackets must fit on the parser's stack; the 20000 below exceed its limit of 10000
  // and must end in a message, not a crash.
  std::string deep = "X:=" + std::string(500, '(') + "C" + std::string(500, ')') + ";";
  EXPECT_EQ(Compile(deep).result, 0);
  std::string tooDeep = "X:=" + std::string(20000, '(') + "C" + std::string(20000, ')') + ";";
  FormerCompileResult r = Compile(tooDeep);
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.text, "错误,行号 1 : parser stack overflow (10000)\r\n");
}

TEST(FormerCompilerErrors, FullTablesAreCountedErrors) {
  std::string source;
  for (int i = 0; i < 340; ++i) source += "C;";
  EXPECT_EQ(Compile(source).result, 0);
  FormerCompileResult r = Compile(source + "\nO;");
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.text, "错误,行号 2 : 语句数超出上限340\r\n");

  // Hidden argument statements fill the same table.
  std::string hidden;
  // Each call takes two places, one for C+1 and one for the call itself, so 170 of them fill the
  // 340. One more fails with the general expression error and not the statement count.
  for (int i = 0; i < 170; ++i) hidden += "MA(C+1,5);";
  EXPECT_EQ(Compile(hidden).result, 0);
  EXPECT_EQ(Compile(hidden + "MA(C+1,5);").text, "错误,行号 1 : 表达式错误\r\n");

  std::string args = "MAX(C";
  // The first C is already there, so this makes 1301 arguments, one too many; the loop below stops
  // at the 1300 that still fit.
  for (int i = 1; i < 1301; ++i) args += ",C";
  FormerCompileResult a = Compile(args + ");");
  EXPECT_EQ(a.text, "错误,行号 1 : 函数参数个数超出上限1300\r\n");
  std::string fits = "MAX(C";
  for (int i = 1; i < 1300; ++i) fits += ",C";
  EXPECT_EQ(Compile(fits + ");").result, 0);

  std::string attrs = "C";
  for (int i = 0; i < 421; ++i) attrs += ",COLORRED";
  EXPECT_EQ(Compile(attrs + ";").text, "错误,行号 1 : 线型属性个数超出上限420\r\n");

  std::string nodes = "C";
  // 20001 operands and 20000 additions make 40001 nodes, beyond 32767.
  for (int i = 0; i < 20000; ++i) nodes += "+C";
  EXPECT_EQ(Compile(nodes + ";").text, "错误,行号 1 : 表达式节点数超出上限32767\r\n");

  std::string pool = "X:=DRAWTEXT(C>O,L,'" + std::string(300, 'x') + "')";
  std::string many;
  // 110 texts of 300 characters need at least 33000 bytes of pool. The text that no longer fits
  // breaks off its call, which is why a missing bracket is reported as well.
  for (int i = 0; i < 110; ++i) many += pool + ";";
  EXPECT_EQ(Compile(many).text, "错误,行号 1 : 字符串区字节数超出上限32767\r\n错误,行号 1 : 缺少')'\r\n");
}

}  // namespace

namespace {

// Every prefix of a real formula, and seeded soups of its words, compile or fail cleanly; whatever
// compiles is a sound image.
TEST(FormerCompilerErrors, ShortAndHostileSources) {
  const std::string full =
      "LC:=REF(CLOSE,1);RSI1:SMA(MAX(CLOSE-LC,0),6,1)/SMA(ABS(CLOSE-LC),6,1)*100,COLORRED,LINETHICK2;\n"
      "X:=IF(C>O AND NOT V<1,'文字',A.C);DRAWTEXT(X>1,L,\"买\"),COLOR00FF00;Y:ZIG(3,10)+FINANCE(3);";
  auto check = [](const std::string& source) {
    // Kind 5 accepts leg prefixes, so the A.C in the formula is not an error by itself.
    FormerCompileResult r = Compile(source, 5);
    if (r.result == 0) {
      EXPECT_TRUE(CheckFormerImage(r.image.block.data(), r.image.block.size(), 0)) << source;
    } else {
      // A failed compilation must hand back no partial image that a caller could store.
      EXPECT_TRUE(r.image.block.empty()) << source;
    }
  };
  // Cuts bytewise, from the empty source to the whole formula, so a cut can also fall inside a
  // word, an open string or a multi-byte character.
  for (size_t n = 0; n <= full.size(); ++n) check(full.substr(0, n));
  const char* words[] = {"C", "O", "MA(", "(", ")", ",", ";", ":=", ":", "+", "-", "*", "/", ">", "<=", "=",
                         "AND", "NOT", "X", "Y", "1", "2.5", "'t'", "COLORRED", "A.", "REF(", "\n", "&", "IF("};
  // A fixed seed and wrapping unsigned arithmetic give the same sources on each run, so a failure
  // can be repeated. The first source has 1 + 12345 % 40 = 26 words.
  uint32_t seed = 12345;
  for (int i = 0; i < 3000; ++i) {
    std::string source;
    int length = 1 + int(seed % 40);
    for (int k = 0; k < length; ++k) {
      seed = seed * 1103515245u + 12345u;
      source += words[(seed >> 16) % (sizeof words / sizeof *words)];
    }
    check(source);
  }
}

}  // namespace
