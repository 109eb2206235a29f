// The quote columns of TblCol.cfg: what each column of a quote table shows and how, loaded once at
// start-up into the program-wide lists every report table copies its columns from.
#pragma once

#include <cstdint>

#include "platform/afx/collections.h"

#pragma pack(push, 1)
struct ST_ColumnDef {
  int16_t nField;    // field code: a quote word or a computed field
  uint8_t byScale;   // high nibble: the divisor; bit 0: marked against the reference price
  uint8_t byMarket;  // 0 every contract, else the market group the column is limited to
  uint8_t byType;    // display type 1-4
  uint8_t byFlags;   // column flags of the table line (TCF_*)
  int32_t crValue;   // value colour, -1 none
};
#pragma pack(pop)
static_assert(sizeof(ST_ColumnDef) == 10);

// The scale byte: the high nibble says what the value is divided by, bit 0 marks it against the reference price.
enum ColumnScale : uint8_t {
  COLUMN_SCALE_MARKED = 0x01,
  COLUMN_SCALE_PRICE = 0x10,       // the contract's price divisor, at its decimals
  COLUMN_SCALE_HUNDREDTHS = 0x20,  // 100, two decimals
  COLUMN_SCALE_VOLUME_UNIT = 0x40, // stocks: the code record's volume unit
  COLUMN_SCALE_DIVISOR = 0xF0,     // the nibble
};

constexpr int QUOTE_COLUMN_NUMBERS = 7;  // numbers on each line
constexpr uint16_t QUOTE_COLUMN_FORMAT = 0x0A80;  // shown, widening, an even share

// A column's number everywhere (column sets, sort fields, field ids) is its position here.
extern CArray<ST_ColumnDef> g_colDefs;
extern CPtrArray g_quoteColumns;  // ST_TableLine*, one per definition, owned
extern CWordArray g_dadanColumns; // column numbers of the big-order table

// Table-line format flags of a display type: 1 0x4000, 2 0x6000, 3 0x8000, 4 0x5000, else 0.
uint16_t ColumnTypeFlags(uint8_t displayType);

// The seven numbers of one line, decimal and hexadecimal in the file's order.
struct ST_ColumnLine {
  int32_t number;
  int32_t field;
  uint32_t scale;
  uint32_t market;
  uint32_t typeAndFlags;
  int32_t alignment;
  uint32_t colour;
};
// NULL when the value holds the seven numbers (text after them is ignored), else why not.
const char* ParseColumnLine(const char* value, ST_ColumnLine* out);

// Whether a column limited to a market group (byMarket) gives a futures contract of this market and
// kind a value, the one rule the report shows and sorts by: 0 every contract; else by the low seven
// bits, 1 the exchange futures markets, 2 the options; a column for stocks (0x80 alone) none.
bool ColumnTakesContract(uint8_t restriction, uint8_t market, uint8_t kindFlags);

// Reads section "报价表列" of tblColFile and "大单抬头" of settingsFile's [Setup] into the lists.
// Returns -1 when every line held, else the position of the first line that is short or numbered
// other than its position; the lists then hold the lines before it and no big-order columns. A
// missing file or section gives no columns.
int LoadQuoteColumns(const char* tblColFile, const char* settingsFile);
void FreeQuoteColumns();

extern const char kQuoteColumnSection[];  // "报价表列"
extern const char kQuoteColumnsBad[];     // "行情字段配置文件有误!"
