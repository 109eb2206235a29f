#include "trade/session/sfit_spi.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/app_paths.h"
#include "core/common_utils.h"
#include "core/messages.h"
#include "platform/afx/clock.h"
#include "platform/afx/profile.h"
#include "platform/ctp/ctp_wire.h"
#include "trade/session/sfit_convert.h"
#include "platform/afx/wipe.h"

std::atomic<int32_t> g_nCtpTradingDay{0};
std::atomic<int64_t> g_timeTradingDay{0};
bool g_bGroupImported = false;

const char* const SFIT_APP_ID = "shuohe_terminal_1.0";
const char* const SFIT_PRODUCT_INFO = "SHUOHE";

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;
using ctp::PutField;

constexpr size_t kMarginQueueMax = 4096;
constexpr size_t kHeldOrdersMax = 256;
constexpr size_t kNoticeCap = 64 << 10;
constexpr size_t kNoticeMinLength = 5;
constexpr size_t kTradingNoticeLineWidth = 498;
constexpr size_t kNoticeBlockSize = 600;
constexpr int kOrderRefRememberedStep = 100;

// The order in which RunRequestQueue serves the pending bits.
constexpr uint32_t kQueryOrder[] = {SFIT_Q_SETTLEMENT, SFIT_Q_INVESTOR, SFIT_Q_TRADING_CODE, SFIT_Q_FUNDS,
                                    SFIT_Q_POSITIONS,  SFIT_Q_ORDERS,   SFIT_Q_TRADES,       SFIT_Q_MARGIN,
                                    SFIT_Q_NOTICE,     SFIT_Q_TRADING_NOTICE, SFIT_Q_CFMMC_TOKEN,
                                    SFIT_Q_CONTRACT_BANKS, SFIT_Q_ACCOUNT_REGISTER, SFIT_Q_TRANSFER_LIST,
                                    SFIT_Q_SELF_CLOSE};
// Gated on the confirmed statement; the rest also on the first positions answer.
constexpr uint32_t kConfirmedGroup = SFIT_Q_INVESTOR | SFIT_Q_TRADING_CODE | SFIT_Q_FUNDS | SFIT_Q_POSITIONS;

bool IsRateRefusal(int rc) { return rc == -2 || rc == -3; }

int64_t LocalMidnight(int32_t day) {
  std::tm tm{};
  tm.tm_year = day / 10000 - 1900;
  tm.tm_mon = day / 100 % 100 - 1;
  tm.tm_mday = day % 100;
  tm.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&tm));
}


}  // namespace

CSfitTraderSpi::CSfitTraderSpi(CThostFtdcTraderApi* api, const SfitAccountBlock& account, const char* authCode,
                               SfitPanel* panel, const SfitTimings& timings)
    : api_(api),
      panel_(panel),
      account_(account),
      authCode_(authCode ? std::string(authCode, strnlen(authCode, 17)) : std::string()),
      timings_(timings),
      clock_(&GetTickCount64) {}

CSfitTraderSpi::~CSfitTraderSpi() {
  WipeSecret(account_.password);
  WipeSecret(account_.oneTimePassword);
}

// ---- pacing ----

void CSfitTraderSpi::Query(uint32_t bit, Request request) {
  const uint64_t now = Now();
  if (outstanding_ || (lastSent_ != 0 && now - lastSent_ < static_cast<uint64_t>(timings_.gapMs))) {
    pending_ |= bit;
    return;
  }
  lastSent_ = now;
  const int id = ++requestId_;
  const int rc = (this->*request)(id);
  if (rc == 0) {
    outstanding_ = true;
    outstandingAt_ = now;
    outstandingId_ = id;
  } else if (IsRateRefusal(rc)) {
    // Asked again on the timer rather than by waiting here.
    pending_ |= bit;
  }
}

void CSfitTraderSpi::Answered(int requestId, bool last) {
  Lock lock(mutex_);
  // An answer to a forgotten request must not end the newer one's wait.
  if (last && outstanding_ && requestId == outstandingId_) outstanding_ = false;
}

bool CSfitTraderSpi::GateOpen(uint32_t bit) const {
  if (!loggedIn_) return false;
  if (bit == SFIT_Q_SETTLEMENT) return true;
  if (!confirmed_) return false;
  return (bit & kConfirmedGroup) != 0 || positionsReceived_;
}

void CSfitTraderSpi::RunRequestQueue() {
  std::vector<int32_t> failed;
  int32_t front, session;
  {
    Lock lock(mutex_);
    const uint64_t now = Now();
    for (auto it = held_.begin(); it != held_.end();) {
      const int rc = InsertHeld(*it);
      if (IsRateRefusal(rc) && now - it->since < static_cast<uint64_t>(timings_.retryBoundMs)) {
        ++it;
        continue;
      }
      if (rc != 0) failed.push_back(SfitNumber(it->request.OrderRef));
      it = held_.erase(it);
    }
    front = frontId_;
    session = sessionId_;
    if (outstanding_ && now - outstandingAt_ >= static_cast<uint64_t>(timings_.forgetMs)) {
      outstanding_ = false;
    } else if (!outstanding_ && (lastSent_ == 0 || now - lastSent_ >= static_cast<uint64_t>(timings_.gapMs))) {
      for (uint32_t bit : kQueryOrder) {
        if ((pending_ & bit) == 0 || !GateOpen(bit)) continue;
        pending_ &= ~bit;
        SendPending(bit);
        break;
      }
    }
  }
  for (int32_t ref : failed)
    panel_->OnSfitSendFailed(account_.broker, account_.userId.c_str(), ref, front, session, nullptr);
}

