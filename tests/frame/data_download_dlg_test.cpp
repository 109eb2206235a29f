// The data-download settings dialog: dates as typed, the request's bytes, the stock list search,
// the saved lists and what OK sends.
#include <gtest/gtest.h>

#include <QWidget>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/code_tables.h"
#include "core/common_utils.h"
#include "frame/data_download_dlg.h"
#include "frame/download_request.h"
#include "platform/ui/answerer.h"
#include "platform/ui/controls.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/wnd_p.h"
#include "res/download_ids.h"
#include "tests/support/temp_dir.h"

namespace {

// Checks the download settings from the plain functions up to the whole dialog. The first tests
// call date parsing, block building and the list search directly with tables of cases. The fixture
// then points the global code and market tables at a few made-up records and the application
// directory at a temporary one. An answerer callback plays the user inside DoModal: it fills in
// the controls, presses a button and records message boxes. After the dialog ends, the tests
// compare its request bytes and the saved settings file.
TEST(DownloadDates, ParseAndRange) {
  struct Parse {
    const char* text;
    int32_t ymd;
  } parses[] = {
      {"2026/12/27", 20261227}, {"1990/1/1", 19900101}, {"1989/12/31", 19800101}, {"2026/13/01", 19800101},
      {"2026/00/10", 19800101}, {"2026/02/32", 19800101}, {"2026/02/00", 19800101}, {"", 19800101},
      {"2026-01-01", 19800101}, {"abc", 19800101},       {"99999/1/1", 19800101},
  };
  // Text that is no valid date gives 19800101 and not an error. That covers years before 1990,
  // month 0 or 13, day 0 or 32, other separators and empty text.
  for (const Parse& p : parses) EXPECT_EQ(ParseDateYmd(p.text), p.ymd) << p.text;

  struct Range {
    const char* start;
    const char* end;
    int valid;
  } ranges[] = {
      {"2026/01/01", "2026/12/27", 1}, {"2026/12/27", "2026/12/27", 1}, {"2026/12/28", "2026/12/28", 0},
      {"2026/06/01", "2026/05/31", 0}, {"1985/01/01", "2026/01/01", 1}, {"2026/01/01", "1985/01/01", 0},
      {"2026/01/01", "2027/01/01", 0},
  };
  // The last argument stands in for today: an end on 2026/12/27 passes and one a day later fails.
  // A 1985 start passes but a 1985 end fails, which fits early dates being read as 19800101,
  // before any start in 2026.
  for (const Range& r : ranges) EXPECT_EQ(IsDateRangeValid(r.start, r.end, 20261227), r.valid) << r.start << " " << r.end;

  struct Step {
    int y, m, d, days;
    int ey, em, ed;
  } steps[] = {
      {2026, 1, 1, -1, 2025, 12, 31}, {2026, 1, 15, -1, 2026, 1, 14}, {2024, 2, 28, 1, 2024, 2, 29},
      {2026, 12, 31, 1, 2027, 1, 1},  {1900, 3, 5, 1, 2026, 3, 6},    {2026, 13, 5, 1, 2026, 12, 6},
      {2026, 3, 0, -1, 2026, 3, 26},
  };
  for (const Step& s : steps) {
    int y = s.y, m = s.m, d = s.d;
    // A field out of range is replaced by today's before the step. With today 20261227, year 1900
    // becomes 2026, month 13 becomes 12, and day 0 becomes 27, which one step back makes 26.
    StepDateFields(&y, &m, &d, s.days, 20261227);
    EXPECT_EQ(y * 10000 + m * 100 + d, s.ey * 10000 + s.em * 100 + s.ed) << s.y << "/" << s.m << "/" << s.d;
  }
}

// Reads low byte first, so FF DF gives 0xDFFF. There is no bounds check; callers must have
// asserted the size before.
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
// The upper half is widened before the shift, so a set top bit does not overflow a signed int.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) { return U16(b, at) | static_cast<uint32_t>(U16(b, at + 2)) << 16; }

TEST(DownloadRequest, BlocksAndTheRequestByteForByte) {
  const std::vector<uint8_t> kline =
      BuildContentBlock(DOWNLOAD_KIND_FIVE_MINUTE, 20260101, 20261227, {{0x11, {}}, {0x13, {'0', '0', '0', '0', '0', '1'}}});
  // Kind, start and end come first, low byte first: 05 25 35 01 is 0x01352505, which is 20260101.
  // Then follow the key count and 7 bytes per key, the market and six code characters. An empty
  // code is written as six zeros.
  const std::vector<uint8_t> expectBlock = {0x30, 0x01, 0x05, 0x25, 0x35, 0x01, 0x6B, 0x29, 0x35, 0x01, 0x02, 0x00,
                                            0x11, 0,    0,    0,    0,    0,    0,    0x13, '0',  '0',  '0',  '0',
                                            '0',  '1'};
  EXPECT_EQ(kline, expectBlock);
  const std::vector<uint8_t> f10 = BuildContentBlock(DOWNLOAD_KIND_F10, 20261227, 20261227, {{0x11, {'6', '0', '0', '0', '0', '0'}}});
  // 12 bytes of block header and one 7-byte key.
  ASSERT_EQ(f10.size(), 19u);

  struct Case {
    const char* name;
    bool hasKline, day, five, hasF10;
    std::vector<uint16_t> kinds;
  } cases[] = {
      {"nothing", false, true, true, false, {}},
      {"bars but neither period", true, false, false, false, {}},
      {"bars but neither period, and f10", true, false, false, true, {0x305}},
      {"both periods and f10", true, true, true, true, {0x110, 0x130, 0x305}},
      {"five only", true, false, true, false, {0x130}},
      {"periods checked, no keys", false, true, true, true, {0x305}},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> req =
        BuildDownloadRequest(c.hasKline ? kline : std::vector<uint8_t>{}, c.day, c.five, c.hasF10 ? f10 : std::vector<uint8_t>{});
    if (c.kinds.empty()) {
      // With no block to send, the request is empty and not a header with count 0.
      EXPECT_TRUE(req.empty()) << c.name;
      continue;
    }
    ASSERT_GE(req.size(), 10u) << c.name;
    EXPECT_EQ(U16(req, 0), 0xDFFF) << c.name;
    EXPECT_EQ(U16(req, 2), 0x4000) << c.name;
    EXPECT_EQ(U32(req, 4), 0u) << c.name;
    ASSERT_EQ(U16(req, 8), c.kinds.size()) << c.name;
    size_t at = 10;
    for (uint16_t kind : c.kinds) {
      // Both bar periods are sent from the same source block, once per period, with only the kind
      // rewritten. For "both periods and f10" the offset runs 10, 36, 62 and ends at 81.
      const std::vector<uint8_t>& source = kind == 0x305 ? f10 : kline;
      ASSERT_LE(at + source.size(), req.size()) << c.name;
      EXPECT_EQ(U16(req, at), kind) << c.name;
      // The comparison starts after the two kind bytes, since the source block's own kind may
      // differ from the one sent.
      EXPECT_TRUE(std::equal(source.begin() + 2, source.end(), req.begin() + static_cast<long>(at) + 2)) << c.name;
      at += source.size();
    }
    // Nothing may follow the last block.
    EXPECT_EQ(at, req.size()) << c.name;
  }
}

TEST(DownloadSearch, SelectsTheEqualOrTheNextEntry) {
  std::vector<CString> codes;
  for (int i = 0; i < 35; ++i) {
    CString s;
    s.Format("%06d\tname", 1000 + i * 7);  // 001000 ... 001238
    codes.push_back(s);
  }
  codes.push_back("600000\tpf");
  codes.push_back("600036\tzs");
  // The search takes a function that returns the entry at an index, so it can be tested on a
  // vector without a list box.
  auto at = [&codes](int i) { return codes[static_cast<size_t>(i)]; };
  const int n = static_cast<int>(codes.size());
  struct Case {
    const char* typed;
    int index;
  } byCode[] = {
      {"", -1},           {"000", 0},        {"001000", 0},   {"001007", 1},  {"001008", 2},
      {"001140", 20},     {"001141", 21},    {"001238", 34},  {"6", 35},      {"600036", 36},
      {"600037", 36},     {"9", 36},         {"00123", 33},
  };
  // Entries are sorted, and the search gives the first one not below the typed text, or the last
  // if none is. "001141" falls between 001140 (20) and 001147 (21) and gives 21; "00123" sorts
  // after 001224 and before 001231 and gives 33; "9" is past the end and gives 36.
  for (const Case& c : byCode) EXPECT_EQ(FindDownloadSearchEntry(n, at, c.typed, true), c.index) << c.typed;
  EXPECT_EQ(FindDownloadSearchEntry(0, at, "6", true), -1);

  // "6" padded is "6     ", below every 6xxxxx code: the first code from 6 on.
  std::vector<CString> abbr = {"GSYH\tgs", "PAYH\tpa", "PF  \tpf", "ZSYH\tzs"};
  auto abbrAt = [&abbr](int i) { return abbr[static_cast<size_t>(i)]; };
  struct Case abbrs[] = {{"pf", 2}, {"PAY", 1}, {"payh", 1}, {"zz", 3}, {"a", 0}};
  // Abbreviations match whatever the case typed. "PAY" stops at PAYH, the next entry, and "zz" at
  // the last one.
  for (const Case& c : abbrs) EXPECT_EQ(FindDownloadSearchEntry(4, abbrAt, c.typed, false), c.index) << c.typed;
}

// The code must have at least six characters, since six are copied unchecked. Name and
// abbreviation are cut to their fields and have no terminator when they fill them.
ST_CodeRec Rec(uint8_t market, const char* code, const char* name, const char* abbr) {
  ST_CodeRec r{};
  r.market = market;
  std::memcpy(r.code, code, 6);
  std::memcpy(r.name, name, std::min(std::strlen(name), sizeof r.name));
  std::memcpy(r.abbr, abbr, std::min(std::strlen(abbr), sizeof r.abbr));
  return r;
}

ST_QhMarket Market(uint8_t byte, const char* name) {
  ST_QhMarket m{};
  m.data[0] = byte;
  std::memcpy(m.data + 1, name, std::min<size_t>(std::strlen(name), 8));
  return m;
}

// Holds the records behind the global tables, the temporary application directory and the messages
// seen. The globals are put back in TearDown because they must not point into a fixture that is
// gone.
class DataDownloadDlg : public ::testing::Test {
 protected:
  void SetUp() override {
    savedDir_ = g_strAppDir;
    g_strAppDir = (dir_.Path().string() + "/").c_str();
    // Code 000001 occurs twice, as an index in market 0x10 and as a stock in 0x13, so a lookup by
    // code alone could pick the wrong one.
    codes_ = {Rec(0x10, "000001", "上证指数", "SZZS"), Rec(0x11, "600000", "浦发银行", "PFYH"),
              Rec(0x13, "000001", "平安银行", "PAYH"), Rec(0x12, "900901", "B股一号", "BGYH"),
              Rec(0x13, "000002", "万科A", "WKA")};
    markets_ = {Market(0x11, "上海A股"), Market(0x13, "深圳A股")};
    // The globals point into the vectors, so a test must not add to codes_ or markets_ after this.
    g_pZqCodes = codes_.data();
    g_nZqCodes = static_cast<int32_t>(codes_.size());
    g_pQhMarkets = markets_.data();
    g_nQhMarkets = static_cast<int32_t>(markets_.size());
  }
  void TearDown() override {
    SetAnswerer(nullptr);
    g_pZqCodes = nullptr;
    g_nZqCodes = 0;
    g_pQhMarkets = nullptr;
    g_nQhMarkets = 0;
    g_strAppDir = savedDir_;
  }
  void WriteCfg(const std::string& text) { std::ofstream(dir_.File("viDadevi.cfg"), std::ios::binary) << text; }
  std::string ReadCfg() const {
    std::ifstream in(dir_.File("viDadevi.cfg"), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Opens the dialog, lets act work on it and presses the button; message boxes are recorded.
  int Run(CDataDownloadDlg& dlg, const std::function<void(CDataDownloadDlg&)>& act, int button = IDOK) {
    // Message boxes are recorded and answered with OK, even while act is running. A dialog other
    // than dlg is cancelled.
    SetAnswerer([&](const AnswerRequest& r) {
      if (r.kind == AnswerKind::kMessageBox) {
        messages_.push_back(std::string(r.text));
        return IDOK;
      }
      if (r.dialog != &dlg) return IDCANCEL;
      // act runs once. If the dialog refuses the button and asks again, it gets IDCANCEL, so a
      // failing test ends and does not loop. acted_ is never reset, which allows one Run per test.
      if (!acted_) {
        acted_ = true;
        act(dlg);
        return button;
      }
      return IDCANCEL;
    });
    return static_cast<int>(dlg.DoModal());
  }
  static CListBox* List(CWnd* w, UINT id) { return static_cast<CListBox*>(w->GetDlgItem(static_cast<int>(id))); }
  static std::vector<std::string> Entries(CListBox* list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->GetCount(); ++i) {
      CString s;
      list->GetText(i, s);
      out.push_back(std::string(s));
    }
    return out;
  }

  TempDir dir_{"download-"};
  CString savedDir_;
  std::vector<ST_CodeRec> codes_;
  std::vector<ST_QhMarket> markets_;
  std::vector<std::string> messages_;
  bool acted_ = false;
};

// Nothing chosen: OK ends the dialog with no request.
TEST_F(DataDownloadDlg, NothingChosenEndsWithNoRequest) {
  WriteCfg("[Setup]\r\n");
  CDataDownloadDlg dlg;
  int selected = 0;
  EXPECT_EQ(Run(dlg, [&](CDataDownloadDlg& d) { selected = d.m_nSelectedTab; }), IDOK);
  EXPECT_EQ(selected, static_cast<int>(IDC_DL_TAB_KLINE));
  EXPECT_TRUE(dlg.Request().empty());
  EXPECT_TRUE(messages_.empty());
}

// The lists by abbreviation and by code, the added securities from the entry's own record, the
// duplicate, the saved lists and the request: both periods of page 1, then page 2 with today.
TEST_F(DataDownloadDlg, AddedSecuritiesAreSavedAndSentWithTheirOwnMarket) {
  // 600000 is already saved for the second page, so adding it there later must bring up the
  // duplicate message.
  WriteCfg("[Setup]\r\n[个股资料设置]\r\n浦发银行=600000\r\n");
  CDataDownloadDlg dlg;
  std::vector<std::string> byAbbr, byCode, chosenKline, chosenF10;
  Run(dlg, [&](CDataDownloadDlg& d) {
    CListBox* stocks = List(&d, IDC_DL_STOCKS);
    byAbbr = Entries(stocks);
    d.CheckRadioButton(IDC_DL_BY_ABBR, IDC_DL_BY_CODE, IDC_DL_BY_CODE);
    // CheckRadioButton only moves the mark; the click notification is what makes the dialog list
    // its entries by code.
    d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_DL_BY_CODE, BN_CLICKED), 0);
    byCode = Entries(stocks);
    // "000001" by code is the Shenzhen bank, never the Shanghai index of the same code.
    d.SetDlgItemText(IDC_DL_SEARCH, "000001");
    PumpMessages();
    // A failed ASSERT leaves only this lambda. The dialog is then still closed with OK and the
    // checks after Run go on.
    ASSERT_EQ(stocks->GetCurSel(), 0);
    d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_DL_STOCKS, LBN_DBLCLK), 0);
    d.SetDlgItemText(IDC_DL_SEARCH, "000001");
    // The second double click on the same stock must give a message and leave one entry in the
    // chosen list.
    d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_DL_STOCKS, LBN_DBLCLK), 0);
    CDownloadPage& kline = *d.m_pages[0];
    kline.CheckDlgButton(IDC_DP_USE_CHOSEN, 1);
    kline.CheckDlgButton(IDC_DP_DAY, 1);
    kline.CheckDlgButton(IDC_DP_FIVE_MINUTE, 1);
    // Index 1 is the second market, 0x13. It appears in the expected block as a key with an empty
    // code, ahead of the single stock.
    List(&kline, IDC_DP_CATEGORIES)->SetSel(1);
    chosenKline = Entries(List(&kline, IDC_DP_CHOSEN));
    d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_DL_TAB_F10, BN_CLICKED), 0);
    CDownloadPage& f10 = *d.m_pages[1];
    EXPECT_EQ(d.m_nVisiblePage, DOWNLOAD_PAGE_F10);
    EXPECT_TRUE(WidgetOf(f10.m_pStart.get())->isHidden());
    stocks->SetCurSel(2);  // 600000
    d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_DL_STOCKS, LBN_DBLCLK), 0);
    f10.CheckDlgButton(IDC_DP_USE_CHOSEN, 1);
    chosenF10 = Entries(List(&f10, IDC_DP_CHOSEN));
    // Only the year is changed; month and day keep today's values, which is why the expected start
    // is 20010000 + today % 10000.
    kline.m_pStart->SetDlgItemText(IDC_DE_YEAR, "2001");
  });
  EXPECT_EQ(byAbbr, (std::vector<std::string>{"BGYH\tB股一号", "PAYH\t平安银行", "PFYH\t浦发银行", "WKA \t万科A"}));
  EXPECT_EQ(byCode, (std::vector<std::string>{"000001\t平安银行", "000002\t万科A", "600000\t浦发银行"}));
  EXPECT_EQ(chosenKline, (std::vector<std::string>{"000001\t平安银行"}));
  EXPECT_EQ(chosenF10, (std::vector<std::string>{"600000\t浦发银行"}));
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_EQ(messages_[0], "平安银行已在用户自选股列表中");
  EXPECT_EQ(messages_[1], "浦发银行已在用户自选股列表中");

  const std::string cfg = ReadCfg();
  EXPECT_NE(cfg.find("[五分钟设置]\r\n平安银行=000001"), std::string::npos) << cfg;
  EXPECT_NE(cfg.find("[个股资料设置]\r\n浦发银行=600000"), std::string::npos) << cfg;

  const std::vector<uint8_t>& req = dlg.Request();
  ASSERT_GE(req.size(), 10u);
  EXPECT_EQ(U16(req, 0), 0xDFFF);
  ASSERT_EQ(U16(req, 8), 3);
  const int32_t today = TodayYmd();
  const std::vector<uint8_t> kline = BuildContentBlock(0x110, 20010000 + today % 10000, today,
                                                       {{0x13, {}}, {0x13, {'0', '0', '0', '0', '0', '1'}}});
  const std::vector<uint8_t> f10 = BuildContentBlock(0x305, today, today, {{0x11, {'6', '0', '0', '0', '0', '0'}}});
  std::vector<uint8_t> expect = {0xFF, 0xDF, 0x00, 0x40, 0, 0, 0, 0, 3, 0};
  expect.insert(expect.end(), kline.begin(), kline.end());
  expect.insert(expect.end(), kline.begin(), kline.end());
  // The second copy becomes the five-minute block: its kind's low byte turns from 0x10 to 0x30,
  // and the high byte 0x01 is the same for both. The block is 26 bytes long, so this is index 36.
  expect[10 + kline.size()] = 0x30;
  expect.insert(expect.end(), f10.begin(), f10.end());
  EXPECT_EQ(req, expect);
}

