/*
 * Wraps the Windows profile functions for whole sections, single values and number lists. The
 * readers and writers return 1 or 0 and check that the file exists before using it, so a write to
 * an absent file fails instead of creating it. Readers that fill arrays append to what the caller
 * passes in, and key and value arrays are matched by index.
 */
#include "core/ini_helpers.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/afx/file.h"
#include "platform/afx/profile.h"
#include "core/common_utils.h"

namespace {

bool FileExists(const char* file, uint64_t* size = nullptr) {
  CFileStatus st;
  if (file == nullptr || *file == '\0' || !CFile::GetStatus(file, st)) return false;
  if (size) *size = st.m_size;
  return true;
}

// Walks a double-NUL list.
template <typename F>
void ForEachListItem(const char* list, F f) {
  // Each step passes one string and its terminator; an empty string ends the walk, so a list that
  // starts with NUL has no items.
  for (const char* p = list; *p != '\0'; p += std::strlen(p) + 1) f(p);
}

}  // namespace

int ReadIniSectionKeys(const char* section, CStringArray* keys, const char* file) {
  uint64_t size = 0;
  if (!FileExists(file, &size) || section == nullptr || keys == nullptr) return 0;
  // A key list never outgrows the file that holds it.
  std::vector<char> buf(static_cast<size_t>(size) + 2, '\0');
  // A null key asks for all key names of the section. An absent section yields no keys, yet the
  // result is still 1.
  GetPrivateProfileString(section, nullptr, "", buf.data(), static_cast<DWORD>(buf.size()), file);
  ForEachListItem(buf.data(), [&](const char* k) { keys->Add(CString(k)); });
  return 1;
}

int ReadIniSectionValues(const char* section, CStringArray* values, const char* file) {
  CStringArray keys;
  if (!ReadIniSectionKeys(section, &keys, file) || values == nullptr) return 0;
  char value[INI_VALUE_MAX + 1];
  for (int i = 0; i < keys.GetSize(); ++i) {
    GetPrivateProfileString(section, keys[i], "", value, sizeof value, file);
    // Empty values are added too, so values[i] belongs to keys[i] for a caller that reads both
    // lists into empty arrays.
    values->Add(CString(value));
  }
  return 1;
}

int ReadIniString(const char* section, const char* key, CString* value, const char* file) {
  if (!FileExists(file) || value == nullptr) return 0;
  char buf[INI_STRING_MAX + 1];
  // An absent key and an empty value both give 0 and leave *value as it was.
  if (GetPrivateProfileString(section, key, "", buf, sizeof buf, file) == 0) return 0;
  *value = buf;
  return 1;
}

// An absent key still counts as success and gives def; 0 means there is no file or no place for
// the result.
int ReadIniInt(const char* section, const char* key, int* value, const char* file, int def) {
  if (!FileExists(file) || value == nullptr) return 0;
  *value = static_cast<int>(GetPrivateProfileInt(section, key, def, file));
  return 1;
}

int WriteIniString(const char* section, const char* key, const char* value, const char* file) {
  if (!FileExists(file)) return 0;
  return WritePrivateProfileString(section, key, value, file) ? 1 : 0;
}

// Replaces the whole section rather than merging, so keys not passed in disappear from it.
int WriteIniSection(const char* section, const CStringArray& keys, const CStringArray& values, const char* file) {
  if (!FileExists(file) || section == nullptr) return 0;
  std::vector<CString> names, texts;
  for (int i = 0; i < keys.GetSize() && i < values.GetSize(); ++i) {
    CString key = keys[i], value = values[i];
    key.Trim();
    value.Trim();
    // Such an entry would not read back as it was: a line break splits it, '=' ends the key early,
    // ';' starts a comment and '[' a section.
    if (key.IsEmpty() || key.FindOneOf("=\r\n") >= 0 || key[0] == ';' || key[0] == '[' || value.FindOneOf("\r\n") >= 0)
      continue;
    size_t at = 0;
    while (at < names.size() && names[at].CompareNoCase(key) != 0) ++at;
    if (at == names.size()) {
      names.push_back(key);
      texts.push_back(value);
    } else {
      // Keys match without regard to case, and the last value wins in the first one's place: A=1,
      // b=2, a=3 become A=3, b=2.
      texts[at] = value;
    }
  }
  std::string lines;
  for (size_t i = 0; i < names.size(); ++i) {
    lines += static_cast<const char*>(names[i]);
    lines += '=';
    lines += static_cast<const char*>(texts[i]);
    lines += '\0';
  }
  lines += '\0';
  // An empty section is not kept as a bare header.
  return WritePrivateProfileSection(section, names.empty() ? nullptr : lines.data(), file) ? 1 : 0;
}

CString MainSettingsFile() { return g_strAppDir + "viDadevi.cfg"; }

int ReadIntList(const char* section, const char* key, CUIntArray* values) {
  CString file = MainSettingsFile();
  if (!FileExists(file) || values == nullptr) return 0;
  char buf[INT_LIST_MAX + 1];
  if (GetPrivateProfileString(section, key, "", buf, sizeof buf, file) == 0) return 0;
  const char* p = buf;
  while (*p != '\0') {
    const char* end = std::strchr(p, ';');
    CString item = end ? CString(p, static_cast<int>(end - p)) : CString(p);
    item.Trim();
    // "5; 7;;9" adds 5, 7 and 9; an item that does not start with a number adds 0.
    if (!item.IsEmpty()) values->Add(static_cast<UINT>(std::strtol(item, nullptr, 10)));
    if (end == nullptr) break;
    p = end + 1;
  }
  return 1;
}

int WriteIntList(const char* section, const char* key, const CUIntArray* values) {
  if (values == nullptr) return 0;
  CString text;
  // Printed as signed, so -1 held as 4294967295 is written as "-1;" and reads back the same. An
  // empty array writes empty text, for which ReadIntList returns 0.
  for (int i = 0; i < values->GetSize(); ++i) text.AppendFormat("%d;", static_cast<int>((*values)[i]));
  return WriteIniString(section, key, text, MainSettingsFile());
}
