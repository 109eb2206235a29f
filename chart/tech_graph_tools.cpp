// CTechGraph's line studies: drawing with a tool, the shapes of the tools, painting the stored
// drawings with their labels, and selecting, dragging, editing and deleting them.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "chart/draw_tools.h"
#include "chart/tech_graph.h"
#include "chart/tech_tu.h"
#include "core/frame_settings.h"
#include "core/sys_control.h"
#include "pages/base_page_view.h"
#include "pages/dc_scope.h"
#include "pages/formatters.h"
#include "platform/ui/icon.h"
#include "res/resource.h"

// Pixel positions of the shape being drawn now. ToolMouse writes them as the mouse moves, and
// DrawDrawings reads them to paint the unfinished shape again. They become bar times and values
// when AddDrawing converts them.
POINT g_ptTool[3] = {};

namespace {

constexpr uint32_t kToolPen = 134;
constexpr uint32_t kGoldenMajor = 135;
constexpr uint32_t kGoldenMinor = 136;
constexpr uint32_t kSelectMark = 17;
constexpr uint32_t kBackgroundKey = 1;
constexpr uint32_t kLabelText = 21;
constexpr int kNear = 2;
constexpr int kMarkHalf = 4;
constexpr int kMarkHeight = 12;
// The order matters: DrawToolShape paints the first three levels with the minor colour and the
// last two with the major one, and kGoldenNames is read with the same index.
constexpr double kGoldenLevels[] = {0.5, 0.191, 0.808, 0.382, 0.618};
constexpr const char* kGoldenNames[] = {" 0.5", " 0.191", " 0.808", " 0.382", " 0.618"};

// While this is null, the text tool switches itself off without adding anything, and stored texts
// cannot be edited.
PaneTextEditor g_textEditor = nullptr;

bool IsMark(int tool) { return tool == DRAW_TOOL_RISE_MARK || tool == DRAW_TOOL_FALL_MARK; }
bool IsSnapped(int tool) { return tool == DRAW_TOOL_CYCLE || tool == DRAW_TOOL_FIBONACCI; }
bool IsTwoPoint(int tool) {
  return DrawToolPointCount(tool) == 2;
}

// A client DC of the view in logical units, clipped to the plot, with the tool pen in XOR mode:
// a shape drawn twice is gone.
class ToolDC {
 public:
  ToolDC(CBasePageView* view, const CRect& plot)
      : dc_(view), scope_(&dc_), pen_(PS_SOLID, 1, GetSchemeColor(kToolPen)) {
    // The view sets up its mapping before the clip is applied, because IntersectClipRect reads the
    // plot rectangle in logical units.
    view->OnPrepareDC(&dc_);
    dc_.IntersectClipRect(&plot);
    dc_.SelectObject(&pen_);
    dc_.SelectStockObject(NULL_BRUSH);
    dc_.SetROP2(R2_XORPEN);
  }
  CDC* operator->() { return &dc_; }
  CDC* get() { return &dc_; }

