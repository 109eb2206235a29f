// The option commands of a CTP account: exercise and abandon requests with their results,
// self-close requests and the texts the lists and messages show for them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/afx/collections.h"

#include "core/market_records.h"
#include "platform/ctp/trader_fields.h"
#include "trade/session/accounts.h"
#include "trade/session/trade_records.h"

// What the user chose for a long option position in 行权操作.
enum class ExecChoice { Exercise, Abandon, Cancel };

// EXEC_STATE: what the terminal itself knows of an exercise record.
constexpr char EXEC_STATE_NORMAL = 0;
constexpr char EXEC_STATE_SEND_REFUSED = 'C';
constexpr char EXEC_STATE_CANCEL_SENT = 'f';
constexpr char EXEC_STATE_CANCEL_REFUSED = 'F';

// The front's result of an exercise record still waiting.
constexpr char EXEC_RESULT_WAITING = 'n';

// The pending bit of the self-close query.
constexpr uint32_t SFIT_Q_SELF_CLOSE = 0x100000;
constexpr int SFIT_OP_SELF_CLOSE = 36;

// Self-close records kept per account; a longer answer keeps its first ones.
constexpr int SELF_CLOSE_RECORDS_MAX = 10000;
// Exercise records the reports may add; further ones are dropped with one message.
constexpr int EXEC_RECORDS_MAX = 100000;

#pragma pack(push, 1)

// One option self-close order of a CTP account as the query lists it.
struct ST_SelfCloseRec {
  ST_ContractKey key{};
  uint16_t slot = 0;
  uint16_t accountId = 0;
  char instrument[TRADE_INSTRUMENT_LEN] = {};
  int32_t hands = 0;
  char hedgeFlag = 0;      // CTP HedgeFlag
  char selfCloseFlag = 0;  // CTP OptSelfCloseFlag
  char submitStatus = 0;   // CTP OrderSubmitStatus
  char execResult = 0;     // CTP ExecResult
  int32_t sequenceNo = 0;
  int32_t frontId = 0;
  int32_t sessionId = 0;
  char ref[13] = {};  // OptionSelfCloseRef
  char insertTime[9] = {};
  char cancelTime[9] = {};
};
static_assert(sizeof(ST_SelfCloseRec) == 96);

// A self-close request as the dialog or a position row makes it.
struct ST_SelfCloseRequest {
  char instrument[TRADE_INSTRUMENT_LEN] = {};
  int32_t hands = 0;
  char hedgeFlag = '1';
  char selfCloseFlag = '1';
  uint8_t reserved[3] = {};
};
static_assert(sizeof(ST_SelfCloseRequest) == 40);

#pragma pack(pop)

// The texts of an exercise result: the message's and the list's shorter one.
const char* ExecResultMessage(char result);
const char* ExecResultListText(char result);
// The lists' texts of a self-close record's hedge flag, self-close flag and submit status.
const char* SelfCloseHedgeText(char hedgeFlag);
const char* SelfCloseFlagText(char selfCloseFlag);
const char* SelfCloseSubmitText(char submitStatus);
// CTP HedgeFlag of a position's hedge kind (POS_HEDGE).
char HedgeFlagChar(uint8_t hedgeKind);
// HedgeFlag of the self-hedge dialog's hedge choice (0-3) and OptSelfCloseFlag of its type (0-2).
char SelfHedgeDialogHedgeFlag(int choice);
char SelfHedgeDialogTypeFlag(int choice);

// The requests of a long option position: on SHFE the older and today's hands as two requests
// (today's with WT_CLOSE_TODAY), elsewhere one for the whole; none without hands.
std::vector<ST_ExecOrder> ExecRequestsOf(const ST_CcPosition& position, bool abandon);
// Newest first, the waiting record of the position's account and instrument with these hands and
// the same close-today and hedge bits that is an abandon or whose position holds no hands frozen
// for exercise; -1 when none. The caller holds the store's m_mutexExec.
int FindExecToCancel(const CArray<ST_ExecOrder, const ST_ExecOrder&>& records, const ST_CcPosition& position,
                     bool closeToday, int hands);

class CSfitTraderSpi;
class CTradeStore;
// Appends the request to the store's exercise records and sends it; a request the API refuses
// stays marked EXEC_STATE_SEND_REFUSED. The API's result.
int AddSfitExecOrder(CTradeStore& store, CSfitTraderSpi& spi, const ST_ExecOrder& request);
// Cancels the record FindExecToCancel picks: EXEC_STATE_CANCEL_SENT with the cancel time `now`,
// or EXEC_STATE_CANCEL_REFUSED. The API's result, 1 when no record fits.
int CancelSfitExecOrder(CTradeStore& store, CSfitTraderSpi& spi, const ST_CcPosition& position, bool closeToday,
                        int hands, int32_t now);

// An exercise record from a report: flags, result, numbers and times. `now` is the cancel time of
// a pushed final 'c' without one.
ST_ExecOrder NewSfitExecOrder(const CThostFtdcExecOrderField& in, const ST_ContractKey& key, ST_AccountKey account,
                              bool pushed, int32_t now);
// A self-close record from a query answer, its texts cut at their field size.
ST_SelfCloseRec NewSfitSelfClose(const CThostFtdcOptionSelfCloseField& in, const ST_ContractKey& key,
                                 ST_AccountKey account);
