/*
 * Checks the packed account, broker and server records byte by byte, the lookup of an account by
 * its key, and the reading and writing of the trade settings file. The record and lookup tests
 * work on local values. The file tests share a fixture: a test puts an ini file in a temporary
 * directory, LoadTradeAccountStore fills global lists and counters from it, and the test then
 * reads those globals or the file's bytes. The globals outlast a test, so the fixture loads once
 * more on teardown. Saving needs a file that already exists, because the writers change one but do
 * not create it.
 */
#include "trade/session/accounts.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/afx/atomic_file.h"
#include "platform/afx/profile.h"
#include "tests/support/field_offsets.h"
#include "tests/support/temp_dir.h"
#include "trade/session/gateway_crc.h"

namespace fs = std::filesystem;

namespace {

// The sizes leave no room for padding. A server is 20 bytes of name, 1 of broker, 40 of address, 4
// of port and twice 20 of hello text, which makes 105.
TEST(AccountRecords, Sizes) {
  EXPECT_EQ(sizeof(ST_TradeBroker), 42u);
  EXPECT_EQ(sizeof(ST_TradeServer), 105u);
  EXPECT_EQ(sizeof(ST_TradeAccountRec), 365u);
}

// Offsets count from the start of the outer record, also for the nested funds: funds begins at 41
// and funds.available lies at 49, 8 bytes in. The gap between neighbours gives a text field's
// capacity, so userId, from 5 up to 23, holds 17 characters and a NUL. Inserting or widening a
// field shifts the offsets of all fields after it.
const FieldCase kFields[] = {
    FIELD(ST_TradeBroker, brokerId, 1), FIELD(ST_TradeBroker, authCode, 12),
    FIELD(ST_TradeServer, broker, 20), FIELD(ST_TradeServer, address, 21), FIELD(ST_TradeServer, port, 61),
    FIELD(ST_TradeServer, hello1, 65), FIELD(ST_TradeServer, hello2, 85),
    FIELD(ST_TradeAccountRec, slot, 1), FIELD(ST_TradeAccountRec, accountId, 3),
    FIELD(ST_TradeAccountRec, userId, 5), FIELD(ST_TradeAccountRec, password, 23),
    FIELD(ST_TradeAccountRec, loginOption, 37), FIELD(ST_TradeAccountRec, brokerType, 40),
    FIELD(ST_TradeAccountRec, funds, 41), FIELD(ST_TradeAccountRec, funds.available, 49),
    FIELD(ST_TradeAccountRec, funds.margin, 73), FIELD(ST_TradeAccountRec, funds.frozenMargin, 89),
    FIELD(ST_TradeAccountRec, funds.deposits, 113), FIELD(ST_TradeAccountRec, funds.equity, 129),
    FIELD(ST_TradeAccountRec, funds.riskRatio, 137), FIELD(ST_TradeAccountRec, funds.keptByte, 141),
    FIELD(ST_TradeAccountRec, ctpFunds, 142), FIELD(ST_TradeAccountRec, foreignFunds, 158),
    FIELD(ST_TradeAccountRec, state, 246), FIELD(ST_TradeAccountRec, name, 247),
    FIELD(ST_TradeAccountRec, fundsQueryTime, 256), FIELD(ST_TradeAccountRec, loginTime, 260),
    FIELD(ST_TradeAccountRec, exchangeMarks, 264), FIELD(ST_TradeAccountRec, lastTradeNo, 272),
    FIELD(ST_TradeAccountRec, connectionPlaceholder, 276), FIELD(ST_TradeAccountRec, tradingDay, 280),
    FIELD(ST_TradeAccountRec, sessionPlaceholder, 285), FIELD(ST_TradeAccountRec, loginResult, 289),
    FIELD(ST_TradeAccountRec, server, 290), FIELD(ST_TradeAccountRec, group, 292),
    FIELD(ST_TradeAccountRec, excluded, 294), FIELD(ST_TradeAccountRec, batchHands, 295),
    FIELD(ST_TradeAccountRec, weight, 299), FIELD(ST_TradeAccountRec, batchMarginRatio, 303),
    FIELD(ST_TradeAccountRec, batchOpenable, 311), FIELD(ST_TradeAccountRec, batchShortTodayClosable, 327),
    FIELD(ST_TradeAccountRec, batchWeight, 331), FIELD(ST_TradeAccountRec, speculation, 335),
    FIELD(ST_TradeAccountRec, quickContract, 336), FIELD(ST_TradeAccountRec, quickOpenable, 340),
    FIELD(ST_TradeAccountRec, reportTime, 356), FIELD(ST_TradeAccountRec, reportFlags, 360),
    FIELD(ST_TradeAccountRec, marginRatiosPlaceholder, 361),
};

TEST(AccountRecords, FieldOffsets) {
  for (const FieldCase& c : kFields) EXPECT_EQ(c.offset, c.expected) << c.name;
}

TEST(AccountRecords, NewAccountIsZeroAndOwnsNothing) {
  ST_TradeAccount account;
  const ST_TradeAccountRec& rec = account;
  const auto* p = reinterpret_cast<const unsigned char*>(&rec);
  // Compares raw bytes rather than members, so a field added later without a zero default fails
  // here too. ASSERT stops at the first bad byte and prints its offset.
  for (size_t i = 0; i < sizeof rec; ++i) ASSERT_EQ(p[i], 0) << i;
  EXPECT_EQ(account.gateway, nullptr);
  EXPECT_EQ(account.session, nullptr);
  EXPECT_EQ(account.marginRatios, nullptr);
}

// Accounts with ids 10, 20, 30, 40 whose slots are all stale.
class FindAccountTest : public ::testing::Test {
 protected:
  // 99 is no valid index for four records, so a slot that still reads 99 was not written by the
  // lookup.
  void SetUp() override {
    for (int i = 0; i < 4; ++i) {
      accounts_[i].accountId = static_cast<uint16_t>(10 * (i + 1));
      accounts_[i].slot = 99;
    }
  }
  ST_TradeAccount accounts_[4];
};

TEST_F(FindAccountTest, GoodHintWinsWithoutTouchingSlots) {
  // Record 2 holds id 30, so the hint is confirmed at once and no scan runs.
  ST_AccountKey key{2, 30};
  EXPECT_EQ(FindAccount(accounts_, 4, key), 2);
  EXPECT_EQ(+key.slot, 2);
  // The unary plus passes a promoted copy. EXPECT_EQ takes its arguments by reference, and slot
  // sits at the odd offset 1 of a packed record, where a reference to it could not be bound.
  for (const ST_TradeAccount& a : accounts_) EXPECT_EQ(+a.slot, 99);
}

// When the hint fails, the scan runs from record 0 and writes each record's index into its slot
// until the id is found. For key {0, 30}, record 0 holds id 10, so records 0, 1 and 2 get slots 0,
// 1 and 2, the key's hint becomes 2, and record 3 keeps 99.
TEST_F(FindAccountTest, StaleHintIsCorrectedAndScannedSlotsRewritten) {
  const struct {
    ST_AccountKey key;
    int found;
    int scanned;  // records whose slot the scan rewrites
  } cases[] = {
      {{0, 30}, 2, 3},    // hint names another account
      {{7, 40}, 3, 4},    // hint past the end
      {{1, 55}, -1, 4},   // no such id: every slot rewritten, hint kept
      {{0xFFFF, 10}, 0, 1},
  };
  for (const auto& c : cases) {
    // The case before has rewritten slots, so they are made stale again by hand; gtest itself
    // calls SetUp once per test, not once per case.
    SetUp();
    // FindAccount writes the corrected hint into the key it is given, so a copy goes in and c.key
    // keeps the original hint for the comparison below.
    ST_AccountKey key = c.key;
    EXPECT_EQ(FindAccount(accounts_, 4, key), c.found) << c.key.id;
    EXPECT_EQ(+key.slot, c.found >= 0 ? c.found : c.key.slot) << c.key.id;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(+accounts_[i].slot, i < c.scanned ? i : 99) << c.key.id << " " << i;
  }
}

// The read-only counterpart of FindAccount: it finds id 40 at index 3 although the hint says 0,
// yet corrects neither the hint nor the slots.
TEST_F(FindAccountTest, IndexLookupChangesNothing) {
  ST_AccountKey key{0, 40};
  EXPECT_EQ(FindAccountIndex(accounts_, 4, key), 3);
  EXPECT_EQ(FindAccountIndex(accounts_, 3, key), -1);  // only the first count records
  EXPECT_EQ(+key.slot, 0);
  for (const ST_TradeAccount& a : accounts_) EXPECT_EQ(+a.slot, 99);
  EXPECT_EQ(FindAccountIndex(accounts_, 0, key), -1);
  // With a count of 0 no record is read, so a null array is accepted.
  EXPECT_EQ(FindAccount(nullptr, 0, key), -1);
}

TEST(AccountKeys, WParamCarriesSlotLowAndIdHigh) {
  ST_AccountKey key{0x0102, 0xA0B0};
  EXPECT_EQ(AccountKeyToWParam(key), 0xA0B00102u);
  ST_AccountKey back = AccountKeyFromWParam(0xA0B00102u);
  EXPECT_EQ(+back.slot, 0x0102);
  EXPECT_EQ(back.id, 0xA0B0);
}

// The stored form of a kind-8 authentication code, as the settings tool writes it.
std::string ScrambleAuthCode(const std::string& code, uint32_t crc) {
  // The checksum's eight hex digits, highest first, alternate with the first eight characters of
  // the code, and the rest of the code follows. The code therefore needs at least eight
  // characters, and the stored text is eight longer than the code: 18 become 26.
  static const char kHex[] = "0123456789ABCDEF";
  std::string plain;
  for (int i = 0; i < 8; ++i) {
    plain += kHex[(crc >> (28 - 4 * i)) & 0xF];
    plain += code[static_cast<size_t>(i)];
  }
  plain += code.substr(8);
  // Turns each character 7 places within the 94 printable ones from '!' to '~', so '0' becomes '7'
  // and '~' wraps to a quote mark. A space can never come out, which keeps the result a single
  // word on its space-separated line.
  for (char& c : plain) c = static_cast<char>('!' + (c - '!' + 7) % 94);
  return plain;
}

// The checksum is taken over the plain code, before any mixing or turning.
std::string Scramble(const std::string& code) { return ScrambleAuthCode(code, CalcCrc32(code.data(), code.size())); }

class TradeIniTest : public ::testing::Test {
 protected:
  // Each load replaces the global lists, so this one keeps a test's brokers, servers and
  // remembered accounts from reaching the next test.
  void TearDown() override { LoadTradeAccountStore(""); }
  // A failing ASSERT returns from Put only; the calling test is marked as failed but runs on.
  void Put(const std::string& bytes) { ASSERT_TRUE(WriteFileAtomic(ini_, bytes.data(), bytes.size())); }
  std::string Bytes() {
    std::string out;
    // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_TRUE(ReadWholeFile(ini_, out));
    return out;
  }
  static ST_TradeAccountRec Account(const char* user, uint8_t broker) {
    ST_TradeAccountRec rec{};
    // There is no length check: user must fit 17 characters plus the NUL.
    std::strcpy(rec.userId, user);
    rec.broker = broker;
    return rec;
  }