// A bad range keeps the dialog open with its message; a saved code that is gone stays listed but
// is not sent; a double click with no selection beeps only.
TEST_F(DataDownloadDlg, ABadRangeKeepsTheDialogOpenAndAGoneCodeIsDropped) {
  WriteCfg("[Setup]\r\n[五分钟设置]\r\n旧股=123456\r\n");
  CDataDownloadDlg dlg;
  int asked = 0;
  std::vector<std::string> chosen;
  // Run would cancel the second time the dialog asks. Here the first OK is refused for its dates,
  // and the second, with a corrected year, has to be accepted.
  SetAnswerer([&](const AnswerRequest& r) {
    if (r.kind == AnswerKind::kMessageBox) {
      messages_.push_back(std::string(r.text));
      return IDOK;
    }
    CDownloadPage& kline = *dlg.m_pages[0];
    if (asked++ == 0) {
      chosen = Entries(List(&kline, IDC_DP_CHOSEN));
      dlg.SetDlgItemText(IDC_DL_SEARCH, "");
      // -1 clears the selection, so the double click below has no entry to add.
      List(&dlg, IDC_DL_STOCKS)->SetCurSel(-1);
      dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_DL_STOCKS, LBN_DBLCLK), 0);
      kline.m_pStart->SetDlgItemText(IDC_DE_YEAR, "2030");
      return IDOK;
    }
    kline.m_pStart->SetDlgItemText(IDC_DE_YEAR, "2020");
    kline.CheckDlgButton(IDC_DP_USE_CHOSEN, 1);
    kline.CheckDlgButton(IDC_DP_DAY, 1);
    return IDOK;
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(chosen, (std::vector<std::string>{"123456\t旧股"}));
  // A single message, from the date check; the double click without a selection added none.
  EXPECT_EQ(messages_, (std::vector<std::string>{"输入的日期不对！"}));
  // The chosen code 123456 is not in the code table, so no market can be found for it, and no
  // category was selected either.
  EXPECT_TRUE(dlg.Request().empty()) << "the only key is gone";
  EXPECT_NE(ReadCfg().find("旧股=123456"), std::string::npos);
}

