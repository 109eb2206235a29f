// The CTP trader API on our own wire: one API object per account, its callbacks on the object's thread.
#pragma once

#include <cstdint>

#include "platform/ctp/trader_fields.h"

enum THOST_TE_RESUME_TYPE { THOST_TERT_RESUME = 1 };

// Every callback runs on the API object's own thread, one at a time; a default does nothing.
class CThostFtdcTraderSpi {
 public:
  virtual ~CThostFtdcTraderSpi() = default;

  virtual void OnFrontConnected() {}
  // nReason: 0x1001 read failed, 0x1002 write failed, 0x2001 heartbeat missed, 0x2003 bad frame.
  virtual void OnFrontDisconnected(int /*nReason*/) {}
  virtual void OnHeartBeatWarning(int /*nTimeLapse*/) {}

  virtual void OnRspAuthenticate(CThostFtdcRspAuthenticateField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspUserLogin(CThostFtdcRspUserLoginField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspQrySettlementInfo(CThostFtdcSettlementInfoField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField*, CThostFtdcRspInfoField*, int,
                                          bool) {}
  virtual void OnRspQryInvestor(CThostFtdcInvestorField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspQryTradingCode(CThostFtdcTradingCodeField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspQryTradingAccount(CThostFtdcTradingAccountField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspQryInvestorPosition(CThostFtdcInvestorPositionField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspQryInstrumentMarginRate(CThostFtdcInstrumentMarginRateField*, CThostFtdcRspInfoField*, int,
                                            bool) {}
  virtual void OnRspQryOrder(CThostFtdcOrderField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspQryTrade(CThostFtdcTradeField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspQryNotice(CThostFtdcNoticeField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspQryTradingNotice(CThostFtdcTradingNoticeInfoField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspQueryCFMMCTradingAccountToken(CThostFtdcQueryCFMMCTradingAccountTokenField*,
                                                  CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspOrderInsert(CThostFtdcInputOrderField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspOrderAction(CThostFtdcInputOrderActionField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspExecOrderInsert(CThostFtdcInputExecOrderField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspExecOrderAction(CThostFtdcInputExecOrderActionField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspForQuoteInsert(CThostFtdcInputForQuoteField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspOptionSelfCloseInsert(CThostFtdcInputOptionSelfCloseField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspOptionSelfCloseAction(CThostFtdcInputOptionSelfCloseActionField*, CThostFtdcRspInfoField*, int,
                                          bool) {}
  virtual void OnRspQryOptionSelfClose(CThostFtdcOptionSelfCloseField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspQryContractBank(CThostFtdcContractBankField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspQryAccountregister(CThostFtdcAccountregisterField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspQueryBankAccountMoneyByFuture(CThostFtdcReqQueryAccountField*, CThostFtdcRspInfoField*, int,
                                                  bool) {}
  virtual void OnRspQryTransferSerial(CThostFtdcTransferSerialField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspFromBankToFutureByFuture(CThostFtdcReqTransferField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspFromFutureToBankByFuture(CThostFtdcReqTransferField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspUserPasswordUpdate(CThostFtdcUserPasswordUpdateField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspTradingAccountPasswordUpdate(CThostFtdcTradingAccountPasswordUpdateField*, CThostFtdcRspInfoField*,
                                                 int, bool) {}
  virtual void OnRspError(CThostFtdcRspInfoField*, int, bool) {}

  virtual void OnRtnOrder(CThostFtdcOrderField*) {}
  virtual void OnRtnTrade(CThostFtdcTradeField*) {}
  virtual void OnRtnInstrumentStatus(CThostFtdcInstrumentStatusField*) {}
  virtual void OnRtnTradingNotice(CThostFtdcTradingNoticeInfoField*) {}
  virtual void OnRtnCFMMCTradingAccountToken(CThostFtdcCFMMCTradingAccountTokenField*) {}
  virtual void OnRtnExecOrder(CThostFtdcExecOrderField*) {}
  virtual void OnRtnOptionSelfClose(CThostFtdcOptionSelfCloseField*) {}
  virtual void OnRtnQueryBankBalanceByFuture(CThostFtdcNotifyQueryAccountField*) {}
  virtual void OnRtnFromBankToFutureByFuture(CThostFtdcRspTransferField*) {}
  virtual void OnRtnFromFutureToBankByFuture(CThostFtdcRspTransferField*) {}
};

// What an API object allows itself; read once by CreateFtdcTraderApi.
struct CtpApiSettings {
  int maxUnanswered = 32;         // requests sent and not yet answered; more returns -2
  int queriesPerSecond = 1;       // queries within any second; more returns -3
  int connectTimeoutMs = 5000;    // TCP connect, proxy steps and the front's hello
  int reconnectDelayMs = 3000;    // rest between a drop and the next attempt
  int heartbeatMs = 10000;        // a quiet link sends a heartbeat this often
  int heartbeatTimeoutMs = 30000; // nothing heard this long ends the link
  int flowSaveMs = 1000;          // flow files are written (and synced) at most this often while pushes arrive
};
void SetCtpApiSettings(const CtpApiSettings& settings);

// Req* return 0 sent, -1 not connected, -2 too many unanswered, -3 over the query rate.
class CThostFtdcTraderApi {
 public:
  // pszFlowPath: the folder of the flow files, ending in '/' (or '\', read as '/'), existing.
  static CThostFtdcTraderApi* CreateFtdcTraderApi(const char* pszFlowPath = "");

  // Stops the link and frees the object. Returns when no callback runs or will; called from a
  // callback it returns at once and the object goes when that callback returns.
  virtual void Release() = 0;
  virtual void Init() = 0;
  virtual const char* GetTradingDay() = 0;
  // "tcp://host:port", optionally followed by " sock4://user:password@host:port" or sock5.
  virtual void RegisterFront(char* pszFrontAddress) = 0;
  virtual void RegisterNameServer(char* pszNsAddress) = 0;
  virtual void RegisterFensUserInfo(CThostFtdcFensUserInfoField* pFensUserInfo) = 0;
  virtual void RegisterSpi(CThostFtdcTraderSpi* pSpi) = 0;
  virtual void SubscribePrivateTopic(THOST_TE_RESUME_TYPE nResumeType) = 0;
  virtual void SubscribePublicTopic(THOST_TE_RESUME_TYPE nResumeType) = 0;

  virtual int ReqAuthenticate(CThostFtdcReqAuthenticateField*, int nRequestID) = 0;
  virtual int ReqUserLogin(CThostFtdcReqUserLoginField*, int nRequestID) = 0;
  virtual int ReqQrySettlementInfo(CThostFtdcQrySettlementInfoField*, int nRequestID) = 0;
  virtual int ReqSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField*, int nRequestID) = 0;
  virtual int ReqQryInvestor(CThostFtdcQryInvestorField*, int nRequestID) = 0;
  virtual int ReqQryTradingCode(CThostFtdcQryTradingCodeField*, int nRequestID) = 0;
  virtual int ReqQryTradingAccount(CThostFtdcQryTradingAccountField*, int nRequestID) = 0;
  virtual int ReqQryInvestorPosition(CThostFtdcQryInvestorPositionField*, int nRequestID) = 0;
  virtual int ReqQryInstrumentMarginRate(CThostFtdcQryInstrumentMarginRateField*, int nRequestID) = 0;
  virtual int ReqQryOrder(CThostFtdcQryOrderField*, int nRequestID) = 0;
  virtual int ReqQryTrade(CThostFtdcQryTradeField*, int nRequestID) = 0;
  virtual int ReqQryNotice(CThostFtdcQryNoticeField*, int nRequestID) = 0;
  virtual int ReqQryTradingNotice(CThostFtdcQryTradingNoticeField*, int nRequestID) = 0;
  virtual int ReqQueryCFMMCTradingAccountToken(CThostFtdcQueryCFMMCTradingAccountTokenField*, int nRequestID) = 0;
  virtual int ReqOrderInsert(CThostFtdcInputOrderField*, int nRequestID) = 0;
  virtual int ReqOrderAction(CThostFtdcInputOrderActionField*, int nRequestID) = 0;
  virtual int ReqExecOrderInsert(CThostFtdcInputExecOrderField*, int nRequestID) = 0;
  virtual int ReqExecOrderAction(CThostFtdcInputExecOrderActionField*, int nRequestID) = 0;
  virtual int ReqForQuoteInsert(CThostFtdcInputForQuoteField*, int nRequestID) = 0;
  virtual int ReqOptionSelfCloseInsert(CThostFtdcInputOptionSelfCloseField*, int nRequestID) = 0;
  virtual int ReqOptionSelfCloseAction(CThostFtdcInputOptionSelfCloseActionField*, int nRequestID) = 0;
  virtual int ReqQryOptionSelfClose(CThostFtdcQryOptionSelfCloseField*, int nRequestID) = 0;
  virtual int ReqQryContractBank(CThostFtdcQryContractBankField*, int nRequestID) = 0;
  virtual int ReqQryAccountregister(CThostFtdcQryAccountregisterField*, int nRequestID) = 0;
  virtual int ReqQueryBankAccountMoneyByFuture(CThostFtdcReqQueryAccountField*, int nRequestID) = 0;
  virtual int ReqQryTransferSerial(CThostFtdcQryTransferSerialField*, int nRequestID) = 0;
  virtual int ReqFromBankToFutureByFuture(CThostFtdcReqTransferField*, int nRequestID) = 0;
  virtual int ReqFromFutureToBankByFuture(CThostFtdcReqTransferField*, int nRequestID) = 0;
  // The old password is proven and the new one sent as its verifier; neither crosses the wire.
  virtual int ReqUserPasswordUpdate(CThostFtdcUserPasswordUpdateField*, int nRequestID) = 0;
  // The fund password goes in its fields, as with the bank requests.
  virtual int ReqTradingAccountPasswordUpdate(CThostFtdcTradingAccountPasswordUpdateField*, int nRequestID) = 0;

 protected:
  virtual ~CThostFtdcTraderApi() = default;
};
