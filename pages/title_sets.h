// The column sets of viDadevi.cfg [抬头]: each a name and its field ids as one blank-separated string.
#pragma once

#include "platform/afx/collections.h"

// Parallel lists; a set's index is its position.
extern CStringArray g_titleSetNames;
extern CStringArray g_titleSetFields;

extern const char kTitleSetSection[];  // "抬头"

// Reads the sets from the settings file's [抬头], one key a set in file order; none without the section.
void LoadTitleSets(const char* settingsFile);
