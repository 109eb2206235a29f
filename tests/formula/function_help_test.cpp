/*
 * Parses parallel lists of type names, function ids and value strings with ParseFunctionHelp, then
 * checks the filled help and the returned error. One test reads a good list and looks closely at
 * its second entry; the other puts a varied entry between two good ones to see how much of the
 * list survives.
 */
#include "formula/function_help.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(FunctionHelp, ReadsTypesAndFunctionsInFileOrder) {
  FunctionHelp help;
  std::string bad;
  ASSERT_EQ(ParseFunctionHelp({"行情函数", "数学函数"}, {"2100", "3001"},
                              {"1  CLOSE\tCLOSE 收盘价", "2 MAX(X,Y) MAX 较大值 extra"}, &help, &bad),
            FunctionHelpError::kNone);
  ASSERT_EQ(help.types.size(), 2u);
  EXPECT_EQ(help.types[1], "数学函数");
  ASSERT_EQ(help.functions.size(), 2u);
  // Blanks and tabs both separate the fields, and the word after the description is dropped.
  const FormerFunction& f = help.functions[1];
  EXPECT_EQ(f.id, 3001);
  EXPECT_EQ(f.type, 2);
  EXPECT_EQ(f.insertText, "MAX(X,Y)");
  EXPECT_EQ(f.name, "MAX");
  EXPECT_EQ(f.description, "较大值");
}

TEST(FunctionHelp, ABadEntryStopsTheListAndIsNamed) {
  // The limits sit between neighbouring cases: a name of 17 letters is refused, one of 16
  // accepted.
  struct Case {
    std::string key, value;
    FunctionHelpError error;
  } cases[] = {
      {"11", "1 A(X) A", FunctionHelpError::kBadEntry},
      {"", "1 A(X) A 说明", FunctionHelpError::kBadEntry},
      {"id", "1 A(X) A 说明", FunctionHelpError::kBadEntry},
      {"70000", "1 A(X) A 说明", FunctionHelpError::kBadEntry},
      {"11", "x A(X) A 说明", FunctionHelpError::kBadEntry},
      {"11", "256 A(X) A 说明", FunctionHelpError::kBadEntry},
      {"11", "1 A(X) ABCDEFGHIJKLMNOPQ 说明", FunctionHelpError::kNameTooLong},
      {"11", "1 A(X) ABCDEFGHIJKLMNOP 说明", FunctionHelpError::kNone},
  };
  for (const Case& c : cases) {
    FunctionHelp help;
    std::string bad;
    EXPECT_EQ(ParseFunctionHelp({"T"}, {"10", c.key, "12"}, {"1 B B b", c.value, "1 C C c"}, &help, &bad), c.error)
        << c.value;
    if (c.error == FunctionHelpError::kNone) {
      EXPECT_EQ(help.functions.size(), 3u);
    } else {
      EXPECT_EQ(help.functions.size(), 1u) << "the entries before the bad one are kept";
      // The key is reported even when the fault is in the value.
      EXPECT_EQ(bad, c.key);
    }
  }
}
