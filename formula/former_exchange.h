// The exchange text of formulas (blocks "#Former{" .. "#Former}" with header, parameters, attributes,
// source and usage notes), read into formula edits, and the bulk import that stores them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "formula/store.h"

// The largest exchange text the import reads.
constexpr size_t FORMER_EXCHANGE_MAX = 16u << 20;

struct FormerExchangeBlock {
  FormerEdit edit;
  bool badParam = false;  // a parameter line was refused: "Error!", the block goes on without the rest
};

struct FormerExchangeText {
  std::vector<FormerExchangeBlock> blocks;  // every block before the first format error, in order
  bool formatError = false;                 // a block was malformed: "Error!" and the import ends
};

// Reads the blocks of the text. Names, descriptions and notes longer than their fields are cut on
// whole characters; numbers that are not finite, a minimum above its maximum and a count above six
// are format errors. Never reads outside the text.
FormerExchangeText ParseFormerExchange(std::string_view text);

struct FormerImportResult {
  int stored = 0;
  bool failed = false;                // a compilation or store failure ended it
  std::vector<std::string> messages;  // what the user is told, in order
};

// Stores the blocks of the text through the store's import save, in order; the first compile or store
// failure ends it ("Translate Error!"). The store's change notification is sent once at the end when
// anything was stored. The last message is "Translate Finish, Ok:%d Err:%d".
FormerImportResult ImportFormerExchange(CFormerStore& store, std::string_view text);