 private:
  CClientDC dc_;
  DCScope scope_;
  CPen pen_;
};

// LineTo leaves out its end pixel, so b itself is not painted.
void Segment(CDC* dc, POINT a, POINT b) {
  dc->MoveTo(a.x, a.y);
  dc->LineTo(b.x, b.y);
}

// Accepts the corners in either order and keeps right and bottom exclusive, as GDI rectangles do:
// corners (20,30) and (10,10) give an outline from (10,10) to (19,29).
void DrawRectOutline(CDC* dc, POINT a, POINT b) {
  const int l = std::min(a.x, b.x), r = std::max(a.x, b.x) - 1;
  const int t = std::min(a.y, b.y), btm = std::max(a.y, b.y) - 1;
  const POINT pts[] = {{l, t}, {r, t}, {r, btm}, {l, btm}, {l, t}};
  dc->Polyline(pts, 5);
}

// The line of P1-P2 through the anchor cut at the rectangle's edges; wanted 1 gives a ray's end.
int ClipLineToRect(POINT p1, POINT p2, POINT anchor, POINT* out1, POINT* out2, RECT r, int wanted) {
  // Widens the local copy of the rectangle until all three points lie inside, so a line whose
  // points are off the plot still finds its edges. The surplus length is cut by the clip region of
  // the DC.
  auto grow = [&r](POINT p) {
    if (p.x < r.left) r.left = p.x - 10;
    if (p.x > r.right) r.right = p.x + 10;
    if (p.y < r.top) r.top = p.y - 10;
    if (p.y > r.bottom) r.bottom = p.y + 10;
  };
  grow(p1);
  grow(p2);
  grow(anchor);
  // Vertical and flat lines are settled first, since the general case divides by both dx and dy.
  // Two equal points also land here and count as a vertical line.
  if (p1.x == p2.x) {
    *out1 = {anchor.x, r.top};
    *out2 = {anchor.x, r.bottom};
    if (wanted == 1) *out1 = p2.y > p1.y ? *out2 : *out1;
    return wanted == 1 ? 1 : 2;
  }
  if (p1.y == p2.y) {
    *out1 = {r.left, anchor.y};
    *out2 = {r.right, anchor.y};
    if (wanted == 1) *out1 = p2.x > p1.x ? *out2 : *out1;
    return wanted == 1 ? 1 : 2;
  }
  // The products below are taken in 64 bits, as a far-off point times a large difference could
  // overflow an int.
  const int64_t dx = p2.x - p1.x, dy = p2.y - p1.y;
  POINT found[2];
  int n = 0;
  auto take = [&](int64_t x, int64_t y) {
    if (n >= wanted || x < r.left || x > r.right || y < r.top || y > r.bottom) return;
    // For a ray, a crossing on the far side of p1 is refused. This measures from p1, so the anchor
    // has to be p1 as well, which is how Ray calls it.
    if (wanted == 1 && ((x - p1.x) * dx < 0 || (y - p1.y) * dy < 0)) return;
    POINT p{static_cast<int>(x), static_cast<int>(y)};
    // A line through a corner meets two edges at one point. Without this test both ends would be
    // the same and the line would vanish.
    if (n == 1 && p.x == found[0].x && p.y == found[0].y) return;
    found[n++] = p;
  };
  // Tries the left and right edges, then top and bottom, one pixel inside. With a rectangle of 0
  // to 100 and a line from (10,10) through (20,30), x = 1 and x = 99 give y = -8 and 188, both
  // outside; y = 1 and y = 99 give (6,1) and (54,99). A ray keeps just (54,99).
  for (int64_t x : {static_cast<int64_t>(r.left) + 1, static_cast<int64_t>(r.right) - 1})
    take(x, anchor.y + (x - anchor.x) * dy / dx);
  for (int64_t y : {static_cast<int64_t>(r.top) + 1, static_cast<int64_t>(r.bottom) - 1})
    take(anchor.x + (y - anchor.y) * dx / dy, y);
  if (n > 0) *out1 = found[0];
  if (n > 1) *out2 = found[1];
  return n;
}

void ClippedLine(CDC* dc, POINT p1, POINT p2, POINT anchor, const RECT& r) {
  POINT a, b;
  if (ClipLineToRect(p1, p2, anchor, &a, &b, r, 2) == 2) Segment(dc, a, b);
}

void Ray(CDC* dc, POINT from, POINT through, const RECT& r) {
  POINT a, b;
  if (ClipLineToRect(from, through, from, &a, &b, r, 1) == 1) Segment(dc, from, a);
}

// Mirrors p3 sideways along its own row, not at a right angle; that is enough to put a parallel
// line at equal distance on the other side. For (0,0)-(10,10) and p3 = (8,2), the line is at x = 2
// in that row, so the result is (-4,2). A flat line has no single x per row and is mirrored up and
// down.
POINT MirrorPoint(POINT p1, POINT p2, POINT p3) {
  if (p1.y == p2.y) return {p3.x, 2 * p1.y - p3.y};
  const int l = p1.x + static_cast<int>(static_cast<int64_t>(p3.y - p1.y) * (p2.x - p1.x) / (p2.y - p1.y));
  return {2 * l - p3.x, p3.y};
}

// Whether the point lies near the line through a and b; a segment keeps to its box, a ray to a's side.
bool NearLine(POINT a, POINT b, POINT p, int kind) {
  // Kind 0 is a segment, 1 a ray starting at a, and any other value, such as the 2 used by
  // HitTestShape, an endless line.
  if (kind == 0) {
    if (p.x < std::min(a.x, b.x) - kNear || p.x > std::max(a.x, b.x) + kNear || p.y < std::min(a.y, b.y) - kNear ||
        p.y > std::max(a.y, b.y) + kNear)
      return false;
  } else if (kind == 1) {
    if ((b.x >= a.x && p.x < a.x - kNear) || (b.x < a.x && p.x > a.x + kNear)) return false;
    if (a.x == b.x && ((b.y >= a.y && p.y < a.y - kNear) || (b.y < a.y && p.y > a.y + kNear))) return false;
  }
  // A vertical line has no y for a given x, so it is measured sideways before the division below.
  if (a.x == b.x) return std::abs(a.x - p.x) < kNear;
  const double y = a.y + static_cast<double>(p.x - a.x) * (b.y - a.y) / (b.x - a.x);
  if (std::abs(y - p.y) < kNear) return true;
  // Steep lines: measure along x as well, so a line is not missed between its rows.
  const double x = a.x + static_cast<double>(p.y - a.y) * (b.x - a.x) / (b.y == a.y ? 1 : (b.y - a.y));
  return b.y != a.y && std::abs(x - p.x) < kNear;
}

// Dragging up or to the left gives inverted corners, so they are put in order before DrawFocusRect
// gets them.
CRect FocusBox(POINT a, POINT b) {
  CRect r(a, b);
  r.NormalizeRect();
  return r;
}

// Puts the former pen back before its own goes out of scope, so the caller's tool pen stays in use
// for later lines.
void Level(CDC* dc, COLORREF colour, POINT a, POINT b) {
  CPen pen(PS_SOLID, 1, colour);
  CPen* old = dc->SelectObject(&pen);
  Segment(dc, a, b);
  dc->SelectObject(old);
}

}  // namespace

void InstallPaneTextEditor(PaneTextEditor editor) { g_textEditor = editor; }
bool HasPaneTextEditor() { return g_textEditor != nullptr; }

// Finds the bar under x, counting from m_x[0], the position of bar m_nFirstBar. With m_x[0] = 10,
// spacing 8 and first bar 100, x = 29 gives bar 102 and offset 3. Beyond the ends the bar is
// clamped and the offset takes up the rest of the distance. Returns -1 when there is nothing to
// measure against.
int CTechGraph::XToBar(int x, int, short* offset) const {
  if (m_fBarSpacing == 0 || m_nBarCount <= 0 || m_x.empty()) return -1;
  const float x0 = m_x[0];
  int bar = static_cast<int>((x - x0) / m_fBarSpacing) + m_nFirstBar;
  bar = std::clamp(bar, 0, m_nBarCount - 1);
  if (offset != nullptr) *offset = static_cast<short>(x - static_cast<int>(x0 + m_fBarSpacing * (bar - m_nFirstBar)));
  return bar;
}

