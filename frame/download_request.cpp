/*
 * Turns a date range and selected keys into the bytes of a download request, and searches a sorted
 * stock list as the user types. Dates are handled as YYYYMMDD integers, which compare in calendar
 * order. BuildContentBlock packs one page's range and keys, and BuildDownloadRequest sets finished
 * blocks behind a request head. Numbers are written byte by byte, low byte first, so the layout
 * does not depend on the machine's byte order.
 */
#include "frame/download_request.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

void PutLE16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutLE32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Padding makes a short text comparable with full keys: "60" becomes "60    ", and since a blank
// sorts below digits and letters it lands before the entries that begin with 60.
CString SearchKey(const CString& text, int width, bool upper) {
  CString key = text.Left(width);
  if (upper) key.MakeUpper();
  while (key.GetLength() < width) key += ' ';
  return key;
}

}  // namespace

int32_t ParseDateYmd(const char* text) {
  int y = 0;
  int m = 0;
  int d = 0;
  if (text == nullptr || std::sscanf(text, "%d/%d/%d", &y, &m, &d) != 3) return DOWNLOAD_EARLIEST_DATE;
  if (y < 1990 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return DOWNLOAD_EARLIEST_DATE;
  return y * 10000 + m * 100 + d;
}

int32_t TodayYmd() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return (t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday;
}

// An unreadable start counts as 19800101 and passes; an unreadable end then lies before a readable
// start and gives 0.
int IsDateRangeValid(const char* start, const char* end, int32_t today) {
  const int32_t from = ParseDateYmd(start);
  const int32_t to = ParseDateYmd(end);
  return from <= today && to <= today && to >= from ? 1 : 0;
}

void StepDateFields(int* year, int* month, int* day, int days, int32_t fallback) {
  std::tm t{};
  // Each field falls back alone: with fallback 20240315 a bad month becomes 20240315 / 100 % 100 =
  // 3 while a good year stays.
  t.tm_year = (*year >= 1970 && *year <= 2030 ? *year : fallback / 10000) - 1900;
  t.tm_mon = (*month >= 1 && *month <= 12 ? *month : fallback / 100 % 100) - 1;
  t.tm_mday = (*day >= 1 && *day <= 31 ? *day : fallback % 100) + days;
  // Noon keeps a daylight-saving hour from moving the date.
  t.tm_hour = 12;
  t.tm_isdst = -1;
  // mktime carries the overflow: 2024/1/31 moved by 1 is day 32 of January and comes back as
  // 2024/2/1.
  std::mktime(&t);
  *year = t.tm_year + 1900;
  *month = t.tm_mon + 1;
  *day = t.tm_mday;
}

std::vector<uint8_t> BuildContentBlock(uint16_t kind, int32_t start, int32_t end, const std::vector<ST_DownloadKey>& keys) {
  std::vector<uint8_t> out;
  out.reserve(DOWNLOAD_BLOCK_HEAD + keys.size() * sizeof(ST_DownloadKey));
  PutLE16(out, kind);
  PutLE32(out, static_cast<uint32_t>(start));
  PutLE32(out, static_cast<uint32_t>(end));
  PutLE16(out, static_cast<uint16_t>(keys.size()));
  for (const ST_DownloadKey& k : keys) {
    // The key struct is packed to 7 bytes, so its memory is already the wire form.
    const auto* p = reinterpret_cast<const uint8_t*>(&k);
    out.insert(out.end(), p, p + sizeof k);
  }
  return out;
}

std::vector<uint8_t> BuildDownloadRequest(const std::vector<uint8_t>& kline, bool day, bool fiveMinute,
                                          const std::vector<uint8_t>& f10) {
  const bool hasKline = kline.size() >= DOWNLOAD_BLOCK_HEAD;
  const bool hasF10 = f10.size() >= DOWNLOAD_BLOCK_HEAD;
  const int count = (hasKline && day) + (hasKline && fiveMinute) + hasF10;
  std::vector<uint8_t> out;
  if (count == 0) return out;
  PutLE16(out, PKT_DOWNLOAD_REQUEST);
  PutLE16(out, 0x4000);
  PutLE32(out, 0);
  PutLE16(out, static_cast<uint16_t>(count));
  if (hasKline && day) {
    const size_t at = out.size();
    out.insert(out.end(), kline.begin(), kline.end());
    // The block is sent once per bar kind, so the first two bytes of this copy are overwritten
    // with the kind, low byte first.
    out[at] = static_cast<uint8_t>(DOWNLOAD_KIND_DAY);
    out[at + 1] = static_cast<uint8_t>(DOWNLOAD_KIND_DAY >> 8);
  }
  if (hasKline && fiveMinute) {
    const size_t at = out.size();
    out.insert(out.end(), kline.begin(), kline.end());
    out[at] = static_cast<uint8_t>(DOWNLOAD_KIND_FIVE_MINUTE);
    out[at + 1] = static_cast<uint8_t>(DOWNLOAD_KIND_FIVE_MINUTE >> 8);
  }
  if (hasF10) out.insert(out.end(), f10.begin(), f10.end());
  return out;
}

int FindDownloadSearchEntry(int count, const std::function<CString(int)>& entryAt, const char* typed, bool byCode) {
  if (count <= 0 || typed == nullptr || typed[0] == '\0') return -1;
  const int width = byCode ? 6 : 4;
  const CString text = SearchKey(typed, width, !byCode);
  auto keyAt = [&](int i) { return entryAt(i).Left(width); };
  if (std::strcmp(text, keyAt(0)) <= 0) return 0;
  // Every tenth key is sampled, then the scan walks back. With 25 entries and the answer at 13,
  // sample 20 is the first not smaller; the scan passes 20 to 13, stops at 12 and returns 13.
  int start = count - 1;
  for (int i = 0; i < count; i += 10) {
    if (std::strcmp(keyAt(i), text) >= 0) {
      start = i;
      break;
    }
  }
  // The entries between the sampled ones, backwards: an equal key wins, a smaller one ends the scan.
  int found = start;
  for (int i = start, steps = 0; i >= 0 && steps < 11; --i, ++steps) {
    const int c = std::strcmp(keyAt(i), text);
    if (c == 0) return i;
    if (c < 0) break;
    found = i;
  }
  return found;
}
