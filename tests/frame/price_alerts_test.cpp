#include "frame/price_alerts.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTreeWidget>

#include <cstring>
#include <string>
#include <vector>

#include "core/code_tables.h"
#include "core/frame_settings.h"
#include "core/price_alerts.h"
#include "core/push_subscription.h"
#include "core/quote_store.h"
#include "frame/main_frame.h"
#include "pages/blank_view.h"
#include "pages/code_search_dlg.h"
#include "pages/formatters.h"
#include "pages/page_desc.h"
#include "platform/ui/beep.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/wnd_p.h"
#include "res/alert_ids.h"
#include "sim/market_packets.h"
#include "terminal_fixture.h"

namespace {

// A page that shows the contract of its descriptor.
class CContractPage : public CBlankView {
  DECLARE_DYNCREATE(CContractPage)
 public:
  const ST_ContractKey* GetCurrentContract() override { return &m_pageDesc.key; }
};
IMPLEMENT_DYNCREATE(CContractPage, CBlankView)

std::vector<std::pair<DWORD, DWORD>> g_beeps;

class FrameAlerts : public TerminalFixture {
 protected:
  void SetUp() override {
    TerminalFixture::SetUp();
    SetPageViewClass(PAGE_TREND, RUNTIME_CLASS(CContractPage));
    SetBeepSink([](DWORD f, DWORD d) { g_beeps.emplace_back(f, d); });
    g_beeps.clear();
    WriteWorkingFolder();
  }
  void TearDown() override {
    CloseMainFrame();
    SetPageViewClass(PAGE_TREND, nullptr);
    SetBeepSink(nullptr);
    g_bPredictAlertOn = 0;
    g_predictAlerts.clear();
    g_bAlertsChanged = 0;
    TerminalFixture::TearDown();
  }
  // An applied packet that changes no quote: the observers run on what the test set.
  static void ApplyPacket() {
    static CSimMarket market{20261218, 20261218, 0};
    SimPacket empty = EncodeRandomPush(market, 0, 0, 1);
    ASSERT_TRUE(OnPushQuote(empty.data(), empty.size()));
  }
  static void SetLast(int zq, int32_t last) {
    g_pZqHq[zq].stamp = 1;
    g_pZqHq[zq].SetWord(8, last);
    g_pZqHq[zq].SetWord(9, 12345);
  }
};

}  // namespace

