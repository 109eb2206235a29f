/*
 * Loads the proxy settings and the server pairings from the profile into globals, and converts the
 * proxy password between its plain and stored forms. ReadProxySettings passes the stored password
 * through OpenProxyPassword, which undoes SealProxyPassword. ReadServerRelations sizes
 * g_relatedServers before it fills in pairs. Counts taken from the profile are capped first, so a
 * damaged number cannot cause a huge allocation or loop.
 */
#include "frame/connection_settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/afx/path.h"
#include "platform/afx/profile.h"
#include "platform/comm/server_list.h"
#include "core/app_paths.h"
#include "core/ini_helpers.h"
#include "core/quote_session.h"
#include "platform/comm/protected_store.h"
#include "platform/net/proxy_handshake.h"

CString g_strSvrDynIP;
int g_nQuoteServers = 0;

namespace {

// A sealed PWD starts with this mark; an older plain password never does in practice, and one that
// did would only read as a password that does not open.
constexpr char kSealedMark[] = "sealed:";
constexpr char kProxyPurpose[] = "proxy password";

// Takes lower-case digits only, as SealProxyPassword writes them; with any other character the
// stored password does not open.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string ReadText(const char* section, const char* key) {
  // Sealed text takes two characters per byte after the seven of the mark, so 1023 characters hold
  // 508 sealed bytes.
  char buf[1024] = {};  // room for a sealed password
  GetPrivateProfileString(section, key, "", buf, sizeof buf, g_strProfile);
  return buf;
}

// A count read from the profile, cut to the keys its section holds: no more entries can follow it.
int CountCappedByKeys(const char* section, const char* key) {
  int count = static_cast<int>(GetPrivateProfileInt(section, key, 0, g_strProfile));
  CStringArray keys;
  ReadIniSectionKeys(section, &keys, g_strProfile);
  // A count of 5000 in a section with 12 keys becomes 12, and a negative one becomes 0.
  return std::clamp(count, 0, static_cast<int>(keys.GetSize()));
}

}  // namespace

void ReadProxySettings() {
  g_nProxyType = static_cast<int32_t>(GetPrivateProfileInt("ProxySet", "Used", 0, g_strProfile));
  g_strProxyHost = ReadText("ProxySet", "Address").c_str();
  g_nProxyPort = static_cast<int32_t>(GetPrivateProfileInt("ProxySet", "port", 0, g_strProfile));
  g_strProxyUser = ReadText("ProxySet", "ID").c_str();
  g_strProxyPwd = OpenProxyPassword(ReadText("ProxySet", "PWD").c_str());
  g_strSvrDynIP = ReadText("ProxySet", "SvrDynIP").c_str();
}

CString SealProxyPassword(const CString& plain) {
  std::string sealed;
  if (plain.IsEmpty() || !ProtectData(static_cast<const char*>(plain), kProxyPurpose, sealed)) return CString();
  static const char kHex[] = "0123456789abcdef";
  std::string text = kSealedMark;
  // Two digits per byte, high half first: 0x3f appends "3f". The unsigned type keeps bytes above
  // 0x7f from giving a negative index into kHex.
  for (unsigned char c : sealed) {
    text += kHex[c >> 4];
    text += kHex[c & 15];
  }
  return CString(text.c_str());
}

CString OpenProxyPassword(const CString& stored) {
  const std::string text = static_cast<const char*>(stored);
  const size_t mark = std::strlen(kSealedMark);
  if (text.compare(0, mark, kSealedMark) != 0) return stored;
  std::string sealed, plain;
  for (size_t i = mark; i + 1 < text.size(); i += 2) {
    const int hi = HexValue(text[i]), lo = HexValue(text[i + 1]);
    if (hi < 0 || lo < 0) return CString();
    sealed += static_cast<char>(hi << 4 | lo);
  }
  // The loop steps over whole pairs and would ignore a lone last digit, so an odd length is
  // refused here.
  if ((text.size() - mark) % 2 != 0 || !UnprotectData(sealed, kProxyPurpose, plain)) return CString();
  return CString(plain.c_str());
}

CString DamagedServerListText(const char* profile) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(ResolvePath(profile), ec) || WasProfileRefused(profile)) return CString();
  for (const ServerListEntry& s : ReadServerList(profile, QUOTE_SECTION, nullptr))
    if (!s.address.empty() && s.port > 0 && s.port <= 65535) return CString();
  return CString("配置文件 ") + std::filesystem::path(profile).filename().string().c_str() + " 已损坏: 没有可用的行情主站";
}

void ReadServerRelations() {
  // With at most 0xFFFE servers the highest index is 0xFFFD, so 0xFFFF can stand for "none"
  // without naming a real server.
  const int servers = std::min(CountCappedByKeys(QUOTE_SECTION, "可选站数"), 0xFFFE);
  g_nQuoteServers = servers;
  g_relatedServers.assign(static_cast<size_t>(servers), 0xFFFF);
  // Each pair relates two servers, so more pairs than servers say nothing new.
  int pairs = std::min(CountCappedByKeys("SvrRelate", "RelateCnt"), servers);
  for (int i = 0; i < pairs; ++i) {
    std::string pair = ReadText("SvrRelate", std::to_string(i).c_str());
    unsigned a = 0, b = 0;
    if (std::sscanf(pair.c_str(), "%u %u", &a, &b) != 2) continue;
    if (a >= static_cast<unsigned>(servers) || b >= static_cast<unsigned>(servers)) continue;
    // A later pair overwrites an earlier one: "0 1" followed by "1 2" leaves 0 linked to 1, 1 to 2
    // and 2 to 1.
    g_relatedServers[a] = static_cast<uint16_t>(b);
    g_relatedServers[b] = static_cast<uint16_t>(a);
  }
}
