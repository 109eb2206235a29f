// The simulator's financial news: seeded titles over the past days, made from templates over its own
// stocks, varieties and figures, pushed a few at a time, and the answers to the terminal's title
// catch-up (0x6A10), supplement (0x6A02) and text requests (0xA04, 0x6A08), scrambled as the wire
// description says, with fault switches.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/market_model.h"
#include "sim/market_packets.h"

struct SimNewsOptions {
  int titles = 8000;
  int days = 10;
  // Faults of the next answers: a title count past the packet, ids out of order, and a text
  // reply held back until the following text request was answered.
  bool countPastPacket = false;
  bool idsOutOfOrder = false;
  bool lateText = false;
};

struct SimNewsTitle {
  std::string title;  // GBK, at most 82 bytes
  std::string text;   // GBK; HTML for flag 0x10
  int32_t time = 0;
  uint32_t id = 0;
  uint8_t flags = 0;
  int16_t type = 0;
  uint32_t locator = 0;
  int16_t locator2 = 0;
};

class CSimNews {
 public:
  static constexpr int kTypes = 10;
  static constexpr size_t kTitlesPerPacket = 200;
  static constexpr size_t kMostTitles = 5000;
  static constexpr size_t kMaxText = 8192;

  CSimNews(uint32_t seed, const CSimMarket& market, int32_t now, SimNewsOptions options = {});

  static bool IsNewsRequest(uint16_t type);
  // The replies of one request; none for a request the simulator cannot place.
  std::vector<SimPacket> Answer(const uint8_t* p, size_t size);
  // count new titles stamped now; their 0xA01 packet.
  SimPacket Push(int count, int32_t now);

  const std::vector<SimNewsTitle>& Titles() const { return titles_; }
  SimNewsOptions& Options() { return options_; }
  // The types of a category of the shipped Newsfl.cfg (1-based), empty past them.
  static std::vector<int16_t> CategoryTypes(int category);
  // The same scrambling the terminal undoes.
  static void Scramble(uint8_t* bytes, size_t n, uint32_t id, int16_t piece);

 private:
  SimNewsTitle Make(int32_t time, uint32_t id);
  SimPacket TitlePacket(uint16_t type, const std::vector<const SimNewsTitle*>& list) const;
  SimPacket TextReply(const uint8_t* request, const SimNewsTitle& t) const;

  uint32_t Next();

  uint32_t rng_;
  // "name(code)" of the stocks, names of the futures contracts.
  std::vector<std::string> stocks_;
  std::vector<std::string> contracts_;
  SimNewsOptions options_;
  std::vector<SimNewsTitle> titles_;  // ascending ids
  uint32_t nextId_ = 0;
  std::vector<SimPacket> heldText_;
};
