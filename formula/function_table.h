// The built-in functions as the formula dialogs show them, one row per function of FORMER_FUNCTIONS:
// the source of FormFun.cfg and FmFunExplain.Cfg, which the build writes.
#pragma once

#include <cstdint>
#include <span>
#include <string>

struct FormerFunctionRow {
  uint16_t id;
  uint8_t type;             // 1-based index into the type names
  const char* insertText;   // no blanks: FormFun.cfg separates its items by them
  const char* name;         // at most 16 bytes, no blanks
  const char* description;  // one word
  const char* explanation;  // lines separated by CR LF
};

std::span<const FormerFunctionRow> FormerFunctionRows();
std::span<const char* const> FormerFunctionTypes();

// The texts of FormFun.cfg (sections FunType and FunName) and FmFunExplain.Cfg (a "#FunNNNNN{"
// block per function), GBK with CR LF.
std::string FormFunCfgText();
std::string FunctionExplainText();
// The opening or closing marker of a function's explanation block.
std::string FunctionExplainMarker(int id, bool closing);
