/*
 * Keeps a stock's information as two files under one path stem: a list of items behind a fixed
 * head, and a text whose ranges the items name by offset and length. StockInfoStem builds the
 * stem, and ReadF10Files and WriteF10Files move both files between disk and an F10Files.
 * ApplyF10Reply changes an F10Files in memory only, replacing it whole or patching single items,
 * so its result lasts only if WriteF10Files is called afterwards.
 */
#include "chart/f10_files.h"

#include <cstring>
#include <filesystem>
#include <utility>

#include "core/app_paths.h"
#include "platform/afx/atomic_file.h"
#include "platform/afx/bytes.h"
#include "platform/afx/path.h"
#include "platform/afx/profile.h"

// The folder ends in a slash either way, since StockInfoStem appends to it directly. A returned
// length above 0 guarantees the last character looked at here.
CString InfoFolder() {
  char dir[260] = {};
  if (GetPrivateProfileString("System", "ZqzxDir", "", dir, sizeof dir, g_strProfile) > 0) {
    CString folder = dir;
    const char last = folder[folder.GetLength() - 1];
    if (last != '/' && last != '\\') folder += '/';
    return folder;
  }
  return g_strDataDir + "Info/";
}

// An empty result means there is no path, because of the market or an unfit code. folder has to
// bring its own closing slash.
std::string StockInfoStem(const ST_WireKey& key, const char* folder) {
  const int nibble = key.market >> 4;
  if (nibble != 1 && nibble != 2) return std::string();
  std::string code(key.code, strnlen(key.code, sizeof key.code));
  // The code becomes part of a path, where separators and dots could lead elsewhere. The cast
  // keeps bytes from 0x80 up from comparing as negative and being refused as control characters.
  for (char c : code)
    if (c == '/' || c == '\\' || c == '.' || static_cast<unsigned char>(c) < 0x20) return std::string();
  return ResolvePath(static_cast<const char*>(InfoFolder())) + (nibble == 1 ? "shase/" : "sznse/") + folder + code;
}

std::string F10PathStem(const ST_WireKey& key) { return StockInfoStem(key, "Base/"); }

// Input shorter than the head leaves head untouched and items empty; an incomplete item at the end
// is dropped.
void ParseF10Items(const std::string& bytes, F10Files* files) {
  files->items.clear();
  if (bytes.size() < F10_HEAD_SIZE) return;
  std::memcpy(files->head, bytes.data(), F10_HEAD_SIZE);
  const size_t n = (bytes.size() - F10_HEAD_SIZE) / sizeof(ST_InfoItem);
  files->items.resize(n);
  if (n > 0) std::memcpy(files->items.data(), bytes.data() + F10_HEAD_SIZE, n * sizeof(ST_InfoItem));
}

F10Files ReadF10Files(const std::string& stem) {
  F10Files files;
  std::string bytes;
  if (ReadWholeFile((stem + ".F10").c_str(), bytes)) ParseF10Items(bytes, &files);
  if (!ReadWholeFile((stem + ".TXT").c_str(), files.text)) files.text.clear();
  return files;
}

bool WriteF10Files(const std::string& stem, const F10Files& files) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(stem).parent_path(), ec);
  std::string bytes(reinterpret_cast<const char*>(files.head), F10_HEAD_SIZE);
  bytes.append(reinterpret_cast<const char*>(files.items.data()), files.items.size() * sizeof(ST_InfoItem));
  // The item list is written last, and only if the text was written.
  return WriteFileAtomic(stem + ".TXT", files.text.data(), files.text.size()) &&
         WriteFileAtomic(stem + ".F10", bytes.data(), bytes.size());
}

void LatestInfoItem(const ST_InfoItem* items, size_t n, int32_t* date, int32_t* time) {
  *date = *time = 0;
  // The items may come in any order; time decides only between equal dates. Without items both
  // results stay 0.
  for (size_t i = 0; i < n; ++i) {
    if (items[i].date > *date || (items[i].date == *date && items[i].time > *time)) {
      *date = items[i].date;
      *time = items[i].time;
    }
  }
}

