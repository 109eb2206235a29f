/*
 * Loads, extends and saves the ex-rights events of stocks, held in a data file of blocks and an
 * index sorted by code. ReadZiveStore builds the store in memory, MergeExRightsBlock adds the
 * events of a package block, and WriteZiveStore appends the blocks of changed stocks and then
 * writes a new index. The stocks must stay in code order, since the merge finds them by binary
 * search. Old blocks are not overwritten, so an index from before a save still points at its own
 * data.
 */
#include "chart/zive_store.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "chart/f10_files.h"
#include "core/input_log.h"
#include "platform/afx/atomic_file.h"
#include "platform/afx/bytes.h"
#include "platform/afx/path.h"

namespace {

// Codes are six bytes with no terminator, hence memcmp and not a string compare.
bool CodeLess(const ST_ZiveStock& s, const char* code) { return std::memcmp(s.code, code, 6) < 0; }

// The block of an index entry, one byte and then the events and the details, must lie inside the
// data file and its events' details inside the block: null when it does.
const char* CheckIndexEntry(const ST_ExRightsIdx& e, const std::string& data) {
  if (e.events < 0 || e.details < 0) return "negative counts";
  const size_t need = 1 + size_t(e.events) * sizeof(ST_ExRightsEvent) + size_t(e.details) * sizeof(ST_ExRightsDetail);
  // The offset is tested first, so that the unsigned subtraction cannot wrap. The caller passes
  // only entries with an offset of 0 or more.
  if (size_t(e.offset) > data.size() || data.size() - size_t(e.offset) < need) return "a block past the data file";
  return CheckExRightsBlock(reinterpret_cast<const uint8_t*>(data.data()) + e.offset, need, e.events, e.details);
}

// Copies without checks of its own, so CheckIndexEntry must have accepted the entry first. An
// event's firstDetail counts from the start of the block's details, not from the event.
void ReadBlock(const ST_ExRightsIdx& e, const std::string& data, ST_ZiveStock& out) {
  const char* events = data.data() + e.offset + 1;
  const char* details = events + size_t(e.events) * sizeof(ST_ExRightsEvent);
  for (int i = 0; i < e.events; ++i) {
    ST_ZiveStockEvent ev;
    std::memcpy(&ev.head, events + i * sizeof ev.head, sizeof ev.head);
    ev.details.resize(size_t(ev.head.detailCount));
    if (!ev.details.empty())
      std::memcpy(ev.details.data(), details + size_t(ev.head.firstDetail) * sizeof(ST_ExRightsDetail),
                  ev.details.size() * sizeof(ST_ExRightsDetail));
    out.events.push_back(std::move(ev));
  }
}

int16_t DetailCount(const ST_ZiveStock& s) {
  size_t n = 0;
  for (const ST_ZiveStockEvent& ev : s.events) n += ev.details.size();
  return static_cast<int16_t>(n);
}

std::string BlockBytes(ST_ZiveStock& s) {
  std::string events(1, '\0'), details;
  int16_t next = 0;
  for (ST_ZiveStockEvent& ev : s.events) {
    // The details are laid out afresh in event order: events with 2, 0 and 3 details get
    // firstDetail 0, 2 and 2. The heads in the store are updated along with the bytes.
    ev.head.firstDetail = next;
    ev.head.detailCount = static_cast<int16_t>(ev.details.size());
    next = static_cast<int16_t>(next + ev.head.detailCount);
    events.append(reinterpret_cast<const char*>(&ev.head), sizeof ev.head);
    details.append(reinterpret_cast<const char*>(ev.details.data()), ev.details.size() * sizeof(ST_ExRightsDetail));
  }
  return events + details;
}

bool AppendToFile(const std::string& path, const std::string& bytes, size_t& at) {
  FILE* f = std::fopen(path.c_str(), "ab");
  if (f == nullptr) return false;
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  const long end = ok ? std::ftell(f) : -1;
  ok = end >= 0 && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0;
  // fclose stands on the left so that the file is closed even after a failed write, and its own
  // failure counts too.
  ok = std::fclose(f) == 0 && ok;
  at = static_cast<size_t>(end);
  return ok;
}

// A stock keeps what its index entry can count.
constexpr size_t kMostEvents = INT16_MAX;

}  // namespace

