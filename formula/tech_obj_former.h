// CTechObjFormer: the indicator object that runs a formula of the formula store over a pane's bars
// and draws its lines, with the intraday trend and tick formulas computed in code.
#pragma once

#include <algorithm>
#include <climits>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "chart/line_extremes.h"
#include "chart/tech_analysis_obj.h"
#include "formula/former_fields.h"
#include "formula/interpreter.h"

class CFormerStore;
struct ST_ChartIndEntry;

// Attribute flags of a line.
constexpr BYTE FORMER_LINE_COLOUR_FIXED = 0x01;
constexpr BYTE FORMER_LINE_THICK_GIVEN = 0x02;
constexpr BYTE FORMER_LINE_STYLE_GIVEN = 0x04;
constexpr BYTE FORMER_LINE_SIGNAL = 0x20;

constexpr int32_t FORMER_SIGNAL_KSTAR = 0x40;
constexpr int32_t FORMER_STYLE_STICK = 0;
constexpr int32_t FORMER_STYLE_COLORSTICK = 1;
constexpr int32_t FORMER_STYLE_VOLSTICK = 2;
constexpr int32_t FORMER_STYLE_ARROW = 6;
constexpr int32_t FORMER_STYLE_UNCARE_AXIS = 7;
constexpr int32_t FORMER_STYLE_LINESTICK = 8;

constexpr BYTE FORMER_MODE_NORMAL = 0;
constexpr BYTE FORMER_MODE_TREND = 1;  // "FenShiTu"
constexpr BYTE FORMER_MODE_TICK = 2;   // "TICK"
constexpr BYTE FORMER_MODE_ZERO = 3;   // "VOLFS", "MACD"

// One output line.
struct ST_FormerLine {
  BYTE byAttr = 0;
  int16_t nStmt = 0;
  int16_t nColourIndex = -1;  // into the colour scheme; -1 none
  int32_t nColour = -1;       // COLORREF; -1 uses the colour index
  int32_t nThickness = 1;     // or the signal code with FORMER_LINE_SIGNAL
  int32_t nStyle = 0;
  BYTE byKind = FORMER_LINE_VALUE;
};

// Where formula indicators find their formulas; the frame installs its store at start-up.
void InstallFormerStore(CFormerStore* store);
CFormerStore* GetInstalledFormerStore();
// Lets chart panes create formula indicators by name and by store index.
void InstallFormerIndicators();
// Where formula indicators read live quote fields by contract; the frame installs the quote store's
// reader (ReadFormerQuoteField). Without one every live field is 0.
using FormerQuoteSource = double (*)(const ST_ContractKey& key, int code);
void InstallFormerQuoteSource(FormerQuoteSource source);
// Where formula indicators read the capital figure (CAPITAL, and WINNER and COST through it) by
// contract; the frame installs ReadFormerCapital. Without one it is 0.
using FormerCapitalSource = double (*)(const ST_ContractKey& key);
void InstallFormerCapitalSource(FormerCapitalSource source);

class CTechObjFormer : public CTechAnalysisObj {
  DECLARE_DYNCREATE(CTechObjFormer)

 public:
  CTechObjFormer() = default;

  // Binds the formula at the store index; pane may be null (settings are taken when it first
  // computes in a pane). 1 bound, 0 when the formula has no image.
  int Init(CTechGraph* pane, int formula, BYTE colourBase, const ST_ChartIndEntry* saved);
  // Takes the formula's new image after a save; 0 when the formula is gone (nothing changes), or
  // when its record has no image, which "Error in Former!" tells the user.
  int BindFormer() override;
  // Runs the statements' preparation again after the parameter values changed.
  void PrepareStatements();

  void Reset() override;
  void Resize(int n) override;
  BOOL DrawTitle(CDC* pDC, const RECT& rect, int bar, int divisor, int decimals) override;
  void ComputeRange(CTechGraph* pPane, int from, int to, BOOL reset) override;
  int Lookback() override;
  void Compute(const ST_KLine* pBars, int from, int to) override;
  int FirstComputed(int from) const override { return std::min(from, m_nFirstComputed); }
  void Draw(CDC* pDC, const RECT& rect, CTechGraph* pPane, int first, int count) override;

  // The captions and values the title shows at the bar, in order, with their colours; composed in
  // texts the object keeps, so that a cursor step allocates nothing once they are as long as it needs.
  // Valid until the next call.
  std::span<const std::pair<std::string, COLORREF>> TitleTexts(int bar, int divisor, int decimals);
  COLORREF GetLineColour(int line) const;
  // The values of lines 0 and 1 at the bar; false outside the bars.
  bool GetOverlayValues(double* out, int bar) const override;

  BOOL IsFormula() const override { return TRUE; }
  BYTE FormulaKind() const override { return m_byFormulaKind; }
  // The image's "S#" attribute: the label count, and its first two values as the axis's range.
  int AxisLabelCount() const override;
  void GetFixedAxis(float* pMin, float* pMax) const override;
  int GetDecimals(int) const override { return m_byDecimals; }
  int Leg() const override { return m_byLeg; }
  BYTE SpecialMode() const override { return m_bySpecialMode; }
  void LoadPaneSettings(CTechGraph* pane) override;

