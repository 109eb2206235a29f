// The function help of the formula dialogs (FormFun.cfg): the function type names and, per built-in
// function, its type, the text inserted into the source, its display name and a one-word description.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr size_t FUNCTION_NAME_MAX = 16;  // bytes of a display name

struct FormerFunction {
  uint16_t id = 0;
  uint8_t type = 0;  // 1-based index into the type names
  std::string insertText;
  std::string name;
  std::string description;
};

struct FunctionHelp {
  std::vector<std::string> types;  // GBK, file order
  std::vector<FormerFunction> functions;
};

enum class FunctionHelpError {
  kNone,
  kNameTooLong,  // a display name above 16 bytes
  kBadEntry,     // an id or type that is not a number, or a value of fewer than four items
};

// Fills the help from the keys of section FunType and the keys and values of section FunName (value:
// type, insertion text, display name, description, separated by blanks or tabs). Stops at the first
// bad entry and keeps the ones before it; *badKey then names that entry's key.
FunctionHelpError ParseFunctionHelp(const std::vector<std::string>& typeKeys, const std::vector<std::string>& nameKeys,
                                    const std::vector<std::string>& nameValues, FunctionHelp* help,
                                    std::string* badKey);
