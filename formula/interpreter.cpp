// The plan: every node that varies across the bars owns a column kept across computes, so a call's
// column is its cache; trees run once per range, each node over all its bars before its parent.
#include "formula/interpreter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "formula/sar_calc.h"
#include "formula/wide_loops.h"

namespace {

constexpr double M = FLT_MAX;

// An operand over the bars: a column of doubles, a line's stored floats, or one value.
struct Operand {
  const double* col;
  const float* floats;
  double value;
};

template <class S>
Operand OperandOf(const S& s) {
  return Operand{s.col, s.floats, s.value};
}

// The loops are written per case of each operand so that they vectorise; they are inlined into the
// wide build of their caller.
struct Doubles {
  const double* p;
  double operator()(int i) const { return p[i]; }
};
struct Floats {
  const float* p;
  double operator()(int i) const { return double(p[i]); }
};
struct Value {
  double v;
  double operator()(int) const { return v; }
};

// Where each bar's result goes: a column of doubles, or a value line's stored floats.
struct ToDoubles {
  double* p;
  void operator()(int i, double v) const { p[i] = v; }
};
// A value line's stored float: FLT_MAX where the float is not finite.
float Stored(double v) {
  const float f = float(v);
  return std::isfinite(f) ? f : FLT_MAX;
}
struct ToStored {
  float* p;
  void operator()(int i, double v) const { p[i] = Stored(v); }
};

template <class X, class Y, class O, class F>
[[gnu::always_inline]] inline void Each(X x, Y y, int from, int to, O out, F f) {
  for (int i = from; i < to; ++i) out(i, f(x(i), y(i)));
}
template <class X, class O, class F>
[[gnu::always_inline]] inline void EachOf(X x, const Operand& b, int from, int to, O out, F f) {
  if (b.col) Each(x, Doubles{b.col}, from, to, out, f);
  else if (b.floats) Each(x, Floats{b.floats}, from, to, out, f);
  else Each(x, Value{b.value}, from, to, out, f);
}
template <class O, class F>
[[gnu::always_inline]] inline void Binary(const Operand& a, const Operand& b, int from, int to, O out, F f) {
  if (a.col) EachOf(Doubles{a.col}, b, from, to, out, f);
  else if (a.floats) EachOf(Floats{a.floats}, b, from, to, out, f);
  else EachOf(Value{a.value}, b, from, to, out, f);
}

double ApplyOp(int16_t op, double x, double y, bool* known) {
  *known = true;
  if (x == M) return M;
  if (op == FORMER_NODE_NEG) return -x;
  if (op == FORMER_NODE_NOT) return x == 0 ? 1 : 0;
  if (y == M) return M;
  switch (op) {
    case FORMER_OP_ADD: return x + y;
    case FORMER_OP_SUB: return x - y;
    case FORMER_OP_MUL: return x * y;
    case FORMER_OP_DIV: return y == 0 ? 0 : x / y;
    case FORMER_OP_AND: return x == 1 && y == 1 ? 1 : 0;
    case FORMER_OP_OR: return x == 1 || y == 1 ? 1 : 0;
    case FORMER_OP_EQ: return x == y ? 1 : 0;
    case FORMER_OP_GT: return x > y ? 1 : 0;
    case FORMER_OP_LT: return x < y ? 1 : 0;
    case FORMER_OP_GE: return x >= y ? 1 : 0;
    case FORMER_OP_LE: return x <= y ? 1 : 0;
    default: *known = false; return 0;
  }
}

template <class O, class Op>
[[gnu::always_inline]] inline void RunOp(const Operand& a, const Operand& b, int from, int to, O out, Op op) {
  // Both sides of each select are computed, so that the loops have no branches and vectorise.
  Binary(a, b, from, to, out, [op](double x, double y) {
    const double r = op(x, y);
    return ((x == M) | (y == M)) ? M : r;
  });
}

// An operator over [from, to); a missing operand gives a missing result, an unknown operator 0.
template <class O>
[[gnu::always_inline]] inline void RunOperatorTo(int16_t type, const Operand& a, const Operand& b, int from, int to, O out) {
  switch (type) {
    case FORMER_NODE_NEG: Binary(a, b, from, to, out, [](double p, double) { return p == M ? M : -p; }); break;
    case FORMER_NODE_NOT: Binary(a, b, from, to, out, [](double p, double) { return p == M ? M : (p == 0 ? 1.0 : 0.0); }); break;
    case FORMER_OP_ADD: RunOp(a, b, from, to, out, [](double p, double q) { return p + q; }); break;
    case FORMER_OP_SUB: RunOp(a, b, from, to, out, [](double p, double q) { return p - q; }); break;
    case FORMER_OP_MUL: RunOp(a, b, from, to, out, [](double p, double q) { return p * q; }); break;
    case FORMER_OP_DIV: RunOp(a, b, from, to, out, [](double p, double q) { return q == 0 ? 0 : p / q; }); break;
    case FORMER_OP_AND: RunOp(a, b, from, to, out, [](double p, double q) { return ((p == 1) & (q == 1)) ? 1.0 : 0.0; }); break;
    case FORMER_OP_OR: RunOp(a, b, from, to, out, [](double p, double q) { return ((p == 1) | (q == 1)) ? 1.0 : 0.0; }); break;
    case FORMER_OP_EQ: RunOp(a, b, from, to, out, [](double p, double q) { return p == q ? 1.0 : 0.0; }); break;
    case FORMER_OP_GT: RunOp(a, b, from, to, out, [](double p, double q) { return p > q ? 1.0 : 0.0; }); break;
    case FORMER_OP_LT: RunOp(a, b, from, to, out, [](double p, double q) { return p < q ? 1.0 : 0.0; }); break;
    case FORMER_OP_GE: RunOp(a, b, from, to, out, [](double p, double q) { return p >= q ? 1.0 : 0.0; }); break;
    case FORMER_OP_LE: RunOp(a, b, from, to, out, [](double p, double q) { return p <= q ? 1.0 : 0.0; }); break;
    default:
      for (int i = from; i < to; ++i) out(i, 0.0);
      break;
  }
}

FORMER_WIDE_LOOPS
void RunOperator(int16_t type, const Operand& a, const Operand& b, int from, int to, double* out) {
  RunOperatorTo(type, a, b, from, to, ToDoubles{out});
}

// The same, straight into a value line's stored floats.
FORMER_WIDE_LOOPS
void RunOperatorStored(int16_t type, const Operand& a, const Operand& b, int from, int to, float* out) {
  RunOperatorTo(type, a, b, from, to, ToStored{out});
}

// The four arithmetic operators as compile-time functions, so that a loop can apply two in a row.
template <class K>
[[gnu::always_inline]] inline void WithArithmetic(int16_t op, K k) {
  switch (op) {
    case FORMER_OP_ADD: k([](double p, double q) { return p + q; }); break;
    case FORMER_OP_SUB: k([](double p, double q) { return p - q; }); break;
    case FORMER_OP_MUL: k([](double p, double q) { return p * q; }); break;
    default: k([](double p, double q) { return q == 0 ? 0 : p / q; }); break;
  }
}
bool IsArithmetic(int16_t op) {
  return op == FORMER_OP_ADD || op == FORMER_OP_SUB || op == FORMER_OP_MUL || op == FORMER_OP_DIV;
}

// (a inner b) outer v over [from, to) straight into a value line's stored floats, in one pass: the same
// two operators, a missing operand giving a missing result at each, as two passes through a column.
FORMER_WIDE_LOOPS
void RunOperatorPairStored(int16_t inner, int16_t outer, const Operand& a, const Operand& b, double v, int from, int to,
                           float* out) {
  WithArithmetic(inner, [&](auto f1) KERNEL_LAMBDA {
    WithArithmetic(outer, [&](auto f2) KERNEL_LAMBDA {
      Binary(a, b, from, to, ToStored{out}, [f1, f2, v](double x, double y) KERNEL_LAMBDA {
        const double r = f1(x, y);
        const double t = ((x == M) | (y == M)) ? M : r;
        const double r2 = f2(t, v);
        return ((t == M) | (v == M)) ? M : r2;
      });
    });
  });
}

// MAX, MIN or ABS over [from, to) straight into a value line's stored floats, as their kernels give
// them (ABS: FN_MISSING where the result is not finite).
FORMER_WIDE_LOOPS
void RunElementStored(int fn, const Operand& a, const Operand& b, int from, int to, float* out) {
  switch (fn) {
    case FORMER_FN_MAX: Binary(a, b, from, to, ToStored{out}, [](double x, double y) { return x >= y ? x : y; }); break;
    case FORMER_FN_MIN: Binary(a, b, from, to, ToStored{out}, [](double x, double y) { return x > y ? y : x; }); break;
    default:
      Binary(a, b, from, to, ToStored{out}, [](double x, double) {
        const double r = std::fabs(x);
        return std::isfinite(r) ? r : M;
      });
      break;
  }
}

// A value line's stored floats from its tree's values (FLT_MAX where the float is not finite) and,
// when back is not null, the stored values read again as doubles; back may be the tree's column.
// The loops are written per case so that each vectorises.
FORMER_WIDE_LOOPS
void StoreLine(const double* col, double value, int from, int to, float* out, double* back) {
  if (!col) {
    const float f = Stored(value);
    std::fill(out + from, out + to, f);
    if (back) std::fill(back + from, back + to, double(f));
  } else if (!back) {
    for (int i = from; i < to; ++i) out[i] = Stored(col[i]);
  } else if (back == col) {
    for (int i = from; i < to; ++i) {
      const float f = Stored(back[i]);
      out[i] = f;
      back[i] = double(f);
    }
  } else {
    for (int i = from; i < to; ++i) {
      const float f = Stored(col[i]);
      out[i] = f;
      back[i] = double(f);
    }
  }
}

// A line's stored values read again as doubles: a condition's bytes as 0 or 1.
FORMER_WIDE_LOOPS
void ReadStored(const float* values, const uint8_t* bytes, int from, int to, double* out) {
  if (bytes) {
    for (int i = from; i < to; ++i) out[i] = bytes[i] ? 1.0 : 0.0;
  } else {
    for (int i = from; i < to; ++i) out[i] = double(values[i]);
  }
}

bool IsWindowFn(int id) { return id >= FORMER_FN_MA && id < FORMER_FN_HISTORY_FIRST; }
bool IsZigFn(int id) { return id >= FORMER_FN_ZIG && id <= FORMER_FN_TROUGHBARS; }

// The node types a call's argument table may hold.
bool IsArgLeaf(int16_t type) {
  switch (type) {
    case FORMER_NODE_NUMBER:
    case FORMER_NODE_VAR:
    case FORMER_NODE_PARAM:
    case FORMER_NODE_BAR:
    case FORMER_NODE_TIME:
    case FORMER_NODE_REAL_HQ:
    case FORMER_NODE_FINANCE: return true;
    default: return false;
  }
}

// The leading arguments a drawing function evaluates per bar; the rest (DRAWTEXT's text, DRAWICON's
// icon, STICKLINE's width and style) are read from the image where it is drawn.
int DrawingArgsRead(int fn, int count) {
  switch (fn) {
    case FORMER_FN_DRAWTEXT:
    case FORMER_FN_DRAWICON: return std::min(count, 2);
    case FORMER_FN_STICKLINE: return std::min(count, 3);
    case FORMER_FN_PARTLINE: return count < 1 ? 0 : 1 + 2 * std::min((count - 1) / 2, FN_PARTLINE_MAX_PAIRS);
    default: return 0;
  }
}

}  // namespace

struct FormerEngine::Node {
  ST_FormerValue v{};
  bool planned = false;
  bool isConst = false;   // value at every bar
  bool live = false;      // a live or financial field: one value, read again every run
  bool hasCross = false;  // CROSS or LONGCROSS below: the bars where it runs matter
  uint8_t fused = 0;      // computed by a MACD-shaped unit: 1, or 2 for a call reading the unit's input
  double value = 0;
  int col = -1;      // output column
  int fill = -1;     // a column holding the constant value, for kernels that read columns
  int fwd = -1;      // the node whose value this one is (an inline statement's root)
  int readStmt = -1; // reads back a statement's line
  int execStmt = -1; // an inline statement to run first
  int L = 1;
  std::vector<int> args;  // pseudo-nodes of a call's arguments
  int mask1 = -1, mask2 = -1;  // derived run marks: right operand, IF branches; CROSS: its own marks
  int aux = -1;      // ZIG family: the zigzag values
  int marks = -1;    // ZIG family: the marks (in masks_)
  std::unique_ptr<CSarCalc> sar;
  float sarArgs[3] = {};
  bool sarSet = false;
  std::unique_ptr<FnCostBins> cost;
  std::string callKey;  // a call's warm-up and arguments as the image holds them
  int depth = -1;       // recurrences on the longest path from the inputs, -1 not yet known
  int meanOut = -1;     // a statistic's MA node that takes its window means
  int meanFrom = -1;    // an MA node's statistic
};

