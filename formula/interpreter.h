// The column evaluator of a formula image: a plan built once per parameter set that runs every
// statement's tree over a bar range, node by node across the bars, into the formula's lines.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "formula/analysis.h"
#include "formula/former_column.h"
#include "formula/former_ring.h"
#include "formula/functions.h"
#include "formula/image.h"

class CSarCalc;
struct FormerFieldSource;
struct ST_KLine;

// What a line holds per bar.
constexpr uint8_t FORMER_LINE_VALUE = 0;      // a float, FLT_MAX where there is none
constexpr uint8_t FORMER_LINE_CONDITION = 1;  // one byte, 1 where the value equals 1
constexpr uint8_t FORMER_LINE_HIDDEN = 2;     // a float kept for later statements, never drawn
constexpr uint8_t FORMER_LINE_DRAWING = 8;    // a 9-byte drawing record

constexpr int FORMER_FN_DRAW_FIRST = FORMER_FN_DRAWTEXT;

// Keys of the input columns the owner fills before a run: bar codes 1 to 19 as they are, date codes
// 1 to 8 at FORMER_FIELD_TIME + code, both of the field's own leg (0 none, 1 to 5 the legs A to E,
// FORMER_FIELD_BAD_LEG any other) FORMER_FIELD_LEG_KEYS further on per leg.
constexpr int FORMER_FIELD_TIME = 32;
constexpr int FORMER_FIELD_LEG_KEYS = 48;
constexpr int FORMER_FIELD_BAD_LEG = 6;
constexpr int FORMER_FIELD_KEYS = FORMER_FIELD_LEG_KEYS * (FORMER_FIELD_BAD_LEG + 1);
inline int FormerFieldKey(int code, int leg) {
  return (leg >= 0 && leg < FORMER_FIELD_BAD_LEG ? leg : FORMER_FIELD_BAD_LEG) * FORMER_FIELD_LEG_KEYS + code;
}

struct FormerLinePlan {
  int stmt = 0;
  uint8_t kind = FORMER_LINE_VALUE;
  int lookback = 1;
  int root = -1;      // the statement tree's root node
  int drawFn = 0;     // the drawing function of a drawing line
  int sarNode = -1;   // the statement's first SAR call node
  int maskCol = -1;   // run marks of a line whose tree holds CROSS or LONGCROSS
  int lag = 0;        // blocks this line runs behind the first (see Run)
};

class FormerEngine {
 public:
  FormerEngine();
  ~FormerEngine();
  FormerEngine(const FormerEngine&) = delete;
  FormerEngine& operator=(const FormerEngine&) = delete;

  // Builds the plan for the image and the parameter values (6): constant statements evaluated once
  // (as doubles), look-backs, the lines (a statement reading OPENINT gets one only when paneMode is
  // exactly 0x02) and a column for every node that varies across the bars. Returns the line count.
  int Prepare(std::shared_ptr<const FormerImage> image, const float* params, uint8_t paneMode);

  // Sizes every column for n bars; keeps what was computed below n. Growing keeps room for half as
  // many bars again, so computes never allocate while their range stays within Capacity().
  void Reserve(int n);
  int Capacity() const { return capacity_; }

  // The input column of a key, null when the plan reads no such field or reads it from a window.
  double* Field(int key);
  // Whether input fields keep a column of every bar (the default; set before Prepare). When not, a
  // field that the lines and recurrences read at the bar they compute, or over a window of constant
  // bars, is read from a window of the last bars, filled block by block during a run from the source
  // last given to FillFieldsFrom.
  void KeepFieldColumns(bool keep) { keepFields_ = keep; }
  // fill writes bars [from, to) of one field into out, indexed by bar; src must outlive the runs.
  using FieldFill = void (*)(const FormerFieldSource& src, int key, int from, int to, double* out);
  void FillFieldsFrom(const FormerFieldSource* src, FieldFill fill) {
    fieldSrc_ = src;
    fieldFill_ = fill;
  }
  bool UsesField(int key) const { return key >= 0 && key < FORMER_FIELD_KEYS && fieldUsed_[size_t(key)]; }
  // The keys the plan reads, in the order it first needed them.
  const std::vector<int>& FieldKeys() const { return fieldKeys_; }

  // Live quote (type 1013) and financial (type 1014) fields by code and leg; absent: 0.
  std::function<double(int16_t type, int code, int leg)> liveField;
  // What SAR reads: the chart's records and price divisor.
  const ST_KLine* sarBars = nullptr;
  double sarDivisor = 1;

  // Computes the lines over [from, to) (to within the reserved bars, the inputs filled over [0, to)).
  // Returns the earliest bar whose line values were written: below from when BACKSET or ZIG changed
  // earlier bars, from which every line was computed again, and 0 when a recurrence kept no value at
  // the bar before from (it keeps its last few bars only).
  int Run(int from, int to);

  // Bars per block of a run (4096, the best of 1024 to 8192 for the starter formulas in bench/formula.cpp);
  // tests take small blocks to run many of them.
  void SetBlockBars(int n);

