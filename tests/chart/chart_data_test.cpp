// The chart data viewer: columns and rows of bars and ticks, the export's name and lines, and the
// dialog on a live chart, which it reads through and which may go away under it.
#include "chart/chart_data_dlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "chart/bar_calendar.h"
#include "chart/tech_tu.h"
#include "chart/tick_chart.h"
#include "core/app_paths.h"
#include "core/code_tables.h"
#include "pages/formatters.h"
#include "platform/ui/answerer.h"
#include "platform/ui/controls.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/win_app.h"
#include "res/resource_table.h"
#include "tests/support/temp_dir.h"

namespace {

// Turns cells into std::string so that a whole row compares with a literal list and a mismatch
// prints readably.
std::vector<std::string> Texts(const std::vector<CString>& cells) {
  std::vector<std::string> out;
  for (const CString& c : cells) out.emplace_back(c);
  return out;
}

std::vector<std::string> Titles(const std::vector<ChartDataColumn>& columns) {
  std::vector<std::string> out;
  for (const ChartDataColumn& c : columns) out.emplace_back(c.title);
  return out;
}

// A time column appears for minute bars but not for day bars. Flag 0x02 adds the holding column to
// bars and six columns to ticks, while 0x04 gives ticks the two quote columns instead. An unknown
// mode has no columns.
TEST(ChartDataRows, ColumnsByKindPeriodAndFlags) {
  struct Case {
    int mode, period;
    uint8_t flags;
    std::vector<std::string> titles;
    double factor;
  } cases[] = {
      {CHART_DATA_KLINES, PERIOD_DAY, 0, {"日期", "开盘", "最高", "最低", "收盘", "成交量"}, 0.75},
      {CHART_DATA_KLINES, PERIOD_DAY, 0x02, {"日期", "开盘", "最高", "最低", "收盘", "成交量", "持仓量"}, 0.8},
      {CHART_DATA_KLINES, PERIOD_MIN5, 0x02, {"日期", "时间", "开盘", "最高", "最低", "收盘", "成交量", "持仓量"}, 0.85},
      {CHART_DATA_TICKS, PERIOD_TICK, 0x04, {"日期时间", "最新价", "成交", "买卖", "日成交", "叫买价", "叫卖价"}, 0.7},
      {CHART_DATA_TICKS, PERIOD_TICK, 0x02,
       {"日期时间", "最新价", "成交", "买卖", "日成交", "开平仓", "持仓", "日增仓", "增仓", "开仓", "平仓"}, 1},
      {CHART_DATA_TICKS, PERIOD_TICK, 0, {"日期时间", "最新价", "成交", "买卖", "日成交"}, 0.5},
      {6, PERIOD_DAY, 0, {}, 1},
  };
  for (const Case& c : cases) {
    ChartDataFormat f;
    f.mode = c.mode;
    f.period = c.period;
    f.flags = c.flags;
    // Starts at 0, a value no case expects, so a factor left unwritten fails, even for the unknown
    // mode that must answer 1.
    double factor = 0;
    EXPECT_EQ(Titles(ChartDataColumns(f, &factor)), c.titles);
    EXPECT_EQ(factor, c.factor);
  }
}

TEST(ChartDataRows, BarAndTickRows) {
  ChartDataFormat f;
  f.divisor = 100;
  f.decimals = 2;
  f.flags = 0x02;
  // Built from the local start of the day, so the expected 09:30:05 holds in whatever time zone
  // the test runs.
  const int32_t t = static_cast<int32_t>(LocalDateStart(20260105)) + 9 * 3600 + 30 * 60 + 5;
  std::vector<CString> cells;
  FormatBarRow(ST_KLine{t, 350012, 351000, 349900, 350500, 0, 4200}, f, &cells);
  EXPECT_EQ(Texts(cells), (std::vector<std::string>{"2026-01-05", "3500.12", "3510.00", "3499.00", "3505.00", kEmptyValueText, "4200"}))
      << "no time column for a day chart; a volume of 0 is the empty mark";
  f.period = PERIOD_MIN5;
  FormatBarRow(ST_KLine{t, 1, 2, 3, 4, 5, 6}, f, &cells);
  EXPECT_EQ(Texts(cells)[1], "09:30:05");

  f.mode = CHART_DATA_TICKS;
  // With flag 0x02 the second field reads as the day's change in holding and the last as the
  // holding. Opened and closed come from the volume 10 and the change 4: (10 + 4) / 2 = 7 and (10
  // - 4) / 2 = 3.
  ST_TickRec tick{t, 120, 900, 4, 0, 'B', 350000, 10, 50000};
  FormatTickRow(tick, f, &cells);
  EXPECT_EQ(Texts(cells), (std::vector<std::string>{"01-05 09:30:05", "3500.00", "10", "S", "900", "空头开仓", "50000", "120", "4", "7",
                                                    "3"}))
      << "a stored 'B' shows S and reads with the side mark '-'";
  // As a 24-bit number -12 is 0xFFFFF4, so the high byte has to be 0xFF. Opened would be (10 - 12)
  // / 2 = -1 and shows the empty mark instead; closed is (10 + 12) / 2 = 11.
  tick.oiChange = -12;
  tick.oiChangeHigh = 0xFF;
  tick.direction = 'S';
  FormatTickRow(tick, f, &cells);
  EXPECT_EQ(Texts(cells)[3], "B");
  EXPECT_EQ(Texts(cells)[5], "--------") << "more closed than traded";
  EXPECT_EQ(Texts(cells)[8], "-12");
  EXPECT_EQ(Texts(cells)[9], kEmptyValueText) << "opened: no less than 0";
  EXPECT_EQ(Texts(cells)[10], "11");
  f.flags = 0x04;
  // With flag 0x04 the same two fields are prices, the bid 349900 and the ask 350100, and go
  // through the divisor. A direction of '-' leaves the side blank.
  FormatTickRow(ST_TickRec{t, 349900, 900, 0, 0, '-', 350000, 10, 350100}, f, &cells);
  EXPECT_EQ(Texts(cells), (std::vector<std::string>{"01-05 09:30:05", "3500.00", "10", "", "900", "3499.00", "3501.00"}));
}

// Names come with a size in bytes, two for each Chinese character, and no reliance on a
// terminator. A market without a known prefix is written as its hex code, so '7' becomes 37.
// Separators, colons and control characters turn into an underscore, a two-byte character with a
// separator as its trail byte turns into one underscore as a whole, and a name of just two dots
// leaves nothing.
TEST(ChartDataRows, TheExportNameKeepsToItsFolder) {
  struct Case {
    uint8_t market;
    const char* code;
    const char* name;
    size_t size;
    const char* file;
  } cases[] = {
      {0x11, "600000", "浦发银行", 8, "sh_600000_浦发银行.txt"},
      {0x21, "000001", "平安银行", 8, "sz_000001_平安银行.txt"},
      {'0', "CU2609", "沪铜2609", 8, "shfe_CU2609_沪铜2609.txt"},
      {'7', "ABC123", "x", 1, "37_ABC123_x.txt"},
      {'0', "CU2609", "../../ev", 8, "shfe_CU2609_.._.._ev.txt"},
      {'0', "CU/../", "a\x01" "b\\c:", 6, "shfe_CU_..__a_b_c_.txt"},
      {'0', "CU2609", "沪铜\xB5", 5, "shfe_CU2609_沪铜.txt"},  // cut after a lead byte
      {'0', "CU2609", "\x81\x5C" "x", 3, "shfe_CU2609__x.txt"},  // a trail byte that is a separator
      {'0', "CU2609", "..", 2, "shfe_CU2609_.txt"},
  };
  for (const Case& c : cases) {
    ST_ContractKey key{};
    key.market = c.market;
    std::memcpy(key.code, c.code, 6);
    EXPECT_EQ(ExportFileName(key, c.name, c.size), c.file);
  }
}

TEST(ChartDataRows, TheExportWritesTheNewestHundredBars) {
  ChartDataFormat f;
  const int32_t day = static_cast<int32_t>(LocalDateStart(20250102));
  // One count below the limit of 100 and one above it: 40 bars give 40 lines, 500 give 100.
  for (int n : {40, 500}) {
    std::vector<ST_KLine> bars;
    for (int i = 0; i < n; ++i) bars.push_back({day + i * 86400, 10, 12, 9, 11, 100 + i, 0});
    const std::string text = ExportBarLines(bars.data(), n, f);
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), static_cast<size_t>(std::min(n, 100)));
    // Volumes count up from 100, so the last line must end in 139 or 599. The lines end in \r\n
    // and getline removes only the \n, which leaves the \r in the expected tail.
    const std::string tail = "\t10\t12\t9\t11\t" + std::to_string(100 + n - 1) + "\r";
    ASSERT_GT(lines.back().size(), tail.size());
    EXPECT_EQ(lines.back().substr(lines.back().size() - tail.size()), tail) << "the newest bar last";
  }
  std::vector<ST_KLine> early = {{-100, 1, 1, 1, 1, 1, 0}, {day, 1, 1, 1, 1, 1, 0}};
  f.period = PERIOD_MIN1;
  f.flags = 0x02;
  early[1].extra = 77;
  EXPECT_EQ(ExportBarLines(early.data(), 2, f), "2025-01-02\t00:00:00\t1\t1\t1\t1\t1\t77\r\n") << "a time before 1970 is skipped";
}

