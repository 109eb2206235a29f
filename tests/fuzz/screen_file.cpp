// Screen files over any bytes: a file the check passes is walked by the readers in pre-order
// without leaving it, no deeper than 15, with 1 to 15 lines a split; the tree written again from
// what they read passes the check and is written the same once more.
#include <vector>

#include "frame/screen_file.h"
#include "fuzz_input.h"

namespace {

// node -> pane | split node{n}; returns the offset after the subtree.
size_t Rewrite(const uint8_t* data, size_t size, size_t pos, int depth, std::vector<uint8_t>* out) {
  FUZZ_CHECK(depth <= SCR_MAX_DEPTH && size - pos >= sizeof(ST_ScrNode));
  const uint8_t* record = data + pos;
  const ST_ScrNode node = ReadScrNode(record);
  FUZZ_CHECK(node.length >= static_cast<int32_t>(sizeof(ST_ScrNode)) && static_cast<size_t>(node.length) <= size - pos);
  const size_t end = pos + static_cast<size_t>(node.length);
  if (IsScrPane(node)) {
    FUZZ_CHECK(static_cast<size_t>(node.length) >= sizeof(ST_ScrPane));
    const ST_ScrPane pane = ReadScrPane(record);
    ST_CompScreenBlock block;
    const bool compare = ReadScrCompare(record, &block);
    FUZZ_CHECK(!compare || sizeof(ST_ScrPane) + sizeof block <= static_cast<size_t>(node.length));
    const uint8_t* font = ScrFontBytes(record);
    FUZZ_CHECK(font == nullptr || font + SCR_FONT_SIZE <= data + end);
    AppendScrPane(out, pane.paneId, pane.page, compare ? &block : nullptr, font);
    return end;
  }
  const int n = ScrLineCount(node);
  FUZZ_CHECK(n >= 1 && n <= SCR_MAX_LINES && sizeof(ST_ScrNode) + 4 * static_cast<size_t>(n) <= static_cast<size_t>(node.length));
  int32_t sizes[SCR_MAX_LINES];
  for (int i = 0; i < n; ++i) sizes[i] = ScrLineSize(record, i);
  AppendScrSplit(out, node.flags == SCR_COLUMNS, sizes, n);
  size_t next = end;
  for (int i = 0; i < n; ++i) next = Rewrite(data, size, next, depth + 1, out);
  return next;
}

std::vector<uint8_t> RewriteFile(const uint8_t* data, size_t size) {
  const ST_ScrHeader head = ReadScrHeader(data);
  std::vector<uint8_t> out;
  AppendScrHeader(&out, head.width, head.height);
  Rewrite(data, size, sizeof(ST_ScrHeader), 1, &out);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (CheckScreenFile(data, size) != nullptr) return 0;
  const std::vector<uint8_t> once = RewriteFile(data, size);
  FUZZ_CHECK(CheckScreenFile(once.data(), once.size()) == nullptr);
  FUZZ_CHECK(RewriteFile(once.data(), once.size()) == once);
  return 0;
}
