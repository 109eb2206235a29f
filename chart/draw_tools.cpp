/*
 * Builds and reads back the packed byte records of drawings. A tool's id fixes its point count,
 * and with it the record length, except for a text note, whose length comes from its text.
 * DrawRecordLength applies that rule to raw bytes, and SplitDrawingBlock uses it to find where
 * each record of a block ends.
 */
#include "chart/draw_tools.h"

#include <algorithm>
#include <cstring>

#include "platform/afx/cstring.h"

int DrawToolPointCount(int tool) {
  switch (tool) {
    case DRAW_TOOL_PARALLEL:
    case DRAW_TOOL_CHANNEL:
      return 3;
    case DRAW_TOOL_FIBONACCI:
    case DRAW_TOOL_HORIZONTAL:
    case DRAW_TOOL_VERTICAL:
    case DRAW_TOOL_RISE_MARK:
    case DRAW_TOOL_FALL_MARK:
    case DRAW_TOOL_TEXT:
      return 1;
    case DRAW_TOOL_POLYLINE:
      return 0;
    default:
      return tool >= DRAW_TOOL_SEGMENT && tool <= DRAW_TOOL_TEXT ? 2 : 0;
  }
}

int DrawToolStayBit(int tool) {
  switch (tool) {
    case DRAW_TOOL_SEGMENT: return 0x01;
    case DRAW_TOOL_LINE: return 0x02;
    case DRAW_TOOL_RAY: return 0x04;
    case DRAW_TOOL_RECT: return 0x08;
    case DRAW_TOOL_ELLIPSE: return 0x10;
    case DRAW_TOOL_RISE_MARK: return 0x20;
    case DRAW_TOOL_FALL_MARK: return 0x40;
    default: return 0;
  }
}

// Room for at least one point is allocated, so RecPoint(r, 0) stays inside the buffer even with
// count 0: n = 0 gives 19 bytes, n = 2 gives 29.
DrawingBytes NewDrawRec(int tool, float spacing, int n) {
  DrawingBytes r(sizeof(ST_DrawObjRec) + sizeof(ST_DrawPoint) * static_cast<size_t>(std::max(n, 1)), 0);
  ST_DrawObjRec* head = RecHead(r);
  head->tool = tool;
  head->spacing = spacing;
  head->count = static_cast<uint8_t>(n);
  return r;
}

DrawingBytes NewTextRec(float spacing, const ST_DrawPoint& point, const char* text, int fontSize, int colour) {
  size_t length = std::strlen(text);
  if (length > DRAW_TEXT_MAX) {
    size_t cut = 0;
    // Moves on by whole characters: after 254 single bytes a two-byte character would end at 256,
    // so the cut stays at 254.
    while (cut < DRAW_TEXT_MAX) {
      const size_t step = IsGbkLeadByte(static_cast<BYTE>(text[cut])) && text[cut + 1] != 0 ? 2 : 1;
      if (cut + step > DRAW_TEXT_MAX) break;
      cut += step;
    }
    length = cut;
  }
  // The buffer starts as zeros, which supplies the byte that ends the text.
  DrawingBytes r(sizeof(ST_DrawTextRec) + length + 1, 0);
  ST_DrawTextRec* head = TextHead(r);
  head->tool = DRAW_TOOL_TEXT;
  head->spacing = spacing;
  head->length = static_cast<uint8_t>(length);
  head->point = point;
  head->fontSize = fontSize;
  head->colour = colour;
  std::memcpy(r.data() + sizeof(ST_DrawTextRec), text, length);
  return r;
}

int RecPointCount(const DrawingBytes& r) { return RecHead(r)->tool == DRAW_TOOL_TEXT ? 1 : RecHead(r)->count; }

ST_DrawPoint* RecPoint(DrawingBytes& r, int i) {
  if (RecHead(r)->tool == DRAW_TOOL_TEXT) return &TextHead(r)->point;
  return reinterpret_cast<ST_DrawPoint*>(r.data() + sizeof(ST_DrawObjRec)) + i;
}

const ST_DrawPoint* RecPoint(const DrawingBytes& r, int i) { return RecPoint(const_cast<DrawingBytes&>(r), i); }

size_t DrawRecordLength(const uint8_t* p, size_t avail) {
  if (avail < sizeof(ST_DrawObjRec)) return 0;
  ST_DrawObjRec head;
  std::memcpy(&head, p, sizeof head);
  size_t length;
  if (head.tool == DRAW_TOOL_TEXT) {
    // For a note head.count is the text length, as both heads keep that byte at offset 8: a length
    // of 5 gives 35 + 5 + 1 = 41 bytes.
    length = sizeof(ST_DrawTextRec) + head.count + 1;
    if (length > avail || p[length - 1] != 0) return 0;
  } else {
    const int n = DrawToolPointCount(head.tool);
    if (n == 0 || head.count != n) return 0;
    length = sizeof(ST_DrawObjRec) + sizeof(ST_DrawPoint) * static_cast<size_t>(n);
  }
  return length <= avail ? length : 0;
}

bool SplitDrawingBlock(const uint8_t* p, size_t size, std::vector<DrawingBytes>* out) {
  size_t at = 0;
  while (at < size) {
    const size_t length = DrawRecordLength(p + at, size - at);
    // A length of 0 has to end the loop, as at would no longer move.
    if (length == 0) return false;
    out->emplace_back(p + at, p + at + length);
    at += length;
  }
  return true;
}
