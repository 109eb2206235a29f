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
  // The averages' day counts (dialog 145), stored under the name and period key; 1 when stored.
  BOOL EditParams() override;
  // The volumes of the pane's bars, from 0 up.
  void ComputeRange(CTechGraph* pPane, int from, int to, BOOL reset) override;
  void Compute(const ST_KLine* pBars, int from, int to) override;
  void Draw(CDC* pDC, const RECT& rect, CTechGraph* pPane, int first, int count) override;

  BYTE m_byTick = 0;

 private:
  void SetCaptions();
};

// The support and resistance levels of the bars before each bar, and the close.
class CTechAnalysisMIKE : public CTechAnalysisObj {
  DECLARE_DYNCREATE(CTechAnalysisMIKE)

 public:
  CTechAnalysisMIKE();

  // The day count (dialog 119), stored under the name and period key; 1 when stored.
  BOOL EditParams() override;

  // Hands the levels and the close at the bar to the pane's table, which shows them.
  BOOL DrawTitle(CDC* pDC, const RECT& rect, int bar, int divisor, int decimals) override;
  // The levels are not scaled, only shown in the table.
  void ComputeRange(CTechGraph* pPane, int from, int to, BOOL reset) override;
  void Compute(const ST_KLine* pBars, int from, int to) override;
  void Draw(CDC* pDC, const RECT& rect, CTechGraph* pPane, int first, int count) override;

  CSupportResistTable* m_pTable = nullptr;  // the pane's, or null

 private:
  // The pane may replace its table at any time, so the table is looked up in the pane (which
  // outlives its indicators) whenever it is used.
  void TakeTable(CTechGraph* pPane);

  CTechGraph* m_pPane = nullptr;  // the pane that last computed or drew this object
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
  void Draw(CDC* pDC, const RECT& rect, CTechGraph* pPane, int first, int count) override;

  std::vector<ST_TowBrick> m_bricks;  // one per bar
};

// Installs the makers of "VOLTICK", "MIKE2" and the TOW id into the chart panes' table.
void InstallBuiltinIndicators();
