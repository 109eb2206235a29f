/*
 * Keeps the settings-file side of trading accounts: global tables of brokers, servers and
 * remembered accounts, the ids that name accounts, and the request sequence. LoadTradeAccountStore
 * fills the tables: ReadSection splits a section into key and value lines, and the Parse functions
 * take the values apart with FieldScanner. Brokers must be loaded before servers, because a
 * server's broker index is checked against the broker table. Remembering an account later changes
 * both the file and the three remembered lists, which must keep equal length and order. Apart from
 * the atomic sequence number, the globals have no lock here.
 */
#include "trade/session/accounts.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/afx/profile.h"
#include "trade/session/gateway_crc.h"

CArray<ST_TradeBroker, const ST_TradeBroker&> g_arrTradeBroker;
CStringArray g_astrBrokerName;
CArray<ST_TradeServer, const ST_TradeServer&> g_arrTradeServer;
CStringArray g_astrSvrSel;
CStringArray g_astrAccountSel;
CStringArray g_astrRememberedUser;
CByteArray g_abRememberedBroker;
CWordArray g_awRememberedId;
// Reaches 0 by wrapping after 65535 has been handed out; TakeAccountId takes 0 to mean that the
// sequence is used up.
uint16_t g_nNextAccountSeq = 1;
uint8_t g_bCurBroker = 0;
uint8_t g_bCurBrokerSaved = 0;
uint8_t g_bClearCtpFlow = 0;
std::atomic<uint16_t> g_nTradeSeq{1000};

namespace {

// These spellings are part of the file format: under a changed name an existing section would read
// as empty.
constexpr const char* kSecBrokers = "TradeBroke";
constexpr const char* kSecServers = "TradeServers";
constexpr const char* kSecAccounts = "TradeAccount";
constexpr const char* kSecServerSel = "TaSvrSel";
constexpr const char* kSecAccountSel = "TaAccountSel";
constexpr const char* kSecSystem = "System";
constexpr const char* kSecAccountState = "AccountState";

// A section larger than this is not a settings file this program wrote or was given.
constexpr DWORD kMaxSectionBytes = 4u << 20;

// A fixed ASCII set, so the locale plays no part and bytes from 0x80 up, as in GBK text, never end
// a field.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Reads the fields of a settings value the way "%x", "%d" and "%s" conversions do: each skips
// blanks, a number stops at the first byte that cannot continue it, a text runs to the next blank.
// The first conversion that fails stops the line.
class FieldScanner {
 public:
  // The text is borrowed, not copied, so the string must outlive the scanner.
  explicit FieldScanner(const char* text) : p_(text) {}

  bool Hex(unsigned long& out) { return Number(16, out); }

  // The signed value travels through Number as unsigned long and is cast back, so "-1" comes out
  // as -1. On failure `out` is left untouched.
  bool Dec(long& out) {
    unsigned long u = 0;
    if (!Number(10, u)) return false;
    out = static_cast<long>(u);
    return true;
  }

  // The blank that ends the text is left for the next read to skip. At the end of the line this
  // fails, so an empty field cannot be read as a success.
  bool Text(CString& out) {
    if (failed_) return false;
    while (IsBlank(*p_)) ++p_;
    const char* start = p_;
    while (*p_ && !IsBlank(*p_)) ++p_;
    if (p_ == start) return Fail();
    out = CString(start, static_cast<int>(p_ - start));
    return true;
  }

 private:
  // Stops where the digits stop: from "12ab", base 10 gives 12 and leaves "ab" as the start of the
  // next field.
  bool Number(int base, unsigned long& out) {
    if (failed_) return false;
    while (IsBlank(*p_)) ++p_;
    char* end = nullptr;
    // The conversion sets errno on overflow but never clears it, so a stale ERANGE would otherwise
    // spoil a good number.
    errno = 0;
    if (base == 16) {
      out = std::strtoul(p_, &end, 16);
    } else {
      long v = std::strtol(p_, &end, 10);
      out = static_cast<unsigned long>(v);
    }
    if (end == p_) return Fail();
    // Overflow in either direction becomes the largest value, so a hugely negative decimal also
    // ends up as LONG_MAX and fails the callers' upper range checks.
    if (errno == ERANGE) out = base == 16 ? ULONG_MAX : static_cast<unsigned long>(LONG_MAX);
    p_ = end;
    return true;
  }

