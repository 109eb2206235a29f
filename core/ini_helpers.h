// The program's INI-file helpers: checked reads and writes of one profile file, and integer lists
// in the main settings file viDadevi.cfg.
#pragma once

#include "platform/afx/collections.h"
#include "platform/afx/cstring.h"

// Every helper that takes a file first checks that it exists; a missing file returns 0 and leaves
// the outputs untouched. Nothing here ever creates a file.

constexpr int INI_STRING_MAX = 126;  // characters ReadIniString returns at most
constexpr int INI_VALUE_MAX = 254;   // characters of each value ReadIniSectionValues returns
constexpr int INT_LIST_MAX = 127;    // characters of an integer list that ReadIntList reads

// Appends every key name of the section, in file order.
int ReadIniSectionKeys(const char* section, CStringArray* keys, const char* file);
// Appends the value of every key of the section, in file order.
int ReadIniSectionValues(const char* section, CStringArray* values, const char* file);
// 1 and the value when it is not empty, else 0 and *value untouched.
int ReadIniString(const char* section, const char* key, CString* value, const char* file);
// 1 and the profile integer (def when the key is missing or empty); 0 when the file is missing.
int ReadIniInt(const char* section, const char* key, int* value, const char* file, int def);
// 1 when written. A NULL key deletes the section, a NULL value the key.
int WriteIniString(const char* section, const char* key, const char* value, const char* file);
// Replaces the section by the keys and values in one write of the file, so that a kill leaves either
// the old section or the new one. A key given twice keeps its first place and its last value; a key or
// value that would not read back as written is left out; no keys delete the section. 1 when written.
int WriteIniSection(const char* section, const CStringArray& keys, const CStringArray& values, const char* file);

// viDadevi.cfg of the application directory.
CString MainSettingsFile();
// Appends the ';'-separated integers of the key; 1 when the key has a value, else 0.
int ReadIntList(const char* section, const char* key, CUIntArray* values);
// Writes the values as "%d;" each; 0 when viDadevi.cfg is missing.
int WriteIntList(const char* section, const char* key, const CUIntArray* values);
