// The account-group import: a text file of a group's accounts ("#" its word and group number, ";"
// comments, then user id, password, server index and optional weight per line) made into the
// accounts of a team file.
#pragma once

#include <string>
#include <vector>

#include "trade/session/accounts.h"

// Lines longer than this are cut there.
constexpr size_t TEAM_IMPORT_MAX_LINE = 198;

// The accounts of the text whose server index names a server of a known broker (others are
// skipped), each with its remembered account id (AddRememberedAccount over iniPath); group gets the
// number of the last "#" line, 0 when none names one in 1-99. Passwords over the record's length
// and user ids over it skip their line.
std::vector<ST_TradeAccount> ParseTeamImport(const std::string& text, int32_t now, const char* iniPath, int& group);
