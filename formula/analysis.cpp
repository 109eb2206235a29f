/*
 * Answers questions about formula trees: whether one is constant, whether it reads a given bar
 * field, where it holds a FORMER_FN_SAR call, and how many bars it looks back. The first three
 * pass different visitors to Walk. The last runs Lookback, whose Tree, Stmt and Call functions
 * call one another and keep their results in the caller's FormerLookbackWork. Call also reads
 * isConst and constValue there, so these must be set beforehand for a constant statement to serve
 * as a window.
 */
#include "formula/analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/common_utils.h"

namespace {

// As a local static the handler is constructed on first use, so it can be set even during the
// start-up of other globals.
FormerErrorLogFn& ErrorLog() {
  static FormerErrorLogFn log;
  return log;
}

// The root of a statement's tree, -1 when the index is outside the statement table.
int StmtRoot(const FormerImage& img, int32_t s) {
  if (s < 0 || s >= img.Header().nStmts) return -1;
  return img.NodeIndex(img.Stmt(s).dwTree);
}

// Depth-first over operators and variables, each statement's tree at most once. visit(node) returns
// 1 to stop with true, -1 to stop with false, 0 to go on; a variable outside the table is handed to
// badVar, which answers the same way.
template <typename Visit, typename BadVar>
bool Walk(const FormerImage& img, int tree, Visit visit, BadVar badVar) {
  // One mark per statement keeps the walk finite even when statements refer to each other in a
  // circle.
  std::vector<char> seen(size_t(std::max<int>(img.Header().nStmts, 0)), 0);
  std::vector<int> stack{tree};
  while (!stack.empty()) {
    int n = stack.back();
    stack.pop_back();
    if (n < 0) continue;
    ST_FormerNode node = img.Node(n);
    if (FormerIsOperator(node.nType)) {
      // Operand 1 is pushed first so that operand 0 is popped and visited first.
      if (!FormerIsUnary(node.nType)) stack.push_back(img.NodeIndex(FormerNodeOperand(node, 1)));
      stack.push_back(img.NodeIndex(FormerNodeOperand(node, 0)));
      continue;
    }
    if (node.nType == FORMER_NODE_VAR) {
      int32_t s = FormerValueInt(node, 0);
      int root = StmtRoot(img, s);
      if (root < 0) {
        int r = badVar();
        if (r) return r > 0;
      } else if (!seen[size_t(s)]) {
        seen[size_t(s)] = 1;
        stack.push_back(root);
      }
      continue;
    }
    // Call arguments are not followed by the walk itself; a visitor that needs them pushes their
    // trees on the stack, as FormerUsesBarField does.
    int r = visit(n, node, stack, seen);
    if (r) return r > 0;
  }
  return false;
}

int Truncate(double v) {
  // The negated test also catches NaN, which becomes 0. Limiting comes before the cast because
  // converting an out-of-range double to int is undefined: 2.9 gives 2 and 1e6 gives 32767.
  if (!(v > -1e9)) return v != v ? 0 : -1000000000;
  return int(std::trunc(std::min(v, 32767.0)));
}

// Lengths count bars with the current one included, so 1 means no history is needed.
struct Lookback {
  const FormerImage& img;
  FormerLookbackWork& work;
  const float* params;

  int Stmt(int32_t s, int* uses) {
    int root = StmtRoot(img, s);
    if (root < 0 || size_t(s) >= work.stmts.size()) return 1;
    FormerStmtWork& w = work.stmts[size_t(s)];
    // The flag is set only after Tree returns, so statement references must not form a circle. The
    // use flags are stored beside the length, and a caller served from the stored result still
    // receives them.
    if (!w.lookbackKnown) {
      int u = 0;
      w.lookback = Tree(root, &u);
      w.uses |= u;
      w.lookbackKnown = true;
    }
    *uses |= w.uses;
    return w.lookback;
  }

  int ArgLength(const ST_FormerArg& a, int* uses) {
    return a.nType == FORMER_NODE_VAR ? Stmt(FormerValueInt(a, 0), uses) : 1;
  }