  // The failure sticks: each later read returns false at once, so a field can never be filled from
  // the position of one that failed before it.
  bool Fail() {
    failed_ = true;
    return false;
  }

  const char* p_;
  bool failed_ = false;
};

// Copies text into a fixed field, cut to the field less its NUL without splitting a character.
void CopyField(char* field, size_t size, const char* text) {
  // Clearing the whole field supplies the closing NUL and removes leftovers of a longer earlier
  // text. `size` must be at least 1.
  std::memset(field, 0, size);
  size_t n = GbkSafeLength(text, size - 1);
  std::memcpy(field, text, n);
}

struct IniLine {
  CString key;
  CString value;
};

// Works on the half-open range [begin, end); a range of blanks alone gives an empty string.
CString Trimmed(const char* begin, const char* end) {
  while (begin < end && IsBlank(*begin)) ++begin;
  while (end > begin && IsBlank(end[-1])) --end;
  return CString(begin, static_cast<int>(end - begin));
}

// The lines of a section in file order; empty when the file or the section is missing.
std::vector<IniLine> ReadSection(const char* section, const char* file) {
  std::vector<IniLine> lines;
  std::vector<char> buf(16384);
  for (;;) {
    DWORD got = GetPrivateProfileSection(section, buf.data(), static_cast<DWORD>(buf.size()), file);
    // A section that does not fit is cut and reported as the buffer size less 2, so 16382 from the
    // first 16384 bytes means "try again larger". The buffer grows fourfold up to 4 MB; a section
    // that still does not fit is given up as empty rather than used in part.
    if (got + 2 < buf.size()) break;
    if (buf.size() >= kMaxSectionBytes) return lines;
    buf.assign(buf.size() * 4, 0);
  }
  // The buffer holds NUL-terminated lines one after another, and an empty string ends the list.
  for (const char* p = buf.data(); *p; p += std::strlen(p) + 1) {
    const char* end = p + std::strlen(p);
    const char* eq = std::strchr(p, '=');
    // A line without '=' is kept as a key with an empty value. Only the first '=' splits, so a
    // value may contain more of them.
    if (!eq) eq = end;
    lines.push_back({Trimmed(p, eq), eq < end ? Trimmed(eq + 1, end) : CString()});
  }
  return lines;
}

// A missing key and an empty value both read as an empty string; a value beyond 511 bytes is cut.
CString ReadValue(const char* section, const char* key, const char* file) {
  char buf[512];
  GetPrivateProfileString(section, key, "", buf, sizeof buf, file);
  return CString(buf);
}

// The stored kind-8 authentication text: every character of the plain form shifted by 7 within the
// printable range '!'..'~'. In the plain form the first 16 characters alternate the 8 hex digits of
// the code's checksum (even positions, most significant first) with the code's first 8 characters;
// the rest of the code follows. False when the text is malformed or the checksum differs.
constexpr int kAuthShift = 7;
constexpr int kAuthHead = 16;
constexpr int kPrintableFirst = '!';
constexpr int kPrintableCount = '~' - '!' + 1;

// The text is 8 characters longer than the code because of the checksum digits: 24 characters
// carry a code of 16. Accepted texts have 17 to 37 characters, so the code with its NUL fits the
// field. `code` is written only after the checksum matches and otherwise keeps its contents.
bool DecodeAuthCode(const CString& text, char (&code)[sizeof(ST_TradeBroker::authCode)]) {
  int length = text.GetLength();
  int codeLength = length - kAuthHead / 2;
  if (length <= kAuthHead || codeLength >= static_cast<int>(sizeof code)) return false;
  std::vector<char> plain(static_cast<size_t>(length));
  for (int i = 0; i < length; ++i) {
    int c = static_cast<unsigned char>(text[i]) - kPrintableFirst;
    if (c < 0 || c >= kPrintableCount) return false;
    // Adding the count before taking the shift off keeps the remainder from going negative: '!'
    // has c = 0, and (0 + 94 - 7) % 94 = 87 gives 'x'.
    plain[static_cast<size_t>(i)] =
        static_cast<char>(kPrintableFirst + (c + kPrintableCount - kAuthShift) % kPrintableCount);
  }
  uint32_t carried = 0;
  char decoded[sizeof code] = {};
  // Each pair gives one checksum digit and one code character: positions 0 and 1 hold the top
  // digit and code character 0, positions 14 and 15 the lowest digit and character 7.
  for (int i = 0; i < kAuthHead; i += 2) {
    char h = plain[static_cast<size_t>(i)];
    int digit = (h >= '0' && h <= '9') ? h - '0'
                : (h >= 'A' && h <= 'F') ? h - 'A' + 10
                : (h >= 'a' && h <= 'f') ? h - 'a' + 10
                                         : -1;
    if (digit < 0) return false;
    carried = (carried << 4) | static_cast<uint32_t>(digit);
    decoded[i / 2] = plain[static_cast<size_t>(i + 1)];
  }
  std::memcpy(decoded + kAuthHead / 2, plain.data() + kAuthHead, static_cast<size_t>(length - kAuthHead));
  if (CalcCrc32(decoded, static_cast<size_t>(codeLength)) != carried) return false;
  std::memcpy(code, decoded, sizeof code);
  return true;
}

// The line reads "type brokerId auth kind", with type and kind in hex, so "80" sets the CTP bit.
// Parsing stops at the first missing field and keeps what was read before it.
void ParseBroker(const CString& value, ST_TradeBroker& broker) {
  FieldScanner scan(value);
  unsigned long type = 0;
  if (!scan.Hex(type)) return;
  broker.type = static_cast<uint8_t>(type);
  CString brokerId;
  if (!scan.Text(brokerId)) return;
  CopyField(broker.brokerId, sizeof broker.brokerId, brokerId);
  CString auth;
  unsigned long kind = 0;
  // The kind stands after the text it describes, so both must be read before the text can be
  // decoded.
  if (scan.Text(auth) && scan.Hex(kind) && kind == BROKER_KIND_CTP_AUTH) DecodeAuthCode(auth, broker.authCode);
}

// A broker index read from a line: NO_BROKER unless it names a loaded broker.
uint8_t BrokerIndex(long value) {
  // The table holds at most MAX_BROKERS entries, so a valid index is at most 254 and can't be
  // mistaken for NO_BROKER.
  return value >= 0 && value < g_arrTradeBroker.GetSize() ? static_cast<uint8_t>(value) : NO_BROKER;
}

// The key is the server's name and the value reads "broker address port hello1 hello2". A line
// that breaks off keeps the fields stored up to there.
void ParseServer(const CString& name, const CString& value, ST_TradeServer& server) {
  CopyField(server.name, sizeof server.name, name);
  FieldScanner scan(value);
  long broker = 0;
  CString address;
  if (!scan.Dec(broker)) return;
  server.broker = BrokerIndex(broker);
  if (!scan.Text(address)) return;
  CopyField(server.address, sizeof server.address, address);
  long port = 0;
  CString hello1;
  CString hello2;
  // Port and both hello texts are taken together or not at all: a line without the second hello
  // leaves the port unset too.
  if (!scan.Dec(port) || !scan.Text(hello1) || !scan.Text(hello2)) return;
  server.port = port >= 0 && port <= 0xFFFF ? static_cast<int32_t>(port) : 0;
  CopyField(server.hello1, sizeof server.hello1, hello1);
  CopyField(server.hello2, sizeof server.hello2, hello2);
}

// A remembered account line "user broker id"; false when it does not name a usable account.
bool ParseRemembered(const CString& value, CString& user, uint8_t& broker, uint16_t& id) {
  FieldScanner scan(value);
  long b = 0;
  long i = 0;
  if (!scan.Text(user) || !scan.Dec(b) || !scan.Dec(i)) return false;
  // The user must fit the record's field with its NUL, and id 0 is refused because it stands for
  // "no id". The broker is checked against the byte range, not the loaded table, so an account of
  // a broker not loaded is still kept.
  if (user.GetLength() >= ACC_USER_ID_LEN || b < 0 || b >= MAX_BROKERS || i < 1 || i > 0xFFFF) return false;
  broker = static_cast<uint8_t>(b);
  id = static_cast<uint16_t>(i);
  return true;
}

// A user id that reads back as the same single field and makes a valid key.
bool IsStorableUserId(const char* user) {
  if (!*user) return false;
  for (const char* p = user; *p; ++p) {
    // A blank would end the user field early when the line is read back, and '=' would cut the
    // key. The cast matters: bytes from 0x80 up can be negative as plain char and would fail the
    // control-character test.
    if (IsBlank(*p) || *p == '=' || static_cast<unsigned char>(*p) < 0x20) return false;
  }
  return true;
}

// Knows only the remembered lists. An id given out without being remembered is not found here; the
// sequence having moved past it keeps it apart.
bool IsIdTaken(uint16_t id) {
  for (int i = 0; i < g_awRememberedId.GetSize(); ++i) {
    if (g_awRememberedId[i] == id) return true;
  }
  return false;
}

// The next id to hand out; once the sequence has run past 65535 the lowest free id. 0 when none.
uint16_t TakeAccountId() {
  // The step after 65535 wraps the sequence to 0, which sends later calls to the search below.
  if (g_nNextAccountSeq != 0 && !IsIdTaken(g_nNextAccountSeq)) return g_nNextAccountSeq++;
  // The counter is wider than an id because a 16-bit one could never pass 0xFFFF and end the loop.
  for (uint32_t id = 1; id <= 0xFFFF; ++id) {
    if (!IsIdTaken(static_cast<uint16_t>(id))) return static_cast<uint16_t>(id);
  }
  return 0;
}

// The broker is part of the key, so the same user at two brokers gets two lines: user "1001" at
// broker 2 is "1001_2". Remembered accounts and account states share this form.
CString AccountKeyName(const char* user, uint8_t broker) {
  CString key;
  key.Format("%s_%d", user, broker);
  return key;
}

void EmptyTables() {
  g_arrTradeBroker.RemoveAll();
  g_astrBrokerName.RemoveAll();
  g_arrTradeServer.RemoveAll();
  g_astrSvrSel.RemoveAll();
  g_astrAccountSel.RemoveAll();
  g_astrRememberedUser.RemoveAll();
  g_abRememberedBroker.RemoveAll();
  g_awRememberedId.RemoveAll();
  g_nNextAccountSeq = 1;
}

}  // namespace

