#include "pages/title_sets.h"

#include <cstring>
#include <vector>

#include "platform/afx/profile.h"

CStringArray g_titleSetNames;
CStringArray g_titleSetFields;

const char kTitleSetSection[] = "抬头";

void LoadTitleSets(const char* settingsFile) {
  g_titleSetNames.RemoveAll();
  g_titleSetFields.RemoveAll();
  std::vector<char> list(32 * 1024);
  DWORD n = GetPrivateProfileSection(kTitleSetSection, list.data(), static_cast<DWORD>(list.size()), settingsFile);
  for (const char* entry = list.data(); entry < list.data() + n && *entry != '\0'; entry += std::strlen(entry) + 1) {
    const char* eq = std::strchr(entry, '=');
    if (eq == nullptr || eq == entry) continue;
    CString name(entry, static_cast<int>(eq - entry));
    name.Trim();
    CString fields(eq + 1);
    fields.Trim();
    g_titleSetNames.Add(name);
    g_titleSetFields.Add(fields);
  }
}