void CSfitTraderSpi::SendPending(uint32_t bit) {
  switch (bit) {
    case SFIT_Q_SETTLEMENT: SendQrySettlementInfo(settlementDay_.c_str()); break;
    case SFIT_Q_INVESTOR: SendQryInvestor(); break;
    case SFIT_Q_TRADING_CODE: SendQryTradingCode(); break;
    case SFIT_Q_FUNDS: SendQryTradingAccount(); break;
    case SFIT_Q_POSITIONS: SendQryInvestorPosition(); break;
    case SFIT_Q_ORDERS: SendQryOrder(); break;
    case SFIT_Q_TRADES: SendQryTrade(); break;
    case SFIT_Q_MARGIN: SendQryInstrumentMarginRate(); break;
    case SFIT_Q_NOTICE: SendQryNotice(); break;
    case SFIT_Q_TRADING_NOTICE: SendQryTradingNotice(); break;
    case SFIT_Q_CFMMC_TOKEN: SendQueryCFMMCToken(); break;
    case SFIT_Q_CONTRACT_BANKS: SendQryContractBank(); break;
    case SFIT_Q_ACCOUNT_REGISTER: SendQryAccountregister(); break;
    case SFIT_Q_TRANSFER_LIST: Query(SFIT_Q_TRANSFER_LIST, &CSfitTraderSpi::ReqTransferList); break;
    case SFIT_Q_SELF_CLOSE: SendQryOptionSelfClose(); break;
    default: break;
  }
}

// ---- requests ----

int CSfitTraderSpi::ReqSettlement(int id) {
  CThostFtdcQrySettlementInfoField f{};
  PutField(f.BrokerID, account_.brokerId.c_str());
  PutField(f.InvestorID, account_.userId.c_str());
  PutField(f.TradingDay, settlementDay_.c_str());
  statement_.clear();
  return api_->ReqQrySettlementInfo(&f, id);
}

int CSfitTraderSpi::ReqInvestor(int id) {
  CThostFtdcQryInvestorField f{};
  PutField(f.BrokerID, account_.brokerId.c_str());
  PutField(f.InvestorID, account_.userId.c_str());
  return api_->ReqQryInvestor(&f, id);
}

int CSfitTraderSpi::ReqTradingCode(int id) {
  CThostFtdcQryTradingCodeField f{};
  PutField(f.BrokerID, account_.brokerId.c_str());
  PutField(f.InvestorID, account_.userId.c_str());
  return api_->ReqQryTradingCode(&f, id);
}

int CSfitTraderSpi::ReqFunds(int id) {
  CThostFtdcQryTradingAccountField f{};
  PutField(f.BrokerID, account_.brokerId.c_str());
  PutField(f.InvestorID, account_.userId.c_str());
  return api_->ReqQryTradingAccount(&f, id);
}

int CSfitTraderSpi::ReqPositions(int id) {
  CThostFtdcQryInvestorPositionField f{};
  PutField(f.BrokerID, account_.brokerId.c_str());
  PutField(f.InvestorID, account_.userId.c_str());
  positionCounter_ = 0;
  const int rc = api_->ReqQryInvestorPosition(&f, id);
  if (rc == 0 && account_.group == 0)
    panel_->ShowLoginStep(account_.broker, account_.userId.c_str(), "请求查询持仓......");
  return rc;
}

int CSfitTraderSpi::ReqMargin(int id) {
  CThostFtdcQryInstrumentMarginRateField f{};
  {
    std::lock_guard lock(marginMutex_);
    if (marginQueue_.empty()) return 1;
    PutField(f.InstrumentID, marginQueue_.back().c_str());
    marginQueue_.pop_back();
  }
  PutField(f.BrokerID, account_.brokerId.c_str());
  PutField(f.InvestorID, account_.userId.c_str());
  f.HedgeFlag = '1';
  return api_->ReqQryInstrumentMarginRate(&f, id);
}

int CSfitTraderSpi::ReqOrders(int id) {
  CThostFtdcQryOrderField f{};
  PutField(f.BrokerID, account_.brokerId.c_str());
  PutField(f.InvestorID, account_.userId.c_str());
  orderCounter_ = 0;
  return api_->ReqQryOrder(&f, id);
}

int CSfitTraderSpi::ReqTrades(int id) {
  CThostFtdcQryTradeField f{};
  PutField(f.BrokerID, account_.brokerId.c_str());
  PutField(f.InvestorID, account_.userId.c_str());
  tradeCounter_ = 0;
  return api_->ReqQryTrade(&f, id);
}

int CSfitTraderSpi::ReqNotice(int id) {
  CThostFtdcQryNoticeField f{};
  PutField(f.BrokerID, account_.brokerId.c_str());
  notice_.clear();
  return api_->ReqQryNotice(&f, id);
}

int CSfitTraderSpi::ReqTradingNotice(int id) {
  CThostFtdcQryTradingNoticeField f{};
  PutField(f.BrokerID, account_.brokerId.c_str());
  tradingNotice_.clear();
  return api_->ReqQryTradingNotice(&f, id);
}