ST_GwLoginEntry GwLoginEntryOf(const ST_TradeAccountRec& account) {
  ST_GwLoginEntry e{};
  // The copies below take the size of one side only, so a field whose length changed on the other
  // side must stop the build.
  static_assert(sizeof e.userId == sizeof account.userId && sizeof e.password == sizeof account.password &&
                sizeof account.loginOption == 3);
  e.slot = account.slot;
  e.accountId = account.accountId;
  std::memcpy(e.userId, account.userId, sizeof e.userId);
  std::memcpy(e.password, account.password, sizeof e.password);
  // The bytes are copied as they lie: on little-endian Windows, options 01 02 03 become word
  // 0x0201 and byte 03.
  std::memcpy(&e.optionWord, account.loginOption, 2);
  e.optionByte = account.loginOption[2];
  return e;
}

int FindAccount(ST_TradeAccount* accounts, int count, ST_AccountKey& key) {
  if (!accounts || count <= 0) return -1;
  // The id is compared even when the hint is in range, since a slot may hold another account once
  // the array has changed.
  if (key.slot < count && accounts[key.slot].accountId == key.id) return key.slot;
  for (int i = 0; i < count; ++i) {
    // Slots are refreshed only up to the match; records behind it keep the slot they had.
    accounts[i].slot = static_cast<uint16_t>(i);
    if (accounts[i].accountId == key.id) {
      key.slot = static_cast<uint16_t>(i);
      return i;
    }
  }
  return -1;
}

