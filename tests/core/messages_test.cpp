/*
 * Pins the numeric rules that keep window messages, notification codes and action words from being
 * mistaken for one another. The first test compares the numbers with each other and with the
 * limits of their range; the second takes action words apart with ActionCode and ActionIsOk. No
 * window is opened.
 */
#include "core/messages.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/comm/udp_test_speed.h"
#include "platform/ui/message.h"

TEST(Messages, NumbersAreDistinctCustomMessages) {
  const UINT messages[] = {UM_ACTION,         UM_SPEEDTEST_DONE,   UM_GRID_ENTER,      UM_CONTRACT_CLEAR,
                           UM_BIGORDER_CHANGED, UM_SPEEDTEST_RESULT, UM_REFRESH_PANES,   UM_SWITCH_PAGE_KIND,
                           UM_SPLIT_COLLAPSE, UM_DOWNLOAD_DONE,    UM_DOWNLOAD_PROGRESS, UM_NEWS_GOTO,
                           UM_BEEP,           UM_UI_REQUEST,       UM_GW_PACKET,       UM_GW_SENDPUMP,
                           UM_GW_CONNECTED,   UM_GW_CLOSED,        UM_TRADE_NOTIFY,    UM_TRADE_KEY,
                           UM_POSITION_CHANGED, UM_QUERY_MAX_VOLUME, UM_ORDER_UPDATE,  UM_ACCOUNT_UPDATE,
                           UM_KEYPAD_KEY,     UM_TRADE_REPLAY,     UM_UPGRADE_PROGRESS};
  std::set<UINT> seen;
  for (UINT m : messages) {
    // insert yields false in second for a value already in the set, so a number given twice fails
    // here.
    EXPECT_TRUE(seen.insert(m).second) << std::hex << m;
    EXPECT_GE(m, WM_USER);
    EXPECT_LT(m, kFirstRegisteredMessage);
  }
  const WPARAM codes[] = {TN_NEW_MESSAGE, TN_BANK_COMMAND, TN_BANK_RESULT,     TN_SETTLEMENT,
                          TN_CANCEL_LOGIN, TN_DISCONNECTED, TN_POSITIONS_DONE, TN_MARGIN_DONE,
                          TN_PWD_CHANGED, TN_NOTICE,       TN_LOGIN_FAILED,    TN_LOGIN_POSITIONS_DONE,
                          TN_GW_SETTLEMENT, TN_RELAYOUT,   TN_REPAINT,         TN_TRADING_NOTICE,
                          TN_FUND_PWD_CHANGED, TN_SELFCLOSE_LIST, TN_SELFCLOSE_CANCEL};
  std::set<WPARAM> seenCodes;
  for (WPARAM c : codes) {
    EXPECT_TRUE(seenCodes.insert(c).second) << std::hex << c;
    // Codes up to TN_REFRESH_LIST_LAST are taken, so one of these at or below it would be
    // ambiguous.
    EXPECT_GT(c, TN_REFRESH_LIST_LAST);
  }
}

// A word with the ok flag loses its high bits: 0x3000 | ACT_RESUBSCRIBE comes back as
// ACT_RESUBSCRIBE. The word 0x12345 has bit 0x2000 set, but that is not the ok flag, so nothing is
// cut off.
TEST(Messages, ActionWordReducesOnlyWithTheOkFlag) {
  struct Case {
    WPARAM word;
    WPARAM code;
    bool ok;
  } cases[] = {
      {ModelessCloseCode(MODELESS_CARE_PZ) | ACT_FLAG_OK, 0x802, true},
      {ModelessCloseCode(MODELESS_CARE_PZ), 0x802, false},
      {ACT_ORDER_DLG | ACT_FLAG_OK, 0x8F0, true},
      {ACT_BLOCK_CHANGED, 273, false},
      {0x12345, 0x12345, false},  // without the flag the word is used unchanged
      {0x3000 | ACT_RESUBSCRIBE, ACT_RESUBSCRIBE, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ActionCode(c.word), c.code) << std::hex << c.word;
    EXPECT_EQ(ActionIsOk(c.word), c.ok) << std::hex << c.word;
  }
}