// Turns a pixel into a bar time, a value and a pixel offset from that bar, so a drawing stays with
// its bars when the chart scrolls or zooms. DrawPointToPixel is the way back.
BOOL CTechGraph::PointToDrawPoint(POINT pt, ST_DrawPoint* out, float recordSpacing) const {
  if (m_pBars == nullptr) return FALSE;
  short offset = 0;
  int bar = XToBar(pt.x, pt.y, &offset);
  if (bar < 0) return FALSE;
  int off = offset;
  // Tick bars can share a time, and a lookup by time finds the first of them. The point is
  // therefore tied to that first bar and the steps go into the offset: on the third of three such
  // bars, with spacing 6 and offset 1, it becomes 13.
  if (m_pChart != nullptr && m_pChart->m_byKind == CHART_KIND_TICK) {
    while (bar > 0 && m_pBars[bar - 1].time == m_pBars[bar].time) {
      --bar;
      off += static_cast<int>(m_fBarSpacing);
    }
  }
  // The offset is kept in the scale of the record's spacing. An offset of 6 at a screen spacing of
  // 8 is stored as 3 for a record spacing of 4.
  if (recordSpacing != m_fBarSpacing && m_fBarSpacing != 0) off = static_cast<int>(recordSpacing * off / m_fBarSpacing);
  out->time = m_pBars[bar].time;
  out->value = const_cast<CTechGraph*>(this)->ValueFromY(pt.y, m_bInverted);
  // The record holds 16 bits for the offset, so a point far past the last bar is limited instead
  // of wrapping round.
  out->offset = static_cast<int16_t>(std::clamp(off, -32768, 32767));
  return TRUE;
}

// Fails when the point's time is outside the loaded bars or matches none of them exactly; callers
// then skip the drawing.
BOOL CTechGraph::DrawPointToPixel(POINT* out, const ST_DrawPoint& p, float recordSpacing, int* hint) const {
  if (m_pBars == nullptr || m_nBarCount <= 0 || m_x.empty()) return FALSE;
  if (p.time < m_pBars[0].time || p.time > m_pBars[m_nBarCount - 1].time) return FALSE;
  const int32_t time = p.time;
  int i;
  // The remembered index is used only if that bar still has the wanted time, so a stale hint with
  // another time merely costs a search.
  if (hint != nullptr && *hint >= 0 && *hint < m_nBarCount && m_pBars[*hint].time == time) {
    i = *hint;
  } else {
    const ST_KLine* end = m_pBars + m_nBarCount;
    // Needs the bars in ascending order of time. Among equal times it returns the first, which is
    // the bar PointToDrawPoint measured from.
    const ST_KLine* it = std::lower_bound(m_pBars, end, time, [](const ST_KLine& b, int32_t t) { return b.time < t; });
    if (it == end || it->time != time) return FALSE;
    i = static_cast<int>(it - m_pBars);
    if (hint != nullptr) *hint = i;
  }
  // Stretches the offset to the present zoom: 3 pixels recorded at spacing 4 become 6 at spacing
  // 8.
  const double scaled = p.offset != 0 && recordSpacing != 0 ? m_fBarSpacing * p.offset / recordSpacing : 0;
  out->x = static_cast<int>(m_x[0] + static_cast<double>(m_fBarSpacing) * (i - m_nFirstBar) + scaled);
  out->y = ValueToY(p.value, m_bInverted);
  return TRUE;
}

// Moves x to the start of its bar. It rounds down, also left of m_x[0]: with m_x[0] = 10 and
// spacing 8, 29 becomes 26 and 5 becomes 2.
void CTechGraph::SnapToBar(POINT* pt) const {
  if (m_fBarSpacing == 0 || m_x.empty()) return;
  const int i = static_cast<int>(std::floor((pt->x - m_x[0]) / m_fBarSpacing));
  pt->x = static_cast<int>(m_x[0] + m_fBarSpacing * i);
}

bool CTechGraph::RecordPixels(size_t index, POINT* pts) const {
  // Each drawing has three hint slots, found by its index. Deleting a drawing shifts the others
  // onto foreign slots, which DrawPointToPixel copes with by comparing times.
  if (m_drawBarHints.size() < m_drawings.size() * 3) m_drawBarHints.resize(m_drawings.size() * 3, -1);
  const DrawingBytes& rec = m_drawings[index];
  const int n = RecPointCount(rec);
  for (int i = 0; i < n && i < 3; ++i)
    if (!DrawPointToPixel(&pts[i], *RecPoint(rec, i), RecHead(rec)->spacing, &m_drawBarHints[index * 3 + static_cast<size_t>(i)]))
      return false;
  return true;
}

// Same conversion without hints, for callers that hold the record rather than work by its index.
// On false, pts may be partly filled.
bool CTechGraph::RecordPixels(const DrawingBytes& rec, POINT* pts) const {
  const int n = RecPointCount(rec);
  for (int i = 0; i < n && i < 3; ++i)
    if (!DrawPointToPixel(&pts[i], *RecPoint(rec, i), RecHead(rec)->spacing)) return false;
  return true;
}

