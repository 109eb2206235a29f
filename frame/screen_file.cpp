/*
 * Checks, reads and writes screen layouts: a header followed by a tree of split and pane records.
 * CheckScreenFile walks the whole tree once with CheckNode; the readers test no bounds themselves
 * and rely on that walk having passed. PaneLength serves both the check and AppendScrPane, so
 * written panes carry the length the check asks for.
 */
#include "frame/screen_file.h"

#include <cstring>

#include "platform/afx/bytes.h"

namespace {

// The font starts after the 30 bytes of the pane record, or after the comparison block too when
// there is one.
constexpr size_t kPaneFontAt = sizeof(ST_ScrPane);
constexpr size_t kComparePaneFontAt = sizeof(ST_ScrPane) + sizeof(ST_CompScreenBlock);

size_t PaneLength(int32_t flags) {
  size_t length = sizeof(ST_ScrPane);
  if (flags & SCR_PANE_COMPARE) length += sizeof(ST_CompScreenBlock);
  if (flags & SCR_PANE_FONT) length += SCR_FONT_SIZE;
  return length;
}

// pos never passes size, which keeps the unsigned size - pos from wrapping; panes counts across
// the whole tree.
struct TreeCheck {
  const uint8_t* data;
  size_t size;
  size_t pos;
  int panes;
};

// node -> pane | split node{n}
const char* CheckNode(TreeCheck* c, int depth) {
  // Tested before anything is read, so nested splits can't drive the recursion without bound.
  if (depth > SCR_MAX_DEPTH) return "a record deeper than 15";
  if (c->size - c->pos < sizeof(ST_ScrNode)) return "a record head past the end";
  const ST_ScrNode node = ReadScrNode(c->data + c->pos);
  // Refuses negative lengths too, before the cast below would make them huge.
  if (node.length < static_cast<int32_t>(sizeof(ST_ScrNode))) return "a record shorter than its head";
  if (static_cast<size_t>(node.length) > c->size - c->pos) return "a record past the end";
  if (IsScrPane(node)) {
    // A longer record is accepted, and its extra bytes are skipped with it.
    if (static_cast<size_t>(node.length) < PaneLength(node.flags)) return "a pane record shorter than its parts";
    if (++c->panes > SCR_MAX_PANES) return "more than 225 panes";
    c->pos += static_cast<size_t>(node.length);
    return nullptr;
  }
  if (node.flags != SCR_ROWS && node.flags != SCR_COLUMNS) return "a record of unknown flags";
  if (node.length % 4 != 0) return "a split record whose length is not 8 + 4n";
  const int n = ScrLineCount(node);
  if (n < 1 || n > SCR_MAX_LINES) return "a split of no or more than 15 lines";
  // The children follow their split directly; each call leaves pos behind its whole subtree, where
  // the next sibling starts.
  c->pos += static_cast<size_t>(node.length);
  for (int i = 0; i < n; ++i) {
    if (const char* why = CheckNode(c, depth + 1)) return why;
  }
  return nullptr;
}

}  // namespace

const char* CheckScreenFile(const uint8_t* data, size_t size) {
  if (size < sizeof(ST_ScrHeader) + sizeof(ST_ScrNode)) return "shorter than a header and one record";
  if (size > SCR_MAX_FILE) return "larger than any screen";
  const ST_ScrHeader head = ReadScrHeader(data);
  if (std::memcmp(head.magic, SCR_MAGIC, sizeof SCR_MAGIC) != 0) return "no screen-file magic";
  if (head.width <= 0 || head.height <= 0) return "a stored pane area without size";
  TreeCheck check{data, size, sizeof(ST_ScrHeader), 0};
  return CheckNode(&check, 1);
}

ST_ScrHeader ReadScrHeader(const uint8_t* file) { return LoadLE<ST_ScrHeader>(file); }

ST_ScrNode ReadScrNode(const uint8_t* record) { return LoadLE<ST_ScrNode>(record); }

// The two part bits are masked out: 0x403 is a pane with both parts, while 0x201 leaves 0x200 and
// is not.
bool IsScrPane(const ST_ScrNode& node) {
  return (node.flags & ~(SCR_PANE_COMPARE | SCR_PANE_FONT)) == SCR_PANE;
}

ST_ScrPane ReadScrPane(const uint8_t* record) { return LoadLE<ST_ScrPane>(record); }

bool ReadScrCompare(const uint8_t* record, ST_CompScreenBlock* out) {
  if (!(ReadScrNode(record).flags & SCR_PANE_COMPARE)) return false;
  *out = LoadLE<ST_CompScreenBlock>(record + sizeof(ST_ScrPane));
  return true;
}

// Points into the caller's file bytes, so it is good only as long as they are.
const uint8_t* ScrFontBytes(const uint8_t* record) {
  const int32_t flags = ReadScrNode(record).flags;
  if (!(flags & SCR_PANE_FONT)) return nullptr;
  return record + ((flags & SCR_PANE_COMPARE) ? kComparePaneFontAt : kPaneFontAt);
}

// The 8-byte head counts as two integers: a length of 16 gives 4 - 2 = 2 lines.
int ScrLineCount(const ST_ScrNode& node) { return node.length / 4 - 2; }

int32_t ScrLineSize(const uint8_t* record, int i) {
  return LoadLE<int32_t>(record + sizeof(ST_ScrNode) + 4 * static_cast<size_t>(i));
}

void AppendScrHeader(std::vector<uint8_t>* out, int32_t width, int32_t height) {
  ST_ScrHeader head{};
  std::memcpy(head.magic, SCR_MAGIC, sizeof SCR_MAGIC);
  head.headSize = SCR_HEAD_SIZE;
  head.width = width;
  head.height = height;
  AppendLE(*out, head);
}

// The flags follow from which pointers are given, the length from the flags; the parts must go in
// this order, as ReadScrCompare and ScrFontBytes compute their offsets from it.
void AppendScrPane(std::vector<uint8_t>* out, int16_t paneId, const ST_PageDesc& page, const ST_CompScreenBlock* compare,
                   const void* logFont) {
  int32_t flags = SCR_PANE;
  if (compare != nullptr) flags |= SCR_PANE_COMPARE;
  if (logFont != nullptr) flags |= SCR_PANE_FONT;
  const ST_ScrPane pane{{static_cast<int32_t>(PaneLength(flags)), flags}, paneId, page};
  AppendLE(*out, pane);
  if (compare != nullptr) AppendLE(*out, *compare);
  if (logFont != nullptr) {
    const auto* p = static_cast<const uint8_t*>(logFont);
    out->insert(out->end(), p, p + SCR_FONT_SIZE);
  }
}

// The caller appends the n children next, in the order of sizes; CheckNode accepts 1 to 15.
void AppendScrSplit(std::vector<uint8_t>* out, bool columns, const int32_t* sizes, int n) {
  AppendLE(*out, ST_ScrNode{static_cast<int32_t>(sizeof(ST_ScrNode) + 4 * static_cast<size_t>(n)),
                            columns ? SCR_COLUMNS : SCR_ROWS});
  for (int i = 0; i < n; ++i) AppendLE(*out, sizes[i]);
}
