// The formula parser and compiler: grammar actions that build the image's trees and tables.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formula/image.h"
#include "formula/lexer.h"

// Identifiers of one source: 211 hash chains; an entry's statement is -1 until the name is assigned.
class CFormerSymTab {
 public:
  CFormerSymTab();
  // The entry of the name, entered with statement -1 when new.
  int Lookup(std::string_view name);
  int Statement(int symbol) const { return entries_[size_t(symbol)].statement; }
  void SetStatement(int symbol, int statement) { entries_[size_t(symbol)].statement = statement; }
  const std::string& Name(int symbol) const { return entries_[size_t(symbol)].name; }
  static int Bucket(std::string_view name);

 private:
  struct Entry {
    std::string name;
    int statement;
    int next;
  };
  std::vector<int> heads_;
  std::vector<Entry> entries_;
};

// One message line as the editor shows it.
struct FormerMessage {
  int line;
  bool warning;
  std::string text;  // GBK
};

class CFormerParser {
 public:
  // body: the display header (its parameter names are the formula's parameters); kind: the category.
  bool Begin(const ST_FormerBody& body, std::string_view source, uint8_t kind);
  // 0 when the source was accepted, 1 when the parse was abandoned.
  int Parse();
  // 0 on success, 1 on failure; on success the image holds the compiled block (base 0).
  int End(FormerImage* image);

  // Counts the error; writes it while fewer than two were counted before.
  void Error(const std::string& message);
  // A counted error whose text was already written (an unknown function).
  void ErrorCounted() { ++errors_; }
  // Writes one message line; the lexer's messages come here directly and are not counted.
  void Report(const std::string& message, int line, bool warning);

  int ErrorCount() const { return errors_; }
  const std::vector<FormerMessage>& Messages() const { return messages_; }
  // The editor's message text: "错误,行号%2d : ..." lines ending CR LF.
  const std::string& MessageText() const { return text_; }

  // Grammar actions; false means the rule failed (the error is already counted): recover.
  int Lex(FormerSemValue* value) { return lexer_.Lex(value); }
  void StackOverflow(int depth);
  bool AddStatement(int tree, uint8_t kind, int symbol, int16_t firstAttr, int16_t lastAttr);
  bool AssignedVariable(int symbol, ST_FormerValue* value);
  bool HiddenStatement(int tree, ST_FormerValue* value);
  bool TextValue(int first, int last, int16_t type, ST_FormerValue* value);
  bool Leaf(const ST_FormerValue& value, int* node);
  bool Operator(int16_t type, int left, int right, int* node);
  bool Call(int function, int list, int* node);
  int NewList(const ST_FormerValue& first);
  bool AppendArg(int list, const ST_FormerValue& arg);
  bool Prefix(int prefix, ST_FormerValue* value);
  bool RangeCheck(int n, int low, int high, const char* message);
  bool AddAttr(int16_t code, int32_t value, int16_t* first, int16_t* last);

 private:
  struct BuildNode {
    ST_FormerNode node;  // leaves and calls in their final form
    int left, right;     // operands by index into nodes_
  };
  struct BuildStmt {
    int tree;
    uint8_t kind;
    int16_t name;
    int16_t firstAttr, lastAttr;
  };
  bool Limit(size_t used, int most, const char* what);
  int AddPool(std::string_view text);

  CFormerLexer lexer_;
  CFormerSymTab symbols_;
  ST_FormerBody body_{};
  uint8_t kind_ = 0;
  int errors_ = 0;
  std::vector<BuildNode> nodes_;
  std::vector<BuildStmt> stmts_;
  std::vector<ST_FormerArg> args_;
  std::vector<ST_FormerAttr> attrs_;
  std::string pool_;
  std::vector<std::vector<ST_FormerValue>> lists_;
  std::vector<FormerMessage> messages_;
  std::string text_;
};