int CSfitTraderSpi::ReqToken(int id) {
  CThostFtdcQueryCFMMCTradingAccountTokenField f{};
  PutField(f.BrokerID, account_.brokerId.c_str());
  PutField(f.InvestorID, account_.userId.c_str());
  const int rc = api_->ReqQueryCFMMCTradingAccountToken(&f, id);
  if (rc == 0) {
    tokenAsked_ = true;
    tokenAskedAt_ = Now();
  }
  return rc;
}

void CSfitTraderSpi::SendQrySettlementInfo(const char* day) {
  Lock lock(mutex_);
  settlementDay_ = day ? day : "";
  Query(SFIT_Q_SETTLEMENT, &CSfitTraderSpi::ReqSettlement);
}
void CSfitTraderSpi::SendQryInvestor() {
  Lock lock(mutex_);
  Query(SFIT_Q_INVESTOR, &CSfitTraderSpi::ReqInvestor);
}
void CSfitTraderSpi::SendQryTradingCode() {
  Lock lock(mutex_);
  Query(SFIT_Q_TRADING_CODE, &CSfitTraderSpi::ReqTradingCode);
}
void CSfitTraderSpi::SendQryTradingAccount() {
  Lock lock(mutex_);
  Query(SFIT_Q_FUNDS, &CSfitTraderSpi::ReqFunds);
}
void CSfitTraderSpi::SendQryInvestorPosition() {
  Lock lock(mutex_);
  Query(SFIT_Q_POSITIONS, &CSfitTraderSpi::ReqPositions);
}
void CSfitTraderSpi::SendQryOrder() {
  Lock lock(mutex_);
  Query(SFIT_Q_ORDERS, &CSfitTraderSpi::ReqOrders);
}
void CSfitTraderSpi::SendQryTrade() {
  Lock lock(mutex_);
  Query(SFIT_Q_TRADES, &CSfitTraderSpi::ReqTrades);
}
void CSfitTraderSpi::SendQryNotice() {
  Lock lock(mutex_);
  Query(SFIT_Q_NOTICE, &CSfitTraderSpi::ReqNotice);
}
void CSfitTraderSpi::SendQryTradingNotice() {
  Lock lock(mutex_);
  Query(SFIT_Q_TRADING_NOTICE, &CSfitTraderSpi::ReqTradingNotice);
}
void CSfitTraderSpi::SendQueryCFMMCToken() {
  Lock lock(mutex_);
  Query(SFIT_Q_CFMMC_TOKEN, &CSfitTraderSpi::ReqToken);
}
void CSfitTraderSpi::SendQryInstrumentMarginRate() {
  Lock lock(mutex_);
  {
    std::lock_guard margin(marginMutex_);
    if (marginQueue_.empty()) return;
  }
  Query(SFIT_Q_MARGIN, &CSfitTraderSpi::ReqMargin);
}

void CSfitTraderSpi::QueueMarginRateQuery(const char* instrument) {
  std::lock_guard lock(marginMutex_);
  if (marginQueue_.size() < kMarginQueueMax) marginQueue_.emplace_back(instrument, strnlen(instrument, 30));
}

int CSfitTraderSpi::SendUserLogin() {
  Lock lock(mutex_);
  CThostFtdcReqUserLoginField f{};
  PutField(f.BrokerID, account_.brokerId.c_str());
  PutField(f.UserID, account_.userId.c_str());
  PutField(f.Password, account_.password.c_str());
  PutField(f.UserProductInfo, SFIT_PRODUCT_INFO);
  PutField(f.OneTimePassword, account_.oneTimePassword.c_str());
  loginBits_ = SFIT_LOGIN_IN_PROGRESS;
  const int rc = api_->ReqUserLogin(&f, ++requestId_);
  WipeBytes(f.Password, sizeof f.Password);
  WipeBytes(f.OneTimePassword, sizeof f.OneTimePassword);
  // A one-time password serves one login only.
  WipeSecret(account_.oneTimePassword);
  return rc;
}

void CSfitTraderSpi::ConfirmOrQuerySettlement() {
  char key[64];
  std::snprintf(key, sizeof key, "Js%s_%d", account_.userId.c_str(), account_.broker);
  char day[16] = {};
  GetPrivateProfileString("AccountDate", key, "", day, sizeof day, g_strTradeIni);
  bool confirmNow;
  {
    Lock lock(mutex_);
    confirmNow = day[0] && std::atoi(day) == tradingDay_;
    if (confirmNow) confirmedEarlier_ = true;
  }
  if (confirmNow) SendSettlementInfoConfirm();
  else SendQrySettlementInfo(nullptr);
}

void CSfitTraderSpi::SendSettlementInfoConfirm() {
  Lock lock(mutex_);
  CThostFtdcSettlementInfoConfirmField f{};
  PutField(f.BrokerID, account_.brokerId.c_str());
  PutField(f.InvestorID, account_.userId.c_str());
  api_->ReqSettlementInfoConfirm(&f, ++requestId_);
}

int CSfitTraderSpi::InsertHeld(HeldOrder& held) {
  held.request.RequestID = ++requestId_;
  return api_->ReqOrderInsert(&held.request, held.request.RequestID);
}

