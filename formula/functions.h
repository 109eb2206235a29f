// Column kernels of the formula language's built-in functions: each computes one call node over a
// bar range into columns its caller owns, and allocates nothing.
#pragma once

#include <cfloat>
#include <cstdint>

// Conventions shared by every kernel:
// - Columns are indexed by bar number and valid over [0, to); a kernel reads inputs only below `to`
//   and writes its result column only over [from, to) unless it says otherwise.
// - A kernel marked "cache" reads its own result column below `from` as the call's cache, so the
//   caller keeps that column for the one call node across computes (never a shared scratch column).
// - L is the call node's warm-up length from CalcTreeLookback. Window kernels give 0 where i + 1 < L.
// - An FnSeries argument is read at every bar. A plain double parameter holds for the whole range:
//   when that argument is not constant, the caller runs the kernel at each bar i where the call runs
//   over the bars the call fills there (from the bar after its previous run to i; [i, i + 1) when it
//   runs at every bar) with the argument's value at i, which is what the bar-by-bar evaluation reads.
// - FN_MISSING marks a missing value; a value counts as true only when it equals exactly 1.
// - Bar fields are plain columns (already divided by the price and volume divisors), so these kernels
//   serve bars, ticks and aligned comparison legs alike; only SAR reads the bar records themselves.

constexpr double FN_MISSING = FLT_MAX;

class CSarCalc;
struct ST_KLine;

// One argument over the bars: a column, or one value at every bar when col is null.
struct FnSeries {
  const double* col = nullptr;
  double value = 0;
  double At(int i) const { return col ? col[i] : value; }
};
inline FnSeries FnColumn(const double* col) { return FnSeries{col, 0}; }
inline FnSeries FnValue(double v) { return FnSeries{nullptr, v}; }

// A window length or count from an argument: truncated toward zero, bounded so that bar arithmetic
// cannot overflow (NaN counts as 0).
int FnTrunc(double v);

// The bar fields WINNER and COST read (high, low and volume as the bar-data codes 2, 3 and 5 give them).
struct FnBarColumns {
  const double* high = nullptr;
  const double* low = nullptr;
  const double* volume = nullptr;
};

// ---- Windows: functions_windows.cpp --------------------------------------------------------------
// N < 0, and N = 0 where no whole-history rule exists, give 0; so does a window reaching before bar 0
// (MA and the statistics), since a mean over bars that do not exist has no value.
void FnMa(const double* x, FnSeries n, int L, int from, int to, double* out);
// SUM and EXPMEMA: N = 0 sums the whole history from max(L - 1, 0). SUM, COUNT, HHV, LLV and their
// *Bars kernels run N = 0 given as a value as running folds, so then they are caches.
void FnSum(const double* x, FnSeries n, int L, int from, int to, double* out);
void FnCount(const double* x, FnSeries n, int L, int from, int to, double* out);
void FnRef(const double* x, FnSeries n, int L, int from, int to, double* out);
// Missing values never win in HHV and LLV; a window of missing values only gives FN_MISSING. The
// *Bars kernels give i minus the earliest bar of the best value (the window's first bar when none).
void FnHhv(const double* x, FnSeries n, int L, int from, int to, double* out);
void FnLlv(const double* x, FnSeries n, int L, int from, int to, double* out);
void FnHhvBars(const double* x, FnSeries n, int L, int from, int to, double* out);
void FnLlvBars(const double* x, FnSeries n, int L, int from, int to, double* out);

enum class FnDev { AVEDEV, DEVSQ, VARP, VAR, STDP, STD };
// VAR and STD of a one-bar window give 0. mean, when not null, receives the window means: MA(X, N)
// of a call with the same L, which BOLL-like formulas need beside the deviation.
void FnDeviation(FnDev kind, const double* x, FnSeries n, int L, int from, int to, double* out,
                 double* mean = nullptr);
// SLOPE (forecast false) or FORCAST (true), least squares over the bar numbers of the window.
void FnRegression(bool forecast, const double* x, FnSeries n, int L, int from, int to, double* out);

