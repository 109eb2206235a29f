// The column sets of viDadevi.cfg [抬头]: each a name and its field ids as one blank-separated
// string; and the set each block or list page was last given, [BlkTitle] of BlkAttr.cfg.
#pragma once

#include <cstdint>

#include "platform/afx/collections.h"
#include "platform/afx/cstring.h"

// Parallel lists; a set's index is its position.
extern CStringArray g_titleSetNames;
extern CStringArray g_titleSetFields;

extern const char kTitleSetSection[];  // "抬头"
extern const char kBlkTitleSection[];  // "BlkTitle"

// Sets 0-4 are the system's: a page may not overwrite them and the editor may not delete them.
constexpr int SYSTEM_TITLE_SETS = 5;

#pragma pack(push, 1)
// A page's remembered column set: the id of its menu item and the set's index.
struct ST_BlkTitle {
  int32_t pageId;
  int16_t set;
};
static_assert(sizeof(ST_BlkTitle) == 6);
#pragma pack(pop)

extern CArray<ST_BlkTitle> g_arrBlkTitle;

// Reads the sets from the settings file's [抬头], one key a set in file order; none without the section.
void LoadTitleSets(const char* settingsFile);
// The index of the set with the name, -1 none.
int FindTitleSet(const char* name);
// Set i's field list written under its name.
void WriteTitleSet(int index, const char* settingsFile);
// A new set without fields, written with the value " "; its index.
int AddTitleSet(const char* name, const char* settingsFile);
// Removes set i (never a system set) and its key; the pages that remembered a later set keep it
// under its new index, those that remembered this one forget it. False when refused.
bool DeleteTitleSet(int index, const char* settingsFile, const char* blkAttrFile);

// Reads [BlkTitle]: decimal page ids and set indexes; other lines are skipped.
void LoadBlkTitles(const char* blkAttrFile);
// The set the page was given, -1 none.
int FindBlkTitle(int32_t pageId);
// Remembers the page's set, or forgets it for -1, in the list and in [BlkTitle].
void SetBlkTitle(int32_t pageId, int index, const char* blkAttrFile);
