// The trading gateway's bytes: frame head and reader, packet codes, request and reply heads, bodies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

inline constexpr uint8_t GW_FRAME_MARK = 0xFD;
inline constexpr uint8_t GW_KEEPALIVE = 0xFB;
inline constexpr size_t kGwFrameHeadSize = 7;
// A larger length is taken for a damaged head: the reader drops a byte and resynchronises.
inline constexpr uint32_t kGwMaxFrameLength = 4u << 20;
inline constexpr int32_t kGwProtocolVersion = 27;

enum GW_CODE : uint16_t {
  GW_HELLO = 0x000A,
  GW_LOGIN = 0x0100,
  GW_ORDER_INSERT = 0x0800,
  GW_ORDER_CANCEL = 0x0900,
  GW_QRY_MAX_VOLUME = 0x0D00,
  GW_SETTLEMENT = 0x1000,
  GW_SETTLEMENT_CONFIRM = 0x1100,
  GW_LOGOUT = 0x3F00,
  GW_QRY_FUNDS = 0x4000,
  GW_QRY_POSITIONS = 0x4100,
  GW_QRY_ORDERS = 0x4200,
  GW_QRY_TRADES = 0x4300,
  GW_RSP_LOGIN = 0x8100,
  GW_STATUS = 0x8200,
  GW_TRADING_CODE = 0x8400,
  GW_RTN_ORDER = 0x8500,
  GW_RTN_ORDER_CANCELLED = 0x8600,
  GW_RTN_TRADE = 0x8700,
  GW_RSP_ORDER_INSERT = 0x8800,
  GW_RSP_ORDER_CANCEL = 0x8900,
  GW_NOTICE = 0x8C00,
  GW_RSP_MAX_VOLUME = 0x8D00,
  GW_RSP_QRY_FUNDS = 0xC000,
  GW_RSP_QRY_POSITIONS = 0xC100,
  GW_RSP_QRY_ORDERS = 0xC200,
  GW_RSP_QRY_TRADES = 0xC300,
};

inline constexpr uint16_t GW_SUCCESS_BIT = 0x0001;
inline constexpr uint16_t GW_POSITION_SIDE_BIT = 0x0004;

enum GW_STATUS_SUB : uint8_t {
  GW_STATUS_STATES = 0,
  GW_STATUS_LINK_DOWN = 1,
  GW_STATUS_CONFIG_ERROR = 17,
  GW_STATUS_EXCHANGE = 128,
};

inline constexpr int kGwExchangeCount = 5;  // 0 SHFE, 1 DCE, 2 CZCE, 3 CFFEX, 4 INE

#pragma pack(push, 1)

struct ST_GwFrameHead {
  uint8_t mark;
  uint16_t lengthComplement;
  uint32_t length;
};
static_assert(sizeof(ST_GwFrameHead) == 7);

struct ST_GwPacketHead {
  uint16_t code;
  uint32_t length;
  uint16_t seq;
  uint16_t aux;
  uint16_t count;
};
static_assert(sizeof(ST_GwPacketHead) == 12);

struct ST_GwReplyHead {
  uint16_t code;
  uint32_t length;
  uint16_t seq;
  uint16_t aux;
  int16_t count;
  int16_t errorLength;
  uint16_t slot;
  uint16_t accountId;
};
static_assert(sizeof(ST_GwReplyHead) == 18);

struct ST_GwAccountReq {
  ST_GwPacketHead head;
  uint16_t slot;
  uint16_t accountId;
};
static_assert(sizeof(ST_GwAccountReq) == 16);

struct ST_GwLoginEntry {
  uint16_t slot;
  uint16_t accountId;
  char userId[18];
  char password[14];
  uint16_t optionWord;
  uint8_t optionByte;
};
static_assert(sizeof(ST_GwLoginEntry) == 39);

// Bytes 10 to 58 of an order record: what an insert and a cancel carry of the order.
struct ST_GwOrderFields {
  uint16_t slot;
  uint16_t accountId;
  char exchange;
  char instrument[31];
  uint8_t flags;
  double price;
  int32_t quantity;
};
static_assert(sizeof(ST_GwOrderFields) == 49);

