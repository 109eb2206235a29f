// The news-title table the grid's news mode draws its rows from, until the news store fills it.
#pragma once

#include <cstdint>

#pragma pack(push, 1)
struct ST_NewsTitle {
  char title[82];  // GBK, not terminated when all 82 bytes are used
  int32_t time;
  uint32_t newsId;  // ascending in the table
  uint8_t flags;    // 0x02 and 0x04 choose the list colours
  int16_t type;
  uint32_t textLocator;
  int16_t textLocator2;
  uint8_t reserved[2];
  int16_t serverDay;
};
static_assert(sizeof(ST_NewsTitle) == 103);
#pragma pack(pop)

// The table, ascending by id, and the records in use; NULL when there is none.
extern ST_NewsTitle* g_pNewsTitles;
extern int g_nNewsTitles;
// The followed news category (0 none) and the test whether a news type belongs to a category;
// without a test no title counts as followed.
extern int16_t g_nNewsHighlightItem;
extern bool (*g_pfnIsNewsTypeInMenuItem)(int16_t type, int item);
