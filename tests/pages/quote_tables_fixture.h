// A small market installed into the code-table and quote globals for the draw-table tests: a
// Shanghai index, stock and B share (without finance record), a Shenzhen stock, and futures with an
// option on one of them and a contract without quote rights.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "core/init_data.h"
#include "core/market_records.h"
#include "core/quote_columns.h"
#include "pages/draw_table.h"
#include "platform/ui/recording_dc.h"
#include "tests/support/temp_dir.h"

enum Zq { ZQ_SH_INDEX, ZQ_SH_STOCK, ZQ_SH_B, ZQ_SZ_STOCK, ZQ_N };
enum Qh { QH_CU, QH_IO_CALL, QH_IF, QH_NO_RIGHTS, QH_N };

class QuoteTables : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  ST_ContractKey ZqKey(int i) const;
  ST_ContractKey QhKey(int i) const;
  // Sets one column definition at index i (the lists grow to hold it).
  void SetColumn(int i, int16_t field, uint8_t scale, uint8_t market = 0, uint8_t flags = 0);
  // A table with a header row and one column per field id, rows rows of 12 pixels, 400 wide.
  CDrawTable* MakeTable(std::initializer_list<int> fields, int rows, uint16_t extraStyle = 0);
  // Stamps the quote as a push would.
  void Touch(ST_ZqHq& q);
  void Touch(ST_QhHq& q);

  TempDir dir_{"draw_table_"};
  CRecordingDC dc_;
  std::vector<ST_CodeRec> zq_;
  std::vector<ST_ZqHq> zqHq_;
  std::vector<ST_ZqFinance> finance_;
  std::vector<ST_CodeRec> qh_;
  std::vector<ST_QhContract> contracts_;
  std::vector<ST_QhHq> qhHq_;
  std::vector<ST_OptSeries> series_;
  std::vector<CDrawTable*> tables_;
  int16_t stamp_ = 1;
};