struct ST_GwOrderReq {
  ST_GwPacketHead head;
  ST_GwOrderFields order;
};
static_assert(sizeof(ST_GwOrderReq) == 61);

struct ST_GwCancelReq {
  ST_GwPacketHead head;
  ST_GwOrderFields order;
  int32_t openQuantity;
  int32_t orderNo;
  int32_t exchangeOrderNo;
};
static_assert(sizeof(ST_GwCancelReq) == 73);

struct ST_GwMaxVolReq {
  ST_GwPacketHead head;
  uint16_t slot;
  uint16_t accountId;
  char market;
  char instrument[30];
  uint8_t zero;
  uint8_t hedge;
  double price;
  int16_t codeIndex;
};
static_assert(sizeof(ST_GwMaxVolReq) == 59);

// Bytes 14 to 95 of an order record.
struct ST_GwOrderReport {
  char exchange;
  char instrument[31];
  uint8_t flags;
  double price;
  int32_t quantity;
  int32_t orderNo;
  char status;
  int32_t statusTime;
  double fillPrice;
  int32_t filledQuantity;
  int32_t openQuantity;
  int32_t exchangeOrderNo;
  int32_t insertTime;
  int32_t cancelTime;
};
static_assert(sizeof(ST_GwOrderReport) == 82);

// Bytes 14 to 79 of a trade record.
struct ST_GwTradeReport {
  char exchange;
  char instrument[31];
  uint8_t flags;
  double price;
  int32_t quantity;
  int32_t time;
  int32_t tradeNo;
  int32_t exchangeOrderNo;
  int32_t orderNo;
  int32_t openQuantity;
  char status;
};
static_assert(sizeof(ST_GwTradeReport) == 66);

struct ST_GwFundsRec {
  double previousBalance;
  double available;
  double closeProfit;
  double positionProfit;
  double margin;
  double deliveryMargin;
  double frozenMargin;
  double kept[2];
  double deposits;
  double commission;
  double equity;
  float riskRatio;
  uint8_t keptByte;
};
static_assert(sizeof(ST_GwFundsRec) == 101);

// Bytes 14 to 118 of a position record.
struct ST_GwPositionRec {
  char exchange;
  char instrument[31];
  int32_t longPosition;
  double longHoldPrice;
  double longOpenPrice;
  double longMarkProfit;
  int32_t longToday;
  int32_t shortPosition;
  double shortHoldPrice;
  double shortOpenPrice;
  double shortMarkProfit;
  int32_t shortToday;
  double lastPrice;
  uint8_t hedge;
};
static_assert(sizeof(ST_GwPositionRec) == 105);

// Reply bodies at offset 18 (after the reply head).
struct ST_GwRspLoginBody {
  char accountName[8];  // no NUL
  uint8_t reserved[13];
  int32_t tradingDay;  // YYYYMMDD
};
static_assert(sizeof(ST_GwRspLoginBody) == 25);

struct ST_GwRspOrderInsertBody {
  int32_t orderNo;
  char status;  // WT_STATUS
  int32_t statusTime;
};
static_assert(sizeof(ST_GwRspOrderInsertBody) == 9);

// The title and the text follow the body.
struct ST_GwNoticeBody {
  uint8_t reserved[9];
  int16_t titleLength;
  int16_t textLength;
};
static_assert(sizeof(ST_GwNoticeBody) == 13);

struct ST_GwRspMaxVolumeBody {
  char market;  // a futures market, '0' to '?'
  int16_t codeIndex;
  double price;
  int32_t hands;  // 0 or less: none
};
static_assert(sizeof(ST_GwRspMaxVolumeBody) == 15);

struct ST_GwPositionSide {
  char exchange;
  char instrument[31];
  int32_t position;
  int32_t today;
  int32_t closable;
  int32_t todayClosable;
  double openPrice;
  double markProfit;
  double floatProfit;
  double lastPrice;
  uint8_t flags;  // 0x01 short side, 0x04 hedge
};
static_assert(sizeof(ST_GwPositionSide) == 81);

#pragma pack(pop)

