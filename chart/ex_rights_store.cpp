/*
 * Reads and rewrites a market's ex-rights files and turns a stock's events into chart records. An
 * index entry gives a block's offset and counts; CheckEntry holds them against the data file, and
 * only then does DecodeBlock copy the events and details out. One stock is found by binary search,
 * so the index must stay sorted by code, which WriteExRightsMarket sees to. BuildExRightsRecs
 * works on a decoded stock alone and touches no file.
 */
#include "chart/ex_rights_store.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/display_names.h"
#include "core/input_log.h"
#include "platform/afx/atomic_file.h"
#include "platform/afx/path.h"

namespace {

constexpr size_t kBlockLead = 1;

// Two events of 9 bytes and three details of 5 make 1 + 18 + 15 = 34 bytes.
size_t BlockSize(int events, int details) {
  return kBlockLead + static_cast<size_t>(events) * sizeof(ST_ExRightsEvent) + static_cast<size_t>(details) * sizeof(ST_ExRightsDetail);
}

std::string StorePath(const std::string& folder, uint8_t market, const char* ext) {
  const char* name = ExRightsStoreName(market);
  return name == nullptr ? std::string() : ResolvePath((folder + name + ext).c_str());
}

// An incomplete last entry is dropped: 30 bytes give two entries of 14.
std::vector<ST_ExRightsIdx> ParseIndex(const std::string& bytes) {
  std::vector<ST_ExRightsIdx> idx(bytes.size() / sizeof(ST_ExRightsIdx));
  if (!idx.empty()) std::memcpy(idx.data(), bytes.data(), idx.size() * sizeof(ST_ExRightsIdx));
  return idx;
}

// The block of an index entry inside the data file; assumes the entry passed CheckEntry.
void DecodeBlock(const uint8_t* block, const ST_ExRightsIdx& e, ExRightsStock* out) {
  std::memcpy(out->code, e.code, sizeof out->code);
  out->events.resize(static_cast<size_t>(e.events));
  out->details.resize(static_cast<size_t>(e.details));
  const uint8_t* at = block + kBlockLead;
  if (e.events > 0) std::memcpy(out->events.data(), at, out->events.size() * sizeof(ST_ExRightsEvent));
  at += out->events.size() * sizeof(ST_ExRightsEvent);
  if (e.details > 0) std::memcpy(out->details.data(), at, out->details.size() * sizeof(ST_ExRightsDetail));
}

// Why the entry's block cannot be read from a data file of size bytes, null when it can.
const char* CheckEntry(const ST_ExRightsIdx& e, const std::string& data) {
  if (e.events < 0 || e.details < 0) return "negative count";
  const size_t size = BlockSize(e.events, e.details);
  // The offset is tested first so that the subtraction cannot wrap. A negative offset becomes a
  // huge size_t and is refused as well.
  if (static_cast<size_t>(e.offset) > data.size() || size > data.size() - static_cast<size_t>(e.offset)) return "block past the file";
  return CheckExRightsBlock(reinterpret_cast<const uint8_t*>(data.data()) + e.offset, size, e.events, e.details);
}

}  // namespace

const char* ExRightsStoreName(uint8_t market) {
  switch (market >> 4) {
    case 1: return "ZiveSh";
    case 2: return "ZiveSz";
    default: return nullptr;
  }
}

const char* CheckExRightsBlock(const uint8_t* block, size_t size, int events, int details) {
  if (events < 0 || details < 0) return "negative count";
  if (BlockSize(events, details) > size) return "counts past the block";
  for (int i = 0; i < events; ++i) {
    ST_ExRightsEvent ev;
    std::memcpy(&ev, block + kBlockLead + static_cast<size_t>(i) * sizeof ev, sizeof ev);
    // Both fields are int16, so the sum is formed as int and is at most 65534, without overflow.
    if (ev.firstDetail < 0 || ev.detailCount < 0 || ev.firstDetail + ev.detailCount > details) return "event details past the block";
  }
  return nullptr;
}

ExRightsRead ReadStockExRights(const std::string& folder, uint8_t market, const char code[6], ExRightsStock* out) {
  const std::string idxPath = StorePath(folder, market, ".Idx");
  std::string bytes;
  if (idxPath.empty() || !ReadWholeFile(idxPath, bytes)) return ExRightsRead::kNone;
  const std::vector<ST_ExRightsIdx> idx = ParseIndex(bytes);
  const auto it = std::lower_bound(idx.begin(), idx.end(), code, [](const ST_ExRightsIdx& e, const char* c) { return std::memcmp(e.code, c, 6) < 0; });
  // lower_bound gives the first entry not below code, which may be another stock's, so equality
  // needs its own test.
  if (it == idx.end() || std::memcmp(it->code, code, 6) != 0) {
    WriteErrorLog(1, 0, 0, "BinarySearchPos error!");
    return ExRightsRead::kNone;
  }
  // The stock is in the index but has no events, so the data file is not opened.
  if (it->offset < 0 || it->events <= 0) return ExRightsRead::kNone;
  std::string data;
  if (!ReadWholeFile(StorePath(folder, market, ".dat"), data)) return ExRightsRead::kNone;
  if (const char* why = CheckEntry(*it, data)) {
    LogBadInput(ExRightsStoreName(market), why, data.size());
    return ExRightsRead::kDamaged;
  }
  DecodeBlock(reinterpret_cast<const uint8_t*>(data.data()) + it->offset, *it, out);
  return ExRightsRead::kFound;
}

