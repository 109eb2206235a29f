/*
 * Builds the client's packets and parses the gateway's, and cuts the received byte stream into
 * frames. Builders return a packet without its frame head, which GwPutFrameHead writes separately.
 * Readers work on one complete payload: they check the length the packet states against the bytes
 * received, then copy fixed records out. Only CGwFrameReader keeps state between calls, so a head
 * or payload may arrive in pieces.
 */
#include "trade/session/gateway_wire.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>

#include "platform/afx/bytes.h"
#include "trade/session/accounts.h"
#include "trade/session/trade_records.h"

namespace {

// Meant for the packed wire structs, whose memory image has no padding and so matches the packet
// byte for byte.
template <typename T>
std::vector<uint8_t> Bytes(const T& v) {
  std::vector<uint8_t> out;
  AppendLE(out, v);
  return out;
}

// The length counts this 12-byte head and the body but not the frame head: an account request says
// 16.
ST_GwPacketHead MakeHead(uint16_t code, size_t length, uint16_t seq, uint16_t aux, uint16_t count) {
  return ST_GwPacketHead{code, static_cast<uint32_t>(length), seq, aux, count};
}

// The packet's own length: at least `minimum`, and within what was received.
bool OwnLength(const uint8_t* packet, size_t length, size_t minimum, uint32_t* own) {
  // The code takes 2 bytes and the length 4, so fewer than 6 cannot be read. Spare bytes after the
  // packet are tolerated: a stated 18 in 20 received passes, a stated 20 in 18 does not.
  if (length < 6) return false;
  *own = LoadLE<uint32_t>(packet + 2);
  return *own >= minimum && *own <= length;
}

}  // namespace

// ---- Frames -------------------------------------------------------------------------------------

void GwPutFrameHead(uint32_t length, uint8_t out[kGwFrameHeadSize]) {
  // The complement covers the low 16 bits of the length. For 16 payload bytes the head is FD EF FF
  // 10 00 00 00.
  const ST_GwFrameHead head{GW_FRAME_MARK, static_cast<uint16_t>(~length & 0xFFFF), length};
  StoreLE(out, head);
}

bool GwIsFrameHead(const uint8_t head[kGwFrameHeadSize], uint32_t* length) {
  if (head[0] != GW_FRAME_MARK) return false;
  const uint32_t n = LoadLE<uint32_t>(head + 3);
  // The complement says nothing about the upper half of the length, so the size limit bounds that
  // part. A length of exactly 4 MiB still passes; on refusal the caller's length is untouched.
  if (LoadLE<uint16_t>(head + 1) != static_cast<uint16_t>(~n & 0xFFFF) || n > kGwMaxFrameLength) return false;
  *length = n;
  return true;
}

// Counting resets lets a Feed that is still on the stack see that its listener called this, and
// stop using the old input.
void CGwFrameReader::Reset() {
  m_nHeadCount = 0;
  m_bInPayload = false;
  m_pPayload.reset();
  m_nLength = m_nReceived = 0;
  ++m_nResets;
}

void CGwFrameReader::Feed(const uint8_t* data, size_t length, Listener& listener) {
  // Compared after the keep-alive and frame calls. The reader must therefore outlive those calls;
  // a listener that wants to stop it calls Reset.
  const uint32_t resets = m_nResets;
  size_t i = 0;
  while (i < length) {
    if (!m_bInPayload) {
      // Only between frames is this byte a keep-alive; inside a head or a payload the same value
      // is plain data.
      if (m_nHeadCount == 0 && data[i] == GW_KEEPALIVE) {
        ++i;
        listener.OnGwKeepAlive();
        if (m_nResets != resets) return;
        continue;
      }
      const size_t take = std::min(kGwFrameHeadSize - m_nHeadCount, length - i);
      std::memcpy(m_head + m_nHeadCount, data + i, take);
      m_nHeadCount += take;
      i += take;
      // Input ended inside the head: the bytes stay in m_head and the next Feed adds the rest, for
      // example 3 now and 4 later.
      if (m_nHeadCount < kGwFrameHeadSize) break;
      uint32_t n = 0;
      if (!GwIsFrameHead(m_head, &n)) {
        // Only the first byte is given up. The other six may already contain the true mark, so
        // they move down and the next byte completes a new candidate. After one stray byte before
        // a good head, the second try succeeds.
        std::memmove(m_head, m_head + 1, kGwFrameHeadSize - 1);
        m_nHeadCount = kGwFrameHeadSize - 1;
        listener.OnGwSkippedByte();
        continue;
      }
      m_nHeadCount = 0;
      if (n == 0) continue;  // an empty frame carries nothing
      // GwIsFrameHead has already limited n, so a damaged length cannot ask for more than 4 MiB
      // here.
      m_pPayload.reset(new uint8_t[n]);
      m_nLength = n;
      m_nReceived = 0;
      m_bInPayload = true;
      continue;
    }
    // Takes no more than this frame still lacks; what follows in the same input starts the next
    // head.
    const size_t take = std::min<size_t>(m_nLength - m_nReceived, length - i);
    std::memcpy(m_pPayload.get() + m_nReceived, data + i, take);
    m_nReceived += static_cast<uint32_t>(take);
    i += take;
    if (m_nReceived == m_nLength) {
      // The state is cleared before the listener is called, so from inside OnGwFrame the reader
      // already looks idle and a Reset there does not touch the payload handed over.
      m_bInPayload = false;
      const uint32_t n = m_nLength;
      m_nLength = m_nReceived = 0;
      listener.OnGwFrame(std::move(m_pPayload), n);
      if (m_nResets != resets) return;
    }
  }
}

