// The K-line page in the running frame against the simulated quote server: opened from a report
// row with 日线 chosen, fed by the server's bars and by pushes, asking for older bars at the start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "chart/kline_page_view.h"
#include "chart/tech_tu.h"
#include "chart/trend_page_view.h"
#include "core/code_tables.h"
#include "frame/main_frame.h"
#include "market/report_page_view.h"
#include "platform/ui/answerer.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/recording_dc.h"
#include "platform/ui/wm.h"
#include "formula/former_manager_dlg.h"
#include "res/former_ids.h"
#include "sim/market_packets.h"
#include "kline_probe.h"
#include "terminal_fixture.h"

namespace {

class KLineInFrame : public TerminalFixture {
 protected:
  void SetUp() override {
    TerminalFixture::SetUp();
    RegisterReportPage();
    RegisterChartPages();
    WriteWorkingFolder();
    WriteFile("viDadevi.cfg", ReadFile("viDadevi.cfg") + "[抬头]\n期货=7 42 3 8\n股票=7 42 3 8 43 9 4 5 6 10\n");
    // The shipped files, the colours among them, so that each indicator line has its own.
    CopyShippedFiles({"TblCol.cfg", "Menu.Cfg", "BlkIdSys.cfg", "InitColor.cfg", "default.clr", "JyTime.cfg", "NightTrade.cfg"});
    // What the build makes for a new working folder: the formula store and the default layout.
    CopyBuiltFiles({"former.idx", "former.con", "former.cfg", "DudPanhou.dat"});
    OpenFrame();
  }
  void TearDown() override {
    CloseMainFrame();
    SetPageViewClass(PAGE_REPORT, nullptr);
    SetPageViewClass(PAGE_KLINE, nullptr);
    SetPageViewClass(PAGE_QH_KLINE, nullptr);
    SetPageViewClass(PAGE_TREND, nullptr);
    g_nTrendDays = 1;
    TerminalFixture::TearDown();
  }
  UINT CommandOf(std::initializer_list<const char*> path) { return MenuCommandOf(frame_, path); }
  CTechAnalisysPageView* Chart() { return dynamic_cast<CTechAnalisysPageView*>(frame_->GetActiveView()); }
  // The frame at its test size with both code tables in.
  void OpenFrame() {
    frame_ = OpenDocument();
    ASSERT_NE(frame_, nullptr);
    frame_->MoveWindow(CRect(0, 0, 1200, 800), TRUE);
    ASSERT_TRUE(PumpMessagesUntil([] { return g_nZqCodes > 0 && g_nQhCodes > 0; }, kWaitMs));
  }
  // 日线 chosen on the 上证A股 report and Enter on its first row: the chart page, or null.
  CTechAnalisysPageView* OpenDayChartOfFirstRow() {
    frame_->SendMessage(WM_COMMAND, CommandOf({"行情报价", "沪深分类股", "上证A股"}), 0);
    auto* report = dynamic_cast<CReportPageView*>(frame_->GetActiveView());
    if (report == nullptr) return nullptr;
    report->SendMessage(WM_COMMAND, 32989, 0);
    report->SetSelectedRow(0);
    report->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
    if (!PumpMessagesUntil([this] { return Chart() != nullptr; }, kWaitMs)) return nullptr;
    return Chart();
  }

  // With SHUOHE_SHOT_DIR set, the page's picture goes there under the name.
  void KeepPicture(CTechAnalisysPageView* page, const char* name) {
    const char* shots = std::getenv("SHUOHE_SHOT_DIR");
    if (shots == nullptr) return;
    CRect client;
    page->GetClientRect(&client);
    CDC dc;
    CBitmap picture;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    ASSERT_TRUE(picture.CreateCompatibleBitmap(&dc, client.Width(), client.Height()));
    dc.SelectObject(&picture);
    dc.FillSolidRect(&client, RGB(0, 0, 0));
    page->DrawPanes(&dc, &client);
    EXPECT_TRUE(picture.SaveAsPng((std::string(shots) + "/" + name).c_str()));
  }

  CMainFrame* frame_ = nullptr;
};

}  // namespace