// ---- Recurrences: functions_recurrences.cpp ------------------------------------------------------
// Every recurrence is a cache. EMA and EXPMA step as E + (X - E) * alpha with alpha = 2 / (N + 1)
// computed once per call. N <= 0 gives 0; a seed window reaching before bar 0 seeds with 0.
void FnEma(const double* x, double n, int L, int from, int to, double* out);
// Several independent EMA calls stepped in one loop, up to eight at a time as the lanes of vectors,
// so that their dependent sub-mul-adds run as one vector step. The jobs may cover different ranges (a
// plan can run one call a block behind another it feeds).
// A job may also store its values as a value line's floats (FLT_MAX where the float is not finite) over
// the bars it steps past its seed: from max(from, L) when N > 0.
struct FnEmaJob {
  const double* x;
  double n;
  int L;
  int from, to;
  double* out;
  float* line = nullptr;
};
void FnEmaBatch(const FnEmaJob* jobs, int count);
// EXPMA seeds at bar L; bar L - 1, which a line still evaluates, gives FN_MISSING.
void FnExpma(const double* x, double n, int L, int from, int to, double* out);
// SMA(X, N, M); N = 0 gives 0. The batch steps independent calls in one loop as FnEmaBatch does.
void FnSma(const double* x, double n, double m, int L, int from, int to, double* out);
struct FnSmaJob {
  const double* x;
  double n, m;
  int L;
  int from, to;
  double* out;
  float* line = nullptr;
};
void FnSmaBatch(const FnSmaJob* jobs, int count);
void FnMema(const double* x, double n, int L, int from, int to, double* out);
// DMA seeds at the first bar whose X is not missing; bars before it give FN_MISSING.
void FnDma(const double* x, FnSeries a, int from, int to, double* out);
// BACKSET: bar k is 1 when X is true on some bar of [max(k, L), k + N - 1] below `to`, else 0. It
// rewrites the N - 1 bars before `from` too and returns the earliest of them whose value changed
// (`from` when none), from which the caller recomputes what reads it.
int FnBackset(const double* x, double n, int L, int from, int to, double* out);
// WINNER(P): capital is the share capital field (0 gives 0). Quadratic by definition.
void FnWinner(const double* p, const FnBarColumns& bars, double capital, int from, int to, double* out);
// COST(P): p0 is P at bar 0. The distribution over bars [0, k) is kept in bins its caller owns, after
// the last bar and the one before it, so a pushed bar or a changed last bar costs one step; any other
// `from` rebuilds it from bar 0. Bin indices are kept inside the table: the top of the price range
// shares the last bin.
struct FnCostBins {
  static constexpr int kBins = 4000;
  struct State {
    double bin[kBins] = {};
    double high = 0, low = 0, total = 0;
    int next = 0;  // the bars [0, next) are in
  };
  State run, kept[2];
  double p0 = 0, capital = 0;
};
void FnCost(double p0, const FnBarColumns& bars, double capital, int from, int to, double* out,
            FnCostBins& bins);

// SAR(S, N, M): calc holds the call's series; the caller sets it up with S, N truncated and M as they
// are (not percentages), again whenever they change. bars are the chart's records, divisor the
// contract's price divisor (0 counts as 1); bars without a value give FN_MISSING.
void FnSar(CSarCalc& calc, const ST_KLine* bars, double divisor, int from, int to, double* out);

// ---- References to earlier bars: functions_references.cpp ----------------------------------------
void FnBarsCount(const double* x, int from, int to, double* out);  // cache
void FnBarsLast(const double* x, int from, int to, double* out);   // cache
void FnBarsSince(const double* x, int from, int to, double* out);  // cache
void FnSumBars(const double* x, FnSeries a, int from, int to, double* out);
// FILTER(X, N): X true and no kept signal on the N bars before gives 1 (a kept signal), else 0. Cache.
void FnFilter(const double* x, double n, int from, int to, double* out);

// ---- MACD's statements in one loop: functions_macd.cpp -------------------------------------------
// DIF:EMA(X,A)-EMA(Y,B); DEA:EMA(DIF,C); MACD:(DIF-DEA)*K with the bits of the three statements run
// one after the other: DIF's float from the two calls, DEA's call stepping over DIF's floats, MACD's
// float from both lines' floats, each line FLT_MAX before its first bar and where its float is not
// finite, a missing operand giving a missing result.
struct FnMacdCalls {
  int n[3];      // the periods of EMA(X,A), EMA(Y,B) and EMA(DIF,C), each above 0
  int L[3];      // their warm-ups
  int first[3];  // the first bar of DIF, DEA and MACD
  double k;
};
// The three calls' running values after a bar (0 at the start; in a seed window the sum so far).
struct FnMacdState {
  double e[3];
};
constexpr int FN_MACD_TAIL = 16;
// Bars [from, to) from the values after bar from - 1 in state, which then holds those after bar
// to - 1; tail, when not null, receives the values after each of the last FN_MACD_TAIL bars at
// tail[bar % FN_MACD_TAIL]. The lines are indexed by bar.
void FnMacd(const FnMacdCalls& c, const double* x, const double* y, int from, int to, FnMacdState* state,
            float* dif, float* dea, float* macd, FnMacdState* tail);

