/*
 * Turns the import text into account records, one line at a time: each line is copied to a bounded
 * buffer, sorted by its first character, split by sscanf and checked against the loaded server and
 * broker tables. Accepted accounts get their remembered id on the way.
 */
#include "trade/session/team_import.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "trade/session/team_file.h"
#include "platform/afx/wipe.h"

std::vector<ST_TradeAccount> ParseTeamImport(const std::string& text, int32_t now, const char* iniPath, int& group) {
  std::vector<ST_TradeAccount> accounts;
  group = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    // One byte more than the longest copy and zero-filled, so sscanf finds a terminator even when
    // the line was cut.
    char line[TEAM_IMPORT_MAX_LINE + 1] = {};
    const size_t n = std::min(end - at, TEAM_IMPORT_MAX_LINE);
    std::memcpy(line, text.data() + at, n);
    at = end + 1;
    if (line[0] == ';') continue;
    if (line[0] == '#') {
      // "#word group"
      char word[TEAM_IMPORT_MAX_LINE + 1];
      int number = 0;
      if (std::sscanf(line + 1, "%198s%d", word, &number) == 2 && number > 0 && number < TEAM_GROUPS) group = number;
      continue;
    }
    // user password server [weight]
    char user[TEAM_IMPORT_MAX_LINE + 1], password[TEAM_IMPORT_MAX_LINE + 1];
    int server = -1;
    float weight = 0;
    const int fields = std::sscanf(line, "%198s%198s%d%f", user, password, &server, &weight);
    // The server index is range-checked before it is used to look up the broker, so the order of
    // these terms matters.
    const bool sound = fields >= 3 && server >= 0 && server < g_arrTradeServer.GetSize() &&
                       g_arrTradeServer[server].broker < g_arrTradeBroker.GetSize() &&
                       std::strlen(user) < size_t(ACC_USER_ID_LEN) && std::strlen(password) < size_t(ACC_PASSWORD_LEN);
    if (sound) {
      ST_TradeAccount a;
      a.loginTime = now;
      a.broker = g_arrTradeServer[server].broker;
      a.brokerType = g_arrTradeBroker[a.broker].type;
      std::memcpy(a.userId, user, std::strlen(user));
      std::memcpy(a.password, password, std::strlen(password));
      std::memcpy(a.name, "_", 1);
      a.exchangeMarks[0] = '0';
      // Counts accepted accounts only, so skipped lines leave no gap in the slots.
      a.slot = static_cast<uint16_t>(accounts.size());
      a.server = static_cast<int16_t>(server);
      if (fields == 4) a.weight = weight;
      a.accountId = AddRememberedAccount(&a, iniPath);
      accounts.push_back(a);
    }
    // Cleared for rejected lines as well, since these buffers can hold a password either way.
    WipeBytes(password, sizeof password);
    WipeBytes(line, sizeof line);
  }
  return accounts;
}
