// 盘后数据下载 in the running frame against the simulator: the dialog's request goes out, the
// window shows the transfer, and the day file, its weeks and months hold what the simulator's charts
// show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "chart/bar_records.h"
#include "chart/kline_page_view.h"
#include "chart/zive_store.h"
#include "core/code_tables.h"
#include "core/messages.h"
#include "core/page_types.h"
#include "frame/data_download_dlg.h"
#include "frame/download_dlg.h"
#include "platform/ui/controls.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_pump.h"
#include "res/download_ids.h"
#include "sim/bar_generator.h"
#include "sim/chart_service.h"
#include "sim/download_service.h"
#include "kline_probe.h"
#include "terminal_fixture.h"

namespace {

namespace fs = std::filesystem;

// The profile's data directory is data/, whose data/shase/ holds the Shanghai history files.
const std::string kStore = "data/data/shase/";

class DataDownloadInFrame : public TerminalFixture {
 protected:
  void SetUp() override {
    TerminalFixture::SetUp();
    WriteWorkingFolder();
    for (const char* f : {"day", "week", "month"}) fs::create_directories(dir_ + kStore + f);
    // What the build makes for a new working folder, so that a chart opened meanwhile has its panes.
    CopyBuiltFiles({"former.idx", "former.con", "former.cfg", "DudPanhou.dat"});
    frame_ = OpenDocument();
    ASSERT_NE(frame_, nullptr);
    frame_->MoveWindow(CRect(0, 0, 1200, 800), TRUE);
    ASSERT_TRUE(PumpMessagesUntil([] { return g_nZqCodes > 0; }, kWaitMs));
  }
  void TearDown() override {
    CloseMainFrame();
    TerminalFixture::TearDown();
  }
  CMainFrame* frame_ = nullptr;
};

// The dialog as a user fills it: the stock by code, 自选股 and 日线 from 1 December 2026.
void FillDialog(const AnswerRequest& r, const std::string& code) {
  auto* dlg = dynamic_cast<CDataDownloadDlg*>(r.dialog);
  if (dlg == nullptr) return;
  dlg->CheckRadioButton(IDC_DL_BY_ABBR, IDC_DL_BY_CODE, IDC_DL_BY_CODE);
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_DL_BY_CODE, BN_CLICKED), 0);
  dlg->SetDlgItemText(IDC_DL_SEARCH, code.c_str());
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_DL_STOCKS, LBN_DBLCLK), 0);
  CDownloadPage& kline = *dlg->m_pages[0];
  kline.CheckDlgButton(IDC_DP_USE_CHOSEN, 1);
  kline.CheckDlgButton(IDC_DP_DAY, 1);
  kline.m_pStart->SetDlgItemText(IDC_DE_YEAR, "2026");
  kline.m_pStart->SetDlgItemText(IDC_DE_MONTH, "12");
  kline.m_pStart->SetDlgItemText(IDC_DE_DAY, "01");
}

const ST_CodeRec* FirstShanghaiStock() {
  for (int32_t i = 0; i < g_nZqCodes; ++i)
    if (g_pZqCodes[i].market == 0x11) return &g_pZqCodes[i];
  return nullptr;
}