int FindAccountIndex(const ST_TradeAccount* accounts, int count, const ST_AccountKey& key) {
  if (!accounts || count <= 0) return -1;
  if (key.slot < count && accounts[key.slot].accountId == key.id) return key.slot;
  for (int i = 0; i < count; ++i) {
    if (accounts[i].accountId == key.id) return i;
  }
  return -1;
}

// Reading and advancing are one atomic step, so two threads asking at once get different numbers.
uint16_t TakeTradeSeq() { return g_nTradeSeq.fetch_add(1); }

bool SaveTradeSeq(const char* iniPath) {
  // Room for the largest value, "65535", and its NUL.
  char value[8];
  std::snprintf(value, sizeof value, "%u", static_cast<unsigned>(g_nTradeSeq.load()));
  return WritePrivateProfileString(kSecSystem, "TaIndex", value, iniPath) != FALSE;
}

int LoadTradeAccountStore(const char* iniPath) {
  EmptyTables();
  // A stored 1500 starts the run at 2500. The sum wraps at 16 bits, so 65000 starts it at 464.
  g_nTradeSeq = static_cast<uint16_t>(GetPrivateProfileInt(kSecSystem, "TaIndex", 0, iniPath) + 1000u);

  std::vector<IniLine> brokers = ReadSection(kSecBrokers, iniPath);
  // Keeps each index within a byte and 0xFF free for NO_BROKER.
  if (brokers.size() > static_cast<size_t>(MAX_BROKERS)) brokers.resize(MAX_BROKERS);
  int brokerCount = static_cast<int>(brokers.size());
  g_arrTradeBroker.SetSize(brokerCount);
  g_astrSvrSel.SetSize(brokerCount);
  g_astrAccountSel.SetSize(brokerCount);
  for (int i = 0; i < brokerCount; ++i) {
    g_astrBrokerName.Add(brokers[static_cast<size_t>(i)].key);
    ParseBroker(brokers[static_cast<size_t>(i)].value, g_arrTradeBroker[i]);
    CString index;
    // The last choices are filed under the broker's position, not its name, so reordering the
    // broker lines gives them to other brokers.
    index.Format("%d", i);
    g_astrSvrSel[i] = ReadValue(kSecServerSel, index, iniPath);
    g_astrAccountSel[i] = ReadValue(kSecAccountSel, index, iniPath);
  }

  uint16_t largestId = 0;
  for (const IniLine& line : ReadSection(kSecAccounts, iniPath)) {
    CString user;
    uint8_t broker = 0;
    uint16_t id = 0;
    // A bad line is skipped in the lists but stays in the file.
    if (!ParseRemembered(line.value, user, broker, id)) continue;
    g_astrRememberedUser.Add(user);
    g_abRememberedBroker.Add(broker);
    g_awRememberedId.Add(id);
    if (id > largestId) largestId = id;
  }
  g_nNextAccountSeq = static_cast<uint16_t>(largestId + 1);  // past 65535: TakeAccountId looks for a gap

  int curBroker = static_cast<int>(GetPrivateProfileInt(kSecSystem, "CurBroker", 0, iniPath));
  if (curBroker < 0 || curBroker >= brokerCount) curBroker = 0;
  g_bCurBroker = static_cast<uint8_t>(curBroker);
  g_bCurBrokerSaved = g_bCurBroker;

  // Read after the brokers, as BrokerIndex would turn each index into NO_BROKER against an empty
  // table.
  std::vector<IniLine> servers = ReadSection(kSecServers, iniPath);
  g_arrTradeServer.SetSize(static_cast<int>(servers.size()));
  for (size_t i = 0; i < servers.size(); ++i) {
    // A malformed line still takes up its entry, so a server's index equals its line's position in
    // the section.
    ParseServer(servers[i].key, servers[i].value, g_arrTradeServer[static_cast<int>(i)]);
  }
  return brokerCount;
}

