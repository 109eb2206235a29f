#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "core/common_utils.h"
#include "tests/support/shanghai_time.h"
#include "tests/support/temp_dir.h"
#include "tests/trade/ui/trade_host_fixture.h"

namespace {

int64_t g_now = 0;
int64_t TestClock() { return g_now; }

std::string ReadFile(const std::string& path) {
  // Binary mode keeps carriage returns and exact sizes, which the log search and the count of
  // 206-byte records depend on.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class TradeRing : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    ASSERT_TRUE(panel.Create());
    g_now = ShanghaiTime(2026, 3, 10, 9, 30, 5);
    panel.ring.SetClock(TestClock);
    SetAppDir(dir.Path().string().c_str());
    // Set again for every test, because one of them switches popups off and the flag is global.
    g_bTradeMsgPopup = 1;
  }
  void TearDown() override {
    // Some tests end without pumping, so requests still queued are delivered here while both
    // windows exist.
    PumpMessages();
    panel.DestroyWindow();
    panel.frame.DestroyWindow();
  }

  TempDir dir;
  StandInPanel panel;
};

TEST_F(TradeRing, The101stMessageOverwritesTheOldest) {
  for (int i = 0; i < 100; ++i) panel.ring.AddMessage(std::to_string(i).c_str(), 0, 0);
  EXPECT_EQ(panel.ring.Size(), 100);
  EXPECT_EQ(panel.ring.Newest(), 99);
  // Slots 0 to 99 are taken, so this message wraps to slot 0; slot 1 then holds the oldest one.
  panel.ring.AddMessage("100", 0, 0);
  EXPECT_EQ(panel.ring.Size(), 100);
  EXPECT_EQ(panel.ring.Newest(), 0);
  EXPECT_STREQ(panel.ring.Entry(0).text, " 09:30:05 100");
  EXPECT_STREQ(panel.ring.Entry(1).text, " 09:30:05 1");
  EXPECT_EQ(panel.ring.Entry(0).time, static_cast<int32_t>(g_now));
}

TEST_F(TradeRing, TextsAreCappedOnAWholeCharacter) {
  // The prefix takes 10 bytes, so 189 are left for the message: odd, which a double-byte text
  // cannot fill exactly.
  struct Case {
    std::string message;
    // Expected length including the prefix: 300 letters are cut to 189, giving 199; 120
    // double-byte characters are 240 bytes, cut to 94 whole ones, 10 + 188 = 198; the mixed text
    // fits, 10 + 1 + 6 = 17.
    size_t bytes;
  } cases[] = {{std::string(300, 'a'), 199}, {std::string(189, 'a'), 199}, {[] {
                                                                             std::string s;
                                                                             for (int i = 0; i < 120; ++i) s += "中";
                                                                             return s;
                                                                           }(),
                                                                           198},
               {std::string("a") + std::string("中中中"), 17}};
  for (const Case& c : cases) {
    panel.ring.AddMessage(c.message.c_str(), 0, 0);
    const CString text = panel.ring.Entry(panel.ring.Newest()).text;
    EXPECT_EQ(static_cast<size_t>(text.GetLength()), c.bytes) << c.message.size();
    EXPECT_EQ(GbkSafeLength(text, text.GetLength()), static_cast<size_t>(text.GetLength()));
  }
}

TEST_F(TradeRing, NewestIsShownInItsColourWithinFiveSeconds) {
  struct Case {
    uint8_t type;
    int64_t age;  // now minus the entry's time
    uint8_t beep;
    bool shown;
    COLORREF color;
  } cases[] = {
      {1, 0, 0, true, TRADE_MSG_COLOR_BLUE},   {128, 5, 1, true, TRADE_MSG_COLOR_RED},
      {7, -5, 0, true, TRADE_MSG_COLOR_BLACK}, {0, 6, 1, false, 0},
      {0, -6, 0, false, 0},
  };
  for (const Case& c : cases) {
    panel.lines.clear();
    panel.frame.requests.clear();
    const int64_t now = g_now;
    // The entry is stamped with the shifted clock and displayed under the restored one. An age of
    // -5 puts the stamp five seconds ahead of now, which still counts as recent; 6 either way does
    // not.
    g_now = now - c.age;
    panel.ring.AddMessage("x", c.type, c.beep);
    g_now = now;
    PumpMessages();
    ASSERT_EQ(panel.lines.size(), c.shown ? 1u : 0u) << int(c.type) << " " << c.age;
    if (c.shown) {
      EXPECT_EQ(panel.lines[0].color, c.color);
    }
    const auto beeps = panel.frame.Of(UM_BEEP);
    // A beep needs a message that is shown: the entry aged 6 asks for one and gets none.
    ASSERT_EQ(beeps.size(), c.shown && c.beep ? 1u : 0u);
    if (!beeps.empty()) {
      EXPECT_EQ(beeps[0].wParam, 330u);
      EXPECT_EQ(beeps[0].lParam, 100);
    }
  }
  // Time 0 is never shown.
  g_now = 0;
  // The age is 0 here, so it is the zero time itself that keeps the entry off the display.
  panel.ring.AddMessage("x", 0, 0);
  PumpMessages();
  EXPECT_EQ(panel.lines.size(), 0u);
}