  int Call(int n, const ST_FormerNode& node, int* uses) {
    const int id = FormerCallField(node, 0), first = FormerCallField(node, 1), last = FormerCallField(node, 2);
    const int count = first < 0 ? 0 : last - first + 1;
    int length;
    if (id == FORMER_FN_CROSS) {
      int a = count >= 1 ? ArgLength(img.Arg(first), uses) : 1;
      int b = count >= 2 ? ArgLength(img.Arg(first + 1), uses) : 1;
      // A crossing compares with the bar before, hence one more than the longer argument: 5 and 10
      // give 11.
      length = 1 + std::max(a, b);
    } else if (id >= FORMER_FN_HISTORY_FIRST) {
      // These calls have no window of their own; the longest variable argument decides.
      length = 1;
      for (int i = 0; i < count; ++i) {
        ST_FormerArg a = img.Arg(first + i);
        if (a.nType == FORMER_NODE_VAR) length = std::max(length, ArgLength(a, uses));
        else if (a.nType == FORMER_NODE_BAR) *uses |= FORMER_USES_BAR;
      }
    } else {
      *uses |= FORMER_USES_WINDOW;
      int window = 0;
      if (id == FORMER_FN_SMA) {
        window = 2;
      } else if (id == FORMER_FN_EXPMA) {
        window = 1;
      } else if (count >= 2) {
        ST_FormerArg a = img.Arg(first + 1);
        if (a.nType == FORMER_NODE_NUMBER) {
          window = Truncate(FormerValueNumber(a));
        } else if (a.nType == FORMER_NODE_VAR) {
          int32_t s = FormerValueInt(a, 0);
          // Only a statement already marked constant can give the window; otherwise it stays 0 and
          // falls back to 1 below.
          if (StmtRoot(img, s) >= 0 && size_t(s) < work.stmts.size() && work.stmts[size_t(s)].isConst)
            window = Truncate(work.stmts[size_t(s)].constValue);
        } else if (a.nType == FORMER_NODE_PARAM) {
          window = Truncate(params[FormerValueInt(a, 0)]);
        }
        // Looking 3 bars back takes 4 bars, and a distance of 0 becomes a valid window of 1.
        if (id == FORMER_FN_REF) window += 1;
      }
      if (window <= 0) {
        // Calls from FORMER_FN_SUM to FORMER_FN_LLVBARS with a second argument may have a window
        // of zero or less without a log entry.
        if (!(id >= FORMER_FN_SUM && id <= FORMER_FN_LLVBARS && count >= 2)) FormerErrorLog(100, 310, 140, nullptr);
        window = 1;
      }
      length = window;
      if (count >= 1 && img.Arg(first).nType == FORMER_NODE_VAR) {
        int inner = ArgLength(img.Arg(first), uses);
        // The oldest bar of the window needs its own history: a window of 10 over a statement of 5
        // gives 10 + 5 - 1 = 14.
        if (inner > 1) length = window + inner - 1;
      }
    }
    // The cap keeps the length within the int16_t stored for the node.
    length = std::min(length, 32767);
    work.callLookback[size_t(n)] = int16_t(length);
    return length;
  }

  // Post-order over the tree with an explicit stack, so that long chains of operators cost no recursion.
  int Tree(int root, int* uses) {
    std::vector<std::pair<int, bool>> todo{{root, false}};
    std::vector<int> values;
    while (!todo.empty()) {
      auto [n, expanded] = todo.back();
      todo.pop_back();
      if (n < 0) {
        // A missing operand still yields a value, so its operator finds as many values as it pops.
        values.push_back(1);
        continue;
      }
      ST_FormerNode node = img.Node(n);
      if (FormerIsOperator(node.nType)) {
        // An operator goes back on the stack below its operands. When it comes up again their
        // lengths are on values, and it replaces them with the larger: 3 and 7 leave 7.
        if (!expanded) {
          todo.push_back({n, true});
          todo.push_back({img.NodeIndex(FormerNodeOperand(node, 0)), false});
          if (!FormerIsUnary(node.nType)) todo.push_back({img.NodeIndex(FormerNodeOperand(node, 1)), false});
        } else {
          int v = values.back();
          values.pop_back();
          if (!FormerIsUnary(node.nType)) {
            v = std::max(v, values.back());
            values.pop_back();
          }
          values.push_back(v);
        }
      } else if (node.nType == FORMER_NODE_BAR) {
        *uses |= FORMER_USES_BAR;
        values.push_back(1);
      } else if (node.nType == FORMER_NODE_VAR) {
        values.push_back(Stmt(FormerValueInt(node, 0), uses));
      } else if (node.nType == FORMER_NODE_CALL) {
        values.push_back(Call(n, node, uses));
      } else {
        values.push_back(1);
      }
    }
    return values.empty() ? 1 : values.back();
  }
};

}  // namespace

