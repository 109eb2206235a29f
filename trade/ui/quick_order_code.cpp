/*
 * Turns the short text of the order bar into a table lookup in three steps: parsing sorts the text
 * into a kind, a month code is resolved to a market and a three-letter prefix, and the contract
 * table is scanned for the first match. The later two steps accept only the month kind, so the
 * empty and instrument kinds have to be handled elsewhere. Nothing here keeps state between calls.
 */
#include "trade/ui/quick_order_code.h"

#include <cstring>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The year digit (when given) and the two month digits starting at p; false when any is not a digit.
bool TakeMonth(const char* p, bool withYear, ST_QuickCode* out) {
  if (withYear) {
    if (!IsDigit(p[0])) return false;
    out->year = *p++;
  }
  if (!IsDigit(p[0]) || !IsDigit(p[1])) return false;
  out->month[0] = p[0];
  out->month[1] = p[1];
  return true;
}

}  // namespace

ST_QuickCode ParseQuickCode(const char* text) {
  ST_QuickCode code;
  if (text == nullptr) return code;
  const size_t n = strnlen(text, QUICK_CODE_MAX + 1);
  // Counting stops at one past the limit, so an overlong text is told from one of exactly 19
  // characters and finds nothing.
  if (n > QUICK_CODE_MAX) return code;
  if (n == 0) {
    code.kind = QuickCodeKind::kActive;
    return code;
  }
  if (n >= 5 && !IsDigit(text[0])) {
    code.kind = QuickCodeKind::kInstrument;
    return code;
  }
  ST_QuickCode month;
  month.kind = QuickCodeKind::kMonth;
  if (n == 2 || n == 3) {
    if (!TakeMonth(text, n == 3, &month)) return code;
    return month;
  }
  if (n < 4 || n > 6 || !IsDigit(text[0]) || !IsDigit(text[1])) return code;
  const int number = (text[0] - '0') * 10 + (text[1] - '0');
  if (number < 1) return code;
  month.variety = number - 1;
  // Six characters carry a two-digit year whose first digit is skipped unchecked: 012605 gives
  // index 0, year 6, month 05, as 01605 does; 0105 gives no year.
  const char* rest = n == 6 ? text + 3 : text + 2;
  if (!TakeMonth(rest, n != 4, &month)) return code;
  return month;
}

bool QuickVarietyKey(const ST_QuickCode& code, const uint8_t defaultKey[4], const ST_FutVarity* varieties,
                     size_t varietyCount, ST_QuickVarietyKey* out) {
  if (code.kind != QuickCodeKind::kMonth) return false;
  if (code.variety < 0) {
    if (defaultKey == nullptr || defaultKey[0] == 0) return false;
    out->market = defaultKey[0];
    std::memcpy(out->prefix, defaultKey + 1, 3);
    return true;
  }
  if (varieties == nullptr || static_cast<size_t>(code.variety) >= varietyCount) return false;
  const ST_FutVarity& v = varieties[code.variety];
  out->market = v.market;
  std::memcpy(out->prefix, v.prefix, 3);
  return true;
}

int FindQuickContract(const ST_QuickCode& code, const ST_QuickVarietyKey& key, const ST_CodeRec* codes, int count) {
  if (code.kind != QuickCodeKind::kMonth || codes == nullptr || key.market == 0) return -1;
  for (int i = 0; i < count; ++i) {
    const ST_CodeRec& c = codes[i];
    if (c.market != key.market || c.code[4] != code.month[0] || c.code[5] != code.month[1]) continue;
    if (std::memcmp(c.code, key.prefix, 3) != 0) continue;
    // With no year typed, month 05 takes whichever year comes first in the table.
    if (code.year != 0 && c.code[3] != code.year) continue;
    return i;
  }
  return -1;
}