TEST_F(TradeRing, ABurstPostsOneRequestAndShowsItsNewestOnce) {
  for (int i = 0; i < 50; ++i) panel.ring.AddMessage(std::to_string(i).c_str(), 0, 0);
  PumpMessages();
  // The other 49 messages found a request pending and posted none. On delivery the panel reads the
  // newest entry, not the one that caused the post.
  EXPECT_EQ(panel.newMessagePosts, 1);
  ASSERT_EQ(panel.lines.size(), 1u);
  EXPECT_EQ(panel.lines[0].text, " 09:30:05 49");
  // The same newest entry asked for again shows nothing.
  panel.SendMessage(UM_TRADE_NOTIFY, TN_NEW_MESSAGE, 0);
  EXPECT_EQ(panel.lines.size(), 1u);
  // Exactly one turn of the ring between two displays still shows the newest.
  for (int i = 0; i < 100; ++i) panel.ring.AddMessage("turn", 0, 0);
  PumpMessages();
  // One for the first burst, one for the request sent directly and one for this burst.
  EXPECT_EQ(panel.newMessagePosts, 3);
  EXPECT_EQ(panel.lines.size(), 2u);
}

TEST_F(TradeRing, FourThreadsKeepTheRingWholeAndOneRequestPending) {
  constexpr int kPerThread = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([this, t] {
      const std::string text = "thread " + std::to_string(t);
      // Nothing pumps messages or changes g_now while the threads run, so the first request stays
      // pending through all 80000 additions.
      for (int i = 0; i < kPerThread; ++i) panel.ring.AddMessage(text.c_str(), 0, 0);
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(panel.ring.Size(), 100);
  for (int i = 0; i < 100; ++i) {
    const CString text = panel.ring.Entry(i).text;
    EXPECT_EQ(text.Find(" 09:30:05 thread "), 0) << i;
    // 10 bytes of prefix, 7 for the word and its space, and one digit.
    EXPECT_EQ(text.GetLength(), 18) << i;
  }
  PumpMessages();
  EXPECT_EQ(panel.newMessagePosts, 1);
  EXPECT_EQ(panel.lines.size(), 1u);
  EXPECT_EQ(panel.ring.Entry(panel.ring.Newest()).text, CString(panel.lines.back().text.c_str()));
}

TEST_F(TradeRing, ASecondErrorNoLongerReplacesTheFirstBeforeTheFrameShowsIt) {
  // The visible panel takes this error into its ring, so the two boxes counted later come from the
  // hidden panel alone.
  panel.ring.ShowMessage("下单失败");
  PumpMessages();
  ASSERT_EQ(panel.ring.Size(), 1);
  EXPECT_EQ(panel.ring.Entry(0).type, TRADE_MSG_RED);
  EXPECT_EQ(panel.ring.Entry(0).beep, 1);

  // Hidden panel: two errors before the frame runs each reach it with their own text.
  panel.visible = false;
  panel.ring.ShowMessage("first error");
  // The second argument limits the length: the first 12 bytes are "second error".
  panel.ring.ShowMessage("second error, longer", 12);
  PumpMessages();
  EXPECT_EQ(panel.ring.Size(), 1);
  const auto boxes = panel.frame.Of(UM_UI_REQUEST);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].wParam, UIR_MESSAGE);
  EXPECT_EQ(boxes[0].text, "first error");
  EXPECT_EQ(boxes[1].text, "second error");
  EXPECT_EQ(boxes[0].hwnd, panel.m_hWnd);

  g_bTradeMsgPopup = 0;
  // With popups off the hidden panel's error reaches no box, yet it still goes to the log read
  // below.
  panel.ring.ShowMessage("logging out");
  PumpMessages();
  EXPECT_EQ(panel.frame.Of(UM_UI_REQUEST).size(), 2u);

  const std::string log = ReadFile(dir.File("TradeErrlog.txt"));
  for (const char* t : {"下单失败\r\n", "first error\r\n", "second error\r\n", "logging out\r\n"})
    EXPECT_NE(log.find(t), std::string::npos) << t;
}

