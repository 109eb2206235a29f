#include "platform/comm/server_list.h"

#include "platform/afx/atomic_file.h"

#include <cctype>
#include <cstdlib>
#include <map>

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// The keys of one section, names lower-cased (ASCII only, so GBK bytes compare exactly); the first
// occurrence of a key wins, as in the Windows profile functions.
bool ReadSection(const std::string& file, const std::string& section, std::map<std::string, std::string>& keys) {
  std::string text;
  if (!ReadWholeFile(file, text)) return false;
  const std::string want = Lower(section);
  bool inSection = false, found = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = Trim(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      size_t close = line.find(']');
      inSection = close != std::string::npos && Lower(Trim(line.substr(1, close - 1))) == want;
      found = found || inSection;
      continue;
    }
    size_t eq = line.find('=');
    if (!inSection || eq == std::string::npos) continue;
    keys.emplace(Lower(Trim(line.substr(0, eq))), Trim(line.substr(eq + 1)));
  }
  return found;
}

long ToInt(const std::map<std::string, std::string>& keys, const std::string& key, long fallback) {
  auto it = keys.find(Lower(key));
  if (it == keys.end()) return fallback;
  char* end = nullptr;
  long v = std::strtol(it->second.c_str(), &end, 10);
  return end == it->second.c_str() ? fallback : v;
}

}  // namespace

bool ReadCurrentServer(const std::string& profileFile, const std::string& section, CommServer& out) {
  std::map<std::string, std::string> keys;
  if (!ReadSection(profileFile, section, keys)) return false;
  long count = ToInt(keys, "可选站数", 0);
  if (count <= 0) return false;
  long current = ToInt(keys, "当前站", -1);
  if (current < 0 || current >= count) current = 0;
  std::string n = std::to_string(current);
  auto host = keys.find(Lower("Address" + n));
  long port = ToInt(keys, "Port" + n, 0);
  if (host == keys.end() || host->second.empty() || port <= 0 || port > 65535) return false;
  out.index = static_cast<int>(current);
  out.host = host->second;
  out.port = static_cast<uint16_t>(port);
  return true;
}
