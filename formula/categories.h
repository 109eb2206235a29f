// The formula category table (former.cfg): top categories with their codes and flags, and the first
// category's sub-kinds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FormerCategory {
  uint8_t code = 0;
  std::string name;  // GBK
  char flag = 0;     // 'T': offers the sub-kinds
};

struct FormerCategoryTable {
  std::vector<FormerCategory> tops;
  std::vector<FormerCategory> subs;  // of the first top category
};

// Fills the table from the keys and values of section "总类" (value: flag, separator, code) and of the
// section named after the first top category (value: code). Entries whose value does not fit are
// skipped; false when no top category is left.
bool ParseFormerCategories(const std::vector<std::string>& topKeys, const std::vector<std::string>& topValues,
                           const std::vector<std::string>& subKeys, const std::vector<std::string>& subValues,
                           FormerCategoryTable* table);

// The index of the kind among the top categories' codes; 0 when absent.
uint8_t FindFormerCategory(const FormerCategoryTable& table, uint8_t kind);
// The kind itself for 0..8, 0 for 9..60, 1 for 61..80, 8 above 80.
uint8_t GetFormerKindGroup(uint8_t kind);
// A top category's name for kinds up to 8; for a larger kind null when it is a top category at an index
// above 0, else the first category's sub-kind name with that code (null when none).
const char* GetFormerKindName(const FormerCategoryTable& table, uint8_t kind);
