/*
 * Turns parallel key and value lists into fixed-width records, passing over each entry whose
 * numbers do not parse or fit, so the result can be shorter than the input.
 */
#include "formula/listed_indicators.h"

#include <cstdlib>
#include <cstring>

#include "platform/afx/cstring.h"

namespace {

// Copying at most width - 1 bytes into a zeroed field keeps its closing NUL.
void CopyField(char* field, size_t width, const std::string& text) {
  std::memset(field, 0, width);
  std::memcpy(field, text.data(), GbkSafeLength(text.c_str(), width - 1));
}

}  // namespace

std::vector<ST_SpecialFormer> ParseSpecialFormers(const std::vector<std::string>& keys,
                                                  const std::vector<std::string>& values) {
  std::vector<ST_SpecialFormer> out;
  for (size_t i = 0; i < keys.size() && i < values.size(); ++i) {
    const std::string& v = values[i];
    char* end = nullptr;
    const long id = std::strtol(v.c_str(), &end, 10);
    if (end == v.c_str() || *end != ',' || id < 0 || id > INT32_MAX) continue;
    const char* kindAt = end + 1;
    const long kind = std::strtol(kindAt, &end, 10);
    if (end == kindAt || kind < 0 || kind > 255 || (*end != ',' && *end != 0)) continue;
    ST_SpecialFormer s{};
    s.id = int32_t(id);
    s.kind = uint8_t(kind);
    CopyField(s.szName, sizeof s.szName, keys[i]);
    // The description is everything after the second comma, so "7,2,a,b" gives "a,b" and "7,2" an
    // empty one.
    CopyField(s.szDesc, sizeof s.szDesc, *end == ',' ? std::string(end + 1) : std::string());
    out.push_back(s);
  }
  return out;
}
