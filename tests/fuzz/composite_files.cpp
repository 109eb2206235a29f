// FmFld.dat and FmFldBlk.dat over any bytes: only sound whole records and whole ids are taken, never
// more than the file holds, and what was taken is written and read back unchanged.

#include <cstring>
#include <string>
#include <vector>

#include "core/composite_fields.h"
#include "fuzz_input.h"
#include "platform/afx/atomic_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& dir = FuzzTempDir();
  const std::string in = dir + "/in.dat", out = dir + "/out.dat";
  FUZZ_CHECK(WriteFileAtomic(in, data, size));

  LoadCompositeFields(in);
  FUZZ_CHECK(g_compositeFields.size() <= size / sizeof(ST_CompositeField));
  for (const ST_CompositeField& f : g_compositeFields) FUZZ_CHECK(CheckCompositeField(f) == nullptr);
  const std::vector<ST_CompositeField> loaded = g_compositeFields;
  g_bCompositeDirty = 1;
  FUZZ_CHECK(SaveCompositeFields(out));
  LoadCompositeFields(out);
  FUZZ_CHECK(g_compositeFields.size() == loaded.size());
  FUZZ_CHECK(loaded.empty() || std::memcmp(g_compositeFields.data(), loaded.data(), loaded.size() * sizeof loaded[0]) == 0);
  g_compositeFields.clear();
  g_bCompositeDirty = 0;

  const std::vector<int> blocks = LoadCompositeBlocks(in);
  FUZZ_CHECK(blocks.size() <= size / 4 && blocks.size() <= COMPOSITE_BLOCKS_MAX);
  FUZZ_CHECK(SaveCompositeBlocks(out, blocks));
  FUZZ_CHECK(LoadCompositeBlocks(out) == blocks);
  return 0;
}
