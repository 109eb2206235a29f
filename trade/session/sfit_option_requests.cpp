// The option commands of CSfitTraderSpi: exercise requests and their cancels, quote requests,
// self-close requests, their query and cancels, and what the front answers to them.
#include <cstdio>
#include <cstring>

#include "core/messages.h"
#include "platform/ctp/ctp_wire.h"
#include "trade/session/sfit_spi.h"
#include "trade/session/trade_codes.h"
#include "trade/session/trade_store.h"

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;
using ctp::PutField;

// Market codes as they stand in ST_ContractKey::market.
constexpr char kShfe = '0';
constexpr char kCffex = '5';

template <size_t N>
void PutInstrument(char (&field)[N], const char* instrument, size_t size) {
  // At most N - 1 bytes are taken, so the field ends in a NUL even when the source fills its whole
  // width without one.
  const size_t n = strnlen(instrument, size < N ? size : N - 1);
  std::memcpy(field, instrument, n);
  std::memset(field + n, 0, N - n);
}

}  // namespace

// Returns 0 when the request went out, -1 without a login, -5 for a quantity that is not positive,
// otherwise the API's own code. The order gets its reference, front and session here, because
// SendExecOrderAction names the request by these three.
int CSfitTraderSpi::SendExecOrderInsert(ST_ExecOrder& order) {
  // The lock spans the reference counter, the request id and the call, so two threads cannot send
  // the same reference.
  Lock lock(mutex_);
  if (!loggedIn_) return -1;
  if (order.qty <= 0) return -5;
  CThostFtdcInputExecOrderField f{};
  PutField(f.BrokerID, account_.brokerId.c_str());
  PutField(f.InvestorID, account_.userId.c_str());
  PutInstrument(f.InstrumentID, order.instrument, sizeof order.instrument);
  // Exercise, quote and self-close requests draw on one counter, so their references do not repeat
  // each other.
  const uint32_t ref = nextOrderRef_++;
  std::snprintf(f.ExecOrderRef, sizeof f.ExecOrderRef, "%u", ref);
  order.execRef = static_cast<int32_t>(ref);
  order.frontId = frontId_;
  order.sessionId = sessionId_;
  f.Volume = order.qty;
  const char exchange = static_cast<char>(order.key.market);
  // SHFE tells today's hands from older ones, so a request without WT_CLOSE_TODAY goes out as '4',
  // close yesterday, there and as a plain close, '1', elsewhere.
  f.OffsetFlag = (order.flags & WT_CLOSE_TODAY) ? '3' : exchange == kShfe ? '4' : '1';
  f.HedgeFlag = (order.flags & WT_HEDGE) ? '3' : '1';
  f.ActionType = (order.flags & EXEC_ABANDON) ? '1' : '2';
  f.PosiDirection = '2';
  f.ReservePositionFlag = exchange == kCffex ? '1' : '0';
  f.CloseFlag = exchange == kCffex ? '0' : '1';
  return api_->ReqExecOrderInsert(&f, ++requestId_);
}

int CSfitTraderSpi::SendExecOrderAction(const ST_ExecOrder& order) {
  Lock lock(mutex_);
  if (!loggedIn_) return -1;
  CThostFtdcInputExecOrderActionField f{};
  PutField(f.BrokerID, account_.brokerId.c_str());
  PutField(f.InvestorID, account_.userId.c_str());
  // The reference is matched as text, so its padding has to be restored: 42 becomes ten spaces and
  // "42" when it came right-aligned, and plain "42" otherwise.
  if (order.refFlags & EXEC_REF_RIGHT_ALIGNED) std::snprintf(f.ExecOrderRef, sizeof f.ExecOrderRef, "%12d", order.execRef);
  else std::snprintf(f.ExecOrderRef, sizeof f.ExecOrderRef, "%d", order.execRef);
  f.FrontID = order.frontId;
  f.SessionID = order.sessionId;
  PutInstrument(f.InstrumentID, order.instrument, sizeof order.instrument);
  f.ActionFlag = '0';
  return api_->ReqExecOrderAction(&f, ++requestId_);
}