// ---- Element-wise functions: functions_elements.cpp ----------------------------------------------
// A result that is not finite (SQRT(-1), LN(0), EXP overflow, POW) is stored as FN_MISSING.
enum class FnMath { SIN, COS, TAN, ASIN, ACOS, ATAN, EXP, LN, LOG, ABS, SQRT };
void FnMathColumn(FnMath f, const double* x, int from, int to, double* out);
void FnMax(FnSeries a, FnSeries b, int from, int to, double* out);
void FnMin(FnSeries a, FnSeries b, int from, int to, double* out);
void FnPow(FnSeries a, FnSeries b, int from, int to, double* out);
// IF/IFF (negate false) and IFN (negate true) once both branches are columns.
void FnSelect(bool negate, const double* cond, FnSeries a, FnSeries b, int from, int to, double* out);
// RETRUN (-FLT_MAX) and any call whose result is one value. REFDATE(X, D) is X's own column.
void FnFill(double v, int from, int to, double* out);

// ---- Conditions: functions_conditions.cpp --------------------------------------------------------
// ran: one byte per bar, non-zero where the call was evaluated (null: at every bar), written by the
// caller over [from, to) before the call. CROSS and LONGCROSS give 0 on a bar whose previous bar the
// call did not run; the caller keeps the marks of earlier bars so that a recompute from a later bar
// sees what a full compute sees. The other condition kernels read X's flags on every bar, whether
// the call ran there or not.
void FnCross(const double* a, const double* b, const uint8_t* ran, int from, int to, double* out);
void FnLongCross(const double* a, const double* b, FnSeries n, const uint8_t* ran, int from, int to,
                 double* out);
void FnExist(const double* x, FnSeries n, int from, int to, double* out);
void FnEvery(const double* x, FnSeries n, int from, int to, double* out);
void FnLast(const double* x, FnSeries a, FnSeries b, int from, int to, double* out);
void FnUpNDay(const double* x, FnSeries n, int from, int to, double* out);
void FnDownNDay(const double* x, FnSeries n, int from, int to, double* out);

// ---- The zigzag family: functions_zig.cpp --------------------------------------------------------
constexpr uint8_t FN_ZIG_PEAK = 2;
constexpr uint8_t FN_ZIG_TROUGH = 1;
// The whole zigzag of x over [0, count) for the turn percentage n (argument 1 at bar 0) into values
// and marks (2 peak, 1 trough, 0 none), which hold the previous compute's series. Returns the earliest
// bar whose value or mark changed (count when none).
int FnZig(const double* x, int count, double n, double* values, uint8_t* marks);
// PEAK/TROUGH (bars false) or PEAKBARS/TROUGHBARS (bars true) for the M-th mark counted back from i.
void FnZigPick(const double* values, const uint8_t* marks, uint8_t mark, bool bars, double m, int from,
               int to, double* out);

// ---- Drawing records: functions_drawing.cpp ------------------------------------------------------
#pragma pack(push, 1)
struct ST_FormerDrawRec {
  uint8_t byFlag;     // 0 nothing; 1 draw; 0x10 second value present; PARTLINE: 1-based pair number
  float fValue;
  uint8_t abSecond[4];  // float price, or the int32 colour of PARTLINE
};
#pragma pack(pop)
static_assert(sizeof(ST_FormerDrawRec) == 9);

constexpr int FN_PARTLINE_MAX_PAIRS = 7;
// Records over [from, to) are cleared, then filled from max(first, from); first is the line's
// look-back minus 1.
void FnDrawFlag(const double* cond, FnSeries value, int first, int from, int to, ST_FormerDrawRec* out);
void FnStickLine(const double* cond, FnSeries a, FnSeries b, int first, int from, int to,
                 ST_FormerDrawRec* out);
// PARTLINE(price, cond1, colour1, ...): argCount counts every argument including the price.
void FnPartLine(FnSeries price, const FnSeries* pairs, int argCount, int first, int from, int to,
                ST_FormerDrawRec* out);
