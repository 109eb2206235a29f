// How the batch order window shares one typed number out over its accounts, how it reads the
// client box's text, and the choices it remembers for the run of the program.
#pragma once

#include <cstdint>

#include "trade/session/accounts.h"

// The split modes, as the mode combo lists them.
enum BatchSplitMode : int {
  BATCH_SAME_HANDS = 0,       // the typed hands for each account
  BATCH_SAME_AMOUNT = 1,      // an amount of money each
  BATCH_FUNDS_PERCENT = 2,    // a percent of what each can open
  BATCH_FIRST_BY_FUNDS = 3,   // the first as typed, the others in proportion to their funds
  BATCH_CLOSE_PERCENT = 4,    // a percent of what each can close
  BATCH_FIRST_BY_CLOSABLE = 5,  // the first as typed, the others in proportion to what they can close
  BATCH_BY_WEIGHT = 6,        // the typed hands shared by weight
  BATCH_TIMES_WEIGHT = 7,     // the typed number times each weight
};
constexpr int BATCH_MODE_COUNT = 8;
constexpr bool IsClosingOnlyMode(int mode) { return mode == BATCH_CLOSE_PERCENT || mode == BATCH_FIRST_BY_CLOSABLE; }
// What a row's prompt accepts.
constexpr int BATCH_MIN_ROW_HANDS = 1;
constexpr int BATCH_MAX_ROW_HANDS = 4999;

// One listed account as the split sees it.
struct ST_BatchShare {
  int32_t openable = -1;  // -1 unknown
  int32_t closable = 0;   // for the order's direction (today's on a close-today order)
  double available = 0;   // available funds; 0 before the funds answer
  float weight = 0;
  int32_t hands = 0;      // out
};

// The mode's label beside the quantity.
const char* BatchModeUnit(int mode);
// The mode combo's items.
const char* BatchModeName(int mode);
// Writes each share's hands for the typed number; a mode out of range gives every share 0.
void SplitBatch(int mode, int32_t number, ST_BatchShare* shares, int count);

// What the client box chooses.
enum class BatchClient : uint8_t { All, Group, Account };
struct ST_BatchClientChoice {
  BatchClient kind = BatchClient::All;
  int group = 0;     // 1-99 with Group
  int account = -1;  // the account's index with Account
};
// The client combo's item data: all accounts, a group, else an account's {slot, id}.
constexpr uint32_t BATCH_ITEM_ALL = 0x8000;
constexpr uint32_t BATCH_ITEM_GROUP = 0x8080;
constexpr uint32_t BatchAccountItem(const ST_TradeAccount& a) { return static_cast<uint32_t>(a.slot) | (static_cast<uint32_t>(a.accountId) << 16); }
// Reads the text of the client box (GBK) with the combo's selected item (-1 none) and that item's
// data; accounts are the panel's.
ST_BatchClientChoice ReadBatchClientText(const char* text, int selected, uint32_t selectedData,
                                         const ST_TradeAccount* accounts, int count);

// Remembered for the run of the program.
struct ST_BatchMemory {
  int openMode = BATCH_SAME_HANDS;
  int closeMode = BATCH_CLOSE_PERCENT;
  int32_t parameters[BATCH_MODE_COUNT] = {1, 10000, 80, 1, 100, 1, 1, 1};
  uint32_t lastSelection = 0;  // item data of the last applied choice (0 none yet)
  int group = 0;               // 0-99
};
extern ST_BatchMemory g_batchMemory;

// The next batch number: batch numbers count up from 1 and start again at 1 past the largest.
int32_t TakeBatchNumber();
