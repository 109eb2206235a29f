/*
 * Builds, checks, moves and prints a formula image: one block holding a fixed header followed by
 * packed tables of arguments, pool text, attributes, statements and nodes. No table position is
 * trusted from the header; LayoutOf derives them all from the header's counts, and the accessors,
 * the checker, the relocator and the dump share that arithmetic. Statements and operator nodes
 * refer to nodes by 32-bit address, counted from a base, while arguments, attributes and pool text
 * are referred to by index or offset. FormerImage works with base 0, so an address there is an
 * offset into its block. The indexed accessors do no range checks, so an index must already be
 * known to lie within the header's counts.
 */
#include "formula/image.h"

#include <cfloat>
#include <cstdio>
#include <vector>

namespace {

// Table positions from the counts of a header whose counts are not negative.
struct Layout {
  // Byte offsets from the start of the block; end is also the length of the whole image.
  size_t args, pool, attrs, stmts, nodes, end;
};

// Each table starts where the one before it ends, with no padding. The pool can have any byte
// length, so the tables after it may start at unaligned offsets, which is why records are copied
// out with LoadLE and not reached through a cast pointer. A negative count would turn into a huge
// size_t here, so callers that take unchecked counts must reject those first.
Layout LayoutOf(const ST_FormerBody& h) {
  Layout l;
  l.args = sizeof(ST_FormerBody);
  l.pool = l.args + sizeof(ST_FormerArg) * size_t(h.nArgs);
  l.attrs = l.pool + size_t(h.nPool);
  l.stmts = l.attrs + sizeof(ST_FormerAttr) * size_t(h.nAttrs);
  l.nodes = l.stmts + sizeof(ST_FormerStmt) * size_t(h.nStmts);
  l.end = l.nodes + sizeof(ST_FormerNode) * size_t(h.nNodes);
  return l;
}

bool KnownLeaf(int16_t t) {
  switch (t) {
    case FORMER_NODE_NUMBER: case FORMER_NODE_VAR: case FORMER_NODE_PARAM: case FORMER_NODE_STRING:
    case FORMER_NODE_BAR: case FORMER_NODE_TIME: case FORMER_NODE_INDEX: case FORMER_NODE_REAL_HQ:
    case FORMER_NODE_FINANCE: case FORMER_NODE_COMPOSITE:
      return true;
    default:
      return false;
  }
}

// The range test relies on the numeric order of the constants from FORMER_OP_AND to
// FORMER_NODE_NOT; a code inserted between them is accepted here without further change.
bool KnownOperator(int16_t t) {
  return t == FORMER_OP_MUL || t == FORMER_OP_ADD || t == FORMER_OP_SUB || t == FORMER_OP_DIV ||
         (t >= FORMER_OP_AND && t <= FORMER_NODE_NOT);
}

// Text is valid only if its terminating zero also lies inside the pool, so reading it as a C
// string cannot run into the attribute table. An empty pool rejects every offset.
bool PoolTextOk(const uint8_t* pool, int poolLen, int32_t offset) {
  if (offset < 0 || offset >= poolLen) return false;
  return std::memchr(pool + offset, 0, size_t(poolLen - offset)) != nullptr;
}

}  // namespace

ST_FormerValue MakeFormerNumber(double d) {
  ST_FormerValue v{};
  v.nType = FORMER_NODE_NUMBER;
  StoreLE(v.abData, d);
  return v;
}

ST_FormerValue MakeFormerInts(int16_t type, int32_t first, int32_t second) {
  ST_FormerValue v{};
  v.nType = type;
  StoreLE(v.abData, first);
  StoreLE(v.abData + 4, second);
  return v;
}

void ResetFormerBody(ST_FormerBody* body) {
  std::memset(body, 0, sizeof *body);
  // These defaults are not zero, so they have to follow the memset.
  for (auto& p : body->aParams) p.fValue = FLT_MAX;
  body->cDecimals = ' ';
}

// Counting stops at the first name that is empty or starts with a space, so parameters after a gap
// are not counted: names "A", "", "B" give 1.
int GetFormerParamCount(const ST_FormerBody& body) {
  int n = 0;
  while (n < FORMER_MAX_PARAMS && body.aParams[n].szName[0] != '\0' && body.aParams[n].szName[0] != ' ') ++n;
  return n;
}