TEST_F(DataDownloadInFrame, TheDayFileHoldsTheSimulatorsBarsWithItsWeeksAndMonths) {
  const UINT command = MenuCommandOf(frame_, {"系统", "７．盘后数据下载"});
  ASSERT_EQ(command, ID_DATA_DOWNLOAD);
  const ST_CodeRec* stock = FirstShanghaiStock();
  ASSERT_NE(stock, nullptr);
  const std::string code(stock->code, 6);
  SetAnswerer([&](const AnswerRequest& r) {
    FillDialog(r, code);
    return IDOK;
  });
  frame_->SendMessage(WM_COMMAND, command, 0);
  SetAnswerer(nullptr);
  CFrameSession& session = frame_->Session();
  ASSERT_TRUE(PumpMessagesUntil([&] { return Exists(kStore + "month/" + code + ".mnt") && session.m_pDownloadDlg == nullptr; }, kWaitMs));
  EXPECT_EQ(session.m_pSendBlocker, nullptr);
  EXPECT_EQ(service_->Requests(0xDFFF), 1);

  // What the simulator's day chart shows of the stock from 1 December on, record for record.
  const CSimMarket market = service_->Market();
  int index = -1;
  for (size_t i = 0; i < market.Stocks().size() && index < 0; ++i)
    if (market.Stocks()[i].market == 0x11 && std::memcmp(market.Stocks()[i].code, stock->code, 6) == 0) index = static_cast<int>(i);
  ASSERT_GE(index, 0);
  std::vector<ST_KLine> bars = CSimChartService(serviceOptions_.seed).AllBars(market, false, index, 0x90);
  bars.erase(std::remove_if(bars.begin(), bars.end(), [](const ST_KLine& b) { return b.time < CSimBarGenerator::DayStart(20261201); }),
             bars.end());
  ASSERT_FALSE(bars.empty());
  const std::vector<uint8_t> expect = StockPackageRecords(bars, false);
  const std::string day = ReadFile(kStore + "day/" + code + ".day");
  EXPECT_EQ(std::vector<uint8_t>(day.begin(), day.end()), expect);
  EXPECT_TRUE(Exists(kStore + "week/" + code + ".wek"));
  EXPECT_TRUE(fs::is_empty(dir_ + "phtemp")) << "the packages were imported and deleted";

  // The simulator's dividend of the stock, dated on the middle day of its bars, in the ex-rights store.
  ASSERT_TRUE(SimPaysDividend(index)) << "the first Shanghai stock is one that pays";
  std::string data, indexFile;
  ASSERT_TRUE(ZiveStorePaths(0x11, data, indexFile));
  const ST_ZiveStore zive = ReadZiveStore(data, indexFile);
  ASSERT_EQ(zive.stocks.size(), 1u);
  EXPECT_EQ(std::string(zive.stocks[0].code, 6), code);
  ASSERT_EQ(zive.stocks[0].events.size(), 1u);
  ST_StkKLine middle;
  std::memcpy(&middle, expect.data() + bars.size() / 2 * sizeof middle, sizeof middle);
  const ST_ExRightsEvent event = zive.stocks[0].events[0].head;
  EXPECT_EQ(int32_t{event.date}, int32_t{middle.date});
  EXPECT_EQ(event.flags, EXRIGHTS_AFTER_CLOSE);
  CCmdUI item;
  item.m_nID = command;
  item.m_bEnabled = FALSE;
  ASSERT_TRUE(item.DoUpdate(frame_));
  EXPECT_TRUE(item.m_bEnabled);
}

// A stock's day chart open while the download imports its file: closing it writes its days back by
// time, so the imported days older than its own stay in the file.
TEST_F(DataDownloadInFrame, AnOpenChartKeepsTheDaysImportedBeforeItsOwn) {
  const ST_CodeRec* stock = FirstShanghaiStock();
  ASSERT_NE(stock, nullptr);
  const std::string code(stock->code, 6);
  const CSimMarket market = service_->Market();
  int index = -1;
  for (size_t i = 0; i < market.Stocks().size() && index < 0; ++i)
    if (market.Stocks()[i].market == 0x11 && std::memcmp(market.Stocks()[i].code, stock->code, 6) == 0) index = static_cast<int>(i);
  ASSERT_GE(index, 0);
  const std::vector<ST_KLine> all = CSimChartService(serviceOptions_.seed).AllBars(market, false, index, 0x90);
  auto between = [&](int32_t from, int32_t to) {
    std::vector<ST_KLine> out;
    for (const ST_KLine& b : all)
      if (b.time >= CSimBarGenerator::DayStart(from) && b.time < CSimBarGenerator::DayStart(to)) out.push_back(b);
    return out;
  };
  // The file the chart finds: the stock's days of 10 to 15 December.
  const std::vector<uint8_t> held = StockPackageRecords(between(20261210, 20261216), false);
  ASSERT_FALSE(held.empty());
  WriteFile(kStore + "day/" + code + ".day", std::string(held.begin(), held.end()));

  RegisterChartPages();
  ST_PageDesc desc = FreshPageDesc();
  desc.type = PAGE_KLINE;
  std::memcpy(&desc.key, stock, 7);
  desc.param = 12;
  ASSERT_EQ(frame_->GoToPage(&desc), 1);
  auto* page = dynamic_cast<CTechAnalisysPageView*>(frame_->GetActiveView());
  ASSERT_NE(page, nullptr);
  const int fileDays = static_cast<int>(held.size() / sizeof(ST_StkKLine));
  ASSERT_TRUE(PumpMessagesUntil([&] { return ProbeKLine(page).bars > fileDays; }, kWaitMs)) << "the server's days";

  // The download, from 1 October on, while the chart is open.
  SetAnswerer([&](const AnswerRequest& r) {
    FillDialog(r, code);
    if (auto* dlg = dynamic_cast<CDataDownloadDlg*>(r.dialog)) dlg->m_pages[0]->m_pStart->SetDlgItemText(IDC_DE_MONTH, "10");
    return IDOK;
  });
  frame_->SendMessage(WM_COMMAND, ID_DATA_DOWNLOAD, 0);
  SetAnswerer(nullptr);
  CFrameSession& session = frame_->Session();
  ASSERT_TRUE(PumpMessagesUntil([&] { return Exists(kStore + "month/" + code + ".mnt") && session.m_pDownloadDlg == nullptr; }, kWaitMs));
  CloseMainFrame();
  SetPageViewClass(PAGE_KLINE, nullptr);

  std::vector<int32_t> dates, want;
  const std::string day = ReadFile(kStore + "day/" + code + ".day");
  for (size_t at = 0; at + sizeof(ST_StkKLine) <= day.size(); at += sizeof(ST_StkKLine)) {
    int32_t d;
    std::memcpy(&d, day.data() + at, 4);
    dates.push_back(d);
  }
  const std::vector<uint8_t> imported = StockPackageRecords(between(20261001, 20300101), false);
  for (size_t at = 0; at + sizeof(ST_StkKLine) <= imported.size(); at += sizeof(ST_StkKLine)) {
    int32_t d;
    std::memcpy(&d, imported.data() + at, 4);
    want.push_back(d);
  }
  ASSERT_GT(want.size(), 40u);
  EXPECT_EQ(dates, want) << "every imported day stays, the chart's own among them";
}

