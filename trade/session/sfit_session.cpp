#include "trade/session/sfit_session.h"

#include <cstdio>
#include <filesystem>

#include "core/app_paths.h"
#include "core/common_utils.h"
#include "platform/ctp/ctp_wire.h"
#include "platform/ctp/front_address.h"
#include "platform/net/proxy_handshake.h"
#include "platform/afx/wipe.h"

const char* const SFIT_FLOW_FILES[5] = {"DialogRsp.con", "Private.con", "Public.con", "QueryRsp.con",
                                        "TradingDay.con"};

std::string SfitFlowFolder(const char* tradeDir2, uint16_t accountId) {
  std::string folder = tradeDir2 ? tradeDir2 : "";
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder + std::to_string(accountId) + "/";
}

std::vector<std::string> SfitFrontAddresses(const std::vector<std::string>& fronts) {
  std::string suffix;
  if (g_nProxyType == PROXY_SOCKS4 || g_nProxyType == PROXY_SOCKS5) {
    char text[400];
    std::snprintf(text, sizeof text, " sock%c://%s:%s@%s:%d", g_nProxyType == PROXY_SOCKS4 ? '4' : '5',
                  static_cast<const char*>(g_strProxyUser), static_cast<const char*>(g_strProxyPwd),
                  static_cast<const char*>(g_strProxyHost), g_nProxyPort);
    suffix = text;
    WipeBytes(text, sizeof text);
  } else if (g_nProxyType == PROXY_HTTP10 || g_nProxyType == PROXY_HTTP11) {
    static bool told = false;
    if (!told) WriteLog("CTP交易不经过HTTP代理, 直接连接前置");
    told = true;
  }
  std::vector<std::string> out;
  for (const std::string& front : fronts) out.push_back(front + suffix);
  WipeSecret(suffix);
  return out;
}

CSfitSession::CSfitSession(const SfitAccountBlock& account, const SfitSessionSetup& setup, SfitPanel* panel) {
  m_strFlowFolder =
      SfitFlowFolder(setup.flowRoot.empty() ? static_cast<const char*>(g_strTradeDir2) : setup.flowRoot.c_str(),
                     account.accountId);
  std::error_code ec;
  std::filesystem::create_directories(m_strFlowFolder, ec);
  if (setup.clearFlow)
    for (const char* name : SFIT_FLOW_FILES) std::filesystem::remove(m_strFlowFolder + name, ec);

  m_pApi = CThostFtdcTraderApi::CreateFtdcTraderApi(m_strFlowFolder.c_str());
  SfitAccountBlock block = account;
  if (block.front.empty() && !setup.fronts.empty()) {
    ctp::FrontAddress parsed;
    if (ctp::ParseFrontAddress(setup.fronts.front().c_str(), &parsed)) block.front = parsed.Loggable();
  }
  m_pSpi = new CSfitTraderSpi(m_pApi, block, setup.authCode.c_str(), panel, setup.timings);
  WipeSecret(block.password);
  WipeSecret(block.oneTimePassword);
  m_pApi->RegisterSpi(m_pSpi);
  m_pApi->SubscribePublicTopic(THOST_TERT_RESUME);
  m_pApi->SubscribePrivateTopic(THOST_TERT_RESUME);
  std::vector<std::string> addresses = SfitFrontAddresses(setup.fronts);
  if (setup.nameServer) {
    CThostFtdcFensUserInfoField fens{};
    ctp::PutField(fens.BrokerID, account.brokerId.c_str());
    ctp::PutField(fens.UserID, account.userId.c_str());
    fens.LoginMode = '0';
    m_pApi->RegisterFensUserInfo(&fens);
    for (std::string& a : addresses) m_pApi->RegisterNameServer(a.data());
  } else {
    for (std::string& a : addresses) m_pApi->RegisterFront(a.data());
  }
  for (std::string& a : addresses) WipeSecret(a);
  m_pApi->Init();
}

CSfitSession::~CSfitSession() {
  m_pSpi->SetDeleting();
  m_pApi->Release();
  delete m_pSpi;
}