int CSfitTraderSpi::SendOrderInsert(ST_WtOrder& order, std::string* why) {
  Lock lock(mutex_);
  if (!loggedIn_) {
    if (why) *why = "交易未登录或正在重连, 不能下单";
    return -1;
  }
  if (replayPending_) {
    if (why) *why = "正在核对委托和成交, 请稍后下单";
    return -4;
  }
  HeldOrder held{};
  CThostFtdcInputOrderField& f = held.request;
  PutField(f.BrokerID, account_.brokerId.c_str());
  PutField(f.InvestorID, account_.userId.c_str());
  std::memcpy(f.InstrumentID, order.instrument, sizeof f.InstrumentID);
  f.InstrumentID[sizeof f.InstrumentID - 1] = 0;
  const uint32_t ref = nextOrderRef_++;
  std::snprintf(f.OrderRef, sizeof f.OrderRef, "%u", ref);
  order.orderRef = static_cast<int32_t>(ref);
  order.frontId = frontId_;
  order.sessionId = sessionId_;
  f.Direction = (order.flags & WT_SELL) ? '1' : '0';
  f.CombOffsetFlag[0] = (order.flags & WT_CLOSE_TODAY) ? '3' : (order.flags & WT_CLOSE) ? '1' : '0';
  f.CombHedgeFlag[0] = (order.flags & WT_HEDGE) ? '3' : '1';
  if (order.price != 0) {
    f.OrderPriceType = '2';
    f.LimitPrice = order.price;
    f.TimeCondition = order.timeCondition == WT_TC_FAK || order.timeCondition == WT_TC_FOK ? '1' : '3';
    f.VolumeCondition = order.timeCondition == WT_TC_FOK ? '3' : '1';
  } else {
    f.OrderPriceType = '1';
    f.TimeCondition = '1';
    f.VolumeCondition = '1';
  }
  f.VolumeTotalOriginal = order.qty;
  f.MinVolume = 1;
  f.ContingentCondition = '1';
  f.ForceCloseReason = '0';
  held.since = Now();
  const int rc = InsertHeld(held);
  if (IsRateRefusal(rc)) {
    if (held_.size() < kHeldOrdersMax) {
      held_.push_back(held);
      return 0;
    }
  }
  if (rc != 0) {
    if (why) *why = "报单失败";
    return rc;
  }
  return 0;
}

int CSfitTraderSpi::SendOrderAction(const ST_WtOrder& order, char actionFlag) {
  Lock lock(mutex_);
  CThostFtdcInputOrderActionField f{};
  PutField(f.BrokerID, account_.brokerId.c_str());
  PutField(f.InvestorID, account_.userId.c_str());
  // A reference that came right-aligned goes back the same way.
  if (order.flagsA & WT_A_REF_RIGHT_ALIGNED) std::snprintf(f.OrderRef, sizeof f.OrderRef, "%12d", order.orderRef);
  else std::snprintf(f.OrderRef, sizeof f.OrderRef, "%d", order.orderRef);
  f.RequestID = ++requestId_;
  f.FrontID = order.frontId;
  f.SessionID = order.sessionId;
  std::memcpy(f.InstrumentID, order.instrument, sizeof f.InstrumentID);
  f.InstrumentID[sizeof f.InstrumentID - 1] = 0;
  f.ActionFlag = actionFlag;
  return api_->ReqOrderAction(&f, f.RequestID);
}

int CSfitTraderSpi::SendUserPasswordUpdate(const char* oldPassword, const char* newPassword) {
  Lock lock(mutex_);
  CThostFtdcUserPasswordUpdateField f{};
  PutField(f.BrokerID, account_.brokerId.c_str());
  PutField(f.UserID, account_.userId.c_str());
  PutField(f.OldPassword, oldPassword);
  PutField(f.NewPassword, newPassword);
  lastSent_ = Now();
  const int id = ++requestId_;
  const int rc = api_->ReqUserPasswordUpdate(&f, id);
  if (rc == 0) {
    outstanding_ = true;
    outstandingAt_ = lastSent_;
    outstandingId_ = id;
    // Kept until the answer, which makes it the account's password.
    account_.oneTimePassword.clear();
    pendingPassword_ = newPassword;
  }
  std::memset(&f, 0, sizeof f);
  return rc;
}

int CSfitTraderSpi::SendTradingAccountPasswordUpdate(const char* oldPassword, const char* newPassword, bool usd) {
  Lock lock(mutex_);
  CThostFtdcTradingAccountPasswordUpdateField f{};
  PutField(f.BrokerID, account_.brokerId.c_str());
  PutField(f.AccountID, account_.userId.c_str());
  PutField(f.OldPassword, oldPassword);
  PutField(f.NewPassword, newPassword);
  PutField(f.CurrencyID, usd ? "USD" : "CNY");
  lastSent_ = Now();
  const int id = ++requestId_;
  const int rc = api_->ReqTradingAccountPasswordUpdate(&f, id);
  if (rc == 0) {
    outstanding_ = true;
    outstandingAt_ = lastSent_;
    outstandingId_ = id;
  }
  std::memset(&f, 0, sizeof f);
  return rc;
}

// ---- answers ----

