/*
 * Sends the speed test's datagrams and picks the server to suggest. RunSpeedTestPasses sends one
 * stamped datagram to each server per pass, posts progress and watches the shared state for a
 * cancel. ChooseSpeedTestServer then ranks the results it is given.
 */
#include "frame/speed_test.h"

#include <chrono>
#include <cstring>

#include "platform/afx/bytes.h"
#include "platform/afx/clock.h"

std::atomic<uint8_t> g_nSpeedTestState{SPEEDTEST_IDLE};

namespace {

constexpr int kSendGapMs = 10;

// A capacity of 0 means no limit; a server with as many users as its capacity is full.
bool Eligible(const ST_TestSpeedResult& r) { return r.nReplies > 0 && (r.nCapacity == 0 || r.nUsers < r.nCapacity); }

}  // namespace

void BuildSpeedTestDatagram(uint8_t (&datagram)[kSpeedTestDatagramSize], int32_t server, int16_t pass, uint32_t now) {
  // Little-endian fields fill bytes 0 to 13; the other 50 stay zero.
  std::memset(datagram, 0, sizeof datagram);
  StoreLE(datagram, ~now);
  StoreLE(datagram + 4, server);
  StoreLE(datagram + 8, pass);
  StoreLE(datagram + 10, now);
}

uint8_t RunSpeedTestPasses(CSpeedTestSocket& socket, const std::vector<ST_SpeedTestTarget>& servers, HWND notify) {
  const int n = static_cast<int>(servers.size());
  // Ten passes over n servers add up to about 1: with 4 servers each datagram adds 0.025, so the
  // first one posts 25.
  const double step = n > 0 ? 0.1 / n : 0;
  double fraction = 0;
  // The time limit of the first pass is on the monotonic clock: a change of the wall clock during the
  // pass is no blocked traffic.
  const auto started = std::chrono::steady_clock::now();
  for (int16_t pass = 1; pass <= kSpeedTestPasses; ++pass) {
    for (int i = 0; i < n; ++i) {
      if (g_nSpeedTestState.load() == SPEEDTEST_CANCEL) return 1;
      fraction += step;
      if (fraction >= 1.0) fraction = 0;
      ::PostMessage(notify, UM_SPEEDTEST_PROGRESS, static_cast<WPARAM>(fraction * 1000), 0);
      uint8_t d[kSpeedTestDatagramSize];
      BuildSpeedTestDatagram(d, i, pass, GetTickCount());
      const ST_SpeedTestTarget& s = servers[static_cast<size_t>(i)];
      socket.SendTo(d, static_cast<int>(sizeof d), s.port + 1, s.host.c_str(), 0);
      Sleep(kSendGapMs);
    }
    // The 10 ms gaps count too: 100 servers need at least a second. Only this case returns 0; a
    // cancel returns 1 like a full run.
    if (pass == 1 && std::chrono::steady_clock::now() - started > std::chrono::milliseconds(kSpeedTestFirstPassLimitMs)) {
      return 0;
    }
  }
  return 1;
}

int ChooseSpeedTestServer(const ST_TestSpeedResult* results, int count) {
  if (results == nullptr) return -1;
  int fastest = -1;
  for (int i = 0; i < count; ++i) {
    if (Eligible(results[i]) && (fastest < 0 || results[i].dMeanMs < results[fastest].dMeanMs)) fastest = i;
  }
  if (fastest < 0) return -1;
  // Compared as a product, so a fastest time of 0 divides nothing.
  const double limit = results[fastest].dMeanMs * 1.05;
  int choice = fastest;
  for (int i = 0; i < count; ++i) {
    if (i != fastest && Eligible(results[i]) && results[i].dMeanMs < limit && results[i].nUsers < results[choice].nUsers)
      choice = i;
  }
  return choice;
}
