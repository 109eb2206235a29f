// CTechGraph: one pane of a K-line chart: a window of the chart's bars shown through its indicator
// objects, with its own value range, bar width, scrolling, and the drawing routines indicators use.
#pragma once

#include <cfloat>
#include <cstdint>
#include <memory>
#include <vector>

#include "chart/bar_blocks.h"
#include "chart/bar_records.h"
#include "chart/draw_tools.h"
#include "chart/drawing_index.h"
#include "chart/row_scale.h"
#include "chart/tow_brick.h"
#include "pages/draw_graph.h"
#include "platform/afx/list.h"

class CFont;
class CSupportResistTable;
class CTechAnalysisObj;
class CTechGraph;
class CTechTu;
struct ST_ChartIndEntry;

// What a pane's double-click opens over two or more indicators; its result is the OR of their edit
// results. The frame installs the dialog; without one nothing opens.
using PaneIndicatorsEditor = int (*)(CTechGraph* pane, CBasePageView* view);
void InstallPaneIndicatorsEditor(PaneIndicatorsEditor editor);
// What a text note is written and edited in: TRUE on OK with the text, colour and font size. The
// frame installs the dialog; without one the note tool makes nothing.
using PaneTextEditor = BOOL (*)(CBasePageView* view, CString* text, COLORREF* colour, int* size);
void InstallPaneTextEditor(PaneTextEditor editor);
bool HasPaneTextEditor();
// The points of the drawing in progress, one set for the program.
extern POINT g_ptTool[3];
// The drawing store tells of a damaged block once per run; tests start the count again.
void ResetDrawingStoreMessages();

// The bars a pane receives after each data change.
struct ST_BarSet {
  int count;
  int firstChanged;
  const ST_KLine* data;
};

// Per-bar record of the formula drawing functions: a flag and two fields whose meaning depends on
// the routine (price and second price, price and colour, value and colour).
#pragma pack(push, 1)
struct ST_DrawRec9 {
  uint8_t flag;
  float value;     // a price or value in display units; FLT_MAX none
  uint32_t extra;  // a second price (its float bits) or a COLORREF
};
static_assert(sizeof(ST_DrawRec9) == 9);
#pragma pack(pop)

// Style byte of the price-bar routines.
constexpr BYTE BARS_LEG_MASK = 0x3F;
constexpr BYTE BARS_BLUE = 0x40;
constexpr BYTE BARS_RIGHT_AXIS = 0x80;

// Modes of SetIndicator.
constexpr int SET_IND_REPLACE = 0;
constexpr int SET_IND_ADD = 1;
constexpr int SET_IND_SECOND_AXIS = 4;

// Arrow flags of DrawSignalArrows.
constexpr int ARROW_HOLLOW = 0x01;
constexpr int ARROW_DOWN = 0x02;
constexpr int ARROW_OUTLINE = 0x10;

// Kind flags: the pane holds an expert formula of kind 1 or 6, of kind 2.
constexpr BYTE PANE_EXPERT_1_6 = 0x01;
constexpr BYTE PANE_EXPERT_2 = 0x02;
// Whether a formula kind is one of the expert formulas chart commands add beside the others.
bool IsExpertKind(BYTE kind);

// The comparison leg (0..2) a formula indicator binds to when it is created.
extern int g_nCompLeg;

// A colour half as bright towards black on its red and green; blue loses 0x80 but stays >= 0.
COLORREF DimColour(COLORREF c);

// The range functions indicators scale bar data with, over bars [start, end) of the pane.
float KLineVolRange(const CTechGraph* pane, int start, int end, float initialMax, float* min);
// Highest high and lowest low over the contract's price divisor; -FLT_MAX for an empty range.
float KLinePriceRange(const CTechGraph* pane, int start, int end, float initialMax, float* min);
// The same for a comparison leg; leg 0 or above 2 is the main contract.
float KLinePriceRangeLeg(const CTechGraph* pane, int start, int end, float initialMax, float* min, int leg);

// The rounded step of the automatic grid over a range cut into divisions (2 when 0); decimals may
// rise to 2 for a small range shown without any.
double AutoGridStep(double range, int divisions, int* decimals);

class CTechGraph : public CDrawGraph {
  DECLARE_DYNAMIC(CTechGraph)

