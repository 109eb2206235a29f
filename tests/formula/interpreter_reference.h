// A formula image evaluated the slow way: line by line, bar by bar, each tree recursively, calls
// through the functions' bar-by-bar rules with their caches: what the column engine must equal.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "formula/analysis.h"
#include "formula/functions.h"
#include "formula/image.h"
#include "formula/interpreter.h"
#include "formula/sar_calc.h"
#include "functions_reference.h"

namespace ref {

// Columns are indexed as field[key][bar]: keys 1 to 7 and 16 to 19 serve bar fields, and
// FORMER_FIELD_TIME + code serves times. Former keeps a reference to this object, so it must
// outlive the Former.
struct Inputs {
  std::vector<std::vector<double>> field = std::vector<std::vector<double>>(FORMER_FIELD_KEYS);
  double capital = 0;
  int count = 0;
  const ST_KLine* bars = nullptr;  // what SAR reads
  // SAR is computed on the raw bar prices and divided by this afterwards, so a raw 3500 with a
  // divisor of 100 becomes 35.
  double divisor = 1;
};

// The constructor decides which statements get a line, Compute fills those lines, and Lines hands
// them out. The caches for columns, zigzags and crosses are never cleared, so changed inputs need
// a new object. The image is held by reference and must outlive this one.
class Former {
 public:
  Former(const FormerImage& img, const float* params, const Inputs& in) : img_(img), in_(in) {
    // Copies the whole array, so the caller must supply six floats even when the formula has fewer
    // parameters.
    std::memcpy(params_, params, sizeof params_);
    const ST_FormerBody h = img.Header();
    work_.Reset(img);
    const int nS = h.nStmts;
    for (int s = 0; s < nS; ++s) {
      root_.push_back(img.NodeIndex(img.Stmt(s).dwTree));
      if (img.Stmt(s).nKind == FORMER_STMT_VAR && IsConstTree(img, root_.back())) {
        work_.stmts[size_t(s)].isConst = true;
        // A constant tree has one value for all bars, so bar 0 will do. The double is kept for
        // evaluation, while work_ gets it narrowed to float.
        constValue_[s] = Eval(root_.back(), 0);
        work_.stmts[size_t(s)].constValue = float(constValue_[s]);
      }
    }
    // Runs after the constants are known and in statement order, so work_ already holds the
    // results of earlier statements when a later tree is measured.
    for (int s = 0; s < nS; ++s) {
      const uint8_t k = img.Stmt(s).nKind;
      if (k != FORMER_STMT_VAR && k != FORMER_STMT_LINE) continue;
      int uses = 0;
      work_.stmts[size_t(s)].lookback = CalcTreeLookback(img, root_[size_t(s)], work_, params_, &uses);
      work_.stmts[size_t(s)].lookbackKnown = true;
    }
    for (int s = 0; s < nS; ++s) {
      const ST_FormerStmt st = img.Stmt(s);
      const int L = work_.stmts[size_t(s)].lookback;
      // A variable gets a line of its own only when it looks back over more than one bar;
      // otherwise its tree is evaluated again wherever it is read.
      if (!(st.nKind == FORMER_STMT_LINE || (st.nKind == FORMER_STMT_VAR && L > 1))) continue;
      if (FormerUsesBarField(img, root_[size_t(s)], FORMER_BAR_OPENINT)) continue;
      Line line;
      line.stmt = s;
      line.m = L;
      const ST_FormerNode r = img.Node(root_[size_t(s)]);
      // The root call is tested first, so a variable that holds a drawing counts as a drawing and
      // not as a hidden line. The signal attribute matters only for the remaining line statements.
      if (r.nType == FORMER_NODE_CALL && FormerCallField(r, 0) >= 2500) line.kind = FORMER_LINE_DRAWING;
      else if (st.nKind == FORMER_STMT_VAR) line.kind = FORMER_LINE_HIDDEN;
      else
        for (int a = st.nFirstAttr; st.nFirstAttr >= 0 && a <= st.nLastAttr; ++a)
          if (img.Attr(a).nCode == FORMER_ATTR_SIGNAL) line.kind = FORMER_LINE_CONDITION;
      lineOf_[s] = int(lines_.size());
      lines_.push_back(line);
    }
  }

