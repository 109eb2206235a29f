// The profile (INI) engine over any file: every section, key list, value and integer is read, also
// into buffers too small for it; then one key is written and must read back as written while every
// other key keeps its value.
#include <strings.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fuzz_input.h"
#include "platform/afx/atomic_file.h"
#include "platform/afx/profile.h"

namespace {

std::string g_file;

// The strings of a double-NUL list of n bytes.
std::vector<std::string> List(const char* buf, DWORD n) {
  std::vector<std::string> out;
  for (DWORD i = 0; i < n;) {
    std::string s(buf + i);
    i += static_cast<DWORD>(s.size()) + 1;
    out.push_back(std::move(s));
  }
  return out;
}

std::string Value(const char* section, const char* key) {
  char buf[4096];
  DWORD n = GetPrivateProfileString(section, key, "", buf, sizeof buf, g_file.c_str());
  FUZZ_CHECK(n < sizeof buf && buf[n] == '\0');
  return std::string(buf, n);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_file = FuzzTempDir() + "/fuzz.ini";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FUZZ_CHECK(WriteFileAtomic(g_file, data, size));
  char names[8192];
  DWORD n = GetPrivateProfileSectionNames(names, sizeof names, g_file.c_str());
  FUZZ_CHECK(n < sizeof names);
  std::vector<std::string> sections = List(names, n);
  std::vector<std::vector<std::pair<std::string, std::string>>> values;
  for (const std::string& section : sections) {
    char keys[8192], lines[8192], tiny[5];
    DWORD k = GetPrivateProfileString(section.c_str(), nullptr, "", keys, sizeof keys, g_file.c_str());
    FUZZ_CHECK(k < sizeof keys);
    GetPrivateProfileSection(section.c_str(), lines, sizeof lines, g_file.c_str());
    GetPrivateProfileSection(section.c_str(), tiny, sizeof tiny, g_file.c_str());
    GetPrivateProfileString(section.c_str(), nullptr, "", tiny, sizeof tiny, g_file.c_str());
    values.emplace_back();
    for (const std::string& key : List(keys, k)) {
      values.back().emplace_back(key, Value(section.c_str(), key.c_str()));
      // Cut reads of the first few keys only: each read looks at the file again.
      if (values.back().size() > 4) continue;
      for (DWORD cut = 1; cut <= 3; ++cut) {
        DWORD c = GetPrivateProfileString(section.c_str(), key.c_str(), "", tiny, cut, g_file.c_str());
        FUZZ_CHECK(c < cut && tiny[c] == '\0');
      }
      GetPrivateProfileInt(section.c_str(), key.c_str(), -7, g_file.c_str());
    }
  }
  GetPrivateProfileSectionNames(names, 3, g_file.c_str());

  const std::string section = sections.empty() ? "Fuzz" : sections[0];
  if (WritePrivateProfileString(section.c_str(), "FuzzKey", "fuzz value", g_file.c_str())) {
    FUZZ_CHECK(Value(section.c_str(), "FuzzKey") == "fuzz value");
    for (size_t s = 0; s < sections.size(); ++s)
      for (const auto& [key, value] : values[s]) {
        // The first of two sections of one name is the one read; a key written there may shadow others.
        if (s > 0 && sections[s] == sections[0]) continue;
        if (s == 0 && strcasecmp(key.c_str(), "FuzzKey") == 0) continue;
        FUZZ_CHECK(Value(sections[s].c_str(), key.c_str()) == value);
      }
  }
  // A new file of the same size and time would look unchanged; gone, it leaves the engine's cache.
  unlink(g_file.c_str());
  GetPrivateProfileInt("x", "y", 0, g_file.c_str());
  return 0;
}
