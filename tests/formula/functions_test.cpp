/*
 * Checks the formula functions against a second implementation, the rules in the ref namespace,
 * and against values worked out by hand. Cases pairs each kernel call with a reference that
 * computes the whole column from the same bars and parameters. The main test drives these pairs
 * through a full compute and then through short ranges, keeping the same output column and Work so
 * that a kernel has to continue from what it left there. Expect compares the results by bit
 * pattern, not within a tolerance. The later tests cover batching, drawing records, SAR and edge
 * cases with small inputs of their own.
 */
#include "formula/functions.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <random>
#include <string>

#include "formula/sar_calc.h"
#include "functions_reference.h"

namespace {

constexpr double M = FN_MISSING;
// Fills output columns before a call, so that a bar the kernel did not write still shows it. The
// value is exact in binary, which lets EXPECT_EQ compare it directly.
constexpr double kSentinel = -123.25;

// Seeded bars with the shapes that catch kernels out: flat runs, bars whose high equals their low,
// zero volume, missing values in a derived series, conditions that are 2 (not true), windows of 0.
struct Bars {
  // Parallel columns with one entry per bar. Count reads the length of close alone, so whoever
  // adds a bar has to add it to all the columns.
  std::vector<double> open, high, low, close, volume, gappy, cond, window, signed_;
  int Count() const { return int(close.size()); }
};

// The seed fixes the random sequence, so a failure can be repeated from the seed in its message.
// Bars use up differing numbers of draws, since flat bars and bars of a single price skip some;
// adding, removing or reordering a draw therefore changes the bars that follow it for every seed.
Bars MakeBars(uint32_t seed, int count) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  Bars b;
  // Odd seeds start near 8 and even seeds near 60, which gives both low and high prices. The
  // signed_ column subtracts the same base, so the two places must agree.
  double price = seed % 2 ? 8.0 : 60.0;
  int flat = 0;
  for (int i = 0; i < count; ++i) {
    if (flat > 0) {
      --flat;
    } else {
      // A step moves the price by at most 6 percent either way, and the floor of 0.5 keeps it
      // positive.
      price = std::max(0.5, price * (1 + (u(rng) - 0.5) * 0.12));
      // Holds the price for the next 3 to 6 bars: the int cast turns u * 4 into 0 to 3. Ties in a
      // window and zero variance come from these runs.
      if (u(rng) < 0.1) flat = 3 + int(u(rng) * 4);
    }
    const double c = std::round(price * 100) / 100;
    const bool point = u(rng) < 0.1;
    const double o = point ? c : std::round(c * (1 + (u(rng) - 0.5) * 0.04) * 100) / 100;
    b.open.push_back(o);
    b.close.push_back(c);
    b.high.push_back(point ? c : std::max(o, c) + std::round(u(rng) * 30) / 100);
    b.low.push_back(point ? c : std::max(0.01, std::min(o, c) - std::round(u(rng) * 30) / 100));
    b.volume.push_back(u(rng) < 0.1 ? 0 : std::round(u(rng) * 5000));
    // The first three bars are missing in each seed, so a kernel has to find its first present
    // value later than bar 0.
    b.gappy.push_back(i < 3 || u(rng) < 0.08 ? M : c);
    b.cond.push_back(u(rng) < 0.05 ? 2 : (c > o ? 1 : 0));
    const double w = u(rng);
    // About 5 percent of the windows are 0 and 3 percent are -1; the rest run from 1 to 8. Cases
    // with a per-bar parameter thus meet lengths below 1 in the middle of a column.
    b.window.push_back(w < 0.05 ? 0 : w < 0.08 ? -1 : 1 + int(u(rng) * 8));
    // Rounding to tenths makes exact zeros likely beside positive and negative values, which takes
    // LN, SQRT and POW outside their domains.
    b.signed_.push_back(std::round((c - (seed % 2 ? 8.0 : 60.0)) * 10) / 10);
  }
  return b;
}

// Bars 0..n-1 of `all`, with bar n - 1 taken from bar `last` of `all`.
Bars Take(const Bars& all, int n, int last) {
  Bars b;
  auto cut = [&](const std::vector<double>& from, std::vector<double>& to) {
    to.assign(from.begin(), from.begin() + n);
    // With last equal to n - 1 this is a plain prefix. With last equal to n the final bar takes
    // the values of the next one, which stands for a live bar that changed while the bars before
    // it stayed.
    to[size_t(n - 1)] = from[size_t(last)];
  };
  cut(all.open, b.open), cut(all.high, b.high), cut(all.low, b.low), cut(all.close, b.close);
  cut(all.volume, b.volume), cut(all.gappy, b.gappy), cut(all.cond, b.cond), cut(all.window, b.window);
  cut(all.signed_, b.signed_);
  return b;
}

// What a call keeps besides its result column, as the interpreter's plan would.
struct Work {
  // Has to outlive a single call: the zigzag finds what it changed by comparing with the values
  // and marks kept here, and ran keeps the flags of bars computed earlier. The deviation cases
  // borrow this column as scratch for the result they do not compare.
  std::vector<double> zig;
  std::vector<uint8_t> marks, ran;
  FnCostBins bins;
  explicit Work(int capacity) : zig(size_t(capacity), 0.0), marks(size_t(capacity), 0), ran(size_t(capacity), 0) {}
};

using Kernel = std::function<void(const Bars&, Work&, int from, int to, double* out)>;
using Reference = std::function<std::vector<double>(const Bars&)>;

struct KernelCase {
  std::string name;
  Kernel kernel;
  Reference reference;
  bool rewrites = false;  // may change bars before `from` (BACKSET, the zigzag)
  // Compares just the bars whose ran flag is set, for calls inside a branch that is not taken on
  // the others.
  bool onlyWhereRan = false;
};

// Holds a reference to the vector, not a copy, so the result must not outlive it. The conditional
// expressions that pass `gap ? b.gappy : b.close` choose between two lvalues of one type and so
// create no temporary.
ref::Arg Col(const std::vector<double>& v) {
  return [&v](int k) { return v[size_t(k)]; };
}
ref::Arg Val(double d) {
  return [d](int) { return d; };
}
// Turns a rule for a single bar into a reference for the whole column. It suits rules that can be
// worked out from the inputs alone; recurrences use references that take the bar count and build
// the column themselves.
template <class F>
Reference PerBar(F f) {
  return [f](const Bars& b) { return ref::Run(b.Count(), [&](int i) { return f(b, i); }); };
}

// The interpreter's way with a parameter that is not constant: one bar at a time with its value there.
template <class F>
void OneBarAtATime(int from, int to, F f) {
  // Bars must go in rising order, because a recurrence at bar i continues from the value the
  // previous call stored at bar i - 1.
  for (int i = from; i < to; ++i) f(i);
}

