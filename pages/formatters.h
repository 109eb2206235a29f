// The number formatters: scaled integer prices and floating amounts as display text.
#pragma once

#include <cstddef>

#include "platform/afx/types.h"

// A decimals code of 0 prints an integer, n > 0 prints n decimals, -w a zero-padded integer of
// width w. Codes beyond the limits print with the limit. A text that does not fit the size given
// (NUL included) is replaced by the empty text, or by "" when even that does not fit.
constexpr int FORMAT_MAX_DECIMALS = 10;
constexpr int FORMAT_MAX_WIDTH = 24;
// Room for every text the formatters make.
constexpr size_t FORMAT_TEXT_SIZE = 64;

// The text of a value that is not there: a blank and the full-width minus.
extern const char kEmptyValueText[];

// Trend marks: '+' above the reference, ' ' equal, '-' below.
// Mark, then |value| / divisor; value 0 or divisor <= 0 give the empty text.
void FormatPriceMark(int value, int reference, int divisor, short decimals, char* out, size_t size);
// Trend mark, the sign of the value ('+' or '-'), then |value| / divisor.
void FormatChangeMark(int value, int reference, int divisor, short decimals, char* out, size_t size);
// The signed value / divisor, truncated toward zero when printed as an integer.
void FormatValue(int value, int divisor, short decimals, char* out, size_t size);
// Empty for 0, NaN, infinities and magnitudes below 1e-7 or above 3.4028234663852884e25; a
// decimals code of 0 or below prints the value truncated toward zero.
void FormatDouble(double value, short decimals, char* out, size_t size);
// Empty as FormatDouble; trend mark against reference, then the signed value.
void FormatDoubleSignedMark(double value, double reference, short decimals, char* out, size_t size);
// As FormatDoubleSignedMark with |value| after the mark.
void FormatDoubleMark(double value, double reference, short decimals, char* out, size_t size);
// Empty ("0" when zeroAsDigit) as FormatDouble and for a negative decimals code; a value above 1e8
// is printed in units of 1e8 (3 decimals for code 0) followed by "Y".
void FormatAmount(double value, short decimals, char* out, size_t size, BOOL zeroAsDigit);
