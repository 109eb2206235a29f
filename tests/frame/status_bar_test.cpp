// The frame's status bar over the simulator: its panes at start-up, the followed varieties moving
// with pushes, the push subscription they make, clicks, link icons and the painting of a pane.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/care_pz.h"
#include "core/code_tables.h"
#include "core/quote_store.h"
#include "core/sys_control.h"
#include "core/trade_link_state.h"
#include "frame/care_pz_dlg.h"
#include "frame/info_status_bar.h"
#include "frame/main_frame.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/recording_dc.h"
#include "res/resource.h"
#include "pages/code_search_dlg.h"
#include "pages/multi_contracts.h"
#include "res/search_ids.h"
#include "res/session_ids.h"
#include "terminal_fixture.h"

namespace {

// The third slot, 沪铜, is the futures one: its code is resolved from the futures table, so the
// contract it ends up with is not the code written here. Tests that expect a subscription without
// asking for it use this profile.
const char kFollowed[] = "\r\n[InitCarePz]\r\n上证=10 0A0001 0\r\n沪A=11 600000 0\r\n沪铜=30 117 1\r\n";
// Three slots whose codes stay what the profile says.
const char kPlainFollowed[] = "\r\n[InitCarePz]\r\n上证=10 0A0001 0\r\n沪A=11 600000 0\r\n沪B=12 900901 0\r\n";

// The slots, subscriptions and link states are globals that outlive a frame, so each test starts
// from what TearDown resets. The helpers read the bar by pane id, not position, and the simulator
// by request counts taken before the action under test.
class StatusBar : public TerminalFixture {
 protected:
  void TearDown() override {
    // The frame goes before the globals it shows are emptied, so no message can repaint or
    // subscribe half-cleared slots.
    CloseMainFrame();
    for (ST_CarePz& s : g_carePz) s = ST_CarePz{};
    for (ST_ContractKey& k : g_initCarePzKeys) k = ST_ContractKey{};
    {
      // The subscription list is touched only with its mutex held; the block releases it before
      // the rest of the teardown runs.
      std::lock_guard<std::mutex> lock(g_subscriptionMutex);
      g_subscriptions.clear();
    }
    g_nTradeLinkState = 0;
    g_bTradeIconAlt = 0;
    TerminalFixture::TearDown();
  }
  // Logged in with both code tables and the news catch-up; with the C1 slot of kFollowed also
  // subscribed, as the first futures data makes the terminal do.
  CMainFrame* OpenLoggedIn(const char* followed) {
    // The profile has to be in the working folder before the document opens. The two request
    // counts are also taken first, because the service keeps counting across several logins in one
    // test and only the difference tells what this login sent.
    WriteWorkingFolder(followed);
    int news = service_->Requests(PKT_NEWS_CATCHUP);
    // This compares the array's address, not its text: a test passing its own copy of the same
    // profile would be counted as expecting no subscription.
    int subscriptions = service_->Requests(PKT_SUBSCRIBE) + (followed == kFollowed ? 1 : 0);
    CMainFrame* frame = OpenDocument();
    if (frame == nullptr) return nullptr;
    bool ready = PumpMessagesUntil(
        [&] {
          // Both counts are compared for equality, so a login that sends one subscription too many
          // never becomes ready and fails here instead of confusing a later count.
          return g_nZqCodes > 0 && g_nQhCodes > 0 && service_->Requests(PKT_NEWS_CATCHUP) == news + 1 &&
                 service_->Requests(PKT_SUBSCRIBE) == subscriptions;
        },
        kWaitMs);
    // On a timeout the frame stays open although null is returned; TearDown closes it.
    return ready ? frame : nullptr;
  }
  static std::string Text(CMainFrame* frame, UINT id) {
    CInfoStatusBar& bar = frame->m_wndStatusBar;
    return std::string(static_cast<const char*>(bar.GetPaneText(bar.CommandToIndex(id))));
  }
  // The point is in the bar's client coordinates, so it can go straight into the LPARAM of a mouse
  // message sent to the bar.
  static CPoint Centre(CMainFrame* frame, UINT id) {
    CInfoStatusBar& bar = frame->m_wndStatusBar;
    CRect r;
    bar.GetItemRect(bar.CommandToIndex(id), &r);
    return r.CenterPoint();
  }
  // The icon the bar paints in pane id now.
  static UINT IconOf(CMainFrame* frame, UINT id) {
    // The command update runs first, since a test may have changed a link global just before and
    // the pane would otherwise still hold the previous icon.
    CInfoStatusBar& bar = frame->m_wndStatusBar;
    bar.UpdateCmdUINow();
    CRect r;
    bar.GetItemRect(bar.CommandToIndex(id), &r);
    // The bar paints into a recorder limited to the pane's rectangle, and the record's format
    // field carries the icon id. None or several icons give 0, which equals no expected id.
    CRecordingDC dc;
    bar.DrawBar(&dc, r);
    std::vector<DrawRecord> icons = dc.Find(DrawOp::kIcon);
    return icons.size() == 1 ? icons[0].format : 0;
  }
  // The price text FormatPriceMark gives after its mark, for two decimals.
  static std::string Price2(int32_t v) {
    // Works for prices of zero and above: 1005 gives "10.05". A negative value would put a second
    // minus sign after the point.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d.%02d", v / 100, v % 100);
    return buf;
  }
  // Finds a stock's index in the simulator by market and the six code bytes, or -1. The code need
  // not be zero-terminated, so the terminal's fixed-width fields can be passed as they are.
  int SimStock(uint8_t market, const char* code) const {
    CSimMarket m = service_->Market();
    for (size_t i = 0; i < m.Stocks().size(); ++i)
      if (m.Stocks()[i].market == market && std::memcmp(m.Stocks()[i].code, code, 6) == 0) return static_cast<int>(i);
    return -1;
  }
};

// Brings the terminal's key into wire form before comparing: the market first, then the six bytes
// after the leading one.
bool SameWireKey(const SimWireKey& sim, const ST_ContractKey& key) {
  ST_WireKey w = MakeWireKey(key);
  return sim.market == w.market && std::memcmp(sim.rest, reinterpret_cast<const uint8_t*>(&w) + 1, 6) == 0;
}

}  // namespace