TEST_F(FrameAlerts, AnAlertSetInTheDialogFiresOnceInTheListWithABeep) {
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(PumpMessagesUntil(
      [this] { return g_nZqCodes > 10 && g_nQhCodes > 0 && service_->Requests(PKT_NEWS_CATCHUP) == 1; }, kWaitMs));
  int zq = 0;
  while (zq < g_nZqCodes && (g_pZqCodes[zq].market & 0x0F) == 0) ++zq;
  ASSERT_LT(zq, g_nZqCodes) << "a stock beyond the indices";
  ST_PageDesc page = FreshPageDesc();
  page.type = PAGE_TREND;
  std::memcpy(&page.key, &g_pZqCodes[zq], 7);
  page.key.index = zq;
  ASSERT_EQ(frame->GoToPage(&page), 1);

  int16_t decimals = 0;
  uint8_t flag = 0;
  ST_ContractKey key = page.key;
  const int32_t divisor = GetPriceUnit(&key, &decimals, &flag);
  auto text = [&](int32_t v) {
    char t[32];
    FormatValue(v, divisor, decimals, t, sizeof t);
    return std::string(t);
  };
  // Far above the simulated prices: a real push that lands while the test pumps re-arms the bound
  // and never reaches it.
  const int32_t upper = 9000 * divisor;
  std::vector<std::string> boxes;
  SetAnswerer([&](const AnswerRequest& r) {
    if (r.kind == AnswerKind::kMessageBox) boxes.emplace_back(static_cast<const char*>(r.text));
    if (r.kind == AnswerKind::kDialog && r.dialog->m_nIDTemplate == IDD_ALERT_PRICE)
      r.dialog->SetDlgItemText(IDC_ALERT_UPPER, text(upper).c_str());
    return IDOK;
  });

  // 预警设置 opens on the active page's contract; 预警价格 sets its upper price; OK with the switch
  // off asks to turn it on, and the switch subscribes the alert's contract.
  frame->SendMessage(WM_COMMAND, ID_ALERT_SETTINGS, 0);
  auto* dlg = dynamic_cast<CPredictAlertDlg*>(frame->m_pModeless[MODELESS_ALERT]);
  ASSERT_NE(dlg, nullptr);
  ASSERT_EQ(dlg->Copy().size(), 1u);
  EXPECT_EQ(dlg->SelectedRecord(), 0);
  dlg->SendMessage(WM_COMMAND, IDC_ALERT_SET_PRICE, 0);
  ASSERT_EQ(+dlg->Copy()[0].upper, upper);
  int subscriptions = service_->Requests(PKT_SUBSCRIBE);
  dlg->SendMessage(WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(PumpMessagesUntil(
      [&] { return frame->m_pModeless[MODELESS_ALERT] == nullptr && service_->Requests(PKT_SUBSCRIBE) > subscriptions; },
      kWaitMs));
  EXPECT_EQ(boxes, std::vector<std::string>{"预警开关未打开, 打开吗?"});
  EXPECT_EQ(g_bPredictAlertOn, 1);
  ASSERT_EQ(g_predictAlerts.size(), 1u);
  EXPECT_EQ(g_bAlertsChanged, 1);
  SimSubscription sub = service_->LastSubscription();
  ASSERT_EQ(sub.keys.size(), 1u);
  EXPECT_EQ(sub.keys[0].market, page.key.market);
  EXPECT_EQ(std::memcmp(sub.keys[0].rest, page.key.code, 6), 0);

  // Crossings: below, above (a row and a beep), above again (nothing), back below, above again.
  CPredictAlertListDlg* alerts = frame->AlertList();
  ASSERT_NE(alerts, nullptr);
  CListCtrl* rows = alerts->List();
  EXPECT_FALSE(alerts->IsWindowVisible());
  // Made hidden in the screen's bottom-right corner, its columns named.
  CRect place;
  alerts->GetWindowRect(&place);
  EXPECT_EQ(place.BottomRight(), CPoint(GetSystemMetrics(SM_CXSCREEN) - 2, GetSystemMetrics(SM_CYSCREEN) - 30));
  auto* hitsTree = qobject_cast<QTreeWidget*>(WidgetOf(rows));
  ASSERT_NE(hitsTree, nullptr);
  EXPECT_FALSE(hitsTree->isHeaderHidden());
  const char16_t* const titles[] = {u"名称", u"类型", u"时间", u"最新价", u"现手"};
  ASSERT_EQ(hitsTree->columnCount(), 5);
  for (int c = 0; c < 5; ++c) EXPECT_EQ(hitsTree->headerItem()->text(c), QString::fromUtf16(titles[c])) << c;
  const struct {
    int32_t last;
    int rows;
  } steps[] = {{upper - divisor, 0}, {upper + divisor, 1}, {upper + 2 * divisor, 1}, {upper - divisor, 1}, {upper, 2}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.last);
    SetLast(zq, step.last);
    ApplyPacket();
    EXPECT_EQ(rows->GetItemCount(), step.rows);
  }
  ASSERT_TRUE(PumpMessagesUntil([] { return g_beeps.size() >= 2; }, kWaitMs));
  EXPECT_EQ(g_beeps, (std::vector<std::pair<DWORD, DWORD>>{{330, 100}, {330, 100}}));
  EXPECT_TRUE(alerts->IsWindowVisible());
  EXPECT_EQ(std::string(rows->GetItemText(0, 1)), "价位上破");
  EXPECT_EQ(std::string(rows->GetItemText(0, 3)), text(upper + divisor));
  EXPECT_EQ(std::string(rows->GetItemText(1, 3)), text(upper));
  EXPECT_EQ(std::string(rows->GetItemText(1, 4)), "12345");
  EXPECT_EQ(rows->GetItemData(1), static_cast<DWORD_PTR>(CODE_ID_ZQ | zq)) << "the row keeps the packed code id";

  // Esc closes the list and is not the frame's: the wizard keeps its typed text.
  frame->m_nCodeLen = 3;
  std::memcpy(frame->m_szCodeInput, "600", 4);
  MSG esc{rows->GetSafeHwnd(), WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
  EXPECT_TRUE(static_cast<CWnd*>(alerts)->PreTranslateMessage(&esc));
  EXPECT_FALSE(alerts->IsWindowVisible());
  PumpMessages();
  EXPECT_EQ(frame->m_nCodeLen, 3);
  frame->SendMessage(WM_COMMAND, ID_ALERT_LIST, 0);
  EXPECT_TRUE(alerts->IsWindowVisible());
  EXPECT_TRUE(PumpMessagesUntil([rows] { return CWnd::GetFocus() == rows; }, kWaitMs)) << "预警列表 gives the list the keyboard";

  // The frame's other keys pass the list: F12 there runs the frame's F12 command, here the switch,
  // whose turning off hides the list, drops the contract from the subscription and checks nothing.
  g_nF12Command = ID_ALERT_SWITCH;
  MSG f12{rows->GetSafeHwnd(), WM_KEYDOWN, VK_F12, 0, 0, {}};
  EXPECT_TRUE(static_cast<CWnd*>(alerts)->PreTranslateMessage(&f12));
  EXPECT_TRUE(PumpMessagesUntil([] { return g_bPredictAlertOn == 0; }, kWaitMs));
  g_nF12Command = 0;
  EXPECT_FALSE(alerts->IsWindowVisible());
  ASSERT_TRUE(PumpMessagesUntil(
      [] {
        std::lock_guard<std::mutex> lock(g_subscriptionMutex);
        return g_subscriptions.empty();
      },
      kWaitMs));
  SetLast(zq, upper - divisor);
  ApplyPacket();
  SetLast(zq, upper + divisor);
  ApplyPacket();
  EXPECT_EQ(rows->GetItemCount(), 2);
}

// The list is made at its first use: 预警列表 before any alert shows it, empty.
TEST_F(FrameAlerts, TheListCommandBeforeAnyAlertShowsTheList) {
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  frame->SendMessage(WM_COMMAND, ID_ALERT_LIST, 0);
  CPredictAlertListDlg* alerts = frame->AlertList();
  ASSERT_NE(alerts, nullptr);
  EXPECT_TRUE(alerts->IsWindowVisible());
  CListCtrl* rows = alerts->List();
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows->GetItemCount(), 0);
}