// Builds the table the main test runs, so a kernel added here gets the full and the incremental
// checks without more code. The lambdas run after this function has returned, and for that reason
// they capture parameters by value; a captured reference to a local would dangle.
std::vector<KernelCase> Cases() {
  using B = const Bars&;
  std::vector<KernelCase> c;
  auto add = [&](std::string name, Kernel k, Reference r, bool rewrites = false) {
    c.push_back({name, std::move(k), std::move(r), rewrites});
  };
  // Windows, constant and per-bar lengths, with and without a warm-up longer than the window.
  struct Win {
    const char* name;
    void (*kernel)(const double*, FnSeries, int, int, int, double*);
    // Lambdas without captures convert to this plain function pointer, which lets HHV and LLV
    // share one reference and differ just in the flag that picks highest or lowest.
    double (*rule)(const ref::Arg&, const ref::Arg&, int, int);
  };
  const Win windows[] = {
      {"MA", FnMa, ref::Ma},
      {"SUM", FnSum, ref::Sum},
      {"COUNT", FnCount, ref::Count},
      {"REF", FnRef, ref::Ref},
      {"HHV", FnHhv, [](const ref::Arg& x, const ref::Arg& n, int L, int i) { return ref::Hhv(x, n, L, i, true); }},
      {"LLV", FnLlv, [](const ref::Arg& x, const ref::Arg& n, int L, int i) { return ref::Hhv(x, n, L, i, false); }},
      {"HHVBARS", FnHhvBars,
       [](const ref::Arg& x, const ref::Arg& n, int L, int i) { return ref::HhvBars(x, n, L, i, true); }},
      {"LLVBARS", FnLlvBars,
       [](const ref::Arg& x, const ref::Arg& n, int L, int i) { return ref::HhvBars(x, n, L, i, false); }},
  };
  struct Shape {
    const char* name;
    double n;  // M: the per-bar window column
    int L;
    bool gappy;
  };
  // Later loops pick shapes by index: 0, 1, 4 and 5 are (C,5), (G,5) L=9, (C,1) and (G,var).
  // Inserting or reordering entries silently changes what the deviation and regression cases
  // cover, so append new ones at the end.
  const Shape shapes[] = {{"(C,5)", 5, 5, false}, {"(G,5) L=9", 5, 9, true}, {"(G,0) L=3", 0, 3, true},
                          {"(C,0)", 0, 1, false}, {"(C,1)", 1, 1, false},     {"(G,var)", M, 1, true},
                          {"(C,-2)", -2, 1, false}};
  for (const Win& w : windows)
    for (const Shape& s : shapes) {
      const std::string name = std::string(w.name) + s.name;
      // M marks a per-bar window here and is not passed on as a length: when it is set, both the
      // kernel and the rule read the window column instead.
      const bool varN = s.n == M;
      const double n = s.n;
      const int L = s.L;
      const bool gap = s.gappy;
      auto kernel = w.kernel;
      auto rule = w.rule;
      add(name,
          [=](B b, Work&, int from, int to, double* out) {
            kernel((gap ? b.gappy : b.close).data(), varN ? FnColumn(b.window.data()) : FnValue(n), L, from, to,
                   out);
          },
          PerBar([=](B b, int i) { return rule(Col(gap ? b.gappy : b.close), varN ? Col(b.window) : Val(n), L, i); }));
    }
  const struct {
    const char* name;
    FnDev kind;
    ref::Dev rule;
  } devs[] = {{"AVEDEV", FnDev::AVEDEV, ref::AVEDEV}, {"DEVSQ", FnDev::DEVSQ, ref::DEVSQ},
              {"VARP", FnDev::VARP, ref::VARP},       {"VAR", FnDev::VAR, ref::VAR},
              {"STDP", FnDev::STDP, ref::STDP},       {"STD", FnDev::STD, ref::STD}};
  for (const auto& d : devs)
    for (const Shape& s : {shapes[0], shapes[1], shapes[4], shapes[5]}) {
      const std::string name = std::string(d.name) + s.name;
      const bool varN = s.n == M;
      const double n = s.n;
      const int L = s.L;
      const FnDev kind = d.kind;
      const ref::Dev rule = d.rule;
      add(name,
          [=](B b, Work&, int from, int to, double* out) {
            FnDeviation(kind, b.close.data(), varN ? FnColumn(b.window.data()) : FnValue(n), L, from, to, out);
          },
          PerBar([=](B b, int i) { return ref::Deviation(rule, Col(b.close), varN ? Col(b.window) : Val(n), L, i); }));
    }
  // The means a deviation call gives beside its result are MA's.
  for (const Shape& s : {shapes[0], shapes[1], shapes[4]}) {
    const double n = s.n;
    const int L = s.L;
    const bool gap = s.gappy;
    add(std::string("STD's mean") + s.name,
        [=](B b, Work& w, int from, int to, double* out) {
          // The deviation goes to the scratch column and the means go to out, so the column
          // compared with ref::Ma is the second result of the call.
          FnDeviation(FnDev::STD, (gap ? b.gappy : b.close).data(), FnValue(n), L, from, to, w.zig.data(), out);
        },
        PerBar([=](B b, int i) { return ref::Ma(Col(gap ? b.gappy : b.close), Val(n), L, i); }));
  }
  for (bool forecast : {false, true})
    for (const Shape& s : {shapes[0], shapes[4], shapes[5]}) {
      const std::string name = std::string(forecast ? "FORCAST" : "SLOPE") + s.name;
      const bool varN = s.n == M;
      const double n = s.n;
      const int L = s.L;
      add(name,
          [=](B b, Work&, int from, int to, double* out) {
            FnRegression(forecast, b.close.data(), varN ? FnColumn(b.window.data()) : FnValue(n), L, from, to, out);
          },
          PerBar([=](B b, int i) {
            return ref::Regression(forecast, Col(b.close), varN ? Col(b.window) : Val(n), L, i);
          }));
    }

  // Recurrences.
  add("EMA(C,12)", [](B b, Work&, int f, int t, double* o) { FnEma(b.close.data(), 12, 12, f, t, o); },
      [](B b) { return ref::Ema(Col(b.close), Val(12), 12, b.Count()); });
  // A warm-up of 7 over a period of 3 separates the two parameters; with equal values a kernel
  // that mixed them up would still pass.
  add("EMA(C,3) L=7", [](B b, Work&, int f, int t, double* o) { FnEma(b.close.data(), 3, 7, f, t, o); },
      [](B b) { return ref::Ema(Col(b.close), Val(3), 7, b.Count()); });
  add("EMA(C,var)",
      [](B b, Work&, int f, int t, double* o) {
        // The period is read at the bar being computed, so each step has its own weight. The
        // window column also supplies periods of 0 and -1.
        OneBarAtATime(f, t, [&](int i) { FnEma(b.close.data(), b.window[size_t(i)], 4, i, i + 1, o); });
      },
      [](B b) { return ref::Ema(Col(b.close), Col(b.window), 4, b.Count()); });
  add("EMA(G,5) L=9", [](B b, Work&, int f, int t, double* o) { FnEma(b.gappy.data(), 5, 9, f, t, o); },
      [](B b) { return ref::Ema(Col(b.gappy), Val(5), 9, b.Count()); });
  add("SMA(G,4,2) L=5", [](B b, Work&, int f, int t, double* o) { FnSma(b.gappy.data(), 4, 2, 5, f, t, o); },
      [](B b) { return ref::Sma(Col(b.gappy), Val(4), Val(2), 5, b.Count(), false); });
  add("EXPMA(C,5)", [](B b, Work&, int f, int t, double* o) { FnExpma(b.close.data(), 5, 1, f, t, o); },
      [](B b) { return ref::Expma(Col(b.close), Val(5), 1, b.Count()); });
  add("EXPMA(C,5) L=6", [](B b, Work&, int f, int t, double* o) { FnExpma(b.close.data(), 5, 6, f, t, o); },
      [](B b) { return ref::Expma(Col(b.close), Val(5), 6, b.Count()); });
  add("SMA(C,5,1)", [](B b, Work&, int f, int t, double* o) { FnSma(b.close.data(), 5, 1, 2, f, t, o); },
      [](B b) { return ref::Sma(Col(b.close), Val(5), Val(1), 2, b.Count(), false); });
  add("SMA(C,6,var)",
      [](B b, Work&, int f, int t, double* o) {
        OneBarAtATime(f, t, [&](int i) { FnSma(b.close.data(), 6, b.window[size_t(i)], 3, i, i + 1, o); });
      },
      [](B b) { return ref::Sma(Col(b.close), Val(6), Col(b.window), 3, b.Count(), false); });
  // Checked by the SMA rule with weight 1; the final true is the one difference from the arguments
  // an SMA case with this period and warm-up would pass.
  add("MEMA(C,5)", [](B b, Work&, int f, int t, double* o) { FnMema(b.close.data(), 5, 5, f, t, o); },
      [](B b) { return ref::Sma(Col(b.close), Val(5), Val(1), 5, b.Count(), true); });
  add("DMA(G,0.3)", [](B b, Work&, int f, int t, double* o) { FnDma(b.gappy.data(), FnValue(0.3), f, t, o); },
      [](B b) { return ref::Dma(Col(b.gappy), Val(0.3), b.Count()); });
  // The signed column serves as the smoothing factor, so factors can be negative, zero or above 1,
  // unlike the constant 0.3 of the case before.
  add("DMA(C,S)",
      [](B b, Work&, int f, int t, double* o) { FnDma(b.close.data(), FnColumn(b.signed_.data()), f, t, o); },
      [](B b) {
        return ref::Dma(Col(b.close), [&](int k) { return b.signed_[size_t(k)]; }, b.Count());
      });
  // Passes true for rewrites, because a signal at one bar sets bars before it, which can lie
  // before the range being computed.
  for (double n : {3.0, 1.0, 0.0})
    for (int L : {1, 6}) {
      add("BACKSET(cond," + std::to_string(int(n)) + ") L=" + std::to_string(L),
          [=](B b, Work&, int f, int t, double* o) { FnBackset(b.cond.data(), n, L, f, t, o); },
          [=](B b) { return ref::Backset(Col(b.cond), Val(n), L, b.Count()); }, true);
    }
  // Volumes are at most 5000, so one bar turns over no more than 5000 / 1e7, or 0.05 percent of
  // the capital. Kernel and reference must get the same figure.
  const double capital = 1e7;
  add("WINNER(C)",
      [=](B b, Work&, int f, int t, double* o) {
        FnWinner(b.close.data(), {b.high.data(), b.low.data(), b.volume.data()}, capital, f, t, o);
      },
      [=](B b) { return ref::Winner(Col(b.close), b.high, b.low, b.volume, capital, b.Count()); });
  for (double p0 : {50.0, 90.0}) {
    add("COST(" + std::to_string(int(p0)) + ")",
        [=](B b, Work& w, int f, int t, double* o) {
          FnCost(p0, {b.high.data(), b.low.data(), b.volume.data()}, capital, f, t, o, w.bins);
        },
        [=](B b) { return ref::Cost(Val(p0), b.high, b.low, b.volume, capital, b.Count()); });
  }

  // Looking back for a bar.
  add("BARSCOUNT(G)", [](B b, Work&, int f, int t, double* o) { FnBarsCount(b.gappy.data(), f, t, o); },
      PerBar([](B b, int i) { return ref::FirstFrom0(Col(b.gappy), i, true); }));
  add("BARSSINCE(cond)", [](B b, Work&, int f, int t, double* o) { FnBarsSince(b.cond.data(), f, t, o); },
      PerBar([](B b, int i) { return ref::FirstFrom0(Col(b.cond), i, false); }));
  add("BARSLAST(cond)", [](B b, Work&, int f, int t, double* o) { FnBarsLast(b.cond.data(), f, t, o); },
      PerBar([](B b, int i) { return ref::BarsLast(Col(b.cond), i); }));
  // A single bar holds at most 5000, so reaching 9000 takes at least two bars, often with
  // zero-volume bars among them.
  add("SUMBARS(V,9000)", [](B b, Work&, int f, int t, double* o) { FnSumBars(b.volume.data(), FnValue(9000), f, t, o); },
      PerBar([](B b, int i) { return ref::SumBars(Col(b.volume), Val(9000), i); }));
  add("FILTER(cond,3)", [](B b, Work&, int f, int t, double* o) { FnFilter(b.cond.data(), 3, f, t, o); },
      [](B b) { return ref::Filter(Col(b.cond), Val(3), b.Count()); });

  // Conditions, with CROSS also inside an IF branch that the interpreter takes only on some bars.
  add("CROSS(O,C)", [](B b, Work&, int f, int t, double* o) { FnCross(b.open.data(), b.close.data(), nullptr, f, t, o); },
      [](B b) { return ref::Cross(Col(b.open), Col(b.close), Val(0), false, b.Count(), nullptr); });
  // Pushed directly because add has no parameter for onlyWhereRan.
  c.push_back({"IF(W>=3,CROSS(O,C),0)",
               [](B b, Work& w, int f, int t, double* o) {
                 // Sets the flags for the computed range alone; those of earlier bars remain from
                 // previous calls through Work. A window of 2 gives 0, so that bar counts as not
                 // run and Expect skips it.
                 for (int i = f; i < t; ++i) w.ran[size_t(i)] = b.window[size_t(i)] >= 3;
                 FnCross(b.open.data(), b.close.data(), w.ran.data(), f, t, o);
               },
               [](B b) {
                 // Derives the flags for all bars from the window column again, so the reference
                 // does not depend on what the kernel's calls left in Work.
                 std::vector<char> ran(size_t(b.Count()));
                 for (int i = 0; i < b.Count(); ++i) ran[size_t(i)] = b.window[size_t(i)] >= 3;
                 return ref::Cross(Col(b.open), Col(b.close), Val(0), false, b.Count(), &ran);
               },
               false, true});
  c.push_back({"IF(W>=3,LONGCROSS(O,C,2),0)",
               [](B b, Work& w, int f, int t, double* o) {
                 for (int i = f; i < t; ++i) w.ran[size_t(i)] = b.window[size_t(i)] >= 3;
                 FnLongCross(b.open.data(), b.close.data(), FnValue(2), w.ran.data(), f, t, o);
               },
               [](B b) {
                 std::vector<char> ran(size_t(b.Count()));
                 for (int i = 0; i < b.Count(); ++i) ran[size_t(i)] = b.window[size_t(i)] >= 3;
                 return ref::Cross(Col(b.open), Col(b.close), Val(2), true, b.Count(), &ran);
               },
               false, true});
  add("LONGCROSS(O,C,var)",
      [](B b, Work&, int f, int t, double* o) {
        FnLongCross(b.open.data(), b.close.data(), FnColumn(b.window.data()), nullptr, f, t, o);
      },
      [](B b) { return ref::Cross(Col(b.open), Col(b.close), Col(b.window), true, b.Count(), nullptr); });
  for (bool every : {false, true}) {
    // The two functions have the same signature, so one expression picks which to call and the
    // flag picks the matching rule.
    add(every ? "EVERY(cond,3)" : "EXIST(cond,3)",
        [=](B b, Work&, int f, int t, double* o) { (every ? FnEvery : FnExist)(b.cond.data(), FnValue(3), f, t, o); },
        PerBar([=](B b, int i) { return ref::ExistEvery(every, Col(b.cond), Val(3), i); }));
    add(every ? "EVERY(cond,var)" : "EXIST(cond,var)",
        [=](B b, Work&, int f, int t, double* o) {
          (every ? FnEvery : FnExist)(b.cond.data(), FnColumn(b.window.data()), f, t, o);
        },
        PerBar([=](B b, int i) { return ref::ExistEvery(every, Col(b.cond), Col(b.window), i); }));
  }
  add("LAST(cond,5,2)", [](B b, Work&, int f, int t, double* o) { FnLast(b.cond.data(), FnValue(5), FnValue(2), f, t, o); },
      PerBar([](B b, int i) { return ref::Last(Col(b.cond), Val(5), Val(2), i); }));
  add("LAST(cond,var,1)",
      [](B b, Work&, int f, int t, double* o) { FnLast(b.cond.data(), FnColumn(b.window.data()), FnValue(1), f, t, o); },
      PerBar([](B b, int i) { return ref::Last(Col(b.cond), Col(b.window), Val(1), i); }));
  for (bool up : {true, false}) {
    add(up ? "UPNDAY(C,var)" : "DOWNNDAY(C,var)",
        [=](B b, Work&, int f, int t, double* o) {
          (up ? FnUpNDay : FnDownNDay)(b.close.data(), FnColumn(b.window.data()), f, t, o);
        },
        PerBar([=](B b, int i) { return ref::NDay(up, Col(b.close), Col(b.window), i); }));
  }

  // The zigzag family: the plan recomputes from the earliest bar the zigzag changed.
  auto zig = [](B b, Work& w, int f, int t, double n) {
    // A new last bar can undo an earlier turning point, so the changed part may begin before f.
    // FnZig returns t when nothing changed, and the minimum still makes the caller fill its own
    // range: with f = 149 and t = 150, a change at bar 120 starts at 120 and no change starts at
    // 149.
    return std::min(f, FnZig(b.close.data(), t, n, w.zig.data(), w.marks.data()));
  };
  add("ZIG(C,5)",
      [=](B b, Work& w, int f, int t, double* o) {
        const int start = zig(b, w, f, t, 5);
        std::copy(w.zig.begin() + start, w.zig.begin() + t, o + start);
      },
      [](B b) { return ref::ZigOf(b.close, 5).value; }, true);
  add("ZIG(C,100)",
      [=](B b, Work& w, int f, int t, double* o) {
        const int start = zig(b, w, f, t, 100);
        std::copy(w.zig.begin() + start, w.zig.begin() + t, o + start);
      },
      [](B b) { return ref::ZigOf(b.close, 100).value; }, true);
  const struct {
    const char* name;
    // Peaks carry mark 2 and troughs mark 1. The bars flag asks for a distance instead of a price,
    // and m says which turning point to take, with 0 and -1 as the out-of-range cases.
    uint8_t mark;
    bool bars;
    double m;
  } picks[] = {{"PEAK(C,5,1)", 2, false, 1},      {"PEAK(C,5,2)", 2, false, 2},  {"PEAKBARS(C,5,1)", 2, true, 1},
               {"TROUGH(C,5,0)", 1, false, 0},    {"TROUGHBARS(C,5,3)", 1, true, 3}, {"TROUGH(C,5,-1)", 1, false, -1}};
  for (const auto& p : picks) {
    const uint8_t mark = p.mark;
    const bool bars = p.bars;
    const double m = p.m;
    add(p.name,
        [=](B b, Work& w, int f, int t, double* o) {
          // The pick must start where the zigzag changed and not at f, since bars after a moved
          // turning point may now refer to a different one.
          const int start = zig(b, w, f, t, 5);
          FnZigPick(w.zig.data(), w.marks.data(), mark, bars, m, start, t, o);
        },
        [=](B b) {
          const ref::Zig z = ref::ZigOf(b.close, 5);
          return ref::Run(b.Count(), [&](int i) { return ref::ZigPick(z, mark, bars, Val(m), i); });
        },
        true);
  }

  // Element-wise.
  const struct {
    const char* name;
    FnMath f;
    // Results are compared bit for bit, so a formula that is merely equal in mathematics is not
    // enough. That is the reason ATAN goes through atan2(v, 1.0), which can differ from atan in
    // the last bit.
    double (*c)(double);
  } maths[] = {{"SIN", FnMath::SIN, [](double v) { return std::sin(v); }},
               {"COS", FnMath::COS, [](double v) { return std::cos(v); }},
               {"TAN", FnMath::TAN, [](double v) { return std::tan(v); }},
               {"ASIN", FnMath::ASIN, [](double v) { return std::asin(v); }},
               {"ACOS", FnMath::ACOS, [](double v) { return std::acos(v); }},
               {"ATAN", FnMath::ATAN, [](double v) { return std::atan2(v, 1.0); }},
               {"EXP", FnMath::EXP, [](double v) { return std::exp(v * 100); }},
               {"LN", FnMath::LN, [](double v) { return std::log(v); }},
               {"LOG", FnMath::LOG, [](double v) { return std::log10(v); }},
               {"ABS", FnMath::ABS, [](double v) { return std::fabs(v); }},
               {"SQRT", FnMath::SQRT, [](double v) { return std::sqrt(v); }}};
  for (const auto& m : maths) {
    const FnMath f = m.f;
    // EXP gets its input times 100 to reach overflow: a double overflows a little above exp(709),
    // so a signed value of 7.1 already does. The rule in the table multiplies by the same 100.
    const bool scaled = f == FnMath::EXP;
    auto rule = m.c;
    add(m.name,
        [=](B b, Work&, int from, int to, double* o) {
          std::vector<double> x = b.signed_;
          if (scaled)
            for (double& v : x) v *= 100;
          FnMathColumn(f, x.data(), from, to, o);
        },
        PerBar([=](B b, int i) {
          const double r = rule(b.signed_[size_t(i)]);
          // Infinity and NaN both turn into the missing value: the logarithm of 0 and the square
          // root of a negative number give M.
          return std::isfinite(r) ? r : M;
        }));
  }
  add("MAX(O,C)", [](B b, Work&, int f, int t, double* o) { FnMax(FnColumn(b.open.data()), FnColumn(b.close.data()), f, t, o); },
      PerBar([](B b, int i) { return b.open[size_t(i)] >= b.close[size_t(i)] ? b.open[size_t(i)] : b.close[size_t(i)]; }));
  add("MIN(O,C)", [](B b, Work&, int f, int t, double* o) { FnMin(FnColumn(b.open.data()), FnColumn(b.close.data()), f, t, o); },
      PerBar([](B b, int i) { return b.open[size_t(i)] > b.close[size_t(i)] ? b.close[size_t(i)] : b.open[size_t(i)]; }));
  add("POW(S,var)",
      [](B b, Work&, int f, int t, double* o) { FnPow(FnColumn(b.signed_.data()), FnColumn(b.window.data()), f, t, o); },
      PerBar([](B b, int i) {
        // A base of 0 with exponent -1 gives infinity and so M, while 0 to the power 0 is 1 and
        // stays.
        const double r = std::pow(b.signed_[size_t(i)], b.window[size_t(i)]);
        return std::isfinite(r) ? r : M;
      }));
  for (bool negate : {false, true})
    add(negate ? "IFN(cond,O,C)" : "IF(cond,O,C)",
        [=](B b, Work&, int f, int t, double* o) {
          FnSelect(negate, b.cond.data(), FnColumn(b.open.data()), FnColumn(b.close.data()), f, t, o);
        },
        PerBar([=](B b, int i) {
          // Just 1 is true. A condition of 2 therefore gives close for IF and open for IFN, the
          // same as a condition of 0.
          return (b.cond[size_t(i)] == 1) != negate ? b.open[size_t(i)] : b.close[size_t(i)];
        }));
  return c;
}

