/*
 * Builds, describes and finds the records of option exercise and self-close requests.
 * NewSfitExecOrder and NewSfitSelfClose turn CTP's records into stored ones, while ExecRequestsOf
 * goes the other way, from a position to the requests to send for it. FindExecToCancel later
 * matches a position with one of the stored requests. Nothing here keeps state or locks, so
 * whoever passes in shared records must hold their lock, as CancelSfitExecOrder does.
 */
#include "trade/session/sfit_options.h"

#include <cstring>

#include "trade/session/sfit_convert.h"
#include "trade/session/trade_codes.h"

namespace {

// Copies a field from outside into a record's field, cut so that it always ends in a NUL.
template <size_t N, size_t M>
void CopyText(char (&out)[N], const char (&in)[M]) {
  // Stops at the source's NUL, its width or N - 1 bytes, whichever comes first. The zero fill
  // after it leaves no stray bytes in the record.
  size_t n = 0;
  while (n < M && n + 1 < N && in[n] != 0) ++n;
  std::memcpy(out, in, n);
  std::memset(out + n, 0, N - n);
}

}  // namespace

const char* ExecResultMessage(char result) {
  switch (result) {
    case 'n': return "等待执行";
    case '0': return "执行成功";
    case '1': return "期权持仓不够";
    case '2': return "资金不够";
    case '3': return "会员不存在";
    case '4': return "客户不存在";
    case '6': return "合约不存在";
    case '7': return "没有执行权限";
    case '8': return "不合理的数量";
    case '9': return "没有足够的历史成交";
    case 'c': return "已经撤消";
    default: return "未知";
  }
}

// Shorter wording for the same codes as ExecResultMessage; a new code belongs in both.
const char* ExecResultListText(char result) {
  switch (result) {
    case 'n': return "没有执行";
    case '0': return "执行成功";
    case '1': return "持仓不够";
    case '2': return "资金不够";
    case '3': return "会员有误";
    case '4': return "客户有误";
    case '6': return "合约有误";
    case '7': return "无权限";
    case '8': return "不合理量";
    case '9': return "史成交少";
    case 'c': return "已经取消";
    default: return "未知";
  }
}

const char* SelfCloseHedgeText(char hedgeFlag) {
  switch (hedgeFlag) {
    case '2': return "套利";
    case '3': return "套保";
    case '5': return "做市";
    default: return "投机";
  }
}

const char* SelfCloseFlagText(char selfCloseFlag) {
  switch (selfCloseFlag) {
    case '1': return "期权自对冲";
    case '2': return "做市商留仓";
    case '3': return "履约后期货";
    default: return "未知";
  }
}

const char* SelfCloseSubmitText(char submitStatus) {
  switch (submitStatus) {
    case '0': return "已经提交";
    case '1': return "撤单提交";
    case '2': return "修改提交";
    case '3': return "已经接受";
    case '4': return "报单拒绝";
    case '5': return "撤单拒绝";
    case '6': return "改单拒绝";
    default: return "未知";
  }
}

// The way back from SfitHedgeKind: '3' gives POS_HEDGE there and POS_HEDGE gives '3' here, so the
// two must change together.
char HedgeFlagChar(uint8_t hedgeKind) {
  switch (hedgeKind) {
    case POS_HEDGE: return '3';
    case POS_MARKET_MAKING: return '5';
    case POS_ARBITRAGE: return '2';
    default: return '1';
  }
}

char SelfHedgeDialogHedgeFlag(int choice) {
  // Listed by choice, not by character: choice 1 is hedging, '3', and choice 2 arbitrage, '2'. A
  // choice out of range, such as -1, falls back to speculation.
  static const char kFlags[] = {'1', '3', '2', '5'};
  return choice >= 0 && choice < 4 ? kFlags[choice] : '1';
}

char SelfHedgeDialogTypeFlag(int choice) {
  static const char kFlags[] = {'1', '3', '2'};
  return choice >= 0 && choice < 3 ? kFlags[choice] : '1';
}

