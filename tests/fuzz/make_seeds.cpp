// Writes the seed corpora of the fuzz targets from the simulator's encoders, the program's own
// request and reply builders and the starter formulas: fuzz_make_seeds <corpus folder>. Seeds are
// named seed-*; crash inputs kept beside them are named after what they found and are never rewritten.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "chart/ex_rights_store.h"
#include "chart/info_index.h"
#include "chart/layout_files.h"
#include "core/composite_fields.h"
#include "core/init_data.h"
#include "core/quote_store.h"
#include "formula/compiler.h"
#include "formula/starter_file.h"
#include "frame/screen_file.h"
#include "platform/afx/atomic_file.h"
#include "platform/afx/bytes.h"
#include "platform/comm/enter_file.h"
#include "platform/comm/protected_store.h"
#include "platform/comm/wire.h"
#include "platform/ctp/ctp_wire.h"
#include "sim/chart_service.h"
#include "sim/market_packets.h"
#include "sim/stock_events.h"
#include "trade/session/gateway_cipher.h"
#include "trade/session/gateway_crc.h"
#include "trade/session/gateway_wire.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// main sets this from its argument before the first seed function runs. Until then it is empty,
// and the target folders would land in the working directory.
fs::path g_root;

// Writes one seed as <root>/<target>/seed-<name>, making the target's folder on the first use. The
// same name overwrites the earlier seed, so a rerun refreshes the corpus in place. A failed write
// ends the whole program with status 1; seeds already written stay.
void Seed(const char* target, const std::string& name, const void* data, size_t size) {
  fs::create_directories(g_root / target);
  std::string path = (g_root / target / ("seed-" + name)).string();
  if (!WriteFileAtomic(path, data, size)) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
}
// Both overloads pass the container's own size, so seeds with NUL bytes inside are written whole.
void Seed(const char* target, const std::string& name, const Bytes& b) { Seed(target, name, b.data(), b.size()); }
void Seed(const char* target, const std::string& name, const std::string& s) { Seed(target, name, s.data(), s.size()); }

// Pieces as FuzzPieces cuts them: a uint16 length before each.
Bytes Pieces(const std::vector<Bytes>& parts) {
  Bytes out;
  for (const Bytes& p : parts) {
    // The length goes low byte first: a part of 300 bytes is preceded by 0x2C 0x01. Only 16 bits
    // are stored, so a part must not exceed 65535 bytes. An empty part still gets its two zero
    // bytes and so keeps its place in the series.
    out.push_back(static_cast<uint8_t>(p.size()));
    out.push_back(static_cast<uint8_t>(p.size() >> 8));
    out.insert(out.end(), p.begin(), p.end());
  }
  return out;
}

// One stock record of the initial data takes kRec bytes. The records start right after the head,
// so record i lies at kHead + kRec * i.
constexpr size_t kHead = ZQ_INIT_HEAD_SIZE, kRec = 31;

// The stock initial data cut down to the first `keep` records of every category, renumbered, so a
// seed holds every category of both markets in a few hundred bytes.
Bytes SmallZqInit(const SimPacket& full, int keep) {
  // The head holds the Shanghai count at 262, the Shenzhen count at 264 and the total at 266.
  // After the records come one 12-byte reference per stock and then one 33-byte finance entry per
  // stock, both in stock-number order with Shenzhen following Shanghai. The offsets below are
  // taken from the full packet's counts, since all reading is done there.
  const int m1 = LoadLE<int16_t>(full.data() + 262), m2 = LoadLE<int16_t>(full.data() + 264);
  const size_t refsAt = kHead + kRec * static_cast<size_t>(LoadLE<int32_t>(full.data() + 266));
  const size_t financeAt = refsAt + 12 * static_cast<size_t>(m1 + m2);
  Bytes out(full.begin(), full.begin() + kHead);
  std::vector<Bytes> refs, finance;
  // Counts the records kept so far per market. It is at once the next free stock number and the
  // new start of the category being copied.
  int kept[2] = {0, 0};
  // Shenzhen's head is at 14, Shanghai's at 138; Shanghai's records come first.
  const size_t heads[2] = {138, 14};
  // Index in the full packet of the market's first record: 0 for Shanghai, then the number of
  // Shanghai records for Shenzhen.
  size_t marketFirst = 0;
  for (int m = 0; m < 2; ++m) {
    size_t head = heads[m];
    int total = 0;
    for (int c = 0; c < 6; ++c) {
      // A category entry takes 20 bytes, the first one 4 bytes into the market's head, with its
      // count at +2 and its first record at +4. Shanghai's second entry is at 138 + 4 + 20 = 162,
      // so its count is read at 164.
      size_t cat = head + 4 + 20 * static_cast<size_t>(c);
      int count = LoadLE<int16_t>(full.data() + cat + 2), first = LoadLE<int16_t>(full.data() + cat + 4);
      // The market's length is the furthest end of its categories in the full packet, not the sum
      // of what is kept, because the next market's records are still looked up at their old
      // places.
      total = std::max(total, first + count);
      int take = std::min(count, keep);
      StoreLE<int16_t>(out.data() + cat + 2, static_cast<int16_t>(take));
      // Must be stored before the loop below raises kept[m]. With keep at 2 and categories of 5, 1
      // and 4 records, the new starts are 0, 2 and 3.
      StoreLE<int16_t>(out.data() + cat + 4, static_cast<int16_t>(kept[m]));
      for (int i = 0; i < take; ++i) {
        const uint8_t* rec = full.data() + kHead + kRec * (marketFirst + static_cast<size_t>(first + i));
        Bytes r(rec, rec + kRec);
        // The record's number at offset 21 counts within its own market, while references and
        // finance entries run over both, so Shenzhen's number is moved up by the Shanghai count.
        // It is read from the untouched record; the copy gets the new number on the next line.
        size_t slot = static_cast<size_t>(LoadLE<int16_t>(rec + 21)) + (m == 1 ? static_cast<size_t>(m1) : 0);
        StoreLE<int16_t>(r.data() + 21, static_cast<int16_t>(kept[m]));
        out.insert(out.end(), r.begin(), r.end());
        // References and finance entries are set aside because all records must come first in the
        // packet. They are gathered in the order of the records, so entry n still belongs to the
        // stock that is now number n.
        refs.emplace_back(full.begin() + static_cast<long>(refsAt + 12 * slot),
                          full.begin() + static_cast<long>(refsAt + 12 * slot + 12));
        finance.emplace_back(full.begin() + static_cast<long>(financeAt + 33 * slot),
                             full.begin() + static_cast<long>(financeAt + 33 * slot + 33));
        ++kept[m];
      }
    }
    marketFirst += static_cast<size_t>(total);
  }
  // The totals can only be written now that both markets are counted. A reader finds the
  // references and the finance entries through them, so they must agree with the records appended
  // above.
  StoreLE<int16_t>(out.data() + 262, static_cast<int16_t>(kept[0]));
  StoreLE<int16_t>(out.data() + 264, static_cast<int16_t>(kept[1]));
  StoreLE<int32_t>(out.data() + 266, kept[0] + kept[1]);
  for (const Bytes& r : refs) out.insert(out.end(), r.begin(), r.end());
  for (const Bytes& f : finance) out.insert(out.end(), f.begin(), f.end());
  return out;
}

