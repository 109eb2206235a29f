// Redirector answers over any bytes: an address is taken only from exactly 28 bytes, is what stands
// at offset 8 up to its end, and holds only the characters of a host name or a dotted address.
#include <cstring>
#include <string>

#include "frame/redirect_wire.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CString address = RedirectAnswerAddress(reinterpret_cast<const char*>(data), static_cast<int>(size));
  if (address.IsEmpty()) return 0;
  FUZZ_CHECK(size == REDIRECT_ANSWER_SIZE);
  const std::string text = static_cast<const char*>(address);
  FUZZ_CHECK(text.size() <= REDIRECT_ANSWER_SIZE - 8u && std::memcmp(data + 8, text.data(), text.size()) == 0);
  FUZZ_CHECK(text.size() == REDIRECT_ANSWER_SIZE - 8u || data[8 + text.size()] == 0);
  for (char c : text)
    FUZZ_CHECK((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.');
  return 0;
}
