// Brokers, servers and remembered accounts of DiDerav.ini, the logged-in account record and its lookup.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/afx/collections.h"
#include "platform/afx/cstring.h"
#include "platform/afx/types.h"
#include "trade/session/gateway_wire.h"
#include "trade/session/trade_records.h"

class CGatewaySession;
class CSfitSession;

// Broker type bits and values.
constexpr uint8_t BROKER_CTP = 0x80;  // set: the CTP back end; clear: the trading gateway
constexpr uint8_t BROKER_GW_CLOSABLE = 0x22;  // a gateway broker that supplies closable hands
// Gateway types with the extended end-of-list rule for position answers.
constexpr bool IsExtendedPositionListBroker(uint8_t type) { return type == 0x21 || type == 0x48; }
// Kind of a broker line whose third field carries a CTP authentication code.
constexpr unsigned BROKER_KIND_CTP_AUTH = 8;

// A broker index that names no broker (a byte field read from a line that named none in range).
constexpr uint8_t NO_BROKER = 0xFF;
constexpr int MAX_BROKERS = NO_BROKER;

// Account login state (+246) and login result bits (+289).
constexpr uint8_t ACC_STATE_CTP_LOGGED_IN = 4;
constexpr uint8_t ACC_STATE_LOGIN_FAILED = 16;
constexpr uint8_t ACC_LOGIN_OK = 0x01;
constexpr uint8_t ACC_LOGIN_FAILED = 0x02;

// Report flags (+360): the panel re-queries positions and funds a second later.
constexpr uint8_t ACC_REPORT_PART_FILL = 0x01;
constexpr uint8_t ACC_REPORT_ORDER = 0x02;
constexpr uint8_t ACC_REPORT_SYSTEM_CANCEL = 0x04;

// Openable hands of a quick slot besides a count.
constexpr int32_t QUICK_HANDS_UNKNOWN = -1;
constexpr int32_t QUICK_HANDS_PENDING = -2;

constexpr int ACC_USER_ID_LEN = 18;    // at most 17 characters
constexpr int ACC_PASSWORD_LEN = 14;   // at most 13 characters
constexpr int ACC_NAME_LEN = 9;        // at most 8 characters
constexpr int ACC_EXCHANGE_MARKS = 8;  // SHFE, DCE, CZCE, CFFEX, INE, three unused

#pragma pack(push, 1)

struct ST_TradeBroker {
  uint8_t type;         // BROKER_CTP or a gateway type
  char brokerId[11];    // CTP broker code
  char authCode[30];    // CTP authentication code; empty unless the line was of kind 8
};
static_assert(sizeof(ST_TradeBroker) == 42);

struct ST_TradeServer {
  char name[20];  // also the section listing a CTP server's front addresses
  uint8_t broker;
  char address[40];  // gateway host, or for a CTP server "Fens" for name-server mode
  int32_t port;
  char hello1[20];
  char hello2[20];
};
static_assert(sizeof(ST_TradeServer) == 105);

// The 365-byte form of an account record. The three pointer fields of this form are 4-byte
// placeholders kept 0; ST_TradeAccount holds the pointers beside it.
struct ST_TradeAccountRec {
  uint8_t broker;
  uint16_t slot;       // index in the account array, kept current by FindAccount
  uint16_t accountId;
  char userId[ACC_USER_ID_LEN];      // 资金帐号
  char password[ACC_PASSWORD_LEN];   // trading password, held in memory only
  uint8_t loginOption[3];            // 0; the option word and byte of the gateway login entry
  uint8_t brokerType;                // copied from the broker at login
  ST_GwFundsRec funds;       // the gateway's funds answer as it stands; CTP fills the same fields
  double ctpFunds[2];        // two figures of the CTP funds answer
  uint8_t foreignFunds[88];  // the foreign-currency side (CTP)
  uint8_t state;             // ACC_STATE_*
  char name[ACC_NAME_LEN];   // "_" for imported accounts
  int32_t fundsQueryTime;    // last funds query sent after a gateway login
  int32_t loginTime;
  char exchangeMarks[ACC_EXCHANGE_MARKS];  // exchange code where the account has a trading code
  uint32_t lastTradeNo;                    // largest gateway trade number
  uint32_t connectionPlaceholder;
  int32_t tradingDay;  // YYYYMMDD; 0 unknown
  uint8_t reserved1;
  uint32_t sessionPlaceholder;
  uint8_t loginResult;  // ACC_LOGIN_*
  int16_t server;       // index into g_arrTradeServer
  int16_t group;        // 1-99, 0 none
  uint8_t excluded;     // left out of multi-account orders
  int32_t batchHands;
  float weight;         // 0 = not set
  double batchMarginRatio;
  int32_t batchOpenable;  // -1 unknown
  int32_t batchLongClosable;
  int32_t batchShortClosable;
  int32_t batchLongTodayClosable;
  int32_t batchShortTodayClosable;
  float batchWeight;
  uint8_t speculation;  // hedge flag of the last margin question: 1 speculation, 0 hedge
  int16_t quickContract[2];  // futures code-table index of quick slot 0 and 1
  int32_t quickOpenable[2];  // QUICK_HANDS_* or a count
  uint8_t reserved2[8];
  int32_t reportTime;   // last gateway order or trade report
  uint8_t reportFlags;  // ACC_REPORT_*
  uint32_t marginRatiosPlaceholder;
};
static_assert(sizeof(ST_TradeAccountRec) == 365);

