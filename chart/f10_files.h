// A stock's company-information files (.F10: a 49-byte head and 80-byte items locating their texts
// in .TXT) and the company-information reply that replaces them whole or item by item.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/market_records.h"
#include "platform/afx/cstring.h"

constexpr size_t F10_HEAD_SIZE = 49;
// A reply's item index names one of the first 51 local items.
constexpr int F10_MOST_INDEX = 50;

struct F10Files {
  uint8_t head[F10_HEAD_SIZE] = {};
  std::vector<ST_InfoItem> items;
  std::string text;
};

// The information folder ([System] ZqzxDir, else Info/ under the data directory), ending in '/'.
CString InfoFolder();
// <info folder>/shase/<folder><code> or sznse/<folder><code>, no extension; empty for a key of
// neither market or a code that would leave the folder.
std::string StockInfoStem(const ST_WireKey& key, const char* folder);
// <info folder>/shase/Base/<code> or sznse/Base/<code>, no extension; empty for a key of neither market.
std::string F10PathStem(const ST_WireKey& key);

// The items of a .F10 file's bytes: nothing for a file shorter than its head; a partial last item
// is left out.
void ParseF10Items(const std::string& bytes, F10Files* files);
// Reads both files; missing or short files give no items or no text.
F10Files ReadF10Files(const std::string& stem);
// Rewrites both files (each atomically, the text first), making their folder; false when either
// could not be written.
bool WriteF10Files(const std::string& stem, const F10Files& files);

// The newest item (largest date, then largest time); zeros for none.
void LatestInfoItem(const ST_InfoItem* items, size_t n, int32_t* date, int32_t* time);

enum class F10ReplyResult { kSaved, kRefused, kBadIndex };
// The reply (after its ST_ReqHead: key, flags, text length, head, items each after its index, text):
// flag bit 0 replaces everything, else each item replaces the local item its index names, its text
// put in place of the old one and the later texts moved. kBadIndex for an index past 50 or the local
// items; kRefused for a reply whose counts, offsets or lengths lie outside it. files changes only
// when saved.
F10ReplyResult ApplyF10Reply(const uint8_t* p, size_t size, ST_WireKey* key, F10Files* files);

// The reply's layout.
constexpr size_t F10_REPLY_KEY = 12, F10_REPLY_FLAGS = 19, F10_REPLY_TEXT_LENGTH = 20, F10_REPLY_HEAD = 24,
                 F10_REPLY_ITEMS = F10_REPLY_HEAD + F10_HEAD_SIZE, F10_REPLY_ITEM_SIZE = 4 + sizeof(ST_InfoItem);