bool CSfitTraderSpi::CheckRspInfo(const CThostFtdcRspInfoField* info, int operation) {
  if (info == nullptr || info->ErrorID == 0) return false;
  const std::string text = ctp::FieldText(info->ErrorMsg);
  {
    Lock lock(mutex_);
    lastError_ = text;
    lastErrorId_ = info->ErrorID;
    if (loginBits_ & SFIT_LOGIN_IN_PROGRESS) {
      const uint8_t bit = info->ErrorID == 131   ? SFIT_LOGIN_PASSWORD_WEAK
                          : info->ErrorID == 140 ? SFIT_LOGIN_PASSWORD_FIRST
                          : info->ErrorID == 141 ? SFIT_LOGIN_PASSWORD_EXPIRED
                                                 : 0;
      if (bit) {
        loginBits_ |= bit;
        return true;
      }
    }
  }
  if (operation == SFIT_OP_SILENT) return true;
  panel_->ShowSfitError(account_.broker, account_.userId.c_str(), operation, info->ErrorID, text.c_str());
  return true;
}

void CSfitTraderSpi::OnFrontConnected() {
  {
    Lock lock(mutex_);
    // A refused authentication or password stays refused: asking again on every reconnect
    // would only lock the account.
    if (loginRefused_) return;
  }
  if (authCode_.empty()) {
    SendUserLogin();
    return;
  }
  Lock lock(mutex_);
  CThostFtdcReqAuthenticateField f{};
  PutField(f.BrokerID, account_.brokerId.c_str());
  PutField(f.UserID, account_.userId.c_str());
  PutField(f.UserProductInfo, SFIT_PRODUCT_INFO);
  PutField(f.AuthCode, authCode_.c_str());
  PutField(f.AppID, SFIT_APP_ID);
  api_->ReqAuthenticate(&f, ++requestId_);
}

void CSfitTraderSpi::OnFrontDisconnected(int) {
  std::vector<int32_t> failed;
  int32_t front, session;
  {
    Lock lock(mutex_);
    loggedIn_ = false;
    // Nothing sent on the old link will be answered, and nothing held survives it.
    outstanding_ = false;
    for (const HeldOrder& h : held_) failed.push_back(SfitNumber(h.request.OrderRef));
    held_.clear();
    front = frontId_;
    session = sessionId_;
  }
  if (deleting_) return;
  for (int32_t ref : failed)
    panel_->OnSfitSendFailed(account_.broker, account_.userId.c_str(), ref, front, session, nullptr);
  bool unknown;
  {
    Lock lock(mutex_);
    unknown = transferSentIndex_ >= 0;
    if (unknown) {
      transferUnknown_ = true;
      transferListIndex_ = transferSentIndex_;
      transferSentIndex_ = -1;
    }
  }
  if (unknown) BankMessage("连接中断, 转帐结果未知: 重新登录后查询转帐明细, 请勿重复转帐");
  panel_->Notify(TN_DISCONNECTED, account_.accountId);
}

void CSfitTraderSpi::OnRspAuthenticate(CThostFtdcRspAuthenticateField*, CThostFtdcRspInfoField* info, int, bool last) {
  if (CheckRspInfo(info, SFIT_OP_LOGIN)) {
    {
      Lock lock(mutex_);
      loginRefused_ = true;
    }
    panel_->Notify(TN_LOGIN_FAILED, account_.accountId);
    return;
  }
  if (last) SendUserLogin();
}

void CSfitTraderSpi::OnRspUserLogin(CThostFtdcRspUserLoginField* rsp, CThostFtdcRspInfoField* info, int, bool last) {
  if (CheckRspInfo(info, SFIT_OP_LOGIN)) {
    uint8_t bits;
    {
      Lock lock(mutex_);
      bits = loginBits_;
      loginRefused_ = true;
    }
    // A password the front wants changed keeps the link, on which alone the front takes the
    // change; the login ends when the change is answered or given up.
    if (bits & (SFIT_LOGIN_PASSWORD_WEAK | SFIT_LOGIN_PASSWORD_FIRST | SFIT_LOGIN_PASSWORD_EXPIRED)) {
      panel_->PostCommand(ID_ACCOUNT_TRADE_PASSWORD);
      return;
    }
    panel_->Notify(TN_LOGIN_FAILED, account_.accountId);
    return;
  }
  if (!last || rsp == nullptr) return;
  bool relogin;
  int32_t day;
  {
    Lock lock(mutex_);
    loginBits_ = 0;
    frontId_ = rsp->FrontID;
    sessionId_ = rsp->SessionID;
    day = std::atoi(api_->GetTradingDay());
    tradingDay_ = day;
    if (nextOrderRef_ == 0) nextOrderRef_ = static_cast<uint32_t>(std::atoll(ctp::FieldText(rsp->MaxOrderRef).c_str())) + 1;
    if (day == account_.rememberedTradingDay && nextOrderRef_ < account_.rememberedOrderRef)
      nextOrderRef_ = account_.rememberedOrderRef + kOrderRefRememberedStep;
    relogin = positionsReceived_;
    loggedIn_ = true;
    // The orders and trades of this login must be known before a new order may go out.
    replayPending_ = SFIT_Q_ORDERS | SFIT_Q_TRADES;
    pending_ |= SFIT_Q_ORDERS | SFIT_Q_TRADES;
    if (transferUnknown_ && confirmed_) pending_ |= SFIT_Q_TRANSFER_LIST;
    lastError_ = info ? ctp::FieldText(info->ErrorMsg) : std::string();
  }
  {
    // Accounts log in on their own threads at once; the day and its midnight change together.
    static std::mutex dayMutex;
    std::lock_guard dayLock(dayMutex);
    if (day != g_nCtpTradingDay) {
      g_nCtpTradingDay = day;
      g_timeTradingDay = LocalMidnight(day);
    }
  }
  char line[256];
  std::snprintf(line, sizeof line, "登录成功, 用户ID=%s AppID=%s FrontID=%x SessionID=%08x, 交易日=%d",
                account_.userId.c_str(), SFIT_APP_ID, rsp->FrontID, static_cast<unsigned>(rsp->SessionID), day);
  WriteLog(line);
  if (!panel_->OnCtpLogin(account_.broker, account_.userId.c_str(), day, relogin, account_.front.c_str())) return;
  {
    Lock lock(mutex_);
    loginTime_ = static_cast<int64_t>(std::time(nullptr));
  }
  if (!relogin) ConfirmOrQuerySettlement();
}

