// The CTP session of one account: its API object, flow folder, fronts and callback object.
#pragma once

#include <string>
#include <vector>

#include "platform/ctp/trader_api.h"
#include "trade/session/sfit_spi.h"

// The flow files the API keeps in an account's flow folder.
extern const char* const SFIT_FLOW_FILES[5];

// The flow folder of an account: DiDerav2/ then the account id and a separator.
std::string SfitFlowFolder(const char* tradeDir2, uint16_t accountId);

// Each address as registered: with " sock4://user:password@host:port" (or sock5) when the proxy
// setting is SOCKS; an HTTP proxy is not used by CTP. The result holds the proxy password: wipe it.
std::vector<std::string> SfitFrontAddresses(const std::vector<std::string>& fronts);

struct SfitSessionSetup {
  std::vector<std::string> fronts;  // "tcp://host:port"
  bool nameServer = false;          // the server's address field is "Fens"
  std::string authCode;
  std::string flowRoot;             // DiDerav2/ by default
  bool clearFlow = false;           // the login dialog asked for an empty flow
  SfitTimings timings;
};

class CSfitSession {
 public:
  CSfitSession(const SfitAccountBlock& account, const SfitSessionSetup& setup, SfitPanel* panel);
  virtual ~CSfitSession();
  CSfitSession(const CSfitSession&) = delete;
  CSfitSession& operator=(const CSfitSession&) = delete;

  CSfitTraderSpi* Spi() { return m_pSpi; }
  const std::string& FlowFolder() const { return m_strFlowFolder; }

 private:
  CThostFtdcTraderApi* m_pApi = nullptr;
  CSfitTraderSpi* m_pSpi = nullptr;
  std::string m_strFlowFolder;
};
