/*
 * Lexes formula sources with CFormerParser and compares the printed token stream with expected
 * text. Tokens builds a new body and parser for each call, pulls tokens until Lex returns 0, has
 * TokenText print each with its value, then appends the parser's messages, so one string
 * comparison covers tokens, values and errors. The numeric locale is process-wide, so the test
 * that changes it must put it back.
 */
#include "formula/lexer.h"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <map>
#include <string>

#include "formula/grammar.hpp"
#include "formula/parser.h"

namespace {

std::string TokenText(int token, const FormerSemValue& v, std::string_view source) {
  char buf[64];
  switch (token) {
    case FORMER_TOK_INT: return "int " + std::to_string(v.i);
    case FORMER_TOK_REAL: {
      // As %g would print it under the C locale, whatever the locale of the test.
      auto end = std::to_chars(buf, buf + sizeof buf, v.d, std::chars_format::general, 6).ptr;
      return "real " + std::string(buf, end);
    }
    case FORMER_TOK_FUNC: return "func " + std::to_string(v.i);
    case FORMER_TOK_TIME: return "time " + std::to_string(v.i);
    case FORMER_TOK_BAR: return "bar " + std::to_string(v.i);
    case FORMER_TOK_INDEX: return "index";
    case FORMER_TOK_STYLE: return "style " + std::to_string(v.i);
    case FORMER_TOK_COLOUR: std::snprintf(buf, sizeof buf, "colour %06X", unsigned(v.i)); return buf;
    case FORMER_TOK_RGB: return "rgb";
    case FORMER_TOK_SIGNAL: return "signal " + std::to_string(v.i);
    case FORMER_TOK_THICKN: return "thick " + std::to_string(v.i);
    case FORMER_TOK_LINE_THICK: return "line_thick";
    case FORMER_TOK_REAL_HQ: return "real_hq";
    case FORMER_TOK_HQFIELD: return "hq " + std::to_string(v.i);
    case FORMER_TOK_FINANCE: return "finance";
    case FORMER_TOK_CAPITAL: return "capital";
    case FORMER_TOK_COMPOSITE: return "composite";
    case FORMER_TOK_PREFIX: return "prefix " + std::to_string(v.i);
    case FORMER_TOK_IDENT: return "ident";
    case FORMER_TOK_PARAM: return "param " + std::to_string(v.i);
    case FORMER_TOK_BADFUNC: return "badfunc";
    // a and b are offsets of the first and last byte inside the quotes, both included, hence the +
    // 1: 'ab' gives 1..2, a length of 2.
    case FORMER_TOK_STRING:
      return "text " + std::to_string(v.a) + ".." + std::to_string(v.b) + " " +
             std::string(source.substr(size_t(v.a), size_t(v.b - v.a + 1)));
    case FORMER_TOK_COMMA: return ",";
    case FORMER_TOK_SEMI: return ";";
    case FORMER_TOK_EQ: return "eq";
    case FORMER_TOK_GT: return "gt";
    case FORMER_TOK_GE: return "ge";
    case FORMER_TOK_LT: return "lt";
    case FORMER_TOK_LE: return "le";
    case FORMER_TOK_AND: return "and";
    case FORMER_TOK_OR: return "or";
    case FORMER_TOK_NOT: return "not";
    // Other tokens are their own character codes: ( prints as itself, and := arrives as =, while a
    // comparing = is FORMER_TOK_EQ and prints eq.
    default: return std::string(1, char(token));
  }
}

// Every token of the source, separated by " | ", then the messages.
std::string Tokens(std::string_view source, const char* param = nullptr) {
  ST_FormerBody h;
  ResetFormerBody(&h);
  if (param) std::strcpy(h.aParams[0].szName, param);
  CFormerParser p;
  p.Begin(h, source, 1);
  std::string out;
  FormerSemValue v{};
  for (int t; (t = p.Lex(&v)) != 0;) out += (out.empty() ? "" : " | ") + TokenText(t, v, source);
  if (!p.MessageText().empty()) out += " # " + p.MessageText();
  return out;
}

struct LexCase {
  const char* source;
  const char* tokens;
};

TEST(FormerLexer, Lexemes) {
  // A number stops where it can't go on: 1E has no exponent digits, so it gives int 1 and an
  // identifier, and 1.5.3 splits into 1.5 and .3. COLORFF0000 prints 0000FF because the first
  // digit pair lands in the low byte. The byte 0x7C after 0x95 belongs to a two-byte character, so
  // it isn't taken for a bar sign.
  const LexCase cases[] = {
      {"1.5E3 .5e-3 2E5 12 1.", "real 1500 | real 0.0005 | real 200000 | int 12 | real 1"},
      {"1E 1.5.3 5MA", "int 1 | ident | real 1.5 | real 0.3 | int 5 | func 2100"},
      {"COLOR00FF00 COLOR0000000 COLORff0000 COLOR RGB", "colour 00FF00 | ident | ident | rgb | rgb"},
      {"COLORFF0000 COLORLIGREEN COLORLIBLUE", "colour 0000FF | colour 8400FF | colour FFFF00"},
      {"A.CLOSE F.CLOSE AB. E.V", "prefix 1 | bar 4 | ident | . | bar 4 | ident | . | prefix 5 | bar 5"},
      {"MAX MAXX C CC ma Ma", "func 2302 | ident | bar 4 | ident | ident | ident"},
      {"RETURN RETRUN IF IFF", "ident | func 2208 | func 2300 | func 2300"},
      {"TICK_BUY TICK_SELL OPENINT INDEX_MONE", "bar 17 | bar 18 | bar 6 | index"},
      {"DRAWNULL ISLASTBAR PERIOD", "time 100 | time 23 | time 0"},
      {"LINETHICK5 LINETHICK0 LINE_THICK", "thick 5 | ident | line_thick"},
      {"SKBK KSTAR SP VOLSTICK LINESTICK", "signal 34 | signal 64 | signal 3 | style 2 | style 8"},
      {"REAL_NEW DYNAINFO REAL_HQ FINANCE CAPITAL COMPOSITE",
       "hq 7 | real_hq | real_hq | finance | capital | composite"},
      {":= : = >= > <= < <> ==", "= | : | eq | ge | gt | le | lt | lt | gt | eq | eq"},
      {"&& || AND OR NOT , ; ( ) + - * / $ #", "and | or | and | or | not | , | ; | ( | ) | + | - | * | / | $ | #"},
      {"'ab' \"x'y\" '''", "text 1..2 ab | text 6..8 x'y | text 12..12 '"},
      {"C // a comment ; X\nO", "bar 4 | bar 1"},
      {"\xC2\xF2\xC8\xEB:=1", "ident | = | int 1"},
      {"\x81\x40X\x95\x7C:C", "ident | : | bar 4"},
      {"& | ! \x01", " # 警告,行号 1 : 非法字符 '0x26',跳过\r\n警告,行号 1 : 非法字符 '0x7c',跳过\r\n"
                    "警告,行号 1 : 非法字符 '0x21',跳过\r\n警告,行号 1 : 非法字符 '0x01',跳过\r\n"},
      {"1E999", "real inf # 错误,行号 1 : number too big\r\n"},
      {"'abc", " # 错误,行号 1 : 字符串错\r\n"},
      {"\n\nFOO(", "badfunc | ( # 错误,行号 3 : 使用未知函数\r\n"},
  };
  for (const LexCase& c : cases) EXPECT_EQ(Tokens(c.source), c.tokens) << c.source;
}

// The ids are what stored images hold: each named function lexes to its constant, and two words share an
// id only as the two spellings of IF.
TEST(FormerLexer, EveryFunctionConstantLexesToItsId) {
  struct Named {
    const char* word;
    int id;
  };
// Each list entry becomes a word and its constant, with a trailing comma so that IFF can follow as
// the last element.
#define NAMED(word, id) {#word, FORMER_FN_##word},
  const Named named[] = {FORMER_FUNCTIONS(NAMED){"IFF", FORMER_FN_IF}};
#undef NAMED
  std::map<int, std::string> owner;
  for (const Named& f : named) {
    EXPECT_EQ(Tokens(f.word), "func " + std::to_string(f.id)) << f.word;
    // emplace keeps the first owner of an id, so a repeat is compared as earlier word plus later
    // word; IFF comes last, giving IFIFF.
    auto [at, fresh] = owner.emplace(f.id, f.word);
    if (!fresh) {
      EXPECT_EQ(at->second + std::string(f.word), "IFIFF") << f.id;
    }
  }
  // IF and IFF share an id, so there is one id fewer than words; a table word without a constant
  // breaks the equality.
  EXPECT_EQ(owner.size() + 1, std::size(kFormerFunctionWords));
  EXPECT_EQ(Tokens("sma"), "ident");
}

TEST(FormerLexer, ParameterNamesAreExactAndYieldToCalls) {
  // Only a parenthesis directly after the name makes it a call: N ( with a space is still the
  // parameter, while N( is an unknown function.
  EXPECT_EQ(Tokens("N n N (", "N"), "param 0 | ident | param 0 | (");
  EXPECT_EQ(Tokens("N(", "N"), "badfunc | ( # 错误,行号 1 : 使用未知函数\r\n");
  EXPECT_EQ(Tokens("MA", "MA"), "func 2100");
}

TEST(FormerLexer, TextsHoldAtMost300Bytes) {
  std::string ok = "'" + std::string(300, 'x') + "'";
  EXPECT_EQ(Tokens(ok).substr(0, 13), "text 1..300 x");
  // At 301 bytes the text is given up and an identifier comes out beside the error. The 30
  // compared bytes are 8 for "ident # " and 22 for the message, at two bytes per Chinese
  // character.
  std::string unclosed = "'" + std::string(301, 'x');
  EXPECT_EQ(Tokens(unclosed).substr(0, 30), "ident # 错误,行号 1 : 字符串错");
  // Newlines inside a text are not lines.
  EXPECT_EQ(Tokens("'a\nb'\nFOO("), "text 1..3 a\nb | badfunc | ( # 错误,行号 2 : 使用未知函数\r\n");
}

TEST(FormerLexer, LongTokens) {
  std::string word(5000, 'Q');
  EXPECT_EQ(Tokens(word), "ident");
}

TEST(FormerLexer, NumbersUnderALocaleWithADecimalComma) {
  // A failed setlocale changes nothing, so skipping needs no restore. Under a decimal comma, a
  // locale-dependent conversion such as strtod would stop at the point and read 2.5 as 2.
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "the de_DE.UTF-8 locale is missing: run scripts/setup";
  EXPECT_EQ(Tokens("2.5"), "real 2.5");
  EXPECT_EQ(Tokens("0.125*3"), "real 0.125 | * | int 3");
  // The checks above are EXPECT, not ASSERT, so a failure still reaches this reset and later tests
  // keep the C locale.
  std::setlocale(LC_NUMERIC, "C");
}

}  // namespace
