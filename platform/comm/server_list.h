// Reads the current quote server of a profile section (当前站, Address%d, Port%d, 可选站数).
#pragma once

#include <cstdint>
#include <string>

struct CommServer {
  int index = -1;
  std::string host;
  uint16_t port = 0;
};

// The section's current server; when 当前站 is not a listed server, server 0. False when the file
// or section is missing, the list is empty, or the chosen entry has no address or a port outside 1..65535.
bool ReadCurrentServer(const std::string& profileFile, const std::string& section, CommServer& out);
