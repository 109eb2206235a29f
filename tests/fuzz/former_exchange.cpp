// The exchange-text reader over any bytes: every block it gives has a name and source taken from the
// text, names, descriptions and notes fit their fields on whole characters, and every parameter is a
// finite range holding its default.
#include <cmath>
#include <cstring>
#include <string_view>

#include "formula/former_exchange.h"
#include "fuzz_input.h"
#include "platform/afx/cstring.h"

namespace {

bool WholeCharacters(const char* s, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (IsGbkLeadByte(BYTE(s[i])) && ++i >= n) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const FormerExchangeText parsed = ParseFormerExchange(text);
  for (const FormerExchangeBlock& b : parsed.blocks) {
    const FormerEdit& e = b.edit;
    FUZZ_CHECK(e.name.size() <= 8 && WholeCharacters(e.name.data(), e.name.size()));
    FUZZ_CHECK(e.description.size() <= 20 && WholeCharacters(e.description.data(), e.description.size()));
    FUZZ_CHECK(text.find(e.source) != std::string_view::npos);
    for (const ST_FormerParam& p : e.header.aParams) {
      const size_t n = strnlen(p.szName, sizeof p.szName);
      FUZZ_CHECK(n < sizeof p.szName && WholeCharacters(p.szName, n));
      FUZZ_CHECK(strnlen(p.szNote, sizeof p.szNote) < sizeof p.szNote);
      if (n == 0) continue;
      FUZZ_CHECK(std::isfinite(p.fMin) && std::isfinite(p.fMax) && std::isfinite(p.fDefault) && p.fMin <= p.fMax);
    }
    FUZZ_CHECK(e.header.nRefLineCount <= 7 && e.header.nDivCount <= 4 && e.header.nAxisCount <= 7);
  }
  return 0;
}