std::string Where(const char* name, uint32_t seed, const char* step, int bar, double got, double want) {
  char s[200];
  // Seventeen significant digits tell any two different finite doubles apart, so a mismatch in the
  // last bit shows in the message.
  std::snprintf(s, sizeof s, "%s seed %u %s: bar %d gives %.17g, the rules give %.17g", name, seed, step, bar, got,
                want);
  return s;
}

// Unlike ==, this tells 0 from -0 and accepts a NaN that has the same bits on both sides.
bool SameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

void Expect(const KernelCase& c, uint32_t seed, const char* step, const Bars& b, const Work& w,
            const std::vector<double>& out) {
  // Recomputes the reference over all bars, so stale values before the recomputed range are found
  // as well. It stops at the first mismatch, because an error in a recurrence spreads to the bars
  // after it and would flood the output.
  const std::vector<double> want = c.reference(b);
  for (int i = 0; i < b.Count(); ++i) {
    if (c.onlyWhereRan && !w.ran[size_t(i)]) continue;
    if (!SameBits(out[size_t(i)], want[size_t(i)])) {
      ADD_FAILURE() << Where(c.name.c_str(), seed, step, i, out[size_t(i)], want[size_t(i)]);
      return;
    }
  }
}

// Full compute, then the two incremental steps of a live chart: the last bar changes, a bar is
// pushed; then recomputes from earlier bars on unchanged data. Each must equal the rules on the whole
// data, and write nothing outside its range (bars before it only for the kernels that rewrite).
TEST(FormerFunctions, KernelsEqualTheBarByBarRulesFullAndIncremental) {
  constexpr int n = 150;
  for (const KernelCase& c : Cases()) {
    for (uint32_t seed : {1u, 2u, 7u, 12u}) {
      // Two spare bars: bar n supplies the changed last bar and bar n + 1 the pushed one.
      const Bars all = MakeBars(seed, n + 2);
      // Sized for the pushed bar as well, since the later ranges end at n + 1. The output column
      // is longer still, so the sentinel after the range can be checked.
      Work work(n + 1);
      std::vector<double> out(size_t(n + 4), kSentinel);
      const Bars full = Take(all, n, n - 1);
      c.kernel(full, work, 0, n, out.data());
      Expect(c, seed, "full", full, work, out);
      EXPECT_EQ(out[size_t(n)], kSentinel) << c.name << " wrote past its range";

      // Bar 149 now holds the values of bar 150. Work and out are deliberately kept from the full
      // compute, as the kernel has to continue from them.
      const Bars changed = Take(all, n, n);
      std::vector<double> before = out;
      c.kernel(changed, work, n - 1, n, out.data());
      Expect(c, seed, "last bar changed", changed, work, out);
      if (!c.rewrites) {
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + n - 1, before.begin())) << c.name << " wrote before from";
      }

      Bars pushed = changed;
      // The first pair names its type and the remaining braces convert to it. All nine columns
      // have to be listed, or one would stay a bar shorter than Count says.
      for (auto [col, src] : {std::pair{&pushed.open, &all.open}, {&pushed.high, &all.high}, {&pushed.low, &all.low},
                              {&pushed.close, &all.close}, {&pushed.volume, &all.volume}, {&pushed.gappy, &all.gappy},
                              {&pushed.cond, &all.cond}, {&pushed.window, &all.window}, {&pushed.signed_, &all.signed_}})
        col->push_back((*src)[size_t(n + 1)]);
      c.kernel(pushed, work, n, n + 1, out.data());
      Expect(c, seed, "bar pushed", pushed, work, out);

      // The live bar changes tick after tick.
      for (int tick : {0, 1}) {
        // The last bar takes the values of bar 3, then those of bar 10. Recomputing the same bar
        // twice catches a kernel that builds on its own previous result at bar n instead of the
        // state at bar n - 1.
        for (auto [col, src] : {std::pair{&pushed.open, &all.open}, {&pushed.high, &all.high}, {&pushed.low, &all.low},
                                {&pushed.close, &all.close}, {&pushed.volume, &all.volume}, {&pushed.gappy, &all.gappy},
                                {&pushed.cond, &all.cond}, {&pushed.window, &all.window}, {&pushed.signed_, &all.signed_}})
          col->back() = (*src)[size_t(tick * 7 + 3)];
        c.kernel(pushed, work, n, n + 1, out.data());
        Expect(c, seed, tick ? "pushed bar changed twice" : "pushed bar changed", pushed, work, out);
      }

      // Starts at bars 75, 1 and 130. The data stay the same, so a kernel that restores its state
      // correctly at those bars reproduces the column.
      for (int from : {n / 2, 1, n - 20}) {
        c.kernel(pushed, work, from, n + 1, out.data());
        Expect(c, seed, ("recomputed from " + std::to_string(from)).c_str(), pushed, work, out);
      }
    }
  }
}

