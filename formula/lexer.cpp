/*
 * Splits formula source text into tokens, one per Lex call, and puts a token's code, number, slot
 * or text range into the semantic value. Attach must come first: it sets the source, the position
 * and line count, and the parser, symbol table and parameter names that later calls read. Lex
 * skips blanks and comments, then hands numbers, words and quoted texts to their own scanners,
 * which all move the same position forward. A word is tried against fixed spellings before
 * parameters and finally the symbol table, so that order decides what a name means. Problems go to
 * the parser with the current line, and scanning goes on.
 */
#include "formula/lexer.h"

#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "formula/grammar.hpp"
#include "formula/parser.h"

namespace {

// Inside CFormerLexer's methods this name means the member function Word, so they reach the struct
// through auto.
struct Word {
  int token;
  int32_t value;
};

// Every fixed word of the language with its token and code. Words are upper case; any other spelling is
// an identifier.
const std::unordered_map<std::string_view, Word>& Words() {
  // Built once, on the first lookup. The keys are views, so the spellings they point to must last
  // as long as the program.
  static const std::unordered_map<std::string_view, Word> words = [] {
    std::unordered_map<std::string_view, Word> w;
    // Function words go in first, and emplace keeps an existing key, so a function wins over an
    // entry of the same spelling below.
    for (const auto& f : kFormerFunctionWords) w.emplace(f.word, Word{FORMER_TOK_FUNC, f.id});
    const struct {
      const char* name;
      int token;
      int32_t value;
    } others[] = {
        {"PERIOD", FORMER_TOK_TIME, 0}, {"DATE", FORMER_TOK_TIME, 1}, {"TIME", FORMER_TOK_TIME, 2},
        {"YEAR", FORMER_TOK_TIME, 3}, {"MONTH", FORMER_TOK_TIME, 4}, {"DAY", FORMER_TOK_TIME, 5},
        {"HOUR", FORMER_TOK_TIME, 6}, {"MINUTE", FORMER_TOK_TIME, 7}, {"WEEKDAY", FORMER_TOK_TIME, 8},
        {"TOTALBARSCOUNT", FORMER_TOK_TIME, 21}, {"CURRBARSCOUNT", FORMER_TOK_TIME, 22},
        {"ISLASTBAR", FORMER_TOK_TIME, 23}, {"DRAWNULL", FORMER_TOK_TIME, 100},
        {"O", FORMER_TOK_BAR, 1}, {"OPEN", FORMER_TOK_BAR, 1}, {"H", FORMER_TOK_BAR, 2},
        {"HIGH", FORMER_TOK_BAR, 2}, {"L", FORMER_TOK_BAR, 3}, {"LOW", FORMER_TOK_BAR, 3},
        {"C", FORMER_TOK_BAR, 4}, {"CLOSE", FORMER_TOK_BAR, 4}, {"V", FORMER_TOK_BAR, 5},
        {"VOL", FORMER_TOK_BAR, 5}, {"OPENINT", FORMER_TOK_BAR, 6}, {"AMOUNT", FORMER_TOK_BAR, 7},
        {"TICK_PRICE", FORMER_TOK_BAR, 16}, {"TICK_BUY", FORMER_TOK_BAR, 17},
        {"TICK_SELL", FORMER_TOK_BAR, 18}, {"TICK_TOTAL", FORMER_TOK_BAR, 19},
        {"INDEX_MONE", FORMER_TOK_INDEX, 0},
        {"STICK", FORMER_TOK_STYLE, 0}, {"LINESTICK", FORMER_TOK_STYLE, 8}, {"COLORSTICK", FORMER_TOK_STYLE, 1},
        {"VOLSTICK", FORMER_TOK_STYLE, 2}, {"UNCARE_AXIS", FORMER_TOK_STYLE, 7},
        {"CROSSDOT", FORMER_TOK_STYLE, 3}, {"CIRCLEDOT", FORMER_TOK_STYLE, 4},
        {"POINTDOT", FORMER_TOK_STYLE, 5}, {"ARROW", FORMER_TOK_STYLE, 6},
        {"COLORBLACK", FORMER_TOK_COLOUR, 0x000000}, {"COLORWHITE", FORMER_TOK_COLOUR, 0xFFFFFF},
        {"COLORRED", FORMER_TOK_COLOUR, 0x0000FF}, {"COLORGREEN", FORMER_TOK_COLOUR, 0x00FF00},
        {"COLORBLUE", FORMER_TOK_COLOUR, 0xFF0000}, {"COLORMAGENTA", FORMER_TOK_COLOUR, 0xFF00FF},
        {"COLORBROWN", FORMER_TOK_COLOUR, 0x000084}, {"COLORLIGRAY", FORMER_TOK_COLOUR, 0xC6C6C6},
        {"COLORGRAY", FORMER_TOK_COLOUR, 0x848484}, {"COLORCYAN", FORMER_TOK_COLOUR, 0xFFFF00},
        {"COLORLIBLUE", FORMER_TOK_COLOUR, 0xFFFF00}, {"COLORLIGREEN", FORMER_TOK_COLOUR, 0x8400FF},
        {"COLORLIRED", FORMER_TOK_COLOUR, 0x8484FF}, {"COLORLIMAGENTA", FORMER_TOK_COLOUR, 0xFF84FF},
        {"COLORYELLOW", FORMER_TOK_COLOUR, 0x00FFFF},
        {"RGB", FORMER_TOK_RGB, 0}, {"COLOR", FORMER_TOK_RGB, 0},
        {"BUY", FORMER_TOK_SIGNAL, 0}, {"BK", FORMER_TOK_SIGNAL, 0}, {"BP", FORMER_TOK_SIGNAL, 1},
        {"SK", FORMER_TOK_SIGNAL, 2}, {"SELL", FORMER_TOK_SIGNAL, 3}, {"SP", FORMER_TOK_SIGNAL, 3},
        {"BPK", FORMER_TOK_SIGNAL, 16}, {"SPK", FORMER_TOK_SIGNAL, 18}, {"BKSK", FORMER_TOK_SIGNAL, 40},
        {"BPSP", FORMER_TOK_SIGNAL, 45}, {"SKBK", FORMER_TOK_SIGNAL, 34}, {"SPBP", FORMER_TOK_SIGNAL, 39},
        {"KSTAR", FORMER_TOK_SIGNAL, 64},
        {"LINE_THICK", FORMER_TOK_LINE_THICK, 0},
        {"REAL_HQ", FORMER_TOK_REAL_HQ, 0}, {"DYNAINFO", FORMER_TOK_REAL_HQ, 0},
        {"REAL_PRECLOSE", FORMER_TOK_HQFIELD, 3}, {"REAL_OPEN", FORMER_TOK_HQFIELD, 4},
        {"REAL_HIGH", FORMER_TOK_HQFIELD, 5}, {"REAL_LOW", FORMER_TOK_HQFIELD, 6},
        {"REAL_NEW", FORMER_TOK_HQFIELD, 7}, {"REAL_VOL", FORMER_TOK_HQFIELD, 8},
        {"REAL_SINGLEVOL", FORMER_TOK_HQFIELD, 9}, {"REAL_AMOUNT", FORMER_TOK_HQFIELD, 10},
        {"REAL_AVERPRICE", FORMER_TOK_HQFIELD, 11}, {"REAL_BUY", FORMER_TOK_HQFIELD, 12},
        {"REAL_SELL", FORMER_TOK_HQFIELD, 13}, {"REAL_BUYVOL", FORMER_TOK_HQFIELD, 14},
        {"REAL_SELLVOL", FORMER_TOK_HQFIELD, 15},
        {"FINANCE", FORMER_TOK_FINANCE, 0}, {"CAPITAL", FORMER_TOK_CAPITAL, 0},
        {"COMPOSITE", FORMER_TOK_COMPOSITE, 0},
        {"AND", FORMER_TOK_AND, 0}, {"OR", FORMER_TOK_OR, 0}, {"NOT", FORMER_TOK_NOT, 0},
    };
    for (const auto& o : others) w.emplace(o.name, Word{o.token, o.value});
    return w;
  }();
  return words;
}

bool IsDigit(int c) { return c >= '0' && c <= '9'; }
// Every byte from 0x80 up counts as a letter, which lets GBK names through; the end mark -1
// matches nothing here.
bool IsIdentStart(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80; }
bool IsIdentChar(int c) { return IsIdentStart(c) || IsDigit(c); }
bool IsUpperHex(char c) { return IsDigit(c) || (c >= 'A' && c <= 'F'); }

// Numbers are read as in the C locale, whatever the user's locale says.
locale_t CLocale() {
  static locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return c;
}

// Counted in bytes, not characters, and including the first byte, which is taken unconditionally.
constexpr size_t kMaxText = 300;

}  // namespace

