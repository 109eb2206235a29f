// The CTP front's option side: which instruments are options, exercise requests checked against
// the long position, their day-end result, quote requests and self-close requests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ctp/trader_fields.h"
#include "sim/order_matching.h"

namespace sim {

// Records of one kind an account keeps at most; further requests are refused.
constexpr size_t kCtpOptionRecordsMax = 10000;

// The option contracts the front trades when no market is given: SHFE and DCE calls.
std::vector<GatewayQuote> DefaultCtpOptions();
// The market's SHFE and DCE options at their live prices, each with its series' contract size.
std::vector<GatewayQuote> MarketOptionQuotes(const CSimMarket& market);
// The futures contract an option is written on: "cu2601C72000" and "m2605-C-2800" give "cu2601"
// and "m2605"; empty when the code names no option.
std::string OptionUnderlying(const std::string& option);

// One account's option records and what the front knows of it, for one request.
struct CtpOptionBook {
  OrderBook& engine;
  const QuoteTable& quotes;
  const std::vector<GatewayQuote>& options;
  std::vector<CThostFtdcExecOrderField>& execOrders;
  std::vector<CThostFtdcOptionSelfCloseField>& selfCloses;
  int32_t frontId = 0;
  int32_t sessionId = 0;
  int32_t tradingDay = 0;
  std::string now;             // "HH:MM:SS"
  int32_t* nextSysNo = nullptr;
  int32_t sequenceNo = 0;      // of the next private push
};

// What the front does with one request: an error answer with the request sent back, or an
// acknowledgement followed by the records pushed on the private flow.
struct CtpOptionReply {
  int32_t error = 0;
  std::string text;
  std::vector<CThostFtdcExecOrderField> execPushes;
  std::vector<CThostFtdcOptionSelfCloseField> selfClosePushes;
};

const GatewayQuote* FindOption(const CtpOptionBook& b, const std::string& instrument);
// An exercise request always becomes a record; its result says why it cannot go ahead: '6' no
// option, '8' no hands, '1' beyond the long position less what is frozen.
CtpOptionReply ExecOrderInsert(CtpOptionBook& b, const CThostFtdcInputExecOrderField& in);
// Only a record still waiting ('n') is cancelled.
CtpOptionReply ExecOrderAction(CtpOptionBook& b, const CThostFtdcInputExecOrderActionField& in);
// Taken for a listed option while its exchange trades (status '1' to '5').
CtpOptionReply ForQuoteInsert(CtpOptionBook& b, const CThostFtdcInputForQuoteField& in, char exchangeStatus);
// Checked against the option position (or, for a futures self-close, the underlying's).
CtpOptionReply SelfCloseInsert(CtpOptionBook& b, const CThostFtdcInputOptionSelfCloseField& in);
CtpOptionReply SelfCloseAction(CtpOptionBook& b, const CThostFtdcInputOptionSelfCloseActionField& in);
// The hands waiting exercise and abandon requests freeze in one position record.
void FreezeOptionHands(const std::vector<GatewayQuote>& options, const std::vector<CThostFtdcExecOrderField>& execOrders,
                       CThostFtdcInvestorPositionField& record, bool todayPart);
// The day's end: every waiting exercise ends ('0'), the exercised hands turning into a position
// of the underlying, the abandoned ones leaving. The records that changed.
std::vector<CThostFtdcExecOrderField> SettleExecOrders(CtpOptionBook& b);

}  // namespace sim