TEST_F(KLineInFrame, EnterOnAReportRowOpensTheDayChartWhoseBarsArrivePushesMoveAndLeftAsksOnce) {
  frame_->SendMessage(WM_COMMAND, CommandOf({"行情报价", "沪深分类股", "上证A股"}), 0);
  auto* report = dynamic_cast<CReportPageView*>(frame_->GetActiveView());
  ASSERT_NE(report, nullptr);
  report->SendMessage(WM_COMMAND, 32989, 0);  // 日线
  EXPECT_EQ(g_nKPeriod, 12);
  report->SetSelectedRow(0);
  const ST_BlkItem row = report->m_rows[0];
  report->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_TRUE(PumpMessagesUntil([this] { return Chart() != nullptr; }, kWaitMs));
  CTechAnalisysPageView* page = Chart();
  EXPECT_EQ(page->m_pageDesc.type, PAGE_KLINE);
  EXPECT_EQ(std::memcmp(&page->m_key, &row, 7), 0);
  ASSERT_NE(page->m_pChart, nullptr);
  const KLineProbe chart = ProbeKLine(page);
  EXPECT_EQ(chart.period, 12);
  EXPECT_EQ(chart.panes, 4) << "the shipped layout: MA, VOL, MACD and KDJ";
  EXPECT_TRUE(FindOpenInterestLine(page, 1).values.empty()) << "a stock has no open interest";
  // The information index goes first, then the first day request, through the frame.
  ASSERT_TRUE(PumpMessagesUntil([this] { return service_->Requests(0x0993) == 1; }, kWaitMs));
  EXPECT_EQ(service_->Requests(0x0B20), 1);
  const std::vector<uint16_t> order = service_->RequestOrder();
  const auto info = std::find(order.begin(), order.end(), 0x0B20);
  const auto bars = std::find(order.begin(), order.end(), 0x0993);
  EXPECT_LT(info - order.begin(), bars - order.begin());
  EXPECT_EQ(page->m_nReqTag % 2, 0) << "an even sequence";

  ASSERT_TRUE(PumpMessagesUntil([&] { return ProbeKLine(page).bars > 0; }, kWaitMs)) << "the server's bars";
  const KLineProbe filled = ProbeKLine(page);
  EXPECT_EQ(filled.bars, -page->m_req.count) << "as many as asked";

  // A pushed trade moves the last bar.
  const int32_t price = g_pZqHq[row.index].Word(8) + 7;
  service_->SetStockLastPrice(row.index, price);
  // Pushed to every client: the frame follows only the quotes it subscribed.
  const SimPacket push = EncodeEntriesPush(service_->Market(), {row.index}, {});
  for (int client : server_->LoggedInClients()) server_->Push(client, push.data(), push.size());
  ASSERT_TRUE(PumpMessagesUntil([&] { return ProbeKLine(page).lastClose == price; }, kWaitMs));
  EXPECT_EQ(ProbeKLine(page).bars, filled.bars) << "today's bar, not a new one";
  KeepPicture(page, "17-kline.png");

  // Left at the first bar asks for older bars once, however often it is pressed.
  CursorToFirstBar(page);
  page->SendMessage(WM_KEYDOWN, VK_LEFT, 0);
  page->SendMessage(WM_KEYDOWN, VK_LEFT, 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return ProbeKLine(page).bars > filled.bars; }, kWaitMs)) << "older bars came";
  EXPECT_EQ(service_->Requests(0x0990), 1);
  EXPECT_EQ(ProbeKLine(page).cursor, ProbeKLine(page).bars - filled.bars) << "the cursor stays on its bar";
}

