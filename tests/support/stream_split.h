// Feeding a byte stream to a reader in pieces, so that a test can check that input split anywhere
// gives the same result as input in one piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

// Calls feed(data, length) for each piece up to the next of the ascending cut offsets (none beyond
// size), then for the rest.
template <class Feed>
void FeedInPieces(const uint8_t* data, size_t size, const std::vector<size_t>& cuts, Feed&& feed) {
  size_t from = 0;
  for (size_t cut : cuts) {
    feed(data + from, cut - from);
    from = cut;
  }
  feed(data + from, size - from);
}

// Cuts from offset 0 on, 1 to 9 bytes apart, below size.
inline std::vector<size_t> RandomCuts(size_t size, std::mt19937& rng) {
  std::vector<size_t> cuts;
  for (size_t at = 0; at < size; at += 1 + rng() % 9) cuts.push_back(at);
  return cuts;
}
