// The indicator object a chart pane computes, scales and draws: lines over the bars, a value range,
// integer parameters kept in the main settings file, and its entry in a stored chart layout.
#pragma once

#include <cfloat>
#include <cstdint>
#include <vector>

#include "chart/bar_records.h"
#include "chart/layout_files.h"
#include "core/large_pages.h"
#include "platform/afx/geometry.h"
#include "platform/afx/object.h"
#include "platform/afx/types.h"

class CDC;
class CTechGraph;
struct ST_ChartIndEntry;

// Type flags: how the pane draws the grid and labels of an indicator.
constexpr uint32_t TA_FLAG_SMALL_FRACTION = 0x01;  // fraction digits in the small font
constexpr uint32_t TA_FLAG_DOTTED_GRID = 0x02;
constexpr uint32_t TA_FLAG_SIGNED_LABELS = 0x04;
constexpr uint32_t TA_FLAG_KEEP_BOTTOM_LINE = 0x08;
constexpr uint32_t TA_FLAG_KEEP_TOP_LINE = 0x10;
constexpr uint32_t TA_FLAG_NO_GRID = 0x20;         // no grid and no labels
constexpr uint32_t TA_FLAG_INVERTED = 0x40;        // values grow downwards
constexpr uint32_t TA_DRAW_NOTHING = 0xFFFF;

// Identities of the indicators computed in code; formulas are identified by their store index.
constexpr int32_t TA_ID_TOW = 5000;
constexpr int32_t TA_ID_VOLTICK = 5001;
constexpr int32_t TA_ID_MIKE = 5004;

// Pane-mode bits: the chart flags of the pane's contract.
constexpr BYTE TA_PANE_OPEN_INTEREST = 0x02;
constexpr BYTE TA_PANE_BID_ASK_TICKS = 0x04;

constexpr int TA_NAME_SIZE = 39;
constexpr int TA_PERIOD_KEY_SIZE = 16;
constexpr int TA_LINE_NAMES_SIZE = 128;
constexpr int TA_FLOAT_PARAMS = 6;
constexpr float TA_NO_VALUE = FLT_MAX;  // a line has no value at this bar

// How a pane draws its price bars (an indicator's overlay byte, as its image stores it).
enum PriceStyle : BYTE {
  PRICE_STYLE_NONE = 0,
  PRICE_STYLE_CANDLES = 1,
  PRICE_STYLE_OHLC_BARS = 2,
  PRICE_STYLE_BY_INDICATOR = 3,
};

class CTechAnalysisObj : public CObject {
  DECLARE_DYNCREATE(CTechAnalysisObj)

 public:
  CTechAnalysisObj() = default;
  ~CTechAnalysisObj() override = default;

  // Frees parameters, colours, reference levels and lines; every count 0; the range reset.
  virtual void Reset();
  // Takes the integer parameters stored under the period key, when there are any, and keeps the key.
  virtual void LoadParams(const char* periodKey);
  // 1 when the user confirmed a parameter dialog; the base has none.
  virtual BOOL EditParams();
  // Every line gets n values, the common prefix kept and new values TA_NO_VALUE; n <= 0 frees them.
  virtual void Resize(int n);
  // The name and each captioned line's caption and value at the bar, left to right from rect.left;
  // 0 when the bar is outside the lines.
  virtual BOOL DrawTitle(CDC* pDC, const RECT& rect, int bar, int divisor, int decimals);
  // The range of every line over [from, to), from scratch or extending the current one.
  virtual void ComputeRange(CTechGraph* pPane, int from, int to, BOOL reset);
  // Bars needed before the first value: the largest integer parameter.
  virtual int Lookback();
  virtual void Compute(const ST_KLine* pBars, int from, int to);
  // The first bar the last Compute from `from` changed: from itself, unless the indicator rewrote
  // bars before it (a formula's BACKSET or zigzag).
  virtual int FirstComputed(int from) const { return from; }
  virtual void Draw(CDC* pDC, const RECT& rect, CTechGraph* pPane, int first, int count);

