// The explanation search over any FmFunExplain.Cfg text: the first two bytes name the function id
// (little-endian), the rest is the file. What is found lies inside the file, is at most 399 bytes and
// splits no double-byte character.
#include <string>
#include <string_view>

#include "formula/insert_function_dlg.h"
#include "fuzz_input.h"
#include "platform/afx/bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int id = LoadLE<uint16_t>(data);
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::string found = FindFunctionExplanation(text, id);
  FUZZ_CHECK(found.size() <= FUNCTION_EXPLAIN_MAX);
  FUZZ_CHECK(found.empty() || text.find(found) != std::string_view::npos);
  for (size_t i = 0; i < found.size(); ++i)
    if (IsGbkLeadByte(BYTE(found[i]))) FUZZ_CHECK(++i < found.size());
  return 0;
}
