// The news-title store: the table of at most NEWS_CAPACITY titles (ascending ids) in a mapping of
// its own, news.dat between runs, the merge of title packets, the text requests and replies, the
// scrambling both travel under, and the categories Newsfl.cfg groups the news types into.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pages/grid_ctrl_news.h"

constexpr int NEWS_CAPACITY = 5000;
// The newest records of news.dat loaded at start-up.
constexpr int NEWS_LOAD_RECORDS = 3000;
constexpr size_t NEWS_RECORD_SIZE = sizeof(ST_NewsTitle);
// A title as the server sends it: the record without the day number.
constexpr size_t NEWS_WIRE_RECORD = 101;
constexpr size_t NEWS_TITLES_HEAD = 14;
constexpr size_t NEWS_TEXT_HEAD = 12;
constexpr int NEWS_MAX_TEXT = 8192;
// The scrambler handles at most this many bytes per call, so texts go in pieces of it.
constexpr int NEWS_SCRAMBLE_PIECE = 200;
constexpr int NEWS_TEXT_REQUEST_SIZE = 19;
constexpr int NEWS_SUPPLEMENT_SIZE = 26;
constexpr int NEWS_MAX_CATEGORIES = 100;
constexpr unsigned NEWS_ALL_COMMAND = 33999;
constexpr unsigned NEWS_SUPPLEMENT_COMMAND = 33003;
// What the 财经信息 popup is called while a dialog borrows it.
constexpr char kLentMenuText[] = "财经信息分类菜单";

constexpr uint16_t PKT_NEWS_PUSH = 0x0A01;
constexpr uint16_t PKT_NEWS_TITLES = 0x0A02;
constexpr uint16_t PKT_NEWS_TEXT_TODAY = 0x0A04;
constexpr uint16_t PKT_NEWS_TEXT_BY_ID = 0x6A08;
constexpr uint16_t PKT_NEWS_SUPPLEMENT = 0x6A02;

// Byte offset in news.dat of the first loaded record; 0 once the table gave up old records.
extern int g_nNewsFileOffset;
// Ids of the first and the last title pushed since start-up, 0 until one arrives.
extern uint32_t g_dwFirstPushedNewsId;
extern uint32_t g_dwLastPushedNewsId;
// The title whose text was asked last, its caption, and the tag its reply must carry (0: none due).
extern ST_NewsTitle g_curNewsItem;
extern char g_szNewsCaption[96];
extern int16_t g_nNewsTextTag;
// Per category (index n - 1 for command 33999 + n) the news types it covers.
extern std::vector<std::vector<int16_t>> g_newsTypeLists;

// Creates the table's mapping, private to this process, and loads news.dat (a missing file leaves
// the table empty). False when no mapping could be made: the table stays unusable.
enum class NewsOpen { kOk, kNoMapping, kNoView };
NewsOpen OpenNewsStore(const std::string& newsFile);
// Unmaps the table (titles are gone until the next open).
void CloseNewsStore();
// Writes the part of news.dat before the loaded records and the table as one new file, renamed
// over the old one; false (old file untouched) when that fails.
bool SaveNewsFile(const std::string& newsFile);
// The id NewsNum keeps at close: the last pushed id, else the newest held when above the old value.
uint32_t NewsNumAtClose(uint32_t oldNewsNum);

// Index of the title of the id, -1 when absent.
int FindNewsById(uint32_t id);
// Index, or -1 (not found), -2 (below the range), -3 (above the range).
int InterpolateNewsIndex(const ST_NewsTitle* table, uint32_t id, int lo, int hi);
// True for item 0 (all news) or a type the category's list holds.
bool IsNewsTypeInMenuItem(int16_t type, int item);

// n received records into table records stamped with the day: trailing blanks cleared, the title
// descrambled over its length.
void ConvertNewsTitles(ST_NewsTitle* dst, const uint8_t* src, int n, int16_t day);

// Scrambles or descrambles (the same operation) len bytes in place, len 0 the zero-terminated length;
// piece is the news type for a title, the 1-based piece number for a text. len, or -1 unchanged when
// len exceeds NEWS_SCRAMBLE_PIECE.
int16_t DescrambleNewsText(char* buf, uint32_t id, int16_t piece, int16_t len);
// The scrambler's rule for one byte under one key-stream byte.
uint8_t ScrambleNewsByte(uint8_t b, uint8_t key);
// The 8 key characters of an id and piece.
std::string NewsScrambleKey(uint32_t id, int16_t piece);

// "%m-%d %H:%M" of the title's time, then the first 81 bytes of its title; zero-terminated.
void FormatNewsCaption(char* out, const ST_NewsTitle& title);

// The merge of one title packet (0xA01 or 0xA02).
enum class NewsMerge {
  kMerged,   // the table took the titles
  kIgnored,  // nothing to take (no titles, or all older than a table without room for them)
  kBad,      // the packet's count does not fit it: nothing taken
};
// Told of the oldest records before they leave the table.
using NewsDropFn = void (*)(void* context, const ST_NewsTitle* first, int n);
NewsMerge MergeNewsTitles(const uint8_t* packet, size_t length, int16_t day, NewsDropFn onDrop, void* context);

// The 19-byte text request of a title (0xA04 by its locators when received on this server day,
// else 0x6A08 by id and type); offsets 2-7 are left for the sender.
void BuildNewsTextRequest(uint8_t* out, const ST_NewsTitle& title, int16_t today, int16_t tag);
// The text of a reply to the request tagged tag for title, pieces descrambled and cut at the final
// byte. False for a reply of another request or whose length does not fit the packet.
bool ReadNewsTextReply(const uint8_t* packet, size_t length, int16_t tag, const ST_NewsTitle& title, std::string* text);

// The supplement request of a category between two yymmddHH times.
void BuildNewsSupplementRequest(uint8_t* out, int16_t category, int32_t start, int32_t end);

// One line of the "财经信息" popup Newsfl.cfg describes.
struct NewsMenuEntry {
  enum Kind { kSeparator, kGroup, kCategory } kind = kCategory;
  std::string name;
  // For a category: 0 directly in the popup, else the group it belongs to (1-based, counting the
  // lines that begin with a number sign).
  int group = 0;
  unsigned command = 0;
};
// The entries and the categories' type lists of Newsfl.cfg's text; categories past
// NEWS_MAX_CATEGORIES are left out.
void ParseNewsConfig(const std::string& text, std::vector<NewsMenuEntry>* entries, std::vector<std::vector<int16_t>>* typeLists);
