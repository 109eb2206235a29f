/*
 * Cuts the source at its first NUL before measuring it, then runs Begin, Parse and End in order,
 * each only if the step before succeeded; messages are collected even when Parse or End fails.
 */
#include "formula/compiler.h"

#include <memory>

FormerCompileResult CompileFormer(const ST_FormerBody& header, std::string_view source, uint8_t kind) {
  FormerCompileResult out;
  size_t nul = source.find('\0');
  if (nul != std::string_view::npos) source = source.substr(0, nul);
  if (source.size() < 3) return out;
  auto parser = std::make_unique<CFormerParser>();
  if (!parser->Begin(header, source, kind)) return out;
  out.result = parser->Parse();
  if (out.result == 0) out.result = parser->End(&out.image);
  out.messages = parser->Messages();
  out.text = parser->MessageText();
  return out;
}