FormerEngine::FormerEngine() = default;
FormerEngine::~FormerEngine() = default;

int FormerEngine::NewColumn() {
  cols_.emplace_back();
  return int(cols_.size()) - 1;
}

void FormerEngine::Fail(int node, int code, int level) {
  if (!logged_.insert(uint64_t(uint32_t(node)) << 32 | uint32_t(code)).second) return;
  FormerErrorLog(level, 300, code, nullptr);
}

double* FormerEngine::Field(int key) {
  if (!UsesField(key) || Windowed(size_t(fieldCol_[size_t(key)]))) return nullptr;
  return Column(fieldCol_[size_t(key)]);
}

const CSarCalc* FormerEngine::Sar(int node) const {
  if (node < 0 || size_t(node) >= nodes_.size()) return nullptr;
  return nodes_[size_t(Resolve(node))].sar.get();
}

int FormerEngine::ArgCount(int call) const {
  const ST_FormerNode n = image_->Node(call);
  const int first = FormerCallField(n, 1), last = FormerCallField(n, 2);
  return first < 0 ? 0 : last - first + 1;
}

double FormerEngine::ArgConst(const ST_FormerValue& a, int depth) {
  switch (a.nType) {
    case FORMER_NODE_NUMBER: return FormerValueNumber(a);
    case FORMER_NODE_PARAM: {
      const int k = FormerValueInt(a, 0);
      return k >= 0 && k < FORMER_MAX_PARAMS ? double(params_[k]) : 0;
    }
    case FORMER_NODE_TIME: return FormerValueInt(a, 0) == 100 ? M : 0;
    case FORMER_NODE_REAL_HQ:
    case FORMER_NODE_FINANCE:
      return liveField ? liveField(a.nType, FormerValueInt(a, 0), FormerValueInt(a, 1)) : 0;
    case FORMER_NODE_VAR: {
      const int s = FormerValueInt(a, 0);
      if (s < 0 || s >= header_.nStmts || depth > 64) return 0;
      if (work_.stmts[size_t(s)].isConst) return constValues_[size_t(s)];
      return EvalConst(stmtRoot_[size_t(s)], depth + 1);
    }
    default: return 0;
  }
}

double FormerEngine::EvalConst(int n, int depth) {
  if (n < 0 || depth > 4096) return 0;
  const ST_FormerNode node = image_->Node(n);
  if (!FormerIsOperator(node.nType)) return ArgConst(node, depth);
  const double x = EvalConst(image_->NodeIndex(FormerNodeOperand(node, 0)), depth + 1);
  const double y =
      FormerIsUnary(node.nType) || x == M ? 0 : EvalConst(image_->NodeIndex(FormerNodeOperand(node, 1)), depth + 1);
  bool known;
  const double r = ApplyOp(node.nType, x, y, &known);
  if (!known) Fail(n, 100);
  return r;
}

int FormerEngine::Prepare(std::shared_ptr<const FormerImage> image, const float* params, uint8_t paneMode) {
  if (image_ != image) logged_.clear();
  image_ = std::move(image);
  header_ = image_->Header();
  for (int k = 0; k < FORMER_MAX_PARAMS; ++k) params_[k] = params ? params[k] : 0;
  const int nS = std::max<int>(header_.nStmts, 0), nN = std::max<int>(header_.nNodes, 0);
  work_.Reset(*image_);
  stmtRoot_.assign(size_t(nS), -1);
  stmtLine_.assign(size_t(nS), -1);
  stmtRead_.assign(size_t(nS), -1);
  constValues_.assign(size_t(nS), 0);
  for (int s = 0; s < nS; ++s) stmtRoot_[size_t(s)] = image_->NodeIndex(image_->Stmt(s).dwTree);

  for (int s = 0; s < nS; ++s) {
    const int root = stmtRoot_[size_t(s)];
    if (image_->Stmt(s).nKind != FORMER_STMT_VAR || root < 0 || !IsConstTree(*image_, root)) continue;
    constValues_[size_t(s)] = EvalConst(root, 0);
    work_.stmts[size_t(s)].isConst = true;
    work_.stmts[size_t(s)].constValue = float(constValues_[size_t(s)]);
  }
  maxLookback_ = 0;
  for (int s = 0; s < nS; ++s) {
    const uint8_t kind = image_->Stmt(s).nKind;
    const int root = stmtRoot_[size_t(s)];
    if ((kind != FORMER_STMT_VAR && kind != FORMER_STMT_LINE) || root < 0) continue;
    int uses = 0;
    FormerStmtWork& w = work_.stmts[size_t(s)];
    w.lookback = CalcTreeLookback(*image_, root, work_, params_, &uses);
    w.lookbackKnown = true;
    if (kind == FORMER_STMT_VAR && (uses & FORMER_USES_WINDOW)) uses = (uses & ~FORMER_USES_WINDOW) | 4;
    w.uses = uses;
    maxLookback_ = std::max(maxLookback_, w.lookback);
  }

  lines_.clear();
  for (int s = 0; s < nS; ++s) {
    const ST_FormerStmt st = image_->Stmt(s);
    const int root = stmtRoot_[size_t(s)];
    const int L = work_.stmts[size_t(s)].lookback;
    if (root < 0 || !(st.nKind == FORMER_STMT_LINE || (st.nKind == FORMER_STMT_VAR && L > 1))) continue;
    if (FormerUsesBarField(*image_, root, FORMER_BAR_OPENINT) && paneMode != 0x02) continue;
    FormerLinePlan line;
    line.stmt = s;
    line.root = root;
    line.lookback = std::max(L, 1);
    line.sarNode = FindSpecialCall(*image_, root);
    const ST_FormerNode rn = image_->Node(root);
    if (rn.nType == FORMER_NODE_CALL && FormerCallField(rn, 0) >= FORMER_FN_DRAW_FIRST) {
      line.kind = FORMER_LINE_DRAWING;
      line.drawFn = FormerCallField(rn, 0);
    } else if (st.nKind == FORMER_STMT_VAR) {
      line.kind = FORMER_LINE_HIDDEN;
    } else if (st.nFirstAttr >= 0) {
      for (int a = st.nFirstAttr; a <= st.nLastAttr; ++a)
        if (image_->Attr(a).nCode == FORMER_ATTR_SIGNAL) line.kind = FORMER_LINE_CONDITION;
    }
    stmtLine_[size_t(s)] = int(lines_.size());
    lines_.push_back(line);
  }

  // Nodes of the image first, then one pseudo-node per call argument.
  nodes_.clear();
  sameCalls_.clear();
  sameOps_.clear();
  blockable_ = true;
  nodes_.resize(size_t(nN));
  for (int n = 0; n < nN; ++n) nodes_[size_t(n)].v = image_->Node(n);
  cols_.clear();
  masks_.clear();
  std::fill(std::begin(fieldCol_), std::end(fieldCol_), -1);
  std::fill(std::begin(fieldUsed_), std::end(fieldUsed_), false);
  fieldKeys_.clear();
  for (auto& line : lines_) {
    if (line.kind == FORMER_LINE_DRAWING) {
      // Planning the arguments adds nodes, so the root is looked up again after each.
      nodes_[size_t(line.root)].planned = true;
      const int count = ArgCount(line.root);
      const int read = DrawingArgsRead(line.drawFn, count);
      const int firstArg = FormerCallField(nodes_[size_t(line.root)].v, 1);
      for (int k = 0; k < count; ++k) {
        const int a = k < read ? PlanValue(image_->Arg(firstArg + k)) : PlanUnread();
        nodes_[size_t(line.root)].args.push_back(a);
      }
      Node& again = nodes_[size_t(line.root)];
      for (int a : again.args) again.hasCross = again.hasCross || nodes_[size_t(a)].hasCross;
    } else {
      planningRoot_ = line.root;
      Plan(line.root);
      planningRoot_ = -1;
    }
    if (nodes_[size_t(line.root)].hasCross) {
      line.maskCol = int(masks_.size());
      masks_.emplace_back();
    }
  }
  lineValues_.clear();
  lineBytes_.clear();
  lineDraws_.clear();
  for (size_t l = 0; l < lines_.size(); ++l) {
    lineValues_.emplace_back(FLT_MAX);
    lineBytes_.emplace_back();
    lineDraws_.emplace_back();
  }
  for (const Node& nd : nodes_)
    if (nd.fill >= 0) cols_[size_t(nd.fill)].Refill(nodes_[size_t(Resolve(int(&nd - nodes_.data())))].value);
  PlanMacds();
  ShareWindowMeans();
  PlanPipeline();
  PlanFloatReads();
  PlanScratch();
  PlanLaneLines();
  fillUnmade_.assign(cols_.size(), 0);
  for (const Node& nd : nodes_)
    if (nd.fill >= 0) fillUnmade_[size_t(nd.fill)] = 1;
  for (const Node& nd : nodes_)
    if (nd.col >= 0) fillUnmade_[size_t(nd.col)] = 0;
  upto_.assign(nodes_.size(), 0);
  readUpto_.assign(size_t(nS), 0);
  const int keep = capacity_, ready = ready_;
  capacity_ = ready_ = 0;
  PointColumns();
  Grow(keep);
  Extend(ready);
  return LineCount();
}

int FormerEngine::PlanValue(const ST_FormerValue& v) {
  nodes_.emplace_back();
  const int n = int(nodes_.size()) - 1;
  nodes_[size_t(n)].v = v;
  if (!IsArgLeaf(v.nType)) {
    // The compiler makes every other argument a statement reference.
    Fail(n, 135, 200);
    nodes_[size_t(n)].planned = true;
    nodes_[size_t(n)].isConst = true;
  }
  Plan(n);
  Node& nd = nodes_[size_t(n)];
  if (nd.isConst && nd.fwd < 0) nd.fill = NewColumn();
  return n;
}

int FormerEngine::PlanUnread() {
  nodes_.emplace_back();
  Node& nd = nodes_.back();
  nd.planned = true;
  nd.isConst = true;
  return int(nodes_.size()) - 1;
}

int FormerEngine::FieldColumn(int key) {
  if (fieldCol_[size_t(key)] < 0) {
    fieldCol_[size_t(key)] = NewColumn();
    fieldUsed_[size_t(key)] = true;
    fieldKeys_.push_back(key);
  }
  return fieldCol_[size_t(key)];
}

