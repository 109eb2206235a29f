// The records the trader API takes and gives: packed, fixed-width, sent on the wire as they stand.
#pragma once

#include <cstdint>

#pragma pack(push, 1)

struct CThostFtdcRspInfoField {
  int32_t ErrorID;
  char ErrorMsg[81];
};

struct CThostFtdcReqAuthenticateField {
  char BrokerID[11];
  char UserID[16];
  char UserProductInfo[11];
  char AuthCode[17];
  char AppID[33];
};

// Holds the request's fields without AuthCode, so 88 - 17 = 71 bytes. AppID therefore sits at
// offset 38 here and at 55 in the request, and neither record can be copied over the other as a
// block.
struct CThostFtdcRspAuthenticateField {
  char BrokerID[11];
  char UserID[16];
  char UserProductInfo[11];
  char AppID[33];
};

// Password never leaves the API: the login proves it (see PROTOCOL.md).
struct CThostFtdcReqUserLoginField {
  char TradingDay[9];
  char BrokerID[11];
  char UserID[16];
  char Password[41];
  char UserProductInfo[11];
  char OneTimePassword[41];
};

struct CThostFtdcRspUserLoginField {
  char TradingDay[9];
  char LoginTime[9];
  char BrokerID[11];
  char UserID[16];
  // Starts at offset 45 (9 + 9 + 11 + 16), which is not a multiple of four. Read such numbers
  // through the struct or with memcpy; a plain int32_t pointer to one would be misaligned.
  int32_t FrontID;
  int32_t SessionID;
  char MaxOrderRef[13];
};

struct CThostFtdcFensUserInfoField {
  char BrokerID[11];
  char UserID[16];
  char LoginMode;
};

struct CThostFtdcQrySettlementInfoField {
  char BrokerID[11];
  char InvestorID[13];
  char TradingDay[9];
};

// Content is one piece of the statement's text; it need not end in a NUL.
struct CThostFtdcSettlementInfoField {
  char TradingDay[9];
  int32_t SettlementID;
  char BrokerID[11];
  char InvestorID[13];
  int32_t SequenceNo;
  // As the last member, it ends where the record ends, at byte 542. Bound each read by sizeof
  // Content, because strlen on a full piece would run past the record.
  char Content[501];
};

struct CThostFtdcSettlementInfoConfirmField {
  char BrokerID[11];
  char InvestorID[13];
  char ConfirmDate[9];
  char ConfirmTime[9];
};

// The queries that name only the investor.
struct CThostFtdcQryInvestorField {
  // The seven aliases below are this same type, so overloads cannot tell one query from another,
  // and a field added for one of them would lengthen them all.
  char BrokerID[11];
  char InvestorID[13];
};
using CThostFtdcQryTradingCodeField = CThostFtdcQryInvestorField;
using CThostFtdcQryTradingAccountField = CThostFtdcQryInvestorField;
using CThostFtdcQryInvestorPositionField = CThostFtdcQryInvestorField;
using CThostFtdcQryOrderField = CThostFtdcQryInvestorField;
using CThostFtdcQryTradeField = CThostFtdcQryInvestorField;
using CThostFtdcQueryCFMMCTradingAccountTokenField = CThostFtdcQryInvestorField;
using CThostFtdcQryOptionSelfCloseField = CThostFtdcQryInvestorField;

// InvestorID comes before BrokerID here and in CThostFtdcTradingCodeField, the reverse of the
// query. The two ids have to be copied by name, not as one 24-byte block.
struct CThostFtdcInvestorField {
  char InvestorID[13];
  char BrokerID[11];
  char InvestorName[81];
};

struct CThostFtdcTradingCodeField {
  char InvestorID[13];
  char BrokerID[11];
  char ExchangeID[9];
  char ClientID[11];
};

