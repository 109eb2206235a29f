// The columns of the seven trade lists and the text of their cells: a row is a block of fixed
// 50-byte text slots, one per column, a colour-code cell beginning with its code byte.
#pragma once

#include <cstdint>

#include "trade/session/accounts.h"
#include "trade/session/trade_records.h"

constexpr int LIST_CELL_BYTES = 50;
constexpr int LIST_COLUMNS_MAX = 22;
constexpr int LIST_KINDS = 8;

struct ST_ListColumn {
  const char* header;
  int16_t width;
  char align;   // 'L', 'R', 'C'
  uint8_t type;  // GCT_TEXT, GCT_COLORCODE, GCT_CHECKBOX
};

// The columns of list kind 0-7 (4 shows as 1) in their default order; *count gets how many.
const ST_ListColumn* ListColumns(int kind, int* count);

// Colour codes of colour-code cells.
constexpr char LIST_RED = 1;
constexpr char LIST_BLUE = 2;
constexpr char LIST_NORMAL = 3;
constexpr char LIST_BLACK = 4;
constexpr char LIST_SKY = 5;
constexpr char LIST_NAVY = 6;
constexpr char LIST_OLIVE = 7;

// The colour code of an order's status cell.
char OrderStatusColorCode(const ST_WtOrder& order);
// Whether the order filter (0 all, 1 not final, 2 final) lets the order show.
bool PassesOrderFilter(const ST_WtOrder& order, int filter);

// Writes text into cell `col` of a row block, cut on a whole character to fit its slot.
void PutListCell(char* block, int col, const char* text);
// The same after a colour-code byte.
void PutListCodeCell(char* block, int col, char code, const char* text);

// What the rows show of an account: user id, name, broker name.
struct ST_ListAccount {
  const ST_TradeAccount* account;
  const char* brokerName;
};

// Each fills a block of its kind's column count; cells it leaves are empty.
void FormatFundsRow(char* block, const ST_ListAccount& a);
// side 0 long, 1 short; lastPrice the live quote's, decimals the contract's; trigger the side's
// linked protective trigger (nullptr when the link does not hold).
void FormatPositionRow(char* block, const ST_CcPosition& p, int side, const ST_ListAccount& a, double lastPrice,
                       int decimals, const ST_CfTrigger* trigger, bool brokerType34);
void FormatOrderRow(char* block, const ST_WtOrder& o, const ST_ListAccount& a);
void FormatTradeRow(char* block, const ST_CjTrade& t, int decimals, const ST_ListAccount& a);
void FormatTriggerRow(char* block, const ST_CfTrigger& t, int index, const ST_ListAccount& a);
void FormatParkedRow(char* block, const ST_WtOrder& o, const ST_ListAccount& a);
void FormatArbitrageRow(char* block, const ST_TaoliOrder& o, int index, const ST_ListAccount& a);
