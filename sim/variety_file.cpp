/*
 * Builds one packed record for each futures variety of the exchanges from the first plain futures
 * contract that matches its market and prefix, taking tick and lot from that contract's series.
 * All records are collected first and written in one atomic step.
 */
#include "sim/variety_file.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/afx/atomic_file.h"

namespace {

// The terminal's variety record, as FutVarityCli.dat stores it.
#pragma pack(push, 1)
struct VarityRecord {
  uint8_t market;
  char prefix[3];
  char letters[11];
  double priceTick;
  int32_t lotSize;
  int32_t defaultLots;
  int16_t stopLossPoints;
  int16_t trailingPoints;
  int16_t takeProfitPoints;
  uint8_t reserved[2];
};
#pragma pack(pop)
// 1 + 3 + 11 + 8 + 4 + 4 + 3 * 2 + 2 = 39; without the packing, padding would go in before the
// double.
static_assert(sizeof(VarityRecord) == 39);

constexpr uint8_t kFirstExchange = '0';
constexpr uint8_t kLastExchange = '5';
constexpr uint8_t kPlainFutures = 0x01;

}  // namespace

int WriteSimVarietyFile(const CSimMarket& m, const std::string& dir) {
  const std::string path = dir + "/FutVarityCli.dat";
  std::error_code ec;
  // An existing file is left as it is. The 0 returned is the same as for a failed write.
  if (std::filesystem::exists(path, ec)) return 0;
  std::vector<VarityRecord> records;
  for (const SimVarietyKey& key : m.VarietyKeys()) {
    if (key.market < kFirstExchange || key.market > kLastExchange) continue;
    for (const SimContract& c : m.Contracts()) {
      if (c.market != key.market || c.kind != kPlainFutures || std::memcmp(c.code, key.prefix, 3) != 0) continue;
      // A contract without a valid series drops the whole variety; later contracts are not tried.
      if (c.series < 0 || c.series >= static_cast<int>(m.Series().size())) break;
      const SimSeries& s = m.Series()[static_cast<size_t>(c.series)];
      VarityRecord r{};
      r.market = key.market;
      std::memcpy(r.prefix, key.prefix, 3);
      // Copies the leading letters, so rb2410 gives rb; at most ten, which leaves a zero at the
      // end.
      for (size_t i = 0; i < sizeof r.letters - 1 && std::isalpha(static_cast<unsigned char>(c.id[i])); ++i) r.letters[i] = c.id[i];
      // A tick of 2 with divisor 10 is 0.2; without a positive divisor the tick counts as it
      // stands.
      r.priceTick = s.tickDivisor > 0 ? static_cast<double>(s.tick) / s.tickDivisor : s.tick;
      r.lotSize = s.lot;
      r.defaultLots = 1;
      records.push_back(r);
      break;
    }
  }
  if (!WriteFileAtomic(path, records.data(), records.size() * sizeof(VarityRecord))) return 0;
  return static_cast<int>(records.size());
}