void CTechGraph::DrawToolShape(CDC* dc, const POINT* p, int tool, int state) {
  const CRect& r = m_rcPlot;
  // State 2 means two points are set and 3 or more that the third is too; one-point tools are
  // drawn in any state. The array needs at least two entries even for them, as p[1] is read below.
  if (state < 2 && DrawToolPointCount(tool) != 1) return;
  const POINT p1 = p[0], p2 = p[1];
  const int dx = p2.x - p1.x, dy = p2.y - p1.y;
  switch (tool) {
    case DRAW_TOOL_SEGMENT:
      Segment(dc, p1, p2);
      break;
    case DRAW_TOOL_LINE:
      ClippedLine(dc, p1, p2, p1, r);
      break;
    case DRAW_TOOL_RAY:
      Ray(dc, p1, p2, r);
      break;
    case DRAW_TOOL_RECT:
      DrawRectOutline(dc, p1, p2);
      break;
    case DRAW_TOOL_PARALLEL:
    case DRAW_TOOL_CHANNEL:
      ClippedLine(dc, p1, p2, p1, r);
      // The further lines take their direction from p1-p2 and pass through p[2] and, for a
      // channel, through its mirror image.
      if (state >= 3) {
        ClippedLine(dc, p1, p2, p[2], r);
        if (tool == DRAW_TOOL_CHANNEL) ClippedLine(dc, p1, p2, MirrorPoint(p1, p2, p[2]), r);
      }
      break;
    case DRAW_TOOL_GOLDEN:
    case DRAW_TOOL_GOLDEN_VERTICAL: {
      const bool rows = tool == DRAW_TOOL_GOLDEN;
      auto line = [&](COLORREF c, int at) {
        if (rows) Level(dc, c, {r.left + 1, at}, {r.right, at});
        else Level(dc, c, {at, r.top + 1}, {at, r.bottom});
      };
      const int a = rows ? p1.y : p1.x, b = rows ? p2.y : p2.x;
      // Levels are counted from the smaller coordinate, whichever point came first: points at 300
      // and 100 put the 0.191 level at 138. As the levels pair up almost evenly around 0.5, the
      // direction of the drag hardly changes the picture.
      const int from = std::min(a, b), span = std::abs(b - a);
      line(GetSchemeColor(kToolPen), a);
      line(GetSchemeColor(kToolPen), b);
      for (int i = 0; i < 5; ++i)
        line(GetSchemeColor(i < 3 ? kGoldenMinor : kGoldenMajor), from + static_cast<int>(kGoldenLevels[i] * span));
      break;
    }
    case DRAW_TOOL_GANN:
      DrawRectOutline(dc, p1, p2);
      // Rays run from p1 to fractions of the two far sides and to the far corner. With dx = 80 and
      // dy = 40 the first aims at p1 + (10,40) and the fifth at p1 + (80,5). A target that falls
      // on p1 gives no direction and is skipped.
      for (POINT t : {POINT{p1.x + dx / 8, p2.y}, POINT{p1.x + dx / 4, p2.y}, POINT{p1.x + dx / 3, p2.y},
                      POINT{p1.x + dx / 2, p2.y}, POINT{p2.x, p1.y + dy / 8}, POINT{p2.x, p1.y + dy / 4},
                      POINT{p2.x, p1.y + dy / 3}, POINT{p2.x, p1.y + dy / 2}, p2})
        if (t.x != p1.x || t.y != p1.y) Ray(dc, p1, t, r);
      break;
    case DRAW_TOOL_SPEED:
      DrawRectOutline(dc, p1, p2);
      for (POINT t : {POINT{p2.x, p1.y + dy / 3}, POINT{p2.x, p1.y + 2 * (dy / 3)}, p2})
        if (t.x != p1.x || t.y != p1.y) Ray(dc, p1, t, r);
      break;
    case DRAW_TOOL_ELLIPSE:
      dc->Ellipse(std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::max(p1.x, p2.x), std::max(p1.y, p2.y));
      break;
    case DRAW_TOOL_GOLDEN_CIRCLES: {
      dc->SetPixel(p1.x, p1.y, GetSchemeColor(kToolPen));
      const double d = std::hypot(dx, dy);
      // The distance between the points is the outer radius: dx = 30 and dy = 40 give radii of 50,
      // 19 and 31.
      for (double f : {1.0, 0.382, 0.618}) {
        const int rad = static_cast<int>(std::lround(f * d));
        dc->Ellipse(p1.x - rad, p1.y - rad, p1.x + rad, p1.y + rad);
      }
      break;
    }
    case DRAW_TOOL_CYCLE: {
      // The loop below steps by dx, so a zero or negative width would never reach the right edge.
      if (dx < m_fBarSpacing || dx <= 0) break;
      for (int x = p1.x; x < r.right; x += dx)
        if (x > 0) Segment(dc, {x, r.top + 2}, {x, r.bottom - 2});
      break;
    }
    case DRAW_TOOL_FIBONACCI: {
      // At least one pixel per step, so the columns still move apart when the bars are narrower
      // than a pixel.
      const int s = std::max(1, static_cast<int>(m_fBarSpacing));
      int64_t k = 0, a = 1, b = 1;
      for (int guard = 0; guard < 64; ++guard) {
        const int64_t x = p1.x + static_cast<int64_t>(s) * k;
        if (x >= r.right) break;
        Segment(dc, {static_cast<int>(x), r.top + 2}, {static_cast<int>(x), r.bottom - 2});
        k = guard == 0 ? 1 : k + a;
        if (guard > 0) {
          const int64_t c = a + b;
          a = b;
          b = c;
        }
      }
      break;
    }
    case DRAW_TOOL_HORIZONTAL:
      Segment(dc, {r.left, p1.y}, {r.right, p1.y});
      break;
    case DRAW_TOOL_VERTICAL:
      Segment(dc, {p1.x, r.top}, {p1.x, r.bottom});
      break;
    default:
      break;
  }
}

