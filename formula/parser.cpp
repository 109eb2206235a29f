/*
 * Compiles one formula in three calls made in order: Begin empties the tables and gives the source
 * to the lexer, Parse runs the grammar, whose actions add nodes, statements, arguments, attributes
 * and pool text, and End packs the tables into one image block. While the tables grow, nodes refer
 * to each other by index; End turns these into offsets in the block. The actions share one error
 * counter, and End builds nothing once it has left zero.
 */
#include "formula/parser.h"

#include <cmath>
#include <cstdio>

#include "formula/grammar.hpp"

int former_yyparse(CFormerParser* P);

namespace {
constexpr int kBuckets = 211;
constexpr size_t kFirstCapacity = 20;
}  // namespace

CFormerSymTab::CFormerSymTab() : heads_(kBuckets, -1) {}

// Doubles the hash and XORs in each byte as a signed value: "AB" gives 65, then 130 ^ 66 = 192,
// bucket 192.
int CFormerSymTab::Bucket(std::string_view name) {
  int32_t h = 0;
  for (char c : name) h = int32_t(uint32_t(h) * 2) ^ int32_t(static_cast<signed char>(c));
  int b = h % kBuckets;
  // The remainder takes the sign of h, so a negative one is turned round to stay within 0 to 210.
  return b < 0 ? -b : b;
}

int CFormerSymTab::Lookup(std::string_view name) {
  int b = Bucket(name);
  for (int e = heads_[size_t(b)]; e >= 0; e = entries_[size_t(e)].next)
    if (entries_[size_t(e)].name == name) return e;
  // The new entry goes to the head of its chain. Its index is the symbol number, which stays good
  // while entries_ grows because entries are not removed or reordered.
  entries_.push_back(Entry{std::string(name), -1, heads_[size_t(b)]});
  heads_[size_t(b)] = int(entries_.size() - 1);
  return heads_[size_t(b)];
}

bool CFormerParser::Begin(const ST_FormerBody& body, std::string_view source, uint8_t kind) {
  body_ = body;
  kind_ = kind;
  errors_ = 0;
  nodes_.clear();
  stmts_.clear();
  args_.clear();
  attrs_.clear();
  pool_.clear();
  lists_.clear();
  messages_.clear();
  text_.clear();
  stmts_.reserve(kFirstCapacity);
  args_.reserve(kFirstCapacity);
  attrs_.reserve(kFirstCapacity);
  return lexer_.Attach(this, &symbols_, &body_, source);
}

int CFormerParser::Parse() { return former_yyparse(this) == 0 ? 0 : 1; }

void CFormerParser::Report(const std::string& message, int line, bool warning) {
  messages_.push_back(FormerMessage{line, warning, message});
  char head[32];
  std::snprintf(head, sizeof head, ",行号%2d : ", line);
  text_ += warning ? "警告" : "错误";
  text_ += head;
  text_ += message;
  text_ += "\r\n";
}

void CFormerParser::Error(const std::string& message) {
  if (errors_ < 2) Report(message, lexer_.Line(), false);
  ++errors_;
}

void CFormerParser::StackOverflow(int depth) {
  char message[48];
  std::snprintf(message, sizeof message, "parser stack overflow (%d)", depth);
  Error(message);
}

// Every hard limit of the image's tables is checked here, so that a full table is a counted error.
bool CFormerParser::Limit(size_t used, int most, const char* what) {
  if (used < size_t(most)) return true;
  Error(std::string(what) + "超出上限" + std::to_string(most));
  return false;
}

int CFormerParser::AddPool(std::string_view text) {
  // Limit demands a strictly smaller size, which leaves room for the NUL added below.
  if (!Limit(pool_.size() + text.size(), FORMER_MAX_POOL, "字符串区字节数")) return -1;
  int offset = int(pool_.size());
  pool_.append(text);
  pool_.push_back('\0');
  return offset;
}

bool CFormerParser::AddStatement(int tree, uint8_t kind, int symbol, int16_t firstAttr, int16_t lastAttr) {
  if (!Limit(stmts_.size(), FORMER_MAX_STMTS, "语句数")) return false;
  int16_t name = -1;
  if (kind == FORMER_STMT_LINE && symbol >= 0) {
    int offset = AddPool(symbols_.Name(symbol));
    if (offset < 0) return false;
    name = int16_t(offset);
  }
  stmts_.push_back(BuildStmt{tree, kind, name, firstAttr, lastAttr});
  // A second assignment to a name redirects it, so uses parsed later refer to the newer statement
  // and earlier ones keep theirs.
  if (symbol >= 0) symbols_.SetStatement(symbol, int(stmts_.size() - 1));
  return true;
}