// ---- Frames -------------------------------------------------------------------------------------

// Writes the 7-byte head of a frame carrying `length` payload bytes.
void GwPutFrameHead(uint32_t length, uint8_t out[kGwFrameHeadSize]);
// True when 7 bytes are a frame head whose length the reader accepts.
bool GwIsFrameHead(const uint8_t head[kGwFrameHeadSize], uint32_t* length);

// Cuts a byte stream into frames. Input may be split anywhere; a bad head loses one byte at a time.
class CGwFrameReader {
 public:
  class Listener {
   public:
    virtual ~Listener() = default;
    virtual void OnGwKeepAlive() {}
    // A byte that starts no valid frame head was dropped.
    virtual void OnGwSkippedByte() {}
    // The payload is new[]-allocated and now belongs to the listener.
    virtual void OnGwFrame(std::unique_ptr<uint8_t[]> payload, uint32_t length) = 0;
  };

  // Walks the bytes; stops early when a listener call resets the reader.
  void Feed(const uint8_t* data, size_t length, Listener& listener);
  // Forgets a partly read head or payload.
  void Reset();
  bool IsIdle() const { return !m_bInPayload && m_nHeadCount == 0; }

 private:
  uint8_t m_head[kGwFrameHeadSize] = {};
  size_t m_nHeadCount = 0;
  bool m_bInPayload = false;
  std::unique_ptr<uint8_t[]> m_pPayload;
  uint32_t m_nLength = 0;
  uint32_t m_nReceived = 0;
  uint32_t m_nResets = 0;
};

// ---- Requests (client to gateway); each returns the packet without its frame head -----------------

// The local IPv4 address as 8 upper-case hex digits ("192.168.0.1" -> "C0A80001"); empty when the
// text is not a dotted IPv4 address.
std::string GwAddressHex(const char* dotted);
// The hardware address of the adapter that owns `localAddress` as upper-case hex pairs.
// Returns 0 when found, -1 otherwise (out untouched).
int GetAdapterMacText(const char* localAddress, std::string* out);

// Hello text fields: address hex (may be empty) and MAC hex (a single blank when unknown).
std::vector<uint8_t> BuildGwHello(const std::string& s1, const std::string& s2, const std::string& addressHex,
                                  const std::string& macHex);
// The hello of a socket whose local address is `localAddress`, with the adapter lookup.
std::vector<uint8_t> BuildGwHelloFor(const std::string& s1, const std::string& s2, const char* localAddress);

std::vector<uint8_t> BuildGwLogin(uint16_t seq, const ST_GwLoginEntry* entries, uint16_t count);
// Funds, positions, orders and trades queries, the settlement confirm and the logout.
std::vector<uint8_t> BuildGwAccountRequest(uint16_t code, uint16_t seq, uint16_t slot, uint16_t accountId);
struct ST_WtOrder;
// The order's bytes 10 to 58 as an insert or a cancel carries them.
ST_GwOrderFields GwOrderFieldsOf(const ST_WtOrder& order);

std::vector<uint8_t> BuildGwOrderInsert(uint16_t seq, uint8_t decimals, const ST_GwOrderFields& order);
std::vector<uint8_t> BuildGwOrderCancel(uint16_t seq, uint8_t decimals, const ST_GwOrderFields& order,
                                        int32_t openQuantity, int32_t orderNo, int32_t exchangeOrderNo);
struct GwMaxVolumeQuery {
  uint16_t quickSlot = 0;
  uint16_t slot = 0;
  uint16_t accountId = 0;
  char market = 0;
  std::string instrument;
  bool hedge = false;
  double price = 0;
  int16_t codeIndex = 0;
};
std::vector<uint8_t> BuildGwMaxVolume(uint16_t seq, const GwMaxVolumeQuery& query);

// ---- Replies (gateway to client). Every reader checks the packet's own length against the bytes
// received and the body's extent against the packet's own length; false means "ignore it". -------

// The code of any received packet (false when shorter than 2 bytes).
bool GwPacketCode(const uint8_t* packet, size_t length, uint16_t* code);
bool GwReadReplyHead(const uint8_t* packet, size_t length, ST_GwReplyHead* head);
constexpr bool GwIsSuccess(uint16_t code) { return (code & GW_SUCCESS_BIT) != 0; }

