// The formula compiler over any source: the first byte is the formula's category, a set bit 0x80 in
// it takes the next 329 bytes as the stored display header; an image the compiler calls good passes
// the image checker and dumps.
#include <cstring>
#include <string_view>

#include "formula/compiler.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t kind = data[0] & 0x7F;
  ST_FormerBody header;
  ResetFormerBody(&header);
  size_t at = 1;
  if (data[0] & 0x80) {
    if (size - at < sizeof header) return 0;
    std::memcpy(&header, data + at, sizeof header);
    at += sizeof header;
  }
  std::string_view source(reinterpret_cast<const char*>(data + at), size - at);
  FormerCompileResult r = CompileFormer(header, source, kind);
  if (r.result == 0) {
    FUZZ_CHECK(CheckFormerImage(r.image.block.data(), r.image.block.size(), 0));
    DumpFormerImage(r.image);
  }
  return 0;
}
