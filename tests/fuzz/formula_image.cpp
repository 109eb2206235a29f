// The image checker over any block, as the formula store hands it a stored image: the first four bytes
// are the base the block claims (little-endian), the rest the block. A block the checker passes is
// copied to base 0, passes there too, copies back unchanged, and dumps.
#include <cstring>
#include <vector>

#include "formula/image.h"
#include "fuzz_input.h"
#include "platform/afx/bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint32_t base = LoadLE<uint32_t>(data);
  const uint8_t* block = data + 4;
  const size_t length = size - 4;
  if (!CheckFormerImage(block, length, base)) return 0;
  constexpr uint32_t kOther = 0;  // where the compiler lays images, and the dump reads them
  FormerImage moved;
  moved.block.resize(length);
  CopyFormerImage(block, length, base, moved.block.data(), kOther);
  FUZZ_CHECK(CheckFormerImage(moved.block.data(), length, kOther));
  std::vector<uint8_t> back(length);
  CopyFormerImage(moved.block.data(), length, kOther, back.data(), base);
  FUZZ_CHECK(std::memcmp(back.data(), block, length) == 0);
  DumpFormerImage(moved);
  return 0;
}