 public:
  // Creates the first indicator by name (a leg prefix "A." to "C." chooses the comparison leg) or
  // by id, adds it and computes the range.
  CTechGraph(CBasePageView* view, CTechTu* chart, int pane, const RECT& position, const RECT& margins,
             const char* entryName, BYTE chartFlags, const ST_ChartIndEntry* saved);
  CTechGraph(CBasePageView* view, CTechTu* chart, int pane, const RECT& position, const RECT& margins, int id,
             BYTE chartFlags);
  ~CTechGraph() override;

  void Draw(CDC* pDC, const RECT* clip) override;
  BOOL MoveTo(const RECT* rect, CBasePageView* view) override;
  // 1-based bar number under the point, 0 none, -1 left of the bars.
  int HitTest(int x, int y, CBasePageView* view, int flags) override;
  void SetPointCount(int n) override;
  void CalcLayout() override;
  // With one indicator its parameter dialog; what it changed is computed again.
  // The parameter dialog of its indicator, or the choice among two or more of them.
  void OnDoubleClick(int hit, CBasePageView* view) override;

  // shift < 0: that many bars were put in front, and the same bars stay in view. Only the last
  // bar changed and the scales and tags kept: only its column and the titles are invalidated.
  void SetBars(const ST_BarSet& bars, CBasePageView* view, int shift);
  // The pane takes ind and returns TRUE; on FALSE (null, or the name of the current indicator in
  // any letter case) the caller keeps it.
  BOOL SetIndicator(CTechAnalysisObj* ind, CBasePageView* view, int divisor, int decimals, int mode);
  void AddIndicator(CTechAnalysisObj* ind, BOOL secondAxis);
  // Unlinks the indicator at pos (every one for null) without deleting it.
  void RemoveIndicator(POSITION pos);
  void RemoveIndicators(BOOL allButFirst, CBasePageView* view);
  void SetAxisFormat(int divisor, int decimals);
  int SetBarWidth(float spacing, CBasePageView* view);
  int MaxLookback();
  int BarsNeeded();
  void ScrollTo(CBasePageView* view, int first);
  void ScrollBy(CBasePageView* view, int delta);
  void SetCursorBar(int bar, CBasePageView* view, CDC* pDC);
  int GetBarX(int bar) const;
  int PriceToY(float value, short divisor, BYTE style) const;
  // from -1 takes the range again over the window; another from merges the bars from there on.
  void UpdateRange(BOOL recompute, CTechAnalysisObj* ind, int from);
  BOOL OnFormulaChanged(const char* name, CBasePageView* view);
  void SetInverted(CBasePageView* view, BOOL normal);
  float RightValueFromY(int y) const;
  void FormatRightValue(int y, char* out, size_t size) const;
  CTechAnalysisObj* CreateIndicatorByName(const char* name);
  CTechAnalysisObj* CreateIndicatorById(int id, BYTE paneMode);
  static int NeighbourFormulaId(int id, BOOL previous);
  CTechAnalysisObj* CreateNeighbourIndicator(int id, BOOL previous);
  // Every formula indicator takes the first entry of its name among the layout's entries.
  void ApplySavedEntries(const ST_ChartIndEntry* entries);
  // Lines 0 and 1 at the bar of the first intraday-trend formula; false without one.
  bool GetOverlayValues(double* out, int bar) const;
  // Rebuilds the pane's window and range for new bars; FALSE when an indicator is missing.
  BOOL Setup(const char* periodKey, int divisor, int decimals, int firstBar, float spacing, int bodyWidth,
             const ST_BarSet& bars);
  void LoadIndicatorParams(const char* periodKey);
  // One layout entry per indicator after *count of them; FALSE once the layout holds 20.
  BOOL StoreEntries(ST_ChartIndEntry* entries, int* count) const;
  void LayoutAxes();