#pragma pack(pop)

// An account in the panel's account array: the record, all zero when new, with the objects it owns
// (released by the panel when the record goes).
struct ST_TradeAccount : ST_TradeAccountRec {
  ST_TradeAccount() : ST_TradeAccountRec{} {}

  CGatewaySession* gateway = nullptr;         // gateway accounts
  CSfitSession* session = nullptr;           // CTP accounts
  CMarginRatioArray* marginRatios = nullptr; // created at the first successful login
  int32_t removeAt = 0;                      // marked for removal at this time; 0 not marked

  bool IsCtp() const { return (brokerType & BROKER_CTP) != 0; }
};

// The login entry of an account: slot, id, user id, password and the login options as they stand.
ST_GwLoginEntry GwLoginEntryOf(const ST_TradeAccountRec& account);

// How records and window messages name an account: the id is authoritative, the slot a hint.
struct ST_AccountKey {
  uint16_t slot;
  uint16_t id;
};

constexpr WPARAM AccountKeyToWParam(ST_AccountKey key) { return MAKELONG(key.slot, key.id); }
constexpr ST_AccountKey AccountKeyFromWParam(WPARAM w) { return {LOWORD(w), HIWORD(w)}; }

// The index of the account with the key's id, or -1. A hint below the count that names a record
// with the id wins; otherwise a scan from the start rewrites each scanned record's slot to its
// index and stores the found index into the key's hint.
int FindAccount(ST_TradeAccount* accounts, int count, ST_AccountKey& key);

// The same without rewriting slots or the hint.
int FindAccountIndex(const ST_TradeAccount* accounts, int count, const ST_AccountKey& key);

// The tables of DiDerav.ini, for the whole run.
extern CArray<ST_TradeBroker, const ST_TradeBroker&> g_arrTradeBroker;
extern CStringArray g_astrBrokerName;  // display names, parallel to g_arrTradeBroker
extern CArray<ST_TradeServer, const ST_TradeServer&> g_arrTradeServer;
extern CStringArray g_astrSvrSel;      // per broker: the server name last chosen
extern CStringArray g_astrAccountSel;  // per broker: the account text last chosen

// Remembered accounts: three parallel lists, one entry per account ever typed and kept.
extern CStringArray g_astrRememberedUser;
extern CByteArray g_abRememberedBroker;
extern CWordArray g_awRememberedId;
extern uint16_t g_nNextAccountSeq;  // one more than the largest id read or handed out

extern uint8_t g_bCurBroker;       // broker shown in the login dialog
extern uint8_t g_bCurBrokerSaved;  // the value last written to the file
extern uint8_t g_bClearCtpFlow;    // the next CTP session starts with an empty flow

// The sequence number the next gateway request carries in its head; order answers are matched
// by it.
extern std::atomic<uint16_t> g_nTradeSeq;

// The current sequence number, then advanced by one (wrapping at 16 bits). Any thread.
uint16_t TakeTradeSeq();

// Writes the next sequence to [System] TaIndex, so the next start's sequences (TaIndex + 1000)
// never repeat one of this run's.
bool SaveTradeSeq(const char* iniPath);

// Empties and reloads every table from the settings file and starts g_nTradeSeq at [System]
// TaIndex + 1000; returns the broker count (0: nothing usable, trading is refused).
int LoadTradeAccountStore(const char* iniPath);

// The id of the remembered account with the record's broker and user id; otherwise a new id,
// remembered and written to the file. 0 only when every id is taken.
uint16_t AddRememberedAccount(const ST_TradeAccountRec* account, const char* iniPath);

// "记一个": the id of the remembered account with the record's broker and user id; otherwise the
// broker's remembered accounts become this one alone, in the first one's place under a new id
// (the others deleted from the file and the lists). 0 only when every id is taken.
uint16_t RememberOnlyAccount(const ST_TradeAccountRec* account, const char* iniPath);

// "不记住": the remembered account's id, or a new id kept nowhere (no later login is given it).
uint16_t UnrememberedAccountId(const ST_TradeAccountRec* account);

// The CTP account state kept between runs.
struct ST_AccountState {
  uint32_t nextOrderRef;
  int32_t tradingDay;  // YYYYMMDD
};

// False when the account has no state or its line does not parse.
bool ReadAccountState(const char* userId, uint8_t broker, ST_AccountState& state, const char* iniPath);
bool WriteAccountState(const char* userId, uint8_t broker, const ST_AccountState& state, const char* iniPath);