// Checks the pane table before any login, then the layout at three widths. Only the document is
// opened here, so the panes' existence depends on no server reply.
TEST_F(StatusBar, HasItsPanesAtStartUpAndTheFollowedOnesShareTheWidthEqually) {
  WriteWorkingFolder(kFollowed);
  CMainFrame* frame = OpenDocument();
  ASSERT_NE(frame, nullptr);
  CInfoStatusBar& bar = frame->m_wndStatusBar;
  ASSERT_TRUE(IsWindow(bar.GetSafeHwnd()));
  struct Pane {
    UINT id;
    UINT style;
  };
  const Pane panes[] = {{59146, SBPS_FILL}, {59147, SBPS_FILL}, {59148, SBPS_FILL | SBPS_STRETCH},
                        {59149, SBPS_ICON}, {59150, SBPS_ICON}, {59142, SBPS_FILL}};
  ASSERT_EQ(bar.GetCount(), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(bar.GetItemID(i), panes[i].id) << i;
    // The mask drops the other style bits, so only how a pane is sized and whether it is an icon
    // are compared.
    EXPECT_EQ(bar.GetPaneStyle(i) & (SBPS_FILL | SBPS_STRETCH | SBPS_ICON), panes[i].style) << i;
  }
  EXPECT_EQ(Text(frame, 59142), " ") << "the clock until its first tick";
  bar.ShowClock(9, 5, 7);
  EXPECT_EQ(Text(frame, 59142), "09:05:07");
  // Showing the clock also stores the minute in the global, 5 for 09:05:07.
  EXPECT_EQ(g_clockM, 5);

  for (int width : {640, 1000, 1600}) {
    frame->MoveWindow(0, 0, width, 500);
    PumpMessages();
    CRect client, r[3];
    bar.GetClientRect(&client);
    for (int i = 0; i < 3; ++i) bar.GetItemRect(i, &r[i]);
    EXPECT_GT(r[0].Width(), 0) << width;
    EXPECT_EQ(r[0].Width(), r[1].Width()) << width;
    // Three equal panes leave a remainder of 0 to 2 pixels: 500 gives 166, 166 and 168. That is
    // why the tolerance is 2.
    EXPECT_NEAR(r[2].Width(), r[1].Width(), 2) << width << ": the stretch pane takes only what division left";
    CRect clock;
    bar.GetItemRect(5, &clock);
    EXPECT_LE(clock.right, client.right) << width;
    // The clock is the last pane and must end near the right edge, allowing for the bar's margin
    // and two pixels.
    EXPECT_GE(clock.right, client.right - STATUS_EDGE_X - 2) << width;
  }
}