// The futures initial data cut down to every `every`-th contract (and the first option-like one), with
// the market counts and the option-like part recounted; markets, variety keys and series stay whole.
Bytes SmallQhInit(const SimPacket& full, int every, std::vector<int>* kept) {
  // The packet is a 22-byte head, m contracts of 49 bytes, k markets of 18, the variety keys of 10
  // bytes each and then the series part, whose head holds the first option-like contract at +4 and
  // their count at +6.
  const size_t m = static_cast<size_t>(LoadLE<int16_t>(full.data() + 14));
  const size_t k = static_cast<size_t>(LoadLE<int16_t>(full.data() + 16));
  const size_t marketsAt = 22 + 49 * m, restAt = marketsAt + 18 * k;
  const size_t seriesHeadAt = restAt + 10 * static_cast<size_t>(LoadLE<int16_t>(full.data() + 18));
  const int optionFirst = LoadLE<int16_t>(full.data() + seriesHeadAt + 4);
  Bytes contracts;
  // Stays -1 until a contract at or past the old option-like start is kept.
  int newOptionFirst = -1;
  for (size_t i = 0; i < m; ++i) {
    // With every at 12 and the option-like part starting at 30, the contracts 0, 12, 24, 30, 36
    // and so on are kept. An every of 1 keeps them all.
    if (i % static_cast<size_t>(every) != 0 && static_cast<int>(i) != optionFirst) continue;
    // The size is taken before the push, so it is the new index of this very contract: in the
    // example above, 30 becomes index 3.
    if (static_cast<int>(i) >= optionFirst && newOptionFirst < 0) newOptionFirst = static_cast<int>(kept->size());
    // Maps new index to old one for SmallQhUpdate. The list must come in empty, since its size
    // serves as the new index and as the number of contracts copied here.
    kept->push_back(static_cast<int>(i));
    contracts.insert(contracts.end(), full.begin() + static_cast<long>(22 + 49 * i),
                     full.begin() + static_cast<long>(22 + 49 * i + 49));
  }
  // Without an option-like contract the part starts at the end of the table, which makes its count
  // below 0.
  if (newOptionFirst < 0) newOptionFirst = static_cast<int>(kept->size());
  Bytes out(full.begin(), full.begin() + 22);
  StoreLE<int16_t>(out.data() + 14, static_cast<int16_t>(kept->size()));
  out.insert(out.end(), contracts.begin(), contracts.end());
  Bytes markets(full.begin() + static_cast<long>(marketsAt), full.begin() + static_cast<long>(restAt));
  for (size_t q = 0; q < k; ++q) {
    int16_t count = 0;
    // A contract belongs to the market whose record starts with the same byte. Recounting over the
    // kept contracts keeps each market's count at +9 in step with the shortened table.
    for (size_t c = 0; c < kept->size(); ++c) count = static_cast<int16_t>(count + (contracts[49 * c] == markets[18 * q]));
    StoreLE<int16_t>(markets.data() + 18 * q + 9, count);
  }
  out.insert(out.end(), markets.begin(), markets.end());
  // Worked out while out still ends where the tail will begin. The variety keys are copied
  // unchanged, so the series head lies as far behind them as it did in the full packet.
  size_t seriesHead = out.size() + (seriesHeadAt - restAt);
  out.insert(out.end(), full.begin() + static_cast<long>(restAt), full.end());
  StoreLE<int16_t>(out.data() + seriesHead + 4, static_cast<int16_t>(newOptionFirst));
  StoreLE<int16_t>(out.data() + seriesHead + 6, static_cast<int16_t>(static_cast<int>(kept->size()) - newOptionFirst));
  return out;
}

// A contract update of the given contracts of a cut-down table: each record carries its new index.
Bytes SmallQhUpdate(const CSimMarket& market, const std::vector<int>& kept, const std::vector<int>& which) {
  // The entries of which are positions in the cut-down table, while the encoder wants numbers in
  // the full market, so kept translates them. at() throws on a position that was never kept. After
  // encoding, the index in each record is put back to the position: entry 3 is encoded from
  // contract kept[3] and then carries index 3.
  std::vector<int> indexes;
  for (int w : which) indexes.push_back(kept.at(static_cast<size_t>(w)));
  Bytes p = EncodeQhUpdate(market, indexes, market.DataTime());
  for (size_t i = 0; i < which.size(); ++i)
    StoreLE<int16_t>(p.data() + 22 + 49 * i + offsetof(ST_QhContractInit, index), static_cast<int16_t>(which[i]));
  return p;
}

// Builds one small stock table and one small futures table and reuses them in different orders and
// cuts for init_data and cache_files, then writes single pushes for push_quote.
void MarketSeeds() {
  CSimMarket market(20261218, 20261218, 1797553800);
  SimPacket zqFull = EncodeZqInit(market), qhFull = EncodeQhInit(market);
  Bytes zq = SmallZqInit(zqFull, 2), zq1 = SmallZqInit(zqFull, 1);
  std::vector<int> kept;
  Bytes qh = SmallQhInit(qhFull, 12, &kept);
  // Takes the first, the fourth and the last kept contract, so at least four must have been kept.
  Bytes update = SmallQhUpdate(market, kept, {0, 3, static_cast<int>(kept.size()) - 1});
  // The stock packet loses the last 5 bytes of its final finance entry. The futures packet is cut
  // to 700 bytes: 22 + 13 * 49 = 659, so it ends inside the fourteenth contract. The table must be
  // at least 700 bytes long for this.
  Bytes zqCut(zq.begin(), zq.end() - 5), qhCut(qh.begin(), qh.begin() + 700);
  Seed("init_data", "zq", Pieces({zq}));
  Seed("init_data", "zq-one-per-category", Pieces({zq1}));
  Seed("init_data", "qh", Pieces({qh}));
  // The update comes after the futures table whose indexes it uses. The seed update-without-qh
  // gives the same update to empty tables.
  Seed("init_data", "zq-qh-update", Pieces({zq, qh, update}));
  Seed("init_data", "qh-update-update", Pieces({qh, update, update}));
  Seed("init_data", "update-without-qh", Pieces({update}));
  Seed("init_data", "zq-twice", Pieces({zq, zq1}));
  Seed("init_data", "cut", Pieces({zqCut, qhCut}));
  std::vector<int> all;
  Seed("init_data", "whole-qh", Pieces({SmallQhInit(qhFull, 1, &all)}));
  Seed("cache_files", "zq-qh", Pieces({zq, qh}));
  Seed("cache_files", "zq", Pieces({zq}));
  // The empty first part holds the place of the stock packet, so that the futures packet is still
  // the second piece as in zq-qh.
  Seed("cache_files", "qh-only", Pieces({{}, qh}));
  Seed("cache_files", "cut", Pieces({zqCut, qhCut}));

  // The push target loads the whole simulated market; these address it.
  Seed("push_quote", "snapshot-stocks", EncodeSnapshotPush(market, 0, 3, 0, 0));
  // Shanghai stocks are numbered first, so the number equal to their total is the first Shenzhen
  // stock.
  Seed("push_quote", "snapshot-shenzhen", EncodeSnapshotPush(market, market.ShanghaiTotal(), 2, 0, 0));
  Seed("push_quote", "snapshot-futures", EncodeSnapshotPush(market, 0, 0, 0, 3));
  Seed("push_quote", "snapshot-options", EncodeSnapshotPush(market, 0, 0, market.FirstOptionLike(), 2));
  for (int i = 0; i < 6; ++i)
    Seed("push_quote", "random-" + std::to_string(i), EncodeRandomPush(market, 1 + i, 1 + i, 2));
  CSimPushWriter writer;
  int32_t words[32] = {};
  // Word w holds 1000 + w, so no two words are alike; word 0 stays 0. The masks below leave bit 0
  // clear as well: 0x07FFFFFE sets bits 1 to 26, 0xFFFFFFFE bits 1 to 31, and the last push only
  // bit 1.
  for (int w = 1; w < 32; ++w) words[w] = 1000 + w;
  SimBigOrders sell{3, 12.5f, 300}, buy{1, 2.5f, 100};
  writer.AddStock(PUSH_FULL | PUSH_SELL_BLOCK | PUSH_BUY_BLOCK, 0x10, 1, 0x07FFFFFE, words, &sell, &buy);
  writer.AddFutures(PUSH_FULL, 0x30, 0, 0xFFFFFFFE, 2000, words);
  Seed("push_quote", "big-orders", writer.Take());
  writer.AddStock(PUSH_UP, 0x20, 0, 0x2, words);
  Seed("push_quote", "one-word", writer.Take());
}