TEST_F(DataDownloadDlg, TheSpinStepsTheDayAndTheTabsSwitchThePages) {
  WriteCfg("[Setup]\r\n");
  CDataDownloadDlg dlg;
  std::vector<std::string> dates;
  Run(
      dlg,
      [&](CDataDownloadDlg& d) {
        CDateEntry& e = *d.m_pages[0]->m_pStart;
        e.SetDlgItemText(IDC_DE_YEAR, "2026");
        e.SetDlgItemText(IDC_DE_MONTH, "01");
        e.SetDlgItemText(IDC_DE_DAY, "01");
        NMUPDOWN nm{};
        nm.hdr.idFrom = IDC_DE_SPIN;
        nm.hdr.code = UDN_DELTAPOS;
        nm.hdr.hwndFrom = e.GetDlgItem(IDC_DE_SPIN)->m_hWnd;
        // One step down from 1 January has to carry through day, month and year, giving
        // 2025/12/31.
        nm.iDelta = -1;
        e.SendMessage(WM_NOTIFY, IDC_DE_SPIN, reinterpret_cast<LPARAM>(&nm));
        CString y, m, dd;
        e.GetDlgItemText(IDC_DE_YEAR, y);
        e.GetDlgItemText(IDC_DE_MONTH, m);
        e.GetDlgItemText(IDC_DE_DAY, dd);
        dates.push_back(std::string(y + "/" + m + "/" + dd));
        e.SetDlgItemText(IDC_DE_YEAR, "1850");
        e.SetDlgItemText(IDC_DE_MONTH, "99");
        e.SetDlgItemText(IDC_DE_DAY, "00");
        // Fields that form no date give 1 January 1970, local time. The comparison is a bool, so a
        // match is stored as "1".
        dates.push_back(std::to_string(e.GetDate() == [] {
          std::tm t{};
          t.tm_year = 70;
          t.tm_mon = 0;
          t.tm_mday = 1;
          // Lets mktime decide whether daylight saving applied on that day.
          t.tm_isdst = -1;
          return std::mktime(&t);
        }()));
        EXPECT_EQ(d.m_nVisiblePage, DOWNLOAD_PAGE_KLINE);
        // isHidden reports the widget's own state and not whether its parents are on screen, so
        // the check does not depend on the dialog really being displayed.
        EXPECT_FALSE(WidgetOf(d.m_pages[0].get())->isHidden());
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_DL_TAB_F10, BN_CLICKED), 0);
        EXPECT_TRUE(WidgetOf(d.m_pages[0].get())->isHidden());
        EXPECT_FALSE(WidgetOf(d.m_pages[1].get())->isHidden());
        EXPECT_EQ(d.m_nSelectedTab, static_cast<int>(IDC_DL_TAB_F10));
        // Switching pages also changes the tab widgets: entry 0 must now be hidden and entry 3
        // must not.
        EXPECT_TRUE(WidgetOf(d.m_tabs[0].get())->isHidden());
        EXPECT_FALSE(WidgetOf(d.m_tabs[3].get())->isHidden());
      },
      IDCANCEL);
  EXPECT_EQ(dates, (std::vector<std::string>{"2025/12/31", "1"}));
}

}  // namespace