TEST_F(StatusBar, FollowedPanesShowTheirContractsAndMoveWithPushes) {
  CMainFrame* frame = OpenLoggedIn(kFollowed);
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(PumpMessagesUntil([&] { return Text(frame, 59148).size() > 1; }, kWaitMs));
  // A pane's text begins with a byte of 4 plus the slot number, then the name and a semicolon.
  // Searching backwards from position 0 can only match at the start, so this is a prefix test.
  EXPECT_EQ(Text(frame, 59146).rfind("\x04上证;", 0), 0u) << Text(frame, 59146);
  EXPECT_EQ(Text(frame, 59147).rfind("\x05沪A;", 0), 0u);
  EXPECT_EQ(Text(frame, 59148).rfind("\x06沪铜;", 0), 0u);

  int stock = SimStock(0x11, "600000");
  ASSERT_GE(stock, 0);
  // Prices are in hundredths, so 34 above the previous close must show as a change of 0.34. From a
  // close of 1000 the pane would read ";+10.34;0.34;", the plus being the mark for a rise.
  int32_t price = service_->Market().Stocks()[static_cast<size_t>(stock)].prevClose + 34;
  ASSERT_GE(service_->SetStockLastPrice(stock, price), 1);
  ASSERT_TRUE(PumpMessagesUntil([&] { return Text(frame, 59147).find(";+" + Price2(price) + ";0.34;") != std::string::npos; },
                                kWaitMs))
      << Text(frame, 59147);

  // The slot's index in the terminal's futures table is passed to the simulator as its contract
  // number, so the comparison with the followed contracts has to hold before the price is set.
  int contract = g_carePz[2].nIndex;
  ASSERT_GE(contract, 0);
  EXPECT_EQ(service_->FollowedContracts(), std::vector<int>{contract}) << "the terminal resolves C1 as the simulator does";
  // The copper price is shown as a whole number, so the digits are searched for without a decimal
  // point.
  ASSERT_GE(service_->SetContractLastPrice(contract, 73210), 1);
  ASSERT_TRUE(PumpMessagesUntil([&] { return Text(frame, 59148).find("73210") != std::string::npos; }, kWaitMs))
      << Text(frame, 59148);
}

// After the first futures data the terminal subscribes itself: the C1 slot, whose resolved code is
// not the profile's, and the list. Then mode 0 with two changed slots, then mode 2.
TEST_F(StatusBar, PushSubscriptionNamesTheChangedSlotsAndTheList) {
  CMainFrame* frame = OpenLoggedIn(kFollowed);
  ASSERT_NE(frame, nullptr);
  SimSubscription first = service_->LastSubscription();
  // Each slot owns one bit of the mask: slot 2 is 1 << 2, or 4. The two other slots still match
  // the profile and are not named.
  EXPECT_EQ(first.slotMask, 0x04);
  // The count field is the list's length plus 3, so an empty list sends 3 and one listed contract
  // sends 4.
  EXPECT_EQ(first.listCountPlus3, 3);
  ASSERT_EQ(first.keys.size(), 1u);
  EXPECT_TRUE(SameWireKey(first.keys[0], g_carePz[2].key));
  // The second half needs a profile whose slots cause no subscription of their own, so the frame
  // is opened afresh with it.
  CloseMainFrame();

  frame = OpenLoggedIn(kPlainFollowed);
  ASSERT_NE(frame, nullptr);
  int sent = service_->Requests(PKT_SUBSCRIBE);
  ST_ContractKey a{}, b{}, listed{};
  for (ST_ContractKey* k : {&a, &b, &listed}) k->market = 0x11;
  std::memcpy(a.code, g_pZqCodes[g_nZqCodes / 2].code, 6);
  a.market = g_pZqCodes[g_nZqCodes / 2].market;
  std::memcpy(b.code, g_pZqCodes[g_nZqCodes / 3].code, 6);
  b.market = g_pZqCodes[g_nZqCodes / 3].market;
  std::memcpy(listed.code, g_pZqCodes[20].code, 6);
  listed.market = g_pZqCodes[20].market;
  // Overwriting the keys in memory is what makes slots 0 and 1 count as changed against the
  // profile; slot 2 is left alone and must stay out of the request.
  g_carePz[0].key = a;
  g_carePz[1].key = b;
  ASSERT_TRUE(AddSubscription(listed));

  frame->SendPushSubscription(0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return service_->Requests(PKT_SUBSCRIBE) == sent + 1; }, kWaitMs));
  SimSubscription mode0 = service_->LastSubscription();
  // Bits 0 and 1 give 1 + 2 = 3. The keys follow in slot order, with the list after them, so there
  // are 2 + 1 = 3.
  EXPECT_EQ(mode0.slotMask, 0x03);
  EXPECT_EQ(mode0.listCountPlus3, 4);
  ASSERT_EQ(mode0.keys.size(), 3u);
  EXPECT_TRUE(SameWireKey(mode0.keys[0], a));
  EXPECT_TRUE(SameWireKey(mode0.keys[1], b));
  EXPECT_TRUE(SameWireKey(mode0.keys[2], listed));
  std::vector<int> followed = service_->FollowedStocks();
  // The order of the followed stocks is not relied on, only that the three named ones are among
  // them.
  for (const ST_ContractKey* k : {&a, &b, &listed})
    EXPECT_NE(std::find(followed.begin(), followed.end(), SimStock(k->market, k->code)), followed.end());
  EXPECT_EQ(followed.size(), 5u) << "the named keys and the two default stocks";

  // Mode 2 sends the list alone: the mask is 0 although both slots still differ from the profile.
  frame->SendPushSubscription(2);
  ASSERT_TRUE(PumpMessagesUntil([&] { return service_->Requests(PKT_SUBSCRIBE) == sent + 2; }, kWaitMs));
  SimSubscription mode2 = service_->LastSubscription();
  EXPECT_EQ(mode2.slotMask, 0);
  ASSERT_EQ(mode2.keys.size(), 1u);
  EXPECT_TRUE(SameWireKey(mode2.keys[0], listed));
}

