// Enter.dat over any bytes: both slots read (sealed or bit-inverted) without harm; a password then
// written into one slot reads back, and the other slot keeps what it read before. The sealing key is
// fixed, so the seeds' sealed slots open.

#include <string>

#include "fuzz_input.h"
#include "platform/afx/atomic_file.h"
#include "platform/comm/enter_file.h"
#include "platform/comm/protected_store.h"

namespace {

std::string g_file;

}  // namespace

// The key file of the store: 32 bytes (make_seeds.cpp seals the seeds under the same key).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string& dir = FuzzTempDir();
  const std::string key(32, '\x5A');
  if (!WriteFileAtomic(dir + "/user.key", key.data(), key.size())) abort();
  SetProtectedStoreFolder(dir);
  g_file = dir + "/Enter.dat";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FUZZ_CHECK(WriteFileAtomic(g_file, data, size));
  std::string quote = ReadEnterPassword(g_file, kEnterQuoteSlot);
  std::string formula = ReadEnterPassword(g_file, kEnterFormulaSlot);
  FUZZ_CHECK(quote.size() <= kEnterMaxPassword && formula.size() <= kEnterMaxPassword);
  FUZZ_CHECK(WriteEnterPassword(g_file, kEnterQuoteSlot, "fuzz-pw"));
  FUZZ_CHECK(ReadEnterPassword(g_file, kEnterQuoteSlot) == "fuzz-pw");
  FUZZ_CHECK(ReadEnterPassword(g_file, kEnterFormulaSlot) == formula);
  return 0;
}