// 分时走势 chosen (the period a fresh start has), Enter on a report row opens the trend page on the
// stock's session axis; F5 goes to the K-line page and back.
TEST_F(KLineInFrame, EnterOnAReportRowOpensTheTrendWhoseMinutesLieOnTheSessionAxisAndF5TogglesTheKLine) {
  frame_->SendMessage(WM_COMMAND, CommandOf({"行情报价", "沪深分类股", "上证A股"}), 0);
  auto* report = dynamic_cast<CReportPageView*>(frame_->GetActiveView());
  ASSERT_NE(report, nullptr);
  const UINT trend = CommandOf({"技术分析", "分时走势"});
  ASSERT_EQ(trend, 32978u);
  report->SendMessage(WM_COMMAND, trend, 0);
  EXPECT_EQ(g_nKPeriod, 1);
  report->SetSelectedRow(0);
  const ST_BlkItem row = report->m_rows[0];
  report->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_TRUE(PumpMessagesUntil([this] { return Chart() != nullptr; }, kWaitMs));
  CTechAnalisysPageView* page = Chart();
  EXPECT_EQ(page->m_pageDesc.type, PAGE_TREND);
  EXPECT_EQ(std::memcmp(&page->m_key, &row, 7), 0);
  const KLineProbe opened = ProbeKLine(page);
  EXPECT_EQ(opened.period, 5);
  EXPECT_EQ(opened.days, 1);
  EXPECT_EQ(opened.slotsPerDay, 240) << "the stock session of JyTime.cfg";
  EXPECT_EQ(PaneIndicators(page), (std::vector<std::string>{"FenShiTu", "VOLFS", "MACD"}));
  ASSERT_TRUE(PumpMessagesUntil([this] { return service_->Requests(0x0913) == 1; }, kWaitMs)) << "the first 1-minute request";
  ASSERT_TRUE(PumpMessagesUntil([&] { return ProbeKLine(page).bars > 0; }, kWaitMs)) << "the server's minutes";
  const KLineProbe filled = ProbeKLine(page);
  const int today = filled.bars - filled.firstShown;
  EXPECT_GT(today, 0);
  EXPECT_LE(today, filled.slotsPerDay) << "today's minutes on its slots, no more";
  KeepPicture(page, "27-trend.png");
  // The price pane keeps its trend line: MA into it is refused with a word to the user.
  std::vector<std::string> told;
  SetAnswerer([&told](const AnswerRequest& r) {
    told.emplace_back(static_cast<const char*>(r.text));
    return IDOK;
  });
  const POINT inPrice = PointInPane(page, 0);
  page->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(inPrice.x, inPrice.y));
  page->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(inPrice.x, inPrice.y));
  ASSERT_EQ(SelectedPane(page), 0);
  page->SendMessage(WM_COMMAND, 33030, 0);
  SetAnswerer(nullptr);
  EXPECT_EQ(told, std::vector<std::string>{"分时走势主图不能更换指标!"});
  EXPECT_EQ(PaneIndicators(page)[0], "FenShiTu");

  frame_->SendMessage(WM_KEYDOWN, VK_F5, 0);
  ASSERT_TRUE(PumpMessagesUntil([this] { return Chart() != nullptr && Chart()->m_pageDesc.type == PAGE_KLINE; }, kWaitMs));
  EXPECT_EQ(ProbeKLine(Chart()).days, 0);
  frame_->SendMessage(WM_KEYDOWN, VK_F5, 0);
  ASSERT_TRUE(PumpMessagesUntil([this] { return Chart() != nullptr && Chart()->m_pageDesc.type == PAGE_TREND; }, kWaitMs));
  EXPECT_EQ(ProbeKLine(Chart()).days, 1);

  // 最近3日 lays the server's last three days side by side on the session slots, past days whole;
  // the menu's check follows the day count, Down widens by a day, and off a trend the counts are grey.
  page = Chart();
  ASSERT_TRUE(PumpMessagesUntil([&] { return ProbeKLine(page).bars > 0; }, kWaitMs));
  auto state = [this](UINT id) {
    frame_->UpdateMenuBarNow();
    return frame_->GetMenu()->GetMenuState(id, MF_BYCOMMAND);
  };
  const UINT one = CommandOf({"技术分析", "当日分时图"});
  const UINT three = CommandOf({"技术分析", "最近3日"});
  ASSERT_EQ(one, 35342u);
  EXPECT_NE(state(one) & MF_CHECKED, 0u);
  page->SendMessage(WM_COMMAND, three, 0);
  EXPECT_EQ(g_nTrendDays, 3);
  ASSERT_TRUE(PumpMessagesUntil([&] { return page->m_pChart->m_nDaysLaidOut == 3; }, kWaitMs)) << "the older minutes asked for";
  const KLineProbe wide = ProbeKLine(page);
  EXPECT_EQ(wide.days, 3);
  EXPECT_EQ(page->m_pChart->m_nSlotsPerScreen, 3 * 240);
  EXPECT_GT(wide.bars - wide.firstShown, 2 * 240) << "two whole past days before today's minutes";
  EXPECT_LE(wide.bars - wide.firstShown, 3 * 240);
  for (int d = 0; d < 2; ++d) {
    const ST_KLine& open = page->m_pChart->m_pBars[wide.firstShown + d * 240];
    const ST_KLine& next = page->m_pChart->m_pBars[wide.firstShown + (d + 1) * 240];
    EXPECT_LT(open.time / 86400, next.time / 86400) << "day " << d << " ends before the next begins";
  }
  EXPECT_STREQ(static_cast<const char*>(page->m_pChart->m_strPeriodTitle), "3天分时");
  EXPECT_NE(state(three) & MF_CHECKED, 0u);
  EXPECT_EQ(state(one) & MF_CHECKED, 0u);
  page->SendMessage(WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(g_nTrendDays, 4);
  EXPECT_EQ(ProbeKLine(page).days, 4);
  page->SendMessage(WM_COMMAND, one, 0);
  EXPECT_EQ(page->m_pChart->m_nDaysLaidOut, 1);
  EXPECT_STREQ(static_cast<const char*>(page->m_pChart->m_strPeriodTitle), " 分时图");
  EXPECT_LE(ProbeKLine(page).bars - ProbeKLine(page).firstShown, 240) << "back to today alone";
  frame_->SendMessage(WM_KEYDOWN, VK_F5, 0);
  ASSERT_TRUE(PumpMessagesUntil([this] { return Chart() != nullptr && Chart()->m_pageDesc.type == PAGE_KLINE; }, kWaitMs));
  EXPECT_NE(state(three) & MF_GRAYED, 0u);
  frame_->SendMessage(WM_KEYDOWN, VK_F5, 0);
  ASSERT_TRUE(PumpMessagesUntil([this] { return Chart() != nullptr && Chart()->m_pageDesc.type == PAGE_TREND; }, kWaitMs));
  EXPECT_TRUE(PumpMessagesUntil([&] { return (state(three) & MF_GRAYED) == 0; }, kWaitMs))
      << "the trend takes the entries the K-line page left grey";
}