bool ReadExRightsMarket(const std::string& folder, uint8_t market, std::vector<ExRightsStock>* stocks) {
  stocks->clear();
  const std::string idxPath = StorePath(folder, market, ".Idx");
  if (idxPath.empty()) return false;
  std::string bytes, data;
  if (!ReadWholeFile(idxPath, bytes)) return true;
  // An unreadable data file counts as empty: entries without a block still load, but the first one
  // with a block fails CheckEntry and the whole market is refused.
  if (!ReadWholeFile(StorePath(folder, market, ".dat"), data)) data.clear();
  for (const ST_ExRightsIdx& e : ParseIndex(bytes)) {
    ExRightsStock s;
    std::memcpy(s.code, e.code, sizeof s.code);
    if (e.offset >= 0 && e.events > 0) {
      if (const char* why = CheckEntry(e, data)) {
        LogBadInput(ExRightsStoreName(market), why, data.size());
        // No partial list is handed back, since rewriting the store from one would drop the
        // remaining stocks.
        stocks->clear();
        return false;
      }
      DecodeBlock(reinterpret_cast<const uint8_t*>(data.data()) + e.offset, e, &s);
    }
    // Stocks without a block are kept too, so a rewrite does not lose their index entries.
    stocks->push_back(std::move(s));
  }
  return true;
}

bool WriteExRightsMarket(const std::string& folder, uint8_t market, std::vector<ExRightsStock> stocks) {
  const std::string idxPath = StorePath(folder, market, ".Idx");
  if (idxPath.empty()) return false;
  std::sort(stocks.begin(), stocks.end(), [](const ExRightsStock& a, const ExRightsStock& b) { return std::memcmp(a.code, b.code, 6) < 0; });
  std::string data, idx;
  for (const ExRightsStock& s : stocks) {
    // This has to precede the casts to int16 below, where a count of 32768 would not fit.
    if (s.events.size() > static_cast<size_t>(EXRIGHTS_MOST_EVENTS) || s.details.size() > static_cast<size_t>(EXRIGHTS_MOST_EVENTS)) return false;
    for (const ST_ExRightsEvent& ev : s.events)
      if (ev.firstDetail < 0 || ev.detailCount < 0 || static_cast<size_t>(ev.firstDetail + ev.detailCount) > s.details.size()) return false;
    ST_ExRightsIdx e{};
    std::memcpy(e.code, s.code, sizeof e.code);
    e.events = static_cast<int16_t>(s.events.size());
    e.details = static_cast<int16_t>(s.details.size());
    e.offset = -1;
    if (!s.events.empty()) {
      if (data.size() > static_cast<size_t>(INT32_MAX) - BlockSize(e.events, e.details)) return false;
      e.offset = static_cast<int32_t>(data.size());
      // The lead byte that DecodeBlock skips. One event and two details then make a block of 1 + 9
      // + 10 = 20 bytes, so the block after a first one like this starts at 20.
      data.push_back('\0');
      data.append(reinterpret_cast<const char*>(s.events.data()), s.events.size() * sizeof(ST_ExRightsEvent));
      if (!s.details.empty()) data.append(reinterpret_cast<const char*>(s.details.data()), s.details.size() * sizeof(ST_ExRightsDetail));
    }
    idx.append(reinterpret_cast<const char*>(&e), sizeof e);
  }
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(idxPath).parent_path(), ec);
  // The && leaves the index alone when the blocks could not be written.
  return WriteFileAtomic(StorePath(folder, market, ".dat"), data.data(), data.size()) &&
         WriteFileAtomic(idxPath, idx.data(), idx.size());
}

// Each event is gathered into two records, because a record has one ratio and one amount, and a
// rights price cannot be added to a dividend. recs and eventOf grow together, so their positions
// match. Details are indexed without a check, so the stock's ranges must already hold, as
// CheckExRightsBlock tests them.
std::vector<ST_ExRightsRec> BuildExRightsRecs(const ExRightsStock& stock, int32_t priceUnit, std::vector<int>* eventOf) {
  std::vector<ST_ExRightsRec> recs;
  if (eventOf != nullptr) eventOf->clear();
  const float unit = static_cast<float>(priceUnit);
  for (size_t i = 0; i < stock.events.size(); ++i) {
    const ST_ExRightsEvent& ev = stock.events[i];
    ST_ExRightsRec other{static_cast<uint8_t>(ev.flags & EXRIGHTS_AFTER_CLOSE), ev.date, 0, 0};
    ST_ExRightsRec rights = other;
    for (int d = 0; d < ev.detailCount; ++d) {
      const ST_ExRightsDetail& detail = stock.details[static_cast<size_t>(ev.firstDetail + d)];
      // Tested first because a rights ratio carries EXDETAIL_SHARES as well.
      if (detail.kind & EXDETAIL_RIGHTS) {
        rights.flags |= EXRIGHTS_RIGHTS;
        if (detail.kind & EXDETAIL_SHARES) {
          rights.ratio = detail.value / 10;
        } else {
          rights.amount = detail.value * unit;
        }
      } else if (detail.kind & EXDETAIL_SHARES) {
        other.flags |= EXRIGHTS_BONUS;
        // Details of this sort add up: 3 and 2 per 10 shares make 0.5 per share.
        other.ratio += detail.value / 10;
      } else {
        other.flags |= EXRIGHTS_DIVIDEND;
        // 1.5 per 10 shares with a price unit of 1000 gives 150 per share. The rights price above
        // is already per share, so it is not divided by 10.
        other.amount += detail.value * unit / 10;
      }
    }
    for (const ST_ExRightsRec* r : {&other, &rights}) {
      // The after-close bit alone is no kind, so a record that no detail went into is left out.
      if ((r->flags & ~EXRIGHTS_AFTER_CLOSE) == 0) continue;
      recs.push_back(*r);
      if (eventOf != nullptr) eventOf->push_back(static_cast<int>(i));
    }
  }
  return recs;
}