// A list-only request (alerts toggled, mode 2) replaces the list the server holds but not the slots
// an earlier request changed: their contracts keep coming with every push.
TEST_F(StatusBar, ChangedSlotsKeepMovingAfterAListOnlySubscription) {
  CMainFrame* frame = OpenLoggedIn(kPlainFollowed);
  ASSERT_NE(frame, nullptr);
  int sent = service_->Requests(PKT_SUBSCRIBE);
  auto keyOf = [](int i) {
    ST_ContractKey k{};
    k.market = g_pZqCodes[i].market;
    std::memcpy(k.code, g_pZqCodes[i].code, 6);
    return k;
  };
  // These are indexes into the terminal's stock table, used below as simulator indexes too, which
  // the loop of SimStock checks justifies.
  const int slotA = g_nZqCodes / 2, slotB = g_nZqCodes / 3, oldListed = 20, newListed = 21;
  g_carePz[0].key = keyOf(slotA);
  g_carePz[1].key = keyOf(slotB);
  ASSERT_TRUE(AddSubscription(keyOf(oldListed)));
  frame->SendPushSubscription(0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return service_->Requests(PKT_SUBSCRIBE) == sent + 1; }, kWaitMs));
  {
    // Emptying the list lets the second request carry only the new contract. The lock ends with
    // the block, before AddSubscription is called.
    std::lock_guard<std::mutex> lock(g_subscriptionMutex);
    g_subscriptions.clear();
  }
  ASSERT_TRUE(AddSubscription(keyOf(newListed)));
  frame->SendPushSubscription(2);
  ASSERT_TRUE(PumpMessagesUntil([&] { return service_->Requests(PKT_SUBSCRIBE) == sent + 2; }, kWaitMs));
  ASSERT_EQ(service_->LastSubscription().slotMask, 0);

  // The followed stocks come back as simulator indexes and the quotes are read by terminal
  // indexes; this loop proves the two agree for each stock used.
  const int defaultStock = SimStock(0x11, "600000");
  for (int i : {slotA, slotB, oldListed, newListed, defaultStock})
    ASSERT_EQ(SimStock(g_pZqCodes[i].market, g_pZqCodes[i].code), i) << "the terminal's tables are the simulator's";
  std::vector<int> followed = service_->FollowedStocks();
  std::sort(followed.begin(), followed.end());
  // The earlier listed stock is missing on purpose, since the second list replaces the first,
  // while slotA and slotB stay. Both vectors are sorted because the order carries no meaning.
  std::vector<int> expected = {SimStock(0x10, "0A0001"), defaultStock, slotA, slotB, newListed};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(followed, expected) << "the slots of mode 0, the list of mode 2 and the defaults";

  // The values before the push, in the order slotA, slotB, newListed, default stock; the index 3
  // below is therefore the default stock.
  std::vector<int32_t> volumes;
  for (int i : {slotA, slotB, newListed, defaultStock}) volumes.push_back(g_pZqHq[i].Word(9));
  ASSERT_EQ(service_->PushOnce(), 1);
  // Only the default stock is waited for. The others are then checked at once, so the test also
  // requires that they arrived with that same single push.
  ASSERT_TRUE(PumpMessagesUntil([&] { return g_pZqHq[defaultStock].Word(9) != volumes[3]; }, kWaitMs));
  EXPECT_NE(g_pZqHq[slotA].Word(9), volumes[0]);
  EXPECT_NE(g_pZqHq[slotB].Word(9), volumes[1]);
  EXPECT_NE(g_pZqHq[newListed].Word(9), volumes[2]);
}

