// The CTP link's framed wire (PROTOCOL.md): frame types, their sizes, the encoders and the reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ctp/trader_fields.h"

namespace ctp {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kWireVersion = 1;
constexpr size_t kFrameHead = 6;                  // uint32 length, uint16 type
constexpr uint32_t kMaxFrame = 1u << 20;          // bytes after the length field
constexpr uint32_t kMaxFrameBeforeLogin = 1024;   // what any frame of the login needs
constexpr size_t kMaxScramText = 512;

enum FrameType : uint16_t {
  kHello = 0x0001,        // front: uint16 version, int32 FrontID, int32 SessionID, char[9] trading day
  kHeartbeat = 0x0002,    // both ways, empty
  kLoginFirst = 0x0003,   // client: int32 request id, CThostFtdcReqUserLoginField (no password), client-first
  kServerFirst = 0x0004,  // front: int32 request id, server-first
  kClientFinal = 0x0005,  // client: int32 request id, client-final
  kServerFinal = 0x0006,  // front: int32 request id, server-final
  kSubscribe = 0x0007,    // client: uint8 topic, int32 trading day, int32 last sequence
  kAck = 0x0008,          // front: int32 request id, taken without an answer of its own
  kPasswordFirst = 0x0009,     // client: int32 request id, CThostFtdcUserPasswordUpdateField (no passwords), client-first
  kPasswordVerifier = 0x000A,  // client: NewVerifierBody

  // Requests: int32 request id, then the record.
  kReqAuthenticate = 0x0101,
  kReqQrySettlementInfo = 0x0103,
  kReqSettlementInfoConfirm = 0x0104,
  kReqQryInvestor = 0x0105,
  kReqQryTradingCode = 0x0106,
  kReqQryTradingAccount = 0x0107,
  kReqQryInvestorPosition = 0x0108,
  kReqQryInstrumentMarginRate = 0x0109,
  kReqQryOrder = 0x010A,
  kReqQryTrade = 0x010B,
  kReqQryNotice = 0x010C,
  kReqQryTradingNotice = 0x010D,
  kReqQueryCFMMCTradingAccountToken = 0x010E,
  kReqOrderInsert = 0x010F,
  kReqOrderAction = 0x0110,
  kReqExecOrderInsert = 0x0111,
  kReqExecOrderAction = 0x0112,
  kReqForQuoteInsert = 0x0113,
  kReqOptionSelfCloseInsert = 0x0114,
  kReqOptionSelfCloseAction = 0x0115,
  kReqQryOptionSelfClose = 0x0116,
  kReqQryContractBank = 0x0117,
  kReqQryAccountregister = 0x0118,
  kReqQueryBankAccountMoneyByFuture = 0x0119,
  kReqQryTransferSerial = 0x011A,
  kReqFromBankToFutureByFuture = 0x011B,
  kReqFromFutureToBankByFuture = 0x011C,
  kReqTradingAccountPasswordUpdate = 0x011D,

  // Answers: the request's type + 0x0100; int32 request id, uint8 last, RspInfo, uint16 count, records.
  kRspAuthenticate = 0x0201,
  kRspUserLogin = 0x0202,
  kRspQrySettlementInfo = 0x0203,
  kRspSettlementInfoConfirm = 0x0204,
  kRspQryInvestor = 0x0205,
  kRspQryTradingCode = 0x0206,
  kRspQryTradingAccount = 0x0207,
  kRspQryInvestorPosition = 0x0208,
  kRspQryInstrumentMarginRate = 0x0209,
  kRspQryOrder = 0x020A,
  kRspQryTrade = 0x020B,
  kRspQryNotice = 0x020C,
  kRspQryTradingNotice = 0x020D,
  kRspQueryCFMMCTradingAccountToken = 0x020E,
  kRspOrderInsert = 0x020F,
  kRspOrderAction = 0x0210,
  kRspExecOrderInsert = 0x0211,
  kRspExecOrderAction = 0x0212,
  kRspForQuoteInsert = 0x0213,
  kRspOptionSelfCloseInsert = 0x0214,
  kRspOptionSelfCloseAction = 0x0215,
  kRspQryOptionSelfClose = 0x0216,
  kRspQryContractBank = 0x0217,
  kRspQryAccountregister = 0x0218,
  kRspQueryBankAccountMoneyByFuture = 0x0219,
  kRspQryTransferSerial = 0x021A,
  kRspFromBankToFutureByFuture = 0x021B,
  kRspFromFutureToBankByFuture = 0x021C,
  kRspTradingAccountPasswordUpdate = 0x021D,
  kRspUserPasswordUpdate = 0x021E,
  kRspError = 0x02FF,