bool CFormerParser::AssignedVariable(int symbol, ST_FormerValue* value) {
  int statement = symbols_.Statement(symbol);
  if (statement < 0) {
    Error("使用未赋值变量");
    return false;
  }
  *value = MakeFormerInts(FORMER_NODE_VAR, statement, 0);
  return true;
}

bool CFormerParser::HiddenStatement(int tree, ST_FormerValue* value) {
  if (stmts_.size() >= size_t(FORMER_MAX_STMTS)) {
    Error("表达式错误");
    return false;
  }
  // It has no symbol, so later source text cannot name it; the tree is reached through the
  // variable value handed back.
  stmts_.push_back(BuildStmt{tree, FORMER_STMT_VAR, -1, -1, -1});
  *value = MakeFormerInts(FORMER_NODE_VAR, int32_t(stmts_.size() - 1), 0);
  return true;
}

bool CFormerParser::TextValue(int first, int last, int16_t type, ST_FormerValue* value) {
  // last is inclusive: offsets 5 and 7 take three bytes.
  int offset = AddPool(lexer_.Source().substr(size_t(first), size_t(last - first + 1)));
  if (offset < 0) return false;
  *value = MakeFormerInts(type, offset, 0);
  return true;
}

bool CFormerParser::Leaf(const ST_FormerValue& value, int* node) {
  if (!Limit(nodes_.size(), FORMER_MAX_NODES, "表达式节点数")) return false;
  nodes_.push_back(BuildNode{value, -1, -1});
  *node = int(nodes_.size() - 1);
  return true;
}

bool CFormerParser::Operator(int16_t type, int left, int right, int* node) {
  ST_FormerNode n{};
  n.nType = type;
  if (!Leaf(n, node)) return false;
  // Leaf has just appended this node, so back() is the one that takes the operands; for a unary
  // operator End does not look at right.
  nodes_.back().left = left;
  nodes_.back().right = right;
  return true;
}

bool CFormerParser::Call(int function, int list, int* node) {
  std::vector<ST_FormerValue> none;
  std::vector<ST_FormerValue>& args = list >= 0 ? lists_[size_t(list)] : none;
  // The zig-zag family takes its price as a number: 0 open, 1 high, 2 low, 3 close.
  if (function >= FORMER_FN_ZIG && function <= FORMER_FN_ZIG_LAST && args.size() >= 2 &&
      args[0].nType == FORMER_NODE_NUMBER) {
    double k = FormerValueNumber(args[0]);
    // Adding 1 makes 0 to 3 into 1 to 4; a number of 4 or more becomes 0.
    args[0] = MakeFormerInts(FORMER_NODE_BAR, k < 4 ? int32_t(std::trunc(k + 1)) : 0, 0);
  }
  // Limit asks whether one more element fits, so the last argument is left out of the sum: three
  // new ones need args_.size() + 2 below the maximum.
  if (!Limit(args_.size() + (args.empty() ? 0 : args.size() - 1), FORMER_MAX_ARGS, "函数参数个数")) return false;
  int16_t first = args.empty() ? -1 : int16_t(args_.size());
  args_.insert(args_.end(), args.begin(), args.end());
  int16_t last = args.empty() ? -1 : int16_t(args_.size() - 1);
  ST_FormerNode n{};
  n.nType = FORMER_NODE_CALL;
  const int16_t fields[4] = {int16_t(function), first, last, -1};
  std::memcpy(n.abData, fields, sizeof fields);
  // Frees the copied arguments but keeps the slot, so the numbers of other lists stay valid; args
  // refers to an emptied list from here on.
  if (list >= 0) std::vector<ST_FormerValue>().swap(lists_[size_t(list)]);
  return Leaf(n, node);
}

int CFormerParser::NewList(const ST_FormerValue& first) {
  lists_.push_back({first});
  return int(lists_.size() - 1);
}

bool CFormerParser::AppendArg(int list, const ST_FormerValue& arg) {
  if (list < 0) {
    Error("函数参数错误");
    return false;
  }
  lists_[size_t(list)].push_back(arg);
  return true;
}

bool CFormerParser::Prefix(int prefix, ST_FormerValue* value) {
  if (kind_ < 5 || kind_ > 7) {
    Error("非套利指标使用品种前缀!");
    return false;
  }
  // The prefix fills bytes 4 to 7 of the value; bytes 0 to 3 keep what they held.
  StoreLE<int32_t>(value->abData + 4, prefix);
  return true;
}