// A double click on a lower pane gives it the panes' whole height, a second gives the heights back.
TEST_F(KLineInFrame, ADoubleClickOnALowerPaneMaximisesItAndASecondRestoresTheHeights) {
  CTechAnalisysPageView* page = OpenDayChartOfFirstRow();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(PumpMessagesUntil([&] { return ProbeKLine(page).bars > 20; }, kWaitMs));
  std::vector<CRect> before;
  for (int i = 0; i < ProbeKLine(page).panes; ++i) before.push_back(PaneRect(page, i));
  ASSERT_EQ(before.size(), 4u);
  const POINT in = PointInPane(page, 2);
  page->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(in.x, in.y));
  page->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(in.x, in.y));
  ASSERT_EQ(SelectedPane(page), 2);
  page->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(in.x, in.y));
  EXPECT_EQ(PaneRect(page, 2), CRect(before[0].left, before[0].top, before[0].right, before[3].bottom));
  EXPECT_TRUE(PaneRect(page, 0).IsRectEmpty());
  EXPECT_TRUE(PaneRect(page, 3).IsRectEmpty());
  const POINT again = PointInPane(page, 2);
  page->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(again.x, again.y));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(PaneRect(page, i), before[static_cast<size_t>(i)]) << i;
}

// The layout is kept in the working folder when the frame closes and read when it opens.
TEST_F(KLineInFrame, APaneIndicatorChangedOnTheChartIsThereAgainAfterARestart) {
  const size_t shippedBytes = ReadFile("DudPanhou.dat").size();
  CTechAnalisysPageView* page = OpenDayChartOfFirstRow();
  ASSERT_NE(page, nullptr);
  const std::vector<std::string> shipped = PaneIndicators(page);
  ASSERT_EQ(shipped.size(), 4u);
  EXPECT_EQ(shipped[3], "KDJ");
  const POINT inKdj = PointInPane(page, 3);
  page->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(inKdj.x, inKdj.y));
  page->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(inKdj.x, inKdj.y));
  ASSERT_EQ(SelectedPane(page), 3) << "a click selects the pane";
  page->SendMessage(WM_COMMAND, 33030, 0);  // MA into the selected pane
  const std::vector<std::string> changed = PaneIndicators(page);
  ASSERT_EQ(changed.size(), 4u);
  EXPECT_EQ(changed[3], "MA");
  EXPECT_EQ(changed[0], shipped[0]);

  CloseMainFrame();
  ASSERT_EQ(g_pMainFrame, nullptr);
  EXPECT_GT(ReadFile("DudPanhou.dat").size(), shippedBytes) << "the chart's layout was written";
  OpenFrame();
  page = OpenDayChartOfFirstRow();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(PaneIndicators(page), changed);
}