void SetFormerErrorLog(FormerErrorLogFn log) { ErrorLog() = std::move(log); }

void FormerErrorLog(int level, int position, int place, const char* text) {
  // A handler that is set replaces the log file; the message is not written to both.
  if (ErrorLog()) {
    ErrorLog()(level, position, place, text);
    return;
  }
  char line[320];
  if (text) std::snprintf(line, sizeof line, "程度:%d, 位置:%d/%d, %s", level, position, place, text);
  else std::snprintf(line, sizeof line, "程度:%d, 位置:%d/%d", level, position, place);
  WriteLog(line);
}

bool IsConstTree(const FormerImage& img, int tree) {
  // The visitor stops at the first node that can vary, so the answer is negated. Any function call
  // counts as varying, whatever its arguments, and so does a variable outside the table.
  return !Walk(
      img, tree,
      [](int, const ST_FormerNode& n, std::vector<int>&, std::vector<char>&) {
        if (n.nType == FORMER_NODE_CALL || n.nType == FORMER_NODE_BAR) return 1;
        // Only time codes 1 to 99 make the tree vary.
        if (n.nType == FORMER_NODE_TIME && FormerValueInt(n, 0) >= 1 && FormerValueInt(n, 0) <= 99) return 1;
        return 0;
      },
      [] { return 1; });
}

bool FormerUsesBarField(const FormerImage& img, int tree, int code) {
  return Walk(
      img, tree,
      [&](int, const ST_FormerNode& n, std::vector<int>& stack, std::vector<char>& seen) {
        if (n.nType == FORMER_NODE_BAR) return FormerValueInt(n, 0) == code ? 1 : 0;
        // A negative first argument index means the call has no arguments.
        if (n.nType != FORMER_NODE_CALL || FormerCallField(n, 1) < 0) return 0;
        for (int i = FormerCallField(n, 1); i <= FormerCallField(n, 2); ++i) {
          ST_FormerArg a = img.Arg(i);
          if (a.nType == FORMER_NODE_BAR && FormerValueInt(a, 0) == code) return 1;
          int32_t s = FormerValueInt(a, 0);
          int root = a.nType == FORMER_NODE_VAR ? StmtRoot(img, s) : -1;
          if (root >= 0 && !seen[size_t(s)]) {
            seen[size_t(s)] = 1;
            stack.push_back(root);
          }
        }
        return 0;
      },
      [] { return 0; });
}

int FindSpecialCall(const FormerImage& img, int tree) {
  int found = -1;
  Walk(
      img, tree,
      [&](int i, const ST_FormerNode& n, std::vector<int>&, std::vector<char>&) {
        // Statements reached through variables are searched too, but a call's arguments are not.
        if (n.nType != FORMER_NODE_CALL || FormerCallField(n, 0) != FORMER_FN_SAR) return 0;
        found = i;
        return 1;
      },
      [] { return 0; });
  return found;
}

void FormerLookbackWork::Reset(const FormerImage& image) {
  ST_FormerBody h = image.Header();
  stmts.assign(size_t(std::max<int>(h.nStmts, 0)), FormerStmtWork{});
  // -1 marks nodes with no calculated call length.
  callLookback.assign(size_t(std::max<int>(h.nNodes, 0)), -1);
}

int CalcTreeLookback(const FormerImage& image, int tree, FormerLookbackWork& work, const float* params,
                     int* uses) {
  ST_FormerBody h = image.Header();
  // Matching sizes are taken to belong to this image, so results carry over between its trees.
  // Another image with the same counts needs a Reset first.
  if (work.callLookback.size() != size_t(std::max<int>(h.nNodes, 0)))
    work.callLookback.assign(size_t(std::max<int>(h.nNodes, 0)), -1);
  if (work.stmts.size() != size_t(std::max<int>(h.nStmts, 0))) work.stmts.resize(size_t(std::max<int>(h.nStmts, 0)));
  Lookback walk{image, work, params};
  int u = 0;
  int length = walk.Tree(tree, &u);
  // Flags are added to what the caller passed, so uses must be initialised before the first call.
  if (uses) *uses |= u;
  return length;
}