// A result of 0 marks a negative count; it cannot be a real length, because even an image with
// empty tables contains the header.
size_t FormerImageLength(const ST_FormerBody& h) {
  if (h.nArgs < 0 || h.nPool < 0 || h.nAttrs < 0 || h.nStmts < 0 || h.nNodes < 0) return 0;
  return LayoutOf(h).end;
}

// Copies the header out, so changing the result leaves the block alone. The block must already
// hold at least a whole header.
ST_FormerBody FormerImage::Header() const {
  ST_FormerBody h;
  std::memcpy(&h, block.data(), sizeof h);
  return h;
}

size_t FormerImage::PoolAt() const { return LayoutOf(Header()).pool; }
size_t FormerImage::AttrsAt() const { return LayoutOf(Header()).attrs; }
size_t FormerImage::StmtsAt() const { return LayoutOf(Header()).stmts; }
size_t FormerImage::NodesAt() const { return LayoutOf(Header()).nodes; }

ST_FormerArg FormerImage::Arg(int i) const {
  return LoadLE<ST_FormerArg>(block.data() + ArgsAt() + sizeof(ST_FormerArg) * size_t(i));
}
ST_FormerAttr FormerImage::Attr(int i) const {
  return LoadLE<ST_FormerAttr>(block.data() + AttrsAt() + sizeof(ST_FormerAttr) * size_t(i));
}
ST_FormerStmt FormerImage::Stmt(int i) const {
  return LoadLE<ST_FormerStmt>(block.data() + StmtsAt() + sizeof(ST_FormerStmt) * size_t(i));
}
ST_FormerNode FormerImage::Node(int i) const {
  return LoadLE<ST_FormerNode>(block.data() + NodesAt() + sizeof(ST_FormerNode) * size_t(i));
}

// Turns a node's offset in the block into its index, or -1 when it lies before the table, between
// two records or past the last one. With nodes at 500 and records of 10 bytes, 520 gives 2 and 525
// gives -1.
int FormerImage::NodeIndex(uint32_t address) const {
  ST_FormerBody h = Header();
  size_t at = LayoutOf(h).nodes;
  if (address < at || (address - at) % sizeof(ST_FormerNode) != 0) return -1;
  size_t i = (address - at) / sizeof(ST_FormerNode);
  return i < size_t(h.nNodes) ? int(i) : -1;
}

// The pointer leads into the block itself, so it lasts only until the block is resized or
// destroyed. An invalid offset gives an empty string, never null.
const char* FormerImage::PoolText(int offset) const {
  ST_FormerBody h = Header();
  const uint8_t* pool = block.data() + LayoutOf(h).pool;
  if (!PoolTextOk(pool, h.nPool, offset)) return "";
  return reinterpret_cast<const char*>(pool + offset);
}

FormerImage MakeEmptyFormerImage(const ST_FormerBody& header) {
  ST_FormerBody h = header;
  h.nArgs = h.nPool = h.nAttrs = h.nStmts = h.nNodes = 0;
  h.dwArgs = h.dwPool = h.dwAttrs = h.dwStmts = 0;
  FormerImage img;
  img.block.resize(sizeof h);
  std::memcpy(img.block.data(), &h, sizeof h);
  return img;
}

