#include "platform/comm/server_list.h"

#include "platform/afx/profile.h"

bool ReadCurrentServer(const std::string& profileFile, const std::string& section, CommServer& out) {
  const char* file = profileFile.c_str();
  const char* sec = section.c_str();
  int count = static_cast<int>(GetPrivateProfileInt(sec, "可选站数", 0, file));
  if (count <= 0) return false;
  int current = static_cast<int>(GetPrivateProfileInt(sec, "当前站", -1, file));
  if (current < 0 || current >= count) current = 0;
  std::string n = std::to_string(current);
  char host[256] = {};
  GetPrivateProfileString(sec, ("Address" + n).c_str(), "", host, sizeof host, file);
  int port = static_cast<int>(GetPrivateProfileInt(sec, ("Port" + n).c_str(), 0, file));
  if (host[0] == '\0' || port <= 0 || port > 65535) return false;
  out.index = current;
  out.host = host;
  out.port = static_cast<uint16_t>(port);
  return true;
}