  // Compute sizes all three arrays to the bar count, but only the one that fits the kind is
  // filled. The first bar computed is m - 1: with m = 5, bars 0 to 3 keep their starting values.
  struct Line {
    int stmt = 0, m = 1;
    uint8_t kind = FORMER_LINE_VALUE;
    std::vector<float> values;
    std::vector<uint8_t> bytes;
    std::vector<ST_FormerDrawRec> draws;
  };

  void Compute() {
    const int count = in_.count;
    // Lines are finished one after another in statement order, so a later line can read an earlier
    // one at any bar.
    for (auto& line : lines_) {
      current_ = line.stmt;
      const int root = root_[size_t(line.stmt)];
      line.values.assign(size_t(count), FLT_MAX);
      line.bytes.assign(size_t(count), 0);
      line.draws.assign(size_t(count), ST_FormerDrawRec{});
      for (int i = 0; i < count; ++i) {
        if (line.kind == FORMER_LINE_DRAWING) {
          if (i >= line.m - 1) Draw(root, i, line.draws[size_t(i)]);
          continue;
        }
        // Skipping these bars also means that no call below the root is evaluated for them, which
        // CrossAt notices.
        if (i < line.m - 1) continue;
        const double v = Eval(root, i);
        if (line.kind == FORMER_LINE_CONDITION) {
          // Only exactly 1 sets the flag; 2 or a missing value gives 0.
          line.bytes[size_t(i)] = v == 1;
        } else {
          // Narrowing can overflow to infinity, and a tree can yield NaN; both are stored as
          // FLT_MAX, the mark for no value.
          const float f = float(v);
          line.values[size_t(i)] = std::isfinite(f) ? f : FLT_MAX;
        }
      }
    }
  }
  const std::vector<Line>& Lines() const { return lines_; }

 private:
  double Field(int key, int i) const {
    const auto& c = in_.field[size_t(key)];
    return size_t(i) < c.size() ? c[size_t(i)] : 0;
  }

  void Draw(int n, int i, ST_FormerDrawRec& r) {
    const ST_FormerNode node = img_.Node(n);
    const int id = FormerCallField(node, 0), c = ArgsOf(node);
    auto a = [&](int k) { return Arg(n, k, i); };
    r = ST_FormerDrawRec{};
    if ((id == 2500 || id == 2501) && c >= 2) {
      // The condition must be exactly 1. Otherwise the record stays cleared, with byFlag 0.
      if (a(0) == 1) {
        r.byFlag = 1;
        r.fValue = float(a(1));
      }
    } else if (id == 2502 && c >= 3) {
      if (a(0) == 1) {
        r.byFlag = 0x11;
        r.fValue = float(a(1));
        const float b = float(a(2));
        std::memcpy(r.abSecond, &b, 4);
      }
    } else if (id == 2503) {
      // The first argument is the value and the rest are pairs of condition and colour: 5
      // arguments give (5 - 1) / 2 = 2 pairs, 2 arguments give none, and 20 give 9, cut to 7.
      const int pairs = c - 1 < 2 ? 0 : std::min((c - 1) / 2, 7);
      for (int j = 0; j < pairs; ++j) {
        // The first pair that holds wins, and byFlag is its number counted from 1. Unlike the
        // other drawings, the condition is truncated to an integer, so 2 holds and 0.5 does not.
        if (Trunc(a(2 * j + 1)) != 0) {
          r.byFlag = uint8_t(j + 1);
          r.fValue = float(a(0));
          const int32_t colour = Trunc(a(2 * j + 2));
          std::memcpy(r.abSecond, &colour, 4);
          break;
        }
      }
    }
  }

  static int ArgsOf(const ST_FormerNode& n) {
    // Fields 1 and 2 are the first and last argument index, both included: 4 and 6 mean three
    // arguments. A negative first index means none.
    return FormerCallField(n, 1) < 0 ? 0 : FormerCallField(n, 2) - FormerCallField(n, 1) + 1;
  }