void CTechGraph::DrawDrawingLabels(CDC* dc, DrawingBytes& rec, const POINT* p) {
  const int tool = RecHead(rec)->tool;
  if (IsMark(tool)) {
    // The icon is shifted left so that the point sits at the middle of its top edge; HitTestShape
    // uses the same shift.
    if (HICON icon = LoadIconResource(tool == DRAW_TOOL_RISE_MARK ? IDI_RISE_MARK : IDI_FALL_MARK))
      dc->DrawIcon(p[0].x - kMarkHalf, p[0].y, icon);
    return;
  }
  if (tool == DRAW_TOOL_TEXT) {
    ST_DrawTextRec* head = TextHead(rec);
    DCScope scope(dc);
    CFont* font = CSysControl::NewFont("宋体", std::clamp(int32_t{head->fontSize}, 1, 100), 0, 0);
    if (font != nullptr) dc->SelectObject(font);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(static_cast<COLORREF>(head->colour));
    dc->TextOut(p[0].x, p[0].y, RecText(rec), head->length);
    const CSize extent = dc->GetTextExtent(RecText(rec), head->length);
    // The measured size is written back into the record, which is why it is not const.
    // HitTestShape and DrawSelectionMarks rely on it for the box of the text.
    head->width = extent.cx;
    head->height = extent.cy;
    dc->SelectObject(static_cast<CFont*>(nullptr));
    delete font;
    return;
  }
  if (tool != DRAW_TOOL_GOLDEN) return;
  DCScope scope(dc);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(GetSchemeColor(kLabelText));
  const double u = RecPoint(rec, 0)->value, w = RecPoint(rec, 1)->value;
  char text[64];
  // Writes the value and the level's name just above its line at the left edge of the plot,
  // cutting the suffix if the buffer is full.
  auto label = [&](double v, const char* suffix, int y) {
    FormatDouble(v, static_cast<short>(m_nDecimals), text, sizeof text);
    std::strncat(text, suffix, sizeof text - std::strlen(text) - 1);
    dc->TextOut(m_rcPlot.left, y - 12, text, static_cast<int>(std::strlen(text)));
  };
  label(u, "", p[0].y);
  label(w, "", p[1].y);
  // Value and height are both interpolated from the first point: for values 10 and 20 at y = 300
  // and 100, the 0.382 label reads 13.82 and belongs to y = 224.
  for (int i = 0; i < 5; ++i)
    label(u + kGoldenLevels[i] * (w - u), kGoldenNames[i], p[0].y + static_cast<int>(kGoldenLevels[i] * (p[1].y - p[0].y)));
}

void CTechGraph::DrawSelectionMarks(CDC* dc) {
  if (m_nSelDrawing < 0 || m_nSelDrawing >= static_cast<int>(m_drawings.size())) return;
  const DrawingBytes& rec = m_drawings[m_nSelDrawing];
  const int tool = RecHead(rec)->tool;
  DCScope scope(dc);
  // XOR with the background turns this pen into the mark colour, since background ^ (mark ^
  // background) = mark. Over other colours the marks come out differently but stay visible as a
  // change.
  CPen pen(PS_SOLID, 1, GetSchemeColor(kSelectMark) ^ GetSchemeColor(kBackgroundKey));
  dc->SelectObject(&pen);
  dc->SelectStockObject(NULL_BRUSH);
  dc->SetROP2(R2_XORPEN);
  if (IsMark(tool)) {
    DrawRectOutline(dc, {m_selPts[0].x - 5, m_selPts[0].y - 1}, {m_selPts[0].x + 5, m_selPts[0].y + 13});
    return;
  }
  if (tool == DRAW_TOOL_TEXT) {
    const ST_DrawTextRec* head = TextHead(rec);
    DrawRectOutline(dc, m_selPts[0], {m_selPts[0].x + head->width, m_selPts[0].y + head->height});
    return;
  }
  const int n = std::min(RecPointCount(rec), 3);
  // Rectangle leaves out its right and bottom edges, so each handle is 5 by 5 pixels, centred on
  // its point.
  for (int i = 0; i < n; ++i)
    dc->Rectangle(m_selPts[i].x - 2, m_selPts[i].y - 2, m_selPts[i].x + 3, m_selPts[i].y + 3);
  if (tool == DRAW_TOOL_ELLIPSE) DrawRectOutline(dc, m_selPts[0], m_selPts[1]);
}

void CTechGraph::DrawDrawings(CDC* dc) {
  // Only the pane in which the tool is being used paints the unfinished shape, and only once there
  // is a second point.
  const bool inProgress = m_pView != nullptr && m_pView->m_nDrawTool != 0 && m_pView->m_bToolBusy >= 2 &&
                          g_pToolPane == this;
  if (m_pView == nullptr || m_nBarCount <= 0 || g_bHideDrawings || (m_drawings.empty() && !inProgress)) return;
  DCScope scope(dc);
  dc->IntersectClipRect(&m_rcPlot);
  CPen pen(PS_SOLID, 1, GetSchemeColor(kToolPen));
  dc->SelectObject(&pen);
  dc->SelectStockObject(NULL_BRUSH);
  dc->SetROP2(R2_XORPEN);
  // The next mouse move in ToolMouse removes the shape by drawing it again, so a repaint has to
  // put it back first.
  if (inProgress) DrawToolShape(dc, g_ptTool, m_pView->m_nDrawTool, m_pView->m_bToolBusy);
  POINT pts[3];
  for (size_t i = 0; i < m_drawings.size(); ++i) {
    DrawingBytes& rec = m_drawings[i];
    // A drawing whose bars are not loaded is passed over but kept, and shows again once they are.
    if (!RecordPixels(i, pts)) continue;
    const int tool = RecHead(rec)->tool;
    // The count plus one maps a finished record to a state: two points give 3 and three give 4, so
    // the whole shape is drawn.
    DrawToolShape(dc, pts, tool, RecPointCount(rec) + 1);
    // Text and icons are painted in copy mode; XOR is then restored for the next shape.
    const int rop = dc->SetROP2(R2_COPYPEN);
    DrawDrawingLabels(dc, rec, pts);
    dc->SetROP2(rop);
  }
  // The selected points are worked out anew at each paint, so the handles follow the chart when it
  // scrolls or zooms.
  if (m_nSelDrawing >= 0 && m_nSelDrawing < static_cast<int>(m_drawings.size()) &&
      RecordPixels(m_drawings[m_nSelDrawing], m_selPts))
    DrawSelectionMarks(dc);
}