uint16_t AddRememberedAccount(const ST_TradeAccountRec* account, const char* iniPath) {
  // One byte longer than the field and zeroed, so even a user id that fills all 18 bytes ends in a
  // NUL.
  char user[ACC_USER_ID_LEN + 1] = {};
  std::memcpy(user, account->userId, sizeof account->userId);
  for (int i = 0; i < g_astrRememberedUser.GetSize(); ++i) {
    if (g_abRememberedBroker[i] == account->broker && g_astrRememberedUser[i] == user) {
      return g_awRememberedId[i];
    }
  }
  uint16_t id = TakeAccountId();
  if (id == 0) return 0;
  // A user id that would not read back still gets an id and a list entry, but only for this run.
  if (IsStorableUserId(user)) {
    CString value;
    value.Format("%s %d %d", user, account->broker, id);
    WritePrivateProfileString(kSecAccounts, AccountKeyName(user, account->broker), value, iniPath);
  }
  g_astrRememberedUser.Add(CString(user));
  g_abRememberedBroker.Add(account->broker);
  g_awRememberedId.Add(id);
  return id;
}

// With entries A and C at broker 1 and B at broker 2, remembering D at broker 1 leaves D in A's
// place, followed by B; the lines of A and C go from the file.
uint16_t RememberOnlyAccount(const ST_TradeAccountRec* account, const char* iniPath) {
  char user[ACC_USER_ID_LEN + 1] = {};
  std::memcpy(user, account->userId, sizeof account->userId);
  int first = -1;
  for (int i = 0; i < g_astrRememberedUser.GetSize(); ++i) {
    if (g_abRememberedBroker[i] != account->broker) continue;
    if (g_astrRememberedUser[i] == user) return g_awRememberedId[i];
    if (first < 0) first = i;
  }
  if (first < 0) return AddRememberedAccount(account, iniPath);
  // Taken before anything is deleted: when no id is free, lists and file stay as they were, and
  // the new id can't equal one of those being replaced.
  const uint16_t id = TakeAccountId();
  if (id == 0) return 0;
  // One write of the file: a kill leaves the old accounts or the new one, never none.
  std::vector<std::pair<std::string, std::optional<std::string>>> keys;
  // Runs backwards so that RemoveAt shifts only entries already visited.
  for (int i = g_astrRememberedUser.GetSize() - 1; i >= first; --i) {
    if (g_abRememberedBroker[i] != account->broker) continue;
    if (IsStorableUserId(g_astrRememberedUser[i]))
      keys.emplace_back(static_cast<const char*>(AccountKeyName(g_astrRememberedUser[i], account->broker)), std::nullopt);
    // The first entry's old line is deleted too, but its place in the lists stays and is
    // overwritten at the end.
    if (i == first) continue;
    g_astrRememberedUser.RemoveAt(i);
    g_abRememberedBroker.RemoveAt(i);
    g_awRememberedId.RemoveAt(i);
  }
  if (IsStorableUserId(user)) {
    CString value;
    value.Format("%s %d %d", user, account->broker, id);
    keys.emplace_back(static_cast<const char*>(AccountKeyName(user, account->broker)), std::string(value));
  }
  if (!keys.empty()) WritePrivateProfileKeys(kSecAccounts, keys, iniPath);
  // The broker byte needs no change, since `first` was picked for having this broker.
  g_astrRememberedUser[first] = user;
  g_awRememberedId[first] = id;
  return id;
}

