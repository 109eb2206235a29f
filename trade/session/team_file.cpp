/*
 * Stores a group of accounts as tab-separated text lines, sealed as one body behind a fixed head,
 * and reads them back. WriteTeamFile builds the lines, takes the CRC and length of the plain text,
 * seals it and writes head and body together. ReadTeamFile goes the other way and checks at each
 * stage: lengths, unsealing, CRC, every line through ParseLine, then the line count. One bad line
 * rejects the whole file. The format string in WriteTeamFile and the field order in ParseLine have
 * to change together.
 */
#include "trade/session/team_file.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/afx/atomic_file.h"
#include "platform/comm/protected_store.h"
#include "trade/session/gateway_crc.h"
#include "platform/afx/wipe.h"

namespace {

constexpr const char* kPurpose = "shuohe team accounts";
constexpr int kFields = 8;

#pragma pack(push, 1)
struct ST_TeamHead {
  uint32_t crc;
  uint32_t count;
  uint32_t bodyLength;
  uint32_t plainLength;
};
#pragma pack(pop)
static_assert(sizeof(ST_TeamHead) == 16);

std::string Field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

// A name comes from the peer: a tab or line end in it would split its line and lose the file.
std::string NameField(const char* text, size_t size) {
  std::string name = Field(text, size);
  for (char& c : name)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return name;
}

bool ParseNumber(const std::string& s, int base, uint64_t max, uint64_t& out) {
  // strtoull would take "-1" and wrap it to the largest value, so signs are refused first. Sixteen
  // characters are just enough for a full 64-bit number in hex.
  if (s.empty() || s.size() > 16 || s[0] == '-' || s[0] == '+') return false;
  errno = 0;
  char* end = nullptr;
  out = std::strtoull(s.c_str(), &end, base);
  return errno == 0 && *end == 0 && out <= max;
}

bool ParseLine(const std::string& line, ST_TeamLine& out) {
  std::string f[kFields];
  size_t at = 0;
  for (int i = 0; i < kFields; ++i) {
    // The last field takes the rest of the line. If a line has a ninth field, the extra tab lands
    // in the weight text and ParseNumber rejects it at *end.
    const size_t tab = i + 1 < kFields ? line.find('\t', at) : line.size();
    if (tab == std::string::npos) return false;
    f[i] = line.substr(at, tab - at);
    at = tab + 1;
  }
  uint64_t broker, server, id, weight;
  // The limits keep the narrowing casts below lossless, and the text lengths leave room for a
  // terminator. Password and name may be empty, the user id may not. marks is stored before the
  // later checks, so out can be half filled on false.
  if (!ParseNumber(f[0], 10, MAX_BROKERS, broker) || !ParseNumber(f[4], 16, UINT64_MAX, out.marks) ||
      !ParseNumber(f[5], 10, INT16_MAX, server) || !ParseNumber(f[6], 10, UINT16_MAX, id) ||
      !ParseNumber(f[7], 16, UINT32_MAX, weight) || f[1].empty() || f[1].size() >= ACC_USER_ID_LEN ||
      f[2].size() >= ACC_PASSWORD_LEN || f[3].size() >= ACC_NAME_LEN)
    return false;
  out.broker = static_cast<int>(broker);
  out.userId = f[1];
  out.password = f[2];
  out.name = f[3];
  out.server = static_cast<int>(server);
  out.accountId = static_cast<int>(id);
  out.weightBits = static_cast<uint32_t>(weight);
  WipeSecret(f[2]);
  return true;
}

}  // namespace

std::string TeamFilePath(const std::string& folder, int group) {
  char name[16];
  std::snprintf(name, sizeof name, "Team%02d.txt", group);
  return folder + name;
}

bool WriteTeamFile(const std::string& folder, int group, const ST_TradeAccount* accounts, int count) {
  if (group < 0 || group >= TEAM_GROUPS || count <= 0) return false;
  std::string plain;
  for (int i = 0; i < count; ++i) {
    const ST_TradeAccount& a = accounts[i];
    uint64_t marks = 0;
    // Marks and weight travel as raw bits in hex: a float weight of 1.0 is written as 3f800000 and
    // comes back without decimal rounding.
    std::memcpy(&marks, a.exchangeMarks, sizeof marks);
    uint32_t weight = 0;
    std::memcpy(&weight, &a.weight, sizeof weight);
    std::string password = Field(a.password, sizeof a.password);
    char line[300];
    std::snprintf(line, sizeof line, "%d\t%s\t%s\t%s\t%" PRIx64 "\t%d\t%d\t%x\r\n", a.broker,
                  Field(a.userId, sizeof a.userId).c_str(), password.c_str(), NameField(a.name, sizeof a.name).c_str(),
                  marks, a.server, a.accountId, weight);
    plain += line;
    WipeSecret(password);
    std::memset(line, 0, sizeof line);
  }
  std::string sealed;
  const bool ok = ProtectData(plain, kPurpose, sealed);
  // CRC and length describe the plain text, so the head is built before the wipe. The wipe comes
  // before the check of ok so that a failed seal clears the text too.
  const ST_TeamHead head{CalcCrc32(plain.data(), plain.size()), static_cast<uint32_t>(count),
                         static_cast<uint32_t>(sealed.size()), static_cast<uint32_t>(plain.size())};
  WipeSecret(plain);
  if (!ok) return false;
  std::string file(TEAM_BODY_OFFSET, '\0');
  std::memcpy(file.data(), &head, sizeof head);
  file += sealed;
  return WriteSecretFileAtomic(TeamFilePath(folder, group), file.data(), file.size());
}

bool ReadTeamFile(const std::string& path, std::vector<ST_TeamLine>& lines) {
  lines.clear();
  std::string file;
  if (!ReadWholeFile(path, file) || file.size() < TEAM_BODY_OFFSET) return false;
  ST_TeamHead head;
  std::memcpy(&head, file.data(), sizeof head);
  if (head.bodyLength != file.size() - TEAM_BODY_OFFSET) return false;
  std::string plain;
  if (!UnprotectData(std::string_view(file).substr(TEAM_BODY_OFFSET), kPurpose, plain)) return false;
  bool ok = plain.size() == head.plainLength && CalcCrc32(plain.data(), plain.size()) == head.crc;
  for (size_t at = 0; ok && at < plain.size();) {
    const size_t end = plain.find("\r\n", at);
    if (end == std::string::npos) {
      ok = false;
      break;
    }
    std::string text = plain.substr(at, end - at);
    ST_TeamLine line;
    ok = ParseLine(text, line);
    WipeSecret(text);
    if (ok) lines.push_back(std::move(line));
    at = end + 2;
  }
  WipeSecret(plain);
  // All or nothing: lines parsed before the failure already hold passwords, which are wiped before
  // the list is emptied.
  if (!ok || lines.size() != head.count) {
    for (ST_TeamLine& l : lines) WipeSecret(l.password);
    lines.clear();
    return false;
  }
  return true;
}
