// The core's global state shared by the market targets: a private application folder for the cache
// files, a quiet refusal log, and the tables cleared between inputs so every run is the same.
#pragma once

#include <cstdint>
#include <string>

// Once per process: the application folder and the refusal sink.
void InitMarketState();
// Frees every table the initial data built and removes the cache files.
void ResetMarketTables();
// The application folder, ending with '/'.
const std::string& MarketAppDir();
// A hash of every table the initial data builds; the fuzzer does not trace inside it, as it would
// trace a comparison of the whole tables.
size_t TablesHash();
// Looks up contracts and stocks as the pages do after a packet was taken, so inconsistent tables show.
void UseMarketTables();