// Gives the dialog tests an application, the loaded resources, one contract in the global code
// table and a temporary folder for the export.
class ChartDataDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = std::make_unique<CWinApp>("test");
    LoadResources();
    code_ = {};
    code_.market = 0x11;
    std::memcpy(code_.code, "600000", 6);
    std::memcpy(code_.name, "浦发银行", 8);
    code_.attr = 100;
    g_pZqCodes = &code_;
    g_nZqCodes = 1;
    key_ = {0x11, {'6', '0', '0', '0', '0', '0'}, 0, 0};
  }
  void TearDown() override {
    // The answerer captures locals of the test body by reference, and those are gone by now, so it
    // is removed before the remaining messages are pumped. The application goes last because the
    // pumping comes before it.
    SetAnswerer(nullptr);
    g_pZqCodes = nullptr;
    g_nZqCodes = 0;
    PumpMessages();
    app_.reset();
  }
  std::unique_ptr<CWinApp> app_;
  ST_CodeRec code_{};
  ST_ContractKey key_{};
  TempDir dir_{"chart_data_"};
};

TEST_F(ChartDataDialog, ItListsTheBarsExportsThemWholeAndTicksFollow) {
  CTechTu chart(nullptr, &key_, PERIOD_DAY, 0, 0);
  const int32_t day = static_cast<int32_t>(LocalDateStart(20250102));
  std::vector<ST_KLine> bars;
  for (int i = 0; i < 150; ++i) bars.push_back({day + i * 86400, 1000, 1200, 900, 1100, 10 + i, 0});
  chart.AddBars(bars.data(), 150, nullptr);
  ASSERT_EQ(chart.m_nBarCount, 150);
  const std::string file = dir_.File("out.txt");
  std::vector<std::string> asked;
  // Stands in for the user. The command opens the dialog, which arrives here first; OnSave then
  // asks for a file name and re-enters this same function, so the caption is recorded before the
  // proposed name.
  SetAnswerer([&](const AnswerRequest& r) {
    if (r.kind == AnswerKind::kSaveFile) {
      // The proposed name is kept for the check before it is replaced by a file in the temporary
      // folder.
      asked.emplace_back(*r.fileName);
      *r.fileName = file.c_str();
      return IDOK;
    }
    if (r.kind != AnswerKind::kDialog) return IDOK;
    auto* dlg = dynamic_cast<CChartDataDlg*>(r.dialog);
    if (dlg == nullptr) return IDCANCEL;
    CString caption;
    dlg->GetWindowText(caption);
    asked.emplace_back(caption);
    EXPECT_EQ(dlg->List()->GetItemCount(), 150);
    EXPECT_EQ(dlg->List()->GetColumnCount(), 6);
    char close[32];
    // Formatted with the chart's own divisor and decimals, so the check follows whatever scale the
    // chart took for this contract.
    FormatValue(1100, chart.m_nPriceDivisor, chart.m_nDecimals, close, sizeof close);
    EXPECT_EQ(std::string(dlg->List()->GetItemText(149, 4)), close);
    // Older bars merged while the dialog runs move the chart's bars: the export reads them through
    // the chart, not where they were when it opened.
    const ST_KLine older{day - 86400, 1000, 1200, 900, 1300, 999, 0};
    chart.AddBars(&older, 1, nullptr);
    dlg->OnSave();
    return IDCANCEL;
  });
  g_strDataDir = dir_.Path().c_str();
  chart.OnChartCommand(35322, nullptr);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], "查看图表数据");
  EXPECT_EQ(asked[1], dir_.Path().string() + "/sh_600000_浦发银行.txt");
  EXPECT_EQ(chart.m_pDataViewer, nullptr);
  std::ifstream in(file, std::ios::binary);
  std::stringstream read;
  read << in.rdbuf();
  const std::string text = read.str();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 100);
  EXPECT_EQ(chart.m_nBarCount, 151);
  // The merged chart holds 151 bars, so the newest hundred start at index 51. The older bar sits
  // at index 0, which makes that the original bar 50 with volume 10 + 50 = 60; the older bar's 999
  // must not appear.
  EXPECT_NE(text.find("\t60\r\n"), std::string::npos) << "the hundredth bar from the end of all 151";
  EXPECT_EQ(text.find("\t999\r\n"), std::string::npos);
}