bool CFormerParser::RangeCheck(int n, int low, int high, const char* message) {
  if (n >= low && n <= high) return true;
  Error(message);
  return false;
}

bool CFormerParser::AddAttr(int16_t code, int32_t value, int16_t* first, int16_t* last) {
  if (!Limit(attrs_.size(), FORMER_MAX_ATTRS, "线型属性个数")) return false;
  attrs_.push_back(ST_FormerAttr{code, value});
  // first is set once and last at each call, so one statement's attributes form an unbroken range
  // as long as they are added in a row.
  if (*first < 0) *first = int16_t(attrs_.size() - 1);
  *last = int16_t(attrs_.size() - 1);
  return true;
}

int CFormerParser::End(FormerImage* image) {
  if (stmts_.empty() || errors_ != 0) return 1;

  // Each statement's nodes in pre-order: the node, its left subtree, then its right subtree.
  std::vector<int> order;
  std::vector<int> newIndex(nodes_.size(), -1);
  std::vector<int> roots;
  std::vector<int> stack;
  for (const BuildStmt& s : stmts_) {
    roots.push_back(int(order.size()));
    stack.assign(1, s.tree);
    while (!stack.empty()) {
      int n = stack.back();
      stack.pop_back();
      // A node no statement reaches keeps -1 here and is left out of the image.
      newIndex[size_t(n)] = int(order.size());
      order.push_back(n);
      const BuildNode& b = nodes_[size_t(n)];
      if (!FormerIsOperator(b.node.nType)) continue;
      // The right operand goes on the stack first so that the left is popped first: a - b comes
      // out as -, a, b.
      if (!FormerIsUnary(b.node.nType)) stack.push_back(b.right);
      stack.push_back(b.left);
    }
  }

  ST_FormerBody h = body_;
  h.nArgs = int16_t(args_.size());
  h.nPool = int16_t(pool_.size());
  h.nAttrs = int16_t(attrs_.size());
  h.nStmts = int16_t(stmts_.size());
  h.nNodes = int16_t(order.size());
  FormerImage img;
  img.block.assign(FormerImageLength(h), 0);
  // The counts go into the block first, because the table places asked for below depend on them;
  // the header is copied again once it holds those places.
  std::memcpy(img.block.data(), &h, sizeof h);
  h.dwArgs = h.nArgs ? uint32_t(img.ArgsAt()) : 0;
  h.dwPool = h.nPool ? uint32_t(img.PoolAt()) : 0;
  h.dwAttrs = h.nAttrs ? uint32_t(img.AttrsAt()) : 0;
  h.dwStmts = uint32_t(img.StmtsAt());
  std::memcpy(img.block.data(), &h, sizeof h);

  uint8_t* p = img.block.data();
  if (!args_.empty()) std::memcpy(p + img.ArgsAt(), args_.data(), args_.size() * sizeof(ST_FormerArg));
  if (!pool_.empty()) std::memcpy(p + img.PoolAt(), pool_.data(), pool_.size());
  if (!attrs_.empty()) std::memcpy(p + img.AttrsAt(), attrs_.data(), attrs_.size() * sizeof(ST_FormerAttr));
  const uint32_t nodesAt = uint32_t(img.NodesAt());
  constexpr uint32_t kNode = sizeof(ST_FormerNode);
  for (size_t i = 0; i < stmts_.size(); ++i) {
    const BuildStmt& b = stmts_[i];
    ST_FormerStmt s{nodesAt + kNode * uint32_t(roots[i]), b.kind, b.name, b.firstAttr, b.lastAttr};
    std::memcpy(p + img.StmtsAt() + sizeof s * i, &s, sizeof s);
  }
  for (size_t i = 0; i < order.size(); ++i) {
    const BuildNode& b = nodes_[size_t(order[i])];
    ST_FormerNode n = b.node;
    if (FormerIsOperator(n.nType)) {
      // newIndex turns a build index into the place in pre-order: an operand at place 3 lies at
      // nodesAt + 3 * kNode.
      uint32_t operands[2] = {nodesAt + kNode * uint32_t(newIndex[size_t(b.left)]),
                              FormerIsUnary(n.nType) ? 0 : nodesAt + kNode * uint32_t(newIndex[size_t(b.right)])};
      std::memcpy(n.abData, operands, sizeof operands);
    }
    std::memcpy(p + nodesAt + sizeof n * i, &n, sizeof n);
  }
  *image = std::move(img);
  return 0;
}
