// The stock and futures initial data (0x102, 0x8101) and contract updates (0x8106): the input is a
// series of packets taken one after another into fresh tables; a refused packet changes no table, and
// the tables a packet leaves stand up to the lookups the pages make.
#include "core/init_data.h"

#include "fuzz_input.h"
#include "market_state.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitMarketState();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ResetMarketTables();
  CInitDataHost host;
  CInitData init(&host);
  FuzzPieces pieces(data, size);
  const uint8_t* packet;
  size_t length;
  for (int n = 0; n < 8 && pieces.Next(&packet, &length); ++n) {
    size_t before = TablesHash();
    if (!init.ProcInitData(packet, length)) FUZZ_CHECK(TablesHash() == before);
    UseMarketTables();
  }
  return 0;
}