// The instrument needs a NUL or TRADE_INSTRUMENT_LEN readable bytes. The reference is not handed
// back to the caller.
int CSfitTraderSpi::SendForQuoteInsert(const char* instrument) {
  Lock lock(mutex_);
  if (!loggedIn_) return -1;
  CThostFtdcInputForQuoteField f{};
  PutField(f.BrokerID, account_.brokerId.c_str());
  PutField(f.InvestorID, account_.userId.c_str());
  PutInstrument(f.InstrumentID, instrument, TRADE_INSTRUMENT_LEN);
  std::snprintf(f.ForQuoteRef, sizeof f.ForQuoteRef, "%u", nextOrderRef_++);
  return api_->ReqForQuoteInsert(&f, ++requestId_);
}

int CSfitTraderSpi::SendOptionSelfCloseInsert(const ST_SelfCloseRequest& request) {
  Lock lock(mutex_);
  if (!loggedIn_) return -1;
  // A request of no hands would only be refused by the front.
  if (request.hands <= 0) return -5;
  CThostFtdcInputOptionSelfCloseField f{};
  PutField(f.BrokerID, account_.brokerId.c_str());
  PutField(f.InvestorID, account_.userId.c_str());
  PutInstrument(f.InstrumentID, request.instrument, sizeof request.instrument);
  std::snprintf(f.OptionSelfCloseRef, sizeof f.OptionSelfCloseRef, "%u", nextOrderRef_++);
  f.Volume = request.hands;
  f.HedgeFlag = request.hedgeFlag;
  f.OptSelfCloseFlag = request.selfCloseFlag;
  return api_->ReqOptionSelfCloseInsert(&f, ++requestId_);
}

int CSfitTraderSpi::SendOptionSelfCloseAction(const ST_SelfCloseRec& record) {
  Lock lock(mutex_);
  if (!loggedIn_) return -1;
  CThostFtdcInputOptionSelfCloseActionField f{};
  PutField(f.BrokerID, account_.brokerId.c_str());
  PutField(f.InvestorID, account_.userId.c_str());
  // The reference goes back as the text NewSfitSelfClose kept, leading spaces included, so no
  // alignment flag is needed as for exercise requests.
  PutInstrument(f.OptionSelfCloseRef, record.ref, sizeof record.ref);
  f.FrontID = record.frontId;
  f.SessionID = record.sessionId;
  PutInstrument(f.InstrumentID, record.instrument, sizeof record.instrument);
  f.ActionFlag = '0';
  return api_->ReqOptionSelfCloseAction(&f, ++requestId_);
}

void CSfitTraderSpi::SendQryOptionSelfClose() {
  Lock lock(mutex_);
  Query(SFIT_Q_SELF_CLOSE, &CSfitTraderSpi::ReqSelfClose);
}

int CSfitTraderSpi::ReqSelfClose(int id) {
  CThostFtdcQryOptionSelfCloseField f{};
  PutField(f.BrokerID, account_.brokerId.c_str());
  PutField(f.InvestorID, account_.userId.c_str());
  // Reset before the request goes out, since the first answer may arrive on the API's thread
  // before this call returns.
  selfCloseCounter_ = 0;
  return api_->ReqQryOptionSelfClose(&f, id);
}

// Only the error matters in this answer; how the request fares comes through OnRtnExecOrder.
void CSfitTraderSpi::OnRspExecOrderInsert(CThostFtdcInputExecOrderField*, CThostFtdcRspInfoField* info, int, bool) {
  CheckRspInfo(info, SFIT_OP_OTHER);
}

void CSfitTraderSpi::OnRspExecOrderAction(CThostFtdcInputExecOrderActionField*, CThostFtdcRspInfoField* info, int,
                                          bool) {
  CheckRspInfo(info, SFIT_OP_OTHER);
}

void CSfitTraderSpi::OnRspForQuoteInsert(CThostFtdcInputForQuoteField*, CThostFtdcRspInfoField* info, int, bool) {
  CheckRspInfo(info, SFIT_OP_OTHER);
}

void CSfitTraderSpi::OnRspOptionSelfCloseAction(CThostFtdcInputOptionSelfCloseActionField*,
                                                CThostFtdcRspInfoField* info, int, bool) {
  CheckRspInfo(info, SFIT_OP_OTHER);
}