// The values the rules' own examples work out.
TEST(FormerFunctions, WorkedValues) {
  const std::vector<double> rising = {1, 2, 3, 4, 5, 6};
  std::vector<double> out(rising.size(), kSentinel);
  // Bars below the warm-up hold 0. Bar 2 is seeded with (1 + 2 + 3) / 3 = 2, and bar 3 moves on
  // with weight 2 / (3 + 1): 2 + (4 - 2) * 0.5 = 3.
  FnEma(rising.data(), 3, 3, 0, 4, out.data());
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], 2);  // the mean of the first three
  EXPECT_EQ(out[3], 3);
  FnMa(rising.data(), FnValue(5), 5, 0, 6, out.data());
  EXPECT_EQ(out[3], 0);
  EXPECT_EQ(out[4], 3);
  FnHhv(rising.data(), FnValue(0), 1, 0, 6, out.data());
  EXPECT_EQ(out[5], 6);
  FnDma(rising.data(), FnValue(1), 0, 6, out.data());  // A truncated to 1 counts as 0
  EXPECT_EQ(out[5], 1);
  const std::vector<double> cond = {0, 1, 0, 0, 1};
  // The count includes the bar itself: with the last true condition at bar 1, bar 3 gives 3, and a
  // bar that is true gives 1. This leaves 0 to mean that none has been true so far.
  FnBarsLast(cond.data(), 0, 5, out.data());
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[3], 3);
  EXPECT_EQ(out[4], 1);

  // ZIG over equal positive values: a straight line with one mark, a peak at bar 0.
  const std::vector<double> flat(6, 7.5);
  std::vector<double> zig(6, 0);
  std::vector<uint8_t> marks(6, 0);
  FnZig(flat.data(), 6, 10, zig.data(), marks.data());
  EXPECT_EQ(zig, flat);
  EXPECT_EQ(marks, (std::vector<uint8_t>{2, 0, 0, 0, 0, 0}));
  FnZigPick(zig.data(), marks.data(), FN_ZIG_PEAK, false, 1, 0, 6, out.data());
  EXPECT_EQ(out[0], 7.5);
  FnZigPick(zig.data(), marks.data(), FN_ZIG_PEAK, false, 2, 0, 6, out.data());
  EXPECT_EQ(out[5], M);  // more peaks asked for than there are
  // Distances to a peak do not count the bar itself, unlike BARSLAST: bar 0 is 0 away from the
  // peak at bar 0 and bar 4 is 4 away.
  FnZigPick(zig.data(), marks.data(), FN_ZIG_PEAK, true, 1, 0, 6, out.data());
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[4], 4);
}

