// Team%02d.txt: the logged-in accounts saved as a group, their passwords sealed for this user.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "trade/session/accounts.h"

constexpr int TEAM_GROUPS = 100;  // groups 00-99
constexpr size_t TEAM_BODY_OFFSET = 100;

// One account of a group as its line holds it.
struct ST_TeamLine {
  int broker = 0;
  std::string userId;
  std::string password;
  std::string name;
  uint64_t marks = 0;  // the account record's 8 bytes from the trading-code marks, little-endian
  int server = 0;
  int accountId = 0;
  uint32_t weightBits = 0;
};

// The file of a group in folder (g_strTradeDir2).
std::string TeamFilePath(const std::string& folder, int group);

// The accounts' lines, sealed, after the 16-byte head (CRC-32 of the lines, account count, sealed
// and plain lengths) and the 84 reserved bytes. False for a group outside 0-99 or a failed write.
bool WriteTeamFile(const std::string& folder, int group, const ST_TradeAccount* accounts, int count);

// The lines of a team file; false (and no lines) when it is missing, short, damaged, sealed for
// another user, or its CRC or count disagree.
bool ReadTeamFile(const std::string& path, std::vector<ST_TeamLine>& lines);
