/*
 * Fills one global vector from an ini section. LoadTeamAccounts empties the vector, then passes
 * each value through ParseTeamAccount, which writes its output only once the whole value has been
 * accepted, and appends the accepted ones in section order.
 */
#include "trade/ui/multi_team_accounts.h"

#include <cstdio>
#include <cstring>

#include "platform/afx/collections.h"
#include "core/common_utils.h"
#include "core/ini_helpers.h"

std::vector<ST_TeamAccount> g_teamAccounts;

bool ParseTeamAccount(const std::string& value, ST_TeamAccount* out) {
  int group = 0, broker = 0;
  float weight = 0;
  char id[TEAM_USER_ID_SIZE + 1] = {};  // one more byte tells an id that is too long
  if (std::sscanf(value.c_str(), "%d%d%18s%f", &group, &broker, id, &weight) != 4) return false;
  // An id of 18 or more characters fills all 18 that the format reads and is refused; 17 is the
  // longest that leaves room for the terminating zero in userId.
  if (std::strlen(id) >= TEAM_USER_ID_SIZE || group < INT16_MIN || group > INT16_MAX || broker < 0 || broker > 255)
    return false;
  ST_TeamAccount a{};
  std::memcpy(a.userId, id, std::strlen(id));
  a.group = static_cast<int16_t>(group);
  a.broker = static_cast<uint8_t>(broker);
  a.weight = weight;
  *out = a;
  return true;
}

bool LoadTeamAccounts(const char* path) {
  g_teamAccounts.clear();
  CStringArray values;
  if (!ReadIniSectionValues("Accounts", &values, path)) return false;
  bool logged = false;
  for (int i = 0; i < values.GetSize(); ++i) {
    ST_TeamAccount a;
    if (ParseTeamAccount(static_cast<const char*>(values[i]), &a)) {
      g_teamAccounts.push_back(a);
    } else if (!logged) {
      WriteLog("AccountInMultiTeam.txt: a value that is not \"group broker id weight\" is skipped");
      logged = true;
    }
  }
  return true;
}
