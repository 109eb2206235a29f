// ST_TableLine: the descriptor of one column or row of a draw table, and the owning array of them.
#pragma once

#include <cstdint>

#include "core/quote_fields.h"
#include "platform/afx/collections.h"

// Layout and drawing flags of a descriptor.
constexpr uint16_t TLF_PERCENT_MASK = 0x00FF;  // the share in percent, with TLF_PERCENT
constexpr uint16_t TLF_WIDEN = 0x0080;         // widens to fit its cells
constexpr uint16_t TLF_FILL = 0x0100;          // takes the remaining space
constexpr uint16_t TLF_SHOWN = 0x0200;         // takes space; its cells start with a trend mark
constexpr uint16_t TLF_PERCENT = 0x0400;
constexpr uint16_t TLF_EVEN = 0x0800;          // an even share of the free space
constexpr uint16_t TLF_ARROW = 0x1000;         // trend arrow beside the value
constexpr uint16_t TLF_TRIANGLE = 0x2000;      // triangle marker beside the value
constexpr uint16_t TLF_UNDERLINE = 0x4000;     // decimals in the underlined font
constexpr uint16_t TLF_KEEP_MARK = 0x8000;     // the leading mark stays in the shown text

// Column flags, from the column definition.
constexpr uint8_t TCF_ARROW_BITS = 0x01;    // the first character carries the change-mark arrows
constexpr uint8_t TCF_NO_HIGHLIGHT = 0x02;
constexpr uint8_t TCF_DROP_PLUS = 0x04;     // a leading '+' goes even when the mark is kept
constexpr uint8_t TCF_TRADE_SIDE = 0x08;    // the mark is the trade side; the plain style keeps the colour

// Arrow bits in a cell's first character; both together mean no arrow.
constexpr uint8_t CELL_ARROW_UP = 0x80;
constexpr uint8_t CELL_ARROW_DOWN = 0x40;

constexpr int TABLE_TITLE_SIZE = 31;
constexpr int FIELD_NONE = -1;

// The separator line after a column or row; colorKey is a scheme colour key.
struct ST_LinePen {
  int32_t style;
  int32_t widthX;
  int32_t widthY;
  int32_t colorKey;
};

struct ST_TableLine {
  // All zero, then TLF_PERCENT, title colour 1, value colour 33, field id 0.
  ST_TableLine();
  // Field id FIELD_NONE. Both initialisers give minimum 0, a 1 x 1 PS_NULL pen of colour key 1, row
  // link 0 and column flags 0. The title is cut to the field without splitting a character.
  void InitTitled(int size, const char* title, uint16_t flags, int16_t align, int valueColour, int titleColour);
  void InitField(int fieldId, int titleColour, int size, const char* title, uint16_t flags, int16_t align,
                 int valueColour);
  void SetTitle(const char* text);

  uint16_t flags;
  int size;
  int min;
  char title[TABLE_TITLE_SIZE];
  ST_LinePen pen;
  int titleColor;
  int valueColor;  // -1: by the cell's trend mark
  int16_t align;   // DT_ format of the cells
  int fieldId;     // column definition index; FIELD_NONE none; with 0x1000 a composite field
  int16_t rowLink; // title-column tables: the row the field belongs to
  uint8_t colFlags;
};

// Owns its elements (ST_TableLine*).
class CTableLineArray : public CPtrArray {
 public:
  CTableLineArray() = default;
  CTableLineArray(const CTableLineArray&) = delete;
  CTableLineArray& operator=(const CTableLineArray&) = delete;
  ~CTableLineArray();
};

// Element n, element 0 when n is out of range (one descriptor serves every row), NULL when empty.
ST_TableLine* GetTableLine(const CPtrArray* lines, int n);
void DeleteTableLines(CPtrArray* lines);