// Writes login_wire streams from the program's own encoders, so the frames are well formed and the
// target's decode-and-encode comparison is reached from the first run.
void LoginSeeds() {
  wire::Challenge c;
  wire::Login l;
  l.clientVersion = 610;
  l.clientFirst = "n,,n=demo,r=fuzzclientnonce";
  // In SCRAM the server appends its nonce to the client's, and the client's last message repeats
  // the joined one. The user and nonces are those CheckServerScram in login_wire.cpp gives its
  // server, so the client-final text gets as far as that exchange allows; change them in both
  // places.
  const std::string serverFirst = "r=fuzzclientnoncefuzzservernonce,s=ZnV6ei1zYWx0,i=4096";
  const std::string clientFinal = "c=biws,r=fuzzclientnoncefuzzservernonce,p=dGhpcyBpcyBub3QgYSByZWFsIHByb29mIGF0IGFsbCE=";
  const std::string serverFinal = "v=dGhpcyBpcyBub3QgYSByZWFsIHNpZ25hdHVyZSEhIQ==";
  wire::LoginOk ok{180, 610, 600};
  // The refusal text has no NUL byte, so CheckPayload does compare its encoding with the frame.
  wire::LoginRefused refused{wire::kRefusedBadCredentials, "\xd3\xc3\xbb\xa7\xc3\xfb\xbb\xf2\xc3\xdc\xc2\xeb\xb4\xed"};
  // The length is given by hand because the payload is mostly zero bytes.
  std::string packet = wire::EncodeFrame(wire::kPacket, "\x02\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 12);
  std::string alive = wire::EncodeFrame(wire::kKeepAlive, nullptr, 0), ack = wire::EncodeFrame(wire::kKeepAliveAck, nullptr, 0);
  Seed("login_wire", "challenge", wire::EncodeChallenge(c));
  Seed("login_wire", "login", wire::EncodeLogin(l));
  Seed("login_wire", "scram", wire::EncodeScramMessage(wire::kServerFirst, serverFirst) +
                                  wire::EncodeScramMessage(wire::kClientFinal, clientFinal) +
                                  wire::EncodeScramMessage(wire::kServerFinal, serverFinal));
  Seed("login_wire", "session", wire::EncodeChallenge(c) + wire::EncodeScramMessage(wire::kServerFirst, serverFirst) +
                                    wire::EncodeScramMessage(wire::kServerFinal, serverFinal) + wire::EncodeLoginOk(ok) +
                                    alive + ack + packet);
  Seed("login_wire", "refused", wire::EncodeChallenge(c) + wire::EncodeLoginRefused(refused));
  Seed("login_wire", "zero-length", std::string(4, '\0'));
  // A complete frame followed by the first 9 bytes of a frame with a 12-byte payload, so the
  // stream ends while the reader still holds an unfinished frame.
  Seed("login_wire", "partial", wire::EncodeLoginOk(ok) + packet.substr(0, 9));
}

// Builds a gateway reply: the fixed head, then the body. The length at offset 2 counts both, so it
// must be worked out from the final size. errorLength says how many bytes of the body are message
// text, such as 12 for "bad password".
Bytes Reply(uint16_t code, const Bytes& body, uint16_t aux = 0, int16_t errorLength = 0) {
  Bytes p(sizeof(ST_GwReplyHead));
  StoreLE<uint16_t>(p.data(), code);
  StoreLE<uint32_t>(p.data() + 2, static_cast<uint32_t>(p.size() + body.size()));
  StoreLE<uint16_t>(p.data() + 6, 1001);
  StoreLE<uint16_t>(p.data() + 8, aux);
  StoreLE<int16_t>(p.data() + 10, 1);
  StoreLE<int16_t>(p.data() + 12, errorLength);
  StoreLE<uint16_t>(p.data() + 14, 1);
  StoreLE<uint16_t>(p.data() + 16, 7);
  p.insert(p.end(), body.begin(), body.end());
  return p;
}

// Puts the frame head, which carries the payload's size, before a packet. The payload may be a
// plain reply or a sealed envelope.
Bytes Frame(const Bytes& payload) {
  Bytes out(kGwFrameHeadSize);
  GwPutFrameHead(static_cast<uint32_t>(payload.size()), out.data());
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// Takes the characters without the closing NUL.
Bytes Text(const char* s) { return Bytes(s, s + std::strlen(s)); }

// Builds each gateway packet once and uses it several ways: framed alone, in one long session,
// behind stray bytes, sealed in an envelope, and after a proxy's answer for the gateway_proxy
// target.
void GatewaySeeds() {
  BuildCrcTable();
  Bytes login = Text("DEMO0001");
  // The account is padded with zeros to 21 bytes and the date fills the last four, which makes 25.
  login.resize(25, 0);
  StoreLE<int32_t>(login.data() + 21, 20261218);
  // Status packets have a short head of their own, a code and a length, so they do not go through
  // Reply. One byte per exchange follows from offset 6, which leaves room for 25 exchanges in the
  // 31 bytes.
  Bytes status(31, 0);
  StoreLE<uint16_t>(status.data(), GW_STATUS);
  StoreLE<uint32_t>(status.data() + 2, 31);
  for (int i = 0; i < kGwExchangeCount; ++i) status[6 + static_cast<size_t>(i)] = 8;
  // The one-exchange form is written out byte by byte: the code, whose high byte is that of
  // GW_STATUS, the length 8 in four bytes low byte first, then two bytes of content.
  Bytes exchange = {GW_STATUS_EXCHANGE, GW_STATUS >> 8, 8, 0, 0, 0, 2, 5};
  Bytes notice(13, 0);
  // The two lengths are those of "Note" and "hello"; the space between them is counted in neither.
  StoreLE<int16_t>(notice.data() + 9, 4);
  StoreLE<int16_t>(notice.data() + 11, 5);
  for (uint8_t b : Text("Note hello")) notice.push_back(b);
  Bytes maxVolume = {'1', 3, 0};
  // The body is 15 bytes without padding: three leading bytes, a double at 3 and a 32-bit number
  // at 11.
  maxVolume.resize(15, 0);
  StoreLE<double>(maxVolume.data() + 3, 3500.0);
  StoreLE<int32_t>(maxVolume.data() + 11, 12);
  Bytes insert(9, 0);
  StoreLE<int32_t>(insert.data(), 42);
  insert[4] = 'a';
  // A system cancel carries its reason after the report; list answers end with aux 0xFFFF.
  const Bytes reason = Text("price beyond the limits");
  Bytes cancelled(sizeof(ST_GwOrderReport), 0x31);
  cancelled.insert(cancelled.end(), reason.begin(), reason.end());
  // Ends a list: no body, aux 0xFFFF, and -1 at offset 10, where Reply has just written 1, so the
  // store has to come after it.
  auto listEnd = [](uint16_t code) {
    Bytes p = Reply(code, {}, 0xFFFF);
    StoreLE<int16_t>(p.data() + 10, -1);
    return p;
  };
  Bytes linkDown(8, 0);
  // The link-down mark is a bit added to the ordinary status code, and the packet is its 8 bytes
  // with no exchange states.
  StoreLE<uint16_t>(linkDown.data(), static_cast<uint16_t>(static_cast<uint16_t>(GW_STATUS) | GW_STATUS_LINK_DOWN));
  StoreLE<uint32_t>(linkDown.data() + 2, 8);
  // The login answer must stay first, since replies[0] is used below as the frame that follows
  // stray bytes and proxy answers. The names rsp-login and rtn-order are looked up again for the
  // envelopes.
  const std::vector<std::pair<std::string, Bytes>> replies = {
      {"rsp-login", Reply(GW_RSP_LOGIN | GW_SUCCESS_BIT, login)},
      {"login-refused", Reply(GW_RSP_LOGIN, Text("bad password"), 0, 12)},
      {"status", status},
      {"status-exchange", exchange},
      {"trading-code", Reply(GW_TRADING_CODE | GW_SUCCESS_BIT, {})},
      {"rtn-order", Reply(GW_RTN_ORDER | GW_SUCCESS_BIT, Bytes(sizeof(ST_GwOrderReport), 0x31))},
      {"rtn-trade", Reply(GW_RTN_TRADE | GW_SUCCESS_BIT, Bytes(sizeof(ST_GwTradeReport), 0x32))},
      {"rsp-insert", Reply(GW_RSP_ORDER_INSERT | GW_SUCCESS_BIT, insert, 3)},
      {"rsp-cancel", Reply(GW_RSP_ORDER_CANCEL | GW_SUCCESS_BIT, {}, 42)},
      {"settlement", Reply(GW_SETTLEMENT | GW_SUCCESS_BIT, Text("statement text"))},
      {"notice", Reply(GW_NOTICE | GW_SUCCESS_BIT, notice)},
      {"max-volume", Reply(GW_RSP_MAX_VOLUME | GW_SUCCESS_BIT, maxVolume, 2)},
      {"funds", Reply(GW_RSP_QRY_FUNDS | GW_SUCCESS_BIT, Bytes(sizeof(ST_GwFundsRec), 0))},
      {"positions", Reply(GW_RSP_QRY_POSITIONS | GW_SUCCESS_BIT, Bytes(sizeof(ST_GwPositionRec), 0))},
      {"position-sides", Reply(GW_RSP_QRY_POSITIONS | GW_SUCCESS_BIT | GW_POSITION_SIDE_BIT, Bytes(sizeof(ST_GwPositionSide), 0))},
      {"rtn-order-cancelled",
       Reply(GW_RTN_ORDER_CANCELLED | GW_SUCCESS_BIT, cancelled, 0, static_cast<int16_t>(reason.size()))},
      {"qry-orders", Reply(GW_RSP_QRY_ORDERS | GW_SUCCESS_BIT, Bytes(sizeof(ST_GwOrderReport), 0x33))},
      {"qry-trades", Reply(GW_RSP_QRY_TRADES | GW_SUCCESS_BIT, Bytes(sizeof(ST_GwTradeReport), 0x34))},
      {"qry-orders-end", listEnd(GW_RSP_QRY_ORDERS | GW_SUCCESS_BIT)},
      {"qry-trades-end", listEnd(GW_RSP_QRY_TRADES | GW_SUCCESS_BIT)},
      {"position-sides-end", listEnd(GW_RSP_QRY_POSITIONS | GW_SUCCESS_BIT | GW_POSITION_SIDE_BIT)},
      {"status-link-down", linkDown},
  };
  Bytes all;
  for (const auto& [name, packet] : replies) {
    Seed("gateway_wire", name, Frame(packet));
    // A keep-alive is a single byte outside any frame, so the session seed puts one before each
    // frame and the reader has to switch between the two.
    all.push_back(GW_KEEPALIVE);
    Bytes f = Frame(packet);
    all.insert(all.end(), f.begin(), f.end());
  }
  Seed("gateway_wire", "session", all);
  // Stray bytes, among them a frame mark with no frame of its own, stand before a good login frame
  // that the reader should still come to.
  Bytes garbage = {0x00, GW_FRAME_MARK, 0x12, 0x34, GW_KEEPALIVE};
  Bytes f = Frame(replies[0].second);
  garbage.insert(garbage.end(), f.begin(), f.end());
  Seed("gateway_wire", "skipped-bytes", garbage);
  const uint8_t fixedKey[8] = {'1', '2', '3', '4', '5', '6', '7', '8'};
  const char sessionKey[8] = {'8', '7', '6', '5', '4', '3', '2', '1'};
  for (const char* name : {"rsp-login", "rtn-order"}) {
    for (const auto& [n, packet] : replies) {
      if (n != name) continue;
      // The envelope is sealed over the bare packet and then framed, so the frame's length is that
      // of the envelope and not of the packet.
      Bytes sealed(GwEnvelopeSize(packet.size()));
      GwSealEnvelope(packet.data(), packet.size(), sessionKey, fixedKey, sealed.data());
      Seed("gateway_wire", std::string("envelope-") + name, Frame(sealed));
    }
  }

  // The first byte of a gateway_proxy seed holds the connection's settings and the rest is what
  // the proxy sends. In these seeds its low four bits are 0 for SOCKS4, 1 for SOCKS5, 2 for
  // HTTP/1.0 and 3 for HTTP/1.1.
  auto proxy = [](const char* name, uint8_t settings, const Bytes& reply) {
    Bytes b = {settings};
    b.insert(b.end(), reply.begin(), reply.end());
    Seed("gateway_proxy", name, b);
  };
  Bytes gw = Frame(replies[0].second);
  // A SOCKS4 answer is 8 bytes, with 0x5A for granted and 0x5B for refused. The port is high byte
  // first: 0x1B59 is 7001. The login frame follows in the same stream, so the reader must take
  // exactly 8 bytes for the proxy and leave the rest to the gateway.
  Bytes socks4 = {0x00, 0x5A, 0x1B, 0x59, 10, 1, 2, 3};
  socks4.insert(socks4.end(), gw.begin(), gw.end());
  proxy("socks4", 0x00, socks4);
  proxy("socks4a-refused", 0x10, {0x00, 0x5B, 0, 0, 0, 0, 0, 0});
  // Two SOCKS5 answers in a row: the chosen method, 0 for none, then the connect reply with a
  // 4-byte address and a port. The keep-alive after them already belongs to the gateway.
  proxy("socks5", 0x01, {0x05, 0x00, 0x05, 0x00, 0x00, 0x01, 10, 1, 2, 3, 0x1B, 0x59, GW_KEEPALIVE});
  // Method 2 asks for a password, so a further answer, 0x01 0x00 for accepted, comes before the
  // connect reply. Address type 3 is a name with its length in front, and "gateway.example" has 15
  // characters.
  Bytes socks5Name = {0x05, 0x02, 0x01, 0x00, 0x05, 0x00, 0x00, 0x03, 15};
  for (uint8_t b : Text("gateway.example")) socks5Name.push_back(b);
  socks5Name.insert(socks5Name.end(), {0x1B, 0x59});
  proxy("socks5-password-name", 0x31, socks5Name);
  // Address type 4 carries 16 bytes, so this reply is 12 bytes longer than one of type 1.
  proxy("socks5-ipv6", 0x01, Bytes{0x05, 0x00, 0x05, 0x00, 0x00, 0x04, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 0, 1});
  // The byte after the blank line is no longer part of the proxy's header.
  proxy("http10", 0x02, Text("HTTP/1.0 200 Connection established\r\nProxy-agent: x\r\n\r\n\xfb"));
  proxy("http11-refused", 0x23, Text("HTTP/1.1 407 Proxy Authentication Required\r\n\r\n"));
}

void FormulaSeeds() {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(fs::path(SHUOHE_SOURCE_DIR) / "formula/starter"))
    if (e.path().extension() == ".fml") files.push_back(e.path());
  // A directory is listed in no fixed order. Sorting makes each run take the same twelve files and
  // give each the same image base.
  std::sort(files.begin(), files.end());
  int n = 0;
  for (const fs::path& file : files) {
    if (++n > 12) break;
    std::string utf8, gbk, error;
    FormerEdit edit;
    // A starter formula that cannot be read, converted or parsed stops the program, so a broken
    // one does not just go missing from the corpus.
    if (!ReadWholeFile(file.string(), utf8) || !Utf8ToGbk(utf8, &gbk) || !ParseStarterFormula(gbk, &edit, &error)) {
      std::fprintf(stderr, "cannot read %s: %s\n", file.c_str(), error.c_str());
      std::exit(1);
    }
    std::string name = file.stem().string();
    // The top bit of the first byte marks an input that carries a raw header before its source.
    // The hand-written sources below leave the bit clear and start their text right after the
    // kind.
    Bytes input = {static_cast<uint8_t>(edit.kind | 0x80)};
    const auto* h = reinterpret_cast<const uint8_t*>(&edit.header);
    input.insert(input.end(), h, h + sizeof edit.header);
    input.insert(input.end(), edit.source.begin(), edit.source.end());
    Seed("formula_compiler", name, input);
    FormerCompileResult r = CompileFormer(edit.header, edit.source, edit.kind);
    // A formula that does not compile still leaves its compiler seed; there is just no image to
    // write.
    if (r.result != 0) continue;
    // Odd files get base 0 and even ones 0x00120000. The base is stored in the first four bytes
    // and the image is copied for that same base, so the two must be changed together.
    const uint32_t base = n % 2 ? 0 : 0x00120000;
    Bytes image(4);
    StoreLE<uint32_t>(image.data(), base);
    image.resize(4 + r.image.block.size());
    CopyFormerImage(r.image.block.data(), r.image.block.size(), 0, image.data() + 4, base);
    Seed("formula_image", name, image);
  }
  // The kind of the legs source is a literal of its own because A is a hex digit and would
  // otherwise be read as part of the \x escape.
  const std::pair<const char*, const char*> sources[] = {
      {"plain", "\x01X:=C-O;\nM:MA(X,5),COLORRED;\n"},
      {"error", "\x01M:MA(CLOSE,;\n"},
      {"legs", "\x05" "A:CLOSE;\n"},
      {"comment-string", "\x01{note} DRAWTEXT(C>O,H,'up');\n"},
  };
  for (const auto& [name, text] : sources) Seed("formula_compiler", name, std::string(text));
  FormerImage empty = MakeEmptyFormerImage(ST_FormerBody{});
  Bytes image(4, 0);
  image.insert(image.end(), empty.block.begin(), empty.block.end());
  Seed("formula_image", "empty", image);
}

void ProfileSeeds() {
  Seed("profile", "plain", std::string("[Main]\r\nUser=demo\r\nPort=0x1B59\r\n\r\n[ProxySet]\r\nType=2\r\nHost=\"proxy\"\r\n"));
  Seed("profile", "gbk-names", std::string("[\xb7\xfe\xce\xf1\xc6\xf7]\n\xc3\xfb\xb3\xc6 = ' \xd6\xd0 '\n;comment\n[b]\nk=v\n"));
  // Holds a key before any section, an unclosed bracket, an empty section name, an empty key,
  // sections and keys that differ only in case or repeat, and blanks and tabs around names.
  Seed("profile", "odd-lines", std::string("no section=1\n[a\n[]\n=empty key\n[A]\nK=1\nk=2\n[a]\nk=3\n  [ x ]  \n\tkey\t=\t-12x\n"));
  // The value ends in the first byte of a two-byte GBK character, so code that steps by characters
  // must not go past the end.
  Seed("profile", "cut-lead-byte", std::string("[s]\nk=\xb0"));
}

// Makes its sealed files with the real writer in a scratch folder. The key file is written and the
// store pointed at that folder before the first password is sealed, so the user's own store is
// left alone.
void EnterSeeds() {
  fs::path dir = fs::temp_directory_path() / "shuohe_seed_enter";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string key(32, '\x5A');
  WriteFileAtomic((dir / "user.key").string(), key.data(), key.size());
  SetProtectedStoreFolder(dir.string());
  std::string path = (dir / "Enter.dat").string();
  std::string inverted(40, '\0');
  // The older form keeps each password as its complemented bytes in a 20-byte slot, at 0 and at
  // 20: 's', 0x73, is stored as 0x8C. The unused bytes stay zero.
  for (size_t i = 0; i < 6; ++i) inverted[i] = static_cast<char>(~"secret"[i]);
  for (size_t i = 0; i < 4; ++i) inverted[20 + i] = static_cast<char>(~"form"[i]);
  Seed("enter_file", "inverted", inverted);
  Seed("enter_file", "short", inverted.substr(0, 7));
  // The writer starts from the inverted file, so the first sealed seed comes from a file in the
  // older form, and the second adds the formula password to the result of the first.
  WriteFileAtomic(path, inverted.data(), inverted.size());
  WriteEnterPassword(path, kEnterQuoteSlot, "quote-pw");
  std::string sealed;
  ReadWholeFile(path, sealed);
  Seed("enter_file", "sealed-quote", sealed);
  WriteEnterPassword(path, kEnterFormulaSlot, "formula-pw");
  ReadWholeFile(path, sealed);
  Seed("enter_file", "sealed-both", sealed);
  std::string damaged = sealed;
  // Changes one bit near the end and keeps the length, so the file still looks sealed but its
  // content no longer matches.
  damaged[damaged.size() - 3] ^= 0x40;
  Seed("enter_file", "sealed-damaged", damaged);
  Seed("enter_file", "magic-only", std::string(40, '\0') + "SHPW");
  fs::remove_all(dir);
}

// A whole answer, one naming a host, one cut short.
void RedirectSeeds() {
  std::string whole(28, '\0');
  // Nine characters replace nine, so the answer keeps its 28 bytes. The name field starts at 8 and
  // what is left of it stays zero.
  whole.replace(8, 9, "127.0.0.1");
  Seed("redirect_answer", "dotted", whole);
  std::string host(28, '\0');
  // This name has exactly 20 characters and fills the field from 8 to the end, so no NUL closes
  // it.
  host.replace(8, 20, "quote-2.example.net.");
  Seed("redirect_answer", "host", host);
  Seed("redirect_answer", "short", whole.substr(0, 27));
}

// A single pane, two side by side, and a column holding a row with a comparison pane and a font.
void ScreenSeeds() {
  ST_PageDesc page = FreshPageDesc();
  page.type = PAGE_BLANK;
  Bytes single;
  AppendScrHeader(&single, 1000, 600);
  AppendScrPane(&single, 16, page, nullptr, nullptr);
  Seed("screen_file", "single", single);
  Bytes two;
  AppendScrHeader(&two, 1000, 600);
  // The two widths make 995 of the header's 1000, which leaves 5 between the panes.
  const int32_t columns[] = {497, 498};
  AppendScrSplit(&two, true, columns, 2);
  AppendScrPane(&two, 16, page, nullptr, nullptr);
  AppendScrPane(&two, 17, page, nullptr, nullptr);
  Seed("screen_file", "two-columns", two);
  Bytes nested;
  AppendScrHeader(&nested, 800, 500);
  const int32_t rows[] = {200, 295};
  AppendScrSplit(&nested, false, rows, 2);
  // A split is followed by its parts in order, each written out in full before the next. The first
  // row is itself this split, so panes 16 and 17 are its columns and pane 18 is the second row.
  AppendScrSplit(&nested, true, columns, 2);
  ST_CompScreenBlock block{};
  block.after = 7;
  page.type = PAGE_QH_COMPARE;
  AppendScrPane(&nested, 16, page, &block, nullptr);
  uint8_t font[SCR_FONT_SIZE] = {0xF0, 0xFF, 0xFF, 0xFF};
  AppendScrPane(&nested, 17, page, &block, font);
  // The one page record is reused and changed between calls, so the order of these lines decides
  // each pane's type. Only the comparison panes are given a block.
  page.type = PAGE_NEWS;
  AppendScrPane(&nested, 18, page, nullptr, font);
  Seed("screen_file", "nested-parts", nested);
}

}  // namespace