bool ZiveStorePaths(uint8_t market, std::string& data, std::string& index) {
  // The market is in the high four bits: 0x21 gives 2 and so ZiveSz. Other markets have no store.
  const int nibble = market >> 4;
  if (nibble != 1 && nibble != 2) return false;
  const std::string folder = ResolvePath(static_cast<const char*>(InfoFolder()));
  const char* name = nibble == 1 ? "ZiveSh" : "ZiveSz";
  data = folder + name + ".dat";
  index = folder + name + ".Idx";
  return true;
}

ST_ZiveStore ReadZiveStore(const std::string& data, const std::string& index) {
  ST_ZiveStore store;
  std::string bytes, idx;
  // A file that cannot be read counts as empty, so a missing store gives an empty result rather
  // than an error.
  if (!ReadWholeFile(data, bytes)) bytes.clear();
  if (!ReadWholeFile(index, idx)) idx.clear();
  store.dataSize = bytes.size();
  const char* reason = idx.size() % sizeof(ST_ExRightsIdx) != 0 ? "a partial last entry" : nullptr;
  for (size_t at = 0; at + sizeof(ST_ExRightsIdx) <= idx.size(); at += sizeof(ST_ExRightsIdx)) {
    ST_ExRightsIdx e;
    std::memcpy(&e, idx.data() + at, sizeof e);
    // Codes must rise strictly, so a duplicate is skipped as well. The comparison is with the last
    // entry kept, and the entries after a bad one are still read.
    if (!store.stocks.empty() && std::memcmp(store.stocks.back().code, e.code, 6) >= 0) {
      reason = "an entry out of order";
      continue;
    }
    ST_ZiveStock s;
    std::memcpy(s.code, e.code, 6);
    if (e.offset >= 0) {
      if (const char* bad = CheckIndexEntry(e, bytes)) {
        reason = bad;
        continue;
      }
      ReadBlock(e, bytes, s);
      s.offset = e.offset;
    }
    store.stocks.push_back(std::move(s));
  }
  if (reason != nullptr) LogBadInput("ex-rights store", reason, idx.size());
  return store;
}

// Walks the events to find the block's length and returns 0 if a count is negative or runs past
// size. A valid block is at least as long as its head, so 0 is unambiguous.
size_t PackageExRightsBlockSize(const uint8_t* block, size_t size) {
  if (size < PACKAGE_EX_RIGHTS_BLOCK_HEAD) return 0;
  const int16_t n = LoadLE<int16_t>(block + 7);
  if (n < 0) return 0;
  size_t at = PACKAGE_EX_RIGHTS_BLOCK_HEAD;
  for (int i = 0; i < n; ++i) {
    if (size - at < PACKAGE_EX_RIGHTS_EVENT_HEAD) return 0;
    const int16_t k = LoadLE<int16_t>(block + at + 8);
    // Dividing the remaining bytes leaves no product to overflow, and at never passes size, so the
    // subtraction cannot wrap.
    if (k < 0 || size_t(k) > (size - at - PACKAGE_EX_RIGHTS_EVENT_HEAD) / PACKAGE_EX_RIGHTS_ENTRY) return 0;
    at += PACKAGE_EX_RIGHTS_EVENT_HEAD + size_t(k) * PACKAGE_EX_RIGHTS_ENTRY;
  }
  return at;
}