// Keeps the pointers for later Lex calls, so what they point to must stay alive until scanning
// ends. Text after the first NUL is dropped, and the line count restarts at 1.
bool CFormerLexer::Attach(CFormerParser* parser, CFormerSymTab* symbols, const ST_FormerBody* body,
                          std::string_view source) {
  parser_ = parser;
  symbols_ = symbols;
  body_ = body;
  size_t nul = source.find('\0');
  source_ = nul == std::string_view::npos ? source : source.substr(0, nul);
  pos_ = 0;
  line_ = 1;
  return true;
}

// The cast to unsigned keeps bytes from 0x80 up positive, so a 0xFF byte can't be confused with
// the -1 that marks the end. Looking past the end is allowed.
int CFormerLexer::Peek(size_t ahead) const {
  return pos_ + ahead < source_.size() ? static_cast<unsigned char>(source_[pos_ + ahead]) : -1;
}

// Returns 0 at the end of the source, and again on further calls, since the position stays there.
int CFormerLexer::Lex(FormerSemValue* value) {
  for (;;) {
    int c = Peek();
    if (c < 0) return 0;
    // Numbers and words are recognised before the position moves, because their scanners start at
    // the first character. A dot begins a number only before a digit: ".5" is one real, other dots
    // are tokens of their own.
    if (IsDigit(c) || (c == '.' && IsDigit(Peek(1)))) return Number(value);
    if (IsIdentStart(c)) return Word(value);
    ++pos_;
    // From here Peek sees the character after c. In this switch, continue goes on to the next
    // token, while break leads to the illegal character report below.
    switch (c) {
      case ' ': case '\t': case '\r':
        continue;
      case '\n':
        ++line_;
        continue;
      case ':':
        // ":=" gives the plain character '=', whereas a lone "=" gives FORMER_TOK_EQ, so the
        // grammar can tell assignment from comparison.
        if (Peek() == '=') {
          ++pos_;
          return '=';
        }
        return ':';
      case '+': case '-': case '*': case '(': case ')': case '.': case '$': case '#':
        return c;
      case '/':
        // The comment stops before its newline, which the next round of the loop reads and counts.
        if (Peek() != '/') return '/';
        while (Peek() >= 0 && Peek() != '\n') ++pos_;
        continue;
      case '=':
        return FORMER_TOK_EQ;
      case '>':
        if (Peek() == '=') {
          ++pos_;
          return FORMER_TOK_GE;
        }
        return FORMER_TOK_GT;
      case '<':
        if (Peek() == '=') {
          ++pos_;
          return FORMER_TOK_LE;
        }
        return FORMER_TOK_LT;
      case '&':
      case '|':
        if (Peek() == c) {
          ++pos_;
          return c == '&' ? FORMER_TOK_AND : FORMER_TOK_OR;
        }
        break;
      case ',':
        return FORMER_TOK_COMMA;
      case ';':
        return FORMER_TOK_SEMI;
      case '\'':
      case '"':
        if (Text(char(c), value)) return FORMER_TOK_STRING;
        // After a failed text, scanning resumes where Text stopped, so what follows is read as
        // ordinary tokens.
        continue;
      default:
        break;
    }
    char message[64];
    std::snprintf(message, sizeof message, "非法字符 '0x%02x',跳过", c);
    parser_->Report(message, line_, true);
  }
}

