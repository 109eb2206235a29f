/*
 * Picks the session record of a contract and places clock minutes on a night record's axis. A
 * night variety wins over the built-in sessions, and those win over the day table. The lookup
 * reads the global tables that LoadTradingHours fills, so before loading it finds nothing.
 */
#include "core/trade_session.h"

#include <algorithm>
#include <cstring>

namespace {

// Varieties whose hours no configuration line names.
struct BuiltInSession {
  uint8_t market;
  char prefix;
  int dayRecord;
};
constexpr BuiltInSession kBuiltInSessions[] = {{MKT_CFFEX, 'I', 4}};

const ST_JyTime* NightRecordFor(const ST_ContractKey& key, size_t prefixLength) {
  for (int i = 0; i < g_nNightTrade && i < kMaxNightTradeEntries; ++i) {
    const ST_NightTradeEntry& e = g_nightTradeMap[i];
    if (e.market != key.market || e.nightRecord >= kNightRecords) continue;
    if (std::memcmp(e.prefix, key.code, prefixLength) == 0) return &g_pNightTimes[e.nightRecord];
  }
  return nullptr;
}

}  // namespace

const ST_JyTime* FindTradeSession(const ST_ContractKey& key) {
  if (const ST_JyTime* night = NightRecordFor(key, 3)) return night;
  // A two-letter variety is stored with a zero third byte, so "cu" fails the three-byte comparison
  // with "cu2" and matches here on two. Codes starting with a digit skip this, or varieties
  // sharing two digits would be mixed up.
  const bool letterCode = key.code[0] < '0' || key.code[0] > '9';
  if (letterCode) {
    if (const ST_JyTime* night = NightRecordFor(key, 2)) return night;
  }
  for (const BuiltInSession& b : kBuiltInSessions) {
    if (key.market == b.market && key.code[0] == b.prefix && b.dayRecord < g_nJyTimes) return &g_pJyTimes[b.dayRecord];
  }
  for (int i = 0; i < g_nJyTimes; ++i) {
    const ST_JyTime& r = g_pJyTimes[i];
    if (r.kind == 'S' && r.hex1 == key.market) return &r;
    if (r.kind == 'C' && r.hex1 <= key.market && key.market <= r.hex2) return &r;
    if (r.kind == 'P') return nullptr;
  }
  return nullptr;
}

int NightSlotOf(const ST_JyTime& s, int minuteOfDay, bool* inBreak) {
  *inBreak = false;
  const int nightOpen = s.nightOpen;
  const int nightClose = s.nightClose;
  // Adding 1440 carries the night over midnight: with an opening of 1260, minute 60 gives (60 -
  // 1260 + 1440) % 1440 = 240.
  const int sinceOpen = (minuteOfDay - nightOpen + 1440) % 1440;
  const int nightSpan = (nightClose - nightOpen + 1440) % 1440;
  const bool evening = minuteOfDay >= s.nightWindows[0] * 60 || minuteOfDay <= s.nightWindows[1] * 60;
  if (evening) {
    // Before the opening sinceOpen wraps to a large value, 1410 for minute 1230, so without this
    // case the minute would land on the last night slot.
    if (minuteOfDay < nightOpen && minuteOfDay >= s.nightWindows[0] * 60) return 0;
    if (sinceOpen >= nightSpan) {
      *inBreak = true;
      return std::max(s.nightLength - 1, 0);
    }
    return std::min(sinceOpen, std::max(s.nightLength - 1, 0));
  }
  if (minuteOfDay < s.nightWindows[2] * 60 || minuteOfDay > s.nightWindows[3] * 60) return -1;
  // The day part's close is the axis's last slot: the record's minutes hold the night too.
  return std::min(SessionMinuteToIndex(minuteOfDay, s, inBreak) + s.nightLength, std::max(s.tradingMinutes - 1, 0));
}
