#include "platform/comm/server_list.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

#include "platform/afx/profile.h"

namespace {

std::string Key(const char* name, int i) { return name + std::to_string(i); }

// Key names compare as the profile compares them: ASCII letters without case, other bytes exactly.
bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 0x80) {
      if (x != y || i + 1 >= a.size() || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    if (std::tolower(x) != std::tolower(y)) return false;
  }
  return true;
}

}  // namespace

bool ReadCurrentServer(const std::string& profileFile, const std::string& section, CommServer& out) {
  const char* file = profileFile.c_str();
  const char* sec = section.c_str();
  int count = static_cast<int>(GetPrivateProfileInt(sec, "可选站数", 0, file));
  if (count <= 0) return false;
  int current = static_cast<int>(GetPrivateProfileInt(sec, "当前站", -1, file));
  if (current < 0 || current >= count) current = 0;
  char host[256] = {};
  GetPrivateProfileString(sec, Key("Address", current).c_str(), "", host, sizeof host, file);
  int port = static_cast<int>(GetPrivateProfileInt(sec, Key("Port", current).c_str(), 0, file));
  if (host[0] == '\0' || port <= 0 || port > 65535) return false;
  out.index = current;
  out.host = host;
  out.port = static_cast<uint16_t>(port);
  return true;
}

std::vector<ServerListEntry> ReadServerList(const std::string& profileFile, const std::string& section, int* current) {
  const char* file = profileFile.c_str();
  const char* sec = section.c_str();
  const int count = std::clamp(static_cast<int>(GetPrivateProfileInt(sec, "可选站数", 0, file)), 0, kMaxListedServers);
  std::vector<ServerListEntry> list(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    char text[256] = {};
    GetPrivateProfileString(sec, Key("Name", i).c_str(), "", text, sizeof text, file);
    list[static_cast<size_t>(i)].name = text;
    GetPrivateProfileString(sec, Key("Address", i).c_str(), "", text, sizeof text, file);
    list[static_cast<size_t>(i)].address = text;
    list[static_cast<size_t>(i)].port = static_cast<int>(GetPrivateProfileInt(sec, Key("Port", i).c_str(), 0, file));
  }
  if (current != nullptr) *current = static_cast<int>(GetPrivateProfileInt(sec, "当前站", -1, file));
  return list;
}

void WriteServerList(const std::string& profileFile, const std::string& section,
                     const std::vector<ServerListEntry>& servers, int current) {
  const char* file = profileFile.c_str();
  const char* sec = section.c_str();
  const int count = static_cast<int>(servers.size());
  // The new value of a key of the list, or nullopt for a key the list does not own; "" with
  // drop set for an entry past the new end.
  auto listValue = [&](const std::string& key, bool* drop) -> std::optional<std::string> {
    *drop = false;
    if (EqualNoCase(key, "可选站数")) return std::to_string(count);
    if (EqualNoCase(key, "当前站")) return std::to_string(current);
    for (const char* name : {"Name", "Address", "Port"}) {
      const size_t n = std::strlen(name);
      if (key.size() <= n || !EqualNoCase(key.substr(0, n), name)) continue;
      const std::string digits = key.substr(n);
      if (digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
      const int i = std::stoi(digits);
      if (std::to_string(i) != digits) continue;
      if (i >= count) {
        *drop = true;
        return std::string();
      }
      const ServerListEntry& e = servers[static_cast<size_t>(i)];
      return name[0] == 'N' ? e.name : name[0] == 'A' ? e.address : std::to_string(e.port);
    }
    return std::nullopt;
  };
  // The section is written in one profile write, so a kill leaves the old list or the new one.
  std::vector<char> buf(1 << 16);
  while (GetPrivateProfileSection(sec, buf.data(), static_cast<DWORD>(buf.size()), file) >= buf.size() - 2 &&
         buf.size() < (size_t{8} << 20))
    buf.resize(buf.size() * 2);
  std::string lines;
  std::vector<std::string> written;
  for (const char* l = buf.data(); *l; l += std::strlen(l) + 1) {
    const std::string line = l;
    const size_t eq = line.find('=');
    const std::string key = line.substr(0, eq);
    bool drop = false;
    const std::optional<std::string> value = listValue(key, &drop);
    if (drop) continue;
    lines += value ? key + "=" + *value : line;
    lines += '\0';
    if (value) written.push_back(key);
  }
  auto add = [&](const std::string& key) {
    for (const std::string& w : written)
      if (EqualNoCase(w, key)) return;
    bool drop = false;
    lines += key + "=" + *listValue(key, &drop) + '\0';
  };
  for (int i = 0; i < count; ++i)
    for (const char* name : {"Name", "Address", "Port"}) add(Key(name, i));
  add("可选站数");
  add("当前站");
  lines += '\0';
  WritePrivateProfileSection(sec, lines.data(), file);
}