// CashIn sits between CurrMargin and Commission: the funds-in amount.
struct CThostFtdcTradingAccountField {
  char BrokerID[11];
  char AccountID[13];
  // Nineteen doubles run without a gap from offset 24 to 176, followed by the four bytes of
  // CurrencyID: 24 + 19 * 8 + 4 = 180.
  double PreDeposit;
  double PreBalance;
  double Deposit;
  double Withdraw;
  double FrozenMargin;
  double CurrMargin;
  // Sits at offset 24 + 6 * 8 = 72. Swapping it with a neighbour would keep the size at 180 and
  // pass the assert below, yet both ends would then read different amounts.
  double CashIn;
  double Commission;
  double CloseProfit;
  double PositionProfit;
  double Available;
  double WithdrawQuota;
  double DeliveryMargin;
  double PreFundMortgageIn;
  double PreFundMortgageOut;
  double FundMortgageIn;
  double FundMortgageOut;
  double FundMortgageAvailable;
  double MortgageableFund;
  char CurrencyID[4];
};

struct CThostFtdcInvestorPositionField {
  char InstrumentID[31];
  char BrokerID[11];
  char InvestorID[13];
  char ExchangeID[9];
  char PosiDirection;  // '1' net, '2' long, '3' short
  char HedgeFlag;
  // The ids and two flags before it take 66 bytes, so the seven counts run from 66 to 94 and the
  // four doubles from 94 to 126, none of them on its natural boundary.
  int32_t YdPosition;
  int32_t Position;
  int32_t TodayPosition;
  int32_t LongFrozen;
  int32_t ShortFrozen;
  int32_t StrikeFrozen;
  int32_t AbandonFrozen;
  double PositionCost;
  double OpenCost;
  double UseMargin;
  double PositionProfit;
};

struct CThostFtdcQryInstrumentMarginRateField {
  char BrokerID[11];
  char InvestorID[13];
  char InstrumentID[31];
  char HedgeFlag;
};

// The first four members are those of the query and also fill 56 bytes, but InstrumentID leads
// here and comes third there. Compare or copy them member by member.
struct CThostFtdcInstrumentMarginRateField {
  char InstrumentID[31];
  char BrokerID[11];
  char InvestorID[13];
  char HedgeFlag;
  double LongMarginRatioByMoney;
};

struct CThostFtdcInputOrderField {
  char BrokerID[11];
  char InvestorID[13];
  char InstrumentID[31];
  char OrderRef[13];
  char OrderPriceType;
  char Direction;
  // A five-byte array in orders, whereas CThostFtdcTradeField has a single OffsetFlag character.
  // Comparing the two means picking one element of this array.
  char CombOffsetFlag[5];
  char CombHedgeFlag[5];
  double LimitPrice;
  int32_t VolumeTotalOriginal;
  char TimeCondition;
  char VolumeCondition;
  // Packing puts this at offset 94, straight after the two condition characters at 92 and 93.
  // Aligned layout would move it to 96 and shift everything behind it.
  int32_t MinVolume;
  char ContingentCondition;
  char ForceCloseReason;
  int32_t IsAutoSuspend;
  int32_t RequestID;
  int32_t UserForceClose;
};

// Has neither OrderSysID nor OrderLocalID, so the order to act on is named by OrderRef with
// FrontID and SessionID. CThostFtdcOrderField reports the same three, and they can be taken from
// there.
struct CThostFtdcInputOrderActionField {
  char BrokerID[11];
  char InvestorID[13];
  char OrderRef[13];
  int32_t RequestID;
  int32_t FrontID;
  int32_t SessionID;
  char InstrumentID[31];
  char ActionFlag;
};

// Not an extension of CThostFtdcInputOrderField: ExchangeID is inserted after InstrumentID, which
// moves OrderRef from offset 55 to 64. Fill one from the other by member name.
struct CThostFtdcOrderField {
  char BrokerID[11];
  char InvestorID[13];
  char InstrumentID[31];
  char ExchangeID[9];
  char OrderRef[13];
  char Direction;
  char CombOffsetFlag[5];
  char CombHedgeFlag[5];
  char TimeCondition;
  char VolumeCondition;
  double LimitPrice;
  int32_t VolumeTotalOriginal;
  int32_t VolumeTraded;
  int32_t VolumeTotal;
  char OrderStatus;
  char OrderLocalID[13];
  char OrderSysID[21];
  char InsertDate[9];
  char InsertTime[9];
  char CancelTime[9];
  int32_t FrontID;
  int32_t SessionID;
  int32_t SequenceNo;
  char StatusMsg[81];
};