namespace {

// The part [offset, offset + length) of a block of size bytes; offset -1 is the whole block.
bool InBlock(int32_t offset, int32_t length, size_t size) {
  if (offset == -1) return true;
  // Subtracting from size avoids a sum that could overflow: offset 90 and length 20 in 100 bytes
  // fail because 20 is more than 10.
  return offset >= 0 && length >= 0 && static_cast<size_t>(offset) <= size &&
         static_cast<size_t>(length) <= size - static_cast<size_t>(offset);
}

}  // namespace

// The result is built in a local copy and moved into *files at the end, so a refusal or a bad
// index leaves *files as it was. *key is filled as soon as the lengths fit, so it is set even when
// an item is refused later.
F10ReplyResult ApplyF10Reply(const uint8_t* p, size_t size, ST_WireKey* key, F10Files* files) {
  if (p == nullptr || size < F10_REPLY_ITEMS) return F10ReplyResult::kRefused;
  const int16_t n = LoadLE<int16_t>(p + 10);
  const int32_t textLength = LoadLE<int32_t>(p + F10_REPLY_TEXT_LENGTH);
  if (n < 0 || textLength < 0) return F10ReplyResult::kRefused;
  const size_t textAt = F10_REPLY_ITEMS + static_cast<size_t>(n) * F10_REPLY_ITEM_SIZE;
  if (textAt > size || static_cast<size_t>(textLength) > size - textAt) return F10ReplyResult::kRefused;
  std::memcpy(key, p + F10_REPLY_KEY, sizeof *key);
  const std::string text(reinterpret_cast<const char*>(p + textAt), static_cast<size_t>(textLength));
  std::vector<std::pair<int32_t, ST_InfoItem>> got(static_cast<size_t>(n));
  for (size_t i = 0; i < got.size(); ++i) {
    const uint8_t* at = p + F10_REPLY_ITEMS + i * F10_REPLY_ITEM_SIZE;
    got[i].first = LoadLE<int32_t>(at);
    std::memcpy(&got[i].second, at + 4, sizeof(ST_InfoItem));
    if (!InBlock(got[i].second.offset, got[i].second.length, text.size())) return F10ReplyResult::kRefused;
  }
  F10Files out;
  // With bit 0 set the reply replaces everything: items are taken in reply order and their indexes
  // are ignored.
  if (p[F10_REPLY_FLAGS] & 1) {
    std::memcpy(out.head, p + F10_REPLY_HEAD, F10_HEAD_SIZE);
    for (auto& g : got) out.items.push_back(g.second);
    out.text = text;
    *files = std::move(out);
    return F10ReplyResult::kSaved;
  }
  out = *files;
  for (auto& [index, item] : got) {
    if (index < 0 || index > F10_MOST_INDEX || static_cast<size_t>(index) >= out.items.size())
      return F10ReplyResult::kBadIndex;
    ST_InfoItem& local = out.items[static_cast<size_t>(index)];
    // Checked for each item in turn, because earlier replacements have already changed the text
    // and the offsets.
    if (!InBlock(local.offset, local.length, out.text.size())) return F10ReplyResult::kRefused;
    const std::string piece = item.offset == -1 ? text : text.substr(static_cast<size_t>(item.offset), static_cast<size_t>(item.length));
    const size_t from = local.offset == -1 ? 0 : static_cast<size_t>(local.offset);
    const size_t oldLength = local.offset == -1 ? out.text.size() : static_cast<size_t>(local.length);
    out.text.replace(from, oldLength, piece);
    // When 80 bytes replace 50 at offset 100, an item at 150 moves to 180, while one at 20 stays.
    const int64_t moved = static_cast<int64_t>(piece.size()) - static_cast<int64_t>(oldLength);
    for (ST_InfoItem& other : out.items)
      if (&other != &local && other.offset != -1 && static_cast<size_t>(other.offset) >= from + oldLength)
        other.offset = static_cast<int32_t>(other.offset + moved);
    local.date = item.date;
    local.time = item.time;
    std::memcpy(local.title, item.title, sizeof local.title);
    // An item that stood for the whole text through offset -1 now gets an explicit range starting
    // at 0.
    local.offset = static_cast<int32_t>(from);
    local.length = static_cast<int32_t>(piece.size());
  }
  *files = std::move(out);
  return F10ReplyResult::kSaved;
}