void FormerEngine::Plan(int n) {
  if (nodes_[size_t(n)].planned) return;
  nodes_[size_t(n)].planned = true;
  const ST_FormerValue v = nodes_[size_t(n)].v;
  auto konst = [&](double value) {
    Node& nd = nodes_[size_t(n)];
    nd.isConst = true;
    nd.value = value;
  };
  if (FormerIsOperator(v.nType)) {
    const int a = image_->NodeIndex(FormerNodeOperand(v, 0));
    const int b = FormerIsUnary(v.nType) ? -1 : image_->NodeIndex(FormerNodeOperand(v, 1));
    bool known;
    ApplyOp(v.nType, 1, 1, &known);
    if (!known || a < 0 || (!FormerIsUnary(v.nType) && b < 0)) {
      if (!known) Fail(n, 100);
      konst(0);
      return;
    }
    Plan(a);
    if (b >= 0) Plan(b);
    const Node& na = nodes_[size_t(Resolve(a))];
    const Node* nb = b >= 0 ? &nodes_[size_t(Resolve(b))] : nullptr;
    if (na.isConst && !na.live && (!nb || (nb->isConst && !nb->live))) {
      konst(ApplyOp(v.nType, na.value, nb ? nb->value : 0, &known));
      return;
    }
    const bool crossRight = b >= 0 && nodes_[size_t(b)].hasCross;
    const bool cross = nodes_[size_t(a)].hasCross || crossRight;
    if (!cross) {
      // The same operator over the same operands gives the same column (BOLL's P*STD(CLOSE,N) twice).
      // A line's root is never the one kept: its line may write its stored values into its column.
      std::string key(reinterpret_cast<const char*>(&v.nType), sizeof v.nType);
      for (int c : {a, b}) {
        if (c < 0) continue;
        const int r = Resolve(c);
        const Node& o = nodes_[size_t(r)];
        // A column holds one node's values (the read-back lines of a statement share theirs).
        const double id = o.isConst && !o.live ? o.value : o.live ? double(r) : double(o.col);
        key += o.isConst && !o.live ? 'c' : o.live ? 'l' : 'n';
        key.append(reinterpret_cast<const char*>(&id), sizeof id);
      }
      auto same = sameOps_.find(key);
      if (same != sameOps_.end()) {
        nodes_[size_t(n)].fwd = same->second;
        return;
      }
      if (n != planningRoot_) sameOps_.emplace(std::move(key), n);
    }
    const int col = NewColumn();
    Node& nd = nodes_[size_t(n)];
    nd.col = col;
    nd.hasCross = cross;
    if (crossRight) {
      nd.mask1 = int(masks_.size());
      masks_.emplace_back();
    }
    return;
  }
  switch (v.nType) {
    case FORMER_NODE_NUMBER:
    case FORMER_NODE_PARAM:
      konst(ArgConst(v, 0));
      return;
    case FORMER_NODE_TIME: {
      const int code = FormerValueInt(v, 0);
      if (code >= 1 && code <= 8) {
        const int col = FieldColumn(FormerFieldKey(FORMER_FIELD_TIME + code, FormerValueInt(v, 1)));
        nodes_[size_t(n)].col = col;
      } else {
        konst(code == 100 ? M : 0);
      }
      return;
    }
    case FORMER_NODE_BAR: {
      const int code = FormerValueInt(v, 0);
      if ((code >= 1 && code <= 7) || (code >= 16 && code <= 19)) {
        const int col = FieldColumn(FormerFieldKey(code, FormerValueInt(v, 1)));
        nodes_[size_t(n)].col = col;
      } else {
        konst(0);
      }
      return;
    }
    case FORMER_NODE_REAL_HQ:
    case FORMER_NODE_FINANCE:
      konst(0);
      nodes_[size_t(n)].live = true;
      return;
    case FORMER_NODE_VAR: {
      const int s = FormerValueInt(v, 0);
      if (s < 0 || s >= header_.nStmts || stmtRoot_[size_t(s)] < 0) {
        Fail(n, 110);
        konst(0);
        return;
      }
      if (work_.stmts[size_t(s)].isConst) {
        konst(constValues_[size_t(s)]);
        return;
      }
      const int line = stmtLine_[size_t(s)];
      if (line >= 0 && lines_[size_t(line)].kind != FORMER_LINE_DRAWING) {
        if (stmtRead_[size_t(s)] < 0) {
          // An operator's column has no reader but its line, so the line's stored values can be
          // read back into it in place of a column of their own.
          const FormerLinePlan& lp = lines_[size_t(line)];
          const Node& root = nodes_[size_t(lp.root)];
          const bool inPlace = lp.kind != FORMER_LINE_CONDITION && FormerIsOperator(root.v.nType) && root.planned &&
                               root.col >= 0 && root.fwd < 0 && !root.isConst;
          stmtRead_[size_t(s)] = inPlace ? root.col : NewColumn();
        }
        Node& nd = nodes_[size_t(n)];
        nd.col = stmtRead_[size_t(s)];
        nd.readStmt = s;
        return;
      }
      const int root = stmtRoot_[size_t(s)];
      Plan(root);
      Node& nd = nodes_[size_t(n)];
      nd.fwd = root;
      nd.execStmt = s;
      nd.hasCross = nodes_[size_t(root)].hasCross;
      return;
    }
    case FORMER_NODE_CALL: {
      const int id = FormerCallField(v, 0);
      const int count = ArgCount(n);
      std::vector<int> args;
      for (int k = 0; k < count; ++k) args.push_back(PlanValue(image_->Arg(FormerCallField(v, 1) + k)));
      bool cross = id == FORMER_FN_CROSS || id == FORMER_FN_LONGCROSS;
      for (int a : args) cross = cross || nodes_[size_t(a)].hasCross;
      // A call with the same function, arguments and warm-up as an earlier one gives the same column.
      std::string callKey;
      const int16_t L = work_.callLookback[size_t(n)];
      callKey.append(reinterpret_cast<const char*>(&L), sizeof L);
      for (int k = 0; k < count; ++k) {
        const ST_FormerArg a = image_->Arg(FormerCallField(v, 1) + k);
        callKey.append(reinterpret_cast<const char*>(&a), sizeof a);
      }
      std::string key = std::string(reinterpret_cast<const char*>(&id), sizeof id) + callKey;
      if (!cross) {
        auto same = sameCalls_.find(key);
        if (same != sameCalls_.end()) {
          nodes_[size_t(n)].fwd = same->second;
          return;
        }
        sameCalls_.emplace(std::move(key), n);
      }
      const int col = NewColumn();
      Node& nd = nodes_[size_t(n)];
      nd.args = std::move(args);
      nd.callKey = std::move(callKey);
      nd.col = col;
      nd.hasCross = cross;
      nd.L = std::max<int>(work_.callLookback[size_t(n)], 1);
      if (id == FORMER_FN_CROSS || id == FORMER_FN_LONGCROSS ||
          (cross && (id == FORMER_FN_IF || id == FORMER_FN_IFN))) {
        nd.mask1 = int(masks_.size());
        nd.mask2 = nd.mask1 + 1;
        masks_.emplace_back();
        masks_.emplace_back();
      }
      if (IsZigFn(id) && id != FORMER_FN_ZIG) {
        const int aux = NewColumn();
        nodes_[size_t(n)].aux = aux;
      }
      if (IsZigFn(id)) {
        nodes_[size_t(n)].marks = int(masks_.size());
        masks_.emplace_back();
      }
      // These read or rewrite bars beyond the range they are given, so their plans run in one piece.
      if (IsZigFn(id) || id == FORMER_FN_BACKSET || id == FORMER_FN_WINNER || id == FORMER_FN_COST || id == FORMER_FN_SAR)
        blockable_ = false;
      if (id == FORMER_FN_SAR) nodes_[size_t(n)].sar = std::make_unique<CSarCalc>();
      if (id == FORMER_FN_COST) nodes_[size_t(n)].cost = std::make_unique<FnCostBins>();
      if (id == FORMER_FN_WINNER || id == FORMER_FN_COST) {
        FieldColumn(2);
        FieldColumn(3);
        FieldColumn(5);
      }
      return;
    }
    default:
      Fail(n, v.nType == FORMER_NODE_CALL ? 136 : 132);
      konst(0);
      return;
  }
}

int FormerEngine::Resolve(int n) const {
  for (int depth = 0; n >= 0 && nodes_[size_t(n)].fwd >= 0 && depth < 4096; ++depth) n = nodes_[size_t(n)].fwd;
  return n;
}

FormerEngine::Src FormerEngine::NodeSrc(int n) {
  const Node& nd = nodes_[size_t(Resolve(n))];
  if (nd.isConst) return Src{nullptr, nd.value};
  if (nd.readStmt >= 0 && stmtFloats_[size_t(nd.readStmt)])
    return Src{nullptr, 0, LineFloats(stmtLine_[size_t(nd.readStmt)])};
  return Src{Column(nd.col), 0};
}

const double* FormerEngine::XCol(int n) {
  const int r = Resolve(n);
  const Node& nd = nodes_[size_t(r)];
  if (!nd.isConst) return Column(nd.col);
  return FillColumn(nd.fill >= 0 ? nd.fill : nodes_[size_t(n)].fill);
}

// A constant's column is made only when a kernel first reads it as a column: most constants are
// periods and weights, read as values, and a column of every bar for each would be most of the
// engine's memory.
const double* FormerEngine::FillColumn(int c) {
  if (c >= 0 && fillUnmade_[size_t(c)]) {
    fillUnmade_[size_t(c)] = 0;
    cols_[size_t(c)].Grow(size_t(capacity_));
    cols_[size_t(c)].Extend(size_t(ready_));
    colAt_[size_t(c)] = cols_[size_t(c)].data();
  }
  return Column(c);
}

void FormerEngine::Reserve(int n) {
  if (n > capacity_) Grow(std::max(n, capacity_ + capacity_ / 2));
  Extend(n);
}

void FormerEngine::Grow(int cap) {
  if (cap <= capacity_) return;
  for (size_t c = 0; c < cols_.size(); ++c)
    if (scratchOf_[c] < 0 && !FillUnmade(c) && !Windowed(c)) cols_[c].Grow(size_t(cap));
  for (auto& m : masks_) m.Grow(size_t(cap));
  for (size_t l = 0; l < lines_.size(); ++l) {
    if (lines_[l].kind == FORMER_LINE_CONDITION) lineBytes_[l].Grow(size_t(cap));
    else if (lines_[l].kind == FORMER_LINE_DRAWING) lineDraws_[l].Grow(size_t(cap));
    else if (LineKept(int(l))) lineValues_[l].Grow(size_t(cap));
  }
  capacity_ = cap;
  PointColumns();
}

void FormerEngine::PointColumns() {
  colAt_.resize(cols_.size());
  for (size_t c = 0; c < cols_.size(); ++c)
    colAt_[c] = Windowed(c)         ? windows_[size_t(windowOf_[c])].ring.At(0)
                : scratchOf_[c] < 0 ? cols_[c].data()
                                    : scratch_[size_t(scratchOf_[c])].data();
}

void FormerEngine::SetBlockBars(int n) {
  blockBars_ = n > 0 ? n : 4096;
  SizeScratch();
}

void FormerEngine::SizeScratch() {
  // One bar more: a carried recurrence's bar before its block.
  for (auto& c : scratch_) {
    c.Grow(size_t(blockBars_) + 1);
    c.Extend(size_t(blockBars_) + 1);
  }
  for (auto& b : elementBufs_) b.assign(elementFloats_ ? size_t(blockBars_) : 0, 0.0);
  for (FieldWindow& w : windows_) {
    w.from = w.to = 0;
    const size_t c = size_t(fieldCol_[size_t(w.key)]);
    if (!Windowed(c) || w.ring.Make(size_t(w.span) * size_t(blockBars_) + size_t(w.margin) + 1)) continue;
    // Without room for the window the field keeps its column of every bar.
    windowOf_[c] = -1;
    cols_[c].Grow(size_t(capacity_));
    cols_[c].Extend(size_t(ready_));
  }
  for (Ring& r : rings_) {
    int back = 0;
    for (const auto& [seed, N] : r.seeds) back = std::max(back, seed / blockBars_ - std::max(0, seed + 1 - N) / blockBars_);
    r.slots = r.span + back;
    r.store = FormerColumn<float>(FLT_MAX);
    r.store.Grow(size_t(r.slots) * size_t(blockBars_));
    r.store.Extend(size_t(r.slots) * size_t(blockBars_));
  }
  // A block, and the window of a seed that lies in it.
  for (size_t n = 0; n < laneInput_.size(); ++n)
    if (const int k = laneInput_[n]; k >= 0) {
      const int N = std::max(FnTrunc(nodes_[size_t(Resolve(nodes_[n].args[1]))].value), 0);
      laneBuffers_[size_t(k)].resize(size_t(blockBars_) + size_t(N));
    }
  PointColumns();
}