// event -> int32 date, uint8 flags, 3 bytes, int16 k; entry -> uint8 kind, 3 bytes, float32 value, 12 bytes
int MergeExRightsBlock(ST_ZiveStore& store, const uint8_t* block, size_t size) {
  if (PackageExRightsBlockSize(block, size) == 0) return 0;
  const char* code = reinterpret_cast<const char*>(block + 1);
  auto it = std::lower_bound(store.stocks.begin(), store.stocks.end(), code, CodeLess);
  if (it == store.stocks.end() || std::memcmp(it->code, code, 6) != 0) {
    ST_ZiveStock s;
    std::memcpy(s.code, code, 6);
    // lower_bound gave the place that keeps the codes in order. The stock stays even if none of
    // its events is taken.
    it = store.stocks.insert(it, std::move(s));
  }
  int added = 0;
  size_t details = 0;
  for (const ST_ZiveStockEvent& ev : it->events) details += ev.details.size();
  const int16_t n = LoadLE<int16_t>(block + 7);
  size_t at = PACKAGE_EX_RIGHTS_BLOCK_HEAD;
  for (int i = 0; i < n; ++i) {
    const uint8_t* head = block + at;
    const int16_t k = LoadLE<int16_t>(head + 8);
    // Moved on before the tests, so a skipped event does not throw off the reading of the next.
    at += PACKAGE_EX_RIGHTS_EVENT_HEAD + size_t(k) * PACKAGE_EX_RIGHTS_ENTRY;
    ST_ZiveStockEvent ev;
    ev.head.date = LoadLE<int32_t>(head);
    ev.head.flags = head[4];
    // One event is kept per date, and the held one wins. Events added earlier from this same block
    // count as held.
    const bool held = std::any_of(it->events.begin(), it->events.end(),
                                  [&](const ST_ZiveStockEvent& e) { return e.head.date == ev.head.date; });
    // The index stores both counts as int16. With 32760 details held, an event with 10 is skipped,
    // while a later one with 5 still fits.
    if (held || it->events.size() >= kMostEvents || details + size_t(k) > INT16_MAX) continue;
    for (int j = 0; j < k; ++j) {
      const uint8_t* entry = head + PACKAGE_EX_RIGHTS_EVENT_HEAD + size_t(j) * PACKAGE_EX_RIGHTS_ENTRY;
      ST_ExRightsDetail d;
      d.kind = entry[0];
      std::memcpy(&d.value, entry + 4, sizeof d.value);
      ev.details.push_back(d);
    }
    details += ev.details.size();
    it->events.push_back(std::move(ev));
    // Makes WriteZiveStore write a new block for this stock; the others keep the one they have.
    it->changed = true;
    ++added;
  }
  // The charts read a stock's events newest first.
  if (added > 0)
    std::stable_sort(it->events.begin(), it->events.end(),
                     [](const ST_ZiveStockEvent& a, const ST_ZiveStockEvent& b) { return a.head.date > b.head.date; });
  return added;
}

bool WriteZiveStore(ST_ZiveStore& store, const std::string& data, const std::string& index) {
  std::error_code ec;
  const uintmax_t held = std::filesystem::exists(data, ec) ? std::filesystem::file_size(data, ec) : 0;
  if (ec) return false;
  std::string appended, idx;
  for (ST_ZiveStock& s : store.stocks) {
    ST_ExRightsIdx e{};
    std::memcpy(e.code, s.code, 6);
    e.offset = -1;
    if (!s.events.empty()) {
      if (s.changed) {
        const std::string block = BlockBytes(s);
        // Offsets are fixed before anything is written, counting from the present end of the file:
        // with 500 bytes held and 34 already gathered, the next block lies at 534.
        const uintmax_t at = held + appended.size();
        if (at > uintmax_t(INT32_MAX) - block.size()) return false;
        s.offset = static_cast<int32_t>(at);
        appended += block;
      }
      e.offset = s.offset;
      e.events = static_cast<int16_t>(s.events.size());
      e.details = DetailCount(s);
    }
    idx.append(reinterpret_cast<const char*>(&e), sizeof e);
  }
  size_t at = 0;
  // If the file did not end at held when the append took place, the offsets computed above are
  // wrong, so the index is not written.
  if (!appended.empty() && (!AppendToFile(data, appended, at) || at != held)) return false;
  // The blocks now lie at the offsets held in the store, so another call after a failed index
  // write appends nothing and only writes the index.
  for (ST_ZiveStock& s : store.stocks) s.changed = false;
  return WriteFileAtomic(index, idx.data(), idx.size());
}
