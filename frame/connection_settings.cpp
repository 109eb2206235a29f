#include "frame/connection_settings.h"

#include <cstdio>
#include <string>

#include "platform/afx/profile.h"
#include "core/app_paths.h"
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

}  // namespace

void ReadProxySettings() {
  g_nProxyType = static_cast<int32_t>(GetPrivateProfileInt("ProxySet", "Used", 0, g_strProfile));
  g_strProxyHost = ReadText("ProxySet", "Address").c_str();
  g_nProxyPort = static_cast<int32_t>(GetPrivateProfileInt("ProxySet", "port", 0, g_strProfile));
  g_strProxyUser = ReadText("ProxySet", "ID").c_str();
  g_strProxyPwd = ReadText("ProxySet", "PWD").c_str();
  g_strSvrDynIP = ReadText("ProxySet", "SvrDynIP").c_str();
}

void ReadServerRelations() {
  g_nQuoteServers = static_cast<int>(GetPrivateProfileInt(QUOTE_SECTION, "可选站数", 0, g_strProfile));
  int servers = g_nQuoteServers < 0 ? 0 : g_nQuoteServers > 0xFFFE ? 0xFFFE : g_nQuoteServers;
  g_relatedServers.assign(static_cast<size_t>(servers), 0xFFFF);
  int pairs = static_cast<int>(GetPrivateProfileInt("SvrRelate", "RelateCnt", 0, g_strProfile));
  int64_t limit = static_cast<int64_t>(servers) * servers;
  for (int i = 0; i < pairs && i < limit; ++i) {
    std::string pair = ReadText("SvrRelate", std::to_string(i).c_str());
    unsigned a = 0, b = 0;
    if (std::sscanf(pair.c_str(), "%u %u", &a, &b) != 2) continue;
    if (a >= static_cast<unsigned>(servers) || b >= static_cast<unsigned>(servers)) continue;
    g_relatedServers[a] = static_cast<uint16_t>(b);
    g_relatedServers[b] = static_cast<uint16_t>(a);
  }
}
