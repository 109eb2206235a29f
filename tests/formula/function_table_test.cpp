/*
 * Writes the generated function list to a temporary file, reads it back through the ini helpers
 * and ParseFunctionHelp, and compares the result with the built-in rows, whose ids must also match
 * the lexer's. Explanations are looked up by id in the generated explanation text. A second test
 * pins the marker and cut rules of that lookup on small hand-made texts.
 */
#include "formula/function_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "core/ini_helpers.h"
#include "formula/insert_function_dlg.h"
#include "formula/image.h"
#include "tests/support/temp_dir.h"

namespace {

std::vector<std::string> Strings(const CStringArray& a) {
  std::vector<std::string> out;
  for (int i = 0; i < a.GetSize(); ++i) out.emplace_back(static_cast<const char*>(a[i]));
  return out;
}

// The generated FormFun.cfg read as the frame reads it gives one entry per function the lexer knows,
// and FmFunExplain.Cfg holds each one's explanation.
TEST(FunctionTable, BothFilesCoverEveryLexerFunctionAndReadBack) {
  std::set<int> lexer;
  for (const FormerFunctionWord& w : kFormerFunctionWords) lexer.insert(w.id);
  std::set<int> rows;
  for (const FormerFunctionRow& r : FormerFunctionRows()) {
    // The insert reports a repeated id, which the comparison of the two sets could not show.
    EXPECT_TRUE(rows.insert(r.id).second) << r.id << " twice";
    EXPECT_GE(r.type, 1);
    EXPECT_LE(r.type, FormerFunctionTypes().size()) << r.id;
  }
  EXPECT_EQ(rows, lexer);

  TempDir dir("shuohe_function_table_");
  const std::string cfg = (dir.Path() / "FormFun.cfg").string();
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // ini helpers open the file.
  std::ofstream(cfg, std::ios::binary) << FormFunCfgText();
  CStringArray types, names, values;
  ReadIniSectionKeys("FunType", &types, cfg.c_str());
  ReadIniSectionKeys("FunName", &names, cfg.c_str());
  ReadIniSectionValues("FunName", &values, cfg.c_str());
  FunctionHelp help;
  std::string bad;
  ASSERT_EQ(ParseFunctionHelp(Strings(types), Strings(names), Strings(values), &help, &bad), FunctionHelpError::kNone)
      << bad;
  ASSERT_EQ(help.types.size(), FormerFunctionTypes().size());
  ASSERT_EQ(help.functions.size(), FormerFunctionRows().size());
  const std::string explain = FunctionExplainText();
  // Entries are matched by position, so the file must keep the rows' order; the size check above
  // keeps the indexing in range.
  for (size_t i = 0; i < help.functions.size(); ++i) {
    const FormerFunctionRow& r = FormerFunctionRows()[i];
    const FormerFunction& f = help.functions[i];
    EXPECT_EQ(f.id, r.id);
    EXPECT_EQ(f.insertText, r.insertText) << "a blank would split the template";
    EXPECT_EQ(f.name, r.name);
    EXPECT_EQ(f.description, r.description);
    EXPECT_EQ(FindFunctionExplanation(explain, r.id), std::string(r.explanation).substr(0, FUNCTION_EXPLAIN_MAX) + "\r\n")
        << r.id;
  }
}

TEST(FunctionTable, ExplanationsAreFoundOnlyBetweenTheirOwnMarkers) {
  const std::string longText(500, 'x');
  // A plain cut at 399 bytes would keep the first half of this character, so the expected text
  // ends at 398.
  const std::string wide = std::string(398, 'y') + "\xBE\xF9" + "z";  // a double-byte character at 398
  const struct {
    const char* what;
    std::string text;
    int id;
    std::string found;
  } cases[] = {
      {"a block", "head\r\n#Fun02100{\r\nMA\r\n#Fun02100}\r\n", 2100, "MA\r\n"},
      {"another id's block", "#Fun02101{\r\nEMA\r\n#Fun02101}\r\n", 2100, ""},
      {"no closing marker", "#Fun02100{\r\nMA\r\n", 2100, ""},
      {"a closing marker before the opening", "#Fun02100}\r\n#Fun02100{\r\nMA\r\n", 2100, ""},
      {"markers with nothing between", "#Fun02100{#Fun02100}", 2100, ""},
      {"an empty file", "", 2100, ""},
      {"a long one is cut", "#Fun02100{\r\n" + longText + "#Fun02100}", 2100, longText.substr(0, 399)},
      {"a cut never splits a character", "#Fun02100{\r\n" + wide + "#Fun02100}", 2100, std::string(398, 'y')},
  };
  for (const auto& c : cases) EXPECT_EQ(FindFunctionExplanation(c.text, c.id), c.found) << c.what;
}

}  // namespace
