/*
 * Checks how one account line is parsed and how a file of such lines is loaded. The parser fills a
 * record the caller passes in, while the loader puts the lines that parse into the global
 * g_teamAccounts, replacing what was there.
 */
#include "trade/ui/multi_team_accounts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_dir.h"

// Blanks or tabs may separate the four parts. A group of 40000 does not fit 16 signed bits, a
// broker of 256 does not fit 8 bits, and an id may have at most 17 characters. A missing weight
// fails the whole line.
TEST(TeamAccounts, ParsesGroupBrokerIdAndWeight) {
  struct Case {
    const char* value;
    bool ok;
    int16_t group;
    uint8_t broker;
    const char* id;
    float weight;
  } cases[] = {
      {"3 1 80012345 1.5", true, 3, 1, "80012345", 1.5f},
      {"  -2\t255 a 0", true, -2, 255, "a", 0.0f},
      {"3 1 12345678901234567 2", true, 3, 1, "12345678901234567", 2.0f},
      {"3 1 123456789012345678 2", false, 0, 0, "", 0},  // an id that leaves no room for its end
      {"3 1 80012345", false, 0, 0, "", 0},
      {"3 256 80012345 1", false, 0, 0, "", 0},
      {"40000 1 80012345 1", false, 0, 0, "", 0},
      {"x 1 80012345 1", false, 0, 0, "", 0},
      {"", false, 0, 0, "", 0},
  };
  for (const Case& c : cases) {
    ST_TeamAccount a{};
    ASSERT_EQ(ParseTeamAccount(c.value, &a), c.ok) << c.value;
    if (!c.ok) continue;
    EXPECT_EQ(int{a.group}, c.group) << c.value;
    EXPECT_EQ(int{a.broker}, c.broker) << c.value;
    EXPECT_STREQ(a.userId, c.id) << c.value;
    EXPECT_FLOAT_EQ(float{a.weight}, c.weight) << c.value;
  }
}

TEST(TeamAccounts, LoadsTheSectionAndSkipsWhatDoesNotParse) {
  const TempDir dir("teams_");
  const std::string path = dir.File("AccountInMultiTeam.txt");
  // One leftover entry shows that even a failed load clears the table.
  g_teamAccounts.assign(1, ST_TeamAccount{});
  EXPECT_FALSE(LoadTeamAccounts(path.c_str()));
  EXPECT_TRUE(g_teamAccounts.empty()) << "a missing file leaves the table empty";

  // The unnamed stream closes at the end of this statement, so the text is in the file before the
  // load. The broken line leaves no gap: key 3 becomes entry 1.
  std::ofstream(path, std::ios::binary) << "[Other]\r\n1=9 9 other 9\r\n[Accounts]\r\n1=1 0 8001 1.0\r\n"
                                           "2=broken\r\n3=2 1 8002 0.5\r\n";
  EXPECT_TRUE(LoadTeamAccounts(path.c_str()));
  ASSERT_EQ(g_teamAccounts.size(), 2u);
  EXPECT_STREQ(g_teamAccounts[0].userId, "8001");
  EXPECT_EQ(int{g_teamAccounts[1].group}, 2);
  EXPECT_FLOAT_EQ(float{g_teamAccounts[1].weight}, 0.5f);
}
