/*
 * Encodes, splits and checks the frames that carry CTP trading records. A frame is a uint32
 * length, a uint16 type and a payload, and the length counts the type and the payload.
 * FrameReader::Feed cuts the byte stream into frames, judging only length and type; CheckFrame
 * then tests the payload size against the table of record sizes and tells where the records start.
 * The encoders build the layouts CheckFrame expects, so a change to one side needs the same change
 * on the other.
 */
#include "platform/ctp/ctp_wire.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/afx/bytes.h"

namespace ctp {

namespace {

// One row per frame type that carries fixed-size records, with the size of one record as second
// value. Requests, answers and pushes need a row here, or both Feed and CheckFrame refuse them as
// unknown. The sizes come from the structs themselves, so a struct that changes its layout changes
// the wire format as well.
constexpr FrameShape kShapes[] = {
    {kReqAuthenticate, sizeof(CThostFtdcReqAuthenticateField), false},
    {kReqQrySettlementInfo, sizeof(CThostFtdcQrySettlementInfoField), true},
    {kReqSettlementInfoConfirm, sizeof(CThostFtdcSettlementInfoConfirmField), false},
    {kReqQryInvestor, sizeof(CThostFtdcQryInvestorField), true},
    {kReqQryTradingCode, sizeof(CThostFtdcQryTradingCodeField), true},
    {kReqQryTradingAccount, sizeof(CThostFtdcQryTradingAccountField), true},
    {kReqQryInvestorPosition, sizeof(CThostFtdcQryInvestorPositionField), true},
    {kReqQryInstrumentMarginRate, sizeof(CThostFtdcQryInstrumentMarginRateField), true},
    {kReqQryOrder, sizeof(CThostFtdcQryOrderField), true},
    {kReqQryTrade, sizeof(CThostFtdcQryTradeField), true},
    {kReqQryNotice, sizeof(CThostFtdcQryNoticeField), true},
    {kReqQryTradingNotice, sizeof(CThostFtdcQryTradingNoticeField), true},
    {kReqQueryCFMMCTradingAccountToken, sizeof(CThostFtdcQueryCFMMCTradingAccountTokenField), true},
    {kReqOrderInsert, sizeof(CThostFtdcInputOrderField), false},
    {kReqOrderAction, sizeof(CThostFtdcInputOrderActionField), false},
    {kReqExecOrderInsert, sizeof(CThostFtdcInputExecOrderField), false},
    {kReqExecOrderAction, sizeof(CThostFtdcInputExecOrderActionField), false},
    {kReqForQuoteInsert, sizeof(CThostFtdcInputForQuoteField), false},
    {kReqOptionSelfCloseInsert, sizeof(CThostFtdcInputOptionSelfCloseField), false},
    {kReqOptionSelfCloseAction, sizeof(CThostFtdcInputOptionSelfCloseActionField), false},
    {kReqQryOptionSelfClose, sizeof(CThostFtdcQryOptionSelfCloseField), true},
    {kReqQryContractBank, sizeof(CThostFtdcQryContractBankField), true},
    {kReqQryAccountregister, sizeof(CThostFtdcQryAccountregisterField), true},
    {kReqQueryBankAccountMoneyByFuture, sizeof(CThostFtdcReqQueryAccountField), false},
    {kReqQryTransferSerial, sizeof(CThostFtdcQryTransferSerialField), true},
    {kReqFromBankToFutureByFuture, sizeof(CThostFtdcReqTransferField), false},
    {kReqFromFutureToBankByFuture, sizeof(CThostFtdcReqTransferField), false},
    {kReqTradingAccountPasswordUpdate, sizeof(CThostFtdcTradingAccountPasswordUpdateField), false},
    {kRspAuthenticate, sizeof(CThostFtdcRspAuthenticateField), false},
    {kRspUserLogin, sizeof(CThostFtdcRspUserLoginField), false},
    {kRspQrySettlementInfo, sizeof(CThostFtdcSettlementInfoField), false},
    {kRspSettlementInfoConfirm, sizeof(CThostFtdcSettlementInfoConfirmField), false},
    {kRspQryInvestor, sizeof(CThostFtdcInvestorField), false},
    {kRspQryTradingCode, sizeof(CThostFtdcTradingCodeField), false},
    {kRspQryTradingAccount, sizeof(CThostFtdcTradingAccountField), false},
    {kRspQryInvestorPosition, sizeof(CThostFtdcInvestorPositionField), false},
    {kRspQryInstrumentMarginRate, sizeof(CThostFtdcInstrumentMarginRateField), false},
    {kRspQryOrder, sizeof(CThostFtdcOrderField), false},
    {kRspQryTrade, sizeof(CThostFtdcTradeField), false},
    {kRspQryNotice, sizeof(CThostFtdcNoticeField), false},
    {kRspQryTradingNotice, sizeof(CThostFtdcTradingNoticeInfoField), false},
    {kRspQueryCFMMCTradingAccountToken, sizeof(CThostFtdcQueryCFMMCTradingAccountTokenField), false},
    {kRspOrderInsert, sizeof(CThostFtdcInputOrderField), false},
    {kRspOrderAction, sizeof(CThostFtdcInputOrderActionField), false},
    {kRspExecOrderInsert, sizeof(CThostFtdcInputExecOrderField), false},
    {kRspExecOrderAction, sizeof(CThostFtdcInputExecOrderActionField), false},
    {kRspForQuoteInsert, sizeof(CThostFtdcInputForQuoteField), false},
    {kRspOptionSelfCloseInsert, sizeof(CThostFtdcInputOptionSelfCloseField), false},
    {kRspOptionSelfCloseAction, sizeof(CThostFtdcInputOptionSelfCloseActionField), false},
    {kRspQryOptionSelfClose, sizeof(CThostFtdcOptionSelfCloseField), false},
    {kRspQryContractBank, sizeof(CThostFtdcContractBankField), false},
    {kRspQryAccountregister, sizeof(CThostFtdcAccountregisterField), false},
    {kRspQueryBankAccountMoneyByFuture, sizeof(CThostFtdcReqQueryAccountField), false},
    {kRspQryTransferSerial, sizeof(CThostFtdcTransferSerialField), false},
    {kRspFromBankToFutureByFuture, sizeof(CThostFtdcReqTransferField), false},
    {kRspFromFutureToBankByFuture, sizeof(CThostFtdcReqTransferField), false},
    {kRspTradingAccountPasswordUpdate, sizeof(CThostFtdcTradingAccountPasswordUpdateField), false},
    {kRspUserPasswordUpdate, sizeof(CThostFtdcUserPasswordUpdateField), false},
    {kRspError, 0, false},
    {kRtnOrder, sizeof(CThostFtdcOrderField), false},
    {kRtnTrade, sizeof(CThostFtdcTradeField), false},
    {kRtnInstrumentStatus, sizeof(CThostFtdcInstrumentStatusField), false},
    {kRtnTradingNotice, sizeof(CThostFtdcTradingNoticeInfoField), false},
    {kRtnCFMMCTradingAccountToken, sizeof(CThostFtdcCFMMCTradingAccountTokenField), false},
    {kRtnExecOrder, sizeof(CThostFtdcExecOrderField), false},
    {kRtnOptionSelfClose, sizeof(CThostFtdcOptionSelfCloseField), false},
    {kRtnQueryBankBalanceByFuture, sizeof(CThostFtdcNotifyQueryAccountField), false},
    {kRtnFromBankToFutureByFuture, sizeof(CThostFtdcRspTransferField), false},
    {kRtnFromFutureToBankByFuture, sizeof(CThostFtdcRspTransferField), false},
};

// Login steps whose payload is a 4-byte number followed by text of varying length, so they have no
// row in the table.
bool IsText(uint16_t type) { return type == kServerFirst || type == kClientFinal || type == kServerFinal; }

}  // namespace

// A linear search; the result points into the constant table and stays valid for the life of the
// program. Null means the type carries no fixed records.
const FrameShape* ShapeOf(uint16_t type) {
  for (const FrameShape& s : kShapes)
    if (s.type == type) return &s;
  return nullptr;
}

// Sorts pushes into the private or the public topic. Pushes outside both, such as the bank
// transfer notices, give 0, so callers must handle 0 as having no topic.
uint8_t TopicOf(uint16_t pushType) {
  switch (pushType) {
    case kRtnOrder:
    case kRtnTrade:
    case kRtnTradingNotice:
    case kRtnExecOrder:
    case kRtnOptionSelfClose: return kTopicPrivate;
    case kRtnInstrumentStatus: return kTopicPublic;
    default: return 0;
  }
}

// Returns null for a well-formed frame, otherwise a static text naming the problem. items and
// itemsAt are set for requests, answers and pushes only; for other types they stay 0 even on
// success. Only sizes and counts are checked, not the contents of the records.
const char* CheckFrame(const Frame& frame, size_t* items, size_t* itemsAt) {
  const size_t n = frame.payload.size();
  *items = 0;
  *itemsAt = 0;
  switch (frame.type) {
    case kHello: return n == sizeof(HelloBody) ? nullptr : "hello of the wrong size";
    case kHeartbeat: return n == 0 ? nullptr : "heartbeat with a payload";
    case kSubscribe: return n == sizeof(SubscribeBody) ? nullptr : "subscription of the wrong size";
    case kAck: return n == 4 ? nullptr : "acknowledgement of the wrong size";
    case kLoginFirst: {
      // The payload is a 4-byte number, the fixed login record and then the text. The test is n >
      // head, so at least one byte of text must follow.
      constexpr size_t head = 4 + sizeof(CThostFtdcReqUserLoginField);
      return n > head && n <= head + kMaxScramText ? nullptr : "login of the wrong size";
    }
    case kPasswordFirst: {
      // Same layout as the login, with the password update record in the middle.
      constexpr size_t head = 4 + sizeof(CThostFtdcUserPasswordUpdateField);
      return n > head && n <= head + kMaxScramText ? nullptr : "password update of the wrong size";
    }
    case kPasswordVerifier: return n == sizeof(NewVerifierBody) ? nullptr : "new verifier of the wrong size";
    default: break;
  }
  // Matches EncodeText: 4 bytes of request id and 1 to kMaxScramText bytes of text.
  if (IsText(frame.type)) return n > 4 && n <= 4 + kMaxScramText ? nullptr : "login step of the wrong size";
  const FrameShape* shape = ShapeOf(frame.type);
  if (shape == nullptr) return "unknown frame type";
  // The high byte of the type selects the layout: 0x01 is a request, 0x02 an answer, and the
  // remaining table types are read as pushes.
  const uint16_t group = frame.type & 0xFF00;
  if (group == 0x0100) {
    // A request holds exactly one record behind its 4-byte id, hence one item at offset 4.
    if (n != 4 + shape->recordSize) return "request of the wrong size";
    *items = 1;
    *itemsAt = 4;
    return nullptr;
  }
  if (group == 0x0200) {
    // The head must be complete before its count can be read, and this also keeps the subtraction
    // below from wrapping.
    if (n < sizeof(RspHead)) return "answer shorter than its head";
    const auto count = LoadLE<uint16_t>(frame.payload.data() + offsetof(RspHead, count));
    // The records must fill the rest of the frame exactly. With records of 100 bytes and a count
    // of 3, 300 bytes have to follow the head; a count of 0 with nothing behind the head is valid.
    if (size_t{count} * shape->recordSize != n - sizeof(RspHead)) return "answer count past the frame";
    // With a record size of 0 the product above is 0 for any count, so a false count has to be
    // caught separately.
    if (shape->recordSize == 0 && count != 0) return "error answer with records";
    *items = count;
    *itemsAt = sizeof(RspHead);
    return nullptr;
  }
  if (n < 2) return "push shorter than its count";
  const auto count = LoadLE<uint16_t>(frame.payload.data());
  // Each pushed item is a 4-byte sequence number and its record. Two items with 100-byte records
  // take 2 + 2 * 104 = 210 bytes. An empty push is refused.
  if (count == 0 || size_t{count} * (4 + shape->recordSize) != n - 2) return "push count past the frame";
  *items = count;
  *itemsAt = 2;
  return nullptr;
}

// Makes a broken reader usable again and drops a half-read frame. The length cap is left as it
// was.
void FrameReader::Reset() {
  headHave_ = 0;
  need_ = 0;
  body_.clear();
  why_ = nullptr;
}

// Returns after at most one frame, so the caller must call again with the rest of its data. The
// bytes consumed are added to *used, not stored in it, so the caller sets the starting value. out
// is written only when kFrame is returned.
FrameReader::Result FrameReader::Feed(const uint8_t* data, size_t length, size_t* used, Frame* out) {
  // Once broken, the reader stays so until Reset, because after a bad head there is no way to tell
  // where the next frame starts.
  if (why_ != nullptr) return kBroken;
  size_t pos = 0;
  while (pos < length) {
    // Skipped while a body is under way, as headHave_ stays at kFrameHead until the frame is
    // complete.
    if (headHave_ < kFrameHead) {
      const size_t take = std::min(kFrameHead - headHave_, length - pos);
      std::memcpy(head_ + headHave_, data + pos, take);
      headHave_ += take;
      pos += take;
      if (headHave_ < kFrameHead) break;
      const auto claimed = LoadLE<uint32_t>(head_);
      type_ = LoadLE<uint16_t>(head_ + 4);
      // The claimed length includes the 2 type bytes, so anything below 2 is impossible and would
      // make claimed - 2 wrap. The cap is applied before any body byte is stored.
      if (claimed < 2 || claimed > cap_) {
        why_ = claimed < 2 ? "frame shorter than its type" : "frame longer than allowed now";
        *used += pos;
        return kBroken;
      }
      // Types without a table row are listed by name. A new type of that kind must be added here
      // as well as in CheckFrame, or the stream breaks at its head.
      if (!IsText(type_) && ShapeOf(type_) == nullptr && type_ != kHello && type_ != kHeartbeat &&
          type_ != kSubscribe && type_ != kAck && type_ != kLoginFirst && type_ != kPasswordFirst &&
          type_ != kPasswordVerifier) {
        why_ = "unknown frame type";
        *used += pos;
        return kBroken;
      }
      need_ = claimed - 2;
      body_.clear();
      // A claim is only a claim: the buffer grows with what arrives.
      body_.reserve(std::min<uint32_t>(need_, 64 * 1024));
    }
    // Takes no more than this frame still lacks; bytes of the next frame stay with the caller, who
    // sees from *used where they begin.
    const size_t take = std::min<size_t>(need_ - body_.size(), length - pos);
    body_.insert(body_.end(), data + pos, data + pos + take);
    pos += take;
    // Also true right after the head when the payload is empty, so a heartbeat is delivered
    // without waiting for further bytes.
    if (body_.size() == need_) {
      out->type = type_;
      // The swap hands over the payload without copying and takes the caller's old buffer in
      // return, which is cleared and used for the next frame.
      out->payload.swap(body_);
      body_.clear();
      headHave_ = 0;
      *used += pos;
      return kFrame;
    }
  }
  *used += pos;
  return kNeedMore;
}

Bytes EncodeFrame(uint16_t type, const void* payload, size_t length) {
  Bytes b;
  b.reserve(kFrameHead + length);
  // The 2 extra bytes are the type: a 10-byte payload is sent with length 12.
  AppendLE(b, static_cast<uint32_t>(length + 2));
  AppendLE(b, type);
  const auto* p = static_cast<const uint8_t*>(payload);
  // An empty payload may come with a null pointer, as it is not touched then.
  if (length) b.insert(b.end(), p, p + length);
  return b;
}

// The record is copied byte for byte, so record must point to size readable bytes, and size must
// equal the table entry for CheckFrame to accept the frame.
Bytes EncodeRequest(uint16_t type, int32_t requestId, const void* record, size_t size) {
  Bytes body;
  AppendLE(body, requestId);
  const auto* p = static_cast<const uint8_t*>(record);
  body.insert(body.end(), p, p + size);
  return EncodeFrame(type, body.data(), body.size());
}

// size is the length of one record and count the number of records lying one after another. With
// count 0, records may be null.
Bytes EncodeAnswer(uint16_t type, int32_t requestId, bool last, const CThostFtdcRspInfoField* info,
                   const void* records, uint16_t count, size_t size) {
  // Zeroing the head leaves the info part all zero when the caller passes no info.
  RspHead head{};
  head.requestId = requestId;
  head.last = last ? 1 : 0;
  if (info) head.info = *info;
  head.count = count;
  Bytes body;
  body.reserve(sizeof head + size_t{count} * size);
  AppendLE(body, head);
  const auto* p = static_cast<const uint8_t*>(records);
  if (count) body.insert(body.end(), p, p + size_t{count} * size);
  return EncodeFrame(type, body.data(), body.size());
}

// Sends one record per frame although the format allows several. The 6 bytes in front are the
// count and the sequence number.
Bytes EncodePush(uint16_t type, int32_t sequence, const void* record, size_t size) {
  Bytes body;
  body.reserve(6 + size);
  AppendLE(body, uint16_t{1});
  AppendLE(body, sequence);
  const auto* p = static_cast<const uint8_t*>(record);
  body.insert(body.end(), p, p + size);
  return EncodeFrame(type, body.data(), body.size());
}

// The text is sent without a terminator; its length follows from the frame length.
Bytes EncodeText(uint16_t type, int32_t requestId, const std::string& text) {
  Bytes body;
  AppendLE(body, requestId);
  body.insert(body.end(), text.begin(), text.end());
  return EncodeFrame(type, body.data(), body.size());
}

// Fills a fixed char field so that it always ends in a zero byte: "ABCDE" into a field of 4
// becomes "ABC" and a zero. Clearing the whole field first keeps old bytes from being sent behind
// a shorter text, and a null text leaves the field empty.
void PutField(char* field, size_t size, const char* text) {
  std::memset(field, 0, size);
  if (text == nullptr || size == 0) return;
  const size_t n = strnlen(text, size - 1);
  std::memcpy(field, text, n);
}

}  // namespace ctp
