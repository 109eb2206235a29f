/*
 * Reads and writes the column layouts as a run of seven blocks in slot order. A block is a
 * signature, a column count n, n order entries and n widths, each a 32-bit little-endian number.
 * CheckGridLayoutBlock vets a block before LoadGridLayouts copies it, and passes back where the
 * next one starts.
 */
#include "core/grid_layouts.h"

#include <cstring>

#include "core/input_log.h"
#include "platform/afx/atomic_file.h"
#include "platform/afx/bytes.h"

std::vector<uint32_t> g_gridLayoutOrder[GRID_LAYOUT_SLOTS];
std::vector<uint32_t> g_gridLayoutWidths[GRID_LAYOUT_SLOTS];
uint8_t g_gridLayoutModified[GRID_LAYOUT_SLOTS] = {};

namespace {

constexpr size_t kHeadSize = 8;
// A shorter file holds no layout worth reading.
constexpr size_t kMinFileSize = 51;

uint32_t U32(const uint8_t* p) { return LoadLE<uint32_t>(p); }

}  // namespace

// offset must not exceed size, or the unsigned subtraction would wrap. LoadGridLayouts keeps to
// this by starting at 0 and moving on by sizes already checked.
const char* CheckGridLayoutBlock(const uint8_t* data, size_t size, size_t offset, size_t* next) {
  if (size - offset < kHeadSize) return "a block head is cut off";
  if (U32(data + offset) != GRID_LAYOUT_SIGNATURE) return "a block lacks its signature";
  uint32_t n = U32(data + offset + 4);
  if (n > GRID_LAYOUT_COLUMNS_MAX) return "a block claims more than 64 columns";
  // n is small now, so the block's size cannot wrap.
  size_t blockSize = kHeadSize + 8 * size_t{n};
  // Ten columns, for example, need 8 + 80 = 88 bytes.
  if (size - offset < blockSize) return "a block's columns run past the end";
  bool seen[GRID_LAYOUT_COLUMNS_MAX] = {};
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t column = U32(data + offset + kHeadSize + 4 * size_t{i});
    // n entries below n without a repeat must cover each column once: 2, 0, 1 passes and 0, 0, 1
    // does not.
    if (column >= n || seen[column]) return "a block's column order is not a permutation";
    seen[column] = true;
  }
  *next = offset + blockSize;
  return nullptr;
}

void LoadGridLayouts(const std::string& path) {
  for (int i = 0; i < GRID_LAYOUT_SLOTS; ++i) {
    g_gridLayoutOrder[i].clear();
    g_gridLayoutWidths[i].clear();
  }
  std::string bytes;
  if (!ReadWholeFile(path, bytes) || bytes.size() < kMinFileSize) return;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t offset = 0;
  for (int slot = 0; slot < GRID_LAYOUT_SLOTS; ++slot) {
    size_t next = 0;
    if (const char* why = CheckGridLayoutBlock(data, bytes.size(), offset, &next)) {
      LogBadInput("GridColInfo.dat", why, bytes.size());
      return;
    }
    uint32_t n = U32(data + offset + 4);
    const uint8_t* order = data + offset + kHeadSize;
    const uint8_t* widths = order + 4 * size_t{n};
    for (uint32_t i = 0; i < n; ++i) {
      g_gridLayoutOrder[slot].push_back(U32(order + 4 * size_t{i}));
      g_gridLayoutWidths[slot].push_back(U32(widths + 4 * size_t{i}));
    }
    offset = next;
  }
}

// With no slot modified the file is left untouched and the result is true. Otherwise unmodified
// slots are written too, since a block's slot is known only by its position; an empty slot becomes
// a bare 8-byte head. The modified flags are not reset here.
bool SaveGridLayouts(const std::string& path) {
  bool modified = false;
  for (uint8_t m : g_gridLayoutModified) modified = modified || m != 0;
  if (!modified) return true;
  std::vector<uint8_t> bytes;
  for (int slot = 0; slot < GRID_LAYOUT_SLOTS; ++slot) {
    const std::vector<uint32_t>& order = g_gridLayoutOrder[slot];
    const std::vector<uint32_t>& widths = g_gridLayoutWidths[slot];
    uint32_t n = static_cast<uint32_t>(order.size());
    size_t at = bytes.size();
    bytes.resize(at + kHeadSize + 8 * size_t{n});
    StoreLE<uint32_t>(bytes.data() + at, GRID_LAYOUT_SIGNATURE);
    StoreLE<uint32_t>(bytes.data() + at + 4, n);
    for (uint32_t i = 0; i < n; ++i) {
      StoreLE<uint32_t>(bytes.data() + at + kHeadSize + 4 * size_t{i}, order[i]);
      // Widths follow all n order entries: with n = 3, width 1 lies at 8 + 4 * (3 + 1) = 24 in the
      // block. A width not held is written as 0, which keeps the two halves equally long.
      StoreLE<uint32_t>(bytes.data() + at + kHeadSize + 4 * size_t{n + i}, i < widths.size() ? widths[i] : 0);
    }
  }
  return WriteFileAtomic(path, bytes.data(), bytes.size());
}