// Stores all points or nothing: one that cannot be converted, or a record that does not fit,
// leaves the list as it was. The DC is used for the labels alone; the shape itself appears with
// the next paint.
BOOL CTechGraph::AddDrawing(CDC* dc, const POINT* pts) {
  const int tool = m_pView != nullptr ? m_pView->m_nDrawTool : 0;
  const int n = DrawToolPointCount(tool);
  if (n == 0) return FALSE;
  DrawingBytes rec = NewDrawRec(tool, m_fBarSpacing, n);
  for (int i = 0; i < n; ++i) {
    if (!PointToDrawPoint(pts[i], RecPoint(rec, i), m_fBarSpacing)) return FALSE;
    // Dropping the offset ties both points of a cycle to the bars themselves, so its lines stay on
    // bars at any zoom.
    if (tool == DRAW_TOOL_CYCLE) RecPoint(rec, i)->offset = 0;
  }
  if (!StoreFits(rec.size())) return FALSE;
  if (dc != nullptr) {
    const int rop = dc->SetROP2(R2_COPYPEN);
    // Has to happen before the record is moved into the list, which leaves rec without its
    // contents.
    DrawDrawingLabels(dc, rec, pts);
    dc->SetROP2(rop);
  }
  m_drawings.push_back(std::move(rec));
  return TRUE;
}

BOOL CTechGraph::AddTextDrawing(POINT pt, const char* text, COLORREF colour, int size) {
  ST_DrawPoint p{};
  if (text == nullptr || text[0] == 0 || !PointToDrawPoint(pt, &p, m_fBarSpacing)) return FALSE;
  DrawingBytes rec = NewTextRec(m_fBarSpacing, p, text, size, static_cast<int>(colour));
  if (!StoreFits(rec.size())) return FALSE;
  m_drawings.push_back(std::move(rec));
  return TRUE;
}

BOOL CTechGraph::OnToolMouse(int x, int y, CBasePageView* view, int flags) {
  if (!m_rcPlot.PtInRect(CPoint(x, y)) || m_nBarCount <= 0 || view == nullptr) return FALSE;
  const size_t before = m_drawings.size();
  ToolMouse(x, y, view, flags);
  // ToolMouse either appends a record or clears the list, so a changed count is enough to tell
  // that the drawings must be stored.
  if (m_drawings.size() != before) StoreDrawings();
  return TRUE;
}

void CTechGraph::ToolMouse(int x, int y, CBasePageView* view, int flags) {
  const int tool = view->m_nDrawTool;
  // Bit 0x0400 marks a move and 0x0002 a release; an event with neither counts as a press.
  const bool down = (flags & (0x0400 | 0x0002)) == 0;
  const bool up = (flags & 0x0002) != 0;
  const bool dragging = (flags & 0x0400) != 0 && (flags & MK_LBUTTON) != 0;
  const bool move = (flags & 0x0400) != 0;
  if (tool == DRAW_TOOL_DELETE_ALL) {
    if (down) {
      m_drawings.clear();
      m_nSelDrawing = -1;
      view->m_nDrawTool = 0;
      view->m_bToolBusy = 0;
      Invalidate(view);
    }
    return;
  }
  ToolDC dc(view, m_rcPlot);
  // Progress of the tool: 0 idle, 1 first point set, 2 shape on screen while dragging, 3 base line
  // of a parallel or channel fixed, 4 its third point being tried on screen.
  int& s = view->m_bToolBusy;
  POINT pt{x, y};
  // With keep, the tool stays chosen and the next press begins another drawing.
  auto finish = [&](bool keep) {
    s = 0;
    if (!keep) view->m_nDrawTool = 0;
  };
  const int stay = g_bDrawToolBar;
  if (tool == DRAW_TOOL_PARALLEL || tool == DRAW_TOOL_CHANNEL) {
    // Comes before the two-point branch, which handles the same tools in their earlier states. In
    // state 3 nothing is on screen yet; in state 4 the last trial shape must be removed before
    // g_ptTool[2] changes.
    if (s >= 3) {
      if (s == 4) DrawToolShape(dc.get(), g_ptTool, tool, 3);
      g_ptTool[2] = pt;
      if (down) {
        AddDrawing(dc.get(), g_ptTool);
        finish(false);
        Invalidate(view);
        return;
      }
      s = 4;
      DrawToolShape(dc.get(), g_ptTool, tool, 3);
      return;
    }
  }
  if (IsTwoPoint(tool) || tool == DRAW_TOOL_PARALLEL || tool == DRAW_TOOL_CHANNEL) {
    if (IsSnapped(tool)) SnapToBar(&pt);
    // A click without a drag leaves the state at 1, and the next press simply sets the first point
    // again.
    if (down && s <= 1) {
      g_ptTool[0] = pt;
      s = 1;
    } else if (dragging && s >= 1) {
      // The same call removes and draws: first with the old points, then, after g_ptTool[1] is
      // replaced, with the new ones. Changing the point earlier would leave the old shape behind.
      auto erase = [&] {
        DrawToolShape(dc.get(), g_ptTool, tool, 2);
        if (tool == DRAW_TOOL_ELLIPSE) dc->DrawFocusRect(FocusBox(g_ptTool[0], g_ptTool[1]));
      };
      if (s == 2) erase();
      s = 2;
      g_ptTool[1] = pt;
      erase();
    } else if (up && s == 2) {
      // Takes the trial shape off the screen; the stored one is painted after Invalidate.
      DrawToolShape(dc.get(), g_ptTool, tool, 2);
      if (tool == DRAW_TOOL_ELLIPSE) dc->DrawFocusRect(FocusBox(g_ptTool[0], g_ptTool[1]));
      if (tool == DRAW_TOOL_PARALLEL || tool == DRAW_TOOL_CHANNEL) {
        s = 3;
        return;
      }
      // A cycle narrower than one bar is not stored, and the tool is switched off even if its
      // toolbar bit asks it to stay.
      const bool made = tool != DRAW_TOOL_CYCLE || std::abs(g_ptTool[1].x - g_ptTool[0].x) >= m_fBarSpacing;
      if (made) AddDrawing(dc.get(), g_ptTool);
      finish(made && (stay & DrawToolStayBit(tool)) != 0);
      Invalidate(view);
    }
    return;
  }
  if (!down || move) return;
  if (tool == DRAW_TOOL_TEXT) {
    // The tool is already off while the editor is open. Cancelling or leaving the text empty adds
    // nothing.
    finish(false);
    if (g_textEditor == nullptr) return;
    CString text;
    COLORREF colour = GetSchemeColor(kLabelText);
    int size = 10;
    if (g_textEditor(view, &text, &colour, &size) && !text.IsEmpty()) AddTextDrawing(pt, text, colour, size);
    Invalidate(view);
    return;
  }
  if (DrawToolPointCount(tool) != 1) {
    finish(false);
    return;
  }
  if (tool == DRAW_TOOL_FIBONACCI) SnapToBar(&pt);
  g_ptTool[0] = pt;
  AddDrawing(dc.get(), g_ptTool);
  finish(IsMark(tool) && (stay & DrawToolStayBit(tool)) != 0);
  Invalidate(view);
}