  // Must stay declared before ini_, whose initializer already uses it; members are built in
  // declaration order.
  TempDir temp_{"shuohe_tradeini_"};
  std::string ini_ = temp_.File("DiDerav.ini");
};

const char* const kAuthCode = "0123456789ABCDEFGH";

std::string SampleIni() {
  // A broker line reads: type in hex, BrokerID, then optionally a scrambled code and its kind. A
  // server line reads: broker index, address, port and two hello texts. An account line is keyed
  // user_broker and holds user, broker index and id.
  return std::string("[System]\r\nCurBroker=2\r\n"
                     "[TradeBroke]\r\n"
                     "中信期货=80 0066\r\n"
                     "银河网关=21 0001 ignored 0\r\n"
                     "认证期货=81 9999 ") +
         Scramble(kAuthCode) +
         " 8\r\n"
         "[TradeServers]\r\n"
         "电信主站=1 gw.example.net 7701 HELLO1 HELLO2\r\n"
         "联通CTP=0 Fens\r\n"
         "[TaSvrSel]\r\n0=联通CTP\r\n1=电信主站\r\n"
         "[TaAccountSel]\r\n1=880001\r\n"
         "[TradeAccount]\r\n880001_1=880001 1 7\r\n880001_0=880001 0 3\r\n";
}

TEST_F(TradeIniTest, LoadsBrokersServersAndRememberedAccounts) {
  Put(SampleIni());
  // The return value is the number of brokers, not of servers or accounts.
  ASSERT_EQ(LoadTradeAccountStore(ini_.c_str()), 3);

  ASSERT_EQ(g_astrBrokerName.GetSize(), 3);
  EXPECT_STREQ(g_astrBrokerName[0], "中信期货");
  EXPECT_STREQ(g_astrBrokerName[2], "认证期货");
  EXPECT_EQ(g_arrTradeBroker[0].type, BROKER_CTP);
  EXPECT_STREQ(g_arrTradeBroker[0].brokerId, "0066");
  EXPECT_STREQ(g_arrTradeBroker[0].authCode, "");
  EXPECT_EQ(g_arrTradeBroker[1].type, 0x21);
  EXPECT_TRUE(IsExtendedPositionListBroker(g_arrTradeBroker[1].type));
  EXPECT_STREQ(g_arrTradeBroker[1].authCode, "");  // kind 0
  EXPECT_STREQ(g_arrTradeBroker[2].authCode, kAuthCode);

  ASSERT_EQ(g_arrTradeServer.GetSize(), 2);
  const ST_TradeServer& gw = g_arrTradeServer[0];
  EXPECT_STREQ(gw.name, "电信主站");
  EXPECT_EQ(gw.broker, 1);
  EXPECT_STREQ(gw.address, "gw.example.net");
  EXPECT_EQ(+gw.port, 7701);
  EXPECT_STREQ(gw.hello1, "HELLO1");
  EXPECT_STREQ(gw.hello2, "HELLO2");
  const ST_TradeServer& ctp = g_arrTradeServer[1];
  EXPECT_STREQ(ctp.name, "联通CTP");
  EXPECT_STREQ(ctp.address, "Fens");
  // The line ends after the address, so the port and the hello texts stay zero.
  EXPECT_EQ(+ctp.port, 0);
  EXPECT_STREQ(ctp.hello1, "");

  // The key in the section is the index in the array, and an index without a line stays empty.
  EXPECT_STREQ(g_astrSvrSel[0], "联通CTP");
  EXPECT_STREQ(g_astrSvrSel[1], "电信主站");
  EXPECT_STREQ(g_astrSvrSel[2], "");
  EXPECT_STREQ(g_astrAccountSel[1], "880001");
  EXPECT_EQ(g_bCurBroker, 2);
  EXPECT_EQ(g_bCurBrokerSaved, 2);

  ASSERT_EQ(g_astrRememberedUser.GetSize(), 2);
  EXPECT_EQ(g_awRememberedId[0], 7);
  // One above the highest id in the file, 7.
  EXPECT_EQ(g_nNextAccountSeq, 8);
}

TEST_F(TradeIniTest, RememberedAccountsRoundTrip) {
  Put(SampleIni());
  LoadTradeAccountStore(ini_.c_str());

  // The same user under another broker is another account.
  ST_TradeAccountRec known = Account("880001", 1);
  ST_TradeAccountRec other = Account("880001", 2);
  ST_TradeAccountRec fresh = Account("客户A01", 0);
  // User and broker together name an account. Broker 1 is already in the file with id 7, which
  // comes back unchanged; the two new pairs take 8 and 9, and asking again for a known pair uses
  // up no id.
  EXPECT_EQ(AddRememberedAccount(&known, ini_.c_str()), 7);
  EXPECT_EQ(AddRememberedAccount(&other, ini_.c_str()), 8);
  EXPECT_EQ(AddRememberedAccount(&fresh, ini_.c_str()), 9);
  EXPECT_EQ(AddRememberedAccount(&other, ini_.c_str()), 8);
  EXPECT_EQ(g_nNextAccountSeq, 10);
  EXPECT_NE(Bytes().find("客户A01_0=客户A01 0 9"), std::string::npos);

  // Loading again shows that the ids survive in the file and that the broker section came through
  // the writes intact.
  ASSERT_EQ(LoadTradeAccountStore(ini_.c_str()), 3);
  ASSERT_EQ(g_astrRememberedUser.GetSize(), 4);
  EXPECT_STREQ(g_astrRememberedUser[3], "客户A01");
  EXPECT_EQ(g_abRememberedBroker[3], 0);
  EXPECT_EQ(g_awRememberedId[3], 9);
  EXPECT_EQ(g_nNextAccountSeq, 10);
  EXPECT_EQ(AddRememberedAccount(&fresh, ini_.c_str()), 9);
  EXPECT_STREQ(g_astrBrokerName[0], "中信期货");
}

TEST_F(TradeIniTest, UserIdThatWouldNotReadBackIsKeptInMemoryOnly) {
  Put(SampleIni());
  LoadTradeAccountStore(ini_.c_str());
  std::string before = Bytes();
  // A space separates the fields of a line, so this user would be read back as two words. It still
  // gets id 8 and keeps it while the program runs, but the file is left byte for byte as it was.
  ST_TradeAccountRec spaced = Account("88 0001", 0);
  EXPECT_EQ(AddRememberedAccount(&spaced, ini_.c_str()), 8);
  EXPECT_EQ(AddRememberedAccount(&spaced, ini_.c_str()), 8);
  EXPECT_EQ(Bytes(), before);
}

TEST_F(TradeIniTest, IdsAfterTheLastOneFillTheFirstGap) {
  // 65535 is the highest 16-bit id, so there is no next one and the search starts again from 1. It
  // passes 1 and gives 2, then passes 3 and gives 4.
  Put("[TradeBroke]\r\nB=0 1\r\n[TradeAccount]\r\na_0=a 0 65535\r\nb_0=b 0 1\r\nc_0=c 0 3\r\n");
  LoadTradeAccountStore(ini_.c_str());
  ST_TradeAccountRec d = Account("d", 0);
  ST_TradeAccountRec e = Account("e", 0);
  EXPECT_EQ(AddRememberedAccount(&d, ini_.c_str()), 2);
  EXPECT_EQ(AddRememberedAccount(&e, ini_.c_str()), 4);
}

TEST_F(TradeIniTest, CurrentBrokerOutOfRangeBecomesZero) {
  // Three brokers allow 0 to 2, so 3 is the first value too high; the others are negative, far too
  // high and not a number.
  for (const char* value : {"3", "-1", "999", "x"}) {
    Put(std::string("[System]\r\nCurBroker=") + value + "\r\n[TradeBroke]\r\nA=0 1\r\nB=0 2\r\nC=0 3\r\n");
    ASSERT_EQ(LoadTradeAccountStore(ini_.c_str()), 3);
    EXPECT_EQ(g_bCurBroker, 0) << value;
  }
}

// The request sequence once had no source: every request went out with whatever its caller chose.
TEST_F(TradeIniTest, TradeSeqStartsAtTaIndexPlus1000AndWrapsAt16Bits) {
  // The sum is cut to 16 bits: 64536 + 1000 is 65536 and becomes 0, and 65000 + 1000 is 66000 and
  // becomes 464. Without a TaIndex line the sum starts from 0.
  const std::pair<const char*, uint16_t> cases[] = {{"", 1000}, {"TaIndex=5\r\n", 1005}, {"TaIndex=64536\r\n", 0},
                                                    {"TaIndex=65000\r\n", 464}};
  for (const auto& [line, start] : cases) {
    Put(std::string("[System]\r\n") + line + "[TradeBroke]\r\nA=0 1\r\n");
    ASSERT_EQ(LoadTradeAccountStore(ini_.c_str()), 1);
    EXPECT_EQ(TakeTradeSeq(), start) << line;
    EXPECT_EQ(TakeTradeSeq(), static_cast<uint16_t>(start + 1)) << line;
    // TakeTradeSeq hands out the counter's value and then advances it, so after two calls it
    // stands two above the start.
    EXPECT_EQ(g_nTradeSeq.load(), static_cast<uint16_t>(start + 2)) << line;
  }
  g_nTradeSeq = 0xFFFF;
  EXPECT_EQ(TakeTradeSeq(), 0xFFFF);
  EXPECT_EQ(TakeTradeSeq(), 0);
}

// Without the save every start began at the same TaIndex + 1000 and repeated the sequences of the
// run before, which the gateway matches its answers by.
TEST_F(TradeIniTest, SavedTradeSeqStartsTheNextRunAfterThisRunsSequences) {
  Put("[System]\r\nTaIndex=5\r\n[TradeBroke]\r\nA=0 1\r\n");
  ASSERT_EQ(LoadTradeAccountStore(ini_.c_str()), 1);
  for (int i = 0; i < 3; ++i) TakeTradeSeq();
  ASSERT_TRUE(SaveTradeSeq(ini_.c_str()));
  // The counter is saved as it stands: 1005, 1006 and 1007 were taken, so 1008 is written. The
  // next load adds 1000 again and starts at 2008.
  EXPECT_EQ(GetPrivateProfileInt("System", "TaIndex", 0, ini_.c_str()), 1008u);
  ASSERT_EQ(LoadTradeAccountStore(ini_.c_str()), 1);
  EXPECT_EQ(TakeTradeSeq(), 2008);
}

TEST_F(TradeIniTest, AuthCodeNeedsKindEightLengthAndChecksum) {
  std::string good = Scramble(kAuthCode);
  // Only the checksum's lowest bit differs, so the length is right and the comparison alone must
  // refuse the code.
  std::string badCrc = ScrambleAuthCode(kAuthCode, CalcCrc32(kAuthCode, 18) ^ 1);
  // The checksum is correct here, so the refusal comes from the length.
  std::string shortCode = Scramble("12345678");  // 16 characters
  // 30 characters would fill the 30-byte authCode field completely.
  std::string longCode = Scramble(std::string(30, 'k'));  // no room for its NUL
  const struct {
    std::string line;
    const char* code;
  } cases[] = {
      {"80 0066 " + good + " 8", kAuthCode},
      {"80 0066 " + good + " 0x8", kAuthCode},
      {"80 0066 " + good + " 9", ""},
      {"80 0066 " + good, ""},
      {"80 0066 " + badCrc + " 8", ""},
      {"80 0066 " + shortCode + " 8", ""},
      {"80 0066 " + longCode + " 8", ""},
      {"80 0066 " + good.substr(0, 17) + " 8", ""},
  };
  for (const auto& c : cases) {
    Put("[TradeBroke]\r\nX=" + c.line + "\r\n");
    ASSERT_EQ(LoadTradeAccountStore(ini_.c_str()), 1);
    // A refused code costs the broker only its authCode; the broker is still counted and keeps its
    // BrokerID.
    EXPECT_STREQ(g_arrTradeBroker[0].brokerId, "0066") << c.line;
    EXPECT_STREQ(g_arrTradeBroker[0].authCode, c.code) << c.line;
  }
}

TEST_F(TradeIniTest, MissingOrEmptyFileGivesNoBrokers) {
  EXPECT_EQ(LoadTradeAccountStore(ini_.c_str()), 0);
  Put("");
  EXPECT_EQ(LoadTradeAccountStore(ini_.c_str()), 0);
  Put("[TradeBroke]\r\n[TradeServers]\r\nS=0 host 1 a b\r\n");
  EXPECT_EQ(LoadTradeAccountStore(ini_.c_str()), 0);
  // Index 0 names no broker when none was loaded, so the server is kept but marked as belonging to
  // none.
  EXPECT_EQ(g_arrTradeServer[0].broker, NO_BROKER);
  EXPECT_EQ(g_nNextAccountSeq, 1);
}

// A damaged broker or server line still yields a record, whereas a damaged account line is
// dropped. Reading stops at a field that cannot be parsed, so the BrokerID after "zz" and the host
// after "abc" stay empty. Numbers out of range are handled singly: port 70000 becomes 0 and the
// fields after it are still read.
TEST_F(TradeIniTest, DamagedLinesLeaveFieldsZero) {
  std::string longName(60, 'N');
  std::string gbkName;
  for (int i = 0; i < 15; ++i) gbkName += "期";  // 30 bytes
  Put("[TradeBroke]\r\n"
      "A=zz 0066\r\n"                                   // no type: nothing
      "B=7f\r\n"                                        // type only
      "C=80 " + longName + "\r\n"                       // BrokerID cut to 10
      "D=\x81\xff\x01\x02 \xfe\r\n"
      "[TradeServers]\r\n"
      + gbkName + "=1 " + gbkName + gbkName + " 70000 " + gbkName + " x\r\n"
      "S2=abc host\r\n"
      "S3=-4 host -1 a b\r\n"
      "S4=2\r\n"
      "[TradeAccount]\r\n"
      "a=880001\r\nb=880001 x 3\r\nc=880001 1 0\r\nd=880001 1 70000\r\ne=880001 300 4\r\n"
      "f=" + std::string(18, 'u') + " 1 5\r\ng=ok 1 6 trailing\r\n");
  ASSERT_EQ(LoadTradeAccountStore(ini_.c_str()), 4);
  EXPECT_EQ(g_arrTradeBroker[0].type, 0);
  EXPECT_STREQ(g_arrTradeBroker[0].brokerId, "");
  EXPECT_EQ(g_arrTradeBroker[1].type, 0x7f);
  EXPECT_STREQ(g_arrTradeBroker[1].brokerId, "");
  EXPECT_EQ(std::string(g_arrTradeBroker[2].brokerId), longName.substr(0, 10));
  EXPECT_EQ(g_arrTradeBroker[3].type, 0);

  ASSERT_EQ(g_arrTradeServer.GetSize(), 4);
  const ST_TradeServer& s = g_arrTradeServer[0];
  EXPECT_EQ(std::string(s.name), gbkName.substr(0, 18));  // 19 would split a character
  EXPECT_EQ(std::string(s.address), (gbkName + gbkName).substr(0, 38));
  EXPECT_EQ(std::string(s.hello1), gbkName.substr(0, 18));
  EXPECT_EQ(s.broker, 1);
  EXPECT_EQ(+s.port, 0);
  EXPECT_EQ(g_arrTradeServer[1].broker, 0);
  EXPECT_STREQ(g_arrTradeServer[1].address, "");
  EXPECT_EQ(g_arrTradeServer[2].broker, NO_BROKER);
  EXPECT_EQ(+g_arrTradeServer[2].port, 0);
  EXPECT_EQ(g_arrTradeServer[3].broker, 2);
  EXPECT_STREQ(g_arrTradeServer[3].address, "");

  // The others lack fields, have a broker that is no number or exceeds a byte, an id of 0 or above
  // 65535, or a user of 18 characters that leaves no room for the NUL. Extra words after the id do
  // no harm.
  ASSERT_EQ(g_astrRememberedUser.GetSize(), 1);
  EXPECT_STREQ(g_astrRememberedUser[0], "ok");
  EXPECT_EQ(g_nNextAccountSeq, 7);
}

TEST_F(TradeIniTest, BinaryGarbageLoadsSafely) {
  std::string junk;
  // A fixed seed gives the same bytes on each run, so a failure can be repeated.
  uint32_t x = 12345;
  for (int i = 0; i < 20000; ++i) {
    x = x * 1103515245 + 12345;
    junk += static_cast<char>(x >> 24);
  }
  Put("[TradeBroke]\r\n" + junk + "\r\n[TradeServers]\r\n" + junk + "\r\n[TradeAccount]\r\n" + junk);
  int brokers = LoadTradeAccountStore(ini_.c_str());
  EXPECT_GE(brokers, 0);
  EXPECT_LE(brokers, MAX_BROKERS);
  for (int i = 0; i < g_arrTradeServer.GetSize(); ++i) {
    const ST_TradeServer& s = g_arrTradeServer[i];
    // Checks the last byte of the field, so even text cut to fit is known to end inside it.
    EXPECT_EQ(s.name[sizeof s.name - 1], 0);
    EXPECT_EQ(s.address[sizeof s.address - 1], 0);
    EXPECT_TRUE(s.broker < brokers || s.broker == NO_BROKER);
  }
}

TEST_F(TradeIniTest, BrokersBeyondWhatAByteNamesAreDropped) {
  std::string ini = "[TradeBroke]\r\n";
  // Each BrokerID equals its line's index, so the last one kept, 254, shows that the first 255
  // lines stay and the later ones go.
  for (int i = 0; i < 300; ++i) ini += "B" + std::to_string(i) + "=0 " + std::to_string(i) + "\r\n";
  Put(ini);
  EXPECT_EQ(LoadTradeAccountStore(ini_.c_str()), MAX_BROKERS);
  EXPECT_STREQ(g_arrTradeBroker[MAX_BROKERS - 1].brokerId, "254");
}

TEST_F(TradeIniTest, AccountStateRoundTrip) {
  // Creates the file first, since WriteAccountState fails when there is none.
  Put("[System]\r\n");
  ST_AccountState state{0x1a2b, 20240315};
  ASSERT_TRUE(WriteAccountState("880001", 2, state, ini_.c_str()));
  // The order reference is stored in hex and the trading day in decimal.
  EXPECT_NE(Bytes().find("[AccountState]\r\n880001_2=1a2b 20240315\r\n"), std::string::npos);
  ST_AccountState back{};
  ASSERT_TRUE(ReadAccountState("880001", 2, back, ini_.c_str()));
  EXPECT_EQ(back.nextOrderRef, 0x1a2bu);
  EXPECT_EQ(+back.tradingDay, 20240315);
  EXPECT_FALSE(ReadAccountState("880001", 1, back, ini_.c_str()));

  // One entry has a reference that is not hex, the other has no trading day; both are refused
  // whole.
  Put("[AccountState]\r\n880001_2=zz 1\r\n880001_3=10\r\n");
  EXPECT_FALSE(ReadAccountState("880001", 2, back, ini_.c_str()));
  EXPECT_FALSE(ReadAccountState("880001", 3, back, ini_.c_str()));
}

TEST_F(TradeIniTest, WritesNeverCreateTheFile) {
  ST_AccountState state{1, 2};
  EXPECT_FALSE(WriteAccountState("880001", 0, state, ini_.c_str()));
  ST_TradeAccountRec rec = Account("880001", 0);
  // The account gets its id in memory even though nothing can be saved. Nothing is loaded in this
  // test, so id 1 also shows that no remembered account was left behind by an earlier one.
  EXPECT_EQ(AddRememberedAccount(&rec, ini_.c_str()), 1);
  EXPECT_FALSE(fs::exists(ini_));
}

}  // namespace
