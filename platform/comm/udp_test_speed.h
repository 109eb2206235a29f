// CUdpTestSpeed: measures the quote servers' answer times by datagrams to each server's port + 1.
#pragma once

#include "platform/afx/types.h"

#include <memory>

class CWnd;

// Sent to the notify window after a result record changed; wParam and lParam carry nothing.
constexpr UINT UM_SPEEDTEST_RESULT = 0x47F;

constexpr size_t kSpeedTestDatagramSize = 64;

#pragma pack(push, 1)
struct ST_TestSpeedResult {
  int32_t nReserved;    // 0
  int16_t nReplies;     // answers received; 0 = none
  int16_t nReserved2;   // 0
  int32_t nCapacity;    // users the server takes; 0 = unlimited
  int32_t nUsers;       // users logged in
  double dMeanMs;       // mean answer time in milliseconds
  uint8_t bReserved;    // 0
};
#pragma pack(pop)
static_assert(sizeof(ST_TestSpeedResult) == 25);

// The datagram socket of the speed test; SendTo may be called from any thread.
class CSpeedTestSocket {
 public:
  CSpeedTestSocket();
  ~CSpeedTestSocket();
  CSpeedTestSocket(const CSpeedTestSocket&) = delete;
  CSpeedTestSocket& operator=(const CSpeedTestSocket&) = delete;

  // Sends one speed-test datagram to host:port; returns the bytes sent or -1.
  int SendTo(const void* buf, int len, UINT port, LPCSTR host, int flags = 0);

 private:
  friend class CUdpTestSpeed;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Built on the main thread; answers are read there and fill (*ppResults)[server index].
class CUdpTestSpeed {
 public:
  CUdpTestSpeed(ST_TestSpeedResult** ppResults, int nCount, CWnd* pNotify);
  virtual ~CUdpTestSpeed();
  CUdpTestSpeed(const CUdpTestSpeed&) = delete;
  CUdpTestSpeed& operator=(const CUdpTestSpeed&) = delete;

  // The owner calls this when it reallocates the result array for another number of servers.
  void SetServerCount(int nCount);

  CSpeedTestSocket m_socket;

 private:
  struct Reader;
  std::unique_ptr<Reader> reader_;
};
