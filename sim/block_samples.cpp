/*
 * Builds six fixed watch lists from a simulated market and saves each as a binary block file. A
 * sampler first sorts the A shares into one list per exchange, so a block can ask for a range such
 * as shares 6 to 13 of the first exchange. Futures entries are looked up by variety letters and
 * appended after the shares. The records then go to disk as raw memory, and the count returned
 * covers the files written by this call.
 */
#include "sim/block_samples.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/afx/atomic_file.h"

namespace {

#pragma pack(push, 1)
// Packed to 10 bytes because the vector's memory is written out as it stands; padding before
// number would shift every field after code.
struct BlockRecord {
  uint8_t market;
  char code[6];
  int16_t number;  // stock number, -1 unknown; futures: table index
  uint8_t selector;
};
#pragma pack(pop)
static_assert(sizeof(BlockRecord) == 10);

constexpr uint8_t kNth = 1;
constexpr uint8_t kMain = 240;
constexpr uint8_t kAll = 255;

class Samples {
 public:
  explicit Samples(const CSimMarket& m) : m_(m) {
    for (size_t i = 0; i < m.Stocks().size(); ++i) {
      const SimStock& s = m.Stocks()[i];
      if ((s.market & 0x0F) == 1) ((s.market >> 4) == 1 ? sh_ : sz_).push_back(i);
    }
  }
  // A shares [first, first + n) of Shanghai (market 0) or Shenzhen.
  void Stocks(std::vector<BlockRecord>* out, int market, size_t first, size_t n, bool unknownNumber = false) const {
    const std::vector<size_t>& list = market == 0 ? sh_ : sz_;
    // A range that runs past the list gives fewer records, or none, instead of failing.
    for (size_t i = first; i < first + n && i < list.size(); ++i) {
      const SimStock& s = m_.Stocks()[list[i]];
      BlockRecord r{};
      r.market = s.market;
      std::memcpy(r.code, s.code, 6);
      r.number = unknownNumber ? int16_t{-1} : s.number;
      out->push_back(r);
    }
  }
  // The nearest month of a variety, as a relative entry.
  void Futures(std::vector<BlockRecord>* out, uint8_t market, const char* letters, uint8_t selector) const {
    const std::vector<SimContract>& cs = m_.Contracts();
    const size_t len = std::strlen(letters);
    size_t best = cs.size();
    for (size_t i = 0; i < cs.size(); ++i) {
      const SimContract& c = cs[i];
      // The character after the letters must be a digit, so "m" takes an id like m2409 and refuses
      // one like ma409, which shares the prefix.
      if (c.market != market || c.kind != 0x01 || std::strncmp(c.id, letters, len) != 0 || (c.id[len] < '0' || c.id[len] > '9')) continue;
      // The smallest id in string order wins, which is the earliest month as long as the ids have
      // equally many digits.
      if (best == cs.size() || std::strcmp(c.id, cs[best].id) < 0) best = i;
    }
    // A variety without a matching contract adds nothing, and the block is still written.
    if (best == cs.size()) return;
    BlockRecord r{};
    r.market = cs[best].market;
    std::memcpy(r.code, cs[best].code, 6);
    r.number = static_cast<int16_t>(best);
    r.selector = selector;
    out->push_back(r);
  }

 private:
  const CSimMarket& m_;
  std::vector<size_t> sh_, sz_;
};

}  // namespace

int WriteSimBlockFiles(const CSimMarket& m, const std::string& dir) {
  const Samples s(m);
  struct Block {
    int id;
    std::vector<BlockRecord> records;
  };
  std::vector<Block> blocks(6);
  blocks[0].id = 5000;
  s.Stocks(&blocks[0].records, 0, 0, 6);
  s.Stocks(&blocks[0].records, 1, 0, 4);
  s.Stocks(&blocks[0].records, 1, 4, 1, true);
  s.Futures(&blocks[0].records, '0', "cu", kNth);
  s.Futures(&blocks[0].records, '0', "rb", kMain);
  s.Futures(&blocks[0].records, '1', "m", kAll);
  blocks[1].id = 5001;
  s.Stocks(&blocks[1].records, 0, 6, 8);
  s.Stocks(&blocks[1].records, 1, 5, 4);
  s.Futures(&blocks[1].records, '0', "au", kAll);
  blocks[2].id = 501;
  s.Stocks(&blocks[2].records, 0, 20, 10);
  blocks[3].id = 502;
  s.Stocks(&blocks[3].records, 1, 10, 8);
  blocks[4].id = 511;
  s.Stocks(&blocks[4].records, 0, 30, 8);
  blocks[5].id = 512;
  s.Stocks(&blocks[5].records, 1, 20, 8);

  const std::string folder = dir + (dir.empty() || dir.back() == '/' ? "" : "/") + "blk/";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  int written = 0;
  for (const Block& b : blocks) {
    const std::string path = folder + std::to_string(b.id) + ".blk";
    // A file that is already there is skipped and does not count as written.
    if (std::filesystem::exists(path, ec)) continue;
    if (WriteFileAtomic(path, b.records.data(), b.records.size() * sizeof(BlockRecord))) ++written;
  }
  return written;
}