  // Drawing routines (the indicators call them from their Draw).
  void DrawCandles(CDC* pDC, const RECT* clip, int first, int count, BYTE style);
  void DrawOHLCBars(CDC* pDC, const RECT* clip, int first, int count, BYTE style);
  void DrawVolumeBars(CDC* pDC, const RECT* clip, int first, int count, BOOL tickMode);
  void DrawOILabels(CDC* pDC, float min, float max, COLORREF colour);
  void DrawVolStick(CDC* pDC, const RECT* clip, const float* series, int first, int count);
  void DrawLevelLines(CDC* pDC, const float* values, int count, COLORREF colour);
  void DrawStick(CDC* pDC, const RECT* clip, CTechAnalysisObj* ind, int width, COLORREF up, COLORREF down,
                 const float* series, float base, int count);
  void DrawLineAuto(CDC* pDC, const RECT* clip, CTechAnalysisObj* ind, int width, COLORREF colour,
                    const float* series, int count);
  void DrawLine(CDC* pDC, const RECT* clip, int width, COLORREF colour, const float* series, int count, float max,
                float min);
  void DrawMarks(CDC* pDC, const RECT* clip, CTechAnalysisObj* ind, int width, const float* series, int count,
                 const BYTE* conditions, int style, COLORREF colour);
  void DrawBottomSticks(CDC* pDC, const RECT* clip, int width, COLORREF colour, const float* series, float max,
                        float min, int count, int first);
  void DrawCondCandles(CDC* pDC, const RECT* clip, const BYTE* conditions, int count, COLORREF colour, BYTE style);
  void DrawCondBars(CDC* pDC, const RECT* clip, const BYTE* conditions, int count, COLORREF colour, BYTE style);
  void DrawSignalArrows(CDC* pDC, const RECT* clip, const BYTE* conditions, int count, int flags, BYTE style);
  void DrawTextAt(CDC* pDC, int first, int count, const ST_DrawRec9* recs, const char* text, BOOL arrow,
                  COLORREF colour);
  void DrawIcons(CDC* pDC, int first, int count, const ST_DrawRec9* recs, int icon);
  void DrawStickLine(CDC* pDC, COLORREF colour, int first, int count, const ST_DrawRec9* recs, int width,
                     int empty);
  void DrawPartLine(CDC* pDC, int first, int count, const ST_DrawRec9* recs, int width);
  void DrawTowBricks(CDC* pDC, const RECT* clip, int first, int count, const ST_TowBrick* bricks);
  // The rectangle of the tag's text, empty when nothing was drawn.
  CRect DrawPriceTag(CDC* pDC, int bar, float value, const char* text, BOOL arrow);
  // A piece that misses where the same tags stand leaves them as they are.
  void DrawHighLowTags(CDC* pDC, int first, int count, const RECT* clip = nullptr);
  // The pane's pixels a change of the last bar alone can touch: the titles and the column from
  // the bar before it to the right edge. Empty when the last bar is not in the window.
  CRect LastBarColumn() const;

  // Line studies: a tool's mouse events (button down as flags, up adding 2, moves adding 0x400);
  // FALSE outside the plot or without bars.
  BOOL OnToolMouse(int x, int y, CBasePageView* view, int flags) override;
  void DrawToolShape(CDC* pDC, const POINT* pts, int tool, int state);
  void DrawDrawings(CDC* pDC);
  void DrawDrawingLabels(CDC* pDC, DrawingBytes& rec, const POINT* pts);
  // The drawing under the point (-1 none), with the point index grabbed or DRAW_HANDLE_WHOLE.
  int HitTestDrawing(int x, int y, int* handle);
  // 1 already selected, 0 newly selected, -1 none (the selection is cleared).
  int SelectDrawing(int x, int y, int index, int handle, CBasePageView* view);
  void DragDrawing(int x, int y, CBasePageView* view);
  // Flag 0x200 edits a note's text; otherwise the moved points are stored.
  void EndDragDrawing(CBasePageView* view, int flags);
  BOOL DeleteSelDrawing(CBasePageView* view);
  BOOL AddDrawing(CDC* pDC, const POINT* pts);
  BOOL AddTextDrawing(POINT pt, const char* text, COLORREF colour, int size);
  // Writes the drawings under the pane's key and frees them; LoadDrawings reads those of the
  // current key, saving the ones of an earlier key first, and does nothing while the key holds.
  void SaveDrawings();
  void LoadDrawings();
  // Writes the drawings as they stand and keeps them: every finished change is on disk at once.
  void StoreDrawings();
  ST_TechDrawIdx BuildDrawKey() const;
  int XToBar(int x, int y, short* offset) const;
  BOOL PointToDrawPoint(POINT pt, ST_DrawPoint* out, float recordSpacing) const;
  // hint, when given, is the bar the point stood at last time: tried before the search, then set.
  BOOL DrawPointToPixel(POINT* out, const ST_DrawPoint& p, float recordSpacing, int* hint = nullptr) const;
  void SnapToBar(POINT* pt) const;