ST_ExecOrder NewSfitExecOrder(const CThostFtdcExecOrderField& in, const ST_ContractKey& key, ST_AccountKey account,
                              bool pushed, int32_t now) {
  ST_ExecOrder e;
  e.key = key;
  e.slot = account.slot;
  e.accountId = account.id;
  CopyText(e.instrument, in.InstrumentID);
  // An offset of '4', which SendExecOrderInsert uses on SHFE, sets neither flag. That agrees with
  // ExecRequestsOf, which marks today's hands only.
  if (in.OffsetFlag == '1') e.flags |= WT_CLOSE;
  if (in.OffsetFlag == '3') e.flags |= WT_CLOSE_TODAY;
  if (in.HedgeFlag == '3') e.flags |= WT_HEDGE;
  if (in.ActionType == '1') e.flags |= EXEC_ABANDON;
  e.qty = in.Volume;
  e.result = in.ExecResult;
  e.localNo = SfitNumber(in.ExecOrderLocalID);
  e.sysNo = SfitNumber(in.ExecOrderSysID);
  e.execRef = SfitNumber(in.ExecOrderRef);
  // SendExecOrderAction needs this to write the reference with the same padding when it cancels.
  if (in.ExecOrderRef[0] == ' ') e.refFlags |= EXEC_REF_RIGHT_ALIGNED;
  e.frontId = in.FrontID;
  e.sessionId = in.SessionID;
  e.insertTime = SfitLocalTime(in.InsertDate, in.InsertTime);
  if (in.CancelTime[0] != 0) e.cancelTime = SfitLocalTime(in.InsertDate, in.CancelTime);
  // A queried record may have been cancelled long ago, so only a pushed report takes the current
  // time.
  if (e.cancelTime == 0 && in.ExecResult == 'c' && pushed) e.cancelTime = now;
  return e;
}

ST_SelfCloseRec NewSfitSelfClose(const CThostFtdcOptionSelfCloseField& in, const ST_ContractKey& key,
                                 ST_AccountKey account) {
  ST_SelfCloseRec r;
  r.key = key;
  r.slot = account.slot;
  r.accountId = account.id;
  CopyText(r.instrument, in.InstrumentID);
  r.hands = in.Volume;
  r.hedgeFlag = in.HedgeFlag;
  r.selfCloseFlag = in.OptSelfCloseFlag;
  r.submitStatus = in.OrderSubmitStatus;
  r.execResult = in.ExecResult;
  r.sequenceNo = in.SequenceNo;
  r.frontId = in.FrontID;
  r.sessionId = in.SessionID;
  // Kept as text, since a cancel has to send back the same characters.
  CopyText(r.ref, in.OptionSelfCloseRef);
  CopyText(r.insertTime, in.InsertTime);
  CopyText(r.cancelTime, in.CancelTime);
  return r;
}

std::vector<ST_ExecOrder> ExecRequestsOf(const ST_CcPosition& position, bool abandon) {
  std::vector<ST_ExecOrder> out;
  auto add = [&](int32_t hands, bool today) {
    if (hands <= 0) return;
    ST_ExecOrder e;
    e.key = position.key;
    e.slot = position.slot;
    e.accountId = position.accountId;
    std::memcpy(e.instrument, position.instrument, sizeof e.instrument);
    e.instrument[sizeof e.instrument - 1] = 0;
    e.flags = static_cast<uint8_t>((abandon ? EXEC_ABANDON : 0) | (position.hedge == POS_HEDGE ? WT_HEDGE : 0) |
                                   (today ? WT_CLOSE_TODAY : 0));
    e.todayLong = position.longToday;
    e.qty = hands;
    out.push_back(e);
  };
  // With 5 long hands, 2 of them from today, SHFE gets two requests, 3 older and 2 of today;
  // another exchange gets one of 5. Without long hands the result is empty.
  if (position.exchange == EXCH_SHFE) {
    add(position.longQty - position.longToday, false);
    add(position.longToday, true);
  } else {
    add(position.longQty, false);
  }
  return out;
}

int FindExecToCancel(const CArray<ST_ExecOrder, const ST_ExecOrder&>& records, const ST_CcPosition& position,
                     bool closeToday, int hands) {
  const uint8_t hedge = position.hedge == POS_HEDGE ? WT_HEDGE : 0;
  // Goes from the newest back, so of two equal requests the later one is cancelled.
  for (int i = records.GetSize() - 1; i >= 0; --i) {
    const ST_ExecOrder& e = records[i];
    // A request is withdrawn as a whole, so `hands` must equal its full quantity.
    if (e.accountId != position.accountId || e.qty != hands) continue;
    if (strncmp(e.instrument, position.instrument, TRADE_INSTRUMENT_LEN) != 0) continue;
    if (((e.flags & WT_CLOSE_TODAY) != 0) != closeToday || (e.flags & WT_HEDGE) != hedge) continue;
    // Here 0 is the number, a request with no result yet, and not the character '0', which means
    // executed and rules the record out.
    if ((e.result != EXEC_RESULT_WAITING && e.result != 0) || e.localState == EXEC_STATE_SEND_REFUSED ||
        e.localState == EXEC_STATE_CANCEL_SENT)
      continue;
    // A request without EXEC_ABANDON also needs hands frozen for exercise on the position, which
    // MergeSfitPosition adds up from StrikeFrozen.
    if ((e.flags & EXEC_ABANDON) == 0 && position.execFrozen <= 0) continue;
    return i;
  }
  return -1;
}
