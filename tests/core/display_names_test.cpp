/*
 * Checks which name is shown for a security and how error lines reach the log.
 * GetSecurityDisplayName leaves its results in two globals, g_szSecName and g_pCurContractInfo, so
 * both are read after a call. The tests change the fixture's code and contract tables first, then
 * ask for the name.
 */
#include "core/display_names.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "session_fixture.h"

namespace {

class DisplayNames : public SessionTables {};

// Copies no terminator, so a name that fills the field has none and a shorter one leaves the
// field's old tail in place.
void SetName(ST_CodeRec& r, const char* name) { memcpy(r.name, name, std::min(strlen(name), sizeof r.name)); }

}  // namespace

TEST_F(DisplayNames, OptionsShowTheInstrumentIdOthersTheShortName) {
  SetName(qh_[QH_CU1905], "沪铜1905");
  SetName(qh_[QH_IO_CALL], "IO认购");
  SetName(qh_[QH_AB2603], "AB2603");
  contracts_[QH_CU1906].kindFlags = QH_KIND_OPTION;  // an exchange option without the option-like bit
  SetName(qh_[QH_CU1906], "沪铜期权");
  struct Case {
    const ST_CodeRec* rec;
    const char* want;
    const ST_QhContract* contract;
  } cases[] = {
      {&qh_[QH_CU1905], "沪铜1905", &contracts_[QH_CU1905]},
      {&qh_[QH_IO_CALL], "IO2606-C-4000", &contracts_[QH_IO_CALL]},
      {&qh_[QH_CU1906], "cu1906", &contracts_[QH_CU1906]},
      {&qh_[QH_AB2603], "AB2603", nullptr},  // month-coded market: no contract record
      {&zq_[SH_STOCK_FIRST], "浦发银行", nullptr},
  };
  for (const Case& c : cases) {
    // Preset to a real contract, so that the cases without one pass only if the call clears the
    // pointer.
    g_pCurContractInfo = &contracts_[0];
    GetSecurityDisplayName(c.rec);
    EXPECT_STREQ(g_szSecName, c.want);
    EXPECT_EQ(g_pCurContractInfo, c.contract) << c.want;
  }
}

TEST_F(DisplayNames, StaleNumbersAndFullFieldsStayInsideTheBuffers) {
  ST_CodeRec bad = qh_[QH_CU1905];
  memcpy(bad.name, "ABCDEFGH", 8);  // a full field has no terminator
  // One below the table, one past its end, and the largest int16_t. The name then comes from the
  // record itself and no contract is set.
  for (int16_t number : {int16_t(-1), int16_t(QH_COUNT), int16_t(32767)}) {
    bad.number = number;
    GetSecurityDisplayName(&bad);
    EXPECT_STREQ(g_szSecName, "ABCDEFGH");
    EXPECT_EQ(g_pCurContractInfo, nullptr);
  }
  memset(contracts_[QH_IO_CALL].instrumentId, 'x', QH_INSTRUMENT_LEN);
  GetSecurityDisplayName(&qh_[QH_IO_CALL]);
  EXPECT_EQ(strlen(g_szSecName), static_cast<size_t>(QH_INSTRUMENT_LEN));
  ST_CodeRec half = zq_[SH_STOCK_FIRST];
  // The lone \xD0 is the first half of a two-byte character, so the display name stops before it.
  memcpy(half.name, "浦发银\xD0", 8);  // a lead byte cut off by the field
  GetSecurityDisplayName(&half);
  EXPECT_STREQ(g_szSecName, "浦发银");
  GetSecurityDisplayName(nullptr);
  EXPECT_STREQ(g_szSecName, "");
}

TEST_F(DisplayNames, ErrorLogAppendsEveryLine) {
  WriteErrorLog(2, 15, 80, "公式错误");
  WriteErrorLog(2, 15, 80, "公式错误");
  WriteErrorLog(1, 0, 0, nullptr);
  std::string log = ReadAppFile("log.txt");
  size_t first = log.find("程度:2, 位置:15/80, 公式错误\r\n");
  ASSERT_NE(first, std::string::npos);
  // Searching from first + 1 finds the second copy, which shows that equal error lines are both
  // kept.
  EXPECT_NE(log.find("程度:2, 位置:15/80, 公式错误\r\n", first + 1), std::string::npos);
  EXPECT_NE(log.find("程度:1, 位置:0/0\r\n"), std::string::npos);
}
