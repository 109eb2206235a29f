// The server list of a profile section (可选站数, Name%d, Address%d, Port%d, 当前站).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Servers read from a list; a larger 可选站数 is cut to it.
constexpr int kMaxListedServers = 100;

struct CommServer {
  int index = -1;
  std::string host;
  uint16_t port = 0;
};

struct ServerListEntry {
  std::string name;
  std::string address;
  int port = 0;
  bool operator==(const ServerListEntry&) const = default;
};

// The section's current server; when 当前站 is not a listed server, server 0. False when the file
// or section is missing, the list is empty, or the chosen entry has no address or a port outside 1..65535.
bool ReadCurrentServer(const std::string& profileFile, const std::string& section, CommServer& out);

// Every listed entry as it stands (an entry may lack its address or port); current gets 当前站
// (default -1).
std::vector<ServerListEntry> ReadServerList(const std::string& profileFile, const std::string& section, int* current);
// Writes the list and 当前站, and removes the keys of entries past its end, in one write of the file;
// the section's other keys stay where they were.
void WriteServerList(const std::string& profileFile, const std::string& section,
                     const std::vector<ServerListEntry>& servers, int current);