// Accepts a block only if its length, table addresses, references and statement order all agree,
// with addresses counted from base. The limits and signs of the counts are tested before the
// layout is computed from them, and the exact length before any table is read.
bool CheckFormerImage(const uint8_t* block, size_t length, uint32_t base) {
  if (length < sizeof(ST_FormerBody)) return false;
  ST_FormerBody h;
  std::memcpy(&h, block, sizeof h);
  if (h.nArgs < 0 || h.nArgs > FORMER_MAX_ARGS || h.nPool < 0 || h.nAttrs < 0 || h.nAttrs > FORMER_MAX_ATTRS ||
      h.nStmts < 0 || h.nStmts > FORMER_MAX_STMTS || h.nNodes < 0)
    return false;
  Layout l = LayoutOf(h);
  if (l.end != length) return false;
  // An empty table may carry any address, since nothing is read through it.
  auto tableOk = [&](int count, uint32_t address, size_t at) { return count == 0 || address == base + at; };
  if (!tableOk(h.nArgs, h.dwArgs, l.args) || !tableOk(h.nPool, h.dwPool, l.pool) ||
      !tableOk(h.nAttrs, h.dwAttrs, l.attrs) || !tableOk(h.nStmts, h.dwStmts, l.stmts))
    return false;
  if (h.nStmts == 0 && h.nNodes != 0) return false;
  const uint8_t* pool = block + l.pool;
  const int nodes = h.nNodes;
  auto nodeIndex = [&](uint32_t address) -> int {
    uint32_t first = base + uint32_t(l.nodes);
    if (address < first || (address - first) % sizeof(ST_FormerNode) != 0) return -1;
    uint32_t i = uint32_t((address - first) / sizeof(ST_FormerNode));
    return i < uint32_t(nodes) ? int(i) : -1;
  };
  // A range is inclusive at both ends, and -1, -1 stands for none: with a count of 3, the pair 1,
  // 2 passes and 1, 3 fails.
  auto argsOk = [&](int16_t first, int16_t last, int count) {
    return (first == -1 && last == -1) || (first >= 0 && first <= last && last < count);
  };

  // Each node has at most one parent and operands follow their node, so every walk ends.
  std::vector<uint8_t> parents(size_t(nodes), 0);
  for (int i = 0; i < nodes; ++i) {
    ST_FormerNode n = LoadLE<ST_FormerNode>(block + l.nodes + sizeof(ST_FormerNode) * size_t(i));
    if (FormerIsOperator(n.nType)) {
      if (!KnownOperator(n.nType)) return false;
      int operands = FormerIsUnary(n.nType) ? 1 : 2;
      for (int k = 0; k < operands; ++k) {
        int c = nodeIndex(FormerNodeOperand(n, k));
        // Because i is at least 0, c <= i also catches the -1 of a bad address before it can index
        // parents. The post-increment lets the first reference through and fails the second.
        if (c <= i || parents[size_t(c)]++) return false;
      }
      // RelocateFormerImage leaves the second operand of a unary node alone, so it must be zero
      // and not an address.
      if (operands == 1 && FormerNodeOperand(n, 1) != 0) return false;
    } else if (n.nType == FORMER_NODE_CALL) {
      if (!argsOk(FormerCallField(n, 1), FormerCallField(n, 2), h.nArgs)) return false;
    } else if (!KnownLeaf(n.nType) || n.nType == FORMER_NODE_STRING) {
      return false;
    } else if (n.nType == FORMER_NODE_PARAM) {
      if (FormerValueInt(n, 0) < 0 || FormerValueInt(n, 0) >= FORMER_MAX_PARAMS) return false;
    } else if (n.nType == FORMER_NODE_COMPOSITE && !PoolTextOk(pool, h.nPool, FormerValueInt(n, 0))) {
      return false;
    }
  }
  for (int i = 0; i < h.nArgs; ++i) {
    ST_FormerArg a = LoadLE<ST_FormerArg>(block + l.args + sizeof(ST_FormerArg) * size_t(i));
    // Arguments are leaves only; an operator or a nested call is refused here.
    if (!KnownLeaf(a.nType)) return false;
    if ((a.nType == FORMER_NODE_STRING || a.nType == FORMER_NODE_COMPOSITE) &&
        !PoolTextOk(pool, h.nPool, FormerValueInt(a, 0)))
      return false;
    if (a.nType == FORMER_NODE_PARAM && (FormerValueInt(a, 0) < 0 || FormerValueInt(a, 0) >= FORMER_MAX_PARAMS))
      return false;
  }

  std::vector<int> stack;
  for (int s = 0; s < h.nStmts; ++s) {
    ST_FormerStmt st = LoadLE<ST_FormerStmt>(block + l.stmts + sizeof(ST_FormerStmt) * size_t(s));
    if (st.nKind != FORMER_STMT_VAR && st.nKind != FORMER_STMT_LINE) return false;
    if (st.nName != -1 && !PoolTextOk(pool, h.nPool, st.nName)) return false;
    if (!argsOk(st.nFirstAttr, st.nLastAttr, h.nAttrs)) return false;
    int root = nodeIndex(st.dwTree);
    // A root counts as a reference too, so it can be neither an operand of another node nor the
    // root of a second statement.
    if (root < 0 || parents[size_t(root)]++) return false;
    // Variables, in the tree and in its calls' arguments, name earlier statements only.
    stack.assign(1, root);
    while (!stack.empty()) {
      int i = stack.back();
      stack.pop_back();
      ST_FormerNode n = LoadLE<ST_FormerNode>(block + l.nodes + sizeof(ST_FormerNode) * size_t(i));
      if (FormerIsOperator(n.nType)) {
        // The node loop above has already resolved every operand, so nodeIndex cannot return -1
        // here.
        stack.push_back(nodeIndex(FormerNodeOperand(n, 0)));
        if (!FormerIsUnary(n.nType)) stack.push_back(nodeIndex(FormerNodeOperand(n, 1)));
      } else if (n.nType == FORMER_NODE_VAR) {
        // A variable holds a statement index, and s is the statement being checked: statement 2
        // may name 0 or 1, and statement 0 may name none.
        if (FormerValueInt(n, 0) < 0 || FormerValueInt(n, 0) >= s) return false;
      } else if (n.nType == FORMER_NODE_CALL && FormerCallField(n, 1) >= 0) {
        for (int a = FormerCallField(n, 1); a <= FormerCallField(n, 2); ++a) {
          ST_FormerArg arg = LoadLE<ST_FormerArg>(block + l.args + sizeof(ST_FormerArg) * size_t(a));
          if (arg.nType == FORMER_NODE_VAR && (FormerValueInt(arg, 0) < 0 || FormerValueInt(arg, 0) >= s))
            return false;
        }
      }
    }
  }
  return true;
}

