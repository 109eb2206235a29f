// A stock's information index (.HID under info1/ of its market folder: a 49-byte head and 80-byte
// dated items), and the information-index reply that replaces or extends it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/market_records.h"

constexpr size_t INFO_INDEX_HEAD_SIZE = 49;
// A file of this many bytes or fewer holds no index.
constexpr size_t INFO_INDEX_SMALLEST_FILE = 128;
// The newest items an index keeps.
constexpr size_t INFO_INDEX_MOST_ITEMS = 2000;
// What the program writes at the head's first two bytes: the size of its items.
constexpr uint16_t INFO_INDEX_HEAD_MARK = sizeof(ST_InfoItem);

// The reply (0x0B20..0x0B2F, tag 29426; type bit 0: the whole index): after ST_ReqHead (count n at
// +10) the key, the 47 bytes the file's head keeps after its mark, then n items.
constexpr uint16_t INFO_INDEX_REPLY_WHOLE = 0x0001;
constexpr size_t INFO_INDEX_REPLY_KEY = 12, INFO_INDEX_REPLY_HEAD = 19, INFO_INDEX_REPLY_ITEMS = 66;
static_assert(INFO_INDEX_REPLY_ITEMS - INFO_INDEX_REPLY_HEAD == INFO_INDEX_HEAD_SIZE - sizeof(uint16_t));

struct InfoIndexFile {
  uint8_t head[INFO_INDEX_HEAD_SIZE] = {};
  std::vector<ST_InfoItem> items;
};

// <info folder>/shase/info1/<code>.HID or sznse/...; empty for a key of neither market.
std::string InfoIndexPath(const ST_WireKey& key);
// The items of the file; false (no items) for a missing file or one of 128 bytes or fewer. A
// partial last item is left out, and only the newest INFO_INDEX_MOST_ITEMS are kept.
bool ReadInfoIndex(const std::string& path, InfoIndexFile* file);
// Rewrites the file atomically, making its folder.
bool WriteInfoIndex(const std::string& path, const InfoIndexFile& file);

// Takes a reply for the key into file: the whole index, else the local items older than the
// reply's first kept and the reply's appended. Returns why it was refused (file unchanged), or null.
const char* MergeInfoIndexReply(const uint8_t* p, size_t size, const ST_WireKey& key, InfoIndexFile* file);