bool CTechGraph::HitTestShape(const DrawingBytes& rec, const POINT* p, POINT m) const {
  const int tool = RecHead(rec)->tool;
  const CRect& r = m_rcPlot;
  switch (tool) {
    case DRAW_TOOL_SEGMENT:
    case DRAW_TOOL_RECT:
    case DRAW_TOOL_ELLIPSE:
      // Rectangle and ellipse are picked along the diagonal between their two points, not on their
      // outline.
      return NearLine(p[0], p[1], m, 0);
    case DRAW_TOOL_LINE:
      return NearLine(p[0], p[1], m, 2);
    case DRAW_TOOL_RAY:
    case DRAW_TOOL_GANN:
    case DRAW_TOOL_SPEED:
      return NearLine(p[0], p[1], m, 1);
    case DRAW_TOOL_PARALLEL:
    case DRAW_TOOL_CHANNEL: {
      if (NearLine(p[0], p[1], m, 2)) return true;
      // The second line is tested through p[2] and a point shifted by the same step as p[0] to
      // p[1], which makes it parallel.
      const POINT q{p[2].x + (p[1].x - p[0].x), p[2].y + (p[1].y - p[0].y)};
      return NearLine(p[2], q, m, 2);
    }
    case DRAW_TOOL_GOLDEN:
      return std::abs(m.y - p[0].y) <= kNear || std::abs(m.y - p[1].y) <= kNear;
    case DRAW_TOOL_GOLDEN_VERTICAL:
      return std::abs(m.x - p[0].x) <= kNear || std::abs(m.x - p[1].x) <= kNear;
    case DRAW_TOOL_GOLDEN_CIRCLES: {
      // Either the centre or the outer circle can be picked; the two inner circles do not respond.
      if (std::abs(m.x - p[0].x) <= 1 && std::abs(m.y - p[0].y) <= 1) return true;
      const double radius = std::hypot(p[1].x - p[0].x, p[1].y - p[0].y);
      return std::abs(std::hypot(m.x - p[0].x, m.y - p[0].y) - radius) <= kNear;
    }
    case DRAW_TOOL_CYCLE:
      return m.y >= m_position.top && m.y <= m_position.bottom &&
             (std::abs(m.x - p[0].x) < kNear || std::abs(m.x - p[1].x) < kNear);
    case DRAW_TOOL_FIBONACCI:
    case DRAW_TOOL_VERTICAL:
      return std::abs(m.x - p[0].x) < kNear && m.y >= r.top && m.y <= r.bottom;
    case DRAW_TOOL_HORIZONTAL:
      return std::abs(m.y - p[0].y) < kNear;
    case DRAW_TOOL_RISE_MARK:
    case DRAW_TOOL_FALL_MARK:
      return m.x >= p[0].x - kMarkHalf && m.x <= p[0].x + 5 && m.y >= p[0].y && m.y <= p[0].y + kMarkHeight;
    case DRAW_TOOL_TEXT: {
      const ST_DrawTextRec* head = TextHead(rec);
      return m.x >= p[0].x && m.x <= p[0].x + head->width && m.y >= p[0].y && m.y <= p[0].y + head->height;
    }
    default:
      return false;
  }
}

