// The trading-session record of a futures contract (its night session, or its market's day session)
// and the slots of its night axis.
#pragma once

#include "core/market_records.h"
#include "core/trading_hours.h"

// The night record of the contract's variety (NightTrade.cfg), the built-in session of the index
// futures, or the first day-session record for the key's market ('S' for exactly that market byte,
// 'C' for a range holding it); none when a 'P' record comes first or no record fits.
const ST_JyTime* FindTradeSession(const ST_ContractKey& key);

// The slot of a minute of the day on a night record's axis: the night part first, then the day
// part; -1 outside both windows. inBreak is set inside a break and after a part's close.
int NightSlotOf(const ST_JyTime& rec, int minuteOfDay, bool* inBreak);