// Its first 77 bytes, up to OrderRef, are laid out as in CThostFtdcOrderField. It has no FrontID
// or SessionID, so a trade is matched to its order through what both carry, such as ExchangeID
// with OrderSysID.
struct CThostFtdcTradeField {
  char BrokerID[11];
  char InvestorID[13];
  char InstrumentID[31];
  char ExchangeID[9];
  char OrderRef[13];
  char TradeID[21];
  char Direction;
  char OrderSysID[21];
  char OffsetFlag;
  char HedgeFlag;
  double Price;
  int32_t Volume;
  char TradeDate[9];
  char TradeTime[9];
  char OrderLocalID[13];
  int32_t SequenceNo;
};

struct CThostFtdcQryNoticeField {
  char BrokerID[11];
};
using CThostFtdcQryTradingNoticeField = CThostFtdcQryNoticeField;
using CThostFtdcQryContractBankField = CThostFtdcQryNoticeField;

struct CThostFtdcNoticeField {
  char BrokerID[11];
  char Content[501];
};

// The text member is FieldContent at offset 33, not Content at offset 11 as in
// CThostFtdcNoticeField, so one reader cannot serve both by cast.
struct CThostFtdcTradingNoticeInfoField {
  char BrokerID[11];
  char InvestorID[13];
  char SendTime[9];
  char FieldContent[501];
};

struct CThostFtdcCFMMCTradingAccountTokenField {
  char BrokerID[11];
  char ParticipantID[11];
  char AccountID[13];
  int32_t KeyID;
  char Token[21];
};

// Names no broker or investor: the state belongs to an instrument on an exchange, not to an
// account.
struct CThostFtdcInstrumentStatusField {
  char ExchangeID[9];
  char InstrumentID[31];
  char InstrumentStatus;
  char EnterTime[9];
};

struct CThostFtdcInputExecOrderField {
  char BrokerID[11];
  char InvestorID[13];
  char InstrumentID[31];
  char ExecOrderRef[13];
  int32_t Volume;
  char OffsetFlag;
  char HedgeFlag;
  char ActionType;  // '1' abandon, '2' exercise
  char PosiDirection;
  char ReservePositionFlag;
  char CloseFlag;
};

// Unlike CThostFtdcInputOrderActionField it has no RequestID, so FrontID is at offset 37 instead
// of 41 and the record is 77 bytes instead of 81.
struct CThostFtdcInputExecOrderActionField {
  char BrokerID[11];
  char InvestorID[13];
  char ExecOrderRef[13];
  int32_t FrontID;
  int32_t SessionID;
  char InstrumentID[31];
  char ActionFlag;
};

// PosiDirection, ReservePositionFlag and CloseFlag of the request are not reported back, so a
// client that needs them later has to keep its own copy.
struct CThostFtdcExecOrderField {
  char BrokerID[11];
  char InvestorID[13];
  char InstrumentID[31];
  char ExchangeID[9];
  char ExecOrderRef[13];
  int32_t Volume;
  char OffsetFlag;
  char HedgeFlag;
  char ActionType;
  char ExecResult;
  char ExecOrderLocalID[13];
  char ExecOrderSysID[21];
  char InsertDate[9];
  char InsertTime[9];
  char CancelTime[9];
  int32_t FrontID;
  int32_t SessionID;
  char StatusMsg[81];
};

struct CThostFtdcInputForQuoteField {
  char BrokerID[11];
  char InvestorID[13];
  char InstrumentID[31];
  char ForQuoteRef[13];
};

struct CThostFtdcInputOptionSelfCloseField {
  char BrokerID[11];
  char InvestorID[13];
  char InstrumentID[31];
  char OptionSelfCloseRef[13];
  int32_t Volume;
  char HedgeFlag;
  char OptSelfCloseFlag;
};