// An unknown code in slot 0 makes the layout report failure, yet slots 1 and 2 must still get
// their contracts. The failed slot has no fields and no code record, and so yields no text.
TEST_F(StatusBar, LayoutCarePzAfterAnUnknownSlotLaysOutTheLaterOnes) {
  CMainFrame* frame = OpenLoggedIn(kPlainFollowed);
  ASSERT_NE(frame, nullptr);
  std::memcpy(g_carePz[0].key.code, "999999", 6);
  g_carePz[0].key.market = 0x11;
  EXPECT_FALSE(frame->LayoutCarePz(true));
  EXPECT_EQ(g_carePz[0].byFieldCount, 0);
  EXPECT_EQ(CarePzCodeRec(g_carePz[0]), nullptr);
  EXPECT_NE(CarePzCodeRec(g_carePz[1]), nullptr);
  EXPECT_NE(CarePzCodeRec(g_carePz[2]), nullptr);
  EXPECT_FALSE(frame->m_wndStatusBar.BuildCarePzText(59146, TRUE));
  EXPECT_TRUE(frame->m_wndStatusBar.BuildCarePzText(59148, TRUE));
}

TEST_F(StatusBar, ClicksOnPanesBecomeActionsOfTheFrame) {
  CMainFrame* frame = OpenLoggedIn(kPlainFollowed);
  ASSERT_NE(frame, nullptr);
  CInfoStatusBar& bar = frame->m_wndStatusBar;
  // Looks the pane up at each call, so the point follows the current layout.
  auto at = [&](UINT id) {
    CPoint p = Centre(frame, id);
    return MAKELPARAM(p.x, p.y);
  };
  // Questions recorded during login are dropped, so that the count below covers the right clicks
  // only.
  asked_.clear();
  bar.SendMessage(WM_RBUTTONDOWN, 0, at(59142));
  // The remembered slot is the pane id minus the first followed pane's id, here -4. It lies
  // outside 0 to 2, so no menu opens.
  EXPECT_EQ(frame->m_nCarePzMenuSlot, 59142 - 59146) << "action 201 with the clock's id";
  EXPECT_TRUE(asked_.empty());
  bar.SendMessage(WM_RBUTTONDOWN, 0, at(59147));
  EXPECT_EQ(frame->m_nCarePzMenuSlot, 1);
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].kind, AnswerKind::kPopupMenu);

  // Cleared first, so that a selection found afterwards can only come from the double click.
  g_pSelectedCode = nullptr;
  bar.SendMessage(WM_LBUTTONDBLCLK, 0, at(59147));
  EXPECT_EQ(g_pSelectedCode, CarePzCodeRec(g_carePz[1])) << "action 200: the slot's contract is selected";
  // Without this check the comparison above would also pass if both sides were null.
  EXPECT_NE(g_pSelectedCode, nullptr);
  // A point left of the bar belongs to no pane and gives -1.
  EXPECT_EQ(bar.HitTestPane(-5, 1), -1);
}