// Success stays silent, because OnRtnOptionSelfClose reports what becomes of the request.
void CSfitTraderSpi::OnRspOptionSelfCloseInsert(CThostFtdcInputOptionSelfCloseField*, CThostFtdcRspInfoField* info,
                                                int, bool) {
  if (info == nullptr || info->ErrorID == 0) return;
  char text[200];
  std::snprintf(text, sizeof text, "期权自对冲申请响应, 错误代码%d, %s", info->ErrorID,
                ctp::FieldText(info->ErrorMsg).c_str());
  panel_->OnSfitOptionMessage(account_.broker, account_.userId.c_str(), text, true);
}

void CSfitTraderSpi::OnRspQryOptionSelfClose(CThostFtdcOptionSelfCloseField* r, CThostFtdcRspInfoField* info, int id,
                                             bool last) {
  // Comes before the error test, so that a refused query counts as answered too.
  Answered(id, last);
  if (CheckRspInfo(info, SFIT_OP_SELF_CLOSE)) return;
  int counter;
  {
    // Held for the counter alone, so the panel is called without this lock.
    Lock lock(mutex_);
    counter = selfCloseCounter_++;
  }
  // An empty list arrives as one answer without a record. It is passed on with counter 0, so the
  // panel still hears of it; a null record after the first answer is dropped.
  if (r != nullptr || counter == 0) panel_->SfitRspQryOptionSelfClose(account_.broker, account_.userId.c_str(), r, counter);
  if (last) panel_->Notify(TN_SELFCLOSE_LIST, account_.accountId);
}

void CSfitTraderSpi::OnRtnExecOrder(CThostFtdcExecOrderField* r) {
  if (r == nullptr || ctp::FieldText(r->InvestorID) != account_.userId) return;
  // The panel takes in the report and tells by its result whether the position must be queried
  // again.
  if (panel_->SfitRtnExecOrder(account_.broker, account_.userId.c_str(), *r)) SendQryInvestorPosition();
}

void CSfitTraderSpi::OnRtnOptionSelfClose(CThostFtdcOptionSelfCloseField* r) {
  // Reports of other investors and of requests carried out ('0') give no message.
  if (r == nullptr || ctp::FieldText(r->InvestorID) != account_.userId || r->ExecResult == '0') return;
  const std::string status = ctp::FieldText(r->StatusMsg);
  char text[160];
  if (r->ExecResult == 'c') std::snprintf(text, sizeof text, "期权自对冲申请被撤销, %s", status.c_str());
  else std::snprintf(text, sizeof text, "期权自对冲申请 通知: %s", status.c_str());
  panel_->OnSfitOptionMessage(account_.broker, account_.userId.c_str(), text, false);
}

int AddSfitExecOrder(CTradeStore& store, CSfitTraderSpi& spi, const ST_ExecOrder& request) {
  // Held across the sending, so a thread that takes this lock sees the record with its reference
  // set and indexed. The session's mutex_ is taken inside it; code that takes both must keep that
  // order.
  CSingleLock lock(&store.m_mutexExec, TRUE);
  const int at = store.AddExecOrder(request);
  ST_ExecOrder& e = store.m_arrExecOrder[at];
  // Sends from the stored record, not from `request`, because the call writes the reference, front
  // and session into it. Indexing has to wait until these are known.
  const int rc = spi.SendExecOrderInsert(e);
  if (rc != 0) e.localState = EXEC_STATE_SEND_REFUSED;
  store.IndexExecOrderAt(at);
  return rc;
}

// Returns 1 when no request matches, otherwise the result of the sending.
int CancelSfitExecOrder(CTradeStore& store, CSfitTraderSpi& spi, const ST_CcPosition& position, bool closeToday,
                        int hands, int32_t now) {
  CSingleLock lock(&store.m_mutexExec, TRUE);
  const int at = FindExecToCancel(store.m_arrExecOrder, position, closeToday, hands);
  if (at < 0) return 1;
  ST_ExecOrder& e = store.m_arrExecOrder[at];
  const int rc = spi.SendExecOrderAction(e);
  // FindExecToCancel passes over a record whose cancel was sent, but a refused one can be found
  // and tried again.
  e.localState = rc == 0 ? EXEC_STATE_CANCEL_SENT : EXEC_STATE_CANCEL_REFUSED;
  if (rc == 0) e.cancelTime = now;
  return rc;
}
