// The cache files of the last initial data (VudeRude0.dat, VudeRude1.dat) as start-up reads them: the
// input is the stock file's bytes and then the futures file's; a file that is refused changes no table.
#include <string>

#include "core/init_data.h"
#include "fuzz_input.h"
#include "market_state.h"
#include "platform/afx/atomic_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitMarketState();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ResetMarketTables();
  CInitDataHost host;
  CInitData init(&host);
  FuzzPieces pieces(data, size);
  for (const char* name : {ZQ_CACHE_FILE, QH_CACHE_FILE}) {
    const uint8_t* file;
    size_t length;
    if (!pieces.Next(&file, &length)) break;
    FUZZ_CHECK(WriteFileAtomic(MarketAppDir() + name, file, length));
    size_t before = TablesHash();
    int result = init.LoadInitDataFile(name);
    FUZZ_CHECK(result == 0 || result == 1);
    if (result == 0) FUZZ_CHECK(TablesHash() == before);
    UseMarketTables();
  }
  return 0;
}