void CtpSeeds() {
  auto cat = [](std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  ctp::HelloBody hello{ctp::kWireVersion, 1, 7, {}};
  ctp::PutField(hello.tradingDay, "20260105");
  const Bytes h = ctp::EncodeFrame(ctp::kHello, &hello, sizeof hello);
  CThostFtdcRspUserLoginField login{};
  ctp::PutField(login.TradingDay, "20260105");
  login.FrontID = 1;
  login.SessionID = 7;
  const Bytes l = ctp::EncodeAnswer(ctp::kRspUserLogin, 2, true, nullptr, &login, 1, sizeof login);
  CThostFtdcOrderField order{};
  ctp::PutField(order.InstrumentID, "cu2601");
  order.OrderStatus = '3';
  const Bytes o = ctp::EncodePush(ctp::kRtnOrder, 1, &order, sizeof order);
  CThostFtdcInvestorPositionField positions[2] = {};
  positions[0].YdPosition = positions[0].Position = 3;
  positions[1].TodayPosition = positions[1].Position = 2;
  const Bytes p = ctp::EncodeAnswer(ctp::kRspQryInvestorPosition, 5, true, nullptr, positions, 2, sizeof positions[0]);
  CThostFtdcRspInfoField refused{};
  refused.ErrorID = 90;
  const Bytes e = ctp::EncodeAnswer(ctp::kRspQryInvestor, 6, true, &refused, nullptr, 0, 0);
  Seed("ctp_wire", "session", cat({h, l, o, p, e, ctp::EncodeFrame(ctp::kHeartbeat, nullptr, 0)}));
  Seed("ctp_wire", "login-steps", cat({h, ctp::EncodeText(ctp::kServerFirst, 2, "r=abc,s=c2FsdA==,i=4096"),
                                       ctp::EncodeText(ctp::kServerFinal, 2, "v=c2ln")}));
  // Byte 6 is raised to 2 while the frame still holds a single order, so reading by the count
  // would run past its end.
  Bytes pastCount = o;
  pastCount[6] = 2;
  Seed("ctp_wire", "push-count-past-frame", pastCount);
  Bytes oversized = h;
  // Only the length in front is changed, to one more than the largest frame allowed, so the frame
  // has to be turned down by its head alone.
  StoreLE(oversized.data(), uint32_t{ctp::kMaxFrame + 1});
  Seed("ctp_wire", "oversized", oversized);
}

// Day files and replies near the fuzz target's clock: the simulator's last days of a contract and a
// stock, a default layout, and a reply that repeats two held days and adds three.
void ChartSeeds() {
  const CSimMarket market(1, 20261218, 1797556200);
  CSimChartService chart(1);
  const std::vector<ST_KLine> futures = chart.DayHistory(market, true, 0);
  const std::vector<ST_KLine> stock = chart.DayHistory(market, false, 20);
  // Ten days are held, ending three before the last, and the reply brings the last five. With 30
  // bars the files hold 17 to 26 and the reply 25 to 29, so 25 and 26 repeat and three are new.
  // The histories need at least 13 bars, since the unsigned start would wrap below that.
  const size_t held = 10;
  Bytes qh, zq, reply(12, 0);
  for (size_t i = futures.size() - held - 3; i < futures.size() - 3; ++i) {
    ST_KLine b = futures[i];
    // The held bars are three hours earlier than the reply's bars of the same days, so a repeated
    // day does not have an equal time.
    b.time -= 3 * 3600;
    AppendLE(qh, b);
  }
  for (size_t i = stock.size() - held - 3; i < stock.size() - 3; ++i) {
    const ST_KLine& b = stock[i];
    const time_t t = b.time;
    struct tm tm {};
    localtime_r(&t, &tm);
    // Stock day files store the date as a number, year * 10000 + month * 100 + day: 18 December
    // 2026 is 20261218. The day comes from the local time zone of the machine that makes the
    // seeds.
    ST_StkKLine r{(tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday, b.open, b.high, b.low, b.close, b.extra, b.volume, {}};
    AppendLE(zq, r);
  }
  for (size_t i = futures.size() - 5; i < futures.size(); ++i) {
    AppendLE(reply, futures[i]);
  }
  StoreLE<int16_t>(reply.data() + 10, 5);
  const ST_ChartLayout layout = DefaultKLineLayout();
  Bytes dud(reinterpret_cast<const uint8_t*>(&layout), reinterpret_cast<const uint8_t*>(&layout) + sizeof layout);
  Seed("hist_files", "ten-days", Pieces({qh, zq, dud, reply}));
  // Each part is damaged in one place only: a zero time in the last futures bar, month 13 and day
  // 40 in the fourth stock record, a changed first byte in the layout, and a count of 300 over
  // five bars.
  Bytes qhBad = qh, zqBad = zq, dudBad = dud, replyBad = reply;
  StoreLE<int32_t>(qhBad.data() + qhBad.size() - sizeof(ST_KLine), 0);
  StoreLE<int32_t>(zqBad.data() + 3 * sizeof(ST_StkKLine), 20261340);
  dudBad[0] = 16;
  StoreLE<int16_t>(replyBad.data() + 10, 300);
  Seed("hist_files", "damaged", Pieces({qhBad, zqBad, dudBad, replyBad}));
}

// Replies carrying trades as a chart page's list takes them: stock and futures trade replies and a
// 1-minute reply whose trades follow its bars, day volume and minute count.
void TickListSeeds() {
  auto reply = [](uint16_t type, int bars, bool futures, bool afterBars) {
    // A 12-byte head, then bars of 28 bytes left at zero, then 10 bytes for the day volume and
    // minute count when the trades follow bars. The trades are appended after this.
    Bytes p(12 + static_cast<size_t>(bars) * 28 + (afterBars ? 10 : 0), 0);
    StoreLE<uint16_t>(p.data(), type);
    StoreLE<int16_t>(p.data() + 10, static_cast<int16_t>(bars));
    for (int i = 0; i < kSimReplyTicks; ++i) {
      uint8_t t[kSimReplyTickSize] = {};
      if (futures) {
        t[0] = i % 2 ? 'S' : 'B';
        StoreLE<int32_t>(t + 10, 1797553800 - 600 + 60 * i);
        StoreLE<int32_t>(t + 14, i % 3 - 1);
      } else {
        // A stock trade shares one 16-bit word between the minute and its side, so the minute must
        // stay below 0x2000. The first trade is 20 | 0x4000 = 0x4014.
        StoreLE<uint16_t>(t, static_cast<uint16_t>(20 + i) | (i % 2 ? 0x2000 : 0x4000));
      }
      StoreLE<int32_t>(t + 2, 1500 + i);
      StoreLE<int32_t>(t + 6, futures ? 3 + i : 10000 + 300 * i);
      p.insert(p.end(), t, t + sizeof t);
    }
    return p;
  };
  Seed("tick_list", "stock-trades", Pieces({reply(0x0403, 0, false, false)}));
  Seed("tick_list", "futures-trades", Pieces({reply(0x0401, 0, true, false)}));
  Seed("tick_list", "minutes-then-trades", Pieces({reply(0x0913, 2, false, true), reply(0x8913, 2, true, true)}));
  Bytes cut = reply(0x0913, 2, false, true);
  // The packet still holds two bars, so the place where its trades would start lies far past its
  // end.
  StoreLE<int16_t>(cut.data() + 10, 30000);
  Seed("tick_list", "bar-count-past-the-packet", Pieces({cut}));
}

// The small trend's replies and pushes: a first reply with a trend block, another day's trend, a
// block whose count passes its packet and pushes inside, at and past the day's axis.
void SmallTrendSeeds() {
  Bytes first(12 + 2 * 28 + 208, 0);
  StoreLE<uint16_t>(first.data(), 0x0993);
  StoreLE<int16_t>(first.data() + 8, 2);
  StoreLE<int16_t>(first.data() + 10, 2);
  // The trend block follows the head and two 28-byte bars, and its count is 8 bytes into it, at 12
  // + 56 + 8 = 76. The block's own head takes 208 bytes, after which the four 8-byte minutes are
  // appended; the third is all zero, a minute without trades.
  StoreLE<int16_t>(first.data() + 12 + 56 + 8, 4);
  for (int i = 0; i < 4; ++i) {
    AppendLE<int32_t>(first, i == 2 ? 0 : 1000 + i);
    AppendLE<int32_t>(first, i == 2 ? 0 : 100 * (i + 1));
  }
  Bytes day(20, 0);
  StoreLE<uint16_t>(day.data(), 0x0F00);
  StoreLE<int16_t>(day.data() + 8, 3);
  StoreLE<int32_t>(day.data() + 10, 20261201);
  StoreLE<int32_t>(day.data() + 14, 990);
  StoreLE<int16_t>(day.data() + 18, 3);
  for (int i = 0; i < 3; ++i) {
    AppendLE<int32_t>(day, 1000 - i);
    AppendLE<int32_t>(day, 50 * (i + 1));
    // A minute of another day's trend takes 20 bytes, of which the price and volume fill the first
    // 8.
    day.resize(day.size() + 12, 0);
  }
  const auto push = [](int32_t time, int32_t price, int32_t volume) {
    Bytes p;
    AppendLE<int32_t>(p, time);
    AppendLE<int32_t>(p, price);
    AppendLE<int32_t>(p, volume);
    AppendLE<int32_t>(p, volume / 100);
    return p;
  };
  Seed("small_trend", "block-pushes", Pieces({first, push(3, 1005, 500), push(6, 1010, 700), push(241, 1020, 800)}));
  Seed("small_trend", "block-day-push", Pieces({first, day, push(4, 1030, 900)}));
  Bytes longer = first;
  StoreLE<int16_t>(longer.data() + 12 + 56 + 8, 30000);
  Bytes dayLonger = day;
  StoreLE<int16_t>(dayLonger.data() + 18, -5);
  Seed("small_trend", "counts-past-packets", Pieces({longer, dayLonger, push(-1, 0, -5)}));
}

// The two-index replies: each index's minutes, then a count past its packet, a negative one, an index
// number 2 and a packet shorter than its head.
void TwoIndexSeeds() {
  // The stated count n and the records really written are separate, so a seed can claim 30000 or
  // -4 minutes and carry two.
  const auto reply = [](int16_t number, int16_t n, int records) {
    Bytes p(14, 0);
    StoreLE<uint16_t>(p.data(), 0x0D00);
    StoreLE<int16_t>(p.data() + 8, 5);
    StoreLE<int16_t>(p.data() + 10, number);
    StoreLE<int16_t>(p.data() + 12, n);
    for (int i = 0; i < records; ++i) {
      AppendLE<int32_t>(p, i == 1 ? 0 : 3000 + i);
      AppendLE<int32_t>(p, i == 1 ? 0 : 500 * (i + 1));
    }
    return p;
  };
  Seed("two_index_reply", "both-indices", Pieces({reply(0, 4, 4), reply(1, 3, 3)}));
  Bytes shortHead = reply(0, 1, 1);
  // One byte less than the 14-byte head, so even the count cannot be read whole.
  shortHead.resize(13);
  Seed("two_index_reply", "hostile", Pieces({reply(0, 30000, 2), reply(1, -4, 2), reply(2, 2, 2), shortHead}));
}

// Big-order packets: a list of Shanghai and Shenzhen orders, a push, then a count past its packet,
// unknown stock numbers, a minute far past the day, a volume that is not a number and a negative count.
void BigOrderSeeds() {
  struct Order {
    int16_t number, minute;
    int32_t price;
    float volume;
    uint8_t side;
  };
  // Fields are appended one by one because an order takes 2 + 2 + 4 + 4 + 1 = 13 bytes in the
  // packet, while the struct in memory is padded.
  const auto packet = [](uint16_t type, int16_t n, const std::vector<Order>& orders) {
    Bytes p(12, 0);
    StoreLE<uint16_t>(p.data(), type);
    StoreLE<int16_t>(p.data() + 8, 7);
    StoreLE<int16_t>(p.data() + 10, n);
    for (const Order& o : orders) {
      AppendLE<int16_t>(p, o.number);
      AppendLE<int16_t>(p, o.minute);
      AppendLE<int32_t>(p, o.price);
      uint8_t v[4];
      // The volume's bits are copied as they are, so the quiet NaN of the hostile seed reaches the
      // packet unchanged.
      std::memcpy(v, &o.volume, 4);
      p.insert(p.end(), v, v + 4);
      p.push_back(o.side);
    }
    return p;
  };
  const std::vector<Order> day = {{1, 3, 1520, 800, 0x20}, {10001, 45, 980, 1200, 0x10}, {2, 130, 2210, 650, 0}};
  Seed("big_orders", "list-then-push",
       Pieces({packet(0x0010, 3, day), packet(0x0011, 1, {{3, 200, 1490, 3000, 0x20}})}));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Seed("big_orders", "hostile",
       Pieces({packet(0x0011, 30000, day), packet(0x0011, 3, {{30000, 3, 1, 1, 0x20}, {-1, 3, 1, 1, 0x10}, {1, 32000, -5, nan, 0x30}}),
               packet(0x0010, -2, day), Bytes(11, 0)}));
}

// A stock chart's files and replies: the simulator's Shanghai ex-rights store, an information index
// of two items and the simulator's whole and partial index replies; then the same damaged.
void StockInfoSeeds() {
  const CSimMarket market(20261218, 20261218, 1797553800);
  const fs::path dir = fs::temp_directory_path() / "shuohe_stock_info_seeds";
  fs::create_directories(dir);
  // The first stocks of the simulator's store, so that the seed stays small.
  std::vector<ExRightsStock> stocks;
  if (!WriteSimExRightsStores(market, 1, dir.string()) || !ReadExRightsMarket(dir.string() + "/", 0x11, &stocks)) return;
  // Takes the first stock whatever it holds, then only stocks with events, up to six in all.
  // Writing them back replaces the full store in the folder, and the files read next are the small
  // ones.
  std::vector<ExRightsStock> first;
  for (const ExRightsStock& st : stocks)
    if (first.size() < 6 && (!st.events.empty() || first.empty())) first.push_back(st);
  if (!WriteExRightsMarket(dir.string() + "/", 0x11, first)) return;
  Bytes idx, dat;
  std::string bytes;
  if (ReadWholeFile((dir / "ZiveSh.Idx").string(), bytes)) idx.assign(bytes.begin(), bytes.end());
  if (ReadWholeFile((dir / "ZiveSh.dat").string(), bytes)) dat.assign(bytes.begin(), bytes.end());
  fs::remove_all(dir);
  Bytes hid(INFO_INDEX_HEAD_SIZE + 2 * sizeof(ST_InfoItem), 0);
  StoreLE<uint16_t>(hid.data(), INFO_INDEX_HEAD_MARK);
  StoreLE<int32_t>(hid.data() + INFO_INDEX_HEAD_SIZE, 20261201);
  StoreLE<int32_t>(hid.data() + INFO_INDEX_HEAD_SIZE + sizeof(ST_InfoItem), 20261202);
  // The request names the market at 12 and the six-character code at 13, so the date starts at 19.
  // With the date left at zero the simulator gives its whole index.
  Bytes request(26, 0);
  StoreLE<uint16_t>(request.data(), 0x0B20);
  request[12] = 0x11;
  std::memcpy(request.data() + 13, "600004", 6);
  int stock = -1;
  for (size_t i = 0; i < market.Stocks().size(); ++i)
    if (std::memcmp(market.Stocks()[i].code, "600004", 6) == 0) stock = static_cast<int>(i);
  // If the simulator has no such code, its second stock is asked for instead, so the market must
  // have at least two.
  if (stock < 0) std::memcpy(request.data() + 13, market.Stocks()[1].code, 6);
  const std::vector<SimPacket> whole = AnswerSimInfoIndex(market, 1, request.data(), request.size(), SimInfoIndexFault::kNone);
  // The same request with the date of the index's first item, which brings the partial reply.
  StoreLE<int32_t>(request.data() + 19, 20261201);
  const std::vector<SimPacket> partial = AnswerSimInfoIndex(market, 1, request.data(), request.size(), SimInfoIndexFault::kNone);
  if (whole.empty() || partial.empty()) return;
  Seed("stock_info", "store-index-replies", Pieces({idx, dat, hid, whole[0], partial[0]}));
  Bytes idxBad = idx, datBad = dat, partialBad = partial[0];
  // The sizes are checked first because a store file that could not be read leaves its part empty.
  if (idxBad.size() >= sizeof(ST_ExRightsIdx)) StoreLE<int16_t>(idxBad.data() + 10, 300);
  if (datBad.size() > 6) StoreLE<int16_t>(datBad.data() + 6, 200);
  if (partialBad.size() > 12) StoreLE<int16_t>(partialBad.data() + 10, 120);
  Seed("stock_info", "damaged", Pieces({idxBad, datBad, Bytes(hid.begin(), hid.begin() + 100), partialBad}));
}

// FmFld.dat: a sound association, one beside a damaged one, and a trailing partial record; the
// same bytes are FmFldBlk.dat's ids.
void CompositeSeeds() {
  ST_CompositeField f{};
  f.keyA.market = '0';
  std::memcpy(f.keyA.code, "cu2601", 6);
  // The copy carries the market over, so only the code needs changing.
  f.related[0] = f.keyA;
  std::memcpy(f.related[0].code, "cu2602", 6);
  ST_CompositeFieldItem item{};
  std::strcpy(item.szFormula, "LASTSPRD");
  std::strcpy(item.szField, "价差");
  item.nDecimals = COMPOSITE_DEFAULT_DECIMALS;
  item.fieldId = COMPOSITE_FIELD_ID_FIRST;
  f.SetItem(0, item);
  const std::string sound(reinterpret_cast<const char*>(&f), sizeof f);
  Seed("composite_files", "one", sound);
  std::string damaged = sound;
  std::memset(damaged.data() + 46, 'A', 9);  // an unterminated formula name
  Seed("composite_files", "damaged-then-sound", damaged + sound);
  Seed("composite_files", "partial", sound + sound.substr(0, 100));
  // Two 32-bit ids, 1 and 5000, and one byte of a third. The length of 9 is given because the text
  // has NUL bytes inside.
  Seed("composite_files", "ids", std::string("\x01\x00\x00\x00\x88\x13\x00\x00\x07", 9));
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  // Must be set before the first seed function, as Seed builds its paths from it. The functions
  // can run in any order, since each makes its own data.
  g_root = argv[1];
  MarketSeeds();
  TickListSeeds();
  LoginSeeds();
  GatewaySeeds();
  FormulaSeeds();
  ProfileSeeds();
  EnterSeeds();
  CtpSeeds();
  ScreenSeeds();
  RedirectSeeds();
  ChartSeeds();
  SmallTrendSeeds();
  TwoIndexSeeds();
  BigOrderSeeds();
  StockInfoSeeds();
  CompositeSeeds();
  return 0;
}
