// The indicators computed in code that the formula manager lists beside the formulas (former.cfg's
// [SpecialFormer]): chosen by their id, never edited.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#pragma pack(push, 1)
struct ST_SpecialFormer {
  int32_t id;  // at least the formula count: what a chart creates it by
  uint8_t kind;
  char szName[9];
  char szDesc[21];
};
static_assert(sizeof(ST_SpecialFormer) == 35);
#pragma pack(pop)

// One entry per key (the name) whose value is "id,kind,description"; entries whose id or kind do not
// fit are skipped. Names and descriptions are cut to their fields on whole characters.
std::vector<ST_SpecialFormer> ParseSpecialFormers(const std::vector<std::string>& keys,
                                                  const std::vector<std::string>& values);
