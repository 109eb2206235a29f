/*
 * Reads and writes a numbered server list kept in one section of a profile file. The stored count
 * says how many Name, Address and Port keys belong to the list, and a separate index names the
 * current entry. ReadCurrentServer picks out one entry and checks it, while ReadServerList hands
 * over the entries unchecked so they can be edited. WriteServerList collects every change first
 * and passes them on in a single call.
 */
#include "platform/comm/server_list.h"

#include <algorithm>
#include <optional>

#include "platform/afx/profile.h"

namespace {

// Key("Port", 2) gives "Port2"; numbering starts at 0.
std::string Key(const char* name, int i) { return name + std::to_string(i); }

}  // namespace

// out is filled only after all checks have passed, so on false it keeps what the caller had in it.
bool ReadCurrentServer(const std::string& profileFile, const std::string& section, CommServer& out) {
  const char* file = profileFile.c_str();
  const char* sec = section.c_str();
  int count = static_cast<int>(GetPrivateProfileInt(sec, "可选站数", 0, file));
  if (count <= 0) return false;
  int current = static_cast<int>(GetPrivateProfileInt(sec, "当前站", -1, file));
  // An index outside the list falls back to the first entry: with 3 servers, a stored 5 or the
  // default -1 becomes 0.
  if (current < 0 || current >= count) current = 0;
  char host[256] = {};
  GetPrivateProfileString(sec, Key("Address", current).c_str(), "", host, sizeof host, file);
  int port = static_cast<int>(GetPrivateProfileInt(sec, Key("Port", current).c_str(), 0, file));
  // A missing Address or Port key reads as an empty string or 0 and is refused here, and the upper
  // bound makes the narrowing to uint16_t lossless.
  if (host[0] == '\0' || port <= 0 || port > 65535) return false;
  out.index = current;
  out.host = host;
  out.port = static_cast<uint16_t>(port);
  return true;
}

std::vector<ServerListEntry> ReadServerList(const std::string& profileFile, const std::string& section, int* current) {
  const char* file = profileFile.c_str();
  const char* sec = section.c_str();
  // A negative count becomes 0 and a count of 250 becomes 100, so the size of the vector stays
  // bounded whatever the file holds.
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
  // The index is passed on unchecked, so it may be -1 or point past the returned list.
  if (current != nullptr) *current = static_cast<int>(GetPrivateProfileInt(sec, "当前站", -1, file));
  return list;
}

void WriteServerList(const std::string& profileFile, const std::string& section,
                     const std::vector<ServerListEntry>& servers, int current) {
  const char* file = profileFile.c_str();
  const char* sec = section.c_str();
  // The old count must be read before the write replaces it, as it tells which entries are left
  // over.
  const int old = static_cast<int>(GetPrivateProfileInt(sec, "可选站数", 0, file));
  const int count = static_cast<int>(servers.size());
  std::vector<std::pair<std::string, std::optional<std::string>>> keys;
  for (int i = 0; i < count; ++i) {
    const ServerListEntry& s = servers[static_cast<size_t>(i)];
    keys.emplace_back(Key("Name", i), s.name);
    keys.emplace_back(Key("Address", i), s.address);
    keys.emplace_back(Key("Port", i), std::to_string(s.port));
  }
  // A key paired with nullopt is to be removed: going from 5 servers to 3 drops the three keys of
  // entries 3 and 4. The cap keeps a huge stored count from producing a huge run of removals.
  for (int i = count; i < std::min(old, kMaxListedServers); ++i) {
    for (const char* name : {"Name", "Address", "Port"}) keys.emplace_back(Key(name, i), std::nullopt);
  }
  keys.emplace_back("可选站数", std::to_string(count));
  keys.emplace_back("当前站", std::to_string(current));
  // One write of the file: a kill leaves the old list or the new one.
  WritePrivateProfileKeys(sec, keys, file);
}
