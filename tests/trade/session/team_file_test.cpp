// The team files: the group comes back line for line under this user's key, holds no password in
// the clear, and a damaged, cut or foreign file gives no account.
#include "trade/session/team_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "platform/afx/atomic_file.h"
#include "platform/comm/protected_store.h"
#include "tests/support/temp_dir.h"

namespace {

// Builds one account from literals. snprintf cuts a string that is too long for its field and
// still ends it with a zero.
ST_TradeAccount Account(int broker, const char* user, const char* password, const char* name, int id) {
  ST_TradeAccount a;
  a.broker = static_cast<uint8_t>(broker);
  std::snprintf(a.userId, sizeof a.userId, "%s", user);
  std::snprintf(a.password, sizeof a.password, "%s", password);
  std::snprintf(a.name, sizeof a.name, "%s", name);
  // The literal is split after \0 because "\05" would be read as a single octal escape. The eight
  // bytes are '0', '1', 0, '5', 0, 0, 0, 0x7f, so marks handled as a C string would lose
  // everything after the second.
  std::memcpy(a.exchangeMarks, "01\0" "5\0\0\0\x7f", 8);
  a.server = 3;
  a.accountId = static_cast<uint16_t>(id);
  a.weight = 1.5f;
  return a;
}

class TeamFileTest : public ::testing::Test {
 protected:
  // The key store gets a folder of its own, apart from the team files, so a test can swap the keys
  // and leave the file alone. It must be set before the first write.
  void SetUp() override { SetProtectedStoreFolder(keys_.Path().string()); }
  void TearDown() override { SetProtectedStoreFolder(""); }
  TempDir keys_;
  TempDir dir_;
  // Initialised from dir_, so it has to stay declared after it. The slash is needed because file
  // names are appended directly.
  std::string folder_ = dir_.Path().string() + "/";
};

TEST_F(TeamFileTest, TheGroupComesBackSealedUnderTheUsersKey) {
  const ST_TradeAccount accounts[] = {Account(0, "880001", "secret1", "张三", 4), Account(2, "A77", "pw", "", 9)};
  ASSERT_TRUE(WriteTeamFile(folder_, 7, accounts, 2));
  const std::string path = folder_ + "Team07.txt";
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(path, bytes));
  EXPECT_EQ(bytes.find("secret1"), std::string::npos);
  // The head starts with four 32-bit words: checksum, record count, stored body size and plain
  // length. Bytes 16 to 99 are expected to be zero.
  uint32_t head[4];
  std::memcpy(head, bytes.data(), sizeof head);
  EXPECT_EQ(head[1], 2u);
  EXPECT_EQ(head[2], bytes.size() - TEAM_BODY_OFFSET);
  EXPECT_EQ(bytes.substr(16, 84), std::string(84, '\0'));

  std::vector<ST_TeamLine> lines;
  ASSERT_TRUE(ReadTeamFile(path, lines));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].broker, 0);
  EXPECT_EQ(lines[0].userId, "880001");
  EXPECT_EQ(lines[0].password, "secret1");
  EXPECT_EQ(lines[0].name, "张三");
  uint64_t marks;
  std::memcpy(&marks, accounts[0].exchangeMarks, 8);
  EXPECT_EQ(lines[0].marks, marks);
  EXPECT_EQ(lines[0].server, 3);
  EXPECT_EQ(lines[0].accountId, 4);
  float weight;
  // weightBits carries the float's bit pattern, so it is copied back, not converted. 1.5 is exact
  // in binary, which allows the plain equality.
  std::memcpy(&weight, &lines[1].weightBits, 4);
  EXPECT_EQ(weight, 1.5f);
  EXPECT_EQ(lines[1].userId, "A77");
  EXPECT_EQ(lines[1].name, "");
  // The number fills two digits of the name, as in Team07, so 100 and -1 are refused.
  EXPECT_FALSE(WriteTeamFile(folder_, 100, accounts, 2));
  EXPECT_FALSE(WriteTeamFile(folder_, -1, accounts, 2));
}

// Names come from the peer: blanks stay, a tab or a line end becomes a blank, and the file reads.
TEST_F(TeamFileTest, ANameWithTabsOrLineEndsKeepsTheFileReadable) {
  const ST_TradeAccount accounts[] = {Account(0, "880001", "pw1", "a\tb c\r\n", 4), Account(0, "880002", "pw2", "x", 5)};
  ASSERT_TRUE(WriteTeamFile(folder_, 8, accounts, 2));
  std::vector<ST_TeamLine> lines;
  ASSERT_TRUE(ReadTeamFile(folder_ + "Team08.txt", lines));
  ASSERT_EQ(lines.size(), 2u);
  // Each control character becomes one blank: the tab gives one, and \r\n gives the two at the
  // end.
  EXPECT_EQ(lines[0].name, "a b c  ");
  EXPECT_EQ(lines[1].userId, "880002");
}

TEST_F(TeamFileTest, ADamagedCutOrForeignFileGivesNoAccount) {
  const ST_TradeAccount accounts[] = {Account(1, "880002", "222222", "李四", 5)};
  ASSERT_TRUE(WriteTeamFile(folder_, 1, accounts, 1));
  const std::string path = folder_ + "Team01.txt";
  std::string good;
  ASSERT_TRUE(ReadWholeFile(path, good));
  // The temporary stream closes at the end of the statement, so the bytes are on disk before the
  // next read.
  auto rewrite = [&](std::string bytes) { std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes; };
  const struct {
    const char* name;
    size_t at;    // byte changed, or npos to cut
    size_t keep;  // bytes kept when cut
  } cases[] = {
      {"a body byte", TEAM_BODY_OFFSET + 20, 0}, {"the crc", 0, 0}, {"the count", 4, 0},
      {"the plain length", 12, 0}, {"cut in the body", std::string::npos, good.size() - 3},
      {"cut in the head", std::string::npos, 40}, {"empty", std::string::npos, 0},
  };
  for (const auto& c : cases) {
    std::string bytes = good;
    if (c.at == std::string::npos) bytes.resize(c.keep);
    else bytes[c.at] = static_cast<char>(bytes[c.at] ^ 0x5A);
    rewrite(bytes);
    std::vector<ST_TeamLine> lines;
    EXPECT_FALSE(ReadTeamFile(path, lines)) << c.name;
    EXPECT_TRUE(lines.empty()) << c.name;
  }
  // Another user's key opens nothing.
  rewrite(good);
  TempDir other;
  SetProtectedStoreFolder(other.Path().string());
  std::vector<ST_TeamLine> lines;
  EXPECT_FALSE(ReadTeamFile(path, lines));
  // The same bytes read again under the first folder, which shows that the keys caused the refusal
  // and not the file.
  SetProtectedStoreFolder(keys_.Path().string());
  EXPECT_TRUE(ReadTeamFile(path, lines));
}

}  // namespace
