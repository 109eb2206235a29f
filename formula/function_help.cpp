/*
 * Turns the keys and values of the function-help sections into typed records. The parser walks
 * keys and values in parallel, splits each value into items and checks the numbers and the name
 * length. A record is appended only once its whole entry has passed.
 */
#include "formula/function_help.h"

#include <cstdlib>

namespace {

// A decimal number of 0..limit; false for anything else.
bool ParseNumber(const std::string& text, unsigned long limit, unsigned long* value) {
  // With five digits at most strtoul cannot overflow; 65536 gets past this test and is stopped by
  // an id's limit of 65535.
  if (text.empty() || text.size() > 5) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  *value = std::strtoul(text.c_str(), nullptr, 10);
  return *value <= limit;
}

// The blank- or tab-separated items of a value.
std::vector<std::string> SplitItems(const std::string& value) {
  std::vector<std::string> items;
  size_t i = 0;
  while (i < value.size()) {
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
    size_t start = i;
    while (i < value.size() && value[i] != ' ' && value[i] != '\t') ++i;
    // Trailing blanks leave start at the end of the value, so they add no empty item.
    if (i > start) items.push_back(value.substr(start, i - start));
  }
  return items;
}

}  // namespace

FunctionHelpError ParseFunctionHelp(const std::vector<std::string>& typeKeys, const std::vector<std::string>& nameKeys,
                                    const std::vector<std::string>& nameValues, FunctionHelp* help,
                                    std::string* badKey) {
  help->types = typeKeys;
  help->functions.clear();
  for (size_t i = 0; i < nameKeys.size() && i < nameValues.size(); ++i) {
    std::vector<std::string> items = SplitItems(nameValues[i]);
    unsigned long id = 0, type = 0;
    FunctionHelpError error = FunctionHelpError::kNone;
    // The count is tested first so that items[0] exists when it is read; items after the fourth
    // are ignored.
    if (items.size() < 4 || !ParseNumber(nameKeys[i], 0xFFFF, &id) || !ParseNumber(items[0], 0xFF, &type))
      error = FunctionHelpError::kBadEntry;
    else if (items[2].size() > FUNCTION_NAME_MAX)
      error = FunctionHelpError::kNameTooLong;
    if (error != FunctionHelpError::kNone) {
      *badKey = nameKeys[i];
      return error;
    }
    FormerFunction f;
    f.id = static_cast<uint16_t>(id);
    f.type = static_cast<uint8_t>(type);
    f.insertText = items[1];
    f.name = items[2];
    f.description = items[3];
    help->functions.push_back(std::move(f));
  }
  return FunctionHelpError::kNone;
}
