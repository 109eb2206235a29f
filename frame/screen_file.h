// Screen layout files (*.scr): their records, the check of a whole file before anything is built
// from it, and the writers of its records. Free of windows, so tools and fuzzers use it as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pages/compare_block_page.h"
#include "pages/page_desc.h"

#pragma pack(push, 1)
struct ST_ScrHeader {
  char magic[13];    // SCR_MAGIC with its NUL
  int32_t headSize;  // 12, the three integers
  int32_t width;     // the pane area's client size when saved
  int32_t height;
};
static_assert(sizeof(ST_ScrHeader) == 25);

// The head of every record of the tree, which follows the header in pre-order.
struct ST_ScrNode {
  int32_t length;  // this field included
  int32_t flags;   // SCR_PANE (+ parts), SCR_ROWS or SCR_COLUMNS
};
static_assert(sizeof(ST_ScrNode) == 8);

// A pane record; the comparison block, then the font, follow as its flags say.
struct ST_ScrPane {
  ST_ScrNode head;
  int16_t paneId;  // when saved; not used when loading
  ST_PageDesc page;
};
static_assert(sizeof(ST_ScrPane) == 30);

#pragma pack(pop)

constexpr char SCR_MAGIC[13] = "ThisIsKdwScr";
constexpr int32_t SCR_HEAD_SIZE = 12;
constexpr int32_t SCR_PANE = 0x400;
constexpr int32_t SCR_PANE_COMPARE = 0x1;  // an ST_CompScreenBlock follows the pane record
constexpr int32_t SCR_PANE_FONT = 0x2;     // then a LOGFONT of the pane's own font
constexpr int32_t SCR_ROWS = 0x201;        // a column of rows: one int32 height per row
constexpr int32_t SCR_COLUMNS = 0x202;     // a row of columns: one int32 width per column
constexpr size_t SCR_FONT_SIZE = 60;       // LOGFONT
// Rows or columns of one split, and records from the top of the tree to its deepest pane.
constexpr int SCR_MAX_LINES = 15;
constexpr int SCR_MAX_DEPTH = 15;
// The pane area holds at most 15 x 15 panes.
constexpr int SCR_MAX_PANES = 15 * 15;
// Far above the largest tree of SCR_MAX_PANES panes with every part; larger files are not read.
constexpr size_t SCR_MAX_FILE = 1 << 20;
// The start screen a new working folder comes with, and the one the exit dialog's save choice
// writes when the profile names none.
constexpr char SCR_START_SCREEN[] = "StartScreen.scr";

// nullptr when the whole file can be built: a header with the magic and positive sizes, then one
// tree whose records lie inside the file, each at least as long as its parts, with 1 to 15 lines
// per split, at most 15 records deep and 225 panes. Otherwise why not. Bytes after the tree are
// left alone.
const char* CheckScreenFile(const uint8_t* data, size_t size);

// Readers of a file that passed CheckScreenFile; each takes a record's first byte.
ST_ScrHeader ReadScrHeader(const uint8_t* file);
ST_ScrNode ReadScrNode(const uint8_t* record);
bool IsScrPane(const ST_ScrNode& node);
ST_ScrPane ReadScrPane(const uint8_t* record);
// The pane's comparison block; false when it has none.
bool ReadScrCompare(const uint8_t* record, ST_CompScreenBlock* out);
// The pane's LOGFONT bytes (SCR_FONT_SIZE); nullptr when it has none.
const uint8_t* ScrFontBytes(const uint8_t* record);
// A split's line count and its i-th stored size.
int ScrLineCount(const ST_ScrNode& node);
int32_t ScrLineSize(const uint8_t* record, int i);

// Writers: the header, a pane record (compare and logFont may be null), a split's record.
void AppendScrHeader(std::vector<uint8_t>* out, int32_t width, int32_t height);
void AppendScrPane(std::vector<uint8_t>* out, int16_t paneId, const ST_PageDesc& page, const ST_CompScreenBlock* compare,
                   const void* logFont);
void AppendScrSplit(std::vector<uint8_t>* out, bool columns, const int32_t* sizes, int n);
