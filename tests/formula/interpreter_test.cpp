#include "formula/interpreter.h"

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "bar_pushes.h"
#include "formula/compiler.h"
#include "formula/former_fields.h"
#include "formula/starter_file.h"
#include "interpreter_reference.h"

namespace {

namespace fs = std::filesystem;

struct Formula {
  std::string name;
  ST_FormerBody header{};
  FormerImage image;
};

Formula CompileText(const std::string& name, const std::string& source, std::vector<float> params = {}) {
  Formula f;
  f.name = name;
  ResetFormerBody(&f.header);
  for (size_t k = 0; k < params.size() && k < std::size(f.header.aParams); ++k) {
    const std::string param = "P" + std::to_string(k + 1);
    std::snprintf(f.header.aParams[k].szName, sizeof f.header.aParams[k].szName, "%s", param.c_str());
    f.header.aParams[k].fMin = 0;
    f.header.aParams[k].fMax = 1000;
    f.header.aParams[k].fDefault = f.header.aParams[k].fValue = params[k];
  }
  FormerCompileResult r = CompileFormer(f.header, source, 1);
  EXPECT_EQ(r.result, 0) << name << ": " << r.text;
  f.image = r.image;
  return f;
}

std::vector<Formula> StarterFormulas() {
  std::vector<Formula> out;
  for (const auto& e : fs::directory_iterator(fs::path(SHUOHE_SOURCE_DIR) / "formula" / "starter")) {
    if (e.path().extension() != ".fml") continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string gbk, error;
    EXPECT_TRUE(Utf8ToGbk(text.str(), &gbk));
    FormerEdit edit;
    EXPECT_TRUE(ParseStarterFormula(gbk, &edit, &error)) << error;
    Formula f;
    f.name = edit.name;
    f.header = edit.header;
    FormerCompileResult r = CompileFormer(edit.header, edit.source, edit.kind);
    EXPECT_EQ(r.result, 0) << edit.name << r.text;
    f.image = r.image;
    out.push_back(std::move(f));
  }
  return out;
}

// Seeded day bars with the shapes that catch an evaluator out: flat runs, bars whose high equals
// their low, zero volume.
std::vector<ST_KLine> Shape(std::vector<ST_KLine> bars, uint32_t seed) {
  std::mt19937 rng(seed);
  for (size_t i = 1; i < bars.size(); ++i) {
    const unsigned r = rng() % 20;
    if (r == 0) bars[i].open = bars[i].high = bars[i].low = bars[i].close = bars[i - 1].close;
    if (r == 1) bars[i].volume = 0;
    if (r == 2) bars[i].close = bars[i - 1].close;
  }
  return bars;
}

ref::Inputs InputsOf(const std::vector<ST_KLine>& bars, double d, double capital) {
  ref::Inputs in;
  in.count = int(bars.size());
  in.capital = capital;
  in.bars = bars.data();
  in.divisor = d;
  for (auto& c : in.field) c.assign(bars.size(), 0);
  for (size_t i = 0; i < bars.size(); ++i) {
    const ST_KLine& b = bars[i];
    in.field[1][i] = b.open / d;
    in.field[2][i] = b.high / d;
    in.field[3][i] = b.low / d;
    in.field[4][i] = b.close / d;
    in.field[5][i] = b.volume;
    in.field[6][i] = b.extra;
    in.field[7][i] = double(b.extra) * 10000;
    const time_t t = b.time;
    std::tm tm{};
    localtime_r(&t, &tm);
    in.field[FORMER_FIELD_TIME + 1][i] = double(tm.tm_year) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
    in.field[FORMER_FIELD_TIME + 2][i] = tm.tm_hour * 10000 + tm.tm_min * 100 + tm.tm_sec;
    in.field[FORMER_FIELD_TIME + 3][i] = tm.tm_year + 1900;
    in.field[FORMER_FIELD_TIME + 4][i] = tm.tm_mon + 1;
    in.field[FORMER_FIELD_TIME + 5][i] = tm.tm_mday;
    in.field[FORMER_FIELD_TIME + 8][i] = tm.tm_wday + 1;
  }
  return in;
}

struct EngineRun {
  FormerEngine engine;
  double capital = 1e6;
  void Prepare(const Formula& f, int blockBars = 0, bool keepHidden = true, bool keepFields = true) {
    engine.SetBlockBars(blockBars);
    engine.KeepHiddenLines(keepHidden ? INT_MAX : 0);
    engine.KeepFieldColumns(keepFields);
    float params[6];
    for (int k = 0; k < 6; ++k) params[k] = f.header.aParams[k].fValue;
    engine.liveField = [this](int16_t type, int code, int) {
      return type == FORMER_NODE_FINANCE && code == 7 ? capital : 0.0;
    };
    engine.Prepare(std::make_shared<FormerImage>(f.image), params, 0);
  }
  void Compute(const std::vector<ST_KLine>& bars, int from) {
    engine.Reserve(int(bars.size()));
    FormerFieldSource src{bars.data(), false, 100, 1};
    FillFormerFields(engine, src, from, int(bars.size()));
    engine.sarBars = bars.data();
    engine.sarDivisor = 100;
    engine.Run(from, int(bars.size()));
  }
};

// Every line of the engine equals the reference's, bit for bit (a hidden line kept in blocks only
// through the lines that read it).
void ExpectSame(const std::string& what, const FormerEngine& e, const Formula& f, const std::vector<ST_KLine>& bars) {
  float params[6];
  for (int k = 0; k < 6; ++k) params[k] = f.header.aParams[k].fValue;
  ref::Inputs in = InputsOf(bars, 100, 1e6);
  ref::Former r(f.image, params, in);
  r.Compute();
  ASSERT_EQ(int(r.Lines().size()), e.LineCount()) << what;
  for (int l = 0; l < e.LineCount(); ++l) {
    const auto& rl = r.Lines()[size_t(l)];
    ASSERT_EQ(rl.kind, e.Line(l).kind) << what << " line " << l;
    if (!e.LineKept(l)) continue;
    for (size_t i = 0; i < bars.size(); ++i) {
      if (rl.kind == FORMER_LINE_CONDITION) {
        ASSERT_EQ(rl.bytes[i], e.Conditions(l)[i]) << what << " line " << l << " bar " << i;
      } else if (rl.kind == FORMER_LINE_DRAWING) {
        ASSERT_EQ(0, std::memcmp(&rl.draws[i], &e.Drawings(l)[i], 9)) << what << " line " << l << " bar " << i;
      } else {
        ASSERT_EQ(std::bit_cast<uint32_t>(rl.values[i]), std::bit_cast<uint32_t>(e.Values(l)[i]))
            << what << " line " << l << " bar " << i << ": " << rl.values[i] << " vs " << e.Values(l)[i];
      }
    }
  }
}

// Small formulas calling every function with a number, a parameter and an expression as windows.
std::vector<Formula> SmallFormulas() {
  const std::vector<float> p = {5, 3, 12};
  const char* sources[] = {
      "A:MA(C,5);B:MA(C,P1);X:=C-O;D:MA(X,P2);E:MA(C,P2+1);",
      "A:EMA(C,5);B:EMA(C,P1);D:EMA(C-O,P3);E:EXPMA(C,P2);F:EXPMEMA(C,4);",
      "A:SMA(C,P1,1);B:SMA(H-L,5,2);D:MEMA(C,P2);",
      "A:REF(C,P2);B:REF(C,10);N:=BARSCOUNT(C)-1;D:REF(C,N);",
      "A:SUM(V,P1);B:SUM(V,0);D:COUNT(C>O,P1);E:COUNT(C>O,0);",
      "A:HHV(H,P1);B:LLV(L,P1);D:HHVBARS(H,P2);E:LLVBARS(L,P2);G:HHV(H,0);",
      "G:=IF(C>O,C,DRAWNULL);A:HHV(G,4);B:LLV(G,4);D:MA(G,3);",
      "A:AVEDEV(C,P1);B:DEVSQ(C,P1);D:VARP(C,P1);E:VAR(C,P1);F:STDP(C,P1);G:STD(C,P1);",
      "A:SLOPE(C,P1);B:FORCAST(C,P1);D:STD(C,1);",
      "A:DMA(C,0.3);B:DMA(C,V/10000);",
      "A:BACKSET(C>REF(C,1),3);B:A+1;",
      "A:BARSLAST(C>O);B:BARSSINCE(C>O);D:SUMBARS(V,5000);E:FILTER(C>O,3);F:REFDATE(C,1);",
      "A:ZIG(C,5);B:PEAK(C,5,1);D:TROUGH(C,5,1);E:PEAKBARS(C,5,2);F:TROUGHBARS(C,5,1);",
      "M1:=MA(C,5);M2:=MA(C,10);A:CROSS(M1,M2);B:LONGCROSS(M1,M2,3);",
      "A:IF(C>O,CROSS(C,MA(C,5)),0);B:IF(C>O,EMA(C,3),MA(C,3));",
      "A:CROSS(C,3000);B:CROSS(2900,C);D:BARSLAST(1);",
      "A:EXIST(C>O,3);B:EVERY(C>O,P2);D:LAST(C>O,4,2);E:UPNDAY(C,2);F:DOWNNDAY(C,2);",
      "A:SIN(C);B:COS(C);D:TAN(C);E:ASIN(C/1000);F:ACOS(C/1000);G:ATAN(C);",
      "A:EXP(C/100);B:LN(C-200);D:LOG(C);E:ABS(O-C);F:SQRT(C-200);G:POW(C,0.5);",
      "A:MAX(O,C);B:MIN(O,C);D:IFN(C>O,1,2);E:RETRUN(C);",
      "X:=C-O;A:MAX(X,0);B:SQRT(ABS(X));D:POW(X,2)+MIN(X,REF(X,1));E:MA(MAX(X,1),3);",
      "A:1 AND 2;B:5/0;D:C>O AND C>REF(C,1);E:NOT(C>O);F:-C+O;G:(C>O) OR (C<O);",
      "A:WINNER(C);B:COST(50);",
      "A:DATE;B:YEAR*100+MONTH;D:DAY+WEEKDAY;",
      "S:=MA(C,5);A:S>REF(S,1),BUY;B:STICKLINE(C>O,O,C,3,0);D:DRAWTEXT(C>O,L,'up');",
      "A:PARTLINE(C,C>O,255,C<O,65280);",
      "A:SAR(0.02,4,0.2);",
      "K:=MA(C,3);A:K+1;B:K*2;D:A+B;",
      // Lines whose two operators or whose MAX, MIN or ABS go straight to their floats, over a line
      // with missing values, divisions by zero, and lines that later statements read back.
      "X:=C-REF(C,1);A:MAX(X,0);B:MIN(X,0.5);D:ABS(X);E:SMA(MAX(X,0),6,1)/SMA(ABS(X),6,1)*100;",
      "G:=IF(C>O,C-O,DRAWNULL);A:MAX(G,0);B:ABS(G);D:(G-O)*2;E:(C-O)/(H-L)*100;F:(G+1)/0;",
      "A:(C+O)-1;B:(C-O)+2;D:(C*O)*3;E:(C/O)/4;F:(C+O)*P1;G:(C-O)/(O-C);",
      // Recurrence lines stored as their batch steps, one of them read back by MA.
      "A:EMA(C,5);B:SMA(A,4,1);D:MA(A,3);E:EMA(A-B,3);F:(A-B)*2;",
      // Operators over two recurrences of one step, over a line a recurrence reads and the line it
      // stores (missing values in the read line), with an operator over a constant after, division by
      // zero; lines read back by later statements as floats and as doubles; recurrences two lines share.
      "DIF:EMA(C,4)-EMA(C,9);DEA:EMA(DIF,3);M:(DIF-DEA)*2;A:DIF+1;B:MA(DIF,3);",
      "A:(EMA(C,4)+EMA(C,6))/2;B:EMA(O,3)*EMA(O,7);D:SMA(C,3,1)/SMA(O,4,1);E:(SMA(H,5,1)-SMA(L,5,1))*P1;",
      "X:IF(C>O,C-O,DRAWNULL);B:EMA(X,4);D:(X-B)*2;S:SMA(X,3,1);E:X/S;F:(S+X)/0;",
      "U:=MAX(C-REF(C,1),0);A:SMA(U,3,1)/SMA(U*0,5,1)*100;B:EMA(C,4)-EMA(C,6);D:EMA(C,4)+EMA(C,6);",
      // MACD's three statements computed in one loop: missing values inside X, lines read back by
      // later statements as floats and as doubles, two inputs, a hidden DIF, periods of 1, parameters,
      // two units in one formula beside a CROSS, floats that are not finite, a factor past the bound of
      // the unchecked steps, values about 2^100 where those steps end, a DIF past them that a long DEA
      // keeps under them; then near-shapes that must run statement by statement (DEA over another
      // line, a factor that varies, the operands swapped, a shared call).
      "X:=IF(C>O AND REF(C,1)>REF(O,1),DRAWNULL,C);DIF:EMA(X,2)-EMA(X,7);DEA:EMA(DIF,3);M:(DIF-DEA)*2;",
      "DIF:EMA(C,5)-EMA(O,11);DEA:EMA(DIF,4);M:(DIF-DEA)*3;A:DIF+DEA;B:MA(DEA,3);D:EMA(DIF,2);E:SMA(DEA,3,1)/DIF;",
      "DIF:=EMA(C,1)-EMA(C,P1);DEA:EMA(DIF,1);M:(DIF-DEA)*P2;G:EMA(H,3)-EMA(L,8);K:EMA(G,P2);J:(G-K)*0.5;S:CROSS(K,G);",
      "X:=C*1000000*1000000*1000000*1000000*1000000*1000000*1000000;DIF:EMA(X,3)-EMA(C,6);DEA:EMA(DIF,3);"
      "M:(DIF-DEA)*(1000000*1000000*1000000*1000000*1000000*1000000*1000000);",
      "X:=C*6*1000000*1000000*1000000*1000000*1000;DIF:EMA(X,3)-EMA(C,9);DEA:EMA(DIF,2);M:(DIF-DEA)*1048576;",
      "X:=IF(BARSCOUNT(C)=2500,C*5*1000000*1000000*1000000*1000000*1000000,C);DIF:EMA(X,1)-EMA(C,2);"
      "DEA:EMA(DIF,2100);M:(DIF-DEA)*1048576;",
      "DIF:EMA(C,5)-EMA(C,11);G:C-O;DEA:EMA(G,4);M:(DIF-DEA)*2;",
      "DIF:EMA(C,5)-EMA(C,11);DEA:EMA(DIF,4);M:(DIF-DEA)*V;N:(DEA-DIF)*2;",
      "DIF:EMA(C,5)-EMA(C,11);DEA:EMA(DIF,4);M:(DIF-DEA)*2;R:EMA(C,11)/2;",
  };
  std::vector<Formula> out;
  int k = 0;
  for (const char* s : sources) out.push_back(CompileText("f" + std::to_string(k++), s, p));
  return out;
}

class FormerEngineEqualsReference : public ::testing::TestWithParam<uint32_t> {};

TEST_P(FormerEngineEqualsReference, FullAndAfterPushes) {
  std::vector<Formula> all = StarterFormulas();
  for (auto& f : SmallFormulas()) all.push_back(std::move(f));
  for (const Formula& f : all) {
    SCOPED_TRACE(f.name);
    CSimBarGenerator gen(GetParam(), 20000, 10, true);
    const std::vector<ST_KLine> bars = Shape(gen.DayBars(20240102, 160), GetParam());
    EngineRun full;
    full.Prepare(f);
    full.Compute(bars, 0);
    ExpectSame(f.name + " full", full.engine, f, bars);

    // Blocks of a few bars: lines that run blocks behind others, and recurrences of different lines
    // stepped side by side, must still give every bar the values of the bar-by-bar evaluation.
    for (int block : {1, 7, 16}) {
      EngineRun blocked;
      blocked.Prepare(f, block);
      blocked.Compute(bars, 0);
      ExpectSame(f.name + " blocks of " + std::to_string(block), blocked.engine, f, bars);
    }

    EngineRun pushed;
    pushed.Prepare(f, 7);
    std::vector<ST_KLine> last = FeedPushedBars(GetParam(), 90, 40, [&](const std::vector<ST_KLine>& b, int from) {
      pushed.Compute(b, from);
    });
    ExpectSame(f.name + " pushed", pushed.engine, f, last);
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, FormerEngineEqualsReference, ::testing::Values(1u, 7u, 42u));

// Columns grow from the heap into mappings of their own and are remapped as bars arrive; the runs
// after each growth continue from the bars computed before it and end where one full run does.
TEST(FormerEngine, GrowingPastLargeColumnsGivesTheLinesOfOneFullRun) {
  std::vector<Formula> all = StarterFormulas();
  for (auto& f : SmallFormulas()) all.push_back(std::move(f));
  CSimBarGenerator gen(3, 20000, 10, true);
  const std::vector<ST_KLine> bars = Shape(gen.DayBars(20240102, 16000), 3);
  for (const Formula& f : all) {
    SCOPED_TRACE(f.name);
    if (f.name == "f20") continue;  // WINNER and COST: quadratic over this many bars
    EngineRun full;
    full.Prepare(f);
    full.Compute(bars, 0);
    EngineRun grown;
    grown.Prepare(f);
    int from = 0;
    for (int n : {6000, 9000, 16000}) {
      const std::vector<ST_KLine> part(bars.begin(), bars.begin() + n);
      grown.Compute(part, from);
      from = n - 1;
    }
    ASSERT_EQ(grown.engine.LineCount(), full.engine.LineCount());
    for (int l = 0; l < full.engine.LineCount(); ++l) {
      for (size_t i = 0; i < bars.size(); ++i) {
        if (full.engine.Line(l).kind == FORMER_LINE_CONDITION) {
          ASSERT_EQ(grown.engine.Conditions(l)[i], full.engine.Conditions(l)[i]) << "line " << l << " bar " << i;
        } else if (full.engine.Line(l).kind == FORMER_LINE_DRAWING) {
          ASSERT_EQ(0, std::memcmp(&grown.engine.Drawings(l)[i], &full.engine.Drawings(l)[i], 9)) << "line " << l << " bar " << i;
        } else {
          ASSERT_EQ(std::bit_cast<uint32_t>(grown.engine.Values(l)[i]), std::bit_cast<uint32_t>(full.engine.Values(l)[i]))
              << "line " << l << " bar " << i;
        }
      }
    }
  }
}

// Hidden lines kept only over the blocks their readers are at, and fields read from windows of the
// last bars: lines running blocks behind others, windows and seeds reaching back over many small
// blocks, pushes and rewritten bars.
TEST(FormerEngine, LinesAndFieldsKeptInBlocksGiveTheLinesOfTheReference) {
  std::vector<Formula> all = StarterFormulas();
  for (auto& f : SmallFormulas()) all.push_back(std::move(f));
  // Fields and hidden lines read by lines and recurrences blocks apart.
  all.push_back(CompileText("apart", "A:EMA(EMA(C,3),4)-C;X:=C-O;B:SMA(SMA(X,3,1),5,1)+X;D:MA(C,30)+REF(X,2);"));
  CSimBarGenerator gen(11, 20000, 10, true);
  const std::vector<ST_KLine> bars = Shape(gen.DayBars(20240102, 160), 11);
  // Windows wrap many times over these bars in blocks of 600, longer than the page a window is
  // rounded up to: a window a block short shows.
  const std::vector<ST_KLine> many = Shape(CSimBarGenerator(12, 20000, 10, true).DayBars(19900102, 3000), 12);
  struct Mode {
    bool keepHidden, keepFields;
  } modes[] = {{false, true}, {true, false}, {false, false}};
  bool someKeptInBlocks = false, someWindowed = false;
  for (const Mode m : modes) {
    for (const Formula& f : all) {
      const std::string what = f.name + (m.keepHidden ? "" : " hidden in blocks") + (m.keepFields ? "" : " fields in windows");
      SCOPED_TRACE(what);
      for (int block : {0, 1, 7, 16}) {
        EngineRun run;
        run.Prepare(f, block, m.keepHidden, m.keepFields);
        run.Compute(bars, 0);
        ExpectSame(what + " blocks of " + std::to_string(block), run.engine, f, bars);
        for (int l = 0; l < run.engine.LineCount(); ++l) someKeptInBlocks = someKeptInBlocks || !run.engine.LineKept(l);
        for (int key : run.engine.FieldKeys()) someWindowed = someWindowed || run.engine.Field(key) == nullptr;
        std::vector<ST_KLine> rewritten = bars;
        for (size_t i = 100; i < rewritten.size(); ++i) rewritten[i].close = rewritten[i].low;
        run.Compute(rewritten, 100);
        ExpectSame(what + " rewritten, blocks of " + std::to_string(block), run.engine, f, rewritten);
      }
      if (!m.keepHidden && !m.keepFields && f.name != "f20") {  // f20, WINNER and COST: quadratic
        EngineRun run;
        run.Prepare(f, 600, m.keepHidden, m.keepFields);
        run.Compute(many, 0);
        ExpectSame(what + " 3000 bars", run.engine, f, many);
        run.Compute(many, 2999);
        ExpectSame(what + " 3000 bars, last again", run.engine, f, many);
      }
      EngineRun pushed;
      pushed.Prepare(f, 7, m.keepHidden, m.keepFields);
      std::vector<ST_KLine> last = FeedPushedBars(11, 20, 60, [&](const std::vector<ST_KLine>& b, int from) {
        pushed.Compute(b, from);
      });
      ExpectSame(what + " pushed", pushed.engine, f, last);
      if (HasFatalFailure()) return;
    }
  }
  EXPECT_TRUE(someKeptInBlocks);
  EXPECT_TRUE(someWindowed);
}

// A reply that rewrites bars from some bar on: the run from that bar gives the lines of the rewritten
// bars, whether it lies within the last few bars, where recurrences continue from the values they
// kept, or further back, where they must be computed again.
TEST(FormerEngine, RunFromARewrittenBarGivesTheLinesOfTheNewBars) {
  std::vector<Formula> all = StarterFormulas();
  CSimBarGenerator gen(5, 20000, 10, true);
  const std::vector<ST_KLine> bars = Shape(gen.DayBars(20240102, 300), 5);
  for (const Formula& f : all) {
    SCOPED_TRACE(f.name);
    for (int from : {299, 292, 280, 150, 1}) {
      EngineRun run;
      run.Prepare(f, 7);
      run.Compute(bars, 0);
      std::vector<ST_KLine> rewritten = bars;
      for (size_t i = size_t(from); i < rewritten.size(); ++i) {
        ST_KLine& b = rewritten[i];
        b.close = b.low + (b.high - b.low) / 3;
        b.volume += 77;
      }
      run.Compute(rewritten, from);
      ExpectSame(f.name + " from " + std::to_string(from), run.engine, f, rewritten);
      if (HasFatalFailure()) return;
    }
  }
}

TEST(FormerEngine, WorkedValues) {
  // Closes 1, 2, 3, 4, 5 (divisor 100).
  std::vector<ST_KLine> bars;
  for (int i = 0; i < 5; ++i) bars.push_back(ST_KLine{86400 * (i + 1), 100 * (i + 1), 100 * (i + 1), 100 * (i + 1), 100 * (i + 1), 10, 0});
  Formula f = CompileText("w", "A:MA(C,3);B:EMA(C,3);D:1 AND 2;E:5/0;F:IF(2,1,7);G:A+DRAWNULL;CC:CROSS(C,3.5);");
  EngineRun r;
  r.Prepare(f);
  r.Compute(bars, 0);
  const FormerEngine& e = r.engine;
  EXPECT_EQ(e.Values(0)[1], FLT_MAX);
  EXPECT_EQ(e.Values(0)[2], 2.0f);
  EXPECT_EQ(e.Values(1)[2], 2.0f);
  EXPECT_EQ(e.Values(1)[3], 3.0f);
  EXPECT_EQ(e.Values(2)[0], 0.0f);
  EXPECT_EQ(e.Values(3)[0], 0.0f);
  EXPECT_EQ(e.Values(4)[0], 7.0f);
  EXPECT_EQ(e.Values(5)[4], FLT_MAX);
  EXPECT_EQ(e.Values(6)[3], 1.0f);
  EXPECT_EQ(e.Values(6)[4], 0.0f);
}

TEST(FormerEngine, AnErrorIsLoggedOncePerNodeAndCode) {
  std::vector<std::pair<int, int>> logged;
  SetFormerErrorLog([&](int, int, int place, const char*) { logged.push_back({place, 0}); });
  Formula f = CompileText("e", "A:MA(C);B:SMA(C,3);");
  CSimBarGenerator gen(3, 20000, 10, true);
  const std::vector<ST_KLine> bars = gen.DayBars(20240102, 50);
  EngineRun r;
  r.Prepare(f);
  const size_t afterPrepare = logged.size();
  r.Compute(bars, 0);
  r.Compute(bars, 10);
  r.Compute(bars, 49);
  SetFormerErrorLog(nullptr);
  int c113 = 0, c116 = 0;
  for (auto& l : logged) {
    c113 += l.first == 113;
    c116 += l.first == 116;
  }
  EXPECT_EQ(c113, 1);
  EXPECT_EQ(c116, 1);
  EXPECT_LE(logged.size(), afterPrepare + 2);
}

// Only what is evaluated can fail: a drawing's text, icon and stick style are read where it is drawn,
// and an argument of a type no argument may have is reported as such.
TEST(FormerEngine, ArgumentErrorsComeFromWhatIsEvaluated) {
  struct Case {
    const char* source;
    std::vector<std::pair<int, int>> logged;  // code and level
  } cases[] = {
      {"D:DRAWTEXT(C>O,L,'up');", {}},
      {"D:DRAWICON(C>O,L,2);", {}},
      {"D:STICKLINE(C>O,O,C,3,0);", {}},
      {"D:PARTLINE(C,C>O,255,C<O,65280);", {}},
      {"X:IF(C>O,'a',C);", {{135, 200}}},
  };
  CSimBarGenerator gen(3, 20000, 10, true);
  const std::vector<ST_KLine> bars = gen.DayBars(20240102, 30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    std::vector<std::pair<int, int>> logged;
    SetFormerErrorLog([&](int level, int, int place, const char*) { logged.push_back({place, level}); });
    Formula f = CompileText("a", c.source);
    EngineRun r;
    r.Prepare(f);
    r.Compute(bars, 0);
    r.Compute(bars, 29);
    SetFormerErrorLog(nullptr);
    EXPECT_EQ(logged, c.logged);
  }
}

TEST(FormerEngine, BacksetRewritesEarlierBarsAndTheLinesReadingItFollow) {
  // A signal on the pushed bar covers the two bars before it: a recompute from the last bar only
  // must still show them, and so must the line that reads BACKSET.
  Formula f = CompileText("b", "A:BACKSET(C>=5,3);B:A*10;");
  std::vector<ST_KLine> bars;
  for (int i = 0; i < 6; ++i) bars.push_back(ST_KLine{86400 * (i + 1), 100, 100, 100, 100 * (i < 5 ? 1 : 5), 1, 0});
  EngineRun r;
  r.Prepare(f);
  std::vector<ST_KLine> first(bars.begin(), bars.begin() + 5);
  r.Compute(first, 0);
  r.Compute(bars, 5);
  EXPECT_EQ(r.engine.Values(0)[3], 1.0f);
  EXPECT_EQ(r.engine.Values(1)[3], 10.0f);
  EXPECT_EQ(r.engine.Values(1)[2], 0.0f);
}

TEST(FormerEngine, ComputesAllocateNothingOnceReserved) {
  Formula f = CompileText("m", "DIF:EMA(C,12)-EMA(C,26);DEA:EMA(DIF,9);MACD:(DIF-DEA)*2;");
  CSimBarGenerator gen(5, 20000, 10, true);
  const std::vector<ST_KLine> bars = gen.DayBars(20240102, 300);
  EngineRun r;
  r.Prepare(f);
  r.engine.Reserve(400);
  r.Compute(bars, 0);
  const auto* before = r.engine.Values(0).data();
  r.Compute(bars, 299);
  EXPECT_EQ(before, r.engine.Values(0).data());
  EXPECT_EQ(r.engine.Capacity(), 400);
}

}  // namespace

namespace {

TEST(FormerEngine, OpenInterestLinesNeedAPaneCarryingOpenInterestAlone) {
  Formula f = CompileText("oi", "A:OPENINT;B:C;");
  FormerEngine e;
  const float params[6] = {};
  struct {
    uint8_t paneMode;
    int lines;
  } cases[] = {{0x00, 1}, {0x02, 2}, {0x06, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(e.Prepare(std::make_shared<FormerImage>(f.image), params, c.paneMode), c.lines) << int(c.paneMode);
  }
}

}  // namespace