// ---- Requests -----------------------------------------------------------------------------------

std::string GwAddressHex(const char* dotted) {
  in_addr addr{};
  if (dotted == nullptr || inet_pton(AF_INET, dotted, &addr) != 1) return {};
  // inet_pton stores the address in network order, so reading it byte by byte gives the dotted
  // order on any host.
  const auto* b = reinterpret_cast<const uint8_t*>(&addr.s_addr);
  char text[9];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X", b[0], b[1], b[2], b[3]);
  return text;
}

// Needs two passes, because getifaddrs lists an adapter once per address: the first finds the name
// that owns the IPv4 address, the second finds the packet-level entry of that name, which holds
// the hardware address.
int GetAdapterMacText(const char* localAddress, std::string* out) {
  if (localAddress == nullptr) return -1;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return -1;
  std::string owner;
  for (ifaddrs* a = list; a != nullptr && owner.empty(); a = a->ifa_next) {
    // An entry may have no address at all, so the pointer is tested before its family.
    if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN];
    const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
    if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) && std::strcmp(text, localAddress) == 0)
      owner = a->ifa_name;
  }
  int result = -1;
  for (ifaddrs* a = list; a != nullptr && !owner.empty(); a = a->ifa_next) {
    if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_PACKET || owner != a->ifa_name) continue;
    const auto* ll = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
    std::string hex;
    // sll_addr holds 8 bytes, which bounds the loop whatever sll_halen says. A usual 6-byte
    // address gives 12 digits.
    for (int i = 0; i < ll->sll_halen && i < 8; ++i) {
      char pair[3];
      std::snprintf(pair, sizeof pair, "%02X", ll->sll_addr[i]);
      hex += pair;
    }
    *out = hex;
    result = 0;
    break;
  }
  // Both passes end here with break or a finished loop, never a return, so the list is freed once
  // on every path that obtained it.
  freeifaddrs(list);
  return result;
}

// The hello has no ordinary packet head: one code byte, two strings with 16-bit lengths in front,
// the version, a 16-bit 1, then address, blank, MAC and a closing NUL. An s1 of "AB" goes out as
// 02 00 41 42.
std::vector<uint8_t> BuildGwHello(const std::string& s1, const std::string& s2, const std::string& addressHex,
                                  const std::string& macHex) {
  std::vector<uint8_t> out;
  out.push_back(static_cast<uint8_t>(GW_HELLO));
  for (const std::string* s : {&s1, &s2}) {
    // The length written and the bytes copied use the same capped n, so the next field starts
    // where the receiver expects it even for an oversized string.
    const auto n = static_cast<uint16_t>(std::min<size_t>(s->size(), 0xFFFF));
    AppendLE(out, n);
    out.insert(out.end(), s->begin(), s->begin() + n);
  }
  AppendLE(out, kGwProtocolVersion);
  AppendLE(out, static_cast<uint16_t>(1));
  out.insert(out.end(), addressHex.begin(), addressHex.end());
  out.push_back(' ');
  out.insert(out.end(), macHex.begin(), macHex.end());
  out.push_back(0);
  return out;
}

std::vector<uint8_t> BuildGwHelloFor(const std::string& s1, const std::string& s2, const char* localAddress) {
  std::string mac;
  // Without an adapter the address is dropped too, even if it is valid: the text is then two
  // blanks and the NUL.
  if (GetAdapterMacText(localAddress, &mac) != 0) return BuildGwHello(s1, s2, "", " ");
  return BuildGwHello(s1, s2, GwAddressHex(localAddress), mac);
}