TEST_F(StatusBar, LinkIconsFollowTheQuoteAndTradingLinks) {
  CMainFrame* frame = OpenLoggedIn(kPlainFollowed);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(IconOf(frame, 59149), IDI_COMMHQ);
  EXPECT_EQ(IconOf(frame, 59150), IDI_COMMTRADEN);
  // With the trading link state at 0 this flag chooses between two icons. Once the state is 1 it
  // no longer matters, which is why it is left set for the third check.
  g_bTradeIconAlt = 1;
  EXPECT_EQ(IconOf(frame, 59150), IDI_COMMTRADED);
  g_nTradeLinkState = 1;
  EXPECT_EQ(IconOf(frame, 59150), IDI_COMMTRADE);

  frame->SendMessage(WM_COMMAND, ID_QUOTE_DISCONNECT, 0);
  // The disconnect is waited for by pumping messages, as the session need not have dropped the
  // link when SendMessage returns.
  ASSERT_TRUE(PumpMessagesUntil([&] { return !frame->Session().m_bConnected; }, kWaitMs));
  EXPECT_EQ(IconOf(frame, 59149), IDI_COMMHQD);
}

// Kinds 7, 42, 10 and 16: the mark picks the trend colour and is not drawn; the bid loses its
// sign and the ask follows a "/" directly.
TEST(CarePzPane, DrawsTheNameAndEachFieldInItsColourAndPlace) {
  // The painter takes the field layout from the global slot named by the text's first byte, so
  // slot 0 is filled to go with "\x04".
  ST_CarePz& s = g_carePz[0];
  s = ST_CarePz{};
  s.byFieldCount = 4;
  // The two arrays run in parallel: field i of the text is drawn by kind i and style i.
  const uint8_t kinds[4] = {7, 42, 10, 16}, styles[4] = {0x14, 0x11, 0x14, 0x04};
  std::memcpy(s.byKind, kinds, 4);
  std::memcpy(s.byStyle, styles, 4);
  CRecordingDC dc;
  CRect pane(10, 2, 400, 18);
  CInfoStatusBar::DrawCarePzPane(&dc, &pane, "\x04铜;+72010;+10;+72000;+72020");
  // The slot is emptied right after drawing, because this test has no fixture to do it and a
  // failed assertion below would leave the layout behind for others.
  s = ST_CarePz{};
  std::vector<DrawRecord> texts = dc.Find(DrawOp::kText);
  // The name and four fields make five texts; the slash before the ask is drawn as a text of its
  // own.
  ASSERT_EQ(texts.size(), 6u);
  const COLORREF up = GetSchemeColor(16), plain = GetSchemeColor(8);
  struct Expect {
    const char* text;
    COLORREF color;
    int left;
  };
  // Each left edge is the previous one plus the text's width plus a gap of 5, at 6 pixels a
  // character and 12 for the Chinese one: 10 + 12 + 5 = 27, then 27 + 30 + 5 = 62 and 62 + 18 + 5
  // = 85. The slash and the ask have no gap: 85 + 30 = 115 and 115 + 6 = 121.
  const Expect expect[] = {{"铜", GetSchemeColor(32), 10},
                           {"72010", up, 10 + 12 + 5},
                           {"+10", up, 27 + 30 + 5},
                           {"72000", up, 62 + 18 + 5},
                           {"/", plain, 85 + 30},
                           {"72020", plain, 115 + 6}};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(texts[i].text, expect[i].text) << i;
    EXPECT_EQ(texts[i].color, expect[i].color) << i;
    EXPECT_EQ(texts[i].rect.left, expect[i].left) << i;
  }
  // The old records must go first, as the check is that nothing at all is recorded. The byte 7
  // stands for slot 3, one past the last.
  dc.Clear();
  CInfoStatusBar::DrawCarePzPane(&dc, &pane, "\x07x;1");
  EXPECT_TRUE(dc.m_records.empty()) << "a slot above 2 draws nothing";
}