  double Leaf(const ST_FormerValue& v, int i) {
    switch (v.nType) {
      case FORMER_NODE_NUMBER: return FormerValueNumber(v);
      case FORMER_NODE_PARAM: return double(params_[FormerValueInt(v, 0)]);
      case FORMER_NODE_BAR: {
        const int code = FormerValueInt(v, 0);
        return (code >= 1 && code <= 7) || (code >= 16 && code <= 19) ? Field(code, i) : 0;
      }
      case FORMER_NODE_TIME: {
        const int code = FormerValueInt(v, 0);
        if (code == 100) return M;
        return code >= 1 && code <= 8 ? Field(FORMER_FIELD_TIME + code, i) : 0;
      }
      case FORMER_NODE_FINANCE: return FormerValueInt(v, 0) == 7 ? in_.capital : 0;
      case FORMER_NODE_VAR: {
        const int s = FormerValueInt(v, 0);
        // A variable is read in one of three ways: as its constant, from its stored line, or by
        // evaluating its tree at this bar.
        if (work_.stmts[size_t(s)].isConst) return constValue_[s];
        auto line = lineOf_.find(s);
        // Lines from the current statement on are not filled yet, and a drawing has no number to
        // read, so both fall through to evaluation.
        if (line != lineOf_.end() && s < current_ && lines_[size_t(line->second)].kind != FORMER_LINE_DRAWING) {
          const Line& l = lines_[size_t(line->second)];
          // A stored line gives back the rounded float, whereas evaluating the tree keeps the full
          // double. The two can differ in the last digits, so the choice between them affects a
          // bit-for-bit comparison.
          return l.kind == FORMER_LINE_CONDITION ? l.bytes[size_t(i)] : double(l.values[size_t(i)]);
        }
        return Eval(root_[size_t(s)], i);
      }
      default: return 0;
    }
  }

  double Eval(int n, int i) {
    const ST_FormerNode node = img_.Node(n);
    if (FormerIsOperator(node.nType)) {
      const double x = Eval(img_.NodeIndex(FormerNodeOperand(node, 0)), i);
      // A missing left operand ends the evaluation before the right one is touched, so a cross
      // call on the right does not see this bar.
      if (x == M) return M;
      if (node.nType == FORMER_NODE_NEG) return -x;
      if (node.nType == FORMER_NODE_NOT) return x == 0 ? 1 : 0;
      const double y = Eval(img_.NodeIndex(FormerNodeOperand(node, 1)), i);
      // There is no short cut for OR: 1 OR a missing value is missing.
      if (y == M) return M;
      switch (node.nType) {
        case FORMER_OP_ADD: return x + y;
        case FORMER_OP_SUB: return x - y;
        case FORMER_OP_MUL: return x * y;
        // Division by zero gives 0, not a missing value, so 5/0 is 0.
        case FORMER_OP_DIV: return y == 0 ? 0 : x / y;
        // Truth is exactly 1 for AND and OR, so 1 AND 2 is 0. NOT differs: it yields 1 only for 0.
        case FORMER_OP_AND: return x == 1 && y == 1;
        case FORMER_OP_OR: return x == 1 || y == 1;
        case FORMER_OP_EQ: return x == y;
        case FORMER_OP_GT: return x > y;
        case FORMER_OP_LT: return x < y;
        case FORMER_OP_GE: return x >= y;
        case FORMER_OP_LE: return x <= y;
        default: return 0;
      }
    }
    if (node.nType == FORMER_NODE_CALL) return Call(n, i);
    return Leaf(node, i);
  }

  double Arg(int call, int k, int i) {
    const ST_FormerNode node = img_.Node(call);
    // An argument that the formula did not supply reads as 0, so a rule can ask for one beyond the
    // count.
    if (k >= ArgsOf(node)) return 0;
    return Leaf(img_.Arg(FormerCallField(node, 1) + k), i);
  }

  // A cached column of a call whose rule needs its whole history.
  template <class F>
  double Column(int n, int i, F make) {
    // The key is the call's node index, so two lines that share a call share its column. The first
    // request computes all bars at once, and later ones just index into it.
    auto it = columns_.find(n);
    if (it == columns_.end()) it = columns_.emplace(n, make()).first;
    return it->second[size_t(i)];
  }