// A line that only operators, element-wise calls and the recurrences stepped side by side read is
// read by them from its stored floats: it needs no column of doubles read back from them (a call or
// a recurrence converts the floats of each block it computes).
void FormerEngine::PlanFloatReads() {
  const size_t nS = stmtRead_.size();
  std::vector<uint8_t> byOperator(nS, 0), byOther(nS, 0);
  auto reads = [&](int n, bool operand) {
    if (n < 0 || nodes_[size_t(n)].readStmt < 0) return;
    (operand ? byOperator : byOther)[size_t(nodes_[size_t(n)].readStmt)] = 1;
  };
  std::vector<bool> stepped(nodes_.size(), false);
  for (int r : recurrences_) stepped[size_t(r)] = true;
  for (size_t n = 0; n < nodes_.size(); ++n) {
    const Node& nd = nodes_[n];
    if (FormerIsOperator(nd.v.nType) && nd.planned) {
      reads(image_->NodeIndex(FormerNodeOperand(nd.v, 0)), true);
      if (!FormerIsUnary(nd.v.nType)) reads(image_->NodeIndex(FormerNodeOperand(nd.v, 1)), true);
    }
    for (size_t k = 0; k < nd.args.size(); ++k)
      reads(nd.args[k], (stepped[n] && k == 0) || ElementWise(nd) || nd.fused == 1);
  }
  for (const auto& line : lines_) reads(line.root, false);
  stmtFloats_.assign(nS, 0);
  for (size_t s = 0; s < nS; ++s) {
    const int line = stmtLine_[s];
    stmtFloats_[s] = stmtRead_[s] >= 0 && byOperator[s] && !byOther[s] && line >= 0 &&
                     lines_[size_t(line)].kind != FORMER_LINE_CONDITION;
  }
  elementFloats_ = false;
  for (const Node& nd : nodes_)
    if (ElementWise(nd))
      for (int a : nd.args)
        if (a >= 0 && nodes_[size_t(a)].readStmt >= 0 && stmtFloats_[size_t(nodes_[size_t(a)].readStmt)]) elementFloats_ = true;
  laneInput_.assign(nodes_.size(), -1);
  laneBuffers_.clear();
  for (int r : recurrences_) {
    const int x = nodes_[size_t(r)].args[0];
    const int s = nodes_[size_t(x)].readStmt;
    if (s < 0 || !stmtFloats_[size_t(s)]) continue;
    laneInput_[size_t(r)] = int(laneBuffers_.size());
    laneBuffers_.emplace_back();
  }
}

// The doubles a recurrence stepped side by side reads over [b, e) when its input is a line's stored
// floats: those bars, and from the first bar of its seed's window when the seed lies in [b, e).
const double* FormerEngine::LaneInput(int r, int b, int e) {
  const Node& nd = nodes_[size_t(r)];
  const int k = laneInput_[size_t(r)];
  if (k < 0) return XCol(nd.args[0]);
  const int s = nodes_[size_t(nd.args[0])].readStmt;
  const int line = stmtLine_[size_t(s)];
  const int N = FnTrunc(nodes_[size_t(Resolve(nd.args[1]))].value);
  int lo = b;
  if (nd.L - 1 >= b && nd.L - 1 < e && N > 0) lo = std::max(0, std::min(b, nd.L - N));
  std::vector<double>& buf = laneBuffers_[size_t(k)];
  if (buf.size() < size_t(e - lo)) buf.resize(size_t(e - lo));
  // The buffer holds bar lo at its start.
  double* at = reinterpret_cast<double*>(reinterpret_cast<uintptr_t>(buf.data()) - uintptr_t(lo) * sizeof(double));
  if (LineKept(line)) {
    ReadStored(lineValues_[size_t(line)].data(), nullptr, lo, e, at);
    return at;
  }
  // A line kept in blocks is read block by block.
  for (int i = lo; i < e;) {
    const int end = std::min(e, (i / blockBars_ + 1) * blockBars_);
    ReadStored(LineAt(line, i), nullptr, i, end, at);
    i = end;
  }
  return at;
}

// MAX, MIN, POW and the one-argument maths: each bar's value from its arguments at that bar only.
bool FormerEngine::ElementWise(const Node& nd) const {
  if (nd.v.nType != FORMER_NODE_CALL || nd.fwd >= 0) return false;
  const int id = FormerCallField(nd.v, 0);
  if (id == FORMER_FN_MAX || id == FORMER_FN_MIN || id == FORMER_FN_POW) return nd.args.size() == 2;
  return id >= FORMER_FN_SIN && id <= FORMER_FN_SQRT && nd.args.size() == 1;
}

// An element-wise call's argument over [from, to): a line's stored floats as doubles in a buffer of
// those bars, anything else where it is.
FnSeries FormerEngine::ElementArg(const Src& a, int k, int from, int to) {
  if (!a.floats) return a.Series();
  std::vector<double>& buf = elementBufs_[size_t(k)];
  if (buf.size() < size_t(to - from)) buf.resize(size_t(to - from));
  double* at = reinterpret_cast<double*>(reinterpret_cast<uintptr_t>(buf.data()) - uintptr_t(from) * sizeof(double));
  ReadStored(a.floats, nullptr, from, to, at);
  return FnColumn(at);
}

// A call whose values at a bar come from its arguments alone, never from its own earlier values: MA
// (unless it shares a statistic's window means), REF, HHV and LLV of a constant window, MAX, MIN and
// the element-wise functions.
bool FormerEngine::Stateless(int n) const {
  const Node& nd = nodes_[size_t(n)];
  if (nd.v.nType != FORMER_NODE_CALL || nd.fwd >= 0 || nd.col < 0 || nd.isConst || nd.meanOut >= 0 || nd.meanFrom >= 0)
    return false;
  const int id = FormerCallField(nd.v, 0);
  auto constWindow = [&] {
    if (nd.args.size() != 2) return false;
    const Node& w = nodes_[size_t(Resolve(nd.args[1]))];
    return w.isConst && !w.live && FnTrunc(w.value) > 0;
  };
  switch (id) {
    case FORMER_FN_MA:
    case FORMER_FN_REF: return nd.args.size() == 2;
    case FORMER_FN_HHV:
    case FORMER_FN_LLV: return constWindow();
    case FORMER_FN_MAX:
    case FORMER_FN_MIN:
    case FORMER_FN_POW: return nd.args.size() == 2;
    default: return id >= FORMER_FN_SIN && id <= FORMER_FN_SQRT && nd.args.size() == 1;
  }
}

// An operator or a call without state whose column only its parent operator or its line reads, or
// only operators of lines running the same block, over the bars they run, keeps one block of bars: in
// a run of blocks its values stay in cache between the node and its readers and never go out to memory.
void FormerEngine::PlanScratch() {
  scratchOf_.assign(cols_.size(), -1);
  soleRead_.assign(nodes_.size(), 0);
  scratch_.clear();
  carries_.clear();
  carryOf_.assign(nodes_.size(), -1);
  rings_.clear();
  ringOf_.assign(lines_.size(), -1);
  lineAt_.assign(lines_.size(), nullptr);
  ringSeedBar_ = -1;
  windows_.clear();
  windowOf_.assign(cols_.size(), -1);
  if (!blockable_) return;
  std::vector<int> uses(nodes_.size(), 0), argUses(nodes_.size(), 0);
  auto use = [&](int n, int times) {
    if (n >= 0) uses[size_t(Resolve(n))] += times;
  };
  auto runs = [&](const Node& nd) { return FormerIsOperator(nd.v.nType) && nd.col >= 0 && nd.fwd < 0 && !nd.isConst; };
  for (const Node& nd : nodes_) {
    if (nd.fwd >= 0) continue;
    if (runs(nd)) {
      use(image_->NodeIndex(FormerNodeOperand(nd.v, 0)), 1);
      if (!FormerIsUnary(nd.v.nType)) use(image_->NodeIndex(FormerNodeOperand(nd.v, 1)), 1);
    }
    // A call may read its arguments anywhere below the bar it computes.
    for (int a : nd.args) use(a, 2);
    for (int a : nd.args)
      if (a >= 0) ++argUses[size_t(Resolve(a))];
  }
  for (const auto& line : lines_)
    if (line.kind != FORMER_LINE_DRAWING) use(line.root, 1);
  for (size_t n = 0; n < nodes_.size(); ++n) soleRead_[n] = uses[n] == 1;
  std::vector<bool> readBack(cols_.size(), false);
  for (size_t s = 0; s < stmtRead_.size(); ++s) {
    const int c = stmtRead_[s];
    if (c < 0) continue;
    if (!stmtFloats_[s]) {
      readBack[size_t(c)] = true;
    } else if (std::none_of(nodes_.begin(), nodes_.end(), [c](const Node& nd) { return nd.col == c && nd.readStmt < 0; })) {
      // Nothing writes or reads a column of its own for this statement: it keeps one block.
      scratchOf_[size_t(c)] = int(scratch_.size());
      scratch_.emplace_back();
    }
  }
  // Read by operators of one line only, the readers run the same block one after the other.
  const std::vector<int> lag = LineLags();
  for (size_t n = 0; n < nodes_.size(); ++n) {
    const Node& nd = nodes_[n];
    const bool oneBlock = uses[n] == 1 || (argUses[n] == 0 && lag[n] >= 0);
    if (!oneBlock || !(runs(nd) || Stateless(int(n))) || nd.hasCross || nd.mask1 >= 0 || readBack[size_t(nd.col)])
      continue;
    scratchOf_[size_t(nd.col)] = int(scratch_.size());
    scratch_.emplace_back();
  }
  // What a MACD-shaped unit computes never goes through a column.
  for (const Node& nd : nodes_) {
    if (!nd.fused || nd.col < 0 || scratchOf_[size_t(nd.col)] >= 0 || readBack[size_t(nd.col)]) continue;
    scratchOf_[size_t(nd.col)] = int(scratch_.size());
    scratch_.emplace_back();
  }
  PlanCarries(uses, lag, readBack);
  PlanRings(lag);
  PlanWindows();
  SizeScratch();
}

// A hidden line its owner does not read, read by operators and element-wise calls at the bar they
// compute and by recurrences stepped side by side, is needed over a few blocks only: from the block
// its line writes back to the oldest block a reader is at, and the seed windows of the recurrences.
void FormerEngine::PlanRings(const std::vector<int>& lag) {
  std::vector<int> recurrenceOf(nodes_.size(), -1);
  for (const int r : recurrences_) recurrenceOf[size_t(nodes_[size_t(r)].args[0])] = r;
  for (size_t l = 0; l < lines_.size(); ++l) {
    const FormerLinePlan& line = lines_[l];
    if (int(l) < keepHidden_ || line.kind != FORMER_LINE_HIDDEN || !stmtFloats_[size_t(line.stmt)]) continue;
    Ring ring;
    bool fits = true;
    for (size_t n = 0; n < nodes_.size() && fits; ++n) {
      if (nodes_[n].readStmt != line.stmt) continue;
      int at = lag[n];
      if (const int r = recurrenceOf[n]; r >= 0) {
        const Node& rec = nodes_[size_t(r)];
        at = rec.depth;
        ring.seeds.push_back({rec.L - 1, FnTrunc(nodes_[size_t(Resolve(rec.args[1]))].value)});
      }
      if (at == -1) continue;
      fits = at >= line.lag;
      ring.span = std::max(ring.span, at - line.lag + 1);
    }
    if (!fits) continue;
    for (const auto& seed : ring.seeds) ringSeedBar_ = std::max(ringSeedBar_, seed.first);
    ringOf_[l] = int(rings_.size());
    rings_.push_back(std::move(ring));
  }
}

// Where bar 0 of the block holding `bar` is in a line's store.
float* FormerEngine::LineAt(int line, int bar) {
  const int k = ringOf_.empty() ? -1 : ringOf_[size_t(line)];
  if (k < 0) return lineValues_[size_t(line)].data();
  Ring& r = rings_[size_t(k)];
  const int c = bar / blockBars_;
  return reinterpret_cast<float*>(reinterpret_cast<uintptr_t>(r.store.data()) +
                                  (uintptr_t(c % r.slots) - uintptr_t(c)) * uintptr_t(blockBars_) * sizeof(float));
}

// A line's stored floats as its readers take them: a line kept in blocks at the block read last.
const float* FormerEngine::LineFloats(int line) const {
  if (!ringOf_.empty() && ringOf_[size_t(line)] >= 0) return lineAt_[size_t(line)];
  return lineValues_[size_t(line)].data();
}

// Per node: the lowest and highest lag it runs at, -1 when it never runs: the lag of the lines whose
// trees hold it, or below a recurrence stepped side by side that recurrence's own.
void FormerEngine::LineLagRange(std::vector<int>* lo, std::vector<int>* hi) {
  lo->assign(nodes_.size(), -1);
  hi->assign(nodes_.size(), -1);
  std::vector<bool> stepped(nodes_.size(), false);
  for (int r : recurrences_) stepped[size_t(r)] = true;
  auto walk = [&](auto& self, int n, int l, int guard) -> void {
    if (n < 0 || guard > 4096) return;
    int& a = (*lo)[size_t(n)];
    int& b = (*hi)[size_t(n)];
    if (a >= 0 && a <= l && l <= b) return;
    a = a < 0 ? l : std::min(a, l);
    b = std::max(b, l);
    const Node& nd = nodes_[size_t(n)];
    if (nd.readStmt >= 0 || nd.isConst) return;
    if (nd.fwd >= 0) return self(self, nd.fwd, l, guard + 1);
    if (FormerIsOperator(nd.v.nType)) {
      self(self, image_->NodeIndex(FormerNodeOperand(nd.v, 0)), l, guard + 1);
      if (!FormerIsUnary(nd.v.nType)) self(self, image_->NodeIndex(FormerNodeOperand(nd.v, 1)), l, guard + 1);
    }
    for (int a : nd.args) self(self, a, stepped[size_t(n)] ? nd.depth : l, guard + 1);
  };
  for (const auto& line : lines_) walk(walk, line.root, line.lag, 0);
}