std::vector<uint8_t> BuildGwLogin(uint16_t seq, const ST_GwLoginEntry* entries, uint16_t count) {
  // Two entries make 12 + 2 x 39 = 90 bytes. count is widened first, and the caller must supply
  // that many entries.
  const size_t length = sizeof(ST_GwPacketHead) + size_t{count} * sizeof(ST_GwLoginEntry);
  std::vector<uint8_t> out = Bytes(MakeHead(GW_LOGIN, length, seq, 0, count));
  for (uint16_t i = 0; i < count; ++i) AppendLE(out, entries[i]);
  return out;
}

std::vector<uint8_t> BuildGwAccountRequest(uint16_t code, uint16_t seq, uint16_t slot, uint16_t accountId) {
  return Bytes(ST_GwAccountReq{MakeHead(code, sizeof(ST_GwAccountReq), seq, 0, 1), slot, accountId});
}

ST_GwOrderFields GwOrderFieldsOf(const ST_WtOrder& order) {
  // The 49 bytes are copied as one block, so ST_WtOrder must keep the wire layout from slot up to
  // orderNo at byte 59. The assert pins only the two ends: fields swapped between them would go
  // out wrong unnoticed.
  static_assert(offsetof(ST_WtOrder, slot) == 10 && offsetof(ST_WtOrder, orderNo) == 10 + sizeof(ST_GwOrderFields));
  ST_GwOrderFields fields;
  std::memcpy(&fields, reinterpret_cast<const uint8_t*>(&order) + offsetof(ST_WtOrder, slot), sizeof fields);
  return fields;
}

// The price's decimals travel in the head's aux field, here and in the cancel.
std::vector<uint8_t> BuildGwOrderInsert(uint16_t seq, uint8_t decimals, const ST_GwOrderFields& order) {
  return Bytes(ST_GwOrderReq{MakeHead(GW_ORDER_INSERT, sizeof(ST_GwOrderReq), seq, decimals, 1), order});
}

std::vector<uint8_t> BuildGwOrderCancel(uint16_t seq, uint8_t decimals, const ST_GwOrderFields& order,
                                        int32_t openQuantity, int32_t orderNo, int32_t exchangeOrderNo) {
  return Bytes(ST_GwCancelReq{MakeHead(GW_ORDER_CANCEL, sizeof(ST_GwCancelReq), seq, decimals, 1), order,
                              openQuantity, orderNo, exchangeOrderNo});
}

// The quick slot goes into aux; GwReadRspMaxVolume takes it back from the low byte of the answer's
// aux.
std::vector<uint8_t> BuildGwMaxVolume(uint16_t seq, const GwMaxVolumeQuery& query) {
  ST_GwMaxVolReq req{};
  req.head = MakeHead(GW_QRY_MAX_VOLUME, sizeof req, seq, query.quickSlot, 1);
  req.slot = query.slot;
  req.accountId = query.accountId;
  req.market = query.market;
  // A longer code is cut at 30 bytes. The zero byte that follows in the record still ends it, and
  // a shorter code is padded by the zeroed struct.
  std::memcpy(req.instrument, query.instrument.data(), std::min(query.instrument.size(), sizeof req.instrument));
  req.hedge = query.hedge ? 0x04 : 0;
  req.price = query.price;
  req.codeIndex = query.codeIndex;
  return Bytes(req);
}

// ---- Replies ------------------------------------------------------------------------------------

bool GwPacketCode(const uint8_t* packet, size_t length, uint16_t* code) {
  if (length < 2) return false;
  *code = LoadLE<uint16_t>(packet);
  return true;
}

// On success head->length is at least 18 and within the bytes received; the readers below build on
// that when they compute extents or subtract the head.
bool GwReadReplyHead(const uint8_t* packet, size_t length, ST_GwReplyHead* head) {
  uint32_t own;
  if (!OwnLength(packet, length, sizeof(ST_GwReplyHead), &own)) return false;
  *head = LoadLE<ST_GwReplyHead>(packet);
  return true;
}

bool GwReadErrorText(const uint8_t* packet, size_t length, std::string* text) {
  ST_GwReplyHead head;
  // A negative length must be refused before it is added to a size_t, where it would wrap. In a
  // packet of 30 bytes a text of 12 fits (18 + 12) and 13 does not.
  if (!GwReadReplyHead(packet, length, &head) || head.errorLength < 0 ||
      sizeof head + head.errorLength > head.length)
    return false;
  text->assign(reinterpret_cast<const char*>(packet + sizeof head), head.errorLength);
  return true;
}

