// The formula lexer: source bytes (GBK) to tokens, longest match, the earlier rule among equals.
#pragma once

#include <cstdint>
#include <string_view>

#include "formula/image.h"

class CFormerParser;
class CFormerSymTab;

// The value a token or a grammar symbol carries on the parser's stack.
struct FormerSemValue {
  int32_t i;          // integer, code, symbol, node, list or operator
  double d;           // real number
  int32_t a, b;       // text offsets in the source; attribute range
  ST_FormerValue v;   // an argument or data value
};

class CFormerLexer {
 public:
  // The source ends at its first NUL or at the end of the view.
  bool Attach(CFormerParser* parser, CFormerSymTab* symbols, const ST_FormerBody* body, std::string_view source);
  // The next token code, 0 at the end of the source.
  int Lex(FormerSemValue* value);
  int Line() const { return line_; }
  std::string_view Source() const { return source_; }

 private:
  int Peek(size_t ahead = 0) const;
  int Number(FormerSemValue* value);
  int Word(FormerSemValue* value);
  bool Text(char quote, FormerSemValue* value);

  CFormerParser* parser_ = nullptr;
  CFormerSymTab* symbols_ = nullptr;
  const ST_FormerBody* body_ = nullptr;
  std::string_view source_;
  size_t pos_ = 0;
  int line_ = 1;
};