int CTechGraph::HitTestDrawing(int x, int y, int* handle) {
  if (g_bHideDrawings) return -1;
  const POINT m{x, y};
  if (m_nSelDrawing >= 0 && m_nSelDrawing < static_cast<int>(m_drawings.size())) {
    const DrawingBytes& rec = m_drawings[m_nSelDrawing];
    const int tool = RecHead(rec)->tool;
    POINT pts[3];
    // The handles of the selected drawing go first, so its points can be gripped even where
    // another drawing crosses them. Marks and texts have no handles and move as a whole.
    if (!IsMark(tool) && tool != DRAW_TOOL_TEXT && RecordPixels(rec, pts)) {
      for (int i = 0; i < std::min(RecPointCount(rec), 3); ++i) {
        if (std::abs(pts[i].x - x) <= kNear && std::abs(pts[i].y - y) <= kNear) {
          if (handle != nullptr) *handle = i;
          return m_nSelDrawing;
        }
      }
    }
  }
  POINT pts[3];
  // Where drawings overlap, the one earliest in the list wins.
  for (int i = 0; i < static_cast<int>(m_drawings.size()); ++i) {
    if (!RecordPixels(static_cast<size_t>(i), pts) || !HitTestShape(m_drawings[i], pts, m)) continue;
    if (handle != nullptr) *handle = DRAW_HANDLE_WHOLE;
    return i;
  }
  if (handle != nullptr) *handle = -1;
  return -1;
}

// Returns -1 for no drawing, 0 for a new selection and 1 if it was selected already. It also sets
// the points, handle and mouse position from which DragDrawing continues.
int CTechGraph::SelectDrawing(int x, int y, int index, int handle, CBasePageView* view) {
  if (index < 0 || index >= static_cast<int>(m_drawings.size())) {
    if (m_nSelDrawing >= 0) {
      m_nSelDrawing = -1;
      if (view != nullptr) Invalidate(view);
    }
    return -1;
  }
  const bool already = index == m_nSelDrawing;
  if (!already) {
    m_nSelDrawing = index;
    if (view != nullptr) Invalidate(view);
  }
  RecordPixels(m_drawings[index], m_selPts);
  m_nSelTool = RecHead(m_drawings[index])->tool;
  m_nSelHandle = handle;
  m_ptDragLast = CPoint(x, y);
  return already ? 1 : 0;
}

void CTechGraph::DragDrawing(int x, int y, CBasePageView* view) {
  if (m_nSelDrawing < 0 || m_nSelDrawing >= static_cast<int>(m_drawings.size()) || m_x.empty()) return;
  POINT m{x, y};
  if (IsSnapped(m_nSelTool)) SnapToBar(&m);
  const int dx = m.x - m_ptDragLast.x, dy = m.y - m_ptDragLast.y;
  if (dx == 0 && dy == 0) return;
  const int n = std::min(RecPointCount(m_drawings[m_nSelDrawing]), 3);
  POINT moved[3];
  // Works on a copy, so a refused move leaves the selected points untouched.
  std::copy(m_selPts, m_selPts + 3, moved);
  for (int i = 0; i < n; ++i) {
    if (m_nSelHandle != DRAW_HANDLE_WHOLE && m_nSelHandle != i) continue;
    moved[i].x += dx;
    moved[i].y += dy;
    // The limit is the x of bar 0: with m_x[0] = 10, spacing 8 and first bar 5 it is -30. The last
    // mouse position is not updated on refusal, so the next move counts from the last accepted
    // place.
    if (moved[i].x < m_x[0] - m_fBarSpacing * m_nFirstBar) return;
  }
  std::copy(moved, moved + 3, m_selPts);
  m_ptDragLast = CPoint(m);
  EndDragDrawing(view, 2);
}

void CTechGraph::EndDragDrawing(CBasePageView* view, int flags) {
  if (m_nSelDrawing < 0 || m_nSelDrawing >= static_cast<int>(m_drawings.size())) return;
  DrawingBytes& rec = m_drawings[m_nSelDrawing];
  // This flag asks for the text editor; DragDrawing passes 2 and goes on to the conversion of
  // points below.
  if (flags & 0x0200) {
    if (RecHead(rec)->tool != DRAW_TOOL_TEXT || g_textEditor == nullptr) return;
    const ST_DrawTextRec* head = TextHead(rec);
    CString text(RecText(rec));
    COLORREF colour = static_cast<COLORREF>(head->colour);
    int size = head->fontSize;
    if (!g_textEditor(view, &text, &colour, &size) || text.IsEmpty()) return;
    // head points into rec, which is fine here because the new record is complete before it
    // replaces the old one.
    rec = NewTextRec(head->spacing, head->point, text, size, static_cast<int>(colour));
    if (view != nullptr) Invalidate(view);
    return;
  }
  const int n = std::min(RecPointCount(rec), 3);
  DrawingBytes moved = rec;
  for (int i = 0; i < n; ++i) {
    if (!PointToDrawPoint(m_selPts[i], RecPoint(moved, i), m_fBarSpacing)) return;
    if (RecHead(moved)->tool == DRAW_TOOL_CYCLE) RecPoint(moved, i)->offset = 0;
  }
  // All points were just converted at the current spacing, also those that did not move. Keeping
  // the old spacing would make DrawPointToPixel scale their offsets wrongly.
  RecHead(moved)->spacing = m_fBarSpacing;
  rec = std::move(moved);
  if (view != nullptr) Invalidate(view);
}

BOOL CTechGraph::DeleteSelDrawing(CBasePageView* view) {
  if (m_nSelDrawing < 0 || m_nSelDrawing >= static_cast<int>(m_drawings.size())) return FALSE;
  m_drawings.erase(m_drawings.begin() + m_nSelDrawing);
  // The drawings behind it move down one place, so a kept index would now select a neighbour.
  m_nSelDrawing = -1;
  if (view != nullptr) Invalidate(view);
  return TRUE;
}
