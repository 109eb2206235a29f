// Conversions of CTP answers into the trade records: exchanges, contracts, orders, fills, positions,
// instrument status.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ctp/trader_fields.h"
#include "trade/session/accounts.h"
#include "trade/session/trade_records.h"

constexpr int SFIT_EXCHANGES = 5;  // SHFE, DCE, CZCE, CFFEX, INE
constexpr uint8_t SFIT_NO_EXCHANGE = 255;

// An exchange as the records name it; code 0 for an exchange id we do not trade on.
struct SfitExchange {
  char code;
  uint8_t index;
};
SfitExchange SfitExchangeOf(const char (&exchangeId)[9]);
// The EXCH_CODE at an exchange index, 0 outside 0..4.
char SfitExchangeCodeAt(uint8_t index);

// Spreads and other combination codes: "PRT " or 'S' then 'P' or 'T' then a non-digit. They have
// no contract of ours and are dropped without a message.
bool IsSfitCombinationCode(const char* instrument);

// What the converters need of a contract.
struct SfitContract {
  ST_ContractKey key;
  uint8_t decimals;
  int32_t multiplier;  // 0: no variety
  double lastPrice;    // in price units; 0 when there is no quote
};
// Fills *out for the exchange code and instrument code; false when no contract has them.
using SfitContractLookup = bool (*)(char exchange, const char* instrument, SfitContract* out);
// The lookup over the futures code tables, varieties and live quotes.
bool FindSfitContract(char exchange, const char* instrument, SfitContract* out);
// The contract size of the futures contract at that code-table index: its variety's, or for a
// contract without one (an option) its series' (at least 1); 0 when neither is known.
int32_t SfitMultiplierAt(int index);

// A CTP number in text: digits only, the last 10 characters when longer than 9, cut to 32 bits;
// text that does not parse is 0.
int32_t SfitNumber(const char* text, size_t size);
template <size_t N>
int32_t SfitNumber(const char (&field)[N]) {
  return SfitNumber(field, N);
}
// "YYYYMMDD" and "HH:MM:SS" on the exchanges' clock (China time, UTC+8); 0 when either does not parse
// or the time is before 1970.
int32_t SfitLocalTime(const char (&date)[9], const char (&time)[9]);

struct SfitOrderStatus {
  char status;       // WT_STATUS, 0 for a CTP status we do not know
  const char* text;  // the report line's text, nullptr with status 0
};
SfitOrderStatus SfitOrderStatusOf(char orderStatus, int32_t sequenceNo);

// WT_FLAGS from CTP's direction, offset and hedge characters.
uint8_t SfitOrderFlags(char direction, char offset, char hedge);

// The report's fields on a stored order. A pushed report with a final status and no CancelTime
// takes `now` as the cancel time, which is kept once set.
void ApplySfitOrder(const CThostFtdcOrderField& in, bool pushed, int32_t now, ST_WtOrder& order);
// A new order record from a report the session did not send (or no longer knows).
ST_WtOrder NewSfitOrder(const CThostFtdcOrderField& in, const SfitContract& contract, ST_AccountKey account,
                        char exchange, bool pushed, int32_t now);
ST_CjTrade NewSfitTrade(const CThostFtdcTradeField& in, const SfitContract& contract, ST_AccountKey account,
                        char exchange);

// POS_HEDGE kind of a CTP hedge flag.
uint8_t SfitHedgeKind(char hedgeFlag);
// Takes one long ('2') or short ('3') record into a position; a front may send today's and older
// holdings of one contract as two records. Averages of an empty side are 0.
void MergeSfitPosition(const CThostFtdcInvestorPositionField& in, int32_t multiplier, ST_CcPosition& position);

// Seconds of the day of an EnterTime "HH:MM:SS"; -1 when it does not start with a digit.
int SfitEnterSeconds(const char (&enterTime)[9]);
// EXCH_STATE of a CTP instrument status.
uint8_t SfitExchState(char instrumentStatus);
// Whether a status report is current: within 60 s of the local clock, or a CZCE report without an
// enter time more than 180 s after the login.
bool IsSfitStatusCurrent(int deviationSeconds, uint8_t exchangeIndex, bool hasEnterTime, int64_t secondsSinceLogin);

// The settlement statement from its records' Content, joined as raw bytes (a character may be
// split across two records): at most `cap` bytes, control bytes other than CR, LF and TAB dropped.
void AppendSfitStatement(std::string& text, const char (&content)[501], size_t cap);
constexpr size_t SFIT_STATEMENT_CAP = 4 << 20;

// A funds answer into the account: the CNY figures, equity and risk (equityOverMargin: equity /
// margin, 10 without margin; else margin / equity in percent, 999 without equity but with a
// margin of 2 or more), or the USD figures of a "USD" answer.
void ApplySfitFunds(const CThostFtdcTradingAccountField& funds, bool equityOverMargin, ST_TradeAccountRec& account);

// Percent-encodes a value of the margin monitoring centre's query string.
std::string SfitUrlEncode(const std::string& value);