// Per node: the one lag it runs at, -1 when it never runs, -2 when it runs at different lags.
std::vector<int> FormerEngine::LineLags() {
  std::vector<int> lo, hi;
  LineLagRange(&lo, &hi);
  for (size_t n = 0; n < lo.size(); ++n)
    if (lo[n] != hi[n]) lo[n] = -2;
  return lo;
}

// An input field whose every reader reads it at the bar it computes (operators, element-wise calls,
// lines) or over a constant window before it (MA, HHV, LLV, REF, and the seeds of the recurrences
// stepped side by side) is read from a window of the last bars: the blocks its readers are at, and
// the window before the oldest.
void FormerEngine::PlanWindows() {
  if (keepFields_ || fieldKeys_.empty()) return;
  std::vector<int> lo, hi;
  LineLagRange(&lo, &hi);
  struct Reads {
    bool ok = true;
    int margin = 0, low = -1, high = -1;
  };
  std::vector<Reads> reads(cols_.size());
  std::vector<bool> stepped(nodes_.size(), false);
  for (int r : recurrences_) stepped[size_t(r)] = true;
  auto fieldCol = [&](int n) {
    if (n < 0) return -1;
    const Node& f = nodes_[size_t(Resolve(n))];
    return (f.v.nType == FORMER_NODE_BAR || f.v.nType == FORMER_NODE_TIME) && !f.isConst ? f.col : -1;
  };
  auto read = [&](int n, int margin, int a, int b) {
    const int c = fieldCol(n);
    if (c < 0 || a < 0) return;
    Reads& r = reads[size_t(c)];
    r.margin = std::max(r.margin, margin);
    r.low = r.low < 0 ? a : std::min(r.low, a);
    r.high = std::max(r.high, b);
  };
  auto unfit = [&](int n) {
    if (const int c = fieldCol(n); c >= 0) reads[size_t(c)].ok = false;
  };
  for (size_t n = 0; n < nodes_.size(); ++n) {
    const Node& nd = nodes_[n];
    if (!nd.planned || nd.fwd >= 0 || nd.isConst || lo[n] < 0) continue;
    if (FormerIsOperator(nd.v.nType)) {
      read(image_->NodeIndex(FormerNodeOperand(nd.v, 0)), 0, lo[n], hi[n]);
      if (!FormerIsUnary(nd.v.nType)) read(image_->NodeIndex(FormerNodeOperand(nd.v, 1)), 0, lo[n], hi[n]);
      continue;
    }
    if (nd.v.nType != FORMER_NODE_CALL) continue;
    const int id = FormerCallField(nd.v, 0);
    for (size_t k = 0; k < nd.args.size(); ++k) {
      const int a = nd.args[k];
      if (fieldCol(a) < 0) continue;
      const Node* w = nd.args.size() >= 2 ? &nodes_[size_t(Resolve(nd.args[1]))] : nullptr;
      const int N = w && w->isConst && !w->live ? FnTrunc(w->value) : 0;
      const bool window = (id == FORMER_FN_MA || id == FORMER_FN_HHV || id == FORMER_FN_LLV || id == FORMER_FN_REF) &&
                          nd.args.size() == 2 && nd.meanOut < 0 && nd.meanFrom < 0 && N > 0;
      if (stepped[n] && k == 0) read(a, std::max(N, 0), nd.depth, nd.depth);
      else if (nd.fused == 2 && k == 0) read(a, 0, lo[n], hi[n]);
      else if (window && k == 0) read(a, N, lo[n], hi[n]);
      else if (ElementWise(nd)) read(a, 0, lo[n], hi[n]);
      else unfit(a);
    }
  }
  for (const auto& line : lines_) {
    if (line.kind == FORMER_LINE_DRAWING) continue;
    read(line.root, 0, line.lag, line.lag);
  }
  for (const int key : fieldKeys_) {
    const int c = fieldCol_[size_t(key)];
    const Reads& r = reads[size_t(c)];
    if (!r.ok || r.low < 0) continue;
    windowOf_[size_t(c)] = int(windows_.size());
    FieldWindow w;
    w.key = key;
    w.margin = r.margin;
    w.span = r.high - r.low + 1;
    windows_.push_back(std::move(w));
  }
}

// A window's bars for a reader of [from, to): filled on from the last bar filled, or again from the
// reader's first bar when that lies elsewhere; the field's column then reads them.
void FormerEngine::FieldBlock(int k, int from, int to) {
  FieldWindow& w = windows_[size_t(k)];
  const int lo = std::max(0, from - w.margin);
  const int room = int(w.ring.Bars());
  if (lo < w.from || lo > w.to || to - w.to > room) w.from = w.to = lo;
  if (to > w.to) {
    double* at = w.ring.At(w.to);
    if (fieldSrc_ != nullptr && fieldFill_ != nullptr) fieldFill_(*fieldSrc_, w.key, w.to, to, at);
    else std::fill(at + w.to, at + to, 0.0);
    w.ring.Copied(w.to, to);
    w.to = to;
    w.from = std::max(w.from, w.to - room);
  }
  colAt_[size_t(fieldCol_[size_t(w.key)])] = w.ring.At(lo);
}

// A stepped recurrence read by one operator or line only, which runs the same block in the same step,
// needs none of its values past the bar before the block: it keeps a block and its last values.
void FormerEngine::PlanCarries(const std::vector<int>& uses, const std::vector<int>& lag, const std::vector<bool>& readBack) {
  for (const int r : recurrences_) {
    const Node& nd = nodes_[size_t(r)];
    if (uses[size_t(r)] != 1 || lag[size_t(r)] != nd.depth || readBack[size_t(nd.col)] || scratchOf_[size_t(nd.col)] >= 0)
      continue;
    scratchOf_[size_t(nd.col)] = int(scratch_.size());
    carryOf_[size_t(r)] = int(carries_.size());
    Carry c;
    c.scratch = int(scratch_.size());
    carries_.push_back(c);
    scratch_.emplace_back();
  }
}

// Bars below n read as never computed until a run writes them: 0 in columns and marks, FLT_MAX in
// value lines, empty drawing records, a constant's value in its column.
void FormerEngine::Extend(int n) {
  n = std::min(n, capacity_);
  // A line kept in its owner's vector is as long as a run needs, whatever the owner did to it.
  for (auto& v : lineValues_)
    if (v.StoredOutside()) v.Extend(size_t(n));
  if (n <= ready_) return;
  for (size_t c = 0; c < cols_.size(); ++c)
    if (scratchOf_[c] < 0 && !FillUnmade(c) && !Windowed(c)) cols_[c].Extend(size_t(n));
  for (auto& m : masks_) m.Extend(size_t(n));
  for (auto& v : lineValues_) v.Extend(size_t(n));
  for (auto& b : lineBytes_) b.Extend(size_t(n));
  for (auto& d : lineDraws_) d.Extend(size_t(n));
  ready_ = n;
}

void FormerEngine::RefreshLive() {
  for (auto& nd : nodes_) {
    if (!nd.live) continue;
    const double v = liveField ? liveField(nd.v.nType, FormerValueInt(nd.v, 0), FormerValueInt(nd.v, 1)) : 0;
    nd.value = v;
  }
  // Constant pseudo-nodes that stand for live fields fill their columns again.
  for (auto& nd : nodes_) {
    if (nd.fill < 0) continue;
    const int r = Resolve(int(&nd - nodes_.data()));
    if (!nodes_[size_t(r)].live) continue;
    cols_[size_t(nd.fill)].Refill(nodes_[size_t(r)].value);
  }
}

void FormerEngine::ReadBack(int s, int from, int to) {
  if (stmtFloats_[size_t(s)] || readUpto_[size_t(s)] >= to) return;
  from = std::max(from, readUpto_[size_t(s)]);
  readUpto_[size_t(s)] = to;
  const int line = stmtLine_[size_t(s)];
  double* out = Column(stmtRead_[size_t(s)]);
  const bool condition = lines_[size_t(line)].kind == FORMER_LINE_CONDITION;
  ReadStored(lineValues_[size_t(line)].data(), condition ? lineBytes_[size_t(line)].data() : nullptr, from, to, out);
}

void FormerEngine::Exec(int n, const uint8_t* mask, int from, int to) {
  if (n < 0) return;
  Node& nd = nodes_[size_t(n)];
  if (nd.readStmt >= 0) {
    ReadBack(nd.readStmt, from, to);
    if (const int line = stmtLine_[size_t(nd.readStmt)]; !LineKept(line)) lineAt_[size_t(line)] = LineAt(line, from);
    return;
  }
  if (nd.fwd >= 0) {
    Exec(nd.fwd, mask, from, to);
    return;
  }
  if (nd.col >= 0 && Windowed(size_t(nd.col))) {
    FieldBlock(windowOf_[size_t(nd.col)], from, to);
    return;
  }
  if (nd.isConst || nd.col < 0 || upto_[size_t(n)] >= to) return;
  // A column is computed once per bar: a node asked again over bars it holds continues past them.
  from = std::max(from, upto_[size_t(n)]);
  upto_[size_t(n)] = to;
  if (const int k = scratchOf_[size_t(nd.col)]; k >= 0) {
    // The scratch holds this block only: bar `from` of the column is its first element.
    colAt_[size_t(nd.col)] = reinterpret_cast<double*>(reinterpret_cast<uintptr_t>(scratch_[size_t(k)].data()) -
                                                       uintptr_t(from) * sizeof(double));
  }
  const int16_t type = nd.v.nType;
  if (FormerIsOperator(type)) {
    const int a = image_->NodeIndex(FormerNodeOperand(nd.v, 0));
    const int b = FormerIsUnary(type) ? -1 : image_->NodeIndex(FormerNodeOperand(nd.v, 1));
    if (b >= 0) EmaPair(Resolve(a), Resolve(b), from, to);
    Exec(a, mask, from, to);
    const Src x = NodeSrc(a);
    const uint8_t* rightMask = mask;
    if (nd.mask1 >= 0) {
      uint8_t* m = masks_[size_t(nd.mask1)].data();
      for (int i = from; i < to; ++i) m[i] = (!mask || mask[i]) && x.At(i) != M;
      rightMask = m;
    }
    double* out = Column(nd.col);
    if (b < 0) {
      RunOperator(type, OperandOf(x), Operand{nullptr, nullptr, 0}, from, to, out);
      return;
    }
    Exec(b, rightMask, from, to);
    RunOperator(type, OperandOf(x), OperandOf(NodeSrc(b)), from, to, out);
    return;
  }
  if (type == FORMER_NODE_CALL) ExecCall(n, mask, from, to);
}

// Two EMA calls of constant periods under one operator step in one loop: each is a chain of
// dependent sub-mul-adds, so two chains side by side take little longer than one.
void FormerEngine::EmaPair(int a, int b, int from, int to) {
  auto ema = [&](int n) {
    const Node& nd = nodes_[size_t(n)];
    return nd.v.nType == FORMER_NODE_CALL && FormerCallField(nd.v, 0) == FORMER_FN_EMA && nd.args.size() >= 2 &&
           !nd.hasCross && upto_[size_t(n)] < to && nodes_[size_t(Resolve(nd.args[1]))].isConst;
  };
  if (a == b || !ema(a) || !ema(b)) return;
  FnEmaJob jobs[2];
  int k = 0;
  for (int n : {a, b}) {
    Node& nd = nodes_[size_t(n)];
    const int start = std::max(from, upto_[size_t(n)]);
    upto_[size_t(n)] = to;
    Exec(nd.args[0], nullptr, start, to);
    Exec(nd.args[1], nullptr, start, to);
    jobs[k++] = FnEmaJob{XCol(nd.args[0]), nodes_[size_t(Resolve(nd.args[1]))].value, nd.L, start, to, Column(nd.col)};
  }
  FnEmaBatch(jobs, 2);
}