// real -> digits "." digits* exponent? | "." digits exponent? | digits exponent; integer -> digits
int CFormerLexer::Number(FormerSemValue* value) {
  size_t start = pos_;
  bool real = false;
  while (IsDigit(Peek())) ++pos_;
  if (Peek() == '.') {
    ++pos_;
    real = true;
    while (IsDigit(Peek())) ++pos_;
  }
  if (Peek() == 'E' || Peek() == 'e') {
    // The exponent is taken only if a digit follows the E and its optional sign. "2E+3" skips two
    // characters and reads 2000 as a real, while "2E" gives the integer 2 and leaves E for the
    // next token.
    size_t digits = (Peek(1) == '+' || Peek(1) == '-') ? 2 : 1;
    if (IsDigit(Peek(digits))) {
      pos_ += digits;
      while (IsDigit(Peek())) ++pos_;
      real = true;
    }
  }
  std::string text(source_.substr(start, pos_ - start));
  if (real) {
    // strtod_l doesn't clear errno, so an older ERANGE would otherwise count against this number.
    errno = 0;
    value->d = strtod_l(text.c_str(), nullptr, CLocale());
    // ERANGE can also mean a value too small to represent, hence the test for infinity. The
    // infinite value is still returned as a real.
    if (errno == ERANGE && std::isinf(value->d)) parser_->Report("number too big", line_, false);
    return FORMER_TOK_REAL;
  }
  int64_t n = 0;
  // Clamping at every digit keeps the 64-bit product far from overflow however long the number is:
  // "99999999999" ends as 2147483647, without a report.
  for (char ch : text) n = std::min<int64_t>(n * 10 + (ch - '0'), INT32_MAX);
  value->i = int32_t(n);
  return FORMER_TOK_INT;
}

