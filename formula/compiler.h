// Compiling one formula source into its image: the sequence the editor, the import and the tools run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formula/image.h"
#include "formula/parser.h"

struct FormerCompileResult {
  int result = 1;                        // 0 compiled; otherwise failed
  FormerImage image;                     // on success: the header given plus the compiled tables
  std::vector<FormerMessage> messages;   // every line written, in order
  std::string text;                      // the same lines as the editor's message text
};

// header: the formula's display header (parameters and display attributes); kind: its category (5, 6
// and 7 allow leg prefixes). A source shorter than 3 bytes fails without a message.
FormerCompileResult CompileFormer(const ST_FormerBody& header, std::string_view source, uint8_t kind);