// Byte for byte the layout of CThostFtdcInputExecOrderActionField, with another reference in the
// same place. Equal sizes mean only the type, not the length, tells the two apart.
struct CThostFtdcInputOptionSelfCloseActionField {
  char BrokerID[11];
  char InvestorID[13];
  char OptionSelfCloseRef[13];
  int32_t FrontID;
  int32_t SessionID;
  char InstrumentID[31];
  char ActionFlag;
};

// Has no system or local order number and no insert date. FrontID, SessionID and
// OptionSelfCloseRef are what link it to the request and to an action on it.
struct CThostFtdcOptionSelfCloseField {
  char BrokerID[11];
  char InvestorID[13];
  char InstrumentID[31];
  char ExchangeID[9];
  char OptionSelfCloseRef[13];
  int32_t Volume;
  char HedgeFlag;
  char OptSelfCloseFlag;
  char OrderSubmitStatus;
  char ExecResult;
  int32_t SequenceNo;
  int32_t FrontID;
  int32_t SessionID;
  char InsertTime[9];
  char CancelTime[9];
  char StatusMsg[81];
};

struct CThostFtdcContractBankField {
  char BrokerID[11];
  char BankID[4];
  // The same five-byte width as BankBranchID in the bank requests, under a different spelling, so
  // code that is generic over member names will not match them.
  char BankBrchID[5];
  char BankName[101];
};

struct CThostFtdcQryAccountregisterField {
  char BrokerID[11];
  char AccountID[13];
  char BankID[4];
};
using CThostFtdcQryTransferSerialField = CThostFtdcQryAccountregisterField;

// Starts with the 28 bytes of the query in the same order, then adds BankAccount and CurrencyID:
// 28 + 41 + 4 = 73.
struct CThostFtdcAccountregisterField {
  char BrokerID[11];
  char AccountID[13];
  char BankID[4];
  char BankAccount[41];
  char CurrencyID[4];
};

// Password and BankPassWord go to the bank with the request, as its transfers need them.
struct CThostFtdcReqQueryAccountField {
  char TradeCode[7];
  char BankID[4];
  char BankBranchID[5];
  char BrokerID[11];
  char AccountID[13];
  char Password[41];
  char BankPassWord[41];
  char BankAccount[41];
  char CurrencyID[4];
};

// BankAccount is the one account id here, so the answer is tied to a request through it. ErrorID
// and ErrorMsg travel inside the record and should be looked at before the two amounts.
struct CThostFtdcNotifyQueryAccountField {
  char BankAccount[41];
  double BankUseAmount;
  double BankFetchAmount;
  char CurrencyID[4];
  int32_t ErrorID;
  char ErrorMsg[81];
};

// ErrorID and ErrorMsg are kept apart by the date and time, so they cannot be read as one
// CThostFtdcRspInfoField. At 167 bytes it is as long as CThostFtdcReqQueryAccountField; length
// does not identify a record.
struct CThostFtdcTransferSerialField {
  char BankAccount[41];
  int32_t FutureSerial;
  char TradeCode[7];
  double TradeAmount;
  char CurrencyID[4];
  int32_t ErrorID;
  char TradingDay[9];
  char TradeTime[9];
  char ErrorMsg[81];
};

// Matches CThostFtdcReqQueryAccountField for the first 163 bytes. TradeAmount then pushes
// CurrencyID from offset 163 to 171, giving 175 in all.
struct CThostFtdcReqTransferField {
  char TradeCode[7];
  char BankID[4];
  char BankBranchID[5];
  char BrokerID[11];
  char AccountID[13];
  char Password[41];
  char BankPassWord[41];
  char BankAccount[41];
  double TradeAmount;
  char CurrencyID[4];
};

struct CThostFtdcRspTransferField {
  char BankAccount[41];
  double TradeAmount;
  char CurrencyID[4];
  int32_t ErrorID;
  char ErrorMsg[81];
};