// A fixed word, a leg prefix, a parameter or an identifier; a word that only an identifier matches as
// long is an identifier.
int CFormerLexer::Word(FormerSemValue* value) {
  size_t start = pos_;
  // A GBK character is taken whole, so that a trail byte such as '@' or '|' stays inside the name.
  while (IsIdentChar(Peek())) {
    // At the end of the source trail is -1, which fails the range test, so the step is one byte
    // and the position can't pass the end.
    int trail = Peek(1);
    pos_ += (Peek() >= 0x81 && Peek() <= 0xFE && trail >= 0x40 && trail <= 0xFE && trail != 0x7F) ? 2 : 1;
  }
  std::string_view w = source_.substr(start, pos_ - start);
  // Must precede the fixed words, since C is also one: "C." gives leg 3 (67 - 64), while "C"
  // without the dot gives the closing price, bar code 4.
  if (w.size() == 1 && w[0] >= 'A' && w[0] <= 'E' && Peek() == '.') {
    ++pos_;
    value->i = w[0] - 64;
    return FORMER_TOK_PREFIX;
  }
  auto it = Words().find(w);
  if (it != Words().end()) {
    value->i = it->second.value;
    return it->second.token;
  }
  // Six upper-case hex digits after COLOR are read as red, green, blue. Other spellings, such as
  // lower-case digits, fall through to the tests below.
  if (w.size() == 11 && w.substr(0, 5) == "COLOR") {
    bool hex = true;
    for (char ch : w.substr(5)) hex = hex && IsUpperHex(ch);
    if (hex) {
      uint32_t rgb = uint32_t(std::strtoul(std::string(w.substr(5)).c_str(), nullptr, 16));
      // Swaps red and blue to match the colour words, which hold red in the low byte: COLORFF8000
      // becomes 0x0080FF.
      value->i = int32_t(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
      return FORMER_TOK_COLOUR;
    }
  }
  // LINETHICK0 doesn't match and is treated as an ordinary name.
  if (w.size() == 10 && w.substr(0, 9) == "LINETHICK" && w[9] >= '1' && w[9] <= '9') {
    value->i = w[9] - '0';
    return FORMER_TOK_THICKN;
  }
  // A word directly followed by "(" can only be a call, even when it names a parameter.
  if (Peek() == '(') {
    parser_->Report("使用未知函数", line_, false);
    return FORMER_TOK_BADFUNC;
  }
  // The first empty name ends the list, so parameters must fill the slots without gaps. With
  // duplicate names the lowest slot wins.
  for (int slot = 0; slot < FORMER_MAX_PARAMS && body_->aParams[slot].szName[0]; ++slot) {
    const char* name = body_->aParams[slot].szName;
    // strnlen bounds the read for a name that fills its array with no terminating NUL.
    if (w == std::string_view(name, strnlen(name, sizeof body_->aParams[slot].szName))) {
      value->i = slot;
      return FORMER_TOK_PARAM;
    }
  }
  value->i = symbols_->Lookup(w);
  return FORMER_TOK_IDENT;
}

// A text holds its first byte whatever it is, then up to 300 bytes in all before the closing quote.
bool CFormerLexer::Text(char quote, FormerSemValue* value) {
  if (Peek() < 0) {
    parser_->Report("字符串错", line_, false);
    return false;
  }
  // The first byte isn't compared with the quote, so a quote right after the opening one becomes
  // part of the text instead of closing it.
  size_t first = pos_++;
  while (pos_ - first < kMaxText && Peek() >= 0 && Peek() != static_cast<unsigned char>(quote)) ++pos_;
  // Reached without a quote when the source ended or 300 bytes were taken; a text of exactly 300
  // bytes passes if its quote comes next.
  if (Peek() != static_cast<unsigned char>(quote)) {
    parser_->Report("字符串错", line_, false);
    return false;
  }
  // The text is passed as offsets into the source, both ends inclusive and without quotes: for
  // 'AB' at offset 0, a is 1 and b is 2.
  value->a = int32_t(first);
  value->b = int32_t(pos_ - 1);
  ++pos_;
  return true;
}
