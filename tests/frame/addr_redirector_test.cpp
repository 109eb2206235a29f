// The address redirector against the simulator's: what it asks, and which answers become Address0.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "core/quote_session.h"
#include "frame/addr_redirector.h"
#include "platform/afx/profile.h"
#include "platform/ui/message_pump.h"
#include "sim/redirector.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(AddrRedirectorRequest, EmptyTextAsksWithOneByteElseTheCheckedForm) {
  EXPECT_EQ(BuildRedirectRequest(""), std::string("\xFB", 1));
  const std::string abc = BuildRedirectRequest("abc");
  // The literal is broken before abc because a hex escape swallows all the hex digits that follow
  // it: \x00abc in one piece would be a single escape. The length 19 is 10 bytes before the text,
  // 3 of text and 6 after it, and it has to be given because the string holds NUL bytes.
  const std::string expected("\xFD\xF3\xFF\x0C\x00\x00\x00\x0A\x03\x00" "abc" "\x00\x00\x26\x00\x00\x00", 19);
  EXPECT_EQ(abc, expected);
}

TEST(AddrRedirectorAnswer, OnlyAWholeAnswerNamingAHostOrDottedAddressCounts) {
  struct Case {
    std::string text;  // from offset 8
    // A whole answer is 28 bytes: the 8 before the text and the 20 of its field. 27 and 29 are
    // tried with an address that is accepted at 28, so the length alone must reject them.
    int length;
    const char* address;
  };
  const Case cases[] = {
      {"127.0.0.1", 28, "127.0.0.1"},
      {"quote-2.example.cn", 28, "quote-2.example.cn"},
      {"12345678901234567890", 28, ""},  // twenty digits, no terminator: no address
      {"abcdefghij.example.c", 28, "abcdefghij.example.c"},
      {"127.0.0.1", 27, ""},
      {"127.0.0.1", 29, ""},
      {"", 28, ""},
      {"256.1.1.1", 28, ""},
      {"1.2.3", 28, ""},
      {"1.2.3.4:80", 28, ""},
      {"host name", 28, ""},
      {"a;rm -rf", 28, ""},
      {"../../etc", 28, ""},
      {"-x.example", 28, ""},
      {"\xc9\xcf\xba\xa3", 28, ""},
  };
  for (const Case& c : cases) {
    char answer[64] = {};
    // The eight bytes ahead of the text become 'Z', so an address read from too early an offset
    // would show in the result. The rest of the buffer stays zero, which terminates texts shorter
    // than the field.
    std::memset(answer, 0x5A, 8);
    // At most 20 bytes are copied. The two 20-character cases therefore fill the field with no NUL
    // inside it, and of these the host name is accepted while the bare digits are not.
    std::memcpy(answer + 8, c.text.data(), std::min<size_t>(c.text.size(), 20));
    EXPECT_EQ(std::string(RedirectAnswerAddress(answer, c.length)), c.address) << c.text << " / " << c.length;
  }
}

class AddrRedirectorLoopback : public ::testing::Test {
 protected:
  std::string Address0() {
    char buf[64] = {};
    GetPrivateProfileString(QUOTE_SECTION, "Address0", "", buf, sizeof buf, profile_.c_str());
    return buf;
  }
  void SetUp() override { std::ofstream(profile_) << "[行情主站]\r\nAddress0=old.example\r\n"; }
  TempDir temp_{"redirector-"};
  // Built from temp_, so it must stay declared after it: members are initialised in declaration
  // order.
  std::string profile_ = (temp_.Path() / "test.INI").string();
};

// Over loopback: the exchange ends by itself and Address0 changes only for a whole, sound answer.
TEST_F(AddrRedirectorLoopback, AnswersChangeAddress0OnlyWhenWhole) {
  struct Case {
    const char* name;
    sim::RedirectorOptions options;
    const char* request;
    const char* address0;
  };
  // Builds the options in one expression, so that a table row spells out just what differs from
  // the plain server.
  auto opts = [](auto change) {
    sim::RedirectorOptions o;
    o.timeoutMs = 1500;
    change(o);
    return o;
  };
  const Case cases[] = {
      {"0xFB", opts([](auto&) {}), "", "127.0.0.1"},
      {"checked 0xFD", opts([](auto&) {}), "abc", "127.0.0.1"},
      {"split", opts([](auto& o) { o.split = true; }), "abc", "127.0.0.1"},
      {"27 bytes", opts([](auto& o) { o.answerSize = 27; }), "", "old.example"},
      {"29 bytes", opts([](auto& o) { o.answerSize = 29; }), "", "old.example"},
      {"hostile address", opts([](auto& o) { o.address = "1.2.3.4;x"; }), "", "old.example"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WritePrivateProfileString(QUOTE_SECTION, "Address0", "old.example", profile_.c_str());
    sim::SimRedirector server(c.options);
    ASSERT_TRUE(server.Start());
    CAddrRedirector r;
    r.m_strHost = "127.0.0.1";
    r.m_nPort = server.Port();
    r.m_strRequest = c.request;
    r.m_strProfile = profile_.c_str();
    ASSERT_EQ(r.Start(), 1);
    EXPECT_TRUE(PumpMessagesUntil([&] { return r.Finished(); }, 5000));
    EXPECT_EQ(Address0(), c.address0);
    server.Stop();
    // The rejected answers count here as well, which shows that the old address stayed because of
    // what was answered and not because no answer was sent.
    EXPECT_EQ(server.Answered(), 1);
    EXPECT_EQ(server.LastText(), c.request);
  }
}

// A silent redirector leaves the address alone and deleting the redirector ends the exchange; an
// empty host or a closed port start nothing.
TEST_F(AddrRedirectorLoopback, SilenceRefusalAndNoHostLeaveTheAddress) {
  WritePrivateProfileString(QUOTE_SECTION, "Address0", "old.example", profile_.c_str());
  sim::RedirectorOptions mute;
  mute.mute = true;
  sim::SimRedirector server(mute);
  ASSERT_TRUE(server.Start());
  {
    CAddrRedirector r;
    r.m_strHost = "127.0.0.1";
    r.m_nPort = server.Port();
    r.m_strProfile = profile_.c_str();
    ASSERT_EQ(r.Start(), 1);
    // The mute server still counts the request, so from here on the exchange is known to be
    // waiting for its answer.
    ASSERT_TRUE(PumpMessagesUntil([&] { return server.Answered() == 1; }, 5000));
    // The condition never holds, so this pumps for the whole 100 ms and gives a wrong early finish
    // time to show.
    PumpMessagesUntil([] { return false; }, 100);
    EXPECT_FALSE(r.Finished());
  }
  server.Stop();  // returns only once the server saw the close
  EXPECT_EQ(Address0(), "old.example");

  CAddrRedirector none;
  none.m_strProfile = profile_.c_str();
  EXPECT_EQ(none.Start(), 0);
  // The same object is tried again after the failed start, now with a host but port 0, so each
  // missing half of the address is refused by itself.
  none.m_strHost = "127.0.0.1";
  none.m_nPort = 0;
  EXPECT_EQ(none.Start(), 0);
  none.m_nPort = server.Port();  // stopped: refused, at once or by its event
  const int started = none.Start();
  if (started == 1) {
    EXPECT_TRUE(PumpMessagesUntil([&] { return none.Finished(); }, 5000));
  }
  EXPECT_EQ(Address0(), "old.example");
}

}  // namespace