// The old and new login passwords never cross the wire: the update proves the old one as the
// login does and sends the new one's verifier (see PROTOCOL.md).
struct CThostFtdcUserPasswordUpdateField {
  char BrokerID[11];
  char UserID[16];
  char OldPassword[41];
  char NewPassword[41];
};

// AccountID is three bytes shorter than the UserID of the login password record, so OldPassword
// starts at 24 here and at 27 there, and CurrencyID is added at the end.
struct CThostFtdcTradingAccountPasswordUpdateField {
  char BrokerID[11];
  char AccountID[13];
  char OldPassword[41];
  char NewPassword[41];
  char CurrencyID[4];
};

#pragma pack(pop)

// These fail the build when a member's width or the packing changes. They check totals only, so
// reordering members of a record goes unnoticed. Aliases need no line of their own.
static_assert(sizeof(CThostFtdcRspInfoField) == 85);
static_assert(sizeof(CThostFtdcReqAuthenticateField) == 88);
static_assert(sizeof(CThostFtdcRspAuthenticateField) == 71);
static_assert(sizeof(CThostFtdcReqUserLoginField) == 129);
static_assert(sizeof(CThostFtdcRspUserLoginField) == 66);
static_assert(sizeof(CThostFtdcFensUserInfoField) == 28);
static_assert(sizeof(CThostFtdcQrySettlementInfoField) == 33);
static_assert(sizeof(CThostFtdcSettlementInfoField) == 542);
static_assert(sizeof(CThostFtdcSettlementInfoConfirmField) == 42);
static_assert(sizeof(CThostFtdcQryInvestorField) == 24);
static_assert(sizeof(CThostFtdcInvestorField) == 105);
static_assert(sizeof(CThostFtdcTradingCodeField) == 44);
static_assert(sizeof(CThostFtdcTradingAccountField) == 180);
static_assert(sizeof(CThostFtdcInvestorPositionField) == 126);
static_assert(sizeof(CThostFtdcQryInstrumentMarginRateField) == 56);
static_assert(sizeof(CThostFtdcInstrumentMarginRateField) == 64);
static_assert(sizeof(CThostFtdcInputOrderField) == 112);
static_assert(sizeof(CThostFtdcInputOrderActionField) == 81);
static_assert(sizeof(CThostFtdcOrderField) == 265);
static_assert(sizeof(CThostFtdcTradeField) == 169);
static_assert(sizeof(CThostFtdcQryNoticeField) == 11);
static_assert(sizeof(CThostFtdcNoticeField) == 512);
static_assert(sizeof(CThostFtdcTradingNoticeInfoField) == 534);
static_assert(sizeof(CThostFtdcCFMMCTradingAccountTokenField) == 60);
static_assert(sizeof(CThostFtdcInstrumentStatusField) == 50);
static_assert(sizeof(CThostFtdcInputExecOrderField) == 78);
static_assert(sizeof(CThostFtdcInputExecOrderActionField) == 77);
static_assert(sizeof(CThostFtdcExecOrderField) == 235);
static_assert(sizeof(CThostFtdcInputForQuoteField) == 68);
static_assert(sizeof(CThostFtdcInputOptionSelfCloseField) == 74);
static_assert(sizeof(CThostFtdcInputOptionSelfCloseActionField) == 77);
static_assert(sizeof(CThostFtdcOptionSelfCloseField) == 196);
static_assert(sizeof(CThostFtdcContractBankField) == 121);
static_assert(sizeof(CThostFtdcQryAccountregisterField) == 28);
static_assert(sizeof(CThostFtdcAccountregisterField) == 73);
static_assert(sizeof(CThostFtdcReqQueryAccountField) == 167);
static_assert(sizeof(CThostFtdcNotifyQueryAccountField) == 146);
static_assert(sizeof(CThostFtdcTransferSerialField) == 167);
static_assert(sizeof(CThostFtdcReqTransferField) == 175);
static_assert(sizeof(CThostFtdcRspTransferField) == 138);
static_assert(sizeof(CThostFtdcUserPasswordUpdateField) == 109);
static_assert(sizeof(CThostFtdcTradingAccountPasswordUpdateField) == 110);
