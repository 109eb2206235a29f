/*
 * Works out one cell of a composite field from the formula its item names. Calc finds the compiled
 * image, copies the item's parameters and has EvalFieldNode walk the tree of the first written
 * statement, with Leaf and CallValue supplying quotes, other items' values and function results.
 * The result goes into the cell's value array, where later formulas can read it by name. m_cell
 * and m_params hold the current cell's state and the two stacks are shared by every walk, so one
 * evaluator handles one cell at a time.
 */
#include "formula/composite_field_eval.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "formula/analysis.h"
#include "formula/store.h"

namespace {

// FLT_MAX converts to double exactly, so comparing with == and != is reliable.
constexpr double kNone = FLT_MAX;
constexpr int kLogPosition = 300;

std::string FieldText(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

bool IsPriceCode(int code) { return (code >= 4 && code <= 7) || code == 12 || code == 13; }

}  // namespace

// Logs each code once per item for as long as m_logged keeps the pair, so a cell that is
// recalculated often does not flood the log.
void CCompositeFieldEval::Error(int code, int level) {
  const void* item = m_cell.field != nullptr ? static_cast<const void*>(m_cell.field->items + m_cell.item) : nullptr;
  if (!m_logged.insert({item, code}).second) return;
  FormerErrorLog(level, kLogPosition, code, nullptr);
}

// Returns kNone for a bad cell or a formula without a written statement, and NaN when the formula
// or its image cannot be found.
double CCompositeFieldEval::Calc(const CFormerStore& store, const CompositeCell& cell) {
  m_cell = cell;
  if (cell.field == nullptr || cell.item < 0 || cell.item >= COMPOSITE_ITEMS) return kNone;
  const ST_CompositeFieldItem item = cell.field->Item(cell.item);
  // Cleared before evaluation, so a formula that refers to its own item reads 0, and 0 also
  // remains when no value comes out.
  cell.values[cell.item] = 0;
  const int index = store.FindFormer(FieldText(item.szFormula, sizeof item.szFormula));
  // The shared pointer keeps the image alive for the whole walk.
  std::shared_ptr<const FormerImage> image = index >= 0 ? store.GetFormerImage(index) : nullptr;
  if (image == nullptr) return NAN;
  std::memcpy(m_params, item.params, sizeof m_params);
  // The first statement the formula wrote: the compiler's statements for call arguments come first
  // but are no column of their own.
  const ST_FormerBody h = image->Header();
  int first = 0;
  while (first < h.nStmts && image->Stmt(first).nKind == FORMER_STMT_VAR && image->Stmt(first).nName < 0) ++first;
  if (first >= h.nStmts) return kNone;
  const double v = EvalFieldNode(*image, image->NodeIndex(image->Stmt(first).dwTree));
  if (v != kNone) cell.values[cell.item] = v;
  return v;
}

double CCompositeFieldEval::GetFieldQuote(int code, int leg) const {
  if (leg < 0 || leg > 4 || m_quotes == nullptr || m_cell.keys == nullptr) return 0;
  // Legs 0 and 1 both mean the first key; legs 2, 3 and 4 take keys 1, 2 and 3.
  const ST_ContractKey& key = m_cell.keys[leg <= 1 ? 0 : leg - 1];
  if (key.market == 0) return 0;
  switch (code) {
    case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 12: case 13: case 14: case 15: break;
    default: return 0;
  }
  const double v = m_quotes(key, code);
  // A zero quote for one of the price codes is replaced by field 3: code 5 falls back to it, while
  // code 8 stays 0.
  return v == 0 && IsPriceCode(code) ? m_quotes(key, 3) : v;
}

// Reads whatever the cell's array holds at that moment, so an item's result is current only if it
// was calculated before the one that refers to it. When names repeat, the first item wins.
double CCompositeFieldEval::GetCompositeValue(const char* name, int leg) const {
  if (leg > 3 || m_cell.field == nullptr) return 0;
  const int count = m_cell.field->ItemCount();
  for (int i = 0; i < count && i < COMPOSITE_ITEMS; ++i) {
    const ST_CompositeFieldItem item = m_cell.field->Item(i);
    if (FieldText(item.szFormula, sizeof item.szFormula) == name) return m_cell.values[i];
  }
  return 0;
}

double CCompositeFieldEval::Leaf(const FormerImage& image, const ST_FormerNode& node) {
  switch (node.nType) {
    case FORMER_NODE_NUMBER: return FormerValueNumber(node);
    case FORMER_NODE_PARAM: {
      const int k = FormerValueInt(node, 0);
      return k >= 0 && k < COMPOSITE_PARAMS ? double(m_params[k]) : 0;
    }
    case FORMER_NODE_REAL_HQ: return GetFieldQuote(FormerValueInt(node, 0), FormerValueInt(node, 1));
    case FORMER_NODE_COMPOSITE: return GetCompositeValue(image.PoolText(FormerValueInt(node, 0)), FormerValueInt(node, 1));
    case FORMER_NODE_CALL: return CallValue(image, node);
    default:
      Error(150);
      return 0;
  }
}

// Accepts only plain leaves as arguments. A call or an expression is logged and counts as 0, so
// Leaf and CallValue cannot recurse more than one call deep.
double CCompositeFieldEval::EvalFieldArg(const FormerImage& image, const ST_FormerNode& call, int k) {
  const int first = FormerCallField(call, 1), last = FormerCallField(call, 2);
  if (first < 0 || k < 0 || first + k > last) {
    Error(153);
    return 0;
  }
  const ST_FormerArg a = image.Arg(first + k);
  switch (a.nType) {
    case FORMER_NODE_NUMBER:
    case FORMER_NODE_PARAM:
    case FORMER_NODE_REAL_HQ:
    case FORMER_NODE_COMPOSITE: return Leaf(image, a);
    default:
      Error(155, 200);
      return 0;
  }
}

double CCompositeFieldEval::CallValue(const FormerImage& image, const ST_FormerNode& node) {
  const int first = FormerCallField(node, 1), last = FormerCallField(node, 2);
  // The argument range includes both ends: first = 4 and last = 5 make two arguments. A negative
  // first means there are none.
  const int k = first < 0 ? 0 : last - first + 1;
  if (k <= 0) return 0;
  if (k > 2) {
    Error(140);
    return 0;
  }
  const int id = FormerCallField(node, 0);
  if (k == 1) {
    // Results outside a function's domain are not caught: the square root of -1 goes on as NaN.
    const double x = EvalFieldArg(image, node, 0);
    switch (id) {
      case FORMER_FN_SIN: return std::sin(x);
      case FORMER_FN_COS: return std::cos(x);
      case FORMER_FN_TAN: return std::tan(x);
      case FORMER_FN_ASIN: return std::asin(x);
      case FORMER_FN_ACOS: return std::acos(x);
      case FORMER_FN_ATAN: return std::atan2(x, 1.0);
      case FORMER_FN_EXP: return std::exp(x);
      case FORMER_FN_LN: return std::log(x);
      case FORMER_FN_LOG: return std::log10(x);
      case FORMER_FN_ABS: return std::fabs(x);
      case FORMER_FN_SQRT: return std::sqrt(x);
      default: return 0;
    }
  }
  const double a = EvalFieldArg(image, node, 0), b = EvalFieldArg(image, node, 1);
  switch (id) {
    case FORMER_FN_MAX: return a >= b ? a : b;
    case FORMER_FN_MIN: return a > b ? b : a;
    case FORMER_FN_POW: return std::pow(a, b);
    default: return 0;
  }
}

// Walks the tree with its own stack instead of recursion. An operator is met twice: first to push
// its operands, then to combine their values from m_values.
double CCompositeFieldEval::EvalFieldNode(const FormerImage& image, int root) {
  if (m_cell.field == nullptr || root < 0) return kNone;
  m_stack.clear();
  m_values.clear();
  // The node table's place is read once: every node of the walk is a load from it.
  const ST_FormerBody h = image.Header();
  const size_t at = image.NodesAt();
  const int count = h.nNodes;
  if (root >= count) return kNone;
  const uint8_t* nodes = image.block.data() + at;
  // Turns an operand's byte address within the image block into a node index; an address before
  // the table, between two nodes or past the end gives -1.
  auto index = [&](uint32_t address) -> int {
    if (address < at || (address - at) % sizeof(ST_FormerNode) != 0) return -1;
    const size_t i = (address - at) / sizeof(ST_FormerNode);
    return i < size_t(count) ? int(i) : -1;
  };
  m_stack.push_back({root, false});
  while (!m_stack.empty()) {
    const Frame f = m_stack.back();
    const ST_FormerNode node = LoadLE<ST_FormerNode>(nodes + sizeof(ST_FormerNode) * size_t(f.node));
    if (!FormerIsOperator(node.nType)) {
      m_stack.pop_back();
      m_values.push_back(Leaf(image, node));
      continue;
    }
    const bool unary = FormerIsUnary(node.nType);
    // Operands come after their node, so every walk down ends; a missing left operand has no value,
    // a missing right one is 0.
    const int left = index(FormerNodeOperand(node, 0));
    const int right = unary ? -1 : index(FormerNodeOperand(node, 1));
    const bool hasLeft = left > f.node, hasRight = right > f.node;
    if (!f.expanded) {
      m_stack.back().expanded = true;
      // The right operand is pushed first so that the left one is evaluated first. For 7 - 2 the
      // values end up as 7, 2, and the pops below take y = 2 before x = 7.
      if (hasRight) m_stack.push_back({right, false});
      if (hasLeft) m_stack.push_back({left, false});
      continue;
    }
    m_stack.pop_back();
    double y = 0, x = kNone;
    if (hasRight) {
      y = m_values.back();
      m_values.pop_back();
    }
    if (hasLeft) {
      x = m_values.back();
      m_values.pop_back();
    }
    double v;
    // A missing value spreads upwards through every operator. A unary node keeps y = 0, so only
    // its one operand counts here.
    if (x == kNone || y == kNone) {
      v = kNone;
    } else {
      switch (node.nType) {
        case FORMER_NODE_NEG: v = -x; break;
        case FORMER_NODE_NOT: v = x == 0 ? 1 : 0; break;
        case FORMER_OP_ADD: v = x + y; break;
        case FORMER_OP_SUB: v = x - y; break;
        case FORMER_OP_MUL: v = x * y; break;
        // Division by zero gives 0 instead of infinity.
        case FORMER_OP_DIV: v = y == 0 ? 0 : x / y; break;
        // AND and OR count only exactly 1 as true, so 2 AND 1 is 0, whereas NOT turns any value
        // other than 0 into 0.
        case FORMER_OP_AND: v = x == 1 && y == 1 ? 1 : 0; break;
        case FORMER_OP_OR: v = x == 1 || y == 1 ? 1 : 0; break;
        case FORMER_OP_EQ: v = x == y; break;
        case FORMER_OP_GT: v = x > y; break;
        case FORMER_OP_LT: v = x < y; break;
        case FORMER_OP_GE: v = x >= y; break;
        case FORMER_OP_LE: v = x <= y; break;
        default:
          Error(138);
          v = 0;
          break;
      }
    }
    m_values.push_back(v);
  }
  return m_values.empty() ? kNone : m_values.back();
}