// A kernel whose parameter is a plain value: with a parameter that varies it runs at every bar where
// the call runs, over the bars since its previous run, with the parameter's value there.
template <class K>
void FormerEngine::PerBar(const Src& p, const Src& q, const uint8_t* mask, int from, int to, K kernel) {
  if (!p.col && !q.col) {
    kernel(p.value, q.value, from, to);
    return;
  }
  int start = from;
  for (int i = from; i < to; ++i) {
    if (mask && !mask[i]) continue;
    kernel(p.At(i), q.At(i), start, i + 1);
    start = i + 1;
  }
}

void FormerEngine::ExecCall(int n, const uint8_t* mask, int from, int to) {
  Node& nd = nodes_[size_t(n)];
  const int id = FormerCallField(nd.v, 0);
  const int c = int(nd.args.size());
  double* out = Column(nd.col);
  const bool select = id == FORMER_FN_IF || id == FORMER_FN_IFN;
  if (select && c == 3 && nd.mask1 >= 0) {
    Exec(nd.args[0], mask, from, to);
    const Src cond = NodeSrc(nd.args[0]);
    uint8_t* ma = masks_[size_t(nd.mask1)].data();
    uint8_t* mb = masks_[size_t(nd.mask2)].data();
    const bool negate = id == FORMER_FN_IFN;
    for (int i = from; i < to; ++i) {
      const bool run = !mask || mask[i];
      const bool pick = (cond.At(i) == 1) != negate;
      ma[i] = run && pick;
      mb[i] = run && !pick;
    }
    Exec(nd.args[1], ma, from, to);
    Exec(nd.args[2], mb, from, to);
  } else {
    for (int a : nd.args) Exec(a, mask, from, to);
  }
  auto A = [&](int k) { return NodeSrc(nd.args[size_t(k)]); };
  auto X = [&](int k) { return XCol(nd.args[size_t(k)]); };
  auto zero = [&] { std::fill(out + from, out + to, 0.0); };
  const int L = nd.L;

  if (IsWindowFn(id)) {
    if (c < 2) {
      Fail(n, 113);
      zero();
      return;
    }
    const double* x = X(0);
    const FnSeries w = A(1).Series();
    switch (id) {
      case FORMER_FN_MA:
        if (nd.meanFrom >= 0) Exec(nd.meanFrom, mask, from, to);
        else FnMa(x, w, L, from, to, out);
        return;
      case FORMER_FN_EMA:
        PerBar(A(1), Src{}, mask, from, to, [&](double p, double, int s, int e) { FnEma(x, p, L, s, e, out); });
        return;
      case FORMER_FN_EXPMEMA:
      case FORMER_FN_SUM: FnSum(x, w, L, from, to, out); return;
      case FORMER_FN_SMA:
        if (c < 3) {
          Fail(n, 116);
          zero();
          return;
        }
        PerBar(A(1), A(2), mask, from, to, [&](double p, double q, int s, int e) { FnSma(x, p, q, L, s, e, out); });
        return;
      case FORMER_FN_MEMA:
        PerBar(A(1), Src{}, mask, from, to, [&](double p, double, int s, int e) { FnMema(x, p, L, s, e, out); });
        return;
      case FORMER_FN_REF: FnRef(x, w, L, from, to, out); return;
      case FORMER_FN_EXPMA:
        PerBar(A(1), Src{}, mask, from, to, [&](double p, double, int s, int e) { FnExpma(x, p, L, s, e, out); });
        return;
      case FORMER_FN_COUNT: FnCount(x, w, L, from, to, out); return;
      case FORMER_FN_HHV: FnHhv(x, w, L, from, to, out); return;
      case FORMER_FN_LLV: FnLlv(x, w, L, from, to, out); return;
      case FORMER_FN_HHVBARS: FnHhvBars(x, w, L, from, to, out); return;
      case FORMER_FN_LLVBARS: FnLlvBars(x, w, L, from, to, out); return;
      case FORMER_FN_SAR: {
        const float args[3] = {float(A(0).At(from)), float(FnTrunc(A(1).At(from))), c >= 3 ? float(A(2).At(from)) : 0.2f};
        if (!nd.sarSet || std::memcmp(args, nd.sarArgs, sizeof args) != 0 || !sarBars) {
          nd.sar = std::make_unique<CSarCalc>();
          nd.sar->Setup(args[0], int(args[1]), args[2]);
          std::memcpy(nd.sarArgs, args, sizeof args);
          nd.sarSet = true;
          if (sarBars) FnSar(*nd.sar, sarBars, sarDivisor, 0, from, out);
        }
        if (!sarBars) {
          zero();
          return;
        }
        FnSar(*nd.sar, sarBars, sarDivisor, from, to, out);
        return;
      }
      case FORMER_FN_BACKSET: {
        PerBar(A(1), Src{}, mask, from, to, [&](double p, double, int s, int e) {
          earliest_ = std::min(earliest_, FnBackset(x, p, L, s, e, out));
        });
        return;
      }
      case FORMER_FN_AVEDEV: FnDeviation(FnDev::AVEDEV, x, w, L, from, to, out, Mean(nd, to)); return;
      case FORMER_FN_DEVSQ: FnDeviation(FnDev::DEVSQ, x, w, L, from, to, out, Mean(nd, to)); return;
      case FORMER_FN_VARP: FnDeviation(FnDev::VARP, x, w, L, from, to, out, Mean(nd, to)); return;
      case FORMER_FN_VAR: FnDeviation(FnDev::VAR, x, w, L, from, to, out, Mean(nd, to)); return;
      case FORMER_FN_STDP: FnDeviation(FnDev::STDP, x, w, L, from, to, out, Mean(nd, to)); return;
      case FORMER_FN_STD: FnDeviation(FnDev::STD, x, w, L, from, to, out, Mean(nd, to)); return;
      case FORMER_FN_FORCAST: FnRegression(true, x, w, L, from, to, out); return;
      case FORMER_FN_SLOPE: FnRegression(false, x, w, L, from, to, out); return;
      default: Fail(n, 119); zero(); return;
    }
  }
  if (id == FORMER_FN_DMA) {
    if (c != 2) {
      Fail(n, 120);
      zero();
      return;
    }
    FnDma(X(0), A(1).Series(), from, to, out);
    return;
  }
  if (id == FORMER_FN_WINNER || id == FORMER_FN_COST) {
    if (c != 1) {
      Fail(n, 123);
      zero();
      return;
    }
    const FnBarColumns bars{Column(fieldCol_[2]), Column(fieldCol_[3]), Column(fieldCol_[5])};
    const double capital = liveField ? liveField(FORMER_NODE_FINANCE, 7, 0) : 0;
    if (id == FORMER_FN_WINNER) FnWinner(X(0), bars, capital, from, to, out);
    else FnCost(X(0)[0], bars, capital, from, to, out, *nd.cost);
    return;
  }
  if (IsZigFn(id)) {
    if (c < 2) {
      Fail(n, 112);
      zero();
      return;
    }
    double* values = id == FORMER_FN_ZIG ? out : Column(nd.aux);
    const int e = FnZig(X(0), to, XCol(nd.args[1])[0], values, masks_[size_t(nd.marks)].data());
    earliest_ = std::min(earliest_, e);
    if (id == FORMER_FN_ZIG) return;
    double m = 0;
    if (c >= 3) m = XCol(nd.args[2])[0];
    else Fail(n, 133);
    const bool peak = id == FORMER_FN_PEAK || id == FORMER_FN_PEAKBARS;
    FnZigPick(values, masks_[size_t(nd.marks)].data(), peak ? FN_ZIG_PEAK : FN_ZIG_TROUGH,
              id == FORMER_FN_PEAKBARS || id == FORMER_FN_TROUGHBARS, m, std::min(from, e), to, out);
    return;
  }
  if (id >= FORMER_FN_CROSS && id <= FORMER_FN_DOWNNDAY) {
    auto ran = [&]() -> const uint8_t* {
      uint8_t* r = masks_[size_t(nd.mask1)].data();
      for (int i = from; i < to; ++i) r[i] = !mask || mask[i];
      return r;
    };
    switch (id) {
      case FORMER_FN_CROSS:
        if (c == 2) FnCross(X(0), X(1), ran(), from, to, out);
        else zero();
        return;
      case FORMER_FN_LONGCROSS:
        if (c == 3) FnLongCross(X(0), X(1), A(2).Series(), ran(), from, to, out);
        else zero();
        return;
      case FORMER_FN_EXIST:
        if (c == 2) FnExist(X(0), A(1).Series(), from, to, out);
        else zero();
        return;
      case FORMER_FN_EVERY:
        if (c == 2) FnEvery(X(0), A(1).Series(), from, to, out);
        else zero();
        return;
      case FORMER_FN_LAST:
        if (c == 3) FnLast(X(0), A(1).Series(), A(2).Series(), from, to, out);
        else zero();
        return;
      case FORMER_FN_UPNDAY:
        if (c == 2) FnUpNDay(X(0), A(1).Series(), from, to, out);
        else zero();
        return;
      case FORMER_FN_DOWNNDAY:
        if (c == 2) FnDownNDay(X(0), A(1).Series(), from, to, out);
        else zero();
        return;
      default: Fail(n, 126); zero(); return;
    }
  }
  if (c == 3 && select) {
    FnSelect(id == FORMER_FN_IFN, X(0), A(1).Series(), A(2).Series(), from, to, out);
    return;
  }
  if (c == 2) {
    switch (id) {
      case FORMER_FN_SUMBARS: FnSumBars(X(0), A(1).Series(), from, to, out); return;
      case FORMER_FN_FILTER:
        PerBar(A(1), Src{}, mask, from, to, [&](double p, double, int s, int e) { FnFilter(X(0), p, s, e, out); });
        return;
      case FORMER_FN_REFDATE: std::copy(X(0) + from, X(0) + to, out + from); return;
      case FORMER_FN_MAX: FnMax(ElementArg(A(0), 0, from, to), ElementArg(A(1), 1, from, to), from, to, out); return;
      case FORMER_FN_MIN: FnMin(ElementArg(A(0), 0, from, to), ElementArg(A(1), 1, from, to), from, to, out); return;
      case FORMER_FN_POW: FnPow(ElementArg(A(0), 0, from, to), ElementArg(A(1), 1, from, to), from, to, out); return;
      default: break;
    }
  }
  if (c == 1) {
    switch (id) {
      case FORMER_FN_BARSCOUNT: FnBarsCount(X(0), from, to, out); return;
      case FORMER_FN_BARSLAST: FnBarsLast(X(0), from, to, out); return;
      case FORMER_FN_BARSSINCE: FnBarsSince(X(0), from, to, out); return;
      case FORMER_FN_RETRUN: FnFill(-FLT_MAX, from, to, out); return;
      default:
        if (id >= FORMER_FN_SIN && id <= FORMER_FN_SQRT) {
          const Src a = A(0);
          FnMathColumn(FnMath(id - FORMER_FN_SIN), a.floats ? ElementArg(a, 0, from, to).col : X(0), from, to, out);
          return;
        }
        break;
    }
  }
  Fail(n, c == 3 ? 127 : c == 2 ? 128 : c == 1 ? 130 : 131);
  zero();
}

double* FormerEngine::Mean(const Node& nd, int to) {
  if (nd.meanOut < 0) return nullptr;
  upto_[size_t(nd.meanOut)] = to;
  return Column(nodes_[size_t(nd.meanOut)].col);
}

