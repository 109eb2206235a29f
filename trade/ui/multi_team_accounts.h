// The account-team table (AccountInMultiTeam.txt [Accounts]): accounts the batch order lists in a
// group other than their own, each with the weight it takes there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int TEAM_USER_ID_SIZE = 18;

#pragma pack(push, 1)
struct ST_TeamAccount {
  char userId[TEAM_USER_ID_SIZE];  // zero-terminated
  int16_t group;
  uint8_t broker;                  // broker index
  float weight;
  uint8_t reserved[4];
};
static_assert(sizeof(ST_TeamAccount) == 29);
#pragma pack(pop)

extern std::vector<ST_TeamAccount> g_teamAccounts;

// One value "group broker userid weight" ("%d%d%s%f"); false when it does not parse or a field does
// not fit its record field.
bool ParseTeamAccount(const std::string& value, ST_TeamAccount* out);
// Replaces the table by the values of section [Accounts] of the file; a missing file leaves it
// empty. Values that do not parse are skipped and logged once; false when the file is missing.
bool LoadTeamAccounts(const char* path);
