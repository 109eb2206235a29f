/*
 * Gives each message name a number in the registered range; names that differ only in case share
 * one. A hash picks the first candidate and a clash moves on to the next free number, wrapping at
 * the end. The maps by name and by number are filled together under g_mutex, and entries are never
 * removed.
 */
#include "platform/ui/message.h"

#include <cctype>
#include <map>
#include <mutex>
#include <string>

namespace {

std::mutex g_mutex;
std::map<std::string, UINT>& ByName() {
  static std::map<std::string, UINT> names;
  return names;
}
std::map<UINT, std::string>& ByNumber() {
  static std::map<UINT, std::string> numbers;
  return numbers;
}

// FNV-1a over the lower-cased name, so a name's number does not depend on registration order.
UINT HomeSlot(const std::string& key) {
  uint32_t h = 2166136261u;
  for (unsigned char c : key) {
    h ^= c;
    h *= 16777619u;
  }
  return kFirstRegisteredMessage + h % (kLastRegisteredMessage - kFirstRegisteredMessage + 1);
}

}  // namespace

UINT RegisterWindowMessage(LPCSTR name) {
  if (name == nullptr || *name == '\0') return 0;
  std::string key;
  for (const char* p = name; *p; ++p) key.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*p))));
  std::lock_guard<std::mutex> lock(g_mutex);
  auto found = ByName().find(key);
  if (found != ByName().end()) return found->second;
  const UINT span = kLastRegisteredMessage - kFirstRegisteredMessage + 1;
  // The search below ends only at a free number, so a full range has to answer 0 first.
  if (ByNumber().size() >= span) return 0;
  UINT n = HomeSlot(key);
  while (ByNumber().count(n)) n = n == kLastRegisteredMessage ? kFirstRegisteredMessage : n + 1;
  ByName().emplace(key, n);
  ByNumber().emplace(n, key);
  return n;
}