// 添加品种 shows or hides the borrowed wizard; each contract chosen there is appended and selected,
// the same one again as a second record, and the wizard's text is cleared for the next.
TEST_F(FrameAlerts, ContractsChosenInTheBorrowedWizardAreAppended) {
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(PumpMessagesUntil([] { return g_nZqCodes > 10; }, kWaitMs));
  frame->SendMessage(WM_COMMAND, ID_ALERT_SETTINGS, 0);
  auto* dlg = dynamic_cast<CPredictAlertDlg*>(frame->m_pModeless[MODELESS_ALERT]);
  ASSERT_NE(dlg, nullptr);
  ASSERT_TRUE(dlg->Copy().empty()) << "the blank page has no contract";
  CCodeSearchDlg& wizard = frame->m_codeWizard;
  EXPECT_TRUE(wizard.IsWindowVisible());
  dlg->SendMessage(WM_COMMAND, IDC_ALERT_ADD, 0);
  EXPECT_FALSE(wizard.IsWindowVisible());
  dlg->SendMessage(WM_COMMAND, IDC_ALERT_ADD, 0);
  EXPECT_TRUE(wizard.IsWindowVisible());

  const ST_CodeRec& rec = g_pZqCodes[5];
  for (int n = 1; n <= 2; ++n) {
    wizard.SetSearchText(std::string(rec.code, 6).c_str());
    ASSERT_GE(wizard.m_grid.GetSelectedRow(), 0);
    ASSERT_TRUE(wizard.ChooseCode(VK_RETURN));
    ASSERT_TRUE(PumpMessagesUntil([&] { return dlg->Copy().size() == static_cast<size_t>(n); }, kWaitMs));
    const ST_PredictAlert& added = dlg->Copy().back();
    EXPECT_EQ(std::memcmp(added.key.code, rec.code, 6), 0);
    EXPECT_EQ(+added.key.index, 5);
    EXPECT_EQ(dlg->SelectedRecord(), n - 1);
    CString text;
    wizard.m_edit.GetWindowText(text);
    EXPECT_STREQ(text, "");
  }
}

// A double click on a row of the settings list edits that row's prices, as 预警价格 does on the
// selected row; the other records keep theirs.
TEST_F(FrameAlerts, ADoubleClickOnARowEditsThatRowsPrices) {
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(PumpMessagesUntil([] { return g_nZqCodes > 10; }, kWaitMs));
  for (int zq : {5, 6}) {
    ST_ContractKey k{};
    std::memcpy(&k, &g_pZqCodes[zq], 7);
    k.index = static_cast<int16_t>(zq);
    ST_PredictAlert a{};
    a.key = k;
    g_predictAlerts.push_back(a);
  }
  ST_ContractKey key = g_predictAlerts[0].key;
  int16_t decimals = 0;
  uint8_t flag = 0;
  const int32_t divisor = GetPriceUnit(&key, &decimals, &flag);
  char upper[32];
  FormatValue(12 * divisor, divisor, decimals, upper, sizeof upper);
  int edits = 0;
  SetAnswerer([&](const AnswerRequest& r) {
    if (r.kind == AnswerKind::kDialog && r.dialog->m_nIDTemplate == IDD_ALERT_PRICE) {
      ++edits;
      r.dialog->SetDlgItemText(IDC_ALERT_UPPER, upper);
    }
    return IDOK;
  });
  frame->SendMessage(WM_COMMAND, ID_ALERT_SETTINGS, 0);
  auto* dlg = dynamic_cast<CPredictAlertDlg*>(frame->m_pModeless[MODELESS_ALERT]);
  ASSERT_NE(dlg, nullptr);
  ASSERT_EQ(dlg->Copy().size(), 2u);
  auto* tree = qobject_cast<QTreeWidget*>(WidgetOf(dlg->GetDlgItem(IDC_ALERT_LIST)));
  ASSERT_NE(tree, nullptr);
  EXPECT_FALSE(tree->isHeaderHidden());

  const QPoint at = tree->visualItemRect(tree->topLevelItem(0)).center();
  QWidget* viewport = tree->viewport();
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                            QEvent::MouseButtonRelease}) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, viewport->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(viewport, &e);
  }
  EXPECT_EQ(edits, 1);
  EXPECT_EQ(dlg->SelectedRecord(), 0) << "the clicked row";
  EXPECT_EQ(+dlg->Copy()[0].upper, 12 * divisor);
  EXPECT_EQ(+dlg->Copy()[1].upper, 0);
  EXPECT_EQ(std::string(static_cast<CListCtrl*>(dlg->GetDlgItem(IDC_ALERT_LIST))->GetItemText(0, 3)), upper);
}