  int LineCount() const { return int(lines_.size()); }
  const FormerLinePlan& Line(int i) const { return lines_[size_t(i)]; }
  // A line's store over the bars reserved or computed (the other two stores of the line are empty).
  const FormerColumn<float>& Values(int line) const { return lineValues_[size_t(line)]; }
  FormerColumn<float>& Values(int line) { return lineValues_[size_t(line)]; }
  const FormerColumn<uint8_t>& Conditions(int line) const { return lineBytes_[size_t(line)]; }
  const FormerColumn<ST_FormerDrawRec>& Drawings(int line) const { return lineDraws_[size_t(line)]; }
  // Keeps a value or hidden line in the owner's vector from now on (FormerColumn::StoreIn), until the
  // next Prepare; the owner may cut or clear it, and binds it again after moving it; Reserve and Run
  // lengthen it again.
  void StoreLineIn(int line, LargePageVector<float>* v) { lineValues_[size_t(line)].StoreIn(v); }
  // The hidden lines that keep every bar: those below line `count` (set before Prepare; all by
  // default). Past them a hidden line read bar by bar by the lines and recurrences a few blocks behind
  // it keeps those blocks only, and its store is empty.
  void KeepHiddenLines(int count) { keepHidden_ = count; }
  bool LineKept(int line) const { return ringOf_.empty() || ringOf_[size_t(line)] < 0; }
  int MaxLookback() const { return maxLookback_; }
  // The SAR calculator of a SAR call node, null for any other node.
  const CSarCalc* Sar(int node) const;

 private:
  struct Src {
    const double* col = nullptr;  // null: value at every bar, or the floats of a line
    double value = 0;
    const float* floats = nullptr;
    double At(int i) const { return col ? col[i] : floats ? double(floats[i]) : value; }
    FnSeries Series() const { return FnSeries{col, value}; }
  };
  struct Node;
  void Plan(int n);
  int PlanValue(const ST_FormerValue& v);
  // A drawing argument that is never evaluated: a node without a column.
  int PlanUnread();
  int FieldColumn(int key);
  int Resolve(int n) const;
  Src NodeSrc(int n);
  const double* XCol(int n);
  const double* FillColumn(int c);
  bool FillUnmade(size_t c) const { return c < fillUnmade_.size() && fillUnmade_[c]; }
  int ArgCount(int call) const;
  double EvalConst(int n, int depth);
  double ArgConst(const ST_FormerValue& a, int depth);
  void RefreshLive();
  void ReadBack(int stmt, int from, int to);
  void Exec(int n, const uint8_t* mask, int from, int to);
  void ExecCall(int n, const uint8_t* mask, int from, int to);
  void EmaPair(int a, int b, int from, int to);
  template <class K>
  void PerBar(const Src& p, const Src& q, const uint8_t* mask, int from, int to, K kernel);
  void RunLine(int line, int from, int to);
  bool StoreOperatorLine(int line, int from, int start, int to);
  bool StoreOperatorPair(int16_t outer, int x, int v, int from, int start, int to, float* out);
  bool StoreElementLine(int line, int from, int start, int to);
  void PlanMacds();
  void RunMacd(int unit, int from, int to);
  double* Mean(const Node& nd, int to);
  template <class Range>
  void RunRecurrences(Range range);
  bool Batchable(int n) const;
  int Depth(int n, int guard);
  void PlanPipeline();
  void ShareWindowMeans();
  void Fail(int node, int code, int level = 100);
  double* Column(int id) { return id < 0 ? nullptr : colAt_[size_t(id)]; }
  int NewColumn();
  void Grow(int cap);
  void Extend(int n);
  void PlanFloatReads();
  const double* LaneInput(int r, int b, int e);
  bool Stateless(int n) const;
  bool ElementWise(const Node& nd) const;
  FnSeries ElementArg(const Src& a, int k, int from, int to);
  void PlanScratch();
  void PlanCarries(const std::vector<int>& uses, const std::vector<int>& lag, const std::vector<bool>& readBack);
  std::vector<int> LineLags();
  void LineLagRange(std::vector<int>* lo, std::vector<int>* hi);
  void PlanWindows();
  void FieldBlock(int window, int from, int to);
  bool Windowed(size_t c) const { return c < windowOf_.size() && windowOf_[c] >= 0; }
  int CarriedFrom(int from);
  double* CarriedBlock(int r, int b, int e);
  void KeepCarried();
  void PlanLaneLines();
  void SizeScratch();
  void PointColumns();
  void PlanRings(const std::vector<int>& lag);
  float* LineAt(int line, int bar);
  const float* LineFloats(int line) const;