void FormerEngine::RunLine(int l, int from, int to) {
  if (const int u = macdOf_[size_t(l)]; u >= 0) {
    if (macds_[size_t(u)].line[0] == l) RunMacd(u, from, to);
    return;
  }
  const FormerLinePlan& line = lines_[size_t(l)];
  const int first = line.lookback - 1;
  const uint8_t* mask = nullptr;
  if (line.maskCol >= 0) {
    uint8_t* m = masks_[size_t(line.maskCol)].data();
    for (int i = from; i < to; ++i) m[i] = i >= first;
    mask = m;
  }
  if (line.kind == FORMER_LINE_DRAWING) {
    Node& nd = nodes_[size_t(line.root)];
    for (int a : nd.args) Exec(a, mask, from, to);
    ST_FormerDrawRec* out = lineDraws_[size_t(l)].data();
    const int c = int(nd.args.size());
    auto A = [&](int k) { return NodeSrc(nd.args[size_t(k)]).Series(); };
    auto X = [&](int k) { return XCol(nd.args[size_t(k)]); };
    if ((line.drawFn == FORMER_FN_DRAWTEXT || line.drawFn == FORMER_FN_DRAWICON) && c >= 2) {
      FnDrawFlag(X(0), A(1), first, from, to, out);
    } else if (line.drawFn == FORMER_FN_STICKLINE && c >= 3) {
      FnStickLine(X(0), A(1), A(2), first, from, to, out);
    } else if (line.drawFn == FORMER_FN_PARTLINE && c >= 1) {
      FnSeries pairs[2 * FN_PARTLINE_MAX_PAIRS];
      for (int k = 1; k < c && k <= 2 * FN_PARTLINE_MAX_PAIRS; ++k) pairs[k - 1] = A(k);
      FnPartLine(A(0), pairs, std::min(c, 1 + 2 * FN_PARTLINE_MAX_PAIRS), first, from, to, out);
    } else {
      std::memset(out + from, 0, sizeof(ST_FormerDrawRec) * size_t(to - from));
    }
    return;
  }
  const int start = std::max(from, std::min(first, to));
  if (StoreOperatorLine(l, from, start, to) || StoreElementLine(l, from, start, to)) return;
  Exec(line.root, mask, from, to);
  const Src v = NodeSrc(line.root);
  if (line.kind == FORMER_LINE_CONDITION) {
    uint8_t* out = lineBytes_[size_t(l)].data();
    std::fill(out + from, out + start, 0);
    for (int i = start; i < to; ++i) out[i] = v.At(i) == 1;
    return;
  }
  float* out = LineAt(l, from);
  std::fill(out + from, out + start, FLT_MAX);
  // A line that later statements read is read back in the same pass, while its values are in cache.
  const int read = stmtFloats_[size_t(line.stmt)] ? -1 : stmtRead_[size_t(line.stmt)];
  double* back = read >= 0 ? Column(read) : nullptr;
  if (back) std::fill(back + from, back + start, double(FLT_MAX));
  // The bars a batch of recurrences stored while stepping are done.
  int end = to;
  if (laneStored_[size_t(l)].second == to) end = std::max(start, std::min(to, laneStored_[size_t(l)].first));
  laneStored_[size_t(l)] = {0, -1};
  StoreLine(v.col, v.value, start, end, out, back);
  if (back) readUpto_[size_t(line.stmt)] = std::max(readUpto_[size_t(line.stmt)], to);
}

// A value line whose root is an operator that only the line reads, with nothing read back from it,
// is computed straight into its stored floats. Its column is never filled, so a block scratch that
// other operators of the block share does not qualify: the line must be its one reader.
bool FormerEngine::StoreOperatorLine(int l, int from, int start, int to) {
  const FormerLinePlan& line = lines_[size_t(l)];
  const int r = line.root;
  const Node& nd = nodes_[size_t(r)];
  if ((line.kind != FORMER_LINE_VALUE && line.kind != FORMER_LINE_HIDDEN) || line.maskCol >= 0 ||
      !FormerIsOperator(nd.v.nType) || nd.isConst || nd.fwd >= 0 || nd.col < 0 || nd.hasCross || nd.mask1 >= 0 ||
      nd.readStmt >= 0 || scratchOf_[size_t(nd.col)] < 0 || !soleRead_[size_t(r)] || upto_[size_t(r)] >= to ||
      (stmtRead_[size_t(line.stmt)] >= 0 && !stmtFloats_[size_t(line.stmt)]))
    return false;
  upto_[size_t(r)] = to;
  const int a = image_->NodeIndex(FormerNodeOperand(nd.v, 0));
  const int b = FormerIsUnary(nd.v.nType) ? -1 : image_->NodeIndex(FormerNodeOperand(nd.v, 1));
  float* out = LineAt(l, from);
  std::fill(out + from, out + start, FLT_MAX);
  if (b >= 0 && StoreOperatorPair(nd.v.nType, Resolve(a), Resolve(b), from, start, to, out)) return true;
  if (b >= 0) EmaPair(Resolve(a), Resolve(b), from, to);
  Exec(a, nullptr, from, to);
  if (b >= 0) Exec(b, nullptr, from, to);
  RunOperatorStored(nd.v.nType, OperandOf(NodeSrc(a)), b >= 0 ? OperandOf(NodeSrc(b)) : Operand{nullptr, nullptr, 0},
                    start, to, out);
  return true;
}

// (A op B) op' V, V a constant and the inner operator's column read by the outer one only (RSI's
// SMA(..)/SMA(..)*100, MACD's (DIF-DEA)*2): both operators in one pass, the inner one's values never
// stored.
bool FormerEngine::StoreOperatorPair(int16_t outer, int x, int v, int from, int start, int to, float* out) {
  const Node& in = nodes_[size_t(x)];
  const Node& value = nodes_[size_t(v)];
  if (!IsArithmetic(outer) || !value.isConst || value.live || !FormerIsOperator(in.v.nType) || !IsArithmetic(in.v.nType) ||
      in.isConst || in.col < 0 || in.hasCross || in.mask1 >= 0 || in.readStmt >= 0 || scratchOf_[size_t(in.col)] < 0 ||
      !soleRead_[size_t(x)] || upto_[size_t(x)] >= to)
    return false;
  upto_[size_t(x)] = to;
  const int a = image_->NodeIndex(FormerNodeOperand(in.v, 0));
  const int b = image_->NodeIndex(FormerNodeOperand(in.v, 1));
  EmaPair(Resolve(a), Resolve(b), from, to);
  Exec(a, nullptr, from, to);
  Exec(b, nullptr, from, to);
  RunOperatorPairStored(in.v.nType, outer, OperandOf(NodeSrc(a)), OperandOf(NodeSrc(b)), value.value, start, to, out);
  return true;
}

// A value line whose root is MAX, MIN or ABS that only the line reads, with nothing read back from it,
// is computed straight into its stored floats from its arguments (a line's floats read where they are).
bool FormerEngine::StoreElementLine(int l, int from, int start, int to) {
  const FormerLinePlan& line = lines_[size_t(l)];
  const int r = line.root;
  const Node& nd = nodes_[size_t(r)];
  if ((line.kind != FORMER_LINE_VALUE && line.kind != FORMER_LINE_HIDDEN) || line.maskCol >= 0 || !ElementWise(nd) ||
      nd.isConst || nd.col < 0 || nd.hasCross || scratchOf_[size_t(nd.col)] < 0 || !soleRead_[size_t(r)] ||
      upto_[size_t(r)] >= to ||
      (stmtRead_[size_t(line.stmt)] >= 0 && !stmtFloats_[size_t(line.stmt)]))
    return false;
  const int fn = FormerCallField(nd.v, 0);
  if (fn != FORMER_FN_MAX && fn != FORMER_FN_MIN && fn != FORMER_FN_ABS) return false;
  upto_[size_t(r)] = to;
  for (int a : nd.args) Exec(a, nullptr, from, to);
  float* out = LineAt(l, from);
  std::fill(out + from, out + start, FLT_MAX);
  const Operand x = OperandOf(NodeSrc(nd.args[0]));
  const Operand y = nd.args.size() > 1 ? OperandOf(NodeSrc(nd.args[1])) : Operand{nullptr, nullptr, 0};
  RunElementStored(fn, x, y, start, to, out);
  return true;
}

// DIF:EMA(X,A)-EMA(Y,B); DEA:EMA(DIF,C); MACD:(DIF-DEA)*K, three value or hidden lines in that order
// with A, B, C and K constants, each call and operator read only where the three statements read it:
// the three lines are computed in one loop, their calls' running values never stored. The three run
// at the first line's lag (the calls are not stepped side by side with the other recurrences), and the
// lines and recurrences reading them take their lags from theirs as from any line's.
void FormerEngine::PlanMacds() {
  macds_.clear();
  macdOf_.assign(lines_.size(), -1);
  if (!blockable_) return;
  std::vector<int> uses(nodes_.size(), 0);
  auto use = [&](int n) {
    if (n >= 0) ++uses[size_t(Resolve(n))];
  };
  for (const Node& nd : nodes_) {
    if (nd.fwd >= 0 || !nd.planned) continue;
    if (FormerIsOperator(nd.v.nType) && nd.col >= 0 && !nd.isConst) {
      use(image_->NodeIndex(FormerNodeOperand(nd.v, 0)));
      if (!FormerIsUnary(nd.v.nType)) use(image_->NodeIndex(FormerNodeOperand(nd.v, 1)));
    }
    for (int a : nd.args) use(a);
  }
  for (const auto& line : lines_)
    if (line.kind != FORMER_LINE_DRAWING) use(line.root);
  // A node of the shape: computed here, read once.
  auto own = [&](int n) {
    const Node& nd = nodes_[size_t(n)];
    return nd.planned && nd.fwd < 0 && !nd.isConst && nd.col >= 0 && !nd.hasCross && nd.mask1 < 0 && nd.readStmt < 0 &&
           uses[size_t(n)] == 1;
  };
  auto constant = [&](int n) {
    const Node& nd = nodes_[size_t(Resolve(n))];
    return nd.isConst && !nd.live;
  };
  auto period = [&](int call) {
    const Node& nd = nodes_[size_t(call)];
    return constant(nd.args[1]) ? FnTrunc(nodes_[size_t(Resolve(nd.args[1]))].value) : 0;
  };
  auto ema = [&](int n) {
    const Node& nd = nodes_[size_t(n)];
    return own(n) && nd.v.nType == FORMER_NODE_CALL && FormerCallField(nd.v, 0) == FORMER_FN_EMA && nd.args.size() == 2 &&
           period(n) > 0;
  };
  auto op = [&](int n, int16_t type) {
    const Node& nd = nodes_[size_t(n)];
    return own(n) && nd.v.nType == type;
  };
  auto operand = [&](int n, int k) { return image_->NodeIndex(FormerNodeOperand(nodes_[size_t(n)].v, k)); };
  auto readsLine = [&](int n, int l) {
    return n >= 0 && nodes_[size_t(n)].fwd < 0 && nodes_[size_t(n)].readStmt == lines_[size_t(l)].stmt;
  };
  auto valueLine = [&](int l) {
    const FormerLinePlan& line = lines_[size_t(l)];
    return macdOf_[size_t(l)] < 0 && line.maskCol < 0 &&
           (line.kind == FORMER_LINE_VALUE || line.kind == FORMER_LINE_HIDDEN);
  };
  const int count = LineCount();
  for (int l0 = 0; l0 < count; ++l0) {
    const int r0 = lines_[size_t(l0)].root;
    if (!valueLine(l0) || !op(r0, FORMER_OP_SUB)) continue;
    const int a = Resolve(operand(r0, 0)), b = Resolve(operand(r0, 1));
    if (a == b || !ema(a) || !ema(b)) continue;
    const int x = nodes_[size_t(a)].args[0], y = nodes_[size_t(b)].args[0];
    const Node& nx = nodes_[size_t(Resolve(x))];
    const Node& ny = nodes_[size_t(Resolve(y))];
    if (nx.isConst || ny.isConst || nx.hasCross || ny.hasCross) continue;
    for (int l1 = l0 + 1; l1 < count; ++l1) {
      const int r1 = lines_[size_t(l1)].root;
      if (!valueLine(l1) || !ema(r1) || !readsLine(nodes_[size_t(r1)].args[0], l0)) continue;
      for (int l2 = l1 + 1; l2 < count; ++l2) {
        const int r2 = lines_[size_t(l2)].root;
        if (!valueLine(l2) || !op(r2, FORMER_OP_MUL) || !constant(operand(r2, 1))) continue;
        const int d = Resolve(operand(r2, 0));
        if (!op(d, FORMER_OP_SUB) || !readsLine(operand(d, 0), l0) || !readsLine(operand(d, 1), l1)) continue;
        MacdUnit m;
        m.line[0] = l0, m.line[1] = l1, m.line[2] = l2;
        m.x = x, m.y = y;
        const int calls[3] = {a, b, r1};
        for (int k = 0; k < 3; ++k) {
          m.calls.n[k] = period(calls[k]);
          m.calls.L[k] = nodes_[size_t(calls[k])].L;
          m.calls.first[k] = lines_[size_t(m.line[k])].lookback - 1;
        }
        m.calls.k = nodes_[size_t(Resolve(operand(r2, 1)))].value;
        for (int n : {r0, r1, r2, d}) nodes_[size_t(n)].fused = 1;
        nodes_[size_t(a)].fused = nodes_[size_t(b)].fused = 2;
        for (int l : m.line) macdOf_[size_t(l)] = int(macds_.size());
        macds_.push_back(m);
        break;
      }
      if (macdOf_[size_t(l0)] >= 0) break;
    }
  }
}

