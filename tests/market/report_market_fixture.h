// A generated market installed into the code-table and quote globals for the report tests: the
// Shanghai main index, Shanghai and Shenzhen A shares with seeded quotes and finance records, and
// futures with an option; the shipped quote columns are loaded.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "core/init_data.h"
#include "core/market_records.h"
#include "pages/list_page_state.h"
#include "tests/support/temp_dir.h"

struct ReportMarketSize {
  int shanghai = 30;
  int shenzhen = 20;
  int futures = 6;
};

// Installs and removes the globals; usable from tests and benchmarks alike.
class ReportMarket {
 public:
  explicit ReportMarket(ReportMarketSize size = {}, unsigned seed = 7);
  ~ReportMarket();
  ReportMarket(const ReportMarket&) = delete;
  ReportMarket& operator=(const ReportMarket&) = delete;

  // Table index of the first Shanghai A share, of the first Shenzhen A share, of the first futures
  // contract (in the futures table: 0).
  int FirstShA() const { return 1; }
  int FirstSzA() const { return 1 + size_.shanghai; }
  int ShanghaiStocks() const { return 1 + size_.shanghai; }
  ST_BlkItem ZqRow(int index) const;
  ST_BlkItem QhRow(int index) const;
  // Every A share, Shanghai then Shenzhen.
  std::vector<ST_BlkItem> AllARows() const;

  std::vector<ST_CodeRec> zq;
  std::vector<ST_ZqHq> zqHq;
  std::vector<ST_ZqFinance> finance;
  std::vector<ST_CodeRec> qh;
  std::vector<ST_QhContract> contracts;
  std::vector<ST_QhHq> qhHq;

 private:
  ReportMarketSize size_;
};

class ReportMarketTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Loads the shipped column file and column sets "a b c" given.
  void LoadColumns(const std::vector<const char*>& sets = {});

  TempDir dir_{"report_"};
  std::unique_ptr<ReportMarket> market_;
};
