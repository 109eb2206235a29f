#include "frame/connection_settings.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/afx/path.h"
#include "platform/afx/profile.h"
#include "platform/comm/server_list.h"
#include "core/app_paths.h"
#include "core/ini_helpers.h"
#include "core/quote_session.h"
#include "platform/net/proxy_handshake.h"

CString g_strSvrDynIP;
int g_nQuoteServers = 0;

namespace {

std::string ReadText(const char* section, const char* key) {
  char buf[260] = {};
  GetPrivateProfileString(section, key, "", buf, sizeof buf, g_strProfile);
  return buf;
}

// A count read from the profile, cut to the keys its section holds: no more entries can follow it.
int CountCappedByKeys(const char* section, const char* key) {
  int count = static_cast<int>(GetPrivateProfileInt(section, key, 0, g_strProfile));
  CStringArray keys;
  ReadIniSectionKeys(section, &keys, g_strProfile);
  return std::clamp(count, 0, static_cast<int>(keys.GetSize()));
}

}  // namespace

void ReadProxySettings() {
  g_nProxyType = static_cast<int32_t>(GetPrivateProfileInt("ProxySet", "Used", 0, g_strProfile));
  g_strProxyHost = ReadText("ProxySet", "Address").c_str();
  g_nProxyPort = static_cast<int32_t>(GetPrivateProfileInt("ProxySet", "port", 0, g_strProfile));
  g_strProxyUser = ReadText("ProxySet", "ID").c_str();
  g_strProxyPwd = ReadText("ProxySet", "PWD").c_str();
  g_strSvrDynIP = ReadText("ProxySet", "SvrDynIP").c_str();
}

CString DamagedServerListText(const char* profile) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(ResolvePath(profile), ec) || WasProfileRefused(profile)) return CString();
  for (const ServerListEntry& s : ReadServerList(profile, QUOTE_SECTION, nullptr))
    if (!s.address.empty() && s.port > 0 && s.port <= 65535) return CString();
  return CString("配置文件 ") + std::filesystem::path(profile).filename().string().c_str() + " 已损坏: 没有可用的行情主站";
}

void ReadServerRelations() {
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
    g_relatedServers[a] = static_cast<uint16_t>(b);
    g_relatedServers[b] = static_cast<uint16_t>(a);
  }
}