void CSfitTraderSpi::OnRspQrySettlementInfo(CThostFtdcSettlementInfoField* r, CThostFtdcRspInfoField* info, int id,
                                            bool last) {
  Answered(id, last);
  CheckRspInfo(info, SFIT_OP_SETTLEMENT);
  std::string text;
  bool confirmAtOnce = false;
  {
    Lock lock(mutex_);
    if (r) AppendSfitStatement(statement_, r->Content, SFIT_STATEMENT_CAP);
    if (!last) return;
    text.swap(statement_);
    confirmAtOnce = text.empty() && settlementDay_.empty() && !positionsReceived_;
  }
  if (!text.empty()) panel_->OnSfitStatement(account_.broker, account_.userId.c_str(), std::move(text));
  else if (confirmAtOnce) SendSettlementInfoConfirm();
}

void CSfitTraderSpi::OnRspSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField*, CThostFtdcRspInfoField* info,
                                                int, bool last) {
  if (CheckRspInfo(info, SFIT_OP_CONFIRM) || !last) return;
  {
    Lock lock(mutex_);
    confirmed_ = true;
    if (account_.group == 0 || g_bGroupImported) {
      pending_ |= SFIT_Q_INVESTOR | SFIT_Q_TRADING_CODE;
      if (!confirmedEarlier_) pending_ |= SFIT_Q_CFMMC_TOKEN;
    }
    pending_ |= SFIT_Q_AFTER_CONFIRM;
    // A transfer whose result a drop hid: the day's list tells what became of it.
    if (transferUnknown_) pending_ |= SFIT_Q_TRANSFER_LIST;
  }
  RunRequestQueue();
}

void CSfitTraderSpi::OnRspQryInvestor(CThostFtdcInvestorField* r, CThostFtdcRspInfoField* info, int id, bool last) {
  Answered(id, last);
  if (CheckRspInfo(info, SFIT_OP_INVESTOR)) return;
  if (r) panel_->SetAccountName(account_.broker, account_.userId.c_str(), *r);
  if (last && account_.group == 0) panel_->ShowLoginStep(account_.broker, account_.userId.c_str(), "查询投资者成功");
}

void CSfitTraderSpi::OnRspQryTradingCode(CThostFtdcTradingCodeField* r, CThostFtdcRspInfoField* info, int id,
                                         bool last) {
  Answered(id, last);
  if (CheckRspInfo(info, SFIT_OP_TRADING_CODE)) return;
  if (r) panel_->SetTradingCodes(account_.broker, account_.userId.c_str(), *r);
  if (last && account_.group == 0) panel_->ShowLoginStep(account_.broker, account_.userId.c_str(), "查询交易编码成功");
}

void CSfitTraderSpi::OnRspQryTradingAccount(CThostFtdcTradingAccountField* r, CThostFtdcRspInfoField* info, int id,
                                            bool last) {
  Answered(id, last);
  if (CheckRspInfo(info, SFIT_OP_FUNDS)) return;
  if (r) panel_->SetAccountFunds(account_.broker, account_.userId.c_str(), *r);
  if (!last) return;
  panel_->Notify(TN_REFRESH_LIST + 0, 0);
  if (account_.group == 0) panel_->ShowLoginStep(account_.broker, account_.userId.c_str(), "查询资金账户成功");
}

void CSfitTraderSpi::OnRspQryInvestorPosition(CThostFtdcInvestorPositionField* r, CThostFtdcRspInfoField* info,
                                              int id, bool last) {
  Answered(id, last);
  if (CheckRspInfo(info, SFIT_OP_POSITION)) return;
  int counter;
  {
    Lock lock(mutex_);
    counter = positionCounter_++;
  }
  panel_->SfitRspQryInvestorPosition(account_.broker, account_.userId.c_str(), r, counter);
  if (!last) return;
  bool first;
  {
    Lock lock(mutex_);
    first = !positionsReceived_;
    positionsReceived_ = true;
  }
  // lParam names the session for the panel to compare, never to dereference.
  panel_->Notify(first ? TN_LOGIN_POSITIONS_DONE : TN_POSITIONS_DONE, reinterpret_cast<LPARAM>(this));
  panel_->Notify(TN_REFRESH_LIST + 1, 0);
}

void CSfitTraderSpi::OnRspQryInstrumentMarginRate(CThostFtdcInstrumentMarginRateField* r, CThostFtdcRspInfoField* info,
                                                  int id, bool last) {
  Answered(id, last);
  if (CheckRspInfo(info, SFIT_OP_MARGIN)) return;
  if (r) panel_->SetSfitMarginRate(account_.broker, account_.userId.c_str(), *r);
  bool empty;
  {
    std::lock_guard lock(marginMutex_);
    empty = marginQueue_.empty();
  }
  if (empty) panel_->Notify(TN_MARGIN_DONE, 0);
  else if (last) {
    Lock lock(mutex_);
    pending_ |= SFIT_Q_MARGIN;
  }
}