TEST_F(TradeRing, FrameTextsAreCutAtTheirLimits) {
  panel.visible = false;
  std::string half;
  for (int i = 0; i < 600; ++i) half += "中";  // 1200 bytes
  const std::string ascii(1200, 'a');
  panel.ring.ShowMessage(half.c_str());
  panel.ring.PostFrameText(ascii.c_str());
  // Title and text have separate limits: the 80 bytes of title hold 40 whole characters, and the
  // text is cut from 1200 to 900.
  panel.ring.PostFrameTitledText(half.c_str(), ascii.c_str(), 7);
  PumpMessages();
  const auto r = panel.frame.Of(UM_UI_REQUEST);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].text.size(), 298u);  // 299 would cut a character
  EXPECT_EQ(r[1].wParam, UIR_TEXT);
  EXPECT_EQ(r[1].text.size(), 1000u);
  EXPECT_EQ(r[2].wParam, UIR_TITLED_TEXT);
  EXPECT_EQ(r[2].title.size(), 80u);
  EXPECT_EQ(r[2].text.size(), 900u);
  EXPECT_EQ(r[2].hwnd, panel.m_hWnd);
}

TEST_F(TradeRing, LogRoundTripKeepsTheLastHundredOldestFirst) {
  const std::string path = dir.File("TradeMsg.Log");
  // Messages 30 to 129 remain. The newest, 129, sits in slot 29 and the oldest, 30, in slot 30, so
  // saving has to begin in the middle of the ring.
  for (int i = 0; i < 130; ++i) panel.ring.AddMessage(std::to_string(i).c_str(), i % 2 ? TRADE_MSG_RED : TRADE_MSG_BLUE, i % 3 == 0);
  ASSERT_TRUE(panel.ring.Save(path.c_str()));
  EXPECT_EQ(ReadFile(path).size(), 100u * 206);

  StandInPanel other;
  // This panel has no window and no test clock; the times come from the file. The oldest record
  // lands in entry 0, so entry i holds message i + 30.
  other.ring.Load(path.c_str());
  ASSERT_EQ(other.ring.Size(), 100);
  EXPECT_EQ(other.ring.Newest(), 99);
  for (int i = 0; i < 100; ++i) {
    const ST_TradeMsg e = other.ring.Entry(i);
    EXPECT_EQ(e.text, CString((" 09:30:05 " + std::to_string(i + 30)).c_str()));
    EXPECT_EQ(e.type, (i + 30) % 2 ? TRADE_MSG_RED : TRADE_MSG_BLUE);
    EXPECT_EQ(e.beep, (i + 30) % 3 == 0);
    EXPECT_EQ(e.time, static_cast<int32_t>(g_now));
  }
  // A ring that is not full is written from its first entry.
  StandInPanel few;
  few.ring.SetClock(TestClock);
  few.ring.AddMessage("a", 0, 0);
  few.ring.AddMessage("b", 0, 0);
  ASSERT_TRUE(few.ring.Save(path.c_str()));
  // Loading replaces the 100 entries already held instead of adding to them.
  other.ring.Load(path.c_str());
  ASSERT_EQ(other.ring.Size(), 2);
  EXPECT_EQ(other.ring.Entry(1).text, CString(" 09:30:05 b"));
  // An empty ring deletes the file.
  StandInPanel none;
  ASSERT_TRUE(none.ring.Save(path.c_str()));
  EXPECT_FALSE(std::filesystem::exists(path));
  // A missing file empties the ring, and Newest then gives -1 rather than a slot.
  other.ring.Load(path.c_str());
  EXPECT_EQ(other.ring.Size(), 0);
  EXPECT_EQ(other.ring.Newest(), -1);
}

TEST_F(TradeRing, LogTextWithoutItsNulIsReadTo199Bytes) {
  // Three whole records, one of them with a text field full to the last byte, and a partial one.
  std::string bytes(3 * 206 + 100, '\0');
  ST_TradeMsgRec r{};
  r.type = 1;
  r.time = 77;
  std::memset(r.text, 'A', sizeof r.text);
  std::memcpy(bytes.data() + 206, &r, sizeof r);
  const std::string path = dir.File("TradeMsg.Log");
  // The temporary stream closes at the end of this statement, so the file is complete before Load
  // opens it.
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  panel.ring.Load(path.c_str());
  ASSERT_EQ(panel.ring.Size(), 3);
  EXPECT_EQ(panel.ring.Newest(), 2);
  EXPECT_EQ(panel.ring.Entry(1).text.GetLength(), 199);
  EXPECT_EQ(panel.ring.Entry(1).time, 77);
  EXPECT_TRUE(panel.ring.Entry(0).text.IsEmpty());
  // A file of more than 100 records loads the first 100.
  std::string big(150 * 206, '\0');
  std::ofstream(path, std::ios::binary).write(big.data(), static_cast<std::streamsize>(big.size()));
  panel.ring.Load(path.c_str());
  EXPECT_EQ(panel.ring.Size(), 100);
}

}  // namespace
