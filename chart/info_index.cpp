/*
 * Stores a stock's information index on disk and merges server replies into it. Reading, merging
 * and writing share one InfoIndexFile that the caller owns, and nothing is remembered between
 * calls. Items run oldest first; both the trimming and the merge depend on that order.
 */
#include "chart/info_index.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "chart/chart_request.h"
#include "chart/f10_files.h"
#include "platform/afx/atomic_file.h"
#include "platform/afx/bytes.h"

namespace {

bool Older(const ST_InfoItem& a, const ST_InfoItem& b) { return a.date < b.date || (a.date == b.date && a.time < b.time); }

// Cuts from the front: of 2003 items, the first 3 go.
void KeepNewest(std::vector<ST_InfoItem>* items) {
  if (items->size() > INFO_INDEX_MOST_ITEMS) items->erase(items->begin(), items->end() - INFO_INDEX_MOST_ITEMS);
}

}  // namespace

std::string InfoIndexPath(const ST_WireKey& key) {
  const std::string stem = StockInfoStem(key, "info1/");
  return stem.empty() ? stem : stem + ".HID";
}

bool ReadInfoIndex(const std::string& path, InfoIndexFile* file) {
  file->items.clear();
  std::string bytes;
  // The smallest size let through, 129 bytes, leaves 80 after the head, which is one whole item.
  if (path.empty() || !ReadWholeFile(path, bytes) || bytes.size() <= INFO_INDEX_SMALLEST_FILE) return false;
  std::memcpy(file->head, bytes.data(), INFO_INDEX_HEAD_SIZE);
  // The division rounds down: 249 bytes leave 200 after the head, so 2 items are read and 40 bytes
  // ignored.
  file->items.resize((bytes.size() - INFO_INDEX_HEAD_SIZE) / sizeof(ST_InfoItem));
  if (!file->items.empty()) std::memcpy(file->items.data(), bytes.data() + INFO_INDEX_HEAD_SIZE, file->items.size() * sizeof(ST_InfoItem));
  KeepNewest(&file->items);
  return true;
}

bool WriteInfoIndex(const std::string& path, const InfoIndexFile& file) {
  if (path.empty()) return false;
  std::error_code ec;
  // Passing ec keeps this from throwing; the result reported is that of the write below.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::string bytes(reinterpret_cast<const char*>(file.head), INFO_INDEX_HEAD_SIZE);
  if (!file.items.empty()) bytes.append(reinterpret_cast<const char*>(file.items.data()), file.items.size() * sizeof(ST_InfoItem));
  return WriteFileAtomic(path, bytes.data(), bytes.size());
}

const char* MergeInfoIndexReply(const uint8_t* p, size_t size, const ST_WireKey& key, InfoIndexFile* file) {
  if (p == nullptr || size < INFO_INDEX_REPLY_ITEMS) return "shorter than its head";
  if (LoadLE<int16_t>(p + 8) != INFO_INDEX_TAG) return "another tag";
  if (std::memcmp(p + INFO_INDEX_REPLY_KEY, &key, sizeof key) != 0) return "another stock";
  const int16_t n = LoadLE<int16_t>(p + 10);
  // The sign is tested first, because a negative n cast to size_t would become huge.
  if (n < 0 || static_cast<size_t>(n) > (size - INFO_INDEX_REPLY_ITEMS) / sizeof(ST_InfoItem)) return "items past the packet";
  std::vector<ST_InfoItem> got(static_cast<size_t>(n));
  if (n > 0) std::memcpy(got.data(), p + INFO_INDEX_REPLY_ITEMS, got.size() * sizeof(ST_InfoItem));
  StoreLE<uint16_t>(file->head, INFO_INDEX_HEAD_MARK);
  std::memcpy(file->head + sizeof(uint16_t), p + INFO_INDEX_REPLY_HEAD, INFO_INDEX_HEAD_SIZE - sizeof(uint16_t));
  if (LoadLE<uint16_t>(p) & INFO_INDEX_REPLY_WHOLE) {
    file->items = std::move(got);
  } else if (!got.empty()) {
    // An item the server sends again (its request carries minutes, not seconds) replaces the local one.
    const ST_InfoItem first = got.front();
    std::vector<ST_InfoItem>& items = file->items;
    // With local items dated 1, 2 and 3 and a reply starting at 2, only 1 stays before the reply
    // is appended.
    items.erase(std::remove_if(items.begin(), items.end(), [&](const ST_InfoItem& it) { return !Older(it, first); }), items.end());
    items.insert(items.end(), got.begin(), got.end());
  }
  KeepNewest(&file->items);
  return nullptr;
}