// The dialog borrows the keyboard wizard: keys typed on a slot's radio search in the wizard, Enter
// there picks the contract for the checked slot; closing gives the wizard back as it was.
TEST_F(StatusBar, TheFollowedVarietiesDialogChangesAPaneAndSubscribesItsContract) {
  CMainFrame* frame = OpenLoggedIn(kFollowed);
  ASSERT_NE(frame, nullptr);
  CCodeSearchDlg& wizard = frame->m_codeWizard;
  // Kept to compare at the end, since borrowing the wizard must not leave its range changed.
  const int range = wizard.m_nRangeCmd;
  frame->m_nCarePzMenuSlot = 1;
  frame->SendMessage(WM_COMMAND, ID_CARE_PZ_SETTINGS, 0);
  auto* dlg = dynamic_cast<CCarePzDlg*>(frame->m_pModeless[MODELESS_CARE_PZ]);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->IsDlgButtonChecked(IDC_CARE_PZ_SLOT_FIRST + 1), 1u);
  // A slot of -1 means none is remembered, so a later command from elsewhere does not act on an
  // old right click.
  EXPECT_EQ(frame->m_nCarePzMenuSlot, -1) << "the remembered pane is used once";
  CString text;
  dlg->GetDlgItemText(IDC_CARE_PZ_CODE_FIRST + 1, text);
  EXPECT_STREQ(text, "600000");
  dlg->GetDlgItemText(IDC_CARE_PZ_SHORT_FIRST + 1, text);
  EXPECT_STREQ(text, "沪A");
  EXPECT_TRUE(dlg->GetDlgItem(IDC_CARE_PZ_REL_FIRST + 2)->IsWindowEnabled()) << "copper has relative months";
  EXPECT_FALSE(dlg->GetDlgItem(IDC_CARE_PZ_REL_FIRST + 1)->IsWindowEnabled());
  // The dialog has a fourth row of controls but there are only three followed slots.
  EXPECT_FALSE(dlg->GetDlgItem(IDC_CARE_PZ_CODE_FIRST + 3)->IsWindowEnabled()) << "the fourth row";
  frame->SendMessage(WM_COMMAND, ID_CARE_PZ_SETTINGS, 0);
  EXPECT_EQ(frame->m_pModeless[MODELESS_CARE_PZ], dlg) << "at most one open";

  EXPECT_EQ(wizard.GetOwner(), dlg);
  EXPECT_TRUE(wizard.IsWindowVisible());
  EXPECT_EQ(wizard.m_grid.m_bCodesOnly, 1);
  CRect d, w;
  dlg->GetWindowRect(&d);
  wizard.GetWindowRect(&w);
  EXPECT_EQ(d.TopLeft(), CPoint(300, 60)) << "the first place of a dialog";
  // The wizard is placed against the dialog's left side, with their tops level.
  EXPECT_EQ(w.right, d.left);
  EXPECT_EQ(w.top, d.top);

  const ST_CodeRec& other = g_pZqCodes[g_nZqCodes / 2];
  // The length is given because the code field is six bytes wide and need not end in a zero.
  const std::string code(other.code, 6);
  CWnd* radio = dlg->GetDlgItem(IDC_CARE_PZ_SLOT_FIRST + 1);
  radio->SetFocus();
  ASSERT_TRUE(PumpMessagesUntil([&] { return CWnd::GetFocus() == radio; }, kWaitMs));
  for (char c : code + "\r") {
    // Digits have the same value as character and as virtual key, so the code's characters serve
    // directly as key codes; only the carriage return is translated.
    MSG key{radio->GetSafeHwnd(), WM_KEYDOWN, static_cast<WPARAM>(c == '\r' ? VK_RETURN : c), 1, 0, {}};
    EXPECT_TRUE(dlg->PreTranslateMessage(&key)) << "the dialog takes " << c;
    // The condition is never true, so this pumps for the full 10 ms and lets the key's follow-up
    // messages reach the wizard before the next key.
    PumpMessagesUntil([] { return false; }, 10);
  }
  CString typed;
  wizard.m_edit.GetWindowText(typed);
  EXPECT_EQ(std::string(typed), code) << "typing reaches the wizard, Enter closes nothing";
  EXPECT_EQ(frame->m_pModeless[MODELESS_CARE_PZ], dlg);
  // The choice reaches the dialog through messages, hence the wait for its code field rather than
  // a direct check.
  ASSERT_TRUE(wizard.ChooseCode(VK_RETURN));
  ASSERT_TRUE(PumpMessagesUntil(
      [&] {
        CString t;
        dlg->GetDlgItemText(IDC_CARE_PZ_CODE_FIRST + 1, t);
        return std::string(t) == code;
      },
      kWaitMs));
  // Five characters are entered; the slot keeps the first four, as the checks on its name and pane
  // text show.
  dlg->SetDlgItemText(IDC_CARE_PZ_SHORT_FIRST + 1, "新股票名称");
  int sent = service_->Requests(PKT_SUBSCRIBE);
  dlg->SendMessage(WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return frame->m_pModeless[MODELESS_CARE_PZ] == nullptr; }, kWaitMs));
  EXPECT_EQ(std::string(g_carePz[1].key.code, 6), code);
  ASSERT_TRUE(PumpMessagesUntil([&] { return service_->Requests(PKT_SUBSCRIBE) == sent + 1; }, kWaitMs));
  // Only slot 1 was changed, so the mask is 1 << 1, or 2. The unsaved contract sent nothing before
  // OK.
  EXPECT_EQ(service_->LastSubscription().slotMask, 0x02);
  EXPECT_STREQ(g_carePz[1].szName, "新股票名");
  EXPECT_EQ(Text(frame, 59147).rfind("\x05新股票名;", 0), 0u) << Text(frame, 59147);

  EXPECT_EQ(wizard.GetOwner(), frame) << "given back";
  EXPECT_FALSE(wizard.IsWindowVisible());
  EXPECT_EQ(wizard.m_grid.m_bCodesOnly, 0);
  EXPECT_EQ(wizard.m_nRangeCmd, range);
  EXPECT_EQ(wizard.m_bAutoHide, 1);

  frame->m_nCarePzMenuSlot = 4;  // a right click on a pane that is no followed variety
  frame->SendMessage(WM_COMMAND, ID_CARE_PZ_SETTINGS, 0);
  dlg = dynamic_cast<CCarePzDlg*>(frame->m_pModeless[MODELESS_CARE_PZ]);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->IsDlgButtonChecked(IDC_CARE_PZ_SLOT_FIRST), 1u) << "no remembered slot: the first";
  EXPECT_EQ(frame->m_nCarePzMenuSlot, -1);
}

