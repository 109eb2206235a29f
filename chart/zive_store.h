// The ex-rights store of one market read whole, ex-rights packages merged into it, and its files
// written back: new stock blocks appended to the data file, then the index replaced at once, so a
// reader finds the old index or the new one, each with its blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "chart/ex_rights_store.h"

constexpr size_t PACKAGE_EX_RIGHTS_BLOCK_HEAD = 9;
constexpr size_t PACKAGE_EX_RIGHTS_EVENT_HEAD = 10;
constexpr size_t PACKAGE_EX_RIGHTS_ENTRY = 20;

struct ST_ZiveStockEvent {
  ST_ExRightsEvent head{};  // firstDetail and detailCount as written: filled in on writing
  std::vector<ST_ExRightsDetail> details;
};

struct ST_ZiveStock {
  char code[6] = {};
  std::vector<ST_ZiveStockEvent> events;
  int32_t offset = -1;   // of its block in the data file
  bool changed = false;  // its block must be written anew
};

struct ST_ZiveStore {
  std::vector<ST_ZiveStock> stocks;  // sorted by code
  size_t dataSize = 0;               // of the data file as read
};

// The store's two files (resolved paths) of a market byte: Shanghai 0x1X, Shenzhen 0x2X; false for
// any other market.
bool ZiveStorePaths(uint8_t market, std::string& data, std::string& index);

// Reads the index and the blocks it names. Missing files are an empty store; an index entry out of
// order, or whose block or details lie outside the data file, is left out (logged once).
ST_ZiveStore ReadZiveStore(const std::string& data, const std::string& index);

// Adds one package block's events (validated: see PackageExRightsBlockSize) to the stock, newest
// first as the store keeps them, dropping those
// whose date the stock already holds. The number of events added.
int MergeExRightsBlock(ST_ZiveStore& store, const uint8_t* block, size_t size);

// The bytes of a block from its head on that hold its events: 0 when the counts run past size.
size_t PackageExRightsBlockSize(const uint8_t* block, size_t size);

// Appends the changed stocks' blocks to the data file and writes the index anew; false when a write
// failed (the old index then still stands).
bool WriteZiveStore(ST_ZiveStore& store, const std::string& data, const std::string& index);