bool GwReadStatus(const uint8_t* packet, size_t length, GwStatus* status) {
  uint32_t own;
  if (!OwnLength(packet, length, 6, &own) || (LoadLE<uint16_t>(packet) & 0xFF00) != GW_STATUS) return false;
  // Filled as a local copy, so a refused packet leaves the caller's status as it was.
  GwStatus s;
  s.subCode = packet[0];
  if (s.subCode == GW_STATUS_STATES) {
    // Five state bytes from offset 6 and five 4-byte clocks from offset 11 need 31 bytes.
    // Sub-codes other than these two pass with the 6 bytes alone.
    if (own < 6 + kGwExchangeCount + 4 * kGwExchangeCount) return false;
    std::memcpy(s.states, packet + 6, kGwExchangeCount);
    std::memcpy(s.clocks, packet + 11, sizeof s.clocks);
  } else if (s.subCode == GW_STATUS_EXCHANGE) {
    if (own < 8 || packet[6] >= kGwExchangeCount) return false;
    s.exchange = packet[6];
    s.newState = packet[7];
  }
  *status = s;
  return true;
}

bool GwReadRspLogin(const uint8_t* packet, size_t length, GwRspLogin* out) {
  ST_GwRspLoginBody body;
  if (!GwReadBody(packet, length, &body)) return false;
  GwRspLogin r;
  // The array has 9 zeroed bytes and 8 are copied, so the name stays terminated.
  std::memcpy(r.accountName, body.accountName, sizeof body.accountName);
  r.tradingDay = body.tradingDay;
  *out = r;
  return true;
}

bool GwReadTradingCode(const uint8_t* packet, size_t length, GwTradingCode* out) {
  ST_GwReplyHead head;
  // Bytes 8 and 9 are the reply head's aux field, used here as two separate values. The head is
  // checked first, which guarantees that byte 9 exists.
  if (!GwReadReplyHead(packet, length, &head) || packet[9] >= kGwExchangeCount) return false;
  out->exchangeCode = static_cast<char>(packet[8]);
  out->exchangeIndex = packet[9];
  return true;
}

bool GwReadRspOrderInsert(const uint8_t* packet, size_t length, GwRspOrderInsert* out) {
  ST_GwReplyHead head;
  ST_GwRspOrderInsertBody body;
  if (!GwReadReplyHead(packet, length, &head) || !GwReadBody(packet, length, &body)) return false;
  GwRspOrderInsert r;
  r.seq = head.seq;
  r.flags = static_cast<uint8_t>(head.aux & 0xFF);
  r.orderNo = body.orderNo;
  r.status = body.status;
  r.statusTime = body.statusTime;
  *out = r;
  return true;
}

bool GwReadRspOrderCancel(const uint8_t* packet, size_t length, GwRspOrderCancel* out) {
  ST_GwReplyHead head;
  if (!GwReadReplyHead(packet, length, &head)) return false;
  out->seq = head.seq;
  // The order number comes from aux and so has 16 bits, unlike the 32-bit one in an insert answer.
  out->orderNo = head.aux;
  return true;
}

// Does not look at the success bit; OnPacket tests it before calling. A packet of just the head
// gives an empty text and true.
bool GwReadSettlement(const uint8_t* packet, size_t length, std::string* text) {
  ST_GwReplyHead head;
  if (!GwReadReplyHead(packet, length, &head)) return false;
  text->assign(reinterpret_cast<const char*>(packet + sizeof head), head.length - sizeof head);
  return true;
}

bool GwReadNotice(const uint8_t* packet, size_t length, GwNotice* out) {
  ST_GwReplyHead head;
  ST_GwNoticeBody body;
  if (!GwReadReplyHead(packet, length, &head) || !GwReadBody(packet, length, &body)) return false;
  constexpr size_t kTexts = sizeof head + sizeof body;
  const int16_t t = body.titleLength;
  const int16_t n = body.textLength;
  // The signs are tested first for the same reason as in GwReadErrorText. A title of 4 and a text
  // of 10 need 31 + 4 + 10 = 45 bytes.
  if (t < 0 || n < 0 || kTexts + t + n > head.length) return false;
  out->title.assign(reinterpret_cast<const char*>(packet + kTexts), t);
  out->text.assign(reinterpret_cast<const char*>(packet + kTexts + t), n);
  return true;
}

bool GwReadRspMaxVolume(const uint8_t* packet, size_t length, GwRspMaxVolume* out) {
  ST_GwReplyHead head;
  ST_GwRspMaxVolumeBody body;
  if (!GwReadReplyHead(packet, length, &head) || !GwReadBody(packet, length, &body)) return false;
  // Admits the 16 characters from 0x30 to 0x3F; an answer for any other market is ignored.
  if (body.market < '0' || body.market > '?') return false;
  GwRspMaxVolume r;
  r.quickSlot = static_cast<uint8_t>(head.aux & 0xFF);
  r.market = body.market;
  r.codeIndex = body.codeIndex;
  r.price = body.price;
  r.hands = body.hands;
  *out = r;
  return true;
}