// A server that never says it is done: the window stays, blocks the views' requests and greys the
// command; the first Cancel disconnects, the second closes it, and nothing is imported.
class DataDownloadStopped : public DataDownloadInFrame {
 protected:
  void SetUp() override {
    serviceOptions_.download.stopEarly = true;
    DataDownloadInFrame::SetUp();
  }
};

TEST_F(DataDownloadStopped, CancelTwiceClosesTheWindowAndImportsNothing) {
  const ST_CodeRec* stock = FirstShanghaiStock();
  ASSERT_NE(stock, nullptr);
  const std::string code(stock->code, 6);
  SetAnswerer([&](const AnswerRequest& r) {
    FillDialog(r, code);
    return IDOK;
  });
  frame_->SendMessage(WM_COMMAND, ID_DATA_DOWNLOAD, 0);
  SetAnswerer(nullptr);
  CFrameSession& session = frame_->Session();
  ASSERT_TRUE(PumpMessagesUntil([&] { return session.m_pDownloadDlg != nullptr && Exists("phtemp/ph1.tmp"); }, kWaitMs));
  EXPECT_EQ(session.m_pSendBlocker, session.m_pDownloadDlg);
  CCmdUI item;
  item.m_nID = ID_DATA_DOWNLOAD;
  ASSERT_TRUE(item.DoUpdate(frame_));
  EXPECT_FALSE(item.m_bEnabled);

  CDownloadDlg* window = session.m_pDownloadDlg;
  window->SendMessage(WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return !session.m_bConnected; }, kWaitMs));
  CString caption;
  window->GetDlgItemText(IDCANCEL, caption);
  EXPECT_EQ(std::string(caption), "关闭");
  window->SendMessage(WM_COMMAND, IDCANCEL, 0);
  PumpMessages();
  EXPECT_EQ(session.m_pDownloadDlg, nullptr);
  EXPECT_EQ(session.m_pSendBlocker, nullptr);
  EXPECT_FALSE(Exists(kStore + "day/" + code + ".day"));
}

// A close that comes while the import runs waits for it: the import ends after its block, and then
// the frame closes (it used to go from under the import, which went on in freed memory).
TEST_F(DataDownloadStopped, AFrameClosedDuringTheImportClosesAfterIt) {
  const ST_CodeRec* stock = FirstShanghaiStock();
  ASSERT_NE(stock, nullptr);
  const std::string code(stock->code, 6);
  SetAnswerer([&](const AnswerRequest& r) {
    FillDialog(r, code);
    return IDOK;
  });
  frame_->SendMessage(WM_COMMAND, ID_DATA_DOWNLOAD, 0);
  SetAnswerer(nullptr);
  CFrameSession& session = frame_->Session();
  ASSERT_TRUE(PumpMessagesUntil([&] { return session.m_pDownloadDlg != nullptr && Exists("phtemp/ph2.tmp"); }, kWaitMs));
  frame_->m_bCloseNoAsk = true;
  frame_->PostMessage(UM_DOWNLOAD_DONE);
  frame_->PostMessage(WM_CLOSE);
  frame_ = nullptr;
  ASSERT_TRUE(PumpMessagesUntil([] { return g_pMainFrame == nullptr; }, kWaitMs));
  EXPECT_TRUE(Exists(kStore + "day/" + code + ".day")) << "the block before the close was imported";
}

}  // namespace