  std::shared_ptr<const FormerImage> image_;
  ST_FormerBody header_{};
  float params_[FORMER_MAX_PARAMS] = {};
  FormerLookbackWork work_;
  std::vector<double> constValues_;
  std::vector<int> stmtRoot_;
  std::vector<int> stmtLine_;
  std::vector<int> stmtRead_;  // the column a statement with a line is read back into, -1 none
  std::vector<uint8_t> stmtFloats_;  // per statement: its readers read its line's floats instead
  std::vector<int> laneInput_;       // per node: a stepped recurrence's buffer of its input, -1 none
  std::vector<std::vector<double>> laneBuffers_;
  std::vector<double> elementBufs_[2];  // the arguments of an element-wise call read from floats
  bool elementFloats_ = false;          // some element-wise call reads a line's floats
  std::vector<Node> nodes_;
  std::vector<FormerLinePlan> lines_;
  std::vector<FormerColumn<double>> cols_;
  std::vector<double*> colAt_;     // per column: where bar 0 of it is
  std::vector<int> scratchOf_;     // per column: its block scratch, -1 for a column of every bar
  std::vector<uint8_t> soleRead_;  // per node: one operator or line alone reads its column
  std::vector<uint8_t> fillUnmade_;  // per column: a constant's column no kernel has read yet
  std::vector<FormerColumn<double>> scratch_;
  // A stepped recurrence whose one reader runs in the same step as it keeps a block of scratch (the
  // bar before the block first) and its values at the last bars computed, from which a later run
  // continues: bars [begin, end), bar i at tail[i % kCarryBars].
  static constexpr int kCarryBars = 16;
  struct Carry {
    int scratch = -1;
    int begin = 0, end = 0;
    int ranFrom = -1, ranTo = -1;  // the block of the step running
    double tail[kCarryBars] = {};
  };
  std::vector<Carry> carries_;
  std::vector<int> carryOf_;  // per node: its carry, -1 for none
  // DIF:EMA(X,A)-EMA(Y,B); DEA:EMA(DIF,C); MACD:(DIF-DEA)*K computed in one loop (FnMacd) at the
  // first line's turn: the calls' running values after the bar before each block, and after the last
  // bars computed, bars [begin, end), bar i at tail[i % FN_MACD_TAIL], from which a later run continues.
  struct MacdUnit {
    int line[3] = {};
    int x = -1, y = -1;  // the first two calls' inputs
    FnMacdCalls calls{};
    FnMacdState state{};
    int next = -1;  // the bar state is before, -1 when it is to be taken from the tail
    int begin = 0, end = 0;
    FnMacdState tail[FN_MACD_TAIL] = {};
  };
  std::vector<MacdUnit> macds_;
  std::vector<int> macdOf_;  // per line: its unit, -1 for none
  int runTo_ = 0;            // the end of the run under way
  // A hidden line kept in blocks: bars [c * blockBars_, (c + 1) * blockBars_) at slot c % slots of its
  // store. It holds the blocks from the oldest one a reader is at to the one its line writes, and the
  // seed windows of the recurrences reading it.
  struct Ring {
    int span = 1;                           // blocks from the line to its furthest reader
    std::vector<std::pair<int, int>> seeds;  // each recurrence reader's seed bar L - 1 and window
    int slots = 1;
    FormerColumn<float> store;
  };
  std::vector<Ring> rings_;
  std::vector<int> ringOf_;          // per line: its ring, -1 for a line of every bar
  std::vector<const float*> lineAt_;  // per line kept in blocks: where bar 0 of the block read is
  int ringSeedBar_ = -1;             // the last seed bar a recurrence reads a ring at
  int keepHidden_ = INT_MAX;
  // An input field read from a window: the bars filled this run, [from, to), the last of them in the
  // ring; `margin` bars before a block are read with it, by readers `span` blocks apart at most.
  struct FieldWindow {
    int key = 0;
    int margin = 0;
    int span = 1;
    int from = 0, to = 0;
    FormerRing ring;
  };
  std::vector<FieldWindow> windows_;
  std::vector<int> windowOf_;  // per column: its window, -1 for a column of every bar
  const FormerFieldSource* fieldSrc_ = nullptr;
  FieldFill fieldFill_ = nullptr;
  bool keepFields_ = true;
  std::vector<FormerColumn<uint8_t>> masks_;
  std::vector<FormerColumn<float>> lineValues_;
  std::vector<FormerColumn<uint8_t>> lineBytes_;
  std::vector<FormerColumn<ST_FormerDrawRec>> lineDraws_;
  int fieldCol_[FORMER_FIELD_KEYS] = {};
  bool fieldUsed_[FORMER_FIELD_KEYS] = {};
  std::vector<int> fieldKeys_;
  std::vector<int> upto_;      // per node: its column holds this pass's values below this bar
  std::vector<int> readUpto_;  // per statement: read back below this bar
  std::vector<int> recurrences_;  // EMA and SMA calls of constant periods, stepped side by side
  std::vector<int> laneLine_;     // per node: the value line a stepped recurrence stores, -1 none
  std::vector<std::pair<int, int>> laneStored_;  // per line: [first, end) its batch stored this block
  int maxLag_ = 0;
  int blockBars_ = 4096;
  std::unordered_set<uint64_t> logged_;
  std::unordered_map<std::string, int> sameCalls_;
  std::unordered_map<std::string, int> sameOps_;
  int planningRoot_ = -1;  // the root of the line being planned
  int capacity_ = 0;  // bars every store has room for
  int ready_ = 0;     // bars every store holds: computed, or set to its default value
  int maxLookback_ = 0;
  int earliest_ = 0;
  bool blockable_ = true;
};