  // The parameter dialog over this object; what it changed (TECH_PARAM_VALUES, TECH_PARAM_COLOURS), 0
  // when nothing.
  BOOL EditParams() override;
  // The parameter dialog's live change of the shown-line limit (a digit, or a blank for all lines):
  // the object runs a copy of its image with the new limit until the store's own changes.
  void SetShownLines(char limit);
  // The parameter dialog's live change: the values taken, the statements prepared again, the lines
  // recomputed over the pane's bars and the pane redrawn.
  void OnParamDlgApply(const float* values);
  // The dialog's colour table (colours of the lines at the given indexes): each colour that differs
  // from its line's present colour becomes that line's, and the pane is redrawn.
  void OnLineColourDblClk(const COLORREF* colours, const int* lines, int count);
  // A layout entry's parameters, taken when their count matches and they differ (statements are
  // prepared again); and the entry written from the parameters and user colours that differ.
  void ApplySavedParams(const ST_ChartIndEntry& entry) override;
  void SaveParams(ST_ChartIndEntry* entry) const override;
  // A live quote field (DYNAINFO) of the leg (0: the object's), from the installed source.
  double QuoteField(int code, int leg);
  // The capital figure of the first contract (leg 0 for the object's leg, or 1) or the second (leg 2),
  // from the installed source; 0 for other legs.
  double Capital(int leg);

  // The contract of the live fields outside a chart's pane (in one, the chart's contract counts).
  ST_ContractKey m_contract{};
  // A comparison chart's five legs as its owner gives them; without them a comparison chart's own
  // legs 1 and 2 and its bars as leg 3 are used.
  const FormerLegTables* m_pLegTables = nullptr;

  BYTE m_byDecimals = 2;
  BYTE m_byLeg = 0;
  BYTE m_byKStar = 0;
  BYTE m_byFormulaKind = 0;
  std::shared_ptr<const FormerImage> m_image;
  std::vector<ST_FormerLine> m_lineRecs;
  CTechGraph* m_pPane = nullptr;
  BYTE m_bySpecialMode = FORMER_MODE_NORMAL;
  BYTE m_byTrendAverage = 0;
  BYTE m_byColourBase = 0;
  int32_t m_nVolDivisor = 1;
  int m_nFormula = -1;
  int m_legCursors[2] = {-1, -1};  // last aligned bars of legs 4 and 5
  FormerEngine m_engine;

 private:
  float m_preparedParams[TA_FLOAT_PARAMS] = {};
  double m_dComputedDivisor = 0;  // the price divisor of the last compute, 0 before the first
  int m_nFirstComputed = 0;       // the first bar the last compute wrote
  // Each line's extremes by blocks of bars, for its range over the shown bars; whoever writes lines
  // says from which bar they changed.
  std::vector<LineExtremes> m_extremes;
  void LinesChangedFrom(int from);
  void CreateLines(const ST_ChartIndEntry* saved);
  // What the special mode asks of the pane: VOLFS's label colours and top margin, the trend's centring.
  void ApplyModeToPane();
  bool IsUserColoured(int l) const;
  const FormerLegTables* Legs();
  // The contract of the leg's live fields (0: the object's leg); false when the leg has none.
  bool LegContract(int leg, ST_ContractKey* key);
  void LogField(int code, int key);
  void Redraw(bool recompute);
  FormerLegTables m_chartLegs;
  std::set<int> m_loggedFields;  // key * 1000 + code of fields already reported
  std::vector<std::pair<std::string, COLORREF>> m_titleTexts;  // never shrinks: its strings keep their room
  void ComputeTrend(const ST_KLine* pBars, int from, int to);
  // From a tick on when the day sums of the tick before it are kept; else over every tick.
  void ComputeTick(const ST_KLine* pBars, int from, int to);
  // The tick average's running day sums through tick m_nTickSumsEnd - 1 and that tick's day.
  int m_nTickSumsEnd = 0;
  int64_t m_nTickWeights = 0;
  double m_dTickWeighted = 0;
  int32_t m_nTickSumsDay = 0;
  int ShownLines() const;
  double Divisor() const;
  bool IsValueLine(int l) const;
  // Value and hidden lines: the engine writes them straight into m_lines.
  bool StoredInPlace(int l) const;
  void StoreLinesInPlace();
  // Bars [m_nUnwritten, m_nBarCount) of the lines are not yet written: Resize leaves the new bars of
  // the lines the engine writes to the next compute, which gives every bar it does not write no value.
  // A reader before it sees no value there (WriteUnwritten, or the bar checked).
  int m_nUnwritten = INT_MAX;
  bool LeftToCompute(int l) const;
  // Bars [from, to) of every line get no value.
  void NoValue(int from, int to);
  void WriteUnwritten();
  std::string BaseName() const;
};