// The guard holds over the clamp: REF(C, 10) has warm-up 11, so bar 3 gives 0 and not C of bar 0.
TEST(FormerFunctions, RefBelowItsWarmUpIsZero) {
  const std::vector<double> c = {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  std::vector<double> out(c.size());
  FnRef(c.data(), FnValue(10), 11, 0, 12, out.data());
  EXPECT_EQ(out[3], 0);
  EXPECT_EQ(out[10], 5);
  // The temporary vector lives until the end of the full expression, so its pointer stays valid
  // for the whole call.
  FnRef(c.data(), FnColumn(std::vector<double>(12, 10).data()), 1, 0, 12, out.data());
  EXPECT_EQ(out[3], 5);  // a window from an expression: warm-up 1, clamped at bar 0
}

TEST(FormerFunctions, HhvSkipsAMissingValueAsLlvDoes) {
  const struct {
    std::vector<double> x;
    double hhv, llv;
  } cases[] = {
      {{5, M, 3}, 5, 3},
      {{M, 3, 5}, 5, 3},
      {{3, 5, M}, 5, 3},
      {{M, M, M}, M, M},
  };
  for (const auto& c : cases) {
    // The range covers bar 2 alone, so the first two entries stay uninitialized and must not be
    // read.
    double out[3];
    FnHhv(c.x.data(), FnValue(3), 1, 2, 3, out);
    EXPECT_EQ(out[2], c.hhv);
    FnLlv(c.x.data(), FnValue(3), 1, 2, 3, out);
    EXPECT_EQ(out[2], c.llv);
  }
}

// HHV and LLV over a long range join folds of whole blocks; every bar must still give the bits of its
// own window folded oldest first, as a one-bar range computes it: equal highs of 0 and -0 keep the
// earlier, windows of missing values only, infinities, a NaN, windows from 1 to longer than the bars,
// ranges that start at any bar.
TEST(FormerFunctions, HhvLlvOfARangeEqualEachBarAlone) {
  constexpr int n = 700;
  constexpr double inf = HUGE_VAL;
  const double pool[] = {0.0, -0.0, 0.0, -0.0, -2.5, M, -0.0, 7.25, inf, -inf};
  std::mt19937 rng(11);
  std::vector<double> x(n);
  // Most bars draw from the first seven entries, mainly zeros of both signs, so ties are common;
  // the last ten bars of each fifty can also draw 7.25 and the infinities. Bars 100 to 139 are
  // missing, a gap longer than the windows up to 20, so some of those windows contain nothing
  // else.
  for (int i = 0; i < n; ++i) x[size_t(i)] = i >= 100 && i < 140 ? M : pool[rng() % (i % 50 < 40 ? 7 : 10)];
  std::vector<double> withNan = x;
  withNan[400] = std::nan("");
  const struct {
    const char* name;
    void (*kernel)(const double*, FnSeries, int, int, int, double*);
  } kernels[] = {{"HHV", FnHhv}, {"LLV", FnLlv}};
  for (const auto& k : kernels)
    for (const std::vector<double>* col : {&x, &withNan})
      for (int N : {1, 2, 3, 9, 20, 213, 214, 500, 800})
        for (int L : {1, 30})
          for (int from : {0, 37, 250}) {
            std::vector<double> out(n, kSentinel), one(n, kSentinel);
            k.kernel(col->data(), FnValue(N), L, from, n, out.data());
            for (int i = from; i < n; ++i) {
              // A range of one bar leaves the kernel nothing to join across bars, which makes this
              // result the yardstick for the long range.
              k.kernel(col->data(), FnValue(N), L, i, i + 1, one.data());
              const double alone = one[size_t(i)];
              if (!SameBits(out[size_t(i)], alone)) {
                ADD_FAILURE() << k.name << "(X," << N << ") L=" << L << " from " << from << (col == &x ? "" : " with NaN")
                              << ": bar " << i << " gives " << out[size_t(i)] << ", alone " << alone;
                break;
              }
            }
          }
}

TEST(FormerFunctions, DmaSeedsAtTheFirstPresentValue) {
  const std::vector<double> x = {M, M, 10, 20, M, 30};
  std::vector<double> out(x.size());
  // The first present value, 10 at bar 2, is stored as it stands, and the bars before it stay
  // missing. Bar 3 then gives 0.5 * 20 + 0.5 * 10 = 15.
  FnDma(x.data(), FnValue(0.5), 0, 6, out.data());
  EXPECT_EQ(out[0], M);
  EXPECT_EQ(out[1], M);
  EXPECT_EQ(out[2], 10);
  EXPECT_EQ(out[3], 15);
}

TEST(FormerFunctions, MathOutsideItsDomainStoresMissing) {
  const std::vector<double> x = {-1, 0, 1000, 4};
  std::vector<double> out(4);
  FnMathColumn(FnMath::SQRT, x.data(), 0, 4, out.data());
  EXPECT_EQ(out, (std::vector<double>{M, 0, std::sqrt(1000.0), 2}));
  FnMathColumn(FnMath::LN, x.data(), 0, 4, out.data());
  EXPECT_EQ(out[0], M);
  EXPECT_EQ(out[1], M);
  FnMathColumn(FnMath::EXP, x.data(), 0, 4, out.data());
  EXPECT_EQ(out[2], M);
  // The range is one bar long, so out[0] alone is replaced and the other entries still hold the
  // EXP results.
  FnPow(FnValue(0), FnValue(-1), 0, 1, out.data());
  EXPECT_EQ(out[0], M);
}

// A signal that goes away must take back the bars it set before the recomputed range.
TEST(FormerFunctions, BacksetReportsTheEarliestBarItChanged) {
  std::vector<double> x = {0, 0, 0, 0, 0, 1};
  std::vector<double> out(6, kSentinel);
  // The signal at bar 5 with a window of 3 sets bars 3 to 5, since 5 - 3 + 1 = 3. The call still
  // reports 0, because the zeros it writes from bar 0 on replace sentinels.
  EXPECT_EQ(FnBackset(x.data(), 3, 1, 0, 6, out.data()), 0);
  EXPECT_EQ(out, (std::vector<double>{0, 0, 0, 1, 1, 1}));
  x[5] = 0;
  EXPECT_EQ(FnBackset(x.data(), 3, 1, 5, 6, out.data()), 3);
  EXPECT_EQ(out, std::vector<double>(6, 0));
  EXPECT_EQ(FnBackset(x.data(), 3, 1, 5, 6, out.data()), 5);  // nothing changed before bar 5
}

TEST(FormerFunctions, ZigReportsTheEarliestBarItChanged) {
  // Each step is a move of more than 10 percent in the opposite direction, so a single changed
  // price is enough to alter which bars are turning points.
  std::vector<double> x = {10, 12, 9, 13, 8, 14, 8.5, 15};
  std::vector<double> zig(8, 0);
  std::vector<uint8_t> marks(8, 0);
  EXPECT_EQ(FnZig(x.data(), 8, 10, zig.data(), marks.data()), 0);
  EXPECT_EQ(FnZig(x.data(), 8, 10, zig.data(), marks.data()), 8);  // nothing changed
  // Copies from before the change, against which the reported bar is checked independently further
  // down.
  const std::vector<double> values = zig;
  const std::vector<uint8_t> before = marks;
  x[7] = 8.4;  // the last bar now falls: bar 5 becomes the last peak, the line from it moves
  const int changed = FnZig(x.data(), 8, 10, zig.data(), marks.data());
  const ref::Zig want = ref::ZigOf(x, 10);
  EXPECT_EQ(zig, want.value);
  int first = 8;
  for (int k = 7; k >= 0; --k)
    if (marks[size_t(k)] != before[size_t(k)] || zig[size_t(k)] != values[size_t(k)]) first = k;
  EXPECT_EQ(changed, first);
  // The change has to reach behind the last bar: bar 6 was the trough at 8.5 and now lies on the
  // line from 14 down to 8.4.
  EXPECT_LT(changed, 7);
}

// The distribution's top prices stay inside the 4000 bins when the highest high is above 40 (where
// the bin width is high / 4010); under ASan an index past the table is caught.
TEST(FormerFunctions, CostStaysInsideItsBins) {
  const std::vector<double> high = {100, 120, 150, 150}, low = {90, 100, 149, 150}, vol = {1000, 3000, 500, 800};
  std::vector<double> out(4, kSentinel);
  FnCostBins bins;
  // Asking for 99 percent pushes the answer towards the highest prices and so towards the end of
  // the bins. The last bar, with high and low both 150, puts its volume at the very top.
  FnCost(99, {high.data(), low.data(), vol.data()}, 1e6, 0, 4, out.data(), bins);
  // The lowest low is 90 and the highest high 150. The extra 0.1 allows for rounding to a bin, as
  // a width of 150 / 4010 is about 0.037.
  for (int k = 0; k < 4; ++k)
    EXPECT_TRUE(out[size_t(k)] == M || (out[size_t(k)] >= 90 && out[size_t(k)] <= 150.1)) << k << " " << out[size_t(k)];
  const std::vector<double> want = ref::Cost(Val(99), high, low, vol, 1e6, 4);
  EXPECT_EQ(out, want);
}

// Recurrences stepped in one batch, one a block behind the calls it reads, give what separate calls give.
TEST(FormerFunctions, RecurrenceBatchesEqualSeparateCalls) {
  const Bars b = MakeBars(3, 1000);
  const int n = b.Count(), block = 64;
  std::vector<double> e12(n), e26(n), dif(n), dea(n);
  // Runs one round past the data so that the lagging job can catch up. With 1000 bars the last
  // round starts at 1024: the two leading ranges are empty and dea covers bars 960 to 999.
  for (int start = 0; start < n + block; start += block) {
    const int from = std::min(start, n), to = std::min(start + block, n), lagFrom = std::max(start - block, 0);
    // The third job stops where the other two begin, so it reads differences completed in the
    // previous round. Its warm-up of 34 is 26 + 9 - 1, the first point at which nine differences
    // from warmed-up averages exist.
    const FnEmaJob jobs[] = {{b.close.data(), 12, 12, from, to, e12.data()},
                             {b.close.data(), 26, 26, from, to, e26.data()},
                             {dif.data(), 9, 34, lagFrom, from, dea.data()}};
    FnEmaBatch(jobs, 3);
    // Must follow the batch, because it needs both averages for this block; the next round's dea
    // job reads what is stored here.
    for (int i = from; i < to; ++i) dif[size_t(i)] = e12[size_t(i)] - e26[size_t(i)];
  }
  std::vector<double> s12(n), s26(n), sdif(n), sdea(n);
  FnEma(b.close.data(), 12, 12, 0, n, s12.data());
  FnEma(b.close.data(), 26, 26, 0, n, s26.data());
  for (int i = 0; i < n; ++i) sdif[size_t(i)] = s12[size_t(i)] - s26[size_t(i)];
  FnEma(sdif.data(), 9, 34, 0, n, sdea.data());
  EXPECT_EQ(e12, s12);
  EXPECT_EQ(e26, s26);
  EXPECT_EQ(dea, sdea);

  // K:SMA(C,3,1) and D:SMA(K,3,1) a block behind it.
  std::vector<double> k(n), d(n), sk(n), sd(n);
  for (int start = 0; start < n + block; start += block) {
    const int from = std::min(start, n), to = std::min(start + block, n), lagFrom = std::max(start - block, 0);
    // Both jobs use k in the same batch, one writing from `from` onwards and the other taking the
    // block that ends just before it. Without the lag the second job could read bars not yet
    // stored.
    const FnSmaJob jobs[] = {{b.close.data(), 3, 1, 2, from, to, k.data()}, {k.data(), 3, 1, 3, lagFrom, from, d.data()}};
    FnSmaBatch(jobs, 2);
  }
  FnSma(b.close.data(), 3, 1, 2, 0, n, sk.data());
  FnSma(sk.data(), 3, 1, 3, 0, n, sd.data());
  EXPECT_EQ(k, sk);
  EXPECT_EQ(d, sd);
}

// Batches of one to nine calls, each with its own period, weight, warm-up and range (one without a
// period, some ending early, some resuming from a cached bar), step as vector lanes in groups of eight;
// every call gives the bits it gives alone, and the calls given a line store exactly the bars they step
// past their seed as its floats.
TEST(FormerFunctions, RecurrenceBatchesOfManyLanesEqualSeparateCalls) {
  const Bars b = MakeBars(5, 600);
  const int n = b.Count();
  const struct {
    // The EMA runs ignore m. Among the entries are a call with period 0, one that begins at bar 3
    // inside its warm-up of 7, and one that resumes at bar 250 on the column with gaps.
    double n, m;
    int L, from, to;
    bool gappy;
  } calls[] = {{3, 1, 3, 0, n, false},     {12, 1, 12, 0, n, false},  {26, 2, 30, 0, n, true},
               {6, 1, 6, 100, 400, false}, {0, 1, 1, 0, n, false},    {24, 5, 24, 0, 350, false},
               {9, 1, 40, 250, n, true},   {1, 1, 1, 0, n, false},    {5, 3, 7, 3, 599, false}};
  for (bool sma : {false, true})
    for (int count = 1; count <= 9; ++count) {
      std::vector<std::vector<double>> got(size_t(count), std::vector<double>(size_t(n), kSentinel));
      std::vector<std::vector<double>> want = got;
      std::vector<FnEmaJob> emaJobs;
      std::vector<FnSmaJob> smaJobs;
      const float kUnset = -1.5f;
      std::vector<std::vector<float>> lines(size_t(count), std::vector<float>(size_t(n), kUnset));
      for (int j = 0; j < count; ++j) {
        const auto& c = calls[j];
        const double* x = (c.gappy ? b.gappy : b.close).data();
        auto run = [&](int from, int to, double* out) {
          if (sma) FnSma(x, c.n, c.m, c.L, from, to, out);
          else FnEma(x, c.n, c.L, from, to, out);
        };
        // Both columns get the bars before c.from from an identical separate call, so a resumed
        // call finds the same state in each and a difference can arise only in the batch. For a
        // start of 0 the range is empty.
        run(0, c.from, got[size_t(j)].data());
        run(0, c.from, want[size_t(j)].data());
        run(c.from, c.to, want[size_t(j)].data());
        // Every other call gets a float line, so lanes with and without one are stepped side by
        // side in the same group.
        float* line = j % 2 == 0 ? lines[size_t(j)].data() : nullptr;
        emaJobs.push_back({x, c.n, c.L, c.from, c.to, got[size_t(j)].data(), line});
        smaJobs.push_back({x, c.n, c.m, c.L, c.from, c.to, got[size_t(j)].data(), line});
      }
      if (sma) FnSmaBatch(smaJobs.data(), count);
      else FnEmaBatch(emaJobs.data(), count);
      for (int j = 0; j < count; ++j)
        for (int i = 0; i < n; ++i)
          if (!SameBits(got[size_t(j)][size_t(i)], want[size_t(j)][size_t(i)])) {
            ADD_FAILURE() << (sma ? "SMA" : "EMA") << " call " << j << " of " << count << ": bar " << i << " gives "
                          << got[size_t(j)][size_t(i)] << ", alone " << want[size_t(j)][size_t(i)];
            break;
          }
      for (int j = 0; j < count; ++j) {
        const auto& c = calls[j];
        // The seed lies at bar L - 1, so the line begins at bar L or at the start of the range,
        // whichever is later. With L = 3 from bar 0 that is bar 3, and with L = 40 from bar 250 it
        // is 250. A call without a period stores nothing, which setting first to c.to expresses.
        const int first = c.n >= 1 ? std::max(c.from, std::max(c.L, 1)) : c.to;
        for (int i = 0; i < n; ++i) {
          const float f = float(want[size_t(j)][size_t(i)]);
          // Values that are not finite as a float are expected as FLT_MAX. Bars outside the stored
          // stretch, and the lines not handed over, must still hold the fill value.
          const float stored = j % 2 == 0 && i >= first && i < c.to ? (std::isfinite(f) ? f : FLT_MAX) : kUnset;
          if (std::bit_cast<uint32_t>(lines[size_t(j)][size_t(i)]) != std::bit_cast<uint32_t>(stored)) {
            ADD_FAILURE() << (sma ? "SMA" : "EMA") << " call " << j << " of " << count << ": bar " << i << " stores "
                          << lines[size_t(j)][size_t(i)] << ", want " << stored;
            break;
          }
        }
      }
    }
}

// SAR gives the calculator's values over the price divisor, and a changed last bar recomputed alone
// gives what a full compute gives.
TEST(FormerFunctions, SarFollowsItsCalculator) {
  const Bars b = MakeBars(4, 60);
  std::vector<ST_KLine> bars;
  for (int i = 0; i < 60; ++i)
    bars.push_back({i * 86400, int32_t(b.open[size_t(i)] * 100), int32_t(b.high[size_t(i)] * 100),
                    int32_t(b.low[size_t(i)] * 100), int32_t(b.close[size_t(i)] * 100), 100, 0});
  CSarCalc live, full;
  // Both calculators need the same settings, since the final comparison is between a run continued
  // on live and a fresh run on full.
  live.Setup(0.02f, 4, 0.2f);
  full.Setup(0.02f, 4, 0.2f);
  std::vector<double> out(60), want(60);
  FnSar(live, bars.data(), 100, 0, 60, out.data());
  EXPECT_EQ(out[0], M);
  for (int i = 0; i < 60; ++i)
    if (live.Value(i) != FLT_MAX) {
      EXPECT_EQ(out[size_t(i)], live.Value(i) / 100.0) << i;
    }
  // Lowers the last low by 3.00. The live calculator then recomputes bar 59 alone from the state
  // it kept, while bars 0 to 58 of out remain from the first call.
  bars[59].low -= 300;
  FnSar(live, bars.data(), 100, 59, 60, out.data());
  FnSar(full, bars.data(), 100, 0, 60, want.data());
  EXPECT_EQ(out, want);
}

TEST(FormerFunctions, DrawingRecords) {
  const std::vector<double> cond = {1, 0, 2, 1}, a = {10, 11, 12, 13}, b = {1, 2, 3, 4};
  ST_FormerDrawRec rec[4];
  // Fills the records with a non-zero pattern, so a flag of 0 below proves that the function wrote
  // the record and did not merely skip it.
  std::memset(rec, 0x5A, sizeof rec);
  FnDrawFlag(cond.data(), FnColumn(a.data()), 1, 0, 4, rec);
  EXPECT_EQ(rec[0].byFlag, 0);  // below the line's warm-up
  EXPECT_EQ(rec[1].byFlag, 0);
  EXPECT_EQ(rec[2].byFlag, 0);  // 2 is not true
  EXPECT_EQ(rec[3].byFlag, 1);
  EXPECT_EQ(rec[3].fValue, 13.0f);

  FnStickLine(cond.data(), FnColumn(a.data()), FnColumn(b.data()), 0, 0, 4, rec);
  float second;
  // The second value is stored as raw bytes, and memcpy reads them as a float without breaking
  // alignment or aliasing rules.
  std::memcpy(&second, rec[3].abSecond, 4);
  EXPECT_EQ(rec[0].byFlag, 0x11);
  EXPECT_EQ(rec[1].byFlag, 0);
  EXPECT_EQ(second, 4.0f);

  // PARTLINE(price, c1, colour1, c2, colour2): the first pair whose condition truncates to non-zero.
  const std::vector<double> c1 = {0, 0.5, 1.5, 0}, c2 = {1, 1, 1, 0};
  // A condition of 0.5 truncates to 0, so bar 1 falls through to the second pair, while 1.5
  // truncates to 1 and takes the first. The colour 65280.7 is truncated as well, to 65280.
  const FnSeries pairs[] = {FnColumn(c1.data()), FnValue(255), FnColumn(c2.data()), FnValue(65280.7)};
  // The 5 counts the price together with the four entries of pairs.
  FnPartLine(FnColumn(a.data()), pairs, 5, 0, 0, 4, rec);
  const struct {
    uint8_t flag;
    // The flag is the number of the pair that matched, counted from 1; when neither matches, as at
    // bar 3, flag and colour are both 0.
    int32_t colour;
  } want[] = {{2, 65280}, {2, 65280}, {1, 255}, {0, 0}};
  for (int i = 0; i < 4; ++i) {
    int32_t colour;
    std::memcpy(&colour, rec[i].abSecond, 4);
    EXPECT_EQ(rec[i].byFlag, want[i].flag) << i;
    EXPECT_EQ(colour, want[i].colour) << i;
  }
  // Bar 2 still holds flag 1 from the call before, so a 0 there shows that the record was cleared
  // even though there is no complete pair to test.
  FnPartLine(FnColumn(a.data()), pairs, 2, 0, 0, 4, rec);  // fewer than two arguments after the price
  EXPECT_EQ(rec[2].byFlag, 0);
}

}  // namespace
