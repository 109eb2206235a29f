// The short contract codes of the keypad's quick order bar: what a typed text asks for (the
// current contract, an exchange instrument code, or a variety and month) and the futures contract
// it finds in the code table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/market_records.h"

constexpr int QUICK_CODE_MAX = 19;  // characters the contract edit takes

enum class QuickCodeKind : uint8_t {
  kNothing,     // finds no contract
  kActive,      // empty: the active page's contract
  kInstrument,  // an exchange instrument code, looked up as typed
  kMonth,       // a variety (the default one, or a number of the variety list) and a month
};

struct ST_QuickCode {
  QuickCodeKind kind = QuickCodeKind::kNothing;
  int variety = -1;  // kMonth: index into the variety list, -1 the default variety
  char year = 0;     // the year digit typed, 0 when none
  char month[2] = {};
};

// What the text asks for, by its length and its leading characters. A month or year position
// holding anything but a digit, or a variety number of 00, finds nothing.
ST_QuickCode ParseQuickCode(const char* text);

// The variety key a month code is searched with: market byte and the three code letters.
struct ST_QuickVarietyKey {
  uint8_t market = 0;
  char prefix[3] = {};
};

// The key of a kMonth code: the default variety's for -1, the list's entry otherwise; false when
// there is none (no default set, a number beyond the list).
bool QuickVarietyKey(const ST_QuickCode& code, const uint8_t defaultKey[4], const ST_FutVarity* varieties,
                     size_t varietyCount, ST_QuickVarietyKey* out);

// The first contract of the table, in table order, of the variety key with the month (and the
// year digit when one was typed) in its code; -1 when none.
int FindQuickContract(const ST_QuickCode& code, const ST_QuickVarietyKey& key, const ST_CodeRec* codes, int count);