// A futures contract's day chart draws its open interest in the volume pane, up to the live quote's.
TEST_F(KLineInFrame, AFuturesDayChartDrawsItsOpenInterestInTheVolumePane) {
  std::vector<int> stocks, contracts;
  QuoteService::DefaultFollowed(service_->Market(), &stocks, &contracts);
  const int contract = contracts.at(0);
  g_nKPeriod = 12;
  ST_PageDesc desc = FreshPageDesc();
  desc.type = PAGE_QH_KLINE;
  std::memcpy(&desc.key, &g_pQhCodes[contract], 7);
  desc.param = 12;
  ASSERT_EQ(frame_->GoToPage(&desc), 1);
  CTechAnalisysPageView* page = Chart();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->m_pageDesc.type, PAGE_QH_KLINE);
  ASSERT_TRUE(PumpMessagesUntil([&] { return ProbeKLine(page).bars > 0; }, kWaitMs)) << "the server's bars";
  ASSERT_TRUE(PumpMessagesUntil([&] { return service_->Requests(0x8993) == 1 && page->m_bAwaiting == 0; }, kWaitMs));
  ASSERT_EQ(PaneIndicators(page).size(), 4u);
  EXPECT_EQ(PaneIndicators(page)[1], "VOL");

  const OpenInterestLine oi = FindOpenInterestLine(page, 1);
  ASSERT_EQ(static_cast<int>(oi.values.size()), ProbeKLine(page).bars) << "the volume pane holds the open interest";
  EXPECT_EQ(oi.values.back(), static_cast<float>(g_pQhHq[contract].Word(QH_WORD_OPEN_INTEREST)));
  EXPECT_GT(*std::max_element(oi.values.begin(), oi.values.end()), *std::min_element(oi.values.begin(), oi.values.end()));

  CRect client;
  page->GetClientRect(&client);
  CRecordingDC dc;
  page->DrawPanes(&dc, &client);
  int drawn = 0;
  for (const DrawRecord& r : dc.Find(DrawOp::kPolyline)) {
    if (r.color != oi.colour) continue;
    const bool inside = std::all_of(r.points.begin(), r.points.end(), [&](const CPoint& p) {
      return p.x >= oi.plot.left && p.x <= oi.plot.right && p.y >= oi.plot.top && p.y <= oi.plot.bottom;
    });
    if (inside) drawn += static_cast<int>(r.points.size());
  }
  EXPECT_GT(drawn, 10) << "the line is drawn across the volume pane";
  KeepPicture(page, "17-futures-kline.png");
}

// A relative contract's chart is titled with the variety part of the name and the selector's mark,
// also for a name that starts with an ASCII letter.
TEST_F(KLineInFrame, AMainContractChartIsTitledWithItsVarietyWhenTheNameStartsWithALetter) {
  std::vector<int> stocks, contracts;
  QuoteService::DefaultFollowed(service_->Market(), &stocks, &contracts);
  const ST_CodeRec variety = g_pQhCodes[contracts.at(0)];
  for (int i = 0; i < g_nQhCodes; ++i)
    if (g_pQhCodes[i].market == variety.market && std::memcmp(g_pQhCodes[i].code, variety.code, 3) == 0)
      std::memcpy(g_pQhCodes[i].name, "T沪铜261", 8);
  g_nKPeriod = 12;
  ST_PageDesc desc = FreshPageDesc();
  desc.type = PAGE_QH_KLINE;
  std::memcpy(&desc.key, &variety, 7);
  desc.param = 12 | (7 << 8);  // the day chart of the variety's main contract
  ASSERT_EQ(frame_->GoToPage(&desc), 1);
  CTechAnalisysPageView* page = Chart();
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->m_pChart, nullptr);
  CRect client;
  page->GetClientRect(&client);
  CRecordingDC dc;
  page->DrawPanes(&dc, &client);
  const std::vector<CString> texts = dc.Texts();
  EXPECT_NE(std::find_if(texts.begin(), texts.end(), [](const CString& t) { return t.Find("T沪铜主力") >= 0; }), texts.end())
      << "the title strip names the variety";
}

// Before any period is chosen, a report row opens on the trend page, by Enter or a double click.
TEST_F(KLineInFrame, AFreshStartOpensAReportRowOnTheTrend) {
  g_nKPeriod = 1;  // the period of a fresh start
  const struct {
    const char* what;
    UINT message;
    WPARAM key;
  } ways[] = {{"Enter", WM_KEYDOWN, VK_RETURN}, {"double click", WM_LBUTTONDBLCLK, MK_LBUTTON}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.what);
    frame_->SendMessage(WM_COMMAND, CommandOf({"行情报价", "沪深分类股", "上证A股"}), 0);
    auto* report = dynamic_cast<CReportPageView*>(frame_->GetActiveView());
    ASSERT_NE(report, nullptr);
    report->SetSelectedRow(1);
    const ST_BlkItem row = report->m_rows[1];
    CRect cell;
    ASSERT_TRUE(report->m_pTable->GetCellRect(0, 1, &cell));
    const LPARAM at = way.message == WM_KEYDOWN ? 0 : MAKELPARAM(static_cast<WORD>(cell.left + 2), static_cast<WORD>(cell.top + 2));
    report->SendMessage(way.message, way.key, at);
    ASSERT_TRUE(PumpMessagesUntil([this] { return Chart() != nullptr; }, kWaitMs));
    EXPECT_EQ(Chart()->m_pageDesc.type, PAGE_TREND);
    EXPECT_EQ(std::memcmp(&Chart()->m_key, &row, 7), 0);
    EXPECT_EQ(ProbeKLine(Chart()).period, 5);
  }
}

