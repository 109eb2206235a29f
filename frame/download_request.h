// What the data-download settings dialog sends: dates as typed, content blocks, the PKT_DOWNLOAD
// request, and the incremental search of its stock list.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/afx/cstring.h"

constexpr uint16_t PKT_DOWNLOAD_REQUEST = 0xDFFF;
constexpr uint16_t DOWNLOAD_KIND_DAY = 0x110;
constexpr uint16_t DOWNLOAD_KIND_FIVE_MINUTE = 0x130;
constexpr uint16_t DOWNLOAD_KIND_F10 = 0x305;
constexpr int DOWNLOAD_BLOCK_HEAD = 12;
constexpr int DOWNLOAD_REQUEST_HEAD = 10;
constexpr int32_t DOWNLOAD_EARLIEST_DATE = 19800101;

#pragma pack(push, 1)
// A market category (its byte and six zero bytes) or a security (market byte and code).
struct ST_DownloadKey {
  uint8_t market;
  char code[6];
};
#pragma pack(pop)
static_assert(sizeof(ST_DownloadKey) == 7);

// "%d/%d/%d" as YYYYMMDD; 19800101 for a year below 1990, a month outside 1-12 or a day outside 1-31.
int32_t ParseDateYmd(const char* text);
// Today's local date as YYYYMMDD.
int32_t TodayYmd();
// 1 when neither date is after today and the end is not before the start.
int IsDateRangeValid(const char* start, const char* end, int32_t today = TodayYmd());

// The date of the entry's fields moved by days, each field out of range replaced by the fallback's.
void StepDateFields(int* year, int* month, int* day, int days, int32_t fallback = TodayYmd());

// Kind, start, end, key count and the keys, little-endian and packed.
std::vector<uint8_t> BuildContentBlock(uint16_t kind, int32_t start, int32_t end, const std::vector<ST_DownloadKey>& keys);

// The request head (0xDFFF, 0x4000, 0, block count) and then page 1's block as day bars and as
// 5-minute bars where asked, then page 2's; empty when no block goes.
std::vector<uint8_t> BuildDownloadRequest(const std::vector<uint8_t>& kline, bool day, bool fiveMinute,
                                          const std::vector<uint8_t>& f10);

// The entry the search selects for the typed text among count sorted entries, whose keys are
// their first 6 characters by code and 4 by abbreviation: the entry equal to the padded text or
// the first after it (the last when every key is smaller); -1 for an empty list or text.
int FindDownloadSearchEntry(int count, const std::function<CString(int)>& entryAt, const char* typed, bool byCode);
