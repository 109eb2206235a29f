// The line studies' records: the points a drawing is kept by (bar time, value, pixel offset), the
// drawing and text-note records as they lie in memory and in TechDraw.dat, and the tools' table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/afx/types.h"

#pragma pack(push, 1)
struct ST_DrawPoint {
  int32_t time;    // the bar's first field
  float value;     // on the pane's value scale
  int16_t offset;  // pixels right of the bar's x, at the drawing's bar spacing
};
static_assert(sizeof(ST_DrawPoint) == 10);

// The head of a drawing; count points follow it.
struct ST_DrawObjRec {
  int32_t tool;
  float spacing;  // bar spacing when the points were last set
  uint8_t count;
};
static_assert(sizeof(ST_DrawObjRec) == 9);

// A text note: its text (length bytes and a zero) follows.
struct ST_DrawTextRec {
  int32_t tool;
  float spacing;
  uint8_t length;
  ST_DrawPoint point;  // top-left of the text
  int32_t fontSize;
  int32_t colour;
  int32_t width;   // extent as last drawn, for the hit test
  int32_t height;
};
static_assert(sizeof(ST_DrawTextRec) == 35);
#pragma pack(pop)

constexpr int DRAW_TOOL_STOP = 32920;
constexpr int DRAW_TOOL_SEGMENT = 32921;
constexpr int DRAW_TOOL_LINE = 32922;
constexpr int DRAW_TOOL_RAY = 32923;
constexpr int DRAW_TOOL_RECT = 32924;
constexpr int DRAW_TOOL_PARALLEL = 32925;
constexpr int DRAW_TOOL_GOLDEN = 32926;
constexpr int DRAW_TOOL_GANN = 32927;
constexpr int DRAW_TOOL_SPEED = 32928;
constexpr int DRAW_TOOL_CHANNEL = 32929;
constexpr int DRAW_TOOL_ELLIPSE = 32930;
constexpr int DRAW_TOOL_GOLDEN_CIRCLES = 32931;
constexpr int DRAW_TOOL_GOLDEN_VERTICAL = 32932;
constexpr int DRAW_TOOL_CYCLE = 32933;
constexpr int DRAW_TOOL_FIBONACCI = 32934;
constexpr int DRAW_TOOL_POLYLINE = 32935;
constexpr int DRAW_TOOL_HORIZONTAL = 32936;
constexpr int DRAW_TOOL_VERTICAL = 32937;
constexpr int DRAW_TOOL_RISE_MARK = 32938;
constexpr int DRAW_TOOL_FALL_MARK = 32939;
constexpr int DRAW_TOOL_TEXT = 32940;
constexpr int DRAW_TOOL_DELETE_ALL = 32941;
constexpr int DRAW_TOOL_HIDE = 32942;
constexpr int DRAW_TOOL_SETTINGS = 32943;
// The handle that moves a whole drawing.
constexpr int DRAW_HANDLE_WHOLE = 8888;
constexpr int DRAW_TEXT_MAX = 255;
// A pane's block is counted by an int16 in the index.
constexpr size_t DRAW_BLOCK_MAX = 32767;

using DrawingBytes = std::vector<uint8_t>;

// Points a tool takes: 0 for any id outside 32921..32940.
int DrawToolPointCount(int tool);
// The stay bit of a tool (0 none): with it set in the stay flags the tool stays after a drawing.
int DrawToolStayBit(int tool);
// A record of 9 + 10 * max(n, 1) bytes with count n.
DrawingBytes NewDrawRec(int tool, float spacing, int n);
// A note record; the text is cut to 255 bytes, never inside a GBK character.
DrawingBytes NewTextRec(float spacing, const ST_DrawPoint& point, const char* text, int fontSize, int colour);
inline ST_DrawObjRec* RecHead(DrawingBytes& r) { return reinterpret_cast<ST_DrawObjRec*>(r.data()); }
inline const ST_DrawObjRec* RecHead(const DrawingBytes& r) { return reinterpret_cast<const ST_DrawObjRec*>(r.data()); }
inline ST_DrawTextRec* TextHead(DrawingBytes& r) { return reinterpret_cast<ST_DrawTextRec*>(r.data()); }
inline const ST_DrawTextRec* TextHead(const DrawingBytes& r) { return reinterpret_cast<const ST_DrawTextRec*>(r.data()); }
inline const char* RecText(const DrawingBytes& r) { return reinterpret_cast<const char*>(r.data()) + sizeof(ST_DrawTextRec); }
// The points of a record: a note has its one point, other drawings their count.
int RecPointCount(const DrawingBytes& r);
ST_DrawPoint* RecPoint(DrawingBytes& r, int i);
const ST_DrawPoint* RecPoint(const DrawingBytes& r, int i);

// The length of the record at p as its tool says, 0 when it is no record or runs past avail bytes.
size_t DrawRecordLength(const uint8_t* p, size_t avail);
// Splits a block into records; false when it does not add up, the whole records before the damage kept.
bool SplitDrawingBlock(const uint8_t* p, size_t size, std::vector<DrawingBytes>* out);