// Ticks added while the dialog is open must show in its list, and deleting the chart must clear
// the dialog's pointer to it.
TEST_F(ChartDataDialog, TheDialogClosesWhenItsChartGoesAndTicksFollowWhileOpen) {
  auto chart = std::make_unique<CQhTickTu>(nullptr, &key_, 0, PERIOD_TICK);
  bool listed = false;
  SetAnswerer([&](const AnswerRequest& r) {
    auto* dlg = r.kind == AnswerKind::kDialog ? dynamic_cast<CChartDataDlg*>(r.dialog) : nullptr;
    if (dlg == nullptr) return IDCANCEL;
    const ST_TickRec ticks[2] = {{1767600000, 0, 10, 0, 0, 'B', 1000, 10, 0}, {1767600060, 0, 20, 0, 0, 'S', 1001, 10, 0}};
    chart->AddTicks(ticks, 2, nullptr);
    // The second tick is stored with 'S' and therefore shows B in the side column. The result goes
    // into a flag that starts false, so a dialog that never opened fails too.
    listed = dlg->List()->GetItemCount() == 2 && std::string(dlg->List()->GetItemText(1, 3)) == "B";
    // The chart is deleted while its own OpenDataViewer is still running, so that method must not
    // touch the chart once the dialog returns.
    chart.reset();
    EXPECT_EQ(dlg->Chart(), nullptr);
    return IDCANCEL;
  });
  // After the call this pointer dangles; the checks below use only the flag and the emptied
  // unique_ptr.
  CQhTickTu* raw = chart.get();
  raw->OpenDataViewer(nullptr);
  EXPECT_TRUE(listed);
  EXPECT_EQ(chart, nullptr);
}

}  // namespace