// Adds delta to every stored address. The sums wrap modulo 2^32, so a move to a lower base works
// as well: from 1000 to 400, delta is 2^32 - 600 and address 1500 becomes 900. The block must hold
// at least a header.
void RelocateFormerImage(uint8_t* block, size_t length, uint32_t delta) {
  ST_FormerBody h;
  std::memcpy(&h, block, sizeof h);
  h.dwArgs += delta;
  h.dwPool += delta;
  h.dwAttrs += delta;
  h.dwStmts += delta;
  std::memcpy(block, &h, sizeof h);
  Layout l = LayoutOf(h);
  if (l.end > length) return;
  for (int s = 0; s < h.nStmts; ++s) {
    uint8_t* p = block + l.stmts + sizeof(ST_FormerStmt) * size_t(s);
    // The tree address is taken from the first four bytes of the statement, so this depends on the
    // field order of ST_FormerStmt.
    StoreLE<uint32_t>(p, LoadLE<uint32_t>(p) + delta);
  }
  for (int i = 0; i < h.nNodes; ++i) {
    uint8_t* p = block + l.nodes + sizeof(ST_FormerNode) * size_t(i);
    int16_t type = LoadLE<int16_t>(p);
    // Leaves and calls hold numbers, indices or pool offsets, which do not depend on the base.
    if (!FormerIsOperator(type)) continue;
    // The operands sit at bytes 2 and 6, straight after the two-byte type, and a change to the
    // node record has to be followed here.
    StoreLE<uint32_t>(p + 2, LoadLE<uint32_t>(p + 2) + delta);
    if (!FormerIsUnary(type)) StoreLE<uint32_t>(p + 6, LoadLE<uint32_t>(p + 6) + delta);
  }
}

// The two blocks may overlap, as memmove allows; the destination needs room for length bytes. Only
// the copy is relocated.
void CopyFormerImage(const uint8_t* source, size_t length, uint32_t sourceBase, uint8_t* destination,
                     uint32_t destinationBase) {
  std::memmove(destination, source, length);
  RelocateFormerImage(destination, length, destinationBase - sourceBase);
}