  std::vector<DrawingBytes> m_drawings;
  // Per drawing, the bars its three points were last found at; checked before use, so never stale.
  mutable std::vector<int> m_drawBarHints;
  int m_nSelDrawing = -1;
  CPoint m_ptDragLast;
  POINT m_selPts[3] = {};
  int m_nSelTool = 0;
  int m_nSelHandle = -1;
  ST_TechDrawIdx m_drawKey{};
  int m_nRingSlot = -1;  // the pane's ring entry, -1 none
  bool m_bDrawingsLoaded = false;

  // The pipeline's parts.
  void DrawFrame(CDC* pDC, const RECT* clip, int mode);
  void DrawTitles(CDC* pDC);
  void DrawAutoGrid(CDC* pDC, const RECT* clip, int flags);
  void DrawRefLineGrid(CDC* pDC, const RECT* clip, int flags, CTechAnalysisObj* ind);
  void DrawCentredGrid(CDC* pDC, const RECT* clip, float centre, float step, int decimals, COLORREF up,
                       COLORREF middle, COLORREF down, BOOL isSigned, BOOL percentLabels);
  void DrawSessionLines(CDC* pDC, COLORREF colour);

  // Visible bars: min(visible count, bar count - first bar), at least 0.
  int VisibleBars() const;
  CTechAnalysisObj* FirstIndicator() const;

  const ST_KLine* m_pBars = nullptr;
  // Of m_pBars, for its one-pixel candles and the range and tags of many shown bars; taken as read.
  mutable BarBlocks m_barBlocks;
  int m_nBarCount = 0;
  int m_nVisible = 0;
  double m_dYValueStep = 0;
  int m_nFirstBar = 0;
  float m_fBarSpacing = 6;
  int m_nBodyWidth = 3;
  CFont* m_pTitleFont = nullptr;
  CRect m_rcTitle;
  float m_fOIMax = -FLT_MAX;
  float m_fOIMin = FLT_MAX;
  BYTE m_bMarginOn = 0;
  float m_fRawMax = -FLT_MAX;
  float m_fRawMin = FLT_MAX;
  BYTE m_byMarginPercent = 0;
  float m_fRightMax = -FLT_MAX;
  float m_fRightMin = FLT_MAX;
  BYTE m_byKindFlags = 0;  // PANE_EXPERT_ bits of its expert formulas
  int m_nCursorBar = -1;
  BYTE m_bTickVolume = 0;
  CBasePageView* m_pView = nullptr;
  BYTE m_byPriceStyleOverride = 0;
  BYTE m_byPriceStyle = 0;  // a PriceStyle
  CTechAnalysisObj* m_pLegs[3] = {};  // comparison charts: the indicators whose price bars show a leg
  CObList m_indicators;     // of CTechAnalysisObj*, owned
  short m_nPane = 0;
  CTechTu* m_pChart = nullptr;
  BYTE m_bFormulaPane = 0;  // series in display units: bar prices are divided when mapped
  BYTE m_byLegSelector = 0;
  CTechAnalysisObj* m_pSecondAxis = nullptr;
  BYTE m_bCentred = 0;
  float m_fCentre = 0;
  int m_nPendingScroll = 0;
  BYTE m_byRefLineGrid = 0;
  std::unique_ptr<CSupportResistTable> m_pSupportTable;

 private:
  // The value scales that place every pixel of the pane: its own and each indicator's.
  struct ST_PaneScales {
    static constexpr int kIndicators = 8;
    float values[9 + 2 * kIndicators] = {};
    bool complete = false;  // false: more indicators than kept, never the same as another
    bool operator==(const ST_PaneScales& o) const;
  };
  // The high and low tags of the price pane: their bars (-1 none) and prices.
  struct ST_PriceTags {
    int highBar = -1, lowBar = -1;
    int32_t high = 0, low = 0;
    bool operator==(const ST_PriceTags&) const = default;
  };
  ST_PaneScales Scales() const;
  ST_PriceTags FindHighLowTags(int first, int count) const;
  // The price style a paint uses, the pane's own or the chart-wide override.
  BYTE ShownPriceStyle() const;
  // Whether a paint writes the high and low tags, so that a push that moves them repaints the pane.
  bool DrawsHighLowTags() const;
  ST_PriceTags m_shownTags;  // those of the last paint
  CPoint m_tagPoints[2];      // where the last paint placed them, high then low
  CRect m_rcShownTags;        // what their texts covered