// A double-click off the bars of a pane opens 参数设置 over its formula: a spin step redraws the pane
// at once; 参数设置,颜色设置 on the pane's context menu opens it too.
TEST_F(KLineInFrame, ADoubleClickOffTheBarsOpensTheParameterDialogAndThePaneFollowsItsSpin) {
  CTechAnalisysPageView* page = OpenDayChartOfFirstRow();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(PumpMessagesUntil([&] { return ProbeKLine(page).bars > 20; }, kWaitMs));
  ASSERT_EQ(PaneIndicators(page)[3], "KDJ");
  const POINT off = PointOffBars(page, 3);
  page->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(off.x, off.y));
  page->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(off.x, off.y));
  ASSERT_EQ(SelectedPane(page), 3);
  const std::vector<float> before = FirstLine(page, 3);
  std::vector<std::string> seen;
  bool followed = false;
  SetAnswerer([&](const AnswerRequest& r) {
    if (r.kind != AnswerKind::kDialog) return IDOK;
    CDialog& d = *r.dialog;
    CString caption, value;
    d.GetWindowText(caption);
    seen.push_back(static_cast<const char*>(caption));
    if (seen.size() == 1) {
      NMUPDOWN up{};
      up.hdr.idFrom = IDC_TECH_PARAM_SPIN_FIRST;
      up.hdr.code = UDN_DELTAPOS;
      up.iDelta = 1;
      d.SendMessage(WM_NOTIFY, IDC_TECH_PARAM_SPIN_FIRST, reinterpret_cast<LPARAM>(&up));
      d.GetDlgItemText(IDC_TECH_PARAM_VALUE_FIRST, value);
      seen.push_back(static_cast<const char*>(value));
      followed = FirstParam(page, 3) == 10.0f && FirstLine(page, 3) != before;
    }
    return IDOK;
  });
  page->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(off.x, off.y));
  EXPECT_TRUE(followed) << "the pane shows N = 10 while the dialog is open";
  EXPECT_EQ(FirstParam(page, 3), 10.0f);
  KeepPicture(page, "tech-param-pane.png");

  page->SendMessage(WM_COMMAND, 33093, 0);
  SetAnswerer(nullptr);
  EXPECT_EQ(seen, (std::vector<std::string>{"KDJ 参数设置,颜色设置,指标用法", "10", "KDJ 参数设置,颜色设置,指标用法"}));
}

// 专家指示 on a pane opens the formula chooser; the formula chosen takes the pane.
TEST_F(KLineInFrame, ExpertIndicatorChoosesAFormulaIntoTheSelectedPane) {
  CTechAnalisysPageView* page = OpenDayChartOfFirstRow();
  ASSERT_NE(page, nullptr);
  const POINT inKdj = PointInPane(page, 3);
  page->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(inKdj.x, inKdj.y));
  page->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(inKdj.x, inKdj.y));
  ASSERT_EQ(SelectedPane(page), 3);
  std::string caption;
  SetAnswerer([&](const AnswerRequest& r) {
    if (r.kind != AnswerKind::kDialog || r.dialog->m_nIDTemplate != IDD_FORMER_MANAGER) return IDCANCEL;
    auto& chooser = static_cast<CFormerManagerDlg&>(*r.dialog);
    CString text;
    chooser.GetWindowText(text);
    caption = static_cast<const char*>(text);
    for (uint8_t kind = 10; kind <= 30 && chooser.FindRow("RSI") < 0; ++kind) chooser.SelectCategory(kind);
    chooser.SelectRow(chooser.FindRow("RSI"));
    return IDOK;
  });
  page->SendMessage(WM_COMMAND, 33082, 0);
  SetAnswerer(nullptr);
  EXPECT_EQ(caption, "选择公式指标 ");
  EXPECT_EQ(PaneIndicators(page)[3], "RSI");
}