uint16_t UnrememberedAccountId(const ST_TradeAccountRec* account) {
  char user[ACC_USER_ID_LEN + 1] = {};
  std::memcpy(user, account->userId, sizeof account->userId);
  for (int i = 0; i < g_astrRememberedUser.GetSize(); ++i)
    if (g_abRememberedBroker[i] == account->broker && g_astrRememberedUser[i] == user) return g_awRememberedId[i];
  return TakeAccountId();
}

// The order reference is stored in hex and the day in decimal, so a first field "1f" reads as 31.
// `state` is changed only when both fields parse.
bool ReadAccountState(const char* userId, uint8_t broker, ST_AccountState& state, const char* iniPath) {
  CString value = ReadValue(kSecAccountState, AccountKeyName(userId, broker), iniPath);
  FieldScanner scan(value);
  unsigned long ref = 0;
  long day = 0;
  if (!scan.Hex(ref) || !scan.Dec(day)) return false;
  state.nextOrderRef = static_cast<uint32_t>(ref);
  state.tradingDay = static_cast<int32_t>(day);
  return true;
}

bool WriteAccountState(const char* userId, uint8_t broker, const ST_AccountState& state, const char* iniPath) {
  // A user id with a blank or '=' would make a key that cannot be found again, so nothing is
  // written.
  if (!IsStorableUserId(userId)) return false;
  CString value;
  value.Format("%x %d", state.nextOrderRef, state.tradingDay);
  return WritePrivateProfileString(kSecAccountState, AccountKeyName(userId, broker), value, iniPath) != FALSE;
}
