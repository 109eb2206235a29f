// The login dialog's speed test: the program-wide state, the worker's passes and the best-server rule.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/messages.h"
#include "platform/comm/udp_test_speed.h"
#include "platform/ui/message.h"

// g_nSpeedTestState: one speed test at a time in the program.
constexpr uint8_t SPEEDTEST_IDLE = 0;
constexpr uint8_t SPEEDTEST_STARTING = 1;
constexpr uint8_t SPEEDTEST_RUNNING = 2;
constexpr uint8_t SPEEDTEST_CANCEL = 4;
// Written by the main thread (starting, cancel) and the worker (running, idle).
extern std::atomic<uint8_t> g_nSpeedTestState;

// UM_SPEEDTEST_DONE (core/messages.h) goes to the dialog when the worker ends. To the dialog from the worker, whose widgets stay on the main thread: the progress fraction in
// thousandths in wParam.
constexpr UINT UM_SPEEDTEST_PROGRESS = WM_APP + 0x47B;

constexpr int kSpeedTestPasses = 10;
// A first pass slower than this counts as blocked UDP traffic.
constexpr int64_t kSpeedTestFirstPassLimitMs = 4000;

// Where the datagrams of one server go: its port + 1.
struct ST_SpeedTestTarget {
  std::string host;
  UINT port = 0;  // the server's TCP port
};

// The 64-byte datagram of a pass to a server, stamped with the tick count now.
void BuildSpeedTestDatagram(uint8_t (&datagram)[kSpeedTestDatagramSize], int32_t server, int16_t pass, uint32_t now);

// The worker's passes over the servers: the datagrams go through the socket, progress is posted to
// notify. Ends early when g_nSpeedTestState becomes SPEEDTEST_CANCEL. Returns the thread result.
uint8_t RunSpeedTestPasses(CSpeedTestSocket& socket, const std::vector<ST_SpeedTestTarget>& servers, HWND notify);

// The server the list should select after a result changed, -1 to leave the selection. Eligible: some
// replies, and no capacity or fewer users than it. Of the fastest eligible (lowest index among equal
// times) and every eligible server less than 5 % slower, the one with the fewest users wins, in index
// order, only when it has strictly fewer than the choice before it.
int ChooseSpeedTestServer(const ST_TestSpeedResult* results, int count);
