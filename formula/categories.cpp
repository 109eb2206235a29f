/*
 * Turns key and value lists into a category table and looks up a kind's index, group and name in
 * it by linear search, so the first entry with a matching code wins.
 */
#include "formula/categories.h"

#include <cstdlib>

namespace {

// A code of 0..255 in decimal; false for anything else.
bool ParseCode(const std::string& text, uint8_t* code) {
  // The limit of three digits keeps atoi within range: 007 reads as 7, while 256 is refused
  // further down.
  if (text.empty() || text.size() > 3) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  int n = std::atoi(text.c_str());
  if (n > 255) return false;
  *code = uint8_t(n);
  return true;
}

}  // namespace

bool ParseFormerCategories(const std::vector<std::string>& topKeys, const std::vector<std::string>& topValues,
                           const std::vector<std::string>& subKeys, const std::vector<std::string>& subValues,
                           FormerCategoryTable* table) {
  table->tops.clear();
  table->subs.clear();
  for (size_t i = 0; i < topKeys.size() && i < topValues.size(); ++i) {
    const std::string& v = topValues[i];
    FormerCategory c;
    // A value of T,12 gives the flag T and the code 12; the character between them is not checked.
    if (v.size() < 3 || !ParseCode(v.substr(2), &c.code)) continue;
    c.name = topKeys[i];
    c.flag = v[0];
    table->tops.push_back(c);
  }
  for (size_t i = 0; i < subKeys.size() && i < subValues.size(); ++i) {
    FormerCategory c;
    if (!ParseCode(subValues[i], &c.code)) continue;
    c.name = subKeys[i];
    table->subs.push_back(c);
  }
  return !table->tops.empty();
}

// A result of 0 means either the first category or no match, and the caller cannot tell which.
uint8_t FindFormerCategory(const FormerCategoryTable& table, uint8_t kind) {
  for (size_t i = 0; i < table.tops.size(); ++i)
    if (table.tops[i].code == kind) return uint8_t(i);
  return 0;
}

uint8_t GetFormerKindGroup(uint8_t kind) {
  if (kind <= 8) return kind;
  if (kind <= 60) return 0;
  if (kind <= 80) return 1;
  return 8;
}

// The returned text belongs to the table and lasts only until the table is changed or destroyed.
const char* GetFormerKindName(const FormerCategoryTable& table, uint8_t kind) {
  if (kind <= 8) {
    for (const FormerCategory& c : table.tops)
      if (c.code == kind) return c.name.c_str();
    return nullptr;
  }
  if (FindFormerCategory(table, kind) > 0) return nullptr;
  for (const FormerCategory& c : table.subs)
    if (c.code == kind) return c.name.c_str();
  return nullptr;
}