// What GwBaseCode gives for a code the gateway never sends: it matches no GW_CODE.
inline constexpr uint16_t kGwUnknownCode = 0;

// The GW_CODE of a received packet: the success bit cleared, the form bit of a positions answer
// and the sub-code of a status cleared. A code the gateway's table lacks stays unknown, so that a
// stray low bit never makes it pass for a known packet.
constexpr uint16_t GwBaseCode(uint16_t code) {
  if ((code & 0xFF00) == GW_STATUS) return GW_STATUS;
  uint16_t base = static_cast<uint16_t>(code & ~GW_SUCCESS_BIT);
  if ((base & ~GW_POSITION_SIDE_BIT) == GW_RSP_QRY_POSITIONS) base = GW_RSP_QRY_POSITIONS;
  switch (base) {
    case GW_SETTLEMENT:
    case GW_RSP_LOGIN:
    case GW_TRADING_CODE:
    case GW_RTN_ORDER:
    case GW_RTN_ORDER_CANCELLED:
    case GW_RTN_TRADE:
    case GW_RSP_ORDER_INSERT:
    case GW_RSP_ORDER_CANCEL:
    case GW_NOTICE:
    case GW_RSP_MAX_VOLUME:
    case GW_RSP_QRY_FUNDS:
    case GW_RSP_QRY_POSITIONS:
    case GW_RSP_QRY_ORDERS:
    case GW_RSP_QRY_TRADES:
      return base;
    default:
      return kGwUnknownCode;
  }
}

// The error text of a failure reply.
bool GwReadErrorText(const uint8_t* packet, size_t length, std::string* text);

// A fixed body record right after the reply head (order and trade reports, funds, positions).
template <typename T>
bool GwReadBody(const uint8_t* packet, size_t length, T* out) {
  ST_GwReplyHead head;
  if (!GwReadReplyHead(packet, length, &head) || head.length < sizeof(head) + sizeof(T)) return false;
  std::memcpy(out, packet + sizeof(head), sizeof(T));
  return true;
}

// GW_STATUS_EXCHANGE of an exchange index outside 0-4 is refused.
struct GwStatus {
  uint8_t subCode = 0;
  uint8_t states[kGwExchangeCount] = {};
  uint32_t clocks[kGwExchangeCount] = {};
  uint8_t exchange = 0;
  uint8_t newState = 0;
};
bool GwReadStatus(const uint8_t* packet, size_t length, GwStatus* status);

struct GwRspLogin {
  char accountName[9] = {};
  int32_t tradingDay = 0;
};
bool GwReadRspLogin(const uint8_t* packet, size_t length, GwRspLogin* out);

struct GwTradingCode {
  char exchangeCode = 0;
  uint8_t exchangeIndex = 0;
};
// Refused for an exchange index outside 0-4: the index addresses per-exchange tables.
bool GwReadTradingCode(const uint8_t* packet, size_t length, GwTradingCode* out);

struct GwRspOrderInsert {
  uint16_t seq = 0;
  uint8_t flags = 0;
  int32_t orderNo = 0;
  char status = 0;
  int32_t statusTime = 0;
};
bool GwReadRspOrderInsert(const uint8_t* packet, size_t length, GwRspOrderInsert* out);

struct GwRspOrderCancel {
  uint16_t seq = 0;
  uint16_t orderNo = 0;
};
bool GwReadRspOrderCancel(const uint8_t* packet, size_t length, GwRspOrderCancel* out);

bool GwReadSettlement(const uint8_t* packet, size_t length, std::string* text);

struct GwNotice {
  std::string title;
  std::string text;
};
bool GwReadNotice(const uint8_t* packet, size_t length, GwNotice* out);

struct GwRspMaxVolume {
  uint8_t quickSlot = 0;
  char market = 0;
  int16_t codeIndex = 0;
  double price = 0;
  int32_t hands = 0;
};
bool GwReadRspMaxVolume(const uint8_t* packet, size_t length, GwRspMaxVolume* out);