  double Call(int n, int i) {
    const ST_FormerNode node = img_.Node(n);
    const int id = FormerCallField(node, 0), c = ArgsOf(node);
    const int L = std::max<int>(work_.callLookback[size_t(n)], 1);
    const int count = in_.count;
    ::ref::Arg a0 = [this, n](int k) { return Arg(n, 0, k); };
    ::ref::Arg a1 = [this, n](int k) { return Arg(n, 1, k); };
    ::ref::Arg a2 = [this, n](int k) { return Arg(n, 2, k); };
    if (id >= 2100 && id <= 2169) {
      // Every function in this range works on a value and a window, so fewer than two arguments
      // give 0.
      if (c < 2) return 0;
      switch (id) {
        case 2100: return Ma(a0, a1, L, i);
        case 2101: return Column(n, i, [&] { return Ema(a0, a1, L, count); });
        case 2103:
        case 2120: return Sum(a0, a1, L, i);
        case 2104: return c < 3 ? 0 : Column(n, i, [&] { return Sma(a0, a1, a2, L, count, false); });
        // Unlike 2104, this accepts two arguments; the third then reads as 0.
        case 2105: return Column(n, i, [&] { return Sma(a0, a1, a2, L, count, true); });
        case 2106: return Ref(a0, a1, L, i);
        case 2107: return Column(n, i, [&] { return Expma(a0, a1, L, count); });
        case 2121: return ::ref::Count(a0, a1, L, i);
        case 2122: return Hhv(a0, a1, L, i, true);
        case 2123: return Hhv(a0, a1, L, i, false);
        case 2124: return HhvBars(a0, a1, L, i, true);
        case 2125: return HhvBars(a0, a1, L, i, false);
        case 2128: return Column(n, i, [&] { return Backset(a0, a1, L, count); });
        case FORMER_FN_SAR:
          return Column(n, i, [&] {
            CSarCalc sar;
            // The three settings are taken at the bar that first asks for the column, and then
            // hold for all bars.
            sar.Setup(float(a0(i)), Trunc(a1(i)), float(a2(i)));
            sar.Compute(in_.bars, 0, count);
            std::vector<double> v(static_cast<size_t>(count), M);
            for (int k = 0; k < count; ++k)
              if (sar.Value(k) != FLT_MAX) v[size_t(k)] = sar.Value(k) / in_.divisor;
            return v;
          });
        case 2161: return Deviation(Dev::AVEDEV, a0, a1, L, i);
        case 2162: return Deviation(Dev::DEVSQ, a0, a1, L, i);
        case 2163: return Deviation(Dev::VARP, a0, a1, L, i);
        case 2164: return Deviation(Dev::VAR, a0, a1, L, i);
        case 2165: return Deviation(Dev::STDP, a0, a1, L, i);
        case 2166: return Deviation(Dev::STD, a0, a1, L, i);
        case 2167: return Regression(true, a0, a1, L, i);
        case 2168: return Regression(false, a0, a1, L, i);
        default: return 0;
      }
    }
    const std::vector<double>& high = in_.field[2];
    const std::vector<double>& low = in_.field[3];
    const std::vector<double>& vol = in_.field[5];
    // From here on the argument count must match exactly in nearly every case; otherwise the
    // result is 0.
    switch (id) {
      case 2171: return c != 2 ? 0 : Column(n, i, [&] { return Dma(a0, a1, count); });
      case 2172: return c != 1 ? 0 : Column(n, i, [&] { return Winner(a0, high, low, vol, in_.capital, count); });
      case 2173: return c != 1 ? 0 : Column(n, i, [&] { return Cost(a0, high, low, vol, in_.capital, count); });
      case 2181: return c != 1 ? 0 : FirstFrom0(a0, i, true);
      case 2182: return c != 2 ? 0 : SumBars(a0, a1, i);
      case 2183: return c != 2 ? 0 : Column(n, i, [&] { return Filter(a0, a1, count); });
      // The second argument is required but not read.
      case 2184: return c != 2 ? 0 : a0(i);
      case 2185: return c != 1 ? 0 : BarsLast(a0, i);
      case 2186: return c != 1 ? 0 : FirstFrom0(a0, i, false);
      case 2200:
      case 2201: return CrossAt(n, i, id == 2201, c);
      case 2202: return c != 2 ? 0 : ExistEvery(false, a0, a1, i);
      case 2203: return c != 2 ? 0 : ExistEvery(true, a0, a1, i);
      case 2204: return c != 3 ? 0 : Last(a0, a1, a2, i);
      case 2206: return c != 2 ? 0 : NDay(true, a0, a1, i);
      case 2207: return c != 2 ? 0 : NDay(false, a0, a1, i);
      case 2208: return c == 1 ? -M : 0;
      case 2300:
      case 2301:
        if (c != 3) return 0;
        // 2301 swaps the branches of 2300. A condition of 2 is not 1, so IF(2,1,7) gives 7. Only
        // the chosen branch is evaluated, so a cross call in the other one misses this bar.
        return (a0(i) == 1) != (id == 2301) ? a1(i) : a2(i);
      case 2302: return c != 2 ? 0 : (a0(i) >= a1(i) ? a0(i) : a1(i));
      case 2303: return c != 2 ? 0 : (a0(i) > a1(i) ? a1(i) : a0(i));
      case 2412: return c != 2 ? 0 : Finite(std::pow(a0(i), a1(i)));
      default: break;
    }
    if (IsZig(id)) {
      if (c < 2) return 0;
      auto z = zigs_.find(n);
      if (z == zigs_.end()) {
        std::vector<double> x(static_cast<size_t>(count), 0.0);
        for (int k = 0; k < count; ++k) x[size_t(k)] = a0(k);
        // The whole first argument is collected before the turns are sought, and the second is
        // read at bar 0 only, so a value that varies by bar has no effect.
        z = zigs_.emplace(n, ZigOf(x, a1(0))).first;
      }
      if (id == 2188) return z->second.value[size_t(i)];
      // 2189 and 2190 pass 2, while 2191 and 2192 pass 1; the flag is set for 2190 and 2192.
      return ZigPick(z->second, id <= 2190 ? 2 : 1, id == 2190 || id == 2192, a2, i);
    }
    if (id >= 2401 && id <= 2411 && c == 1) {
      const double x = a0(i);
      switch (id) {
        case 2401: return Finite(std::sin(x));
        case 2402: return Finite(std::cos(x));
        case 2403: return Finite(std::tan(x));
        case 2404: return Finite(std::asin(x));
        case 2405: return Finite(std::acos(x));
        case 2406: return Finite(std::atan2(x, 1.0));
        case 2407: return Finite(std::exp(x));
        case 2408: return Finite(std::log(x));
        case 2409: return Finite(std::log10(x));
        case 2410: return std::fabs(x);
        default: return Finite(std::sqrt(x));
      }
    }
    return 0;
  }