void CSfitTraderSpi::OnRspQryOrder(CThostFtdcOrderField* r, CThostFtdcRspInfoField* info, int id, bool last) {
  Answered(id, last);
  const bool error = CheckRspInfo(info, SFIT_OP_ORDER);
  int index;
  {
    Lock lock(mutex_);
    index = orderCounter_++;
    if (last && !error) replayPending_ &= ~SFIT_Q_ORDERS;
    else if (last) pending_ |= SFIT_Q_ORDERS;
  }
  if (r && !error) panel_->SfitRtnOrder(account_.broker, account_.userId.c_str(), *r, index);
  if (last) panel_->Notify(TN_REFRESH_LIST + 2, 0);
}

void CSfitTraderSpi::OnRspQryTrade(CThostFtdcTradeField* r, CThostFtdcRspInfoField* info, int id, bool last) {
  Answered(id, last);
  const bool error = CheckRspInfo(info, SFIT_OP_TRADE);
  int index;
  {
    Lock lock(mutex_);
    index = tradeCounter_++;
    if (last && !error) replayPending_ &= ~SFIT_Q_TRADES;
    else if (last) pending_ |= SFIT_Q_TRADES;
  }
  if (r && !error) panel_->SfitRtnTrade(account_.broker, account_.userId.c_str(), *r, index);
  if (last) panel_->Notify(TN_REFRESH_LIST + 3, 0);
}

void CSfitTraderSpi::OnRspQryNotice(CThostFtdcNoticeField* r, CThostFtdcRspInfoField* info, int id, bool last) {
  Answered(id, last);
  if (CheckRspInfo(info, SFIT_OP_NOTICE)) return;
  std::string text;
  {
    Lock lock(mutex_);
    if (r) AppendSfitStatement(notice_, r->Content, kNoticeCap);
    if (!last) return;
    text.swap(notice_);
  }
  if (text.size() >= kNoticeMinLength) panel_->OnSfitNotice(TN_NOTICE, std::move(text));
}

void CSfitTraderSpi::OnRspQryTradingNotice(CThostFtdcTradingNoticeInfoField* r, CThostFtdcRspInfoField* info, int id,
                                           bool last) {
  Answered(id, last);
  if (CheckRspInfo(info, SFIT_OP_TRADING_NOTICE)) return;
  std::string text;
  {
    Lock lock(mutex_);
    if (r && r->FieldContent[0]) {
      const size_t before = tradingNotice_.size();
      AppendSfitStatement(tradingNotice_, r->FieldContent, kNoticeCap);
      if (tradingNotice_.size() - before < kTradingNoticeLineWidth) tradingNotice_ += "\r\n";
    }
    if (!last) return;
    text.swap(tradingNotice_);
  }
  if (text.size() >= kNoticeMinLength) panel_->OnSfitNotice(TN_TRADING_NOTICE, std::move(text));
}

void CSfitTraderSpi::OnRspQueryCFMMCTradingAccountToken(CThostFtdcQueryCFMMCTradingAccountTokenField*,
                                                        CThostFtdcRspInfoField* info, int id, bool last) {
  Answered(id, last);
  CheckRspInfo(info, SFIT_OP_OTHER);
}

void CSfitTraderSpi::OnRspOrderInsert(CThostFtdcInputOrderField* r, CThostFtdcRspInfoField* info, int, bool) {
  if (info == nullptr || info->ErrorID == 0 || r == nullptr) return;
  {
    Lock lock(mutex_);
    lastError_ = ctp::FieldText(info->ErrorMsg);
    lastErrorId_ = info->ErrorID;
  }
  int32_t front, session;
  {
    Lock lock(mutex_);
    front = frontId_;
    session = sessionId_;
  }
  panel_->OnSfitSendFailed(account_.broker, account_.userId.c_str(), SfitNumber(r->OrderRef), front, session,
                           ctp::FieldText(info->ErrorMsg).c_str());
}

void CSfitTraderSpi::OnRspOrderAction(CThostFtdcInputOrderActionField*, CThostFtdcRspInfoField* info, int, bool) {
  CheckRspInfo(info, SFIT_OP_CANCEL);
}
void CSfitTraderSpi::OnRspError(CThostFtdcRspInfoField* info, int, bool) { CheckRspInfo(info, SFIT_OP_OTHER); }

void CSfitTraderSpi::OnRspUserPasswordUpdate(CThostFtdcUserPasswordUpdateField*, CThostFtdcRspInfoField* info, int id,
                                             bool last) {
  Answered(id, last);
  bool duringLogin;
  {
    Lock lock(mutex_);
    duringLogin = (loginBits_ & (SFIT_LOGIN_PASSWORD_WEAK | SFIT_LOGIN_PASSWORD_FIRST | SFIT_LOGIN_PASSWORD_EXPIRED)) != 0;
  }
  if (CheckRspInfo(info, SFIT_OP_PASSWORD)) {
    WipeSecret(pendingPassword_);
    if (duringLogin) {
      {
        Lock lock(mutex_);
        loginBits_ |= SFIT_LOGIN_PASSWORD_CHANGE_FAILED;
      }
      panel_->Notify(TN_LOGIN_FAILED, account_.accountId);
    }
    return;
  }
  if (!last) return;
  {
    Lock lock(mutex_);
    WipeSecret(account_.password);
    account_.password.swap(pendingPassword_);
    if (duringLogin) loginBits_ |= SFIT_LOGIN_PASSWORD_CHANGED;
  }
  panel_->Notify(TN_PWD_CHANGED, reinterpret_cast<LPARAM>(this));
  if (duringLogin) panel_->Notify(TN_LOGIN_FAILED, account_.accountId);
}

