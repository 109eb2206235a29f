// The order confirmation and the text it shows.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/ui/answerer.h"
#include "platform/ui/message_pump.h"
#include "res/order_ids.h"
#include "res/resource_table.h"
#include "trade/ui/dlg_confirm.h"
#include "trade/ui/order_text.h"

namespace {

// The decimals matter to the text as much as the price does: 0 with two decimals is shown as
// "0.00".
ST_WtOrder Order(uint8_t flags, double price, int qty, int decimals) {
  ST_WtOrder o;
  std::strcpy(o.instrument, "cu2601");
  o.flags = flags;
  o.price = price;
  o.qty = qty;
  o.decimals = static_cast<uint8_t>(decimals);
  return o;
}

ST_TradeAccount Account(const char* user, const char* name) {
  ST_TradeAccount a;
  std::strcpy(a.userId, user);
  std::strcpy(a.name, name);
  return a;
}

// The reverse note appears only on an order that closes, so the opening order with reverse set
// shows none.
TEST(OrderText, EveryPartOfAnOrderHasItsPlace) {
  const ST_TradeAccount a = Account("880001", "张三");
  struct Case {
    ST_WtOrder order;
    bool reverse;
    const char* text;
  };
  // With TRIG_OFFSETS the two triggers are written as conditions on the fill price, each with its
  // sign. A sell loses when the price rises, so its stop reads >= fill +10 and its take-profit <=
  // fill -20.
  ST_WtOrder offsets = Order(WT_SELL, 3512, 2, 0);
  offsets.conditions = TRIG_OFFSETS | TRIG_STOP_LOSS | TRIG_TAKE_PROFIT;
  offsets.stopLossOffset = 10;
  offsets.takeProfitOffset = -20;
  // Without TRIG_OFFSETS the triggers are plain prices on one line, printed with the order's own
  // decimals: 71900 becomes "71900.0". An order number, when there is one, closes the text.
  ST_WtOrder prices = Order(0, 72010.5, 1, 1);
  prices.conditions = TRIG_STOP_LOSS | TRIG_TAKE_PROFIT;
  prices.stopLoss = 71900;
  prices.takeProfit = 72200;
  prices.orderNo = 17;
  // Trailing takes the place of the stop price: although TRIG_STOP_LOSS is set as well, only the
  // distance of 6 is shown.
  ST_WtOrder trailing = Order(WT_HEDGE, 100, 3, 0);
  trailing.conditions = TRIG_TRAILING | TRIG_STOP_LOSS;
  trailing.trailDistance = 6;
  ST_WtOrder profitOnly = Order(0, 100, 1, 0);
  profitOnly.conditions = TRIG_TAKE_PROFIT;
  profitOnly.takeProfit = 120;
  const Case cases[] = {
      {Order(WT_SELL | WT_CLOSE_TODAY, 72010, 5, 0), true,
       "客户: 880001 张三\r\n合约: cu2601\r\n操作: 卖、平今仓、投机\r\n价格: 72010\r\n手数: 5      并且相同手数反手开仓"},
      {Order(WT_CLOSE, 0, 1, 2), false, "客户: 880001 张三\r\n合约: cu2601\r\n操作: 买、平仓、投机\r\n价格: 0.00\r\n手数: 1"},
      {Order(0, 10, 1, 0), true, "客户: 880001 张三\r\n合约: cu2601\r\n操作: 买、开仓、投机\r\n价格: 10\r\n手数: 1"},
      {offsets, false,
       "客户: 880001 张三\r\n合约: cu2601\r\n操作: 卖、开仓、投机\r\n价格: 3512\r\n手数: 2\r\n当卖价>=成交价+10时, 止损"
       "\r\n当卖价<=成交价-20时, 止盈"},
      {prices, false,
       "客户: 880001 张三\r\n合约: cu2601\r\n操作: 买、开仓、投机\r\n价格: 72010.5\r\n手数: 1\r\n止损价: 71900.0"
       "    止盈价: 72200.0 委托号:17"},
      {trailing, false, "客户: 880001 张三\r\n合约: cu2601\r\n操作: 买、开仓、保值\r\n价格: 100\r\n手数: 3\r\n追踪止损: 6"},
      {profitOnly, false, "客户: 880001 张三\r\n合约: cu2601\r\n操作: 买、开仓、投机\r\n价格: 100\r\n手数: 1\r\n止盈价: 120"},
  };
  for (const Case& c : cases) {
    CString out;
    FormatOrderText(out, c.order, &a, c.reverse, nullptr, 0);
    EXPECT_STREQ(out, c.text);
  }
}

// With no single account given, the client line goes and the participants are listed at the end.
// A2 is left out because it is excluded in spite of its 3 hands, A3 because it has 0 hands.
TEST(OrderText, ABatchListsTheAccountsThatTakePart) {
  ST_TradeAccount accounts[3] = {Account("A1", ""), Account("A2", ""), Account("A3", "")};
  accounts[0].batchHands = 2;
  accounts[1].batchHands = 3;
  accounts[1].excluded = 1;
  accounts[2].batchHands = 0;
  CString out;
  FormatOrderText(out, Order(WT_SELL, 50, 2, 0), nullptr, false, accounts, 3);
  EXPECT_STREQ(out, "合约: cu2601   操作: 卖、开仓、投机\r\n价格: 50\r\n帐户: A1  手数: 2");
}

class Confirm : public ::testing::Test {
 protected:
  void SetUp() override { LoadResources(); }
  void TearDown() override {
    // The answerer refers to locals of the test body, so it is removed before the remaining
    // messages are pumped.
    SetAnswerer(nullptr);
    PumpMessages();
  }
};

// Each confirming button gives its result; without captions only "确 认" and "返 回" show.
TEST_F(Confirm, EachButtonGivesItsResultAndUncaptionedOnesStayHidden) {
  // The confirming buttons close the dialog with IDOK alike, so a caller can tell them apart only
  // by m_nResult: 1, 2 or 4. Cancelling leaves 0.
  struct Case {
    const char* button3;
    const char* button4;
    int press;
    int modal;
    int result;
  };
  const Case cases[] = {{"", "", IDOK, IDOK, 1},
                        {"修改", "", static_cast<int>(IDC_CONFIRM_SECOND), IDOK, 2},
                        {"修改", "恢复", static_cast<int>(IDC_CONFIRM_THIRD), IDOK, 4},
                        {"修改", "", IDCANCEL, IDCANCEL, 0}};
  for (const Case& c : cases) {
    CDlgConfirm dlg("朔禾触发单", "触发单号:3", "撤单", c.button3, true, CONFIRM_FOCUS_SECOND);
    // The constructor takes the caption of the third button only; the fourth is a member and has
    // to be set before DoModal.
    dlg.m_strButton4 = c.button4;
    // Both start as true, so a button expected to be hidden passes only if the answerer really
    // looked at it.
    bool shown3 = true, shown4 = true;
    CString text, caption, first;
    SetAnswerer([&](const AnswerRequest& r) {
      // A control counts as visible only while its parent is, so the dialog is shown before its
      // buttons are asked.
      r.dialog->ShowWindow(SW_SHOW);
      shown3 = r.dialog->GetDlgItem(static_cast<int>(IDC_CONFIRM_SECOND))->IsWindowVisible() != FALSE;
      shown4 = r.dialog->GetDlgItem(static_cast<int>(IDC_CONFIRM_THIRD))->IsWindowVisible() != FALSE;
      r.dialog->GetDlgItemText(static_cast<int>(IDC_CONFIRM_TEXT), text);
      r.dialog->GetWindowText(caption);
      r.dialog->GetDlgItemText(IDOK, first);
      // The returned id stands for the button the user presses, and DoModal then runs that
      // button's handling.
      return c.press;
    });
    EXPECT_EQ(dlg.DoModal(), c.modal);
    EXPECT_EQ(dlg.m_nResult, c.result);
    EXPECT_EQ(shown3, c.button3[0] != 0);
    EXPECT_EQ(shown4, c.button4[0] != 0);
    EXPECT_STREQ(text, "触发单号:3");
    EXPECT_STREQ(caption, "朔禾触发单");
    EXPECT_STREQ(first, "撤单");
    EXPECT_EQ(dlg.m_btn1.m_clrFace, RGB(255, 0, 0)) << "highlighted";
  }
}

}  // namespace
