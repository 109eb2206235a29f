// What a CTP session hands to the trade panel; every call runs on the session's API thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/afx/types.h"
#include "platform/ctp/trader_fields.h"

// Operations of CSfitTraderSpi::CheckRspInfo and ShowSfitError.
constexpr int SFIT_OP_OTHER = 0;
constexpr int SFIT_OP_LOGIN = 1;
constexpr int SFIT_OP_CONFIRM = 2;
constexpr int SFIT_OP_SILENT = 3;
constexpr int SFIT_OP_CANCEL = 4;
constexpr int SFIT_OP_SETTLEMENT = 16;
constexpr int SFIT_OP_INVESTOR = 17;
constexpr int SFIT_OP_TRADING_CODE = 18;
constexpr int SFIT_OP_FUNDS = 19;
constexpr int SFIT_OP_POSITION = 20;
constexpr int SFIT_OP_MARGIN = 22;
constexpr int SFIT_OP_ORDER = 23;
constexpr int SFIT_OP_TRADE = 24;
constexpr int SFIT_OP_NOTICE = 25;
constexpr int SFIT_OP_PASSWORD = 26;
constexpr int SFIT_OP_FUND_PASSWORD = 27;
constexpr int SFIT_OP_TRADING_NOTICE = 35;
constexpr int SFIT_OP_CONTRACT_BANK = 29;
constexpr int SFIT_OP_BANK_BALANCE = 30;
constexpr int SFIT_OP_TRANSFER_LIST = 31;
constexpr int SFIT_OP_BANK_TO_FUTURE = 32;
constexpr int SFIT_OP_FUTURE_TO_BANK = 33;
constexpr int SFIT_OP_ACCOUNT_REGISTER = 34;

// The account menu's trade-password command, posted when the login asks for a new password.
constexpr UINT ID_ACCOUNT_TRADE_PASSWORD = 35375;

// The panel side of a CTP session. Defaults do nothing (OnCtpLogin accepts); the panel overrides
// what it keeps. Calls come from the API thread: anything visible must be posted.
class SfitPanel {
 public:
  virtual ~SfitPanel() = default;

  // UM_TRADE_NOTIFY with a TN_* code, posted to the panel's window.
  virtual void Notify(WPARAM /*code*/, LPARAM /*lParam*/) {}
  // WM_COMMAND to the panel's window.
  virtual void PostCommand(UINT /*id*/) {}
  // The login wait dialog's step text, when it waits for this account.
  virtual void ShowLoginStep(uint8_t /*broker*/, const char* /*userId*/, const char* /*text*/) {}

  // False when the account's login failed meanwhile; `front` is the loggable front address.
  virtual bool OnCtpLogin(uint8_t /*broker*/, const char* /*userId*/, int32_t /*tradingDay*/, bool /*relogin*/,
                          const char* /*front*/) {
    return true;
  }
  virtual void ShowSfitError(uint8_t /*broker*/, const char* /*userId*/, int /*operation*/, int /*errorId*/,
                             const char* /*errorMsg*/) {}
  // The statement of a login, to show and confirm; empty statements never come here.
  virtual void OnSfitStatement(uint8_t /*broker*/, const char* /*userId*/, std::string /*text*/) {}
  // TN_NOTICE or TN_TRADING_NOTICE with its text.
  virtual void OnSfitNotice(WPARAM /*code*/, std::string /*text*/) {}
  // The margin monitoring centre's query string (UM_UI_REQUEST 16 to the main window).
  virtual void OnSfitCfmmcQuery(std::string /*query*/) {}

  virtual void SetAccountName(uint8_t, const char*, const CThostFtdcInvestorField&) {}
  virtual void SetAccountFunds(uint8_t, const char*, const CThostFtdcTradingAccountField&) {}
  virtual void SetTradingCodes(uint8_t, const char*, const CThostFtdcTradingCodeField&) {}
  virtual void SetSfitMarginRate(uint8_t, const char*, const CThostFtdcInstrumentMarginRateField&) {}
  // record nullptr for an empty answer; counter 0 for the first record of an answer.
  virtual void SfitRspQryInvestorPosition(uint8_t, const char*, const CThostFtdcInvestorPositionField*,
                                          int /*counter*/) {}
  // index -1 for a pushed (or replayed) return, else its place in a query answer.
  virtual void SfitRtnOrder(uint8_t, const char*, const CThostFtdcOrderField&, int /*index*/) {}
  virtual void SfitRtnTrade(uint8_t, const char*, const CThostFtdcTradeField&, int /*index*/) {}
  virtual void OnSfitInstrumentStatus(const CThostFtdcInstrumentStatusField&, int64_t /*loginTime*/,
                                      int32_t /*tradingDay*/) {}
  // An insert that never reached the front, or that it refused: the order with that reference,
  // FrontID and SessionID fails; reason nullptr when none was given.
  virtual void OnSfitSendFailed(uint8_t, const char*, int32_t /*orderRef*/, int32_t /*frontId*/,
                                int32_t /*sessionId*/, const char* /*reason*/) {}
  // A line of the bank transfers for the message ring (a refused send, a result left unknown).
  virtual void OnSfitBankMessage(uint8_t, const char* /*userId*/, const char* /*text*/) {}
  // An exercise record's return; true when it brought a new result.
  virtual bool SfitRtnExecOrder(uint8_t, const char*, const CThostFtdcExecOrderField&) { return false; }
  // One record of the self-close answer, nullptr for an empty answer; counter 0 for the first.
  virtual void SfitRspQryOptionSelfClose(uint8_t, const char*, const CThostFtdcOptionSelfCloseField*,
                                         int /*counter*/) {}
  // A line of the option commands for the ring: red when alert, else black; both beep.
  virtual void OnSfitOptionMessage(uint8_t, const char*, const std::string& /*text*/, bool /*alert*/) {}
};