void CSfitTraderSpi::OnRspTradingAccountPasswordUpdate(CThostFtdcTradingAccountPasswordUpdateField*,
                                                       CThostFtdcRspInfoField* info, int id, bool last) {
  Answered(id, last);
  if (CheckRspInfo(info, SFIT_OP_FUND_PASSWORD) || !last) return;
  panel_->Notify(TN_FUND_PWD_CHANGED, reinterpret_cast<LPARAM>(this));
}

// ---- pushes ----

void CSfitTraderSpi::OnRtnOrder(CThostFtdcOrderField* r) {
  if (r == nullptr || ctp::FieldText(r->InvestorID) != account_.userId) return;
  panel_->SfitRtnOrder(account_.broker, account_.userId.c_str(), *r, -1);
}

void CSfitTraderSpi::OnRtnTrade(CThostFtdcTradeField* r) {
  if (r == nullptr || ctp::FieldText(r->InvestorID) != account_.userId) return;
  panel_->SfitRtnTrade(account_.broker, account_.userId.c_str(), *r, -1);
  panel_->Notify(TN_REFRESH_LIST + 3, 0);
}

void CSfitTraderSpi::OnRtnInstrumentStatus(CThostFtdcInstrumentStatusField* r) {
  if (r == nullptr) return;
  int64_t loginTime;
  int32_t day;
  {
    Lock lock(mutex_);
    loginTime = loginTime_;
    day = tradingDay_;
  }
  panel_->OnSfitInstrumentStatus(*r, loginTime, day);
}

void CSfitTraderSpi::OnRtnTradingNotice(CThostFtdcTradingNoticeInfoField* r) {
  if (r == nullptr || strnlen(r->FieldContent, sizeof r->FieldContent) < kNoticeMinLength) return;
  std::string text = ctp::FieldText(r->SendTime) + " ";
  AppendSfitStatement(text, r->FieldContent, kNoticeBlockSize - 1);
  panel_->OnSfitNotice(TN_TRADING_NOTICE, std::move(text));
}

void CSfitTraderSpi::OnRtnCFMMCTradingAccountToken(CThostFtdcCFMMCTradingAccountTokenField* r) {
  if (r == nullptr) return;
  {
    Lock lock(mutex_);
    if (!tokenAsked_ || Now() - tokenAskedAt_ > static_cast<uint64_t>(timings_.tokenMs)) return;
    tokenAsked_ = false;
  }
  std::string participant = ctp::FieldText(r->ParticipantID);
  participant = participant.substr(0, participant.find('_'));
  const std::string query = "companyID=" + SfitUrlEncode(participant) +
                            "&userid=" + SfitUrlEncode(ctp::FieldText(r->AccountID)) +
                            "&keyid=" + std::to_string(r->KeyID) + "&passwd=" + SfitUrlEncode(ctp::FieldText(r->Token)) +
                            "&pcompinfo=RV&productinfo=VQ&productversion=V3.80.0";
  panel_->OnSfitCfmmcQuery(query);
}

// ---- state ----

uint32_t CSfitTraderSpi::PendingBits() const {
  Lock lock(mutex_);
  return pending_;
}
bool CSfitTraderSpi::HasOutstanding() const {
  Lock lock(mutex_);
  return outstanding_;
}
bool CSfitTraderSpi::IsConfirmed() const {
  Lock lock(mutex_);
  return confirmed_;
}
bool CSfitTraderSpi::PositionsReceived() const {
  Lock lock(mutex_);
  return positionsReceived_;
}
bool CSfitTraderSpi::OrdersReady() const {
  Lock lock(mutex_);
  return loggedIn_ && replayPending_ == 0;
}
uint8_t CSfitTraderSpi::LoginBits() const {
  Lock lock(mutex_);
  return loginBits_;
}
void CSfitTraderSpi::CopyPassword(char* out, size_t size) const {
  if (size == 0) return;
  Lock lock(mutex_);
  const size_t n = std::min(account_.password.size(), size - 1);
  std::memcpy(out, account_.password.data(), n);
  std::memset(out + n, 0, size - n);
}
int32_t CSfitTraderSpi::TradingDay() const {
  Lock lock(mutex_);
  return tradingDay_;
}
int32_t CSfitTraderSpi::FrontId() const {
  Lock lock(mutex_);
  return frontId_;
}
int32_t CSfitTraderSpi::SessionId() const {
  Lock lock(mutex_);
  return sessionId_;
}
uint32_t CSfitTraderSpi::NextOrderRef() const {
  Lock lock(mutex_);
  return nextOrderRef_;
}
std::string CSfitTraderSpi::LastError() const {
  Lock lock(mutex_);
  return lastError_;
}
void CSfitTraderSpi::SetLastError(const char* text) {
  Lock lock(mutex_);
  lastError_ = text != nullptr ? text : "";
}
int64_t CSfitTraderSpi::LoginTime() const {
  Lock lock(mutex_);
  return loginTime_;
}