// A MACD-shaped unit's three lines over [from, to), continuing from the calls' values after bar
// from - 1 (kept from the block before, or in the tail at a run's first block).
void FormerEngine::RunMacd(int u, int from, int to) {
  MacdUnit& m = macds_[size_t(u)];
  Exec(m.x, nullptr, from, to);
  Exec(m.y, nullptr, from, to);
  if (m.next != from) m.state = from > 0 ? m.tail[(from - 1) % FN_MACD_TAIL] : FnMacdState{};
  // Only the blocks that reach the run's last bars keep their values.
  const bool keep = to + FN_MACD_TAIL > runTo_;
  FnMacd(m.calls, XCol(m.x), XCol(m.y), from, to, &m.state, LineAt(m.line[0], from), LineAt(m.line[1], from),
         LineAt(m.line[2], from), keep ? m.tail : nullptr);
  m.next = to;
  const int kept = keep ? std::max(from, to - FN_MACD_TAIL) : to;
  if (kept != m.end) m.begin = kept;
  m.end = to;
  m.begin = std::max(m.begin, m.end - FN_MACD_TAIL);
}

int FormerEngine::Run(int from, int to) {
  if (!image_ || from < 0 || from >= to || to > capacity_) return to;
  std::fill(laneStored_.begin(), laneStored_.end(), std::pair<int, int>{0, -1});
  Extend(to);
  RefreshLive();
  // The bars may have changed since the last run: windows are filled again.
  for (FieldWindow& w : windows_) w.from = w.to = 0;
  earliest_ = from;
  runTo_ = to;
  if (blockable_) {
    from = CarriedFrom(from);
    // Every kernel continues from its own column below the range, so the range runs in blocks that
    // keep a block's columns in cache from one node to the next. A line runs `lag` blocks behind the
    // first, one block per recurrence on its longest path, so that at each step the recurrences of
    // different lines have all their inputs and step side by side.
    std::fill(upto_.begin(), upto_.end(), from);
    std::fill(readUpto_.begin(), readUpto_.end(), from);
    // Blocks start at multiples of the block's bars (the first at from), as lines kept in blocks
    // store them.
    const int first = from / blockBars_;
    const int blocks = (to - 1) / blockBars_ - first + 1;
    for (int t = 0; t < blocks + maxLag_; ++t) {
      auto range = [&](int lag, int* b, int* e) {
        const int k = t - lag;
        if (k < 0 || k >= blocks) return false;
        *b = std::max(from, (first + k) * blockBars_);
        *e = std::min((first + k + 1) * blockBars_, to);
        return true;
      };
      RunRecurrences(range);
      for (int l = 0; l < LineCount(); ++l) {
        int b, e;
        if (range(lines_[size_t(l)].lag, &b, &e)) RunLine(l, b, e);
      }
    }
    return from;
  }
  for (;;) {
    const int start = earliest_;
    std::fill(upto_.begin(), upto_.end(), start);
    std::fill(readUpto_.begin(), readUpto_.end(), start);
    for (int l = 0; l < LineCount(); ++l) RunLine(l, start, to);
    if (earliest_ >= start) break;
  }
  return earliest_;
}

template <class Range>
void FormerEngine::RunRecurrences(Range range) {
  constexpr int kLanes = 8;
  FnEmaJob ema[kLanes];
  FnSmaJob sma[kLanes];
  int nEma = 0, nSma = 0;
  for (const int r : recurrences_) {
    Node& nd = nodes_[size_t(r)];
    int b, e;
    if (!range(nd.depth, &b, &e) || upto_[size_t(r)] >= e) continue;
    b = std::max(b, upto_[size_t(r)]);
    upto_[size_t(r)] = e;
    for (int a : nd.args) Exec(a, nullptr, b, e);
    const double n = nodes_[size_t(Resolve(nd.args[1]))].value;
    const double* x = LaneInput(r, b, e);
    double* out = carryOf_[size_t(r)] >= 0 ? CarriedBlock(r, b, e) : Column(nd.col);
    // The line of the call is stored as the lanes step, past the call's seed.
    float* line = nullptr;
    if (const int l = laneLine_[size_t(r)]; l >= 0) {
      line = LineAt(l, b);
      laneStored_[size_t(l)] = {FnTrunc(n) > 0 ? std::min(e, std::max(b, std::max(nd.L, 1))) : e, e};
    }
    if (FormerCallField(nd.v, 0) == FORMER_FN_EMA) {
      ema[nEma++] = FnEmaJob{x, n, nd.L, b, e, out, line};
      if (nEma == kLanes) FnEmaBatch(ema, nEma), nEma = 0;
    } else {
      const double m = nodes_[size_t(Resolve(nd.args[2]))].value;
      sma[nSma++] = FnSmaJob{x, n, m, nd.L, b, e, out, line};
      if (nSma == kLanes) FnSmaBatch(sma, nSma), nSma = 0;
    }
  }
  if (nEma > 0) FnEmaBatch(ema, nEma);
  if (nSma > 0) FnSmaBatch(sma, nSma);
  KeepCarried();
}

// A run continues the carried recurrences from their kept values at the bar before `from`; when one
// has not kept that bar, or a seed window reading a line kept in blocks may lie before `from`, the run
// starts again from bar 0.
int FormerEngine::CarriedFrom(int from) {
  // A recurrence's seed may read a line kept in blocks before from.
  if (from <= ringSeedBar_) from = 0;
  for (const Carry& c : carries_)
    if (from > 0 && !(from > c.begin && from <= c.end)) from = 0;
  for (const MacdUnit& m : macds_)
    if (from > 0 && !(from > m.begin && from <= m.end)) from = 0;
  for (Carry& c : carries_) {
    c.end = from;
    if (from == 0) c.begin = 0;
  }
  for (MacdUnit& m : macds_) {
    m.end = from;
    if (from == 0) m.begin = 0;
    m.next = -1;
  }
  return from;
}

// The block [b, e) of a carried recurrence, with the value at b - 1 it continues from before it.
double* FormerEngine::CarriedBlock(int r, int b, int e) {
  Carry& c = carries_[size_t(carryOf_[size_t(r)])];
  double* s = scratch_[size_t(c.scratch)].data();
  s[0] = b > c.begin && b <= c.end ? c.tail[(b - 1) % kCarryBars] : 0;
  c.ranFrom = b;
  c.ranTo = e;
  double* at = reinterpret_cast<double*>(reinterpret_cast<uintptr_t>(s + 1) - uintptr_t(b) * sizeof(double));
  colAt_[size_t(nodes_[size_t(r)].col)] = at;
  return at;
}

// After a step: the last bars each carried recurrence computed join its kept values.
void FormerEngine::KeepCarried() {
  for (Carry& c : carries_) {
    if (c.ranFrom < 0) continue;
    const double* at = reinterpret_cast<const double*>(reinterpret_cast<uintptr_t>(scratch_[size_t(c.scratch)].data() + 1) -
                                                       uintptr_t(c.ranFrom) * sizeof(double));
    if (c.end != c.ranFrom) c.begin = c.end = c.ranFrom;
    for (int i = std::max(c.ranFrom, c.ranTo - kCarryBars); i < c.ranTo; ++i) c.tail[i % kCarryBars] = at[i];
    c.end = c.ranTo;
    c.begin = std::max(c.begin, c.end - kCarryBars);
    c.ranFrom = -1;
  }
}

bool FormerEngine::Batchable(int n) const {
  const Node& nd = nodes_[size_t(n)];
  if (nd.v.nType != FORMER_NODE_CALL || nd.fwd >= 0 || nd.col < 0 || nd.hasCross || nd.fused) return false;
  const int id = FormerCallField(nd.v, 0);
  const size_t c = id == FORMER_FN_EMA ? 2 : id == FORMER_FN_SMA ? 3 : 0;
  if (c == 0 || nd.args.size() != c) return false;
  for (size_t k = 1; k < c; ++k)
    if (!nodes_[size_t(Resolve(nd.args[k]))].isConst) return false;
  return true;
}

int FormerEngine::Depth(int n, int guard) {
  if (n < 0 || guard > 4096) return 0;
  Node& nd = nodes_[size_t(n)];
  if (nd.depth >= 0) return nd.depth;
  int d = 0;
  if (nd.readStmt >= 0) {
    d = lines_[size_t(stmtLine_[size_t(nd.readStmt)])].lag;
  } else if (nd.fwd >= 0) {
    d = Depth(nd.fwd, guard + 1);
  } else if (FormerIsOperator(nd.v.nType) && !nd.isConst) {
    d = Depth(image_->NodeIndex(FormerNodeOperand(nd.v, 0)), guard + 1);
    if (!FormerIsUnary(nd.v.nType)) d = std::max(d, Depth(image_->NodeIndex(FormerNodeOperand(nd.v, 1)), guard + 1));
  } else if (nd.v.nType == FORMER_NODE_CALL) {
    for (int a : nd.args) d = std::max(d, Depth(a, guard + 1));
    if (Batchable(n)) d += 1;
  }
  return nd.depth = d;
}

void FormerEngine::PlanPipeline() {
  recurrences_.clear();
  maxLag_ = 0;
  const bool pipelined = blockable_ && masks_.empty();
  for (auto& line : lines_) {
    line.lag = 0;
    if (!pipelined) continue;
    line.lag = Depth(line.root, 0);
    if (line.kind == FORMER_LINE_DRAWING)
      for (int a : nodes_[size_t(line.root)].args) line.lag = std::max(line.lag, Depth(a, 0));
    maxLag_ = std::max(maxLag_, line.lag);
  }
  if (!pipelined) return;
  for (int n = 0; n < int(nodes_.size()); ++n)
    if (nodes_[size_t(n)].depth > 0 && Batchable(n)) recurrences_.push_back(n);
}

// A value line whose root is a recurrence stepped side by side, that nothing reads back as doubles, is
// stored by the batch as it steps past the call's seed (the bars before are stored as any line's).
void FormerEngine::PlanLaneLines() {
  laneLine_.assign(nodes_.size(), -1);
  laneStored_.assign(lines_.size(), {0, -1});
  for (int l = 0; l < LineCount(); ++l) {
    const FormerLinePlan& line = lines_[size_t(l)];
    const int r = Resolve(line.root);
    if ((line.kind != FORMER_LINE_VALUE && line.kind != FORMER_LINE_HIDDEN) || line.maskCol >= 0 || r < 0 ||
        laneLine_[size_t(r)] >= 0 || (stmtRead_[size_t(line.stmt)] >= 0 && !stmtFloats_[size_t(line.stmt)]) ||
        std::find(recurrences_.begin(), recurrences_.end(), r) == recurrences_.end() || nodes_[size_t(r)].L < line.lookback)
      continue;
    laneLine_[size_t(r)] = l;
  }
}

// MA(X, N) beside STD(X, N) or another statistic of the same window: the statistic's window means are
// MA's values (summed in the same order), so MA takes them from that call instead of summing again.
void FormerEngine::ShareWindowMeans() {
  for (auto& ma : nodes_) {
    if (ma.v.nType != FORMER_NODE_CALL || FormerCallField(ma.v, 0) != FORMER_FN_MA || ma.fwd >= 0 || ma.col < 0 ||
        ma.hasCross || ma.args.size() != 2 || !nodes_[size_t(Resolve(ma.args[1]))].isConst)
      continue;
    for (int m = 0; m < int(nodes_.size()); ++m) {
      Node& dev = nodes_[size_t(m)];
      if (dev.v.nType != FORMER_NODE_CALL || dev.fwd >= 0 || dev.col < 0 || dev.hasCross || dev.meanOut >= 0 ||
          dev.callKey != ma.callKey)
        continue;
      const int id = FormerCallField(dev.v, 0);
      if (id < FORMER_FN_AVEDEV || id > FORMER_FN_STD) continue;
      dev.meanOut = int(&ma - nodes_.data());
      ma.meanFrom = m;
      break;
    }
  }
}
