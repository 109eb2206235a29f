/*
 * Builds the fixed-size requests for a ranking window or for the combined top lists, and reads
 * counts and stock keys out of the replies. A reader first takes the entry count from
 * RankWindowEntries or ReadRankPanelHead, then calls RankEntryKey for indexes below that count.
 * The counts are limited by the bytes received, which keeps those entry reads inside the packet.
 */
#include "market/ranking_wire.h"

#include <algorithm>
#include <cstring>

#include "core/code_tables.h"
#include "platform/afx/bytes.h"

namespace {

// Bytes 2 to 7 and 17 to 18 are not stored to and stay zero from the fill.
std::vector<uint8_t> Request(uint16_t type, int16_t tag, int16_t word10, uint8_t category, int16_t a, int16_t b) {
  std::vector<uint8_t> p(RANK_REQUEST_SIZE, 0);
  StoreLE(p.data(), type);
  StoreLE(p.data() + 8, tag);
  StoreLE(p.data() + 10, word10);
  p[12] = category;
  StoreLE(p.data() + 13, a);
  StoreLE(p.data() + 15, b);
  return p;
}

int16_t ToInt16(int v) { return static_cast<int16_t>(std::clamp(v, 0, static_cast<int>(INT16_MAX))); }

}  // namespace

uint16_t RankingRequestType(uint8_t kind) {
  switch (kind) {
    case 0x40: return 0x0801;
    case 0x41: return 0x0802;
    case 0x42: return 0x0804;
    case 0x43: return 0x0803;
    case 0x48: return 0x0808;
    case 0x49: return 0x0809;
    default: return 0;
  }
}

std::vector<uint8_t> BuildRankWindowRequest(uint16_t type, int16_t tag, uint8_t category, int first, int count) {
  return Request(type, tag, 1, category, ToInt16(first), ToInt16(count));
}

std::vector<uint8_t> BuildRankPanelsRequest(int16_t tag, uint8_t category, int rows) {
  // Offset 10 carries -9 here where a window request carries 1; 511 has the nine low bits set, one
  // for each panel kind.
  return Request(REQ_RANK_PANELS, tag, -PANEL_KINDS, category, ToInt16(rows), PANEL_ALL_KINDS);
}

int RankWindowEntries(const uint8_t* packet, size_t size, int expected) {
  if (packet == nullptr || size < RANK_REPLY_HEAD) return 0;
  const int n = LoadLE<int16_t>(packet + 12);
  // Counts whole entries only: a 454-byte packet has 440 bytes after the head, so 3 entries fit
  // and a stated count of 10 becomes 3.
  const int carried = static_cast<int>((size - RANK_REPLY_HEAD) / RANK_REPLY_ENTRY);
  return std::clamp(std::min(n, carried), 0, std::max(expected, 0));
}

bool ReadRankPanelHead(const uint8_t* packet, size_t size, int rows, int32_t* kind, int* entries) {
  if (packet == nullptr || size < PANEL_REPLY_HEAD || LoadLE<uint16_t>(packet) != REQ_RANK_PANELS) return false;
  *kind = LoadLE<int32_t>(packet + 10);
  const int n = LoadLE<int16_t>(packet + 16);
  const int carried = static_cast<int>((size - PANEL_REPLY_HEAD) / PANEL_REPLY_ENTRY);
  *entries = std::clamp(std::min(n, carried), 0, std::max(rows, 0));
  return true;
}

// i is not checked against the packet here, and key is written only on success.
bool RankEntryKey(const uint8_t* packet, size_t head, size_t entrySize, int i, ST_ContractKey* key) {
  const uint8_t* e = packet + head + entrySize * static_cast<size_t>(i);
  ST_ContractKey probe{};
  probe.market = e[0];
  std::memcpy(probe.code, e + 1, sizeof probe.code);
  if (IsQhMarket(probe.market)) return false;
  int index = -1;
  const ST_CodeRec* rec = FindCodeRecCached(&probe, &index);
  if (rec == nullptr) return false;
  *key = ST_ContractKey{};
  key->market = rec->market;
  std::memcpy(key->code, rec->code, sizeof key->code);
  key->index = static_cast<int16_t>(index);
  return true;
}
