// Small code tables (two stock markets, three futures varieties), a fixed clock and a temporary
// application directory, installed into the session globals for one test.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/futures_varieties.h"
#include "tests/support/shanghai_time.h"
#include "tests/support/temp_dir.h"

// Installs the fixed clock; the time it returns is set per test.
void SetFixedNow(time_t t);

// Futures-table indexes of the fixture's contracts.
enum Qh {
  QH_CU1905, QH_CU1906, QH_CU1907,  // '0' copper, series orders 1, 2, 3
  QH_IF1906, QH_IF1909, QH_IF1907,  // '5' index futures, series orders 1, 3, 2
  QH_AB2512, QH_AB2603, QH_AB2604, QH_AB2606, QH_AB2609,  // '6' month-coded variety
  QH_IO_CALL,  // '5' option-like contract
  QH_COUNT
};

// Stock-table indexes: Shanghai category 0 (10 indices) 0-9, category 1 10-12; Shenzhen
// category 0 (10 indices) 13-22, category 1 23-24, category 3 25.
constexpr int SH_STOCK_FIRST = 10;
constexpr int SZ_INDEX_FIRST = 13;
constexpr int SZ_STOCK_FIRST = 23;
constexpr int SZ_FUND = 25;
constexpr int ZQ_COUNT = 26;

class SessionTables : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  ST_ContractKey Key(uint8_t market, const char* code, int16_t index = -1, uint8_t selector = 0);
  ST_ContractKey QhKey(int index, uint8_t selector = 0);
  void SetOpenInterest(int index, uint32_t oi);
  // The path of a file in the application directory.
  CString Path(const char* name) const { return CString(dir_.c_str()) + "/" + name; }
  std::string ReadAppFile(const char* name);
  void WriteAppFile(const char* name, const std::string& bytes);

  TempDir temp_{"session_test_"};
  std::string dir_ = temp_.Path().string();
  std::vector<ST_CodeRec> zq_;
  std::vector<ST_CodeRec> qh_;
  std::vector<ST_QhContract> contracts_;
  std::vector<ST_QhHq> qhHq_;
  std::vector<ST_PzKey> pzKeys_;
  std::vector<ST_PzSlots> pzSlots_;
  std::vector<ST_OptSeries> series_[2];
};
