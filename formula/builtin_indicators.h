// The indicators computed in code: volume with its averages, the MIKE levels and the TOW bricks,
// and the installer that lets chart panes create them.
#pragma once

#include <vector>

#include "chart/tech_analysis_obj.h"
#include "chart/tow_brick.h"

class CSupportResistTable;

constexpr uint32_t SCHEME_VOL_LINE_BASE = 50;  // + line index
constexpr int VOL_PARAMS_MAX = 64;               // more than a stored list of INT_LIST_MAX characters holds

// Volume bars with moving averages of the volume, or the tick-volume display.
class CTechAnalysisVolume : public CTechAnalysisObj {
  DECLARE_DYNCREATE(CTechAnalysisVolume)

 public:
  // "VOLTICK" without parameters in tick mode; else "VOL" with averages over 5 and 10 bars, drawn
  // not at all when the pane's ticks carry bid and ask prices.
  void Init(BYTE paneMode, BYTE tick);

  // A stored list decides how many averages there are: a leading 0 none, a second 0 only one.
  void LoadParams(const char* periodKey) override;
  void Compute(const ST_KLine* pBars, int from, int to) override;

  BYTE m_byTick = 0;

 private:
  void SetCaptions();
};

// The support and resistance levels of the bars before each bar, and the close.
class CTechAnalysisMIKE : public CTechAnalysisObj {
  DECLARE_DYNCREATE(CTechAnalysisMIKE)

 public:
  CTechAnalysisMIKE();

  BOOL DrawTitle(CDC* pDC, const RECT& rect, int bar, int divisor, int decimals) override;
  // The levels are not scaled: they are shown in the pane's table.
  void ComputeRange(CTechGraph* pPane, int from, int to, BOOL reset) override;
  void Compute(const ST_KLine* pBars, int from, int to) override;

  CSupportResistTable* m_pTable = nullptr;  // the pane's
};

// Bricks over the price bars: each bar extends the brick or turns when its close leaves the range of
// the brick it is measured from.
class CTechAnalysisTow : public CTechAnalysisObj {
  DECLARE_DYNCREATE(CTechAnalysisTow)

 public:
  CTechAnalysisTow();

  void LoadParams(const char* periodKey) override;
  void Resize(int n) override;
  void ComputeRange(CTechGraph* pPane, int from, int to, BOOL reset) override;
  int Lookback() override;
  void Compute(const ST_KLine* pBars, int from, int to) override;

  std::vector<ST_TowBrick> m_bricks;  // one per bar
};

// Installs the makers of "VOLTICK", "MIKE2" and the TOW id into the chart panes' table.
void InstallBuiltinIndicators();
