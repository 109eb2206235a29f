/*
 * Keeps named title sets in two parallel arrays and, in a third list, which set each page uses,
 * all loaded from and saved to ini files. Pages refer to a set by its index, so the order of the
 * arrays matters and DeleteTitleSet has to renumber the links. Each change goes to memory and to
 * the file within the same call.
 */
#include "pages/title_sets.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/ini_helpers.h"
#include "platform/afx/profile.h"

CStringArray g_titleSetNames;
CStringArray g_titleSetFields;
CArray<ST_BlkTitle> g_arrBlkTitle;

const char kTitleSetSection[] = "抬头";
const char kBlkTitleSection[] = "BlkTitle";

namespace {

CString DecimalText(long v) {
  CString s;
  s.Format("%ld", v);
  return s;
}

// Accepts a number only if nothing follows it: "12x" and an empty text fail, "-5" passes. On
// failure out is not touched.
bool ParseDecimal(const CString& text, long* out) {
  const char* p = text;
  char* end = nullptr;
  const long v = std::strtol(p, &end, 10);
  if (end == p || *end != '\0') return false;
  *out = v;
  return true;
}

// [BlkTitle] rewritten from the list in one write, so that a kill leaves the old section or the new.
void WriteBlkTitles(const char* blkAttrFile) {
  CStringArray keys, values;
  for (int i = 0; i < g_arrBlkTitle.GetSize(); ++i) {
    keys.Add(DecimalText(g_arrBlkTitle[i].pageId));
    values.Add(DecimalText(g_arrBlkTitle[i].set));
  }
  WriteIniSection(kBlkTitleSection, keys, values, blkAttrFile);
}

}  // namespace

void LoadTitleSets(const char* settingsFile) {
  g_titleSetNames.RemoveAll();
  g_titleSetFields.RemoveAll();
  std::vector<char> list(32 * 1024);
  DWORD n = GetPrivateProfileSection(kTitleSetSection, list.data(), static_cast<DWORD>(list.size()), settingsFile);
  // The section arrives as zero-terminated entries one after another, ended by an empty one.
  for (const char* entry = list.data(); entry < list.data() + n && *entry != '\0'; entry += std::strlen(entry) + 1) {
    const char* eq = std::strchr(entry, '=');
    // An entry without '=' or without a name is skipped and takes up no index.
    if (eq == nullptr || eq == entry) continue;
    CString name(entry, static_cast<int>(eq - entry));
    name.Trim();
    CString fields(eq + 1);
    fields.Trim();
    g_titleSetNames.Add(name);
    g_titleSetFields.Add(fields);
  }
}

int FindTitleSet(const char* name) {
  for (int i = 0; i < g_titleSetNames.GetSize(); ++i)
    if (g_titleSetNames[i] == name) return i;
  return -1;
}

void WriteTitleSet(int index, const char* settingsFile) {
  if (index < 0 || index >= g_titleSetNames.GetSize() || index >= g_titleSetFields.GetSize()) return;
  const CString& fields = g_titleSetFields[index];
  // An empty field list is written as one blank, which LoadTitleSets trims back to empty.
  WriteIniString(kTitleSetSection, g_titleSetNames[index], fields.IsEmpty() ? CString(" ") : fields, settingsFile);
}

// The name should not be in use yet: the file is keyed by name and FindTitleSet returns the first
// match.
int AddTitleSet(const char* name, const char* settingsFile) {
  const int index = g_titleSetNames.GetSize();
  g_titleSetNames.Add(name);
  g_titleSetFields.Add(CString());
  WriteTitleSet(index, settingsFile);
  return index;
}

// The first SYSTEM_TITLE_SETS sets cannot be deleted.
bool DeleteTitleSet(int index, const char* settingsFile, const char* blkAttrFile) {
  if (index < SYSTEM_TITLE_SETS || index >= g_titleSetNames.GetSize()) return false;
  // The file entry goes first, while the name is still in the array.
  WriteIniString(kTitleSetSection, g_titleSetNames[index], nullptr, settingsFile);
  g_titleSetNames.RemoveAt(index);
  if (index < g_titleSetFields.GetSize()) g_titleSetFields.RemoveAt(index);
  bool renumbered = false;
  // Runs backwards so that RemoveAt does not shift links still to be visited. After set 5 is
  // deleted, links to 5 are gone and a link to 7 becomes 6.
  for (int i = g_arrBlkTitle.GetSize() - 1; i >= 0; --i) {
    if (g_arrBlkTitle[i].set == index) {
      g_arrBlkTitle.RemoveAt(i);
      renumbered = true;
    } else if (g_arrBlkTitle[i].set > index) {
      --g_arrBlkTitle[i].set;
      renumbered = true;
    }
  }
  if (renumbered) WriteBlkTitles(blkAttrFile);
  return true;
}

void LoadBlkTitles(const char* blkAttrFile) {
  g_arrBlkTitle.RemoveAll();
  CStringArray keys, values;
  ReadIniSectionKeys(kBlkTitleSection, &keys, blkAttrFile);
  ReadIniSectionValues(kBlkTitleSection, &values, blkAttrFile);
  // Keys and values are read as separate lists and paired by position.
  for (int i = 0; i < keys.GetSize() && i < values.GetSize(); ++i) {
    long id = 0, set = 0;
    CString value = values[i];
    value.Trim();
    // Entries that are not numbers or do not fit the fields of ST_BlkTitle are skipped, so the
    // casts below lose nothing.
    if (!ParseDecimal(keys[i], &id) || !ParseDecimal(value, &set) || set < 0 || set > INT16_MAX || id < INT32_MIN ||
        id > INT32_MAX)
      continue;
    g_arrBlkTitle.Add(ST_BlkTitle{static_cast<int32_t>(id), static_cast<int16_t>(set)});
  }
}

int FindBlkTitle(int32_t pageId) {
  for (int i = 0; i < g_arrBlkTitle.GetSize(); ++i)
    if (g_arrBlkTitle[i].pageId == pageId) return g_arrBlkTitle[i].set;
  return -1;
}

// Links a page to a set, replacing its earlier link; a negative index removes the link. The index
// must fit int16_t, the type it is stored in.
void SetBlkTitle(int32_t pageId, int index, const char* blkAttrFile) {
  int at = -1;
  for (int i = 0; i < g_arrBlkTitle.GetSize() && at < 0; ++i)
    if (g_arrBlkTitle[i].pageId == pageId) at = i;
  if (index < 0) {
    if (at >= 0) g_arrBlkTitle.RemoveAt(at);
    // Done even if the list held no link, so an entry that exists only in the file goes too.
    WriteIniString(kBlkTitleSection, DecimalText(pageId), nullptr, blkAttrFile);
    return;
  }
  if (at >= 0) g_arrBlkTitle[at].set = static_cast<int16_t>(index);
  else g_arrBlkTitle.Add(ST_BlkTitle{pageId, static_cast<int16_t>(index)});
  WriteIniString(kBlkTitleSection, DecimalText(pageId), DecimalText(index), blkAttrFile);
}