  // Pushes: uint16 count, then count times int32 flow sequence (0: in no flow) and the record.
  kRtnOrder = 0x0301,
  kRtnTrade = 0x0302,
  kRtnInstrumentStatus = 0x0303,
  kRtnTradingNotice = 0x0304,
  kRtnCFMMCTradingAccountToken = 0x0305,
  kRtnExecOrder = 0x0306,
  kRtnOptionSelfClose = 0x0307,
  kRtnQueryBankBalanceByFuture = 0x0308,
  kRtnFromBankToFutureByFuture = 0x0309,
  kRtnFromFutureToBankByFuture = 0x030A,
};

enum Topic : uint8_t { kTopicPrivate = 1, kTopicPublic = 2 };

#pragma pack(push, 1)
struct HelloBody {
  uint16_t version;
  int32_t frontId;
  int32_t sessionId;
  char tradingDay[9];
};
struct SubscribeBody {
  uint8_t topic;
  int32_t tradingDay;
  int32_t lastSequence;
};
struct NewVerifierBody {
  int32_t requestId;
  uint8_t salt[16];
  uint32_t iterations;
  uint8_t storedKey[32];
  uint8_t serverKey[32];
};
struct RspHead {
  int32_t requestId;
  uint8_t last;
  CThostFtdcRspInfoField info;
  uint16_t count;
};
#pragma pack(pop)
static_assert(sizeof(HelloBody) == 19);
static_assert(sizeof(SubscribeBody) == 9);
static_assert(sizeof(RspHead) == 92);
static_assert(sizeof(NewVerifierBody) == 88);

// What a frame of this type may carry: a fixed record per request or per item, or text.
struct FrameShape {
  uint16_t type;
  uint32_t recordSize;  // the request's record, or each item of an answer or push
  bool query;           // counts against the query rate
};
// nullptr for a type this wire does not know.
const FrameShape* ShapeOf(uint16_t type);
// The topic whose flow a push belongs to (0: none).
uint8_t TopicOf(uint16_t pushType);

// One frame as taken off the wire; payload excludes the type.
struct Frame {
  uint16_t type = 0;
  Bytes payload;
};

// A frame whose type and size hold: the items of an answer or push, or a request's record.
// Returns nullptr when the payload fits the type, else why not. Items are then at `items`.
const char* CheckFrame(const Frame& frame, size_t* items, size_t* itemsAt);

// Collects frames from a byte stream split anywhere. The cap bounds what one frame may claim;
// the caller lowers it until the login holds.
class FrameReader {
 public:
  enum Result { kNeedMore, kFrame, kBroken };

  explicit FrameReader(uint32_t cap = kMaxFrameBeforeLogin) : cap_(cap) {}
  void SetCap(uint32_t cap) { cap_ = cap; }
  // Takes bytes from data (advancing *used) until one frame is whole or they run out.
  Result Feed(const uint8_t* data, size_t length, size_t* used, Frame* out);
  const char* Why() const { return why_; }
  void Reset();

 private:
  uint32_t cap_;
  uint8_t head_[kFrameHead] = {};
  size_t headHave_ = 0;
  uint32_t need_ = 0;
  uint16_t type_ = 0;
  Bytes body_;
  const char* why_ = nullptr;
};

Bytes EncodeFrame(uint16_t type, const void* payload, size_t length);
Bytes EncodeRequest(uint16_t type, int32_t requestId, const void* record, size_t size);
// An answer of `count` records of `size` bytes each (count 0: the empty answer).
Bytes EncodeAnswer(uint16_t type, int32_t requestId, bool last, const CThostFtdcRspInfoField* info,
                   const void* records, uint16_t count, size_t size);
// A push of one record at a flow sequence.
Bytes EncodePush(uint16_t type, int32_t sequence, const void* record, size_t size);
Bytes EncodeText(uint16_t type, int32_t requestId, const std::string& text);

// Copies text into a fixed field, cut to leave its NUL.
void PutField(char* field, size_t size, const char* text);
template <size_t N>
void PutField(char (&field)[N], const char* text) {
  PutField(field, N, text);
}
// A fixed field as text, ending at its NUL or at its size.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  size_t n = 0;
  while (n < N && field[n]) ++n;
  return std::string(field, n);
}

}  // namespace ctp
