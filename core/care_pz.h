// The followed varieties' profile lines, each slot's layout over the code tables, and the values
// its status-bar pane shows of the live quote.
#pragma once

#include <cstdint>

#include "core/push_subscription.h"

// Field kinds beyond the quote words (a kind k below 32 shows word k + 1).
constexpr uint8_t CARE_PZ_CHANGE = 42;
constexpr uint8_t CARE_PZ_CHANGE_PERCENT = 43;  // hundredths of a percent

// Fills g_carePz and g_initCarePzKeys from [InitCarePz] and, when it has as many lines, [CarePz].
void LoadCarePz(const char* file);
// Writes [CarePz] when a slot's contract (market, code or selector) differs from its initial key.
void SaveCarePz(const char* file);

// Points the slot at its contract in the present tables and sets what its pane shows; a futures
// key is resolved first. False when the contract is unknown: the slot then shows nothing.
bool LayoutCarePzSlot(ST_CarePz* slot);
// The slot's code record while it still is the slot's contract, else NULL.
const ST_CodeRec* CarePzCodeRec(const ST_CarePz& slot);
// The value of field f (0 .. byFieldCount - 1) and the base the price marks compare against.
int32_t CarePzFieldValue(const ST_CarePz& slot, int f, int32_t* base);
