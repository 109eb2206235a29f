/*
 * Builds the trading-hours tables from two configuration files and turns clock minutes into
 * positions on the trading axis. LoadTradingHours parses the session records first, because
 * converting the minutes listed under ImpTime and CareTime needs each record's breaks. It then
 * appends the full-day record, derives the night records from record 1 and reads the variety map.
 * SessionMinuteToIndex serves both the loading and later lookups.
 */
#include "core/trading_hours.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/afx/atomic_file.h"
#include "platform/afx/bytes.h"
#include "platform/afx/path.h"
#include "platform/afx/profile.h"
#include "core/common_utils.h"

ST_JyTime* g_pJyTimes = nullptr;
int g_nJyTimes = 0;
ST_JyTime g_pNightTimes[kNightRecords];
ST_NightTradeEntry g_nightTradeMap[kMaxNightTradeEntries];
int g_nNightTrade = 0;

namespace {

// Owns the storage behind g_pJyTimes. A reload can move the records, so pointers into the former
// table must not be kept across it.
std::vector<ST_JyTime> g_records;

// The "key=value" entries of a profile section in file order.
std::vector<std::pair<std::string, std::string>> ReadSection(const char* section, const std::string& file) {
  std::vector<char> buf(64 * 1024);
  DWORD n = GetPrivateProfileSection(section, buf.data(), static_cast<DWORD>(buf.size()), file.c_str());
  std::vector<std::pair<std::string, std::string>> out;
  // Each entry ends with a zero byte and the section with an empty entry, hence the extra 1 in
  // each step.
  for (DWORD i = 0; i < n && buf[i];) {
    std::string line(&buf[i]);
    i += static_cast<DWORD>(line.size()) + 1;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    out.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  return out;
}

// A 'P' record only ends the lookup of a market's record, so it needs no hours of its own.
constexpr char kStopKind = 'P';

// Absent items stay zero, and a break starting at 0 counts as none. A blank value leaves the whole
// record zero, which LoadTradingHours then refuses.
void ParseJyTimeLine(const std::string& value, ST_JyTime& r) {
  char word[64] = {};
  int open = 0, firstEnd = 0, secondOpen = 0, minutes = 0;
  unsigned h1 = 0, h2 = 0;
  int b[6] = {};
  int items = std::sscanf(value.c_str(), "%63s%d%d%d%d%x%x%d%d%d%d%d%d", word, &open, &firstEnd, &secondOpen,
                          &minutes, &h1, &h2, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
  if (items < 1) return;
  r.kind = word[0];
  r.openMinute = static_cast<int16_t>(open);
  r.firstSectionEnd = static_cast<int16_t>(firstEnd);
  r.secondSectionOpen = static_cast<int16_t>(secondOpen);
  r.tradingMinutes = static_cast<int16_t>(minutes);
  r.tradingMinutesCopy = r.tradingMinutes;
  r.hex1 = static_cast<uint8_t>(h1);
  r.hex2 = static_cast<uint8_t>(h2);
  for (int i = 0; i < 3; ++i) {
    r.breaks[i].start = static_cast<int16_t>(b[2 * i]);
    r.breaks[i].length = static_cast<int16_t>(b[2 * i + 1]);
  }
  // Seven items are the short form, whose only break lies between the two sections: a first end of
  // 690 and a second opening of 780 give start 691 and length 89.
  if (items == 7) {
    // In the 16 bits the fields hold, so no value in the file can overflow the sum.
    r.breaks[0].start = static_cast<int16_t>(r.firstSectionEnd + 1);
    r.breaks[0].length = static_cast<int16_t>(r.secondSectionOpen - r.breaks[0].start);
  }
  // Opening 540, 240 trading minutes and one break of 89 give 868.
  r.lastMinute = static_cast<int16_t>(r.openMinute + r.tradingMinutes + r.breaks[0].length + r.breaks[1].length +
                                      r.breaks[2].length - 1);
  // Each later break's index needs the earlier breaks to be present.
  int passed = 0;
  for (auto& br : r.breaks) {
    if (br.start == 0) break;
    // With opening 540, a first break at 691 gets 691 - 0 - 540 - 1 = 150, the index of minute
    // 690. Breaks must be filled from the front, since the first empty one ends the loop.
    br.indexBefore = static_cast<int16_t>(br.start - passed - r.openMinute - 1);
    passed += br.length;
  }
}

// Fills up to max minutes of a "%d" list and their axis indexes into the record's packed arrays;
// returns how many were read.
uint8_t ParseMinuteList(const std::string& value, int max, void* minutes, void* indexes, const ST_JyTime& r) {
  const char* p = value.c_str();
  int count = 0;
  while (count < max) {
    int m, used;
    // %n yields the bytes used and does not count in the result. The list ends at the first text
    // that is not a number, so a comma would cut it short.
    if (std::sscanf(p, "%d%n", &m, &used) != 1) break;
    p += used;
    bool inBreak;
    // careMinutes starts at byte 73 of the packed record, so the values go through StoreLE rather
    // than an int16_t pointer, which could be misaligned.
    StoreLE(static_cast<char*>(minutes) + 2 * count, static_cast<int16_t>(m));
    StoreLE(static_cast<char*>(indexes) + 2 * count, static_cast<int16_t>(SessionMinuteToIndex(m, r, &inBreak)));
    ++count;
  }
  return static_cast<uint8_t>(count);
}

// A record number as written in a key: decimal digits only.
int RecordNumber(const std::string& key) {
  // Six digits cap the number at 999999, so n cannot overflow.
  if (key.empty() || key.size() > 6) return -1;
  int n = 0;
  for (char c : key) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

// The listed indexes count from the opening at 480, so midnight has index 1440 - 480 = 960.
// lastMinute stays 0, which makes SessionMinuteToIndex return a minute unchanged.
ST_JyTime MakeFullDayRecord() {
  ST_JyTime r{};
  r.kind = 'S';
  r.hex1 = 'G';
  r.openMinute = 480;
  r.tradingMinutes = 1440;
  r.tradingMinutesCopy = 1440;
  r.openSeconds = 28800;
  const int16_t minutes[] = {480, 720, 960, 1200, 0, 240, 480};
  const int16_t indexes[] = {0, 240, 480, 720, 960, 1200, 1440};
  r.impCount = 7;
  std::memcpy(r.impMinutes, minutes, sizeof minutes);
  std::memcpy(r.impIndexes, indexes, sizeof indexes);
  return r;
}

struct NightSpec {
  int16_t open, close, length;
  std::vector<std::pair<int16_t, int16_t>> imp, care;  // minute, index
};

// The position here is the night record number used in NightTrade.cfg. Each length spans midnight
// where needed: 150 - 1260 + 1440 = 330. Day minutes continue from that length, so 540 has index
// 330 in the first entry and 240 in the second. These indexes are fixed for a day part opening at
// 540 and do not follow changes to the day record.
const NightSpec kNightSpecs[kNightRecords] = {
    {1260, 150, 330,
     {{1260, 0}, {1320, 60}, {1380, 120}, {0, 180}, {60, 240}, {540, 330}, {600, 390}, {810, 465}, {900, 555}},
     {{120, 300}, {645, 435}, {840, 495}}},
    {1260, 60, 240,
     {{1260, 0}, {1320, 60}, {1380, 120}, {0, 180}, {540, 240}, {600, 300}, {810, 375}, {900, 465}},
     {{645, 345}, {840, 405}}},
    {1260, 1410, 150, {{1260, 0}, {1320, 60}, {540, 150}, {600, 210}, {810, 285}, {900, 375}},
     {{1380, 120}, {645, 255}, {840, 315}}},
    {1260, 1380, 120, {{1260, 0}, {1320, 60}, {540, 120}, {600, 180}, {810, 255}, {900, 345}},
     {{645, 225}, {840, 285}}},
};

// Only tradingMinutes grows by the night; lastMinute, the breaks and tradingMinutesCopy keep the
// day's values, so SessionMinuteToIndex still places day minutes and NightSlotOf adds the night
// length itself. The lists of s must fit the 10 and 7 places of the record, as nothing here limits
// them.
ST_JyTime MakeNightRecord(const ST_JyTime& day, const NightSpec& s) {
  ST_JyTime r = day;
  r.kind = 'N';
  r.nightOpen = s.open;
  r.nightClose = s.close;
  r.nightLength = s.length;
  const int16_t windows[4] = {20, 4, 8, 16};
  std::memcpy(r.nightWindows, windows, sizeof windows);
  r.tradingMinutes = static_cast<int16_t>(r.tradingMinutes + s.length);
  r.impCount = static_cast<uint8_t>(s.imp.size());
  for (size_t i = 0; i < s.imp.size(); ++i) {
    r.impMinutes[i] = s.imp[i].first;
    r.impIndexes[i] = s.imp[i].second;
  }
  r.careCount = static_cast<uint8_t>(s.care.size());
  for (size_t i = 0; i < s.care.size(); ++i) {
    r.careMinutes[i] = s.care[i].first;
    r.careIndexes[i] = s.care[i].second;
  }
  return r;
}

void LoadNightTradeMap(const std::string& file) {
  std::memset(g_nightTradeMap, 0, sizeof g_nightTradeMap);
  g_nNightTrade = 0;
  std::string text;
  if (!ReadWholeFile(ResolvePath(file), text)) return;
  size_t pos = 0;
  while (pos < text.size() && g_nNightTrade < kMaxNightTradeEntries) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.empty() || line[0] == ';') continue;
    unsigned market = 0;
    char prefix[64] = {};
    int night = -1;
    // All three items are required: "1C cu 0" gives market 0x1C, prefix "cu" and night record 0.
    // Other lines are passed over without using up an entry.
    if (std::sscanf(line.c_str(), "%x%63s%d", &market, prefix, &night) != 3) continue;
    if (night < 0 || night >= kNightRecords || market > 0xFF) continue;
    ST_NightTradeEntry& e = g_nightTradeMap[g_nNightTrade++];
    e.market = static_cast<uint8_t>(market);
    // A prefix of three or more characters fills the field with no closing zero, so it has to be
    // compared by length and not as a C string.
    std::memcpy(e.prefix, prefix, std::min(std::strlen(prefix), sizeof e.prefix));
    e.nightRecord = static_cast<uint8_t>(night);
  }
}

}  // namespace

int SessionMinuteToIndex(int m, const ST_JyTime& r, bool* inBreak) {
  *inBreak = false;
  if (r.lastMinute == 0) return m;
  // Minutes from the close onwards stay on the last slot and count as a break.
  if (m >= r.lastMinute) {
    *inBreak = true;
    return r.tradingMinutes - 1;
  }
  // Going from the last break to the first, the first one already over tells how many break
  // minutes to take off. With opening 540 and a break of 89 from 691, minute 780 gives 780 - 540 -
  // 89 = 151.
  for (int i = 2; i >= 0; --i) {
    const auto& br = r.breaks[i];
    if (br.start == 0) continue;
    if (m >= br.start + br.length) {
      int passed = 0;
      for (int j = 0; j <= i; ++j) passed += r.breaks[j].length;
      return m - r.openMinute - passed;
    }
    // The first six minutes of a break stay on the index before it, and later ones move to the
    // index after it: for a break at 691, minutes 691 to 696 give 150 and 697 to 779 give 151.
    if (m > br.start + 5) {
      *inBreak = true;
      return br.indexBefore + 1;
    }
    if (m >= br.start) {
      *inBreak = true;
      return br.indexBefore;
    }
  }
  return m < r.openMinute ? 0 : m - r.openMinute;
}

void LoadTradingHours(const char* appDir) {
  const std::string dir = appDir ? appDir : "";
  const std::string cfg = dir + "JyTime.cfg";

  auto lines = ReadSection("JyTime", cfg);
  // A record's number is the position of its line in the section; the key before the '=' is not
  // used. The extra place is for the full-day record.
  g_records.assign(lines.size() + 1, ST_JyTime{});
  // A day that ends before it opens would put every minute at axis index -1; such a record is
  // left empty, so its number still names it, and the lookup passes over it.
  std::vector<bool> refused(lines.size());
  std::string refusedList;
  for (size_t i = 0; i < lines.size(); ++i) {
    ST_JyTime& r = g_records[i];
    ParseJyTimeLine(lines[i].second, r);
    if (r.kind == kStopKind || r.lastMinute > r.openMinute) continue;
    r = ST_JyTime{};
    refused[i] = true;
    refusedList += " " + std::to_string(i);
  }
  if (!refusedList.empty()) {
    std::string line = "JyTime.cfg: records" + refusedList + " refused, their last minute is not after the opening";
    WriteLog(line.c_str());
  }

  const int count = static_cast<int>(lines.size());
  for (const auto& [key, value] : ReadSection("ImpTime", cfg)) {
    int n = RecordNumber(key);
    if (n < 0 || n >= count || refused[static_cast<size_t>(n)]) continue;
    ST_JyTime& r = g_records[n];
    r.impCount = ParseMinuteList(value, 10, r.impMinutes, r.impIndexes, r);
  }
  for (const auto& [key, value] : ReadSection("CareTime", cfg)) {
    int n = RecordNumber(key);
    if (n < 0 || n >= count || refused[static_cast<size_t>(n)]) continue;
    ST_JyTime& r = g_records[n];
    r.careCount = ParseMinuteList(value, 7, r.careMinutes, r.careIndexes, r);
  }

  // Coming last, the full-day record is reached only when no earlier record settles the lookup.
  g_records[count] = MakeFullDayRecord();
  g_pJyTimes = g_records.data();
  g_nJyTimes = count + 1;

  // Without a second record the night records get an empty day part, and their tradingMinutes is
  // the night length alone.
  const ST_JyTime dayRecord = count > 1 ? g_records[1] : ST_JyTime{};
  for (int i = 0; i < kNightRecords; ++i) g_pNightTimes[i] = MakeNightRecord(dayRecord, kNightSpecs[i]);

  LoadNightTradeMap(dir + "NightTrade.cfg");
}
