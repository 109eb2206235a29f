// CDrawGraph: a plot area inside a pane, with x points, y divisions, value-to-row mapping and the
// grid, label, stick and curve routines that chart and trend panes draw with.
#pragma once

#include <cfloat>
#include <vector>

#include "pages/draw_obj.h"

class CDC;

// Flags of DrawGridLabels, the first indicator's type flags.
constexpr int GRID_FRACTION_FONT = 0x01;
constexpr int GRID_DOTTED = 0x02;
constexpr int GRID_SIGNED = 0x04;
constexpr int GRID_KEEP_LOW_END = 0x08;
constexpr int GRID_KEEP_HIGH_END = 0x10;
constexpr int GRID_NONE = 0x20;
constexpr int GRID_INVERTED = 0x40;

// The largest value of [start, end) and the smallest into *min, skipping FLT_MAX gaps, as a fold in
// order gives them (to the sign of a zero); an empty range returns initialMax and leaves *min.
float FloatSeriesMax(const float* values, int start, int end, float initialMax, float* min);
// The same over integers, every entry counting.
float IntSeriesMax(const int* values, int start, int end, float initialMax, float* min);

// A dotted line: pixels from x0 rounded down to even up to x1 inclusive, gap apart.
void DrawDottedHLine(CDC* pDC, COLORREF colour, int x0, int y, int x1, int gap);
void DrawDottedVLine(CDC* pDC, COLORREF colour, int x, int y0, int y1);

class CDrawGraph : public CDrawObj {
  DECLARE_DYNAMIC(CDrawGraph)

 public:
  // skipLayout leaves CalcLayout to the subclass, which lays out once its own state is set.
  CDrawGraph(const RECT& position, const RECT& margins, BOOL skipLayout);
  ~CDrawGraph() override = default;

  BOOL MoveTo(const RECT* rect, CBasePageView* view) override;
  // 1 + the index of the point column holding (x, y), 0 when none or when the flags' low byte is 0.
  int HitTest(int x, int y, CBasePageView* view, int flags) override;
  virtual void SetPointCount(int n);
  // 0 for an empty range.
  virtual float ValueFromY(int y, BOOL inverted);
  virtual void CalcLayout();

  int GetPointX(int i) const;
  int GetGridX(int i) const;
  // range / divisions into *step; a step below one unit becomes 1 and the division count is returned.
  int CalcYStep(int range, double* step) const;
  void PointRangeRect(int a, int b, RECT* out) const;
  // No clamping; 0 for an empty range.
  int ValueToY(float v, BOOL inverted) const;
  static int MaxAbsDeviation(const int* values, int start, int end, int reference, int floor);

  void DrawCursorLineY(CDC* pDC, int y, char* text, size_t size);
  void DrawGridLabels(CDC* pDC, const RECT* clip, float first, double step, int divisor, int decimals, int flags,
                      int rightDecimals, float rightFirst, double rightStep);
  void DrawGridIntLabels(CDC* pDC, const RECT* clip, int first, double step, int divisor, int fixedDecimals,
                         COLORREF textColour, BOOL isSigned);
  void DrawGridPctLabels(CDC* pDC, const RECT* clip, int reference, double step, int divisor, int decimals,
                         COLORREF upColour, COLORREF refColour, COLORREF downColour, BOOL isSigned,
                         BOOL percentLabels);
  void DrawVolumeSticks(CDC* pDC, const RECT* clip, int width, const int* volumes, const int* prices, int max,
                        int base, int count);
  void DrawSignedSticks(CDC* pDC, const RECT* clip, int width, COLORREF positive, COLORREF negative,
                        const int* values, int maxAbs, int baseY, int count);
  void DrawCurve(CDC* pDC, const RECT* clip, int width, COLORREF colour, const int* values, int max, int min,
                 int count);

  float m_fMax = -FLT_MAX;
  float m_fMin = FLT_MAX;
  int m_nYStep = 22;
  std::vector<int> m_yTicks;  // divisions + 1 rows; entry 0 the bottom edge
  std::vector<int> m_xGrid;   // grid count + 1 columns
  int m_nPoints = 241;
  int m_nPenWidth = 1;
  int m_nYMode = 1;  // 2: an even division count
  BYTE m_bInverted = 0;
  CRect m_rcPlot;
  CRect m_rcMargins;
  int m_nDivisions = 0;
  BOOL m_bDivisionsFixed = FALSE;
  int m_nDivisor = 1000;
  int m_nDecimals = 2;
  int m_nGridCount = 0;
  std::vector<float> m_x;
  BYTE m_bAutoGrid = 0;
  BYTE m_byLabelColourMode = 0;  // 3: labels in colour 67

 protected:
  void ComputePlotRect();
  bool ClipMisses(const RECT* clip) const;
  // The left label area: the position cut at the plot's left edge.
  CRect LeftLabelArea() const;
  int ClampRow(int y) const;
};