// "空合约" clears the checked slot; Cancel changes nothing and tells the frame without the OK bit.
TEST_F(StatusBar, TheEmptyContractLabelClearsTheCheckedSlotAndCancelKeepsTheSlots) {
  CMainFrame* frame = OpenLoggedIn(kFollowed);
  ASSERT_NE(frame, nullptr);
  frame->m_nCarePzMenuSlot = 0;
  frame->SendMessage(WM_COMMAND, ID_CARE_PZ_SETTINGS, 0);
  auto* dlg = dynamic_cast<CCarePzDlg*>(frame->m_pModeless[MODELESS_CARE_PZ]);
  ASSERT_NE(dlg, nullptr);
  frame->m_codeWizard.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CLEAR_CONTRACT, STN_CLICKED), 1);
  // The dialog edits its own copy of the slots, where a market of 0 means no contract; the code
  // field empties along with it.
  ASSERT_TRUE(PumpMessagesUntil([&] { return dlg->GetCarePzEdit(0).key.market == 0; }, kWaitMs));
  CString text;
  dlg->GetDlgItemText(IDC_CARE_PZ_CODE_FIRST, text);
  EXPECT_STREQ(text, "");
  const ST_ContractKey before = g_carePz[0].key;
  dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return frame->m_pModeless[MODELESS_CARE_PZ] == nullptr; }, kWaitMs));
  EXPECT_EQ(std::memcmp(&g_carePz[0].key, &before, sizeof before), 0);
}

// 选为合约A/B: the pane the menu was opened on gives its contract to the multi-contract record.
TEST_F(StatusBar, TheFollowedVarietyMenuPicksContractsAAndB) {
  CMainFrame* frame = OpenLoggedIn(kFollowed);
  ASSERT_NE(frame, nullptr);
  // Without a remembered pane the command has no slot to read and must leave contract A empty.
  frame->SendMessage(WM_COMMAND, ID_CARE_PZ_AS_CONTRACT_A, 0);
  EXPECT_EQ(g_multiContracts.head.keyA.market, 0) << "no pane remembered";
  frame->m_nCarePzMenuSlot = 2;
  frame->SendMessage(WM_COMMAND, ID_CARE_PZ_AS_CONTRACT_A, 0);
  EXPECT_EQ(std::memcmp(&g_multiContracts.head.keyA, &g_carePz[2].key, sizeof(ST_ContractKey)), 0);
  // Choosing a contract uses up the remembered pane, so it has to be set again before B is chosen.
  EXPECT_EQ(frame->m_nCarePzMenuSlot, -1);
  frame->m_nCarePzMenuSlot = 1;
  frame->SendMessage(WM_COMMAND, ID_CARE_PZ_AS_CONTRACT_B, 0);
  EXPECT_EQ(std::memcmp(g_multiContracts.head.keyB.code, "600000", 6), 0);
  // Choosing B must not disturb A, which still holds slot 2's whole key.
  EXPECT_EQ(std::memcmp(&g_multiContracts.head.keyA, &g_carePz[2].key, sizeof(ST_ContractKey)), 0);
}