  // What a pane asks of a formula indicator; a built-in indicator gives the answers below.
  // Whether the object runs a compiled formula.
  virtual BOOL IsFormula() const { return FALSE; }
  // The formula record's kind (1, 2 and 6 are expert formulas, 5 and 6 arbitrage); 0 none.
  virtual BYTE FormulaKind() const { return 0; }
  // The compiled image's axis-label count: above 1, the pane shows a fixed axis of count - 1
  // divisions over GetFixedAxis's range.
  virtual int AxisLabelCount() const { return 0; }
  virtual void GetFixedAxis(float* pMin, float* pMax) const;
  // Decimals of its values; one without its own takes the pane's.
  virtual int GetDecimals(int paneDecimals) const { return paneDecimals; }
  // 0 the main contract, 1..3 leg A, B or C of a comparison chart.
  virtual int Leg() const { return 0; }
  // Whether its price bars are drawn dimmed.
  virtual BOOL LegDim() const { return FALSE; }
  // 0 normal, 1 intraday trend, 2 tick, 3 zero-based.
  virtual BYTE SpecialMode() const { return 0; }
  // Lines 0 and 1 at the bar into out[0] and out[1]; false when it has none there.
  virtual bool GetOverlayValues(double* out, int bar) const;
  // Takes its settings from the pane and its chart (divisions, pane mode, decimals) when the
  // pane formats its axis.
  virtual void LoadPaneSettings(CTechGraph* pPane);
  // Binds again to its formula after the formula store changed; 0 when nothing changed.
  virtual int BindFormer() { return 0; }
  // Parameters and colours of a stored layout entry; the stored part of an entry it fills.
  virtual void ApplySavedParams(const ST_ChartIndEntry& entry);
  virtual void SaveParams(ST_ChartIndEntry* entry) const;

  // Resets the object through the Reset slot, then sizes its parameters, lines (still empty),
  // colours (scheme keys 49 + i) and reference levels; the period key becomes "日线".
  void Setup(const char* name, int paramCount, int lineCount, int refCount);
  void GetMinMax(float* pMin, float* pMax) const;
  void ResetRange();

  uint32_t m_dwTypeFlags = 0;
  int32_t m_nLineCount = 0;
  char m_szName[TA_NAME_SIZE] = {};
  int32_t m_nId = 0;
  BYTE m_byOverlay = 0;     // price bars: a PriceStyle
  BYTE m_bySecondAxis = 0;  // set by the pane
  BYTE m_byOwnScale = 0;    // set by the pane
  BYTE m_byPaneMode = 0;    // TA_PANE_ bits
  float m_fParams[TA_FLOAT_PARAMS] = {};  // a formula's current parameter values
  int32_t m_nParamCount = 0;
  float m_fMax = -FLT_MAX;
  float m_fMin = FLT_MAX;
  char m_szPeriodKey[TA_PERIOD_KEY_SIZE] = {};
  char m_szLineNames[TA_LINE_NAMES_SIZE] = {};  // captions separated by ';'
  std::vector<int> m_params;                    // integer parameters, m_nParamCount of them
  int32_t m_nBarCount = 0;
  std::vector<LargePageVector<float>> m_lines;  // m_nLineCount lines of m_nBarCount values
  std::vector<COLORREF> m_colors;               // one per line
  int32_t m_nRefCount = 0;
  std::vector<float> m_refValues;

 protected:
  // Sets the name, cut to its field without splitting a double-byte character.
  void SetName(const char* name);
  void SetLineNames(const char* names);
  void SetPeriodKey(const char* key);

 private:
  // Lines that have both an array and a colour.
  int DrawableLines() const;
};

// Copies at most n integers stored under the section and key of viDadevi.cfg into out; returns how
// many it copied, 0 when the key is missing.
int ReadParamList(const char* section, const char* key, int* out, int n);
// Writes the n values as "%d;" each; 0 when the settings file is missing.
int WriteParamList(const char* section, const char* key, const int* values, int n);

static_assert(TA_FLOAT_PARAMS == kLayoutMaxValues, "a layout entry holds every parameter");

// The first of the non-empty entries among count whose name is the name's first 9 bytes, or null.
const ST_ChartIndEntry* FindIndEntry(const ST_ChartIndEntry* entries, int count, const char* name);

// The entry of an indicator that stores no parameters or colours: name and pane, the rest zero.
void FillIndEntry(ST_ChartIndEntry* entry, const CTechAnalysisObj& obj, int pane, BOOL secondAxis);