  void Init(CBasePageView* view, CTechTu* chart, int pane, BYTE chartFlags);
  void AddFirst(CTechAnalysisObj* ind);
  void DeleteAllIndicators();
  bool IsMultiDayTrend() const;
  void UpdateKindFlags();
  // The leg's bars (leg selector 1 or 2 on a comparison chart), else the bars handed over.
  const ST_KLine* LegBars(const ST_KLine* data) const;
  int LegDecimals(int leg) const;
  // A single formula whose image fixes the axis takes its range from the image.
  bool FixedAxisRange(BOOL recompute, CTechAnalysisObj* only);
  bool IsCentredMode() const;
  // The range a series of the indicator is mapped into (DrawLineAuto's choice).
  void SeriesRange(CTechAnalysisObj* ind, float* max, float* min) const;
  // The plot row of a value, inline: drawing calls it for every bar.
  int SeriesToY(float v, float max, float min) const { return SeriesToY(v, RowsOf(max, min)); }
  // The scale of a range over the plot's rows, for a drawing mapping many values into it.
  RowScale RowsOf(float max, float min) const { return RowScale(m_rcPlot.bottom - m_rcPlot.top, max, min); }
  int SeriesToY(float v, const RowScale& rows) const {
    const double exact = rows.Quotient(static_cast<double>(v));
    const double scaled = exact < -1e9 ? -1e9 : exact > 1e9 ? 1e9 : exact;
    // std::lround's rounding: the fraction left by the integer part is exact below 2^52.
    const auto whole = static_cast<int64_t>(scaled);
    const double fraction = scaled - static_cast<double>(whole);
    const int d = static_cast<int>(whole + (fraction >= 0.5) - (fraction <= -0.5));
    int y = m_bInverted ? m_rcPlot.top + d : m_rcPlot.bottom - d;
    if (y <= m_rcPlot.top) y = m_rcPlot.top + m_nPenWidth;
    if (y >= m_rcPlot.bottom) y = m_rcPlot.bottom - m_nPenWidth;
    return y;
  }
  // The MIKE levels table over the plot.
  void MakeSupportTable();
  void PlaceSupportTable();
  void DrawPriceBars(CDC* pDC, const RECT* clip, int first, int count, BYTE style, bool candles,
                     const BYTE* conditions, COLORREF conditionColour);
  // Icons that miss the clip are left out.
  void DrawMarkers(CDC* pDC, int first, int visible, const RECT* clip = nullptr);
  void DrawAxisLine(CDC* pDC, int y, int flags);
  CRect PlaceTag(CDC* pDC, int x, int y, const char* text, BOOL arrow, int halfHeight);
  int ContractDivisor() const;

  void ToolMouse(int x, int y, CBasePageView* view, int flags);
  // The pixels of drawing i's points; the bars they stood at are kept to be tried first next time.
  bool RecordPixels(size_t i, POINT* pts) const;
  bool RecordPixels(const DrawingBytes& rec, POINT* pts) const;
  bool HitTestShape(const DrawingBytes& rec, const POINT* pts, POINT mouse) const;
  void DrawSelectionMarks(CDC* pDC);
  // FALSE, with a message, when more bytes would pass the store's block limit.
  bool StoreFits(size_t more) const;

  std::vector<float> m_oiScratch;  // the open-interest line of the bars drawn
  std::vector<POINT> m_runScratch;  // the points of one run of a line
  std::vector<RECT> m_lineSpans;    // a line's column spans
  // The column spans of one-pixel bars and sticks, in their two colours, and one column's spans.
  std::vector<RECT> m_spanScratch;
  std::vector<RECT> m_spanScratch2;
  // The end of the pixel column x of the shown bars, searched from bar start, below n.
  int ColumnEndAt(int start, int n, int x);
  // The end of the pixel column bar i stands in, below n.
  int ColumnEndOf(int i, int n);
  // Per pixel column from m_nColumnEndsFrom, the first bar of m_x at or past the next one: made
  // when first read after LayoutAxes, so that every drawing of the panes' lines and bars finds its
  // columns' ends without reading m_x again.
  std::vector<int> m_columnEnds;
  int m_nColumnEndsFrom = 0;
  bool m_bColumnEndsMade = false;
  // What m_x was laid out for by LayoutAxes: its columns (0 none), the first one's x and the spacing.
  int m_nColumnsLaid = 0;
  float m_fColumnsStart = 0, m_fColumnsSpacing = 0;
  bool m_runLastInside = false;
};
