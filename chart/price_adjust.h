// Price adjustment of day and longer bars for a stock's ex-rights events, and the texts of an event.
#pragma once

#include <cstdint>

#include "chart/bar_records.h"
#include "chart/ex_rights_store.h"
#include "platform/afx/cstring.h"

// Adjustment modes: none, forward to now, backward, forward with the events before a fixed date.
constexpr uint8_t PRICE_ADJUST_NONE = 0;
constexpr uint8_t PRICE_ADJUST_FORWARD = 1;
constexpr uint8_t PRICE_ADJUST_BACKWARD = 2;
constexpr uint8_t PRICE_ADJUST_FORWARD_FIXED = 4;
// The most events of a stock the adjustment takes (the newest).
constexpr int PRICE_ADJUST_MOST_EVENTS = 256;
// The reference date of a backward adjustment.
constexpr int32_t PRICE_ADJUST_BACKWARD_REFERENCE = 1;

// The reference date of a mode; 0 for none or an unknown mode.
int32_t PriceAdjustReference(uint8_t mode);

// Adjusts open, high, low and close of bars[from..to] of count bars dated dates[] (YYYYMMDD) by the
// records in store order (newest first). Forward (any reference but 1): the newest bar stays, an
// older bar takes, oldest first, the events from the first dated before the reference on that come
// after it (on its date when they take effect after the close). Backward (reference 1): the oldest
// bar stays, a later bar takes, newest first, the events before it (on its date when they do not
// wait for the close). One walk: the events of a bar make one linear map, rounded once. Nothing
// for fewer than two bars.
void AdjustPrices(ST_KLine* bars, const int32_t* dates, int count, int from, int to, const ST_ExRightsRec* recs, int n,
                  int32_t reference);

// The tip of an event: caption "除权除息:YYYY-MM-DD ", text of its kind and the details that make
// the record (its rights details for a rights record, the others for the rest).
void FormatExRights(const ST_ExRightsRec& rec, const ST_ExRightsDetail* details, int count, CString* caption, CString* text);