namespace {

std::string ValueText(const FormerImage& img, const ST_FormerValue& v) {
  char buf[96];
  int a = FormerValueInt(v, 0), b = FormerValueInt(v, 1);
  // The second integer is printed only when it is not zero: 3 and 2 give "bar 3 leg 2", 3 and 0
  // give "bar 3".
  auto leg = [&](const char* what) {
    if (b) std::snprintf(buf, sizeof buf, "%s %d leg %d", what, a, b);
    else std::snprintf(buf, sizeof buf, "%s %d", what, a);
    return std::string(buf);
  };
  switch (v.nType) {
    // Seventeen significant digits are enough to read the same double back, so different numbers
    // never print alike; 0.1 shows as 0.10000000000000001.
    case FORMER_NODE_NUMBER: std::snprintf(buf, sizeof buf, "num %.17g", FormerValueNumber(v)); return buf;
    case FORMER_NODE_VAR: std::snprintf(buf, sizeof buf, "var %d", a); return buf;
    case FORMER_NODE_PARAM: std::snprintf(buf, sizeof buf, "param %d", a); return buf;
    // Pool text has no length limit here, so it is joined as a string and does not pass through
    // buf.
    case FORMER_NODE_STRING: return "text \"" + std::string(img.PoolText(a)) + "\"";
    case FORMER_NODE_BAR: return leg("bar");
    case FORMER_NODE_TIME: return leg("time");
    case FORMER_NODE_INDEX: return leg("index");
    case FORMER_NODE_REAL_HQ: return leg("hq");
    case FORMER_NODE_FINANCE: return leg("finance");
    case FORMER_NODE_COMPOSITE:
      return "composite \"" + std::string(img.PoolText(a)) + "\"" + (b ? " leg " + std::to_string(b) : "");
    default: std::snprintf(buf, sizeof buf, "type %d", v.nType); return buf;
  }
}

const char* OperatorName(int16_t t) {
  switch (t) {
    case FORMER_OP_MUL: return "mul";
    case FORMER_OP_ADD: return "add";
    case FORMER_OP_SUB: return "sub";
    case FORMER_OP_DIV: return "div";
    case FORMER_OP_AND: return "and";
    case FORMER_OP_OR: return "or";
    case FORMER_OP_EQ: return "eq";
    case FORMER_OP_GT: return "gt";
    case FORMER_OP_LT: return "lt";
    case FORMER_OP_GE: return "ge";
    case FORMER_OP_LE: return "le";
    case FORMER_NODE_NEG: return "neg";
    case FORMER_NODE_NOT: return "not";
    default: return "op?";
  }
}

const char* AttrName(int16_t code) {
  switch (code) {
    case FORMER_ATTR_STYLE: return "style";
    case FORMER_ATTR_SIGNAL: return "signal";
    case FORMER_ATTR_THICK: return "thick";
    case FORMER_ATTR_COLOUR: return "colour";
    default: return "attr?";
  }
}

}  // namespace

// Lists the tables in index order, one line per record, so two images can be compared as text.
std::string DumpFormerImage(const FormerImage& img) {
  std::string out;
  char buf[160];
  if (img.block.size() < sizeof(ST_FormerBody)) return "short image\n";
  ST_FormerBody h = img.Header();
  std::snprintf(buf, sizeof buf, "args %d pool %d attrs %d stmts %d nodes %d\n", h.nArgs, h.nPool, h.nAttrs,
                h.nStmts, h.nNodes);
  out += buf;
  // This also stops negative counts, whose length of 0 cannot equal a block that holds a header.
  if (FormerImageLength(h) != img.block.size()) return out + "bad length\n";
  for (int i = 0; i < h.nArgs; ++i) out += "arg " + std::to_string(i) + ": " + ValueText(img, img.Arg(i)) + "\n";
  for (int i = 0; i < h.nAttrs; ++i) {
    ST_FormerAttr a = img.Attr(i);
    std::snprintf(buf, sizeof buf, "attr %d: %s %d\n", i, AttrName(a.nCode), a.nValue);
    out += buf;
  }
  for (int i = 0; i < h.nStmts; ++i) {
    ST_FormerStmt s = img.Stmt(i);
    std::snprintf(buf, sizeof buf, "stmt %d: %s", i, s.nKind == FORMER_STMT_VAR ? "var" : "line");
    out += buf;
    if (s.nName >= 0) out += " \"" + std::string(img.PoolText(s.nName)) + "\"";
    // NodeIndex expects base 0, so an address that does not resolve to a node in this block prints
    // as n-1.
    std::snprintf(buf, sizeof buf, " tree n%d", img.NodeIndex(s.dwTree));
    out += buf;
    if (s.nFirstAttr >= 0) {
      std::snprintf(buf, sizeof buf, " attrs %d..%d", s.nFirstAttr, s.nLastAttr);
      out += buf;
    }
    out += "\n";
  }
  for (int i = 0; i < h.nNodes; ++i) {
    ST_FormerNode n = img.Node(i);
    if (FormerIsOperator(n.nType)) {
      std::snprintf(buf, sizeof buf, "n%d: %s n%d", i, OperatorName(n.nType), img.NodeIndex(FormerNodeOperand(n, 0)));
      out += buf;
      if (!FormerIsUnary(n.nType)) out += " n" + std::to_string(img.NodeIndex(FormerNodeOperand(n, 1)));
      out += "\n";
    } else if (n.nType == FORMER_NODE_CALL) {
      // A call without arguments prints its range as -1..-1.
      std::snprintf(buf, sizeof buf, "n%d: call %d args %d..%d\n", i, FormerCallField(n, 0), FormerCallField(n, 1),
                    FormerCallField(n, 2));
      out += buf;
    } else {
      out += "n" + std::to_string(i) + ": " + ValueText(img, n) + "\n";
    }
  }
  return out;
}