  static bool IsZig(int id) { return id >= 2188 && id <= 2192; }
  // Turns results outside a function's domain into M: the logarithm of 0 is infinite and the
  // square root of -1 is NaN.
  static double Finite(double v) { return std::isfinite(v) ? v : M; }

  // CROSS and LONGCROSS as a cache of flags with its next bar, run only where evaluation reaches.
  double CrossAt(int n, int i, bool longCross, int c) {
    if (c != (longCross ? 3 : 2)) return 0;
    // Evaluating the arguments below may add other calls to this map; std::map keeps the reference
    // valid while it grows.
    auto& st = cross_[n];
    if (st.flag.empty()) st.flag.assign(size_t(in_.count), 0);
    // With next = 3 and a request for bar 6, bars 3 to 5 were passed over. Their flags are filled
    // in now, but bar 6 itself reports no cross; bar 7 is judged normally.
    const bool skipped = st.next < i;
    // The flag says that the second argument is above the first.
    for (int k = std::max(st.next, 0); k <= i; ++k) st.flag[size_t(k)] = Arg(n, 1, k) > Arg(n, 0, k) ? 1 : 0;
    st.next = i + 1;
    if (skipped || i == 0 || st.flag[size_t(i)]) return 0;
    // A cross is a flag on the previous bar and none on this one, so reaching equality is enough.
    // CROSS(C,3.5) with closes 3 and 4 gives 1 on the second bar.
    if (!longCross) return st.flag[size_t(i - 1)] ? 1 : 0;
    const int N = Trunc(Arg(n, 2, i));
    // All N bars before this one must have the second argument above the first: N = 3 at bar 10
    // checks bars 7, 8 and 9. Near the start the range is cut at bar 0, and with N = 0 nothing is
    // checked and the result is 1.
    for (int k = std::max(i - N, 0); k <= i - 1; ++k)
      if (!(Arg(n, 1, k) > Arg(n, 0, k))) return 0;
    return 1;
  }

  struct CrossState {
    std::vector<char> flag;
    // The bar after the last one evaluated. It starts at 0, so a call first reached at bar 4
    // already counts as skipped and gives 0 there.
    int next = 0;
  };
  const FormerImage& img_;
  const Inputs& in_;
  float params_[6] = {};
  FormerLookbackWork work_;
  // Node index of each statement's tree, by statement number.
  std::vector<int> root_;
  std::map<int, double> constValue_;
  // Maps a statement to its place in lines_; a statement without a line has no entry.
  std::map<int, int> lineOf_;
  std::vector<Line> lines_;
  std::map<int, std::vector<double>> columns_;
  std::map<int, Zig> zigs_;
  std::map<int, CrossState> cross_;
  // Statement whose line is being filled. Leaf reads stored lines only from statements before it.
  int current_ = 0;
};

}  // namespace ref
